#pragma once
// The descriptions under which skins publish the properties of layout cells,
// widgets and 3D nodes: a name, a type, a range, the owner's current value as
// the default, and how the value reads as text.

#include <algorithm>
#include <cmath>

#include "datamodel/ParamInfo.h"
#include "datamodel/ParamValueToText.h"

namespace Orrin::DataModel {

// How a published property's value reads as text.
enum class EPropertyText {
  Default, // the description's own converter ("%.2f")
  Numeric, // whole numbers ("%.0f")
  Labels,  // one label per value, from the labels' offset
};

// A description built from the empty continuous one: the given fields, then
// the converter that text asks for (labels are ';'-separated, the first one
// naming the value labelsOffset).
inline Objects::CParamInfo MakePropertyInfo(const char* name, int type, float min, float max, float defaultValue,
                                            EPropertyText text = EPropertyText::Default,
                                            const char* labels = nullptr, int labelsOffset = 0) {
  Objects::CParamInfo info;
  info.SetName(name);
  info.SetMin(min);
  info.SetMax(max);
  info.SetDefault(defaultValue);
  info.SetType(type);
  if (text == EPropertyText::Numeric)
    info.SetValueToText(new Objects::CParamValueToText("%.0f", "{value}"), true);
  else if (text == EPropertyText::Labels)
    info.SetValueToText(new Objects::CEnumToText(labels ? labels : "", labelsOffset), true);
  return info;
}

// The maximum that count properties publish: 2^31, one past the largest int
// (a value written there saturates to the largest int, and the owner's own
// cap applies).
inline constexpr float kCountPropertyMax = 2147483648.0f;

// A count as wrappers write it: 0 to cap.
inline int ClampedCount(int count, int cap) { return std::clamp(count, 0, cap); }

// An opacity as wrappers write it: within 0..1, fully opaque for a value
// that is not a number (painting and blending take it as a fraction).
inline float ClampedOpacity(float opacity) { return std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f); }

} // namespace Orrin::DataModel
