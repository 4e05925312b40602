#include "platform/gui/WindowCapture.h"

#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/Shell.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/Painting.h"
#include "platform/gui/detail/PngHandlers.h"

namespace Orrin::Platform {

namespace {

std::uint32_t Unpremultiply(std::uint32_t pixel) {
  const std::uint32_t alpha = pixel >> 24;
  if (alpha == 0)
    return 0;
  if (alpha == 255)
    return pixel;
  auto channel = [&](int shift) {
    return std::min<std::uint32_t>(255, (((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha) << shift;
  };
  return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

// A top-level window's pixels made ready for composing: premultiplied, with
// the colour key cleared and, without per-pixel alpha, opaque.
std::vector<std::uint32_t> ComposablePixels(const Detail::SWindowRecord& window,
                                            const Detail::SBacking& backing) {
  std::vector<std::uint32_t> pixels(backing.pixels.begin(), backing.pixels.end());
  const bool layered = (window.exStyle & WS_EX_LAYERED) != 0;
  const bool perPixel = layered && (window.layeredFlags & LWA_PERPIXELALPHA);
  const bool keyed = layered && (window.layeredFlags & LWA_COLORKEY);
  const std::uint32_t key = 0xFF000000u | ((window.colorKey & 0xFF) << 16) | (window.colorKey & 0xFF00) |
                            ((window.colorKey >> 16) & 0xFF);
  for (std::uint32_t& pixel : pixels) {
    if (!perPixel)
      pixel |= 0xFF000000u;
    if (keyed && (pixel | 0xFF000000u) == key)
      pixel = 0;
  }
  return pixels;
}

// Under the desktop's lock: rows top to top + count of the window's picture
// into pixels (count rows of the window's width).
void CapturePixelRows(Detail::SWindowRecord* window, int top, int count, std::uint32_t* pixels) {
  Detail::SWindowRecord* topLevel = TopLevelOf(window);
  const std::shared_ptr<Detail::SBacking> backing = Detail::EnsureBacking(topLevel);
  const POINT at = OffsetInBacking(window, false);
  const int width = window->Width();
  const int height = window->Height();
  const RECT area = Detail::IntersectRects(Detail::MakeRect(at.x, at.y, width, height),
                                           RECT{0, 0, backing->width, backing->height});
  const bool layered = (topLevel->exStyle & WS_EX_LAYERED) != 0;
  const bool perPixel = layered && (topLevel->layeredFlags & LWA_PERPIXELALPHA);
  const std::uint32_t alpha = layered ? topLevel->alpha : 255;
  for (int y = top; y < top + count; ++y) {
    std::uint32_t* row = pixels + std::size_t(y - top) * std::size_t(width);
    // What lies outside the top-level window's pixels is 0.
    if (y + at.y < area.top || y + at.y >= area.bottom) {
      std::fill(row, row + width, 0u);
      continue;
    }
    std::fill(row, row + (area.left - at.x), 0u);
    std::fill(row + (area.right - at.x), row + width, 0u);
    const std::uint32_t* source =
        backing->pixels.data() + std::size_t(y + at.y) * std::size_t(backing->width);
    for (int x = area.left; x < area.right; ++x) {
      std::uint32_t pixel = source[x];
      if (perPixel) {
        pixel = Unpremultiply(pixel);
        pixel = (pixel & 0xFFFFFF) | (((pixel >> 24) * alpha + 127) / 255 << 24);
      } else {
        pixel = (pixel & 0xFFFFFF) | (alpha << 24);
      }
      row[x - at.x] = pixel;
    }
  }
}

// Under the desktop's lock: the window's picture into pixels of its size.
void CapturePixels(Detail::SWindowRecord* window, std::uint32_t* pixels) {
  CapturePixelRows(window, 0, window->Height(), pixels);
}

} // namespace

namespace {

bool TreeNeedsPaint(const Detail::SWindowRecord* window) {
  if (Detail::NeedsPaint(window))
    return true;
  for (const Detail::SWindowRecord* child : window->children)
    if (TreeNeedsPaint(child))
      return true;
  return false;
}

bool TreeBuiltWithFailure(const Detail::SWindowRecord* window) {
  if (window->builtWithFailure)
    return true;
  for (const Detail::SWindowRecord* child : window->children)
    if (TreeBuiltWithFailure(child))
      return true;
  return false;
}

} // namespace

bool IsDrawnWhole(HWND handle) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  Detail::SWindowRecord* top = Detail::TopLevelOf(window);
  if (TreeBuiltWithFailure(top))
    return false;
  if (top->repairPending && TreeNeedsPaint(top))
    return false;
  top->repairPending = false;
  return true;
}

bool CaptureWindow(HWND handle, SWindowImage& image) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  image.width = window->Width();
  image.height = window->Height();
  image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
  CapturePixels(window, image.pixels.data());
  return true;
}

bool CaptureWindow(HWND handle, std::uint32_t* pixels, int width, int height) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || !pixels || window->Width() != width || window->Height() != height)
    return false;
  CapturePixels(window, pixels);
  return true;
}

bool CaptureScreen(const RECT& area, SWindowImage& image, std::uint32_t background) {
  const int width = std::clamp(area.right - area.left, 0, kMaxWindowExtent);
  const int height = std::clamp(area.bottom - area.top, 0, kMaxWindowExtent);
  image.width = width;
  image.height = height;
  image.pixels.assign(std::size_t(width) * std::size_t(height), background | 0xFF000000u);
  if (width == 0 || height == 0)
    return true;
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, image.pixels.data(), width * 4);
  if (!target)
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  const std::vector<Detail::SWindowRecord*>& tops = Detail::Desktop().desktopWindow.children;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Detail::SWindowRecord* window = *it;
    if (!window->IsVisibleFlag() || window->Width() <= 0 || window->Height() <= 0)
      continue;
    const std::shared_ptr<Detail::SBacking> backing = Detail::EnsureBacking(window);
    std::vector<std::uint32_t> pixels = ComposablePixels(*window, *backing);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, backing->width, backing->height,
                                                      pixels.data(), backing->width * 4);
    pixman_image_t* mask = nullptr;
    if ((window->exStyle & WS_EX_LAYERED) && window->alpha != 255) {
      const pixman_color_t opacity{0, 0, 0, std::uint16_t(window->alpha * 0x101)};
      mask = pixman_image_create_solid_fill(&opacity);
    }
    if (source)
      pixman_image_composite32(PIXMAN_OP_OVER, source, mask, target, 0, 0, 0, 0, window->rect.left - area.left,
                               window->rect.top - area.top, backing->width, backing->height);
    if (mask)
      pixman_image_unref(mask);
    if (source)
      pixman_image_unref(source);
  }
  pixman_image_unref(target);
  for (std::uint32_t& pixel : image.pixels)
    pixel = Unpremultiply(pixel);
  return true;
}

namespace {

void AppendPngBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    bytes->insert(bytes->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  // No exception may pass through the library: it stops the writing itself.
  if (!stored)
    png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

// What libpng said when it stopped the writing: whether it ran out of memory
// (its own allocations, zlib's, or the bytes' vector).
[[noreturn]] void PngWriteError(png_structp png, png_const_charp message) {
  if (auto* outOfMemory = static_cast<bool*>(png_get_error_ptr(png)))
    *outOfMemory = message && (std::strstr(message, "memory") || std::strstr(message, "Memory"));
  longjmp(png_jmpbuf(png), 1);
}

// The rows of a picture go to the encoder this many at a time.
constexpr int kEncodedBandRows = 64;
// Pictures of more pixels than a 3840 x 2160 screen are packed at zlib's
// quickest level: the default level takes about three times as long on them
// (some 0.8 s for 8192 x 8192) for a file a few times smaller.
constexpr std::size_t kQuickPackingPixels = std::size_t(3840) * 2160;

// Writes a picture of width x height pixels as the bytes of an 8-bit RGBA PNG
// file, asking fill(top, count, pixels) for its rows a band at a time
// (0xAARRGGBB with straight alpha, count rows of width pixels); with opaque,
// every alpha is written as 255. False when fill fails or the library does.
// why: set to the reason when it fails (the texts of WindowCapture.h).
template <class Fill>
bool EncodeRows(int width, int height, bool opaque, std::vector<std::uint8_t>& bytes, const char** why, Fill fill) {
  const auto fail = [&](const char* reason) {
    bytes.clear();
    if (why)
      *why = reason;
    return false;
  };
  bytes.clear();
  if (width <= 0 || height <= 0)
    return fail(kPngNoPixels);
  // A band at a time: the picture is never copied whole.
  std::vector<std::uint32_t> band;
  std::vector<std::uint8_t> rgba;
  try {
    band.resize(std::size_t(width) * std::size_t(std::min(height, kEncodedBandRows)));
    rgba.resize(std::size_t(width) * 4);
  } catch (const std::bad_alloc&) {
    return fail(kPngNoMemory);
  }
  // libpng makes its structures with malloc: without them it gives none.
  bool outOfMemory = false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &outOfMemory, PngWriteError, Detail::PngWarning);
  if (!png)
    return fail(kPngNoMemory);
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return fail(!info || outOfMemory ? kPngNoMemory : kPngRefused);
  }
  png_set_write_fn(png, &bytes, AppendPngBytes, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Rows go unfiltered: pictures of windows (flat areas, lines, text) pack
  // about as small without the filters, whose adaptive choice per row takes
  // most of the time of the whole encoding.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  if (std::size_t(width) * std::size_t(height) > kQuickPackingPixels)
    png_set_compression_level(png, 1);
  png_write_info(png, info);
  bool filled = true;
  for (int top = 0; top < height && filled; top += kEncodedBandRows) {
    const int count = std::min(kEncodedBandRows, height - top);
    filled = fill(top, count, band.data());
    for (int y = 0; y < count && filled; ++y) {
      const std::uint32_t* row = band.data() + std::size_t(y) * std::size_t(width);
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = row[x];
        rgba[std::size_t(x) * 4] = std::uint8_t(pixel >> 16);
        rgba[std::size_t(x) * 4 + 1] = std::uint8_t(pixel >> 8);
        rgba[std::size_t(x) * 4 + 2] = std::uint8_t(pixel);
        rgba[std::size_t(x) * 4 + 3] = opaque ? std::uint8_t(0xFF) : std::uint8_t(pixel >> 24);
      }
      png_write_row(png, rgba.data());
    }
  }
  if (filled)
    png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return filled || fail(kPngWindowChanged);
}

} // namespace

bool EncodePNG(const SWindowImage& image, std::vector<std::uint8_t>& bytes, const char** why) {
  if (image.pixels.size() != std::size_t(std::max(image.width, 0)) * std::size_t(std::max(image.height, 0))) {
    bytes.clear();
    if (why)
      *why = kPngNoPixels;
    return false;
  }
  return EncodeRows(image.width, image.height, false, bytes, why, [&](int top, int count, std::uint32_t* pixels) {
    std::copy_n(image.pixels.data() + std::size_t(top) * std::size_t(image.width),
                std::size_t(count) * std::size_t(image.width), pixels);
    return true;
  });
}

bool EncodeWindowPNG(HWND handle, std::vector<std::uint8_t>& bytes, bool opaque, const char** why) {
  int width = 0;
  int height = 0;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window) {
      bytes.clear();
      if (why)
        *why = kPngWindowChanged;
      return false;
    }
    width = window->Width();
    height = window->Height();
  }
  // The lock is taken for each band, not for the whole encoding: a window
  // that went or changed its size meanwhile fails the picture.
  return EncodeRows(width, height, opaque, bytes, why, [&](int top, int count, std::uint32_t* pixels) {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window || window->Width() != width || window->Height() != height)
      return false;
    CapturePixelRows(window, top, count, pixels);
    return true;
  });
}

bool SavePNG(const SWindowImage& image, const char* path) {
  std::vector<std::uint8_t> bytes;
  return path && EncodePNG(image, bytes) && ReplaceFileContent(path, bytes.data(), bytes.size());
}

bool SaveWindowPNG(HWND window, const char* path) {
  std::vector<std::uint8_t> bytes;
  return path && EncodeWindowPNG(window, bytes) && ReplaceFileContent(path, bytes.data(), bytes.size());
}

} // namespace Orrin::Platform
