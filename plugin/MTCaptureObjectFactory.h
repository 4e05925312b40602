#pragma once
// Thread-safe copies of a filter's outputs. The filter computes its curves,
// surfaces and strings on the audio thread; the editor reads them on its own
// thread. Between the two stands one factory per output: it holds the latest
// published value, describes the output, carries a capture state, and guards
// its value and its value-changed listeners with the instance's output lock.
//
// The publisher (the plug-in internals, on the audio thread) takes the output
// lock once per refresh, stores each changed value with Store and raises each
// changed factory's event with NotifyValueChanged while still holding it.
// Readers call CreateValue, which copies under the lock, and use their copy
// outside it. Listeners of the value-changed event run with the output lock
// held, on the thread that stored the value: they must only record that a
// change happened.

#include <memory>
#include <type_traits>

#include "core/Collections.h"
#include "core/CharString.h"
#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"
#include "core/Events.h"
#include "core/Lock.h"
#include "datamodel/Text.h"
#include "datamodel/ValueFactory.h"
#include "math/Function.h"

namespace Orrin::Audio::Plugin {

namespace Detail {

// Holds a lock (when there is one) for its scope.
class CLockGuard {
public:
  explicit CLockGuard(Core::ILock* lock) : m_lock(lock) {
    if (m_lock)
      m_lock->Lock();
  }
  ~CLockGuard() {
    if (m_lock)
      m_lock->Unlock();
  }
  CLockGuard(const CLockGuard&) = delete;
  CLockGuard& operator=(const CLockGuard&) = delete;

private:
  Core::ILock* m_lock;
};

// An event provider whose listener list is guarded by a lock given later (not
// owned); without a lock it is a plain provider. Notify takes the lock too,
// which the publisher already holds: the lock is re-entrant.
class CLockedEventProvider : public Core::CEventProvider {
public:
  void SetLock(Core::ILock* lock) { m_lock = lock; }

  void AddListener(Core::ICommand& listener) override { AddListener(&listener); }
  void AddListener(Core::ICommand* listener) override {
    CLockGuard guard(m_lock);
    CEventProvider::AddListener(listener);
  }
  void RemoveListener(Core::ICommand* listener) override {
    CLockGuard guard(m_lock);
    CEventProvider::RemoveListener(listener);
  }
  void RemoveListener(Core::ICommand*& listener, bool destroy) override {
    CLockGuard guard(m_lock);
    CEventProvider::RemoveListener(listener, destroy);
  }
  void Notify() const override {
    CLockGuard guard(m_lock);
    CEventProvider::Notify();
  }
  // For a caller that holds the lock already.
  void NotifyHeld() const { CEventProvider::Notify(); }

private:
  Core::ILock* m_lock = nullptr;
};

// The stored value of a factory of T.
template <class T>
class TStoredValue;

// A function object (curve or surface), kept as an owned deep copy. While the
// published function keeps its class and shape, the copy is refreshed in its
// own storage, so that steady publishing allocates nothing.
template <class F>
class TStoredValue<const F&> {
public:
  // Copies the function into the stored copy, or stores a new clone when that
  // cannot be done; always a change.
  bool Store(const F& function) {
    if (!m_function || !m_function->CopyFrom(function))
      m_function.reset(function.Clone());
    return true;
  }
  // A new clone, or null before the first store.
  F* Copy() const { return m_function ? m_function->Clone() : nullptr; }
  // Makes copy equal to the stored copy where it is; false before the first
  // store or when copy is of another class or shape.
  bool CopyTo(F& copy) const { return m_function && copy.CopyFrom(*m_function); }
  // The stored copy, or null before the first store.
  const F* Get() const { return m_function.get(); }
  // Stores a combination of two functions that other factories publish as a
  // combination of the same class over their stored copies, part1 and part2,
  // which it references instead of copying them; the combining function, a
  // shared instance, is referenced too. A new object is made only when the
  // parts or the combining function change, so that refreshing the parts'
  // copies refreshes this one without a copy.
  template <class Combination>
  void StoreCombination(const Combination& function, const F* part1, const F* part2) {
    const Combination* stored = m_function ? Math::AsSameClass(function, *m_function) : nullptr;
    if (!stored || stored->GetFunction1() != part1 || stored->GetFunction2() != part2 ||
        stored->GetCombineFunction() != function.GetCombineFunction())
      m_function.reset(new Combination(part1, part2, function.GetCombineFunction(), false));
  }

private:
  std::unique_ptr<F> m_function;
};

// A text (or none), kept in a buffer that is reused while the text fits.
template <>
class TStoredValue<const char*> {
public:
  // Stores the text when it differs from the stored one (by bytes; null
  // equals only null); returns whether it did.
  bool Store(const char* text) {
    if (!text) {
      const bool changed = !m_null;
      m_null = true;
      m_text.Truncate(0, false);
      return changed;
    }
    if (!m_null && m_text == text)
      return false;
    m_null = false;
    m_text.Assign(text, false);
    return true;
  }
  char* Copy() const { return m_null ? nullptr : DataModel::NewTextCopy(m_text.GetString()); }

private:
  Core::CCharString m_text;
  bool m_null = true;
};

// A factory of functions refreshes its readers' copies in place, under its
// lock (Factory::RefreshUnderLock); a factory of texts does not.
template <class T, class Factory>
class TCopyRefresher {};

template <class F, class Factory>
class TCopyRefresher<const F&, Factory> : public DataModel::TIValueCopyRefresher<F> {
public:
  bool RefreshCopy(F& copy) const override { return static_cast<const Factory&>(*this).RefreshUnderLock(copy); }
};

} // namespace Detail

// The factory of one output: T is const IFunction& (curves), const
// IBinaryFunction& (surfaces) or const char* (strings); Info the output's
// description, which belongs to the filter.
template <class T, class Info>
class TMTCaptureObjectFactory : public virtual DataModel::TICaptureObjectFactory<T, Info>,
                                public virtual Core::ILock,
                                public Detail::TCopyRefresher<T, TMTCaptureObjectFactory<T, Info>> {
public:
  using Copy = typename Core::TValueCopy<T>::Type;

  TMTCaptureObjectFactory() = default;
  TMTCaptureObjectFactory(const TMTCaptureObjectFactory&) = delete;
  TMTCaptureObjectFactory& operator=(const TMTCaptureObjectFactory&) = delete;

  // Set once by the collection, before the factory is shared.
  void SetInfo(Info& info) { m_info = &info; }
  void SetLock(Core::ILock* lock) {
    m_lock = lock;
    m_valueChanged.SetLock(lock);
  }

  // A copy of the value made under the lock, owned by the caller; null for a
  // function factory that holds no value yet, and for a null text.
  Copy CreateValue() const override {
    Detail::CLockGuard guard(m_lock);
    return m_value.Copy();
  }
  // For functions: copy made equal to the value under the lock, where it is.
  template <class F>
  bool RefreshUnderLock(F& copy) const {
    Detail::CLockGuard guard(m_lock);
    return m_value.CopyTo(copy);
  }
  // Stores the value under the lock, then raises the value-changed event
  // when it changed (a function always does).
  void SetValue(T value) override {
    bool changed = false;
    {
      Detail::CLockGuard guard(m_lock);
      changed = m_value.Store(value);
    }
    if (changed)
      m_valueChanged.Notify();
  }
  // For the publisher, which holds the lock: stores without locking and
  // without an event; returns whether the value changed.
  bool Store(T value) { return m_value.Store(value); }
  // For the publisher of functions, which holds the lock: the stored copy,
  // and the storing of a combination over the stored copies of other
  // factories (TStoredValue::StoreCombination).
  auto GetStored() const { return m_value.Get(); }
  template <class Combination, class F>
  void StoreCombination(const Combination& function, const F* part1, const F* part2) {
    m_value.StoreCombination(function, part1, part2);
  }
  // For the publisher, which holds the lock: raises the value-changed event.
  void NotifyValueChanged() const { m_valueChanged.NotifyHeld(); }

  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChanged; }
  const Info& GetInfo() const override { return *m_info; }
  Info& GetInfo() override { return *m_info; }

  // The capture state belongs to the editor's thread.
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvent; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvent; }
  bool IsCaptured() const override { return m_captured; }
  void Capture() override {
    if (m_captured)
      return;
    m_captured = true;
    m_captureEvent.Notify();
  }
  void Release() override {
    if (!m_captured)
      return;
    m_captured = false;
    m_releaseEvent.Notify();
  }

  // The output lock; nothing while there is none.
  void Lock() override {
    if (m_lock)
      m_lock->Lock();
  }
  void Unlock() override {
    if (m_lock)
      m_lock->Unlock();
  }

private:
  Detail::TStoredValue<T> m_value;
  Core::ILock* m_lock = nullptr;
  Info* m_info = nullptr;
  Detail::CLockedEventProvider m_valueChanged;
  System::CMTEventProvider m_captureEvent;
  System::CMTEventProvider m_releaseEvent;
  bool m_captured = false;
};

// One factory per output of a kind, built over the filter's descriptions and
// values of that kind; each factory is given its first value and then the
// output lock. The collection owns its factories.
template <class T, class Info>
class TConstMTCaptureObjectFactories
    : public CoreUtilities::TDynamicCollection<TMTCaptureObjectFactory<T, Info>,
                                               DataModel::TIConstCaptureObjectFactory<T, Info>,
                                               Core::TNCDynamicVector<TMTCaptureObjectFactory<T, Info>>> {
public:
  using CFactory = TMTCaptureObjectFactory<T, Info>;

  // The count comes from the descriptions; the values hold at least as many
  // entries.
  TConstMTCaptureObjectFactories(Containers::IVector<Info>& infos,
                                 const Containers::IConstValueVector<T>& values, Core::ILock& lock) {
    const int count = infos.GetCount();
    this->GetVector().SetCount(count, true);
    for (int i = 0; i < count; ++i) {
      CFactory& factory = GetFactory(i);
      factory.SetInfo(*infos.GetAt(i));
      factory.SetValue(values.GetValue(i));
      factory.SetLock(&lock);
    }
  }

  CFactory& GetFactory(int index) { return this->GetVector()[index]; }
  const CFactory& GetFactory(int index) const { return this->GetVector()[index]; }
};

} // namespace Orrin::Audio::Plugin
