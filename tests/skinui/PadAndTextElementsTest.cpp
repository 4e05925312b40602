// The XY pad, the zoom-selection pad and static texts of a skin: bindings
// and warnings, sizes, colours and text formats, and the pads moved with
// scripted input.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "SkinWidgetsFixture.h"
#include "graphics/Drawers.h"
#include "graphics/SurfaceText.h"
#include "gui/LightWidgets.h"
#include "widgets/ZoomSelector.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/ShapingMeter.h"
#include "platform/graphics/detail/TextLayout.h"
#include "platform/gui/WindowSystem.h"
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

// A skin's texts are shaped on one meter of the work HarfBuzz really does
// (each lookup it applies, weighed by what it may do at each glyph; graphite2's
// passes), its labels and the texts of its model alike, as they are
// measured and as they are drawn. A table of fonts and texts: each parsed
// and drawn with the meter unbounded (shaped; the steps it took counted),
// then with one step less than that and with none: then what is left is
// drawn a glyph for each character, said once in the skin's log. Latin,
// laid out without HarfBuzz, takes nothing.
TEST_F(TextElements, ShapingTheTextsOfASkinIsCountedOnItsMeter) {
  const struct {
    const char* font;
    std::vector<std::uint8_t> bytes;
  } fonts[] = {
      {"Orrin Costly Lookups", MakeLookupsFont("Orrin Costly Lookups", 900)},
      // Its first lookup one HarfBuzz skips: the others as costly.
      {"Orrin Skipped Extension", MakeSkippedExtensionFont("Orrin Skipped Extension", 900)},
  };
  std::vector<std::string> files;
  for (const auto& font : fonts) {
    files.push_back(m_dir.File(std::string(font.font) + ".ttf"));
    std::ofstream(files.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(font.bytes.data()), std::streamsize(font.bytes.size()));
    ASSERT_EQ(P::AddFontResourceEx(files.back().c_str(), P::kFrPrivate, nullptr), 1);
  }
  // ALEFs, then ALEF and BET (which the costly font joins; drawn at the
  // left).
  std::string hebrew;
  for (int i = 0; i < 20; ++i)
    hebrew += "\xD7\x90";
  hebrew += "\xD7\x90\xD7\x91";
  std::string arabic;
  for (int i = 0; i < 10; ++i)
    arabic += "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ";
  const std::string latin = "Peak hold level, average and instant spectra";
  const auto label = [](const char* font, const std::string& text) {
    return std::string(R"(<TEXT font_face=")") + font + R"(" font_size="20" value=")" + text + R"("/>)";
  };
  // The least a text of the costly fonts counts: its 20 ALEFs at each of
  // the 899 ligature lookups of 64 glyphs that never match, 64 steps each.
  constexpr std::uint64_t kCostly = 20 * 899 * 64;
  const struct {
    const char* name;
    std::string model;
    std::string body;
    // The least it counts, and whether shaping changes what it draws.
    std::uint64_t least;
    bool changes;
  } cases[] = {
      {"a label in a font of costly lookups", "", label("Orrin Costly Lookups", hebrew), kCostly, true},
      // (Its ligature skipped, it draws as unshaped.)
      {"the same, the font's first lookup skipped", "", label("Orrin Skipped Extension", hebrew), kCostly, false},
      {"a text of the skin's model", R"(<STRING id="name" default=")" + hebrew + R"("/>)",
       R"(<TEXT string_id="name" font_face="Orrin Costly Lookups" font_size="20" width="440" height="30"/>)",
       kCostly, true},
      {"a label in a face with Graphite tables", "", label("Harmattan", arabic), 1, true},
      {"Latin", "", label("DejaVu Sans", latin), 0, false},
  };
  P::CShapingMeter& meter = m_window.GetSkinData().GetShapingMeter();
  // The window the skin draws in counts on its meter, as a skin window's does.
  ASSERT_TRUE(P::SetWindowShapingMeter(Window(), &meter));
  std::uint64_t limit = 0;
  m_betweenPasses = [&] { meter.SetLimit(limit); };
  constexpr char kSaid[] = "the rest of its text is drawn unshaped";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    limit = P::CShapingMeter::kDefaultLimit;
    ASSERT_TRUE(Parse(c.model, c.body)) << Messages();
    const SPicture shaped = Picture();
    const std::uint64_t used = meter.GetUsed();
    EXPECT_GE(used, c.least);
    EXPECT_EQ(used > 0, c.least > 0) << used;
    EXPECT_EQ(CountMessages(m_log, 1, kSaid), 0);
    for (const std::uint64_t less : {used - (used > 0 ? 1 : 0), std::uint64_t(0)}) {
      limit = less;
      P::Detail::ForgetKeptLines();
      ASSERT_TRUE(Parse(c.model, c.body)) << Messages();
      const SPicture cut = Picture();
      EXPECT_LE(meter.GetUsed(), less);
      EXPECT_EQ(cut.pixels != shaped.pixels, c.changes) << less;
      EXPECT_EQ(CountMessages(m_log, 1, kSaid), c.least > 0 ? 1 : 0) << Messages();
    }
  }
  P::SetWindowShapingMeter(Window(), nullptr);
  m_window.GetSkinData().Unload();
  for (const std::string& file : files)
    P::RemoveFontResourceEx(file.c_str(), P::kFrPrivate, nullptr);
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
