#pragma once
// Work run on a thread of its own with a stack of a given size, as a host
// with a small stack (or a large one) would run it.

#include <cstddef>
#include <functional>

namespace OrrinTest {

// Sanitizers make every frame several times larger (ASan about 2.5 times):
// their builds run the same work on stacks scaled by this.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kStackScale = 3;
#else
inline constexpr std::size_t kStackScale = 1;
#endif

// Runs the work on a thread whose stack of stackSize bytes (at least 1 MiB
// under ThreadSanitizer, which refuses smaller ones) is painted first and has
// a guard page below it (running past it stops the test with a fault);
// answers the number of bytes of the stack that were used.
std::size_t RunOnPaintedStack(const std::function<void()>& work, std::size_t stackSize);
// The size of the stack that RunOnPaintedStack gives for stackSize: what a
// test compares the bytes used with. ThreadSanitizer's own work touches most
// of a thread's stack: there the comparison only says the work fitted.
std::size_t PaintedStackSize(std::size_t stackSize);

// Runs the work on a thread with a stack of stackSize bytes (mapped as it is
// used: a large one costs what the work takes).
void RunOnStackOf(std::size_t stackSize, const std::function<void()>& work);

} // namespace OrrinTest
