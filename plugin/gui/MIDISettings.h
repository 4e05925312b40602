#pragma once
// How the plug-in's parameters meet MIDI and host automation: one MIDI
// continuous-controller mapping (CMIDICCSetting) per parameter and one
// automation switch (CAutomationSetting) per output parameter, their
// collections, and the copies between collections.
//
// A received controller message on channel c (1 to 16) with controller number
// n and value v moves the mapped input parameter when the mapping is enabled,
// its channel is 0 (any) or c and its number is n; the parameter then takes
// min + (max - min) * curve(v / 127). An output mapping sends the parameter's
// position between min and max, limited to 0..1 and shaped by the curve, as
// controller values 0 to 127 on its channel (1 to 16). min may exceed max,
// which reverses the direction.
//
// Threads: setters and DeSerialize run on their caller's thread (the GUI
// thread in practice) and raise the events there; the MIDI code reads the
// fields on the audio thread without a lock. Every field is an atomic of its
// own, so that the audio thread never reads a half-written value.

#include <atomic>

#include "core/ContainerInterfaces.h"
#include "core/Collections.h"
#include "core/DataStream.h"
#include "core/Events.h"
#include "core/ObjectFactory.h"
#include "core/Values.h"
#include "datamodel/ParamInfo.h"
#include "math/formula/ParamValueCurve.h"

namespace Orrin::Audio::Plugin {

using DataModel::Objects::EParamValueCurve;

class IMIDICCSetting : public virtual Core::IEnable {
public:
  // Setters store the value and raise the changed events when it differs.
  virtual int GetChannel() const = 0;
  virtual void SetChannel(int channel) = 0;
  virtual int GetNumber() const = 0;
  virtual void SetNumber(int number) = 0;
  virtual EParamValueCurve GetCurve() const = 0;
  virtual void SetCurve(EParamValueCurve curve) = 0;
  virtual float GetMin() const = 0;
  virtual void SetMin(float min) = 0;
  virtual float GetMax() const = 0;
  virtual void SetMax(float max) = 0;
  // Raised when any field changes (after the enabled events for the flag).
  virtual Core::IEventProvider& GetChangedEvents() = 0;
};

class IAutomationSetting : public virtual Core::IEnable {
public:
  // Raised when the flag changes, after the enabled events.
  virtual Core::IEventProvider& GetChangedEvents() = 0;
};

using IMIDICCSettings = Containers::IVector<IMIDICCSetting>;
using IConstMIDICCSettings = Containers::IConstVector<IMIDICCSetting>;
using IAutomationSettings = Containers::IVector<IAutomationSetting>;
using IConstAutomationSettings = Containers::IConstVector<IAutomationSetting>;

// One controller mapping: channel 0, controller 0, disabled, min 0, max 0 and
// the linear curve when new. Stored as "channel", "version" (1), "number",
// "enabled", "curve" (the curve's stored name), "min" and "max".
class CMIDICCSetting : public virtual IMIDICCSetting, public virtual Serialization::ITypeSerializable {
public:
  static constexpr char TypeId[] = "{F6541269-6409-4db8-B203-22D1BA7AD106}";

  // Highest channel and controller number a mapping read from stored data
  // keeps; larger or negative ones are brought into range.
  static constexpr int kMaxChannel = 16;
  static constexpr int kMaxNumber = 127;

  CMIDICCSetting() = default;
  // The values of the other; the events of the new record have no listeners.
  explicit CMIDICCSetting(const IMIDICCSetting& other) { Assign(other); }
  CMIDICCSetting(const CMIDICCSetting& other) : CMIDICCSetting(static_cast<const IMIDICCSetting&>(other)) {}
  CMIDICCSetting& operator=(const CMIDICCSetting& other) {
    return *this = static_cast<const IMIDICCSetting&>(other);
  }
  CMIDICCSetting& operator=(const IMIDICCSetting& other) {
    Assign(other);
    return *this;
  }

  // Takes every value of the other without raising an event.
  void Assign(const IMIDICCSetting& other);
  // All six values equal (floats by ==).
  bool operator==(const IMIDICCSetting& other) const;

  const char* GetTypeId() const override { return TypeId; }

  bool IsEnabled() const override { return m_enabled.load(std::memory_order_relaxed); }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledEvents; }
  // A change raises the enabled events, then the changed events.
  void SetEnabled(bool enabled) override;

  int GetChannel() const override { return m_channel.load(std::memory_order_relaxed); }
  void SetChannel(int channel) override { Store(m_channel, channel); }
  int GetNumber() const override { return m_number.load(std::memory_order_relaxed); }
  void SetNumber(int number) override { Store(m_number, number); }
  EParamValueCurve GetCurve() const override { return m_curve.load(std::memory_order_relaxed); }
  void SetCurve(EParamValueCurve curve) override { Store(m_curve, curve); }
  float GetMin() const override { return m_min.load(std::memory_order_relaxed); }
  void SetMin(float min) override { Store(m_min, min); }
  float GetMax() const override { return m_max.load(std::memory_order_relaxed); }
  void SetMax(float max) override { Store(m_max, max); }
  Core::IEventProvider& GetChangedEvents() override { return m_changedEvents; }

  // Fails, writing no "curve", for a curve outside the stored names.
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // Reads every key that is present; the curve is Linear unless a known name
  // is read. A channel or controller number out of range is brought into
  // range and a minimum or maximum that is not finite is refused; both make
  // the result false. The events are raised once, after all keys are read.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

  // The name under which a curve is stored; null for a value outside the table.
  static const char* GetCurveName(EParamValueCurve curve);

private:
  template <class T>
  void Store(std::atomic<T>& field, T value) {
    if (field.load(std::memory_order_relaxed) == value)
      return;
    field.store(value, std::memory_order_relaxed);
    m_changedEvents.Notify();
  }

  std::atomic<int> m_channel{0};
  std::atomic<int> m_number{0};
  std::atomic<bool> m_enabled{false};
  std::atomic<float> m_min{0.0f};
  std::atomic<float> m_max{0.0f};
  std::atomic<EParamValueCurve> m_curve{EParamValueCurve::Linear};
  System::CMTEventProvider m_enabledEvents;
  System::CMTEventProvider m_changedEvents;
};

// One automation switch, enabled when new. Stored as "version" (1) and
// "enabled".
class CAutomationSetting : public virtual IAutomationSetting, public virtual Serialization::ISerializable {
public:
  CAutomationSetting() = default;
  explicit CAutomationSetting(const IAutomationSetting& other) { Assign(other); }
  CAutomationSetting(const CAutomationSetting& other)
      : CAutomationSetting(static_cast<const IAutomationSetting&>(other)) {}
  CAutomationSetting& operator=(const CAutomationSetting& other) {
    return *this = static_cast<const IAutomationSetting&>(other);
  }
  CAutomationSetting& operator=(const IAutomationSetting& other) {
    Assign(other);
    return *this;
  }

  // Takes the other's flag without raising an event.
  void Assign(const IAutomationSetting& other) {
    m_enabled.store(other.IsEnabled(), std::memory_order_relaxed);
  }
  bool operator==(const IAutomationSetting& other) const { return IsEnabled() == other.IsEnabled(); }

  bool IsEnabled() const override { return m_enabled.load(std::memory_order_relaxed); }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledEvents; }
  // A change raises the enabled events, then the changed events.
  void SetEnabled(bool enabled) override;
  Core::IEventProvider& GetChangedEvents() override { return m_changedEvents; }

  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // True when both keys were found; a change of the flag raises the events.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  std::atomic<bool> m_enabled{true};
  System::CMTEventProvider m_enabledEvents;
  System::CMTEventProvider m_changedEvents;
};

using CMIDICCSettings = CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>;
using CAutomationSettings = CoreUtilities::TDynamicCollection<CAutomationSetting, IAutomationSetting>;

// Copy element by element, through the destination's setters (so its events
// are raised), up to the smaller of the two counts: neither list is resized.
// A MIDI setting is copied in the order channel, enabled, number, curve, max,
// min.
void CopyMIDICCSettings(const IConstMIDICCSettings& source, IMIDICCSettings& destination);
void CopyAutomationSettings(const IConstAutomationSettings& source, IAutomationSettings& destination);

// Brings the minimum and maximum of setting i into the range of parameter i,
// for i below the smaller count, through the setters; a bound that is not
// finite becomes the parameter's minimum or maximum. Returns whether every
// setting was within range already.
bool LimitMIDICCSettingsToParams(IMIDICCSettings& settings,
                                 const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& params);

// Registers CMIDICCSetting with the object factory, under its own class id
// paired with itself.
bool RegisterPluginSettingsClasses(Runtime::CObjectsFactory& registry);

} // namespace Orrin::Audio::Plugin
