#pragma once
// Parameter values that come from outside (state chunks, preset files, preset
// banks) on their way to a parameter: only finite values pass, limited to the
// parameter's range.

#include <algorithm>
#include <cmath>
#include <optional>

#include "datamodel/CaptureInterfaces.h"
#include "datamodel/ParamInfo.h"

namespace Orrin::Audio::Plugin {

// The value limited to the range of the description (whose bounds may come in
// either order); nothing for a value that is not finite.
inline std::optional<float> LimitParamValue(float value, const DataModel::Objects::IConstParamInfo& info) {
  if (!std::isfinite(value))
    return std::nullopt;
  const float min = info.GetMin();
  const float max = info.GetMax();
  return std::clamp(value, std::min(min, max), std::max(min, max));
}

// Sets the parameter to the value limited to its range; a value that is not
// finite is refused and the parameter keeps its value. Returns whether the
// value was taken as given.
inline bool SetParamValue(DataModel::TICaptureObject<float, DataModel::Objects::IConstParamInfo>& param,
                          float value) {
  const std::optional<float> limited = LimitParamValue(value, param.GetInfo());
  if (limited)
    param.SetValue(*limited);
  return limited && *limited == value;
}

} // namespace Orrin::Audio::Plugin
