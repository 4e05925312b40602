// Graphs draw only what changes. A curve's cover (the bands of pixels its
// line, bars or dots may touch) holds every pixel it draws, so that its layer
// is cleared and blended only there; a changed curve asks for a redraw of
// where it was and where it goes; and the settled layers under it (a colour
// scale, grids) are kept as drawn. Every picture of a graph in a window
// equals a fresh drawing of it, whatever input changes: the curve's values,
// looks and axes, the layers' colours and axes, sizes, visibility.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GraphTestSupport.h"
#include "WidgetsTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "graphics/MemoryDC.h"
#include "math/Combinators.h"
#include "math/LUTFunctions.h"
#include "gui/KeptDrawingSupport.h"
#include "widgets/ColorMaps.h"
#include "widgets/CurveGraphics.h"
#include "widgets/GraphSupport.h"
#include "widgets/GridGraphics.h"
#include "widgets/RulerGraphics.h"

namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::Graphics::C2DFloatPoint;
using Orrin::Graphics::C2DPoint;
using Orrin::Graphics::C2DRectangle;
using Orrin::Graphics::C2DSize;
using Orrin::Graphics::CRGBColor;
using OrrinTest::CLambdaCurve;
using OrrinTest::kContinuous;
namespace G = Orrin::Graphics;
namespace P = Orrin::Platform;

// ---- the cover ----

enum class EShape { kPolyline, kSegments, kDots };

struct SCoverCase {
  const char* name;
  bool vertical;
  bool antiAlias;
  EShape shape;
  bool throughPen; // a device-context surface (its pen) rather than pixel memory
};

class GraphCoverTest : public testing::TestWithParam<SCoverCase> {};

// Random curves drawn on a transparent layer, as a curve draws: every pixel
// they touch lies in a rectangle of their cover.
TEST_P(GraphCoverTest, HoldsEveryPixelTheDrawingTouches) {
  const SCoverCase& c = GetParam();
  const C2DSize size(97, 61);
  const int length = c.vertical ? size.height : size.width;
  const int across = c.vertical ? size.width : size.height;
  std::minstd_rand random(11);
  std::uniform_real_distribution<float> value(-12.0f, float(across) + 12.0f);
  std::uniform_real_distribution<float> step(0.2f, 9.0f);
  std::vector<C2DRectangle> rectangles;
  for (int round = 0; round < 30; ++round) {
    G::CDIBBitmap layer(32, size);
    std::unique_ptr<G::CBitmapDC> memory;
    std::unique_ptr<G::IDrawSurface> direct;
    std::unique_ptr<G::CDrawSurface> pen;
    if (c.throughPen) {
      memory = std::make_unique<G::CBitmapDC>(nullptr, layer.GetHandle());
      pen = std::make_unique<G::CDrawSurface>(memory->Get());
    } else {
      direct.reset(layer.CreateDrawSurface(nullptr));
    }
    ASSERT_TRUE(direct || pen);
    G::IDrawSurface& surface = c.throughPen ? static_cast<G::IDrawSurface&>(*pen) : *direct;
    surface.SetColor(CRGBColor(255, 255, 255));
    CGraphCover cover;
    cover.Reset(size, c.vertical);
    // Points in order along the position axis, from before the start to
    // beyond the end, values anywhere (some outside, some on whole pixels).
    std::vector<C2DFloatPoint> points;
    for (float p = -3.0f; p < float(length) + 3.0f; p += step(random)) {
      float v = value(random);
      if (round % 3 == 0)
        v = std::round(v);
      points.push_back(c.vertical ? C2DFloatPoint(v, p) : C2DFloatPoint(p, v));
    }
    const auto whole = [](const C2DFloatPoint& f) { return C2DPoint(int(std::lround(f.x)), int(std::lround(f.y))); };
    if (!c.antiAlias)
      for (C2DFloatPoint& point : points)
        point = C2DFloatPoint(float(whole(point).x), float(whole(point).y));
    switch (c.shape) {
    case EShape::kPolyline: {
      std::vector<C2DPoint> integers;
      for (const C2DFloatPoint& point : points)
        integers.push_back(whole(point));
      if (c.antiAlias)
        surface.DrawPolyline(points.data(), int(points.size()));
      else
        surface.DrawPolyline(integers.data(), int(integers.size()));
      if (c.antiAlias)
        cover.AddPolyline(points.data(), points.size());
      else
        cover.AddPolyline(integers.data(), integers.size());
      {
        // The same as its segments one by one.
        CGraphCover segments;
        segments.Reset(size, c.vertical);
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
          segments.AddSegment(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        std::vector<C2DRectangle> bySegments, byPolyline;
        segments.GetRectangles(bySegments);
        cover.GetRectangles(byPolyline);
        EXPECT_EQ(bySegments, byPolyline) << "round " << round;
      }
      break;
    }
    case EShape::kSegments:
      for (const C2DFloatPoint& to : points) {
        const C2DFloatPoint from = c.vertical ? C2DFloatPoint(float(across) / 3, to.y) : C2DFloatPoint(to.x, float(across) / 3);
        if (c.antiAlias)
          surface.DrawLine(from, to);
        else
          surface.DrawLine(whole(from), whole(to));
        cover.AddSegment(from.x, from.y, to.x, to.y);
      }
      break;
    case EShape::kDots:
      for (const C2DFloatPoint& point : points) {
        if (c.antiAlias)
          surface.DrawPoint(point);
        else
          surface.DrawPoint(whole(point));
        cover.AddSegment(point.x, point.y, point.x, point.y);
      }
      break;
    }
    direct.reset();
    if (pen)
      pen->DetachDC();
    pen.reset();
    memory.reset();
    cover.GetRectangles(rectangles);
    const auto* bits = static_cast<const std::uint32_t*>(layer.GetBits());
    int drawn = 0;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        if (bits[std::size_t(size.height - 1 - y) * std::size_t(size.width) + std::size_t(x)] == 0)
          continue;
        ++drawn;
        bool inside = false;
        for (const C2DRectangle& r : rectangles)
          inside = inside || r.Contains(C2DPoint(x, y));
        ASSERT_TRUE(inside) << "round " << round << ": " << x << "," << y;
      }
    EXPECT_GT(drawn, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GraphCoverTest,
    testing::Values(SCoverCase{"line", false, false, EShape::kPolyline, false},
                    SCoverCase{"anti_aliased_line", false, true, EShape::kPolyline, false},
                    SCoverCase{"vertical_anti_aliased_line", true, true, EShape::kPolyline, false},
                    SCoverCase{"vertical_line", true, false, EShape::kPolyline, false},
                    SCoverCase{"anti_aliased_line_through_a_pen", false, true, EShape::kPolyline, true},
                    SCoverCase{"line_through_a_pen", false, false, EShape::kPolyline, true},
                    SCoverCase{"bars", false, false, EShape::kSegments, false},
                    SCoverCase{"anti_aliased_vertical_bars", true, true, EShape::kSegments, false},
                    SCoverCase{"dots", false, false, EShape::kDots, false},
                    SCoverCase{"anti_aliased_dots", false, true, EShape::kDots, false},
                    SCoverCase{"anti_aliased_vertical_dots", true, true, EShape::kDots, true}),
    [](const testing::TestParamInfo<SCoverCase>& info) { return std::string(info.param.name); });

std::int64_t Area(const std::vector<C2DRectangle>& rectangles) {
  std::int64_t area = 0;
  for (const C2DRectangle& r : rectangles)
    area += std::int64_t(r.width) * r.height;
  return area;
}

TEST(GraphCover, AFlatLineIsOneBandAcrossAndASteepStepKeepsItsEndsApart) {
  const C2DSize size(200, 100);
  CGraphCover cover;
  cover.Reset(size, false);
  EXPECT_TRUE(cover.IsEmpty());
  cover.AddSegment(0.0f, 30.4f, 199.0f, 30.4f);
  std::vector<C2DRectangle> rectangles;
  cover.GetRectangles(rectangles);
  EXPECT_EQ(rectangles, std::vector<C2DRectangle>{C2DRectangle(0, 28, 200, 5)});

  // Low on the left, high on the right: the bands far from the step hold
  // only their own rows.
  cover.Reset(size, false);
  cover.AddSegment(0.0f, 90.0f, 100.0f, 90.0f);
  cover.AddSegment(100.0f, 90.0f, 101.0f, 10.0f);
  cover.AddSegment(101.0f, 10.0f, 199.0f, 10.0f);
  cover.GetRectangles(rectangles);
  EXPECT_GE(rectangles.size(), 2u);
  EXPECT_LT(Area(rectangles), 200 * 100 / 3);
  EXPECT_EQ(rectangles.front(), C2DRectangle(0, 88, rectangles.front().width, 5));
  EXPECT_EQ(rectangles.back().y, 8);

  // Values far outside (as an infinite level becomes) are held to the graph.
  cover.Reset(size, false);
  cover.AddSegment(10.0f, -1.0e7f, 11.0f, 1.0e7f);
  cover.GetRectangles(rectangles);
  ASSERT_EQ(rectangles.size(), 1u);
  EXPECT_EQ(rectangles[0], C2DRectangle(8, 0, 8, 100));
  // Not finite: nothing.
  cover.Reset(size, false);
  cover.AddSegment(10.0f, std::nanf(""), 11.0f, 5.0f);
  EXPECT_TRUE(cover.IsEmpty());
}

TEST(GraphCover, AddingAlongAPartTakesOnlyTheBandsItsPixelsAndMarginMeet) {
  const C2DSize size(80, 40);
  CGraphCover line;
  line.Reset(size, false);
  line.AddSegment(0.0f, 20.0f, 79.0f, 20.0f);
  std::vector<C2DRectangle> rectangles;
  const struct {
    float from, to;
    C2DRectangle expected; // the band rows 18 .. 22 over these columns
  } cases[] = {
      {30.0f, 33.0f, C2DRectangle(24, 18, 16, 5)}, // 28 .. 35 with the margin: bands 3 and 4
      {34.0f, 37.0f, C2DRectangle(32, 18, 8, 5)},  // 32 .. 39: band 4 alone
      {0.0f, 0.0f, C2DRectangle(0, 18, 8, 5)},     // nothing before the first band
      {78.0f, 90.0f, C2DRectangle(72, 18, 8, 5)},  // nothing beyond the last
  };
  for (const auto& c : cases) {
    CGraphCover part;
    part.Reset(size, false);
    part.AddAlong(line, c.from, c.to);
    part.GetRectangles(rectangles);
    EXPECT_EQ(rectangles, std::vector<C2DRectangle>{c.expected}) << c.from << " .. " << c.to;
  }
  CGraphCover all;
  all.Reset(size, false);
  all.AddAlong(line, std::nanf(""), 3.0f);
  all.GetRectangles(rectangles);
  EXPECT_EQ(rectangles, std::vector<C2DRectangle>{C2DRectangle(0, 18, 80, 5)});
}

TEST(GraphCover, AddingCoversJoinsThemBandByBandAndAnotherGraphsAddsAll) {
  // A vertical graph: positions down its 64 rows, values across its 40
  // columns.
  const C2DSize size(40, 64);
  CGraphCover low, high;
  low.Reset(size, true);
  high.Reset(size, true);
  low.AddSegment(5.0f, 0.0f, 5.0f, 63.0f);
  high.AddSegment(30.0f, 0.0f, 30.0f, 20.0f);
  CGraphCover both = low;
  both.Add(high);
  std::vector<C2DRectangle> rectangles;
  both.GetRectangles(rectangles);
  for (int y = 0; y < 64; ++y) {
    bool inLow = false, inHigh = false;
    for (const C2DRectangle& r : rectangles) {
      inLow = inLow || r.Contains(C2DPoint(5, y));
      inHigh = inHigh || r.Contains(C2DPoint(30, y));
    }
    EXPECT_TRUE(inLow) << y;
    EXPECT_EQ(inHigh || y > 22, true) << y;
  }
  CGraphCover other;
  other.Reset(C2DSize(10, 10), true);
  other.AddSegment(1.0f, 1.0f, 2.0f, 2.0f);
  both.Add(other);
  both.GetRectangles(rectangles);
  EXPECT_EQ(rectangles, std::vector<C2DRectangle>{C2DRectangle(0, 0, 40, 64)});
}

// Graphs of one size on one thread draw through one layer, which lives while
// a graph holds it; another size or another thread has its own.
TEST(SharedGraphLayer, OneLayerServesTheGraphsOfASizeOnAThreadWhileHeld) {
  std::shared_ptr<G::CDIBBitmap> first = SharedGraphLayer(C2DSize(200, 120));
  std::shared_ptr<G::CDIBBitmap> second = SharedGraphLayer(C2DSize(200, 120));
  const std::shared_ptr<G::CDIBBitmap> wider = SharedGraphLayer(C2DSize(201, 120));
  ASSERT_TRUE(first && wider);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, wider);
  std::shared_ptr<G::CDIBBitmap> elsewhere;
  std::thread([&] { elsewhere = SharedGraphLayer(C2DSize(200, 120)); }).join();
  EXPECT_TRUE(elsewhere && elsewhere != first);

  const std::weak_ptr<G::CDIBBitmap> layer = first;
  first.reset();
  EXPECT_FALSE(layer.expired());
  EXPECT_EQ(SharedGraphLayer(C2DSize(200, 120)), second);
  second.reset();
  EXPECT_TRUE(layer.expired());
  EXPECT_TRUE(SharedGraphLayer(C2DSize(200, 120)));
}

// ---- graphs in windows ----

// A spectrum-like curve: a tilt, a peak that wanders with the frame, and
// ripples; undefined at a few places when asked.
float Level(float x, int frame, bool holes) {
  const float peak = 0.3f + 0.4f * float(frame % 7) / 7.0f;
  if (holes && std::fabs(x - 0.85f) < 0.02f)
    return std::nanf("");
  return 0.55f - 0.3f * x + 0.35f * std::exp(-(x - peak) * (x - peak) * 200.0f) +
         0.05f * std::sin(x * 90.0f + float(frame));
}

// A graph as the factory skin builds one: a colour scale as its panel, a
// grid, two curves, and a ruler beside it.
struct SGraph {
  CParamInfo xInfo{"", 0, kContinuous, 1, 0, nullptr, nullptr};
  CParamInfo yInfo{"", 0, kContinuous, 1, 0, nullptr, nullptr};
  CCaptureCurve lineCurve;
  CCaptureCurve barCurve;
  CGUIColorScaleViewer* panel = nullptr;
  CGUIGrid* grid = nullptr;
  CGUICurveViewer* line = nullptr;
  CGUICurveViewer* bars = nullptr;
  CGUIRuler* ruler = nullptr;
  int frame = 0;
  bool holes = false;
  // Below this x the line keeps the first frame's level.
  float still = 0.0f;
  // The line is the difference of two tables of 801 points, each with a
  // one-point peak that wanders with the frame (one a peak of the line, the
  // other a dip), drawn by the range of its points in each pixel.
  bool difference = false;

  void Build(Orrin::GUI::CLightWidget& root) {
    for (CCaptureCurve* curve : {&lineCurve, &barCurve}) {
      OrrinTest::Describe(curve->GetInfo().GetXInfo(), kContinuous, 0, 1);
      OrrinTest::Describe(curve->GetInfo().GetYInfo(), kContinuous, 0, 1);
    }
    Values();
    panel = new CGUIColorScaleViewer(yInfo);
    panel->GetScaleGraphics().SetLowColor({21, 26, 35});
    panel->GetScaleGraphics().SetHighColor({21, 26, 35});
    grid = new CGUIGrid(xInfo, yInfo);
    grid->GetXConfig().SetPositionsCount(5);
    grid->GetYConfig().SetPositionsCount(7);
    grid->GetGridGraphics().SetColor({42, 51, 66});
    grid->GetGridGraphics().SetYSubdivCount(1);
    grid->GetGridGraphics().SetSubdivColor({27, 33, 44});
    line = new CGUICurveViewer(lineCurve);
    line->GetCurveGraphics().SetColor({88, 196, 245});
    line->GetCurveGraphics().SetAntiAlias(true);
    bars = new CGUICurveViewer(barCurve);
    bars->GetCurveGraphics().SetColor({240, 180, 76});
    bars->GetCurveGraphics().SetGraphStyle(1);
    bars->GetBinding().GetXConfig().SetPositionsCount(23);
    ruler = new CGUIRuler(yInfo);
    ruler->GetConfig().SetPositionsCount(7);
    ruler->GetRulerGraphics().SetOrientation(1);
    ruler->GetRulerGraphics().SetColor({170, 179, 192});
    for (Orrin::GUI::CLightWidget* widget :
         std::initializer_list<Orrin::GUI::CLightWidget*>{panel, grid, line, bars}) {
      widget->SetPosition(C2DPoint(40, 10));
      widget->SetSize(C2DSize(200, 120));
      root.AddChild(*widget, true);
    }
    ruler->SetPosition(C2DPoint(0, 4));
    ruler->SetSize(C2DSize(36, 132));
    root.AddChild(*ruler, true);
  }
  void Values() {
    const int f = frame;
    const bool h = holes;
    const float s = still;
    if (difference) {
      constexpr int kPoints = 801;
      std::vector<float> up(kPoints), down(kPoints, 0.0f);
      for (int i = 0; i < kPoints; ++i)
        up[std::size_t(i)] = Level(float(i) / (kPoints - 1), f, false);
      up[std::size_t(97 * f % kPoints)] += 0.3f;
      down[std::size_t((97 * f + 400) % kPoints)] = 0.3f;
      Orrin::Math::CLinearLUTFunction first, second;
      for (auto* table : {&first, &second})
        table->GetTable().SetMax(1.0f);
      first.GetTable().SetValues(up.data(), kPoints);
      second.GetTable().SetValues(down.data(), kPoints);
      lineCurve.SetValue(Orrin::Math::CFunctionsCombination(
          &first, &second, &Orrin::Math::TBinaryFunction<&Orrin::Math::FL::Difference>::GetInstance(),
          false));
    } else {
      lineCurve.SetValue(CLambdaCurve([f, h, s](float x) { return Level(x, x < s ? 0 : f, h); }));
    }
    barCurve.SetValue(CLambdaCurve([f](float x) { return Level(x, f + 3, false) - 0.2f; }));
  }
  void NextFrame() {
    ++frame;
    Values();
  }
};

class GraphRedraw : public OrrinTest::CKeptAndFreshTest {
protected:
  void SetUp() override {
    CKeptAndFreshTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeRoots(250, 150));
    for (int i = 0; i < 2; ++i)
      m_graphs[i].Build(*m_roots[i]);
    P::PumpUntilIdle();
  }
  void Change(const std::function<void(SGraph&, Orrin::GUI::CLightWidget& root)>& change) {
    for (int i = 0; i < 2; ++i)
      change(m_graphs[i], *m_roots[i]);
  }
  void Frame() {
    Change([](SGraph& graph, Orrin::GUI::CLightWidget&) { graph.NextFrame(); });
    ExpectKeptEqualsFresh("frame " + std::to_string(m_graphs[0].frame));
  }

  SGraph m_graphs[2];
};

TEST_F(GraphRedraw, ANewCurveRedrawsOnlyWhereItWasAndGoes) {
  for (int i = 0; i < 4; ++i)
    ASSERT_NO_FATAL_FAILURE(Frame());
  // What the line asks to redraw for a new value: less than its whole area,
  // and all it leaves and enters.
  OrrinTest::CInvalidations asked(*m_graphs[0].line);
  m_graphs[0].NextFrame();
  m_graphs[1].NextFrame();
  std::int64_t area = 0;
  for (const C2DRectangle& r : asked.rectangles)
    area += std::int64_t(r.width) * r.height;
  EXPECT_GT(area, 0);
  EXPECT_LT(area, 200 * 120 * 3 / 4);
  ASSERT_NO_FATAL_FAILURE(ExpectKeptEqualsFresh("the asked redraw"));
}

// A new value that leaves the line as it was asks for no redraw of it; one
// that changes only its right part asks only there.
TEST_F(GraphRedraw, ANewCurveRedrawsOnlyWhereItsLineChanged) {
  for (int i = 0; i < 3; ++i)
    ASSERT_NO_FATAL_FAILURE(Frame());
  const auto asked = [&](const std::function<void(SGraph&)>& change) {
    OrrinTest::CInvalidations invalidations(*m_graphs[0].line);
    for (SGraph& graph : m_graphs)
      change(graph);
    return invalidations.rectangles;
  };
  EXPECT_TRUE(asked([](SGraph& graph) { graph.Values(); }).empty());
  ASSERT_NO_FATAL_FAILURE(ExpectKeptEqualsFresh("the same values again"));

  // The left part goes back to the first frame's level (a change there),
  // then stays while the right part moves on.
  asked([](SGraph& graph) {
    graph.still = 0.5f;
    graph.Values();
  });
  ASSERT_NO_FATAL_FAILURE(ExpectKeptEqualsFresh("the left part back"));
  for (int i = 0; i < 3; ++i) {
    const std::vector<C2DRectangle> rectangles = asked([](SGraph& graph) { graph.NextFrame(); });
    EXPECT_FALSE(rectangles.empty());
    // The line is 200 pixels wide: its samples from x = 0.5 on lie right of
    // pixel 99, and a changed segment reaches two pixels beyond its ends.
    for (const C2DRectangle& r : rectangles)
      EXPECT_GE(r.x, 96) << "frame " << i;
    ASSERT_NO_FATAL_FAILURE(ExpectKeptEqualsFresh("the right part moved " + std::to_string(i)));
  }
}

struct SGraphChange {
  const char* name;
  std::function<void(SGraph&, Orrin::GUI::CLightWidget& root)> change;
};

class GraphRedrawChange : public GraphRedraw, public testing::WithParamInterface<SGraphChange> {};

TEST_P(GraphRedrawChange, EveryPictureEqualsAFreshDrawing) {
  for (int i = 0; i < 4; ++i)
    ASSERT_NO_FATAL_FAILURE(Frame());
  Change(GetParam().change);
  ASSERT_NO_FATAL_FAILURE(ExpectKeptEqualsFresh("the change"));
  for (int i = 0; i < 5; ++i)
    ASSERT_NO_FATAL_FAILURE(Frame());
}

using Root = Orrin::GUI::CLightWidget;

INSTANTIATE_TEST_SUITE_P(
    Inputs, GraphRedrawChange,
    testing::Values(
        SGraphChange{"curve_colour",
                     [](SGraph& g, Root&) {
                       g.line->GetCurveGraphics().SetColor({255, 0, 0});
                     }},
        SGraphChange{"curve_whole_pixels",
                     [](SGraph& g, Root&) { g.line->GetCurveGraphics().SetAntiAlias(false); }},
        SGraphChange{"curve_as_bars", [](SGraph& g, Root&) { g.line->GetCurveGraphics().SetGraphStyle(1); }},
        SGraphChange{"curve_sample_rate",
                     [](SGraph& g, Root&) { g.line->GetCurveGraphics().SetSampleRate(0.25f); }},
        SGraphChange{"curve_with_holes", [](SGraph& g, Root&) { g.holes = true; }},
        SGraphChange{"curve_a_difference_of_tables", [](SGraph& g, Root&) { g.difference = true; }},
        SGraphChange{"curve_a_difference_in_whole_pixels",
                     [](SGraph& g, Root&) {
                       g.difference = true;
                       g.line->GetCurveGraphics().SetAntiAlias(false);
                     }},
        SGraphChange{"curve_a_difference_as_bars",
                     [](SGraph& g, Root&) {
                       g.difference = true;
                       g.line->GetCurveGraphics().SetGraphStyle(1);
                     }},
        SGraphChange{"curve_zoomed",
                     [](SGraph& g, Root&) { g.line->GetBinding().GetXConfig().SetZoom(2.0f); }},
        SGraphChange{"curve_offset",
                     [](SGraph& g, Root&) {
                       g.line->GetBinding().GetXConfig().SetZoom(2.0f);
                       g.line->GetBinding().GetXConfig().SetOffset(0.5f);
                     }},
        SGraphChange{"curve_log_scale",
                     [](SGraph& g, Root&) { g.bars->GetBinding().GetYConfig().SetLogScale(true); }},
        SGraphChange{"curve_hidden", [](SGraph& g, Root&) { g.line->SetVisible(false); }},
        SGraphChange{"curve_moved", [](SGraph& g, Root&) { g.line->SetPosition(C2DPoint(50, 20)); }},
        SGraphChange{"grid_colour",
                     [](SGraph& g, Root&) {
                       g.grid->GetGridGraphics().SetColor({200, 60, 60});
                     }},
        SGraphChange{"grid_zoomed", [](SGraph& g, Root&) { g.grid->GetYConfig().SetZoom(1.5f); }},
        SGraphChange{"grid_positions", [](SGraph& g, Root&) { g.grid->GetXConfig().SetPositionsCount(9); }},
        SGraphChange{"grid_hidden", [](SGraph& g, Root&) { g.grid->SetVisible(false); }},
        SGraphChange{"panel_colours",
                     [](SGraph& g, Root&) {
                       g.panel->GetScaleGraphics().SetLowColor({0, 0, 80});
                       g.panel->GetScaleGraphics().SetHighColor({80, 0, 0});
                     }},
        SGraphChange{"panel_vertical",
                     [](SGraph& g, Root&) { g.panel->GetScaleGraphics().SetVertical(true); }},
        SGraphChange{"ruler_colour",
                     [](SGraph& g, Root&) {
                       g.ruler->GetRulerGraphics().SetColor({255, 255, 0});
                     }},
        SGraphChange{"graph_resized",
                     [](SGraph& g, Root&) {
                       for (Root* widget : std::initializer_list<Root*>{g.panel, g.grid, g.line, g.bars})
                         widget->SetSize(C2DSize(170, 100));
                     }},
        SGraphChange{"graph_moved",
                     [](SGraph& g, Root&) {
                       for (Root* widget : std::initializer_list<Root*>{g.panel, g.grid, g.line, g.bars})
                         widget->SetPosition(C2DPoint(44, 14));
                     }},
        SGraphChange{"panel_hidden", [](SGraph& g, Root&) { g.panel->SetVisible(false); }},
        SGraphChange{"graph_rebuilt",
                     [](SGraph& g, Root& root) {
                       // As a skin loaded again: new widgets in place of the old.
                       root.RemoveAllChildren();
                       g.Build(root);
                     }}),
    [](const testing::TestParamInfo<SGraphChange>& info) { return std::string(info.param.name); });

} // namespace
