// The bar image drawer (lit and base parts, margins, direction, hostile
// values and sizes), the track-and-thumb geometry of the linear meter and the
// linear slider's jump, drag range and keys.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "WidgetInputSupport.h"
#include "graphics/RecordingSurface.h"
#include "widgets/BarImageDrawer.h"
#include "widgets/ImageMeters.h"
#include "widgets/LinearSlider.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;

// The two colours only have to differ from each other and from an untouched surface pixel, because
// Line() tells by exact equality which image a pixel came from.
constexpr std::uint32_t kOff = 0xFFFF0000;
constexpr std::uint32_t kOn = 0xFF00FF00;

// 'o' base, 'L' lit, '.' untouched, for one column (vertical bars) or one row.
std::string Line(const SPicture& picture, bool row, int at) {
  // The result runs from the top or the left, and at is the fixed coordinate: a row number if row
  // is true, else a column number. A blended pixel matches neither colour and shows as '.'.
  std::string text;
  const int n = row ? picture.width : picture.height;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t p = row ? picture.At(i, at) : picture.At(at, i);
    text += p == kOff ? 'o' : p == kOn ? 'L' : '.';
  }
  return text;
}

class BarImageDrawer : public testing::Test {
protected:
  // Images of 4 x 10 (vertical) or 10 x 4 for look 0.
  void SetImages(bool horizontal) {
    const int w = horizontal ? 10 : 4, h = horizontal ? 4 : 10;
    m_base.reset(MakeImage(w, h, kOff));
    m_lit.reset(MakeImage(w, h, kOn));
    // Two looks are reserved but only look 0 is filled, so that look 1 can serve as the look
    // without images.
    m_bar.GetBaseImages().SetCount(2);
    m_bar.GetLitImages().SetCount(2);
    m_bar.GetBaseImages().SetNormalImage(0, m_base.get());
    m_bar.GetLitImages().SetNormalImage(0, m_lit.get());
    m_bar.SetHorizontal(horizontal);
    // The size is taken from the images, so this follows once they are set.
    m_bar.UpdateSize();
  }
  std::string Drawn() {
    // The surface is two pixels longer than the bar, so a draw past the end of the images would
    // show in the last two characters.
    CRecordingSurface surface(12, 12);
    m_bar.Draw(surface, nullptr);
    m_calls = surface.calls;
    return Line(surface.Picture(), m_bar.IsHorizontal(), 1);
  }

  std::unique_ptr<G::ISharedImage> m_base, m_lit;
  CMultiBitmapLinearDrawer m_bar;
  std::vector<std::string> m_calls;
};

TEST_F(BarImageDrawer, LightsFromTheMinimumEndUpToTheValue) {
  SetImages(false);
  EXPECT_EQ(m_bar.GetSize(), C2DSize(4, 10));
  m_bar.SetMarginBefore(2);
  m_bar.SetMarginAfter(1);
  struct SCase {
    float value;
    bool reversed;
    const char* column; // top first, 12 rows
  };
  // The minimum end is at the bottom. At 0.5 the usable length is 10 - 2 - 1 = 7, and int(7 x 0.5
  // + 0.5) = 4 rows plus the margin of 2 give 6 lit rows. At the two ends of the range the margins
  // join the rest, so the bar is wholly base or wholly lit. Reversing keeps the dividing row and
  // swaps the two parts.
  for (const SCase& c : {SCase{0.0f, false, "oooooooooo.."}, SCase{0.5f, false, "ooooLLLLLL.."},
                         SCase{1.0f, false, "LLLLLLLLLL.."}, SCase{0.0f, true, "LLLLLLLLLL.."},
                         SCase{0.5f, true, "LLLLoooooo.."}, SCase{1.0f, true, "oooooooooo.."},
                         // Out of range and NaN are held at the ends.
                         SCase{7.0f, false, "LLLLLLLLLL.."}, SCase{-1.0f, false, "oooooooooo.."},
                         SCase{std::numeric_limits<float>::quiet_NaN(), false, "oooooooooo.."}}) {
    m_bar.SetValue(c.value);
    m_bar.SetReversed(c.reversed);
    EXPECT_EQ(Drawn(), c.column) << c.value << (c.reversed ? " reversed" : "");
  }
  m_bar.SetReversed(false);
  m_bar.SetHorizontal(true);
  SetImages(true);
  m_bar.SetValue(0.5f);
  // The margins set for the vertical bar still apply: 2 + 4 = 6 columns, now counted from the
  // left.
  EXPECT_EQ(Drawn(), "LLLLLLoooo..");
  m_bar.SetValue(0.0f);
  EXPECT_EQ(Drawn(), "oooooooooo..");
}

TEST_F(BarImageDrawer, CopiesNothingFromOutsideItsImages) {
  SetImages(false);
  m_bar.SetValue(0.5f);
  // A drawer larger than its images draws only what they hold.
  m_bar.SetSize(C2DSize(8, 12));
  // The split uses the drawer's length, 12 x 0.5 = 6, so rows 6 to 11 are lit. The images end at
  // row 9, which leaves four lit rows and two untouched ones.
  EXPECT_EQ(Drawn(), "ooooooLLLL..");
  // Calls are recorded as text, so a minus sign would give away a negative coordinate or size.
  for (const std::string& call : m_calls)
    EXPECT_EQ(call.find("-"), std::string::npos) << call;
  // Margins beyond the image: nothing but whole margins, no negative parts.
  m_bar.SetSize(C2DSize(4, 10));
  m_bar.SetMarginBefore(30);
  m_bar.SetMarginAfter(-4);
  // A negative margin is stored as 0.
  EXPECT_EQ(m_bar.GetMarginAfter(), 0);
  EXPECT_EQ(Drawn(), "LLLLLLLLLL..");
  for (const std::string& call : m_calls)
    EXPECT_EQ(call.find("-"), std::string::npos) << call;
  // A look without images draws nothing.
  m_bar.SetImageIndex(1);
  EXPECT_EQ(Drawn(), "............");
  // An index beyond the two looks behaves like an empty look.
  m_bar.SetImageIndex(9);
  EXPECT_EQ(Drawn(), "............");
  // Transparency follows the current look, so it changes back once look 0 is chosen again.
  EXPECT_TRUE(m_bar.IsTransparent());
  m_bar.SetImageIndex(0);
  EXPECT_FALSE(m_bar.IsTransparent());
}

TEST_F(BarImageDrawer, HitsTheLitImageWhereItIsLit) {
  SetImages(false);
  // A lit image two rows short: rows 8 and 9 miss it.
  std::unique_ptr<G::ISharedImage> shorter(MakeImage(4, 8, kOn));
  m_bar.GetLitImages().SetNormalImage(0, shorter.get());
  m_bar.SetValue(0.3f); // rows 7 to 9 lit
  // Row 8 is in the lit part, so only the lit image counts. The base image does have that row, but
  // it is not used as a fallback.
  EXPECT_FALSE(m_bar.HitTest(C2DPoint(1, 8)));
  EXPECT_TRUE(m_bar.HitTest(C2DPoint(1, 7)));
  m_bar.SetValue(0.1f); // row 8 from the base image
  EXPECT_TRUE(m_bar.HitTest(C2DPoint(1, 8)));
  EXPECT_FALSE(m_bar.HitTest(C2DPoint(1, 9)));
}

// ---- Track and thumb ----

class TrackAndThumb : public testing::Test {
protected:
  // Both looks get the same images, so the geometry does not depend on which one the meter picks.
  void SetUp() override {
    m_track.reset(MakeImage(40, 6, kOff));
    m_lit.reset(MakeImage(40, 6, kOn));
    m_thumb.reset(MakeImage(9, 11, 0xFF0000FF));
    auto& graphics = m_meter.GetMeterGraphics();
    for (int look : {0, 1}) {
      graphics.GetTrack().GetBaseImages().SetNormalImage(look, m_track.get());
      graphics.GetTrack().GetLitImages().SetNormalImage(look, m_lit.get());
      graphics.GetThumb().GetCatalog().SetNormalImage(look, m_thumb.get());
    }
    graphics.GetTrack().SetHorizontal(true);
    graphics.GetTrack().SetMarginBefore(3);
    graphics.GetTrack().SetMarginAfter(2);
    graphics.UpdateThumbSize();
    graphics.FitToTrackImages();
  }

  // Declared before the meter, which is built on it and so has to be destroyed first.
  std::unique_ptr<CCaptureParam> m_param = MakeParam(kContinuous, 0.0f, 1.0f);
  CGUIImageParamLinearMeter m_meter{*m_param};
  std::unique_ptr<G::ISharedImage> m_track, m_lit, m_thumb;
};

TEST_F(TrackAndThumb, AThumbTallerThanTheTrackShiftsItDown) {
  auto& graphics = m_meter.GetMeterGraphics();
  // With its centre at track x = 3 the 9 wide thumb starts at 3 - 4 = -1, and at x = 37 it ends at
  // 41. That makes 43 columns and moves the track right by 1. The 11 - 6 = 5 spare rows are halved
  // and rounded up, which puts the track at y = 3.
  EXPECT_EQ(m_meter.GetSize(), C2DSize(43, 11));
  EXPECT_EQ(graphics.GetTrack().GetSize(), C2DSize(40, 6));
  EXPECT_EQ(graphics.GetTrackOrigin(), C2DPoint(1, 3));
  EXPECT_TRUE(graphics.IsTransparent());
  // The thumb's centre from track x = 3 to x = 40 - 2 - 1.
  m_param->SetValue(0.0f);
  EXPECT_EQ(graphics.GetThumbOrigin(), C2DPoint(1 + 3 - 4, 0));
  m_param->SetValue(1.0f);
  EXPECT_EQ(graphics.GetThumbOrigin(), C2DPoint(1 + 37 - 4, 0));
  m_param->SetValue(0.5f);
  EXPECT_EQ(graphics.GetThumbOrigin().x, 1 + 3 + 17 - 4); // int(34 x 0.5 + 0.5)
  // Out of range: held at the ends.
  m_param->SetValue(5.0f);
  EXPECT_EQ(graphics.GetThumbOrigin().x, 34);
  // The thumb now covers x = 34 to 42 from row 0, while the track only starts at row 3.
  EXPECT_TRUE(graphics.HitTest(C2DPoint(38, 0))); // the thumb, above the track
  EXPECT_FALSE(graphics.HitTest(C2DPoint(2, 0)));
  EXPECT_TRUE(graphics.HitTest(C2DPoint(2, 5))); // the track
}

TEST_F(TrackAndThumb, AReversedViewerLightsFromTheMaximumEnd) {
  auto& graphics = m_meter.GetMeterGraphics();
  m_param->SetValue(0.25f);
  m_meter.GetViewer().SetReverse(true);
  EXPECT_TRUE(graphics.GetTrack().IsReversed());
  // The track receives the mirrored position 1 - 0.25, and its reversed flag lights the part
  // beyond it, so about a quarter of the bar stays lit.
  EXPECT_FLOAT_EQ(graphics.GetTrack().GetValue(), 0.75f);
  EXPECT_EQ(graphics.GetThumbOrigin().x, 1 + 3 + 26 - 4); // int(34 x 0.75 + 0.5)
  m_meter.SetEnabled(false);
  // Disabling the meter switches track and thumb to look 0 together.
  EXPECT_EQ(graphics.GetTrack().GetImageIndex(), 0);
  EXPECT_EQ(graphics.GetThumb().GetCurrentImage(), 0);
}

// ---- Slider ----

class LinearSlider : public testing::Test {
protected:
  void SetUp() override {
    m_track.reset(MakeImage(8, 64, kOff));
    m_lit.reset(MakeImage(8, 64, kOn));
    m_thumb.reset(MakeImage(12, 5, 0xFF0000FF));
    auto& graphics = m_slider.GetSliderGraphics();
    // All four looks share one set of images, so a change of look during a gesture cannot alter
    // sizes or hits.
    for (int look = 0; look < 4; ++look) {
      graphics.GetTrack().GetBaseImages().SetNormalImage(look, m_track.get());
      graphics.GetTrack().GetLitImages().SetNormalImage(look, m_lit.get());
      graphics.GetThumb().GetCatalog().SetNormalImage(look, m_thumb.get());
    }
    m_slider.SetMargins(4, 4);
    graphics.UpdateThumbSize();
    graphics.FitToTrackImages();
    m_driver = std::make_unique<CWidgetDriver>(m_slider);
    // Cleared last, so the log holds only captures made by the test itself.
    m_captures.Clear();
  }
  // The driver works on m_slider, so it goes while the slider and its images still exist.
  void TearDown() override { m_driver.reset(); }
  float Value() const { return m_param->GetValue(); }

  std::unique_ptr<CCaptureParam> m_param = MakeParam(kContinuous, 0.0f, 1.0f);
  CCaptureLog m_captures{*m_param};
  CSkinLinearParamSlider m_slider{*m_param};
  std::unique_ptr<G::ISharedImage> m_track, m_lit, m_thumb;
  std::unique_ptr<CWidgetDriver> m_driver;
};

TEST_F(LinearSlider, TheDragRangeIsTheTracksUsableLength) {
  EXPECT_EQ(m_slider.GetSize(), C2DSize(12, 64));
  // 64 - 4 - 4 = 56. The keyboard uses the same number, which makes one key step equal to one
  // pixel of dragging.
  EXPECT_EQ(m_slider.GetMouseControl().GetPixelRange(), 56.0f);
  EXPECT_EQ(m_slider.GetKeyboardControl().GetStepsPerRange(), 56.0f);
  // A resized track computes it again.
  m_slider.SetSize(C2DSize(12, 100));
  EXPECT_EQ(m_slider.GetMouseControl().GetPixelRange(), 92.0f);
  // An explicit range replaces the computed one.
  m_slider.SetPixelRange(200);
  EXPECT_EQ(m_slider.GetMouseControl().GetPixelRange(), 200.0f);
}

TEST_F(LinearSlider, APressOnTheTrackJumpsThenDrags) {
  m_param->SetValue(0.5f); // thumb rows 30 to 34
  m_driver->Press(6, 50);
  // The maximum is at the top: row 50 lies 50 - 4 = 46 pixels below the upper margin, so the value
  // is 1 - 46/56, about 0.18.
  EXPECT_NEAR(Value(), 1.0f - 46.0f / 56.0f, 1e-6f);
  m_driver->Drag(6, 36);
  // The drag counts from the value after the jump; 14 pixels up add 14/56 = 0.25.
  EXPECT_NEAR(Value(), 1.0f - 46.0f / 56.0f + 14.0f / 56.0f, 1e-6f);
  m_driver->Release(6, 36);
  // Jump and drag belong to one gesture, so there is a single capture.
  EXPECT_EQ(m_captures.Text(), "capture, release");
  // On the thumb: no jump.
  m_param->SetValue(0.5f);
  m_driver->Press(6, 32);
  EXPECT_FLOAT_EQ(Value(), 0.5f);
  m_driver->Drag(6, 18);
  EXPECT_NEAR(Value(), 0.75f, 1e-6f);
  m_driver->Release(6, 18);
  // Alt: reset, no jump.
  m_param->GetInfo().SetDefault(0.125f);
  m_driver->Press(6, 60, {.alt = true});
  // A jump to row 60 would have given 1 - 56/56 = 0, so 0.125 can only come from the reset.
  EXPECT_FLOAT_EQ(Value(), 0.125f);
  m_driver->Release(6, 60, {.alt = true});
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release, capture, release");
}

TEST_F(LinearSlider, KeysAndWheelMoveByOnePixelOfTheRange) {
  m_param->SetValue(0.5f);
  m_driver->Focus();
  m_driver->KeyDown(GUI::kKeyUp, false, 7);
  m_driver->KeyUp(GUI::kKeyUp);
  // Seven steps of 1/56 add 0.125, all within one capture. The wheel then takes off 14/56 = 0.25
  // in a capture of its own.
  EXPECT_NEAR(Value(), 0.625f, 1e-6f);
  m_driver->Wheel(-14);
  EXPECT_NEAR(Value(), 0.375f, 1e-6f);
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release");
}

TEST_F(LinearSlider, ATrackWithoutUsableLength) {
  m_param->SetValue(0.5f);
  m_slider.SetMargins(32, 32); // range 0: nothing moves
  // 64 - 32 - 32 = 0. New margins update the range at once, without a resize.
  EXPECT_EQ(m_slider.GetMouseControl().GetPixelRange(), 0.0f);
  m_driver->Press(6, 20); // the jump finds no length: position 0
  EXPECT_FLOAT_EQ(Value(), 0.0f);
  m_driver->Drag(6, 0);
  m_driver->Release(6, 0);
  m_driver->Wheel(3);
  EXPECT_FLOAT_EQ(Value(), 0.0f);
  m_slider.SetMargins(40, 40); // range -16: reversed
  m_param->SetValue(0.5f);
  m_driver->Focus();
  m_driver->KeyDown(GUI::kKeyUp);
  m_driver->KeyUp(GUI::kKeyUp);
  // With 64 - 40 - 40 = -16 steps per range, one step up is 1/-16, so the value falls to 0.4375.
  EXPECT_NEAR(Value(), 0.5f - 1.0f / 16.0f, 1e-6f);
}

} // namespace
} // namespace OrrinTest
