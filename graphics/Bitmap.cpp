/*
 * Keeps bitmap objects as light views over a reference-counted holder: size, depth and pixel
 * address are read from the handle on each call, so they follow a replaced handle. Objects and
 * images made from one another share the holder, and so the pixels, until SetHandle or Resize
 * gives one of them a holder of its own. Drawing goes through a surface over a memory device
 * context made for it, direct access through the pixel memory. The free functions create, load and
 * convert the sections underneath.
 */
#include "graphics/Bitmap.h"

#include <cstdint>
#include <cstring>

#include "graphics/BitmapSurface.h"
#include "graphics/DIBFormats.h"
#include "graphics/MemoryDC.h"
#include "graphics/PixelAccess.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

namespace Gdi = Platform;

namespace {

// A null handle gives false just as an unreadable one does, so callers need one test for both.
bool Describe(Gdi::HBITMAP bitmap, Gdi::SBitmap& description) {
  return bitmap && Gdi::GetObject(bitmap, description);
}

// The bytes Clear sets to 0, by depth; 0 for depths it leaves alone.
std::size_t ClearedBytes(const Gdi::SBitmap& d) {
  const std::size_t height = std::size_t(d.height);
  switch (d.bitsPixel) {
  case 32:
    return std::size_t(d.width) * height * 4;
  case 24:
    return Detail::PaddedRowBytes(d.width, 24) * height;
  case 16:
    // Rows are padded to 4 bytes, which at 2 bytes a pixel means an even number of pixels: a width
    // of 5 counts as 6, or 12 bytes a row.
    return height * std::size_t(d.width + (d.width & 1)) * 2;
  case 8:
    return Detail::PaddedRowBytes(d.width, 8) * height;
  default:
    return 0;
  }
}

// The 32-bit pixels of a section, every row (rows of 32 bits have no padding).
template <class Change>
void ForEachPixel32(Gdi::HBITMAP bitmap, Change change) {
  Gdi::SBitmap d;
  if (!Describe(bitmap, d) || !d.bits || d.bitsPixel != 32)
    return;
  auto* pixels = static_cast<std::uint32_t*>(d.bits);
  const std::size_t count = std::size_t(d.width) * std::size_t(d.height);
  for (std::size_t i = 0; i < count; ++i)
    pixels[i] = change(pixels[i]);
}

} // namespace

// ---- CBitmap ----

CBitmap::CBitmap(Gdi::HBITMAP bitmap) : m_holder(new CSharedBitmapHandle(bitmap)) {}

// The holder must not be null, as it is used at once; the reference taken here is the one the
// destructor releases.
CBitmap::CBitmap(CSharedBitmapHandle* holder) : m_holder(holder) { m_holder->AddRef(); }

CBitmap::~CBitmap() { m_holder->Release(); }

Gdi::HBITMAP CBitmap::GetHandle() const { return m_holder->GetPayload(); }

C2DSize CBitmap::GetSize() const { return GetBitmapSize(GetHandle()); }

int CBitmap::GetBitsPerPixel() const { return GetBitmapBitsPerPixel(GetHandle()); }

// The address points into the bitmap itself, so it must not be used once SetHandle or Resize has
// dropped the last reference.
const void* CBitmap::GetBits() const {
  Gdi::SBitmap d;
  return Describe(GetHandle(), d) ? d.bits : nullptr;
}

void* CBitmap::GetBits() {
  Gdi::SBitmap d;
  return Describe(GetHandle(), d) ? d.bits : nullptr;
}

// The cast picks the const overload; without it this method would call itself without end.
IDrawSurface* CBitmap::CreateDrawSurface(const IDrawSurface* compatible) {
  return static_cast<const CBitmap*>(this)->CreateDrawSurface(compatible);
}

IDrawSurface* CBitmap::CreateDrawSurface(const IDrawSurface* compatible) const {
  const Gdi::HBITMAP bitmap = GetHandle();
  if (!bitmap)
    return nullptr;
  const Gdi::HDC dc = Gdi::CreateCompatibleDC(compatible ? compatible->GetDC() : nullptr);
  if (!dc)
    return nullptr;
  // Fails when the bitmap is selected in another device context.
  const Gdi::HGDIOBJ previous = Gdi::SelectObject(dc, bitmap);
  // Once a surface exists it owns the device context; until then each way out of this method has
  // to delete it.
  CBitmapSurface* surface = nullptr;
  try {
    surface = previous ? CreateBitmapSurface(dc) : nullptr;
  } catch (...) {
    // The bitmap is let go of with the device context, so that the next
    // surface over it can take it.
    Gdi::SelectObject(dc, previous);
    Gdi::DeleteDC(dc);
    throw;
  }
  // Either the selection failed or the selected bitmap has no pixel memory; only the second case
  // leaves an earlier object to put back.
  if (!surface) {
    if (previous)
      Gdi::SelectObject(dc, previous);
    Gdi::DeleteDC(dc);
    return nullptr;
  }
  surface->SetPreviousBitmap(previous);
  return surface;
}

void CBitmap::Clear() {
  Gdi::SBitmap d;
  if (!Describe(GetHandle(), d) || !d.bits)
    return;
  std::memset(d.bits, 0, ClearedBytes(d));
}

ISharedImage* CBitmap::CreateImage() const { return new CSharedImage(m_holder); }

IRGBPixelAccess* CBitmap::CreatePixelAccess() { return static_cast<const CBitmap*>(this)->CreatePixelAccess(); }

IRGBPixelAccess* CBitmap::CreatePixelAccess() const {
  Gdi::SBitmap d;
  if (!Describe(GetHandle(), d) || !d.bits)
    return nullptr;
  switch (d.bitsPixel) {
  case 32:
    return new TDIBPixelAccess<CDIB32BGRIterator>(d.bits, d.width, d.height);
  case 24:
    return new TDIBPixelAccess<CDIB24BGRIterator>(d.bits, d.width, d.height);
  case 16:
    return new TDIBPixelAccess<CDIB16BGRIterator>(d.bits, d.width, d.height);
  case 8:
    return new TDIBPixelAccess<CDIB8MonoIterator>(d.bits, d.width, d.height);
  default: {
    // Other depths, such as 1, have no iterator here and are reached through a surface, so this
    // also gives null while the bitmap is selected in another device context.
    IDrawSurface* surface = CreateDrawSurface(nullptr);
    return surface ? new CSysBitmapPixelAccess(surface) : nullptr;
  }
  }
}

void CBitmap::SetHandle(Gdi::HBITMAP bitmap) { ReplaceSharedHandle(m_holder, bitmap); }

void CBitmap::Resize(const C2DSize& size, bool zeroed) {
  if (size == GetSize())
    return;
  // GetBitsPerPixel is virtual and is asked before the old bitmap is let go, so a CDIBBitmap
  // without a bitmap still gets a section of its remembered depth.
  if (size.width < 1 || size.height < 1)
    SetHandle(nullptr);
  else
    SetHandle(CreateDIBSectionBitmap(size, GetBitsPerPixel(), zeroed));
}

// ---- CSharedBitmap, CDIBBitmap, CBitmapAdapter ----

ISharedBitmap* CSharedBitmap::Share() { return new CSharedBitmap(m_holder); }
ISharedBitmap* CSharedBitmap::Share() const { return new CSharedBitmap(m_holder); }
int CSharedBitmap::GetShareCount() const { return m_holder->GetUseCount(); }

CDIBBitmap::CDIBBitmap(int bitsPerPixel, const C2DSize& size)
    : CSharedBitmap(CreateDIBSectionBitmap(size, bitsPerPixel)), m_bitsPerPixel(bitsPerPixel) {}

// Refreshes the remembered depth while there is a bitmap to ask. A 24-bit section resized to 0 x 0
// therefore still answers 24, and the next Resize makes 24 bits again.
int CDIBBitmap::GetBitsPerPixel() const {
  if (GetHandle()) {
    const int bits = CBitmap::GetBitsPerPixel();
    if (bits != 0)
      m_bitsPerPixel = bits;
  }
  return m_bitsPerPixel;
}

Gdi::HBITMAP CBitmapAdapter::DetachHandle() { return m_holder->DetachPayload(); }

// ---- Free functions ----

ISharedBitmap* ShareImageBitmap(const IImage& image) {
  const auto* shared = dynamic_cast<const CImage*>(&image);
  return shared ? new CSharedBitmap(shared->GetHolder()) : nullptr;
}

Gdi::HBITMAP CreateDIBSectionBitmap(const C2DSize& size, int bitsPerPixel, bool zeroed) {
  if (size.width < 1 || size.height < 1)
    return nullptr;
  Gdi::SBitmapInfo info;
  info.header.width = size.width;
  // A positive height is what makes the section bottom-up.
  info.header.height = size.height;
  info.header.planes = 1;
  info.header.bitCount = bitsPerPixel;
  info.header.compression = Gdi::kBiRgb;
  if (bitsPerPixel == 1) {
    info.colors[1] = {255, 255, 255, 0};
  } else if (bitsPerPixel == 8) {
    for (int i = 0; i < 256; ++i)
      info.colors[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  }
  if (!zeroed)
    return Gdi::CreateUninitializedDIBSection(nullptr, &info, Gdi::kDibRgbColors, nullptr);
  return Gdi::CreateDIBSection(nullptr, &info, Gdi::kDibRgbColors, nullptr, nullptr, 0);
}

Gdi::HBITMAP LoadBitmapFile(const char* name, bool* hasAlpha) {
  if (!name || !*name)
    return nullptr;
  const Gdi::HBITMAP bitmap = Gdi::LoadImage(nullptr, name, Gdi::kImageBitmap, 0, 0,
                                             Gdi::kLrLoadFromFile | Gdi::kLrDefaultSize | Gdi::kLrCreateDibSection);
  if (!bitmap)
    return nullptr;
  if (GetBitmapBitsPerPixel(bitmap) == 32) {
    ForEachPixel32(bitmap, [](std::uint32_t p) {
      const std::uint32_t a = p >> 24;
      // The division rounds down: 200 at alpha 128 gives 25600 / 255 = 100. The result never
      // exceeds the alpha, so it fits its byte and cannot spill into the next channel.
      const auto scale = [a](std::uint32_t c) { return c * a / 255; };
      return a << 24 | scale(p >> 16 & 0xFF) << 16 | scale(p >> 8 & 0xFF) << 8 | scale(p & 0xFF);
    });
    if (hasAlpha)
      *hasAlpha = true;
    return bitmap;
  }
  // Set before the conversion, whose outcome does not change it. When that fails the 24-bit bitmap
  // comes back, so callers must not take 32 bits for granted.
  if (hasAlpha)
    *hasAlpha = false;
  return ConvertTo32Bit(bitmap);
}

Gdi::HBITMAP ConvertTo32Bit(Gdi::HBITMAP bitmap) {
  Gdi::SBitmap d;
  if (!Describe(bitmap, d) || d.bitsPixel != 24 || d.width < 1 || d.height < 1)
    return bitmap;
  const Gdi::HBITMAP converted = CreateDIBSectionBitmap({d.width, d.height}, 32);
  if (!converted)
    return bitmap;
  bool copied = false;
  {
    // The inner block ends both device contexts before either bitmap is deleted below, since a
    // bitmap still selected in one cannot be deleted.
    const CBitmapDC source(nullptr, bitmap);
    const CBitmapDC target(nullptr, converted);
    copied = source && target &&
             Gdi::BitBlt(target.Get(), 0, 0, d.width, d.height, source.Get(), 0, 0, Gdi::kSrcCopy);
  }
  if (!copied) {
    Gdi::DeleteObject(converted);
    return bitmap;
  }
  Gdi::DeleteObject(bitmap);
  // A 24-bit source has no alpha to copy, so it is filled in after the copy: 0x00102030 becomes
  // 0xFF102030.
  ForEachPixel32(converted, [](std::uint32_t p) { return p | 0xFF000000u; });
  return converted;
}

C2DSize GetBitmapSize(Gdi::HBITMAP bitmap) {
  Gdi::SBitmap d;
  return Describe(bitmap, d) ? C2DSize(d.width, d.height) : C2DSize();
}

int GetBitmapBitsPerPixel(Gdi::HBITMAP bitmap) {
  Gdi::SBitmap d;
  return Describe(bitmap, d) ? d.bitsPixel : 0;
}

// The handle is only borrowed: it stays selected in the device context, and the caller gains no
// ownership.
Gdi::HBITMAP GetDIBSectionOfDC(Gdi::HDC dc) {
  const auto bitmap = static_cast<Gdi::HBITMAP>(Gdi::GetCurrentObject(dc, Gdi::kObjBitmap));
  Gdi::SBitmap d;
  return Describe(bitmap, d) && d.bits ? bitmap : nullptr;
}

} // namespace Orrin::Graphics
