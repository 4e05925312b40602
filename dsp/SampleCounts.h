#pragma once
// Sample counts from times: the conversion of a real number of samples (a
// time multiplied by a rate, a tail length, a hold) to an int that never
// overflows, whatever the time or rate it came from.

#include <climits>
#include <cmath>

namespace Orrin::Audio::DSP {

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

} // namespace Orrin::Audio::DSP
