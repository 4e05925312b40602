#pragma once
// Capture-value wrappers: one property of an object that knows nothing of the
// data model (its owner: a widget, a setting, a description, a proxy's paused
// switch) published as a capture object, so that skins, links and controls
// read it, set it, capture and release it and follow its changes as they do
// with a model parameter.
//
// The wrapper holds the owner (not owned) with its getter, and in the
// read-write form its setter and optional members that begin and end an
// edit, plus optional event providers of the owner that it follows. It
// carries its own copy of the description its creator gives, so one property
// can be published under several names and ranges.
//
// Published values are float (the string form publishes texts): a bool reads
// 0 or 1 and is written true for anything but 0 (a NaN included); ints and
// enumerations are written truncated toward zero, clamped to the setter
// type's range, a NaN as 0. Nothing is clamped to the description's range and
// nothing is cached: every read reaches the owner, and the owner decides what
// it accepts.
//
// The wrapper takes no lock; its operations run on the caller's thread, its
// relays on the thread that raises the owner's event. The owner and the
// providers it follows must outlive the wrapper, or be left by Disconnect
// first. After Disconnect the wrapper is a detached parameter: it reads as its
// description's default, writes reach nobody, and capture and release only
// toggle its own flag.

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

#include "core/Commands.h"
#include "core/Events.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"

namespace Orrin::DataModel {

namespace Detail {

// The type a description publishes: parameters are float, strings texts.
template <class IInfo>
struct TPublishedValue;
template <>
struct TPublishedValue<Objects::IConstParamInfo> {
  using Type = float;
};
template <>
struct TPublishedValue<Objects::IConstStringInfo> {
  using Type = const char*;
};

// An owner's value as a published float.
template <class T>
float ToPublished(T value) {
  if constexpr (std::is_same_v<T, bool>)
    return value ? 1.0f : 0.0f;
  else if constexpr (std::is_enum_v<T>)
    return static_cast<float>(static_cast<std::underlying_type_t<T>>(value));
  else
    return static_cast<float>(value);
}

// A published value as the owner's setter takes it.
template <class TSet>
TSet FromPublished(float value) {
  if constexpr (std::is_same_v<TSet, bool>) {
    return value != 0.0f;
  } else if constexpr (std::is_integral_v<TSet> || std::is_enum_v<TSet>) {
    using Integer = typename std::conditional_t<std::is_enum_v<TSet>, std::underlying_type<TSet>,
                                                std::type_identity<TSet>>::type;
    using Limits = std::numeric_limits<Integer>;
    Integer result = 0;
    if (std::isnan(value))
      result = 0;
    else if (value >= static_cast<float>(Limits::max()))
      result = Limits::max();
    else if (value <= static_cast<float>(Limits::min()))
      result = Limits::min();
    else
      result = static_cast<Integer>(value);
    return static_cast<TSet>(result);
  } else {
    return static_cast<TSet>(value);
  }
}
template <class TSet>
TSet FromPublished(const char* text) {
  return text;
}

} // namespace Detail

// The read-only wrapper of a property of Owner whose getter returns T,
// published with a description of type CInfo (an IInfo: IConstParamInfo, or
// IConstStringInfo for a text property). EventProvider is the type of its own
// events (CMTEventProvider where they are followed from other threads).
template <class Owner, class IInfo, class CInfo, class T, class EventProvider = Core::CEventProvider>
class TConstCaptureValueWrapper
    : public virtual TIConstCaptureObjectWrapper<typename Detail::TPublishedValue<IInfo>::Type, IInfo> {
public:
  using Value = typename Detail::TPublishedValue<IInfo>::Type;
  using Interface = TIConstCaptureObjectWrapper<Value, IInfo>;
  // Binds a member function of Owner or of any of its bases, virtual ones
  // included, const or not.
  using Getter = std::function<T(Owner*)>;

  // Follows the given providers of the owner; each may be null.
  TConstCaptureValueWrapper(Owner* owner, Getter getter, Core::IEventProvider* valueChanged = nullptr,
                            Core::IEventProvider* capture = nullptr, Core::IEventProvider* release = nullptr)
      : m_owner(owner), m_getter(std::move(getter)), m_ownerCapture(capture), m_ownerRelease(release),
        m_ownerValueChanged(valueChanged) {
    if (m_ownerCapture)
      m_ownerCapture->AddListener(&m_captureRelay);
    if (m_ownerRelease)
      m_ownerRelease->AddListener(&m_releaseRelay);
    if (m_ownerValueChanged)
      m_ownerValueChanged->AddListener(&m_valueChangedRelay);
  }
  TConstCaptureValueWrapper(const TConstCaptureValueWrapper&) = delete;
  TConstCaptureValueWrapper& operator=(const TConstCaptureValueWrapper&) = delete;
  // Leaves the providers still followed; raises nothing.
  ~TConstCaptureValueWrapper() override { RemoveRelays(); }

  // A new wrapper with a copy of info as its description; the caller owns it.
  static Interface* Create(Owner* owner, const IInfo& info, Getter getter,
                           Core::IEventProvider* valueChanged = nullptr,
                           Core::IEventProvider* capture = nullptr, Core::IEventProvider* release = nullptr) {
    auto wrapper =
        std::make_unique<TConstCaptureValueWrapper>(owner, std::move(getter), valueChanged, capture, release);
    wrapper->m_info.Copy(info);
    return wrapper.release();
  }

  // Leaves the owner and its providers for good; raises nothing.
  void Disconnect() override {
    RemoveRelays();
    m_owner = nullptr;
    m_ownerCapture = nullptr;
    m_ownerRelease = nullptr;
    m_ownerValueChanged = nullptr;
    m_captured.store(false, std::memory_order_relaxed);
  }

  // The owner's value; without an owner the description's default. A text
  // is never null: a null text reads as the description's default.
  Value GetValue() const override {
    if (m_owner) {
      if constexpr (std::is_same_v<Value, float>) {
        return Detail::ToPublished(m_getter(m_owner));
      } else {
        const char* text = m_getter(m_owner);
        if (text)
          return text;
      }
    }
    return DefaultValue();
  }
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChangedEvents; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvents; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvents; }
  bool IsCaptured() const override { return m_captured.load(std::memory_order_relaxed); }
  const CInfo& GetInfo() const override { return m_info; }
  CInfo& GetInfo() override { return m_info; }

protected:
  Owner* GetOwner() const { return m_owner; }
  bool FollowsValueChanged() const { return m_ownerValueChanged != nullptr; }
  bool FollowsCapture() const { return m_ownerCapture != nullptr; }
  bool FollowsRelease() const { return m_ownerRelease != nullptr; }
  void NotifyValueChanged() { m_valueChangedEvents.Notify(); }
  // The own captured state: set or cleared and announced, on a transition
  // only.
  void SetCaptured(bool captured) {
    if (m_captured.exchange(captured, std::memory_order_relaxed) != captured)
      (captured ? m_captureEvents : m_releaseEvents).Notify();
  }

private:
  Value DefaultValue() const {
    if constexpr (std::is_same_v<Value, float>)
      return m_info.GetDefault();
    else
      return m_info.GetDefaultText();
  }
  void RemoveRelays() {
    if (m_ownerCapture)
      m_ownerCapture->RemoveListener(&m_captureRelay);
    if (m_ownerRelease)
      m_ownerRelease->RemoveListener(&m_releaseRelay);
    if (m_ownerValueChanged)
      m_ownerValueChanged->RemoveListener(&m_valueChangedRelay);
  }

  // The relays of the owner's events: each raises the own event, also when
  // the captured flag did not change.
  void RelayValueChanged() { m_valueChangedEvents.Notify(); }
  void RelayCapture() {
    m_captured.store(true, std::memory_order_relaxed);
    m_captureEvents.Notify();
  }
  void RelayRelease() {
    m_captured.store(false, std::memory_order_relaxed);
    m_releaseEvents.Notify();
  }

  CInfo m_info;
  Owner* m_owner;
  Getter m_getter;
  Core::IEventProvider* m_ownerCapture;
  Core::IEventProvider* m_ownerRelease;
  Core::IEventProvider* m_ownerValueChanged;
  EventProvider m_valueChangedEvents;
  EventProvider m_captureEvents;
  EventProvider m_releaseEvents;
  Core::TCommand<TConstCaptureValueWrapper> m_valueChangedRelay{
      this, &TConstCaptureValueWrapper::RelayValueChanged};
  Core::TCommand<TConstCaptureValueWrapper> m_captureRelay{this, &TConstCaptureValueWrapper::RelayCapture};
  Core::TCommand<TConstCaptureValueWrapper> m_releaseRelay{this, &TConstCaptureValueWrapper::RelayRelease};
  // Relaxed: the flag orders nothing else; it is atomic because relays of
  // locked providers may run on another thread than the readers.
  std::atomic<bool> m_captured{false};
};

// The read-write wrapper: TGet is the getter's type, TSet the type the setter
// takes (its result, if any, is ignored). Only the parameter form exists in
// practice; a text form passes texts through unchanged.
template <class Owner, class IInfo, class CInfo, class TGet, class TSet,
          class EventProvider = Core::CEventProvider>
class TCaptureValueWrapper
    : public TConstCaptureValueWrapper<Owner, IInfo, CInfo, TGet, EventProvider>,
      public virtual TICaptureObjectWrapper<typename Detail::TPublishedValue<IInfo>::Type, IInfo> {
  using Base = TConstCaptureValueWrapper<Owner, IInfo, CInfo, TGet, EventProvider>;

public:
  using Value = typename Base::Value;
  using Interface = TICaptureObjectWrapper<Value, IInfo>;
  using Getter = typename Base::Getter;
  using Setter = std::function<void(Owner*, TSet)>;
  // Begins or ends an edit of the owner; may be empty (nullptr).
  using EditMember = std::function<void(Owner*)>;

  TCaptureValueWrapper(Owner* owner, Getter getter, Setter setter, EditMember captureMember = nullptr,
                       EditMember releaseMember = nullptr, Core::IEventProvider* valueChanged = nullptr,
                       Core::IEventProvider* capture = nullptr, Core::IEventProvider* release = nullptr)
      : Base(owner, std::move(getter), valueChanged, capture, release), m_setter(std::move(setter)),
        m_captureMember(std::move(captureMember)), m_releaseMember(std::move(releaseMember)) {}

  // A new wrapper with a copy of info as its description; the caller owns it.
  static Interface* Create(Owner* owner, const IInfo& info, Getter getter, Setter setter,
                           EditMember captureMember = nullptr, EditMember releaseMember = nullptr,
                           Core::IEventProvider* valueChanged = nullptr,
                           Core::IEventProvider* capture = nullptr, Core::IEventProvider* release = nullptr) {
    auto wrapper = std::make_unique<TCaptureValueWrapper>(owner, std::move(getter), std::move(setter),
                                                          std::move(captureMember), std::move(releaseMember),
                                                          valueChanged, capture, release);
    wrapper->GetInfo().Copy(info);
    return wrapper.release();
  }

  // Passes the value to the owner; raises the own value-changed event on
  // every call unless the owner's own event is followed, which then reports
  // the change.
  void SetValue(Value value) override {
    if (Owner* owner = this->GetOwner())
      m_setter(owner, Detail::FromPublished<TSet>(value));
    if (!this->FollowsValueChanged())
      this->NotifyValueChanged();
  }
  // Calls the owner's capture member; when the owner's capture event is not
  // followed as well, the wrapper keeps the captured state itself.
  void Capture() override {
    Owner* owner = this->GetOwner();
    if (m_captureMember && owner)
      m_captureMember(owner);
    if (!this->FollowsCapture() || !m_captureMember)
      this->SetCaptured(true);
  }
  void Release() override {
    Owner* owner = this->GetOwner();
    if (m_releaseMember && owner)
      m_releaseMember(owner);
    if (!this->FollowsRelease() || !m_releaseMember)
      this->SetCaptured(false);
  }

private:
  Setter m_setter;
  EditMember m_captureMember;
  EditMember m_releaseMember;
};

} // namespace Orrin::DataModel
