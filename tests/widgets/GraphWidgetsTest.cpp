// The graph widgets: curve sampling and drawing (lines, bars, plain and
// anti-aliased, undefined and infinite values), hit tests, grid lines and
// ruler labels on linear and logarithmic axes, XY plots, colour scales and
// surface colour maps, and golden pictures of a spectrum view and of the
// other graphs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GraphTestSupport.h"
#include "WidgetsTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "math/Combinators.h"
#include "math/LUTFunctions.h"
#include "math/SweptCurvesFunction.h"
#include "support/EventCounter.h"
#include "widgets/ColorMaps.h"
#include "widgets/CurveGraphics.h"
#include "widgets/GridGraphics.h"
#include "widgets/RulerGraphics.h"
#include "widgets/XYCurvesGraphics.h"
#include "support/FloatValues.h"

namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::CConstCaptureSurface;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::Graphics::C2DPoint;
using Orrin::Graphics::CRGBColor;
using OrrinTest::CEventCounter;
using OrrinTest::CLambdaCurve;
using OrrinTest::CLambdaSurface;
using OrrinTest::CPictureBitmap;
using OrrinTest::CRecordingGraphSurface;
using OrrinTest::Describe;
using OrrinTest::kContinuous;

using TCalls = std::vector<std::string>;
using OrrinTest::kNaN;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Counts the redraw requests of a drawing object while it lives.
class CRedrawCounter : public Orrin::Core::TIArgCommand<const Orrin::Graphics::C2DRectangle&> {
public:
  explicit CRedrawCounter(Orrin::Graphics::I2DGraphics& graphics) : m_graphics(graphics) {
    graphics.GetRedrawEventProvider().AddListener(this);
  }
  ~CRedrawCounter() override { m_graphics.GetRedrawEventProvider().RemoveListener(this); }
  void Execute(const Orrin::Graphics::C2DRectangle&) override { ++count; }
  int count = 0;

private:
  Orrin::Graphics::I2DGraphics& m_graphics;
};

// A curve with x and y from 0 to 1 (defaults at 0) and a function of x.
void MakeCurve(CCaptureCurve& curve, float (*f)(float)) {
  Describe(curve.GetInfo().GetXInfo(), kContinuous, 0, 1);
  Describe(curve.GetInfo().GetYInfo(), kContinuous, 0, 1);
  curve.SetValue(CLambdaCurve(f));
}

float Identity(float x) { return x; }

// The x coordinates of a recorded polyline.
std::vector<int> PolylineXs(const std::string& call) {
  std::vector<int> xs;
  std::size_t at = call.find(':');
  while ((at = call.find(' ', at)) != std::string::npos) {
    ++at;
    xs.push_back(std::stoi(call.substr(at)));
  }
  return xs;
}

// ---- curve view ----

struct SSampling {
  const char* name;
  int width;
  float rate;
  int positions; // 0: continuous
  int expectedCount;
  int lastX;
  int beforeLastX;
};

class CurveSamplingTest : public testing::TestWithParam<SSampling> {};

TEST_P(CurveSamplingTest, SamplesSpanTheViewAndAContinuousLineReachesTheEdge) {
  const SSampling& c = GetParam();
  CCaptureCurve curve;
  MakeCurve(curve, Identity);
  CGUICurveViewer viewer(curve);
  if (c.positions > 0)
    viewer.GetBinding().GetXConfig().SetPositionsCount(c.positions);
  CCurveGraphics& graphics = viewer.GetCurveGraphics();
  graphics.SetSampleRate(c.rate);
  graphics.SetSize({c.width, 100});
  CRecordingGraphSurface surface(c.width > 0 ? c.width : 1, 100);
  graphics.Draw(surface, nullptr);
  const TCalls lines = surface.Only("poly");
  if (c.expectedCount == 0) {
    EXPECT_TRUE(surface.calls.empty()) << surface.calls.front();
    return;
  }
  ASSERT_EQ(1u, lines.size());
  const std::vector<int> xs = PolylineXs(lines[0]);
  ASSERT_EQ(std::size_t(c.expectedCount), xs.size());
  EXPECT_EQ(0, xs.front());
  EXPECT_EQ(c.lastX, xs[xs.size() - 1]);
  EXPECT_EQ(c.beforeLastX, xs[xs.size() - 2]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveSamplingTest,
    testing::Values(SSampling{"ContinuousRateOne", 300, 1.0f, 0, 300, 299, 298},
                    // 150 samples two pixels apart and the closing point at the edge.
                    SSampling{"ContinuousRateHalf", 300, 0.5f, 0, 151, 299, 298},
                    SSampling{"FivePositions", 101, 1.0f, 5, 5, 100, 75},
                    SSampling{"OnePosition", 101, 1.0f, 1, 0, 0, 0}, SSampling{"RateZero", 300, 0.0f, 0, 0, 0, 0},
                    // A position is pixel / (length - 1): one pixel has none.
                    SSampling{"OnePixelWide", 1, 1.0f, 0, 0, 0, 0}, SSampling{"NoWidth", 0, 1.0f, 0, 0, 0, 0},
                    // A huge rate is held to a few samples a pixel, none beyond the last.
                    SSampling{"HugeRate", 10, 1e30f, 0, 73, 9, 9}),
    [](const testing::TestParamInfo<SSampling>& info) { return std::string(info.param.name); });

TEST(CurveView, FivePositionsFallOnTheirPixels) {
  CCaptureCurve curve;
  MakeCurve(curve, Identity);
  CGUICurveViewer viewer(curve);
  viewer.GetBinding().GetXConfig().SetPositionsCount(5);
  viewer.GetCurveGraphics().SetSize({101, 101});
  CRecordingGraphSurface surface(101, 101);
  viewer.GetCurveGraphics().Draw(surface, nullptr);
  EXPECT_EQ(TCalls{"poly 5: 0,100 25,75 50,50 75,25 100,0"}, surface.calls);
}

TEST(CurveView, AVerticalViewSamplesDownwardWithValuesToTheRight) {
  CCaptureCurve curve;
  MakeCurve(curve, Identity);
  CGUICurveViewer viewer(curve);
  viewer.GetBinding().SetVertical(true);
  viewer.GetBinding().GetXConfig().SetPositionsCount(3);
  viewer.GetCurveGraphics().SetSize({11, 21});
  CRecordingGraphSurface surface(11, 21);
  viewer.GetCurveGraphics().Draw(surface, nullptr);
  EXPECT_EQ(TCalls{"poly 3: 0,0 5,10 10,20"}, surface.calls);
}

// Silence in decibels is minus infinity, and a broken analysis may give NaN:
// an undefined sample breaks the line, an infinite one is drawn far outside.
float Holes(float x) {
  if (x > 0.35f && x < 0.55f)
    return kNaN;
  if (x > 0.75f && x < 0.85f)
    return kInf;
  if (x > 0.95f)
    return -1e30f;
  return x;
}

TEST(CurveView, UndefinedSamplesBreakTheLineAndHugeOnesAreHeldToABand) {
  CCaptureCurve curve;
  MakeCurve(curve, Holes);
  CGUICurveViewer viewer(curve);
  CCurveGraphics& graphics = viewer.GetCurveGraphics();
  graphics.SetSize({11, 11});
  CRecordingGraphSurface plain(11, 11);
  graphics.Draw(plain, nullptr);
  EXPECT_EQ((TCalls{"poly 4: 0,10 1,9 2,8 3,7", "poly 5: 6,4 7,3 8,-16777206 9,1 10,16777226"}), plain.calls);

  graphics.SetAntiAlias(true);
  CRecordingGraphSurface smooth(11, 11);
  graphics.Draw(smooth, nullptr);
  EXPECT_EQ((TCalls{"poly 4: 0.0,10.0 1.0,9.0 2.0,8.0 3.0,7.0",
                    "poly 5: 6.0,4.0 7.0,3.0 8.0,-16777206.0 9.0,1.0 10.0,16777226.0"}),
            smooth.calls);
  // Hit tests neither convert the undefined value nor hit it.
  EXPECT_FALSE(graphics.HitTest(C2DPoint(4, 5)));
  EXPECT_FALSE(graphics.HitTest(C2DPoint(8, 5)));
  EXPECT_TRUE(graphics.HitTest(C2DPoint(2, 8)));
}

TEST(CurveView, ASingleDefinedSampleBetweenHolesIsADot) {
  CCaptureCurve curve;
  MakeCurve(curve, [](float x) { return std::fabs(x - 0.5f) < 0.01f ? 0.5f : kNaN; });
  CGUICurveViewer viewer(curve);
  viewer.GetCurveGraphics().SetSize({11, 11});
  CRecordingGraphSurface surface(11, 11);
  viewer.GetCurveGraphics().Draw(surface, nullptr);
  EXPECT_EQ(TCalls{"point 5,5"}, surface.calls);
}

TEST(CurveView, BarsStandOnTheDefaultValueAndAValueOnItIsAPoint) {
  CCaptureCurve curve;
  MakeCurve(curve, Identity);
  curve.GetInfo().GetYInfo().SetDefault(0.5f);
  CGUICurveViewer viewer(curve);
  CCurveGraphics& graphics = viewer.GetCurveGraphics();
  graphics.SetGraphStyle(1);
  viewer.GetBinding().GetXConfig().SetPositionsCount(3);
  graphics.SetSize({11, 11});
  CRecordingGraphSurface plain(11, 11);
  graphics.Draw(plain, nullptr);
  EXPECT_EQ((TCalls{"line 0,5 0,10", "point 5,5", "line 10,5 10,0"}), plain.calls);
  graphics.SetAntiAlias(true);
  CRecordingGraphSurface smooth(11, 11);
  graphics.Draw(smooth, nullptr);
  EXPECT_EQ((TCalls{"line 0.0,5.0 0.0,10.0", "point 5.0,5.0", "line 10.0,5.0 10.0,0.0"}), smooth.calls);
  // Above the baseline a bar is hit below its top; below it, above its end.
  EXPECT_TRUE(graphics.HitTest(C2DPoint(10, 3)));
  EXPECT_FALSE(graphics.HitTest(C2DPoint(3, 3)));
  EXPECT_TRUE(graphics.HitTest(C2DPoint(1, 7)));
}

TEST(CurveView, ALineIsHitFromTwoRowsAboveToOneBelow) {
  CCaptureCurve curve;
  MakeCurve(curve, Identity);
  CGUICurveViewer viewer(curve);
  CCurveGraphics& graphics = viewer.GetCurveGraphics();
  graphics.SetSize({101, 101});
  std::string hits;
  for (int y = 46; y <= 53; ++y)
    hits += graphics.HitTest(C2DPoint(50, y)) ? '#' : '.';
  EXPECT_EQ("..####..", hits);
  graphics.SetSize({1, 101});
  EXPECT_FALSE(graphics.HitTest(C2DPoint(0, 50)));
  graphics.SetSize({101, 1});
  EXPECT_FALSE(graphics.HitTest(C2DPoint(50, 0)));
}

TEST(CurveView, SettersRedrawOnlyOnChangeAndZoomGivesExtraPixels) {
  CCaptureCurve curve;
  MakeCurve(curve, Identity);
  CGUICurveViewer viewer(curve);
  CCurveGraphics& graphics = viewer.GetCurveGraphics();
  graphics.SetSize({300, 100});
  CEventCounter extra(graphics.GetExtraPixelsChangedEventProvider());
  CRedrawCounter counter(graphics);
  const int& redraws = counter.count;
  graphics.SetColor({0, 0, 0});
  graphics.SetPenStyle(0);
  graphics.SetGraphStyle(0);
  graphics.SetSampleRate(1.0f);
  graphics.SetAntiAlias(false);
  graphics.SetSampleRate(kNaN);
  graphics.SetSampleRate(kInf);
  EXPECT_EQ(0, redraws);
  EXPECT_EQ(1.0f, graphics.GetSampleRate());
  graphics.SetColor({1, 0, 0});
  graphics.SetSampleRate(0.5f);
  EXPECT_EQ(2, redraws);
  EXPECT_EQ(0.0f, graphics.GetXExtraPixels());
  viewer.GetBinding().GetXConfig().SetZoom(1.5f);
  EXPECT_FLOAT_EQ(150.0f, graphics.GetXExtraPixels());
  EXPECT_GE(extra.GetCount(), 1);
}

TEST(CurveView, ASurfaceWithoutPixelsGetsTheSamePicture) {
  CCaptureCurve curve;
  MakeCurve(curve, [](float x) { return 0.5f + 0.4f * std::sin(6.0f * x); });
  CGUICurveViewer viewer(curve);
  CCurveGraphics& graphics = viewer.GetCurveGraphics();
  graphics.SetColor({255, 255, 255});
  for (bool antiAlias : {false, true}) {
    graphics.SetAntiAlias(antiAlias);
    CPictureBitmap direct(40, 30, 0xFF000000);
    direct.Draw(graphics, 0, 0, 40, 30);
    CRecordingGraphSurface window(40, 30, false);
    graphics.Draw(window, nullptr);
    EXPECT_TRUE(window.Only("poly").empty()); // drawn offscreen, then blended
    const OrrinTest::SPicture expected = direct.Picture();
    const OrrinTest::SPicture drawn = OrrinTest::CaptureDC(window.GetDC(), 40, 30);
    int lit = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const int a = int(expected.At(x, y) & 0xFF);
        const int b = int(drawn.At(x, y) & 0xFF);
        EXPECT_NEAR(a, b, 2) << x << "," << y << " anti-aliased " << antiAlias;
        lit += a > 0;
      }
    EXPECT_GT(lit, 40);
  }
}

// ---- grid ----

// The lines of a grid as "x12 G": vertical at x or horizontal ("y") at a
// row, with the pen: R main, G subdivision, B origin.
TCalls GridLines(CGridGraphics& grid, int width, int height) {
  grid.SetColor({255, 0, 0});
  grid.SetSubdivColor({0, 255, 0});
  grid.SetOriginColor({0, 0, 255});
  grid.SetSize({width, height});
  struct CSurface : CRecordingGraphSurface {
    using CRecordingGraphSurface::CRecordingGraphSurface;
    TCalls lines;
    void DrawLine(const C2DPoint& a, const C2DPoint& b) override {
      const char pen = color_.r ? 'R' : color_.g ? 'G' : 'B';
      lines.push_back(a.x == b.x ? "x" + std::to_string(a.x) + " " + pen : "y" + std::to_string(a.y) + " " + pen);
    }
  } surface(width > 0 ? width : 1, height > 0 ? height : 1);
  grid.Draw(surface, nullptr);
  return surface.lines;
}

TEST(Grid, LinesFromTheOriginWithSubdivisions) {
  CParamInfo x("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CParamInfo y("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CGUIGrid grid(x, y);
  grid.GetXConfig().SetPositionsCount(5);
  grid.GetYConfig().SetPositionsCount(2);
  grid.GetGridGraphics().SetXSubdivCount(1);
  EXPECT_EQ((TCalls{"x12 G", "x25 R", "x37 G", "x50 R", "x62 G", "x75 R", "x87 G", "x100 R", "y49 B", "y0 R",
                    "x0 B"}),
            GridLines(grid.GetGridGraphics(), 101, 50));
}

TEST(Grid, AnOriginInTheMiddleWalksBothWays) {
  CParamInfo x("", 0, kContinuous, 1, 0.5f, nullptr, nullptr);
  CParamInfo y("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CGUIGrid grid(x, y);
  grid.GetXConfig().SetPositionsCount(5);
  grid.GetYConfig().SetPositionsCount(3);
  grid.GetGridGraphics().SetYSubdivCount(1);
  // y: origin at the bottom row, then upward 25 (subdivision 37) and 0
  // (subdivision 12); the tail above the top lies outside.
  EXPECT_EQ((TCalls{"x75 R", "x100 R", "x25 R", "x0 R", "y49 B", "y36 G", "y24 R", "y12 G", "y0 R", "x50 B"}),
            GridLines(grid.GetGridGraphics(), 101, 50));
}

TEST(Grid, ALogarithmicAxisPutsItsDecadesEvenly) {
  CParamInfo x("", 20, kContinuous, 20000, 20, "Hz", nullptr);
  CParamInfo y("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CGUIGrid grid(x, y);
  grid.GetXConfig().SetLogScale(true);
  grid.GetXConfig().SetPositionsCount(4);
  grid.GetYConfig().SetPositionsCount(2);
  EXPECT_EQ((TCalls{"x100 R", "x200 R", "x300 R", "y9 B", "y0 R", "x0 B"}), GridLines(grid.GetGridGraphics(), 301, 10));
  EXPECT_NEAR(200.0f, grid.GetXConfig().PositionToValue(1.0f / 3.0f), 0.05f);
}

// Zoomed by 1.25, an axis of five positions shows 4.2 of them: its lines
// stay on the values 1, 2 and 3, a fractional step apart (3.2 steps over
// the width), not on a whole number of steps.
TEST(Grid, AZoomedAxisKeepsItsLinesOnTheirValues) {
  CParamInfo x("", 0, kContinuous, 4, 0, nullptr, nullptr);
  CParamInfo y("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CGUIGrid grid(x, y);
  grid.GetXConfig().SetPositionsCount(5);
  grid.GetXConfig().SetZoom(1.25f);
  grid.GetYConfig().SetPositionsCount(2);
  EXPECT_EQ((TCalls{"x31 R", "x63 R", "x94 R", "y9 B", "y0 R", "x0 B"}), GridLines(grid.GetGridGraphics(), 101, 10));
  for (const float value : {1.0f, 2.0f, 3.0f})
    EXPECT_NEAR(value * 31.25f, grid.GetXConfig().ValueToPosition(value, false) * 100.0f, 0.01f) << value;
}

// A one-pixel axis, a continuous axis and an origin far outside the view all
// end, with only the lines that can show.
TEST(Grid, WalksEndOnOnePixelAxesAndFarOrigins) {
  CParamInfo x("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CParamInfo y("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CGUIGrid grid(x, y);
  grid.GetGridGraphics().SetXSubdivCount(1000000);
  grid.GetGridGraphics().SetYSubdivCount(3);
  EXPECT_EQ((TCalls{"x0 B"}), GridLines(grid.GetGridGraphics(), 1, 1));
  EXPECT_TRUE(GridLines(grid.GetGridGraphics(), 1, 0).empty());
  // Continuous y on 3 rows: origin, two main lines upward and the one half a
  // step below (pixels truncate toward zero); subdivisions would need pixels
  // between the main lines.
  EXPECT_EQ((TCalls{"y2 B", "y1 R", "y0 R", "y2 R", "x0 B"}), GridLines(grid.GetGridGraphics(), 1, 3));
  grid.GetYConfig().SetPositionsCount(11);
  grid.GetYConfig().SetZoom(1000.0f);
  grid.GetYConfig().SetOffset(1.0f);
  const TCalls far = GridLines(grid.GetGridGraphics(), 1, 100);
  ASSERT_FALSE(far.empty());
  EXPECT_LT(far.size(), 200u);
  for (const std::string& line : far) {
    if (line[0] == 'y') {
      EXPECT_LE(std::abs(std::stoi(line.substr(1))), 200) << line;
    }
  }
}

TEST(Grid, SettersRedrawOnlyOnChangeAndZoomRaisesExtraPixels) {
  CParamInfo x("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CParamInfo y("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CGUIGrid grid(x, y);
  CGridGraphics& graphics = grid.GetGridGraphics();
  graphics.SetSize({200, 100});
  CEventCounter extra(graphics.GetExtraPixelsChangedEventProvider());
  CRedrawCounter counter(graphics);
  const int& redraws = counter.count;
  graphics.SetColor({});
  graphics.SetPenStyle(0);
  graphics.SetOriginColor({});
  graphics.SetOriginPenStyle(0);
  graphics.SetSubdivColor({});
  graphics.SetSubdivPenStyle(0);
  graphics.SetXSubdivCount(0);
  graphics.SetYSubdivCount(0);
  EXPECT_EQ(0, redraws);
  grid.GetXConfig().SetZoom(2.0f);
  EXPECT_GE(redraws, 1);
  EXPECT_GE(extra.GetCount(), 1);
  EXPECT_FLOAT_EQ(200.0f, graphics.GetXExtraPixels());
}

// ---- rulers ----

// Labels as bare numbers in a format.
void Plain(CGUIRulerGraphics& ruler, const char* format) {
  ruler.GetLabelText().GetConverter().SetContent("{value}");
  ruler.GetLabelText().GetConverter().SetValueFormat(format);
}

// The places of a ruler's labels, "x,y text".
TCalls Labels(CGUIRulerGraphics& ruler, int width, int height) {
  ruler.SetSize({width, height});
  CRecordingGraphSurface surface(width, height);
  ruler.Draw(surface, nullptr);
  TCalls labels;
  for (const std::string& call : surface.Only("text "))
    labels.push_back(call.substr(5));
  return labels;
}

TEST(Ruler, HorizontalLabelsAtEveryPositionWithAndWithoutMargins) {
  CParamInfo info("", 0, kContinuous, 4, 0, nullptr, nullptr);
  CGUIRuler ruler(info);
  ruler.GetConfig().SetPositionsCount(5);
  CGUIRulerGraphics& graphics = ruler.GetRulerGraphics();
  Plain(graphics, "%.0f");
  graphics.SetCentered(false);
  EXPECT_EQ((TCalls{"0,0 0", "25,0 1", "50,0 2", "75,0 3", "100,0 4"}), Labels(graphics, 101, 16));
  graphics.SetMargin(10);
  EXPECT_EQ((TCalls{"10,0 0", "30,0 1", "50,0 2", "70,0 3", "90,0 4"}), Labels(graphics, 101, 16));
  // Centred labels stand half their width to the left.
  graphics.SetMargin(0);
  graphics.SetCentered(true);
  const TCalls centred = Labels(graphics, 101, 16);
  ASSERT_EQ(5u, centred.size());
  EXPECT_LT(std::stoi(centred[2]), 50);
  EXPECT_GT(std::stoi(centred[2]), 40);
}

TEST(Ruler, VerticalLabelsFlushRightFromTheBottom) {
  CParamInfo info("", 0, kContinuous, 10, 0, nullptr, nullptr);
  CGUIRuler ruler(info);
  ruler.GetConfig().SetPositionsCount(3);
  CGUIRulerGraphics& graphics = ruler.GetRulerGraphics();
  Plain(graphics, "%.0f");
  graphics.SetOrientation(1);
  graphics.SetCentered(false);
  const TCalls labels = Labels(graphics, 40, 100);
  ASSERT_EQ(3u, labels.size());
  const auto y = [](const std::string& label) { return std::stoi(label.substr(label.find(',') + 1)); };
  EXPECT_EQ(100, y(labels[0]));
  EXPECT_EQ(50, y(labels[1]));
  EXPECT_EQ(1, y(labels[2]));
  EXPECT_EQ(" 10", labels[2].substr(labels[2].find(' ')));
  // Flush right, one pixel from the edge: a wider label starts further left.
  EXPECT_LT(std::stoi(labels[2]), std::stoi(labels[0]));
}

TEST(Ruler, ZoomShowsTheLabelsOfTheVisibleWindowAndHugeCountsAreBounded) {
  CParamInfo info("", 0, kContinuous, 4, 0, nullptr, nullptr);
  CGUIRuler ruler(info);
  ruler.GetConfig().SetPositionsCount(5);
  CGUIRulerGraphics& graphics = ruler.GetRulerGraphics();
  Plain(graphics, "%.1f");
  graphics.SetCentered(false);
  ruler.GetConfig().SetZoom(2.0f);
  ruler.GetConfig().SetOffset(1.0f);
  const TCalls zoomed = Labels(graphics, 101, 16);
  // The view shows 2 to 4: the labels inside it are those values.
  TCalls inside;
  for (const std::string& label : zoomed) {
    const int x = std::stoi(label);
    if (x >= 0 && x <= 100)
      inside.push_back(label);
  }
  EXPECT_EQ((TCalls{"0,0 2.0", "50,0 3.0", "100,0 4.0"}), inside);
  // Zoomed by 1.25 from the start, 4.2 positions show: the labels stand on
  // their values' pixels, a fractional step apart, as the grid's lines do.
  ruler.GetConfig().SetZoom(1.25f);
  ruler.GetConfig().SetOffset(0.0f);
  EXPECT_EQ((TCalls{"0,0 0.0", "31,0 1.0", "63,0 2.0", "94,0 3.0"}), Labels(graphics, 101, 16));
  // A positions count far beyond the width: one label a pixel at most.
  CParamInfo wide("", 0, kContinuous, 1e9f, 0, nullptr, nullptr);
  CGUIRuler many(wide);
  many.GetConfig().SetPositionsCount(1000000000);
  EXPECT_LE(Labels(many.GetRulerGraphics(), 20, 16).size(), 8u * 20u + 2u);
}

// A level ruler as a graph's side shows it, zoomed to -68 .. -12 dB: the
// labels of -70 and -10 lie within half a step beyond the ends, and the
// origin (-120) far below; none of them is drawn, in either orientation,
// with or without margins, while the ends' own labels stay at full range.
TEST(Ruler, LabelsBeyondTheEndsOfTheViewAreNotDrawn) {
  CParamInfo info("", -120, kContinuous, 0, -120, nullptr, nullptr);
  CGUIRuler ruler(info);
  ruler.GetConfig().SetPositionsCount(13);
  CGUIRulerGraphics& graphics = ruler.GetRulerGraphics();
  Plain(graphics, "%.0f");
  const auto texts = [&](int width, int height) {
    std::vector<int> values;
    for (const std::string& label : Labels(graphics, width, height))
      values.push_back(std::stoi(label.substr(label.find(' ') + 1)));
    std::sort(values.begin(), values.end());
    return values;
  };
  struct SCase {
    int orientation, margin;
    bool centred;
  };
  for (const SCase c : {SCase{0, 0, false}, SCase{0, 20, true}, SCase{1, 0, false}, SCase{1, 10, true}}) {
    graphics.SetOrientation(c.orientation);
    graphics.SetMargin(c.margin);
    graphics.SetCentered(c.centred);
    const int width = c.orientation == 0 ? 240 : 40;
    const int height = c.orientation == 0 ? 16 : 240;
    ruler.GetConfig().SetZoom(1.0f);
    ruler.GetConfig().SetOffset(0.0f);
    EXPECT_EQ((std::vector<int>{-120, -110, -100, -90, -80, -70, -60, -50, -40, -30, -20, -10, 0}),
              texts(width, height))
        << c.orientation << " " << c.margin;
    ruler.GetConfig().SetZoom(120.0f / 56.0f);
    ruler.GetConfig().SetOffset(0.8125f);
    EXPECT_EQ((std::vector<int>{-60, -50, -40, -30, -20}), texts(width, height))
        << c.orientation << " " << c.margin;
  }
}

// ---- XY curves ----

// Two curves y = x over 0 .. 1 plotted against each other.
class XYCurves : public testing::Test {
protected:
  XYCurves() {
    MakeCurve(a, Identity);
    MakeCurve(b, Identity);
  }
  CCaptureCurve a;
  CCaptureCurve b;
  CXYCurvesViewer viewer{a, b};
};

TEST_F(XYCurves, IdenticalCurvesLieOnTheDiagonal) {
  CXYCurvesGraphics& graphics = viewer.GetXYGraphics();
  graphics.SetSize({101, 101});
  graphics.SetPositionsCount(5);
  graphics.SetGraphStyle(1);
  CRecordingGraphSurface surface(101, 101);
  graphics.Draw(surface, nullptr);
  EXPECT_EQ(TCalls{"poly 5: 0,100 25,75 50,50 75,25 100,0"}, surface.calls);
  graphics.SetPositionsCount(2);
  graphics.SetGraphStyle(2);
  surface.calls.clear();
  graphics.Draw(surface, nullptr);
  EXPECT_EQ(TCalls{"points 2: 0,100 100,0"}, surface.calls);
  graphics.SetPositionsCount(1);
  surface.calls.clear();
  graphics.Draw(surface, nullptr);
  EXPECT_TRUE(surface.calls.empty());
}

TEST_F(XYCurves, UndefinedSamplesBreakThePathAndCountsAreBounded) {
  b.SetValue(CLambdaCurve([](float x) { return std::fabs(x - 0.5f) < 0.05f ? kNaN : x; }));
  CXYCurvesGraphics& graphics = viewer.GetXYGraphics();
  graphics.SetSize({11, 11});
  graphics.SetPositionsCount(11);
  graphics.SetGraphStyle(1);
  CRecordingGraphSurface surface(11, 11);
  graphics.Draw(surface, nullptr);
  EXPECT_EQ((TCalls{"poly 5: 0,10 1,9 2,8 3,7 4,6", "poly 5: 6,4 7,3 8,2 9,1 10,0"}), surface.calls);
  b.SetValue(CLambdaCurve(Identity));
  graphics.SetPositionsCount(2000000000);
  surface.calls.clear();
  graphics.Draw(surface, nullptr);
  ASSERT_EQ(1u, surface.Only("poly").size());
  EXPECT_EQ(0u, surface.calls[0].find("poly 1024:"));
}

TEST_F(XYCurves, OnASurfaceWithoutPixelsThePlotLiesOverTheBackground) {
  CXYCurvesGraphics& graphics = viewer.GetXYGraphics();
  graphics.SetColor({255, 255, 255});
  graphics.SetGraphStyle(1);
  graphics.SetSize({20, 20});
  CRecordingGraphSurface window(20, 20, false);
  window.SetBackgroundColor({0, 0, 200});
  window.FillRectangle(Orrin::Graphics::C2DRectangle(0, 0, 20, 20));
  graphics.Draw(window, nullptr);
  EXPECT_TRUE(window.Only("poly").empty()); // drawn offscreen, then copied
  const OrrinTest::SPicture drawn = OrrinTest::CaptureDC(window.GetDC(), 20, 20);
  EXPECT_EQ(0xFFFFFFu, drawn.At(10, 9) & 0xFFFFFFu);
  EXPECT_EQ(0x0000C8u, drawn.At(2, 2) & 0xFFFFFFu);
  EXPECT_EQ(0x0000C8u, drawn.At(17, 17) & 0xFFFFFFu);
}

TEST_F(XYCurves, ZoomOfTheFirstCurvesValuesGivesExtraPixels) {
  viewer.GetXYGraphics().SetSize({100, 50});
  CEventCounter extra(viewer.GetXYGraphics().GetExtraPixelsChangedEventProvider());
  viewer.GetXBinding().GetYConfig().SetZoom(3.0f);
  EXPECT_GE(extra.GetCount(), 1);
  EXPECT_FLOAT_EQ(200.0f, viewer.GetXYGraphics().GetXExtraPixels());
  EXPECT_FLOAT_EQ(0.0f, viewer.GetXYGraphics().GetYExtraPixels());
}

// ---- colour scale and map ----

TEST(ColorScale, AGreyRampAndTheMaximumAtTheTopOfAVerticalScale) {
  CParamInfo info("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CGUIColorScaleViewer scale(info);
  CPictureBitmap picture(256, 20, 0xFF00FF00);
  picture.Draw(scale.GetGraphics(), 0, 0, 256, 4);
  EXPECT_EQ(0x000000u, picture.Pixel(0, 2));
  EXPECT_EQ(0xFFFFFFu, picture.Pixel(255, 2));
  const std::uint32_t middle = picture.Pixel(128, 2) & 0xFF;
  EXPECT_NEAR(128, int(middle), 3);
  EXPECT_EQ(0x00FF00u, picture.Pixel(0, 4)); // nothing below its area
  scale.GetScaleGraphics().SetVertical(true);
  picture.Draw(scale.GetGraphics(), 0, 4, 4, 16);
  EXPECT_EQ(0xFFFFFFu, picture.Pixel(2, 4));
  EXPECT_EQ(0x000000u, picture.Pixel(2, 19));
}

TEST(ColorScale, FractionsAreHeldToTheEndsAndAnEmptyRangeUsesTheDifference) {
  CParamInfo info("", 0, kContinuous, 1, 0, nullptr, nullptr);
  CGUIColorScaleViewer scale(info);
  CColorScaleGraphics& graphics = scale.GetScaleGraphics();
  graphics.SetLowColor({255, 0, 0});
  graphics.SetHighColor({255, 0, 255});
  EXPECT_EQ(CRGBColor(255, 0, 0), graphics.ValueColor(-3.0f));
  EXPECT_EQ(CRGBColor(255, 0, 255), graphics.ValueColor(7.0f));
  EXPECT_EQ(CRGBColor(255, 0, 0), graphics.ValueColor(kNaN));
  // Red to magenta runs through the hues between: yellow at 1/5, green,
  // cyan at 3/5.
  EXPECT_EQ(CRGBColor(255, 255, 0), graphics.ValueColor(0.2f));
  EXPECT_EQ(CRGBColor(0, 255, 255), graphics.ValueColor(0.6f));
  CParamInfo point("", 5, kContinuous, 5, 5, nullptr, nullptr);
  CGUIColorScaleViewer flat(point);
  EXPECT_EQ(CRGBColor(127, 127, 127), flat.GetScaleGraphics().ValueColor(5.5f));
}

TEST(ColorMap, CellsFollowTheAxesAndValuesOutsideShowTheEndColours) {
  CCaptureSurface surface;
  Describe(surface.GetInfo().GetXInfo(), kContinuous, 0, 1);
  Describe(surface.GetInfo().GetYInfo(), kContinuous, 0, 1);
  Describe(surface.GetInfo().GetZInfo(), kContinuous, 0, 1);
  surface.SetValue(CLambdaSurface([](float x, float) { return x < 0.5f ? -1e30f : kInf; }));
  CGUISurfaceColorMap map(surface);
  CGUISurfaceColorMapDrawer& drawer = map.GetDrawer();
  drawer.SetLowColor({0, 0, 255});
  drawer.SetHighColor({255, 255, 0});
  map.GetBinding().GetXConfig().SetPositionsCount(10);
  map.GetBinding().GetYConfig().SetPositionsCount(400);
  CPictureBitmap picture(100, 100, 0xFF000000);
  picture.Draw(map.GetGraphics(), 0, 0, 100, 100);
  EXPECT_LE(100, drawer.GetCells().GetSize().width);
  EXPECT_LE(400, drawer.GetCells().GetSize().height);
  EXPECT_EQ(0x0000FFu, picture.Pixel(2, 50));
  EXPECT_EQ(0xFFFF00u, picture.Pixel(97, 50));
  // A continuous axis at sample rate 0.5: half the pixels; a huge rate is
  // held to a few samples a pixel.
  map.GetBinding().GetXConfig().ResetPositionsCount();
  map.GetBinding().GetYConfig().ResetPositionsCount();
  drawer.SetSampleRate(1e30f);
  CRecordingGraphSurface recording(30, 20);
  drawer.SetSize({30, 20});
  drawer.Draw(recording, nullptr);
  EXPECT_EQ(TCalls{"image 0,0 240x160 to 0,0 30x20"}, recording.calls);
  drawer.SetSampleRate(0.5f);
  drawer.SetSampleRate(kNaN);
  EXPECT_EQ(0.5f, drawer.GetSampleRate());
  recording.calls.clear();
  drawer.Draw(recording, nullptr);
  EXPECT_EQ(TCalls{"image 0,0 15x10 to 0,0 30x20"}, recording.calls);
}

// A map whose levels are zoomed spreads its colours over the levels shown:
// a level has the colour that a scale over the whole range shows at the
// level's place in the window (levels outside it the end colours), which is
// how a scale serves as the legend of a zoomed map, with labels beside it
// that follow the zoom. The scale itself, zoomed, would show only a part of
// its colours.
TEST(ColorMap, AZoomedMapHasTheColoursOfAWholeScaleAtTheLevelsPlaces) {
  constexpr float kLevels[4] = {-110.0f, -58.0f, -19.0f, -70.0f};
  CCaptureSurface surface;
  Describe(surface.GetInfo().GetXInfo(), kContinuous, 0, 1);
  Describe(surface.GetInfo().GetYInfo(), kContinuous, 0, 1);
  Describe(surface.GetInfo().GetZInfo(), kContinuous, -120, 0);
  surface.SetValue(CLambdaSurface([&](float, float y) { return kLevels[std::min(int(y * 4.0f), 3)]; }));
  CGUISurfaceColorMap map(surface);
  CParamInfo level("", -120, kContinuous, 0, -120, "dB", nullptr);
  CGUIColorScaleViewer scale(level);
  scale.GetScaleGraphics().SetVertical(true);
  const CRGBColor low(16, 12, 56), high(255, 236, 130);
  map.GetDrawer().SetLowColor(low);
  map.GetDrawer().SetHighColor(high);
  scale.GetScaleGraphics().SetLowColor(low);
  scale.GetScaleGraphics().SetHighColor(high);
  constexpr int kMapHeight = 120, kScaleHeight = 241;
  const struct {
    float zoom, offset;
  } windows[] = {{1.0f, 1.0f}, {4.0f / 3.0f, 1.0f}, {2.0f, 1.0f}, {3.0f, 0.4f}};
  for (const auto& window : windows) {
    SCOPED_TRACE(testing::Message() << "zoom " << window.zoom << ", offset " << window.offset);
    map.GetBinding().GetZConfig().SetZoom(window.zoom);
    map.GetBinding().GetZConfig().SetOffset(window.offset);
    CPictureBitmap picture(12, kScaleHeight, 0xFF000000);
    picture.Draw(map.GetGraphics(), 0, 0, 8, kMapHeight);
    picture.Draw(scale.GetGraphics(), 8, 0, 4, kScaleHeight);
    for (int band = 0; band < 4; ++band) {
      const float share = std::clamp(
          (kLevels[band] + 120.0f) / 120.0f * window.zoom - (window.zoom - 1.0f) * window.offset, 0.0f, 1.0f);
      const int cellRow = int(std::lround((kMapHeight - 1) * (1.0f - (band + 0.5f) / 4.0f)));
      const int scaleRow = int(std::lround((kScaleHeight - 1) * (1.0f - share)));
      const std::uint32_t cell = picture.Pixel(4, cellRow), legend = picture.Pixel(10, scaleRow);
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(int(cell >> shift & 0xFF), int(legend >> shift & 0xFF), 2)
            << kLevels[band] << " dB: " << std::hex << cell << " against " << legend;
    }
  }
  // Zoomed to the top 60 dB, the scale itself starts halfway through its
  // colours.
  scale.GetConfig().SetZoom(2.0f);
  scale.GetConfig().SetOffset(1.0f);
  CPictureBitmap zoomed(4, kScaleHeight, 0xFF000000);
  zoomed.Draw(scale.GetGraphics(), 0, 0, 4, kScaleHeight);
  const CRGBColor middle = scale.GetScaleGraphics().ValueColor(-60.0f);
  EXPECT_EQ(zoomed.Pixel(2, kScaleHeight - 1), std::uint32_t(middle.r) << 16 | std::uint32_t(middle.g) << 8 | middle.b);
}

// A surface recorded over time is drawn as its values are, at each stage of
// its history: before any curve, as curves arrive and the ring wraps, after a
// resize (empty slots), with other rows, after a clear. The reference draws the
// same function through a plain surface.
TEST(ColorMap, ASurfaceRecordedOverTimeIsDrawnAsItsValuesAre) {
  Orrin::Math::CSweptCurvesFunction history;
  ASSERT_TRUE(history.SetCapacity(8));
  history.SetDuration(1.0f);
  CConstCaptureSurface recorded(&history, false);
  CCaptureSurface reference;
  reference.SetValue(CLambdaSurface([&history](float t, float x) { return history.GetValue(t, x); }));
  for (auto* info : {&recorded.GetInfo(), &reference.GetInfo()}) {
    Describe(info->GetXInfo(), kContinuous, -1, 0);
    Describe(info->GetYInfo(), kContinuous, 0, 1);
    Describe(info->GetZInfo(), kContinuous, -1, 1);
  }
  CGUISurfaceColorMap recordedMap(recorded);
  CGUISurfaceColorMap referenceMap(reference);
  for (CGUISurfaceColorMap* map : {&recordedMap, &referenceMap}) {
    map->GetDrawer().SetLowColor({10, 0, 90});
    map->GetDrawer().SetHighColor({255, 240, 120});
    map->GetDrawer().SetSampleRate(0.5f);
  }
  float time = 0.0f;
  auto record = [&](int count) {
    for (int k = 0; k < count; ++k) {
      time += 0.13f;
      const float phase = time * 7.0f;
      history.AddCurve(time, CLambdaCurve([phase](float x) { return std::sin(x * 9.0f + phase); }));
    }
  };
  const struct {
    const char* stage;
    std::function<void()> step;
  } stages[] = {
      {"no curve", [] {}},
      {"one curve", [&] { record(1); }},
      {"five curves", [&] { record(4); }},
      {"the ring wrapped", [&] { record(6); }},
      {"a curve more", [&] { record(1); }},
      {"other rows", [&] {
         for (CGUISurfaceColorMap* map : {&recordedMap, &referenceMap})
           map->GetBinding().GetYConfig().SetZoom(2.0f);
       }},
      {"resized, then two curves", [&] {
         ASSERT_TRUE(history.SetCapacity(4));
         record(2);
       }},
      {"cleared", [&] { history.Clear(); }},
  };
  for (const auto& stage : stages) {
    SCOPED_TRACE(stage.stage);
    stage.step();
    CPictureBitmap drawn(60, 40, 0xFF000000), expected(60, 40, 0xFF000000);
    drawn.Draw(recordedMap.GetGraphics(), 0, 0, 60, 40);
    expected.Draw(referenceMap.GetGraphics(), 0, 0, 60, 40);
    EXPECT_EQ(drawn.Picture().pixels, expected.Picture().pixels);
  }
}

// ---- peaks narrower than a pixel ----

// A spectrum as an analyser gives it: 8193 bins over 0 to 22050 Hz at
// -100 dB, one of them (13.7 kHz) at -20 dB.
constexpr float kPeakHertz = 13700.0f, kPeakLevel = -20.0f, kFloorLevel = -100.0f;
Orrin::Math::CSplineLUTFunction NarrowPeak() {
  constexpr int kBins = 8193;
  std::vector<float> levels(kBins, kFloorLevel);
  levels[std::size_t(std::lround(kPeakHertz / 22050.0f * (kBins - 1)))] = kPeakLevel;
  Orrin::Math::CSplineLUTFunction spectrum;
  spectrum.GetTable().SetMin(0.0f);
  spectrum.GetTable().SetMax(22050.0f);
  spectrum.GetTable().SetValues(levels.data(), kBins);
  return spectrum;
}

// The highest row of a picture that is not the background, counted from the
// top (the height when there is none).
int TopRow(const CPictureBitmap& picture, int width, int height, std::uint32_t background) {
  const OrrinTest::SPicture drawn = picture.Picture();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((drawn.At(x, y) & 0xFFFFFFu) != background)
        return y;
  return height;
}

// A line or bars over a logarithmic frequency axis draw the peak of a bin
// narrower than a pixel at its level, whatever the width, the zoom and the
// sample rate; a curve that is a formula is sampled as it is.
TEST(CurveView, APeakNarrowerThanAPixelIsDrawnAtItsLevel) {
  CCaptureCurve curve;
  curve.GetInfo().GetXInfo() = CParamInfo("", 10, kContinuous, 22000, 10, "Hz", nullptr);
  curve.GetInfo().GetYInfo() = CParamInfo("", -120, kContinuous, 0, -120, "dB", nullptr);
  curve.SetValue(NarrowPeak());
  CGUICurveViewer viewer(curve);
  viewer.GetBinding().GetXConfig().SetLogScale(true);
  CCurveGraphics& graphics = viewer.GetCurveGraphics();
  graphics.SetColor({255, 255, 255});
  constexpr int kHeight = 121; // a row a dB: the level of row y is -y dB
  const struct {
    int width;
    float zoom, offset, rate;
    int style;
    bool antiAlias;
  } cases[] = {
      {300, 1.0f, 0.0f, 1.0f, 0, false}, {960, 1.0f, 0.0f, 1.0f, 0, true},  {1920, 1.0f, 0.0f, 1.0f, 0, false},
      {960, 1.0f, 0.0f, 0.5f, 0, false}, {960, 1.0f, 0.0f, 3.0f, 0, false}, {960, 4.0f, 0.95f, 1.0f, 0, false},
      {960, 1.0f, 0.0f, 1.0f, 1, false}, {960, 4.0f, 0.95f, 1.0f, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, zoom " << c.zoom << ", rate " << c.rate << ", style "
                                    << c.style << (c.antiAlias ? ", anti-aliased" : ""));
    viewer.GetBinding().GetXConfig().SetZoom(c.zoom);
    viewer.GetBinding().GetXConfig().SetOffset(c.offset);
    graphics.SetSampleRate(c.rate);
    graphics.SetGraphStyle(c.style);
    graphics.SetAntiAlias(c.antiAlias);
    CPictureBitmap picture(c.width, kHeight, 0xFF000000);
    picture.Draw(viewer.GetGraphics(), 0, 0, c.width, kHeight);
    EXPECT_NEAR(TopRow(picture, c.width, kHeight, 0), -kPeakLevel, 1.0);
  }
  // The same curve as a formula: sampled at the pixels, the bin falls
  // between them.
  const Orrin::Math::CSplineLUTFunction table = NarrowPeak();
  curve.SetValue(CLambdaCurve([&table](float hz) { return table.GetValue(hz); }));
  viewer.GetBinding().GetXConfig().SetZoom(1.0f);
  graphics.SetGraphStyle(0);
  graphics.SetSampleRate(1.0f);
  CPictureBitmap sampled(960, kHeight, 0xFF000000);
  sampled.Draw(viewer.GetGraphics(), 0, 0, 960, kHeight);
  EXPECT_GT(TopRow(sampled, 960, kHeight, 0), -kPeakLevel + 10);
}

// Lines and bars, plain or anti-aliased, at steps that are not whole pixels
// draw a one-point peak at its level wherever it lies along the axis: the
// spans of the samples follow one another without gaps up to the far edge,
// whatever pixel each bar is rounded to.
TEST(CurveView, APeakAnywhereAlongTheAxisIsDrawnAtItsLevelAtEveryStep) {
  constexpr int kWidth = 60, kHeight = 21, kPointsPerPixel = 4;
  constexpr int kPoints = (kWidth - 1) * kPointsPerPixel + 1;
  CCaptureCurve curve;
  Describe(curve.GetInfo().GetXInfo(), kContinuous, 0, kPoints - 1);
  Describe(curve.GetInfo().GetYInfo(), kContinuous, 0, 1);
  CGUICurveViewer viewer(curve);
  CCurveGraphics& graphics = viewer.GetCurveGraphics();
  graphics.SetColor({255, 255, 255});
  for (const float rate : {2.0f, 0.4f, 0.3f}) // steps 0.5, 2.5 and 3.33 pixels
    for (const int style : {1, 0})
      for (const bool antiAlias : {false, true}) {
        SCOPED_TRACE(testing::Message() << "step " << 1.0f / rate << (style ? ", bars" : ", line")
                                        << (antiAlias ? ", anti-aliased" : ""));
        graphics.SetSampleRate(rate);
        graphics.SetGraphStyle(style);
        graphics.SetAntiAlias(antiAlias);
        int missed = 0;
        for (int peak = 0; peak < kPoints; ++peak) {
          std::vector<float> levels(kPoints, 0.0f);
          levels[std::size_t(peak)] = 1.0f;
          Orrin::Math::CSplineLUTFunction spectrum;
          spectrum.GetTable().SetMin(0.0f);
          spectrum.GetTable().SetMax(float(kPoints - 1));
          spectrum.GetTable().SetValues(levels.data(), kPoints);
          curve.SetValue(spectrum);
          CPictureBitmap picture(kWidth, kHeight, 0xFF000000);
          picture.Draw(viewer.GetGraphics(), 0, 0, kWidth, kHeight);
          if (TopRow(picture, kWidth, kHeight, 0) > 1 && ++missed <= 3)
            ADD_FAILURE() << "the peak at point " << peak << " (pixel " << float(peak) / kPointsPerPixel
                          << ") reaches row " << TopRow(picture, kWidth, kHeight, 0);
        }
        EXPECT_EQ(0, missed);
      }
}

// ---- curves that may fall where a part rises ----

// A spectrum of 4097 bins over 0 .. 4096 at a level, one bin at another.
template <class Curve>
Curve OneBinOver(float floor, int bin, float level) {
  constexpr int kBins = 4097;
  std::vector<float> levels(kBins, floor);
  levels[std::size_t(bin)] = level;
  Curve spectrum;
  spectrum.GetTable().SetMin(0.0f);
  spectrum.GetTable().SetMax(float(kBins - 1));
  spectrum.GetTable().SetValues(levels.data(), kBins);
  return spectrum;
}

// The lowest row of a picture that is not the background, counted from the
// top (-1 when there is none).
int BottomRow(const CPictureBitmap& picture, int width, int height, std::uint32_t background) {
  const OrrinTest::SPicture drawn = picture.Picture();
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x)
      if ((drawn.At(x, y) & 0xFFFFFFu) != background)
        return y;
  return -1;
}

// Two spectra joined bin by bin, drawn 205 pixels wide (20 bins a pixel) over
// -60 to +60 dB, a row a dB (row y is 60 - y dB; bars stand on 0 dB). A
// difference draws each pixel from the least to the greatest of its bins, so
// that a peak of the first spectrum and a peak of the second (a dip of the
// difference) one bin wide both show at their level, apart or in one pixel,
// over tables that interpolate linearly as over the analyser's; a ratio too.
// A mean or a maximum (which rise with each spectrum) draws the greatest bin
// of a pixel as before, so that a dip of one spectrum does not show; a curve
// that is a formula is sampled as before and shows neither.
TEST(CurveView, ADifferencesOneBinPeakAndDipAreDrawnAtTheirLevels) {
  namespace M = Orrin::Math;
  using M::CLinearLUTFunction;
  using M::CSplineLUTFunction;
  constexpr int kWidth = 205, kHeight = 121;
  const M::IBinaryFunction& difference = M::TBinaryFunction<&M::FL::Difference>::GetInstance();
  const M::IBinaryFunction& ratio = M::TBinaryFunction<&M::FL::Division>::GetInstance();
  const M::IBinaryFunction& mean = M::TBinaryFunction<&M::FL::Average>::GetInstance();
  const M::IBinaryFunction& maximum = M::TBinaryFunction<&M::FL::Max>::GetInstance();
  // Bins 2000 and 2010 lie in pixel 100's span, bin 3000 in pixel 149's.
  const struct {
    const char* what;
    std::shared_ptr<M::IFunction> first, second;
    const M::IBinaryFunction* join; // null: the join as a formula
    float top, bottom;              // the levels drawn highest and lowest
  } cases[] = {
      {"difference", std::make_shared<CLinearLUTFunction>(OneBinOver<CLinearLUTFunction>(-60, 2000, -10)),
       std::make_shared<CLinearLUTFunction>(OneBinOver<CLinearLUTFunction>(-60, 3000, -10)), &difference, 50,
       -50},
      {"difference of the analyser's tables",
       std::make_shared<CSplineLUTFunction>(OneBinOver<CSplineLUTFunction>(-60, 2000, -10)),
       std::make_shared<CSplineLUTFunction>(OneBinOver<CSplineLUTFunction>(-60, 3000, -10)), &difference, 50,
       -50},
      {"difference, peak and dip in one pixel",
       std::make_shared<CLinearLUTFunction>(OneBinOver<CLinearLUTFunction>(-60, 2000, -10)),
       std::make_shared<CLinearLUTFunction>(OneBinOver<CLinearLUTFunction>(-60, 2010, -10)), &difference, 50,
       -50},
      {"ratio", std::make_shared<CLinearLUTFunction>(OneBinOver<CLinearLUTFunction>(20, 2000, 50)),
       std::make_shared<CLinearLUTFunction>(OneBinOver<CLinearLUTFunction>(1, 3000, 4)), &ratio, 50, 5},
      {"mean", std::make_shared<CSplineLUTFunction>(OneBinOver<CSplineLUTFunction>(0, 2000, 50)),
       std::make_shared<CSplineLUTFunction>(OneBinOver<CSplineLUTFunction>(0, 3000, -50)), &mean, 25, 0},
      {"maximum", std::make_shared<CSplineLUTFunction>(OneBinOver<CSplineLUTFunction>(0, 2000, 50)),
       std::make_shared<CSplineLUTFunction>(OneBinOver<CSplineLUTFunction>(0, 3000, -50)), &maximum, 50, 0},
      {"difference as a formula",
       std::make_shared<CLinearLUTFunction>(OneBinOver<CLinearLUTFunction>(-60, 2000, -10)),
       std::make_shared<CLinearLUTFunction>(OneBinOver<CLinearLUTFunction>(-60, 3000, -10)), nullptr, 0, 0},
  };
  CCaptureCurve curve;
  Describe(curve.GetInfo().GetXInfo(), kContinuous, 0, 4096);
  curve.GetInfo().GetYInfo() = CParamInfo("", -60, kContinuous, 60, 0, "dB", nullptr);
  CGUICurveViewer viewer(curve);
  CCurveGraphics& graphics = viewer.GetCurveGraphics();
  graphics.SetColor({255, 255, 255});
  for (const auto& c : cases) {
    if (c.join) {
      curve.SetValue(M::CFunctionsCombination(c.first.get(), c.second.get(), c.join, false));
    } else {
      const M::IFunction &first = *c.first, &second = *c.second;
      curve.SetValue(CLambdaCurve([&](float x) { return first.GetValue(x) - second.GetValue(x); }));
    }
    for (const int style : {0, 1})
      for (const bool antiAlias : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << c.what << (style ? ", bars" : ", line") << (antiAlias ? ", anti-aliased" : ""));
        graphics.SetGraphStyle(style);
        graphics.SetAntiAlias(antiAlias);
        CPictureBitmap picture(kWidth, kHeight, 0xFF000000);
        picture.Draw(viewer.GetGraphics(), 0, 0, kWidth, kHeight);
        // Bars reach the baseline too.
        const float top = style ? std::max(c.top, 0.0f) : c.top;
        const float bottom = style ? std::min(c.bottom, 0.0f) : c.bottom;
        const int topRow = TopRow(picture, kWidth, kHeight, 0),
                  bottomRow = BottomRow(picture, kWidth, kHeight, 0);
        if (antiAlias) {
          EXPECT_NEAR(60 - top, topRow, 1.0);
          EXPECT_NEAR(60 - bottom, bottomRow, 1.0);
        } else {
          EXPECT_EQ(60 - top, topRow);
          EXPECT_EQ(60 - bottom, bottomRow);
        }
      }
  }
}

// A difference's line runs up and down each pixel's range, entering it at the
// end nearer where it comes from: a pixel with one bin above the rest rises
// from the floor to its level and falls from there to the next pixel; one
// with a bin below falls to it and rises back; a range within one row is one
// point, as a line sampled alone.
TEST(CurveView, ADifferencesLineRunsThroughEachPixelsRangeFromTheNearerEnd) {
  namespace M = Orrin::Math;
  const M::CLinearLUTFunction first = OneBinOver<M::CLinearLUTFunction>(-60, 2000, -10),
                              second = OneBinOver<M::CLinearLUTFunction>(-60, 3000, -10);
  CCaptureCurve curve;
  Describe(curve.GetInfo().GetXInfo(), kContinuous, 0, 4096);
  curve.GetInfo().GetYInfo() = CParamInfo("", -60, kContinuous, 60, 0, "dB", nullptr);
  curve.SetValue(M::CFunctionsCombination(&first, &second,
                                          &M::TBinaryFunction<&M::FL::Difference>::GetInstance(), false));
  CGUICurveViewer viewer(curve);
  viewer.GetCurveGraphics().SetSize({205, 121});
  CRecordingGraphSurface surface(205, 121);
  viewer.GetGraphics().Draw(surface, nullptr);
  const TCalls polylines = surface.Only("poly");
  ASSERT_EQ(1u, polylines.size());
  // 205 samples, two of them two points each.
  const std::string& line = polylines[0];
  EXPECT_EQ(0u, line.rfind("poly 207:", 0));
  EXPECT_NE(std::string::npos, line.find(" 99,60 100,60 100,10 101,60 "));
  EXPECT_NE(std::string::npos, line.find(" 148,60 149,60 149,110 150,60 "));
}

// A sample of a difference is drawn at its value, as sampling draws it, when
// its range lies within the line through its span, which reaches halfway to
// the neighbouring samples' values and, across, half a pixel beyond, or half
// its slope where it is steeper than a pixel a pixel; a range past that is
// drawn. Pixel 100 (bins 1998 .. 2017, sampled at 2007.8) of 205 holds a bin
// raised or lowered, on a flat line or mid-way up a ramp of 3 dB (3 rows) a
// pixel, where bin 2000 lies 1.17 dB below the sample's value and the line
// reaches 3 rows either side of it.
TEST(CurveView, ADifferencesSampleIsDrawnAtItsValueWhereItsRangeLiesWithinTheLine) {
  namespace M = Orrin::Math;
  const struct {
    const char* what;
    float slope, offset; // dB a pixel; the bin's, dB
    int points;          // drawn in pixel 100
  } cases[] = {
      {"flat, 0.4 dB above", 0, 0.4f, 1},        {"flat, 0.4 dB below", 0, -0.4f, 1},
      {"flat, 0.6 dB above", 0, 0.6f, 2},        {"flat, 0.6 dB below", 0, -0.6f, 2},
      {"ramp, 4 dB above", 3, 4.0f, 1},          {"ramp, 4.5 dB above", 3, 4.5f, 2},
      {"ramp, 1.5 dB below", 3, -1.5f, 1},       {"ramp, 2.5 dB below", 3, -2.5f, 2},
  };
  constexpr int kBins = 4097, kWidth = 205, kHeight = 121;
  for (const auto& c : cases)
    for (const bool antiAlias : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.what << (antiAlias ? ", anti-aliased" : ""));
      // A ramp from bin 1900 to bin 2120 (pixels 94.6 to 105.6).
      std::vector<float> levels(kBins);
      for (int k = 0; k < kBins; ++k)
        levels[std::size_t(k)] = -60 + float(std::clamp(k - 1900, 0, 220)) * c.slope * (kWidth - 1) / (kBins - 1);
      levels[2000] += c.offset;
      M::CLinearLUTFunction first, second = OneBinOver<M::CLinearLUTFunction>(-60, 0, -60);
      first.GetTable().SetMin(0.0f);
      first.GetTable().SetMax(float(kBins - 1));
      first.GetTable().SetValues(levels.data(), kBins);
      CCaptureCurve curve;
      Describe(curve.GetInfo().GetXInfo(), kContinuous, 0, kBins - 1);
      curve.GetInfo().GetYInfo() = CParamInfo("", -60, kContinuous, 60, 0, "dB", nullptr);
      curve.SetValue(
          M::CFunctionsCombination(&first, &second, &M::TBinaryFunction<&M::FL::Difference>::GetInstance(), false));
      CGUICurveViewer viewer(curve);
      viewer.GetCurveGraphics().SetAntiAlias(antiAlias);
      viewer.GetCurveGraphics().SetSize({kWidth, kHeight});
      CRecordingGraphSurface surface(kWidth, kHeight);
      viewer.GetGraphics().Draw(surface, nullptr);
      const TCalls polylines = surface.Only("poly");
      ASSERT_EQ(1u, polylines.size());
      const std::vector<int> xs = PolylineXs(polylines[0]);
      // Every other sample lies within the line (the ramp is straight but at
      // its ends, where the line bends with it).
      EXPECT_EQ(std::size_t(kWidth - 1 + c.points), xs.size());
      EXPECT_EQ(c.points, std::count(xs.begin(), xs.end(), 100));
    }
}

// Two smooth spectra over 0 .. 22050 Hz in bins, as an analyser gives them,
// the first with one bin (at 15 kHz) raised by peak dB.
Orrin::Math::CSplineLUTFunction SmoothSpectrum(int bins, bool first, float peak = 0.0f) {
  std::vector<float> levels(std::size_t(bins), 0.0f);
  for (int k = 0; k < bins; ++k) {
    const double hertz = 22050.0 * k / (bins - 1);
    levels[std::size_t(k)] = first ? float(-50 + 25 * std::sin(6.2832 * hertz / 7000) - 15 * hertz / 22050)
                                   : float(-60 + 20 * std::cos(6.2832 * hertz / 11000));
  }
  levels[std::size_t(std::lround(15000.0 / 22050.0 * (bins - 1)))] += peak;
  Orrin::Math::CSplineLUTFunction spectrum;
  spectrum.GetTable().SetMin(0.0f);
  spectrum.GetTable().SetMax(22050.0f);
  spectrum.GetTable().SetValues(levels.data(), bins);
  return spectrum;
}

// A difference of two spectra over a logarithmic frequency axis, -60 to +60
// dB, drawn next to the same difference as a formula (sampled).
struct SDrawnDifference {
  CCaptureCurve curve, sampledCurve;
  CGUICurveViewer viewer{curve}, sampledViewer{sampledCurve};

  SDrawnDifference(const Orrin::Math::IFunction& first, const Orrin::Math::IFunction& second) {
    for (CCaptureCurve* c : {&curve, &sampledCurve}) {
      c->GetInfo().GetXInfo() = CParamInfo("", 10, kContinuous, 22000, 10, "Hz", nullptr);
      c->GetInfo().GetYInfo() = CParamInfo("", -60, kContinuous, 60, 0, "dB", nullptr);
    }
    curve.SetValue(Orrin::Math::CFunctionsCombination(
        &first, &second, &Orrin::Math::TBinaryFunction<&Orrin::Math::FL::Difference>::GetInstance(), false));
    sampledCurve.SetValue(CLambdaCurve([&](float x) { return first.GetValue(x) - second.GetValue(x); }));
    for (CGUICurveViewer* v : {&viewer, &sampledViewer}) {
      v->GetBinding().GetXConfig().SetLogScale(true);
      v->GetCurveGraphics().SetColor({255, 255, 255});
    }
  }
  // Sets both views alike.
  template <class Set>
  void Both(const Set& set) {
    set(viewer);
    set(sampledViewer);
  }
};

// Where each pixel's range of bins lies within the line through it, as along
// a smooth difference, the line is the one sampling draws, pixel for pixel,
// at the analyser's coarsest and finer bins, every sample rate, zoomed, plain
// or anti-aliased, across or down: no pixel of the line is drawn twice over
// by a range shorter than the line is wide.
TEST(CurveView, ASmoothDifferenceIsDrawnAsItsSampledLine) {
  const struct {
    int bins, width;
    float rate, zoom, offset;
    bool antiAlias, vertical;
  } cases[] = {
      {257, 800, 1.0f, 1.0f, 0.0f, true, false},  {4097, 800, 1.0f, 1.0f, 0.0f, true, false},
      {4097, 400, 2.0f, 1.0f, 0.0f, true, false}, {4097, 400, 0.5f, 1.0f, 0.0f, true, false},
      {4097, 400, 1.0f, 4.0f, 0.9f, true, false}, {16385, 400, 1.0f, 1.0f, 0.0f, false, false},
      {4097, 400, 1.0f, 1.0f, 0.0f, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bins << " bins, " << c.width << " pixels, rate " << c.rate << ", zoom "
                                    << c.zoom << (c.antiAlias ? ", anti-aliased" : "")
                                    << (c.vertical ? ", vertical" : ""));
    const Orrin::Math::CSplineLUTFunction first = SmoothSpectrum(c.bins, true),
                                          second = SmoothSpectrum(c.bins, false);
    SDrawnDifference difference(first, second);
    difference.Both([&](CGUICurveViewer& v) {
      v.GetBinding().SetVertical(c.vertical);
      v.GetBinding().GetXConfig().SetZoom(c.zoom);
      v.GetBinding().GetXConfig().SetOffset(c.offset);
      v.GetCurveGraphics().SetSampleRate(c.rate);
      v.GetCurveGraphics().SetAntiAlias(c.antiAlias);
    });
    const int width = c.vertical ? 121 : c.width, height = c.vertical ? c.width : 121;
    CPictureBitmap drawn(width, height, 0xFF000000), sampled(width, height, 0xFF000000);
    drawn.Draw(difference.viewer.GetGraphics(), 0, 0, width, height);
    sampled.Draw(difference.sampledViewer.GetGraphics(), 0, 0, width, height);
    const OrrinTest::SPicture drawnPicture = drawn.Picture(), sampledPicture = sampled.Picture();
    int differing = 0;
    for (std::size_t i = 0; i < drawnPicture.pixels.size(); ++i)
      differing += drawnPicture.pixels[i] != sampledPicture.pixels[i] ? 1 : 0;
    EXPECT_EQ(0, differing);
    if (c.bins == 257) {
      OrrinTest::SaveToLook("widgets_smooth_difference", drawnPicture);
      OrrinTest::SaveToLook("widgets_smooth_difference_sampled", sampledPicture);
    }
  }
}

// A one-bin peak on a smooth difference still rises to its level in its
// pixel; away from it the line is the sampled one.
TEST(CurveView, ADifferencesPeakOnASmoothLineIsDrawnAtItsLevel) {
  constexpr int kBins = 4097, kWidth = 400, kHeight = 121;
  const Orrin::Math::CSplineLUTFunction first = SmoothSpectrum(kBins, true, 20.0f),
                                        second = SmoothSpectrum(kBins, false);
  SDrawnDifference difference(first, second);
  for (const bool antiAlias : {true, false}) {
    SCOPED_TRACE(antiAlias ? "anti-aliased" : "plain");
    difference.Both([&](CGUICurveViewer& v) { v.GetCurveGraphics().SetAntiAlias(antiAlias); });
    CPictureBitmap drawn(kWidth, kHeight, 0xFF000000), sampled(kWidth, kHeight, 0xFF000000);
    drawn.Draw(difference.viewer.GetGraphics(), 0, 0, kWidth, kHeight);
    sampled.Draw(difference.sampledViewer.GetGraphics(), 0, 0, kWidth, kHeight);
    // The peak's pixel, and its level's row (a row a dB, +60 dB at row 0).
    const float peakPosition = difference.viewer.GetBinding().GetXConfig().ValueToPosition(15000.0f, false);
    const int peakPixel = int(peakPosition * (kWidth - 1) + 0.5f);
    const float bin = 22050.0f * std::round(15000.0f / 22050.0f * (kBins - 1)) / (kBins - 1);
    const int peakRow = int(std::lround(60.0f - (first.GetValue(bin) - second.GetValue(bin))));
    const OrrinTest::SPicture drawnPicture = drawn.Picture(), sampledPicture = sampled.Picture();
    int top = kHeight;
    for (int x = peakPixel - 1; x <= peakPixel + 1; ++x)
      for (int y = 0; y < kHeight; ++y)
        if ((drawnPicture.At(x, y) & 0xFFFFFFu) != 0) {
          top = std::min(top, y);
          break;
        }
    EXPECT_NEAR(peakRow, top, 1);
    // The sampled line misses the bin.
    for (int y = 0; y < peakRow + 5; ++y)
      EXPECT_EQ(0u, sampledPicture.At(peakPixel, y) & 0xFFFFFFu) << "row " << y;
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (std::abs(x - peakPixel) > 2)
          differing += drawnPicture.At(x, y) != sampledPicture.At(x, y) ? 1 : 0;
    EXPECT_EQ(0, differing);
    if (antiAlias)
      OrrinTest::SaveToLook("widgets_difference_peak_on_smooth_line", drawnPicture);
  }
}

// A one-bin peak of 32.9 dB on the flank of a steep crest (80 dB a pixel
// either side of a sample at 14 kHz), 4097 bins over 611 pixels at two
// samples a pixel: the crest's sample is the line's highest point and the
// line falls from it either way, so the peak, 16 dB above the crest, is
// drawn at its level though it lies within the steep line's width across.
TEST(CurveView, ADifferencesPeakBesideASteepSlopeIsDrawnAtItsLevel) {
  constexpr int kBins = 4097, kWidth = 611, kHeight = 121;
  constexpr float kCrestPixel = 580.0f, kCrest = 20.0f, kPeak = 32.9f;
  CCaptureCurve axes;
  axes.GetInfo().GetXInfo() = CParamInfo("", 10, kContinuous, 22000, 10, "Hz", nullptr);
  CGUICurveViewer axis(axes);
  axis.GetBinding().GetXConfig().SetLogScale(true);
  const auto pixel = [&](int bin) {
    return axis.GetBinding().GetXConfig().ValueToPosition(22050.0f * float(bin) / (kBins - 1), false) * (kWidth - 1);
  };
  // The difference, -40 dB at least; the peak where the flank right of the
  // crest is 16.9 dB below it (0.21 pixels away).
  std::vector<float> levels(kBins), floor(kBins, -60.0f);
  const auto flank = [&](int k) { return std::max(-40.0f, kCrest - 80.0f * std::fabs(pixel(k) - kCrestPixel)); };
  int peak = 0;
  for (int k = 0; k < kBins; ++k) {
    levels[std::size_t(k)] = -60.0f + flank(k);
    if (pixel(k) > kCrestPixel && std::fabs(flank(k) - (kCrest - 16.9f)) < std::fabs(flank(peak) - (kCrest - 16.9f)))
      peak = k;
  }
  levels[std::size_t(peak)] += kPeak;
  Orrin::Math::CSplineLUTFunction first, second;
  for (auto [spectrum, values] : {std::pair{&first, &levels}, std::pair{&second, &floor}}) {
    spectrum->GetTable().SetMin(0.0f);
    spectrum->GetTable().SetMax(22050.0f);
    spectrum->GetTable().SetValues(values->data(), kBins);
  }
  SDrawnDifference difference(first, second);
  // A row a dB, +60 dB at row 0.
  const int peakPixel = int(std::lround(pixel(peak))), peakRow = int(std::lround(60.0f - flank(peak) - kPeak));
  ASSERT_NEAR(60.0f - kCrest - 16.0f, float(peakRow), 1.0f);
  for (const bool antiAlias : {true, false}) {
    SCOPED_TRACE(antiAlias ? "anti-aliased" : "plain");
    difference.Both([&](CGUICurveViewer& v) {
      v.GetCurveGraphics().SetSampleRate(2.0f);
      v.GetCurveGraphics().SetAntiAlias(antiAlias);
    });
    CPictureBitmap drawn(kWidth, kHeight, 0xFF000000), sampled(kWidth, kHeight, 0xFF000000);
    drawn.Draw(difference.viewer.GetGraphics(), 0, 0, kWidth, kHeight);
    sampled.Draw(difference.sampledViewer.GetGraphics(), 0, 0, kWidth, kHeight);
    const OrrinTest::SPicture drawnPicture = drawn.Picture(), sampledPicture = sampled.Picture();
    const auto top = [&](const OrrinTest::SPicture& picture) {
      int row = kHeight;
      for (int x = peakPixel - 1; x <= peakPixel + 1; ++x)
        for (int y = 0; y < row; ++y)
          if ((picture.At(x, y) & 0xFFFFFFu) != 0)
            row = y;
      return row;
    };
    EXPECT_NEAR(peakRow, top(drawnPicture), 1);
    // The sampled line tops at the crest.
    EXPECT_NEAR(60.0f - kCrest, top(sampledPicture), 1);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (std::abs(x - peakPixel) > 3)
          differing += drawnPicture.At(x, y) != sampledPicture.At(x, y) ? 1 : 0;
    EXPECT_EQ(0, differing);
    if (antiAlias)
      OrrinTest::SaveToLook("widgets_difference_peak_beside_steep_slope", drawnPicture);
  }
}

// ---- random differences ----

// Numbers drawn the same way on every platform.
class CRandom {
public:
  explicit CRandom(std::uint32_t seed) : m_engine(seed) {}
  double Uniform(double from, double to) { return from + (to - from) * double(m_engine()) / 4294967296.0; }
  int Int(int from, int to) { return from + int(m_engine() % std::uint32_t(to - from + 1)); }
  bool Coin() { return (m_engine() & 1u) != 0; }

private:
  std::mt19937 m_engine;
};

// A random difference of two smooth spectra over 0 .. 22050 Hz, with a steep
// step in the first and one-bin peaks of either (peaks and dips of the
// difference), several of them beside the step; and how it is viewed.
struct SRandomDifference {
  int bins = 0, width = 0;
  float rate = 1, zoom = 1, offset = 0;
  bool antiAlias = false;
  std::vector<float> first, second;
  std::vector<int> oneBin; // the bins raised in either

  explicit SRandomDifference(CRandom& random) {
    bins = (1 << random.Int(8, 14)) + 1;
    width = random.Int(200, 900);
    const float rates[] = {0.5f, 1.0f, 2.0f, 3.0f};
    rate = rates[random.Int(0, 3)];
    const float zooms[] = {1.0f, 1.0f, 2.0f, 4.0f};
    zoom = zooms[random.Int(0, 3)];
    offset = float(random.Uniform(0, 1));
    antiAlias = random.Coin();
    const double binHertz = 22050.0 / (bins - 1);
    // Waves no shorter than 24 bins, and a step at least 3 bins wide.
    const auto smooth = [&](double level) {
      struct SWave {
        double amplitude, period, phase;
      };
      std::vector<SWave> waves;
      for (int w = 0; w < 3; ++w)
        waves.push_back({random.Uniform(1, 10), random.Uniform(std::max(300.0, 24 * binHertz), 30000.0),
                         random.Uniform(0, 6.2832)});
      std::vector<float> levels(static_cast<std::size_t>(bins));
      for (int k = 0; k < bins; ++k) {
        double value = level;
        for (const SWave& w : waves)
          value += w.amplitude * std::sin(6.2832 * k * binHertz / w.period + w.phase);
        levels[std::size_t(k)] = float(value);
      }
      return levels;
    };
    first = smooth(-40);
    second = smooth(-40);
    const double stepAt = random.Uniform(1000, 21000), stepWidth = random.Uniform(3 * binHertz, 3 * binHertz + 300);
    const double stepHeight = random.Uniform(-30, 30);
    for (int k = 0; k < bins; ++k)
      first[std::size_t(k)] += float(stepHeight * std::tanh((k * binHertz - stepAt) / stepWidth));
    for (int p = 0; p < 6; ++p) {
      const double hertz = p < 4 ? stepAt + random.Uniform(-3, 3) * stepWidth : random.Uniform(0, 22050);
      const int bin = std::clamp(int(std::lround(hertz / binHertz)), 1, bins - 2);
      (random.Coin() ? first : second)[std::size_t(bin)] += float(random.Uniform(3, 40));
      oneBin.push_back(bin);
    }
  }

  Orrin::Math::CSplineLUTFunction Spectrum(bool ofFirst) const {
    Orrin::Math::CSplineLUTFunction spectrum;
    spectrum.GetTable().SetMin(0.0f);
    spectrum.GetTable().SetMax(22050.0f);
    spectrum.GetTable().SetValues((ofFirst ? first : second).data(), bins);
    return spectrum;
  }
  float Hertz(int bin) const { return 22050.0f * float(bin) / float(bins - 1); }
  float Level(int bin) const { return first[std::size_t(bin)] - second[std::size_t(bin)]; }
};

// Every peak and dip of the points of a few hundred random differences (257
// to 16385 bins, 200 to 900 pixels, a sample every 2 to 1/3 pixels, zoomed or
// not, plain or anti-aliased) with one-bin peaks and dips, beside steep
// slopes too, is drawn at its level within a row and a pixel; where no peak or
// dip lies within a sample's step and two pixels, the line is the one that
// sampling draws, pixel for pixel.
TEST(CurveView, EveryLocalExtremeOfARandomDifferenceIsDrawnAtItsLevel) {
  constexpr int kHeight = 121; // a row a dB, +60 dB at row 0
  CRandom random(97);
  int extremes = 0, oneBinExtremes = 0, missed = 0;
  for (int n = 0; n < 300; ++n) {
    const SRandomDifference d(random);
    SCOPED_TRACE(testing::Message() << "difference " << n << ": " << d.bins << " bins, " << d.width
                                    << " pixels, rate " << d.rate << ", zoom " << d.zoom << ", offset " << d.offset
                                    << (d.antiAlias ? ", anti-aliased" : ""));
    const Orrin::Math::CSplineLUTFunction first = d.Spectrum(true), second = d.Spectrum(false);
    SDrawnDifference difference(first, second);
    difference.Both([&](CGUICurveViewer& v) {
      v.GetBinding().GetXConfig().SetZoom(d.zoom);
      v.GetBinding().GetXConfig().SetOffset(d.offset);
      v.GetCurveGraphics().SetSampleRate(d.rate);
      v.GetCurveGraphics().SetAntiAlias(d.antiAlias);
    });
    CPictureBitmap drawn(d.width, kHeight, 0xFF000000), sampled(d.width, kHeight, 0xFF000000);
    drawn.Draw(difference.viewer.GetGraphics(), 0, 0, d.width, kHeight);
    sampled.Draw(difference.sampledViewer.GetGraphics(), 0, 0, d.width, kHeight);
    const OrrinTest::SPicture drawnPicture = drawn.Picture(), sampledPicture = sampled.Picture();
    const auto pixel = [&](int bin) {
      return difference.viewer.GetBinding().GetXConfig().ValueToPosition(d.Hertz(bin), false) * float(d.width - 1);
    };
    const float step = 1.0f / d.rate;
    std::vector<bool> nearExtreme(std::size_t(d.width), false);
    for (int k = 1; k + 1 < d.bins; ++k) {
      const float level = d.Level(k), before = d.Level(k - 1), after = d.Level(k + 1);
      const bool peak = level > before && level > after;
      if (!peak && !(level < before && level < after))
        continue;
      const float x = pixel(k), row = 60.0f - level;
      for (int c = std::max(0, int(std::floor(x - step - 2))); c <= std::min(d.width - 1, int(std::ceil(x + step + 2)));
           ++c)
        nearExtreme[std::size_t(c)] = true;
      // In view, its level on the scale.
      if (x < 1 || x > float(d.width - 2) || row < 1 || row > kHeight - 2)
        continue;
      ++extremes;
      const bool oneBin = std::find(d.oneBin.begin(), d.oneBin.end(), k) != d.oneBin.end();
      oneBinExtremes += oneBin ? 1 : 0;
      const int column = int(std::lround(x));
      int reach = peak ? kHeight : -1;
      for (int c = column - 1; c <= column + 1; ++c)
        for (int y = 0; y < kHeight; ++y)
          if ((drawnPicture.At(c, y) & 0xFFFFFFu) != 0)
            reach = peak ? std::min(reach, y) : std::max(reach, y);
      if (peak ? float(reach) > row + 1 : float(reach) < row - 1) {
        if (++missed <= 10)
          ADD_FAILURE() << "the " << (oneBin ? "one-bin " : "") << (peak ? "peak" : "dip") << " at bin " << k
                        << " (pixel " << x << ", row " << row << ") is drawn to row " << reach;
      }
    }
    int differing = 0;
    for (int c = 0; c < d.width; ++c)
      if (!nearExtreme[std::size_t(c)])
        for (int y = 0; y < kHeight; ++y)
          differing += drawnPicture.At(c, y) != sampledPicture.At(c, y) ? 1 : 0;
    EXPECT_EQ(0, differing);
  }
  EXPECT_EQ(0, missed) << "of " << extremes;
  // Most are drawn where there are peaks and dips of their own.
  EXPECT_GT(oneBinExtremes, 900);
  EXPECT_GT(extremes, 4000);
}

// A sonogram: a curve recorded eight times over the last second, frequency
// up a logarithmic axis from 10 Hz to 22 kHz, levels from blue (low) to
// yellow (high).
struct SRecordedSonogram {
  Orrin::Math::CSweptCurvesFunction history;
  CConstCaptureSurface recorded{&history, false};
  std::unique_ptr<CGUISurfaceColorMap> map;

  SRecordedSonogram(const Orrin::Math::IFunction& curve, float low, float high) {
    EXPECT_TRUE(history.SetCapacity(8));
    history.SetDuration(1.0f);
    Describe(recorded.GetInfo().GetXInfo(), kContinuous, -1, 0);
    recorded.GetInfo().GetYInfo() = CParamInfo("", 10, kContinuous, 22000, 10, "Hz", nullptr);
    Describe(recorded.GetInfo().GetZInfo(), kContinuous, low, high);
    for (int k = 1; k <= 8; ++k)
      history.AddCurve(0.13f * float(k), curve);
    map = std::make_unique<CGUISurfaceColorMap>(recorded);
    map->GetBinding().GetYConfig().SetLogScale(true);
    map->GetDrawer().SetLowColor({0, 0, 255});
    map->GetDrawer().SetHighColor({255, 255, 0});
  }
};

// A sonogram's row of cells shows the greatest level of a recorded spectrum
// over its frequencies: the peak's colour is that of its level, at half a
// cell a pixel (stretched) as at a cell a pixel.
TEST(ColorMap, ARecordedPeakNarrowerThanARowShowsItsLevel) {
  SRecordedSonogram sonogram(NarrowPeak(), kFloorLevel, kPeakLevel);
  CGUISurfaceColorMap& map = *sonogram.map;
  for (const float rate : {0.5f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    map.GetDrawer().SetSampleRate(rate);
    CPictureBitmap picture(40, 300, 0xFF000000);
    picture.Draw(map.GetGraphics(), 0, 0, 40, 300);
    // The high colour, give or take the rounding of its conversions.
    int peakRows = 0;
    for (int y = 0; y < 300; ++y) {
      const std::uint32_t pixel = picture.Pixel(30, y);
      peakRows += (pixel >> 16) >= 0xFD && (pixel >> 8 & 0xFF) >= 0xFD && (pixel & 0xFF) <= 2 ? 1 : 0;
    }
    EXPECT_GE(peakRows, 1);
    EXPECT_LE(peakRows, 4);
  }
}

// A sonogram's cell shows one colour: of a recorded difference of two
// spectra (which may fall where a part rises, its greatest value over a row
// the top of its noise), the value sampled at the row, as before; a bin
// narrower than a row does not colour it.
TEST(ColorMap, ARecordedDifferenceIsSampledAtTheRows) {
  const Orrin::Math::CSplineLUTFunction peak = NarrowPeak();
  Orrin::Math::CSplineLUTFunction floor = NarrowPeak();
  floor.GetTable().SetValues(std::vector<float>(std::size_t(floor.GetTable().GetCount()), kFloorLevel).data(),
                             floor.GetTable().GetCount());
  const Orrin::Math::CFunctionsCombination difference(
      &peak, &floor, &Orrin::Math::TBinaryFunction<&Orrin::Math::FL::Difference>::GetInstance(), false);
  SRecordedSonogram sonogram(difference, 0, kPeakLevel - kFloorLevel);
  CPictureBitmap picture(40, 300, 0xFF000000);
  picture.Draw(sonogram.map->GetGraphics(), 0, 0, 40, 300);
  for (int y = 0; y < 300; ++y)
    ASSERT_EQ(0x0000FFu, picture.Pixel(30, y)) << "row " << y;
}

// ---- pictures ----

// A spectrum: a downward tilt with two peaks, in dB over 20 Hz to 20 kHz.
float Spectrum(float hz) {
  const float octave = std::log2(hz / 1000.0f);
  const float peak1 = std::log2(hz / 110.0f);
  const float peak2 = std::log2(hz / 3500.0f);
  return -34.0f - 4.5f * octave + 14.0f * std::exp(-peak1 * peak1 * 18.0f) + 15.0f * std::exp(-peak2 * peak2 * 40.0f) +
         2.5f * std::sin(hz * 0.013f);
}

void DescribeSpectrum(CCaptureCurve& curve, float (*f)(float)) {
  curve.GetInfo().GetXInfo() = CParamInfo("", 20, kContinuous, 20000, 20, "Hz", nullptr);
  curve.GetInfo().GetYInfo() = CParamInfo("", -96, kContinuous, 0, -96, "dB", nullptr);
  curve.SetValue(CLambdaCurve(f));
}

TEST(GraphPictures, ALogFrequencySpectrumOverAGridWithRulers) {
  CCaptureCurve spectrum;
  DescribeSpectrum(spectrum, Spectrum);
  CCaptureCurve hold;
  DescribeSpectrum(hold, [](float hz) { return Spectrum(hz) + 6.0f; });

  CGUICurveGridViewer grid(spectrum);
  CGUICurveViewer curve(spectrum);
  CGUICurveViewer peaks(hold);
  CGUIXCurveRuler xRuler(spectrum);
  CGUIYCurveRuler yRuler(spectrum);
  for (Orrin::DataModel::Controls::CCurveViewer* binding :
       {&grid.GetBinding(), &curve.GetBinding(), &peaks.GetBinding(), &xRuler.GetBinding(), &yRuler.GetBinding()}) {
    binding->GetXConfig().SetLogScale(true);
  }
  grid.GetBinding().GetXConfig().SetPositionsCount(4);
  grid.GetBinding().GetYConfig().SetPositionsCount(9);
  xRuler.GetBinding().GetXConfig().SetPositionsCount(4);
  yRuler.GetBinding().GetYConfig().SetPositionsCount(9);
  CGridGraphics& lines = grid.GetGridGraphics();
  lines.SetColor({70, 80, 100});
  lines.SetSubdivColor({40, 46, 60});
  lines.SetOriginColor({70, 80, 100});
  lines.SetXSubdivCount(4);
  lines.SetYSubdivCount(1);
  curve.GetCurveGraphics().SetColor({255, 210, 90});
  curve.GetCurveGraphics().SetAntiAlias(true);
  peaks.GetCurveGraphics().SetColor({90, 160, 230});
  peaks.GetCurveGraphics().SetSampleRate(0.5f);
  for (CGUIRulerGraphics* ruler : {&xRuler.GetRulerGraphics(), &yRuler.GetRulerGraphics()}) {
    ruler->SetColor({200, 205, 215});
    Plain(*ruler, "%.0f");
  }

  // The rulers reach half a label beyond the plot at both ends (their
  // margins), so that the end labels are whole and centred on the lines.
  yRuler.GetRulerGraphics().SetMargin(7);
  xRuler.GetRulerGraphics().SetMargin(20);
  CPictureBitmap picture(380, 216, 0xFF141A24);
  picture.Draw(grid.GetGraphics(), 40, 8, 310, 180);
  picture.Draw(peaks.GetGraphics(), 40, 8, 310, 180);
  picture.Draw(curve.GetGraphics(), 40, 8, 310, 180);
  picture.Draw(yRuler.GetGraphics(), 0, 1, 36, 194);
  picture.Draw(xRuler.GetGraphics(), 20, 192, 350, 20);
  const OrrinTest::SPicture drawn = picture.Picture();
  OrrinTest::SaveToLook("widgets_spectrum", drawn);
  EXPECT_EQ("", OrrinTest::CompareWithPngGolden("widgets/spectrum", drawn, 40, 400));
}

TEST(GraphPictures, BarsXYCurvesAColourScaleAndASurfaceMap) {
  CCaptureCurve bars;
  DescribeSpectrum(bars, Spectrum);
  CGUICurveViewer barView(bars);
  barView.GetBinding().GetXConfig().SetLogScale(true);
  barView.GetBinding().GetXConfig().SetPositionsCount(31);
  barView.GetCurveGraphics().SetGraphStyle(1);
  barView.GetCurveGraphics().SetColor({120, 200, 140});

  CCaptureCurve sine;
  CCaptureCurve cosine;
  Describe(sine.GetInfo().GetXInfo(), kContinuous, 0, 1);
  Describe(sine.GetInfo().GetYInfo(), kContinuous, -1, 1);
  Describe(cosine.GetInfo().GetXInfo(), kContinuous, 0, 1);
  Describe(cosine.GetInfo().GetYInfo(), kContinuous, -1, 1);
  sine.SetValue(CLambdaCurve([](float t) { return 0.9f * std::sin(6.2831853f * 3.0f * t); }));
  cosine.SetValue(CLambdaCurve([](float t) { return 0.9f * std::cos(6.2831853f * 2.0f * t); }));
  CXYCurvesViewer xy(sine, cosine);
  xy.GetXYGraphics().SetGraphStyle(1);
  xy.GetXYGraphics().SetAntiAlias(true);
  xy.GetXYGraphics().SetColor({240, 140, 200});
  xy.GetXYGraphics().SetPositionsCount(400);

  CParamInfo level("", -96, kContinuous, 0, -96, "dB", nullptr);
  CGUIColorScaleViewer scale(level);
  scale.GetScaleGraphics().SetLowColor({20, 0, 120});
  scale.GetScaleGraphics().SetHighColor({255, 230, 0});

  CCaptureSurface surface;
  Describe(surface.GetInfo().GetXInfo(), kContinuous, 0, 1);
  Describe(surface.GetInfo().GetYInfo(), kContinuous, 0, 1);
  Describe(surface.GetInfo().GetZInfo(), kContinuous, 0, 1);
  surface.SetValue(CLambdaSurface([](float t, float f) {
    return 0.5f + 0.5f * std::sin(9.0f * f + 4.0f * t) * std::exp(-2.0f * f) - 0.3f * f;
  }));
  CGUISurfaceColorMap map(surface);
  map.GetDrawer().SetLowColor({20, 0, 120});
  map.GetDrawer().SetHighColor({255, 230, 0});
  map.GetDrawer().SetSampleRate(0.5f);

  CPictureBitmap picture(300, 200, 0xFF141A24);
  picture.Draw(barView.GetGraphics(), 6, 6, 160, 110);
  picture.Draw(xy.GetGraphics(), 180, 6, 110, 110);
  picture.Draw(scale.GetGraphics(), 6, 126, 160, 14);
  scale.GetScaleGraphics().SetVertical(true);
  picture.Draw(scale.GetGraphics(), 6, 146, 14, 48);
  picture.Draw(map.GetGraphics(), 30, 146, 260, 48);
  const OrrinTest::SPicture drawn = picture.Picture();
  OrrinTest::SaveToLook("widgets_graphs", drawn);
  EXPECT_EQ("", OrrinTest::CompareWithPngGolden("widgets/graphs", drawn, 40, 300));
}

} // namespace
