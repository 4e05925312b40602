// Device-independent sections, compatible bitmaps, palettes and bitmap files.

#include <algorithm>
#include <cstring>

#include "platform/graphics/BmpReader.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/DeviceContext.h"

namespace Orrin::Platform {

namespace {

// Makes bitmaps from a header, from the bitmap of a device context or from a file, and reads and
// writes the colour tables of indexed ones. Both section functions share MakeDIBSection, and
// LoadImage builds on CreateDIBSection before copying the file's pixels in. A new bitmap becomes a
// handle by insertion in the handle table, while the colour table functions reach theirs through
// the device context it is selected in. Failure is told by a null handle or a count of 0.
bool FormatOfDepth(int bits, Detail::EPixelFormat& format) {
  switch (bits) {
  case 1:
    format = Detail::EPixelFormat::Indexed1;
    return true;
  case 8:
    format = Detail::EPixelFormat::Indexed8;
    return true;
  case 16:
    format = Detail::EPixelFormat::Rgb555;
    return true;
  case 24:
    format = Detail::EPixelFormat::Rgb24;
    return true;
  case 32:
    format = Detail::EPixelFormat::Argb32;
    return true;
  default:
    return false;
  }
}

// The indexed bitmap selected in a memory device context.
Detail::CBitmapObject* FindIndexedBitmap(const Detail::CDCCall& call) {
  Detail::CBitmapObject* bitmap = call ? call->GetBitmap() : nullptr;
  if (!bitmap || bitmap->IsStock() || !bitmap->GetView().IsIndexed())
    return nullptr;
  return bitmap;
}

// A section, zero-filled or not.
HBITMAP MakeDIBSection(const SBitmapInfo* info, unsigned usage, void** bits, bool zeroed) {
  // Cleared before any check, so that every failing return leaves the caller a null pointer.
  if (bits)
    *bits = nullptr;
  Detail::EPixelFormat format;
  if (!info || usage != kDibRgbColors || info->header.planes != 1 || info->header.compression != kBiRgb ||
      !FormatOfDepth(info->header.bitCount, format))
    return nullptr;
  const unsigned paletteSize = format == Detail::EPixelFormat::Indexed1   ? 2
                               : format == Detail::EPixelFormat::Indexed8 ? 256
                                                                          : 0;
  // An 8-bit header naming 300 colours is refused; at 16 bits and more the count is ignored, as
  // there is no table.
  if (info->header.clrUsed > paletteSize && paletteSize > 0)
    return nullptr;
  Detail::CGdiGuard gdi;
  if (!gdi)
    return nullptr;
  Detail::CBitmapObject* bitmap =
      Detail::CBitmapObject::Create(format, info->header.width, info->header.height, true, zeroed);
  if (!bitmap)
    return nullptr;
  if (paletteSize > 0) {
    // A count of 0 stands for the full table, so the caller's colours must then number 2 or 256.
    const unsigned count = info->header.clrUsed == 0 ? paletteSize : info->header.clrUsed;
    bitmap->GetPalette().Assign(info->colors, int(count), int(paletteSize));
  }
  const HGDIOBJ handle = gdi.Handles().Insert(bitmap);
  // The pixels are handed out only once a handle exists to own them.
  if (handle && bits)
    *bits = bitmap->GetMemory();
  return static_cast<HBITMAP>(handle);
}

} // namespace

HBITMAP CreateDIBSection(HDC, const SBitmapInfo* info, unsigned usage, void** bits, void*, unsigned) {
  return MakeDIBSection(info, usage, bits, true);
}

HBITMAP CreateUninitializedDIBSection(HDC, const SBitmapInfo* info, unsigned usage, void** bits) {
  // The caller must write the pixels before anything reads them, as they are not cleared.
  return MakeDIBSection(info, usage, bits, false);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  const Detail::CDCCall context(dc);
  if (!context)
    return nullptr;
  Detail::EPixelFormat format = Detail::EPixelFormat::Xrgb32;
  Detail::CBitmapObject* model = context->GetBitmap();
  // A memory context passes on its bitmap's format, so an 8-bit one gives 8 bits; Argb32 becomes
  // Xrgb32, as does any other kind of context.
  if (context->GetDCKind() == Detail::CDeviceContext::EKind::Memory && model &&
      model->GetFormat() != Detail::EPixelFormat::Argb32)
    format = model->GetFormat();
  Detail::CBitmapObject* bitmap = Detail::CBitmapObject::Create(format, width, height, false);
  if (!bitmap)
    return nullptr;
  // An indexed format can only have come from the model, so its colours are copied for equal
  // indices to look alike.
  if (model && bitmap->GetView().IsIndexed()) {
    Detail::CPalette& palette = model->GetPalette();
    for (int i = 0; i < palette.GetSize(); ++i)
      bitmap->GetPalette().SetColor(i, palette.GetColor(i));
  }
  return static_cast<HBITMAP>(context.Gdi().Handles().Insert(bitmap));
}

unsigned GetDIBColorTable(HDC dc, unsigned start, unsigned count, SRGBQuad* colors) {
  const Detail::CDCCall call(dc);
  Detail::CBitmapObject* bitmap = FindIndexedBitmap(call);
  if (!bitmap || !colors)
    return 0;
  const Detail::CPalette& palette = bitmap->GetPalette();
  const unsigned size = unsigned(palette.GetSize());
  // Testing start first keeps the unsigned subtraction from wrapping: with 256 colours, start 250
  // and count 10 give 6, and start 256 gives 0.
  const unsigned n = start < size ? std::min(count, size - start) : 0;
  for (unsigned i = 0; i < n; ++i)
    colors[i] = palette.GetColor(int(start + i));
  return n;
}

unsigned SetDIBColorTable(HDC dc, unsigned start, unsigned count, const SRGBQuad* colors) {
  const Detail::CDCCall call(dc);
  Detail::CBitmapObject* bitmap = FindIndexedBitmap(call);
  if (!bitmap || !colors)
    return 0;
  Detail::CPalette& palette = bitmap->GetPalette();
  const unsigned size = unsigned(palette.GetSize());
  // Clipped as in GetDIBColorTable; entries past the end are dropped, and the result tells how
  // many were set.
  const unsigned n = start < size ? std::min(count, size - start) : 0;
  for (unsigned i = 0; i < n; ++i)
    palette.SetColor(int(start + i), colors[i]);
  return n;
}

HBITMAP LoadImage(void*, const char* name, unsigned type, int, int, unsigned flags) {
  // Only bitmaps from files are served, at the file's own size: the requested width and height are
  // ignored.
  if (type != kImageBitmap || !(flags & kLrLoadFromFile))
    return nullptr;
  SBmpImage image;
  if (!ReadBmpFile(name, image, nullptr))
    return nullptr;
  SBitmapInfo info;
  info.header.width = image.width;
  info.header.height = image.height;
  info.header.bitCount = image.bitsPerPixel;
  info.header.clrUsed = unsigned(image.palette.size());
  std::copy(image.palette.begin(), image.palette.end(), info.colors);
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, kDibRgbColors, &bits, nullptr, 0);
  // A handle implies that bits was set. The copy is one block, so the image's rows must have the
  // section's stride and order.
  if (bitmap)
    std::memcpy(bits, image.pixels.data(), image.pixels.size());
  return bitmap;
}

} // namespace Orrin::Platform
