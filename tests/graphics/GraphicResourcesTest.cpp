// The picture cache: loading once and sharing, remembered failures, colour
// pictures with masks, alpha masks, black-and-white pictures, purges; and the
// image helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "PngFiles.h"
#include "TempDir.h"
#include "graphics/GraphicResources.h"
#include "graphics/ImageCatalog.h"
#include "platform/graphics/Gdi.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;
namespace Gdi = Orrin::Platform;

template <class T>
using Owned = std::unique_ptr<T>;

class GraphicResources : public testing::Test {
protected:
  // A picture file in the folder: w x h of one colour (0xAARRGGBB).
  std::string Picture(const std::string& name, int width, int height, std::uint32_t color) {
    SaveBytes(m_folder.File(name), WriteRgbaPng(width, height, std::vector<std::uint32_t>(std::size_t(width * height), color)));
    return m_folder.File(name);
  }

  CTempDir m_folder;
  CGraphicResourcesManager m_manager;
};

TEST_F(GraphicResources, APictureIsLoadedOnceAndShared) {
  const std::string path = Picture("a.png", 3, 2, 0x80FF0000);
  bool hasAlpha = false;
  const Owned<ISharedImage> first(m_manager.GetImage(path.c_str(), &hasAlpha));
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(hasAlpha);
  // Gone from the disk: the second request comes from the cache.
  std::remove(path.c_str());
  hasAlpha = false;
  const Owned<ISharedImage> second(m_manager.GetImage(path.c_str(), &hasAlpha));
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(hasAlpha);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->GetHandle(), second->GetHandle());
  EXPECT_EQ(3, first->GetShareCount()); // the cache and the two results
  EXPECT_EQ(C2DSize(3, 2), second->GetSize());
  // Paths compare byte for byte.
  const std::string capitals = m_folder.File("A.png");
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage(capitals.c_str())));
  // No path: null and no alpha.
  hasAlpha = true;
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage("", &hasAlpha)));
  EXPECT_FALSE(hasAlpha);
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage(nullptr)));
}

TEST_F(GraphicResources, AFailureIsRememberedUntilAFullPurge) {
  const std::string path = m_folder.File("late.png");
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage(path.c_str())));
  Picture("late.png", 1, 1, 0xFF00FF00);
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage(path.c_str())));
  m_manager.Purge(false);
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage(path.c_str())));
  m_manager.Purge(true);
  EXPECT_NE(nullptr, Owned<ISharedImage>(m_manager.GetImage(path.c_str())));
}

TEST_F(GraphicResources, APartialPurgeKeepsOnlyThePicturesSomebodyHolds) {
  const Owned<ISharedImage> held(m_manager.GetImage(Picture("held.png", 2, 2, 0xFF0000FF).c_str()));
  const std::string freed = Picture("freed.png", 2, 2, 0xFFFF0000);
  const Gdi::HBITMAP freedBitmap = Owned<ISharedImage>(m_manager.GetImage(freed.c_str()))->GetHandle();
  const Owned<ISharedBitmap> heldMask(m_manager.GetAlphaImage(Picture("alpha.png", 2, 2, 0x80000000).c_str()));
  m_manager.GetImage(m_folder.File("missing.png").c_str());
  EXPECT_EQ(4, m_manager.GetImagesCount());
  EXPECT_EQ(1, m_manager.GetBitmapsCount());
  m_manager.Purge(false);
  // Kept: the held picture, the remembered failure and the held mask (its
  // picture went: nobody held it).
  EXPECT_EQ(2, m_manager.GetImagesCount());
  EXPECT_EQ(1, m_manager.GetBitmapsCount());
  EXPECT_EQ(0, Gdi::GetObjectType(freedBitmap));
  EXPECT_EQ(Gdi::kObjBitmap, Gdi::GetObjectType(held->GetHandle()));
  EXPECT_EQ(2, held->GetShareCount());
  m_manager.Purge(true);
  EXPECT_EQ(0, m_manager.GetImagesCount());
  EXPECT_EQ(0, m_manager.GetBitmapsCount());
  EXPECT_EQ(1, held->GetShareCount());
  // What callers hold outlives the cache.
  EXPECT_EQ(Gdi::kObjBitmap, Gdi::GetObjectType(held->GetHandle()));
  EXPECT_EQ(Gdi::kObjBitmap, Gdi::GetObjectType(heldMask->GetHandle()));
}

TEST_F(GraphicResources, TheManagerFreesEverythingAtItsEnd) {
  const int before = Gdi::GetObjectsCount(0);
  {
    CGraphicResourcesManager manager;
    const std::string color = Picture("c.png", 4, 4, 0xFF808080);
    const std::string mask = Picture("m.png", 4, 4, 0xFFFFFFFF);
    delete manager.GetImageWithMask(color.c_str(), mask.c_str());
    delete manager.GetAlphaImage(Picture("a.png", 4, 4, 0x10101010).c_str());
    delete manager.GetMonochromeImage(color.c_str());
    EXPECT_GT(Gdi::GetObjectsCount(0), before);
  }
  EXPECT_EQ(before, Gdi::GetObjectsCount(0));
}

TEST_F(GraphicResources, ColourPicturesWithMasks) {
  const std::string color = Picture("color.png", 2, 1, 0xFFFFFFFF);
  SaveBytes(m_folder.File("mask.png"), WriteRgbaPng(2, 1, {0xFF808080, 0xFF000000}));
  const std::string mask = m_folder.File("mask.png");
  bool hasAlpha = false;
  const Owned<ISharedImage> combined(m_manager.GetImageWithMask(color.c_str(), mask.c_str(), &hasAlpha));
  ASSERT_NE(nullptr, combined);
  EXPECT_TRUE(hasAlpha);
  EXPECT_EQ(32, combined->GetBitsPerPixel());
  EXPECT_EQ((std::vector<std::uint32_t>{0x80808080, 0x00000000}), Pixels32(combined->GetHandle()));
  // Cached under both paths; the two pictures under their own.
  EXPECT_EQ(3, m_manager.GetImagesCount());
  hasAlpha = false;
  const Owned<ISharedImage> again(m_manager.GetImageWithMask(color.c_str(), mask.c_str(), &hasAlpha));
  EXPECT_EQ(combined->GetHandle(), again->GetHandle());
  EXPECT_TRUE(hasAlpha);
  // The mask file's own picture.
  const Owned<ISharedImage> maskPicture(m_manager.GetMaskImage(mask.c_str()));
  ASSERT_NE(nullptr, maskPicture);
  EXPECT_EQ((std::vector<std::uint32_t>{0xFF808080, 0xFF000000}), Pixels32(maskPicture->GetHandle()));
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetMaskImage("")));
}

TEST_F(GraphicResources, WithoutAMaskTheColourPictureComesAlone) {
  const std::string color = Picture("color.png", 2, 2, 0xFF123456);
  bool hasAlpha = true;
  // An empty mask path: exactly GetImage.
  const Owned<ISharedImage> plain(m_manager.GetImageWithMask(color.c_str(), "", &hasAlpha));
  ASSERT_NE(nullptr, plain);
  EXPECT_FALSE(hasAlpha);
  EXPECT_EQ(1, m_manager.GetImagesCount());
  const Owned<ISharedImage> nullMask(m_manager.GetImageWithMask(color.c_str(), nullptr, &hasAlpha));
  EXPECT_EQ(plain->GetHandle(), nullMask->GetHandle());
  // A mask file that does not exist: the colour picture, nothing cached under
  // the pair (the mask's failure is remembered under its own path).
  hasAlpha = true;
  const std::string missing = m_folder.File("missing.png");
  const Owned<ISharedImage> alone(m_manager.GetImageWithMask(color.c_str(), missing.c_str(), &hasAlpha));
  ASSERT_NE(nullptr, alone);
  EXPECT_EQ(plain->GetHandle(), alone->GetHandle());
  EXPECT_FALSE(hasAlpha);
  EXPECT_EQ(2, m_manager.GetImagesCount());
  bool maskMissing = false;
  const Owned<ISharedImage> combined(
      m_manager.GetCombinedImage(color.c_str(), missing.c_str(), &maskMissing, &hasAlpha));
  EXPECT_TRUE(maskMissing);
  // A colour picture that cannot be loaded: null, and the failure is cached.
  const std::string mask = Picture("mask.png", 2, 2, 0xFFFFFFFF);
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImageWithMask(missing.c_str(), mask.c_str(), &hasAlpha)));
  EXPECT_FALSE(hasAlpha);
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImageWithMask("", mask.c_str(), &hasAlpha)));
}

TEST_F(GraphicResources, AlphaMasks) {
  SaveBytes(m_folder.File("alpha.png"), WriteRgbaPng(3, 1, {0xFF000000, 0x80000000, 0x7F000000}));
  const std::string alpha = m_folder.File("alpha.png");
  const Owned<ISharedBitmap> mask(m_manager.GetAlphaImage(alpha.c_str()));
  ASSERT_NE(nullptr, mask);
  EXPECT_EQ(1, mask->GetBitsPerPixel());
  EXPECT_EQ(CRGBColor(255, 255, 255), GetBitmapPixel({0, 0}, *mask));
  EXPECT_EQ(CRGBColor(255, 255, 255), GetBitmapPixel({1, 0}, *mask));
  EXPECT_EQ(CRGBColor(0, 0, 0), GetBitmapPixel({2, 0}, *mask));
  const Owned<ISharedBitmap> again(m_manager.GetAlphaImage(alpha.c_str()));
  EXPECT_EQ(mask->GetHandle(), again->GetHandle());
  EXPECT_EQ(1, m_manager.GetBitmapsCount());
  // An opaque picture has no alpha mask, and nothing is cached for it.
  EXPECT_EQ(nullptr, Owned<ISharedBitmap>(m_manager.GetAlphaImage(Picture("opaque.png", 2, 2, 0xFFFFFFFF).c_str())));
  EXPECT_EQ(nullptr, Owned<ISharedBitmap>(m_manager.GetAlphaImage(m_folder.File("missing.png").c_str())));
  EXPECT_EQ(nullptr, Owned<ISharedBitmap>(m_manager.GetAlphaImage("")));
  EXPECT_EQ(1, m_manager.GetBitmapsCount());
}

TEST_F(GraphicResources, BlackAndWhitePictures) {
  SaveBytes(m_folder.File("grey.png"), WriteRgbaPng(3, 1, {0xFFFFFFFF, 0xFF202020, 0xFFC0C0C0}));
  const std::string path = m_folder.File("grey.png");
  const Owned<ISharedBitmap> mono(m_manager.GetMonochromeImage(path.c_str()));
  ASSERT_NE(nullptr, mono);
  EXPECT_EQ(1, mono->GetBitsPerPixel());
  EXPECT_EQ(CRGBColor(255, 255, 255), GetBitmapPixel({0, 0}, *mono));
  EXPECT_EQ(CRGBColor(0, 0, 0), GetBitmapPixel({1, 0}, *mono));
  EXPECT_EQ(CRGBColor(255, 255, 255), GetBitmapPixel({2, 0}, *mono));
  EXPECT_EQ(mono->GetHandle(), Owned<ISharedBitmap>(m_manager.GetMonochromeImage(path.c_str()))->GetHandle());
  EXPECT_EQ(nullptr, Owned<ISharedBitmap>(m_manager.GetMonochromeImage(m_folder.File("missing.png").c_str())));
}

// The kinds of entries never meet, whatever the file names are.
TEST_F(GraphicResources, KeysOfDifferentKindsAreKeptApart) {
  const std::string picture = Picture("p.png", 2, 2, 0x80FFFFFF);
  const std::string mask = Picture("m.png", 2, 2, 0xFFFFFFFF);
  // Real files whose paths are the derived entries' keys of the old scheme:
  // path + ":alpha", and colour path + "<+>" + mask path.
  const std::string alphaLike = m_folder.File("p.png:alpha"); // a bitmap file, by its extension
  WriteBmp(alphaLike, 5, 5, 24, std::vector<std::uint32_t>(25, 0));
  const std::string pairPath = picture + "<+>" + mask;
  std::filesystem::create_directories(std::filesystem::path(pairPath).parent_path());
  SaveBytes(pairPath, WriteRgbaPng(7, 7, std::vector<std::uint32_t>(49, 0xFF00FF00)));
  // Alpha mask of p.png, then the black-and-white picture of "p.png:alpha".
  const Owned<ISharedBitmap> alphaMask(m_manager.GetAlphaImage(picture.c_str()));
  const Owned<ISharedBitmap> mono(m_manager.GetMonochromeImage(alphaLike.c_str()));
  ASSERT_NE(nullptr, alphaMask);
  ASSERT_NE(nullptr, mono);
  EXPECT_EQ(C2DSize(2, 2), alphaMask->GetSize());
  EXPECT_EQ(C2DSize(5, 5), mono->GetSize());
  // The black-and-white picture of p.png is not its alpha mask.
  const Owned<ISharedBitmap> monoOfPicture(m_manager.GetMonochromeImage(picture.c_str()));
  EXPECT_NE(alphaMask->GetHandle(), monoOfPicture->GetHandle());
  // The combination of p.png and m.png, then the file at the pair's path.
  const Owned<ISharedImage> combined(m_manager.GetImageWithMask(picture.c_str(), mask.c_str()));
  const Owned<ISharedImage> literal(m_manager.GetImage(pairPath.c_str()));
  ASSERT_NE(nullptr, combined);
  ASSERT_NE(nullptr, literal);
  EXPECT_EQ(C2DSize(2, 2), combined->GetSize());
  EXPECT_EQ(C2DSize(7, 7), literal->GetSize());
}

// Every spelling of a file's path, a link to it and a hard link give the one
// picture, decoded once; so do the pictures made from it. A path once seen
// names its file until its entry is purged: the file written anew under it is
// read only after a purge.
TEST_F(GraphicResources, EverySpellingOfAFileGivesTheOnePicture) {
  const std::string path = Picture("a.png", 3, 2, 0x80FF0000);
  const std::string mask = Picture("m.png", 3, 2, 0xFFFFFFFF);
  const std::string folder = m_folder.File("");
  std::filesystem::create_directory(folder + "sub");
  std::filesystem::create_symlink(path, folder + "link.png");
  std::filesystem::create_hard_link(path, folder + "hard.png");
  const Owned<ISharedImage> first(m_manager.GetImage(path.c_str()));
  ASSERT_NE(nullptr, first);
  for (const std::string& spelling : {folder + "./a.png", folder + "sub/../a.png", folder + "sub/./../a.png",
                                      folder + "link.png", folder + "hard.png"}) {
    SCOPED_TRACE(spelling);
    bool hasAlpha = false;
    const Owned<ISharedImage> again(m_manager.GetImage(spelling.c_str(), &hasAlpha));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(first->GetHandle(), again->GetHandle());
    EXPECT_TRUE(hasAlpha);
  }
  EXPECT_EQ(1, m_manager.GetImagesCount());
  const Owned<ISharedBitmap> alpha(m_manager.GetAlphaImage(path.c_str()));
  EXPECT_EQ(alpha->GetHandle(), Owned<ISharedBitmap>(m_manager.GetAlphaImage((folder + "link.png").c_str()))->GetHandle());
  const Owned<ISharedImage> combined(m_manager.GetImageWithMask(path.c_str(), mask.c_str()));
  const Owned<ISharedImage> again(m_manager.GetImageWithMask((folder + "hard.png").c_str(), (folder + "sub/../m.png").c_str()));
  EXPECT_EQ(combined->GetHandle(), again->GetHandle());
  EXPECT_EQ(1, m_manager.GetBitmapsCount());
  EXPECT_EQ(3, m_manager.GetImagesCount());
  // Written anew under a path seen before: the picture it named then, until
  // nobody holds that one and a purge lets it go.
  const Gdi::HBITMAP old = first->GetHandle();
  std::remove(path.c_str());
  Picture("a.png", 5, 5, 0xFF00FF00);
  EXPECT_EQ(old, Owned<ISharedImage>(m_manager.GetImage(path.c_str()))->GetHandle());
  m_manager.Purge(false);
  EXPECT_EQ(old, Owned<ISharedImage>(m_manager.GetImage(path.c_str()))->GetHandle());
  m_manager.Purge(true);
  EXPECT_EQ(C2DSize(5, 5), Owned<ISharedImage>(m_manager.GetImage(path.c_str()))->GetSize());
}

// A budget counts every picture a call takes once, whatever its spelling:
// files, and the pictures made from them. A picture past it is refused (null,
// the refusal noted with its bytes) before it is decoded, and the refusal is
// not remembered: a budget with room loads it.
TEST_F(GraphicResources, PicturesPastABudgetAreRefusedUndecoded) {
  const std::string small = Picture("small.png", 10, 10, 0x80FF0000); // 400 bytes decoded
  const std::string large = Picture("large.png", 20, 20, 0xFF00FF00); // 1600 bytes
  const std::string mask = Picture("mask.png", 10, 10, 0xFFFFFFFF);
  CPictureBudget budget(1000);
  EXPECT_EQ(std::size_t(256) << 20, CPictureBudget().GetLimit());
  std::string what;
  std::size_t bytes = 0;
  ASSERT_NE(nullptr, Owned<ISharedImage>(m_manager.GetImage(small.c_str(), nullptr, &budget)));
  ASSERT_NE(nullptr, Owned<ISharedImage>(m_manager.GetImage(m_folder.File("./small.png").c_str(), nullptr, &budget)));
  EXPECT_EQ(400u, budget.GetUsed());
  EXPECT_FALSE(budget.TakeRefusal(what, bytes));
  const int entries = m_manager.GetImagesCount();
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage(large.c_str(), nullptr, &budget)));
  EXPECT_EQ(entries, m_manager.GetImagesCount());
  ASSERT_TRUE(budget.TakeRefusal(what, bytes));
  EXPECT_EQ("the picture '" + large + "'", what);
  EXPECT_EQ(1600u, bytes);
  EXPECT_FALSE(budget.TakeRefusal(what, bytes));
  CPictureBudget roomy;
  EXPECT_NE(nullptr, Owned<ISharedImage>(m_manager.GetImage(large.c_str(), nullptr, &roomy)));
  // Cached already: refused all the same.
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage(large.c_str(), nullptr, &budget)));
  EXPECT_TRUE(budget.TakeRefusal(what, bytes));
  // A header of 8192 x 8192 pixels: refused for its 256 MiB, not decoded
  // (decoding it would fail, and that failure would be remembered).
  SaveBytes(m_folder.File("huge.png"), [] {
    std::vector<SChunk> chunks = Chunks(WriteRgbaPng(1, 1, {0}));
    CBytes& header = FindChunk(chunks, "IHDR")->data;
    header[2] = 0x20, header[3] = 0, header[6] = 0x20, header[7] = 0; // 8192 wide and high
    return Assemble(chunks);
  }());
  const std::string huge = m_folder.File("huge.png");
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage(huge.c_str(), nullptr, &budget)));
  EXPECT_TRUE(budget.TakeRefusal(what, bytes));
  EXPECT_EQ(std::size_t(256) << 20, bytes);
  EXPECT_EQ(entries + 1, m_manager.GetImagesCount());
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImage(huge.c_str())));
  EXPECT_EQ(entries + 2, m_manager.GetImagesCount());
  // Made pictures count with their parts: the mask file (400), the
  // combination (400), the 1-bit alpha mask of small.png (40).
  CPictureBudget fresh(1240);
  EXPECT_NE(nullptr, Owned<ISharedImage>(m_manager.GetImageWithMask(small.c_str(), mask.c_str(), nullptr, &fresh)));
  EXPECT_EQ(1200u, fresh.GetUsed());
  EXPECT_NE(nullptr, Owned<ISharedBitmap>(m_manager.GetAlphaImage(small.c_str(), &fresh)));
  EXPECT_EQ(1240u, fresh.GetUsed());
  // A cached combination costs a new budget its parts too, all or nothing.
  CPictureBudget tight(1199);
  EXPECT_EQ(nullptr, Owned<ISharedImage>(m_manager.GetImageWithMask(small.c_str(), mask.c_str(), nullptr, &tight)));
  EXPECT_EQ(0u, tight.GetUsed());
  ASSERT_TRUE(tight.TakeRefusal(what, bytes));
  EXPECT_EQ("the picture '" + small + "' with the mask '" + mask + "'", what);
  EXPECT_EQ(1200u, bytes);
  // Room for the file but not for its 1-bit picture (80 bytes).
  CPictureBudget fileOnly(1679);
  EXPECT_EQ(nullptr, Owned<ISharedBitmap>(m_manager.GetMonochromeImage(large.c_str(), &fileOnly)));
  EXPECT_EQ(1600u, fileOnly.GetUsed());
  ASSERT_TRUE(fileOnly.TakeRefusal(what, bytes));
  EXPECT_EQ("the black-and-white picture of '" + large + "'", what);
  EXPECT_EQ(80u, bytes);
}

TEST(ImageHelpers, PixelsOfBitmaps) {
  CDIBBitmap bitmap(32, {2, 2});
  static_cast<std::uint32_t*>(bitmap.GetBits())[2] = 0xFF102030; // memory row 1: image row 0
  EXPECT_EQ(CRGBColor(0x10, 0x20, 0x30), GetBitmapPixel({0, 0}, bitmap));
  for (const C2DPoint outside : {C2DPoint(-1, 0), C2DPoint(0, -1), C2DPoint(2, 0), C2DPoint(0, 2)})
    EXPECT_EQ(CRGBColor(), GetBitmapPixel(outside, bitmap));
  CBitmap none;
  EXPECT_EQ(CRGBColor(), GetBitmapPixel({0, 0}, none));
}

TEST(ImageHelpers, DrawingImagesOnBitmapsAndSurfaces) {
  CDIBBitmap source(32, {2, 2});
  auto* bits = static_cast<std::uint32_t*>(source.GetBits());
  bits[0] = 0xFF0000FF, bits[1] = 0x80800000, bits[2] = 0xFF00FF00, bits[3] = 0x00000000;
  const Owned<ISharedImage> image(source.CreateImage());
  // Blended onto a bitmap (with the image's alpha) at (1, 1).
  CDIBBitmap target(32, {3, 3});
  std::fill_n(static_cast<std::uint32_t*>(target.GetBits()), 9, 0xFFFFFFFFu);
  DrawImageOnBitmap(target, *image, {1, 1});
  const std::vector<std::uint32_t> drawn = Pixels32(target.GetHandle());
  EXPECT_EQ(0xFFFFFFFFu, drawn[0]);
  EXPECT_EQ(0xFF00FF00u, drawn[4]);
  EXPECT_EQ(0xFFFFFFFFu, drawn[5]);
  EXPECT_EQ(0xFF0000FFu, drawn[7]);
  const std::uint32_t half = drawn[8]; // red at half over white
  EXPECT_EQ(0xFFFFu, half >> 16);
  EXPECT_NEAR(127, int(half >> 8 & 0xFF), 1);
  EXPECT_NEAR(127, int(half & 0xFF), 1);
  // Copied (alpha and all) onto a surface the helper takes over.
  CDIBBitmap copy(32, {2, 2});
  DrawImageToSurface(copy.CreateDrawSurface(nullptr), *image, {0, 0});
  EXPECT_EQ(Pixels32(source.GetHandle()), Pixels32(copy.GetHandle()));
  DrawImageToSurface(nullptr, *image, {0, 0});
  // An area reaching beyond the image: the part inside (its row 1), its
  // corner at the destination.
  CSurfaceBitmap area(32, 3, 2);
  DrawImageArea(*image, area.Surface(), {-1, 1, 5, 5}, {1, 0});
  EXPECT_EQ(Rows({".Br", "..."}), ToText(area.Picture32(), {{'.', 0}, {'B', 0xFF0000FF}, {'r', 0x80800000}}));
  CSurfaceBitmap blended(32, 2, 1);
  blended.Fill32(0xFF000000);
  DrawImageArea(*image, blended.Surface(), {0, 0, 2, 1}, {0, 0}, 255);
  EXPECT_EQ(0xFF00FF00u, blended.Pixel32(0, 0));
  EXPECT_EQ(0xFF000000u, blended.Pixel32(1, 0));
}

} // namespace
