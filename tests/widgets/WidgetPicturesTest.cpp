// Knobs, buttons, switches, meters and sliders drawn from film strips and
// images made here, in several looks and positions, compared with golden
// pictures.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "WidgetInputSupport.h"
#include "WidgetSheet.h"
#include "widgets/Buttons.h"
#include "widgets/ImageKnob.h"
#include "widgets/ImageMeters.h"
#include "widgets/LinearSlider.h"
#include "widgets/ToggleSwitches.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using namespace PushableWidget;
using Orrin::DataModel::Objects::CCaptureParam;

// Grounds of the looks: disabled, normal, focused, mouse over, pushed.
constexpr std::uint32_t kGrounds[] = {0xFF404040, 0xFF304860, 0xFF306040, 0xFF4858A0, 0xFFA06030};
constexpr std::uint32_t kMark = 0xFFFFE080;

// A frame of w x h: a border of one colour around a fill of another.
G::ISharedImage* MakeFramedImage(int w, int h, std::uint32_t border, std::uint32_t fill) {
  // Filled row by row, x running fastest, as MakeKnobStrip does.
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels.push_back(x == 0 || y == 0 || x == w - 1 || y == h - 1 ? border : fill);
  // The result is a raw pointer that the caller has to own; the tests pass it straight to Keep.
  return MakeImage(w, h, pixels);
}

// m_images owns the images for the whole test while widgets get raw pointers. Widgets are locals
// of the test bodies, so they are gone before the images are deleted.
class WidgetPictures : public testing::Test {
protected:
  // Takes ownership. Images are stored in call order, and some tests rely on that to find them by
  // index.
  void Keep(G::ISharedImage* image) { m_images.emplace_back(image); }
  // Needs at least one Keep before it. The pointer stays valid when later images make the vector
  // grow, since only the owning pointers move.
  G::ISharedImage* Last() { return m_images.back().get(); }
  void Check(const char* name, CSheet& sheet) {
    const SPicture picture = sheet.Picture();
    // Saved before the comparison, so the picture is handed over whether or not it matches.
    SaveToLook(std::string("widgets_") + name, picture);
    EXPECT_EQ("", CompareWithPngGolden(std::string("widgets/") + name, picture, 0, 0));
  }

  std::vector<std::unique_ptr<G::ISharedImage>> m_images;
};

TEST_F(WidgetPictures, KnobsInEveryLook) {
  // One cell of 28 per case: a knob of 24 with 2 pixels on either side.
  CSheet sheet(kBackground, 5 * 28, 28);
  struct SCase {
    float value;
    // Brings the knob into its look through input or its enabled state, so the test also covers
    // how the look is chosen.
    std::function<void(CGUIImageParamKnob&, CWidgetDriver&)> look;
  };
  // Each value times 8, the index of the last frame, is whole (0, 4, 8, 2 and 6), so a linear
  // choice of frame needs no rounding.
  const SCase cases[] = {
      {0.0f, [](CGUIImageParamKnob&, CWidgetDriver&) {}},
      {0.5f, [](CGUIImageParamKnob&, CWidgetDriver& d) { d.Enter(5, 5); }},
      {1.0f, [](CGUIImageParamKnob&, CWidgetDriver& d) { d.Press(5, 5); }},
      {0.25f, [](CGUIImageParamKnob&, CWidgetDriver& d) { d.Focus(); }},
      {0.75f, [](CGUIImageParamKnob& k, CWidgetDriver&) { k.SetEnabled(false); }},
  };
  // These are the first images kept, so m_images[look] is the strip of that look. kGrounds has
  // five colours, so kStatesCount must not exceed five.
  for (int look = 0; look < kStatesCount; ++look)
    Keep(MakeKnobStrip(9, 24, kGrounds[look], kMark));
  int x = 2;
  for (const SCase& c : cases) {
    // Parameter, knob and driver are declared in this order so that they go in reverse: the driver
    // detaches the knob while it still exists, and the knob goes before its parameter.
    auto param = MakeParam(kContinuous, 0.0f, 1.0f);
    param->SetValue(c.value);
    CGUIImageParamKnob knob(*param);
    CParamKnobGraphics& graphics = knob.GetKnobGraphics();
    for (int look = 0; look < kStatesCount; ++look)
      graphics.SetImage(look, m_images[std::size_t(look)].get(), false);
    // Set before UpdateSize, because the image alone does not give the height of a frame: 9 x 24 =
    // 216 pixels, divided by 9, make the 24 x 24 checked below.
    graphics.SetFrameCount(9);
    graphics.UpdateSize();
    EXPECT_EQ(knob.GetSize(), C2DSize(24, 24));
    CWidgetDriver driver(knob);
    // Runs once the driver has given the knob an input manager, which taking the focus needs. The
    // knob is drawn while the driver lives, since its destructor detaches the knob again.
    c.look(knob, driver);
    sheet.Draw(knob, x, 2);
    x += 28;
  }
  Check("knobs", sheet);
}

TEST_F(WidgetPictures, ButtonsAndSwitches) {
  CSheet sheet(kBackground, 4 * 24, 2 * 20);
  // Parameter buttons: a two-frame strip (off, on) per look.
  for (int look = 0; look < kStatesCount; ++look)
    Keep(MakeKnobStrip(2, 16, kGrounds[look], kMark));
  int x = 2;
  for (int step = 0; step < 4; ++step) {
    auto param = MakeParam(kBoolean, 0.0f, 1.0f);
    CGUIImageParamButton button(*param);
    for (int look = 0; look < kStatesCount; ++look)
      button.GetKnobGraphics().SetImage(look, m_images[std::size_t(look)].get(), false);
    button.GetKnobGraphics().SetFrameCount(2);
    button.GetKnobGraphics().UpdateSize();
    CWidgetDriver driver(button);
    // Normal off; clicked once (on, under the mouse); held; clicked twice.
    for (int click = 0; click < (step == 3 ? 2 : step > 0 ? 1 : 0); ++click) {
      // Steps 0 to 3 pass here 0, 1, 1 and 2 times. No Leave follows, so the mouse stays over the
      // button when it is drawn.
      driver.Enter(3, 3);
      driver.Press(3, 3);
      driver.Release(3, 3);
    }
    // A second press without a release, so this button is drawn held down after one full click.
    if (step == 2)
      driver.Press(3, 3);
    sheet.Draw(button, x, 2);
    x += 24;
  }
  // Toggle switches: a framed block per look; released and held.
  std::vector<G::ISharedImage*> blocks;
  // The button strips already fill the start of m_images, so its indexes no longer match the
  // looks; blocks is indexed by look instead.
  for (int look = 0; look < kStatesCount; ++look) {
    Keep(MakeFramedImage(20, 14, 0xFFE0E0E0, kGrounds[look]));
    blocks.push_back(Last());
  }
  x = 2;
  for (int held = 0; held < 2; ++held) {
    auto param = MakeParam(kBoolean, 0.0f, 1.0f);
    CGUIImageParamToggleSwitch toggle(*param);
    for (int look = 0; look < kStatesCount; ++look)
      toggle.GetImageGraphics().SetImage(look, blocks[std::size_t(look)], false);
    toggle.GetImageGraphics().UpdateSize();
    CWidgetDriver driver(toggle);
    if (held)
      driver.Press(2, 2);
    // The switch writes on the press: the value is already 1 although the button has not been
    // released.
    EXPECT_EQ(param->GetValue(), held ? 1.0f : 0.0f);
    sheet.Draw(toggle, x, 22);
    x += 24;
  }
  // An action button disabled with its action, and one under the mouse.
  Orrin::DataModel::Objects::CAction action(nullptr, false);
  for (int hovered = 0; hovered < 2; ++hovered) {
    CGUIImageActionButton button;
    for (int look = 0; look < kStatesCount; ++look)
      button.GetImageGraphics().SetImage(look, blocks[std::size_t(look)], false);
    button.GetImageGraphics().UpdateSize();
    // Set before the action is bound, so the button has to take over the state it finds at
    // binding.
    action.SetEnabled(hovered == 1);
    button.GetAction().SetPointer(&action);
    CWidgetDriver driver(button);
    if (hovered)
      driver.Enter(2, 2);
    // x runs on from the toggle switches at 2 and 26, so these land at 50 and 74 in the same row.
    sheet.Draw(button, x, 22);
    x += 24;
  }
  Check("buttons", sheet);
}

TEST_F(WidgetPictures, MetersAtTheEndsTheMiddleAndOutOfRange) {
  const float values[] = {0.0f, 0.5f, 1.0f, 7.0f, -3.0f};
  // A row of 28 for six rotary meters, five rows of 14 for the linear ones and 2 spare pixels: 100
  // in height.
  CSheet sheet(kBackground, 6 * 28, 28 + 5 * 14 + 2);
  // Rotary meters: an active and an inactive strip.
  Keep(MakeKnobStrip(9, 24, kGrounds[0], 0xFF808080));
  Keep(MakeKnobStrip(9, 24, kGrounds[1], kMark));
  int x = 2;
  for (int i = 0; i < 6; ++i) {
    auto param = MakeParam(kContinuous, 0.0f, 1.0f);
    // The sixth meter repeats 0.5 but is disabled below, so it differs from the second in its look
    // alone.
    param->SetValue(i < 5 ? values[i] : 0.5f);
    CGUIImageParamMeter meter(*param);
    auto& graphics = meter.GetMeterGraphics();
    graphics.SetImage(0, m_images[0].get(), false);
    graphics.SetImage(1, m_images[1].get(), false);
    graphics.SetFrameCount(9);
    graphics.UpdateSize();
    if (i == 5)
      meter.SetEnabled(false);
    sheet.Draw(meter, x, 2);
    x += 28;
  }
  // Linear meters: a horizontal track with margins and a thumb taller than
  // it; the last one reversed.
  Keep(MakeFramedImage(40, 6, 0xFF808080, 0xFF303030));
  G::ISharedImage* base = Last();
  Keep(MakeFramedImage(40, 6, 0xFF808080, 0xFFE08020));
  G::ISharedImage* lit = Last();
  Keep(MakeFramedImage(7, 11, 0xFF000000, 0xFFF0F0F0));
  G::ISharedImage* thumb = Last();
  for (int i = 0; i < 5; ++i) {
    auto param = MakeParam(kContinuous, 0.0f, 1.0f);
    // 0, 0.5, 1, beyond the maximum, and 0.25 reversed.
    param->SetValue(i < 4 ? values[i] : 0.25f);
    CGUIImageParamLinearMeter meter(*param);
    auto& graphics = meter.GetMeterGraphics();
    // Both looks get the same images, so these rows test the geometry and not the choice of look.
    for (int look : {0, 1}) {
      graphics.GetTrack().GetBaseImages().SetNormalImage(look, base);
      graphics.GetTrack().GetLitImages().SetNormalImage(look, lit);
      graphics.GetThumb().GetCatalog().SetNormalImage(look, thumb);
    }
    graphics.GetTrack().SetHorizontal(true);
    // Margins of 2 at both ends leave 36 of the track's 40 pixels.
    graphics.GetTrack().SetMarginBefore(2);
    graphics.GetTrack().SetMarginAfter(2);
    graphics.UpdateThumbSize();
    graphics.FitToTrackImages();
    // Reversed in the viewer, so the parameter itself keeps 0.25.
    if (i == 4)
      meter.GetViewer().SetReverse(true);
    sheet.Draw(meter, 2, 30 + 14 * i);
  }
  Check("meters", sheet);
}

TEST_F(WidgetPictures, SlidersAlongTheirTrack) {
  CSheet sheet(kBackground, 4 * 16, 68);
  // The two tracks differ only in their fill, which makes the lit part readable in the picture.
  Keep(MakeFramedImage(8, 64, 0xFF808080, 0xFF303030));
  G::ISharedImage* base = Last();
  Keep(MakeFramedImage(8, 64, 0xFF808080, 0xFF20A0E0));
  G::ISharedImage* lit = Last();
  std::vector<G::ISharedImage*> thumbs;
  for (int look = 0; look < 4; ++look) {
    // The OR lifts every colour channel to at least 0x80, so thumbs stand out from the dark track
    // yet differ by look: 0xFF304860 becomes 0xFFB0C8E0.
    Keep(MakeFramedImage(12, 5, 0xFF000000, kGrounds[look] | 0xFF808080));
    thumbs.push_back(Last());
  }
  const float values[] = {0.0f, 0.5f, 1.0f, 0.3f};
  for (int i = 0; i < 4; ++i) {
    auto param = MakeParam(kContinuous, 0.0f, 1.0f);
    param->SetValue(values[i]);
    CSkinLinearParamSlider slider(*param);
    auto& graphics = slider.GetSliderGraphics();
    for (int look = 0; look < 4; ++look) {
      graphics.GetTrack().GetBaseImages().SetNormalImage(look, base);
      graphics.GetTrack().GetLitImages().SetNormalImage(look, lit);
      graphics.GetThumb().GetCatalog().SetNormalImage(look, thumbs[std::size_t(look)]);
    }
    slider.SetMargins(4, 4);
    graphics.UpdateThumbSize();
    graphics.FitToTrackImages();
    CWidgetDriver driver(slider);
    if (i == 3)
      driver.Enter(6, 10); // the hover look
    // Cells are 16 wide, so the sliders start at 2, 18, 34 and 50; the 64-pixel track leaves 2
    // above and below in the height of 68.
    sheet.Draw(slider, 2 + 16 * i, 2);
  }
  Check("slider", sheet);
}

} // namespace
} // namespace OrrinTest
