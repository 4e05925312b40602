#pragma once
// The error and warning handlers the window system gives libpng when it reads
// or writes a PNG file: an error jumps back to the setjmp of the call that
// met it (which then fails), warnings are dropped.

#include <png.h>

#include <csetjmp>

namespace Orrin::Platform::Detail {

[[noreturn]] inline void PngError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
inline void PngWarning(png_structp, png_const_charp) {}

} // namespace Orrin::Platform::Detail
