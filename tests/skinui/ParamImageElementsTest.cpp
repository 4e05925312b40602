// The parameter image elements of a skin: knobs, image and invisible buttons,
// toggle switches, rotary and linear meters and sliders: what each element's
// attributes give the widget, and the widgets operated with scripted input
// (the bound parameter's value and the frame drawn).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SkinWidgetsFixture.h"
#include "support/TestData.h"
#include "gui/layout/LayoutCell.h"
#include "widgets/Buttons.h"
#include "widgets/ImageKnob.h"
#include "widgets/ImageMeters.h"
#include "widgets/LinearSlider.h"
#include "widgets/ToggleSwitches.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::Graphics::C2DSize;
namespace P = Orrin::Platform;

// Loads small skins whose elements are bound to model parameters, and checks both the attributes
// the widgets took and what they draw. A test hands a model fragment and an element to Parse,
// fetches the widget that came out of it, and then reads its getters or drives it with the mouse.
// After an action the bound parameter and a pixel of the frame are compared, so control and
// drawing are checked together. The images are written beside the skin before Parse, since the
// elements name them by file name. The tables parse a new skin for each case, so widget pointers
// must be fetched again after each Parse.
constexpr char kGain[] = R"(<PARAM id="gain" min="0" max="1" default="0"/>)";
constexpr char kSteps[] = R"(<PARAM id="steps" type="integer" min="0" max="2" default="0"/>)";
constexpr char kSwitch[] = R"(<PARAM id="on" type="boolean" min="0" max="1" default="0"/>)";

// Writes the strips the tests share. An image one test needs alone is written in that test, before
// its Parse.
class ParamImageElements : public CSkinWidgetsTest {
protected:
  void SetUp() override {
    CSkinWidgetsTest::SetUp();
    // MakeStrip takes the width and height of one frame, then the number of frames; a final true
    // lays them side by side. This image is therefore 40 x 80 and the next one 80 x 40, both
    // holding two frames of 40 x 40.
    Png("strip40x80.png", MakeStrip(40, 40, 2));
    Png("strip80x40.png", MakeStrip(40, 40, 2, true));
    // Eleven frames are numbered 0 to 10, so a value v of a 0..1 parameter shows frame 10 * v. The
    // tests below rely on this: 0.3 would be frame 3 and 0.8 is frame 8.
    Png("knob11.png", MakeStrip(20, 20, 11));
    // Three 16 x 16 frames, 16 x 48 as a whole, which is the size expected when the strip is taken
    // as a single frame.
    Png("strip3.png", MakeStrip(16, 16, 3));
  }
};

// -- Knob --

TEST_F(ParamImageElements, KnobAttributes) {
  // The size is the image's, divided along the strip by the frame count. The 80 x 40 image cut as
  // a stacked strip gives 40 / 2 = 20 rows, hence 80 x 20, and 48 / 2147483647 rounds down to 0.
  // The positions count equals the frame count unless positions_count overrides it.
  const struct {
    const char* attributes;
    C2DSize size;
    int frames;
    int positions;
    float pixelRange;
    bool horizontalDrag;
  } cases[] = {
      // Two frames without "images_count": a 40 x 80 strip stacked is 40 x 40.
      {R"(image="strip40x80.png")", {40, 40}, 2, 2, 60, false},
      {R"(image="strip80x40.png" image_orientation="horizontal")", {40, 40}, 2, 2, 60, false},
      // Not exactly "horizontal": stacked.
      {R"(image="strip80x40.png" image_orientation="Horizontal")", {80, 20}, 2, 2, 60, false},
      {R"(image="knob11.png" images_count="11" pixel_range="120" orientation="horizontal")", {20, 20}, 11, 11, 120,
       true},
      // -1 keeps the knob's range; 0 and other negatives are no divisor.
      {R"(image="knob11.png" images_count="11" pixel_range="-1")", {20, 20}, 11, 11, 60, false},
      {R"(image="knob11.png" images_count="11" pixel_range="0")", {20, 20}, 11, 11, 60, false},
      {R"(image="knob11.png" images_count="11" pixel_range="-40")", {20, 20}, 11, 11, 60, false},
      {R"(image="knob11.png" images_count="11" pixel_range="abc")", {20, 20}, 11, 11, 60, false},
      // A frames count below 1 is one frame.
      {R"(image="strip3.png" images_count="0")", {16, 48}, 1, 1, 60, false},
      {R"(image="strip3.png" images_count="-3")", {16, 48}, 1, 1, 60, false},
      // More frames than pixels: frames of no height, nothing out of range.
      {R"(image="strip3.png" images_count="2147483647")", {16, 0}, 2147483647, 2147483647, 60, false},
      // "positions_count" of the configuration, read afterwards, wins.
      {R"(image="knob11.png" images_count="11" positions_count="5")", {20, 20}, 11, 5, 60, false},
      // No image: 0 x 0.
      {R"(images_count="4")", {0, 0}, 4, 4, 60, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse(kGain, std::string("<IMAGE_PARAM_KNOB param_id=\"gain\" ") + c.attributes + "/>")) << Messages();
    auto* knob = Widget<CGUIImageParamKnob>();
    ASSERT_NE(knob, nullptr) << c.attributes;
    EXPECT_EQ(knob->GetSize(), c.size) << c.attributes;
    EXPECT_EQ(knob->GetKnobGraphics().GetFrameCount(), c.frames) << c.attributes;
    EXPECT_EQ(knob->GetControl().GetPositionsCount(), c.positions) << c.attributes;
    EXPECT_EQ(knob->GetMouseControl().GetPixelRange(), c.pixelRange) << c.attributes;
    // The number from pixel_range serves the keyboard as well as the mouse: with 120, a drag of
    // 120 pixels or 120 key steps cover the range. A change to one of the two must keep the other
    // in line.
    EXPECT_EQ(knob->GetKeyboardControl().GetStepsPerRange(), c.pixelRange) << c.attributes;
    EXPECT_EQ(knob->GetMouseControl().IsHorizontal(), c.horizontalDrag) << c.attributes;
    EXPECT_TRUE(knob->IsMouseSensitive());
    // The log count must stay 0 even for the malformed and missing attributes above: falling back
    // to a default is not reported.
    EXPECT_EQ(OrrinTest::CountMessages(m_log, 0, ""), 0) << Messages();
  }
}

// Fine ratios below 1 and text that is no number fall back to 10, while 1 itself is accepted. The
// mouse is switched off by the exact word "false"; "False" leaves the knob sensitive.
TEST_F(ParamImageElements, FineRatioAndMouseSensitivity) {
  const struct {
    const char* attributes;
    int fineRatio;
    bool sensitive;
  } cases[] = {
      {"", 10, true},
      {R"(fine_ratio="4")", 4, true},
      {R"(fine_ratio="1")", 1, true},
      // Not a divisor: the default.
      {R"(fine_ratio="0")", 10, true},
      {R"(fine_ratio="-7")", 10, true},
      {R"(fine_ratio="x")", 10, true},
      {R"(mouse_sensitive="false")", 10, false},
      {R"(mouse_sensitive="False")", 10, true},
  };
  for (const auto& c : cases) {
    // No images_count is given here, which does not matter because neither the size nor a frame is
    // looked at.
    ASSERT_TRUE(Parse(kGain, std::string(R"(<IMAGE_PARAM_KNOB param_id="gain" image="knob11.png" )") + c.attributes +
                                 "/>"));
    auto* knob = Widget<CGUIImageParamKnob>();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetControl().GetFineRatio(), c.fineRatio) << c.attributes;
    EXPECT_EQ(knob->IsMouseSensitive(), c.sensitive) << c.attributes;
  }
}

TEST_F(ParamImageElements, DraggingAKnobTurnsItsParameterAndItsFrame) {
  ASSERT_TRUE(Parse(kGain, R"(<IMAGE_PARAM_KNOB param_id="gain" image="knob11.png" images_count="11"/>)"))
      << Messages();
  auto* knob = Widget<CGUIImageParamKnob>();
  ASSERT_NE(knob, nullptr);
  Orrin::DataModel::Objects::ICaptureParam& gain = knob->GetControl().GetEditableParam();
  // An unknown param_id would leave the knob on the model's missing parameter, and the later value
  // checks could then pass without touching "gain". Comparing addresses rules that out.
  EXPECT_NE(&gain, &m_window.GetSkinData().GetSkinModel().GetMissingParam());
  CCaptureLog captures(gain);
  const P::POINT center = Center(*knob);
  EXPECT_EQ(PixelAt(center), FrameColor(0));
  // Sixty pixels for the whole range: thirty up is half of it.
  m_input.Drag(Window(), center, P::POINT{center.x, center.y - 30}, 5);
  EXPECT_NEAR(gain.GetValue(), 0.5f, 1e-4f);
  // One capture and one release enclose the whole drag, however many moves it is made of.
  EXPECT_EQ(captures.Text(), "capture, release");
  // Half of the range on frames 0 to 10 is frame 5. The strip's index and the pixel are both
  // checked, so a frame that is chosen but not repainted would be noticed.
  EXPECT_EQ(knob->GetKnobGraphics().GetStrip().GetCurrentFrame(), 5);
  EXPECT_EQ(PixelAt(center), FrameColor(5));
  // The skin reports the capture of any of its controls while it lasts.
  int skinCaptures = 0;
  // The counter is created after the first drag, so it sees the second one alone. The event must
  // come once for the whole drag, and the skin must no longer be captured when it ends.
  CEventCounter counter(m_window.GetSkinData().GetCaptureEventProvider(), [&] { ++skinCaptures; });
  Advance(1000);
  // This drag starts from the 0.5 left by the first. Forty pixels add 40 / 60 = 0.67, which would
  // make 1.17, so the value stops at 1 and the last frame, 10, is shown.
  m_input.Drag(Window(), center, P::POINT{center.x, center.y - 40}, 3);
  EXPECT_EQ(gain.GetValue(), 1.0f);
  EXPECT_EQ(skinCaptures, 1);
  EXPECT_FALSE(m_window.GetSkinData().IsCaptured());
  EXPECT_EQ(PixelAt(center), FrameColor(10));
}

// What the elements publish, when the skin uses the names: the controls'
// mapping and value, the meters' value (read only), the pushed state of the
// image controls (read only) and the widgets' mouse-over, focus and opacity.
TEST_F(ParamImageElements, PublishedProperties) {
  // The meters without an id serve to mention names such as "k.value" in their param_id. That
  // mention is what makes the skin use a name, and so what makes the elements k, m and b publish
  // it.
  ASSERT_TRUE(Parse(kGain, R"(<IMAGE_PARAM_KNOB id="k" param_id="gain" image="knob11.png" images_count="11"/>
      <IMAGE_PARAM_METER id="m" param_id="gain" image="knob11.png" images_count="11"/>
      <IMAGE_PARAM_BUTTON id="b" param_id="gain" image="strip3.png"/>
      <IMAGE_PARAM_METER param_id="k.value"/><IMAGE_PARAM_METER param_id="k.pushed"/>
      <IMAGE_PARAM_METER param_id="k.positions_count"/><IMAGE_PARAM_METER param_id="k.opacity"/>
      <IMAGE_PARAM_METER param_id="m.value"/><IMAGE_PARAM_METER param_id="b.pushed"/>
      <IMAGE_PARAM_METER param_id="b.mouse_over"/>)"))
      << Messages();
  EXPECT_EQ(CountMessages(m_log, 0, ""), 0) << Messages();
  SE::ISkinModel& model = m_window.GetSkinData().GetSkinModel();
  // Returns null both for a name that is not in the model and for an object without the reading
  // interface.
  const auto param = [&](const char* name) -> Orrin::DataModel::Objects::IConstCaptureParam* {
    Orrin::Runtime::IDynamicObject* object = model.GetObjects().Get(name);
    return object ? Orrin::Runtime::QueryInterface<Orrin::DataModel::Objects::IConstCaptureParam>(*object) : nullptr;
  };
  // False also for a name that does not exist. The negative checks below mean "read only" because
  // the loop before them has already required these names to be present.
  const auto writable = [&](const char* name) {
    Orrin::Runtime::IDynamicObject* object = model.GetObjects().Get(name);
    return object && Orrin::Runtime::QueryInterface<Orrin::DataModel::Objects::ICaptureParam>(*object) != nullptr;
  };
  for (const char* name : {"k.value", "k.pushed", "k.positions_count", "k.opacity", "m.value", "b.pushed",
                           "b.mouse_over"})
    EXPECT_NE(param(name), nullptr) << name;
  // Names the skin does not use are not made.
  for (const char* name : {"k.zoom", "k.offset", "k.focus", "m.pushed", "b.value"})
    EXPECT_EQ(model.GetObjects().Get(name), nullptr) << name;
  EXPECT_TRUE(writable("k.value"));
  EXPECT_TRUE(writable("k.opacity"));
  EXPECT_FALSE(writable("m.value"));
  EXPECT_FALSE(writable("k.pushed"));
  EXPECT_FALSE(writable("b.mouse_over"));
  // The knob's value follows its parameter; writing it turns the knob.
  auto* knob = Widget<CGUIImageParamKnob>(0);
  ASSERT_NE(knob, nullptr);
  // Knob k and meter m are bound to the same parameter, so one write to "gain" has to show in both
  // published values.
  knob->GetControl().GetEditableParam().SetValue(0.3f);
  EXPECT_NEAR(param("k.value")->GetValue(), 0.3f, 1e-6f);
  EXPECT_NEAR(param("m.value")->GetValue(), 0.3f, 1e-6f);
  Orrin::Runtime::QueryInterface<Orrin::DataModel::Objects::ICaptureParam>(*model.GetObjects().Get("k.value"))
      ->SetValue(0.8f);
  EXPECT_NEAR(knob->GetControl().GetEditableParam().GetValue(), 0.8f, 1e-6f);
  // The write went through the published property, on to the parameter and from there to the
  // strip: 0.8 * 10 is frame 8.
  EXPECT_EQ(knob->GetKnobGraphics().GetStrip().GetCurrentFrame(), 8);
  // Pressed, the knob reads pushed.
  const float rest = param("k.pushed")->GetValue();
  Advance(1000);
  m_input.MoveTo(Window(), Center(*knob));
  m_input.Press();
  EXPECT_NE(param("k.pushed")->GetValue(), rest);
  m_input.Release();
  // Button b was never pressed, so equal readings show that the knob has gone back to unpressed,
  // even though the pointer still rests on it.
  EXPECT_EQ(param("k.pushed")->GetValue(), param("b.pushed")->GetValue());
}

// -- Buttons --

TEST_F(ParamImageElements, ButtonLoopsUnlessToldNot) {
  // The parameter is an integer from 0 to 2. Three clicks go 0, 1, 2 and wrap to 0 when looping,
  // or stay at 2 when not. As with the other switches, a word that is not exactly "false", such as
  // "no", changes nothing.
  const struct {
    const char* loop;
    float afterThreeClicks;
  } cases[] = {{"", 0.0f}, {R"(loop="true")", 0.0f}, {R"(loop="no")", 0.0f}, {R"(loop="false")", 2.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse(kSteps, std::string(R"(<IMAGE_PARAM_BUTTON param_id="steps" image="strip3.png" images_count="3" )") +
                                  c.loop + "/>"))
        << Messages();
    auto* button = Widget<CGUIImageParamButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetSize(), C2DSize(16, 16));
    const P::POINT center = Center(*button);
    Click(center);
    EXPECT_EQ(button->GetControl().GetEditableParam().GetValue(), 1.0f) << c.loop;
    EXPECT_EQ(PixelAt(center), FrameColor(1)) << c.loop;
    Click(center);
    Click(center);
    EXPECT_EQ(button->GetControl().GetEditableParam().GetValue(), c.afterThreeClicks) << c.loop;
    // With three frames for three values, the frame number equals the parameter's value.
    EXPECT_EQ(PixelAt(center), FrameColor(int(c.afterThreeClicks))) << c.loop;
  }
}

TEST_F(ParamImageElements, InvisibleElementsTakeTheirSizeOrTheLayouts) {
  // These elements have no image to take a size from, so a dimension that is absent, negative or
  // not a number comes out as 0, independently of the other dimension.
  const struct {
    const char* element;
    const char* size;
    C2DSize expected;
  } cases[] = {
      {"INVISIBLE_PARAM_BUTTON", "", {0, 0}},
      {"INVISIBLE_PARAM_BUTTON", R"(width="30")", {30, 0}},
      {"INVISIBLE_PARAM_TOGGLE_SWITCH", R"(width="30" height="12")", {30, 12}},
      // A negative dimension is 0.
      {"INVISIBLE_PARAM_TOGGLE_SWITCH", R"(width="-30" height="12")", {0, 12}},
      {"INVISIBLE_PARAM_BUTTON", R"(width="abc" height="-1")", {0, 0}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse(kSwitch, std::string("<") + c.element + R"( param_id="on" )" + c.size + "/>")) << Messages();
    const std::vector<Orrin::GUI::ILightWidget*> widgets = Widgets();
    ASSERT_EQ(widgets.size(), 1u);
    auto* widget = widgets[0];
    EXPECT_EQ(widget->GetSize(), c.expected) << c.element << " " << c.size;

    // Invisible elements still take the mouse, whatever their size; being operated is their
    // purpose.
    EXPECT_TRUE(widget->IsMouseSensitive());
  }
}

TEST_F(ParamImageElements, AToggleSwitchHoldsItsParameterWhilePressed) {
  // The element names toggle.png alone; the pictures for pressed and hover are found by the
  // suffixes "_pushed" and "_hover" before the extension. Three different colours let one pixel
  // tell which picture is drawn.
  Png("toggle.png", SPicture(18, 10, 0xFF404040));
  Png("toggle_pushed.png", SPicture(18, 10, 0xFF40C040));
  Png("toggle_hover.png", SPicture(18, 10, 0xFF606060));
  ASSERT_TRUE(Parse(kSwitch, R"(<IMAGE_PARAM_TOGGLE_SWITCH param_id="on" image="toggle.png"/>)")) << Messages();
  auto* toggle = Widget<CGUIImageParamToggleSwitch>();
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->GetSize(), C2DSize(18, 10));
  Orrin::DataModel::Objects::ICaptureParam& on = toggle->GetControl().GetEditableParam();
  CCaptureLog captures(on);
  const P::POINT center = Center(*toggle);
  EXPECT_EQ(PixelAt(center), 0xFF404040u);
  m_input.MoveTo(Window(), center);
  EXPECT_EQ(PixelAt(center), 0xFF606060u);
  // The pointer is still over the switch while it is pressed, so this also settles the order of
  // the pictures: pushed goes before hover.
  m_input.Press();
  EXPECT_EQ(on.GetValue(), 1.0f);
  EXPECT_EQ(PixelAt(center), 0xFF40C040u);
  m_input.Release();
  // The switch is momentary: the value returns to 0 on release instead of staying at 1, and the
  // capture lasts exactly as long as the press.
  EXPECT_EQ(on.GetValue(), 0.0f);
  EXPECT_EQ(captures.Text(), "capture, release");
  // The point (1, 1) has to lie outside the toggle; otherwise the hover picture would remain.
  m_input.MoveTo(Window(), P::POINT{1, 1});
  EXPECT_EQ(PixelAt(center), 0xFF404040u);
}

// -- Meters --

TEST_F(ParamImageElements, MetersFollowTheirParameterAndIgnoreTheMouseByDefault) {
  // The default is the reverse of the knob's: a meter ignores the mouse until the attribute is
  // exactly "true", so "yes" leaves it insensitive.
  const struct {
    const char* attributes;
    bool sensitive;
  } cases[] = {{"", false}, {R"(mouse_sensitive="false")", false}, {R"(mouse_sensitive="yes")", false},
               {R"(mouse_sensitive="true")", true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse(kGain, std::string(R"(<IMAGE_PARAM_KNOB param_id="gain" image="knob11.png" images_count="11"/>)"
                                         R"(<IMAGE_PARAM_METER param_id="gain" image="knob11.png" images_count="11" )") +
                                 c.attributes + "/>"))
        << Messages();
    auto* knob = Widget<CGUIImageParamKnob>(0);
    auto* meter = Widget<CGUIImageParamMeter>(1);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->IsMouseSensitive(), c.sensitive) << c.attributes;
    EXPECT_EQ(meter->GetSize(), C2DSize(20, 20));
    // The parameter is changed through the knob's control, and the meter must follow because both
    // are bound to "gain": 0.7 * 10 is frame 7.
    knob->GetControl().GetEditableParam().SetValue(0.7f);
    EXPECT_EQ(meter->GetMeterGraphics().GetStrip().GetCurrentFrame(), 7);
    EXPECT_EQ(PixelAt(Center(*meter)), FrameColor(7));
  }
}

TEST_F(ParamImageElements, LinearMeterAndSliderSizes) {
  Png("track.png", SPicture(10, 100, 0xFF202020));
  Png("track_selected.png", SPicture(12, 90, 0xFF20A020));
  Png("thumb.png", SPicture(16, 6, 0xFFE0E0E0));
  // The selected track is again found by its suffix, so the natural track is max(10, 12) by
  // max(100, 90), or 12 x 100. The 16 x 6 thumb adds (16 - 12) / 2 = 2 on each side and 2 + 3
  // along the track, giving 16 x 105.
  const struct {
    const char* element;
    const char* attributes;
    C2DSize track;
    C2DSize size;
  } cases[] = {
      // Width and height maximised apart over the track and selected-track images.
      {"IMAGE_PARAM_SLIDER", R"(image="track.png")", {12, 100}, {12, 100}},
      {"IMAGE_PARAM_LINEAR_METER", R"(image="track.png")", {12, 100}, {12, 100}},
      // The thumb sticks out across the track (2 each side) and along it
      // (its centre row 2 lies on each end: 2 before, 3 after).
      {"IMAGE_PARAM_SLIDER", R"(image="track.png" thumb_image="thumb.png")", {12, 100}, {16, 105}},
      // A given dimension replaces the natural one (the track follows along
      // it, and across it keeps its images' size).
      {"IMAGE_PARAM_SLIDER", R"(image="track.png" height="80")", {12, 80}, {12, 80}},
      {"IMAGE_PARAM_LINEAR_METER", R"(image="track.png" width="30")", {12, 100}, {30, 100}},
      // A negative one is 0.
      {"IMAGE_PARAM_SLIDER", R"(image="track.png" width="-5")", {0, 100}, {0, 100}},
      {"IMAGE_PARAM_SLIDER", "", {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse(kGain, std::string("<") + c.element + R"( param_id="gain" )" + c.attributes + "/>")) << Messages();
    const std::vector<Orrin::GUI::ILightWidget*> widgets = Widgets();
    ASSERT_EQ(widgets.size(), 1u);
    // Slider and linear meter keep their graphics behind different getters, so the widget is tried
    // as one and then as the other. A widget of another type leaves the pointer null and stops the
    // test.
    CTrackAndThumbGraphics* graphics = nullptr;
    if (auto* slider = dynamic_cast<CSkinLinearParamSlider*>(widgets[0]))
      graphics = &slider->GetSliderGraphics();
    else if (auto* meter = dynamic_cast<CGUIImageParamLinearMeter*>(widgets[0]))
      graphics = &meter->GetMeterGraphics();
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetTrack().GetSize(), c.track) << c.element << " " << c.attributes;
    EXPECT_EQ(widgets[0]->GetSize(), c.size) << c.element << " " << c.attributes;
  }
}

TEST_F(ParamImageElements, SliderPixelRangeAndPositions) {
  Png("track.png", SPicture(10, 100, 0xFF202020));
  // The track is 100 pixels long, so margins of 10 and 20 leave 70. The value -1 keeps the
  // slider's own range, while 0 and other negatives end at 60, the figure seen for knobs. A
  // positions count of -1 is what a slider has when none is given.
  const struct {
    const char* attributes;
    float pixelRange;
    int positions;
  } cases[] = {
      // Without a range of its own the slider's is its track's length less
      // the margins.
      {"", 100, -1},
      {R"(margin_before="10" margin_after="20")", 70, -1},
      {R"(pixel_range="200")", 200, -1},
      {R"(pixel_range="-1")", 100, -1},
      {R"(pixel_range="0")", 60, -1},
      {R"(pixel_range="-9")", 60, -1},
      {R"(positions_count="5")", 100, 5},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse(kGain, std::string(R"(<IMAGE_PARAM_SLIDER param_id="gain" image="track.png" )") + c.attributes +
                                 "/>"))
        << Messages();
    auto* slider = Widget<CSkinLinearParamSlider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMouseControl().GetPixelRange(), c.pixelRange) << c.attributes;
    EXPECT_EQ(slider->GetControl().GetPositionsCount(), c.positions) << c.attributes;
  }
}

// Five positions lie 1 / (5 - 1) = 0.25 apart, and one wheel notch moves by one position.
TEST_F(ParamImageElements, TheWheelOnASliderStepsItsParameter) {
  Png("track.png", SPicture(10, 100, 0xFF202020));
  Png("track_selected.png", SPicture(10, 100, 0xFF20A020));
  ASSERT_TRUE(Parse(kGain, R"(<IMAGE_PARAM_SLIDER param_id="gain" image="track.png" positions_count="5"/>)"))
      << Messages();
  auto* slider = Widget<CSkinLinearParamSlider>();
  ASSERT_NE(slider, nullptr);
  Orrin::DataModel::Objects::ICaptureParam& gain = slider->GetControl().GetEditableParam();
  CCaptureLog captures(gain);
  const P::POINT center = Center(*slider);
  m_input.MoveTo(Window(), center);
  m_input.Wheel(1);
  // Pending messages are handled before the value is read, so that the wheel's effect has arrived.
  P::PumpUntilIdle();
  EXPECT_FLOAT_EQ(gain.GetValue(), 0.25f);
  m_input.Wheel(2);
  P::PumpUntilIdle();
  EXPECT_FLOAT_EQ(gain.GetValue(), 0.75f);
  // Two notches sent in one call make a single capture and release, just as one notch does.
  EXPECT_EQ(captures.Text(), "capture, release, capture, release");
  // The lit part of the track reaches three quarters of the way up.
  const Orrin::Core::C2DPoint origin = slider->GetPosition();
  // At 0.75 the lower 75 of the 100 rows are lit, rows 25 to 99. Row 99 is the bottom, row 30 is
  // just inside the lit part and row 20 just above it.
  EXPECT_EQ(PixelAt(P::POINT{origin.x + 5, origin.y + 99}), 0xFF20A020u);
  EXPECT_EQ(PixelAt(P::POINT{origin.x + 5, origin.y + 30}), 0xFF20A020u);
  EXPECT_EQ(PixelAt(P::POINT{origin.x + 5, origin.y + 20}), 0xFF202020u);
}

// The controls of the factory skin, drawn from its own images: knobs in the
// middle and at the maximum, switch lamps off and on, and the momentary
// button at rest and held.
TEST_F(ParamImageElements, TheFactorySkinsControlsAsDrawn) {
  // The images beside the skin, as the factory skin has them.
  const std::string images = "images/";
  std::filesystem::copy(GetTestDataFolder() + "/../../data/Skins/images", m_dir.File("images"));
  const std::string model = R"(<PARAM id="b" min="0" max="1" default="0.5"/>
      <PARAM id="c" min="0" max="1" default="1"/><PARAM id="off" type="boolean" min="0" max="1" default="0"/>
      <PARAM id="on" type="boolean" min="0" max="1" default="1"/><PARAM id="push" type="boolean" min="0" max="1"/>)";
  // Both fragments leave the element open, so that a param_id and the closing can be appended and
  // one fragment serves two widgets. With 65 frames, numbered 0 to 64, the value 0.5 is frame 32
  // and 1 is frame 64.
  const std::string knob = R"(<IMAGE_PARAM_KNOB image=")" + images + R"(knob.png" images_count="65" )";
  const std::string led = R"(<IMAGE_PARAM_BUTTON image=")" + images + R"(led.png" )";
  ASSERT_TRUE(Parse(model, knob + R"(param_id="b"/>)" + knob + R"(param_id="c"/>)" + led + R"(param_id="off"/>)" + led +
                               R"(param_id="on"/><IMAGE_PARAM_TOGGLE_SWITCH param_id="push" image=")" + images +
                               R"(push.png"/>)"))
      << Messages();
  const std::vector<Orrin::GUI::ILightWidget*> widgets = Widgets();
  ASSERT_EQ(widgets.size(), 5u);
  // An element whose image is not found has no size, so this points to a failed copy or a wrong
  // path before the pictures are compared.
  for (Orrin::GUI::ILightWidget* widget : widgets)
    EXPECT_GT(widget->GetSize().width, 0);
  auto* push = Widget<CGUIImageParamToggleSwitch>(4);
  ASSERT_NE(push, nullptr);
  SPicture picture = Picture();
  SaveToLook("skinui_factory_controls", picture);
  EXPECT_EQ("", CompareWithPngGolden("skinui/factory_controls", picture, 0, 0));
  m_input.MoveTo(Window(), Center(*push));
  m_input.Press();
  // The picture has to be taken between Press and Release, because the button goes back to rest as
  // soon as it is let go.
  picture = Picture();
  SaveToLook("skinui_factory_controls_pushed", picture);
  m_input.Release();
  EXPECT_EQ("", CompareWithPngGolden("skinui/factory_controls_pushed", picture, 0, 0));
}

} // namespace
} // namespace OrrinTest
