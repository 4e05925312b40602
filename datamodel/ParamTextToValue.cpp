#include "datamodel/ParamTextToValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/NumberText.h"
#include "datamodel/ParamValueToText.h"

namespace Orrin::DataModel::Objects {

namespace {

struct SPrefix {
  std::string_view text;
  double scale;
};

// The unit prefixes a typed unit may carry; the value-to-text conversion
// writes the same ones.
constexpr SPrefix kPrefixes[] = {
    {"n", 1e-9}, {"\xC2\xB5", 1e-6}, {"u", 1e-6}, {"m", 1e-3}, {"k", 1e3},
    {"K", 1e3},  {"M", 1e6},         {"G", 1e9},  {"T", 1e12},
};

// The units that take prefixes.
constexpr std::string_view kPrefixedUnits[] = {"s", "Hz"};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

char Lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lowered(a[i]) != Lowered(b[i]))
      return false;
  return true;
}

// The scale of a prefix; 1 for none; false for text that is no prefix.
bool PrefixScale(std::string_view prefix, double& scale) {
  if (prefix.empty()) {
    scale = 1.0;
    return true;
  }
  for (const SPrefix& p : kPrefixes)
    if (p.text == prefix) {
      scale = p.scale;
      return true;
    }
  return false;
}

// Splits a unit into the scale of its prefix and a unit that takes prefixes
// ("ms": 1e-3 and "s"); the unit is matched without regard to case. False for
// any other unit.
bool SplitPrefixedUnit(std::string_view unit, double& scale, std::string_view& base) {
  for (const std::string_view candidate : kPrefixedUnits)
    if (unit.size() >= candidate.size() &&
        SameIgnoringCase(unit.substr(unit.size() - candidate.size()), candidate) &&
        PrefixScale(unit.substr(0, unit.size() - candidate.size()), scale)) {
      base = candidate;
      return true;
    }
  return false;
}

bool ShowsUnitPrefixes(const IConstParamInfo& info) {
  const auto* converter = dynamic_cast<const CParamValueToText*>(info.GetValueToText());
  return converter && converter->GetValueSuffix();
}

// The factor that turns a number followed by the typed unit into the
// parameter's unit; false for a unit the parameter does not take.
bool UnitFactor(const IConstParamInfo& info, std::string_view typed, double& factor) {
  factor = 1.0;
  const std::string_view unit = Trimmed(info.GetUnit() ? info.GetUnit() : "");
  if (typed.empty())
    return true;
  double own = 1.0;
  std::string_view base;
  const bool prefixed = SplitPrefixedUnit(unit, own, base);
  // A unit that takes prefixes keeps the case of its prefix ("Ms" is no "ms"):
  // it is compared below, prefix and unit apart.
  if (!prefixed && SameIgnoringCase(typed, unit))
    return true;
  double scale = 1.0;
  if (ShowsUnitPrefixes(info)) {
    // "12.3k", "12.3k Hz": the text scaled the value in the parameter's unit.
    for (const SPrefix& prefix : kPrefixes) {
      const std::string_view after = Trimmed(typed.substr(std::min(typed.size(), prefix.text.size())));
      if (typed.substr(0, prefix.text.size()) == prefix.text && (after.empty() || SameIgnoringCase(after, unit))) {
        factor = prefix.scale;
        return true;
      }
    }
  }
  std::string_view typedBase;
  if (!prefixed || !SplitPrefixedUnit(typed, scale, typedBase) || typedBase != base)
    return false;
  factor = scale / own;
  return true;
}

// The number at the start of the text and what follows it, trimmed; false
// without a finite number in the classic notation.
bool ReadLeadingNumber(std::string_view text, double& value, std::string_view& rest) {
  const std::string copy(text);
  const char* start = copy.c_str();
  std::size_t sign = 0;
  if (!copy.empty() && (copy[0] == '+' || copy[0] == '-'))
    sign = 1;
  // The reader would take the "0" of "0x" alone.
  if (copy.size() > sign + 1 && copy[sign] == '0' && (copy[sign + 1] == 'x' || copy[sign + 1] == 'X'))
    return false;
  double number = 0.0;
  const int read = Core::ReadNumber(start, number);
  if (read == 0 || !std::isfinite(number))
    return false;
  value = number;
  rest = Trimmed(text.substr(std::size_t(read)));
  return true;
}

// The value of a label of a parameter shown as labels.
bool ReadLabel(const IConstParamInfo& info, std::string_view text, double& value) {
  const auto* labels = dynamic_cast<const CEnumToText*>(info.GetValueToText());
  if (!labels)
    return false;
  for (int i = 0; i < labels->GetLabelCount(); ++i)
    if (SameIgnoringCase(Trimmed(labels->GetLabel(i)), text)) {
      value = double(i) + double(labels->GetOffset());
      return true;
    }
  return false;
}

// Whether the value lies in the parameter's range in the parameter's own
// precision, a float: "0.1" is the minimum 0.1f, which lies a little above
// the double 0.1. A value beyond the float range is compared as it is (it
// lies only in a range open at that end).
bool WithinRange(const IConstParamInfo& info, double value) {
  const float low = std::min(info.GetMin(), info.GetMax());
  const float high = std::max(info.GetMin(), info.GetMax());
  if (!(std::fabs(value) <= double(std::numeric_limits<float>::max())))
    return value >= double(low) && value <= double(high);
  const float number = static_cast<float>(value);
  return number >= low && number <= high;
}

} // namespace

SParamTextValue ReadParamText(const IConstParamInfo& info, const char* text) {
  SParamTextValue result;
  const std::string_view typed = Trimmed(text ? text : "");
  if (typed.empty())
    return result;
  double value = 0.0;
  std::string_view unit;
  double factor = 1.0;
  // A label first: labels may look like numbers ("512").
  if (!ReadLabel(info, typed, value)) {
    if (!ReadLeadingNumber(typed, value, unit) || !UnitFactor(info, unit, factor))
      return result;
    value *= factor;
    if (!std::isfinite(value))
      return result;
  }
  result.read = WithinRange(info, value) ? EParamTextRead::kValue : EParamTextRead::kOutOfRange;
  result.value = value;
  return result;
}

bool TakesWholeNumbers(const IConstParamInfo& info) {
  switch (info.GetType()) {
  case kParamTypeBoolean:
  case kParamTypeInteger:
  case kParamTypeTrigger:
    return true;
  default:
    return false;
  }
}

bool ReadTakenParamText(const IConstParamInfo& info, const char* text, double& value) {
  const SParamTextValue read = ReadParamText(info, text);
  if (read.read != EParamTextRead::kValue || (TakesWholeNumbers(info) && read.value != std::round(read.value)))
    return false;
  value = read.value;
  return true;
}

std::string DescribeParamValues(const IConstParamInfo& info) {
  std::string description;
  if (const auto* labels = dynamic_cast<const CEnumToText*>(info.GetValueToText());
      labels && labels->GetLabelCount() > 0) {
    const int count = labels->GetLabelCount();
    for (int i = 0; i < count; ++i)
      description += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(labels->GetLabel(i));
    return description;
  }
  const float low = std::min(info.GetMin(), info.GetMax());
  const float high = std::max(info.GetMin(), info.GetMax());
  const bool whole = TakesWholeNumbers(info);
  if (whole && high - low != 1.0f)
    description = "whole numbers from ";
  description += Core::FormatShortestNumber(low);
  description += whole && high - low == 1.0f ? " or " : " to ";
  description += Core::FormatShortestNumber(high);
  const std::string_view unit = Trimmed(info.GetUnit() ? info.GetUnit() : "");
  if (!unit.empty())
    description.append(" ").append(unit);
  return description;
}

} // namespace Orrin::DataModel::Objects
