// The scratch pad and the image joystick: drags in x, y and both (finer with
// Shift), resets, the wheel and keys on z, axes of one position, the
// fine-edit dialog of z, every capture released; the joystick's thumb place,
// its redraw areas, its hit area and the thumb following the mouse.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetInputSupport.h"
#include "gui/LightWidgetTestSupport.h"
#include "platform/gui/Controls.h"
#include "widgets/FineEditDialogs.h"
#include "widgets/ImageJoystick.h"
#include "widgets/ScratchPad.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;

// The pad holds plain pointers to the three parameters and the driver works on the pad, so the
// declaration order matters: members die in reverse, driver and pad first, then the logs, then the
// parameters.
class ScratchPad : public testing::Test {
protected:
  ScratchPad() { m_pad.SetSize(C2DSize(60, 60)); }
  // Tests register a factory that is a local of their own. The pointer is global, so it is cleared
  // here or the next test would start with it.
  ~ScratchPad() override { SetFineEditDialogFactory(nullptr); }
  void Set(float x, float y, float z) {
    m_x->SetValue(x);
    m_y->SetValue(y);
    m_z->SetValue(z);
  }
  // An axis that saw no gesture shows as an empty text after its name, so comparing the whole
  // string also proves which axes were left alone.
  std::string Captures() { return "x: " + m_cx.Text() + "; y: " + m_cy.Text() + "; z: " + m_cz.Text(); }
  void ClearCaptures() {
    m_cx.Clear();
    m_cy.Clear();
    m_cz.Clear();
  }

  std::unique_ptr<CCaptureParam> m_x = MakeParam(kContinuous, 0.0f, 1.0f);
  std::unique_ptr<CCaptureParam> m_y = MakeParam(kContinuous, 0.0f, 1.0f);
  std::unique_ptr<CCaptureParam> m_z = MakeParam(kContinuous, 0.0f, 1.0f);
  CCaptureLog m_cx{*m_x};
  CCaptureLog m_cy{*m_y};
  CCaptureLog m_cz{*m_z};
  CParamScratchPad m_pad{m_x.get(), m_y.get(), m_z.get()};
  CWidgetDriver m_driver{m_pad};
};

// dx and dy are mouse offsets in pixels from the press, with y growing downwards; x and y are the
// values expected after starting from 0.5.
struct SDragCase {
  const char* name;
  int dx, dy;
  bool shift;
  float x, y;
};

TEST_F(ScratchPad, DragsMoveXAndYAlongTheMouse) {
  // A pixel is 1/40 of the range, or 1/400 with Shift. So 10 pixels add 0.25, and 20 with Shift
  // add 0.05. The first case would reach 1.5 and is held at 1.
  const SDragCase cases[] = {
      {"upper right raises both; 40 pixels are the whole range", 40, -40, false, 1.0f, 1.0f},
      {"x alone", 10, 0, false, 0.5f + 0.25f, 0.5f},
      {"y alone, down lowers", 0, 8, false, 0.5f, 0.5f - 0.2f},
      {"both, finer with Shift", 20, -20, true, 0.5f + 0.05f, 0.5f + 0.05f},
      {"off the range: held at the ends", -400, 400, false, 0.0f, 0.0f},
  };
  for (const SDragCase& c : cases) {
    SCOPED_TRACE(c.name);
    Set(0.5f, 0.5f, 0.5f);
    ClearCaptures();
    // The modifiers are given in the order Shift, Alt.
    m_driver.Press(30, 30, {c.shift, false});
    // The way is covered in two moves, so the result has to match the whole distance from the
    // press: for dx = 10 the mouse goes to 35, then to 40, and x ends at 0.75.
    m_driver.Drag(30 + c.dx / 2, 30 + c.dy / 2, {c.shift, false});
    m_driver.Drag(30 + c.dx, 30 + c.dy, {c.shift, false});
    m_driver.Release(30 + c.dx, 30 + c.dy, {c.shift, false});
    EXPECT_NEAR(m_x->GetValue(), c.x, 1e-5f);
    EXPECT_NEAR(m_y->GetValue(), c.y, 1e-5f);
    EXPECT_EQ(m_z->GetValue(), 0.5f);
    // A drag captures x and y together, even when the mouse moves along one of them only; z is
    // never touched.
    EXPECT_EQ(Captures(), "x: capture, release; y: capture, release; z: ");
  }
}

TEST_F(ScratchPad, ShiftPressedDuringADragDoesNotMoveTheValues) {
  Set(0.5f, 0.5f, 0.5f);
  m_driver.Press(30, 30);
  m_driver.Drag(34, 30); // + 0.1
  // The mouse stays where it is and only Shift changes. Measured from the press at a tenth, the 4
  // pixels would now be worth 0.01 and x would drop to 0.51, so the drag has to take a new anchor
  // here.
  m_driver.Drag(34, 30, {true, false});
  EXPECT_NEAR(m_x->GetValue(), 0.6f, 1e-5f);
  m_driver.Drag(54, 30, {true, false}); // 20 pixels at a tenth: + 0.05
  EXPECT_NEAR(m_x->GetValue(), 0.65f, 1e-5f);
  // The distance counts from 54, where the fine part ended: 4 / 40 = 0.1 on top of 0.65. Counted
  // from the press, 28 pixels would have driven x to its end.
  m_driver.Drag(58, 30); // Shift let go: 4 pixels at full sensitivity
  EXPECT_NEAR(m_x->GetValue(), 0.75f, 1e-5f);
  m_driver.Release(58, 30);
  EXPECT_FALSE(m_x->IsCaptured());
}

TEST_F(ScratchPad, AltClickAndRightClickResetAllThree) {
  m_x->GetInfo().SetDefault(0.1f);
  m_y->GetInfo().SetDefault(0.2f);
  m_z->GetInfo().SetDefault(0.3f);
  Set(0.9f, 0.9f, 0.9f);
  m_driver.Press(10, 10, {false, true});
  // Released without Alt, as when the key is let go first; the captures must still be closed.
  m_driver.Release(10, 10);
  EXPECT_EQ(m_x->GetValue(), 0.1f);
  EXPECT_EQ(m_y->GetValue(), 0.2f);
  EXPECT_EQ(m_z->GetValue(), 0.3f);
  EXPECT_EQ(Captures(), "x: capture, release; y: capture, release; z: capture, release");
  Set(0.9f, 0.9f, 0.9f);
  ClearCaptures();
  m_driver.RightPress(10, 10);
  // Checked before the button comes up: the press itself does the reset.
  EXPECT_EQ(m_z->GetValue(), 0.3f);
  m_driver.RightRelease(10, 10);
  EXPECT_EQ(m_x->GetValue(), 0.1f);
  EXPECT_EQ(Captures(), "x: capture, release; y: capture, release; z: capture, release");
}

TEST_F(ScratchPad, TheWheelMovesZAndNeverLeavesItInFineMode) {
  Set(0.5f, 0.5f, 0.5f);
  m_driver.Wheel(2);
  EXPECT_NEAR(m_z->GetValue(), 0.55f, 1e-5f); // 40 notches for the range
  m_driver.Wheel(-4, {true, false});
  // Four notches down at a tenth of 1/40 take off 0.01.
  EXPECT_NEAR(m_z->GetValue(), 0.54f, 1e-5f);
  // Fine mode is a state of the control and not of the wheel event, so a turn with Shift has to
  // switch it off again when done.
  EXPECT_FALSE(m_pad.GetControlZ().IsFineMode());
  EXPECT_EQ(Captures(), "x: ; y: ; z: capture, release, capture, release");
  // With positions: one position a notch.
  m_pad.GetControlZ().SetPositionsCount(5);
  // Five positions lie 0.25 apart. 0.54 is none of them, so the value is put on the middle one
  // first and a notch then leads to 0.75.
  m_z->SetValue(0.5f);
  m_driver.Wheel(1);
  EXPECT_NEAR(m_z->GetValue(), 0.75f, 1e-5f);
}

TEST_F(ScratchPad, KeysMoveEachAxisAndEveryKeyGestureIsReleased) {
  Set(0.5f, 0.5f, 0.5f);
  m_driver.Focus();
  EXPECT_TRUE(m_driver.KeyDown(GUI::kKeyUp));
  EXPECT_TRUE(m_driver.KeyUp(GUI::kKeyUp));
  // Two auto-repeats in one key-down make two steps but one capture, closed by the single key-up.
  m_driver.KeyDown(GUI::kKeyLeft, false, 2);
  m_driver.KeyUp(GUI::kKeyLeft);
  m_driver.KeyDown(GUI::kKeyPageDown);
  m_driver.KeyUp(GUI::kKeyPageDown);
  EXPECT_NEAR(m_x->GetValue(), 0.5f - 2.0f / 40.0f, 1e-5f);
  // One step up, then a page of five steps down: 0.5 + 0.025 - 0.125 = 0.4.
  EXPECT_NEAR(m_y->GetValue(), 0.5f + 1.0f / 40.0f - 5.0f / 40.0f, 1e-5f);
  // "+" and "-" on z; the character's key-up carries no character.
  m_driver.Type('+');
  m_driver.Type('+');
  m_driver.Type('-');
  EXPECT_NEAR(m_z->GetValue(), 0.5f + 1.0f / 40.0f, 1e-5f);
  // Reversed, "+" still raises.
  m_pad.GetControlZ().SetReverse(true);
  m_driver.Type('+');
  EXPECT_NEAR(m_z->GetValue(), 0.5f + 2.0f / 40.0f, 1e-5f);
  // Typed with the Shift most keyboards need for it, "+" is the same step.
  m_driver.Type('+', true);
  EXPECT_NEAR(m_z->GetValue(), 0.5f + 3.0f / 40.0f, 1e-5f);
  m_driver.Type('-', true);
  EXPECT_NEAR(m_z->GetValue(), 0.5f + 2.0f / 40.0f, 1e-5f);
  // y has two pairs, for the arrow and the page key. z has six, one for each character typed, with
  // or without Shift.
  EXPECT_EQ(Captures(), "x: capture, release; y: capture, release, capture, release; "
                        "z: capture, release, capture, release, capture, release, capture, release, "
                        "capture, release, capture, release");
  // A key gesture whose key-up goes elsewhere ends with the focus.
  ClearCaptures();
  m_driver.KeyDown(GUI::kKeyRight);
  m_driver.Unfocus();
  EXPECT_EQ(Captures(), "x: capture, release; y: ; z: ");
  // "d" resets all three, as one edit.
  ClearCaptures();
  m_driver.Focus();
  m_driver.Type('d');
  // No defaults were set in this test, so the reset leads to 0.
  EXPECT_EQ(m_x->GetValue(), 0.0f);
  EXPECT_EQ(m_z->GetValue(), 0.0f);
  EXPECT_EQ(Captures(), "x: capture, release; y: capture, release; z: capture, release");
  // Shift alone is not the pad's.
  EXPECT_FALSE(m_driver.KeyDown(GUI::kKeyShift));
}

TEST_F(ScratchPad, AnAxisOfOnePositionDoesNotMove) {
  // The one position of a single-position axis is its start.
  Set(0.5f, 0.0f, 0.0f);
  m_pad.GetControlY().SetPositionsCount(1);
  m_pad.GetControlZ().SetPositionsCount(1);
  // Read back after the positions counts are set, so the comparison below is with the value the
  // axis really starts from.
  const float y = m_y->GetValue();
  const float z = m_z->GetValue();
  m_driver.Focus();
  m_driver.KeyDown(GUI::kKeyUp);
  m_driver.KeyUp(GUI::kKeyUp);
  m_driver.KeyDown(GUI::kKeyPageUp, true);
  m_driver.KeyUp(GUI::kKeyPageUp);
  m_driver.Type('+');
  m_driver.Wheel(3);
  m_driver.Wheel(-1, {true, false});
  EXPECT_EQ(m_y->GetValue(), y);
  EXPECT_EQ(m_z->GetValue(), z);
  // With several positions a step is 1 / (count - 1). A count of 1 would divide by zero, so the
  // step is 0 whatever number of steps is asked for.
  EXPECT_EQ(CScratchPadKeyboardControl::GetStepSize(m_pad.GetControlZ(), 40.0f), 0.0f);
  // The keys and notches above moved nothing, yet none of them may leave a capture open.
  EXPECT_FALSE(m_y->IsCaptured());
  EXPECT_FALSE(m_z->IsCaptured());
  // A continuous axis with no steps does not move either.
  EXPECT_EQ(CScratchPadKeyboardControl::GetStepSize(m_pad.GetControlX(), 0.0f), 0.0f);
}

TEST_F(ScratchPad, ADoubleClickAndEOpenZsDialog) {
  CRecordingFactory factory;
  SetFineEditDialogFactory(&factory);
  m_driver.DoubleClick(5, 7);
  m_driver.Focus();
  m_driver.Type('e');
  ASSERT_EQ(factory.controls.size(), 2u);
  // The pad has three axes but one dialog target: the mouse and the key both hand over z's
  // control.
  EXPECT_EQ(factory.controls[0], &m_pad.GetControlZ());
  EXPECT_EQ(factory.controls[1], &m_pad.GetControlZ());
  // Without a host window the widget's coordinates are the screen's.
  EXPECT_EQ(factory.points[0], C2DPoint(5, 7));
  EXPECT_EQ(factory.points[1], C2DPoint(30, 30)); // the centre

  // A pad without z has no dialog.
  CParamScratchPad noZ(m_x.get(), m_y.get(), nullptr);
  // This pad has a driver of its own; the factory stays the same, so its list would grow if a
  // dialog were opened.
  CWidgetDriver driver(noZ);
  driver.DoubleClick(1, 1);
  driver.Focus();
  driver.Type('e');
  EXPECT_EQ(factory.controls.size(), 2u);
  driver.Wheel(3); // the unconnected axis changes nothing
  // Without a parameter there is still a control object for z, but a disabled one, so callers can
  // use GetControlZ without a null check.
  EXPECT_FALSE(noZ.GetControlZ().IsEnabled());
}

// A pad in a window, under the window system's scripted devices.
class ScratchPadInAWindow : public CLightWidgetTest {
protected:
  // The base class goes first, since the pad is added to m_root at the end.
  void SetUp() override {
    CLightWidgetTest::SetUp();
    for (auto* param : {m_x.get(), m_y.get(), m_z.get()})
      param->SetValue(0.5f);
    m_pad = new CParamScratchPad(m_x.get(), m_y.get(), m_z.get());
    m_pad->SetPosition(C2DPoint(20, 20));
    // At (20, 20) with 80 x 80 the pad's centre is (60, 60), where the drags below begin.
    m_pad->SetSize(C2DSize(80, 80));
    m_root->AddChild(*m_pad, true);
  }
  void TearDown() override {
    SetFineEditDialogFactory(nullptr);
    // The parameters and logs are members and still alive here, so a pad destroyed by the base
    // class can still reach them.
    CLightWidgetTest::TearDown();
  }

  std::unique_ptr<CCaptureParam> m_x = MakeParam(kContinuous, 0.0f, 1.0f);
  std::unique_ptr<CCaptureParam> m_y = MakeParam(kContinuous, 0.0f, 1.0f);
  std::unique_ptr<CCaptureParam> m_z = MakeParam(kContinuous, 0.0f, 1.0f);
  CCaptureLog m_cx{*m_x};
  CCaptureLog m_cy{*m_y};
  CCaptureLog m_cz{*m_z};
  CParamScratchPad* m_pad = nullptr;
};

TEST_F(ScratchPadInAWindow, DragsInXYAndBothThenTheWheelAndZsDialog) {
  // 10 pixels are again 0.25 although this pad is 80 wide: the range of 40 pixels does not follow
  // the pad's size.
  m_input.Drag(Window(), P::POINT{60, 60}, P::POINT{70, 60}, 2); // x
  EXPECT_NEAR(m_x->GetValue(), 0.75f, 1e-5f);
  EXPECT_EQ(m_y->GetValue(), 0.5f);
  // The next press is at the same point. With time passed it begins a new drag and is not taken
  // for the second half of a double click.
  Advance(1000);
  m_input.Drag(Window(), P::POINT{60, 60}, P::POINT{60, 64}, 2); // y, down
  EXPECT_NEAR(m_y->GetValue(), 0.4f, 1e-5f);
  Advance(1000);
  // The values go on from the earlier drags: x 0.75 - 4 / 40 = 0.65, y 0.4 + 8 / 40 = 0.6.
  m_input.Drag(Window(), P::POINT{60, 60}, P::POINT{56, 52}, 3); // both
  EXPECT_NEAR(m_x->GetValue(), 0.65f, 1e-5f);
  EXPECT_NEAR(m_y->GetValue(), 0.6f, 1e-5f);
  EXPECT_EQ(m_cx.Text(), "capture, release, capture, release, capture, release");
  EXPECT_EQ(m_cy.Text(), m_cx.Text());
  m_input.Wheel(-4);
  EXPECT_NEAR(m_z->GetValue(), 0.4f, 1e-5f);
  EXPECT_EQ(m_cz.Text(), "capture, release");

  // "e" opens z's dialog: a typed value goes to z.
  RegisterFineEditDialogs();
  m_input.Type("e");
  // The mouse and the keyboard handlers hold separate dialogs; the one opened by a key is found at
  // the keyboard control.
  auto* dialog = dynamic_cast<CGUISysParamFineEditDialog*>(m_pad->GetKeyboardControl().GetFineEditDialog());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->IsCreated());
  // Selects the whole text, so that what is typed next replaces the old value instead of being
  // added to it.
  P::SendMessage(dialog->GetEditBox().GetHandle(), P::EM_SETSEL, 0, -1);
  m_input.Type("0.9");
  m_input.Key(P::VK_RETURN);
  P::PumpUntilIdle();
  EXPECT_NEAR(m_z->GetValue(), 0.9f, 1e-5f);
  // Enter closes the window, but the dialog object lives on with the keyboard control, so it can
  // still be asked.
  EXPECT_FALSE(dialog->IsCreated());
  EXPECT_FALSE(m_z->IsCaptured());
  EXPECT_FALSE(m_x->IsCaptured());
  EXPECT_FALSE(m_y->IsCaptured());
}

// ---- Joystick ----

// A thumb of 10 x 10: a ring of the colour on transparent pixels.
G::ISharedImage* MakeRingThumb(std::uint32_t color) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // The centre of 10 pixels lies between two of them, at 4.5. Doubled offsets keep it in whole
      // numbers, from -9 to 9. A corner gives 81 + 81 = 162, more than 81, and stays transparent.
      const int dx = 2 * x - 9, dy = 2 * y - 9;
      pixels.push_back(dx * dx + dy * dy <= 81 ? color : 0u);
    }
  return MakeImage(10, 10, pixels);
}

// The joystick gets plain pointers to the thumb images while m_thumbs owns them. m_thumbs is
// declared before m_joystick, so the images are destroyed after it.
class Joystick : public testing::Test {
protected:
  Joystick() {
    for (int look = 0; look < PushableWidget::kStatesCount; ++look) {
      m_thumbs.emplace_back(MakeRingThumb(kThumbColors[look]));
      m_joystick.GetJoystickGraphics().SetThumbImage(look, m_thumbs.back().get(), true);
    }
    m_joystick.SetSize(C2DSize(100, 100));
  }

  // Indexed by the push state, so there must be at least kStatesCount colours.
  static constexpr std::uint32_t kThumbColors[] = {0xFF606060, 0xFFE0E0E0, 0xFF60C060, 0xFF60A0FF, 0xFFFF8040};
  std::unique_ptr<CCaptureParam> m_x = MakeParam(kContinuous, 0.0f, 1.0f);
  std::unique_ptr<CCaptureParam> m_y = MakeParam(kContinuous, 0.0f, 1.0f);
  std::unique_ptr<CCaptureParam> m_z = MakeParam(kContinuous, 0.0f, 1.0f);
  std::vector<std::unique_ptr<G::ISharedImage>> m_thumbs;
  CGUIImageParamJoystick m_joystick{m_x.get(), m_y.get(), m_z.get()};
};

TEST_F(Joystick, TheThumbsCentreShowsXAndYAndTheRangesAreItsTravel) {
  m_x->SetValue(0.5f);
  m_y->SetValue(0.5f);
  CImageJoystickGraphics& graphics = m_joystick.GetJoystickGraphics();
  EXPECT_EQ(graphics.GetThumbSize(), C2DSize(10, 10));
  EXPECT_EQ(graphics.GetThumbOrigin(), C2DPoint(45, 45)); // centre (50, 50)
  m_x->SetValue(0.0f);
  m_y->SetValue(0.0f); // y's position 0 at the bottom
  // The centre is at (0, 100), so half the thumb hangs over the edge: without margins the travel
  // is the full widget.
  EXPECT_EQ(graphics.GetThumbOrigin(), C2DPoint(-5, 95));
  EXPECT_EQ(m_joystick.GetMouseControl().GetPixelRangeX(), 100);
  graphics.SetHMargin(10);
  graphics.SetVMargin(5);
  // The margins bound the centre, not the thumb's edge: the centre is at (10, 95), less 5 each
  // way.
  EXPECT_EQ(graphics.GetThumbOrigin(), C2DPoint(5, 90));
  m_x->SetValue(1.0f);
  m_y->SetValue(1.0f);
  EXPECT_EQ(graphics.GetThumbOrigin(), C2DPoint(85, 0));
  // A margin counts on both sides: 100 - 2 * 10 = 80 across and 100 - 2 * 5 = 90 down. The drag
  // range and the keyboard steps follow this travel.
  EXPECT_EQ(m_joystick.GetMouseControl().GetPixelRangeX(), 80);
  EXPECT_EQ(m_joystick.GetMouseControl().GetPixelRangeY(), 90);
  EXPECT_EQ(m_joystick.GetKeyboardControl().GetStepsPerRangeY(), 90);
  m_joystick.SetSize(C2DSize(60, 40));
  // A resize updates the ranges as well: 60 - 20 = 40 and 40 - 10 = 30.
  EXPECT_EQ(m_joystick.GetMouseControl().GetPixelRangeX(), 40);
  EXPECT_EQ(m_joystick.GetKeyboardControl().GetStepsPerRangeY(), 30);
  EXPECT_EQ(m_joystick.GetMouseControl().GetPixelRangeZ(), 40); // z keeps its range
}

TEST_F(Joystick, MovingXRedrawsExactlyTheOldAndTheNewThumb) {
  m_x->SetValue(0.5f);
  m_y->SetValue(0.5f);
  std::vector<C2DRectangle> redraws;
  CGUIImageParamJoystick& joystick = m_joystick;
  struct CRecorder {
    std::vector<C2DRectangle>& list;
    void Record(const C2DRectangle& r) { list.push_back(r); }
  } recorder{redraws};
  Orrin::Core::TArgCommand<CRecorder, const C2DRectangle&> command(&recorder, &CRecorder::Record);
  joystick.GetJoystickGraphics().GetRedrawEventProvider().AddListener(command);
  m_x->SetValue(0.8f);
  // The command is a local and the joystick outlives it, so it is taken off the list before the
  // test ends.
  joystick.GetJoystickGraphics().GetRedrawEventProvider().RemoveListener(&command);
  ASSERT_EQ(redraws.size(), 2u);
  // The old place comes first, then the new one: the centre moves from 50 to 80, the left edge
  // from 45 to 75. y is the same in both.
  EXPECT_EQ(redraws[0], C2DRectangle(45, 45, 10, 10));
  EXPECT_EQ(redraws[1], C2DRectangle(75, 45, 10, 10));
}

TEST_F(Joystick, OnlyTheThumbIsHitAndTheThumbFollowsADrag) {
  m_x->SetValue(0.5f);
  m_y->SetValue(0.5f);
  CImageJoystickGraphics& graphics = m_joystick.GetJoystickGraphics();
  EXPECT_TRUE(graphics.HitTest(C2DPoint(50, 50)));
  EXPECT_FALSE(graphics.HitTest(C2DPoint(20, 20)));
  // This corner pixel is transparent and still hit: the test goes by the rectangle, not by the
  // image's pixels. It covers 45 to 54 both ways, so 44 and 55 are outside.
  EXPECT_TRUE(graphics.HitTest(C2DPoint(45, 45))); // the thumb image's rectangle
  EXPECT_FALSE(graphics.HitTest(C2DPoint(44, 50)));
  EXPECT_FALSE(graphics.HitTest(C2DPoint(50, 55)));
  CWidgetDriver driver(m_joystick);
  CCaptureLog cx(*m_x), cy(*m_y);
  driver.Press(50, 50);
  EXPECT_EQ(m_joystick.GetPushState().GetValue(), PushableWidget::kPushablePushed);
  driver.Drag(70, 40);
  driver.Release(70, 40);
  // The travel is 100 pixels, the same as the drag range, so a pixel of the mouse is a pixel of
  // the thumb. 20 right and 10 up put the centre at (70, 40) and the values at 0.7 and 0.6.
  EXPECT_EQ(graphics.GetThumbOrigin(), C2DPoint(65, 35)); // still under the mouse
  EXPECT_NEAR(m_x->GetValue(), 0.7f, 1e-5f);
  EXPECT_NEAR(m_y->GetValue(), 0.6f, 1e-5f);
  EXPECT_EQ(cx.Text(), "capture, release");
  EXPECT_EQ(cy.Text(), "capture, release");
  EXPECT_NE(m_joystick.GetPushState().GetValue(), PushableWidget::kPushablePushed);
}

} // namespace
} // namespace OrrinTest
