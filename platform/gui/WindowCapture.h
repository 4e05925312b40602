#pragma once
// Pictures of windows and of the screen, and PNG files of them, for tests and
// for people.

#include <cstdint>
#include <vector>

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform {

// Pixels as 0xAARRGGBB with straight (not premultiplied) alpha, top row first.
struct SWindowImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// The window's pixels as last painted: its rectangle in its top-level
// window's pixels (the frame included), with the top-level window's opacity as
// alpha (255 unless layered). Pump the window's thread first to have its
// paints done. False for a refused handle.
bool CaptureWindow(HWND window, SWindowImage& image);
// The same picture written straight into pixels of the window's size
// (width x height, top row first), without a picture of its own; false for a
// refused handle or another size.
bool CaptureWindow(HWND window, std::uint32_t* pixels, int width, int height);
// Whether the window's picture shows all that its top-level window was to
// draw, so that it may be given as done: false while windows of it that a
// failed paint or message made invalid whole wait for their paint (a failure
// a whole paint repairs), and after a file that its windows needed (a font, a
// picture) could not be read while they handled a message: what was built of
// it stays without it until that window is made anew (DrawingFailures.h).
// False for a refused handle.
bool IsDrawnWhole(HWND window);
// The screen area: the visible top-level windows composed from the bottom of
// the Z order up over a background colour, layered windows blended with their
// opacity (and their pixels' own alpha with LWA_PERPIXELALPHA), their colour
// key made transparent.
bool CaptureScreen(const RECT& area, SWindowImage& image, std::uint32_t background = 0xFF000000);
// Why a picture could not be encoded (the texts EncodePNG and
// EncodeWindowPNG give).
inline constexpr char kPngNoPixels[] = "the picture has no pixels";
inline constexpr char kPngNoMemory[] = "not enough memory";
inline constexpr char kPngWindowChanged[] = "the window went or changed its size while it was taken";
inline constexpr char kPngRefused[] = "the PNG library refused it";
// The image as the bytes of an 8-bit RGBA PNG file; false for an image
// without pixels, or without the memory to encode it (why, when given, is
// then set to one of the texts above).
bool EncodePNG(const SWindowImage& image, std::vector<std::uint8_t>& bytes, const char** why = nullptr);
// The window's picture (as CaptureWindow gives it) as the bytes of an 8-bit
// RGBA PNG file, taken a band of rows at a time, without a picture of the
// window's size; with opaque, every pixel's alpha is written as 255. False
// for a refused handle, an empty window, a window that goes or changes its
// size while it is taken, or without the memory to encode it (why as for
// EncodePNG).
bool EncodeWindowPNG(HWND window, std::vector<std::uint8_t>& bytes, bool opaque = false,
                     const char** why = nullptr);
// Writes the image as an 8-bit RGBA PNG file, replacing the file as a whole
// (ReplaceFileContent): a failed write keeps the old file.
bool SavePNG(const SWindowImage& image, const char* path);
bool SaveWindowPNG(HWND window, const char* path);

} // namespace Orrin::Platform
