#pragma once
// What a window shows may lack a part: memory ran out while it painted (the
// window system draws it again whole), or a font or picture file could not be
// read for a reason of the system (an input/output error, not a file that is
// absent or of another kind): what was built of it (a text in another font, a
// picture left out) stays so until the window is built anew. Each is said on
// the standard error (once for each text) and counted, so that a program that
// writes a picture of a window refuses to give one that lacks a part as done:
// the window system tells which window met a lasting failure by the count of
// the thread that handled it (WindowSystem.h, IsDrawnWhole).

#include <cstdint>

namespace Orrin::Platform {

// what: the failure, and reason: why (a system error's text, "not enough
// memory"; null for none). Needs no memory; from any thread.
// lasting: what it left undrawn stays so (a file that could not be read);
// false for a failure whose windows are drawn again whole.
void NoteDrawingFailure(const char* what, const char* reason, bool lasting = true) noexcept;
// The failures noted in the process so far, and the lasting ones among them.
std::uint64_t GetDrawingFailureCount() noexcept;
std::uint64_t GetLastingDrawingFailureCount() noexcept;
// The lasting failures noted on the calling thread so far.
std::uint64_t GetThreadLastingDrawingFailureCount() noexcept;
// The text of an exception caught at a boundary: "not enough memory" for
// std::bad_alloc, the exception's own text, or "an unknown error".
const char* DescribeCurrentException() noexcept;

} // namespace Orrin::Platform
