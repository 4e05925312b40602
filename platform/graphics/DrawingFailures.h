#pragma once
// What a window shows may lack a part: memory ran out while it painted (it is
// drawn again whole), or a font or picture file could not be read for a
// reason of the system (an input/output error, not a file that is absent or
// of another kind). Each is said on the standard error (once for each text)
// and counted for the process, so that a program that writes a picture of a
// window refuses to give it as done.

#include <cstdint>

namespace Orrin::Platform {

// what: the failure, and reason: why (a system error's text, "not enough
// memory"; null for none). Needs no memory; from any thread.
void NoteDrawingFailure(const char* what, const char* reason) noexcept;
// The failures noted in the process so far.
std::uint64_t GetDrawingFailureCount() noexcept;
// The text of an exception caught at a boundary: "not enough memory" for
// std::bad_alloc, the exception's own text, or "an unknown error".
const char* DescribeCurrentException() noexcept;

} // namespace Orrin::Platform
