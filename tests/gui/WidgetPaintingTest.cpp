// Native painting: transparent widgets over their parents and lower
// siblings, offscreen buffers and their dirty region, the widget drawer's
// opacity and printing widgets into surfaces.

#include <functional>
#include <memory>

#include "WidgetTestSupport.h"
#include "graphics/DrawSurface.h"
#include "pictures/Pictures.h"

namespace OrrinTest {
namespace {

const G::CRGBColor kGrey(128, 128, 128);
const G::CRGBColor kSteelBlue(40, 60, 200);
const G::CRGBColor kCrimson(220, 30, 30);
const G::CRGBColor kMagenta(200, 0, 200);
const G::CRGBColor kGold(240, 220, 0);
const G::CRGBColor kWhite(255, 255, 255);

C2DPoint Plus(C2DPoint a, const C2DPoint& b) {
  a += b;
  return a;
}

// A drawing that outlines its area in green and leaves the rest alone.
class COutline : public G::C2DRectangleGraphics {
public:
  COutline() { SetColor(kGreen); }
};

// A host with a grey background; in it a blue parent P with, from the
// bottom up: A (red, with a magenta child A1), T (transparent: a green
// outline) and B (yellow), T overlapping both A and B.
class CWidgetPainting : public CWidgetTest {
protected:
  void SetUp() override {
    CWidgetTest::SetUp();
    m_host = Create(m_brushed.Name(), P::WS_POPUP | P::WS_VISIBLE, P::RECT{100, 100, 240, 220});
    ASSERT_NE(m_host, nullptr);
  }
  void TearDown() override {
    m_t.reset();
    m_b.reset();
    m_a1.reset();
    m_a.reset();
    m_p.reset();
    CWidgetTest::TearDown();
  }

  void BuildScene() {
    m_p = MakeWidget(kSteelBlue, Host(), C2DRectangle(10, 10, 120, 100));
    m_a = MakeWidget(kCrimson, *m_p, C2DRectangle(10, 10, 40, 40));
    m_a1 = MakeWidget(kMagenta, *m_a, C2DRectangle(20, 20, 10, 10));
    m_t = std::make_unique<CTestWidget>();
    m_t->graphics = &m_outline;
    ASSERT_TRUE(CreateAt(*m_t, *m_p, C2DRectangle(30, 30, 50, 40)));
    m_b = MakeWidget(kGold, *m_p, C2DRectangle(60, 50, 40, 40));
    P::PumpUntilIdle();
  }

  std::unique_ptr<CTestWidget> MakeWidget(const G::CRGBColor& color, IWidget& parent, const C2DRectangle& r) {
    auto widget = std::make_unique<CTestWidget>();
    m_drawers.push_back(std::make_unique<CRecordingColorDrawer>(color));
    widget->graphics = m_drawers.back().get();
    EXPECT_TRUE(CreateAt(*widget, parent, r));
    return widget;
  }

  P::Testing::CTestClass m_brushed{0, P::CreateSolidBrush(P::RGB(kGrey.r, kGrey.g, kGrey.b))};
  COutline m_outline;
  std::vector<std::unique_ptr<CRecordingColorDrawer>> m_drawers;
  std::unique_ptr<CTestWidget> m_p, m_a, m_a1, m_t, m_b;
};

TEST_F(CWidgetPainting, ATransparentWidgetShowsItsParentAndTheSiblingsBelowIt) {
  BuildScene();
  EXPECT_TRUE(m_t->IsTransparent());
  EXPECT_FALSE(m_a->IsTransparent());
  m_t->InvalidateAll();
  const SPicture picture = ToPicture(Capture(m_host));
  SaveToLook("widget_transparent_over_siblings", picture);
  EXPECT_EQ(CompareWithPngGolden("gui/widget_transparent_over_siblings", picture, 0, 0), "");
}

TEST_F(CWidgetPainting, ATransparentChildOfAFramedWindowShowsTheClientAreaNotTheFrame) {
  // A captioned, bordered top-level window: its print starts with its frame.
  const P::HWND framed = Create(m_brushed.Name(), P::WS_OVERLAPPED | P::WS_CAPTION | P::WS_BORDER | P::WS_VISIBLE,
                                P::RECT{300, 100, 420, 200});
  ASSERT_NE(framed, nullptr);
  CTestWidget outline;
  outline.graphics = &m_outline;
  ASSERT_TRUE(CreateAt(outline, *CWidgetAdapter::GetWidgetFromHandle(framed), C2DRectangle(10, 10, 50, 40)));
  ASSERT_TRUE(outline.IsTransparent());
  const P::SWindowImage image = Capture(outline.GetHandle());
  ASSERT_EQ(image.width, 50);
  // Inside the outline lies the window's grey client area at every row.
  for (int y = 2; y < 38; y += 5)
    EXPECT_EQ(image.At(25, y) & 0xFFFFFF, Argb(kGrey) & 0xFFFFFF) << "row " << y;
  EXPECT_EQ(image.At(0, 0) & 0xFFFFFF, Argb(kGreen) & 0xFFFFFF);
}

TEST_F(CWidgetPainting, ATranslucentWidgetShowsWhatLiesBehindItBlended) {
  BuildScene();
  m_b->SetOpacity(0.5f);
  EXPECT_TRUE(m_b->IsTransparent());
  const SPicture picture = ToPicture(Capture(m_host));
  SaveToLook("widget_translucent_over_siblings", picture);
  EXPECT_EQ(CompareWithPngGolden("gui/widget_translucent_over_siblings", picture, 1, 0), "");
}

TEST_F(CWidgetPainting, ATransparentWidgetInATransparentParentShowsBothParents) {
  BuildScene();
  // Q: a transparent container in P holding a transparent widget U.
  COutline qOutline;
  qOutline.SetColor(kWhite);
  CTestWidget q;
  q.graphics = &qOutline;
  ASSERT_TRUE(CreateAt(q, *m_p, C2DRectangle(5, 60, 30, 30)));
  COutline uOutline;
  CTestWidget u;
  u.graphics = &uOutline;
  ASSERT_TRUE(CreateAt(u, q, C2DRectangle(5, 5, 20, 20)));
  P::PumpUntilIdle();
  G::CDIBBitmap bitmap(32, C2DSize(30, 30));
  {
    std::unique_ptr<G::IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
    const G::CSimple2DRegion all(C2DRectangle(-5, -5, 30, 30)); // U's coordinates: all of Q
    surface->OffsetOrigin(C2DPoint(5, 5));
    CWidget::PaintWithParents(u, *surface, all);
  }
  const SPicture picture = CaptureBitmap(bitmap.GetHandle());
  EXPECT_EQ(picture.At(0, 0), Argb(kWhite));   // Q's outline
  EXPECT_EQ(picture.At(2, 2), Argb(kSteelBlue));    // P through Q
  EXPECT_EQ(picture.At(5, 5), Argb(kGreen));   // U's outline
  EXPECT_EQ(picture.At(15, 15), Argb(kSteelBlue));  // P through U and Q
}

TEST_F(CWidgetPainting, PaintingWithParentsLeavesOutTheSiblingsAbove) {
  BuildScene();
  G::CDIBBitmap bitmap(32, C2DSize(50, 40));
  {
    std::unique_ptr<G::IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
    const G::CSimple2DRegion all(C2DRectangle(0, 0, 50, 40));
    CWidget::PaintWithParents(*m_t, *surface, all);
  }
  const SPicture picture = CaptureBitmap(bitmap.GetHandle());
  SaveToLook("widget_paint_with_parents", picture);
  EXPECT_EQ(picture.At(5, 5), Argb(kMagenta));  // A's child, at P (35, 35)
  EXPECT_EQ(picture.At(15, 15), Argb(kCrimson));    // A itself
  EXPECT_EQ(picture.At(35, 25), Argb(kSteelBlue));   // under B, which lies above T: the parent
  EXPECT_EQ(picture.At(45, 10), Argb(kSteelBlue));
  EXPECT_EQ(picture.At(0, 39), Argb(kGreen));   // T's own outline on top
  EXPECT_EQ(picture.At(49, 0), Argb(kGreen));
}

TEST_F(CWidgetPainting, OffscreenTypesSwitchedLiveShowTheSamePicture) {
  BuildScene();
  m_t->InvalidateAll();
  const SPicture direct = ToPicture(Capture(m_host));
  for (int type : {2, 1, 2, 0, 1, 0}) {
    SCOPED_TRACE(type);
    m_t->SetOffscreenType(type);
    // Everything is painted again over black, so no pixel survives from
    // before.
    const P::HDC dc = P::GetDC(m_host);
    const P::RECT all{0, 0, 140, 120};
    P::FillRect(dc, &all, static_cast<P::HBRUSH>(P::GetStockObject(P::kBlackBrush)));
    P::ReleaseDC(m_host, dc);
    P::InvalidateRect(m_host, nullptr, true);
    m_p->InvalidateRectangle(m_p->GetClientRectangle(), true);
    const SPicture picture = ToPicture(Capture(m_host));
    EXPECT_EQ(picture.pixels, direct.pixels);
    EXPECT_EQ(m_t->GetDIBOffscreen() != nullptr, type == CWidget::kDIBOffscreen);
    EXPECT_EQ(m_t->GetDeviceOffscreen() != nullptr, type == CWidget::kDeviceOffscreen);
  }
}

TEST_F(CWidgetPainting, ABufferMadeAfterTheFirstSizeIsPaintedWhole) {
  BuildScene();
  // The widget was sized with no buffer; the buffer comes with the next
  // paint, which the window system asks for here (as when something that
  // covered the widget goes), and holds nothing yet.
  m_drawers.back()->SetColor(kGreen);
  m_b->SetOffscreenType(CWidget::kDIBOffscreen);
  P::InvalidateRect(m_b->GetHandle(), nullptr, true);
  const P::SWindowImage image = Capture(m_b->GetHandle());
  EXPECT_EQ(image.At(0, 0), Argb(kGreen));
  EXPECT_EQ(image.At(39, 39), Argb(kGreen));
  EXPECT_TRUE(m_b->GetDirtyBox().width == 0);
}

TEST_F(CWidgetPainting, AnInvalidatedRectangleIsAllThatIsRepaintedIntoTheBuffer) {
  BuildScene();
  CRecordingColorDrawer& yellow = *m_drawers.back();
  m_b->SetOffscreenType(CWidget::kDIBOffscreen);
  m_b->InvalidateAll();
  P::PumpUntilIdle();
  ASSERT_NE(m_b->GetDIBOffscreen(), nullptr);
  yellow.drawn.clear();
  m_b->InvalidateRectangle(C2DRectangle(5, 6, 10, 10), false);
  EXPECT_EQ(m_b->GetDirtyBox(), C2DRectangle(5, 6, 10, 10));
  P::PumpUntilIdle();
  ASSERT_EQ(yellow.drawn.size(), 1u);
  EXPECT_EQ(yellow.drawn[0], C2DRectangle(5, 6, 10, 10));
  EXPECT_EQ(m_b->GetDirtyBox(), C2DRectangle());
}

// Rectangles invalidated together leave what invalidating them one by one
// leaves: the update regions of the window, its child and the transparent
// sibling above it, and the dirty part of the window's buffer.
TEST_F(CWidgetPainting, RectanglesInvalidatedTogetherLeaveWhatOneByOneLeaves) {
  BuildScene();
  m_a->SetOffscreenType(CWidget::kDIBOffscreen);
  m_a->InvalidateAll();
  P::PumpUntilIdle();
  // In A (40 x 40 at 10, 10 of P): a corner, the part under T (30, 30 of P),
  // an empty one, and one over A1 (20, 20 of A).
  const std::vector<C2DRectangle> parts{{0, 0, 5, 5}, {25, 25, 15, 15}, {0, 0, 0, 3}, {15, 18, 10, 6}};
  const auto left = [&](const std::function<void()>& invalidate) {
    invalidate();
    std::vector<std::vector<C2DRectangle>> regions;
    for (const CTestWidget* widget : {m_p.get(), m_a.get(), m_a1.get(), m_t.get(), m_b.get()})
      regions.push_back(UpdateRectangles(widget->GetHandle()));
    regions.push_back({m_a->GetDirtyBox()});
    P::PumpUntilIdle();
    return regions;
  };
  const auto oneByOne = left([&] {
    for (const C2DRectangle& part : parts)
      m_a->Invalidate(part);
  });
  const auto together = left([&] { m_a->InvalidateRectangles(parts); });
  EXPECT_EQ(together, oneByOne);
  // What that is: A's parts; T's parts over the last two; nothing in P, A1
  // or B (opaque children are left to paint themselves where invalidated).
  EXPECT_EQ(oneByOne[1], (std::vector<C2DRectangle>{{0, 0, 5, 5}, {15, 18, 10, 6}, {25, 25, 15, 15}}));
  EXPECT_EQ(oneByOne[3], (std::vector<C2DRectangle>{{0, 0, 5, 4}, {5, 5, 15, 15}}));
  EXPECT_EQ(oneByOne[5], (std::vector<C2DRectangle>{{0, 0, 40, 40}}));
}

// A widget that nothing of shows (an opaque sibling above covers it whole, as
// a 3D view covers the skin's widgets under it) paints nothing and makes no
// buffer; what it was asked to paint stays stale till it shows.
TEST_F(CWidgetPainting, AWidgetCoveredWholePaintsNothingAndMakesNoBufferTillItShows) {
  BuildScene();
  CRecordingColorDrawer& gold = *m_drawers.back();
  m_b->SetOffscreenType(CWidget::kDIBOffscreen);
  std::unique_ptr<CTestWidget> cover = MakeWidget(kWhite, *m_p, C2DRectangle(55, 45, 50, 50));
  P::PumpUntilIdle();
  gold.drawn.clear();
  m_b->InvalidateAll();
  P::PumpUntilIdle();
  EXPECT_TRUE(gold.drawn.empty());
  EXPECT_EQ(m_b->GetDIBOffscreen(), nullptr);
  EXPECT_EQ(m_b->GetDirtyBox(), C2DRectangle(0, 0, 40, 40));
  cover.reset();
  P::PumpUntilIdle();
  ASSERT_NE(m_b->GetDIBOffscreen(), nullptr);
  EXPECT_EQ(m_b->GetDirtyBox(), C2DRectangle());
  EXPECT_EQ(Capture(m_b->GetHandle()).At(20, 20), Argb(kGold));
}

TEST_F(CWidgetPainting, ResizingAnOffscreenWidgetMakesItAllDirtyAndReplacesTheBuffer) {
  BuildScene();
  m_b->SetOffscreenType(CWidget::kDIBOffscreen);
  m_b->InvalidateAll();
  P::PumpUntilIdle();
  m_b->SetSize(C2DSize(30, 20));
  // All of the new client area (and what the widget covered before, which
  // its own repaint bookkeeping invalidates) is stale.
  const C2DRectangle dirty = m_b->GetDirtyBox();
  EXPECT_EQ(dirty.Intersect(C2DRectangle(0, 0, 30, 20)), C2DRectangle(0, 0, 30, 20));
  P::PumpUntilIdle();
  ASSERT_NE(m_b->GetDIBOffscreen(), nullptr);
  EXPECT_EQ(m_b->GetDIBOffscreen()->GetSize(), C2DSize(30, 20));
  EXPECT_EQ(m_b->GetDirtyBox(), C2DRectangle());
  // No buffer: freed at once, painting goes to the screen again.
  m_b->SetOffscreenType(CWidget::kNoOffscreen);
  EXPECT_EQ(m_b->GetDIBOffscreen(), nullptr);
  m_b->InvalidateAll();
  EXPECT_EQ(Capture(m_b->GetHandle()).At(29, 19), Argb(kGold));
}

TEST_F(CWidgetPainting, PaintsLeaveNoRegionsOrDeviceContextsBehind) {
  BuildScene();
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    m_t->SetOffscreenType(type);
    m_t->InvalidateAll();
    P::PumpUntilIdle();
    const int regions = P::GetObjectsCount(P::kObjRegion);
    const int contexts = P::GetObjectsCount(P::kObjDC);
    for (int i = 0; i < 5; ++i) {
      m_t->InvalidateRectangle(C2DRectangle(i, i, 10, 10), false);
      P::PumpUntilIdle();
    }
    EXPECT_EQ(P::GetObjectsCount(P::kObjRegion), regions);
    EXPECT_EQ(P::GetObjectsCount(P::kObjDC), contexts);
  }
}

TEST_F(CWidgetPainting, EraseBackgroundWithContentAlwaysAnswersOne) {
  BuildScene();
  const P::HDC dc = P::GetDC(m_b->GetHandle());
  EXPECT_EQ(P::SendMessage(m_b->GetHandle(), P::WM_ERASEBKGND, reinterpret_cast<P::WPARAM>(dc), 0), 1);
  m_b->SetEraseBackground(true);
  m_drawers.back()->drawn.clear();
  EXPECT_EQ(P::SendMessage(m_b->GetHandle(), P::WM_ERASEBKGND, reinterpret_cast<P::WPARAM>(dc), 0), 1);
  EXPECT_EQ(m_drawers.back()->drawn.size(), 1u);
  P::ReleaseDC(m_b->GetHandle(), dc);
}

// The widget drawer

TEST(CWidgetDrawerAlpha, OpacityRoundsToAnAlpha) {
  struct SCase {
    float opacity;
    int alpha;
  };
  for (const SCase& c : {SCase{1.0f, 255}, SCase{0.999f, 255}, SCase{0.998f, 254}, SCase{0.5f, 128},
                         SCase{0.0f, 0}, SCase{0.002f, 1}})
    EXPECT_EQ(CWidgetDrawer::AlphaOfOpacity(c.opacity), c.alpha) << c.opacity;
}

class CWidgetDrawing : public CWidgetPainting {
protected:
  // The widget printed into a white 40 x 40 bitmap.
  SPicture PrintIntoWhite(IWidget& widget) {
    G::CDIBBitmap bitmap(32, C2DSize(40, 40));
    {
      std::unique_ptr<G::IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
      surface->SetBackgroundColor(kWhite);
      surface->FillRectangle(C2DRectangle(0, 0, 40, 40));
      const C2DRectangle clip = surface->GetClipRect();
      widget.GetDrawer().Draw(*surface, nullptr);
      EXPECT_EQ(surface->GetClipRect(), clip); // the state is restored
    }
    return CaptureBitmap(bitmap.GetHandle());
  }
};

TEST_F(CWidgetDrawing, AnOpaqueWidgetPrintsItselfIntoASurface) {
  BuildScene();
  const SPicture picture = PrintIntoWhite(*m_b);
  EXPECT_EQ(picture.At(0, 0), Argb(kGold));
  EXPECT_EQ(picture.At(39, 39), Argb(kGold));
}

TEST_F(CWidgetDrawing, AHiddenWidgetDrawsNothing) {
  BuildScene();
  m_b->SetVisible(false);
  P::PumpUntilIdle();
  EXPECT_EQ(PrintIntoWhite(*m_b).At(10, 10), Argb(kWhite));
}

TEST_F(CWidgetDrawing, ATranslucentWidgetBlendsThroughACachedBitmap) {
  BuildScene();
  auto& drawer = static_cast<CWidgetDrawer&>(m_b->GetDrawer());
  m_b->SetOpacity(0.999f);
  EXPECT_EQ(PrintIntoWhite(*m_b).At(5, 5), Argb(kGold)); // alpha 255: drawn directly
  EXPECT_EQ(drawer.GetCachedBitmap(), nullptr);
  m_b->SetOpacity(0.5f);
  const std::uint32_t pixel = PrintIntoWhite(*m_b).At(5, 5);
  ASSERT_NE(drawer.GetCachedBitmap(), nullptr);
  EXPECT_EQ(drawer.GetCachedBitmap()->GetSize(), C2DSize(40, 40));
  // Yellow (240, 220, 0) at 128/255 over white.
  EXPECT_NEAR(int(pixel >> 16 & 0xFF), 247, 1);
  EXPECT_NEAR(int(pixel >> 8 & 0xFF), 237, 1);
  EXPECT_NEAR(int(pixel & 0xFF), 127, 1);
  m_b->SetSize(C2DSize(20, 30));
  PrintIntoWhite(*m_b);
  EXPECT_EQ(drawer.GetCachedBitmap()->GetSize(), C2DSize(20, 30));
  m_b->SetOpacity(1.0f);
  EXPECT_EQ(drawer.GetCachedBitmap(), nullptr);
}

TEST_F(CWidgetDrawing, TheDrawersHitTestAsksTheWindow) {
  BuildScene();
  EXPECT_TRUE(m_b->GetDrawer().HitTest(Plus(m_b->GetScreenPosition(), C2DPoint(1, 1))));
  // The transparent outline lets the mouse through inside.
  const C2DPoint inside = Plus(m_t->GetScreenPosition(), C2DPoint(20, 20));
  EXPECT_FALSE(m_t->GetDrawer().HitTest(inside));
  EXPECT_FALSE(m_t->HitTest(inside));
  CTestWidget uncreated;
  EXPECT_FALSE(uncreated.GetDrawer().HitTest(inside));
}

} // namespace
} // namespace OrrinTest
