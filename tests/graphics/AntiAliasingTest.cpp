// Anti-aliased lines and points: the weights each pixel receives, on bitmap
// memory and through single-pixel calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "GraphicsTestSupport.h"
#include "graphics/AntiAliasing.h"
#include "graphics/DIBSurface.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;

using TPixels = std::map<std::pair<int, int>, std::uint32_t>;

using F = C2DFloatPoint;

// White blended into black with weight w on 32 bits: the channels go to
// (255 x w) >> 8 and the alpha byte becomes w.
std::uint32_t WhiteOverBlack(int w) {
  const std::uint32_t c = std::uint32_t(255 * w) >> 8;
  return std::uint32_t(w) << 24 | c << 16 | c << 8 | c;
}

// Every pixel of the 32-bit bitmap is the expected one, or untouched.
void ExpectPixels(CSurfaceBitmap& bitmap, const TPixels& expected, std::uint32_t untouched = 0) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const auto found = expected.find({x, y});
      const std::uint32_t want = found == expected.end() ? untouched : found->second;
      EXPECT_EQ(want, bitmap.Pixel32(x, y)) << std::hex << "pixel (" << std::dec << x << ", " << y << ")";
    }
}

// Marks a pixel set to the colour, not blended.
constexpr int kSet = 256;

// The weights of a line or splat as a table: the alpha bytes of the pixels
// that are not 0 (white into black on 32 bits keeps the weight in the alpha),
// kSet for white itself.
std::map<std::pair<int, int>, int> Weights(CSurfaceBitmap& bitmap) {
  std::map<std::pair<int, int>, int> weights;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Pixel32(x, y) == 0xFFFFFFFF)
        weights[{x, y}] = kSet;
      else if (bitmap.Pixel32(x, y) != 0)
        weights[{x, y}] = int(bitmap.Pixel32(x, y) >> 24);
  return weights;
}

struct SLineCase {
  const char* name;
  C2DFloatPoint from, to;
  std::map<std::pair<int, int>, int> weights; // alpha bytes, or kSet
};

TEST(AntiAliasedLines, WeightTables) {
  const std::vector<SLineCase> cases = {
      // Whole rows: the interior is set to the colour, the ends get 127.
      {"horizontal at y 5",
       {2, 5},
       {10, 5},
       {{{2, 5}, 127}, {{3, 5}, kSet}, {{4, 5}, kSet}, {{5, 5}, kSet}, {{6, 5}, kSet}, {{7, 5}, kSet},
        {{8, 5}, kSet}, {{9, 5}, kSet}, {{10, 5}, 127}}},
      // Between two rows: 128 above, 127 below; the ends share their 127.
      {"horizontal at y 5.5",
       {2, 5.5f},
       {10, 5.5f},
       {{{2, 5}, 63}, {{2, 6}, 63}, {{3, 5}, 128}, {{3, 6}, 127}, {{4, 5}, 128}, {{4, 6}, 127}, {{5, 5}, 128},
        {{5, 6}, 127}, {{6, 5}, 128}, {{6, 6}, 127}, {{7, 5}, 128}, {{7, 6}, 127}, {{8, 5}, 128}, {{8, 6}, 127},
        {{9, 5}, 128}, {{9, 6}, 127}, {{10, 5}, 63}, {{10, 6}, 63}}},
      // Steep: the columns take the roles of the rows.
      {"vertical at x 5.25",
       {5.25f, 1},
       {5.25f, 9},
       {{{5, 1}, 95}, {{6, 1}, 31}, {{5, 2}, 192}, {{6, 2}, 63}, {{5, 3}, 192}, {{6, 3}, 63}, {{5, 4}, 192},
        {{6, 4}, 63}, {{5, 5}, 192}, {{6, 5}, 63}, {{5, 6}, 192}, {{6, 6}, 63}, {{5, 7}, 192}, {{6, 7}, 63},
        {{5, 8}, 192}, {{6, 8}, 63}, {{5, 9}, 95}, {{6, 9}, 31}}},
      // Drawn backwards: the same pixels.
      {"vertical backwards",
       {5.25f, 9},
       {5.25f, 1},
       {{{5, 1}, 95}, {{6, 1}, 31}, {{5, 2}, 192}, {{6, 2}, 63}, {{5, 3}, 192}, {{6, 3}, 63}, {{5, 4}, 192},
        {{6, 4}, 63}, {{5, 5}, 192}, {{6, 5}, 63}, {{5, 6}, 192}, {{6, 6}, 63}, {{5, 7}, 192}, {{6, 7}, 63},
        {{5, 8}, 192}, {{6, 8}, 63}, {{5, 9}, 95}, {{6, 9}, 31}}},
      // Nearly horizontal, near a whole row: set, as if horizontal.
      {"nearly horizontal on a row",
       {2, 5.002f},
       {6, 5.003f},
       {{{2, 5}, 127}, {{3, 5}, kSet}, {{4, 5}, kSet}, {{5, 5}, kSet}, {{6, 5}, 127}, {{6, 6}, 0}}},
      // Nearly horizontal between rows: the start's fraction for the whole span.
      {"nearly horizontal between rows",
       {2, 5.3f},
       {6, 5.301f},
       {{{2, 5}, 89}, {{2, 6}, 38}, {{3, 5}, 179}, {{3, 6}, 76}, {{4, 5}, 179}, {{4, 6}, 76}, {{5, 5}, 179},
        {{5, 6}, 76}, {{6, 5}, 89}, {{6, 6}, 38}}},
      // A diagonal: the ends get half, the interior the full weight (blended).
      {"diagonal",
       {2, 2},
       {6, 6},
       {{{2, 2}, 127}, {{3, 3}, 255}, {{4, 4}, 255}, {{5, 5}, 255}, {{6, 6}, 127}}},
  };
  for (const SLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSurfaceBitmap bitmap(32, 16, 12);
    bitmap.Surface().SetColor(kWhite);
    bitmap.Surface().DrawLine(c.from, c.to);
    auto expected = c.weights;
    std::erase_if(expected, [](const auto& entry) { return entry.second == 0; });
    EXPECT_EQ(expected, Weights(bitmap));
    for (const auto& [pixel, weight] : expected) {
      if (weight != kSet) {
        EXPECT_EQ(WhiteOverBlack(weight), bitmap.Pixel32(pixel.first, pixel.second));
      }
    }
  }
}

TEST(AntiAliasedLines, ClippedToTheClipBox) {
  // Wholly outside, on one side: nothing.
  for (const auto& [from, to] : {std::pair{C2DFloatPoint(-9, 2), C2DFloatPoint(-1, 8)},
                                 std::pair{C2DFloatPoint(3, -5), C2DFloatPoint(12, -0.5f)},
                                 std::pair{C2DFloatPoint(17, 1), C2DFloatPoint(30, 11)},
                                 std::pair{C2DFloatPoint(2, 12.5f), C2DFloatPoint(9, 40)}}) {
    CSurfaceBitmap bitmap(32, 16, 12);
    bitmap.Surface().SetColor(kWhite);
    bitmap.Surface().DrawLine(from, to);
    ExpectPixels(bitmap, {});
  }
  // Cut at the right edge: the cut end gets the end weight.
  CSurfaceBitmap bitmap(32, 16, 12);
  bitmap.Surface().SetColor(kWhite);
  bitmap.Surface().DrawLine(F{10, 5}, F{40, 5});
  TPixels expected = {{{10, 5}, WhiteOverBlack(127)}, {{15, 5}, WhiteOverBlack(127)}};
  for (int x = 11; x < 15; ++x)
    expected[{x, 5}] = 0xFFFFFFFF;
  ExpectPixels(bitmap, expected);

  // The clip given to the surface counts, in the origin's coordinates.
  CSurfaceBitmap clipped(32, 16, 12);
  clipped.Surface().SetColor(kWhite);
  clipped.Surface().OffsetOrigin({2, 1});
  clipped.Surface().IntersectClip({0, 0, 6, 8}); // pixels 2 .. 7, 1 .. 8
  clipped.Surface().DrawLine(F{-5, 3}, F{20, 3});  // row 4, cut at columns 2 and 7
  expected = {{{2, 4}, WhiteOverBlack(127)}, {{7, 4}, WhiteOverBlack(127)}};
  for (int x = 3; x < 7; ++x)
    expected[{x, 4}] = 0xFFFFFFFF;
  ExpectPixels(clipped, expected);
}

TEST(AntiAliasedLines, TheSecondPixelOfAnEndStopsAtTheMinorBound) {
  // Flat: the end pixel (9, 9) of a line ending at (8.75, 9) would have its
  // second pixel (weight 10) in row 10, below the last row.
  CSurfaceBitmap flat(32, 16, 10);
  flat.Surface().SetColor(kWhite);
  flat.Surface().DrawLine(F{4, 6}, F{8.75f, 9});
  EXPECT_EQ(WhiteOverBlack(53), flat.Pixel32(9, 9));
  // Steep: the same at the right edge.
  CSurfaceBitmap steep(32, 10, 16);
  steep.Surface().SetColor(kWhite);
  steep.Surface().DrawLine(F{6, 4}, F{9, 8.75f});
  EXPECT_EQ(WhiteOverBlack(53), steep.Pixel32(9, 9));
  // With a narrower clip the bound is the clip's.
  CSurfaceBitmap clipped(32, 16, 16);
  clipped.Surface().SetColor(kWhite);
  clipped.Surface().IntersectClip({0, 0, 16, 10});
  clipped.Surface().DrawLine(F{4, 6}, F{8.75f, 9});
  EXPECT_EQ(WhiteOverBlack(53), clipped.Pixel32(9, 9));
  EXPECT_EQ(0u, clipped.Pixel32(9, 10));
}

TEST(AntiAliasedLines, AnEndNextToTheClipsFirstRowGetsNoWrappedWeight) {
  // The end pixel (10, 0) is found by truncating -0.21: its lower neighbour
  // would get a coverage below 0.
  CSurfaceBitmap bitmap(32, 24, 8);
  bitmap.Surface().SetColor(kWhite);
  bitmap.Surface().DrawLine(F{10.4f, 0}, F{20, 5});
  EXPECT_EQ(WhiteOverBlack(30), bitmap.Pixel32(10, 0));
  EXPECT_EQ(0u, bitmap.Pixel32(10, 1));
  EXPECT_EQ(WhiteOverBlack(176), bitmap.Pixel32(11, 0));
  EXPECT_EQ(WhiteOverBlack(79), bitmap.Pixel32(11, 1));
}

TEST(AntiAliasedLines, EndPixelsBeforeTheClipsFirstRowAreNotWritten) {
  // The end at (10.4, 5) on the clip's first row: its pixel pair is found at
  // rows 4 and 5 (yend 4.79), and row 4 lies outside the clip.
  for (ESurface kind : {ESurface::kOwn, ESurface::kDeviceContext}) {
    CSurfaceBitmap bitmap(32, 24, 12, kind);
    bitmap.Surface().SetColor(kWhite);
    bitmap.Surface().IntersectClip({0, 5, 24, 6});
    bitmap.Surface().DrawLine(F{10.4f, 5}, F{20, 10});
    for (int x = 0; x < 24; ++x)
      EXPECT_EQ(0u, bitmap.Pixel32(x, 4)) << x;
    EXPECT_NE(0u, bitmap.Pixel32(10, 5));
  }
}

// Random lines, polylines and points with random clips and origins, into
// every format: nothing outside the clip changes (and, under the address
// sanitizer, nothing outside the bitmap is touched).
TEST(AntiAliasedDrawing, NothingOutsideTheClipIsWritten) {
  std::mt19937 random(1919);
  std::uniform_real_distribution<float> unit(0, 1);
  const auto coordinate = [&](float size) {
    const float u = unit(random);
    if (u < 0.05f)
      return (unit(random) - 0.5f) * 2e9f;
    if (u < 0.1f)
      return std::floor(unit(random) * size) + (unit(random) < 0.5f ? 0.5f : 0.0f) - 1;
    return (unit(random) * 1.4f - 0.2f) * size;
  };
  for (int bits : {32, 24, 16, 8}) {
    for (int round = 0; round < 40; ++round) {
      const int width = 1 + int(unit(random) * 40), height = 1 + int(unit(random) * 30);
      CSurfaceBitmap bitmap(bits, width, height);
      std::memset(bitmap.Bytes(), 0x5A, std::size_t(bitmap.RowBytes()) * std::size_t(height));
      std::vector<std::uint8_t> before(bitmap.Bytes(), bitmap.Bytes() + std::size_t(bitmap.RowBytes()) * height);
      IDrawSurface& surface = bitmap.Surface();
      const C2DPoint origin(int(unit(random) * 10) - 5, int(unit(random) * 10) - 5);
      const C2DRectangle clip(int(unit(random) * width) - origin.x, int(unit(random) * height) - origin.y,
                              int(unit(random) * width), int(unit(random) * height));
      surface.OffsetOrigin(origin);
      surface.IntersectClip(clip);
      surface.SetColor({255, 255, 255});
      const auto w = float(width), h = float(height);
      for (int i = 0; i < 12; ++i) {
        surface.DrawLine(F{coordinate(w), coordinate(h)}, F{coordinate(w), coordinate(h)});
        surface.DrawPoint(F{coordinate(w), coordinate(h)});
        surface.DrawLine(C2DPoint(int(coordinate(w)), int(coordinate(h))),
                         C2DPoint(int(coordinate(w)), int(coordinate(h))));
      }
      const F curve[] = {{coordinate(w), coordinate(h)}, {coordinate(w), coordinate(h)}, {coordinate(w), coordinate(h)}};
      surface.DrawPolyline(curve, 3);
      // The pixels of the clip, in pixels of the bitmap.
      const int left = std::max(clip.x + origin.x, 0), top = std::max(clip.y + origin.y, 0);
      const int right = std::min(clip.x + origin.x + clip.width, width);
      const int bottom = std::min(clip.y + origin.y + clip.height, height);
      const int bytesPerPixel = bits / 8;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          if (x >= left && x < right && y >= top && y < bottom)
            continue;
          const std::size_t at = std::size_t(height - 1 - y) * std::size_t(bitmap.RowBytes()) +
                                 std::size_t(x) * std::size_t(bytesPerPixel);
          for (int b = 0; b < bytesPerPixel; ++b)
            ASSERT_EQ(before[at + std::size_t(b)], bitmap.Bytes()[at + std::size_t(b)])
                << bits << " bits, round " << round << ", pixel " << x << ", " << y;
        }
    }
  }
}

// The plain way to draw into a format's pixel memory: every pixel tested
// against the clip and blended on its own.
template <class Format>
class CCheckedPixelWriter {
public:
  static constexpr bool kSplatBlendsZeroWeights = true;

  CCheckedPixelWriter(CSurfaceBitmap& bitmap, const CRGBColor& color, const SClipBounds& clip)
      : m_pixels(bitmap.Bytes(), bitmap.Width(), bitmap.Height()), m_value(Format::ValueOf(color)),
        m_clip(clip) {}
  void Set(int x, int y) {
    if (Inside(x, y))
      m_pixels.Set(x, y, m_value);
  }
  void Blend(int x, int y, int weight) {
    if (Inside(x, y))
      m_pixels.Blend(x, y, m_value, weight);
  }

private:
  bool Inside(int x, int y) const {
    return float(x) >= m_clip.left && float(x) <= m_clip.right && float(y) >= m_clip.top &&
           float(y) <= m_clip.bottom;
  }

  Format m_pixels;
  typename Format::Value m_value;
  SClipBounds m_clip;
};

// The kinds of random curve for the test below.
enum class ECurve {
  kSpectrum,
  kNearlyParallel,
  kPixelCentresAndEdges,
  kBesideTheClipsEdges,
  kAcrossTheClip,
  kAnywhere
};

// A curve of n points of the kind, in a bitmap of w x h pixels whose clip has
// an edge at edgeX (a column) and one at edgeY (a row); some of its
// coordinates are not finite.
std::vector<C2DFloatPoint> RandomCurve(std::mt19937& random, ECurve kind, int n, float w, float h,
                                       float edgeX, float edgeY) {
  std::uniform_real_distribution<float> unit(0, 1);
  const auto coin = [&] { return unit(random) < 0.5f; };
  const auto sign = [&] { return coin() ? 1.0f : -1.0f; };
  float x = (unit(random) * 1.2f - 0.1f) * w, y = (unit(random) * 1.2f - 0.1f) * h;
  if (kind == ECurve::kBesideTheClipsEdges)
    (coin() ? x = edgeX : y = edgeY) += (unit(random) - 0.5f) * 6;
  std::vector<C2DFloatPoint> curve;
  for (int i = 0; i < n; ++i) {
    switch (kind) {
    case ECurve::kSpectrum: // one point a column: steep and flat segments
      x += 1;
      y += (unit(random) - 0.5f) * (unit(random) < 0.7f ? 3.0f : 40.0f);
      break;
    case ECurve::kNearlyParallel: // to one axis or the other
      if (coin()) {
        x += 1 + unit(random) * 6;
        y += (unit(random) - 0.5f) * 0.007f;
      } else {
        x += (unit(random) - 0.5f) * 0.007f;
        y += 1 + unit(random) * 6;
      }
      break;
    case ECurve::kPixelCentresAndEdges: // whole and half pixels
      x = std::floor(unit(random) * w) + (coin() ? 0.5f : 0.0f);
      y = std::floor(unit(random) * h) + (coin() ? 0.5f : 0.0f);
      break;
    case ECurve::kBesideTheClipsEdges: // nearly diagonal steps: end pixels next to an edge
      x += sign() * (0.2f + unit(random) * 2);
      y += sign() * (0.2f + unit(random) * 2);
      break;
    case ECurve::kAcrossTheClip: // and at times far beyond it
      x = (unit(random) * 1.6f - 0.3f) * w;
      y = (unit(random) * 1.6f - 0.3f) * h;
      if (unit(random) < 0.1f)
        (coin() ? x : y) = (unit(random) - 0.5f) * 4e9f;
      break;
    case ECurve::kAnywhere:
      x = unit(random) * w;
      y = unit(random) * h;
    }
    C2DFloatPoint point(x, y);
    if (unit(random) < 0.04f)
      (coin() ? point.x : point.y) =
          std::array{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity()}[std::size_t(random() % 3)];
    curve.push_back(point);
  }
  return curve;
}

// The surfaces over pixel memory skip the clip tests of the spans inside the
// clip, blend 32-bit pixels in pairs and draw a polyline's segments inside
// the bounds without clipping them; their polylines and lines still write the
// very pixels that DrawAntiAliasedLine writes segment by segment through the
// plain writer, with the blends in the same order, over pixels of any value.
// Random curves of every kind, random origins and clips (mostly smaller than
// the bitmap), in every format.
TEST(AntiAliasedDrawing, TheSurfaceDrawsLinesAsThePlainWriterDoes) {
  std::mt19937 random(4711);
  std::uniform_real_distribution<float> unit(0, 1);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  int rounds = 0, drawn = 0;
  const auto round = [&]<class Format>(std::type_identity<Format>, int width, int height) {
    CSurfaceBitmap bitmap(Format::kBitsPerPixel, width, height),
        reference(Format::kBitsPerPixel, width, height);
    const std::size_t bytes = std::size_t(bitmap.RowBytes()) * std::size_t(height);
    std::vector<std::uint32_t> background(bytes / 4); // rows of whole words
    for (std::uint32_t& word : background)
      word = std::uint32_t(random());
    std::memcpy(bitmap.Bytes(), background.data(), bytes);
    std::memcpy(reference.Bytes(), background.data(), bytes);
    // The origin and the clip: at times all of the bitmap and beyond.
    const C2DPoint origin(pick(11) - 5, pick(11) - 5);
    C2DRectangle clip(pick(width) - origin.x, pick(height) - origin.y, 1 + pick(width), 1 + pick(height));
    if (pick(4) == 0)
      clip = C2DRectangle(-origin.x - pick(3), -origin.y - pick(3), width + 6, height + 6);
    const CRGBColor color{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
    IDrawSurface& surface = bitmap.Surface();
    surface.OffsetOrigin(origin);
    surface.IntersectClip(clip);
    surface.SetColor(color);
    // The clip in pixels of the bitmap, as the surface takes it.
    const int left = std::max(clip.x + origin.x, 0), top = std::max(clip.y + origin.y, 0);
    const int right = std::min(clip.x + origin.x + clip.width, width) - 1;
    const int bottom = std::min(clip.y + origin.y + clip.height, height) - 1;
    const SClipBounds bounds{float(left), float(top), float(right), float(bottom)};
    CCheckedPixelWriter<Format> plain(reference, color, bounds);
    const auto drawPlain = [&](const F& from, const F& to) {
      const auto ox = float(origin.x), oy = float(origin.y);
      DrawAntiAliasedLine(plain, bounds, from.x + ox, from.y + oy, to.x + ox, to.y + oy);
    };

    const auto kind = ECurve(pick(6));
    const int n = 2 + pick(40);
    const std::vector<F> curve =
        RandomCurve(random, kind, n, float(width), float(height), float((pick(2) ? left : right) - origin.x),
                    float((pick(2) ? top : bottom) - origin.y));
    surface.DrawPolyline(curve.data(), n);
    for (std::size_t i = 0; i + 1 < curve.size(); ++i)
      drawPlain(curve[i], curve[i + 1]);
    const F from = curve[std::size_t(pick(n))], to = curve[std::size_t(pick(n))];
    surface.DrawLine(from, to);
    drawPlain(from, to);

    // The first byte that differs, if any.
    const std::uint8_t* want = reference.Bytes();
    const std::size_t differs = std::size_t(std::mismatch(want, want + bytes, bitmap.Bytes()).first - want);
    ASSERT_EQ(bytes, differs) << Format::kBitsPerPixel << " bits, " << width << " x " << height << ", round "
                              << rounds << ", curve kind " << int(kind) << ": memory byte " << differs;
    ++rounds;
    drawn += std::memcmp(background.data(), bitmap.Bytes(), bytes) != 0;
  };
  for (const auto& [width, height, count] :
       {std::tuple{24, 18, 500}, std::tuple{70, 50, 300}, std::tuple{640, 240, 30}})
    for (int i = 0; i < count && !HasFatalFailure(); ++i) {
      switch (pick(5)) {
      case 0:
        round(std::type_identity<CDIB24BGRIterator>(), width, height);
        break;
      case 1:
        round(std::type_identity<CDIB16BGRIterator>(), width, height);
        break;
      case 2:
        round(std::type_identity<CDIB8MonoIterator>(), width, height);
        break;
      default: // mostly 32 bits, whose pixels blend in pairs
        round(std::type_identity<CDIB32BGRIterator>(), width, height);
      }
    }
  // Most rounds draw something (the others are clipped away).
  if (!HasFatalFailure()) {
    EXPECT_GT(drawn, rounds / 2);
  }
}

TEST(AntiAliasedLines, APolylineBlendsItsInnerVerticesTwice) {
  CSurfaceBitmap bitmap(32, 16, 12);
  bitmap.Surface().SetColor(kWhite);
  const C2DFloatPoint points[] = {{2, 5}, {6, 5}, {10, 5}};
  bitmap.Surface().DrawPolyline(points, 3);
  // 127 twice: 126, then 126 + ((255 - 126) x 127 >> 8) = 189.
  TPixels expected = {{{2, 5}, WhiteOverBlack(127)}, {{6, 5}, 0x7FBDBDBD}, {{10, 5}, WhiteOverBlack(127)}};
  for (int x : {3, 4, 5, 7, 8, 9})
    expected[{x, 5}] = 0xFFFFFFFF;
  ExpectPixels(bitmap, expected);
}

TEST(AntiAliasedLines, CoordinatesThatAreNotFiniteDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float huge = std::numeric_limits<float>::max();
  for (const auto& [from, to] : {
           std::pair{C2DFloatPoint(nan, 5), C2DFloatPoint(10, 5)},
           std::pair{C2DFloatPoint(2, 5), C2DFloatPoint(10, nan)},
           std::pair{C2DFloatPoint(2, inf), C2DFloatPoint(10, 5)},
           std::pair{C2DFloatPoint(2, -inf), C2DFloatPoint(10, 5)}, // a dB curve of silence
           std::pair{C2DFloatPoint(-inf, 5), C2DFloatPoint(inf, 5)},
           std::pair{C2DFloatPoint(nan, nan), C2DFloatPoint(nan, nan)},
       }) {
    for (ESurface kind : {ESurface::kOwn, ESurface::kDeviceContext}) {
      CSurfaceBitmap bitmap(32, 16, 12, kind);
      bitmap.Surface().SetColor(kWhite);
      bitmap.Surface().DrawLine(from, to);
      const C2DFloatPoint points[] = {from, to};
      bitmap.Surface().DrawPolyline(points, 2);
      ExpectPixels(bitmap, {});
    }
  }
  const C2DFloatPoint points[] = {{nan, 5}, {5, nan}, {inf, 5}, {-inf, 5}, {5, inf}, {5, -inf}, {nan, -inf}};
  for (ESurface kind : {ESurface::kOwn, ESurface::kDeviceContext}) {
    CSurfaceBitmap bitmap(32, 16, 12, kind);
    bitmap.Surface().SetColor(kWhite);
    for (const C2DFloatPoint& point : points)
      bitmap.Surface().DrawPoint(point);
    bitmap.Surface().DrawPoints(points, 7);
    ExpectPixels(bitmap, {});
  }
  // Finite but beyond what a float difference holds: drawn only where it
  // crosses the bitmap, or not at all.
  CSurfaceBitmap bitmap(32, 16, 12);
  bitmap.Surface().SetColor(kWhite);
  bitmap.Surface().DrawLine(F{-huge, 5}, F{huge, 5});
  bitmap.Surface().DrawLine(F{-huge, -huge}, F{huge, huge});
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (y != 5) {
        EXPECT_EQ(0u, bitmap.Pixel32(x, y)) << x << ", " << y;
      }
    }
  }
}

TEST(AntiAliasedLines, APolylineLeavesOutOnlyTheSegmentsOfAPointThatIsNotFinite) {
  const float minusInf = -std::numeric_limits<float>::infinity();
  const C2DFloatPoint curve[] = {{1, 2}, {4, 6.5f}, {7, minusInf}, {9, 3}, {12, 8.25f}, {14, 4}};
  for (ESurface kind : {ESurface::kOwn, ESurface::kDeviceContext}) {
    CSurfaceBitmap withGap(32, 16, 12, kind), expected(32, 16, 12, kind);
    withGap.Surface().SetColor(kWhite);
    withGap.Surface().DrawPolyline(curve, 6);
    expected.Surface().SetColor(kWhite);
    expected.Surface().DrawPolyline(curve, 2);
    expected.Surface().DrawPolyline(curve + 3, 3);
    EXPECT_EQ(expected.Picture32().pixels, withGap.Picture32().pixels);
    EXPECT_NE(0u, withGap.Pixel32(2, 3));
    EXPECT_NE(0u, withGap.Pixel32(13, 6));
  }
}

TEST(AntiAliasedLines, FarEndPointsWalkOnlyTheVisiblePart) {
  CSurfaceBitmap bitmap(32, 64, 64);
  bitmap.Surface().SetColor(kWhite);
  for (float far : {1e6f, 1e12f, 1e30f})
    for (const auto& [from, to] : {std::pair{C2DFloatPoint(-far, -far), C2DFloatPoint(far, far)},
                                   std::pair{C2DFloatPoint(-far, 30), C2DFloatPoint(far, 31)},
                                   std::pair{C2DFloatPoint(30, -far), C2DFloatPoint(31.5f, far)},
                                   std::pair{C2DFloatPoint(-far, far), C2DFloatPoint(far, -far * 0.5f)}})
      bitmap.Surface().DrawLine(from, to);
  EXPECT_NE(0u, bitmap.Pixel32(32, 32));
}

TEST(AntiAliasedPoints, SplatWeights) {
  struct SCase {
    C2DFloatPoint point;
    std::map<std::pair<int, int>, int> weights; // written pixels; 0: blended with weight 0
  };
  for (const SCase& c : {
           SCase{{3, 4}, {{{3, 4}, 0}, {{4, 4}, 0}, {{3, 5}, 0}, {{4, 5}, 255}}},
           SCase{{10, 7}, {{{10, 7}, 0}, {{11, 7}, 0}, {{10, 8}, 0}, {{11, 8}, 255}}},
           SCase{{5.5f, 6.5f}, {{{5, 6}, 63}, {{6, 6}, 63}, {{5, 7}, 63}, {{6, 7}, 63}}},
           SCase{{5.25f, 6.75f}, {{{5, 6}, 47}, {{6, 6}, 143}, {{5, 7}, 15}, {{6, 7}, 47}}},
           // The clip's first and last rows and columns are never written.
           SCase{{0.5f, 0.5f}, {{{1, 1}, 63}}},
           SCase{{15, 3}, {}},
           SCase{{13, 11}, {}},
           SCase{{14.5f, 3}, {{{14, 3}, 0}, {{14, 4}, 127}}},
           SCase{{12.5f, 9.5f}, {{{12, 9}, 63}, {{13, 9}, 63}, {{12, 10}, 63}, {{13, 10}, 63}}},
           // Left of the first column: nothing, whatever the fraction.
           SCase{{-0.5f, 5}, {}},
           SCase{{-40, 5}, {}},
       }) {
    SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
    CSurfaceBitmap bitmap(32, 16, 12);
    bitmap.Fill32(0xFF102030);
    bitmap.Surface().SetColor(kWhite);
    bitmap.Surface().DrawPoint(c.point);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        const auto found = c.weights.find({x, y});
        if (found == c.weights.end()) {
          EXPECT_EQ(0xFF102030u, bitmap.Pixel32(x, y)) << x << ", " << y;
          continue;
        }
        // A weight of 0 keeps the colour and sets the alpha to 0.
        const int w = found->second;
        const auto channel = [w](int d) { return std::uint32_t(d + (((255 - d) * w) >> 8)); };
        EXPECT_EQ(std::uint32_t(w) << 24 | channel(0x10) << 16 | channel(0x20) << 8 | channel(0x30),
                  bitmap.Pixel32(x, y))
            << x << ", " << y;
      }
  }
}

TEST(AntiAliasedPoints, WeightOf255BlendsWhiteIntoBlackTo254) {
  CSurfaceBitmap bitmap(32, 8, 8);
  bitmap.Fill32(0xFF000000);
  bitmap.Surface().SetColor(kWhite);
  bitmap.Surface().DrawPoint(F{3, 3});
  EXPECT_EQ(0xFFFEFEFEu, bitmap.Pixel32(4, 4));
}

TEST(AntiAliasedPoints, DrawPointsSplatsEveryPoint) {
  CSurfaceBitmap bitmap(32, 16, 12);
  bitmap.Surface().SetColor(kWhite);
  const C2DFloatPoint points[] = {{2, 2}, {6.5f, 6.5f}, {10, 3}};
  bitmap.Surface().DrawPoints(points, 3);
  const auto weights = Weights(bitmap);
  EXPECT_EQ(255, weights.at({3, 3}));
  EXPECT_EQ(63, weights.at({7, 7}));
  EXPECT_EQ(255, weights.at({11, 4}));
  bitmap.Surface().DrawPoints(points, 0);
  bitmap.Surface().DrawPoints(static_cast<const F*>(nullptr), 3);
  EXPECT_EQ(weights, Weights(bitmap));
}

// Single-pixel calls against pixel memory: the same pixels and colours.
// Through the calls a splat leaves its weight-0 pixels alone, and every
// pixel written is opaque; in 32-bit memory a blend leaves its weight in the
// alpha byte and a splat's weight-0 pixels get alpha 0.
TEST(AntiAliasedDrawing, PixelCallsAndPixelMemoryAgree) {
  std::mt19937 random(19);
  std::uniform_real_distribution<float> x(-8, 72), y(-8, 56);
  CSurfaceBitmap memory(24, 64, 48), calls(24, 64, 48, ESurface::kDeviceContext);
  for (CSurfaceBitmap* bitmap : {&memory, &calls}) {
    bitmap->Surface().SetBackgroundColor({30, 60, 90});
    bitmap->Surface().FillRectangle({0, 0, 64, 48});
  }
  for (int i = 0; i < 60; ++i) {
    const C2DFloatPoint from(x(random), y(random)), to(x(random), y(random));
    const CRGBColor color{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
    for (CSurfaceBitmap* bitmap : {&memory, &calls}) {
      bitmap->Surface().SetColor(color);
      bitmap->Surface().DrawLine(from, to);
      bitmap->Surface().DrawPoint(from);
    }
  }
  for (int row = 0; row < 48; ++row)
    for (int column = 0; column < 64; ++column)
      ASSERT_EQ(memory.Pixel24(column, row), calls.Pixel24(column, row)) << column << ", " << row;

  CSurfaceBitmap memory32(32, 16, 12), calls32(32, 16, 12, ESurface::kDeviceContext);
  for (CSurfaceBitmap* bitmap : {&memory32, &calls32}) {
    bitmap->Fill32(0xFF102030);
    bitmap->Surface().SetColor(kWhite);
    bitmap->Surface().DrawPoint(F{3, 4});
    bitmap->Surface().DrawLine(F{2, 8}, F{10, 8});
  }
  EXPECT_EQ(0x00102030u, memory32.Pixel32(3, 4));
  EXPECT_EQ(0xFF102030u, calls32.Pixel32(3, 4));
  EXPECT_EQ(0x7F868E96u, memory32.Pixel32(2, 8));
  EXPECT_EQ(0xFF868E96u, calls32.Pixel32(2, 8));
  EXPECT_EQ(0xFFFFFFFFu, memory32.Pixel32(5, 8));
  EXPECT_EQ(0xFFFFFFFFu, calls32.Pixel32(5, 8));
}

TEST(AntiAliasedDrawing, ThroughPixelCallsTheClipBoxLimitsTheDrawing) {
  CSurfaceBitmap bitmap(32, 16, 12, ESurface::kDeviceContext);
  bitmap.Surface().SetColor(kWhite);
  bitmap.Surface().IntersectClip({2, 2, 8, 6}); // pixels 2 .. 9, 2 .. 7
  bitmap.Surface().DrawLine(F{-4, 4}, F{30, 4});
  bitmap.Surface().DrawLine(F{12, 0}, F{15, 11}); // outside
  bitmap.Surface().DrawPoint(F{10, 10});         // outside
  bitmap.Surface().DrawPoint(F{4, 5});           // lands on (5, 6)
  TPixels expected = {{{2, 4}, 0xFF7E7E7E}, {{9, 4}, 0xFF7E7E7E}, {{5, 6}, 0xFFFEFEFE}};
  for (int x = 3; x < 9; ++x)
    expected[{x, 4}] = 0xFFFFFFFF;
  ExpectPixels(bitmap, expected);
}

} // namespace
