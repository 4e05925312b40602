// Drawing objects: sizes and their events, redraws, and the empty, colour,
// text and rectangle drawers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EventCounter.h"
#include "RecordingSurface.h"
#include "core/Values.h"
#include "graphics/Drawers.h"
#include "graphics/Region.h"
#include "graphics/SurfaceText.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;

using CCalls = std::vector<std::string>;

// Writes down the redraws and size changes of a drawing object, in order.
class CEventLog : public Orrin::Core::TIArgCommand<const C2DRectangle&>, public Orrin::Core::ICommand {
public:
  // Registers this one object as both kinds of listener, so redraws and size changes land in one
  // list and their relative order can be checked. Events raised before the log is made are not in
  // it.
  explicit CEventLog(I2DGraphics& graphics) : m_graphics(graphics) {
    graphics.GetRedrawEventProvider().AddListener(this);
    graphics.GetSizeChangedEventProvider().AddListener(this);
  }
  // Uses the drawing object once more to deregister, so that object must still be alive. The tests
  // declare the log after it, and locals are destroyed in reverse order.
  ~CEventLog() override {
    m_graphics.GetRedrawEventProvider().RemoveListener(this);
    m_graphics.GetSizeChangedEventProvider().RemoveListener(this);
  }
  void Execute(const C2DRectangle& area) override { events.push_back("redraw " + CRecordingSurface::Text(area)); }
  // The size event carries no argument, so the size is read back while the event is being raised.
  // The entry therefore also shows that the new size is already in place by then.
  void Execute() override { events.push_back("size " + CRecordingSurface::Text(m_graphics.GetSize())); }

  CCalls events;

private:
  I2DGraphics& m_graphics;
};

TEST(GraphicsBase, SizesAreNeverNegativeAndChangesAreAnnounced) {
  C2DEmptyGraphics graphics;
  EXPECT_EQ(C2DSize(0, 0), graphics.GetSize());
  CEventLog log(graphics);
  // The requested size is compared with the stored one, and negatives become 0 afterwards. So (0,
  // 10) announces, its repeat does not, (-5, 10) differs from (0, 10) and announces 0x10 again,
  // and the next (0, 10) matches what was stored and is quiet.
  graphics.SetSize({0, 10});
  graphics.SetSize({0, 10});
  // Another request, though the size it gives is the same.
  graphics.SetSize({-5, 10});
  EXPECT_EQ(C2DSize(0, 10), graphics.GetSize());
  graphics.SetSize({0, 10});
  graphics.SetSize({7, -1});
  // Invalidate reports the whole area from the origin, even when a side is 0, as in 7x0 here.
  graphics.Invalidate();
  EXPECT_EQ((CCalls{"size 0x10", "size 0x10", "size 7x0", "redraw 0,0 7x0"}), log.events);
}

TEST(EmptyGraphics, HitsItsAreaWhileHitTestable) {
  C2DEmptyGraphics graphics;
  graphics.SetSize({4, 3});
  EXPECT_TRUE(graphics.HitTest({0, 0}));
  // The far edges are exclusive: with a size of 4 x 3 the last point inside is (3, 2), while x = 4
  // or y = 3 is already outside.
  EXPECT_TRUE(graphics.HitTest({3, 2}));
  EXPECT_FALSE(graphics.HitTest({4, 0}));
  EXPECT_FALSE(graphics.HitTest({0, 3}));
  EXPECT_FALSE(graphics.HitTest({-1, 0}));
  EXPECT_TRUE(graphics.IsTransparent());
  graphics.SetHitTestable(false);
  graphics.SetTransparent(false);
  EXPECT_FALSE(graphics.HitTest({0, 0}));
  EXPECT_FALSE(graphics.IsTransparent());
  CRecordingSurface surface(4, 4);
  // Even when it is not transparent, the empty drawer makes no call on the surface.
  graphics.Draw(surface, nullptr);
  EXPECT_TRUE(surface.calls.empty());
}

TEST(ColorDrawer, FillsItsAreaOrTheRegionsBox) {
  CColorDrawer drawer({10, 20, 30}, true);
  drawer.SetSize({5, 4});
  CRecordingSurface surface(20, 20);
  drawer.Draw(surface, nullptr);
  // A region beyond the drawer's area is filled as it is.
  const CSimple2DRegion region(C2DRectangle(3, 2, 10, 12));
  // The region's box replaces the drawer's own 5 x 4 area; the two are not intersected.
  drawer.Draw(surface, &region);
  EXPECT_EQ((CCalls{"SetBackgroundColor 10/20/30", "FillRectangle 0,0 5x4", "SetBackgroundColor 10/20/30",
                    "FillRectangle 3,2 10x12"}),
            surface.calls);
  // The box starts at (3, 2) and is 10 x 12, so it covers x 3 to 12 and y 2 to 13, and (12, 13) is
  // its last pixel. The colour 10/20/30 is 0A141E in hex, under an opaque alpha of FF.
  EXPECT_EQ(0xFF0A141Eu, surface.Picture().At(12, 13));
  EXPECT_FALSE(drawer.IsTransparent());
}

TEST(ColorDrawer, HitsByItsFlagAndRedrawsOnlyForANewColour) {
  CColorDrawer hit({0, 0, 0}, true), miss({0, 0, 0}, false);
  // The drawer still has no size here, so the answer comes from the constructor's flag and not
  // from the position.
  EXPECT_TRUE(hit.HitTest({-1000, 5000}));
  EXPECT_FALSE(miss.HitTest({0, 0}));
  hit.SetSize({3, 2});
  CEventLog log(hit);
  // Of the three calls only the second changes the colour, hence the single redraw.
  hit.SetColor({0, 0, 0});
  hit.SetColor({0, 0, 1});
  hit.SetColor({0, 0, 1});
  EXPECT_EQ((CCalls{"redraw 0,0 3x2"}), log.events);
  EXPECT_EQ(CRGBColor(0, 0, 1), hit.GetColor());
}

TEST(RectangleGraphics, OutlinesItsAreaUnlessItHasNone) {
  C2DRectangleGraphics graphics;
  EXPECT_EQ(CRGBColor(255, 255, 255), graphics.GetColor());
  EXPECT_EQ(kPenSolid, graphics.GetPenStyle());
  EXPECT_TRUE(graphics.IsTransparent());
  EXPECT_FALSE(graphics.HitTest({0, 0}));
  CRecordingSurface surface(10, 10);
  // At 0 x 0 nothing reaches the surface, not even the pen settings. One side of 0 is not enough
  // for that: 0 x 5 below is still drawn.
  graphics.Draw(surface, nullptr);
  EXPECT_TRUE(surface.calls.empty());
  graphics.SetSize({0, 5});
  graphics.SetPenStyle(kPenDot);
  graphics.Draw(surface, nullptr);
  EXPECT_EQ((CCalls{"SetTransparentBackground true", "SetColor 255/255/255", "SetPenStyle 2",
                    "DrawRectangle 0,0 0x5"}),
            surface.calls);
  CEventLog log(graphics);
  graphics.SetColor({255, 255, 255});
  graphics.SetColor({1, 2, 3});
  EXPECT_EQ((CCalls{"redraw 0,0 0x5"}), log.events);
  // Drawn: the outline of 6 x 4 in the colour.
  graphics.SetSize({6, 4});
  // Back to a solid pen, so that the outline has no gaps in the pixel comparison.
  graphics.SetPenStyle(kPenSolid);
  CRecordingSurface pixels(8, 6);
  graphics.Draw(pixels, nullptr);
  // The 6 x 4 outline lies wholly inside its area, on columns 0 to 5 and rows 0 to 3. A pixel of
  // value 0 is one the drawer left untouched.
  EXPECT_EQ(Rows({"######..", "#....#..", "#....#..", "######..", "........", "........"}),
            ToText(pixels.Picture(), {{'.', 0}, {'#', 0xFF010203}}));
}

// The text value belongs to the fixture, so it outlives the drawers that the test bodies attach to
// it.
class TextDrawer : public testing::Test {
protected:
  TextDrawer() { m_text.SetValue("Level"); }

  Orrin::Core::TValue<const char*> m_text;
};

TEST_F(TextDrawer, DefaultsAndTheSizeOfItsText) {
  const CTextDrawer drawer(m_text);
  EXPECT_EQ(CTextFormat(CTextFormat::kSingleLine, CTextFormat::kVCenter, CTextFormat::kCenter),
            drawer.GetTextFormat());
  EXPECT_EQ(CRGBColor(0, 0, 0), drawer.GetTextColor());
  EXPECT_EQ(CRGBColor(0, 0, 0), drawer.GetBackgroundColor());
  EXPECT_FALSE(drawer.IsTransparent());
  EXPECT_TRUE(drawer.IsAutoWidth());
  EXPECT_TRUE(drawer.IsAutoHeight());
  EXPECT_TRUE(CFontDescription::IsEqual(GetDefaultGUIFontDescription(), drawer.GetFont()));
  // The drawer has a font object of its own that equals the default one, so changing its font does
  // not touch the shared default. The cast gives both pointers the same type for the comparison.
  EXPECT_NE(static_cast<const IFont*>(&GetDefaultGUIFont()), &drawer.GetFont());
  const C2DSize measured = MeasureText("Level", drawer.GetTextFormat(), 0, &GetDefaultGUIFont());
  EXPECT_GT(measured.width, 10);
  // Nobody called SetSize: the drawer measured its text while it was being constructed.
  EXPECT_EQ(measured, drawer.GetSize());
}

TEST_F(TextDrawer, DrawsInItsOrder) {
  CTextDrawer drawer(m_text);
  drawer.SetTextColor({200, 100, 0});
  drawer.SetBackgroundColor({0, 0, 80});
  const C2DSize size = drawer.GetSize();
  CRecordingSurface surface(60, 30);
  drawer.Draw(surface, nullptr);
  const std::string area = CRecordingSurface::Text(C2DRectangle(0, 0, size.width, size.height));
  const int height = drawer.GetFont().GetHeight();
  // The state is saved before the first setting and restored after the text, so the caller's
  // surface settings survive a draw. The fill has to precede the text, or it would cover it.
  EXPECT_EQ((CCalls{"SaveState", "SetColor 200/100/0", "SetTransparentBackground false",
                    "SetFont " + std::to_string(height), "SetBackgroundColor 0/0/80", "FillRectangle " + area,
                    "DrawText Level " + area + " 111", "RestoreState"}),
            surface.calls);
  surface.calls.clear();
  // Transparency drops both the background colour and the fill, and the text is drawn over what is
  // there.
  drawer.SetTransparent(true);
  drawer.Draw(surface, nullptr);
  EXPECT_EQ((CCalls{"SaveState", "SetColor 200/100/0", "SetTransparentBackground true",
                    "SetFont " + std::to_string(height), "DrawText Level " + area + " 111", "RestoreState"}),
            surface.calls);
  EXPECT_TRUE(drawer.HitTest({-50, -50}));
}

TEST_F(TextDrawer, RedrawsAndSizeChanges) {
  CTextDrawer drawer(m_text);
  CEventLog log(drawer);
  // Taken before any change of font or text. It still fits the first event after the larger font
  // is set, because that redraw is raised while the old size is in place.
  const std::string whole = "redraw 0,0 " + CRecordingSurface::Text(drawer.GetSize());
  // These three calls repeat the defaults, so none of them may raise an event.
  drawer.SetTextColor({0, 0, 0});
  drawer.SetBackgroundColor({0, 0, 0});
  drawer.SetTransparent(false);
  EXPECT_TRUE(log.events.empty());
  drawer.SetTextColor({1, 0, 0});
  drawer.SetBackgroundColor({1, 0, 0});
  drawer.SetTransparent(true);
  EXPECT_EQ((CCalls{whole, whole, whole}), log.events);
  log.events.clear();
  // A font always redraws and measures; the same size is no change.
  drawer.SetFont(drawer.GetFont());
  EXPECT_EQ((CCalls{whole}), log.events);
  log.events.clear();
  CFont large;
  large.SetHeight(-30);
  drawer.SetFont(large);
  // An assertion that stops the test, since the next lines index both entries.
  ASSERT_EQ(2u, log.events.size());
  EXPECT_EQ(whole, log.events[0]);
  EXPECT_EQ("size " + CRecordingSurface::Text(MeasureText("Level", drawer.GetTextFormat(), 0, &large)),
            log.events[1]);
  EXPECT_EQ(-30, drawer.GetFont().GetHeight());
  // A new text: the redraw first, then the size.
  log.events.clear();
  const C2DSize before = drawer.GetSize();
  // Only the value is set; the drawer hears of it as a listener and measures itself again.
  m_text.SetValue("Level and more");
  ASSERT_EQ(2u, log.events.size());
  EXPECT_EQ("redraw 0,0 " + CRecordingSurface::Text(before), log.events[0]);
  EXPECT_EQ("size " + CRecordingSurface::Text(drawer.GetSize()), log.events[1]);
  EXPECT_GT(drawer.GetSize().width, before.width);
  // A null text has no size.
  m_text.SetValue(nullptr);
  EXPECT_EQ(C2DSize(0, 0), drawer.GetSize());
}

TEST_F(TextDrawer, AnAutomaticHeightWrapsAtThePresentWidth) {
  m_text.SetValue("one two three four five");
  CTextDrawer drawer(m_text);
  // Taken while the format is still a single line, as the unit for the wrapped height below.
  const int lineHeight = drawer.GetSize().height;
  drawer.SetAutoSize(false, true);
  drawer.SetSize({40, 5});
  // The new format triggers the measuring: the fixed width of 40 is the wrap limit, and the height
  // of 5 gives way to the measured one.
  drawer.SetTextFormat(CTextFormat(CTextFormat::kWordWrap, CTextFormat::kTop, CTextFormat::kLeft));
  EXPECT_EQ(40, drawer.GetSize().width);
  EXPECT_EQ(MeasureText("one two three four five", drawer.GetTextFormat(), 40, &drawer.GetFont()).height,
            drawer.GetSize().height);
  EXPECT_GE(drawer.GetSize().height, 3 * lineHeight);
  // Neither dimension automatic: the size stays.
  drawer.SetAutoSize(false, false);
  drawer.SetSize({10, 10});
  m_text.SetValue("x");
  EXPECT_EQ(C2DSize(10, 10), drawer.GetSize());
  // Both again: measured (at width 0 each word gets its own line).
  CEventLog log(drawer);
  // Without arguments both dimensions become automatic, and the drawer measures at once. The
  // second call finds the same size and so adds no event.
  drawer.SetAutoSize();
  EXPECT_EQ((CCalls{"size " + CRecordingSurface::Text(drawer.GetSize())}), log.events);
  drawer.SetAutoSize();
  EXPECT_EQ(1u, log.events.size());
}

TEST_F(TextDrawer, ItLeavesTheTextAloneWhenItGoes) {
  { CTextDrawer drawer(m_text); }
  m_text.SetValue("after"); // no listener left behind
  EXPECT_STREQ("after", m_text.GetValue());
}

TEST_F(TextDrawer, TextOnAPicture) {
  m_text.SetValue("Gain");
  CTextDrawer drawer(m_text);
  drawer.SetTextColor({255, 255, 255});
  drawer.SetBackgroundColor({30, 60, 90});
  // Automatic sizing would shrink the drawer to its text; with it off, the drawer keeps 40 x 20
  // and covers the whole bitmap.
  drawer.SetAutoSize(false, false);
  drawer.SetSize({40, 20});
  CSurfaceBitmap bitmap(32, 40, 20);
  drawer.Draw(bitmap.Surface(), nullptr);
  const SPicture picture = bitmap.Picture32();
  SaveToLook("graphics_text_drawer", picture);
  // Background everywhere but where the text is, opaque throughout; the text
  // centred.
  int left = 40, right = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      EXPECT_EQ(255u, picture.At(x, y) >> 24);
      // FF1E3C5A is the opaque background 30/60/90. Any other value counts as text, blended glyph
      // edges included.
      if (picture.At(x, y) != 0xFF1E3C5A)
        left = std::min(left, x), right = std::max(right, x);
    }
  // The right column is inclusive, hence the + 1: text on columns 8 to 31 gives (8 + 31 + 1) / 2 =
  // 20, the middle of 40. The tolerance of 2 allows for glyphs that do not fill their measured
  // width evenly.
  EXPECT_NEAR(20, (left + right + 1) / 2.0, 2);
}

} // namespace
