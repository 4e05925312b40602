#pragma once
// Observable state: typed values that raise an event when they change, the
// capture state of a user gesture, the enabled state, the dirty flag, and the
// update, disconnect and refresh-period interfaces.

#include <cassert>
#include <cstring>
#include <memory>

#include "core/Events.h"

namespace Orrin::Core {

template <class T>
class TIConstValue : public virtual IValueChangedEventProvider {
public:
  virtual T GetValue() const = 0;
};

template <class T>
class TIValue : public virtual TIConstValue<T> {
public:
  virtual void SetValue(T value) = 0;
};

// A value with its change event: SetValue stores a value that differs (by ==)
// from the stored one and then notifies, so listeners read the new value.
// NaN equals nothing and always notifies.
template <class T, class EventProvider = CEventProvider>
class TValue : public virtual TIValue<T> {
public:
  explicit TValue(T initial = T()) : m_value(initial) {}

  T GetValue() const override { return m_value; }
  void SetValue(T value) override {
    if (value == m_value)
      return;
    m_value = value;
    m_provider.Notify();
  }
  IEventProvider& GetValueChangedEventProvider() override { return m_provider; }

private:
  T m_value;
  EventProvider m_provider;
};

// A NUL-terminated text, kept as an owned copy (or null; null at construction).
// Texts are compared by bytes; null equals only null.
template <class EventProvider>
class TValue<const char*, EventProvider> : public virtual TIValue<const char*> {
public:
  TValue() = default;

  // Valid until the value changes.
  const char* GetValue() const override { return m_text.get(); }
  void SetValue(const char* value) override {
    const char* current = m_text.get();
    if (value == current || (value && current && std::strcmp(value, current) == 0))
      return;
    // Copy before releasing the old text: value may point into it.
    std::unique_ptr<char[]> copy;
    if (value) {
      const std::size_t size = std::strlen(value) + 1;
      copy.reset(new char[size]);
      std::memcpy(copy.get(), value, size);
    }
    m_text = std::move(copy);
    m_provider.Notify();
  }
  IEventProvider& GetValueChangedEventProvider() override { return m_provider; }

private:
  std::unique_ptr<char[]> m_text;
  EventProvider m_provider;
};

// A reference to a cloneable object (a function object: T::Clone() returns a
// new object owned by the caller), kept as an owned clone. Every SetValue
// stores a new clone and notifies; there is no comparison. Empty at
// construction: the value must be set before it is read.
template <class T, class EventProvider>
class TValue<const T&, EventProvider> : public virtual TIValue<const T&> {
public:
  TValue() = default;

  const T& GetValue() const override {
    assert(m_clone && "TValue: a function value is read before it was set");
    return *m_clone;
  }
  void SetValue(const T& value) override {
    // Clone before deleting the old clone: value may be that clone.
    std::unique_ptr<const T> clone(value.Clone());
    m_clone = std::move(clone);
    m_provider.Notify();
  }
  IEventProvider& GetValueChangedEventProvider() override { return m_provider; }

private:
  std::unique_ptr<const T> m_clone;
  EventProvider m_provider;
};

class IConstCapture {
public:
  virtual IEventProvider& GetCaptureEventProvider() = 0;
  virtual IEventProvider& GetReleaseEventProvider() = 0;
  virtual bool IsCaptured() const = 0;
  virtual ~IConstCapture() = default;
};

// The capture protocol of an editor: Capture when a gesture starts, Release
// when it ends.
class ICapture : public virtual IConstCapture {
public:
  virtual void Capture() = 0;
  virtual void Release() = 0;
};

// A capture state: each transition raises its own event once, however often
// Capture or Release is repeated.
class CCapture : public virtual ICapture {
public:
  CCapture() = default;

  IEventProvider& GetCaptureEventProvider() override { return m_captureProvider; }
  IEventProvider& GetReleaseEventProvider() override { return m_releaseProvider; }
  bool IsCaptured() const override { return m_captured; }
  void Capture() override {
    if (m_captured)
      return;
    m_captured = true;
    m_captureProvider.Notify();
  }
  void Release() override {
    if (!m_captured)
      return;
    m_captured = false;
    m_releaseProvider.Notify();
  }

private:
  CEventProvider m_captureProvider;
  CEventProvider m_releaseProvider;
  bool m_captured = false;
};

class IConstEnable {
public:
  virtual bool IsEnabled() const = 0;
  virtual IEventProvider& GetEnabledEventProvider() = 0;
  virtual ~IConstEnable() = default;
};

class IEnable : public virtual IConstEnable {
public:
  virtual void SetEnabled(bool enabled) = 0;
};

// An enabled state, enabled at construction; notifies when the flag changes.
class CEnable : public virtual IEnable {
public:
  CEnable() = default;

  bool IsEnabled() const override { return m_enabled; }
  IEventProvider& GetEnabledEventProvider() override { return m_provider; }
  void SetEnabled(bool enabled) override {
    if (enabled == m_enabled)
      return;
    m_enabled = enabled;
    m_provider.Notify();
  }

private:
  bool m_enabled = true;
  CEventProvider m_provider;
};

class IDirty {
public:
  virtual bool IsDirty() const = 0;
  virtual void ClearDirty() = 0;
  virtual ~IDirty() = default;
};

// A dirty flag, clear at construction; raises no event. Copyable, so that
// collections of flags can be copied.
class CDirty : public virtual IDirty {
public:
  bool IsDirty() const override { return m_dirty; }
  void ClearDirty() override { m_dirty = false; }
  virtual void SetDirty() { m_dirty = true; }

private:
  bool m_dirty = false;
};

// Brings an object up to date with what it follows; the listener interface of
// bindings that re-read their source when it changes.
class IUpdate {
public:
  virtual void Update() = 0;
  virtual ~IUpdate() = default;
};

// Detaches an object from everything it is connected to.
class IDisconnect {
public:
  virtual void Disconnect() = 0;
  virtual ~IDisconnect() = default;
};

// A pointer to an object that others connect to: changing it raises the
// disconnect event while the old object is still held (listeners let go of
// it), then stores the new one and raises the connect event (listeners take
// hold of it). The object is not owned.
template <class T>
class TConnectablePointer {
public:
  TConnectablePointer() = default;
  explicit TConnectablePointer(T* pointer) : m_pointer(pointer) {}
  TConnectablePointer(const TConnectablePointer&) = delete;
  TConnectablePointer& operator=(const TConnectablePointer&) = delete;

  T* GetPointer() const { return m_pointer; }
  T* operator->() const { return m_pointer; }
  // Raises both events also when the pointer does not change.
  void SetPointer(T* pointer) {
    m_disconnect.Notify();
    m_pointer = pointer;
    m_connect.Notify();
  }
  IEventProvider& GetDisconnectEventProvider() { return m_disconnect; }
  IEventProvider& GetConnectEventProvider() { return m_connect; }

private:
  T* m_pointer = nullptr;
  CEventProvider m_disconnect;
  CEventProvider m_connect;
};

// The period, in milliseconds, of an object that runs on a refresh timer.
class IRefreshTime {
public:
  static constexpr char TypeId[] = "{27D125AE-F5BF-49a3-BFC1-50C5E94910B9}";

  virtual void SetRefreshTime(int milliseconds) = 0;
  virtual int GetRefreshTime() = 0;
  virtual ~IRefreshTime() = default;
};

} // namespace Orrin::Core
