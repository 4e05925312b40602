// Fine-edit dialogs opened from a knob and from a text field, in a window:
// the value with its unit, typed values accepted with Enter, Escape, the
// focus going elsewhere, a description changed while open, a dialog deleted
// while its window is open; every capture of the parameter or the string
// released. The string viewers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WidgetInputSupport.h"
#include "pictures/Pictures.h"
#include "support/CaptionTitle.h"
#include "platform/gui/WindowCapture.h"
#include "gui/LightWidgetTestSupport.h"
#include "platform/gui/Controls.h"
#include "widgets/FineEditDialogs.h"
#include "widgets/ImageKnob.h"
#include "widgets/StringWidgets.h"
#include "graphics/SurfaceText.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureString;

std::string TextOf(P::HWND window) {
  char text[128] = {};
  P::GetWindowText(window, text, sizeof text);
  return text;
}

class FineEditDialogs : public CLightWidgetTest {
protected:
  void SetUp() override {
    CLightWidgetTest::SetUp();
    RegisterFineEditDialogs();
    m_param->GetInfo().SetName("Gain");
    m_param->GetInfo().SetUnit("dB");
    m_param->SetValue(-6.0f);
    m_strip.reset(MakeKnobStrip(61, 24, 0xFF304860, 0xFFFFE080));
    m_knob = new CGUIImageParamKnob(*m_param);
    for (int look = 0; look < PushableWidget::kStatesCount; ++look)
      m_knob->GetKnobGraphics().SetImage(look, m_strip.get(), false);
    m_knob->GetKnobGraphics().SetFrameCount(61);
    m_knob->GetKnobGraphics().UpdateSize();
    m_knob->SetPosition(C2DPoint(20, 20));
    m_root->AddChild(*m_knob, true);
  }
  void TearDown() override {
    SetFineEditDialogFactory(nullptr);
    CLightWidgetTest::TearDown();
  }
  // The dialog the knob's double click opened.
  CGUISysParamFineEditDialog* OpenByDoubleClick() {
    m_input.DoubleClick(Window(), P::POINT{30, 33});
    P::PumpUntilIdle();
    return dynamic_cast<CGUISysParamFineEditDialog*>(m_knob->GetMouseControl().GetFineEditDialog());
  }
  void TypeOver(CGUISysParamFineEditDialog& dialog, const char* text) {
    P::SendMessage(dialog.GetEditBox().GetHandle(), P::EM_SETSEL, 0, -1);
    m_input.Type(text);
  }

  std::unique_ptr<CCaptureParam> m_param = MakeParam(kContinuous, -24.0f, 24.0f);
  CCaptureLog m_captures{*m_param};
  std::unique_ptr<G::ISharedImage> m_strip;
  CGUIImageParamKnob* m_knob = nullptr;
};

TEST_F(FineEditDialogs, TheKnobsDialogShowsTheValueAndUnitAtThePointer) {
  CGUISysParamFineEditDialog* dialog = OpenByDoubleClick();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->IsCreated());
  EXPECT_TRUE(P::IsWindowVisible(dialog->GetHandle()));
  EXPECT_EQ(TextOf(dialog->GetHandle()), "Gain");
  // The parameter's own text of the value ("%.2f" for a continuous one), the
  // unit beside it.
  EXPECT_STREQ(dialog->GetEditBox().GetText(), "-6.00");
  EXPECT_STREQ(dialog->GetUnitLabel().GetTextViewer().GetValue(), "dB");
  EXPECT_TRUE(dialog->GetEditBox().HasFocus());
  EXPECT_TRUE(P::GetWindowLong(dialog->GetHandle(), P::GWL_EXSTYLE) & P::WS_EX_TOOLWINDOW);
  EXPECT_EQ(P::GetWindow(dialog->GetHandle(), P::GW_OWNER), m_host); // owned by the top-level window
  P::POINT screen{30, 33};
  P::ClientToScreen(Window(), &screen);
  P::RECT rect;
  P::GetWindowRect(dialog->GetHandle(), &rect);
  EXPECT_EQ(rect.left, screen.x);
  EXPECT_EQ(rect.top, screen.y);
  // The whole text is selected; the unit sits right of the edit box.
  const P::LRESULT selection = P::SendMessage(dialog->GetEditBox().GetHandle(), P::EM_GETSEL, 0, 0);
  EXPECT_EQ(selection, P::LRESULT(0 | (5 << 16)));
  EXPECT_GE(dialog->GetUnitLabel().GetSize().width, 1);
  EXPECT_TRUE(m_param->IsCaptured());
}

// The window is as large as what it shows, at every value: the edit box
// holds the longest text of the range, the unit sits whole beside it, three
// pixels from the frame, the caption has room for the title, and there is
// no sizing border.
TEST_F(FineEditDialogs, TheWindowTakesTheSizeOfItsContent) {
  const auto line = Orrin::Graphics::CTextFormat(Orrin::Graphics::CTextFormat::kSingleLine,
                                                 Orrin::Graphics::CTextFormat::kTop,
                                                 Orrin::Graphics::CTextFormat::kLeft);
  const auto rectangleIn = [](P::HWND window, P::HWND child) {
    P::RECT r{};
    P::GetWindowRect(child, &r);
    P::POINT corner{r.left, r.top};
    P::ScreenToClient(window, &corner);
    return C2DRectangle(corner.x, corner.y, r.right - r.left, r.bottom - r.top);
  };
  struct SCase {
    const char* name;
    float value;
  };
  for (const SCase& c : {SCase{"Gain", -6.0f}, SCase{"Gain", 24.0f}, SCase{"Gain", -24.0f},
                         SCase{"Rel Threshold of the left channel", 0.0f}}) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    m_param->GetInfo().SetName(c.name);
    m_param->SetValue(c.value);
    Advance(1000);
    CGUISysParamFineEditDialog* dialog = OpenByDoubleClick();
    ASSERT_NE(dialog, nullptr);
    const P::HWND window = dialog->GetHandle();
    EXPECT_EQ(P::GetWindowLong(window, P::GWL_STYLE) & (P::WS_THICKFRAME | P::WS_MAXIMIZEBOX), 0);
    P::RECT client{};
    P::GetClientRect(window, &client);
    const C2DRectangle edit = rectangleIn(window, dialog->GetEditBox().GetHandle());
    P::HWND unitHost = nullptr;
    for (P::HWND child = P::GetWindow(window, P::GW_CHILD); child; child = P::GetWindow(child, P::GW_HWNDNEXT))
      if (child != dialog->GetEditBox().GetHandle())
        unitHost = child;
    ASSERT_NE(unitHost, nullptr);
    const C2DRectangle unit = rectangleIn(window, unitHost);
    // The edit box holds the widest text of the range ("-24.00") with its
    // frame and margins.
    const C2DSize widest = Orrin::Graphics::MeasureText("-24.00", line, 0);
    EXPECT_GE(edit.width, widest.width + 8);
    EXPECT_GE(edit.height, widest.height + 4);
    EXPECT_EQ(edit.x, 3);
    EXPECT_EQ(edit.y, 0);
    // The unit right of it, whole, and three pixels from the frame.
    EXPECT_EQ(unit.x, edit.x + edit.width + 2);
    EXPECT_EQ(unit.width, dialog->GetUnitLabel().GetSize().width);
    EXPECT_EQ(client.right, unit.x + unit.width + 3);
    EXPECT_EQ(client.bottom, std::max(edit.height, unit.height));
    // The caption shows the title whole in a window manager's frame; the
    // window is no wider than that or the content needs.
    EXPECT_GE(client.right, OrrinTest::FrameWidthForTitle(c.name));
    EXPECT_LE(client.right, std::max(P::GetCaptionWidthForTitle(c.name), 3 + widest.width + 16 + 2 + unit.width + 3));
    m_input.Key(P::VK_ESCAPE);
    P::PumpUntilIdle();
  }
}

// After Enter or Escape the knob has the keyboard focus again: its keys work
// without a click. A dialog left for another window leaves the focus there.
TEST_F(FineEditDialogs, EnterAndEscapeGiveTheFocusBackToTheKnob) {
  for (const int key : {P::VK_RETURN, P::VK_ESCAPE}) {
    SCOPED_TRACE(key);
    m_param->SetValue(0.0f);
    Advance(1000);
    m_input.MoveTo(Window(), P::POINT{30, 33});
    m_input.Type("e");
    P::PumpUntilIdle();
    auto* dialog = dynamic_cast<CGUISysParamFineEditDialog*>(m_knob->GetKeyboardControl().GetFineEditDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->GetEditBox().HasFocus());
    m_input.Key(key);
    P::PumpUntilIdle();
    EXPECT_FALSE(dialog->IsCreated());
    EXPECT_EQ(P::GetFocus(), Window());
    EXPECT_TRUE(m_knob->HasFocus());
    // Up raises the value by one step of the knob's 61 positions.
    m_input.Key(P::VK_UP);
    EXPECT_NEAR(m_param->GetValue(), 0.8f, 1e-4f);
    m_input.Type("d");
  }
  // Into another window: the focus stays where the user put it.
  Advance(1000);
  m_input.MoveTo(Window(), P::POINT{30, 33});
  m_input.Type("e");
  P::PumpUntilIdle();
  const P::HWND other = CreateTop(P::RECT{400, 400, 500, 500});
  m_input.Click(other, P::POINT{10, 10});
  P::PumpUntilIdle();
  EXPECT_FALSE(m_param->IsCaptured());
  EXPECT_EQ(P::GetFocus(), other);
}

// Entering the text shown, unchanged, keeps a value finer than the text; a
// parameter shown with labels takes a typed label.
TEST_F(FineEditDialogs, TheShownTextKeepsTheValueAndLabelsAreTyped) {
  m_param->SetValue(-6.004f);
  CGUISysParamFineEditDialog* dialog = OpenByDoubleClick();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->GetEditBox().GetText(), "-6.00");
  m_input.Key(P::VK_RETURN);
  P::PumpUntilIdle();
  EXPECT_EQ(m_param->GetValue(), -6.004f);

  auto mode = MakeParam(kInteger, 0.0f, 2.0f);
  mode->GetInfo().SetName("Stereo Mode");
  mode->GetInfo().SetValueToText(new Orrin::DataModel::Objects::CEnumToText("Stereo;Mono;Mid-Side", 0), true);
  mode->SetValue(1.0f);
  Orrin::DataModel::Controls::CParamControl control(*mode);
  CGUISysParamFineEditDialog labels(control);
  ASSERT_TRUE(ShowFineEditDialog(labels, m_host, C2DPoint(50, 50)));
  EXPECT_STREQ(labels.GetEditBox().GetText(), "Mono");
  // The box holds the longest label.
  const C2DSize widest = Orrin::Graphics::MeasureText(
      "Mid-Side", Orrin::Graphics::CTextFormat(Orrin::Graphics::CTextFormat::kSingleLine, Orrin::Graphics::CTextFormat::kTop, Orrin::Graphics::CTextFormat::kLeft), 0);
  EXPECT_GE(labels.GetEditBox().GetSize().width, widest.width + 8);
  TypeOver(labels, " mid-side ");
  m_input.Key(P::VK_RETURN);
  P::PumpUntilIdle();
  EXPECT_EQ(mode->GetValue(), 2.0f);
  EXPECT_FALSE(labels.IsCreated());
}

// The keypad's decimal key enters the decimal point in the fine edit, also
// where the keyboard's layout has it type "," (a German keypad: KP_2 "," KP_5
// is 2.5); a text field keeps the layout's ",", and "," typed elsewhere
// stays itself in the fine edit too.
TEST_F(FineEditDialogs, TheKeypadsDecimalKeyEntersTheDecimalPointWhateverItTypes) {
  P::SetDecimalKeyCharacter(',');
  CGUISysParamFineEditDialog* dialog = OpenByDoubleClick();
  ASSERT_NE(dialog, nullptr);
  P::SendMessage(dialog->GetEditBox().GetHandle(), P::EM_SETSEL, 0, -1);
  for (const int key : {P::VK_NUMPAD0 + 2, P::VK_DECIMAL, P::VK_NUMPAD0 + 5})
    m_input.Key(key);
  P::PumpUntilIdle();
  EXPECT_STREQ(dialog->GetEditBox().GetText(), "2.5");
  m_input.Type(",");
  P::PumpUntilIdle();
  EXPECT_STREQ(dialog->GetEditBox().GetText(), "2.5,");
  m_input.Key(P::VK_BACK);
  m_input.Key(P::VK_RETURN);
  P::PumpUntilIdle();
  EXPECT_EQ(m_param->GetValue(), 2.5f);
  // A text field.
  const P::HWND field = P::CreateWindowEx(0, P::WC_EDIT, "", P::WS_CHILD | P::WS_VISIBLE, 100, 10, 80, 20,
                                          Window(), nullptr, nullptr, nullptr);
  P::SetFocus(field);
  for (const int key : {P::VK_NUMPAD0 + 2, P::VK_DECIMAL, P::VK_NUMPAD0 + 5})
    m_input.Key(key);
  P::PumpUntilIdle();
  EXPECT_EQ(TextOf(field), "2,5");
  P::DestroyWindow(field);
  P::SetDecimalKeyCharacter('.');
}

TEST_F(FineEditDialogs, EnterSetsTheParameterClosesAndReleases) {
  CGUISysParamFineEditDialog* dialog = OpenByDoubleClick();
  ASSERT_NE(dialog, nullptr);
  TypeOver(*dialog, "3.5");
  EXPECT_EQ(m_param->GetValue(), -6.0f); // nothing until Enter
  m_input.Key(P::VK_RETURN);
  P::PumpUntilIdle();
  EXPECT_EQ(m_param->GetValue(), 3.5f);
  EXPECT_FALSE(dialog->IsCreated());
  EXPECT_FALSE(m_param->IsCaptured());
  // Out of range is limited.
  dialog = OpenByDoubleClick();
  ASSERT_NE(dialog, nullptr);
  TypeOver(*dialog, "99 dB");
  m_input.Key(P::VK_RETURN);
  EXPECT_EQ(m_param->GetValue(), 24.0f);
  P::PumpUntilIdle();
  EXPECT_FALSE(m_param->IsCaptured());
  const std::string log = m_captures.Text();
  // Captures and releases alternate and end released.
  for (std::size_t i = 0, n = 0; (i = log.find("capture", i)) != std::string::npos; ++i, ++n)
    EXPECT_EQ(log.find("release", i) != std::string::npos, true);
  EXPECT_EQ(log.substr(log.size() - 7), "release");
}

// A value typed with a unit the parameter's text uses is converted to the
// parameter's unit; text that is no value of the parameter keeps the window
// open, the text selected for mending and the value as it was.
TEST_F(FineEditDialogs, TypedUnitsAreConvertedAndUnreadableTextStaysForMending) {
  auto release = MakeParam(kContinuous, 0.0f, 5000.0f);
  release->GetInfo().SetName("Release");
  release->GetInfo().SetUnit("ms");
  release->SetValue(300.0f);
  Orrin::DataModel::Controls::CParamControl control(*release);
  struct SCase {
    const char* typed;
    float expected;
  };
  for (const SCase& c : {SCase{"2 s", 2000.0f}, SCase{"0.25S", 250.0f}, SCase{"40 ms", 40.0f}, SCase{"7", 7.0f},
                         SCase{"9 s", 5000.0f}}) {
    SCOPED_TRACE(c.typed);
    CGUISysParamFineEditDialog dialog(control);
    ASSERT_TRUE(ShowFineEditDialog(dialog, m_host, C2DPoint(50, 50)));
    TypeOver(dialog, c.typed);
    m_input.Key(P::VK_RETURN);
    P::PumpUntilIdle();
    EXPECT_FLOAT_EQ(release->GetValue(), c.expected);
    EXPECT_FALSE(dialog.IsCreated());
  }
  release->SetValue(300.0f);
  CGUISysParamFineEditDialog dialog(control);
  ASSERT_TRUE(ShowFineEditDialog(dialog, m_host, C2DPoint(50, 50)));
  for (const char* typed : {"2 min", "3,5", "abc", "2 Hz"}) {
    SCOPED_TRACE(typed);
    TypeOver(dialog, typed);
    m_input.Key(P::VK_RETURN);
    P::PumpUntilIdle();
    ASSERT_TRUE(dialog.IsCreated());
    EXPECT_EQ(release->GetValue(), 300.0f);
    EXPECT_STREQ(dialog.GetEditBox().GetText(), typed);
    const P::LRESULT selection = P::SendMessage(dialog.GetEditBox().GetHandle(), P::EM_GETSEL, 0, 0);
    EXPECT_EQ(selection, P::LRESULT(0 | (std::strlen(typed) << 16)));
    EXPECT_TRUE(dialog.GetEditBox().HasFocus());
    EXPECT_TRUE(release->IsCaptured());
  }
  // Mended: typing replaces the selected text.
  m_input.Type("1.5 s");
  m_input.Key(P::VK_RETURN);
  P::PumpUntilIdle();
  EXPECT_EQ(release->GetValue(), 1500.0f);
  EXPECT_FALSE(dialog.IsCreated());
  EXPECT_FALSE(release->IsCaptured());
}

// Escape closes the window and leaves the value as it was, also one finer
// than its text; the string editor's Escape undoes what its keystrokes wrote.
TEST_F(FineEditDialogs, EscapeClosesTheDialogAndKeepsTheValue) {
  m_param->SetValue(-6.004f);
  CGUISysParamFineEditDialog* dialog = OpenByDoubleClick();
  ASSERT_NE(dialog, nullptr);
  TypeOver(*dialog, "1");
  m_input.Key(P::VK_ESCAPE);
  P::PumpUntilIdle();
  EXPECT_FALSE(dialog->IsCreated());
  EXPECT_EQ(m_param->GetValue(), -6.004f);
  EXPECT_FALSE(m_param->IsCaptured());

  Orrin::DataModel::Objects::CCaptureString title;
  title.SetValue("Mix");
  CGUISysStringFineEditDialog editor(title);
  ASSERT_TRUE(ShowFineEditDialog(editor, m_host, C2DPoint(50, 50)));
  P::SendMessage(editor.GetEditBox().GetHandle(), P::EM_SETSEL, 0, -1);
  m_input.Type("Bus");
  EXPECT_STREQ(title.GetValue(), "Bus");
  m_input.Key(P::VK_ESCAPE);
  P::PumpUntilIdle();
  EXPECT_FALSE(editor.IsCreated());
  EXPECT_STREQ(title.GetValue(), "Mix");
  EXPECT_FALSE(title.IsCaptured());
}

// A click into another window closes the dialog and writes what was typed.
TEST_F(FineEditDialogs, ClickingIntoAnotherWindowClosesTheDialog) {
  CGUISysParamFineEditDialog* dialog = OpenByDoubleClick();
  ASSERT_NE(dialog, nullptr);
  TypeOver(*dialog, "3");
  P::HWND other = CreateTop(P::RECT{400, 400, 500, 500});
  m_input.Click(other, P::POINT{10, 10});
  P::PumpUntilIdle();
  EXPECT_FALSE(dialog->IsCreated());
  EXPECT_EQ(m_param->GetValue(), 3.0f);
  EXPECT_FALSE(m_param->IsCaptured());
}

TEST_F(FineEditDialogs, AnIntegerParameterShowsNoDecimalsAndADescriptionChangeShowsAtOnce) {
  auto steps = MakeParam(kInteger, 0.0f, 16.0f);
  steps->GetInfo().SetName("Steps");
  steps->SetValue(7.0f);
  auto other = MakeParam(kInteger, 0.0f, 4.0f); // outlives the dialog
  Orrin::DataModel::Controls::CParamControl control(*steps);
  CGUISysParamFineEditDialog dialog(control);
  ASSERT_TRUE(ShowFineEditDialog(dialog, m_host, C2DPoint(50, 50)));
  EXPECT_STREQ(dialog.GetEditBox().GetText(), "7");
  EXPECT_STREQ(dialog.GetUnitLabel().GetTextViewer().GetValue(), "");
  steps->GetInfo().SetUnit("st");
  EXPECT_STREQ(dialog.GetUnitLabel().GetTextViewer().GetValue(), "st");
  // Bound to another description: both parts follow it.
  other->GetInfo().SetUnit("x");
  other->SetValue(3.0f);
  control.Connect(*other);
  EXPECT_STREQ(dialog.GetUnitLabel().GetTextViewer().GetValue(), "x");
  EXPECT_STREQ(dialog.GetEditBox().GetText(), "3");
  dialog.Destroy();
}

TEST_F(FineEditDialogs, ADialogDeletedWhileItsWindowIsOpenReleasesItsCapture) {
  CGUISysParamFineEditDialog* dialog = OpenByDoubleClick();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(m_param->IsCaptured());
  // The knob opens the next dialog: the open one is deleted.
  m_input.Key(P::VK_ESCAPE);
  P::PumpUntilIdle();
  Orrin::DataModel::Controls::CParamControl control(*m_param);
  {
    CGUISysParamFineEditDialog open(control);
    ASSERT_TRUE(ShowFineEditDialog(open, m_host, C2DPoint(50, 50)));
    EXPECT_TRUE(m_param->IsCaptured());
  }
  EXPECT_FALSE(m_param->IsCaptured());
  m_captures.Clear();
  // The same through the knob: a second double click replaces the dialog.
  Advance(1000);
  ASSERT_NE(OpenByDoubleClick(), nullptr);
  Advance(1000);
  ASSERT_NE(OpenByDoubleClick(), nullptr);
  m_root->RemoveChild(*m_knob);
  delete m_knob; // the knob goes with its dialog
  P::PumpUntilIdle();
  EXPECT_FALSE(m_param->IsCaptured());
}

TEST_F(FineEditDialogs, ThePictureOfTheDialog) {
  CGUISysParamFineEditDialog* dialog = OpenByDoubleClick();
  ASSERT_NE(dialog, nullptr);
  const SPicture picture = PictureOf(dialog->GetHandle());
  SaveToLook("widgets_fine_edit_dialog", picture);
  // Text and frames: a tolerance.
  EXPECT_EQ("", CompareWithPngGolden("widgets/fine_edit_dialog", picture, 48, 40));
}

class StringWidgets : public CLightWidgetTest {
protected:
  void SetUp() override {
    CLightWidgetTest::SetUp();
    m_string.GetInfo().SetName("Title");
    m_string.GetInfo().SetDefaultText("Untitled");
    m_string.SetValue("Mix");
    m_field = new CGUIStringEditableViewer(m_string);
    m_field->SetPosition(C2DPoint(10, 60));
    m_field->GetTextDrawer().SetAutoSize(false, false);
    m_field->SetSize(C2DSize(80, 16));
    m_root->AddChild(*m_field, true);
  }

  CCaptureString m_string;
  CCaptureLog m_captures{m_string};
  CGUIStringEditableViewer* m_field = nullptr;
};

TEST_F(StringWidgets, AClickOpensTheEditorAtThePointAndASecondOneReplacesIt) {
  m_input.Click(Window(), P::POINT{60, 65});
  P::PumpUntilIdle();
  CGUISysStringFineEditDialog* editor = m_field->GetEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->IsCreated());
  EXPECT_EQ(TextOf(editor->GetHandle()), "Title");
  EXPECT_STREQ(editor->GetEditBox().GetText(), "Mix");
  P::POINT screen{60, 65};
  P::ClientToScreen(Window(), &screen);
  P::RECT rect;
  P::GetWindowRect(editor->GetHandle(), &rect);
  EXPECT_EQ(rect.left, screen.x);
  EXPECT_EQ(rect.top, screen.y);
  EXPECT_TRUE(m_string.IsCaptured());

  Advance(1000);
  // Left of the open editor, which covers what lies right of the first click.
  m_input.Click(Window(), P::POINT{15, 62});
  P::PumpUntilIdle();
  ASSERT_NE(m_field->GetEditor(), nullptr);
  P::GetWindowRect(m_field->GetEditor()->GetHandle(), &rect);
  P::POINT second{15, 62};
  P::ClientToScreen(Window(), &second);
  EXPECT_EQ(rect.left, second.x);
  EXPECT_TRUE(m_field->GetEditor()->IsCreated());
}

TEST_F(StringWidgets, TheEditorWritesEveryKeystrokeAndEnterCloses) {
  m_input.Click(Window(), P::POINT{20, 65});
  P::PumpUntilIdle();
  CGUISysStringFineEditDialog* editor = m_field->GetEditor();
  ASSERT_NE(editor, nullptr);
  P::SendMessage(editor->GetEditBox().GetHandle(), P::EM_SETSEL, 0, -1);
  m_input.Type("Bus");
  EXPECT_STREQ(m_string.GetValue(), "Bus");
  m_input.Key(P::VK_RETURN);
  P::PumpUntilIdle();
  EXPECT_FALSE(editor->IsCreated());
  EXPECT_STREQ(m_string.GetValue(), "Bus");
  EXPECT_FALSE(m_string.IsCaptured());
  const std::string log = m_captures.Text();
  EXPECT_EQ(log.substr(0, 7), "capture");
  EXPECT_EQ(log.substr(log.size() - 7), "release");
}

TEST_F(StringWidgets, ARightPressResetsTheStringWithoutAnEditor) {
  m_input.Click(Window(), P::POINT{20, 65}, P::EInputButton::kRight);
  P::PumpUntilIdle();
  EXPECT_STREQ(m_string.GetValue(), "Untitled");
  EXPECT_EQ(m_field->GetEditor(), nullptr);
  EXPECT_EQ(m_captures.Text(), "capture, release");
}

TEST_F(StringWidgets, AViewerShowsTheStringAndFollowsIt) {
  CCaptureString empty;
  CGUIStringViewer viewer(empty);
  EXPECT_STREQ(viewer.GetViewer().GetValue(), "");
  EXPECT_TRUE(viewer.GetTextDrawer().IsTransparent());
  const int width = viewer.GetSize().width;
  empty.SetValue("Spectrum");
  EXPECT_STREQ(viewer.GetViewer().GetValue(), "Spectrum");
  EXPECT_GT(viewer.GetSize().width, width);
}

} // namespace
} // namespace OrrinTest
