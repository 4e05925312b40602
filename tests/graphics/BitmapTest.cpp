// Bitmaps: sections and their rows, shared handles, pixel access for every
// depth, clearing, surfaces over bitmaps, and loading bitmap files.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "GraphicsTestSupport.h"
#include "graphics/BitmapSurface.h"
#include "graphics/PixelAccess.h"
#include "support/TempDir.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;
namespace Gdi = Orrin::Platform;

// Rows are padded to a multiple of four bytes. At width 3, 24 bits need 9 bytes and give (72 + 31)
// >> 3 = 12, while 8 bits need 3 and give 55 >> 3 = 6, cut to 4. Widths 1 to 9 run through every
// remainder of that padding; one bit needs a single 32-bit word for all of them.
TEST(Bitmaps, RowSizesOfEachDepth) {
  for (int width = 1; width <= 9; ++width) {
    const struct {
      int bits;
      int rowBytes;
    } depths[] = {
        {32, width * 4},
        {24, ((width * 24 + 31) >> 3) & ~3},
        {16, 2 * (width + (width & 1))},
        {8, ((width * 8 + 31) >> 3) & ~3},
        {1, ((width + 31) >> 5) * 4},
    };
    for (const auto& depth : depths) {
      CDIBBitmap bitmap(depth.bits, {width, 3});
      ASSERT_TRUE(bitmap.GetHandle());
      const Gdi::SBitmap d = Describe(bitmap.GetHandle());
      EXPECT_EQ(depth.rowBytes, d.widthBytes) << depth.bits << " bits, width " << width;
      EXPECT_EQ(depth.bits, bitmap.GetBitsPerPixel());
      EXPECT_EQ(C2DSize(width, 3), bitmap.GetSize());
      EXPECT_TRUE(bitmap.GetBits());
    }
  }
}

// Each case writes one pixel, checks its raw bytes against the section's memory and then reads it
// back, so an error made alike in packing and unpacking still shows. Sixteen bits drop the low
// three bits of a channel: 0x12, 0x34, 0x56 become 2, 6, 10, packed as 0x08CA. Reading back
// repeats the top bits below, so 6 gives 48 + 1 = 0x31. Both eight-bit results fit (red + 2 *
// green + blue) / 4: 200 / 4 = 50 and 255 / 4 = 63, where a plain average would give 85 for the
// second.
TEST(Bitmaps, PixelAccessPacksEachDepth) {
  struct SCase {
    int bits;
    CRGBColor color;
    std::vector<std::uint8_t> bytes; // the pixel's bytes in memory
    CRGBColor readBack;
  };
  for (const SCase& c : {
           SCase{32, {0x12, 0x34, 0x56}, {0x56, 0x34, 0x12, 0xFF}, {0x12, 0x34, 0x56}},
           SCase{24, {0x12, 0x34, 0x56}, {0x56, 0x34, 0x12}, {0x12, 0x34, 0x56}},
           // 0RRRRRGGGGGBBBBB, little-endian; five bits widened back.
           SCase{16, {255, 255, 255}, {0xFF, 0x7F}, {255, 255, 255}},
           SCase{16, {8, 16, 248}, {0x5F, 0x04}, {8, 16, 255}},
           SCase{16, {0x12, 0x34, 0x56}, {0xCA, 0x08}, {0x10, 0x31, 0x52}},
           SCase{8, {100, 50, 0}, {50}, {50, 50, 50}},
           SCase{8, {255, 0, 0}, {63}, {63, 63, 63}},
       }) {
    SCOPED_TRACE(c.bits);
    CDIBBitmap bitmap(c.bits, {3, 4});
    std::unique_ptr<IRGBPixelAccess> pixels(bitmap.CreatePixelAccess());
    ASSERT_TRUE(pixels);
    pixels->SetPixel({2, 1}, c.color);
    const Gdi::SBitmap d = Describe(bitmap.GetHandle());
    // Image row 1 of 4 is memory row 2.
    const auto* row = static_cast<const std::uint8_t*>(d.bits) + 2 * d.widthBytes;
    const std::size_t bytesPerPixel = std::size_t(c.bits / 8);
    // Column 2 starts two pixels into the row; at 16 bits that is bytes 4 and 5.
    EXPECT_EQ(c.bytes, std::vector<std::uint8_t>(row + 2 * bytesPerPixel, row + 3 * bytesPerPixel));
    EXPECT_EQ(c.readBack, pixels->GetPixel({2, 1}));
    // The left neighbour still reads as the zero of a new section, so the write did not spill over
    // or land one column early.
    EXPECT_EQ(CRGBColor(), pixels->GetPixel({1, 1}));
  }
}

TEST(Bitmaps, RowsAreStoredBottomUp) {
  CDIBBitmap bitmap(32, {5, 7});
  std::unique_ptr<IRGBPixelAccess> pixels(bitmap.CreatePixelAccess());
  pixels->SetPixel({0, 0}, {1, 2, 3});
  const auto* words = static_cast<const std::uint32_t*>(bitmap.GetBits());
  // Rows of 32-bit pixels have no padding, so a row is 5 words and image row 0 starts at word 30.
  // The top byte is 0xFF because SetPixel makes the pixel opaque.
  EXPECT_EQ(0xFF010203u, words[6 * 5]); // the first pixel of the last row in memory
  EXPECT_EQ(0u, words[0]);
}

// One-bit pixels are packed eight to a byte, leftmost in the highest bit. Ten pixels take one
// 4-byte row, so image row 1 is bytes 0 to 3 and image row 0 is bytes 4 to 7. Pixel 9 is then the
// second bit of byte 5, mask 0x40.
TEST(Bitmaps, OneBitPixelsGoThroughADeviceContext) {
  CDIBBitmap bitmap(1, {10, 2});
  std::unique_ptr<IRGBPixelAccess> pixels(bitmap.CreatePixelAccess());
  ASSERT_TRUE(dynamic_cast<CSysBitmapPixelAccess*>(pixels.get()));
  pixels->SetPixel({9, 0}, {255, 255, 255});
  pixels->SetPixel({1, 1}, {200, 200, 200}); // nearer white
  EXPECT_EQ(CRGBColor(255, 255, 255), pixels->GetPixel({9, 0}));
  EXPECT_EQ(CRGBColor(0, 0, 0), pixels->GetPixel({8, 0}));
  // The accessor has to go before the surface below is made, as it keeps the bitmap selected in
  // its device context.
  pixels.reset();
  // The surface is gone: the bitmap can be selected elsewhere again.
  const auto* bytes = static_cast<const std::uint8_t*>(bitmap.GetBits());
  EXPECT_EQ(0x00, bytes[4]);
  EXPECT_EQ(0x40, bytes[5]); // image row 0, pixel 9
  EXPECT_EQ(0x40, bytes[0]); // image row 1, pixel 1
  std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
  EXPECT_TRUE(surface);
}

// A size without area creates no bitmap, but the object stays usable: it remembers its depth, and
// a later Resize builds the section from it.
TEST(Bitmaps, WithoutABitmapEverythingIsEmpty) {
  CDIBBitmap bitmap(32, {0, 5});
  EXPECT_EQ(nullptr, bitmap.GetHandle());
  EXPECT_EQ(32, bitmap.GetBitsPerPixel());
  EXPECT_EQ(C2DSize(), bitmap.GetSize());
  EXPECT_EQ(nullptr, bitmap.GetBits());
  EXPECT_EQ(nullptr, bitmap.CreateDrawSurface(nullptr));
  EXPECT_EQ(nullptr, bitmap.CreatePixelAccess());
  // With no bitmap there is nothing to clear, and the call must simply return.
  bitmap.Clear();
  bitmap.Resize({4, 4});
  ASSERT_TRUE(bitmap.GetHandle());
  EXPECT_EQ(C2DSize(4, 4), bitmap.GetSize());
  EXPECT_EQ(32, Describe(bitmap.GetHandle()).bitsPixel);
  // The same size keeps the bitmap; a size below 1 x 1 drops it.
  const Gdi::HBITMAP handle = bitmap.GetHandle();
  bitmap.Resize({4, 4});
  EXPECT_EQ(handle, bitmap.GetHandle());
  bitmap.Resize({4, 0});
  EXPECT_EQ(nullptr, bitmap.GetHandle());
  // An object type of 0 means the handle no longer names an object: Resize deleted the old bitmap
  // and did not merely forget it.
  EXPECT_EQ(0, Gdi::GetObjectType(handle));
  EXPECT_EQ(32, bitmap.GetBitsPerPixel());

  CBitmap plain;
  EXPECT_EQ(0, plain.GetBitsPerPixel());
  // CreateImage returns an object even without a bitmap; only the handle inside it is null. The
  // caller owns that object, hence the unique_ptr.
  EXPECT_EQ(nullptr, std::unique_ptr<ISharedImage>(plain.CreateImage())->GetHandle());
}

// Bitmap, shares and images all count on one handle: the bitmap is 1, two shares make 3, the image
// 4 and its own share 5. Dropping three leaves 2, and the handle is deleted only when the count
// runs out, whichever holder is last.
TEST(Bitmaps, SharesHoldTheBitmapUntilTheLastGoes) {
  auto bitmap = std::make_unique<CDIBBitmap>(24, C2DSize(2, 2));
  const Gdi::HBITMAP handle = bitmap->GetHandle();
  std::unique_ptr<ISharedBitmap> first(bitmap->Share());
  // The cast picks the call on a const object, which must share the same handle and count.
  std::unique_ptr<ISharedBitmap> second(static_cast<const CDIBBitmap&>(*bitmap).Share());
  EXPECT_EQ(3, bitmap->GetShareCount());
  EXPECT_EQ(handle, second->GetHandle());
  EXPECT_FALSE(dynamic_cast<CDIBBitmap*>(first.get()));
  std::unique_ptr<ISharedImage> image(bitmap->CreateImage());
  EXPECT_EQ(4, bitmap->GetShareCount());
  EXPECT_EQ(handle, image->GetHandle());
  EXPECT_EQ(C2DSize(2, 2), image->GetSize());
  EXPECT_EQ(24, image->GetBitsPerPixel());
  std::unique_ptr<ISharedImage> imageShare(image->Share());
  EXPECT_EQ(5, image->GetShareCount());
  first.reset();
  second.reset();
  imageShare.reset();
  EXPECT_EQ(2, bitmap->GetShareCount());
  bitmap.reset();
  EXPECT_EQ(Gdi::kObjBitmap, Gdi::GetObjectType(handle));
  EXPECT_EQ(1, image->GetShareCount());
  image.reset();
  EXPECT_EQ(0, Gdi::GetObjectType(handle));
}

TEST(Bitmaps, SetHandleReplacesTheBitmap) {
  CSharedBitmap bitmap(CreateDIBSectionBitmap({2, 2}, 32));
  const Gdi::HBITMAP old = bitmap.GetHandle();
  std::unique_ptr<ISharedBitmap> share(bitmap.Share());
  // The new handle starts a count of its own at 1, while the earlier share goes on holding the old
  // one.
  bitmap.SetHandle(CreateDIBSectionBitmap({3, 3}, 8));
  EXPECT_EQ(C2DSize(3, 3), bitmap.GetSize());
  EXPECT_EQ(1, bitmap.GetShareCount());
  EXPECT_EQ(old, share->GetHandle()); // the share keeps the old one
  // Releasing the old handle before comparing would delete the very bitmap being set.
  bitmap.SetHandle(bitmap.GetHandle()); // the same handle: kept
  EXPECT_EQ(Gdi::kObjBitmap, Gdi::GetObjectType(bitmap.GetHandle()));
  share.reset();
  EXPECT_EQ(0, Gdi::GetObjectType(old));
}

// After DetachHandle the adapter holds nothing, so its end leaves the bitmap alive and deleting it
// falls to the caller.
TEST(Bitmaps, AnAdapterGivesTheBitmapBack) {
  const Gdi::HBITMAP handle = CreateDIBSectionBitmap({2, 2}, 32);
  {
    CBitmapAdapter adapter(handle);
    EXPECT_EQ(C2DSize(2, 2), adapter.GetSize());
    EXPECT_EQ(handle, adapter.DetachHandle());
    EXPECT_EQ(nullptr, adapter.GetHandle());
  }
  EXPECT_EQ(Gdi::kObjBitmap, Gdi::GetObjectType(handle));
  Gdi::DeleteObject(handle);
}

TEST(Bitmaps, ClearZeroesEveryByteOfTheRows) {
  for (int bits : {32, 24, 16, 8}) {
    CDIBBitmap bitmap(bits, {5, 3}); // odd width: padding in every row but 32 bits
    const Gdi::SBitmap d = Describe(bitmap.GetHandle());
    auto* bytes = static_cast<std::uint8_t*>(d.bits);
    // The size counts the padding too: at 24 bits a row of 5 pixels has 15 bytes of colour but
    // takes 16, so 48 bytes are checked.
    const std::size_t size = std::size_t(d.widthBytes) * 3;
    std::memset(bytes, 0xA5, size);
    bitmap.Clear();
    EXPECT_EQ(std::vector<std::uint8_t>(size, 0), std::vector<std::uint8_t>(bytes, bytes + size)) << bits;
  }
  // One bit: left as it is.
  CDIBBitmap mono(1, {5, 3});
  auto* bytes = static_cast<std::uint8_t*>(mono.GetBits());
  bytes[0] = 0x80;
  mono.Clear();
  EXPECT_EQ(0x80, bytes[0]);
}

TEST(Bitmaps, SurfacesNeedPixelMemoryAndAFreeBitmap) {
  const Gdi::HDC screen = Gdi::GetDC(nullptr);
  CBitmap compatible(Gdi::CreateCompatibleBitmap(screen, 4, 4));
  Gdi::ReleaseDC(nullptr, screen);
  ASSERT_TRUE(compatible.GetHandle());
  EXPECT_EQ(nullptr, compatible.GetBits());
  // A bitmap made compatible with the screen is no section and exposes no pixel memory, so neither
  // a surface nor pixel access can be built on it.
  EXPECT_EQ(nullptr, compatible.CreateDrawSurface(nullptr));
  EXPECT_EQ(nullptr, compatible.CreatePixelAccess());

  CDIBBitmap bitmap(32, {4, 4});
  std::unique_ptr<IDrawSurface> first(bitmap.CreateDrawSurface(nullptr));
  ASSERT_TRUE(first);
  // Selected in the first surface's device context: no second surface.
  EXPECT_EQ(nullptr, bitmap.CreateDrawSurface(first.get()));
  first.reset();
  std::unique_ptr<IDrawSurface> second(bitmap.CreateDrawSurface(nullptr));
  EXPECT_TRUE(second);
}

TEST(Bitmaps, TheSectionOfADeviceContext) {
  const Gdi::HDC dc = Gdi::CreateCompatibleDC(nullptr);
  EXPECT_EQ(nullptr, GetDIBSectionOfDC(dc)); // the stock bitmap has no pixel memory
  EXPECT_EQ(nullptr, CreateBitmapSurface(dc));
  const Gdi::HBITMAP section = CreateDIBSectionBitmap({2, 2}, 16);
  const Gdi::HGDIOBJ previous = Gdi::SelectObject(dc, section);
  EXPECT_EQ(section, GetDIBSectionOfDC(dc));
  // The section is taken out of the device context before either is deleted, because a bitmap that
  // is still selected cannot be deleted.
  Gdi::SelectObject(dc, previous);
  Gdi::DeleteDC(dc);
  Gdi::DeleteObject(section);
  EXPECT_EQ(nullptr, GetDIBSectionOfDC(nullptr));
  EXPECT_EQ(C2DSize(), GetBitmapSize(nullptr));
  EXPECT_EQ(nullptr, CreateDIBSectionBitmap({0, 3}, 32));
  EXPECT_EQ(nullptr, CreateDIBSectionBitmap({3, -1}, 32));
  // Four bits is not among the depths that sections are made for, so a valid size does not help.
  EXPECT_EQ(nullptr, CreateDIBSectionBitmap({3, 3}, 4));
}

TEST(Bitmaps, NewSectionsAreZeroAndIndexedOnesHaveTheirPalettes) {
  const Gdi::HBITMAP grey = CreateDIBSectionBitmap({1, 1}, 8);
  const Gdi::HBITMAP mono = CreateDIBSectionBitmap({1, 1}, 1);
  const Gdi::HDC dc = Gdi::CreateCompatibleDC(nullptr);
  Gdi::SRGBQuad colors[256];
  // The colour table is read through a device context, so each section must be selected first. The
  // stock bitmap returned here is kept to be put back at the end; selecting the second section
  // frees the first.
  const Gdi::HGDIOBJ previous = Gdi::SelectObject(dc, grey);
  ASSERT_EQ(256u, Gdi::GetDIBColorTable(dc, 0, 256, colors));
  for (int i = 0; i < 256; ++i)
    EXPECT_TRUE(colors[i].red == i && colors[i].green == i && colors[i].blue == i) << i;
  Gdi::SelectObject(dc, mono);
  ASSERT_EQ(2u, Gdi::GetDIBColorTable(dc, 0, 2, colors));
  EXPECT_EQ(0, colors[0].red);
  EXPECT_EQ(255, colors[1].red);
  Gdi::SelectObject(dc, previous);
  Gdi::DeleteDC(dc);
  Gdi::DeleteObject(grey);
  Gdi::DeleteObject(mono);
}

// ---- Bitmap files ----

TEST(BitmapFiles, TwentyFourBitsBecomeOpaqueThirtyTwo) {
  CTempDir folder;
  WriteBmp(folder.File("rgb.bmp"), 3, 2, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0});
  // Starts as the opposite of the expected result, so the check passes only if the loader writes
  // the flag.
  bool hasAlpha = true;
  const Gdi::HBITMAP bitmap = LoadBitmapFile(folder.File("rgb.bmp").c_str(), &hasAlpha);
  ASSERT_TRUE(bitmap);
  EXPECT_FALSE(hasAlpha);
  EXPECT_EQ(32, GetBitmapBitsPerPixel(bitmap));
  // Pixels come back in the order they were written, top row first, each with alpha 0xFF added.
  EXPECT_EQ((std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456, 0xFFFFFFFF, 0xFF000000}),
            Pixels32(bitmap));
  Gdi::DeleteObject(bitmap);
}

TEST(BitmapFiles, ThirtyTwoBitsArePremultiplied) {
  CTempDir folder;
  WriteBmp(folder.File("alpha.bmp"), 4, 1, 32, {0x80FF0000, 0xFF00FF00, 0x00FFFFFF, 0x40808080});
  WriteBmp(folder.File("clear.bmp"), 2, 1, 32, {0x00FFFFFF, 0x00123456});
  bool hasAlpha = false;
  const Gdi::HBITMAP bitmap = LoadBitmapFile(folder.File("alpha.bmp").c_str(), &hasAlpha);
  ASSERT_TRUE(bitmap);
  EXPECT_TRUE(hasAlpha);
  // Each channel is scaled by alpha / 255: 0x80 alpha turns 255 into 128, and 0x40 turns 128 into
  // 32, or 0x20. Alpha 0 leaves no colour at all.
  EXPECT_EQ((std::vector<std::uint32_t>{0x80800000, 0xFF00FF00, 0x00000000, 0x40202020}), Pixels32(bitmap));
  Gdi::DeleteObject(bitmap);
  // The flag pointer may be left out. A file whose alpha is zero throughout stays fully
  // transparent and is not taken for an opaque one.
  const Gdi::HBITMAP clear = LoadBitmapFile(folder.File("clear.bmp").c_str());
  ASSERT_TRUE(clear);
  EXPECT_EQ((std::vector<std::uint32_t>{0, 0}), Pixels32(clear));
  Gdi::DeleteObject(clear);
}

TEST(BitmapFiles, NamesThatAreNoFileGiveNothing) {
  CTempDir folder;
  bool hasAlpha = true;
  EXPECT_EQ(nullptr, LoadBitmapFile(nullptr, &hasAlpha));
  EXPECT_EQ(nullptr, LoadBitmapFile("", &hasAlpha));
  EXPECT_EQ(nullptr, LoadBitmapFile(folder.File("missing.bmp").c_str(), &hasAlpha));
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // loaded. It has the right first two letters, but no valid header follows.
  std::ofstream(folder.File("bad.bmp")) << "BM not a bitmap";
  EXPECT_EQ(nullptr, LoadBitmapFile(folder.File("bad.bmp").c_str(), &hasAlpha));
  // None of the failed loads touched the caller's flag.
  EXPECT_TRUE(hasAlpha);
}

// The function takes over a 24-bit handle: it deletes the source and returns a new bitmap, so the
// caller may use only the result. Other depths come back as the same handle, still to be deleted
// once.
TEST(BitmapFiles, ConvertTo32BitChangesOnlyTwentyFourBits) {
  const Gdi::HBITMAP grey = CreateDIBSectionBitmap({2, 2}, 8);
  EXPECT_EQ(grey, ConvertTo32Bit(grey));
  Gdi::DeleteObject(grey);
  const Gdi::HBITMAP rgb = CreateDIBSectionBitmap({2, 2}, 24);
  // The first byte in memory is the blue of the bottom left pixel. In the 2 x 2 result, listed
  // from the top row, that is the third entry, 0xFF00007F.
  static_cast<std::uint8_t*>(Describe(rgb).bits)[0] = 0x7F;
  const Gdi::HBITMAP converted = ConvertTo32Bit(rgb);
  ASSERT_NE(rgb, converted);
  EXPECT_EQ(0, Gdi::GetObjectType(rgb));
  EXPECT_EQ((std::vector<std::uint32_t>{0xFF000000, 0xFF000000, 0xFF00007F, 0xFF000000}), Pixels32(converted));
  Gdi::DeleteObject(converted);
  EXPECT_EQ(nullptr, ConvertTo32Bit(nullptr));
}

} // namespace
