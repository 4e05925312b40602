// Input into a light widget tree through its adapter under scripted input:
// the hit search (Z order, edges, transparent, disabled and insensitive
// widgets), the press that captures and the click that goes to the pressed
// widget, hover and leave while captured, the wheel and keys that follow the
// focus, the focus moving between widgets, and the references the input
// manager drops when a widget leaves the tree or is destroyed.

#include <gtest/gtest.h>

#include <map>

#include "LightWidgetTestSupport.h"
#include "gui/NativeEvents.h"

namespace OrrinTest {
namespace {

// The log without the root's entries.
Strings WithoutRoot(const Strings& log) {
  Strings kept;
  for (const std::string& entry : log)
    if (entry.rfind("root ", 0) != 0)
      kept.push_back(entry);
  return kept;
}

using LightWidgetHitSearch = CLightWidgetTest;

TEST_F(LightWidgetHitSearch, FindsTheTopmostWidgetThatTakesTheMouse) {
  std::map<const ILightWidget*, std::string> names{{m_root, "root"}};
  auto add = [&](CLightWidget& parent, const char* name, const C2DRectangle& r) {
    CTestLight* w = Add(parent, name, kRed, r);
    names[w] = name;
    return w;
  };
  CTestLight* a = add(*m_root, "A", C2DRectangle(10, 10, 60, 60));
  add(*a, "A1", C2DRectangle(5, 5, 20, 20));
  add(*m_root, "B", C2DRectangle(40, 40, 60, 60));
  CTestLight* c = add(*m_root, "C", C2DRectangle(100, 10, 40, 40));
  c->SetEnabled(false);
  add(*c, "C1", C2DRectangle(10, 10, 10, 10));
  add(*m_root, "D", C2DRectangle(100, 60, 40, 40))->SetMouseSensitive(false);
  auto* t = new LightWidgets::CGraphicsLightWidget(new G::CColorDrawer(kBlue, false)); // never hit
  t->SetPosition(C2DPoint(0, 90));
  t->SetSize(C2DSize(30, 30));
  m_root->AddChild(*t, true);
  add(*m_root, "E", C2DRectangle(130, 100, 20, 20))->SetVisible(false);

  struct SCase {
    C2DPoint point;
    const char* found;
  };
  for (const SCase& s : {SCase{{20, 20}, "A1"}, SCase{{15, 15}, "A"},  // A1's top-left edge is outside it
                         SCase{{10, 30}, "root"},                      // so is A's left edge
                         SCase{{50, 50}, "B"}, SCase{{45, 45}, "B"},   // B is above A and A1
                         SCase{{105, 20}, "root"},                     // C is disabled, C1 missed
                         SCase{{115, 25}, "C1"},                       // a disabled parent's child
                         SCase{{110, 70}, "root"},                     // D is not mouse-sensitive
                         SCase{{10, 100}, "root"},                     // its graphics are not hit
                         SCase{{140, 110}, "root"},                    // E is hidden
                         SCase{{159, 119}, "root"}, SCase{{160, 60}, "none"}}) {
    SCOPED_TRACE(std::to_string(s.point.x) + "," + std::to_string(s.point.y));
    ILightWidget* found = FindWidgetAt(*m_root, s.point);
    EXPECT_EQ(found ? names[found] : std::string("none"), s.found);
  }

  // Where only the root would answer, an insensitive root lets the mouse
  // through the window; the adapter made insensitive lets it through
  // everywhere.
  EXPECT_TRUE(m_adapter->HitTestClient(C2DPoint(5, 5)));
  m_root->SetMouseSensitive(false);
  EXPECT_FALSE(m_adapter->HitTestClient(C2DPoint(5, 5)));
  EXPECT_TRUE(m_adapter->HitTestClient(C2DPoint(20, 20)));
  m_adapter->SetMouseSensitive(false);
  EXPECT_FALSE(m_root->IsMouseSensitive());
  EXPECT_FALSE(m_adapter->HitTestClient(C2DPoint(20, 20)));
}

class LightWidgetRouting : public CLightWidgetTest {
protected:
  void SetUp() override {
    CLightWidgetTest::SetUp();
    m_a = Add(*m_root, "A", kRed, C2DRectangle(10, 10, 40, 40));
    m_b = Add(*m_root, "B", kBlue, C2DRectangle(80, 10, 40, 40));
  }
  CLightInputManager& Manager() { return m_adapter->GetInputManager(); }
  void MoveTo(int x, int y) { m_input.MoveTo(Window(), P::POINT{x, y}); }

  CTestLight* m_a = nullptr;
  CTestLight* m_b = nullptr;
};

TEST_F(LightWidgetRouting, APressOnAReleasedOverBClicksAOnly) {
  MoveTo(20, 20);
  // The native window hears of the mouse entering before its first move.
  EXPECT_EQ(WithoutRoot(TakeLog()), (Strings{"A MouseEnter 10,10", "A MouseMove 10,10"}));
  m_input.Press();
  EXPECT_EQ(Manager().GetCapture(), m_a);
  EXPECT_EQ(Manager().GetFocus(), m_a);
  MoveTo(90, 20);
  m_input.Release();
  EXPECT_EQ(WithoutRoot(TakeLog()),
            (Strings{"A LeftButtonDown 10,10", "A SetFocus native", "A MouseLeave", "A MouseMove 80,10",
                     "A MouseDrag 80,10", "A LeftButtonUp 80,10", "A LeftClick 80,10"}));
  EXPECT_EQ(Manager().GetCapture(), nullptr);
  MoveTo(91, 20); // now B is under the mouse
  EXPECT_EQ(WithoutRoot(TakeLog()), (Strings{"B MouseEnter 11,10"}));
}

TEST_F(LightWidgetRouting, AReleaseWhileTheOtherButtonIsHeldKeepsTheCapture) {
  MoveTo(20, 20);
  m_input.Press(P::EInputButton::kLeft);
  m_input.Press(P::EInputButton::kRight);
  m_input.Release(P::EInputButton::kLeft);
  EXPECT_EQ(Manager().GetCapture(), m_a);
  MoveTo(90, 20);
  m_input.Release(P::EInputButton::kRight);
  EXPECT_EQ(Manager().GetCapture(), nullptr);
  const Strings log = WithoutRoot(TakeLog());
  EXPECT_NE(std::find(log.begin(), log.end(), "A RightButtonUp 80,10"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "A RightClick 80,10"), log.end());
  for (const std::string& entry : log)
    EXPECT_EQ(entry.rfind("B ", 0), std::string::npos) << entry;
}

TEST_F(LightWidgetRouting, ACapturedWidgetLeftWithTheButtonHeldGetsMovesButNoEnterUntilTheMouseIsBack) {
  MoveTo(20, 20);
  m_input.Press();
  TakeLog();
  MoveTo(60, 20);
  MoveTo(70, 20);
  EXPECT_EQ(WithoutRoot(TakeLog()),
            (Strings{"A MouseLeave", "A MouseMove 50,10", "A MouseDrag 50,10", "A MouseMove 60,10",
                     "A MouseDrag 60,10"}));
  MoveTo(30, 20);
  EXPECT_EQ(WithoutRoot(TakeLog()), (Strings{"A MouseEnter 20,10", "A MouseDrag 20,10"}));
  MoveTo(31, 20);
  EXPECT_EQ(WithoutRoot(TakeLog()), (Strings{"A MouseMove 21,10", "A MouseDrag 21,10"}));
  m_input.Release();
}

TEST_F(LightWidgetRouting, TheWheelAndKeysFollowTheFocusNotThePointer) {
  m_input.Click(Window(), P::POINT{20, 20});
  MoveTo(90, 20);
  TakeLog();
  m_input.Wheel(1);
  m_input.Key(P::VK_SPACE);
  // The key, its character, its release.
  EXPECT_EQ(WithoutRoot(TakeLog()), (Strings{"A MouseWheel 1", "A KeyDown", "A KeyDown", "A KeyUp"}));

  // Without a focused light widget the wheel is dropped and no key is wanted.
  Manager().ReleaseWidget(*m_a, true);
  TakeLog();
  CWin32NativeEvent native(Window(), P::WM_MOUSEWHEEL, P::MAKEWPARAM(0, 120), 0);
  m_adapter->GetMouseTarget().OnMouseWheel(CWin32MouseWheelEvent(native));
  CWin32NativeEvent key(Window(), P::WM_KEYDOWN, P::VK_SPACE, 0);
  EXPECT_FALSE(m_adapter->GetKeyboardTarget().WantsKey(CWin32KeyEvent(key)));
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(LightWidgetRouting, MovingTheFocusTellsBothWidgets) {
  m_input.Click(Window(), P::POINT{20, 20}); // the window takes the native focus
  ASSERT_EQ(P::GetFocus(), Window());
  TakeLog();
  m_b->SetFocus(true);
  EXPECT_EQ(WithoutRoot(TakeLog()), (Strings{"A KillFocus dummy", "B SetFocus dummy"}));

  // When the window has no native focus, B hears of it from the native
  // focus message.
  P::SetFocus(nullptr);
  EXPECT_EQ(WithoutRoot(TakeLog()), (Strings{"B KillFocus dummy"}));
  EXPECT_EQ(Manager().GetFocus(), nullptr);
  m_b->SetFocus(true);
  EXPECT_EQ(P::GetFocus(), Window());
  EXPECT_EQ(WithoutRoot(TakeLog()), (Strings{"B SetFocus native"}));
  m_b->SetFocus(false);
  EXPECT_EQ(P::GetFocus(), nullptr);
}

TEST_F(LightWidgetRouting, EnterHoverAndLeave) {
  struct CHovers {
    std::vector<C2DPoint> points;
    void Record(const C2DPoint& p) { points.push_back(p); }
  } hovers;
  Orrin::Core::TArgCommand<CHovers, const C2DPoint&> record(&hovers, &CHovers::Record);
  m_a->GetMouseHoverEventProvider().AddListener(record);
  MoveTo(20, 20);
  EXPECT_TRUE(m_a->IsMouseOver());
  Advance(450);
  P::PumpUntilIdle();
  MoveTo(250, 20); // out of the window
  EXPECT_FALSE(m_a->IsMouseOver());
  EXPECT_EQ(WithoutRoot(TakeLog()), (Strings{"A MouseEnter 10,10", "A MouseMove 10,10", "A MouseHover 10,10", "A MouseLeave"}));
  EXPECT_EQ(hovers.points, std::vector<C2DPoint>{C2DPoint(10, 10)});
  m_a->GetMouseHoverEventProvider().RemoveListener(&record);
}

// A widget destroyed while it holds the focus, the capture and the hover
// leaves no reference behind; the input that follows reaches nobody.
TEST_F(LightWidgetRouting, ADestroyedWidgetLeavesNoFocusCaptureOrHoverBehind) {
  MoveTo(20, 20);
  m_input.Press();
  ASSERT_EQ(Manager().GetCapture(), m_a);
  ASSERT_EQ(Manager().GetFocus(), m_a);
  ASSERT_EQ(Manager().GetHovered(), m_a);
  delete m_a;
  EXPECT_EQ(Manager().GetCapture(), nullptr);
  EXPECT_EQ(Manager().GetFocus(), nullptr);
  EXPECT_EQ(Manager().GetHovered(), nullptr);
  TakeLog();
  MoveTo(22, 20);
  m_input.Release();
  m_input.Wheel(1);
  m_input.Key(P::VK_SPACE);
  EXPECT_EQ(WithoutRoot(TakeLog()), Strings{});
}

// A widget taken out of the tree while focused and hovered is told so, and
// so is a focused widget inside a subtree taken out.
TEST_F(LightWidgetRouting, AWidgetTakenOutOfTheTreeLosesFocusAndHover) {
  MoveTo(90, 20);
  m_input.Click(Window(), P::POINT{90, 20});
  TakeLog();
  ASSERT_TRUE(m_b->HasFocus());
  EXPECT_TRUE(m_root->RemoveChild(*m_b));
  EXPECT_EQ(TakeLog(), (Strings{"B MouseLeave", "B KillFocus dummy"}));
  EXPECT_EQ(Manager().GetFocus(), nullptr);
  EXPECT_EQ(Manager().GetHovered(), nullptr);
  EXPECT_FALSE(m_b->IsMouseOver());
  EXPECT_EQ(m_b->GetWidgetState().GetValue(), IWidgetBase::kWidgetNormal);
  m_a->AddChild(*m_b, true); // back in the tree, below A
  m_b->SetPosition(C2DPoint(5, 5));
  m_b->SetSize(C2DSize(10, 10));
  m_b->SetFocus(true);
  TakeLog();
  EXPECT_TRUE(m_root->RemoveChild(*m_a));
  EXPECT_EQ(TakeLog(), (Strings{"B KillFocus dummy"}));
  EXPECT_EQ(Manager().GetFocus(), nullptr);
  delete m_a;
}

} // namespace
} // namespace OrrinTest
