#pragma once
// Thread-safe proxies: a capture object that belongs to one thread (the
// target, read and changed only on the target's thread) shown to the objects
// of another thread (the proxy's own thread). The proxy keeps its own copy of
// the target's value and captured state, raises the capture-object events on
// its own thread, and runs the writes of its read-write form on the target's
// thread, the writer waiting until they are done.
//
// From the target to the proxy, a listener on the target's thread stores what
// changed in a pending slot and posts a delivery to the proxy's own invoker;
// the delivery takes the pending state over on the proxy's thread and raises
// the proxy's event. Changes that come faster than the deliveries coalesce:
// the proxy shows the newest value and the net captured state, one event
// each. A delivery looks at the pending slot again after storing what it
// took, so a change that arrives while it runs is never left waiting.
//
// A proxy is built and destroyed on its own thread. Its target and both
// invokers must outlive it, and the target's thread must never wait for the
// proxy's thread, or a write and the target's work deadlock. Deliveries that
// are still queued when the proxy is destroyed do not run. A proxy reports no
// failure: when the target's invoker refuses a command, a write is lost, and
// a proxy that could not connect keeps its initial value (0, an empty text,
// or the data model's fallback function) without following the target.

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/CharString.h"
#include "core/Commands.h"
#include "core/Lock.h"
#include "core/ThreadInvoker.h"
#include "datamodel/CaptureInterfaces.h"
#include "math/Function.h"
#include "math/LibraryFunctions.h"

namespace Orrin::DataModel {

// The delivery side of a proxy.
class IProxyValueUpdate {
public:
  // Run on the proxy's own thread: takes over the value waiting from the
  // other thread and raises the value-changed event when something changed.
  virtual void UpdateValue() = 0;
  virtual ~IProxyValueUpdate() = default;
};

// C is the read-only capture object type the proxy presents.
template <class C>
class TIConstCaptureObjectProxy : public virtual C, public virtual IProxyValueUpdate {};

// CC is the read-only capture object type, C the read-write one.
template <class CC, class C>
class TICaptureObjectProxy : public virtual TIConstCaptureObjectProxy<CC>, public virtual C {};

namespace Objects {

// The value slot of a parameter proxy: one float, read and written whole
// from both threads without a lock.
class CParamFloatValueHolder {
public:
  // Sequentially consistent: a listener stores the pending value and then
  // reads the current one, while a delivery stores the current value and then
  // reads the pending one; only a single order of all four accesses ensures
  // that at least one of the two sees the other's store, so that no change is
  // left without a delivery.
  float Get() const { return m_value.load(std::memory_order_seq_cst); }
  void Set(float value) { m_value.store(value, std::memory_order_seq_cst); }

private:
  std::atomic<float> m_value{0.0f};
};

// The value slot of a string proxy: a text and the lock that guards it while
// it is copied between the threads (only the pending slot's lock is taken).
class CStringValueHolder {
public:
  Core::CCharString& GetText() { return m_text; }
  const Core::CCharString& GetText() const { return m_text; }
  System::CCriticalSection& GetLock() { return m_lock; }

private:
  Core::CCharString m_text;
  System::CCriticalSection m_lock;
};

} // namespace Objects

namespace Detail {

// The function a function proxy shows while it has no copy of its target's:
// the fallback of the data model's own function capture objects.
template <class F>
const F& FallbackFunction();
template <>
inline const Math::IFunction& FallbackFunction<Math::IFunction>() {
  return Math::SharedIdentity();
}
template <>
inline const Math::IBinaryFunction& FallbackFunction<Math::IBinaryFunction>() {
  return Math::SharedAverage();
}

// A clone of the function, or of the fallback when the function makes none.
template <class F>
std::unique_ptr<const F> CloneOrFallback(const F& function) {
  const F* clone = function.Clone();
  return std::unique_ptr<const F>(clone ? clone : FallbackFunction<F>().Clone());
}

// Float comparison of parameter values: a NaN differs from everything.
inline bool Differs(float a, float b) { return !(a == b); }

// Posts the delivery commands of a proxy to the proxy's own thread so that
// none of them runs once the proxy is gone: every post is an owned record
// that runs the command only while the poster has not been cancelled.
class CProxyDeliveries {
public:
  explicit CProxyDeliveries(System::IThreadInvoker& invoker);
  CProxyDeliveries(const CProxyDeliveries&) = delete;
  CProxyDeliveries& operator=(const CProxyDeliveries&) = delete;
  ~CProxyDeliveries() { Cancel(); }

  // From any thread: queues a run of command, which is not owned and must
  // live until Cancel.
  void Post(Core::ICommand& command);
  // Records still queued will not run the command; waits for one that is
  // running on another thread.
  void Cancel();

private:
  // Shared with the records, which may outlive the poster.
  struct SState {
    // Held while a record runs its command; guards cancelled.
    System::CCriticalSection lock;
    bool cancelled = false;
  };
  class CRecord;

  System::IThreadInvoker& m_invoker;
  const std::shared_ptr<SState> m_state;
};

// What every thread-safe proxy shares: its events, the captured state with
// its deliveries, connecting and disconnecting on the target's thread, and the
// forwarded capture and release. Derived (the proxy class) provides, for the
// target's thread, CopyTargetValue (run while connecting) and
// OnTargetValueChanged (the value listener), and UpdateValue for its own.
//
// The listeners call no virtual function of the proxy: they may run on the
// target's thread while the proxy is still being built or destroyed.
template <class Derived, class T, class Info>
class TMTProxyBase : public virtual TIConstCaptureObjectProxy<TIConstCaptureObject<T, Info>> {
public:
  using Target = TIConstCaptureObject<T, Info>;

  TMTProxyBase(const TMTProxyBase&) = delete;
  TMTProxyBase& operator=(const TMTProxyBase&) = delete;

  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChangedEvents; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvents; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvents; }
  // Only the proxy's thread writes the flag.
  bool IsCaptured() const override { return m_captured.load(std::memory_order_relaxed); }
  // The target's description, read directly on the caller's thread.
  const Info& GetInfo() const override { return std::as_const(m_target).GetInfo(); }
  Info& GetInfo() override { return m_target.GetInfo(); }

protected:
  TMTProxyBase(Target& target, System::IThreadInvoker& ownInvoker, System::IThreadInvoker& targetInvoker)
      : m_target(target), m_targetInvoker(targetInvoker), m_deliveries(ownInvoker) {}
  ~TMTProxyBase() override = default;

  // The end of Derived's constructor: subscribes to the target and copies its
  // state on the target's thread, then reports a captured target here.
  void Connect() {
    RunOnTarget(new Core::TCommand<TMTProxyBase>(this, &TMTProxyBase::ConnectToTarget));
    if (IsCaptured())
      m_captureEvents.Notify();
  }
  // The start of Derived's destructor: afterwards no listener runs and no
  // queued delivery reaches the proxy.
  void Disconnect() {
    // When the target's thread no longer runs commands, the listeners are
    // removed here: none may stay behind on the target.
    if (!m_targetInvoker.Invoke(new Core::TCommand<TMTProxyBase>(this, &TMTProxyBase::DisconnectFromTarget),
                                true))
      DisconnectFromTarget();
    m_deliveries.Cancel();
  }

  // Runs an owned one-shot command on the target's thread and waits for it.
  void RunOnTarget(Core::ICommand* command) { m_targetInvoker.Invoke(command, true); }
  // From the target's thread.
  void PostValueUpdate() { m_deliveries.Post(m_updateValueCommand); }

  // Capture and Release of the read-write proxies: the proxy's state changes
  // at once, the target's on its thread; an event only on a transition.
  void CaptureTarget(Core::ICapture& target) {
    const bool wasCaptured = m_captured.exchange(true, std::memory_order_seq_cst);
    RunOnTarget(new Core::TCommand<Core::ICapture>(&target, &Core::ICapture::Capture));
    if (!wasCaptured)
      m_captureEvents.Notify();
  }
  void ReleaseTarget(Core::ICapture& target) {
    const bool wasCaptured = m_captured.exchange(false, std::memory_order_seq_cst);
    RunOnTarget(new Core::TCommand<Core::ICapture>(&target, &Core::ICapture::Release));
    if (wasCaptured)
      m_releaseEvents.Notify();
  }

  Core::CEventProvider m_valueChangedEvents;
  Target& m_target;

private:
  Derived& Self() { return static_cast<Derived&>(*this); }

  // On the target's thread.
  void ConnectToTarget() {
    m_captureListener = Core::TCommand<TMTProxyBase>::CreateListener(this, &TMTProxyBase::OnTargetCaptured,
                                                                     m_target.GetCaptureEventProvider());
    m_releaseListener = Core::TCommand<TMTProxyBase>::CreateListener(this, &TMTProxyBase::OnTargetReleased,
                                                                     m_target.GetReleaseEventProvider());
    m_valueChangedListener = Core::TCommand<Derived>::CreateListener(&Self(), &Derived::OnTargetValueChanged,
                                                                     m_target.GetValueChangedEventProvider());
    Self().CopyTargetValue();
    m_captured.store(m_target.IsCaptured(), std::memory_order_seq_cst);
    m_pendingCaptured.store(m_target.IsCaptured(), std::memory_order_seq_cst);
  }
  void DisconnectFromTarget() {
    m_target.GetCaptureEventProvider().RemoveListener(m_captureListener, true);
    m_target.GetReleaseEventProvider().RemoveListener(m_releaseListener, true);
    m_target.GetValueChangedEventProvider().RemoveListener(m_valueChangedListener, true);
  }

  // The captured-state listeners (target's thread) and their delivery (own
  // thread) form the same store-then-read pair as the parameter values (see
  // CParamFloatValueHolder), hence sequentially consistent accesses.
  void OnTargetCaptured() { StorePendingCaptured(true); }
  void OnTargetReleased() { StorePendingCaptured(false); }
  void StorePendingCaptured(bool captured) {
    m_pendingCaptured.store(captured, std::memory_order_seq_cst);
    if (m_captured.load(std::memory_order_seq_cst) != captured)
      m_deliveries.Post(m_updateCaptureStateCommand);
  }
  // Takes the net captured state over: one event at most, none when the
  // target returned to the state the proxy shows.
  void UpdateCaptureState() {
    const bool before = m_captured.load(std::memory_order_relaxed);
    bool now = before;
    for (bool pending; (pending = m_pendingCaptured.load(std::memory_order_seq_cst)) != now;) {
      now = pending;
      m_captured.store(now, std::memory_order_seq_cst);
    }
    if (now != before)
      (now ? m_captureEvents : m_releaseEvents).Notify();
  }

  Core::CEventProvider m_captureEvents;
  Core::CEventProvider m_releaseEvents;
  System::IThreadInvoker& m_targetInvoker;
  CProxyDeliveries m_deliveries;
  // The state the proxy reports, and the newest one seen on the target's
  // thread.
  std::atomic<bool> m_captured{false};
  std::atomic<bool> m_pendingCaptured{false};
  // Owned; set and removed on the target's thread.
  Core::ICommand* m_valueChangedListener = nullptr;
  Core::ICommand* m_captureListener = nullptr;
  Core::ICommand* m_releaseListener = nullptr;
  Core::TCommand<IProxyValueUpdate> m_updateValueCommand{this, &IProxyValueUpdate::UpdateValue};
  Core::TCommand<TMTProxyBase> m_updateCaptureStateCommand{this, &TMTProxyBase::UpdateCaptureState};
};

// How a value proxy moves its value between its current slot (the proxy's
// thread) and its pending slot (filled on the target's thread), by holder.
template <class Holder>
struct TValueTransfer;

template <>
struct TValueTransfer<Objects::CParamFloatValueHolder> {
  using Holder = Objects::CParamFloatValueHolder;

  static float Read(const Holder& current) { return current.Get(); }
  // On the target's thread while the proxy's thread waits.
  static void Connect(Holder& current, Holder& pending, float value) {
    current.Set(value);
    pending.Set(value);
  }
  // On the target's thread: true when a delivery is needed.
  static bool Store(Holder& pending, const Holder& current, float value) {
    pending.Set(value);
    return Differs(value, current.Get());
  }
  // On the proxy's thread: true when the current value changed. Values
  // stored meanwhile are taken too.
  static bool Deliver(const Holder& pending, Holder& current) {
    const float before = current.Get();
    float value = pending.Get();
    if (!Differs(value, before))
      return false;
    for (;;) {
      current.Set(value);
      const float again = pending.Get();
      if (std::bit_cast<std::uint32_t>(again) == std::bit_cast<std::uint32_t>(value))
        break;
      value = again;
    }
    return Differs(value, before);
  }
  // A write of the proxy's thread: true when the current value changed.
  static bool Write(Holder&, Holder& current, float value) {
    if (!Differs(value, current.Get()))
      return false;
    current.Set(value);
    return true;
  }
};

// The current text is written only under the pending slot's lock, because
// the listener compares it with the pending text under that lock.
template <>
struct TValueTransfer<Objects::CStringValueHolder> {
  using Holder = Objects::CStringValueHolder;

  static const char* Read(const Holder& current) { return current.GetText().GetString(); }
  static void Connect(Holder& current, Holder& pending, const char* text) {
    Core::CAutoLock lock(pending.GetLock());
    current.GetText() = text;
    pending.GetText() = current.GetText();
  }
  static bool Store(Holder& pending, const Holder& current, const char* text) {
    Core::CAutoLock lock(pending.GetLock());
    pending.GetText() = text;
    return !(pending.GetText() == current.GetText());
  }
  // Compares and copies under one hold of the lock: nothing stored meanwhile
  // can be missed.
  static bool Deliver(Holder& pending, Holder& current) {
    Core::CAutoLock lock(pending.GetLock());
    if (pending.GetText() == current.GetText())
      return false;
    current.GetText() = pending.GetText();
    return true;
  }
  static bool Write(Holder& pending, Holder& current, const char* text) {
    if (current.GetText() == text)
      return false;
    Core::CAutoLock lock(pending.GetLock());
    current.GetText() = text;
    return true;
  }
};

} // namespace Detail

// The read-only proxy of a curve (F = IFunction, Info = IConstCurveInfo) or
// surface (F = IBinaryFunction, Info = IConstSurfaceInfo); C is the read-only
// capture object type over const F& and Info. The values cross the threads as
// clones: every target change makes one on the target's thread, and a burst of
// changes costs one delivery, which shows the newest clone.
template <class C, class Info, class F>
class TConstObjectMTProxy : public Detail::TMTProxyBase<TConstObjectMTProxy<C, Info, F>, const F&, Info> {
  static_assert(std::is_same_v<C, TIConstCaptureObject<const F&, Info>>);
  using Base = Detail::TMTProxyBase<TConstObjectMTProxy, const F&, Info>;
  friend Base;

public:
  // On the proxy's thread; returns once the target's state is copied.
  TConstObjectMTProxy(C& target, System::IThreadInvoker& ownInvoker, System::IThreadInvoker& targetInvoker)
      : Base(target, ownInvoker, targetInvoker) {
    this->Connect();
  }
  ~TConstObjectMTProxy() override { this->Disconnect(); }

  // Valid until the next delivery or SetValue on this thread.
  const F& GetValue() const override { return *m_current; }
  void UpdateValue() override {
    std::unique_ptr<const F> delivered;
    {
      Core::CAutoLock lock(m_lock);
      delivered = std::move(m_pending);
    }
    if (!delivered)
      return;
    m_current = std::move(delivered);
    this->m_valueChangedEvents.Notify();
  }

protected:
  // Replaces the current value with a clone of value (which may be the
  // current value itself) and returns the new one.
  const F& StoreCurrent(const F& value) {
    m_current = Detail::CloneOrFallback(value);
    return *m_current;
  }

private:
  // On the target's thread.
  void CopyTargetValue() { m_current = Detail::CloneOrFallback(this->m_target.GetValue()); }
  void OnTargetValueChanged() {
    std::unique_ptr<const F> clone = Detail::CloneOrFallback(this->m_target.GetValue());
    bool wasEmpty;
    {
      Core::CAutoLock lock(m_lock);
      wasEmpty = !m_pending;
      m_pending.swap(clone);
    }
    // The replaced clone, if any, is deleted here, outside the lock.
    if (wasEmpty)
      this->PostValueUpdate();
  }

  System::CCriticalSection m_lock;
  // Touched only on the proxy's thread (and while connecting).
  std::unique_ptr<const F> m_current{Detail::FallbackFunction<F>().Clone()};
  // The newest clone not yet delivered; guarded by m_lock.
  std::unique_ptr<const F> m_pending;
};

// The read-write proxy of a curve or surface; RC is the read-write capture
// object type, the others as for TConstObjectMTProxy.
template <class RC, class C, class Info, class F>
class TObjectMTProxy : public virtual TICaptureObjectProxy<C, RC>, public TConstObjectMTProxy<C, Info, F> {
public:
  TObjectMTProxy(RC& target, System::IThreadInvoker& ownInvoker, System::IThreadInvoker& targetInvoker)
      : TConstObjectMTProxy<C, Info, F>(target, ownInvoker, targetInvoker), m_rwTarget(target) {}

  // GetValue returns the new value at once; the value-changed event comes
  // with the delivery that follows the target's own event.
  void SetValue(const F& value) override {
    const F& stored = this->StoreCurrent(value);
    using Write = Core::TArgCommand<Core::TIValue<const F&>, const F&>;
    this->RunOnTarget(
        new Core::TArgCommandWrapper<Write>(&m_rwTarget, &Core::TIValue<const F&>::SetValue, stored));
  }
  void Capture() override { this->CaptureTarget(m_rwTarget); }
  void Release() override { this->ReleaseTarget(m_rwTarget); }

private:
  RC& m_rwTarget;
};

// The read-only proxy of a parameter (T = float, Info = IConstParamInfo,
// Holder = CParamFloatValueHolder) or string (T = const char*,
// Info = IConstStringInfo, Holder = CStringValueHolder); C is the read-only
// capture object type over T and Info. A delivery is posted for every target
// change that differs from the proxy's value; the first to run takes the
// newest value and the others find nothing to do.
template <class C, class Info, class T, class Holder>
class TConstCaptureValueMTProxy
    : public Detail::TMTProxyBase<TConstCaptureValueMTProxy<C, Info, T, Holder>, T, Info> {
  static_assert(std::is_same_v<C, TIConstCaptureObject<T, Info>>);
  using Base = Detail::TMTProxyBase<TConstCaptureValueMTProxy, T, Info>;
  using Transfer = Detail::TValueTransfer<Holder>;
  friend Base;

public:
  // On the proxy's thread; returns once the target's state is copied.
  TConstCaptureValueMTProxy(C& target, System::IThreadInvoker& ownInvoker,
                            System::IThreadInvoker& targetInvoker)
      : Base(target, ownInvoker, targetInvoker) {
    this->Connect();
  }
  ~TConstCaptureValueMTProxy() override { this->Disconnect(); }

  // A text is never null and stays valid until the next delivery or SetValue.
  T GetValue() const override { return Transfer::Read(m_current); }
  void UpdateValue() override {
    if (Transfer::Deliver(m_pending, m_current))
      this->m_valueChangedEvents.Notify();
  }

protected:
  // A write of the read-write proxy: the value reaches the target on its
  // thread; the proxy raises its event at once when its own value changed.
  void WriteTarget(Core::TIValue<T>& target, T value) {
    const bool changed = Transfer::Write(m_pending, m_current, value);
    using Write = Core::TArgCommand<Core::TIValue<T>, T>;
    this->RunOnTarget(new Core::TArgCommandWrapper<Write>(&target, &Core::TIValue<T>::SetValue, value));
    if (changed)
      this->m_valueChangedEvents.Notify();
  }

private:
  // On the target's thread.
  void CopyTargetValue() { Transfer::Connect(m_current, m_pending, this->m_target.GetValue()); }
  void OnTargetValueChanged() {
    if (Transfer::Store(m_pending, m_current, this->m_target.GetValue()))
      this->PostValueUpdate();
  }

  Holder m_current;
  Holder m_pending;
};

// The read-write proxy of a parameter or string; RC is the read-write capture
// object type, the others as for TConstCaptureValueMTProxy.
template <class RC, class C, class Info, class T, class Holder>
class TCaptureValueMTProxy : public virtual TICaptureObjectProxy<C, RC>,
                             public TConstCaptureValueMTProxy<C, Info, T, Holder> {
public:
  TCaptureValueMTProxy(RC& target, System::IThreadInvoker& ownInvoker, System::IThreadInvoker& targetInvoker)
      : TConstCaptureValueMTProxy<C, Info, T, Holder>(target, ownInvoker, targetInvoker), m_rwTarget(target) {
  }

  // The target's SetValue runs also when the value equals the proxy's.
  void SetValue(T value) override { this->WriteTarget(m_rwTarget, value); }
  void Capture() override { this->CaptureTarget(m_rwTarget); }
  void Release() override { this->ReleaseTarget(m_rwTarget); }

private:
  RC& m_rwTarget;
};

} // namespace Orrin::DataModel
