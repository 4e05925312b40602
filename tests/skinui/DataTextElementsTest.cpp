// The elements that show model objects as text: texts of strings, text
// fields, parameter texts and text controls with their state colours,
// tooltips of strings and parameters, and menu buttons listing a parameter's
// values; operated with scripted input.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SkinWidgetsFixture.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "widgets/ParamDropDownLists.h"
#include "widgets/ParamTextWidgets.h"
#include "widgets/StringWidgets.h"
#include "widgets/SysParamWidgets.h"
#include "gui/WidgetAdapter.h"
#include "SkinEngine/ui/SkinElements.h"
#include "gui/LightWidgetAdapter.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::Graphics::C2DSize;
using Orrin::Core::C2DPoint;
using Orrin::Core::C2DRectangle;
using Orrin::Graphics::CRGBColor;
namespace P = Orrin::Platform;

constexpr char kModel[] = R"(<PARAM id="gain" min="-24" max="24" default="0" unit="dB"/>
    <PARAM id="mode" type="integer" min="0" max="2" default="0" enum_values="Stereo;Mono;Mid-Side"/>
    <STRING id="title" default="Spectrum"/>)";

class DataTextElements : public CSkinWidgetsTest {
protected:
  void SetUp() override {
    CSkinWidgetsTest::SetUp();
    m_scope = std::make_unique<P::CModalProviderScope>(m_provider);
  }
  void TearDown() override {
    m_scope.reset();
    CSkinWidgetsTest::TearDown();
  }
  P::CScriptedModalProvider m_provider;
  std::unique_ptr<P::CModalProviderScope> m_scope;
};

TEST_F(DataTextElements, ParamTextShowsTheValueInTheSkinsFormat) {
  ASSERT_TRUE(Parse(kModel, R"(<PARAM_TEXT param_id="gain" value_format=".1" content="{value} dB"/>
      <PARAM_TEXT param_id="gain" width="80"/>)"))
      << Messages();
  auto* text = Widget<CGUIParamTextWidget>(0);
  auto* wide = Widget<CGUIParamTextWidget>(1);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_STREQ(text->GetTextViewer().GetValue(), "0.0 dB");
  text->GetTextViewer().GetParam();
  auto& gain = dynamic_cast<Orrin::DataModel::Objects::ICaptureParam&>(text->GetTextViewer().GetParam());
  gain.SetValue(-18.75f);
  EXPECT_STREQ(text->GetTextViewer().GetValue(), "-18.8 dB");
  EXPECT_FALSE(text->IsMouseSensitive());
  EXPECT_EQ(wide->GetSize().width, 80);
}

// A read-out of a frequency whose resolution the model gives (here the bin
// spacing of a transform whose size a precision sets, at 44.1 kHz): the text
// ends at the digit that spacing supports, with a space before the unit.
TEST_F(DataTextElements, AParamTextWritesTheDigitsOfTheResolutionTheModelGives) {
  ASSERT_TRUE(Parse(R"m(<PARAM id="frequency" min="10" max="22000" default="1000" unit="Hz"/>
      <PARAM id="precision" type="integer" min="1" max="10" default="5"/>
      <FORMULA_PARAM id="spacing" max="2000" formula="44100 / 2 ^ (precision + 4)"/>)m",
                    R"(<PARAM_TEXT id="readout" param_id="frequency" value_suffix="true" value_format=".2"
                                   content="{number} {prefix}Hz"/>
      <PARAM_TEXT id="plain" param_id="frequency" value_format=".2" content="{value} Hz"/>
      <MODEL><PARAM_LINK from="spacing" to="readout.resolution"/></MODEL>)"))
      << Messages();
  auto* text = Widget<CGUIParamTextWidget>(0);
  auto* plain = Widget<CGUIParamTextWidget>(1);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(plain, nullptr);
  const auto param = [&](const char* id) -> Orrin::DataModel::Objects::ICaptureParam& {
    Orrin::Runtime::IDynamicObject* object = m_window.GetSkinData().GetSkinModel().GetObjects().Get(id);
    auto* found =
        object ? Orrin::Runtime::QueryInterface<Orrin::DataModel::Objects::ICaptureParam>(*object) : nullptr;
    return found ? *found : m_window.GetSkinData().GetSkinModel().GetMissingParam();
  };
  EXPECT_STREQ(text->GetTextViewer().GetValue(), "1.00 kHz");
  struct SCase {
    float precision, frequency;
    const char* text;
  } cases[] = {
      {5, 189.0f, "190 Hz"},     {5, 1020.4f, "1.02 kHz"},   {5, 15213.0f, "15.21 kHz"},
      {10, 189.4f, "189 Hz"},    {10, 15213.0f, "15.213 kHz"}, {1, 189.0f, "200 Hz"},
      {1, 15213.0f, "15 kHz"},   {9, 47.3f, "47 Hz"},        {8, 47.3f, "50 Hz"},
  };
  for (const SCase& c : cases) {
    param("precision").SetValue(c.precision);
    param("frequency").SetValue(c.frequency);
    EXPECT_STREQ(text->GetTextViewer().GetValue(), c.text) << c.precision << " " << c.frequency;
  }
  // Without a resolution the text is the format's.
  EXPECT_STREQ(plain->GetTextViewer().GetValue(), "47.30 Hz");
  EXPECT_EQ(param("readout.resolution").GetValue(), 44100.0f / 4096.0f);
}

TEST_F(DataTextElements, ATextControlIsDraggedAndColouredByState) {
  ASSERT_TRUE(Parse(kModel, R"(<PARAM_TEXT_CONTROL param_id="gain" width="70" height="20" text_color="#C0C0C0"
      text_color_hover="#FFFF00" value_format=".0" content="{value} dB" pixel_range="48"/>)"))
      << Messages();
  auto* control = Widget<CGUIParamTextControl>();
  ASSERT_NE(control, nullptr);
  CTextControlGraphics& graphics = control->GetTextGraphics();
  // Only the hover colour given: focus and pushed take it too.
  EXPECT_EQ(graphics.GetTextColor(1), CRGBColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(graphics.GetTextColor(0), CRGBColor(0xC0, 0xC0, 0xC0));
  for (int state : {2, 3, 4})
    EXPECT_EQ(graphics.GetTextColor(state), CRGBColor(0xFF, 0xFF, 0x00)) << state;
  EXPECT_EQ(control->GetMouseControl().GetPixelRange(), 48.0f);
  EXPECT_TRUE(control->IsMouseSensitive());
  // Dragged like a knob: 12 of 48 pixels up is a quarter of -24..24.
  auto& gain = control->GetControl().GetEditableParam();
  CCaptureLog touches(gain);
  const P::POINT center = Center(*control);
  Advance(1000);
  m_input.Drag(Window(), center, P::POINT{center.x, center.y - 12}, 3);
  EXPECT_EQ(gain.GetValue(), 12.0f);
  EXPECT_STREQ(control->GetTextViewer().GetValue(), "12 dB");
  EXPECT_EQ(touches.Text(), "capture, release");
}

TEST_F(DataTextElements, StringTextsAndFields) {
  ASSERT_TRUE(Parse(kModel, R"(<TEXT string_id="title"/><TEXT_FIELD string_id="title" width="90"/>)"))
      << Messages();
  auto* text = Widget<CGUIStringViewer>(0);
  auto* field = Widget<CGUIStringEditableViewer>(1);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(text->GetViewer().GetValue(), "Spectrum");
  EXPECT_FALSE(text->IsMouseSensitive());
  EXPECT_TRUE(field->IsMouseSensitive());
  EXPECT_EQ(field->GetSize().width, 90);
  // An edit through the field reaches the string and the text.
  field->GetControl().SetValue("Peaks");
  EXPECT_STREQ(text->GetViewer().GetValue(), "Peaks");
}

TEST_F(DataTextElements, AMenuButtonListsTheValuesAndSetsTheChoice) {
  Png("menu.png", SPicture(60, 18, 0xFF303A48));
  ASSERT_TRUE(Parse(kModel, R"(<IMAGE_PARAM_MENU_BUTTON param_id="mode" image="menu.png"/>
      <INVISIBLE_PARAM_MENU_BUTTON param_id="mode" width="40" height="-5"/>)"))
      << Messages();
  auto* menu = Widget<CGUIImageParamDropDownList>(0);
  auto* invisible = Widget<CGUIInvisibleParamDropDownList>(1);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(invisible, nullptr);
  EXPECT_EQ(menu->GetSize(), C2DSize(60, 18));
  EXPECT_EQ(invisible->GetSize().width, 40);
  auto& mode = menu->GetControl().GetEditableParam();
  CCaptureLog touches(mode);
  m_provider.ChooseMenuPosition({2});
  Click(Center(*menu));
  EXPECT_EQ(mode.GetValue(), 2.0f);
  EXPECT_EQ(touches.Text(), "capture, release");
  ASSERT_FALSE(m_provider.Menus().empty());
  EXPECT_EQ(m_provider.Menus().back().items.size(), 3u);
}

// The native edit boxes: 100 x 20 without a size, the background colour at
// rest and while editing, and a value typed into a parameter's box.
TEST_F(DataTextElements, EditBoxesTakeTypedValues) {
  ASSERT_TRUE(Parse(kModel, R"(<TEXT_EDIT_BOX string_id="title" background_color="#204060"/>
      <PARAM_TEXT_EDIT_BOX param_id="gain" width="90" height="-4" value_format=".1" content="{value} dB"/>)"))
      << Messages();
  std::vector<Orrin::GUI::IWidget*> boxes;
  for (P::HWND w = P::GetWindow(Window(), P::GW_CHILD); w; w = P::GetWindow(w, P::GW_HWNDNEXT))
    boxes.push_back(Orrin::GUI::CWidgetAdapter::GetWidgetFromHandle(w));
  ASSERT_EQ(boxes.size(), 2u);
  auto* text = dynamic_cast<CGUISysStringEditBox*>(boxes[0]) ? dynamic_cast<CGUISysStringEditBox*>(boxes[0])
                                                             : dynamic_cast<CGUISysStringEditBox*>(boxes[1]);
  auto* param = dynamic_cast<CGUISysParamTextEditBox*>(boxes[0]) ? dynamic_cast<CGUISysParamTextEditBox*>(boxes[0])
                                                                 : dynamic_cast<CGUISysParamTextEditBox*>(boxes[1]);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(text->GetSize(), C2DSize(100, 20));
  EXPECT_EQ(param->GetSize(), C2DSize(90, 0));
  EXPECT_STREQ(text->GetText(), "Spectrum");
  EXPECT_STREQ(param->GetText(), "0.0 dB");
  const Orrin::Core::C2DPoint at = text->GetPosition();
  EXPECT_EQ(PixelAt(P::POINT{at.x + 90, at.y + 10}), 0xFF204060u);
  // Typing into the parameter's box: the value follows at Enter; when the
  // focus leaves, nothing stays captured.
  ASSERT_TRUE(Parse(kModel, R"(<PARAM_TEXT_EDIT_BOX param_id="gain" width="90" value_format=".1" content="{value} dB"/>)"));
  auto* box = dynamic_cast<CGUISysParamTextEditBox*>(
      Orrin::GUI::CWidgetAdapter::GetWidgetFromHandle(P::GetWindow(Window(), P::GW_CHILD)));
  ASSERT_NE(box, nullptr);
  auto& gain = box->GetTextControl().GetEditableParam();
  CCaptureLog touches(gain);
  P::SetFocus(box->GetHandle());
  P::SendMessage(box->GetHandle(), P::EM_SETSEL, 0, -1);
  m_input.Type("-6 dB");
  EXPECT_EQ(gain.GetValue(), 0.0f);
  m_input.Key(P::VK_RETURN);
  EXPECT_EQ(gain.GetValue(), -6.0f);
  EXPECT_STREQ(box->GetText(), "-6.0 dB");
  P::SetFocus(nullptr);
  P::PumpUntilIdle();
  EXPECT_FALSE(gain.IsCaptured()) << touches.Text();
}

// Native widgets inside a light widget that is not at the window's origin (a
// group box, centred in the root's row after its margin): the edit box and a
// text field placed as a native widget live in the window at the box's place
// plus their cells' positions, stay there when the layout runs again, and
// follow the box when it moves.
TEST_F(DataTextElements, NativeWidgetsInsideALightWidgetKeepTheirPlaceInTheWindow) {
  SE::RegisterImageElementBuilders();
  const bool parsed = Parse(kModel, R"(<IMAGE_GROUP_BOX width="120" height="70" margin="6" spacing="2">
        <TEXT_EDIT_BOX string_id="title" width="60" height="20"/>
        <TEXT_FIELD string_id="title" system_widget="true" width="50" height="14"/>
      </IMAGE_GROUP_BOX>)");
  for (const char* name : {"IMAGE", "IMAGE_GROUP_BOX", "IMAGE_ACTION_BUTTON", "INVISIBLE_ACTION_BUTTON"})
    SE::SetSkinElementBuilder(name, nullptr);
  ASSERT_TRUE(parsed) << Messages();
  ASSERT_EQ(Widgets().size(), 1u);
  Orrin::GUI::ILightWidget& box = *Widgets()[0];
  Orrin::GUI::IWidget* edit = nullptr;
  Orrin::GUI::IWidget* field = nullptr;
  for (P::HWND w = P::GetWindow(Window(), P::GW_CHILD); w; w = P::GetWindow(w, P::GW_HWNDNEXT)) {
    Orrin::GUI::IWidget* widget = Orrin::GUI::CWidgetAdapter::GetWidgetFromHandle(w);
    if (dynamic_cast<CGUISysStringEditBox*>(widget))
      edit = widget;
    if (dynamic_cast<Orrin::GUI::CLightWidgetAdapter*>(widget))
      field = widget;
  }
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(field, nullptr);
  const auto inWindow = [this](Orrin::GUI::IWidget& widget) { return RectangleIn(Window(), widget.GetHandle()); };
  const auto expect = [&](C2DPoint boxPlace, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(box.GetPositionInWindow(), boxPlace);
    // Centred in the box's column, (120 - 60) / 2 and (120 - 50) / 2 across;
    // the column's content (6 + 20 + 2 + 14 + 6) centred in the box's 70
    // pixels: the edit box 11 + 6 down, the field 20 + 2 below it.
    EXPECT_EQ(inWindow(*edit), C2DRectangle(boxPlace.x + 30, boxPlace.y + 17, 60, 20));
    EXPECT_EQ(inWindow(*field), C2DRectangle(boxPlace.x + 35, boxPlace.y + 39, 50, 14));
  };
  expect(C2DPoint(4, 25), "first placement");
  m_rootCell->UpdateLayout();
  expect(C2DPoint(4, 25), "the same layout again");
  m_rootCell->SetHMargin(20);
  expect(C2DPoint(20, 25), "the box moves right");
  m_rootCell->SetFixedSize(160, 150); // a taller root: the box stays centred
  expect(C2DPoint(20, 40), "the root grows");
  SaveToLook("skinui_nested_native_widgets", Picture());
}

TEST_F(DataTextElements, TooltipsOfStringsAndParameters) {
  ASSERT_TRUE(Parse(kModel, R"(<XY_PARAM_PAD x_param_id="gain" width="40" height="30">
        <PARAM_TOOLTIP param_id="gain" value_format=".1" content="Gain {value} dB" tip_style="balloon"/>
      </XY_PARAM_PAD>
      <XY_PARAM_PAD x_param_id="gain" width="40" height="30">
        <TOOLTIP string_id="title" tip_style="balloon" background_color="#203040"/>
      </XY_PARAM_PAD>)"))
      << Messages();
  const std::vector<P::HWND> tips = Tooltips();
  ASSERT_EQ(tips.size(), 2u);
  int balloons = 0;
  for (P::HWND tip : tips)
    balloons += (P::GetWindowLong(tip, P::GWL_STYLE) & P::TTS_BALLOON) != 0;
  // A tip of a string is always the standard shape.
  EXPECT_EQ(balloons, 1);
}

} // namespace
} // namespace OrrinTest
