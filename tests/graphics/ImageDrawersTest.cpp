// Image drawers: one image of several, film strips (frame geometry, hit
// tests, redraws), and single images unscaled, tiled and stretched.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "GraphicsTestSupport.h"
#include "ImageSupport.h"
#include "PngFiles.h"
#include "RecordingSurface.h"
#include "TempDir.h"
#include "graphics/ImageDrawers.h"
#include "graphics/ImageFiles.h"
#include "graphics/Region.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;

using CCalls = std::vector<std::string>;

// Counts the redraws of a drawing object.
class CRedrawCounter : public Orrin::Core::TIArgCommand<const C2DRectangle&> {
public:
  // Registers its own address and takes it out again in the destructor, so a counter must go
  // before the graphics it watches. The tests declare it after the drawer, since locals are
  // destroyed in reverse order.
  explicit CRedrawCounter(I2DGraphics& graphics) : m_graphics(graphics) {
    graphics.GetRedrawEventProvider().AddListener(this);
  }
  ~CRedrawCounter() override { m_graphics.GetRedrawEventProvider().RemoveListener(this); }
  void Execute(const C2DRectangle&) override { ++count; }
  int count = 0;

private:
  I2DGraphics& m_graphics;
};

// An image whose pixel (x, y) is 0xFF000000 | y << 8 | x (coordinates below
// 256 read back from the picture).
ISharedImage* CoordinateImage(int width, int height) {
  // Filled row by row from the top, the order MakeImage expects. Pixel (5, 3) becomes 0xFF000305;
  // a coordinate of 266 keeps its low byte, 0x0A. The caller owns the image.
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.push_back(0xFF000000u | std::uint32_t(y & 0xFF) << 8 | std::uint32_t(x & 0xFF));
  return MakeImage(width, height, pixels);
}

// ---- CMultiImageDrawer ----

TEST(MultiImageDrawer, LargestSizesAndFitting) {
  CMultiImageDrawer drawer;
  EXPECT_EQ(C2DSize(0, 0), drawer.GetMaxImageSize());
  const std::unique_ptr<ISharedImage> tall(MakeImage(10, 50, 0xFF000000));
  const std::unique_ptr<ISharedImage> wide(MakeImage(30, 20, 0xFF000000));
  // Entry 1 stays without an image. Width and height are maximised separately: 30 from the wide
  // image and 50 from the tall one, a size that neither image has.
  drawer.GetCatalog().SetCount(3);
  drawer.GetCatalog().SetNormalImage(0, tall.get());
  drawer.GetCatalog().SetNormalImage(2, wide.get());
  EXPECT_EQ(C2DSize(30, 50), drawer.GetMaxImageSize());
  drawer.FitToImages();
  EXPECT_EQ(C2DSize(30, 50), drawer.GetSize());
  drawer.FitToFirstImage();
  EXPECT_EQ(C2DSize(10, 50), drawer.GetSize());
  // Fitting to the first image looks at entry 0 itself, not at the first filled entry: once it is
  // cleared the size is 0 x 0, though entry 2 still holds an image.
  drawer.GetCatalog().ClearImage(0);
  drawer.FitToFirstImage();
  EXPECT_EQ(C2DSize(0, 0), drawer.GetSize());
}

TEST(MultiImageDrawer, DrawsHitsAndRedrawsTheCurrentImage) {
  const std::unique_ptr<ISharedImage> first(CoordinateImage(8, 6));
  const std::unique_ptr<ISharedImage> second(MakeImage(8, 6, 0x80800000));
  CMultiImageDrawer drawer;
  drawer.GetCatalog().SetCount(2);
  drawer.GetCatalog().SetNormalImage(0, first.get());
  drawer.GetCatalog().SetAlphaImage(1, second.get());
  drawer.FitToImages();
  CRecordingSurface surface(8, 6);
  drawer.Draw(surface, nullptr);
  // A region limits the copy and moves source and target alike, so a partial repaint puts a pixel
  // where the full one does.
  const CSimple2DRegion region(C2DRectangle(2, 3, 4, 2));
  drawer.Draw(surface, &region);
  EXPECT_EQ((CCalls{"Copy 0,0 to 0,0 8x6", "Copy 2,3 to 2,3 4x2"}), surface.calls);
  EXPECT_EQ(0xFF000305u, surface.Picture().At(5, 3));
  EXPECT_FALSE(drawer.IsTransparent());
  EXPECT_TRUE(drawer.HitTest({7, 5}));
  EXPECT_FALSE(drawer.HitTest({8, 5}));

  CRedrawCounter redraws(drawer);
  drawer.SetCurrentImage(1);
  // Selecting what is already current must not redraw, hence one redraw for two calls.
  drawer.SetCurrentImage(1);
  EXPECT_EQ(1, redraws.count);
  EXPECT_TRUE(drawer.IsTransparent());
  surface.calls.clear();
  drawer.Draw(surface, nullptr);
  EXPECT_EQ((CCalls{"Blend 0,0 to 0,0 8x6 at 255"}), surface.calls);

  // Beyond the count, or below 0: nothing drawn, nothing hit, transparent.
  for (const int index : {2, 7, -1}) {
    drawer.SetCurrentImage(index);
    surface.calls.clear();
    drawer.Draw(surface, nullptr);
    EXPECT_TRUE(surface.calls.empty()) << index;
    EXPECT_FALSE(drawer.HitTest({0, 0})) << index;
    EXPECT_TRUE(drawer.IsTransparent()) << index;
  }
}

// ---- CMultiFilmStripDrawer ----

// The strip is the drawer's one entry.
void SetStrip(CMultiFilmStripDrawer& drawer, const ISharedImage& strip, int frames, bool vertical) {
  drawer.GetCatalog().SetCount(1);
  drawer.GetCatalog().SetNormalImage(0, &strip);
  drawer.SetFramesCount(frames);
  drawer.SetVertical(vertical);
  // Comes last, as the size follows from the image, the number of frames and the direction set
  // above.
  drawer.UpdateSize();
}

TEST(FilmStrip, FrameGeometry) {
  // A frame's length is the strip's length divided by the count, rounded down, and its offset is
  // the frame number times that length. 400 / 10 = 40 puts frame 3 at 120. 400 / 3 = 133 puts
  // frame 2 at 266 and leaves row 399 unused. Side by side, 300 / 5 = 60 puts frame 4 at x 240.
  const struct {
    const char* name;
    int width, height;
    bool vertical;
    int frames, frame;
    C2DSize size;
    const char* call;
    C2DPoint first; // the strip's pixel at the drawer's (0, 0)
  } cases[] = {
      {"40 x 400, 10 frames", 40, 400, true, 10, 3, {40, 40}, "Copy 0,120 to 0,0 40x40", {0, 120}},
      {"40 x 400, 3 frames", 40, 400, true, 3, 2, {40, 133}, "Copy 0,266 to 0,0 40x133", {0, 266}},
      {"300 x 30 side by side, 5 frames", 300, 30, false, 5, 4, {60, 30}, "Copy 240,0 to 0,0 60x30", {240, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<ISharedImage> strip(CoordinateImage(c.width, c.height));
    CMultiFilmStripDrawer drawer;
    SetStrip(drawer, *strip, c.frames, c.vertical);
    EXPECT_EQ(c.size, drawer.GetSize());
    drawer.SetCurrentFrame(c.frame);
    CRecordingSurface surface(c.size.width, c.size.height);
    drawer.Draw(surface, nullptr);
    EXPECT_EQ((CCalls{c.call}), surface.calls);
    // Each pixel of the frame where it lies in the frame.
    const SPicture picture = surface.Picture();
    const int right = c.size.width - 1, bottom = c.size.height - 1;
    // Two opposite corners fix both shift and extent. Coordinates are masked as in
    // CoordinateImage: in the second case the top row 266 reads back as 10 and the bottom row 266
    // + 132 = 398 as 142.
    EXPECT_EQ(0xFF000000u | std::uint32_t(c.first.y & 0xFF) << 8 | std::uint32_t(c.first.x & 0xFF), picture.At(0, 0));
    EXPECT_EQ(0xFF000000u | std::uint32_t((c.first.y + bottom) & 0xFF) << 8 | std::uint32_t((c.first.x + right) & 0xFF),
              picture.At(right, bottom));
  }
  // The defaults, and a repaint of a part: the same shift.
  CMultiFilmStripDrawer drawer;
  EXPECT_EQ(1, drawer.GetFramesCount());
  EXPECT_TRUE(drawer.IsVertical());
  const std::unique_ptr<ISharedImage> strip(CoordinateImage(40, 400));
  SetStrip(drawer, *strip, 10, true);
  drawer.SetCurrentFrame(3);
  CRecordingSurface surface(40, 40);
  // The frame's offset of 120 is added to the source alone: target row 10 takes strip row 130.
  const CSimple2DRegion region(C2DRectangle(5, 10, 3, 2));
  drawer.Draw(surface, &region);
  EXPECT_EQ((CCalls{"Copy 5,130 to 5,10 3x2"}), surface.calls);
}

TEST(FilmStrip, HitTestsLookAtTheCurrentFrame) {
  // A mask whose row 120 alone is white.
  std::vector<std::uint32_t> mask(40 * 400, 0);
  for (int x = 0; x < 40; ++x)
    mask[120 * 40 + std::size_t(x)] = 0xFFFFFF;
  const std::unique_ptr<ISharedBitmap> maskBitmap(MakeBitmap(24, 40, 400, mask));
  const std::unique_ptr<ISharedImage> strip(MakeImage(40, 400, 0xFF000000));
  CMultiFilmStripDrawer drawer;
  drawer.GetCatalog().SetCount(1);
  drawer.GetCatalog().SetAlphaImage(0, strip.get(), maskBitmap.get());
  drawer.SetFramesCount(10);
  drawer.UpdateSize();
  drawer.SetCurrentFrame(3);
  // Frame 3 starts at row 3 * 40 = 120, so the white row is its row 0, and its row 1 falls on the
  // black row 121.
  EXPECT_TRUE(drawer.HitTest({0, 0}));
  EXPECT_FALSE(drawer.HitTest({0, 1}));
  drawer.SetCurrentFrame(2);
  // Frame 2 starts at row 80. The point is shifted by that offset and looked up in the whole
  // strip's mask, so y = 40 reaches row 120 and hits, although the frame's own last row is 39.
  EXPECT_FALSE(drawer.HitTest({0, 0}));
  EXPECT_TRUE(drawer.HitTest({0, 40}));
  EXPECT_TRUE(drawer.IsTransparent());
}

TEST(FilmStrip, AFramesCountBelowOneCountsAsOne) {
  const std::unique_ptr<ISharedImage> strip(CoordinateImage(20, 30));
  for (const int count : {0, -3}) {
    CMultiFilmStripDrawer drawer;
    SetStrip(drawer, *strip, count, true);
    EXPECT_EQ(1, drawer.GetFramesCount());
    EXPECT_EQ(C2DSize(20, 30), drawer.GetSize());
    // The single frame takes up the whole strip, so frame 1 would start at row 30, just past the
    // end. The frame number is not pulled back into range.
    drawer.SetCurrentFrame(1);
    CRecordingSurface surface(20, 30);
    drawer.Draw(surface, nullptr);
    EXPECT_TRUE(surface.calls.empty()); // frame 1 lies beyond the strip
    EXPECT_FALSE(drawer.HitTest({0, 0}));
  }
}

TEST(FilmStrip, SwitchingStripsRedrawsOnlyForAnotherImage) {
  const std::unique_ptr<ISharedImage> knob(CoordinateImage(10, 100));
  // A second object for the same picture. The redraw depends on the picture and not on the object,
  // the index or the kind of entry, so moving from entry 0 to entry 1 stays quiet even though
  // entry 1 is an alpha image.
  const std::unique_ptr<ISharedImage> share(knob->Share());
  const std::unique_ptr<ISharedImage> other(CoordinateImage(10, 100));
  CMultiFilmStripDrawer drawer;
  drawer.GetCatalog().SetCount(3);
  drawer.GetCatalog().SetNormalImage(0, knob.get());
  drawer.GetCatalog().SetAlphaImage(1, share.get());
  drawer.GetCatalog().SetNormalImage(2, other.get());
  CRedrawCounter redraws(drawer);
  drawer.SetCurrentImage(1); // the same picture
  EXPECT_EQ(0, redraws.count);
  EXPECT_EQ(1, drawer.GetCurrentImage());
  drawer.SetCurrentImage(2);
  EXPECT_EQ(1, redraws.count);
  drawer.SetCurrentImage(2);
  drawer.SetCurrentImage(5); // missing: another picture
  EXPECT_EQ(2, redraws.count);
  // A change of frame redraws even while the current index has no image.
  drawer.SetCurrentFrame(4);
  drawer.SetCurrentFrame(4);
  EXPECT_EQ(3, redraws.count);
  EXPECT_TRUE(drawer.IsTransparent());
}

// ---- CImageGraphics ----

TEST(ImageGraphics, TilesAlignToTheImageFromTheOrigin) {
  const std::unique_ptr<ISharedImage> tile(CoordinateImage(16, 16));
  CImageGraphics graphics;
  graphics.SetNormalImage(tile.get());
  graphics.SetMode(CImageGraphics::kRepeat);
  graphics.SetSize({40, 40});
  CRecordingSurface surface(40, 40);
  // The region spans 8 to 28 on both axes, and the tile edge at 16 splits it in four. Tiles count
  // from the drawer's origin, not from the region's corner, so the first piece starts at (8, 8)
  // inside its tile and is 8 x 8; past the edge the pieces start at 0 and run 12.
  const CSimple2DRegion region(C2DRectangle(8, 8, 20, 20));
  graphics.Draw(surface, &region);
  EXPECT_EQ((CCalls{"Copy 8,8 to 8,8 8x8", "Copy 0,8 to 16,8 12x8", "Copy 8,0 to 8,16 8x12",
                    "Copy 0,0 to 16,16 12x12"}),
            surface.calls);
  // The whole area: each pixel shows the tile's pixel at (x mod 16, y mod 16).
  graphics.Draw(surface, nullptr);
  const SPicture picture = surface.Picture();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(0xFF000000u | std::uint32_t(y % 16) << 8 | std::uint32_t(x % 16), picture.At(x, y)) << x << ", " << y;
  // Hits follow the tile.
  EXPECT_TRUE(graphics.HitTest({39, 39}));
  // Without an image nothing is drawn and nothing hit.
  CImageGraphics empty;
  empty.SetMode(CImageGraphics::kRepeat);
  empty.SetSize({10, 10});
  surface.calls.clear();
  empty.Draw(surface, nullptr);
  EXPECT_TRUE(surface.calls.empty());
  EXPECT_FALSE(empty.HitTest({0, 0}));
  EXPECT_TRUE(empty.IsTransparent());
}

TEST(ImageGraphics, TiledHitTestsUseTheMaskOfTheTile) {
  std::vector<std::uint32_t> mask(16, 0);
  mask[5] = 0xFFFFFF; // (1, 1) of 4 x 4
  const std::unique_ptr<ISharedBitmap> maskBitmap(MakeBitmap(24, 4, 4, mask));
  const std::unique_ptr<ISharedImage> tile(MakeImage(4, 4, 0xFF000000));
  CImageGraphics graphics;
  graphics.SetAlphaImage(tile.get(), maskBitmap.get());
  graphics.SetMode(CImageGraphics::kRepeat);
  graphics.SetSize({20, 20});
  EXPECT_TRUE(graphics.HitTest({1, 1}));
  // Points are reduced by the tile's size before the mask is read: (13, 9) becomes (1, 1), the
  // white pixel, and (12, 9) becomes (0, 1), which is black.
  EXPECT_TRUE(graphics.HitTest({13, 9}));
  EXPECT_FALSE(graphics.HitTest({12, 9}));
  EXPECT_TRUE(graphics.IsTransparent());
}

TEST(ImageGraphics, NormalModeDrawsTheImageAtItsOwnSize) {
  const std::unique_ptr<ISharedImage> image(CoordinateImage(6, 4));
  CImageGraphics graphics;
  EXPECT_TRUE(graphics.IsTransparent());
  EXPECT_EQ(C2DSize(0, 0), graphics.GetImageSize());
  graphics.SetNormalImage(image.get());
  graphics.FitToImage();
  EXPECT_EQ(C2DSize(6, 4), graphics.GetSize());
  EXPECT_FALSE(graphics.IsTransparent());
  // The drawer is now larger than the image, but drawing and hit tests stay with the image's 6 x
  // 4: (6, 3) misses though it lies inside the drawer.
  graphics.SetSize({10, 10});
  CRecordingSurface surface(10, 10);
  graphics.Draw(surface, nullptr);
  EXPECT_EQ((CCalls{"Copy 0,0 to 0,0 6x4"}), surface.calls);
  EXPECT_TRUE(graphics.HitTest({5, 3}));
  EXPECT_FALSE(graphics.HitTest({6, 3}));
  // Unknown modes draw as normal.
  graphics.SetMode(9);
  surface.calls.clear();
  graphics.Draw(surface, nullptr);
  EXPECT_EQ((CCalls{"Copy 0,0 to 0,0 6x4"}), surface.calls);
}

TEST(ImageGraphics, ModesRedrawWhenTheyChange) {
  CImageGraphics graphics;
  graphics.SetSize({4, 4});
  // Attached after SetSize, so whatever sizing may signal stays out of the count. A new drawer is
  // already in kNormal, so setting that mode is no change.
  CRedrawCounter redraws(graphics);
  const std::unique_ptr<ISharedImage> image(CoordinateImage(2, 2));
  graphics.SetNormalImage(image.get()); // the owner redraws
  graphics.SetMode(CImageGraphics::kNormal);
  EXPECT_EQ(0, redraws.count);
  graphics.SetMode(CImageGraphics::kStretch);
  graphics.SetMode(CImageGraphics::kStretch);
  EXPECT_EQ(1, redraws.count);
  EXPECT_EQ(CImageGraphics::kStretch, graphics.GetMode());
}

TEST(ImageGraphics, StretchingRendersOncePerSizeAndImage) {
  // The image goes on reading this bitmap's pixels, so writes through bits change it without the
  // drawer being told. That shows when the drawer renders afresh and when it reuses its picture.
  // Rows of two 32-bit words need no padding, so the four pixels lie in one run.
  CDIBBitmap source(32, {2, 2});
  auto* bits = static_cast<std::uint32_t*>(source.GetBits());
  std::fill_n(bits, 4, 0xFF0000FFu);
  const std::unique_ptr<ISharedImage> image(source.CreateImage());
  CImageGraphics graphics;
  graphics.SetNormalImage(image.get());
  graphics.SetMode(CImageGraphics::kStretch);
  graphics.SetSize({8, 6});
  CRecordingSurface surface(12, 12);
  graphics.Draw(surface, nullptr);
  EXPECT_EQ((CCalls{"Copy bitmap 0,0 to 0,0 8x6"}), surface.calls);
  EXPECT_EQ(0xFF0000FFu, surface.Picture().At(7, 5));
  // The image changes behind the drawer's back: drawing again shows the
  // picture rendered before.
  std::fill_n(bits, 4, 0xFFFF0000u);
  graphics.Draw(surface, nullptr);
  EXPECT_EQ(0xFF0000FFu, surface.Picture().At(4, 3));
  // A new size renders again.
  graphics.SetSize({10, 10});
  graphics.Draw(surface, nullptr);
  EXPECT_EQ(0xFFFF0000u, surface.Picture().At(4, 3));
  EXPECT_EQ(0xFFFF0000u, surface.Picture().At(9, 9));
  // So does a new image; hit tests render too, and hit everywhere.
  std::fill_n(bits, 4, 0xFF00FF00u);
  // The image object is the same as before, yet setting it again drops the rendered picture. The
  // hit test then renders the green bits, so the black written after it does not show in the next
  // draw. The answer ignores the point: (-5, 100) lies outside the 10 x 10 drawer.
  graphics.SetNormalImage(image.get());
  EXPECT_TRUE(graphics.HitTest({-5, 100}));
  std::fill_n(bits, 4, 0xFF000000u);
  graphics.Draw(surface, nullptr);
  EXPECT_EQ(0xFF00FF00u, surface.Picture().At(4, 3));
  // A region reaching beyond the drawer: only its part inside is copied.
  surface.calls.clear();
  // Columns 6 to 16 and rows -2 to 3, cut to the 10 x 10 drawer, leave columns 6 to 10 and rows 0
  // to 3: 4 x 3 at (6, 0).
  const CSimple2DRegion region(C2DRectangle(6, -2, 10, 5));
  graphics.Draw(surface, &region);
  EXPECT_EQ((CCalls{"Copy bitmap 6,0 to 6,0 4x3"}), surface.calls);
}

TEST(ImageGraphics, StretchingToNoSizeDrawsNothing) {
  const std::unique_ptr<ISharedImage> image(CoordinateImage(4, 4));
  CImageGraphics graphics;
  graphics.SetNormalImage(image.get());
  graphics.SetMode(CImageGraphics::kStretch);
  CRecordingSurface surface(4, 4);
  // The scratch of a drawer without width or height has no surface.
  for (const C2DSize size : {C2DSize(0, 0), C2DSize(0, 5), C2DSize(5, 0)}) {
    // One side of 0 is enough to leave nothing to render into. The hit test still answers true, as
    // it does for a stretched image with a size.
    graphics.SetSize(size);
    graphics.Draw(surface, nullptr);
    EXPECT_TRUE(graphics.HitTest({0, 0}));
  }
  EXPECT_TRUE(surface.calls.empty());
  // Once it has a size it renders.
  graphics.SetSize({4, 4});
  graphics.Draw(surface, nullptr);
  EXPECT_EQ((CCalls{"Copy bitmap 0,0 to 0,0 4x4"}), surface.calls);
}

TEST(ImageGraphics, StretchedAlphaImagesAreBlended) {
  // The colour is already multiplied by its alpha: red 0x80 at alpha 0x80. Stretching a uniform
  // image leaves its pixels alike, and the result keeps the alpha instead of turning opaque.
  const std::unique_ptr<ISharedImage> image(MakeImage(2, 2, 0x80800000));
  CImageGraphics graphics;
  graphics.SetAlphaImage(image.get());
  graphics.SetMode(CImageGraphics::kStretch);
  graphics.SetSize({4, 4});
  CRecordingSurface surface(4, 4);
  graphics.Draw(surface, nullptr);
  EXPECT_EQ((CCalls{"Blend bitmap 0,0 to 0,0 4x4 at 255"}), surface.calls);
  EXPECT_EQ(0x80800000u, surface.Picture().At(2, 2));
}

TEST(ImageGraphics, TiledAndStretchedPictures) {
  // A 12 x 12 tile: a ring on a dark ground.
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Doubled distances from the centre at 5.5 keep the sums whole; r is four times the squared
      // radius, so the ring lies between about 3.2 and 5.2 pixels. (5, 1) gives 1 + 81 = 82 and is
      // on it; (5, 5) gives 2 and is ground.
      const int dx = 2 * x - 11, dy = 2 * y - 11, r = dx * dx + dy * dy;
      pixels.push_back(r > 40 && r < 110 ? 0xFFE0A040 : 0xFF202838);
    }
  const std::unique_ptr<ISharedImage> tile(MakeImage(12, 12, pixels));
  CSurfaceBitmap bitmap(32, 100, 40);
  CImageGraphics tiled, stretched;
  tiled.SetNormalImage(tile.get());
  tiled.SetMode(CImageGraphics::kRepeat);
  tiled.SetSize({50, 40});
  stretched.SetNormalImage(tile.get());
  stretched.SetMode(CImageGraphics::kStretch);
  stretched.SetSize({48, 40});
  tiled.Draw(bitmap.Surface(), nullptr);
  // The tiled picture ends at column 50, so a gap of two columns stays, and 52 + 48 fills the
  // bitmap's width of 100.
  bitmap.Surface().OffsetOrigin({52, 0});
  stretched.Draw(bitmap.Surface(), nullptr);
  const SPicture picture = bitmap.Picture32();
  SaveToLook("graphics_tiled_and_stretched", picture);
  EXPECT_EQ("", CompareWithPngGolden("graphics/tiled_and_stretched", picture, 2, 0));
}

// The most memory the process has held, in KiB.
long PeakResidentKiB() {
  rusage usage{};
  // On Linux ru_maxrss is in KiB. It is a high-water mark that does not fall when memory is freed,
  // so the difference of two readings is the growth of the peak between them.
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(ImageGraphics, StretchingAHugePictureSmallTakesMemoryForWhatItDraws) {
  // 8192 x 8192 pixels of one bit with a palette, all of the first colour: a
  // file of a few kilobytes that decodes to 256 MiB.
  SPngDescription described;
  described.width = described.height = 8192;
  described.colorType = PNG_COLOR_TYPE_PALETTE;
  described.depth = 1;
  described.palette = {{255, 128, 0}, {255, 255, 255}};
  // One bit per pixel makes 8192 / 8 = 1024 bytes a row, and zero bits pick palette entry 0.
  described.rows.assign(8192, CBytes(1024, 0));
  const CTempDir folder;
  SaveBytes(folder.File("huge.png"), WritePng(described));
  // The rows take 8192 * 1024 bytes, 8 MiB, and are given up once the file is written, before it
  // is loaded.
  described.rows.clear();
  described.rows.shrink_to_fit();
  const CSharedImage image(LoadPngFileHandle(folder.File("huge.png").c_str()));
  ASSERT_NE(image.GetHandle(), nullptr);

  // Drawn stretched into 32 x 32 pixels, smoothed, as skins stretch images:
  // what it holds besides the picture is a small part of the picture's size.
  CSurfaceBitmap bitmap(32, 32, 32);
  CImageGraphics stretched;
  stretched.SetNormalImage(&image);
  stretched.SetMode(CImageGraphics::kStretch);
  stretched.SetSize({32, 32});
  // Read after the picture is loaded, so that the growth belongs to the draw. The limit of 32 MiB
  // is an eighth of the picture's 8192 * 8192 * 4 bytes.
  const long before = PeakResidentKiB();
  stretched.Draw(bitmap.Surface(), nullptr);
  EXPECT_LT(PeakResidentKiB() - before, 32 * 1024);
  const SPicture picture = bitmap.Picture32();
  // Smoothing mixes pixels of one colour here, so the result must be exactly the palette's (255,
  // 128, 0), right up to the edges.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(picture.At(x, y), 0xFFFF8000u) << x << ", " << y;
}

} // namespace
