// Light widgets in a light widget adapter: the tree (children, owned flags,
// Z order), invalidation that travels up the tree (clipped, reduced by opaque
// siblings above, nothing for empty rectangles), drawing directly and
// through the cache (buffering, opacity), the visual state, the adapter's
// size and enabled synchronisation, the light widget kinds, and the pictures
// of partial invalidation and translucent drawing.

#include <functional>
#include <span>

#include <gtest/gtest.h>

#include "LightWidgetTestSupport.h"
#include "gui/ContainerWidgets.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/WindowHelpers.h"
#include "platform/gui/Controls.h"
#include "pictures/Pictures.h"

namespace OrrinTest {
namespace {

// Draws a widget's subtree (without host) into a new 32-bit bitmap over black.
SPicture DrawAlone(CLightWidget& widget, const C2DSize& size, const G::ISimple2DRegion* region = nullptr) {
  G::CDIBBitmap bitmap(32, size);
  {
    std::unique_ptr<G::IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
    widget.GetRecursiveGraphics().Draw(*surface, region);
  }
  return CaptureBitmap(bitmap.GetHandle());
}

std::uint32_t Red(std::uint32_t pixel) { return (pixel >> 16) & 0xFF; }

using LightWidgetTree = CLightWidgetTest;

TEST_F(LightWidgetTree, AChildJoinsOnTopAndLeavesWithItsOwnedFlag) {
  CTestLight* a = Add(*m_root, "a", kRed, C2DRectangle(10, 10, 20, 20));
  CTestLight* b = Add(*m_root, "b", kBlue, C2DRectangle(20, 20, 20, 20));
  EXPECT_EQ(a->GetParent(), m_root);
  EXPECT_EQ(a->GetHostWidget(), m_adapter.get());
  EXPECT_EQ(a->GetInputManager(), &m_adapter->GetInputManager());
  EXPECT_EQ(a->GetPositionInWindow(), C2DPoint(10, 10));
  EXPECT_EQ(a->GetScreenPosition(), C2DPoint(100 + 10 + 10, 100 + 10 + 10));
  EXPECT_EQ(WidgetClientToScreen(C2DPoint(3, 4), *a), C2DPoint(123, 124));
  EXPECT_EQ(GetWidgetScreenOrigin(*a), C2DPoint(120, 120));

  auto order = [this, a] {
    Strings names;
    std::unique_ptr<Orrin::Containers::I2WaysIterator<ILightWidget>> it(m_root->GetChildren());
    for (it->MoveFirst(); !it->IsEnd(); it->MoveNext())
      names.push_back(it->GetCurrent() == static_cast<ILightWidget*>(a) ? "a" : "b");
    return names;
  };
  m_root->AddChild(*a, false); // already a child: keeps its place, takes the flag
  EXPECT_EQ(order(), (Strings{"a", "b"}));
  a->BringToFront();
  EXPECT_EQ(order(), (Strings{"b", "a"}));
  EXPECT_FALSE(m_root->RemoveChild(*a)); // the flag it was given last
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(a->GetHostWidget(), nullptr);
  EXPECT_EQ(a->GetScreenPosition(), C2DPoint(0, 0));
  EXPECT_EQ(WidgetClientToScreen(C2DPoint(3, 4), *a), C2DPoint(3, 4)); // no host: unchanged
  EXPECT_FALSE(m_root->RemoveChild(*a)); // not a child any more: nothing changes
  EXPECT_EQ(order(), (Strings{"b"}));
  b->BringToFront();
  EXPECT_TRUE(m_root->RemoveChild(*b)); // BringToFront kept the owned flag
  delete a;
  delete b;
}

TEST_F(LightWidgetTree, EmptyRectanglesAndHiddenWidgetsInvalidateNothing) {
  CTestLight* a = Add(*m_root, "a", kRed, C2DRectangle(10, 10, 20, 20));
  CInvalidations own(*a);
  CInvalidations parent(*m_root);
  for (const C2DRectangle& r : {C2DRectangle(0, 0, 0, 5), C2DRectangle(0, 0, 5, 0), C2DRectangle(0, 0, -5, 5),
                                C2DRectangle(2, 2, 5, -1), C2DRectangle(0, 0, INT32_MIN, INT32_MIN)})
    a->Invalidate(r);
  EXPECT_TRUE(own.rectangles.empty());
  EXPECT_TRUE(parent.rectangles.empty());
  a->SetVisible(false);
  own.rectangles.clear();
  parent.rectangles.clear();
  a->Invalidate(C2DRectangle(0, 0, 5, 5));
  EXPECT_TRUE(own.rectangles.empty());
  EXPECT_TRUE(parent.rectangles.empty());
}

struct SCoverCase {
  const char* name;
  C2DRectangle sibling;
  float opacity;
  bool visible;
  // What the parent receives; nothing when empty.
  std::vector<C2DRectangle> parent;
};

class LightWidgetCover : public CLightWidgetTest, public testing::WithParamInterface<SCoverCase> {};

// The child (10, 10, 40, 40) invalidates all of itself under a sibling above.
TEST_P(LightWidgetCover, OpaqueSiblingsAboveReduceTheRectangle) {
  const SCoverCase& c = GetParam();
  CTestLight* child = Add(*m_root, "child", kRed, C2DRectangle(10, 10, 40, 40));
  CTestLight* above = Add(*m_root, "above", kBlue, c.sibling);
  above->SetOpacity(c.opacity);
  above->SetVisible(c.visible);
  CInvalidations own(*child);
  CInvalidations parent(*m_root);
  child->InvalidateAll();
  EXPECT_EQ(own.rectangles, std::vector<C2DRectangle>{C2DRectangle(0, 0, 40, 40)}); // its own events in every case
  EXPECT_EQ(parent.rectangles, c.parent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LightWidgetCover,
    testing::Values(SCoverCase{"RightPartCovered", C2DRectangle(30, 0, 40, 60), 1.0f, true, {{10, 10, 20, 40}}},
                    SCoverCase{"TopPartCovered", C2DRectangle(0, 0, 100, 25), 1.0f, true, {{10, 25, 40, 25}}},
                    SCoverCase{"CornerOnly", C2DRectangle(30, 30, 40, 40), 1.0f, true, {{10, 10, 40, 40}}},
                    SCoverCase{"Translucent", C2DRectangle(30, 0, 40, 60), 0.5f, true, {{10, 10, 40, 40}}},
                    SCoverCase{"Hidden", C2DRectangle(30, 0, 40, 60), 1.0f, false, {{10, 10, 40, 40}}},
                    // Fully covered: nothing (never an inverted rectangle) goes up.
                    SCoverCase{"FullyCovered", C2DRectangle(0, 0, 100, 100), 1.0f, true, {}},
                    SCoverCase{"Clipped", C2DRectangle(150, 0, 10, 10), 1.0f, true, {{10, 10, 40, 40}}}),
    [](const testing::TestParamInfo<SCoverCase>& info) { return info.param.name; });

// Only the siblings drawn after the child hide part of it; those drawn
// before lie under it, however much of it they share.
TEST_F(LightWidgetTree, OnlySiblingsDrawnLaterReduceTheRectangle) {
  Add(*m_root, "below", kBlue, C2DRectangle(30, 0, 40, 60));
  CTestLight* child = Add(*m_root, "child", kRed, C2DRectangle(10, 10, 40, 40));
  Add(*m_root, "above", kBlue, C2DRectangle(0, 0, 100, 25));
  Add(*m_root, "beside", kBlue, C2DRectangle(120, 0, 10, 10));
  CInvalidations parent(*m_root);
  child->InvalidateAll();
  EXPECT_EQ(parent.rectangles, std::vector<C2DRectangle>{C2DRectangle(10, 25, 40, 25)});
  // Moved to the top: nothing hides it any more.
  child->BringToFront();
  parent.rectangles.clear();
  child->InvalidateAll();
  EXPECT_EQ(parent.rectangles, std::vector<C2DRectangle>{C2DRectangle(10, 10, 40, 40)});
}

// Between paints the parent's children may be added, moved, removed, shown,
// hidden and placed anew; what hides a child is always what stands above it
// now, whether or not the parent has painted since.
TEST_F(LightWidgetTree, TheSiblingsAboveAreThoseOfNowBeforeAndAfterAPaint) {
  CTestLight* child = Add(*m_root, "child", kRed, C2DRectangle(10, 10, 40, 40));
  CInvalidations parent(*m_root);
  const auto paint = [this] { DrawAlone(*m_root, C2DSize(160, 120)); };
  const auto invalidated = [&] {
    parent.rectangles.clear();
    child->InvalidateAll();
    return parent.rectangles;
  };
  using Rectangles = std::vector<C2DRectangle>;
  const Rectangles whole{{10, 10, 40, 40}}, leftHalf{{10, 10, 20, 40}}, bottomPart{{10, 25, 40, 25}};
  paint();
  CTestLight* above = Add(*m_root, "above", kBlue, C2DRectangle(30, 0, 40, 60));
  EXPECT_EQ(invalidated(), leftHalf); // added after the paint
  paint();
  EXPECT_EQ(invalidated(), leftHalf);
  above->SetVisible(false);
  EXPECT_EQ(invalidated(), whole); // hidden after the paint
  above->SetVisible(true);
  paint();
  above->SetPosition(C2DPoint(10, -35));
  EXPECT_EQ(invalidated(), bottomPart); // moved after the paint
  paint();
  child->BringToFront();
  EXPECT_EQ(invalidated(), whole); // above it after the paint, below it now
  paint();
  EXPECT_EQ(invalidated(), whole);
  above->BringToFront();
  EXPECT_EQ(invalidated(), bottomPart);
  paint();
  EXPECT_TRUE(m_root->RemoveChild(*above));
  delete above;
  EXPECT_EQ(invalidated(), whole); // gone after the paint
  paint();
  EXPECT_EQ(invalidated(), whole);
}

TEST_F(LightWidgetTree, ARectangleIsClippedToTheParent) {
  CTestLight* child = Add(*m_root, "child", kRed, C2DRectangle(150, 100, 40, 40));
  CInvalidations parent(*m_root);
  child->InvalidateAll();
  EXPECT_EQ(parent.rectangles, std::vector<C2DRectangle>{C2DRectangle(150, 100, 10, 20)});
  parent.rectangles.clear();
  child->SetPosition(C2DPoint(200, 200)); // outside: nothing reaches the parent
  parent.rectangles.clear();
  child->InvalidateAll();
  EXPECT_TRUE(parent.rectangles.empty());
}

struct SRectangles {
  std::vector<C2DRectangle> list;
  void Add(const C2DRectangle& r) { list.push_back(r); }
};

// What a set of rectangles invalidated one by one leaves: the events of each
// widget on the way up and the host window's update region.
struct SInvalidationTrace {
  std::vector<C2DRectangle> curve, group, root, window;
};

// A drawing that asks for several rectangles together (as a curve asks for
// where it was and where it goes) leaves what asking for them one by one
// leaves, through a parent whose opaque, translucent and hidden children lie
// above it, and a root whose opaque child above covers part of it.
TEST_F(LightWidgetTree, RectanglesInvalidatedTogetherLeaveWhatOneByOneLeaves) {
  CTestLight* group = Add(*m_root, "group", kBlue, C2DRectangle(20, 10, 120, 100));
  CTestLight* curve = Add(*group, "curve", kRed, C2DRectangle(0, 0, 120, 100));
  Add(*group, "opaque", kGreen, C2DRectangle(60, 0, 60, 30));
  Add(*group, "translucent", kGreen, C2DRectangle(0, 50, 30, 30))->SetOpacity(0.5f);
  Add(*group, "hidden", kGreen, C2DRectangle(0, 0, 120, 100))->SetVisible(false);
  Add(*m_root, "badge", kYellow, C2DRectangle(100, 80, 40, 30));
  P::PumpUntilIdle();
  const std::vector<C2DRectangle> parts{
      {5, 5, 20, 10},    // seen whole
      {70, 5, 20, 40},   // its top under the opaque sibling
      {65, 2, 10, 10},   // all under it
      {0, 0, 0, 5},      // empty
      {0, 55, 20, 10},   // under the translucent sibling: seen
      {100, 70, 30, 40}, // past the group, and under the root's badge
  };
  const auto trace = [&](const std::function<void()>& invalidate) {
    SInvalidationTrace t;
    CInvalidations onCurve(*curve), onGroup(*group), onRoot(*m_root);
    invalidate();
    t.curve = onCurve.rectangles;
    t.group = onGroup.rectangles;
    t.root = onRoot.rectangles;
    t.window = UpdateRectangles(Window());
    P::PumpUntilIdle();
    return t;
  };
  const SInvalidationTrace oneByOne = trace([&] {
    for (const C2DRectangle& part : parts)
      curve->Invalidate(part);
  });
  // Through the drawing's redraw: its plain event still gives each rectangle.
  SRectangles redrawn;
  Orrin::Core::TArgCommand<SRectangles, const C2DRectangle&> record(&redrawn, &SRectangles::Add);
  curve->Drawer().GetRedrawEventProvider().AddListener(record);
  const SInvalidationTrace together =
      trace([&] { curve->Drawer().Invalidate(std::span<const C2DRectangle>(parts)); });
  curve->Drawer().GetRedrawEventProvider().RemoveListener(&record);

  EXPECT_EQ(redrawn.list, parts);
  EXPECT_EQ(together.curve, oneByOne.curve);
  EXPECT_EQ(together.group, oneByOne.group);
  EXPECT_EQ(together.root, oneByOne.root);
  EXPECT_EQ(together.window, oneByOne.window);
  // And what that is: the curve's own events for every part that is not
  // empty; the parts the group sees (the opaque sibling took the third and
  // the top of the second, the group's edge cut the last); what reaches the
  // root (the badge took the last).
  EXPECT_EQ(oneByOne.curve.size(), 5u);
  EXPECT_EQ(oneByOne.group, (std::vector<C2DRectangle>{
                                {5, 5, 20, 10}, {70, 30, 20, 15}, {0, 55, 20, 10}, {100, 70, 20, 30}}));
  EXPECT_EQ(oneByOne.root, (std::vector<C2DRectangle>{{25, 15, 20, 10}, {90, 40, 20, 15}, {20, 65, 20, 10}}));
  EXPECT_FALSE(oneByOne.window.empty());
}

// No link survives its target: a destroyed parent detaches the children it
// does not own, and a destroyed child leaves its parent.
TEST(LightWidgetLinks, DestructionLeavesNoParentOrChildLinkBehind) {
  Strings log;
  CTestLight kept("kept", log, kRed, C2DRectangle(0, 0, 5, 5));
  {
    CTestLight parent("parent", log, kRed, C2DRectangle(0, 0, 50, 50));
    parent.AddChild(kept, false);
    parent.AddChild(*new CTestLight("owned", log, kRed, C2DRectangle(0, 0, 5, 5)), true);
    EXPECT_EQ(kept.GetParent(), &parent);
  }
  EXPECT_EQ(kept.GetParent(), nullptr);

  CTestLight parent("parent", log, kRed, C2DRectangle(0, 0, 50, 50));
  auto* doomed = new CTestLight("doomed", log, kRed, C2DRectangle(0, 0, 5, 5));
  parent.AddChild(kept, false);
  parent.AddChild(*doomed, false);
  delete doomed;
  std::unique_ptr<Orrin::Containers::I2WaysIterator<ILightWidget>> children(parent.GetChildren());
  children->MoveFirst();
  EXPECT_EQ(children->GetCurrent(), &kept);
  children->MoveNext();
  EXPECT_TRUE(children->IsEnd());
  parent.RemoveChild(kept);
}

TEST(LightWidgetOpacity, BelowFullOpacityTheSubtreeIsBlendedFromTheCache) {
  struct SCase {
    float opacity;
    int red;
    bool throughCache;
  };
  for (const SCase& c : {SCase{1.0f, 255, false}, SCase{0.999f, 255, false}, SCase{0.99f, 252, true},
                         SCase{0.5f, 128, true}, SCase{0.0f, 0, true}}) {
    SCOPED_TRACE(c.opacity);
    Strings log;
    CTestLight widget("w", log, kRed, C2DRectangle(0, 0, 10, 10));
    widget.SetOpacity(c.opacity);
    const SPicture picture = DrawAlone(widget, C2DSize(10, 10));
    EXPECT_NEAR(int(Red(picture.At(5, 5))), c.red, 1);
    EXPECT_EQ(widget.IsCacheDirty(), !c.throughCache);
  }
  Strings log;
  CTestLight widget("w", log, kRed, C2DRectangle(0, 0, 10, 10));
  widget.SetOpacity(1.5f);
  EXPECT_EQ(widget.GetOpacity(), 1.5f); // stored as given
  EXPECT_FALSE(widget.IsTransparent());
  widget.SetOpacity(-0.5f);
  EXPECT_EQ(Red(DrawAlone(widget, C2DSize(10, 10)).At(5, 5)), 0u);
}

TEST(LightWidgetBuffering, AnUnchangedBufferedWidgetIsPaintedFromItsCache) {
  Strings log;
  CTestLight widget("w", log, kRed, C2DRectangle(0, 0, 10, 10));
  widget.SetBuffered(true);
  DrawAlone(widget, C2DSize(10, 10));
  DrawAlone(widget, C2DSize(10, 10));
  EXPECT_EQ(widget.Drawer().drawn.size(), 1u);
  widget.SetSize(C2DSize(12, 10)); // a new cache
  const SPicture picture = DrawAlone(widget, C2DSize(12, 10));
  EXPECT_EQ(widget.Drawer().drawn.size(), 2u);
  EXPECT_EQ(picture.At(11, 9), 0xFFFF0000u);
  widget.Drawer().SetColor(kBlue); // changed content: drawn again
  EXPECT_EQ(DrawAlone(widget, C2DSize(12, 10)).At(3, 3), 0xFF0000FFu);
  EXPECT_EQ(widget.Drawer().drawn.size(), 3u);
  widget.SetBuffered(false);
  DrawAlone(widget, C2DSize(12, 10));
  EXPECT_EQ(widget.Drawer().drawn.size(), 4u);
}

// A buffered widget whose content changes while its host is hidden shows the
// new content once the host is shown again.
TEST_F(LightWidgetTree, ABufferedWidgetChangedWhileItsHostIsHiddenIsNotShownStale) {
  CTestLight* a = Add(*m_root, "a", kRed, C2DRectangle(10, 10, 20, 20));
  a->SetBuffered(true);
  m_root->SetBuffered(true);
  EXPECT_EQ(Capture(Window()).At(15, 15), 0xFFFF0000u);
  m_adapter->SetVisible(false);
  P::PumpUntilIdle();
  a->Drawer().SetColor(kBlue);
  m_adapter->SetVisible(true);
  EXPECT_EQ(Capture(Window()).At(15, 15), 0xFF0000FFu);
}

TEST_F(LightWidgetTree, TheVisualStateFollowsEnabledMouseOverAndFocus) {
  CTestLight* a = Add(*m_root, "a", kRed, C2DRectangle(10, 10, 20, 20));
  auto state = [a] { return a->GetWidgetState().GetValue(); };
  EXPECT_EQ(state(), IWidgetBase::kWidgetNormal);
  m_input.MoveTo(Window(), P::POINT{15, 15});
  EXPECT_EQ(state(), IWidgetBase::kWidgetMouseOver);
  a->SetEnabled(false);
  EXPECT_EQ(state(), IWidgetBase::kWidgetDisabled); // even while the mouse is over it
  a->SetEnabled(true);
  EXPECT_EQ(state(), IWidgetBase::kWidgetMouseOver);
  m_input.Press();
  m_input.Release();
  EXPECT_TRUE(a->HasFocus());
  EXPECT_EQ(state(), IWidgetBase::kWidgetMouseOver); // focused, but under the mouse
  m_input.MoveTo(Window(), P::POINT{100, 100});
  EXPECT_EQ(state(), IWidgetBase::kWidgetFocused);
}

TEST_F(LightWidgetTree, AutoFocusTakesTheFocusUnderTheMouse) {
  CTestLight* a = Add(*m_root, "a", kRed, C2DRectangle(10, 10, 20, 20));
  CTestLight* b = Add(*m_root, "b", kBlue, C2DRectangle(50, 10, 20, 20));
  m_input.MoveTo(Window(), P::POINT{15, 15});
  a->SetAutoFocus(true); // the mouse is over it: at once
  EXPECT_TRUE(a->HasFocus());

  b->SetAutoFocus(true);
  P::SetActiveWindow(nullptr);
  m_input.MoveTo(Window(), P::POINT{55, 15}); // the host's window is not active
  EXPECT_FALSE(b->HasFocus());
  m_input.MoveTo(Window(), P::POINT{100, 100});
  P::SetActiveWindow(m_host);
  m_input.MoveTo(Window(), P::POINT{55, 15});
  EXPECT_TRUE(b->HasFocus());
}

// The pointer passing over an auto-focus widget moves the focus only among
// the widgets of its window, or from the window around it: a field being
// typed in keeps the keys.
TEST_F(LightWidgetTree, AutoFocusNeverTakesTheFocusFromAnotherControl) {
  P::InitCommonControls();
  CTestLight* a = Add(*m_root, "a", kRed, C2DRectangle(10, 10, 20, 20));
  CTestLight* b = Add(*m_root, "b", kBlue, C2DRectangle(50, 10, 20, 20));
  a->SetAutoFocus(true);
  b->SetAutoFocus(true);
  const P::HWND field = P::CreateWindowEx(0, P::WC_EDIT, "50", P::WS_CHILD | P::WS_VISIBLE | P::WS_TABSTOP,
                                          10, 135, 150, 20, m_host, nullptr, nullptr, nullptr);
  ASSERT_NE(field, nullptr);
  P::SetActiveWindow(m_host);
  P::SetFocus(field);
  m_input.MoveTo(Window(), P::POINT{15, 15});
  EXPECT_FALSE(a->HasFocus());
  EXPECT_EQ(P::GetFocus(), field);
  m_input.MoveTo(Window(), P::POINT{55, 15});
  EXPECT_FALSE(b->HasFocus());
  EXPECT_EQ(P::GetFocus(), field);
  m_input.MoveTo(Window(), P::POINT{100, 100});
  // The focus on the window around the widgets, then on one of them.
  P::SetFocus(m_host);
  m_input.MoveTo(Window(), P::POINT{15, 15});
  EXPECT_TRUE(a->HasFocus());
  m_input.MoveTo(Window(), P::POINT{55, 15});
  EXPECT_TRUE(b->HasFocus());
  P::DestroyWindow(field);
}

// Widgets hosted each in a window of its own (a skin with its light mode
// off, or "system_widget"): the pointer moving from one auto-focus widget to
// the next moves the focus along, so that the wheel and the keys act on the
// widget under it, as in one window.
TEST_F(LightWidgetTree, AutoFocusMovesFromWidgetToWidgetInWindowsOfTheirOwn) {
  CTestLight* a = Add(*m_root, "a", kRed, C2DRectangle(10, 10, 20, 20));
  a->SetAutoFocus(true);
  auto* b = new CTestLight("b", m_log, kBlue, C2DRectangle(0, 0, 20, 20));
  CLightWidgetAdapter alone(b, true);
  alone.SetPosition(C2DPoint(175, 10));
  ASSERT_TRUE(alone.Create(Host()));
  b->SetAutoFocus(true);
  P::PumpUntilIdle();
  P::SetActiveWindow(m_host);
  P::SetFocus(m_host);
  m_input.MoveTo(Window(), P::POINT{15, 15});
  EXPECT_TRUE(a->HasFocus());
  m_input.MoveTo(alone.GetHandle(), P::POINT{5, 5});
  EXPECT_TRUE(b->HasFocus());
  EXPECT_FALSE(a->HasFocus());
  m_input.MoveTo(Window(), P::POINT{15, 15});
  EXPECT_TRUE(a->HasFocus());
  EXPECT_FALSE(b->HasFocus());
}

TEST_F(LightWidgetTree, TheAdapterAndItsRootKeepSizeAndEnabledStateInStep) {
  EXPECT_EQ(m_adapter->GetSize(), C2DSize(160, 120));
  m_root->SetSize(C2DSize(100, 50));
  EXPECT_EQ(m_adapter->GetSize(), C2DSize(100, 50));
  EXPECT_EQ(m_adapter->GetClientSize(), C2DSize(100, 50));
  m_adapter->SetSize(C2DSize(140, 90)); // the window is resized
  P::PumpUntilIdle();
  EXPECT_EQ(m_root->GetSize(), C2DSize(140, 90));
  m_root->SetEnabled(false);
  EXPECT_FALSE(m_adapter->IsEnabled());
  EXPECT_FALSE(P::IsWindowEnabled(Window()));
  m_adapter->SetEnabled(true);
  P::PumpUntilIdle();
  EXPECT_TRUE(m_root->IsEnabled());
}

TEST_F(LightWidgetTree, AnAdapterGivesBackARootItDoesNotOwnWithoutHost) {
  Strings log;
  CTestLight root("other", log, kRed, C2DRectangle(0, 0, 30, 30));
  {
    CLightWidgetAdapter adapter(&root, false);
    ASSERT_TRUE(adapter.Create(Host()));
    EXPECT_EQ(root.GetHostWidget(), &adapter);
    root.SetFocus(true);
    EXPECT_TRUE(root.HasFocus());
  }
  EXPECT_EQ(root.GetHostWidget(), nullptr);
  EXPECT_EQ(root.GetInputManager(), nullptr);
  EXPECT_FALSE(root.HasFocus());
  root.InvalidateAll(); // no host to reach
  root.SetFocus(true);
}

TEST_F(LightWidgetTree, ARootDestroyedBeforeItsAdapterIsForgotten) {
  Strings log;
  auto* root = new CTestLight("other", log, kRed, C2DRectangle(0, 0, 30, 30));
  CLightWidgetAdapter adapter(root, false);
  adapter.SetPosition(C2DPoint(0, 130));
  ASSERT_TRUE(adapter.Create(Host()));
  EXPECT_EQ(Capture(adapter.GetHandle()).At(5, 5), 0xFFFF0000u);
  m_input.Click(adapter.GetHandle(), P::POINT{5, 5});
  ASSERT_TRUE(root->HasFocus());
  delete root;
  EXPECT_EQ(adapter.GetLightWidget(), nullptr);
  EXPECT_EQ(adapter.GetGraphics(), nullptr);
  EXPECT_EQ(adapter.GetInputManager().GetFocus(), nullptr);
  Capture(adapter.GetHandle()); // paints nothing of the root
  m_input.Click(adapter.GetHandle(), P::POINT{6, 6});
  m_input.Wheel(1);
  m_input.Key(P::VK_SPACE);
}

TEST_F(LightWidgetTree, ANativeChildOfALightWidgetGoesIntoItsHostAtItsPlace) {
  CTestLight* child = Add(*m_root, "child", kRed, C2DRectangle(20, 15, 60, 40));
  CCustomWidget native;
  native.SetPosition(C2DPoint(3, 4));
  native.SetSize(C2DSize(10, 10));
  ASSERT_TRUE(native.Create(static_cast<ILightWidget&>(*child)));
  EXPECT_EQ(P::GetParent(native.GetHandle()), Window());
  EXPECT_EQ(native.GetPosition(), C2DPoint(23, 19));
  // A light widget shown nowhere has no window to give.
  Strings log;
  CTestLight loose("loose", log, kRed, C2DRectangle(0, 0, 10, 10));
  CCustomWidget other;
  EXPECT_FALSE(other.Create(static_cast<ILightWidget&>(loose)));
  EXPECT_EQ(other.GetHandle(), nullptr);
  P::DestroyWindow(native.GetHandle());
}

// The native child's cell places it in the light widget's coordinates while
// the child lives in the light widget's host window: every layout puts it at
// the light widget's place in the host plus the cell's position, as its
// creation did, and it follows the light widget when that moves.
TEST_F(LightWidgetTree, ANativeChildOfALightWidgetKeepsItsPlaceInItsHostWhenLaidOutAgain) {
  CTestLight* light = Add(*m_root, "light", kRed, C2DRectangle(0, 0, 60, 40));
  CCustomWidget native;
  native.SetSize(C2DSize(10, 10));
  Orrin::Layout::CGroupLayoutCell outer(0, 0, 0, 0, 0, Orrin::Layout::kLayoutStack);
  auto* lightCell = new CLightWidgetLayoutCell(*light, 3, 4, 0, Orrin::Layout::kLayoutVertical);
  auto* nativeCell = new CWidgetLayoutCell(native, 0, 0, 0, Orrin::Layout::kLayoutVertical);
  nativeCell->SetReferenceWidget(light);
  Orrin::Layout::CLayoutOptions topLeft;
  topLeft.SetHAlign(Orrin::Core::Align::kHAlignLeft);
  topLeft.SetVAlign(Orrin::Core::Align::kVAlignTop);
  lightCell->AddChild(nativeCell, topLeft, true);
  Orrin::Layout::ILayoutOptions* place = outer.AddChild(lightCell, topLeft, true);
  place->SetHPosition(20);
  place->SetVPosition(15);
  outer.SetLayoutEnabled(true);
  ASSERT_EQ(light->GetPositionInWindow(), C2DPoint(20, 15));
  EXPECT_EQ(native.GetPosition(), C2DPoint(3, 4)); // no window yet: the cell's coordinates

  ASSERT_TRUE(native.Create(static_cast<ILightWidget&>(*light)));
  ASSERT_EQ(P::GetParent(native.GetHandle()), Window());
  const auto inHost = [&] { return RectangleIn(Window(), native.GetHandle()); };
  EXPECT_EQ(inHost(), C2DRectangle(23, 19, 10, 10));
  outer.UpdateLayout(); // the same layout again
  EXPECT_EQ(inHost(), C2DRectangle(23, 19, 10, 10));
  place->SetHPosition(50); // the light widget moves: the child follows
  EXPECT_EQ(light->GetPositionInWindow(), C2DPoint(50, 15));
  EXPECT_EQ(inHost(), C2DRectangle(53, 19, 10, 10));
  lightCell->SetVMargin(9); // its cell moves inside the light widget
  EXPECT_EQ(inHost(), C2DRectangle(53, 24, 10, 10));
  P::DestroyWindow(native.GetHandle());
}

// ---- Kinds ----

TEST_F(LightWidgetTree, ATextWidgetIsAsLargeAsItsEmptyTextAndRedrawsWhatItsDrawerReports) {
  auto* text = new LightWidgets::CTextLightWidget(false);
  Orrin::Core::TValue<const char*> empty;
  empty.SetValue("");
  G::CTextDrawer reference(empty);
  reference.UpdateSize();
  EXPECT_EQ(text->GetSize(), reference.GetSize());
  EXPECT_EQ(text->drawer.GetBackgroundColor(), G::FromColorRef(P::GetSysColor(P::kColorWindow)));
  EXPECT_EQ(text->drawer.GetTextColor(), G::FromColorRef(P::GetSysColor(P::kColorWindowText)));
  EXPECT_FALSE(text->IsTransparent());
  m_root->AddChild(*text, true);

  struct CRedraws {
    std::vector<C2DRectangle> rectangles;
    void Record(const C2DRectangle& r) { rectangles.push_back(r); }
  } redraws;
  Orrin::Core::TArgCommand<CRedraws, const C2DRectangle&> record(&redraws, &CRedraws::Record);
  text->drawer.GetRedrawEventProvider().AddListener(record);
  CInvalidations invalidations(*text);
  text->text.SetValue("Hello");
  ASSERT_FALSE(redraws.rectangles.empty());
  // Each redraw the drawer reports (the empty ones, of its old size, none),
  // then the whole widget for its new size.
  std::vector<C2DRectangle> expected;
  for (const C2DRectangle& r : redraws.rectangles)
    if (r.width > 0 && r.height > 0)
      expected.push_back(r);
  expected.push_back(C2DRectangle(0, 0, text->GetSize().width, text->GetSize().height));
  EXPECT_EQ(invalidations.rectangles, expected);
  text->drawer.GetRedrawEventProvider().RemoveListener(&record);

  auto* transparent = new LightWidgets::CTextLightWidget(true);
  EXPECT_TRUE(transparent->IsTransparent());
  m_root->AddChild(*transparent, true);
}

TEST(LightWidgetKinds, AGraphicsWidgetDeletesItsGraphics) {
  static int deleted = 0;
  struct CCountedDrawer : G::CColorDrawer {
    CCountedDrawer() : G::CColorDrawer(G::CRGBColor(1, 2, 3), true) {}
    ~CCountedDrawer() override { ++deleted; }
  };
  { LightWidgets::CGraphicsLightWidget widget(new CCountedDrawer); }
  EXPECT_EQ(deleted, 1);

  LightWidgets::CGraphicsLightWidget empty(nullptr); // a failed allocation: an empty widget
  EXPECT_EQ(empty.GetSize(), C2DSize(0, 0));
  EXPECT_FALSE(empty.HitTest(C2DPoint(0, 0)));

  LightWidgets::CBitmapLightWidget bitmap;
  EXPECT_EQ(&bitmap.GetGraphics(), &bitmap.GetImageGraphics());
  EXPECT_TRUE(bitmap.IsTransparent()); // no image
}

// ---- Pictures ----

// A grey root with a red widget, a half-transparent green one over it, and a
// buffered blue one holding a yellow child; then the yellow child turns red:
// only its area is repainted.
TEST_F(LightWidgetTree, PartialInvalidationAndTranslucentDrawing) {
  Add(*m_root, "red", kRed, C2DRectangle(10, 10, 60, 50));
  CTestLight* green = Add(*m_root, "green", kGreen, C2DRectangle(40, 30, 60, 50));
  green->SetOpacity(0.5f);
  CTestLight* blue = Add(*m_root, "blue", kBlue, C2DRectangle(100, 60, 50, 50));
  blue->SetBuffered(true);
  CTestLight* yellow = Add(*blue, "yellow", kYellow, C2DRectangle(10, 10, 20, 20));
  const SPicture first = ToPicture(Capture(Window()));
  SaveToLook("gui_light_widgets_first", first);
  EXPECT_EQ(CompareWithPngGolden("gui/light_widgets_first", first, 1, 0), "");
  EXPECT_EQ(first.At(45, 35), 0xFF7F6400u); // green at alpha 128 over red

  m_root->Drawer().drawn.clear();
  blue->Drawer().drawn.clear();
  yellow->Drawer().SetColor(kRed);
  const SPicture second = ToPicture(Capture(Window()));
  SaveToLook("gui_light_widgets_second", second);
  EXPECT_EQ(CompareWithPngGolden("gui/light_widgets_second", second, 1, 0), "");
  // The window repaints the yellow child's area: the root there, then the
  // blue widget's cache, drawn again whole (it is buffered).
  EXPECT_EQ(m_root->Drawer().drawn, std::vector<C2DRectangle>{C2DRectangle(110, 70, 20, 20)});
  EXPECT_EQ(blue->Drawer().drawn, std::vector<C2DRectangle>{C2DRectangle(0, 0, 50, 50)});
  EXPECT_EQ(second.At(120, 80), 0xFFFF0000u);
  for (int y = 0; y < first.height; ++y) {
    for (int x = 0; x < first.width; ++x) {
      if (!C2DRectangle(110, 70, 20, 20).Contains(C2DPoint(x, y))) {
        ASSERT_EQ(first.At(x, y), second.At(x, y)) << x << "," << y;
      }
    }
  }
}

} // namespace
} // namespace OrrinTest
