// The native widgets' message handler under scripted input: which target
// calls a user's actions give and in what order (clicks, drags, double
// clicks, enter, hover and leave, the wheel, keys), the focus and capture a
// press takes, keys a target does not want going to the parent, creation
// refused by the events target, and the repaint after a move or resize.

#include <gtest/gtest.h>

#include <memory>

#include "DispatchTestWidget.h"
#include "platform/gui/ScriptedInput.h"

using namespace Orrin::Platform;
using OrrinTest::CDispatchTestWidget;
using OrrinTest::CRecordingTargets;
using Orrin::Core::C2DRectangle;
using Strings = std::vector<std::string>;

namespace {

class GuiMessageDispatcher : public Testing::CWindowTest {
protected:
  void SetUp() override {
    CWindowTest::SetUp();
    m_parent = CreateTop(RECT{0, 0, 200, 200});
    m_widget = std::make_unique<CDispatchTestWidget>(m_parent, RECT{20, 20, 120, 120});
    ASSERT_TRUE(IsWindow(m_widget->GetHandle()));
    m_widget->UseTargets(&m_targets);
    PumpUntilIdle();
    Recorder().Clear();
  }
  void TearDown() override {
    m_widget.reset();
    CWindowTest::TearDown();
  }
  HWND Widget() const { return m_widget->GetHandle(); }
  Strings Mouse() const {
    return m_targets.Only({"LeftButtonDown", "LeftButtonUp", "LeftClick", "LeftDoubleClick", "RightButtonDown",
                           "RightButtonUp", "RightClick", "MouseDrag", "MouseMove", "MouseEnter", "MouseHover",
                           "MouseLeave", "MouseWheel"});
  }

  HWND m_parent = nullptr;
  CRecordingTargets m_targets;
  std::unique_ptr<CDispatchTestWidget> m_widget;
  CScriptedInput m_input;
};

TEST_F(GuiMessageDispatcher, AClickIsAPressAndAReleaseInsideTheWidget) {
  m_input.MoveTo(Widget(), POINT{10, 12});
  m_targets.log.clear();
  m_input.Press();
  EXPECT_EQ(GetFocus(), Widget());
  EXPECT_EQ(GetCapture(), Widget()); // a replaced mouse target gets the capture
  m_input.Release();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Mouse(), (Strings{"LeftButtonDown 10,12", "LeftButtonUp 10,12", "LeftClick 10,12"}));

  m_targets.log.clear();
  m_input.Click(Widget(), POINT{5, 6}, EInputButton::kRight);
  EXPECT_EQ(m_targets.Only({"RightButtonDown", "RightButtonUp", "RightClick"}),
            (Strings{"RightButtonDown 5,6", "RightButtonUp 5,6", "RightClick 5,6"}));
}

TEST_F(GuiMessageDispatcher, APressOutsideReleasedOverTheWidgetIsNoClick) {
  m_input.MoveTo(m_parent, POINT{160, 160});
  m_input.Press();
  m_input.MoveTo(Widget(), POINT{30, 30});
  m_targets.log.clear();
  m_input.Release();
  EXPECT_EQ(Mouse(), (Strings{"LeftButtonUp 30,30"}));
}

TEST_F(GuiMessageDispatcher, MovesWithAButtonPressedInsideAreDrags) {
  m_input.MoveTo(Widget(), POINT{10, 10});
  m_targets.log.clear();
  m_input.Drag(Widget(), POINT{10, 10}, POINT{30, 50}, 2);
  // The drag starts with a move to its first point.
  EXPECT_EQ(Mouse(), (Strings{"MouseMove 10,10", "LeftButtonDown 10,10", "MouseMove 20,30", "MouseDrag 20,30",
                              "MouseMove 30,50", "MouseDrag 30,50", "LeftButtonUp 30,50", "LeftClick 30,50"}));
  // A drag leaving the widget stays with it through the capture.
  m_targets.log.clear();
  m_input.Drag(Widget(), POINT{10, 10}, POINT{150, 10}, 1);
  EXPECT_EQ(Mouse(), (Strings{"MouseMove 10,10", "LeftButtonDown 10,10", "MouseMove 150,10", "MouseDrag 150,10",
                              "LeftButtonUp 150,10", "LeftClick 150,10", "MouseLeave"}));
  EXPECT_EQ(GetCapture(), nullptr);
}

// With its own native mouse target a window behaves as without the toolkit:
// the previous procedure sees the messages and keeps its own capture
// behaviour (here: none); clicks, drags and enter are not produced for it.
TEST_F(GuiMessageDispatcher, TheNativeMouseTargetLeavesTheCaptureToTheControl) {
  m_widget->UseTargets(nullptr);
  m_input.MoveTo(Widget(), POINT{10, 10});
  m_input.Press();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), Widget());
  m_input.MoveTo(Widget(), POINT{20, 10});
  m_input.Release();
  EXPECT_EQ(Recorder().Sequence({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}),
            (std::vector<std::pair<HWND, UINT>>{{Widget(), WM_MOUSEMOVE},
                                                 {Widget(), WM_LBUTTONDOWN},
                                                 {Widget(), WM_MOUSEMOVE},
                                                 {Widget(), WM_LBUTTONUP}}));
  EXPECT_TRUE(m_targets.log.empty());
}

TEST_F(GuiMessageDispatcher, TheMiddleButtonCallsNoTargetButTakesFocusAndCapture) {
  SetFocus(m_parent);
  m_input.MoveTo(Widget(), POINT{10, 10});
  m_targets.log.clear();
  m_input.Press(EInputButton::kMiddle);
  EXPECT_EQ(GetFocus(), Widget());
  EXPECT_EQ(GetCapture(), Widget());
  EXPECT_TRUE(m_widget->GetDispatcher().IsMiddlePressed());
  m_input.Release(EInputButton::kMiddle);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(Mouse().empty());
}

TEST_F(GuiMessageDispatcher, TheCaptureGoesWithTheLastButton) {
  m_input.MoveTo(Widget(), POINT{10, 10});
  m_input.Press(EInputButton::kLeft);
  m_input.Press(EInputButton::kRight);
  m_input.Release(EInputButton::kLeft);
  EXPECT_EQ(GetCapture(), Widget());
  m_input.Release(EInputButton::kRight);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GuiMessageDispatcher, AWidgetThatIsNotMouseSensitiveTakesNoFocusOnAClick) {
  SetFocus(m_parent);
  m_widget->SetMouseSensitive(false);
  m_input.Click(Widget(), POINT{10, 10});
  EXPECT_EQ(GetFocus(), m_parent);
}

// A widget that is not hit lets the mouse through to what lies below.
TEST_F(GuiMessageDispatcher, AWidgetThatIsNotHitPassesTheMouseToItsParent) {
  m_widget->SetHitTestAnswer(false);
  EXPECT_EQ(SendMessage(Widget(), WM_NCHITTEST, 0, MAKELPARAM(30, 30)), HTTRANSPARENT);
  m_input.Click(Widget(), POINT{10, 10});
  EXPECT_TRUE(Mouse().empty());
  EXPECT_EQ(Recorder().Find(WM_LBUTTONDOWN, m_parent).size(), 1u);
  m_widget->SetHitTestAnswer(true);
  EXPECT_EQ(SendMessage(Widget(), WM_NCHITTEST, 0, MAKELPARAM(30, 30)), HTCLIENT);
}

TEST_F(GuiMessageDispatcher, EnterMoveHoverAndLeave) {
  m_input.MoveTo(m_parent, POINT{5, 5});
  m_targets.log.clear();
  m_input.MoveTo(Widget(), POINT{10, 10});
  EXPECT_TRUE(m_widget->IsMouseOver());
  EXPECT_EQ(m_widget->GetMouseOverNotifications(), 1);
  m_input.MoveTo(Widget(), POINT{11, 10});
  Advance(400);
  PumpUntilIdle();
  m_input.MoveTo(m_parent, POINT{5, 5});
  EXPECT_FALSE(m_widget->IsMouseOver());
  EXPECT_EQ(m_widget->GetMouseOverNotifications(), 2);
  EXPECT_EQ(Mouse(), (Strings{"MouseEnter 10,10", "MouseMove 10,10", "MouseMove 11,10", "MouseHover 11,10",
                              "MouseLeave"}));
}

TEST_F(GuiMessageDispatcher, TheWheelGoesToTheFocusedWidgetInWholeNotches) {
  SetFocus(Widget());
  m_input.Wheel(-1);
  m_input.Wheel(2);
  EXPECT_EQ(Mouse(), (Strings{"MouseWheel -1", "MouseWheel 2"}));
}

TEST_F(GuiMessageDispatcher, DoubleClicksOfAWidgetThatWantsThem) {
  m_widget = std::make_unique<CDispatchTestWidget>(m_parent, RECT{20, 20, 120, 120}, true);
  m_widget->UseTargets(&m_targets);
  m_input.MoveTo(Widget(), POINT{10, 10});
  m_targets.log.clear();
  m_input.DoubleClick(Widget(), POINT{10, 10});
  EXPECT_EQ(m_targets.Only({"LeftButtonDown", "LeftButtonUp", "LeftClick", "LeftDoubleClick"}),
            (Strings{"LeftButtonDown 10,10", "LeftButtonUp 10,10", "LeftClick 10,10", "LeftDoubleClick 10,10",
                     "LeftButtonUp 10,10"}));
}

TEST_F(GuiMessageDispatcher, KeysTheTargetWantsReachItOthersGoToTheParent) {
  SetFocus(Widget());
  m_input.Key('A');
  m_input.Key(VK_RETURN);
  EXPECT_EQ(m_targets.Only({"KeyDown", "KeyUp"}),
            (Strings{"KeyDown 15", "KeyDown a", "KeyUp 15", "KeyDown 1", "KeyDown \r", "KeyUp 1"}));
  EXPECT_TRUE(Recorder().Find(WM_KEYDOWN, m_parent).empty());

  m_targets.wantsKeys = false;
  m_targets.log.clear();
  m_input.Key(VK_ESCAPE);
  EXPECT_TRUE(m_targets.Only({"KeyDown", "KeyUp"}).empty());
  const auto down = Recorder().Find(WM_KEYDOWN, m_parent);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].wParam, WPARAM(VK_ESCAPE));
  EXPECT_EQ(Recorder().Find(WM_KEYUP, m_parent).size(), 1u);
  // The widget's own character goes too (the parent's loop may translate the
  // posted key again).
  const auto characters = Recorder().Find(WM_CHAR, m_parent);
  ASSERT_FALSE(characters.empty());
  EXPECT_EQ(characters.front().wParam, WPARAM(27));
}

// A replaced keyboard target takes every key without asking the window;
// the native one lets the window answer.
TEST_F(GuiMessageDispatcher, DialogCodesOfReplacedAndNativeKeyboardTargets) {
  EXPECT_EQ(SendMessage(Widget(), WM_GETDLGCODE, VK_TAB, 0), DLGC_WANTALLKEYS);
  EXPECT_TRUE(Recorder().Find(WM_GETDLGCODE, Widget()).empty());

  m_widget->UseTargets(nullptr);
  Recorder().SetHandler(Widget(), [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_GETDLGCODE)
      return DLGC_WANTARROWS;
    return std::nullopt;
  });
  EXPECT_EQ(SendMessage(Widget(), WM_GETDLGCODE, VK_TAB, 0), DLGC_WANTARROWS);
  EXPECT_EQ(Recorder().Find(WM_GETDLGCODE, Widget()).size(), 1u);
}

TEST_F(GuiMessageDispatcher, FocusEnableAndNativeHandlingOfSizes) {
  m_input.MoveTo(m_parent, POINT{5, 5});
  m_targets.log.clear();
  SetFocus(Widget());
  SetFocus(m_parent);
  EnableWindow(Widget(), false);
  EnableWindow(Widget(), true);
  EXPECT_EQ(m_targets.log, (Strings{"SetFocus", "KillFocus"}));
  // The widget's own events handler passes sizes, moves and enables on.
  MoveWindow(Widget(), 25, 20, 90, 100, true);
  EXPECT_EQ(Recorder().Find(WM_ENABLE, Widget()).size(), 2u);
  EXPECT_EQ(Recorder().Find(WM_SIZE, Widget()).size(), 1u);
  EXPECT_EQ(Recorder().Find(WM_MOVE, Widget()).size(), 1u);
}

TEST_F(GuiMessageDispatcher, TheEventsTargetSeesCreationSizesMovesAndDestruction) {
  CRecordingTargets events;
  auto widget = std::make_unique<CDispatchTestWidget>(m_parent, RECT{5, 6, 45, 36}, false, &events);
  ASSERT_TRUE(IsWindow(widget->GetHandle()));
  EnableWindow(widget->GetHandle(), false);
  widget.reset();
  EXPECT_EQ(events.log, (Strings{"Create 5,6 40x30", "Size 40x30", "Move 5,6", "Disable", "Destroy"}));
}

TEST_F(GuiMessageDispatcher, AnEventsTargetThatRefusesCreationLeavesNoWindow) {
  CRecordingTargets events;
  events.acceptsCreation = false;
  const HWND before = GetWindow(m_parent, GW_CHILD);
  CDispatchTestWidget refused(m_parent, RECT{5, 5, 25, 25}, false, &events);
  EXPECT_EQ(refused.GetHandle(), nullptr);
  EXPECT_EQ(GetWindow(m_parent, GW_CHILD), before);
  EXPECT_EQ(GetWindow(before, GW_HWNDNEXT), nullptr);
  ASSERT_FALSE(events.log.empty());
  EXPECT_EQ(events.log.front(), "Create 5,5 20x20");
  EXPECT_EQ(refused.hooks, Strings{"ResetPainting"}); // from the destruction only
}

TEST_F(GuiMessageDispatcher, PaintingMessagesGoToThePaintingAndThenTheDefault) {
  const int before = m_widget->GetPaintMessages();
  InvalidateRect(Widget(), nullptr, true);
  PumpUntilIdle();
  EXPECT_EQ(m_widget->GetPaintMessages() - before, 2); // WM_PAINT, and WM_ERASEBKGND inside its default
  EXPECT_EQ(Recorder().Find(WM_PAINT, Widget()).size(), 1u);
}

// After a move or a resize the widget repaints what it covers now and what
// it covered before; a resize also has its parent repaint the old area.
TEST_F(GuiMessageDispatcher, AMoveOrResizeRepaintsTheOldAndTheNewArea) {
  CDispatchTestWidget parentObject(m_parent, RECT{0, 0, 1, 1});
  m_widget->SetParentWidget(&parentObject);
  parentObject.hooks.clear();
  m_widget->hooks.clear();
  MoveWindow(Widget(), 30, 25, 100, 100, true); // moved only: WM_MOVE
  EXPECT_EQ(m_widget->hooks, (Strings{"InvalidateAll", "Invalidate -10,-5 100x100"}));
  EXPECT_EQ(m_widget->GetDispatcher().GetPreviousRectangle(), C2DRectangle(30, 25, 100, 100));

  m_widget->hooks.clear();
  SetWindowPos(Widget(), nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(m_widget->hooks, (Strings{"ClientSize 60x40", "InvalidateAll", "Invalidate 0,0 100x100"}));
  EXPECT_EQ(parentObject.hooks, (Strings{"InvalidateRectangle 30,25 100x100"}));
  EXPECT_EQ(m_widget->GetDispatcher().GetPreviousRectangle(), C2DRectangle(30, 25, 60, 40));

  // A hidden widget repaints nothing.
  ShowWindow(Widget(), SW_HIDE);
  m_widget->hooks.clear();
  MoveWindow(Widget(), 0, 0, 60, 40, true);
  EXPECT_EQ(m_widget->hooks, Strings{});
}

} // namespace
