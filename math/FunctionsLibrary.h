#pragma once
// The primitives of the function library: plain float functions of one and of
// two variables that any code may call, and the library's pseudo-random
// numbers. The function-object classes over them are in LibraryFunctions.h.

#include <atomic>
#include <cmath>
#include <cstdint>

namespace Orrin::Math::FunctionsLibrary {

// --- Functions of one variable ---------------------------------------------
// Angles are in radians. Exceptional arguments follow the floating-point
// operations (Log(0) is minus infinity, Exp overflows to infinity, ...), except
// where a comment says otherwise.

inline float Identity(float x) { return x; }
inline float Negate(float x) { return -x; }
inline float Square(float x) { return x * x; }
// 0 for every argument that is not greater than 0, NaN included.
inline float SquareRoot(float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }
inline float Exp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float Log(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }

namespace Detail {
// The normalised logarithmic scale of curvature k: ln(1 + k x) / ln(1 + k), and
// its inverse ((1 + k)^y - 1) / k. Both map 0 to 0 and 1 to 1. 1 + k x is
// formed in single precision, so the scale reaches minus infinity at the
// float nearest to -1/k.
inline float NormLog(float x, float k) {
  return static_cast<float>(std::log(static_cast<double>(1.0f + k * x)) / std::log1p(static_cast<double>(k)));
}
inline float NormExp(float y, float k, float oneOverK) {
  return static_cast<float>(std::exp(std::log1p(static_cast<double>(k)) * static_cast<double>(y)) - 1.0) *
         oneOverK;
}
} // namespace Detail

inline float NormExp(float x) { return Detail::NormExp(x, 1.0f, 1.0f); }
inline float NormLog(float x) { return Detail::NormLog(x, 1.0f); }
inline float NormExp1(float x) { return Detail::NormExp(x, 10.0f, 0.1f); }
inline float NormLog1(float x) { return Detail::NormLog(x, 10.0f); }
inline float NormExp2(float x) { return Detail::NormExp(x, 100.0f, 0.01f); }
inline float NormLog2(float x) { return Detail::NormLog(x, 100.0f); }
inline float NormExp3(float x) { return Detail::NormExp(x, 1000.0f, 0.001f); }
inline float NormLog3(float x) { return Detail::NormLog(x, 1000.0f); }

// 20 log10(x): gain to decibels.
inline float TodB(float x) { return static_cast<float>(20.0 * std::log10(static_cast<double>(x))); }
// 10^(x / 20): decibels to gain.
inline float FromdB(float x) { return static_cast<float>(std::pow(10.0, 0.05 * static_cast<double>(x))); }
// 1 for both zeros, otherwise 0 (NaN included).
inline float Not(float x) { return x == 0.0f ? 1.0f : 0.0f; }
inline float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float Tan(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
inline float Cosh(float x) { return static_cast<float>(std::cosh(static_cast<double>(x))); }
inline float Sinh(float x) { return static_cast<float>(std::sinh(static_cast<double>(x))); }
inline float Tanh(float x) { return static_cast<float>(std::tanh(static_cast<double>(x))); }
inline float Floor(float x) { return std::floor(x); }
inline float Ceil(float x) { return static_cast<float>(std::ceil(static_cast<double>(x))); }
// The nearest integer, halves away from zero: x +/- 0.5 truncated toward zero
// in single precision. From 2^23 on every float is an integer already (and
// adding 0.5 would round to even), so larger magnitudes, infinities and NaN
// are returned as they are.
inline float Round(float x) {
  if (!(std::fabs(x) < 8388608.0f))
    return x;
  return static_cast<float>(static_cast<std::int32_t>(x > 0.0f ? x + 0.5f : x - 0.5f));
}
inline float Abs(float x) { return std::fabs(x); }

// --- Functions of two variables --------------------------------------------
// Logical and comparison results are exactly 1 or 0; every comparison with NaN
// is false, and a NaN argument counts as true in And and Or.

inline float Average(float x, float y) {
  return static_cast<float>((static_cast<double>(x) + static_cast<double>(y)) * 0.5);
}
// x unless y is strictly greater (ties and NaN comparisons give x).
inline float Max(float x, float y) { return y > x ? y : x; }
// x unless y is strictly smaller (ties and NaN comparisons give x).
inline float Min(float x, float y) { return x > y ? y : x; }
inline float Sum(float x, float y) { return x + y; }
inline float Difference(float x, float y) { return x - y; }
inline float Product(float x, float y) { return x * y; }
inline float Power(float x, float y) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}
// No guard: a zero divisor gives an infinity, 0 / 0 gives NaN.
inline float Division(float x, float y) { return x / y; }
// The Euclidean length of (x, y), computed wide enough not to overflow early.
inline float Module(float x, float y) {
  const double dx = x, dy = y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}
inline float Distance(float x, float y) { return std::fabs(x - y); }
inline float Equality(float x, float y) { return x == y ? 1.0f : 0.0f; }
inline float NotEqual(float x, float y) { return x == y ? 0.0f : 1.0f; }
inline float LowerThan(float x, float y) { return x < y ? 1.0f : 0.0f; }
inline float LowerThanEqual(float x, float y) { return x <= y ? 1.0f : 0.0f; }
inline float GreaterThan(float x, float y) { return x > y ? 1.0f : 0.0f; }
inline float GreaterThanEqual(float x, float y) { return x >= y ? 1.0f : 0.0f; }
inline float And(float x, float y) { return x != 0.0f && y != 0.0f ? 1.0f : 0.0f; }
inline float Or(float x, float y) { return x != 0.0f || y != 0.0f ? 1.0f : 0.0f; }
inline float X(float x, float) { return x; }
inline float Y(float, float y) { return y; }

// --- Pseudo-random numbers --------------------------------------------------

// A small linear congruential generator that yields integers from 0 to 32767.
// One process-wide instance serves RandomFloat and InitRandomGenerator; it
// takes no lock; its state is atomic, so concurrent draws are safe (they share
// one sequence).
class CRandomGenerator {
public:
  static constexpr int MaxValue = 32767;

  explicit CRandomGenerator(std::uint32_t seed = 1) : m_state(seed) {}
  void Seed(std::uint32_t seed) { m_state.store(seed, std::memory_order_relaxed); }
  // The next value of the sequence, from 0 to MaxValue.
  int Next();

  static CRandomGenerator& GetShared();

private:
  std::atomic<std::uint32_t> m_state;
};

// A pseudo-random value from min to max, both ends included.
float RandomFloat(float min, float max);
// Seeds the shared generator from the processor time of the process, then
// reseeds it from its own first value and skips a few values.
void InitRandomGenerator();

} // namespace Orrin::Math::FunctionsLibrary
