#pragma once
// Test doubles for the proxy tests: the thread-safe output objects that the
// audio thread fills (a capture-object factory under a lock of its own) and
// the host parameter adapters (a parameter whose value and events may come
// from any thread).

#include <atomic>
#include <utility>

#include "core/Events.h"
#include "core/Lock.h"
#include "core/Values.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/ValueFactory.h"

namespace OrrinTest {

// The output object of an analyser: the writer (any thread) stores a value
// under the output lock and raises the value-changed event inside it; readers
// take copies under the same lock. Its events are locked providers, so that
// listeners may come and go on another thread.
template <class T, class Info, class InfoImpl>
class TOutputFactory : public virtual Orrin::DataModel::TICaptureObjectFactory<T, Info> {
public:
  template <class... Initial>
  explicit TOutputFactory(Initial&&... initial) : m_value(std::forward<Initial>(initial)...) {}

  // As the audio thread stores a new output value.
  void SetValue(T value) override {
    Orrin::Core::CAutoLock lock(m_lock);
    m_value.SetValue(value);
    m_valueChanged.Notify();
  }
  // Reports a change without one, as a writer that stores the same value does.
  void NotifyChanged() {
    Orrin::Core::CAutoLock lock(m_lock);
    m_valueChanged.Notify();
  }
  typename Orrin::Core::TValueCopy<T>::Type CreateValue() const override {
    Orrin::Core::CAutoLock lock(m_lock);
    m_copies.fetch_add(1, std::memory_order_relaxed);
    return m_value.CreateValue();
  }
  int GetCopies() const { return m_copies.load(std::memory_order_relaxed); }

  Orrin::Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChanged; }
  Orrin::Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvents; }
  Orrin::Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvents; }
  bool IsCaptured() const override { return m_captured.load(std::memory_order_acquire); }
  void Capture() override {
    if (!m_captured.exchange(true, std::memory_order_acq_rel))
      m_captureEvents.Notify();
  }
  void Release() override {
    if (m_captured.exchange(false, std::memory_order_acq_rel))
      m_releaseEvents.Notify();
  }
  const InfoImpl& GetInfo() const override { return m_info; }
  InfoImpl& GetInfo() override { return m_info; }

private:
  mutable Orrin::System::CCriticalSection m_lock;
  Orrin::Core::TValueFactory<T> m_value;
  InfoImpl m_info;
  std::atomic<bool> m_captured{false};
  mutable std::atomic<int> m_copies{0};
  Orrin::System::CMTEventProvider m_valueChanged;
  Orrin::System::CMTEventProvider m_captureEvents;
  Orrin::System::CMTEventProvider m_releaseEvents;
};

// A host parameter: the host changes it from its thread, the editor from the
// window's thread. SetValue ignores a value equal to the held one; Capture
// and Release are counted, and raise their events on transitions only.
class CHostParam
    : public virtual Orrin::DataModel::TICaptureObject<float, Orrin::DataModel::Objects::IConstParamInfo> {
public:
  float GetValue() const override { return m_value.load(std::memory_order_acquire); }
  void SetValue(float value) override {
    if (m_value.exchange(value, std::memory_order_acq_rel) != value)
      m_valueChanged.Notify();
  }
  Orrin::Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChanged; }
  Orrin::Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvents; }
  Orrin::Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvents; }
  bool IsCaptured() const override { return m_captured.load(std::memory_order_acquire); }
  void Capture() override {
    m_captureCalls.fetch_add(1, std::memory_order_relaxed);
    if (!m_captured.exchange(true, std::memory_order_acq_rel))
      m_captureEvents.Notify();
  }
  void Release() override {
    m_releaseCalls.fetch_add(1, std::memory_order_relaxed);
    if (m_captured.exchange(false, std::memory_order_acq_rel))
      m_releaseEvents.Notify();
  }
  const Orrin::DataModel::Objects::CParamInfo& GetInfo() const override { return m_info; }
  Orrin::DataModel::Objects::CParamInfo& GetInfo() override { return m_info; }

  int GetCaptureCalls() const { return m_captureCalls.load(std::memory_order_relaxed); }
  int GetReleaseCalls() const { return m_releaseCalls.load(std::memory_order_relaxed); }

private:
  std::atomic<float> m_value{0.0f};
  std::atomic<bool> m_captured{false};
  std::atomic<int> m_captureCalls{0};
  std::atomic<int> m_releaseCalls{0};
  Orrin::DataModel::Objects::CParamInfo m_info;
  Orrin::System::CMTEventProvider m_valueChanged;
  Orrin::System::CMTEventProvider m_captureEvents;
  Orrin::System::CMTEventProvider m_releaseEvents;
};

} // namespace OrrinTest
