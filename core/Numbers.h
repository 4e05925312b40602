#pragma once
// Conversions of real numbers that never overflow: whatever a computation
// gave (a huge time, a NaN from bad input), the integer it becomes is defined.

#include <climits>
#include <cmath>

namespace Orrin::Core {

// v truncated toward zero, saturating at INT_MIN and INT_MAX; NaN gives 0.
inline int SaturatedInt(double v) {
  if (std::isnan(v))
    return 0;
  if (v >= static_cast<double>(INT_MAX))
    return INT_MAX;
  if (v <= static_cast<double>(INT_MIN))
    return INT_MIN;
  return static_cast<int>(v);
}

} // namespace Orrin::Core
