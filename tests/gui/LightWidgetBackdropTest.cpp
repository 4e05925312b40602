// A light widget keeps what its settled children drew over a large opaque
// child (a backdrop) and draws only what changes above it: the opaque child
// is not drawn again while nothing under the changes moves, and every
// picture equals a fresh drawing of the same widgets, whatever input of a
// kept layer changes (colours, text, places, sizes, visibility, opacity,
// order, children coming and going).

#include <functional>
#include <string>

#include "KeptDrawingSupport.h"

namespace OrrinTest {
namespace {

using LightWidgets::CGraphicsLightWidget;
using LightWidgets::CTextLightWidget;

// A root's scene: a large opaque panel, over it a rectangle outline and a
// label that stay as they are (until a test changes them) and a small marker
// that moves every frame.
struct SScene {
  CTestLight* panel = nullptr;
  CGraphicsLightWidget* outline = nullptr;
  CTextLightWidget* label = nullptr;
  CGraphicsLightWidget* marker = nullptr;
  int frame = 0;
};

CGraphicsLightWidget* AddOutline(CLightWidget& parent, const G::CRGBColor& color, const C2DRectangle& r) {
  auto* graphics = new G::C2DRectangleGraphics;
  graphics->SetColor(color);
  graphics->SetSize(C2DSize(r.width, r.height));
  auto* widget = new CGraphicsLightWidget(graphics);
  widget->SetPosition(C2DPoint(r.x, r.y));
  parent.AddChild(*widget, true);
  return widget;
}

void Build(CLightWidget& root, Strings& log, SScene& scene) {
  scene.panel = new CTestLight("panel", log, G::CRGBColor(30, 40, 60), C2DRectangle(10, 10, 140, 100));
  root.AddChild(*scene.panel, true);
  scene.outline = AddOutline(root, G::CRGBColor(200, 200, 0), C2DRectangle(20, 20, 100, 60));
  scene.label = new CTextLightWidget(true);
  scene.label->drawer.SetTextColor(G::CRGBColor(220, 220, 220));
  scene.label->text.SetValue("-20 dB");
  scene.label->SetPosition(C2DPoint(30, 85));
  root.AddChild(*scene.label, true);
  scene.marker = AddOutline(root, G::CRGBColor(255, 0, 0), C2DRectangle(15, 15, 10, 10));
}

// The marker moves on.
void NextFrame(SScene& scene) {
  ++scene.frame;
  scene.marker->SetPosition(C2DPoint(15 + scene.frame * 7 % 110, 15 + scene.frame * 5 % 80));
}

// The scene in both roots; frames move both markers.
class LightWidgetBackdrop : public CKeptAndFreshTest {
protected:
  void SetUp() override {
    CKeptAndFreshTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeRoots(160, 120));
    for (int i = 0; i < 2; ++i)
      Build(*m_roots[i], m_log, m_scenes[i]);
    P::PumpUntilIdle();
  }

  // The same change to both scenes.
  void Change(const std::function<void(CTestLight& root, SScene& scene)>& change) {
    for (int i = 0; i < 2; ++i)
      change(*m_roots[i], m_scenes[i]);
  }
  void Frame() {
    Change([](CTestLight&, SScene& scene) { NextFrame(scene); });
    ExpectKeptEqualsFresh("frame " + std::to_string(m_scenes[0].frame));
  }

  SScene m_scenes[2];
};

TEST_F(LightWidgetBackdrop, TheOpaquePanelUnderAMovingMarkerIsDrawnOnceItSettled) {
  for (int i = 0; i < 4; ++i)
    ASSERT_NO_FATAL_FAILURE(Frame());
  const std::size_t settled = m_scenes[0].panel->Drawer().drawn.size();
  for (int i = 0; i < 6; ++i)
    ASSERT_NO_FATAL_FAILURE(Frame());
  // Kept as drawn: the panel was not drawn for the last frames.
  EXPECT_EQ(m_scenes[0].panel->Drawer().drawn.size(), settled);
  // Nor the root's own fill that the panel hides: the marker moves over the
  // panel only, so the root is asked to paint nothing of its own.
  const std::vector<C2DRectangle>& root = m_roots[0]->Drawer().drawn;
  ASSERT_FALSE(root.empty());
  EXPECT_TRUE(root.back().width <= 0 || root.back().height <= 0)
      << root.back().x << "," << root.back().y << " " << root.back().width << "x" << root.back().height;
  // The fresh scene's root fills all that it repaints.
  EXPECT_GT(m_roots[1]->Drawer().drawn.back().width, 0);
  // The fresh scene draws it every time.
  EXPECT_GE(m_scenes[1].panel->Drawer().drawn.size(), 10u);
}

// A child first seen without an area, then given one, is drawn: what the
// paints keep of a child follows its size.
TEST_F(LightWidgetBackdrop, AChildThatGrowsFromNothingIsDrawn) {
  ASSERT_NO_FATAL_FAILURE(Frame());
  CGraphicsLightWidget* children[2] = {};
  for (int i = 0; i < 2; ++i)
    children[i] = AddOutline(*m_roots[i], G::CRGBColor(0, 255, 0), C2DRectangle(60, 40, 0, 0));
  ASSERT_NO_FATAL_FAILURE(Frame());
  for (CGraphicsLightWidget* child : children)
    child->SetSize(C2DSize(30, 30));
  ASSERT_NO_FATAL_FAILURE(Frame());
  // The outline's corners.
  const SPicture picture = PictureOf(m_adapters[0]->GetHandle());
  for (const auto& [x, y] : {std::pair{60, 40}, std::pair{89, 40}, std::pair{60, 69}, std::pair{89, 69}})
    EXPECT_EQ(picture.At(x, y) & 0xFFFFFF, 0x00FF00u) << x << "," << y;
}

struct SChangeCase {
  const char* name;
  std::function<void(CTestLight& root, SScene& scene)> change;
};

class LightWidgetBackdropChange : public LightWidgetBackdrop, public ::testing::WithParamInterface<SChangeCase> {};

TEST_P(LightWidgetBackdropChange, EveryPictureEqualsAFreshDrawing) {
  for (int i = 0; i < 4; ++i)
    ASSERT_NO_FATAL_FAILURE(Frame());
  Change(GetParam().change);
  for (int i = 0; i < 5; ++i)
    ASSERT_NO_FATAL_FAILURE(Frame());
}

G::C2DRectangleGraphics& OutlineOf(CGraphicsLightWidget& widget) {
  return dynamic_cast<G::C2DRectangleGraphics&>(widget.GetGraphics());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LightWidgetBackdropChange,
    ::testing::Values(
        SChangeCase{"panel_colour", [](CTestLight&, SScene& s) { s.panel->Drawer().SetColor(G::CRGBColor(0, 90, 0)); }},
        SChangeCase{"outline_colour",
                    [](CTestLight&, SScene& s) { OutlineOf(*s.outline).SetColor(G::CRGBColor(0, 200, 255)); }},
        SChangeCase{"label_text", [](CTestLight&, SScene& s) { s.label->text.SetValue("-100 dB"); }},
        SChangeCase{"outline_moved", [](CTestLight&, SScene& s) { s.outline->SetPosition(C2DPoint(40, 30)); }},
        SChangeCase{"outline_resized", [](CTestLight&, SScene& s) { s.outline->SetSize(C2DSize(50, 70)); }},
        SChangeCase{"outline_beyond_the_panel", [](CTestLight&, SScene& s) { s.outline->SetPosition(C2DPoint(90, 60)); }},
        SChangeCase{"outline_hidden", [](CTestLight&, SScene& s) { s.outline->SetVisible(false); }},
        SChangeCase{"outline_resized_while_hidden",
                    [](CTestLight&, SScene& s) {
                      s.outline->SetVisible(false);
                      P::PumpUntilIdle();
                      s.outline->SetSize(C2DSize(50, 70));
                      P::PumpUntilIdle();
                      s.outline->SetVisible(true);
                    }},
        SChangeCase{"outline_half_opaque", [](CTestLight&, SScene& s) { s.outline->SetOpacity(0.5f); }},
        SChangeCase{"outline_to_the_front", [](CTestLight&, SScene& s) { s.outline->BringToFront(); }},
        SChangeCase{"marker_under_the_outline",
                    [](CTestLight& root, SScene& s) {
                      root.RemoveChild(*s.marker);
                      root.RemoveChild(*s.label);
                      root.RemoveChild(*s.outline);
                      root.AddChild(*s.marker, true);
                      root.AddChild(*s.label, true);
                      root.AddChild(*s.outline, true);
                    }},
        SChangeCase{"child_added",
                    [](CTestLight& root, SScene&) { AddOutline(root, G::CRGBColor(0, 255, 0), C2DRectangle(60, 40, 30, 30)); }},
        SChangeCase{"child_removed",
                    [](CTestLight& root, SScene& s) {
                      root.RemoveChild(*s.label);
                      delete s.label;
                      s.label = nullptr;
                    }},
        SChangeCase{"panel_moved", [](CTestLight&, SScene& s) { s.panel->SetPosition(C2DPoint(5, 15)); }},
        SChangeCase{"panel_resized", [](CTestLight&, SScene& s) { s.panel->SetSize(C2DSize(120, 90)); }},
        SChangeCase{"panel_hidden", [](CTestLight&, SScene& s) { s.panel->SetVisible(false); }},
        SChangeCase{"panel_half_opaque", [](CTestLight&, SScene& s) { s.panel->SetOpacity(0.5f); }},
        SChangeCase{"root_resized", [](CTestLight& root, SScene&) { root.SetSize(C2DSize(140, 100)); }}),
    [](const ::testing::TestParamInfo<SChangeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace OrrinTest
