#pragma once
// Host controls on the plug-in side: the base of every control, the linear
// conversion between a parameter value and the host's 32-bit control value,
// and the on/off control.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/PluginSDK/PlugInInterfaces.h"

namespace Orrin::Platform::SDK {

// The host value of x in [min, max]: x is limited to the range first, then
// mapped linearly onto the whole signed 32-bit range (min to -2^31, max to
// 2^31 - 1). A NaN, or a range whose ends are equal, gives the value of min.
std::int32_t ConvertToHostValue(double x, double min, double max);
// The parameter value of a host value: min + (max - min) * (host + 2^31) / (2^32 - 1).
double ConvertFromHostValue(std::int32_t host, double min, double max);

// Copies source into a caller's buffer of length bytes: nothing for a null
// buffer or a length below 1; an empty text for a null source; otherwise the
// source when it is shorter than length, else its first length - 1 characters,
// always with a terminating zero.
void CopyToBuffer(const char* source, char* buffer, std::int32_t length);

// The base of every control. The process keeps the current value (written on
// the host's GUI thread, and by the plug-in from the audio thread, read by
// both) as an atomic of its own.
class CPluginControl : public IPlugInControl {
public:
  CPluginControl() = default;
  CPluginControl(const CPluginControl&) = delete;
  CPluginControl& operator=(const CPluginControl&) = delete;

  std::int32_t GetValue() const final { return m_value.load(std::memory_order_relaxed); }
  // Stores a host value; the process calls it for every change.
  void StoreValue(std::int32_t value) { m_value.store(value, std::memory_order_relaxed); }

  bool IsAutomatable() const override { return true; }

private:
  std::atomic<std::int32_t> m_value{0};
};

// A switch: on and off, with names and labels given as lines ("Bypass\nByp",
// longest first). Off is the lowest host value, on the highest; any positive
// host value reads as on.
class CPluginControl_OnOff : public CPluginControl {
public:
  CPluginControl_OnOff(TFourCC id, const char* names, bool defaultOn, bool automatable,
                       const char* offLabel = "off", const char* onLabel = "on");

  static constexpr std::int32_t kOffValue = INT32_MIN;
  static constexpr std::int32_t kOnValue = INT32_MAX;

  TFourCC GetID() const { return m_id; }

  // The longest of the names that fits the buffer, else the shortest cut.
  void GetName(char* buffer, std::int32_t length) const override;
  std::int32_t GetDefaultValue() const override { return m_defaultOn ? kOnValue : kOffValue; }
  std::int32_t GetNumSteps() const override { return 2; }
  std::int32_t IsContinuous() const override { return 0; }
  // The on label, "on", "1" and "true" (in any case) read as on, anything else as off.
  std::int32_t ConvertTextToValue(const char* text) const override;
  void ConvertValueToText(std::int32_t value, char* buffer, std::int32_t length) const override;
  bool IsAutomatable() const override { return m_automatable; }

private:
  TFourCC m_id;
  std::string m_names;
  bool m_defaultOn;
  bool m_automatable;
  std::string m_offLabel;
  std::string m_onLabel;
};

} // namespace Orrin::Platform::SDK
