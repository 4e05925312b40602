#include "platform/gui/WindowCapture.h"

#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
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

// Under the desktop's lock: the window's picture into pixels of its size.
void CapturePixels(Detail::SWindowRecord* window, std::uint32_t* pixels) {
  Detail::SWindowRecord* top = TopLevelOf(window);
  const std::shared_ptr<Detail::SBacking> backing = Detail::EnsureBacking(top);
  const POINT at = OffsetInBacking(window, false);
  const int width = window->Width();
  const int height = window->Height();
  const RECT area = Detail::IntersectRects(Detail::MakeRect(at.x, at.y, width, height),
                                           RECT{0, 0, backing->width, backing->height});
  const bool layered = (top->exStyle & WS_EX_LAYERED) != 0;
  const bool perPixel = layered && (top->layeredFlags & LWA_PERPIXELALPHA);
  const std::uint32_t alpha = layered ? top->alpha : 255;
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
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

} // namespace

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

} // namespace

bool EncodePNG(const SWindowImage& image, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
    return false;
  // One row at a time: the picture is never copied whole.
  std::vector<std::uint8_t> rgba(std::size_t(image.width) * 4);
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Detail::PngError, Detail::PngWarning);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    bytes.clear();
    return false;
  }
  png_set_write_fn(png, &bytes, AppendPngBytes, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = row[x];
      rgba[std::size_t(x) * 4] = std::uint8_t(pixel >> 16);
      rgba[std::size_t(x) * 4 + 1] = std::uint8_t(pixel >> 8);
      rgba[std::size_t(x) * 4 + 2] = std::uint8_t(pixel);
      rgba[std::size_t(x) * 4 + 3] = std::uint8_t(pixel >> 24);
    }
    png_write_row(png, rgba.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool SavePNG(const SWindowImage& image, const char* path) {
  std::vector<std::uint8_t> bytes;
  return path && EncodePNG(image, bytes) && ReplaceFileContent(path, bytes.data(), bytes.size());
}

bool SaveWindowPNG(HWND window, const char* path) {
  SWindowImage image;
  return CaptureWindow(window, image) && SavePNG(image, path);
}

} // namespace Orrin::Platform
