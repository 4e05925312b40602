#pragma once
// The test that keeps decaying signals fast: a value whose exponent bits are
// all zero (a zero or a denormal) is flushed to 0 by the processors.

#include <cmath>

namespace Orrin::Audio::DSP {

template <class T>
inline bool IsZeroOrDenormal(T value) {
  const int kind = std::fpclassify(value);
  return kind == FP_ZERO || kind == FP_SUBNORMAL;
}

// The value, or an exact 0 in place of a denormal.
template <class T>
inline T Flushed(T value) {
  return IsZeroOrDenormal(value) ? T(0) : value;
}

} // namespace Orrin::Audio::DSP
