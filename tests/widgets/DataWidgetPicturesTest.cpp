// The group box's slices (places, sizes, transparency) and the pictures of
// the joystick, the group box, the parameter text control in its looks and
// the string viewer, compared with golden pictures.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetInputSupport.h"
#include "WidgetSheet.h"
#include "widgets/ImageGroupBox.h"
#include "widgets/ImageJoystick.h"
#include "widgets/ParamTextWidgets.h"
#include "widgets/StringWidgets.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureString;
using Slice = CImageGroupBoxGraphics;

// An image of w x h in one colour, with a darker first row and column.
G::ISharedImage* MakeSlice(int w, int h, std::uint32_t color) {
  // Pixels go in row by row, the order MakeImage takes them. The mask clears the top bit of each
  // colour channel and leaves alpha whole: 0xFFC04040 becomes 0xFF404040. A channel below 0x80
  // stays as it is.
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels.push_back(x == 0 || y == 0 ? (color & 0xFF7F7F7F) : color);
  return MakeImage(w, h, pixels);
}

// Owns the images the boxes only point to. The boxes are locals of the test bodies, so they are
// gone before the fixture frees the images.
class GroupBox : public testing::Test {
protected:
  // Corners of 6 x 5, edges 4 thick (tiles of 3), a centre tile of 5 x 5.
  void GiveAllSlices(CImageGroupBoxGraphics& box) {
    // Corners, horizontal edges, vertical edges and centre differ in size, so a position computed
    // from the wrong slice gives another number.
    const struct {
      int slice, w, h;
      std::uint32_t color;
    } slices[] = {{Slice::kTopLeft, 6, 5, 0xFFC04040},    {Slice::kTopRight, 6, 5, 0xFF40C040},
                  {Slice::kBottomLeft, 6, 5, 0xFF4040C0},  {Slice::kBottomRight, 6, 5, 0xFFC0C040},
                  {Slice::kTop, 3, 4, 0xFFC08080},         {Slice::kLeft, 4, 3, 0xFF80C080},
                  {Slice::kRight, 4, 3, 0xFF8080C0},       {Slice::kBottom, 3, 4, 0xFFC0C080},
                  {Slice::kCenter, 5, 5, 0xFF606060}};
    for (const auto& s : slices) {
      // The image is stored before the box gets its pointer. A growing vector moves the
      // unique_ptrs, not the images, so pointers handed out earlier stay valid.
      m_images.emplace_back(MakeSlice(s.w, s.h, s.color));
      box.SetSliceImage(s.slice, m_images.back().get(), false);
    }
  }
  // Takes ownership and hands the same pointer back, so a new image can be made, kept and passed
  // on in one expression.
  G::ISharedImage* Keep(G::ISharedImage* image) {
    m_images.emplace_back(image);
    return image;
  }

  std::vector<std::unique_ptr<G::ISharedImage>> m_images;
};

TEST_F(GroupBox, SlicesArePlacedAtTheCornersAndStretchedBetween) {
  CGUIImageGroupBox widget;
  CImageGroupBoxGraphics& box = widget.GetGroupBoxGraphics();
  GiveAllSlices(box);
  widget.SetSize(C2DSize(40, 30));
  EXPECT_FALSE(widget.IsMouseSensitive());
  // Places count back from the far sides of the 40 x 30 box: 40 - 6 = 34 and 30 - 5 = 25 for
  // corners, 40 - 4 = 36 and 30 - 4 = 26 for edges.
  EXPECT_EQ(box.GetSlicePosition(Slice::kTopRight), C2DPoint(34, 0));
  EXPECT_EQ(box.GetSlicePosition(Slice::kBottomRight), C2DPoint(34, 25));
  EXPECT_EQ(box.GetSlicePosition(Slice::kRight), C2DPoint(36, 5));
  EXPECT_EQ(box.GetSlicePosition(Slice::kBottom), C2DPoint(6, 26));
  // The centre starts where the edges end, at 4, not at the corners' 6 and 5. Its size follows: 40
  // - 4 - 4 = 32 by 30 - 4 - 4 = 22.
  EXPECT_EQ(box.GetSlicePosition(Slice::kCenter), C2DPoint(4, 4));
  // Edges fill what the corners leave: 40 - 6 - 6 = 28 across, 30 - 5 - 5 = 20 down.
  EXPECT_EQ(box.GetSliceSize(Slice::kTop), C2DSize(28, 4));
  EXPECT_EQ(box.GetSliceSize(Slice::kLeft), C2DSize(4, 20));
  EXPECT_EQ(box.GetSliceSize(Slice::kCenter), C2DSize(32, 22));
  EXPECT_FALSE(box.IsTransparent());
  EXPECT_TRUE(box.HitTest(C2DPoint(20, 15)));
  EXPECT_TRUE(box.HitTest(C2DPoint(39, 29)));
  EXPECT_FALSE(box.HitTest(C2DPoint(40, 15))); // beyond the box, though the edges tile
  EXPECT_FALSE(box.HitTest(C2DPoint(20, 30)));
  // Smaller than its corners: nothing is tiled, the corners overlap.
  widget.SetSize(C2DSize(8, 6));
  // 8 - 12 and 6 - 10 are negative, so the lengths stop at 0 while the thickness of 4 stays.
  EXPECT_EQ(box.GetSliceSize(Slice::kTop), C2DSize(0, 4));
  EXPECT_EQ(box.GetSliceSize(Slice::kLeft), C2DSize(4, 0));
  EXPECT_EQ(box.GetSliceSize(Slice::kCenter), C2DSize(0, 0));
  // Still counted from the far sides, 8 - 6 and 6 - 5, which puts this corner over the other
  // three.
  EXPECT_EQ(box.GetSlicePosition(Slice::kBottomRight), C2DPoint(2, 1));
}

TEST_F(GroupBox, Transparency) {
  CImageGroupBoxGraphics onlyCentre;
  onlyCentre.SetSliceImage(Slice::kCenter, Keep(MakeSlice(5, 5, 0xFF606060)), false);
  onlyCentre.SetSize(C2DSize(20, 20));
  EXPECT_TRUE(onlyCentre.IsTransparent()); // the other slices have no image
  // Edges without an image take no thickness, so the centre gets the whole box. It still counts as
  // transparent, unlike the case below where the other eight slices have images of no size.
  EXPECT_EQ(onlyCentre.GetSliceSize(Slice::kCenter), C2DSize(20, 20));

  // Nine opaque images; empty ones have no size.
  const auto Box = [this](const std::vector<int>& empty, CImageGroupBoxGraphics& box) {
    // The loop index is the slice number, so the lists of empty slices in the cases hold slice
    // numbers too. "The centre alone" relies on the centre being number 8.
    for (int slice = 0; slice < Slice::kSlicesCount; ++slice) {
      const bool isEmpty = std::find(empty.begin(), empty.end(), slice) != empty.end();
      box.SetSliceImage(slice, Keep(MakeImage(isEmpty ? 0 : 4, isEmpty ? 0 : 4, 0xFF808080u)), false);
    }
  };
  // Opaque means that the sized slices leave no gap. With only the four corners of 4 x 4 in a box
  // of 20 x 20, 12 pixels between them stay uncovered.
  struct SCase {
    const char* name;
    std::vector<int> empty;
    bool transparent;
  } cases[] = {
      {"all present", {}, false},
      {"only the centre empty: its row and column mix", {Slice::kCenter}, true},
      {"all nine empty", {0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"the centre alone", {0, 1, 2, 3, 4, 5, 6, 7}, false},
      {"the middle row and column empty", {Slice::kLeft, Slice::kCenter, Slice::kRight, Slice::kTop, Slice::kBottom},
       true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CImageGroupBoxGraphics box;
    Box(c.empty, box);
    box.SetSize(C2DSize(20, 20));
    EXPECT_EQ(box.IsTransparent(), c.transparent);
  }
  // An alpha image is transparent.
  CImageGroupBoxGraphics alpha;
  Box({}, alpha);
  // The pixels are as opaque as those they replace; the last argument alone turns the answer.
  alpha.SetSliceImage(Slice::kTop, Keep(MakeImage(4, 4, 0xFF808080u)), true);
  EXPECT_TRUE(alpha.IsTransparent());
}

class DataWidgetPictures : public GroupBox {
protected:
  void Check(const char* name, CSheet& sheet, int tolerance, int maxDiffering) {
    // The picture is saved before the comparison, so it can be looked at after a failure too. The
    // comparison gives an empty text on a match, otherwise the text that the failure prints.
    const SPicture picture = sheet.Picture();
    SaveToLook(std::string("widgets_") + name, picture);
    EXPECT_EQ("", CompareWithPngGolden(std::string("widgets/") + name, picture, tolerance, maxDiffering));
  }
};

TEST_F(DataWidgetPictures, GroupBoxesOfSeveralSizes) {
  // Three boxes side by side with gaps of 4, which gives the left edges 0, 44 = 40 + 4 and 71 = 44
  // + 23 + 4.
  CSheet sheet(kBackground, 40 + 4 + 23 + 4 + 8, 30);
  CGUIImageGroupBox large, odd, small;
  for (CGUIImageGroupBox* box : {&large, &odd, &small})
    GiveAllSlices(box->GetGroupBoxGraphics());
  large.SetSize(C2DSize(40, 30));
  // Between the corners 23 - 12 = 11 pixels remain: three tiles of 3 and 2 pixels of a fourth.
  odd.SetSize(C2DSize(23, 17)); // the tiles end cut
  small.SetSize(C2DSize(8, 6));
  sheet.Draw(large, 0, 0);
  sheet.Draw(odd, 44, 0);
  sheet.Draw(small, 71, 0);
  Check("group_boxes", sheet, 0, 0);
}

// A thumb of 12 x 12: a disc of the colour with a dark rim, on transparent
// pixels (premultiplied).
G::ISharedImage* MakeThumb(std::uint32_t color) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Doubled coordinates keep the middle, 5.5, a whole number. The limits 64 and 121 are radii
      // of 4 and 5.5 pixels. The outermost columns have dx = 11 and dy of at least 1, so r is 122
      // or more and they stay transparent.
      const int dx = 2 * x - 11, dy = 2 * y - 11, r = dx * dx + dy * dy;
      pixels.push_back(r <= 64 ? color : r <= 121 ? 0xFF202020u : 0u);
    }
  return MakeImage(12, 12, pixels);
}

TEST_F(DataWidgetPictures, JoysticksInSeveralPlacesAndLooks) {
  // The index is the state's number. The test takes m_images by that index, so these thumbs must
  // be the first images kept, and there must be one for each state.
  constexpr std::uint32_t kThumbs[] = {0xFF606060, 0xFFE0E0E0, 0xFF60C060, 0xFF60A0FF, 0xFFFF8040};
  for (std::uint32_t color : kThumbs)
    Keep(MakeThumb(color));
  CSheet sheet(kBackground, 3 * 44, 44);
  struct SCase {
    float x, y;
    int look; // 1 normal, 3 hover, 4 pushed
  } cases[] = {{0.0f, 0.0f, 1}, {0.5f, 0.75f, 3}, {1.0f, 1.0f, 4}};
  int left = 0;
  for (const SCase& c : cases) {
    // Declared before the joystick, so the parameters outlive it; the driver comes last and goes
    // first.
    auto x = MakeParam(kContinuous, 0.0f, 1.0f), y = MakeParam(kContinuous, 0.0f, 1.0f);
    x->SetValue(c.x);
    y->SetValue(c.y);
    CGUIImageParamJoystick joystick(x.get(), y.get(), nullptr);
    for (int look = 0; look < PushableWidget::kStatesCount; ++look)
      joystick.GetJoystickGraphics().SetThumbImage(look, m_images[std::size_t(look)].get(), true);
    joystick.SetSize(C2DSize(40, 40));
    joystick.GetJoystickGraphics().SetHMargin(6);
    joystick.GetJoystickGraphics().SetVMargin(6);
    CWidgetDriver driver(joystick);
    if (c.look >= 3)
      driver.Enter(0, 0);
    // The thumb's place depends on the values, so it is asked for; 6 more pixels each way is the
    // middle of the 12 x 12 thumb.
    if (c.look == 4)
      driver.Press(joystick.GetJoystickGraphics().GetThumbOrigin().x + 6,
                   joystick.GetJoystickGraphics().GetThumbOrigin().y + 6);
    // Drawn between press and release, as the pushed look lasts only while the button is down.
    sheet.Draw(joystick, left + 2, 2);
    if (c.look == 4)
      driver.Release(0, 0);
    left += 44;
  }
  Check("joysticks", sheet, 0, 0);
}

TEST_F(DataWidgetPictures, ParameterTextsAndAString) {
  auto gain = MakeParam(kContinuous, -24.0f, 24.0f);
  gain->GetInfo().SetUnit("dB");
  gain->SetValue(-3.5f);
  CCaptureString title;
  title.SetValue("Spectrum");
  CSheet sheet(kBackground, 4 * 64, 2 * 20);
  // The control: system colours, then hover, pushed and disabled colours.
  for (int look = 0; look < 4; ++look) {
    // Looks 0 to 3 are normal, hover, pushed and disabled; only the first passes false here.
    CGUIParamTextControl control(*gain, look != 0);
    CTextControlGraphics& graphics = control.GetTextGraphics();
    graphics.SetTextColor(PushableWidget::kPushableDisabled, G::CRGBColor(120, 120, 120));
    graphics.SetTextColor(PushableWidget::kPushableMouseOver, G::CRGBColor(255, 200, 0));
    graphics.SetTextColor(PushableWidget::kPushablePushed, G::CRGBColor(0, 200, 255));
    if (look == 0)
      graphics.SetTextColor(PushableWidget::kPushableNormal, G::CRGBColor(0, 0, 0)); // unchanged: the system colour
    // Automatic sizing goes off first, so that the text does not override the 60 x 16 set next.
    control.GetTextDrawer().SetAutoSize(false, false);
    control.SetSize(C2DSize(60, 16));
    CWidgetDriver driver(control);
    if (look >= 1)
      driver.Enter(1, 1);
    if (look == 2)
      driver.Press(1, 1);
    // The pointer is already over the control, so this picture shows the disabled colour winning
    // over the hover colour.
    if (look == 3)
      control.SetEnabled(false);
    sheet.Draw(control, look * 64 + 2, 2);
    if (look == 2)
      driver.Release(1, 1);
  }
  CGUIParamTextWidget label(*gain);
  sheet.Draw(label, 2, 22);
  CGUIStringViewer viewer(title);
  viewer.GetTextDrawer().SetTextColor(G::CRGBColor(220, 220, 220));
  sheet.Draw(viewer, 66, 22);
  // Text is drawn here, so some difference is allowed, where the pictures made of images alone
  // pass 0 and 0.
  Check("texts", sheet, 60, 40);
}

} // namespace
} // namespace OrrinTest
