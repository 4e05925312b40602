// The parameter text control and the parameter text widget: the parameter's
// text, the text colour of each look (the system's colour until the look
// first changes), the knob's gestures over the control's pixel range, the
// widget's size following the text, and which of the two takes the mouse.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WidgetInputSupport.h"
#include "graphics/DrawSurface.h"
#include "platform/graphics/Gdi.h"
#include "widgets/ParamTextWidgets.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;
namespace P = Orrin::Platform;

// Counts the redraw requests of a drawing object.
class CRedrawCounter {
public:
  explicit CRedrawCounter(G::I2DGraphics& graphics) : m_graphics(graphics) {
    // The graphics object calls back through m_command, which is already constructed when this
    // body runs.
    graphics.GetRedrawEventProvider().AddListener(m_command);
  }
  // The listener must be removed before m_command is destroyed, so the graphics object has to
  // outlive the counter.
  ~CRedrawCounter() { m_graphics.GetRedrawEventProvider().RemoveListener(&m_command); }
  int count = 0;

private:
  // The rectangle is ignored: the tests care how often a redraw is requested, not where.
  void Count(const Orrin::Core::C2DRectangle&) { ++count; }
  G::I2DGraphics& m_graphics;
  Orrin::Core::TArgCommand<CRedrawCounter, const Orrin::Core::C2DRectangle&> m_command{this, &CRedrawCounter::Count};
};

// Read from the system, so the expected colour follows the settings of the machine that runs the
// tests.
const G::CRGBColor kWindowText = G::FromColorRef(P::GetSysColor(P::kColorWindowText));

class GUIParamTextControl : public testing::Test {
protected:
  GUIParamTextControl() {
    m_param->GetInfo().SetUnit("dB");
    m_param->SetValue(5.0f);
  }
  // A test may install a factory that is a local variable. Clearing it here leaves no dangling
  // pointer for later tests, even when an ASSERT ends a test early.
  ~GUIParamTextControl() override { SetFineEditDialogFactory(nullptr); }
  // The colour the drawer is using now, as opposed to the colours stored for each look in
  // GetTextGraphics().
  const G::CRGBColor& TextColor() { return m_control.GetTextDrawer().GetTextColor(); }

  // Declared first, so that the parameter is built before and destroyed after the capture log,
  // control and driver that refer to it.
  std::unique_ptr<CCaptureParam> m_param = MakeParam(kContinuous, 0.0f, 10.0f);
  CCaptureLog m_captures{*m_param};
  CGUIParamTextControl m_control{*m_param, true};
  CWidgetDriver m_driver{m_control};
};

TEST_F(GUIParamTextControl, ShowsTheParametersTextInTheSystemColourUntilTheLookChanges) {
  EXPECT_STREQ(m_control.GetTextViewer().GetValue(), "5.00 dB");
  EXPECT_TRUE(m_control.GetTextDrawer().IsTransparent());
  EXPECT_TRUE(m_control.IsMouseSensitive());
  EXPECT_TRUE(m_control.GetAutoFocus());
  for (int state = 0; state < PushableWidget::kStatesCount; ++state)
    EXPECT_EQ(m_control.GetTextGraphics().GetTextColor(state), G::CRGBColor(0, 0, 0));
  // All five colours are black, yet the text shows in the system colour.
  EXPECT_EQ(TextColor(), kWindowText);
  // Entering is the first change of look. From here on the stored colours apply, and the system
  // colour is no longer used.
  m_driver.Enter(3, 3);
  EXPECT_EQ(TextColor(), G::CRGBColor(0, 0, 0)); // colours[3]
  m_control.GetTextGraphics().SetTextColor(PushableWidget::kPushableMouseOver, G::CRGBColor(200, 100, 0));
  EXPECT_EQ(TextColor(), G::CRGBColor(200, 100, 0));
  // This look is not shown yet, so its colour appears only with the press below.
  m_control.GetTextGraphics().SetTextColor(PushableWidget::kPushablePushed, G::CRGBColor(0, 0, 255));
  m_driver.Press(3, 3);
  EXPECT_EQ(TextColor(), G::CRGBColor(0, 0, 255));
  m_driver.Release(3, 3);
  // The mouse is still over the control after the release, so the look returns to mouse-over and
  // not to normal.
  EXPECT_EQ(TextColor(), G::CRGBColor(200, 100, 0));
  m_driver.Leave();
  m_control.SetEnabled(false);
  EXPECT_EQ(TextColor(), G::CRGBColor(0, 0, 0)); // colours[0]
}

TEST_F(GUIParamTextControl, SettingALooksColourToItsOwnValueDoesNotRepaint) {
  CTextControlGraphics& graphics = m_control.GetTextGraphics();
  // The normal look is the one shown, so its colour takes effect at once. The counter is attached
  // only afterwards and starts from zero.
  graphics.SetTextColor(PushableWidget::kPushableNormal, G::CRGBColor(10, 20, 30));
  EXPECT_EQ(TextColor(), G::CRGBColor(10, 20, 30));
  CRedrawCounter redraws(graphics);
  graphics.SetTextColor(PushableWidget::kPushableNormal, G::CRGBColor(10, 20, 30));
  // The focused look is already black, so this call changes nothing either.
  graphics.SetTextColor(PushableWidget::kPushableFocused, G::CRGBColor(0, 0, 0));
  EXPECT_EQ(redraws.count, 0);
  // A look that is not shown changes nothing on the screen either.
  graphics.SetTextColor(PushableWidget::kPushableFocused, G::CRGBColor(1, 2, 3));
  EXPECT_EQ(redraws.count, 0);
  graphics.SetTextColor(PushableWidget::kPushableNormal, G::CRGBColor(1, 2, 3));
  EXPECT_EQ(redraws.count, 1);
  // Indices outside the looks are ignored.
  graphics.SetTextColor(5, G::CRGBColor(9, 9, 9));
  graphics.SetTextColor(-1, G::CRGBColor(9, 9, 9));
  EXPECT_EQ(redraws.count, 1);
}

TEST_F(GUIParamTextControl, DragsAndKeysFollowThePixelRange) {
  // 60 pixels for the range by default: 6 pixels are a tenth.
  m_driver.Press(5, 30);
  // Moving up lowers y: 30 - 24 = 6 pixels of 60 are a tenth of the range of 10, which takes 5 to
  // 6.
  m_driver.Drag(5, 24);
  m_driver.Release(5, 24);
  EXPECT_NEAR(m_param->GetValue(), 6.0f, 1e-4f);
  m_driver.Focus();
  // One key press counts as one pixel, here 10 / 60 or about 0.17.
  m_driver.KeyDown(GUI::kKeyUp);
  m_driver.KeyUp(GUI::kKeyUp);
  EXPECT_NEAR(m_param->GetValue(), 6.0f + 10.0f / 60.0f, 1e-4f);

  m_param->SetValue(5.0f);
  // Twice the pixels halve the effect: the same 6 pixel drag now adds 0.5, and a key press adds 10
  // / 120.
  m_control.SetPixelRange(120);
  m_driver.Press(5, 30);
  m_driver.Drag(5, 24);
  m_driver.Release(5, 24);
  EXPECT_NEAR(m_param->GetValue(), 5.5f, 1e-4f);
  m_driver.KeyDown(GUI::kKeyUp);
  m_driver.KeyUp(GUI::kKeyUp);
  EXPECT_NEAR(m_param->GetValue(), 5.5f + 10.0f / 120.0f, 1e-4f);

  // Horizontal: right raises.
  m_control.SetHorizontal(true);
  m_driver.Press(5, 30);
  // Only x counts now: 12 of 120 pixels add 1. The 30 pixels moved upwards would have added
  // another 2.5.
  m_driver.Drag(17, 0);
  m_driver.Release(17, 0);
  EXPECT_NEAR(m_param->GetValue(), 5.5f + 10.0f / 120.0f + 1.0f, 1e-4f);
  // Three drags and two key presses make five gestures, each with exactly one capture and one
  // release.
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release, capture, release, capture, release, "
                               "capture, release");
}

TEST_F(GUIParamTextControl, ResetsAndOpensTheFineEditDialogAsAKnobDoes) {
  CRecordingFactory factory;
  SetFineEditDialogFactory(&factory);
  m_param->GetInfo().SetDefault(2.0f);
  m_driver.RightPress(3, 3);
  m_driver.RightRelease(3, 3);
  EXPECT_EQ(m_param->GetValue(), 2.0f);
  m_driver.DoubleClick(4, 6);
  m_driver.Focus();
  m_driver.Type('e');
  // The double click and the 'e' key each ask the factory once. An ASSERT is needed because the
  // next line reads the first entry.
  ASSERT_EQ(factory.controls.size(), 2u);
  EXPECT_EQ(factory.controls[0], &m_control.GetControl());
  // Moves the value away from the default, so that the reset by 'd' can be seen.
  m_param->SetValue(7.0f);
  m_driver.Type('d');
  EXPECT_EQ(m_param->GetValue(), 2.0f);
  // Both pairs belong to the two resets; asking for the dialog captured nothing.
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release");
}

TEST_F(GUIParamTextControl, AGrowingTextGrowsTheWidget) {
  m_param->SetValue(1.0f);
  // A copy, not a reference, so it keeps the old size while the control grows.
  const C2DSize narrow = m_control.GetSize();
  EXPECT_GT(narrow.width, 0);
  EXPECT_EQ(m_control.GetTextGraphics().GetSize(), m_control.GetTextDrawer().GetSize());
  m_param->SetValue(10.0f); // one digit more
  EXPECT_GT(m_control.GetSize().width, narrow.width);
  EXPECT_EQ(m_control.GetSize().height, narrow.height);
  EXPECT_EQ(m_control.GetSize(), m_control.GetTextDrawer().GetSize());
}

TEST(ParamTextWidget, ShowsTheTextAndNeverTakesTheMouse) {
  auto param = MakeParam(kInteger, 0.0f, 100.0f);
  param->GetInfo().SetUnit("%");
  param->SetValue(42.0f);
  auto other = MakeParam(kInteger, 0.0f, 10.0f); // outlives the widget
  other->SetValue(3.0f);
  CGUIParamTextWidget widget(*param);
  EXPECT_STREQ(widget.GetTextViewer().GetValue(), "42 %");
  EXPECT_FALSE(widget.IsMouseSensitive());
  EXPECT_EQ(widget.GetTextDrawer().GetTextColor(), kWindowText);
  EXPECT_EQ(widget.GetTextDrawer().GetBackgroundColor(), G::FromColorRef(P::GetSysColor(P::kColorWindow)));
  EXPECT_FALSE(widget.GetTextDrawer().IsTransparent());
  const int width = widget.GetSize().width;
  param->SetValue(100.0f);
  EXPECT_STREQ(widget.GetTextViewer().GetValue(), "100 %");
  // Going from "42 %" to "100 %" adds a digit, and the widget widens without being told to.
  EXPECT_GT(widget.GetSize().width, width);

  // Connected to another parameter, it follows that one.
  widget.GetTextViewer().Connect(*other);
  // The new parameter is an integer without a unit, hence no decimals and only a blank after the
  // 3.
  EXPECT_STREQ(widget.GetTextViewer().GetValue(), "3 ");
}

} // namespace
} // namespace OrrinTest
