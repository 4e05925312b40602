#pragma once
// Float values that tests feed and compare against.

#include <limits>

namespace OrrinTest {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace OrrinTest
