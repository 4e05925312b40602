// Image catalogs: entries and their shares, sizes, sameness, transparency,
// drawing, hit tests with and without masks; colour-and-mask combination and
// alpha masks.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "GraphicsTestSupport.h"
#include "ImageSupport.h"
#include "RecordingSurface.h"
#include "graphics/GraphicResources.h"
#include "graphics/ImageCatalog.h"
#include "platform/graphics/Gdi.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;
namespace Gdi = Orrin::Platform;

// Hit testing with no mask set uses the image's rectangle, with the right and bottom edges
// excluded: a 10 x 8 image is hit at (9, 7) but missed at x = 10 or y = 8.
TEST(ImageCatalog, WithoutAMaskTheImageIsHit) {
  CImageCatalog catalog(1);
  const std::unique_ptr<ISharedImage> image(MakeImage(10, 8, 0xFF000000));
  catalog.SetNormalImage(0, image.get());
  const C2DPoint origin(0, 0);
  EXPECT_TRUE(catalog.HitTest(0, {9, 7}, origin));
  EXPECT_TRUE(catalog.HitTest(0, {0, 0}, origin));
  EXPECT_FALSE(catalog.HitTest(0, {10, 0}, origin));
  EXPECT_FALSE(catalog.HitTest(0, {0, 8}, origin));
  EXPECT_FALSE(catalog.HitTest(0, {-1, 0}, origin));
  // The last argument is where the image stands, so the tested point is taken relative to it:
  // (100, 50) with the image at (100, 50) is its corner pixel (0, 0), while (99, 50) falls one
  // column to the left.
  EXPECT_TRUE(catalog.HitTest(0, {100, 50}, {100, 50}));
  EXPECT_FALSE(catalog.HitTest(0, {99, 50}, {100, 50}));
}

// The table pins both the weights and the threshold. It fits (r + 2g + b) / 4 with a hit from 51,
// a fifth of 255: grey 0x33 gives 51 and hits, 0x32 gives 50 and misses. Red or blue alone needs
// 0xCC, as 204 / 4 = 51 while 203 / 4 rounds down to 50.
TEST(ImageCatalog, MasksHitWhereTheirLuminanceIsAboveAFifth) {
  const struct {
    std::uint32_t color;
    bool hit;
  } pixels[] = {{0x333333, true},  {0x323232, false}, {0x00FF00, true},  {0xFF0000, true},
                {0x0000CC, true},  {0x0000CB, false}, {0x000000, false}, {0xFFFFFF, true},
                {0xCB0000, false}, {0xCC0000, true}};
  std::vector<std::uint32_t> row;
  for (const auto& p : pixels)
    row.push_back(p.color);
  const int width = int(row.size());
  const std::unique_ptr<ISharedImage> image(MakeImage(width, 1, 0xFFFFFFFF));
  // Both depths must give the same answers. The colours have a zero top byte, so a test that took
  // a 32-bit mask's alpha into account would fail here.
  for (const int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    const std::unique_ptr<ISharedBitmap> mask(MakeBitmap(depth, width, 1, row));
    CImageCatalog catalog(1);
    catalog.SetAlphaImage(0, image.get(), mask.get());
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(pixels[x].hit, catalog.HitTest(0, {x, 0}, {0, 0})) << std::hex << pixels[x].color;
    // Outside the mask: no hit.
    EXPECT_FALSE(catalog.HitTest(0, {width, 0}, {0, 0}));
    EXPECT_FALSE(catalog.HitTest(0, {0, -1}, {0, 0}));
  }
  // A mask without pixel memory counts as black.
  const std::unique_ptr<ISharedBitmap> hidden(
      new CSharedBitmap(Gdi::CreateCompatibleBitmap(Gdi::GetDC(nullptr), width, 1)));
  CImageCatalog catalog(1);
  // The image is opaque white, so the miss comes from the mask alone: once a mask is set, the
  // image's own pixels do not rescue a hit.
  catalog.SetNormalImage(0, image.get(), hidden.get());
  EXPECT_FALSE(catalog.HitTest(0, {0, 0}, {0, 0}));
}

// The catalog takes shares of its own and leaves the caller's objects with the caller, who still
// has to delete them. The counts include the caller's share: one here plus two entries makes 3 for
// the image, and one plus one makes 2 for the mask.
TEST(ImageCatalog, EntriesHoldTheirOwnShares) {
  const std::unique_ptr<ISharedImage> image(MakeImage(3, 3, 0xFF00FF00));
  const std::unique_ptr<ISharedBitmap> mask(MakeBitmap(32, 3, 3, std::vector<std::uint32_t>(9, 0xFFFFFF)));
  {
    CImageCatalog catalog(2);
    catalog.SetNormalImage(0, image.get(), mask.get());
    catalog.SetAlphaImage(1, image.get());
    EXPECT_EQ(3, image->GetShareCount());
    EXPECT_EQ(2, mask->GetShareCount());
    // The image count stays at 3 because the replaced entry gives its share back as the new one
    // takes its own.
    catalog.SetNormalImage(0, image.get()); // replaces the entry: its mask share goes
    EXPECT_EQ(1, mask->GetShareCount());
    EXPECT_EQ(3, image->GetShareCount());
    catalog.ClearImage(1);
    EXPECT_EQ(2, image->GetShareCount());
    // A null image is a valid argument and leaves the slot empty.
    catalog.SetNormalImage(1, nullptr);
    EXPECT_EQ(nullptr, catalog.GetElement(1));
  }
  // The inner block has ended the catalog by now, and with it entry 0's share; the caller's is the
  // one left.
  EXPECT_EQ(1, image->GetShareCount());
}

TEST(ImageCatalog, MissingEntriesAnswerEmpty) {
  const std::unique_ptr<ISharedImage> image(MakeImage(4, 2, 0xFF000000));
  CImageCatalog catalog(2);
  catalog.SetNormalImage(0, image.get());
  // Beyond the count and below 0: nothing is stored.
  catalog.SetNormalImage(2, image.get());
  catalog.SetAlphaImage(-1, image.get());
  // The lowest int is written as a subtraction because 2147483648 does not fit an int, so it
  // cannot be negated as an int literal.
  catalog.SetNormalImage(-2147483647 - 1, image.get());
  // One share is the caller's and one is entry 0's: the three refused calls took none.
  EXPECT_EQ(2, image->GetShareCount());
  CRecordingSurface surface(8, 8);
  // Index 1 is within the count but never filled; the others lie outside it, out to both ends of
  // int. Empty and out-of-range slots must answer alike, so callers need no range check before
  // asking.
  for (const int index : {1, 2, -1, -2147483647 - 1, 2147483647}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(nullptr, catalog.GetElement(index));
    EXPECT_EQ(C2DSize(0, 0), catalog.GetImageSize(index));
    EXPECT_TRUE(catalog.IsTransparent(index));
    EXPECT_FALSE(catalog.HitTest(index, {0, 0}, {0, 0}));
    EXPECT_FALSE(catalog.IsSameImage(index, 0));
    EXPECT_FALSE(catalog.IsSameImage(0, index));
    catalog.Draw(index, surface, {0, 0, 4, 2}, {0, 0});
  }
  EXPECT_TRUE(surface.calls.empty());
  EXPECT_EQ(C2DSize(4, 2), catalog.GetImageSize(0));
  EXPECT_FALSE(catalog.IsTransparent(0));
  // No entries at all for a count below 1.
  EXPECT_EQ(0, CImageCatalog(-3).GetCount());
}

// Two entries are the same when they show one bitmap, whatever their kind: entry 0 is normal,
// entry 1 an alpha entry over another share. Entry 2 has equal pixels in a bitmap of its own and
// so differs.
TEST(ImageCatalog, SamenessFollowsTheBitmap) {
  const std::unique_ptr<ISharedImage> image(MakeImage(2, 2, 0xFF000000));
  const std::unique_ptr<ISharedImage> share(image->Share());
  const std::unique_ptr<ISharedImage> other(MakeImage(2, 2, 0xFF000000));
  CImageCatalog catalog(4);
  catalog.SetNormalImage(0, image.get());
  catalog.SetAlphaImage(1, share.get());
  catalog.SetNormalImage(2, other.get());
  EXPECT_TRUE(catalog.IsSameImage(0, 0));
  EXPECT_TRUE(catalog.IsSameImage(0, 1));
  EXPECT_FALSE(catalog.IsSameImage(0, 2));
  EXPECT_FALSE(catalog.IsSameImage(0, 3));
  // An empty entry is not even the same as itself, so a true answer implies that there is an
  // image.
  EXPECT_FALSE(catalog.IsSameImage(3, 3));
  // Transparency follows the kind of entry, not the pixels: this image is fully opaque, yet its
  // alpha entry counts as transparent.
  EXPECT_TRUE(catalog.IsTransparent(1));
}

// Normal entries copy and alpha entries blend. The area is left, top, width and height within the
// image, followed by the destination point.
TEST(ImageCatalog, EntriesDrawTheirPartOfTheImage) {
  const std::unique_ptr<ISharedImage> image(MakeImage(4, 3, 0xFF00FF00));
  CImageCatalog catalog(2);
  catalog.SetNormalImage(0, image.get());
  catalog.SetAlphaImage(1, image.get());
  CRecordingSurface surface(10, 10);
  catalog.Draw(0, surface, {1, 1, 2, 1}, {5, 6});
  // Cut to the image; the destination stays.
  catalog.Draw(0, surface, {-2, -1, 10, 10}, {0, 0});
  // The image is 4 x 3, so 5 x 5 from column 2 is cut to 2 x 3.
  catalog.Draw(1, surface, {2, 0, 5, 5}, {7, 7});
  catalog.Draw(0, surface, {4, 0, 5, 5}, {0, 0}); // nothing of the image
  catalog.GetElement(0)->DrawAt(surface, {3, 3});
  auto* alpha = dynamic_cast<const CAlphaImageElement*>(catalog.GetElement(1));
  ASSERT_NE(nullptr, alpha);
  EXPECT_EQ(255, alpha->GetOpacity());
  alpha->DrawAt(surface, {1, 2});
  // Six draws leave five records, since the area starting at column 4 lies wholly outside the
  // image and must not reach the surface.
  EXPECT_EQ((std::vector<std::string>{"Copy 1,1 to 5,6 2x1", "Copy 0,0 to 0,0 4x3", "Blend 2,0 to 7,7 2x3 at 255",
                                      "Copy 0,0 to 3,3 4x3", "Blend 0,0 to 1,2 4x3 at 255"}),
            surface.calls);
}

TEST(DynamicImageCatalog, ShrinksAndGrows) {
  const std::unique_ptr<ISharedImage> image(MakeImage(2, 2, 0xFF000000));
  CDynamicImageCatalog catalog;
  EXPECT_EQ(0, catalog.GetCount());
  catalog.SetCount(3);
  for (int i = 0; i < 3; ++i)
    catalog.SetNormalImage(i, image.get());
  EXPECT_EQ(4, image->GetShareCount());
  // Shrinking releases the entries cut off at once: the count falls from 4 to 2, the caller's
  // share and entry 0's.
  catalog.SetCount(1);
  EXPECT_EQ(2, image->GetShareCount());
  // Slots that come back after shrinking must be empty, not show what they held before.
  catalog.SetCount(3);
  EXPECT_EQ(3, catalog.GetCount());
  EXPECT_NE(nullptr, catalog.GetElement(0));
  EXPECT_EQ(nullptr, catalog.GetElement(1));
  EXPECT_EQ(nullptr, catalog.GetElement(2));
  // Growing past the storage keeps the entries.
  catalog.SetCount(100);
  EXPECT_NE(nullptr, catalog.GetElement(0));
  for (int i = 1; i < 100; ++i)
    ASSERT_EQ(nullptr, catalog.GetElement(i)) << i;
  // A negative count acts as 0 and releases the last entry.
  catalog.SetCount(-5);
  EXPECT_EQ(0, catalog.GetCount());
  EXPECT_EQ(1, image->GetShareCount());
}

// The mask's brightness becomes the alpha and the colour channels are multiplied by it. A white
// mask pixel gives alpha 255 and leaves 0x804020 as it was; pure green gives 510 / 4, rounded down
// to 127 (0x7F).
TEST(ImageConversions, ColourAndMaskMakeOnePremultipliedImage) {
  const std::unique_ptr<ISharedImage> color(MakeImage(3, 1, {0xFFFFFFFF, 0xFF804020, 0xFFFFFFFF}));
  const std::unique_ptr<ISharedImage> mask(MakeImage(3, 1, {0xFF808080, 0xFFFFFFFF, 0xFF00FF00}));
  const std::unique_ptr<ISharedImage> combined(CombineColorAndMask(*color, *mask));
  ASSERT_NE(nullptr, combined);
  EXPECT_EQ(32, combined->GetBitsPerPixel());
  // White under grey 128: alpha 128, channels 128; alpha (0 + 510 + 0) / 4.
  EXPECT_EQ((std::vector<std::uint32_t>{0x80808080, 0xFF804020, 0x7F7F7F7F}), Pixels32(combined->GetHandle()));
}

// Alpha of 128 or more turns white and less turns black, whatever the colour: opaque black gives
// white, and 0x7F just misses.
TEST(ImageConversions, MasksFromAlpha) {
  const struct {
    std::uint32_t pixel;
    bool white;
  } cases[] = {{0xFF000000, true}, {0x00000000, false}, {0x80000000, true}, {0x7F000000, false}, {0xFFFFFFFF, true}};
  std::vector<std::uint32_t> row;
  for (const auto& c : cases)
    row.push_back(c.pixel);
  const std::unique_ptr<ISharedImage> image(MakeImage(int(row.size()), 1, row));
  const std::unique_ptr<ISharedBitmap> mask(CreateMaskFromAlpha(*image));
  ASSERT_NE(nullptr, mask);
  EXPECT_EQ(1, mask->GetBitsPerPixel());
  for (int x = 0; x < int(row.size()); ++x)
    EXPECT_EQ(cases[x].white ? CRGBColor(255, 255, 255) : CRGBColor(0, 0, 0), GetBitmapPixel({x, 0}, *mask)) << x;
  // An image without alpha (24 bits) is opaque: all white.
  const std::unique_ptr<ISharedBitmap> plain(MakeBitmap(24, 2, 2, std::vector<std::uint32_t>(4, 0)));
  const std::unique_ptr<ISharedImage> plainImage(plain->CreateImage());
  const std::unique_ptr<ISharedBitmap> opaque(CreateMaskFromAlpha(*plainImage));
  EXPECT_EQ(CRGBColor(255, 255, 255), GetBitmapPixel({1, 1}, *opaque));
  // Its hits follow the image's opaque pixels.
  CImageCatalog catalog(1);
  catalog.SetAlphaImage(0, image.get(), mask.get());
  EXPECT_TRUE(catalog.HitTest(0, {0, 0}, {0, 0}));
  EXPECT_FALSE(catalog.HitTest(0, {1, 0}, {0, 0}));
}

// A missing bitmap gives an empty result object rather than null, so these results can be used
// without a null check.
TEST(ImageConversions, ImagesWithoutABitmapGiveEmptyResults) {
  const CSharedImage none(static_cast<Gdi::HBITMAP>(nullptr));
  const std::unique_ptr<ISharedImage> image(MakeImage(2, 2, 0xFFFFFFFF));
  const std::unique_ptr<ISharedImage> combined(CombineColorAndMask(none, *image));
  ASSERT_NE(nullptr, combined);
  EXPECT_EQ(C2DSize(0, 0), combined->GetSize());
  // The size comes from the colour image, and a mask without a bitmap acts as black, leaving each
  // pixel zero. The fallback to the plain colour picture belongs to the manager's
  // GetImageWithMask, not to this function.
  const std::unique_ptr<ISharedImage> unmasked(CombineColorAndMask(*image, none));
  EXPECT_EQ((std::vector<std::uint32_t>(4, 0)), Pixels32(unmasked->GetHandle()));
  const std::unique_ptr<ISharedBitmap> mask(CreateMaskFromAlpha(none));
  ASSERT_NE(nullptr, mask);
  EXPECT_EQ(C2DSize(0, 0), mask->GetSize());
  // A bitmap without pixels gives no surface to draw on.
  CBitmap target;
  DrawImageOnBitmap(target, *image, {0, 0});
  const std::unique_ptr<ISharedImage> noImage(target.CreateImage());
  const std::unique_ptr<ISharedBitmap> noMask(ShareImageBitmap(*noImage));
  EXPECT_EQ(nullptr, noMask->GetHandle());
}

// The mask is a further share of the image's bitmap, not a copy: the handle is the same and the
// image's own count rises to 2. Used as a mask, its white pixel hits and its black one misses.
TEST(ImageConversions, ImagesShareTheirBitmapAsMasks) {
  const std::unique_ptr<ISharedImage> image(MakeImage(2, 1, {0xFFFFFFFF, 0xFF000000}));
  const std::unique_ptr<ISharedBitmap> mask(ShareImageBitmap(*image));
  ASSERT_NE(nullptr, mask);
  EXPECT_EQ(image->GetHandle(), mask->GetHandle());
  EXPECT_EQ(2, image->GetShareCount());
  CImageCatalog catalog(1);
  catalog.SetNormalImage(0, image.get(), mask.get());
  EXPECT_TRUE(catalog.HitTest(0, {0, 0}, {0, 0}));
  EXPECT_FALSE(catalog.HitTest(0, {1, 0}, {0, 0}));
}

} // namespace
