// The scratch pad and the image joystick of a skin: the axes they bind, the
// warning without any, the pixel ranges (their published form saturated and
// held to whole, bounded ranges), enabled axes, and a scratch dragged.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "SkinWidgetsFixture.h"
#include "widgets/ImageJoystick.h"
#include "widgets/ScratchPad.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::Graphics::C2DSize;
namespace P = Orrin::Platform;

// Loads small skins with a scratch pad or an image joystick and checks which parameters their axes
// got, how far the mouse and keyboard ranges reach and what a drag writes. These three parameters
// run from 0 to 1, so a change in value is the share of the pixel range travelled. An axis without
// a parameter holds the model's shared missing parameter, so comparing addresses tells bound from
// unbound. A new Parse replaces the skin, and its widget has to be fetched again.
constexpr char kXYZ[] = R"(<PARAM id="x" min="0" max="1"/><PARAM id="y" min="0" max="1"/>
    <PARAM id="z" min="0" max="1"/>)";

using ThreeAxisElements = CSkinWidgetsTest;

TEST_F(ThreeAxisElements, ScratchPadAxesAndWarning) {
  ASSERT_TRUE(Parse(kXYZ, R"(<XYZ_PARAM_SCRATCH_PAD width="60" height="40"/>)")) << Messages();
  // Having no axis at all is a warning and not an error: the parse succeeds and the pad is still
  // made.
  EXPECT_EQ(CountMessages(m_log, 1, "XYZ_PARAM_SCRATCH_PAD, not connected to any parameter (x, y or z)"), 1);
  auto* pad = Widget<CParamScratchPad>();
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->GetSize(), C2DSize(60, 40));
  EXPECT_TRUE(pad->IsMouseSensitive());
  // Without a z axis its travel is off.
  EXPECT_EQ(pad->GetMouseControl().GetPixelRangeZ(), 0);

  ASSERT_TRUE(Parse(kXYZ, R"(<XYZ_PARAM_SCRATCH_PAD x_param_id="x" z_param_id="z" x_pixel_range="80"
      y_pixel_range="0" z_pixel_range="-1"/>)"))
      << Messages();
  // One bound axis is enough to avoid the warning. The count of 0 also depends on Parse dropping
  // the messages of the skin before.
  EXPECT_EQ(CountMessages(m_log, 1, "not connected"), 0);
  pad = Widget<CParamScratchPad>();
  ASSERT_NE(pad, nullptr);
  Orrin::DataModel::Objects::ICaptureParam& missing = m_window.GetSkinData().GetSkinModel().GetMissingParam();
  EXPECT_NE(&pad->GetControlX().GetEditableParam(), &missing);
  EXPECT_EQ(&pad->GetControlY().GetEditableParam(), &missing);
  EXPECT_EQ(pad->GetMouseControl().GetPixelRangeX(), 80);
  // The keyboard takes its number of steps from the same attribute as the mouse range.
  EXPECT_EQ(pad->GetKeyboardControl().GetStepsPerRangeX(), 80);
  // 0 divides nothing: the default; -1 keeps the range.
  EXPECT_EQ(pad->GetMouseControl().GetPixelRangeY(), 40);
  EXPECT_EQ(pad->GetMouseControl().GetPixelRangeZ(), 40);
}

TEST_F(ThreeAxisElements, PublishedPixelRangesAreWholeAndBounded) {
  // The second pad is there to refer to sp.y_pixel_range, because a range is published when the
  // skin uses it. Nothing refers to the x range, so looking that up gives null.
  ASSERT_TRUE(Parse(kXYZ, R"(<XYZ_PARAM_SCRATCH_PAD id="sp" x_param_id="x" y_param_id="y" y_pixel_range="150"/>
      <XY_PARAM_PAD x_param_id="sp.y_pixel_range" width="4" height="4"/>)"))
      << Messages();
  SE::ISkinModel& model = m_window.GetSkinData().GetSkinModel();
  Orrin::Runtime::IDynamicObject* object = model.GetObjects().Get("sp.y_pixel_range");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(model.GetObjects().Get("sp.x_pixel_range"), nullptr);
  auto* range = Orrin::Runtime::QueryInterface<Orrin::DataModel::Objects::ICaptureParam>(*object);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->GetInfo().GetType(), Orrin::DataModel::Objects::kParamTypeInteger);
  EXPECT_EQ(range->GetInfo().GetDefault(), 150.0f);
  EXPECT_EQ(range->GetValue(), 150.0f);
  auto* pad = Widget<CParamScratchPad>();
  ASSERT_NE(pad, nullptr);
  // The upper bound is 1 << 20, or 1048576. 2147483648 is one more than a 32-bit int can hold, and
  // converting it, infinity or NaN directly would be undefined, so the value must be bounded
  // before it becomes an int. Negative values and NaN end at 0.
  const struct {
    float written;
    int range;
  } cases[] = {{90.0f, 90},
               {2147483648.0f, 1 << 20},
               {-5.0f, 0},
               {std::numeric_limits<float>::infinity(), 1 << 20},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    range->SetValue(c.written);
    // A 0 written here stays 0, unlike a 0 in the skin's attribute, which gives the default of 40.
    EXPECT_EQ(pad->GetMouseControl().GetPixelRangeY(), c.range) << c.written;
    EXPECT_EQ(pad->GetKeyboardControl().GetStepsPerRangeY(), c.range) << c.written;
  }
}

TEST_F(ThreeAxisElements, DraggingAScratchPadMovesBothAxes) {
  ASSERT_TRUE(Parse(kXYZ, R"(<XYZ_PARAM_SCRATCH_PAD x_param_id="x" y_param_id="y" width="100" height="100"
      x_pixel_range="100" y_pixel_range="100"/>)"))
      << Messages();
  auto* pad = Widget<CParamScratchPad>();
  ASSERT_NE(pad, nullptr);
  auto& x = pad->GetControlX().GetEditableParam();
  auto& y = pad->GetControlY().GetEditableParam();
  // Records the captures of x alone, and has to exist before the drag starts.
  CCaptureLog touches(x);
  const P::POINT center = Center(*pad);
  Advance(1000);
  // Both ranges are 100 pixels, so 30 to the right adds 0.3 to x. Screen y grows downwards while
  // the parameter grows upwards, so 20 pixels up add 0.2 to y.
  m_input.Drag(Window(), center, P::POINT{center.x + 30, center.y - 20}, 5);
  EXPECT_NEAR(x.GetValue(), 0.3f, 1e-4f);
  EXPECT_NEAR(y.GetValue(), 0.2f, 1e-4f);
  // The whole drag is one capture and one release, however many moves it is made of.
  EXPECT_EQ(touches.Text(), "capture, release");
}

TEST_F(ThreeAxisElements, JoystickAxesStartAsTheSkinSays) {
  // The picture must exist before the parse, which reads it by name; its 10 by 10 pixels become
  // the thumb size checked below.
  Png("thumb.png", SPicture(10, 10, 0xFFE0E0E0));
  ASSERT_TRUE(Parse(kXYZ, R"(<XYZ_IMAGE_PARAM_JOYSTICK x_param_id="x" y_param_id="y" x_enabled="false"
      thumb_image="thumb.png" h_margin="6" width="80" height="80"/>)"))
      << Messages();
  auto* stick = Widget<CGUIImageParamJoystick>();
  ASSERT_NE(stick, nullptr);
  Orrin::DataModel::Objects::ICaptureParam& missing = m_window.GetSkinData().GetSkinModel().GetMissingParam();
  // x keeps its binding but starts disabled; z is not there.
  EXPECT_NE(&stick->GetControlX().GetEditableParam(), &missing);
  // Disabled and unbound are separate states: x has a parameter but is switched off by the skin,
  // while z is off because it has none.
  EXPECT_FALSE(stick->GetControlX().IsEnabled());
  EXPECT_TRUE(stick->GetControlY().IsEnabled());
  EXPECT_FALSE(stick->GetControlZ().IsEnabled());
  EXPECT_EQ(stick->GetMouseControl().GetPixelRangeZ(), 0);
  EXPECT_EQ(stick->GetJoystickGraphics().GetHMargin(), 6);
  EXPECT_EQ(stick->GetJoystickGraphics().GetThumbSize(), C2DSize(10, 10));
  EXPECT_EQ(stick->GetSize(), C2DSize(80, 80));

  // Without any attributes the joystick is treated like the pad: the parse succeeds, with one
  // warning under its own element name.
  ASSERT_TRUE(Parse(kXYZ, R"(<XYZ_IMAGE_PARAM_JOYSTICK/>)"));
  EXPECT_EQ(CountMessages(m_log, 1, "XYZ_IMAGE_PARAM_JOYSTICK, not connected to any parameter (x, y or z)"), 1);
}

} // namespace
} // namespace OrrinTest
