// The plug-in's settings dialog under the headless window system: its tabs,
// the rows of each page, the masters, "Learn" and its exclusivity, the "use
// global" switches, the kept tab, "Ok", "Cancel", Escape and the close box,
// and a golden picture of each page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/MemDataObject.h"
#include "core/NumberText.h"
#include "gui/WindowHelpers.h"
#include "plugin/gui/MIDIMessageProxy.h"
#include "plugin/gui/SettingsDialog.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedInput.h"
#include "support/TempDir.h"
#include "support/pictures/Pictures.h"
#include "tests/gui/WidgetTestSupport.h"

namespace OrrinTest {
namespace {

using namespace Orrin::Audio::Plugin;
using namespace Orrin::GUI::Widgets;
using Orrin::Serialization::CMemDataObject;
using Orrin::DataModel::CCaptureText;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::EParamValueCurve;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::DataModel::Objects::kParamTypeContinuous;
using Orrin::DataModel::Objects::kParamTypeInteger;
using Orrin::Audio::Plugin::CMIDICCMessage;
using CParamInfos = Orrin::CoreUtilities::TDynamicCollection<CParamInfo, IConstParamInfo>;

void Fill(CParamInfos& infos, const std::vector<CParamInfo>& values) {
  infos.GetVector().SetCount(int(values.size()), true);
  for (std::size_t i = 0; i < values.size(); ++i)
    infos.GetVector()[int(i)] = values[i];
}

// The caller's side of one showing: descriptions, copies of the settings and
// the values the dialog edits.
class CSettingsDialogTest : public CModalWidgetTest {
protected:
  void SetUp() override {
    CModalWidgetTest::SetUp();
    Fill(m_inputs, {CParamInfo("Gain", -24.0f, kParamTypeContinuous, 24.0f, 0.0f, "dB", ""),
                    CParamInfo("Mode", 0.0f, kParamTypeInteger, 3.0f, 0.0f, "", ""),
                    CParamInfo("Speed", 0.0f, kParamTypeContinuous, 200.0f, 100.0f, "%", "")});
    Fill(m_outputs, {CParamInfo("Level", -96.0f, kParamTypeContinuous, 0.0f, -96.0f, "dB", ""),
                     CParamInfo("Peak", -96.0f, kParamTypeContinuous, 0.0f, -96.0f, "dB", "")});
    ResizeSettings(3, 2);
    for (int i = 0; i < 3; ++i) {
      IMIDICCSetting& setting = *m_inputCC.GetAt(i);
      setting.SetChannel(1 + i);
      setting.SetNumber(10 + i);
      setting.SetMin(m_inputs.GetAt(i)->GetMin());
      setting.SetMax(m_inputs.GetAt(i)->GetMax());
    }
    for (int i = 0; i < 2; ++i) {
      IMIDICCSetting& setting = *m_outputCC.GetAt(i);
      setting.SetChannel(2);
      setting.SetNumber(20 + i);
    }
    m_automation.GetAt(1)->SetEnabled(false);
  }

  void ResizeSettings(int inputs, int outputs) {
    m_inputCC.GetVector().SetCount(inputs, true);
    m_outputCC.GetVector().SetCount(outputs, true);
    m_automation.GetVector().SetCount(outputs, true);
  }

  // The global settings' dialog: a refresh rate, no use-global values.
  std::unique_ptr<CPluginSettingsDialog> MakeGlobal() {
    return std::make_unique<CPluginSettingsDialog>(m_message, m_skin, m_inputs, m_outputs, m_inputCC, m_outputCC,
                                                   m_automation, &m_refreshRate, nullptr, nullptr, nullptr,
                                                   nullptr);
  }
  // A preset's dialog: the four switches, no refresh rate.
  std::unique_ptr<CPluginSettingsDialog> MakePreset() {
    return std::make_unique<CPluginSettingsDialog>(m_message, m_skin, m_inputs, m_outputs, m_inputCC, m_outputCC,
                                                   m_automation, nullptr, &m_useDefaultSkin, &m_useGlobalInput,
                                                   &m_useGlobalOutput, &m_useGlobalAutomation);
  }
  // As the editor opens it: hidden, created over the host, centred, shown.
  void Open(CPluginSettingsDialog& dialog) {
    dialog.SetVisible(false);
    ASSERT_TRUE(dialog.Create(m_host));
    dialog.SetTitle("Spectrel Global Settings");
    CenterWindowOnScreen(dialog);
    dialog.SetVisible(true);
    P::PumpUntilIdle();
  }
  // Types into an edit box as the user does, then moves the focus away
  // (which commits the text).
  void TypeInto(CTextEditBoxBase& box, CWidget& next, const char* text) {
    P::SetFocus(box.GetHandle());
    P::PumpUntilIdle();
    box.SelectAll();
    m_input.Type(text);
    P::SetFocus(next.GetHandle());
    P::PumpUntilIdle();
  }
  void ClickCentre(CWidget& widget) {
    const C2DSize size = widget.GetSize();
    m_input.Click(widget.GetHandle(), P::POINT{size.width / 2, size.height / 2});
  }
  // What an open dialog showed after "Ok" (or a key): whether it stayed
  // open, and then the tab shown, whether the field had the focus and the
  // field's selected text.
  struct SAfterOk {
    bool stayed = false;
    int tab = -1;
    bool focused = false;
    std::string selected;
  };
  // In the dialog's loop: the text typed over the field's whole text, then
  // "Ok" clicked from the first MIDI page (key 0; a refusal is looked for
  // from there, and its page comes back with it) or the key pressed.
  SAfterOk TypeAndOk(CPluginSettingsDialog& dialog, CTextEditBoxBase& field, const char* text, int key) {
    P::SetFocus(field.GetHandle());
    P::PumpUntilIdle();
    field.SelectAll();
    m_input.Type(text);
    if (key) {
      m_input.Key(key);
    } else {
      dialog.GetTabWidget().SetCurrentTab(1);
      P::PumpUntilIdle();
      ClickCentre(dialog.GetOkButton());
    }
    P::PumpUntilIdle();
    SAfterOk after;
    after.stayed = dialog.IsCreated();
    if (!after.stayed)
      return after;
    after.tab = dialog.GetTabWidget().GetCurrentTab();
    after.focused = P::GetFocus() == field.GetHandle();
    const std::string shown = field.GetText();
    const auto selection = P::SendMessage(field.GetHandle(), P::EM_GETSEL, 0, 0);
    const int start = int(selection & 0xFFFF), end = int((selection >> 16) & 0xFFFF);
    after.selected = shown.substr(std::size_t(start), std::size_t(end - start));
    return after;
  }
  // Chooses an item as the user does: opens the list with a click, moves to
  // the item with the arrow keys and ends with Enter.
  void Choose(CGUISysParamDropDownList& list, int index) {
    ClickCentre(list);
    ASSERT_EQ(P::SendMessage(list.GetHandle(), P::CB_GETDROPPEDSTATE, 0, 0), 1);
    for (int at = list.GetSelection(); at != index; at += at < index ? 1 : -1)
      m_input.Key(at < index ? P::VK_DOWN : P::VK_UP);
    m_input.Key(P::VK_RETURN);
  }
  void Receive(int channel, int number, int value = 64) {
    m_message.SetChannel(channel);
    m_message.SetNumber(number);
    m_message.SetValue(value);
    P::PumpUntilIdle();
  }

  CParamInfos m_inputs;
  CParamInfos m_outputs;
  CMIDICCSettings m_inputCC;
  CMIDICCSettings m_outputCC;
  CAutomationSettings m_automation;
  CMIDICCMessage m_message;
  CCaptureText m_skin{"/no/such/skin.xml"};
  CDoubleValue m_refreshRate{50.0};
  CBoolValue m_useDefaultSkin{false};
  CBoolValue m_useGlobalInput{false};
  CBoolValue m_useGlobalOutput{false};
  CBoolValue m_useGlobalAutomation{false};
  P::CScriptedInput m_input;
};

// --- Tabs ---

TEST_F(CSettingsDialogTest, TheTabsFollowTheMappingsGiven) {
  struct SCase {
    int inputs;
    int outputs;
    int tabs;
  };
  for (const SCase& c : {SCase{3, 2, 4}, SCase{0, 2, 3}, SCase{3, 0, 2}, SCase{0, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << c.inputs << " inputs, " << c.outputs << " outputs");
    ResizeSettings(c.inputs, c.outputs);
    auto dialog = MakeGlobal();
    Open(*dialog);
    CTabWidget& tabs = dialog->GetTabWidget();
    ASSERT_EQ(tabs.GetTabCount(), c.tabs);
    std::vector<ICreatableWidget*> expected{&dialog->GetGeneralPane()};
    if (c.inputs > 0)
      expected.push_back(&dialog->GetMIDIInputPane());
    if (c.outputs > 0) {
      expected.push_back(&dialog->GetMIDIOutputPane());
      expected.push_back(&dialog->GetAutomationPane());
    }
    for (int i = 0; i < c.tabs; ++i)
      EXPECT_EQ(tabs.GetPage(i), expected[std::size_t(i)]);
    // Only the page shown is built.
    EXPECT_TRUE(dialog->GetGeneralPane().IsBuilt());
    EXPECT_FALSE(dialog->GetMIDIInputPane().IsBuilt());
    EXPECT_EQ(tabs.GetSize(), C2DSize(CPluginSettingsDialog::kTabsWidth, CPluginSettingsDialog::kTabsHeight));
    dialog->OnCancel();
  }
}

TEST_F(CSettingsDialogTest, OnlyOkAccepts) {
  struct SCase {
    const char* how;
    std::function<void(CPluginSettingsDialog&, P::HWND)> close;
    bool accepted;
  };
  const std::vector<SCase> cases{
      {"Ok", [this](CPluginSettingsDialog& d, P::HWND) { ClickCentre(d.GetOkButton()); }, true},
      {"Cancel", [this](CPluginSettingsDialog& d, P::HWND) { ClickCentre(d.GetCancelButton()); }, false},
      {"Escape",
       [this](CPluginSettingsDialog& d, P::HWND) {
         P::SetFocus(d.GetOkButton().GetHandle());
         m_input.Key(P::VK_ESCAPE);
       },
       false},
      {"close box", [](CPluginSettingsDialog&, P::HWND window) { P::SendMessage(window, P::WM_CLOSE, 0, 0); }, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.how);
    auto dialog = MakeGlobal();
    Open(*dialog);
    CPluginSettingsDialog* d = dialog.get();
    m_provider.InModalLoop([d, &c](P::HWND window) { c.close(*d, window); });
    EXPECT_EQ(dialog->ShowModal(), c.accepted);
    EXPECT_FALSE(dialog->IsCreated());
    EXPECT_TRUE(m_provider.ScriptUsed());
  }
}

// As in any dialog: Enter presses "Ok" wherever the focus is, but on "Cancel"
// (a button with the focus is the one Enter presses), and in an edit box it
// first enters the typed value; Escape is "Cancel". An open drop-down list
// takes both keys itself.
TEST_F(CSettingsDialogTest, EnterPressesOkAndEscapeCancelsFromEveryControl) {
  struct SCase {
    const char* where;
    int tab;
    // The control that gets the focus.
    std::function<IWidget*(CPluginSettingsDialog&)> focus;
    int key;
    bool accepted;
  };
  const auto none = [](CPluginSettingsDialog&) -> IWidget* { return nullptr; };
  const auto refreshRate = [](CPluginSettingsDialog& d) -> CWidget* {
    return d.GetGeneralPane().GetRefreshRateEditBox();
  };
  const auto channel = [](CPluginSettingsDialog& d) -> CWidget* { return d.GetMIDIInputPane().GetRow(0).channelBox; };
  const auto response = [](CPluginSettingsDialog& d) -> CWidget* {
    return d.GetMIDIInputPane().GetRow(0).responseList;
  };
  const auto learn = [](CPluginSettingsDialog& d) -> CWidget* { return d.GetMIDIInputPane().GetRow(0).learnButton; };
  const auto min = [](CPluginSettingsDialog& d) -> IWidget* {
    return d.GetMIDIInputPane().GetRow(0).minText->GetHostWidget();
  };
  const auto ok = [](CPluginSettingsDialog& d) -> CWidget* { return &d.GetOkButton(); };
  const auto cancel = [](CPluginSettingsDialog& d) -> CWidget* { return &d.GetCancelButton(); };
  const std::vector<SCase> cases{
      {"the window", 0, none, P::VK_RETURN, true},     {"the window", 0, none, P::VK_ESCAPE, false},
      {"an edit box", 0, refreshRate, P::VK_RETURN, true}, {"an edit box", 0, refreshRate, P::VK_ESCAPE, false},
      {"a row's edit box", 1, channel, P::VK_RETURN, true}, {"a row's edit box", 1, channel, P::VK_ESCAPE, false},
      {"a drop-down list", 1, response, P::VK_RETURN, true}, {"a drop-down list", 1, response, P::VK_ESCAPE, false},
      {"a push-like check box", 1, learn, P::VK_RETURN, true}, {"a row's Min", 1, min, P::VK_RETURN, true},
      {"a row's Min", 1, min, P::VK_ESCAPE, false},    {"Ok", 0, ok, P::VK_RETURN, true},
      {"Cancel", 0, cancel, P::VK_RETURN, false},      {"Ok", 0, ok, P::VK_ESCAPE, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.where) + (c.key == P::VK_RETURN ? ", Enter" : ", Escape"));
    auto dialog = MakeGlobal();
    Open(*dialog);
    CPluginSettingsDialog* d = dialog.get();
    m_provider.InModalLoop([this, d, &c](P::HWND window) {
      d->GetTabWidget().SetCurrentTab(c.tab);
      P::PumpUntilIdle();
      IWidget* control = c.focus(*d);
      P::SetFocus(control ? control->GetHandle() : window);
      P::PumpUntilIdle();
      m_input.Key(c.key);
    });
    EXPECT_EQ(dialog->ShowModal(), c.accepted);
    EXPECT_FALSE(dialog->IsCreated());
  }
}

// Tab and Shift+Tab reach every control of every page, in reading order: the
// tab strip, the page's controls row by row, "Ok" and "Cancel", around; the
// arrow keys move along the tab strip, and Tab goes on into the page shown.
TEST_F(CSettingsDialogTest, TabAndShiftTabVisitEveryControlOfEachPageInReadingOrder) {
  using TControls = std::vector<IWidget*>;
  const auto midiPage = [](CMIDICCSettingsPane& pane, bool preset) {
    TControls controls;
    if (preset)
      controls.push_back(pane.GetUseGlobalCheckBox());
    controls.insert(controls.end(),
                    {pane.GetChannelMasterBox(), pane.GetEnableMasterBox(), pane.GetResponseMasterList()});
    for (int i = 0; i < pane.GetRowCount(); ++i) {
      const CMIDICCSettingsPane::SRow& row = pane.GetRow(i);
      controls.insert(controls.end(), {row.channelBox, row.numberBox, row.enableBox, row.learnButton, row.responseList,
                                       row.minText->GetHostWidget(), row.maxText->GetHostWidget()});
    }
    return controls;
  };
  struct SCase {
    const char* page;
    bool preset;
    int tab;
    std::function<TControls(CPluginSettingsDialog&)> controls;
  };
  const std::vector<SCase> cases{
      {"General, global settings", false, 0,
       [](CPluginSettingsDialog& d) -> TControls {
         CGeneralSettingsPane& pane = d.GetGeneralPane();
         return {pane.GetSkinPathEditBox(), pane.GetBrowseButton(), pane.GetRefreshRateEditBox()};
       }},
      {"General, a preset's settings", true, 0,
       [](CPluginSettingsDialog& d) -> TControls {
         CGeneralSettingsPane& pane = d.GetGeneralPane();
         return {pane.GetUseGlobalCheckBox(), pane.GetSkinPathEditBox(), pane.GetBrowseButton()};
       }},
      {"MIDI Input", false, 1, [&](CPluginSettingsDialog& d) { return midiPage(d.GetMIDIInputPane(), false); }},
      {"MIDI Output, a preset's settings", true, 2,
       [&](CPluginSettingsDialog& d) { return midiPage(d.GetMIDIOutputPane(), true); }},
      {"Automation Output", false, 3,
       [](CPluginSettingsDialog& d) {
         CAutomationSettingsPane& pane = d.GetAutomationPane();
         TControls controls{pane.GetMasterCheckBox()};
         for (int i = 0; i < pane.GetRowCount(); ++i)
           controls.push_back(pane.GetRowCheckBox(i));
         return controls;
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.page);
    auto dialog = c.preset ? MakePreset() : MakeGlobal();
    Open(*dialog);
    CTabWidget& tabs = dialog->GetTabWidget();
    // To the page with the arrow keys on the tab strip.
    P::SetFocus(tabs.GetHandle());
    P::PumpUntilIdle();
    for (int i = 0; i < c.tab; ++i)
      m_input.Key(P::VK_RIGHT);
    ASSERT_EQ(tabs.GetCurrentTab(), c.tab);
    std::vector<P::HWND> expected{tabs.GetHandle()};
    for (IWidget* control : c.controls(*dialog)) {
      ASSERT_NE(control, nullptr);
      expected.push_back(control->GetHandle());
    }
    expected.push_back(dialog->GetOkButton().GetHandle());
    expected.push_back(dialog->GetCancelButton().GetHandle());
    for (const bool backwards : {false, true}) {
      SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
      P::SetFocus(tabs.GetHandle());
      P::PumpUntilIdle();
      std::vector<P::HWND> visited{P::GetFocus()};
      if (backwards)
        m_input.KeyDown(P::VK_SHIFT);
      for (std::size_t i = 0; i < expected.size(); ++i) {
        m_input.Key(P::VK_TAB);
        visited.push_back(P::GetFocus());
      }
      if (backwards)
        m_input.KeyUp(P::VK_SHIFT);
      std::vector<P::HWND> order = expected;
      order.push_back(tabs.GetHandle());
      if (backwards)
        std::reverse(order.begin() + 1, order.end() - 1);
      EXPECT_EQ(visited, order);
    }
    // Back along the tab strip to the first page.
    P::SetFocus(tabs.GetHandle());
    P::PumpUntilIdle();
    for (int i = 0; i < c.tab; ++i)
      m_input.Key(P::VK_LEFT);
    EXPECT_EQ(tabs.GetCurrentTab(), 0);
    dialog->OnCancel();
  }
}

// A field reached by Tab has its text selected, as in every dialog: what is
// typed replaces it ("6" into a rate of "50" is 6, "12" into a controller
// number of "10" is 12).
TEST_F(CSettingsDialogTest, TabIntoAFieldSelectsItsTextSoTypingReplacesIt) {
  struct SCase {
    const char* field;
    int tab;
    std::function<IWidget*(CPluginSettingsDialog&)> from;
    std::function<CTextEditBoxBase*(CPluginSettingsDialog&)> box;
    const char* typed;
    std::function<double()> value;
    double expected;
  };
  const std::vector<SCase> cases{
      {"the refresh rate", 0,
       [](CPluginSettingsDialog& d) -> IWidget* { return d.GetGeneralPane().GetBrowseButton(); },
       [](CPluginSettingsDialog& d) -> CTextEditBoxBase* {
         return d.GetGeneralPane().GetRefreshRateEditBox();
       },
       "6", [this] { return m_refreshRate.GetValue(); }, 6.0},
      {"a controller number", 1,
       [](CPluginSettingsDialog& d) -> IWidget* { return d.GetMIDIInputPane().GetRow(0).channelBox; },
       [](CPluginSettingsDialog& d) -> CTextEditBoxBase* { return d.GetMIDIInputPane().GetRow(0).numberBox; },
       "12", [this] { return double(m_inputCC.GetAt(0)->GetNumber()); }, 12.0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.field);
    auto dialog = MakeGlobal();
    Open(*dialog);
    dialog->GetTabWidget().SetCurrentTab(c.tab);
    P::PumpUntilIdle();
    P::SetFocus(c.from(*dialog)->GetHandle());
    P::PumpUntilIdle();
    m_input.Key(P::VK_TAB);
    CTextEditBoxBase* box = c.box(*dialog);
    ASSERT_EQ(P::GetFocus(), box->GetHandle());
    m_input.Type(c.typed);
    EXPECT_STREQ(box->GetText(), c.typed);
    // Tab on enters it.
    m_input.Key(P::VK_TAB);
    EXPECT_EQ(c.value(), c.expected);
    dialog->OnCancel();
  }
}

// The default frame follows the focus: while a push button has the focus it
// is the one framed (Enter presses it), otherwise "Ok" is; never two at once.
TEST_F(CSettingsDialogTest, TheButtonWithTheFocusOrElseOkIsFramedAsTheDefault) {
  auto dialog = MakeGlobal();
  Open(*dialog);
  CGeneralSettingsPane& pane = dialog->GetGeneralPane();
  CButton* const buttons[] = {pane.GetBrowseButton(), &dialog->GetOkButton(), &dialog->GetCancelButton()};
  const auto framed = [](CButton& button) {
    const std::uint32_t highlight = P::GetSysColor(P::kColorHighlight);
    const std::uint32_t corner = PictureOf(button.GetHandle()).At(0, 0) & 0xFFFFFF;
    return corner == ((highlight & 0xFF) << 16 | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF));
  };
  struct SCase {
    const char* focus;
    IWidget* control;
    CButton* framed;
  };
  const std::vector<SCase> cases{
      {"Browse", pane.GetBrowseButton(), pane.GetBrowseButton()},
      {"Cancel", &dialog->GetCancelButton(), &dialog->GetCancelButton()},
      {"the refresh rate", pane.GetRefreshRateEditBox(), &dialog->GetOkButton()},
      {"Browse again", pane.GetBrowseButton(), pane.GetBrowseButton()},
      {"the skin path", pane.GetSkinPathEditBox(), &dialog->GetOkButton()},
      {"Ok", &dialog->GetOkButton(), &dialog->GetOkButton()},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.focus);
    P::SetFocus(c.control->GetHandle());
    P::PumpUntilIdle();
    for (CButton* button : buttons)
      EXPECT_EQ(framed(*button), button == c.framed) << button->GetText();
  }
  P::SetFocus(pane.GetBrowseButton()->GetHandle());
  SaveToLook("settings_focus_on_browse", PictureOf(dialog->GetContent().GetHandle()));
  dialog->OnCancel();
}

// The dialog opens with the focus shown: on the tab strip, its first control
// (the arrow keys change the page from there), also when its showing is
// still on its way as the modal loop starts (as the editor opens it).
TEST_F(CSettingsDialogTest, TheDialogOpensWithTheFocusOnTheTabs) {
  auto dialog = MakeGlobal();
  dialog->SetVisible(false);
  ASSERT_TRUE(dialog->Create(m_host));
  dialog->SetVisible(true);
  CPluginSettingsDialog* d = dialog.get();
  bool onTabs = false;
  int page = -1;
  m_provider.InModalLoop([&](P::HWND) {
    onTabs = P::GetFocus() == d->GetTabWidget().GetHandle();
    SaveToLook("settings_opened", PictureOf(d->GetContent().GetHandle()));
    m_input.Key(P::VK_RIGHT);
    page = d->GetTabWidget().GetCurrentTab();
    m_input.Key(P::VK_ESCAPE);
  });
  EXPECT_FALSE(dialog->ShowModal());
  EXPECT_TRUE(onTabs);
  EXPECT_EQ(page, 1);
}

// Enter in an edit box enters the typed value before "Ok" takes the settings.
TEST_F(CSettingsDialogTest, EnterInAnEditBoxKeepsTheTypedValue) {
  auto dialog = MakeGlobal();
  Open(*dialog);
  CPluginSettingsDialog* d = dialog.get();
  m_provider.InModalLoop([this, d](P::HWND) {
    CGUISysParamTextEditBox* box = d->GetGeneralPane().GetRefreshRateEditBox();
    P::SetFocus(box->GetHandle());
    P::PumpUntilIdle();
    box->SelectAll();
    m_input.Type("25\n");
  });
  EXPECT_TRUE(dialog->ShowModal());
  EXPECT_EQ(m_refreshRate.GetValue(), 25.0);
}

// A refresh rate that is no rate from 1 to 500 Hz, typed and then "Ok" clicked
// (or Enter pressed in the field): an error box over the dialog says what the
// rate takes, the dialog stays with the field's text selected, and the stored
// rate is unchanged; the rate mended, "Ok" takes it.
TEST_F(CSettingsDialogTest, ARefreshRateOutsideItsRangeIsRefusedWithAWord) {
  struct SCase {
    const char* typed;
    int key; // 0: "Ok" clicked
  };
  for (const SCase& c : {SCase{"abc50", 0}, SCase{"0", 0}, SCase{"1000", 0}, SCase{"0.5", 0}, SCase{"50 kHz", 0},
                         SCase{"1000", P::VK_RETURN}}) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"" + (c.key ? ", Enter" : ", Ok"));
    m_refreshRate.SetValue(50.0);
    m_provider.Clear();
    auto dialog = MakeGlobal();
    Open(*dialog);
    CPluginSettingsDialog* d = dialog.get();
    SAfterOk after;
    m_provider.InModalLoop([&](P::HWND) {
      after = TypeAndOk(*d, *d->GetGeneralPane().GetRefreshRateEditBox(), c.typed, c.key);
      if (!after.stayed)
        return;
      EXPECT_DOUBLE_EQ(m_refreshRate.GetValue(), 50.0);
      // Mended over the selection: taken.
      m_input.Type("60");
      ClickCentre(d->GetOkButton());
    });
    EXPECT_TRUE(dialog->ShowModal());
    EXPECT_TRUE(after.stayed);
    EXPECT_EQ(after.tab, 0);
    EXPECT_TRUE(after.focused);
    EXPECT_EQ(after.selected, c.typed);
    ASSERT_EQ(m_provider.MessageBoxes().size(), 1u);
    const P::SMessageBoxRequest box = m_provider.MessageBoxes()[0];
    EXPECT_EQ(box.text, std::string("The output data refresh rate takes 1 to 500 Hz, not \"\u2068") + c.typed +
                            "\u2069\".");
    EXPECT_EQ(box.caption, CPluginSettingsDialog::kRefusalCaption);
    EXPECT_NE(box.owner, nullptr);
    EXPECT_DOUBLE_EQ(m_refreshRate.GetValue(), 60.0);
  }
}

// The stored rate is shown as it is, and "Ok" leaves it as it is, even where
// its text is shorter than the number.
TEST_F(CSettingsDialogTest, TheStoredRateIsShownAsItIsAndOkKeepsIt) {
  for (const double stored : {2.5, 1.0, 500.0, 33.333333333333336, 123.456}) {
    SCOPED_TRACE(stored);
    m_refreshRate.SetValue(stored);
    auto dialog = MakeGlobal();
    Open(*dialog);
    CPluginSettingsDialog* d = dialog.get();
    std::string shown;
    m_provider.InModalLoop([&](P::HWND) {
      CGUISysParamTextEditBox* box = d->GetGeneralPane().GetRefreshRateEditBox();
      shown = box->GetText();
      // Through the field, as a user on the way to "Ok".
      P::SetFocus(box->GetHandle());
      P::PumpUntilIdle();
      ClickCentre(d->GetOkButton());
    });
    EXPECT_TRUE(dialog->ShowModal());
    EXPECT_EQ(m_refreshRate.GetValue(), stored);
    double read = 0.0;
    ASSERT_TRUE(Orrin::Core::ParseNumber(shown.c_str(), read)) << shown;
    EXPECT_NEAR(read, stored, stored * 1e-5) << shown;
  }
}

// The refresh rate field shows a typical entry and the largest rate with its
// decimals whole, as typed (the caret at the end) and as shown at opening:
// its first character is not scrolled out of sight.
TEST_F(CSettingsDialogTest, TheRefreshRateFieldShowsItsTextWhole) {
  auto dialog = MakeGlobal();
  Open(*dialog);
  CGUISysParamTextEditBox& box = *dialog->GetGeneralPane().GetRefreshRateEditBox();
  for (const char* text : {"abc50", "500.0", "2.5", "33.3333", "123.45"}) {
    SCOPED_TRACE(text);
    P::SetFocus(box.GetHandle());
    P::PumpUntilIdle();
    box.SelectAll();
    m_input.Type(text);
    ASSERT_STREQ(box.GetText(), text);
    const std::size_t last = std::strlen(text) - 1;
    const P::LPARAM first = P::SendMessage(box.GetHandle(), P::EM_POSFROMCHAR, 0, 0);
    const P::LPARAM end = P::SendMessage(box.GetHandle(), P::EM_POSFROMCHAR, last, 0);
    EXPECT_GE(P::GET_X_LPARAM(first), 0);
    EXPECT_GT(P::GET_X_LPARAM(end), P::GET_X_LPARAM(first));
    EXPECT_LT(P::GET_X_LPARAM(end), box.GetSize().width);
  }
  dialog->OnCancel();
}

// An open drop-down list takes Enter and Escape for itself: the dialog stays.
TEST_F(CSettingsDialogTest, AnOpenDropDownListTakesEnterAndEscape) {
  auto dialog = MakeGlobal();
  Open(*dialog);
  dialog->GetTabWidget().SetCurrentTab(1);
  P::PumpUntilIdle();
  CGUISysParamDropDownList& list = *dialog->GetMIDIInputPane().GetRow(0).responseList;
  for (const int key : {P::VK_ESCAPE, P::VK_RETURN}) {
    ClickCentre(list);
    ASSERT_EQ(P::SendMessage(list.GetHandle(), P::CB_GETDROPPEDSTATE, 0, 0), 1);
    m_input.Key(key);
    P::PumpUntilIdle();
    EXPECT_EQ(P::SendMessage(list.GetHandle(), P::CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_TRUE(dialog->IsCreated()) << key;
  }
  dialog->OnCancel();
}

// The dialog is of a fixed size (its pages do not follow a resize), and at
// that size everything on every page shows: no part of a table lies beyond
// the page's right edge, even with the analyser's longest names and units.
TEST_F(CSettingsDialogTest, EveryPageFitsTheDialogsFixedSize) {
  // Thirteen rows, as many as the analyser has: a page taller than the view
  // shows its vertical scroll bar, which takes its width from the view.
  const std::vector<CParamInfo> longest{
      CParamInfo("Abs Threshold", -120.0f, kParamTypeContinuous, 0.0f, -120.0f, "dB", ""),
      CParamInfo("Slope", -10.0f, kParamTypeContinuous, 10.0f, 0.0f, "dB/oct", ""),
      CParamInfo("Reset Average", 0.0f, kParamTypeContinuous, 5000.0f, 300.0f, "ms", ""),
      CParamInfo("Peak Reset", 0.0f, kParamTypeContinuous, 60.0f, 0.0f, "dB/s", "")};
  std::vector<CParamInfo> rows;
  for (int i = 0; i < 13; ++i)
    rows.push_back(longest[std::size_t(i) % longest.size()]);
  Fill(m_inputs, rows);
  Fill(m_outputs, rows);
  ResizeSettings(13, 13);
  for (int i = 0; i < 13; ++i) {
    m_inputCC.GetAt(i)->SetMin(m_inputs.GetAt(i)->GetMin());
    m_inputCC.GetAt(i)->SetMax(m_inputs.GetAt(i)->GetMax());
  }
  for (const bool preset : {false, true}) {
    SCOPED_TRACE(preset ? "preset" : "global");
    auto dialog = preset ? MakePreset() : MakeGlobal();
    Open(*dialog);
    const P::HWND window = dialog->GetHandle();
    EXPECT_EQ(P::GetWindowLong(window, P::GWL_STYLE) & (P::WS_THICKFRAME | P::WS_MAXIMIZEBOX), 0);
    // The window's client area holds the content whole.
    P::RECT client{};
    P::GetClientRect(window, &client);
    const C2DSize content = dialog->GetContent().GetSize();
    EXPECT_GE(client.right, content.width);
    EXPECT_GE(client.bottom, content.height);
    for (int tab = 0; tab < dialog->GetTabWidget().GetTabCount(); ++tab) {
      SCOPED_TRACE(tab);
      dialog->GetTabWidget().SetCurrentTab(tab);
      P::PumpUntilIdle();
      CSettingsPane* const panes[] = {&dialog->GetGeneralPane(), &dialog->GetMIDIInputPane(),
                                      &dialog->GetMIDIOutputPane(), &dialog->GetAutomationPane()};
      CSettingsPane* pane = panes[tab];
      P::RECT view{};
      P::GetClientRect(pane->GetHandle(), &view);
      EXPECT_LE(pane->GetContentAdapter().GetSize().width, view.right);
    }
    dialog->OnCancel();
  }
}

TEST_F(CSettingsDialogTest, CancellingAfterVisitingEveryPageChangesNoSetting) {
  const CMIDICCSettings inputBefore(m_inputCC);
  const CMIDICCSettings outputBefore(m_outputCC);
  auto dialog = MakePreset();
  Open(*dialog);
  for (int tab = 0; tab < 4; ++tab) {
    dialog->GetTabWidget().SetCurrentTab(tab);
    P::PumpUntilIdle();
  }
  EXPECT_TRUE(dialog->GetAutomationPane().IsBuilt());
  m_provider.InModalLoop([this](P::HWND) {
    P::SetFocus(nullptr);
    m_input.Key(P::VK_ESCAPE);
  });
  P::SetFocus(dialog->GetCancelButton().GetHandle());
  EXPECT_FALSE(dialog->ShowModal());
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(CMIDICCSetting(*inputBefore.GetAt(i)) == *m_inputCC.GetAt(i)) << i;
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(CMIDICCSetting(*outputBefore.GetAt(i)) == *m_outputCC.GetAt(i)) << i;
  EXPECT_TRUE(m_automation.GetAt(0)->IsEnabled());
  EXPECT_FALSE(m_automation.GetAt(1)->IsEnabled());
  EXPECT_STREQ(m_skin.GetValue(), "/no/such/skin.xml");
}

TEST_F(CSettingsDialogTest, TheSelectedTabIsKeptForTheNextShowing) {
  CMemDataObject kept;
  {
    auto dialog = MakeGlobal();
    Open(*dialog);
    EXPECT_FALSE(dialog->DeSerialize(kept)); // nothing kept yet: the first tab stays
    EXPECT_EQ(dialog->GetTabWidget().GetCurrentTab(), 0);
    dialog->GetTabWidget().SetCurrentTab(2);
    m_provider.InModalLoop([this, &dialog](P::HWND) { ClickCentre(dialog->GetOkButton()); });
    EXPECT_TRUE(dialog->ShowModal());
    kept.Clear();
    EXPECT_TRUE(dialog->Serialize(kept));
  }
  int version = -1, tab = -1;
  EXPECT_TRUE(kept.ReadInt("v", version));
  EXPECT_TRUE(kept.ReadInt("tab", tab));
  EXPECT_EQ(version, 0);
  EXPECT_EQ(tab, 2);
  {
    auto dialog = MakeGlobal();
    Open(*dialog);
    EXPECT_TRUE(dialog->DeSerialize(kept));
    P::PumpUntilIdle();
    EXPECT_EQ(dialog->GetTabWidget().GetCurrentTab(), 2);
    EXPECT_TRUE(dialog->GetMIDIOutputPane().IsBuilt());
    EXPECT_TRUE(dialog->GetMIDIOutputPane().IsVisible());
    EXPECT_FALSE(dialog->GetGeneralPane().IsVisible());
    dialog->OnCancel();
  }
  // Fewer tabs this time: the kept one does not exist and the first stays.
  ResizeSettings(3, 0);
  {
    auto dialog = MakeGlobal();
    Open(*dialog);
    EXPECT_TRUE(dialog->DeSerialize(kept));
    EXPECT_EQ(dialog->GetTabWidget().GetCurrentTab(), 0);
    dialog->OnCancel();
  }
}

// --- The MIDI pages ---

class CMIDIPaneTest : public CSettingsDialogTest {
protected:
  // The dialog with the MIDI input (or output) page shown.
  CMIDICCSettingsPane& ShowMIDIPage(CPluginSettingsDialog& dialog, bool output) {
    Open(dialog);
    dialog.GetTabWidget().SetCurrentTab(output ? 2 : 1);
    P::PumpUntilIdle();
    CMIDICCSettingsPane& pane = output ? dialog.GetMIDIOutputPane() : dialog.GetMIDIInputPane();
    EXPECT_TRUE(pane.IsBuilt());
    return pane;
  }
  // Twenty-four input parameters, more rows than the page shows.
  void UseManyInputs() {
    std::vector<CParamInfo> many;
    for (int i = 0; i < 24; ++i)
      many.emplace_back(("Band " + std::to_string(i + 1)).c_str(), 0.0f, kParamTypeContinuous, 1.0f, 0.5f, "", "");
    Fill(m_inputs, many);
    ResizeSettings(24, 2);
  }
  static bool Has(const std::vector<const char*>& texts, const std::string& text) {
    for (const char* t : texts)
      if (t && text == t)
        return true;
    return false;
  }
};

TEST_F(CMIDIPaneTest, OneRowPerParameterUpToTheSmallerCount) {
  struct SCase {
    int settings;
    int rows;
  };
  for (const SCase& c : {SCase{3, 3}, SCase{2, 2}, SCase{5, 3}}) {
    SCOPED_TRACE(c.settings);
    ResizeSettings(c.settings, 2);
    auto dialog = MakeGlobal();
    CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
    EXPECT_EQ(pane.GetRowCount(), c.rows);
    const auto labels = pane.GetLabelTexts();
    EXPECT_TRUE(Has(labels, "Gain"));
    EXPECT_EQ(Has(labels, "Speed"), c.rows == 3);
    EXPECT_TRUE(Has(labels, "All Parameters "));
    EXPECT_TRUE(Has(labels, "(0-16)"));
    EXPECT_FALSE(Has(labels, "Use global setting"));
    dialog->OnCancel();
  }
}

TEST_F(CMIDIPaneTest, ManyRowsScrollTwentyPixelsALine) {
  UseManyInputs();
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  EXPECT_EQ(pane.GetRowCount(), 24);
  EXPECT_GT(pane.GetContentAdapter().GetSize().height, CPluginSettingsDialog::kPageHeight);
  EXPECT_TRUE(pane.HasVerticalScrollBar());
  pane.ScrollVertically(2);
  P::PumpUntilIdle();
  EXPECT_EQ(pane.GetScrollPosition(true), 40);
  const SPicture picture = PictureOf(dialog->GetContent().GetHandle());
  SaveToLook("settings_midi_input_scrolled", picture);
  dialog->OnCancel();
}

TEST_F(CMIDIPaneTest, RowsShowTheirMappingAndMinAndMaxWithTheParametersUnit) {
  m_inputCC.GetAt(1)->SetCurve(EParamValueCurve(2));
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  const CMIDICCSettingsPane::SRow& gain = pane.GetRow(0);
  EXPECT_STREQ(gain.channelBox->GetText(), "1");
  EXPECT_STREQ(gain.numberBox->GetText(), "10");
  EXPECT_FALSE(gain.enableBox->IsChecked());
  EXPECT_EQ(gain.responseList->GetSelection(), 6);
  EXPECT_EQ(gain.responseList->GetCount(), 13);
  EXPECT_STREQ(gain.minText->GetTextViewer().GetValue(), "-24.00 dB");
  EXPECT_STREQ(gain.maxText->GetTextViewer().GetValue(), "24.00 dB");
  EXPECT_EQ(pane.GetRow(1).responseList->GetSelection(), 2);
  // No unit: no trailing blank.
  EXPECT_STREQ(pane.GetRow(1).maxText->GetTextViewer().GetValue(), "3");
  dialog->OnCancel();
}

TEST_F(CMIDIPaneTest, ControlsEditTheirRecords) {
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  const CMIDICCSettingsPane::SRow& row = pane.GetRow(2);
  TypeInto(*row.channelBox, *row.numberBox, "0");
  EXPECT_EQ(m_inputCC.GetAt(2)->GetChannel(), 0); // any channel on the input page
  TypeInto(*row.numberBox, *row.channelBox, "100");
  EXPECT_EQ(m_inputCC.GetAt(2)->GetNumber(), 100);
  ClickCentre(*row.enableBox);
  EXPECT_TRUE(m_inputCC.GetAt(2)->IsEnabled());
  Choose(*row.responseList, 8);
  EXPECT_EQ(int(m_inputCC.GetAt(2)->GetCurve()), 8);
  // Min dragged up by half its pixel range: half the parameter's range.
  const C2DPoint at = row.minText->GetPositionInWindow();
  const P::HWND window = row.minText->GetHostWidget()->GetHandle();
  m_input.Drag(window, P::POINT{at.x + 30, at.y + 5}, P::POINT{at.x + 30, at.y + 5 - 50});
  EXPECT_NEAR(m_inputCC.GetAt(2)->GetMin(), 100.0f, 1.0f);
  // Other rows untouched.
  EXPECT_EQ(m_inputCC.GetAt(1)->GetChannel(), 2);
  dialog->OnCancel();
}

// Whether the window shows a dotted focus frame: dark pixels along its top
// row, where nothing else is drawn.
bool ShowsFocusFrame(P::HWND window) {
  const SPicture picture = PictureOf(window);
  int dark = 0;
  for (int x = 0; x < picture.width; ++x) {
    const std::uint32_t pixel = picture.At(x, 0);
    if (((pixel >> 16) & 0xFF) < 128 && ((pixel >> 8) & 0xFF) < 128 && (pixel & 0xFF) < 128)
      ++dark;
  }
  return picture.width > 0 && dark >= picture.width / 4;
}

// Min and Max are reached by Tab after the row's response list, one after the
// other, each in a window of its own with a dotted frame while it has the
// focus; there they take the keys of a value: Up and Down one step of a
// hundredth of the range, Page Up and Page Down five, Home and End the
// range's ends. The mouse still drags them (ControlsEditTheirRecords).
TEST_F(CMIDIPaneTest, MinAndMaxAreReachedByTabAndTakeTheKeysOfAValue) {
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  const CMIDICCSettingsPane::SRow& row = pane.GetRow(0); // "Gain", -24 to 24 dB
  IMIDICCSetting& setting = *m_inputCC.GetAt(0);
  struct SKey {
    int key;
    float steps; // from the range's low end, in hundredths of the range
  };
  struct SCase {
    const char* name;
    CGUIParamTextControl* text;
    std::function<float()> value;
    std::vector<SKey> keys;
  };
  const std::vector<SCase> cases{
      {"Min",
       row.minText,
       [&] { return setting.GetMin(); },
       {{P::VK_HOME, 0}, {P::VK_UP, 1}, {P::VK_PRIOR, 6}, {P::VK_NEXT, 1}, {P::VK_DOWN, 0}, {P::VK_END, 100},
        {P::VK_HOME, 0}}},
      {"Max",
       row.maxText,
       [&] { return setting.GetMax(); },
       {{P::VK_END, 100}, {P::VK_DOWN, 99}, {P::VK_NEXT, 94}, {P::VK_PRIOR, 99}, {P::VK_UP, 100}, {P::VK_HOME, 0},
        {P::VK_END, 100}}},
  };
  P::SetFocus(row.responseList->GetHandle());
  P::PumpUntilIdle();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_input.Key(P::VK_TAB);
    IWidget* window = c.text->GetHostWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window, &pane.GetContentAdapter());
    EXPECT_EQ(P::GetFocus(), window->GetHandle());
    EXPECT_TRUE(c.text->HasFocus());
    EXPECT_TRUE(ShowsFocusFrame(window->GetHandle()));
    SaveToLook(std::string("settings_midi_focus_on_") + c.name, PictureOf(dialog->GetContent().GetHandle()));
    for (const SKey& key : c.keys) {
      SCOPED_TRACE(key.key);
      m_input.Key(key.key);
      EXPECT_NEAR(c.value(), -24.0f + 48.0f * key.steps / 100.0f, 0.01f);
    }
  }
  // On to the next row: the frame goes with the focus.
  m_input.Key(P::VK_TAB);
  EXPECT_EQ(P::GetFocus(), pane.GetRow(1).channelBox->GetHandle());
  EXPECT_FALSE(row.maxText->HasFocus());
  EXPECT_FALSE(ShowsFocusFrame(row.maxText->GetHostWidget()->GetHandle()));
  // A click gives the focus (and the frame) as Tab does.
  IWidget& minWindow = *row.minText->GetHostWidget();
  m_input.Click(minWindow.GetHandle(), P::POINT{minWindow.GetSize().width / 2, minWindow.GetSize().height / 2});
  EXPECT_TRUE(row.minText->HasFocus());
  EXPECT_TRUE(ShowsFocusFrame(row.minText->GetHostWidget()->GetHandle()));
  dialog->OnCancel();
}

// The pointer over a row's Min or Max shows the drag cursor and takes no
// keys: the field being typed in keeps them (its digits, Tab on from there),
// and so does a Min that Tab reached; neither value moves.
TEST_F(CMIDIPaneTest, ThePointerOverMinOrMaxLeavesTheKeysWhereTheyAre) {
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  const CMIDICCSettingsPane::SRow& row = pane.GetRow(0);
  IMIDICCSetting& setting = *m_inputCC.GetAt(0);
  const float min = setting.GetMin();
  const float max = setting.GetMax();
  const auto passOver = [&](CGUIParamTextControl& text) {
    IWidget& window = *text.GetHostWidget();
    m_input.MoveTo(window.GetHandle(), P::POINT{window.GetSize().width / 2, window.GetSize().height / 2});
    Advance(500); // long enough to hover
    P::PumpUntilIdle();
    EXPECT_EQ(P::GetCursor(), GetSystemCursor(kCursorSizeNS));
  };
  P::SetFocus(row.channelBox->GetHandle());
  P::PumpUntilIdle();
  m_input.Key(P::VK_TAB);
  ASSERT_EQ(P::GetFocus(), row.numberBox->GetHandle());
  m_input.Type("1");
  passOver(*row.maxText);
  passOver(*pane.GetRow(1).minText);
  m_input.Type("2");
  EXPECT_EQ(P::GetFocus(), row.numberBox->GetHandle());
  m_input.Key(P::VK_TAB);
  EXPECT_EQ(P::GetFocus(), row.enableBox->GetHandle());
  EXPECT_EQ(setting.GetNumber(), 12);

  // Min reached by Tab keeps the keys while the pointer rests on Max.
  P::SetFocus(row.responseList->GetHandle());
  P::PumpUntilIdle();
  m_input.Key(P::VK_TAB);
  ASSERT_TRUE(row.minText->HasFocus());
  passOver(*row.maxText);
  m_input.Key(P::VK_UP);
  EXPECT_TRUE(row.minText->HasFocus());
  EXPECT_FALSE(row.maxText->HasFocus());
  EXPECT_GT(setting.GetMin(), min);
  EXPECT_EQ(setting.GetMax(), max);
  dialog->OnCancel();
}

// A channel or controller number that its row does not take, typed and then
// "Ok" clicked: an error box names the setting and what it takes, the dialog
// stays with that page shown and the field's text selected, and the stored
// mapping is unchanged; mended, "Ok" takes it.
TEST_F(CMIDIPaneTest, ChannelsAndNumbersOutsideTheirRangeAreRefusedWithAWord) {
  struct SCase {
    bool output;
    std::function<CGUISysParamTextEditBox*(CMIDICCSettingsPane&)> box;
    const char* typed;
    const char* message;
    const char* mended;
    std::function<int()> stored;
    int before;
    int after;
  };
  const auto channel = [](CMIDICCSettingsPane& pane) { return pane.GetRow(1).channelBox; };
  const auto number = [](CMIDICCSettingsPane& pane) { return pane.GetRow(1).numberBox; };
  const auto master = [](CMIDICCSettingsPane& pane) { return pane.GetChannelMasterBox(); };
  const auto inputChannel = [this] { return m_inputCC.GetAt(1)->GetChannel(); };
  const auto inputNumber = [this] { return m_inputCC.GetAt(1)->GetNumber(); };
  const auto outputChannel = [this] { return m_outputCC.GetAt(1)->GetChannel(); };
  const std::vector<SCase> cases{
      {false, channel, "17", "The MIDI channel of \"\u2068Mode\u2069\" takes whole numbers from 0 to 16, not \"\u206817\u2069\".", "16",
       inputChannel, 2, 16},
      {false, channel, "abc", "The MIDI channel of \"\u2068Mode\u2069\" takes whole numbers from 0 to 16, not \"\u2068abc\u2069\".", "0",
       inputChannel, 2, 0},
      {false, number, "200", "The controller number of \"\u2068Mode\u2069\" takes whole numbers from 0 to 127, not \"\u2068200\u2069\".",
       "127", inputNumber, 11, 127},
      {false, number, "-1", "The controller number of \"\u2068Mode\u2069\" takes whole numbers from 0 to 127, not \"\u2068-1\u2069\".", "0",
       inputNumber, 11, 0},
      {false, number, "2.5", "The controller number of \"\u2068Mode\u2069\" takes whole numbers from 0 to 127, not \"\u20682.5\u2069\".",
       "3", inputNumber, 11, 3},
      {true, channel, "0", "The MIDI channel of \"\u2068Peak\u2069\" takes whole numbers from 1 to 16, not \"\u20680\u2069\".", "1",
       outputChannel, 2, 1},
      {true, master, "99", "The MIDI channel of all parameters takes whole numbers from 1 to 16, not \"\u206899\u2069\".", "5",
       outputChannel, 2, 5},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.typed);
    ResizeSettings(3, 2);
    m_inputCC.GetAt(1)->SetChannel(2);
    m_inputCC.GetAt(1)->SetNumber(11);
    m_outputCC.GetAt(1)->SetChannel(2);
    m_provider.Clear();
    auto dialog = MakeGlobal();
    Open(*dialog);
    CPluginSettingsDialog* d = dialog.get();
    const int tab = c.output ? 2 : 1;
    bool stayed = false;
    std::string selected;
    m_provider.InModalLoop([&](P::HWND) {
      d->GetTabWidget().SetCurrentTab(tab);
      P::PumpUntilIdle();
      CMIDICCSettingsPane& pane = c.output ? d->GetMIDIOutputPane() : d->GetMIDIInputPane();
      CGUISysParamTextEditBox* box = c.box(pane);
      // Typed, the focus moved on, then "Ok" from the first page.
      TypeInto(*box, *pane.GetRow(0).numberBox, c.typed);
      EXPECT_EQ(c.stored(), c.before);
      d->GetTabWidget().SetCurrentTab(0);
      P::PumpUntilIdle();
      ClickCentre(d->GetOkButton());
      stayed = d->IsCreated();
      if (!stayed)
        return;
      EXPECT_EQ(d->GetTabWidget().GetCurrentTab(), tab);
      EXPECT_EQ(P::GetFocus(), box->GetHandle());
      const auto selection = P::SendMessage(box->GetHandle(), P::EM_GETSEL, 0, 0);
      const std::string text = box->GetText();
      const int start = int(selection & 0xFFFF), end = int((selection >> 16) & 0xFFFF);
      selected = text.substr(std::size_t(start), std::size_t(end - start));
      EXPECT_EQ(c.stored(), c.before);
      m_input.Type(c.mended);
      ClickCentre(d->GetOkButton());
    });
    EXPECT_TRUE(dialog->ShowModal());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(selected, c.typed);
    ASSERT_EQ(m_provider.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_provider.MessageBoxes()[0].text, c.message);
    EXPECT_EQ(m_provider.MessageBoxes()[0].caption, CPluginSettingsDialog::kRefusalCaption);
    EXPECT_EQ(c.stored(), c.after);
  }
}

// On a page that scrolls, the control that Tab or Shift+Tab reaches is
// scrolled into view: the last row's Max at the bottom, then back to the top.
TEST_F(CMIDIPaneTest, TabScrollsTheControlItReachesIntoView) {
  UseManyInputs();
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  ASSERT_TRUE(pane.HasVerticalScrollBar());
  const auto inView = [&pane](P::HWND window) {
    P::RECT rect{}, view{};
    P::GetWindowRect(window, &rect);
    P::GetWindowRect(pane.GetHandle(), &view);
    P::RECT client{};
    P::GetClientRect(pane.GetHandle(), &client);
    return rect.top >= view.top && rect.bottom <= view.top + client.bottom;
  };
  const P::HWND lastMax = pane.GetRow(23).maxText->GetHostWidget()->GetHandle();
  EXPECT_FALSE(inView(lastMax));
  // From "Ok" backwards: Cancel is after it, so the last row's Max is one
  // Shift+Tab away.
  P::SetFocus(dialog->GetOkButton().GetHandle());
  P::PumpUntilIdle();
  m_input.KeyDown(P::VK_SHIFT);
  m_input.Key(P::VK_TAB);
  m_input.KeyUp(P::VK_SHIFT);
  EXPECT_EQ(P::GetFocus(), lastMax);
  EXPECT_TRUE(inView(lastMax));
  EXPECT_GT(pane.GetScrollPosition(true), 0);
  // Round to the top: the tab strip, then the first control of the page.
  m_input.Key(P::VK_TAB);
  m_input.Key(P::VK_TAB);
  m_input.Key(P::VK_TAB);
  m_input.Key(P::VK_TAB);
  EXPECT_EQ(P::GetFocus(), pane.GetChannelMasterBox()->GetHandle());
  EXPECT_TRUE(inView(pane.GetChannelMasterBox()->GetHandle()));
  dialog->OnCancel();
}

TEST_F(CMIDIPaneTest, MastersSetEveryRowOnlyWhenChanged) {
  m_inputCC.GetAt(1)->SetEnabled(true);
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  // The masters start at their own defaults and wrote nothing.
  EXPECT_STREQ(pane.GetChannelMasterBox()->GetText(), "0");
  EXPECT_FALSE(pane.GetEnableMasterBox()->IsChecked());
  EXPECT_EQ(pane.GetResponseMasterList()->GetSelection(), 6);
  EXPECT_EQ(m_inputCC.GetAt(0)->GetChannel(), 1);
  EXPECT_TRUE(m_inputCC.GetAt(1)->IsEnabled());

  // The typed value is entered when the box loses the focus (Enter would
  // also press "Ok").
  P::SetFocus(pane.GetChannelMasterBox()->GetHandle());
  pane.GetChannelMasterBox()->SelectAll();
  m_input.Type("7");
  ClickCentre(*pane.GetEnableMasterBox()); // on: every row on
  ClickCentre(*pane.GetEnableMasterBox()); // off: every row off, the one that differed too
  Choose(*pane.GetResponseMasterList(), 0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m_inputCC.GetAt(i)->GetChannel(), 7);
    EXPECT_FALSE(m_inputCC.GetAt(i)->IsEnabled());
    EXPECT_EQ(int(m_inputCC.GetAt(i)->GetCurve()), 0);
    EXPECT_STREQ(pane.GetRow(i).channelBox->GetText(), "7");
    EXPECT_EQ(pane.GetRow(i).responseList->GetSelection(), 0);
    EXPECT_EQ(m_inputCC.GetAt(i)->GetNumber(), 10 + i); // no master for the controller number
  }
  dialog->OnCancel();
}

TEST_F(CMIDIPaneTest, LearnBeforeAnyMessageCopiesNothingThenTakesEachMessage) {
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, true);
  ASSERT_EQ(m_message.GetChannel(), 0); // nothing received yet
  const CMIDICCSettingsPane::SRow& row = pane.GetRow(1);
  ClickCentre(*row.learnButton);
  EXPECT_TRUE(row.learnButton->IsChecked());
  // The output page's channels are 1 to 16: the never-received message's
  // channel 0 and controller 0 are not taken.
  EXPECT_EQ(m_outputCC.GetAt(1)->GetChannel(), 2);
  EXPECT_EQ(m_outputCC.GetAt(1)->GetNumber(), 21);

  Receive(5, 74);
  EXPECT_EQ(m_outputCC.GetAt(1)->GetChannel(), 5);
  EXPECT_EQ(m_outputCC.GetAt(1)->GetNumber(), 74);
  EXPECT_STREQ(row.channelBox->GetText(), "5");
  EXPECT_STREQ(row.numberBox->GetText(), "74");
  Receive(16, 1);
  EXPECT_EQ(m_outputCC.GetAt(1)->GetChannel(), 16);
  EXPECT_EQ(m_outputCC.GetAt(1)->GetNumber(), 1);
  // Another row is not learning.
  EXPECT_EQ(m_outputCC.GetAt(0)->GetChannel(), 2);

  ClickCentre(*row.learnButton); // off: later messages are not taken
  Receive(3, 30);
  EXPECT_EQ(m_outputCC.GetAt(1)->GetChannel(), 16);
  dialog->OnCancel();
}

TEST_F(CMIDIPaneTest, LearnTakesAMessageReceivedBeforeAtOnceWithinTheRowsRange) {
  Receive(9, 42);
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  ClickCentre(*pane.GetRow(0).learnButton);
  EXPECT_EQ(m_inputCC.GetAt(0)->GetChannel(), 9);
  EXPECT_EQ(m_inputCC.GetAt(0)->GetNumber(), 42);
  // A message outside the MIDI ranges never reaches a row as it is.
  Receive(9, 300);
  EXPECT_EQ(m_inputCC.GetAt(0)->GetNumber(), 127);
  Receive(40, 5);
  EXPECT_EQ(m_inputCC.GetAt(0)->GetChannel(), 9);
  dialog->OnCancel();
}

TEST_F(CMIDIPaneTest, LearnThroughTheEditorsTimerProxyTakesTheMessageAtTheNextTick) {
  // As the editor opens it: the message the audio thread writes reaches the
  // dialog through a proxy that announces it on the window's timer.
  CMIDICCMessage audioSide;
  CCaptureText skin("");
  Orrin::GUI::CWindow editor;
  ASSERT_TRUE(editor.Create(m_host)); // the proxy's timer runs on this window
  {
    CConstMIDICCMessageTimerProxy proxy(audioSide, editor.GetTimerProvider());
    CPluginSettingsDialog learning(proxy, skin, m_inputs, m_outputs, m_inputCC, m_outputCC, m_automation,
                                   &m_refreshRate, nullptr, nullptr, nullptr, nullptr);
    CMIDICCSettingsPane& pane = ShowMIDIPage(learning, false);
    ClickCentre(*pane.GetRow(1).learnButton);
    audioSide.SetChannel(12);
    audioSide.SetNumber(7);
    P::PumpUntilIdle();
    EXPECT_EQ(m_inputCC.GetAt(1)->GetChannel(), 2); // not before the tick
    Advance(60);
    P::PumpUntilIdle();
    EXPECT_EQ(m_inputCC.GetAt(1)->GetChannel(), 12);
    EXPECT_EQ(m_inputCC.GetAt(1)->GetNumber(), 7);
    learning.OnCancel();
  }
  editor.Destroy();
}

TEST_F(CMIDIPaneTest, AtMostOneRowLearns) {
  auto dialog = MakeGlobal();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  auto learning = [&] {
    std::string on;
    for (int i = 0; i < pane.GetRowCount(); ++i)
      on += pane.GetRow(i).learnButton->IsChecked() ? '1' : '0';
    return on;
  };
  ClickCentre(*pane.GetRow(0).learnButton);
  EXPECT_EQ(learning(), "100");
  ClickCentre(*pane.GetRow(2).learnButton);
  EXPECT_EQ(learning(), "001");
  Receive(4, 99);
  EXPECT_EQ(m_inputCC.GetAt(2)->GetNumber(), 99);
  EXPECT_EQ(m_inputCC.GetAt(0)->GetNumber(), 10);
  ClickCentre(*pane.GetRow(2).learnButton); // off: no other row comes on
  EXPECT_EQ(learning(), "000");
  dialog->OnCancel();
}

TEST_F(CMIDIPaneTest, UseGlobalDisablesTheWholeTableAndKeepsTheRecords) {
  m_useGlobalInput.SetValue(true);
  auto dialog = MakePreset();
  CMIDICCSettingsPane& pane = ShowMIDIPage(*dialog, false);
  ASSERT_NE(pane.GetUseGlobalCheckBox(), nullptr);
  EXPECT_TRUE(pane.GetUseGlobalCheckBox()->IsChecked());
  auto controls = [&] {
    std::vector<Orrin::Core::IConstEnable*> all{pane.GetChannelMasterBox(), pane.GetEnableMasterBox(),
                                                pane.GetResponseMasterList()};
    for (int i = 0; i < pane.GetRowCount(); ++i) {
      const auto& row = pane.GetRow(i);
      for (Orrin::Core::IConstEnable* c : std::initializer_list<Orrin::Core::IConstEnable*>{
               row.channelBox, row.numberBox, row.enableBox, row.learnButton, row.responseList, row.minText,
               row.maxText})
        all.push_back(c);
    }
    return all;
  };
  for (auto* control : controls())
    EXPECT_FALSE(control->IsEnabled());
  // Min and Max are no tab stops while disabled: their windows are disabled.
  const auto rangeWindowsEnabled = [&pane](bool enabled) {
    for (int i = 0; i < pane.GetRowCount(); ++i)
      for (auto* text : {pane.GetRow(i).minText, pane.GetRow(i).maxText})
        EXPECT_EQ(P::IsWindowEnabled(text->GetHostWidget()->GetHandle()), enabled);
  };
  rangeWindowsEnabled(false);
  EXPECT_TRUE(pane.GetContentAdapter().IsEnabled()); // the labels stay as they are
  ClickCentre(*pane.GetUseGlobalCheckBox());
  EXPECT_FALSE(m_useGlobalInput.GetValue());
  for (auto* control : controls())
    EXPECT_TRUE(control->IsEnabled());
  rangeWindowsEnabled(true);
  EXPECT_EQ(m_inputCC.GetAt(0)->GetChannel(), 1);
  // The output page has its own switch, off.
  dialog->GetTabWidget().SetCurrentTab(2);
  P::PumpUntilIdle();
  EXPECT_TRUE(dialog->GetMIDIOutputPane().GetRow(0).channelBox->IsEnabled());
  EXPECT_TRUE(Has(dialog->GetMIDIOutputPane().GetLabelTexts(), "(1-16)"));
  const auto& output = dialog->GetMIDIOutputPane().GetRow(0);
  TypeInto(*output.channelBox, *output.numberBox, "0");
  EXPECT_EQ(m_outputCC.GetAt(0)->GetChannel(), 2); // no "any channel" for sending: refused
  EXPECT_EQ(dialog->GetMIDIOutputPane().GetRefusal(),
            "The MIDI channel of \"\u2068Level\u2069\" takes whole numbers from 1 to 16, not \"\u20680\u2069\".");
  dialog->OnCancel();
}

// --- Automation and General ---

TEST_F(CSettingsDialogTest, AutomationRowsAndTheirMaster) {
  m_useGlobalAutomation.SetValue(true);
  auto dialog = MakePreset();
  Open(*dialog);
  dialog->GetTabWidget().SetCurrentTab(3);
  P::PumpUntilIdle();
  CAutomationSettingsPane& pane = dialog->GetAutomationPane();
  ASSERT_EQ(pane.GetRowCount(), 2);
  EXPECT_TRUE(pane.GetRowCheckBox(0)->IsChecked());
  EXPECT_FALSE(pane.GetRowCheckBox(1)->IsChecked());
  EXPECT_FALSE(pane.GetMasterCheckBox()->IsChecked());
  EXPECT_FALSE(pane.GetMasterCheckBox()->IsEnabled());
  EXPECT_FALSE(pane.GetRowCheckBox(0)->IsEnabled());
  ClickCentre(*pane.GetUseGlobalCheckBox());
  EXPECT_TRUE(pane.GetRowCheckBox(1)->IsEnabled());
  ClickCentre(*pane.GetMasterCheckBox());
  EXPECT_TRUE(m_automation.GetAt(0)->IsEnabled());
  EXPECT_TRUE(m_automation.GetAt(1)->IsEnabled());
  ClickCentre(*pane.GetMasterCheckBox());
  EXPECT_FALSE(m_automation.GetAt(0)->IsEnabled());
  EXPECT_FALSE(pane.GetRowCheckBox(0)->IsChecked());
  ClickCentre(*pane.GetRowCheckBox(1));
  EXPECT_TRUE(m_automation.GetAt(1)->IsEnabled());
  EXPECT_FALSE(pane.GetMasterCheckBox()->IsChecked()); // the master does not follow the rows
  dialog->OnCancel();
}

TEST_F(CSettingsDialogTest, PagesWithoutParametersHaveNoRows) {
  Fill(m_outputs, {});
  auto dialog = MakeGlobal();
  Open(*dialog);
  ASSERT_EQ(dialog->GetTabWidget().GetTabCount(), 4); // the mappings decide the tabs
  dialog->GetTabWidget().SetCurrentTab(2);
  dialog->GetTabWidget().SetCurrentTab(3);
  P::PumpUntilIdle();
  EXPECT_EQ(dialog->GetMIDIOutputPane().GetRowCount(), 0);
  EXPECT_EQ(dialog->GetAutomationPane().GetRowCount(), 0);
  ASSERT_NE(dialog->GetAutomationPane().GetMasterCheckBox(), nullptr);
  ClickCentre(*dialog->GetAutomationPane().GetMasterCheckBox());
  EXPECT_TRUE(m_automation.GetAt(0)->IsEnabled());
  EXPECT_FALSE(m_automation.GetAt(1)->IsEnabled()); // no row, no change
  dialog->OnCancel();
}

TEST_F(CSettingsDialogTest, GeneralPageOfTheGlobalSettings) {
  auto dialog = MakeGlobal();
  Open(*dialog);
  CGeneralSettingsPane& pane = dialog->GetGeneralPane();
  ASSERT_TRUE(pane.IsBuilt());
  EXPECT_EQ(pane.GetUseGlobalCheckBox(), nullptr);
  ASSERT_NE(pane.GetRefreshRateEditBox(), nullptr);
  EXPECT_STREQ(pane.GetRefreshRateEditBox()->GetText(), "50");
  EXPECT_STREQ(pane.GetSkinPathEditBox()->GetText(), "/no/such/skin.xml");
  EXPECT_TRUE(pane.GetSkinPathEditBox()->IsEnabled());
  TypeInto(*pane.GetRefreshRateEditBox(), *pane.GetSkinPathEditBox(), "120.4");
  EXPECT_DOUBLE_EQ(m_refreshRate.GetValue(), 120.4f);
  EXPECT_STREQ(pane.GetRefreshRateEditBox()->GetText(), "120.4");
  // A rate beyond the range stays as typed, unwritten, to be refused on Ok.
  TypeInto(*pane.GetRefreshRateEditBox(), *pane.GetSkinPathEditBox(), "9000");
  EXPECT_DOUBLE_EQ(m_refreshRate.GetValue(), 120.4f);
  EXPECT_STREQ(pane.GetRefreshRateEditBox()->GetText(), "9000");
  EXPECT_EQ(pane.GetRefusal(), "The output data refresh rate takes 1 to 500 Hz, not \"\u20689000\u2069\".");

  // Browse: a missing file gives no initial file; a cancelled dialog keeps
  // the path, a chosen file replaces it.
  m_provider.CancelFileDialog();
  ClickCentre(*pane.GetBrowseButton());
  ASSERT_EQ(m_provider.FileDialogs().size(), 1u);
  EXPECT_EQ(m_provider.FileDialogs()[0].initialFile, "");
  EXPECT_EQ(m_provider.FileDialogs()[0].defaultExtension, "xml");
  EXPECT_STREQ(m_skin.GetValue(), "/no/such/skin.xml");
  CTempDir dir;
  const std::string skin = dir.File("mine.xml");
  std::ofstream(skin) << "<SKIN/>";
  m_provider.ChooseFile(skin);
  ClickCentre(*pane.GetBrowseButton());
  EXPECT_EQ(m_skin.GetValue(), skin);
  EXPECT_EQ(pane.GetSkinPathEditBox()->GetText(), skin);
  // An existing file is offered as the initial file.
  m_provider.CancelFileDialog();
  ClickCentre(*pane.GetBrowseButton());
  EXPECT_NE(m_provider.FileDialogs().back().initialFile.find("mine.xml"), std::string::npos);
  dialog->OnCancel();
}

// The global settings' skin path: a path typed that leads to no file a skin
// can be read from is refused at "Ok" (or Enter in the field) as a rate out of
// its range is, with why; the dialog stays with the General page shown and
// the field's text selected, and the path mended to a file is taken.
TEST_F(CSettingsDialogTest, AGlobalSkinPathThatLeadsToNoFileIsRefusedWithAWord) {
  CTempDir dir;
  const std::string skin = dir.File("skin.xml");
  std::ofstream(skin) << "<SKIN/>";
  std::filesystem::create_directory(dir.File("folder.xml"));
  ASSERT_EQ(0, mkfifo(dir.File("pipe.xml").c_str(), 0600));
  const std::string unreadable = dir.File("unreadable.xml");
  std::ofstream(unreadable) << "<SKIN/>";
  ASSERT_EQ(0, chmod(unreadable.c_str(), 0200));
  struct SCase {
    const char* what;
    std::string path;
    const char* why;
    int key; // 0: "Ok" clicked
  };
  std::vector<SCase> cases{
      {"no file there", dir.File("missing.xml"), "it does not exist", 0},
      {"no file there, Enter", dir.File("missing.xml"), "it does not exist", P::VK_RETURN},
      {"a folder", dir.File("folder.xml"), "it is a folder", 0},
      {"a file taken for a folder", dir.File("skin.xml/skin.xml"), "it does not exist", 0},
      {"a pipe", dir.File("pipe.xml"), "it is not a regular file (a pipe, a device or a socket)", 0},
  };
  // Whoever runs as the superuser reads every file.
  if (geteuid() != 0)
    cases.push_back({"a file that may not be read", unreadable, "permission denied", 0});
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    m_provider.Clear();
    m_skin.SetValue("/no/such/skin.xml");
    auto dialog = MakeGlobal();
    Open(*dialog);
    CPluginSettingsDialog* d = dialog.get();
    SAfterOk after;
    m_provider.InModalLoop([&](P::HWND) {
      after = TypeAndOk(*d, *d->GetGeneralPane().GetSkinPathEditBox(), c.path.c_str(), c.key);
      if (!after.stayed)
        return;
      // Mended over the selection: taken.
      m_input.Type(skin.c_str());
      ClickCentre(d->GetOkButton());
    });
    EXPECT_TRUE(dialog->ShowModal());
    EXPECT_TRUE(after.stayed);
    EXPECT_EQ(after.tab, 0);
    EXPECT_TRUE(after.focused);
    EXPECT_EQ(after.selected, c.path);
    ASSERT_EQ(m_provider.MessageBoxes().size(), 1u);
    const P::SMessageBoxRequest box = m_provider.MessageBoxes()[0];
    EXPECT_EQ(box.text,
              "The skin file path takes a file that can be read, not \"\u2068" + c.path + "\u2069\": " + c.why + ".");
    EXPECT_EQ(box.caption, CPluginSettingsDialog::kRefusalCaption);
    EXPECT_NE(box.owner, nullptr);
    EXPECT_EQ(m_skin.GetValue(), skin);
  }
}

// What the refusal of skin paths leaves as it was, taken at "Ok": a file
// whatever it holds (the skin's load tells what is wrong in it), an empty
// path (no skin named), the path the page opened with even when its file has
// gone, and a preset's own skin path.
TEST_F(CSettingsDialogTest, SkinPathsTakenAsTheyAre) {
  CTempDir dir;
  const std::string noSkin = dir.File("notes.txt");
  std::ofstream(noSkin) << "no skin";
  struct SCase {
    const char* what;
    std::string typed;
    bool preset;
  };
  for (const SCase& c : {SCase{"a file that is no skin", noSkin, false}, SCase{"an empty path", "", false},
                         SCase{"the path opened with", "/no/such/skin.xml", false},
                         SCase{"a preset's path", dir.File("missing.xml"), true}}) {
    SCOPED_TRACE(c.what);
    m_provider.Clear();
    m_skin.SetValue("/no/such/skin.xml");
    m_useDefaultSkin.SetValue(false);
    auto dialog = c.preset ? MakePreset() : MakeGlobal();
    Open(*dialog);
    CPluginSettingsDialog* d = dialog.get();
    m_provider.InModalLoop([&](P::HWND) {
      CTextEditBoxBase* field = d->GetGeneralPane().GetSkinPathEditBox();
      P::SetFocus(field->GetHandle());
      P::PumpUntilIdle();
      field->SelectAll();
      m_input.Key(P::VK_BACK);
      m_input.Type(c.typed.c_str());
      ClickCentre(d->GetOkButton());
    });
    EXPECT_TRUE(dialog->ShowModal());
    EXPECT_TRUE(m_provider.MessageBoxes().empty());
    EXPECT_EQ(m_skin.GetValue(), c.typed);
  }
}

TEST_F(CSettingsDialogTest, UseGlobalSkinDisablesThePathAndBrowse) {
  m_useDefaultSkin.SetValue(true);
  auto dialog = MakePreset();
  Open(*dialog);
  CGeneralSettingsPane& pane = dialog->GetGeneralPane();
  EXPECT_EQ(pane.GetRefreshRateEditBox(), nullptr);
  ASSERT_NE(pane.GetUseGlobalCheckBox(), nullptr);
  EXPECT_FALSE(pane.GetSkinPathEditBox()->IsEnabled());
  EXPECT_FALSE(pane.GetBrowseButton()->IsEnabled());
  ClickCentre(*pane.GetUseGlobalCheckBox());
  EXPECT_FALSE(m_useDefaultSkin.GetValue());
  EXPECT_TRUE(pane.GetSkinPathEditBox()->IsEnabled());
  EXPECT_TRUE(pane.GetBrowseButton()->IsEnabled());
  dialog->OnCancel();
}

// --- Pictures ---

TEST_F(CSettingsDialogTest, PicturesOfEachPage) {
  m_inputCC.GetAt(0)->SetEnabled(true);
  m_useGlobalOutput.SetValue(true);
  struct SCase {
    bool preset;
    int tab;
    const char* name;
  };
  for (const SCase& c : {SCase{false, 0, "settings_general_global"}, SCase{true, 0, "settings_general_preset"},
                         SCase{false, 1, "settings_midi_input"}, SCase{true, 2, "settings_midi_output_preset"},
                         SCase{false, 3, "settings_automation"}}) {
    SCOPED_TRACE(c.name);
    auto dialog = c.preset ? MakePreset() : MakeGlobal();
    Open(*dialog);
    dialog->GetTabWidget().SetCurrentTab(c.tab);
    const SPicture picture = PictureOf(dialog->GetContent().GetHandle());
    SaveToLook(c.name, picture);
    EXPECT_EQ(CompareWithPngGolden(std::string("plugin/") + c.name, picture, 48, 400), "");
    dialog->OnCancel();
  }
}

} // namespace
} // namespace OrrinTest
