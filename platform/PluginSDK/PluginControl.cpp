/*
 * Maps parameter values linearly to the host's signed 32-bit values and back, and gives the on/off
 * switch its names, texts and start value. The switch does not use the two conversions, as it
 * knows only its two end values. Its name and value texts leave through CopyToBuffer, which does
 * the cutting and the termination.
 */
#include "platform/PluginSDK/PluginControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/TextCase.h"

namespace Orrin::Platform::SDK {

namespace {

constexpr double kHostSpan = 4294967295.0;
constexpr double kHostOffset = 2147483648.0;

} // namespace

std::int32_t ConvertToHostValue(double x, double min, double max) {
  if (std::isnan(x) || !(max != min))
    return INT32_MIN;
  x = std::clamp(x, std::min(min, max), std::max(min, max));
  // Adding 0.5 before the floor rounds to the nearest step: in the range 0 to 1, x = 0.5 gives
  // floor(-0.5 + 0.5) = 0. A reversed range works too, as both differences change sign.
  const double host = std::floor((x - min) / (max - min) * kHostSpan - kHostOffset + 0.5);
  return std::int32_t(std::clamp(host, double(INT32_MIN), double(INT32_MAX)));
}

double ConvertFromHostValue(std::int32_t host, double min, double max) {
  return min + (max - min) * ((double(host) + kHostOffset) / kHostSpan);
}

void CopyToBuffer(const char* source, char* buffer, std::int32_t length) {
  if (!buffer || length < 1)
    return;
  if (!source)
    source = "";
  const std::size_t count = std::min(std::strlen(source), std::size_t(length - 1));
  std::memcpy(buffer, source, count);
  buffer[count] = '\0';
}

CPluginControl_OnOff::CPluginControl_OnOff(TFourCC id, const char* names, bool defaultOn, bool automatable,
                                           const char* offLabel, const char* onLabel)
    : m_id(id), m_names(names ? names : ""), m_defaultOn(defaultOn), m_automatable(automatable),
      m_offLabel(offLabel ? offLabel : ""), m_onLabel(onLabel ? onLabel : "") {
  // The base starts at 0, which is neither end value, so the default is stored here.
  StoreValue(GetDefaultValue());
}

void CPluginControl_OnOff::GetName(char* buffer, std::int32_t length) const {
  if (!buffer || length < 1)
    return;
  std::string best;
  std::string shortest;
  std::size_t start = 0;
  while (start <= m_names.size()) {
    const std::size_t end = std::min(m_names.find('\n', start), m_names.size());
    const std::string name = m_names.substr(start, end - start);
    // The strict comparison leaves room for the terminating zero: with "Bypass\nByp", length 5
    // picks "Byp", while length 3 fits neither and the shortest is cut to "By".
    if (name.size() < std::size_t(length) && name.size() > best.size())
      best = name;
    if (shortest.empty() || name.size() < shortest.size())
      shortest = name;
    start = end + 1;
  }
  CopyToBuffer(best.empty() ? shortest.c_str() : best.c_str(), buffer, length);
}

std::int32_t CPluginControl_OnOff::ConvertTextToValue(const char* text) const {
  if (!text)
    return kOffValue;
  for (const char* on : {m_onLabel.c_str(), "on", "1", "true"})
    if (EqualIgnoringAsciiCase(text, on))
      return kOnValue;
  return kOffValue;
}

void CPluginControl_OnOff::ConvertValueToText(std::int32_t value, char* buffer, std::int32_t length) const {
  CopyToBuffer(value > 0 ? m_onLabel.c_str() : m_offLabel.c_str(), buffer, length);
}

} // namespace Orrin::Platform::SDK
