// The image knob: frame choice, drags with and without Shift, the wheel, the
// keys, resets, the fine-edit dialog hook and the frames count, each gesture
// checked for one capture and one release of the parameter.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetInputSupport.h"
#include "core/MessageLog.h"
#include "widgets/ImageKnob.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;

class ImageKnob : public testing::Test {
protected:
  // A continuous parameter 0 to 1 (value = position) on a knob of the
  // frames given.
  void Make(int frames) {
    m_driver.reset();
    m_knob = std::make_unique<CGUIImageParamKnob>(*m_param);
    m_knob->GetKnobGraphics().SetFrameCount(frames);
    m_driver = std::make_unique<CWidgetDriver>(*m_knob);
    m_captures.Clear();
  }
  void TearDown() override {
    m_driver.reset();
    m_knob.reset();
  }
  float Value() const { return m_param->GetValue(); }

  std::unique_ptr<CCaptureParam> m_param = MakeParam(kContinuous, 0.0f, 1.0f);
  CCaptureLog m_captures{*m_param};
  std::unique_ptr<CGUIImageParamKnob> m_knob;
  std::unique_ptr<CWidgetDriver> m_driver;
};

TEST_F(ImageKnob, ShowsTheFrameOfThePosition) {
  Make(5);
  struct SCase {
    float value;
    int frame;
  };
  for (const SCase& c : {SCase{0.0f, 0}, SCase{0.25f, 1}, SCase{0.5f, 2}, SCase{0.74f, 3}, SCase{1.0f, 4}}) {
    m_param->SetValue(c.value);
    EXPECT_EQ(m_knob->GetKnobGraphics().GetStrip().GetCurrentFrame(), c.frame) << c.value;
  }
  // The default strip has 2 frames and the knob 2 positions.
  Make(2);
  EXPECT_EQ(m_knob->GetControl().GetPositionsCount(), 2);
  EXPECT_EQ(FrameOfPosition(0.49f, 2), 0);
  EXPECT_EQ(FrameOfPosition(0.5f, 2), 1);
}

TEST_F(ImageKnob, ADragMovesOnePositionPerPixelOfThePixelRange) {
  Make(61);
  m_driver->Enter(10, 40);
  m_driver->Press(10, 40);
  EXPECT_EQ(m_knob->GetPushState().GetValue(), PushableWidget::kPushablePushed);
  m_driver->Drag(10, 25);
  EXPECT_NEAR(Value(), 0.25f, 1e-6f);
  m_driver->Drag(10, 10);
  EXPECT_NEAR(Value(), 0.5f, 1e-6f);
  m_driver->Drag(10, -100); // held at the end
  EXPECT_NEAR(Value(), 1.0f, 1e-6f);
  m_driver->Drag(10, 40);
  EXPECT_NEAR(Value(), 0.0f, 1e-6f);
  m_driver->Release(10, 40);
  EXPECT_EQ(m_captures.Text(), "capture, release");
  EXPECT_EQ(m_knob->GetPushState().GetValue(), PushableWidget::kPushableMouseOver);

  // Horizontal: right raises; a range of 30 pixels.
  m_knob->SetHorizontal(true);
  m_knob->SetPixelRange(30);
  m_captures.Clear();
  m_driver->Press(0, 0);
  m_driver->Drag(15, 50);
  EXPECT_NEAR(Value(), 0.5f, 1e-6f);
  m_driver->Release(15, 50);
  EXPECT_EQ(m_captures.Text(), "capture, release");
}

TEST_F(ImageKnob, ShiftMakesTheDragFinerWithoutAJump) {
  Make(61);
  m_driver->Press(0, 40);
  m_driver->Drag(0, 10);
  EXPECT_NEAR(Value(), 0.5f, 1e-6f);
  // Shift pressed without a move: no jump.
  m_driver->Drag(0, 10, {.shift = true});
  EXPECT_NEAR(Value(), 0.5f, 1e-6f);
  // Ten pixels are a tenth as much.
  m_driver->Drag(0, 0, {.shift = true});
  EXPECT_NEAR(Value(), 0.5f + 10.0f / 600.0f, 1e-5f);
  // Shift let go: re-anchored where the fine drag ended.
  m_driver->Drag(0, 0);
  EXPECT_NEAR(Value(), 0.5f + 10.0f / 600.0f, 1e-5f);
  m_driver->Drag(0, -6);
  EXPECT_NEAR(Value(), 0.5f + 1.0f / 60.0f + 0.1f, 1e-5f);
  m_driver->Release(0, -6);
  EXPECT_EQ(m_captures.Text(), "capture, release");
  EXPECT_FALSE(m_knob->GetControl().IsFineMode());
}

TEST_F(ImageKnob, AltClickAndRightClickResetToTheDefault) {
  m_param->GetInfo().SetDefault(0.25f);
  Make(5);
  m_param->SetValue(1.0f);
  m_driver->Press(5, 5, {.alt = true});
  EXPECT_FLOAT_EQ(Value(), 0.25f);
  EXPECT_EQ(m_captures.Text(), "capture, release");
  EXPECT_NE(m_knob->GetPushState().GetValue(), PushableWidget::kPushablePushed);
  m_driver->Drag(5, -50); // no drag was started
  EXPECT_FLOAT_EQ(Value(), 0.25f);
  m_driver->Release(5, -50);
  EXPECT_EQ(m_captures.Text(), "capture, release");

  m_param->SetValue(1.0f);
  m_captures.Clear();
  m_driver->RightPress(5, 5);
  EXPECT_FLOAT_EQ(Value(), 0.25f);
  EXPECT_EQ(m_captures.Text(), "capture");
  m_driver->RightRelease(5, 5);
  EXPECT_EQ(m_captures.Text(), "capture, release");
}

TEST_F(ImageKnob, TheWheelMovesOnePositionPerNotch) {
  Make(5);
  m_driver->Wheel(1);
  EXPECT_FLOAT_EQ(Value(), 0.25f);
  m_driver->Wheel(2);
  EXPECT_FLOAT_EQ(Value(), 0.75f);
  m_driver->Wheel(-1);
  EXPECT_FLOAT_EQ(Value(), 0.5f);
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release, capture, release");
  // A continuous mapping: 1 / pixel range per notch, a tenth with Shift.
  m_knob->GetControl().SetPositionsCount(-1);
  m_param->SetValue(0.0f);
  m_driver->Wheel(3);
  EXPECT_NEAR(Value(), 3.0f / 60.0f, 1e-6f);
  m_driver->Wheel(6, {.shift = true});
  EXPECT_NEAR(Value(), 0.06f, 1e-6f);
}

TEST_F(ImageKnob, ArrowsPageKeysAndRepeatsStepThePositions) {
  Make(11);
  m_driver->Focus();
  EXPECT_TRUE(m_driver->KeyDown(GUI::kKeyUp));
  EXPECT_NEAR(Value(), 0.1f, 1e-6f);
  m_driver->KeyDown(GUI::kKeyUp, false, 3); // auto-repeat
  EXPECT_NEAR(Value(), 0.4f, 1e-6f);
  m_driver->KeyDown(GUI::kKeyRight);
  EXPECT_NEAR(Value(), 0.5f, 1e-6f);
  EXPECT_EQ(m_captures.Text(), "capture");
  m_driver->KeyUp(GUI::kKeyUp);
  EXPECT_EQ(m_captures.Text(), "capture, release");
  m_driver->KeyDown(GUI::kKeyPageDown);
  EXPECT_NEAR(Value(), 0.0f, 1e-6f);
  m_driver->KeyUp(GUI::kKeyPageDown);
  m_driver->KeyDown(GUI::kKeyPageUp);
  m_driver->KeyUp(GUI::kKeyPageUp);
  m_driver->KeyDown(GUI::kKeyLeft);
  m_driver->KeyDown(GUI::kKeyDown);
  m_driver->KeyUp(GUI::kKeyDown);
  EXPECT_NEAR(Value(), 0.3f, 1e-6f);
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release, capture, release, capture, release");
  // Keys the knob does not take.
  EXPECT_FALSE(m_driver->KeyDown(GUI::kKeySpace));
  EXPECT_FALSE(m_driver->Char('x'));
}

TEST_F(ImageKnob, PlusAndMinusRaiseAndLowerWhateverTheDirection) {
  Make(11);
  m_knob->GetControl().SetReverse(true);
  m_param->SetValue(0.5f);
  m_driver->Focus();
  m_driver->KeyDown(GUI::kKeyUp);
  m_driver->KeyUp(GUI::kKeyUp);
  EXPECT_NEAR(Value(), 0.4f, 1e-6f); // the position rose
  m_driver->Type('+');
  EXPECT_NEAR(Value(), 0.5f, 1e-6f);
  m_driver->Type('-');
  m_driver->Type('-');
  EXPECT_NEAR(Value(), 0.3f, 1e-6f);
  // Typed with Shift (as on most keyboards) the step is the same whole one
  // as "-" without Shift; the arrows take Shift as fine mode.
  m_driver->Type('+', true);
  EXPECT_NEAR(Value(), 0.4f, 1e-6f);
  m_driver->Type('-', true);
  EXPECT_NEAR(Value(), 0.3f, 1e-6f);
  m_driver->KeyDown(GUI::kKeyDown, true);
  m_driver->KeyUp(GUI::kKeyDown, true);
  EXPECT_NEAR(Value(), 0.31f, 1e-6f);
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release, capture, release, capture, release, "
                               "capture, release, capture, release, capture, release");
}

// A character's key-up carries no character: the step's capture still ends
// with it.
TEST_F(ImageKnob, EveryKeyGestureIsReleased) {
  Make(11);
  m_driver->Focus();
  EXPECT_FALSE(m_driver->KeyDown(GUI::kKeyOther, true)); // the '+' key: not taken
  EXPECT_TRUE(m_driver->Char('+', true));
  EXPECT_EQ(m_captures.Text(), "capture");
  EXPECT_TRUE(m_driver->KeyUp(GUI::kKeyOther, true));
  EXPECT_EQ(m_captures.Text(), "capture, release");
  // Without a step, other key-ups stay with the parent.
  EXPECT_FALSE(m_driver->KeyUp(GUI::kKeyOther));
  // A step whose key-up goes elsewhere: the focus leaving ends it.
  m_driver->Char('-');
  m_driver->Unfocus();
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release");
  // Letting go of Shift during a drag does not end the drag's gesture.
  m_captures.Clear();
  m_driver->Press(0, 20);
  m_driver->KeyDown(GUI::kKeyShift, true);
  m_driver->KeyUp(GUI::kKeyShift);
  EXPECT_EQ(m_captures.Text(), "capture");
  m_driver->Release(0, 20);
  EXPECT_EQ(m_captures.Text(), "capture, release");
}

// "d" resets as an edit of its own (the host and the undo history see it
// begin and end); within a drag it is part of the drag, which goes on.
TEST_F(ImageKnob, DResetsAsAnEditOfItsOwnOrWithinTheDragHoldingTheKnob) {
  m_param->GetInfo().SetDefault(0.7f);
  Make(11);
  m_param->SetValue(0.0f);
  m_driver->Focus();
  m_driver->Type('d');
  EXPECT_NEAR(Value(), 0.7f, 1e-6f);
  m_param->SetValue(0.0f);
  m_driver->Type('D', true);
  EXPECT_NEAR(Value(), 0.7f, 1e-6f);
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release");

  m_captures.Clear();
  m_driver->Press(0, 40);
  m_driver->Type('d');
  EXPECT_NEAR(Value(), 0.7f, 1e-6f);
  EXPECT_EQ(m_captures.Text(), "capture");
  m_driver->Drag(0, 34);
  EXPECT_GT(Value(), 0.7f);
  m_driver->Release(0, 34);
  EXPECT_EQ(m_captures.Text(), "capture, release");
}

// One position divides by nothing: the movements are off.
TEST_F(ImageKnob, ASinglePositionDoesNotMove) {
  Make(1);
  m_param->SetValue(0.0f);
  m_driver->Focus();
  m_driver->Wheel(2);
  m_driver->KeyDown(GUI::kKeyUp);
  m_driver->KeyUp(GUI::kKeyUp);
  m_driver->Type('+');
  EXPECT_EQ(Value(), 0.0f);
  EXPECT_EQ(m_knob->GetKnobGraphics().GetStrip().GetCurrentFrame(), 0);
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release, capture, release");
}

TEST_F(ImageKnob, FrameCountsBelowOneAreRefused) {
  Make(7);
  Orrin::CoreUtilities::CMemMessageLog log;
  for (int count : {0, -3, -2147483647 - 1}) {
    EXPECT_FALSE(m_knob->GetKnobGraphics().SetFrameCount(count, &log));
    EXPECT_EQ(m_knob->GetKnobGraphics().GetFrameCount(), 7);
    EXPECT_EQ(m_knob->GetControl().GetPositionsCount(), 7);
  }
  ASSERT_EQ(log.GetCount(), 3);
  EXPECT_EQ(log.GetMessage(0).type, Orrin::Core::IMessageLog::kWarning);
  EXPECT_STREQ(log.GetMessage(0).text.GetString(),
               "A film strip needs at least 1 frame; the frames count 0 is ignored.");
  EXPECT_FALSE(m_knob->GetKnobGraphics().SetFrameCount(0)); // no log: refused all the same
  EXPECT_TRUE(m_knob->GetKnobGraphics().SetFrameCount(3, &log));
  EXPECT_EQ(log.GetCount(), 3);
}

TEST_F(ImageKnob, ADisabledKnobCapturesButDoesNotChange) {
  Make(11);
  m_param->SetValue(0.5f);
  m_knob->GetControl().SetEnabled(false);
  m_driver->Press(0, 40);
  m_driver->Drag(0, 0);
  m_driver->Release(0, 0);
  m_driver->Wheel(1);
  EXPECT_FLOAT_EQ(Value(), 0.5f);
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release");
}

class CFakeDialog : public IFineEditDialog {
public:
  CFakeDialog(std::vector<std::string>& log, C2DPoint at) : m_log(log) {
    m_log.push_back("open " + std::to_string(at.x) + "," + std::to_string(at.y));
  }
  ~CFakeDialog() override { m_log.push_back("close"); }

private:
  std::vector<std::string>& m_log;
};

class CFakeDialogFactory : public IFineEditDialogFactory {
public:
  IFineEditDialog* OpenFineEditDialog(Orrin::DataModel::Controls::IParamControl&, GUI::HWND,
                                      const C2DPoint& screen) override {
    return new CFakeDialog(log, screen);
  }
  std::vector<std::string> log;
};

TEST_F(ImageKnob, DoubleClickAndEOpenTheFineEditDialog) {
  Make(11);
  m_driver->DoubleClick(3, 4); // no factory: nothing
  EXPECT_EQ(m_knob->GetMouseControl().GetFineEditDialog(), nullptr);
  CFakeDialogFactory factory;
  SetFineEditDialogFactory(&factory);
  m_driver->DoubleClick(3, 4); // without a host the point stays as it is
  m_driver->DoubleClick(5, 6); // replaces the first
  EXPECT_NE(m_knob->GetMouseControl().GetFineEditDialog(), nullptr);
  m_driver->Focus();
  m_driver->Type('e');
  EXPECT_EQ(factory.log, (std::vector<std::string>{"open 3,4", "close", "open 5,6", "open 0,0"}));
  m_driver.reset();
  m_knob.reset(); // the handlers close theirs
  EXPECT_EQ(factory.log.size(), 6u);
  SetFineEditDialogFactory(nullptr);
  EXPECT_EQ(m_captures.Text(), "");
}

TEST_F(ImageKnob, ADestroyedKnobEndsItsGesture) {
  Make(11);
  m_driver->Press(0, 20);
  m_driver->Drag(0, 10);
  m_driver.reset();
  m_knob.reset();
  EXPECT_EQ(m_captures.Text(), "capture, release");
}

} // namespace
} // namespace OrrinTest
