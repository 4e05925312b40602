#pragma once
// Recorders sample an object on a timer and present its recent history as a
// new object: a parameter's value over the last seconds as a curve, a curve
// over the last seconds as a surface (a scrolling graph, a waterfall). The
// history's argument is the time offset in seconds, negative into the past;
// the description's time axis runs from minus the duration to 0.
//
// The tick runs on the thread on which the timer provider runs its commands
// and reads the source there; the recorder takes no lock. It stays registered
// from construction to destruction, and time stamps are read from the clock
// given at construction, measured from then.
//
// Durations come from skins: a negative one is refused, one above
// kMaxDuration is capped, and the history never holds more than the
// recorder's point limit, however short the refresh period. Beyond the points
// it holds, the history gives its default.

#include <algorithm>

#include "core/Clock.h"
#include "core/Commands.h"
#include "core/Events.h"
#include "core/ThreadInvoker.h"
#include "core/Values.h"
#include "datamodel/CaptureObjectKinds.h"
#include "math/SweptCurvesFunction.h"
#include "math/SweptValues.h"

namespace Orrin::DataModel::Detail {

// The timing, history and events that the recorders share. History is the
// swept object that keeps the points (CSweptValues or CSweptCurvesFunction).
template <class T, class Info, class InfoImpl, class History>
class TRecorderBase : public virtual TIConstCaptureObjectWrapper<T, Info>, public virtual Core::IRefreshTime {
public:
  // One hour.
  static constexpr int kMaxDuration = 3600 * 1000;
  static constexpr int kDefaultDuration = 10000;

  TRecorderBase(const TRecorderBase&) = delete;
  TRecorderBase& operator=(const TRecorderBase&) = delete;

  // The history; valid as long as the recorder.
  T GetValue() const override { return m_history; }
  const InfoImpl& GetInfo() const override { return m_info; }
  InfoImpl& GetInfo() override { return m_info; }
  // Raised after every tick that sampled the source.
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueEvent; }
  // Never raised: a recorder is never captured.
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvent; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvent; }
  bool IsCaptured() const override { return false; }

  // Registers a new tick at the period (at least 1 ms) and resizes the
  // history, which discards the recorded points (also for an unchanged
  // period) and raises the value event.
  void SetRefreshTime(int milliseconds) override {
    m_period = std::max(milliseconds, 1);
    StopTicks();
    m_tick = new Core::TCommand<TRecorderBase>(this, &TRecorderBase::OnTick);
    m_timerProvider.AddTimer(m_period, m_tick);
    ResizeHistory();
    // The readers' pictures of the history are out of date at once: a paused
    // recorder would not tell them before it runs again.
    m_valueEvent.Notify();
  }
  int GetRefreshTime() override { return m_period; }

  // Resizes the history for the duration (discarding the recorded points,
  // with the value event) and rebuilds the time axis. A negative duration is
  // refused (false, and nothing changes); one above kMaxDuration is capped.
  bool SetDuration(int milliseconds) {
    if (milliseconds < 0)
      return false;
    m_duration = std::min(milliseconds, kMaxDuration);
    const float seconds = static_cast<float>(m_duration) * 0.001f;
    m_history.SetDuration(seconds);
    ResizeHistory();
    const Objects::CParamInfo timeAxis("time", -seconds, Objects::kParamTypeContinuous, 0.0f, 0.0f, "s",
                                       nullptr);
    m_info.GetXInfo().Copy(timeAxis);
    m_valueEvent.Notify();
    return true;
  }
  int GetDuration() const { return m_duration; }

  // The history itself, for readers that need more than a function.
  const History& GetHistory() const { return m_history; }

  bool IsPaused() const { return !m_running; }
  // A paused recorder records nothing and raises nothing; its clock goes on,
  // so the history spans the pause when it resumes.
  void SetPaused(bool paused) { m_running = !paused; }

protected:
  // Running, with the clock started; the owner sets the refresh time and the
  // duration, which size the history.
  TRecorderBase(System::ITimerProvider& timerProvider, const System::IClock& clock, int maxPoints)
      : m_timerProvider(timerProvider), m_maxPoints(maxPoints), m_watch(clock) {
    m_watch.Start();
  }
  ~TRecorderBase() override { StopTicks(); }

  // Samples the source at time (seconds since construction) into the
  // history; false without a source.
  virtual bool Record(float time) = 0;

  // Unregisters the tick: a tick the provider still delivers finds no
  // command to run.
  void StopTicks() { m_timerProvider.RemoveTimer(m_tick, true); }
  History& EditHistory() { return m_history; }
  void RaiseValueChanged() { m_valueEvent.Notify(); }

private:
  void OnTick() {
    if (!m_running)
      return;
    const double milliseconds = m_watch.GetElapsedMilliseconds();
    if (Record(static_cast<float>(milliseconds * 0.001)))
      m_valueEvent.Notify();
  }
  // One point per period over the duration, at most the point limit.
  void ResizeHistory() {
    m_history.SetCapacity(static_cast<unsigned>(std::min(m_duration / m_period, m_maxPoints)));
  }

  System::ITimerProvider& m_timerProvider;
  Core::ICommand* m_tick = nullptr;
  Core::CEventProvider m_valueEvent;
  Core::CEventProvider m_captureEvent;
  Core::CEventProvider m_releaseEvent;
  History m_history;
  InfoImpl m_info;
  int m_period = 1;
  int m_duration = 0;
  const int m_maxPoints;
  bool m_running = true;
  System::CPreciseCPUWatch m_watch;
};

} // namespace Orrin::DataModel::Detail

namespace Orrin::DataModel::Objects {

// A parameter's value over time as a curve: the y axis is a copy of the
// parameter's description.
class CCurveFromParamOverTime final
    : public Detail::TRecorderBase<const Math::IFunction&, IConstCurveInfo, CCurveInfo, Math::CSweptValues> {
public:
  static constexpr int kDefaultRefreshTime = 50;
  // 512 KB of points.
  static constexpr int kMaxPoints = 1 << 16;

  // Records param (a placeholder until the real parameter is connected)
  // every 50 ms over 10 s. The timer provider must outlive the recorder.
  CCurveFromParamOverTime(IConstCaptureParam* param, System::ITimerProvider& timerProvider,
                          const System::IClock& clock = System::GetSteadyClock());
  ~CCurveFromParamOverTime() override;

  // The history keeps its points and gives the parameter's default beyond
  // them. Null disconnects.
  void SetParam(IConstCaptureParam* param);
  IConstCaptureParam* GetParam() const { return m_param; }
  // Without a parameter the history gives 0 beyond its points. No event.
  void Disconnect() override;

private:
  bool Record(float time) override;

  IConstCaptureParam* m_param = nullptr;
};

// A curve over time as a surface of the time offset and the curve's own
// argument: the y axis is a copy of the curve's x axis, the z axis of its y
// axis. Each tick stores a copy of the curve.
class CCaptureSurfaceFromCurveOverTime final
    : public Detail::TRecorderBase<const Math::IBinaryFunction&, IConstSurfaceInfo, CSurfaceInfo,
                                   Math::CSweptCurvesFunction> {
public:
  static constexpr int kDefaultRefreshTime = 100;
  // Each point is a copy of a whole curve.
  static constexpr int kMaxPoints = 1 << 10;

  // Records curve (a placeholder until the real curve is connected) every
  // 100 ms over 10 s. The timer provider must outlive the recorder.
  CCaptureSurfaceFromCurveOverTime(IConstCaptureCurve* curve, System::ITimerProvider& timerProvider,
                                   const System::IClock& clock = System::GetSteadyClock());
  ~CCaptureSurfaceFromCurveOverTime() override;

  // Beyond its curves the history gives the constant at the default of the
  // curve's y axis. Null disconnects.
  void SetCurve(IConstCaptureCurve* curve);
  IConstCaptureCurve* GetCurve() const { return m_curve; }
  // Without a curve the history gives the constant 0 beyond its curves;
  // raises the value event.
  void Disconnect() override;

private:
  bool Record(float time) override;

  IConstCaptureCurve* m_curve = nullptr;
};

} // namespace Orrin::DataModel::Objects
