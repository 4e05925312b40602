#pragma once
// Sample counts from times: the conversion of a real number of samples (a
// time multiplied by a rate, a tail length, a hold) to an int that never
// overflows, whatever the time or rate it came from.

#include "core/Numbers.h"

namespace Orrin::Audio::DSP {

// v truncated toward zero, saturating at INT_MIN and INT_MAX; NaN gives 0.
using Core::SaturatedInt;

} // namespace Orrin::Audio::DSP
