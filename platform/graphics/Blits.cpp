// Copies, stretches and alpha blends between device contexts, through pixman.
//
// Every blit is one pixman composite over the visible part of the destination
// (the destination rectangle within the clip region). Indexed pixels take a
// detour through 32-bit scratch images: sources are expanded by their
// palette, destinations expanded, composed and mapped back to the nearest
// palette colours where they changed. Scratch images also separate a source
// from a destination that shares its memory.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/DeviceContext.h"

namespace Orrin::Platform {

namespace {

struct SScratch {
  std::vector<std::uint32_t> pixels;
  Detail::TPixmanImage image;
  int width = 0;
  int height = 0;

  // A copy of a rectangle of a view as 32-bit pixels.
  bool Load(const Detail::SPixelView& view, int x, int y, int w, int h, bool withAlpha) {
    width = w;
    height = h;
    pixels.assign(std::size_t(w) * std::size_t(h), 0);
    Detail::ExpandToArgb(view, x, y, w, h, pixels.data(), w);
    image.reset(pixman_image_create_bits(withAlpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, w, h, pixels.data(),
                                         w * 4));
    return image != nullptr;
  }
};

struct SBlit {
  Detail::SPixelView destination;
  Detail::CRegion region; // where the destination may change, device coordinates
  Detail::SPixelView source;
  // The destination and source rectangles (device coordinates of each side).
  std::int64_t x, y, w, h;
  std::int64_t sx, sy, sw, sh;
  pixman_op_t op = PIXMAN_OP_SRC;
  bool sourceAlpha = false;
  std::uint8_t constantAlpha = 255;
  bool smooth = false;
};

// The memory a view spans.
void GetSpan(const Detail::SPixelView& view, std::uintptr_t& low, std::uintptr_t& high) {
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(view.top);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(view.Row(view.height - 1));
  const std::uintptr_t rowBytes =
      std::uintptr_t(Detail::GetRowBytes(view.width, Detail::GetBitsPerPixel(view.format)));
  low = std::min(first, last);
  high = std::max(first, last) + rowBytes;
}

bool Overlap(const Detail::SPixelView& a, const Detail::SPixelView& b) {
  std::uintptr_t aLow, aHigh, bLow, bHigh;
  GetSpan(a, aLow, aHigh);
  GetSpan(b, bLow, bHigh);
  return aLow < bHigh && bLow < aHigh;
}

void SetScale(pixman_image_t* image, double scaleX, double scaleY, double offsetX, double offsetY) {
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  transform.matrix[0][0] = pixman_double_to_fixed(scaleX);
  transform.matrix[0][2] = pixman_double_to_fixed(offsetX);
  transform.matrix[1][1] = pixman_double_to_fixed(scaleY);
  transform.matrix[1][2] = pixman_double_to_fixed(offsetY);
  pixman_image_set_transform(image, &transform);
  pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
}

void SetFilter(pixman_image_t* image, bool smooth, double scaleX, double scaleY) {
  if (!smooth) {
    pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    return;
  }
  if (scaleX <= 2 && scaleY <= 2) {
    // Growing, or shrinking to no less than half: the four nearest pixels.
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    return;
  }
  // Shrinking more: each destination pixel averages the source area it covers.
  int count = 0;
  pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(std::max(scaleX, 1.0)), pixman_double_to_fixed(std::max(scaleY, 1.0)),
      PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
  if (!parameters) {
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    return;
  }
  pixman_image_set_filter(image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
  std::free(parameters);
}

void RunBand(const SBlit& blit) {
  if (blit.region.IsEmpty())
    return;
  const SRect visible = blit.region.GetBox();
  const int visibleWidth = visible.right - visible.left, visibleHeight = visible.bottom - visible.top;
  const bool scaled = blit.w != blit.sw || blit.h != blit.sh;
  const double scaleX = double(blit.sw) / double(blit.w), scaleY = double(blit.sh) / double(blit.h);

  // The source pixels the visible part needs.
  std::int64_t needLeft, needTop, needRight, needBottom;
  if (scaled) {
    const std::int64_t marginX = std::int64_t(std::ceil(scaleX)) + 2, marginY = std::int64_t(std::ceil(scaleY)) + 2;
    needLeft = blit.sx + std::int64_t(std::floor((visible.left - blit.x) * scaleX)) - marginX;
    needRight = blit.sx + std::int64_t(std::ceil((visible.right - blit.x) * scaleX)) + marginX;
    needTop = blit.sy + std::int64_t(std::floor((visible.top - blit.y) * scaleY)) - marginY;
    needBottom = blit.sy + std::int64_t(std::ceil((visible.bottom - blit.y) * scaleY)) + marginY;
    needLeft = std::max(needLeft, blit.sx);
    needTop = std::max(needTop, blit.sy);
    needRight = std::min(needRight, blit.sx + blit.sw);
    needBottom = std::min(needBottom, blit.sy + blit.sh);
  } else {
    needLeft = blit.sx + (visible.left - blit.x);
    needTop = blit.sy + (visible.top - blit.y);
    needRight = needLeft + visibleWidth;
    needBottom = needTop + visibleHeight;
  }
  if (needLeft >= needRight || needTop >= needBottom)
    return;

  // Copies carry a 32-bit source's alpha along; blends use it only when asked.
  // A copy into opaque pixels reads the source without its alpha, so that the
  // one composite writes them opaque.
  const bool opaqueCopy = blit.op == PIXMAN_OP_SRC && blit.destination.format == Detail::EPixelFormat::Xrgb32;
  const bool sourceAlpha = !opaqueCopy && (blit.sourceAlpha || blit.op == PIXMAN_OP_SRC) &&
                           blit.source.format == Detail::EPixelFormat::Argb32;
  SScratch sourceScratch;
  Detail::TPixmanImage sourceView;
  pixman_image_t* source = nullptr;
  std::int64_t originX = 0, originY = 0; // the source image's pixel (0, 0) in source coordinates
  if (scaled || blit.source.IsIndexed() || Overlap(blit.source, blit.destination)) {
    if (!sourceScratch.Load(blit.source, int(needLeft), int(needTop), int(needRight - needLeft),
                            int(needBottom - needTop), sourceAlpha))
      return;
    source = sourceScratch.image.get();
    originX = needLeft;
    originY = needTop;
  } else {
    sourceView = Detail::CreatePixmanImage(blit.source, sourceAlpha);
    source = sourceView.get();
  }
  if (!source)
    return;
  if (scaled) {
    SetScale(source, scaleX, scaleY, (visible.left - blit.x) * scaleX + double(blit.sx - originX),
             (visible.top - blit.y) * scaleY + double(blit.sy - originY));
    SetFilter(source, blit.smooth, scaleX, scaleY);
  }
  const int sourceX = scaled ? 0 : int(needLeft - originX);
  const int sourceY = scaled ? 0 : int(needTop - originY);

  Detail::TPixmanImage mask;
  if (blit.constantAlpha < 255) {
    const pixman_color_t alpha{0, 0, 0, std::uint16_t(blit.constantAlpha * 257)};
    mask.reset(pixman_image_create_solid_fill(&alpha));
    if (!mask)
      return;
  }

  if (!blit.destination.IsIndexed()) {
    const Detail::TPixmanImage destination = CreatePixmanImage(blit.destination, true);
    if (!destination)
      return;
    pixman_image_set_clip_region32(destination.get(), const_cast<pixman_region32_t*>(blit.region.Get()));
    pixman_image_composite32(blit.op, source, mask.get(), destination.get(), sourceX, sourceY, 0, 0, visible.left,
                             visible.top, visibleWidth, visibleHeight);
    // A blend keeps the alpha it finds (what an earlier writer left, not
    // always 255 here); the pixels it touched are made opaque.
    if (blit.destination.format == Detail::EPixelFormat::Xrgb32 && !opaqueCopy)
      Detail::SetOpaque(blit.destination, blit.region.GetBoxes());
    return;
  }

  SScratch original, work;
  if (!original.Load(blit.destination, visible.left, visible.top, visibleWidth, visibleHeight, true) ||
      !work.Load(blit.destination, visible.left, visible.top, visibleWidth, visibleHeight, true))
    return;
  Detail::CRegion local = blit.region;
  local.Offset(-visible.left, -visible.top);
  pixman_image_set_clip_region32(work.image.get(), local.Get());
  pixman_image_composite32(blit.op, source, mask.get(), work.image.get(), sourceX, sourceY, 0, 0, 0, 0,
                           visibleWidth, visibleHeight);
  Detail::StoreChangedFromArgb(blit.destination, blit.region.GetBoxes(), work.pixels.data(),
                               original.pixels.data(), visible.left, visible.top, visibleWidth);
}

// Runs a blit in bands of rows, which bounds the scratch memory it needs;
// in one piece when the source shares the destination's pixels, where a band
// could overwrite what a later one reads.
void Run(const SBlit& blit) {
  constexpr int kBandRows = 128;
  const SRect box = blit.region.GetBox();
  if (box.bottom - box.top <= kBandRows || Overlap(blit.source, blit.destination)) {
    RunBand(blit);
    return;
  }
  SBlit band = blit;
  for (int top = box.top; top < box.bottom; top += kBandRows) {
    band.region = blit.region;
    band.region.Intersect(Detail::CRegion(box.left, top, box.right, std::min(top + kBandRows, box.bottom)));
    RunBand(band);
  }
}

// The common part of the three blits: finds both device contexts and their
// pixels and fills in the rectangles and the destination region. Returns
// false for a failure; sets draw to false when the call succeeds without
// drawing (a destination without pixels or a visible part).
bool Prepare(const Detail::CGdiGuard& gdi, HDC dc, HDC sourceDC, SBlit& blit, bool& draw) {
  draw = false;
  auto* destination = gdi ? gdi.Handles().Find<Detail::CDeviceContext>(dc, kObjDC) : nullptr;
  auto* source = destination ? gdi.Handles().Find<Detail::CDeviceContext>(sourceDC, kObjDC) : nullptr;
  if (!source || !source->GetTarget(blit.source))
    return false;
  blit.x = destination->ToDeviceX(blit.x);
  blit.y = destination->ToDeviceY(blit.y);
  blit.sx = source->ToDeviceX(blit.sx);
  blit.sy = source->ToDeviceY(blit.sy);
  if (!Detail::AreDrawable({blit.x, blit.y, blit.x + blit.w, blit.y + blit.h, blit.sx, blit.sy,
                            blit.sx + blit.sw, blit.sy + blit.sh}))
    return false;
  if (!destination->GetTarget(blit.destination))
    return true;
  blit.region = destination->GetClip(blit.destination);
  blit.region.Intersect(Detail::CRegion(blit.x, blit.y, blit.x + blit.w, blit.y + blit.h));
  draw = !blit.region.IsEmpty();
  return true;
}

bool InsideSource(const SBlit& blit) {
  return blit.sx >= blit.source.firstColumn && blit.sy >= blit.source.firstRow &&
         blit.sx + blit.sw <= blit.source.width && blit.sy + blit.sh <= blit.source.height;
}

} // namespace

bool BitBlt(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, std::uint32_t rop) {
  if (rop != kSrcCopy)
    return false;
  Detail::CGdiGuard gdi;
  SBlit blit;
  blit.x = x, blit.y = y, blit.w = std::max(w, 0), blit.h = std::max(h, 0);
  blit.sx = sx, blit.sy = sy, blit.sw = blit.w, blit.sh = blit.h;
  bool draw;
  if (!Prepare(gdi, dc, source, blit, draw))
    return false;
  if (draw) {
    // Only where the source has pixels.
    blit.region.Intersect(
        Detail::CRegion(blit.x - blit.sx + blit.source.firstColumn, blit.y - blit.sy + blit.source.firstRow,
                        blit.x - blit.sx + blit.source.width, blit.y - blit.sy + blit.source.height));
    Run(blit);
  }
  return true;
}

namespace {

// The common part of the scaling blits: the source rectangle must lie inside
// the source.
bool PrepareScaled(const Detail::CGdiGuard& gdi, HDC dc, int x, int y, int w, int h, HDC source, int sx,
                   int sy, int sw, int sh, SBlit& blit, bool& draw) {
  if (w < 1 || h < 1 || sw < 1 || sh < 1)
    return false;
  blit.x = x, blit.y = y, blit.w = w, blit.h = h;
  blit.sx = sx, blit.sy = sy, blit.sw = sw, blit.sh = sh;
  return Prepare(gdi, dc, source, blit, draw) && InsideSource(blit);
}

} // namespace

bool StretchBlt(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                std::uint32_t rop) {
  Detail::CGdiGuard gdi;
  SBlit blit;
  bool draw;
  if (rop != kSrcCopy || !PrepareScaled(gdi, dc, x, y, w, h, source, sx, sy, sw, sh, blit, draw))
    return false;
  if (draw) {
    blit.smooth = gdi.Handles().Find<Detail::CDeviceContext>(dc, kObjDC)->GetState().stretchMode == kHalftone;
    Run(blit);
  }
  return true;
}

bool AlphaBlend(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                SBlendFunction blend) {
  Detail::CGdiGuard gdi;
  SBlit blit;
  bool draw;
  if (blend.blendOp != kAcSrcOver || !PrepareScaled(gdi, dc, x, y, w, h, source, sx, sy, sw, sh, blit, draw))
    return false;
  if (draw) {
    blit.op = PIXMAN_OP_OVER;
    blit.sourceAlpha = (blend.alphaFormat & kAcSrcAlpha) != 0;
    blit.constantAlpha = blend.sourceConstantAlpha;
    blit.smooth = true;
    Run(blit);
  }
  return true;
}

} // namespace Orrin::Platform
