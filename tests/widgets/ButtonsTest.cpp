// The pushable and inactive looks, the parameter and action buttons and the
// toggle switches under scripted gestures: steps, wrap, resets, presses that
// leave and come back, keys, and one capture and one release per gesture.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WidgetInputSupport.h"
#include "datamodel/Action.h"
#include "gui/LightWidgets.h"
#include "widgets/Buttons.h"
#include "widgets/ImageMeters.h"
#include "widgets/ToggleSwitches.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using namespace PushableWidget;
using Orrin::DataModel::Objects::CCaptureParam;

// ---- Looks ----

class WidgetLooks : public testing::Test {
protected:
  GUI::LightWidgets::CGraphicsLightWidget m_widget{new G::C2DEmptyGraphics};
};

// The look is picked by rank, not by the latest event: the focus stays set throughout, and it
// shows again once the push and the mouse are gone.
TEST_F(WidgetLooks, PushedWinsOverMouseOverWhichWinsOverFocus) {
  CWidgetDriver driver(m_widget);
  CPushableWidgetState state(m_widget);
  // The counter is attached after the state is built, so it sees only later changes and not the
  // starting value.
  CEventCounter changes(state.GetValueChangedEventProvider());
  EXPECT_EQ(state.GetValue(), kPushableNormal);
  driver.Focus();
  EXPECT_EQ(state.GetValue(), kPushableFocused);
  driver.Enter(1, 1);
  EXPECT_EQ(state.GetValue(), kPushableMouseOver);
  state.SetPushed(true);
  EXPECT_EQ(state.GetValue(), kPushablePushed);
  state.SetPushed(true); // no change, no event
  // The three events are normal to focused, focused to mouse-over and mouse-over to pushed. The
  // repeated push adds none.
  EXPECT_EQ(changes.GetCount(), 3);
  state.SetPushed(false); // still under the mouse
  EXPECT_EQ(state.GetValue(), kPushableMouseOver);
  driver.Leave();
  EXPECT_EQ(state.GetValue(), kPushableFocused);
  state.Update(); // the same value: no event
  // Letting go and leaving bring the count from 3 to 5. Update() on an unchanged look adds
  // nothing.
  EXPECT_EQ(changes.GetCount(), 5);
}

TEST_F(WidgetLooks, DisabledWinsOverPushed) {
  m_widget.SetEnabled(false);
  // Both states are made after the widget is disabled, so they have to read its present condition
  // when constructed and can't rely on a change event to learn it.
  CPushableWidgetState state(m_widget);
  CInactiveWidgetState inactive(m_widget);
  EXPECT_EQ(state.GetValue(), kPushableDisabled);
  EXPECT_EQ(inactive.GetValue(), InactiveWidget::kInactiveDisabled);
  // The push is remembered while the disabled look hides it, which is why enabling the widget
  // below shows pushed at once and not normal.
  state.SetPushed(true);
  EXPECT_EQ(state.GetValue(), kPushableDisabled);
  m_widget.SetEnabled(true);
  EXPECT_EQ(state.GetValue(), kPushablePushed);
  EXPECT_TRUE(state.IsPushed());
  EXPECT_EQ(inactive.GetValue(), InactiveWidget::kInactiveEnabled);
}

TEST_F(WidgetLooks, TheInactiveLookIgnoresTheMouse) {
  CWidgetDriver driver(m_widget);
  CInactiveWidgetState inactive(m_widget);
  CEventCounter changes(inactive.GetValueChangedEventProvider());
  driver.Enter(1, 1);
  driver.Focus();
  driver.Leave();
  EXPECT_EQ(changes.GetCount(), 0);
  m_widget.SetEnabled(false);
  m_widget.SetEnabled(true);
  // One event for disabling and one for enabling. The mouse and focus gestures before them
  // contributed none.
  EXPECT_EQ(changes.GetCount(), 2);
}

// ---- Parameter buttons ----

class ParamButton : public testing::Test {
protected:
  // Builds the chain in order of dependence: the log and the button are bound to the parameter,
  // and the driver to the button. The frame count sets the number of positions, so tests pass max
  // = frames - 1 to get steps of 1: a range of 0 to 2 with 3 frames gives the values 0, 1 and 2.
  void Make(float max, int frames) {
    m_driver.reset();
    m_param = MakeParam(kInteger, 0.0f, max);
    m_captures = std::make_unique<CCaptureLog>(*m_param);
    m_button = std::make_unique<CGUIImageParamButton>(*m_param);
    m_button->GetKnobGraphics().SetFrameCount(frames);
    m_driver = std::make_unique<CWidgetDriver>(*m_button);
  }
  // One whole gesture at a point inside the button. The mouse is not moved out afterwards, so a
  // second Click() enters a button the mouse is already over. The modifiers go with both the press
  // and the release.
  void Click(SModifiers m = {}) {
    m_driver->Enter(2, 2);
    m_driver->Press(2, 2, m);
    m_driver->Release(2, 2, m);
  }
  // The driver goes before the button it drives, and the button before the parameter it is bound
  // to, which is still alive here.
  void TearDown() override {
    m_driver.reset();
    m_button.reset();
  }
  float Value() const { return m_param->GetValue(); }

  std::unique_ptr<CCaptureParam> m_param;
  std::unique_ptr<CCaptureLog> m_captures;
  std::unique_ptr<CGUIImageParamButton> m_button;
  std::unique_ptr<CWidgetDriver> m_driver;
};

// With two positions, wrapping past the last one is what makes a toggle: 0 steps to 1, and 1 wraps
// to 0.
TEST_F(ParamButton, TwoPositionsToggle) {
  Make(1.0f, 2);
  Click();
  EXPECT_EQ(Value(), 1.0f);
  Click();
  EXPECT_EQ(Value(), 0.0f);
  EXPECT_EQ(m_captures->Text(), "capture, release, capture, release");
}

TEST_F(ParamButton, ThreePositionsWrapUnlessTold) {
  Make(2.0f, 3);
  m_driver->Enter(2, 2);
  m_driver->Press(2, 2);
  EXPECT_EQ(m_button->GetPushState().GetValue(), kPushablePushed);
  EXPECT_EQ(Value(), 0.0f); // the step comes with the release
  m_driver->Release(2, 2);
  EXPECT_EQ(Value(), 1.0f);
  Click();
  EXPECT_EQ(Value(), 2.0f);
  Click();
  EXPECT_EQ(Value(), 0.0f);
  m_param->SetValue(2.0f);
  // At the top position without wrap there is nowhere to step, so the value stays 2. The gesture
  // is still captured and released once, as the log below shows.
  m_button->SetWrap(false);
  m_captures->Clear();
  Click();
  EXPECT_EQ(Value(), 2.0f);
  EXPECT_EQ(m_captures->Text(), "capture, release");
}

TEST_F(ParamButton, APressReleasedOutsideDoesNotStep) {
  Make(1.0f, 2);
  m_driver->Enter(2, 2);
  m_driver->Press(2, 2);
  m_driver->Leave();
  EXPECT_EQ(m_captures->Text(), "capture, release");
  EXPECT_NE(m_button->GetPushState().GetValue(), kPushablePushed);
  // Back in while held: pushed and captured again.
  m_driver->Enter(2, 2);
  EXPECT_EQ(m_button->GetPushState().GetValue(), kPushablePushed);
  m_driver->Leave();
  // The mouse left before this release, so no step follows. The release also ends the held state,
  // which is why the re-entry below shows only mouse-over.
  m_driver->Release(50, 50);
  EXPECT_EQ(Value(), 0.0f);
  // The first pair is the press and the first leave, the second pair the re-entry and the second
  // leave. The release outside adds nothing.
  EXPECT_EQ(m_captures->Text(), "capture, release, capture, release");
  // After the release a re-entry pushes nothing.
  m_driver->Enter(2, 2);
  EXPECT_EQ(m_button->GetPushState().GetValue(), kPushableMouseOver);
}

TEST_F(ParamButton, AltClickRightClickAndDResetWithoutAStep) {
  Make(2.0f, 3);
  m_param->GetInfo().SetDefault(1.0f);
  m_param->SetValue(2.0f);
  // Starting from 2 tells a reset from a step: a step would wrap to 0, while the default is 1.
  Click({.alt = true});
  EXPECT_EQ(Value(), 1.0f);
  m_param->SetValue(2.0f);
  m_driver->RightPress(2, 2);
  m_driver->RightRelease(2, 2);
  EXPECT_EQ(Value(), 1.0f);
  EXPECT_EQ(m_captures->Text(), "capture, release, capture, release");
  m_param->SetValue(0.0f);
  m_driver->Focus();
  m_driver->Type('d');
  EXPECT_EQ(Value(), 1.0f);
  EXPECT_EQ(m_captures->Text(), "capture, release, capture, release, capture, release");
  // A double click is no second step.
  m_driver->DoubleClick(2, 2);
  // The value is 1 here, so a step would have shown as 2.
  EXPECT_EQ(Value(), 1.0f);
}

TEST_F(ParamButton, HeldKeysPushOnceAndEachReleaseStepsOnce) {
  Make(3.0f, 4);
  m_driver->Focus();
  EXPECT_TRUE(m_driver->KeyDown(GUI::kKeyRight));
  m_driver->KeyDown(GUI::kKeyRight, false, 2); // auto-repeat
  EXPECT_EQ(m_button->GetPushState().GetValue(), kPushablePushed);
  m_driver->KeyUp(GUI::kKeyRight);
  // Two key-downs and one key-up give a single step, from 0 to 1.
  EXPECT_EQ(Value(), 1.0f);
  // Return and Page Down step upwards just as the right arrow does, taking the value from 1 to 2
  // and then to 3.
  for (GUI::EKeyCode key : {GUI::kKeyReturn, GUI::kKeyPageDown}) {
    m_driver->KeyDown(key);
    m_driver->KeyUp(key);
  }
  EXPECT_EQ(Value(), 3.0f);
  EXPECT_EQ(m_captures->Text(), "capture, release, capture, release, capture, release");
  // Space is reported as not handled, and it opens no capture: the log below gains only the pair
  // of the next key.
  EXPECT_FALSE(m_driver->KeyDown(GUI::kKeySpace));
  // A push whose key-up goes elsewhere ends with the focus, without a step.
  m_driver->KeyDown(GUI::kKeyUp);
  m_driver->Unfocus();
  // The value is at the top with wrap on, so a step would have brought it to 0.
  EXPECT_EQ(Value(), 3.0f);
  EXPECT_EQ(m_captures->Text(), "capture, release, capture, release, capture, release, capture, release");
}

// One frame means one position, and so no next one to go to. The value 3 has to survive the click
// and not be moved to an end of the range.
TEST_F(ParamButton, ASinglePositionIsNotStepped) {
  Make(5.0f, 1);
  m_param->SetValue(3.0f);
  Click();
  EXPECT_EQ(Value(), 3.0f);
  EXPECT_EQ(m_captures->Text(), "capture, release");
}

TEST_F(ParamButton, ADisabledButtonEndsThePressItStarted) {
  Make(1.0f, 2);
  m_driver->Enter(2, 2);
  m_driver->Press(2, 2);
  m_button->SetEnabled(false);
  // The release has to reach the press already begun even though the button is now disabled.
  // Otherwise the parameter would stay captured and the button pushed.
  m_driver->Release(2, 2);
  EXPECT_EQ(m_captures->Text(), "capture, release");
  EXPECT_FALSE(m_button->GetPushState().IsPushed());
}

TEST(InvisibleParamButton, ItsWholeRectangleAnswers) {
  auto param = MakeParam(kBoolean, 0.0f, 1.0f);
  CGUIInvisibleParamButton button(*param);
  button.SetSize(C2DSize(20, 10));
  EXPECT_TRUE(button.HitTest(C2DPoint(0, 0)));
  EXPECT_TRUE(button.HitTest(C2DPoint(19, 9)));
  // The right edge is exclusive: a width of 20 covers x from 0 to 19.
  EXPECT_FALSE(button.HitTest(C2DPoint(20, 9)));
  EXPECT_TRUE(button.IsTransparent());
  // This button is given its number of positions directly on the control, where the image button
  // above gets it from its frames.
  button.GetControl().SetPositionsCount(2);
  CWidgetDriver driver(button);
  driver.Enter(1, 1);
  driver.Press(1, 1);
  driver.Release(1, 1);
  EXPECT_EQ(param->GetValue(), 1.0f);
}

// ---- Action buttons ----

class CCounter : public Orrin::Core::ICommand {
public:
  void Execute() override { ++count; }
  int count = 0;
};

TEST(ActionButton, RunsWhenReleasedOverItself) {
  CCounter counter;
  Orrin::DataModel::Objects::CAction action(&counter, false);
  CGUIImageActionButton button;
  // The action is bound by pointer. It is declared before the button, so it outlives it.
  button.GetAction().SetPointer(&action);
  CWidgetDriver driver(button);
  driver.Enter(1, 1);
  driver.Press(1, 1);
  EXPECT_EQ(button.GetPushState().GetValue(), kPushablePushed);
  EXPECT_EQ(counter.count, 0);
  driver.Release(1, 1);
  EXPECT_EQ(counter.count, 1);
  // Left and released outside: nothing runs.
  driver.Press(1, 1);
  driver.Leave();
  EXPECT_FALSE(button.GetPushState().IsPushed());
  driver.Enter(1, 1);
  EXPECT_TRUE(button.GetPushState().IsPushed());
  driver.Leave();
  driver.Release(40, 40);
  EXPECT_EQ(counter.count, 1);
  // Return.
  driver.Focus();
  EXPECT_TRUE(driver.KeyDown(GUI::kKeyReturn));
  // The arrows mean nothing to an action button, unlike a parameter button, where they step the
  // value.
  EXPECT_FALSE(driver.KeyDown(GUI::kKeyUp));
  driver.KeyUp(GUI::kKeyReturn);
  EXPECT_EQ(counter.count, 2);
}

TEST(ActionButton, FollowsTheEnabledStateOfItsAction) {
  Orrin::DataModel::Objects::CAction first(nullptr, false), second(nullptr, false);
  first.SetEnabled(false);
  // Declared after both actions, so the button is destroyed first, while the action it follows
  // still exists.
  CGUIInvisibleActionButton button;
  EXPECT_TRUE(button.IsEnabled());
  // Binding takes over the action's present state at once: the first action was disabled before it
  // was bound.
  button.GetAction().SetPointer(&first);
  EXPECT_FALSE(button.IsEnabled());
  first.SetEnabled(true);
  EXPECT_TRUE(button.IsEnabled());
  button.GetAction().SetPointer(&second);
  second.SetEnabled(false);
  EXPECT_FALSE(button.IsEnabled());
  first.SetEnabled(false);
  // Ends on enabled on purpose: a button still following the first action would be enabled now.
  first.SetEnabled(true); // no longer followed
  EXPECT_FALSE(button.IsEnabled());
}

// Runs the mouse and the Return key through a button with no action bound. Neither may fail, and
// no push may be left behind.
TEST(ActionButton, WithoutAnActionDoesNothing) {
  CGUIImageActionButton button;
  CWidgetDriver driver(button);
  driver.Enter(1, 1);
  driver.Press(1, 1);
  driver.Release(1, 1);
  driver.Focus();
  driver.KeyDown(GUI::kKeyReturn);
  driver.KeyUp(GUI::kKeyReturn);
  EXPECT_FALSE(button.GetPushState().IsPushed());
}

// ---- Toggle switches ----

class ToggleSwitch : public testing::Test {
protected:
  // 0 lies below the range of 10 to 20, and the tests find the value at the low end, 10. The log
  // is cleared last so that it holds only what the gestures cause.
  void SetUp() override {
    m_param->SetValue(0.0f);
    m_driver = std::make_unique<CWidgetDriver>(m_switch);
    m_captures.Clear();
  }
  void TearDown() override { m_driver.reset(); }

  // The order of these members matters: the log and the switch are initialised from *m_param, so
  // it must come first. Destruction runs the other way, with the parameter last.
  std::unique_ptr<CCaptureParam> m_param = MakeParam(kContinuous, 10.0f, 20.0f);
  CCaptureLog m_captures{*m_param};
  CGUIImageParamToggleSwitch m_switch{*m_param};
  std::unique_ptr<CWidgetDriver> m_driver;
};

// The value changes with the press itself and goes back with the release, where a parameter button
// waits for the release to step. One capture spans the whole hold.
TEST_F(ToggleSwitch, HoldsTheHighEndWhilePressed) {
  EXPECT_EQ(m_switch.GetControl().GetPositionsCount(), 2);
  m_driver->Enter(1, 1);
  m_driver->Press(1, 1);
  EXPECT_EQ(m_param->GetValue(), 20.0f);
  EXPECT_EQ(m_switch.GetPushState().GetValue(), kPushablePushed);
  m_driver->Release(1, 1);
  EXPECT_EQ(m_param->GetValue(), 10.0f);
  EXPECT_EQ(m_captures.Text(), "capture, release");
}

TEST_F(ToggleSwitch, ADoubleClickPressesAndReleasesWithinTheEvent) {
  m_driver->Enter(1, 1);
  // No release is sent after this, so the value and the capture must both be settled when the call
  // returns.
  m_driver->DoubleClick(1, 1);
  EXPECT_EQ(m_param->GetValue(), 10.0f);
  EXPECT_EQ(m_captures.Text(), "capture, release");
}

TEST_F(ToggleSwitch, LeavingLetsGoAndComingBackPressesAgain) {
  m_driver->Enter(1, 1);
  m_driver->Press(1, 1);
  m_driver->Leave();
  EXPECT_EQ(m_param->GetValue(), 10.0f);
  m_driver->Enter(1, 1);
  // The button is still held, so coming back sets the high end again and opens a second capture.
  EXPECT_EQ(m_param->GetValue(), 20.0f);
  m_driver->Release(1, 1);
  m_driver->Leave();
  m_driver->Enter(1, 1); // the release cleared the memory
  EXPECT_EQ(m_param->GetValue(), 10.0f);
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release");
}

TEST_F(ToggleSwitch, ReturnAndArrowsOperateItButNotSpace) {
  m_driver->Focus();
  EXPECT_FALSE(m_driver->KeyDown(GUI::kKeySpace));
  EXPECT_EQ(m_param->GetValue(), 10.0f);
  for (GUI::EKeyCode key : {GUI::kKeyReturn, GUI::kKeyUp, GUI::kKeyPageDown}) {
    EXPECT_TRUE(m_driver->KeyDown(key));
    EXPECT_EQ(m_param->GetValue(), 20.0f);
    m_driver->KeyUp(key);
    EXPECT_EQ(m_param->GetValue(), 10.0f);
  }
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release, capture, release");
  // The focus leaving does not let go; the key-up does.
  m_driver->KeyDown(GUI::kKeyReturn);
  // A parameter button ends its push when the focus goes. The switch keeps the high end until its
  // key comes up.
  m_driver->Unfocus();
  EXPECT_EQ(m_param->GetValue(), 20.0f);
  m_driver->KeyUp(GUI::kKeyReturn);
  EXPECT_EQ(m_param->GetValue(), 10.0f);
}

// A value set from outside, even the high end, neither presses the switch nor changes its look.
// Only its own gestures do.
TEST_F(ToggleSwitch, DoesNotWatchTheParameter) {
  m_param->SetValue(20.0f);
  EXPECT_FALSE(m_switch.GetUserControl().IsPressed());
  EXPECT_NE(m_switch.GetPushState().GetValue(), kPushablePushed);
}

TEST(InvisibleToggleSwitch, ReactsAnywhereInItsRectangle) {
  auto param = MakeParam(kBoolean, 0.0f, 1.0f);
  CGUIInvisibleParamToggleSwitch toggle(*param);
  toggle.SetSize(C2DSize(30, 30));
  EXPECT_TRUE(toggle.HitTest(C2DPoint(29, 0)));
  EXPECT_TRUE(toggle.IsTransparent());
  CWidgetDriver driver(toggle);
  // Pressed without entering first, in the last column of the 30-wide rectangle.
  driver.Press(29, 0);
  EXPECT_EQ(param->GetValue(), 1.0f);
  driver.Release(29, 0);
  EXPECT_EQ(param->GetValue(), 0.0f);
}

// ---- Meters ----

TEST(ImageMeters, TakeNoMouse) {
  auto param = MakeParam(kContinuous, 0.0f, 1.0f);
  CGUIImageParamMeter meter(*param);
  CGUIImageParamLinearMeter linear(*param);
  // Nothing is configured after construction, so a meter has to be insensitive to the mouse from
  // the start.
  EXPECT_FALSE(meter.IsMouseSensitive());
  EXPECT_FALSE(linear.IsMouseSensitive());
}

} // namespace
} // namespace OrrinTest
