#pragma once
// What the blits hold while they work, for tests and benchmarks.

#include <cstddef>

namespace Orrin::Platform::Detail {

// The most scratch memory (bytes) one blit has held at a time since the last
// reset: copies of source and destination pixels, filter sums and filtered
// pixels.
std::size_t GetBlitScratchPeak();
void ResetBlitScratchPeak();

// Scaled blits read a 32-bit source where it lies and other sources a few rows
// at a time (the rows each group of destination rows samples), and shrinking
// below half sums the rows under each destination row as the filter weighs
// them. With whole staging set, they copy the whole source area the visible
// part needs into one 32-bit scratch and let pixman filter it: the plain way,
// which gives the same pixels and is kept as the reference the tests and
// benchmarks compare with.
void SetWholeSourceStaging(bool whole);

} // namespace Orrin::Platform::Detail
