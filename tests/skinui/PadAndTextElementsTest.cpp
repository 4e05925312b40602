// The XY pad, the zoom-selection pad and static texts of a skin: bindings
// and warnings, sizes, colours and text formats, and the pads moved with
// scripted input.

#include <gtest/gtest.h>

#include <string>

#include "SkinWidgetsFixture.h"
#include "graphics/Drawers.h"
#include "graphics/SurfaceText.h"
#include "gui/LightWidgets.h"
#include "widgets/ZoomSelector.h"
#include "platform/graphics/Gdi.h"
#include "platform/gui/Controls.h"
#include "support/ShapingFonts.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::GUI::LightWidgets::CTextLightWidget;
using Orrin::Graphics::C2DSize;
using Orrin::Graphics::CTextFormat;
namespace P = Orrin::Platform;

constexpr char kXY[] = R"(<PARAM id="x" min="0" max="1" default="0"/><PARAM id="y" min="0" max="10" default="0"/>)";

using PadElements = CSkinWidgetsTest;

TEST_F(PadElements, XYPadBindsTheAxesItNames) {
  const struct {
    const char* attributes;
    bool x;
    bool y;
    int warnings;
  } cases[] = {
      {R"(x_param_id="x" y_param_id="y")", true, true, 0},
      // Only the vertical axis: bound, no warning, x on the placeholder.
      {R"(y_param_id="y")", false, true, 0},
      {R"(x_param_id="x")", true, false, 0},
      {"", false, false, 1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse(kXY, std::string("<XY_PARAM_PAD width=\"50\" height=\"40\" ") + c.attributes + "/>"))
        << Messages();
    auto* pad = Widget<CGUIParamMouseCoordinates>();
    ASSERT_NE(pad, nullptr);
    Orrin::DataModel::Objects::ICaptureParam& missing = m_window.GetSkinData().GetSkinModel().GetMissingParam();
    EXPECT_EQ(&pad->GetXControl().GetEditableParam() != &missing, c.x) << c.attributes;
    EXPECT_EQ(&pad->GetYControl().GetEditableParam() != &missing, c.y) << c.attributes;
    EXPECT_EQ(CountMessages(m_log, 1, "XY_PARAM_PAD, not connected to any parameter (x or y)"), c.warnings)
        << c.attributes;
    EXPECT_EQ(pad->GetSize(), C2DSize(50, 40));
    EXPECT_TRUE(pad->IsMouseSensitive());
  }
}

TEST_F(PadElements, MovingOverAnXYPadSetsBothParameters) {
  ASSERT_TRUE(Parse(kXY, R"(<XY_PARAM_PAD x_param_id="x" y_param_id="y" width="51" height="41"
                                          y_fine_ratio="3" x_positions_count="6"/>)"))
      << Messages();
  auto* pad = Widget<CGUIParamMouseCoordinates>();
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->GetYControl().GetFineRatio(), 3);
  EXPECT_EQ(pad->GetXControl().GetFineRatio(), 10);
  const Orrin::Core::C2DPoint origin = pad->GetPosition();
  m_input.MoveTo(Window(), P::POINT{origin.x + 30, origin.y + 10});
  // x: 30 of 50 pixels on six positions; y: 30 of 40 pixels up of 0..10.
  EXPECT_FLOAT_EQ(pad->GetXControl().GetEditableParam().GetValue(), 0.6f);
  EXPECT_FLOAT_EQ(pad->GetYControl().GetEditableParam().GetValue(), 7.5f);
}

// The pointer coming onto the pad from elsewhere in the same window: the
// entering move already writes the place under the pointer, for both pads.
TEST_F(PadElements, ThePadsWriteThePlaceOfTheMoveThatEntersThem) {
  const std::string model = std::string(kXY) +
                            R"(<PARAM id="zx" min="1" max="10" default="1"/><PARAM id="ox" min="0" max="1" default="0"/>)";
  for (const char* pad : {R"(<XY_PARAM_PAD x_param_id="x" y_param_id="y" width="51" height="41"/>)",
                          R"(<XY_ZOOM_SELECT_PAD x_param_id="x" y_param_id="y" x_zoom_param_id="zx"
                                                 x_offset_param_id="ox" width="51" height="41"/>)"}) {
    ASSERT_TRUE(Parse(model, pad)) << Messages();
    const std::vector<Orrin::GUI::ILightWidget*> widgets = Widgets();
    ASSERT_EQ(widgets.size(), 1u);
    const Orrin::Core::C2DPoint origin = widgets[0]->GetPosition();
    ASSERT_GT(origin.x, 0);
    const auto param = [&](const char* id) -> Orrin::DataModel::Objects::ICaptureParam& {
      Orrin::Runtime::IDynamicObject* object = m_window.GetSkinData().GetSkinModel().GetObjects().Get(id);
      auto* found = object ? Orrin::Runtime::QueryInterface<Orrin::DataModel::Objects::ICaptureParam>(*object)
                           : nullptr;
      return found ? *found : m_window.GetSkinData().GetSkinModel().GetMissingParam();
    };
    Orrin::DataModel::Objects::ICaptureParam& x = param("x");
    Orrin::DataModel::Objects::ICaptureParam& y = param("y");
    // In the window, left of the pad; then over it.
    m_input.MoveTo(Window(), P::POINT{origin.x - 1, origin.y + 5});
    x.SetValue(0.0f);
    y.SetValue(0.0f);
    m_input.MoveTo(Window(), P::POINT{origin.x + 10, origin.y + 30});
    // x: 10 of 50 pixels of 0..1; y: 10 of 40 pixels up of 0..10.
    EXPECT_FLOAT_EQ(x.GetValue(), 0.2f) << pad;
    EXPECT_FLOAT_EQ(y.GetValue(), 2.5f) << pad;
    // Off the pad and on again elsewhere: the new place at once.
    m_input.MoveTo(Window(), P::POINT{origin.x - 1, origin.y + 5});
    m_input.MoveTo(Window(), P::POINT{origin.x + 40, origin.y + 20});
    EXPECT_FLOAT_EQ(x.GetValue(), 0.8f) << pad;
    EXPECT_FLOAT_EQ(y.GetValue(), 5.0f) << pad;
  }
}

TEST_F(PadElements, ZoomSelectPadBindsItsAxesAndDrawsItsSelection) {
  const std::string model = std::string(kXY) +
                            R"(<PARAM id="zx" min="1" max="10" default="1"/><PARAM id="ox" min="0" max="1" default="0"/>)";
  const struct {
    const char* attributes;
    Orrin::Graphics::CRGBColor color;
  } cases[] = {
      {"", {255, 255, 255}},
      {R"(color="#FF8000")", {255, 128, 0}},
      // Not a colour: white.
      {R"(color="red")", {255, 255, 255}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse(model, std::string(R"(<XY_ZOOM_SELECT_PAD x_param_id="x" x_zoom_param_id="zx"
        x_offset_param_id="ox" width="101" height="60" )") + c.attributes + "/>"))
        << Messages();
    EXPECT_EQ(CountMessages(m_log, 1, "not connected"), 0);
    auto* pad = Widget<CGUIXYZoomSelector>();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetSelectorGraphics().GetRectangleDrawer().GetColor(), c.color) << c.attributes;
    Orrin::DataModel::Objects::ICaptureParam& missing = m_window.GetSkinData().GetSkinModel().GetMissingParam();
    EXPECT_NE(&pad->GetXZoomControl().GetEditableParam(), &missing);
    EXPECT_NE(&pad->GetXOffsetControl().GetEditableParam(), &missing);
    EXPECT_EQ(&pad->GetYZoomControl().GetEditableParam(), &missing);
  }
}

TEST_F(PadElements, DrawingASelectionZooms) {
  const std::string model = std::string(kXY) +
                            R"(<PARAM id="zx" min="1" max="10" default="1"/><PARAM id="ox" min="0" max="1" default="0"/>)";
  ASSERT_TRUE(Parse(model, R"(<XY_ZOOM_SELECT_PAD x_param_id="x" x_zoom_param_id="zx" x_offset_param_id="ox" width="101" height="60"/>)"));
  // Drawing the left half of the pad zooms the horizontal axis twice onto it.
  auto* pad = Widget<CGUIXYZoomSelector>();
  const Orrin::Core::C2DPoint origin = pad->GetPosition();
  Advance(1000);
  m_input.MoveTo(Window(), P::POINT{origin.x + 20, origin.y + 5});
  EXPECT_NEAR(pad->GetXControl().GetEditableParam().GetValue(), 0.2f, 0.01f);
  // The gesture goes to the pad's own targets, in its coordinates.
  Orrin::GUI::IMouseTarget& mouse = pad->GetMouseTarget();
  mouse.OnLeftButtonDown(CTestMouseEvent(0, 5));
  for (int x : {10, 30, 49})
    mouse.OnMouseDrag(CTestMouseEvent(x, 50));
  mouse.OnLeftButtonUp(CTestMouseEvent(49, 50));
  EXPECT_NEAR(pad->GetXZoomControl().GetEditableParam().GetValue(), 2.02f, 0.05f);
  EXPECT_NEAR(pad->GetXOffsetControl().GetEditableParam().GetValue(), 0.0f, 0.01f);
}

// -- Static text --

using TextElements = CSkinWidgetsTest;

TEST_F(TextElements, FormatAndSize) {
  const int single = CTextFormat::kSingleLine;
  const int wrap = CTextFormat::kWordWrap;
  const struct {
    const char* attributes;
    int flags;
    int vAlign;
    int hAlign;
    int width;  // -1: measured
    int height; // -1: measured
  } cases[] = {
      {"", single, 1, 1, -1, -1},
      {R"(multiline="true")", 0, 1, 1, -1, -1},
      // No wrapping without a width.
      {R"(word_break="true")", single, 1, 1, -1, -1},
      {R"(word_break="true" multiline="true" width="30")", wrap, 1, 1, 30, -1},
      {R"(text_h_align="left" text_v_align="top")", single, 0, 0, -1, -1},
      {R"(text_h_align="right" text_v_align="bottom")", single, 2, 2, -1, -1},
      // Keywords are exact: anything else centres.
      {R"(text_h_align="Left" text_v_align="Top")", single, 1, 1, -1, -1},
      {R"(height="25")", single, 1, 1, -1, 25},
      {R"(width="-20" height="-3")", single, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Parse("", std::string(R"(<TEXT value="Peak hold level" )") + c.attributes + "/>")) << Messages();
    auto* text = Widget<CTextLightWidget>();
    ASSERT_NE(text, nullptr) << c.attributes;
    const CTextFormat& format = text->drawer.GetTextFormat();
    EXPECT_EQ(format.flags, c.flags) << c.attributes;
    EXPECT_EQ(format.verticalAlignment, c.vAlign) << c.attributes;
    EXPECT_EQ(format.horizontalAlignment, c.hAlign) << c.attributes;
    const C2DSize measured = Orrin::Graphics::MeasureText("Peak hold level", format, c.width > 0 ? c.width : 0,
                                                          &text->drawer.GetFont());
    EXPECT_GT(measured.width, 0);
    EXPECT_EQ(text->GetSize(), C2DSize(c.width >= 0 ? c.width : measured.width,
                                       c.height >= 0 ? c.height : measured.height))
        << c.attributes;
    EXPECT_TRUE(text->drawer.IsTransparent());
    EXPECT_FALSE(text->IsMouseSensitive());
  }
}

TEST_F(TextElements, InheritedColourAndFontAndAnEmptyText) {
  ASSERT_TRUE(Parse("", R"(<TEXT value="A" text_color="#FF8000" font_size="30"/><TEXT mouse_sensitive="true"/>)"))
      << Messages();
  auto* big = Widget<CTextLightWidget>(0);
  auto* empty = Widget<CTextLightWidget>(1);
  ASSERT_NE(big, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(big->drawer.GetTextColor(), Orrin::Graphics::CRGBColor(255, 128, 0));
  EXPECT_GE(big->GetSize().height, 30);
  EXPECT_STREQ(empty->text.GetValue(), "");
  EXPECT_TRUE(empty->IsMouseSensitive());
  // The letter is drawn in its colour.
  const SPicture picture = Picture();
  SaveToLook("skinui_text", picture);
  int orange = 0;
  for (std::uint32_t pixel : picture.pixels)
    orange += (pixel & 0xFFFFFF) == 0xFF8000;
  EXPECT_GT(orange, 20);
}

// A skin's texts share a budget of shaping work. Labels in a font of costly
// lookups (made up: 900 ligature lookups that never match, some 59,000 steps
// at a glyph, and one that joins ALEF and BET into one wide glyph) are shaped
// while their work fits in what is left of it, and past it are measured and
// drawn a glyph for each character, with a warning naming the element and its
// line; the budget just holds one label, one step less does not; a second
// label finds the first one's work taken. A paragraph of Latin, laid out
// without HarfBuzz, takes nothing of it.
TEST_F(TextElements, ShapingTheTextsOfASkinIsBoundedByItsBudget) {
  const std::string font = m_dir.File("costly.ttf");
  {
    const std::vector<std::uint8_t> bytes = MakeLookupsFont("Orrin Costly Lookups", 900);
    std::ofstream(font, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ASSERT_EQ(P::AddFontResourceEx(font.c_str(), P::kFrPrivate, nullptr), 1);
  std::string label;
  for (int i = 0; i < 20; ++i)
    label += "\xD7\x90\xD7\x91";
  const std::string text = R"(<TEXT font_face="Orrin Costly Lookups" font_size="20" value=")" + label + R"("/>)";
  std::uint64_t limit = 0;
  m_betweenPasses = [&] { m_window.GetSkinData().GetShapingBudget().SetLimit(limit); };
  // The work of one label, as the skin counts it.
  limit = Orrin::SkinEngine::CShapingBudget::kDefaultLimit;
  ASSERT_TRUE(Parse("", text)) << Messages();
  const std::uint64_t work = m_window.GetSkinData().GetShapingBudget().GetUsed();
  EXPECT_GT(work, 40u * 50000);
  EXPECT_LT(work, 40u * 70000);
  ASSERT_TRUE(Parse("", text + text)) << Messages();
  EXPECT_EQ(m_window.GetSkinData().GetShapingBudget().GetUsed(), 2 * work);

  const struct {
    const char* name;
    std::uint64_t limit;
    int labels;
    std::vector<bool> shaped;
  } cases[] = {
      {"just inside", work, 1, {true}},
      {"one step past", work - 1, 1, {false}},
      {"the second past", 2 * work - 1, 2, {true, false}},
      {"both inside", 2 * work, 2, {true, true}},
  };
  int shapedWidth = 0, unshapedWidth = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    limit = c.limit;
    ASSERT_TRUE(Parse("", c.labels == 1 ? text : text + text)) << Messages();
    int warnings = 0;
    for (int i = 0; i < c.labels; ++i) {
      auto* widget = Widget<CTextLightWidget>(i);
      ASSERT_NE(widget, nullptr);
      const bool unshaped = widget->drawer.GetTextFormat().IsUnshaped();
      EXPECT_EQ(!unshaped, c.shaped[std::size_t(i)]) << i;
      (unshaped ? unshapedWidth : shapedWidth) = widget->GetSize().width;
      warnings += unshaped ? 1 : 0;
    }
    EXPECT_EQ(CountMessages(m_log, 1, "its text is drawn unshaped"), warnings) << Messages();
    if (warnings > 0) {
      const std::string messages = Messages();
      EXPECT_NE(messages.find("skin.xml: line 1: TEXT: its text is drawn unshaped: shaping it may take " +
                              std::to_string(work) + " steps of the fonts' lookups, more than the " +
                              std::to_string(c.limit - (c.labels - 1) * work) + " left of the " +
                              std::to_string(c.limit) + " that shaping a skin's texts may take."),
                std::string::npos)
          << messages;
    }
    SaveToLook(std::string("skinui_shaping_budget_") + std::to_string(&c - cases), Picture());
  }
  // Shaped, each pair is one glyph 1,000 units wide; unshaped, ALEF and BET
  // are 604 units each (at 20 pixels to the em, whole pixels of each).
  EXPECT_EQ(shapedWidth, 20 * 20);
  EXPECT_EQ(unshapedWidth, 20 * 2 * 12);

  // Latin laid out plain: nothing counted, shaped with no budget at all.
  limit = 0;
  std::string latin;
  while (latin.size() < 2000)
    latin += "Peak hold level ";
  ASSERT_TRUE(Parse("", R"(<TEXT font_face="DejaVu Sans" value=")" + latin + R"("/>)")) << Messages();
  EXPECT_EQ(m_window.GetSkinData().GetShapingBudget().GetUsed(), 0u);
  ASSERT_NE(Widget<CTextLightWidget>(), nullptr);
  EXPECT_FALSE(Widget<CTextLightWidget>()->drawer.GetTextFormat().IsUnshaped());
  m_window.GetSkinData().Unload();
  P::RemoveFontResourceEx(font.c_str(), P::kFrPrivate, nullptr);
}

// -- Tooltips --

class TooltipElements : public CSkinWidgetsTest {
protected:
  static P::LRESULT Get(P::HWND tip, P::UINT message, P::WPARAM which = 0) {
    return P::SendMessage(tip, message, which, 0);
  }
};

TEST_F(TooltipElements, ColoursAndDelaysReachTheTipsWindowMadeAfterTheSkin) {
  ASSERT_TRUE(Parse(kXY, R"(<XY_PARAM_PAD x_param_id="x" width="40" height="30">
      <TOOLTIP text="Drag to pan" background_color="#102030" text_color="#F0E000" delay_ms="250" show_time_ms="4000"
               font_size="17"/></XY_PARAM_PAD>)"))
      << Messages();
  const std::vector<P::HWND> tips = Tooltips();
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(Get(tips[0], P::TTM_GETTIPBKCOLOR), P::LRESULT(P::RGB(0x10, 0x20, 0x30)));
  EXPECT_EQ(Get(tips[0], P::TTM_GETTIPTEXTCOLOR), P::LRESULT(P::RGB(0xF0, 0xE0, 0x00)));
  EXPECT_EQ(Get(tips[0], P::TTM_GETDELAYTIME, P::TTDT_INITIAL), 250);
  EXPECT_EQ(Get(tips[0], P::TTM_GETDELAYTIME, P::TTDT_RESHOW), 250);
  EXPECT_EQ(Get(tips[0], P::TTM_GETDELAYTIME, P::TTDT_AUTOPOP), 4000);
  EXPECT_EQ(P::GetWindowLong(tips[0], P::GWL_STYLE) & P::TTS_BALLOON, 0);
  // It covers the pad it is written in: over the pad, after the delay, it shows.
  auto* pad = Widget<CGUIParamMouseCoordinates>();
  ASSERT_NE(pad, nullptr);
  m_input.MoveTo(Window(), Center(*pad));
  Advance(260);
  P::PumpUntilIdle();
  EXPECT_TRUE(P::IsWindowVisible(tips[0]));
}

TEST_F(TooltipElements, DefaultsAreTheSystemsAndABalloonIsAsked) {
  ASSERT_TRUE(Parse(kXY, R"(<XY_PARAM_PAD x_param_id="x" width="40" height="30">
      <TOOLTIP text="Pan" delay_ms="soon" tip_style="balloon"/></XY_PARAM_PAD>)"))
      << Messages();
  const std::vector<P::HWND> tips = Tooltips();
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(Get(tips[0], P::TTM_GETTIPBKCOLOR), P::LRESULT(P::GetSysColor(P::kColorInfoBk)));
  EXPECT_EQ(Get(tips[0], P::TTM_GETTIPTEXTCOLOR), P::LRESULT(P::GetSysColor(P::kColorInfoText)));
  EXPECT_EQ(Get(tips[0], P::TTM_GETDELAYTIME, P::TTDT_INITIAL), P::LRESULT(P::GetDoubleClickTime()));
  EXPECT_NE(P::GetWindowLong(tips[0], P::GWL_STYLE) & P::TTS_BALLOON, 0);
}

} // namespace
} // namespace OrrinTest
