#pragma once
// Timer proxies: a capture object whose changes may be reported on any thread
// (the audio thread, the host's thread) shown to the objects of a window's
// thread, where its changes are reported on the ticks of a refresh timer
// instead of at once. The listeners on the target only set flags, on whatever
// thread raises the target's events; each tick, on the timer provider's
// thread, compares and copies there and raises the proxy's events. A burst of
// changes between two ticks is reported as one change, with the net captured
// state.
//
// A proxy is built, ticked and destroyed on one thread (the thread of its
// timer provider's ticks); its target and timer provider must outlive it. A
// paused proxy keeps its timer but reports nothing; the first tick after it
// resumes reports what happened meanwhile, once.
//
// Curves, surfaces and strings come from a capture-object factory, which hands
// out copies made under the target's own lock; the proxy keeps its copy and
// replaces it on a tick after a reported change. Parameters keep no copy:
// their value is read from the target at each GetValue, and only the
// value-changed event waits for the tick.

#include <atomic>
#include <memory>

#include "core/Commands.h"
#include "core/ThreadInvoker.h"
#include "core/Values.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/ThreadSafeProxies.h"
#include "datamodel/ValueFactory.h"

namespace Orrin::DataModel {

template <class C>
class TIConstCaptureObjectTimerProxy : public virtual TIConstCaptureObjectProxy<C>,
                                       public virtual Core::IRefreshTime {};

template <class CC, class C>
class TICaptureObjectTimerProxy : public virtual TIConstCaptureObjectTimerProxy<CC>,
                                  public virtual TICaptureObjectProxy<CC, C> {};

namespace Detail {

// What every timer proxy shares: its events, the flags its listeners set, the
// tick, the refresh period and the paused switch. UpdateValue, the value part
// of the tick, belongs to the proxy class.
template <class Interface>
class TTimerProxyBase : public virtual Interface {
public:
  static constexpr int kDefaultRefreshTime = 50;

  TTimerProxyBase(const TTimerProxyBase&) = delete;
  TTimerProxyBase& operator=(const TTimerProxyBase&) = delete;

  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChangedEvents; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvents; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvents; }
  bool IsCaptured() const override { return m_captured; }

  // Replaces the timer registration with one of the new period, which the
  // timer provider interprets.
  void SetRefreshTime(int milliseconds) override {
    m_timerProvider.RemoveTimer(m_timerCommand, true);
    m_timerCommand = new Core::TCommand<TTimerProxyBase>(this, &TTimerProxyBase::OnTimer);
    m_timerProvider.AddTimer(milliseconds, m_timerCommand);
    m_refreshTime = milliseconds;
  }
  int GetRefreshTime() override { return m_refreshTime; }

  // Takes effect at the next tick; the timer keeps running.
  bool IsPaused() const { return !m_enabled; }
  void SetPaused(bool paused) { m_enabled = !paused; }

protected:
  // Subscribes to the target's events and registers the tick; the captured
  // state starts as the target's.
  TTimerProxyBase(Core::IConstCapture& targetCapture, Core::IValueChangedEventProvider& targetValue,
                  System::ITimerProvider& timerProvider)
      : m_targetCapture(targetCapture), m_targetValue(targetValue), m_timerProvider(timerProvider) {
    // Memory that runs out on the way takes back what was registered: no
    // event or tick may reach a proxy that was never made.
    try {
      m_captureListener = Core::TCommand<TTimerProxyBase>::CreateListener(
          this, &TTimerProxyBase::OnTargetCaptured, targetCapture.GetCaptureEventProvider());
      m_releaseListener = Core::TCommand<TTimerProxyBase>::CreateListener(
          this, &TTimerProxyBase::OnTargetReleased, targetCapture.GetReleaseEventProvider());
      m_valueChangedListener = Core::TCommand<TTimerProxyBase>::CreateListener(
          this, &TTimerProxyBase::OnTargetValueChanged, targetValue.GetValueChangedEventProvider());
      m_timerCommand = new Core::TCommand<TTimerProxyBase>(this, &TTimerProxyBase::OnTimer);
      m_timerProvider.AddTimer(m_refreshTime, m_timerCommand);
    } catch (...) {
      Unregister();
      throw;
    }
    m_captured = targetCapture.IsCaptured();
    m_targetCaptured.store(targetCapture.IsCaptured(), std::memory_order_relaxed);
  }
  // Afterwards neither the target's events nor the timer reach the proxy.
  ~TTimerProxyBase() override { Unregister(); }

  // The refresh tick: a capture is reported before the value, a release
  // after it, each only when the net captured state changed.
  virtual void OnTimer() {
    if (!m_enabled)
      return;
    const bool captured = m_targetCaptured.load(std::memory_order_acquire);
    const bool changed = captured != m_captured;
    m_captured = captured;
    if (changed && captured)
      m_captureEvents.Notify();
    this->UpdateValue();
    if (changed && !captured)
      m_releaseEvents.Notify();
  }

  // Clears the dirty flag and tells whether it was set. Acquire: a change
  // reported before the flag was set is visible to what the caller reads next.
  bool TakeDirty() { return m_dirty.exchange(false, std::memory_order_acquire); }

  // The writes of the read-write proxy, directly on the target; an event only
  // on a transition of the proxy's own state.
  void CaptureTarget(Core::ICapture& target) {
    const bool wasCaptured = m_captured;
    m_captured = true;
    target.Capture();
    if (!wasCaptured)
      m_captureEvents.Notify();
  }
  void ReleaseTarget(Core::ICapture& target) {
    const bool wasCaptured = m_captured;
    m_captured = false;
    target.Release();
    if (wasCaptured)
      m_releaseEvents.Notify();
  }

  Core::CEventProvider m_valueChangedEvents;

private:
  void Unregister() {
    m_targetCapture.GetCaptureEventProvider().RemoveListener(m_captureListener, true);
    m_targetCapture.GetReleaseEventProvider().RemoveListener(m_releaseListener, true);
    m_targetValue.GetValueChangedEventProvider().RemoveListener(m_valueChangedListener, true);
    m_timerProvider.RemoveTimer(m_timerCommand, true);
  }

  // The listeners, on the thread that raises the target's event: one flag
  // store each, released so that the tick sees what came before the event.
  void OnTargetCaptured() { m_targetCaptured.store(true, std::memory_order_release); }
  void OnTargetReleased() { m_targetCaptured.store(false, std::memory_order_release); }
  void OnTargetValueChanged() { m_dirty.store(true, std::memory_order_release); }

  Core::CEventProvider m_captureEvents;
  Core::CEventProvider m_releaseEvents;
  std::atomic<bool> m_dirty{false};
  // The state the proxy reports (tick's thread only), and the target's as
  // its events last told.
  bool m_captured = false;
  std::atomic<bool> m_targetCaptured{false};
  Core::IConstCapture& m_targetCapture;
  Core::IValueChangedEventProvider& m_targetValue;
  System::ITimerProvider& m_timerProvider;
  // Owned.
  Core::ICommand* m_timerCommand = nullptr;
  Core::ICommand* m_valueChangedListener = nullptr;
  Core::ICommand* m_captureListener = nullptr;
  Core::ICommand* m_releaseListener = nullptr;
  bool m_enabled = true;
  int m_refreshTime = kDefaultRefreshTime;
};

// The copy a timer proxy keeps of a factory's value, by value type.
template <class T>
struct TTimerProxyCopy;

// A text: the factory's copy, or none for a null text, which reads as "".
template <>
struct TTimerProxyCopy<const char*> {
  using Held = std::unique_ptr<char[]>;
  using Refresher = void; // texts are always copied anew
  static Held Adopt(char* copy) { return Held(copy); }
  static const char* Read(const Held& held) { return held ? held.get() : ""; }
};

// A function: the factory's clone, or the data model's fallback function when
// the factory gave none. A factory that can refresh a copy in place
// (TIValueCopyRefresher) refreshes the held one instead of making a new one.
template <class F>
struct TTimerProxyCopy<const F&> {
  using Held = std::unique_ptr<F>;
  using Refresher = TIValueCopyRefresher<F>;
  static Held Adopt(F* copy) { return Held(copy ? copy : FallbackFunction<F>().Clone()); }
  static const F& Read(const Held& held) { return *held; }
};

} // namespace Detail

// The read-only timer proxy of a curve (T = const IFunction&,
// Info = IConstCurveInfo), string (const char*, IConstStringInfo) or surface
// (const IBinaryFunction&, IConstSurfaceInfo) over a capture-object factory.
// A tick that finds a reported change takes one new copy and raises the
// value-changed event, also when a text came back unchanged.
template <class T, class Info>
class TConstCaptureObjectTimerProxy
    : public Detail::TTimerProxyBase<TIConstCaptureObjectTimerProxy<TIConstCaptureObject<T, Info>>> {
  using Base = Detail::TTimerProxyBase<TIConstCaptureObjectTimerProxy<TIConstCaptureObject<T, Info>>>;
  using Copy = Detail::TTimerProxyCopy<T>;

public:
  using Target = TIConstCaptureObjectFactory<T, Info>;

  // On the thread of the ticks; takes the first copy.
  TConstCaptureObjectTimerProxy(Target& target, System::ITimerProvider& timerProvider)
      : Base(target, target, timerProvider), m_target(target), m_held(Copy::Adopt(target.CreateValue())) {
    if constexpr (kRefreshable)
      m_refresher = dynamic_cast<const typename Copy::Refresher*>(&target);
  }

  // A text is never null. Valid until the next tick that takes a new copy.
  T GetValue() const override { return Copy::Read(m_held); }
  const Info& GetInfo() const override { return std::as_const(m_target).GetInfo(); }
  Info& GetInfo() override { return m_target.GetInfo(); }

  // The flag is cleared before the copy is taken: a change reported while
  // the copy is made is taken at the next tick. A function is refreshed in
  // the held copy when the factory can (no allocation in steady updates),
  // else replaced by a new copy.
  void UpdateValue() override {
    if (!this->TakeDirty())
      return;
    if (!RefreshHeld())
      m_held = Copy::Adopt(m_target.CreateValue());
    this->m_valueChangedEvents.Notify();
  }

private:
  // Whether the held copies can be refreshed in place (functions).
  static constexpr bool kRefreshable = !std::is_void_v<typename Copy::Refresher>;

  bool RefreshHeld() {
    if constexpr (kRefreshable)
      return m_refresher && m_held && m_refresher->RefreshCopy(*m_held);
    else
      return false;
  }

  Target& m_target;
  typename Copy::Held m_held;
  // The target as a refresher of copies, when it is one (functions only).
  const typename Copy::Refresher* m_refresher = nullptr;
};

namespace Objects {

// The read-only timer proxy of a parameter.
class CConstCaptureParamTimerProxy
    : public Detail::TTimerProxyBase<
          TIConstCaptureObjectTimerProxy<TIConstCaptureObject<float, IConstParamInfo>>> {
public:
  using Target = TIConstCaptureObject<float, IConstParamInfo>;

  // On the thread of the ticks.
  CConstCaptureParamTimerProxy(Target& target, System::ITimerProvider& timerProvider)
      : TTimerProxyBase(target, target, timerProvider), m_target(target) {}

  // The target's value at the call.
  float GetValue() const override { return m_target.GetValue(); }
  const IConstParamInfo& GetInfo() const override { return std::as_const(m_target).GetInfo(); }
  IConstParamInfo& GetInfo() override { return m_target.GetInfo(); }
  // Raises the value-changed event when a change was reported.
  void UpdateValue() override;

private:
  Target& m_target;
};

// The read-write timer proxy of a parameter: writes go to the target at once,
// on the calling thread, and the proxy raises its events at once; the tick
// that follows does not report them again.
class CCaptureParamTimerProxy
    : public virtual TICaptureObjectTimerProxy<TIConstCaptureObject<float, IConstParamInfo>,
                                               TICaptureObject<float, IConstParamInfo>>,
      public CConstCaptureParamTimerProxy {
public:
  CCaptureParamTimerProxy(TICaptureObject<float, IConstParamInfo>& target,
                          System::ITimerProvider& timerProvider)
      : CConstCaptureParamTimerProxy(target, timerProvider), m_rwTarget(target) {}

  // Raises the value-changed event when the value differs from the target's
  // (a NaN always does) or when a change was reported before or during the
  // target's SetValue.
  void SetValue(float value) override;
  void Capture() override { CaptureTarget(m_rwTarget); }
  void Release() override { ReleaseTarget(m_rwTarget); }

private:
  TICaptureObject<float, IConstParamInfo>& m_rwTarget;
};

} // namespace Objects
} // namespace Orrin::DataModel
