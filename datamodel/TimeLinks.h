#pragma once
// Links that move their target over time: each change of the source starts an
// animation from the target's present value to the source's, and a periodic
// tick writes the intermediate values. A parameter animator packages such a
// link as a parameter of its own: widgets edit the animator, and the animator
// glides the real parameter after them.
//
// The tick runs on the thread on which the timer provider runs its commands;
// the link takes no lock, so its owner gives it a provider that runs commands
// on the thread that changes the sources. The tick stays registered for the
// link's whole life and returns at once when no animation runs; time is read
// from the clock given at construction.

#include <algorithm>

#include "core/Clock.h"
#include "core/Commands.h"
#include "core/Events.h"
#include "core/ThreadInvoker.h"
#include "core/Values.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/CaptureObjectLinks.h"
#include "datamodel/LinkInterfaces.h"
#include "datamodel/ParamInfo.h"

namespace Orrin::DataModel {

// A link whose writes are spread over a duration. A release of the source
// releases the target only when the running animation ends; a capture of the
// source cancels such a pending release. A duration of 0 or less makes every
// change immediate. A paused or disabled link does not advance its animation.
template <class TSource, class TTarget>
class TCaptureObjectTimeLink : public TBaseCaptureObjectLink<TSource, TTarget>,
                               public virtual Core::IRefreshTime {
  using Base = TBaseCaptureObjectLink<TSource, TTarget>;

public:
  static constexpr int kDefaultDuration = 250;
  static constexpr int kDefaultRefreshTime = 50;

  // Without source; registers the tick with the provider, which must outlive
  // the link.
  explicit TCaptureObjectTimeLink(System::ITimerProvider& timerProvider,
                                  const System::IClock& clock = System::GetSteadyClock())
      : m_watch(clock), m_timerProvider(timerProvider) {
    SetRefreshTime(kDefaultRefreshTime);
  }
  // Unregisters the tick: a tick the provider posted and still delivers
  // finds no command to run.
  ~TCaptureObjectTimeLink() override {
    Core::ICommand* tick = &m_tick;
    m_timerProvider.RemoveTimer(tick, false);
  }

  // A running animation keeps its start and takes the new duration at its
  // next tick.
  virtual void SetDuration(int milliseconds) { m_duration = milliseconds; }
  int GetDuration() const { return static_cast<int>(m_duration); }
  // Periods below 1 ms count as 1 ms.
  void SetRefreshTime(int milliseconds) override {
    if (milliseconds < 1)
      milliseconds = 1;
    if (milliseconds == m_refreshTime)
      return;
    m_refreshTime = milliseconds;
    Core::ICommand* tick = &m_tick;
    m_timerProvider.RemoveTimer(tick, false);
    m_timerProvider.AddTimer(milliseconds, &m_tick);
  }
  int GetRefreshTime() override { return m_refreshTime; }

  // A glide ends at what the source holds: one that a linking pass starts
  // once, at its end, ends where the glides it would have started at each
  // change end.
  bool FollowsSourcesAlone() const override { return !this->IsModifyOnly(); }

  bool IsRunning() const { return m_running; }
  // True while a step is being written into the target.
  bool IsApplying() const { return m_applying; }

  // One step of the running animation, at the fraction of the duration that
  // has passed; the last step ends it.
  void OnTick() {
    if (!m_running || !this->IsActive())
      return;
    double fraction = 1.0;
    if (m_duration > 0.0)
      fraction = m_watch.GetElapsedMilliseconds() / m_duration;
    fraction = std::max(std::min(fraction, 1.0), 0.0);
    m_applying = true;
    const bool more = ApplyStep(fraction);
    m_applying = false;
    if (fraction >= 1.0 || !more)
      EndAnimation();
  }
  // A held target keeps its value: a running animation ends at once.
  void SetHeld(const IHeldObjects* held) override {
    Base::SetHeld(held);
    if (m_running && this->IsTargetHeld())
      EndAnimation();
  }

protected:
  // Starts the animation towards the source's value; returns whether there is
  // anything to animate.
  virtual bool StartAnimation() = 0;
  // Writes the target at a fraction (0 to 1) of the animation; returns
  // whether the animation goes on.
  virtual bool ApplyStep(double fraction) = 0;

  void Update() override {
    m_watch.Start();
    m_running = StartAnimation();
    if (m_duration <= 0.0)
      OnTick();
  }
  void OnSourceCaptured() override {
    Base::OnSourceCaptured();
    m_releasePending = false;
  }
  void OnSourceReleased() override { m_releasePending = true; }

private:
  // Releases the target when a release of the source waits for the end.
  void EndAnimation() {
    m_running = false;
    if (m_releasePending) {
      m_releasePending = false;
      if (this->GetTarget())
        this->ReleaseTarget();
    }
  }

  System::CPreciseCPUWatch m_watch;
  bool m_running = false;
  bool m_applying = false;
  bool m_releasePending = false;
  System::ITimerProvider& m_timerProvider;
  double m_duration = kDefaultDuration;
  int m_refreshTime = 0;
  Core::TCommand<TCaptureObjectTimeLink> m_tick{this, &TCaptureObjectTimeLink::OnTick};
};

} // namespace Orrin::DataModel

namespace Orrin::DataModel::Objects {

// Glides a parameter linearly towards its source's value, bounded by the
// target's range.
class CCaptureParamTimeLink : public TCaptureObjectTimeLink<IConstCaptureParam, ICaptureParam> {
public:
  explicit CCaptureParamTimeLink(System::ITimerProvider& timerProvider,
                                 const System::IClock& clock = System::GetSteadyClock())
      : TCaptureObjectTimeLink(timerProvider, clock) {}

protected:
  bool StartAnimation() override;
  bool ApplyStep(double fraction) override;

private:
  float m_start = 0.0f;
  float m_end = 0.0f;
};

// A parameter of its own that glides another parameter after it: setting the
// animator starts an animation of the connected parameter towards the new
// value, and its capture and release reach that parameter. When the connected
// parameter is moved by other means, the animator follows it without
// animating; its description follows the connected parameter's. A disabled
// animator moves the parameter in one step.
class CCaptureParamAnimation : public virtual TICaptureObjectWrapper<float, IConstParamInfo>,
                               public virtual Core::TIConnect<ICaptureParam>,
                               public virtual Core::IEnable,
                               public virtual IDisconnectAndPause,
                               public virtual Core::IRefreshTime {
public:
  // The timer provider must outlive the animator.
  explicit CCaptureParamAnimation(System::ITimerProvider& timerProvider,
                                  const System::IClock& clock = System::GetSteadyClock());
  CCaptureParamAnimation(const CCaptureParamAnimation&) = delete;
  CCaptureParamAnimation& operator=(const CCaptureParamAnimation&) = delete;
  ~CCaptureParamAnimation() override;

  // Takes the parameter's description and value, then animates it.
  void Connect(ICaptureParam& param) override;
  void Disconnect() override;
  ICaptureParam* GetParam() const { return m_timeLink.GetTarget(); }

  float GetValue() const override { return m_value; }
  // A new value is clamped to the description's range; the comparison with
  // the present value comes before the clamp.
  void SetValue(float value) override;
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueEvent; }
  void Capture() override;
  void Release() override;
  bool IsCaptured() const override { return m_captured; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvent; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvent; }
  // The empty continuous description, then a copy of the parameter's.
  const CParamInfo& GetInfo() const override { return m_info; }
  CParamInfo& GetInfo() override { return m_info; }

  // Animation on (true at construction) or off.
  bool IsEnabled() const override { return m_enabled; }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledEvent; }
  void SetEnabled(bool enabled) override;
  void SetDuration(int milliseconds);
  int GetDuration() const { return m_duration; }
  void SetPaused(bool paused) override { m_timeLink.SetPaused(paused); }
  void SetHeld(const IHeldObjects* held) override { m_timeLink.SetHeld(held); }
  void SetRefreshTime(int milliseconds) override { m_timeLink.SetRefreshTime(milliseconds); }
  int GetRefreshTime() override { return m_timeLink.GetRefreshTime(); }

private:
  void OnParamChanged();
  void OnParamInfoChanged();

  float m_value = 0.0f;
  bool m_captured = false;
  bool m_enabled = true;
  int m_duration = CCaptureParamTimeLink::kDefaultDuration;
  Core::CEventProvider m_valueEvent;
  Core::CEventProvider m_captureEvent;
  Core::CEventProvider m_releaseEvent;
  Core::CEventProvider m_enabledEvent;
  CCaptureParamTimeLink m_timeLink;
  CParamInfo m_info;
  Core::TCommand<CCaptureParamAnimation> m_followListener{this, &CCaptureParamAnimation::OnParamChanged};
  Core::TCommand<CCaptureParamAnimation> m_infoListener{this, &CCaptureParamAnimation::OnParamInfoChanged};
  bool m_setting = false;
};

} // namespace Orrin::DataModel::Objects
