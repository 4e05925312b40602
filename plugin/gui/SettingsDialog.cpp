/*
 * Builds the tabbed settings dialog and runs it modally. The constructor hands the caller's
 * settings to the pages, OnCreate makes the windows, tabs and layout, and ShowModal then runs
 * until OnOk or OnCancel destroys the window, leaving the outcome in m_accepted. Nothing here puts
 * values back on Cancel, so a caller that wants to discard edits has to pass copies. Pages and
 * buttons are members that outlive the window, so the dialog can be created again. Serialize and
 * DeSerialize keep only the selected tab.
 */
#include "plugin/gui/SettingsDialog.h"

#include "gui/Cursor.h"
#include "gui/NativeTypes.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/WindowHelpers.h"

namespace Orrin::Audio::Plugin {

namespace Align = Core::Align;

namespace {
// The toolkit's index of the dialog's face colour.
constexpr int kFaceColor = 1;
constexpr int kMargin = 4;
constexpr int kSpacing = 4;
} // namespace

CPluginSettingsDialog::CContent::CContent() : m_face(GUI::GetSystemColor(kFaceColor), true) {}

// Both MIDI pages learn from the same message, and the automation page takes the output parameters
// because its switches belong to outputs. The two mapping lists are consulted again in OnCreate to
// decide which pages appear, so they must outlive the dialog.
CPluginSettingsDialog::CPluginSettingsDialog(IConstMIDICCMessage& learnMessage, DataModel::CCaptureText& skinFile,
                                             const IConstParamsInfo& inputParams,
                                             const IConstParamsInfo& outputParams, IMIDICCSettings& inputCCSettings,
                                             IMIDICCSettings& outputCCSettings,
                                             IAutomationSettings& automationSettings, CDoubleValue* refreshRate,
                                             CBoolValue* useDefaultSkin, CBoolValue* useGlobalMIDIInput,
                                             CBoolValue* useGlobalMIDIOutput, CBoolValue* useGlobalAutomation)
    : m_inputCCSettings(inputCCSettings),
      m_outputCCSettings(outputCCSettings),
      m_general(skinFile, useDefaultSkin, refreshRate),
      m_midiInput(learnMessage, inputParams, inputCCSettings, useGlobalMIDIInput),
      m_midiOutput(learnMessage, outputParams, outputCCSettings, useGlobalMIDIOutput),
      m_automation(outputParams, automationSettings, useGlobalAutomation) {
  m_midiOutput.SetOutput(true);
  SetCloseOnEscape(true);
  // The pages have fixed sizes: the window does not offer a sizing border.
  SetResizable(false);
}

CPluginSettingsDialog::~CPluginSettingsDialog() {
  // The pages and buttons are members: their windows go while they all live.
  if (GetHandle())
    Destroy();
  // Set only near the end of a successful OnCreate, so a dialog that was never created has nothing
  // to remove.
  if (m_listening) {
    m_ok.GetClickedEventProvider().RemoveListener(&m_okListener);
    m_cancel.GetClickedEventProvider().RemoveListener(&m_cancelListener);
  }
}

bool CPluginSettingsDialog::ShowModal() {
  if (!GetHandle())
    return false;
  RunModal();
  // Read after the modal run, because the button handlers set it just before they destroy the
  // window.
  return m_accepted;
}

void CPluginSettingsDialog::OnOk() {
  // A value typed that the settings do not take is refused with a word: the
  // dialog stays, the field shown with its text selected.
  for (std::size_t tab = 0; tab < m_pages.size(); ++tab) {
    // Pages are asked in tab order and the first refusal ends the attempt. Pages left out by
    // OnCreate are not in m_pages and so are not asked.
    const std::string refusal = m_pages[tab]->GetRefusal();
    if (refusal.empty())
      continue;
    // The page is brought to the front before the message, so the user sees what it is about. The
    // field is selected afterwards, because the message box takes the focus while it is open.
    m_tabs.SetCurrentTab(int(tab));
    GUI::ShowErrorMessageBox(GetHandle(), refusal.c_str(), kRefusalCaption);
    m_pages[tab]->SelectRefusedField();
    return;
  }
  m_accepted = true;
  // An edit box that has the focus enters its text as it loses it.
  if (m_ok.GetHandle())
    m_ok.SetFocus(true);
  Destroy();
}

void CPluginSettingsDialog::HandleMessage(GUI::INativeEvent& event) {
  // Noted before the base class handles the event, and acted on afterwards: only then has the Tab
  // key moved the focus, so that GetFocus names the newly focused control to scroll to.
  const bool tab =
      event.GetMessage() == Platform::WM_KEYDOWN && event.GetWParam() == Platform::WPARAM(Platform::VK_TAB);
  CWindow::HandleMessage(event);
  // The handle is tested again because handling the event may have destroyed the window. -1 stands
  // for nothing to scroll.
  const int current = tab && GetHandle() ? m_tabs.GetCurrentTab() : -1;
  if (current >= 0 && std::size_t(current) < m_pages.size())
    m_pages[std::size_t(current)]->ScrollIntoView(Platform::GetFocus());
}

void CPluginSettingsDialog::OnCancel() {
  m_accepted = false;
  Destroy();
}

bool CPluginSettingsDialog::OnCreate(const GUI::IWindowCreateEvent& event) {
  // Building the pages may take a moment: the working cursor meanwhile.
  const GUI::HCURSOR previous = Platform::GetCursor();
  GUI::ShowCursorHandle(GUI::GetSystemCursor(GUI::kCursorAppStarting));
  // A guard object, so the earlier cursor comes back on each way out, including the early returns
  // on failure.
  struct CRestore {
    GUI::HCURSOR cursor;
    ~CRestore() { GUI::ShowCursorHandle(cursor); }
  } restore{previous};

  if (!CWindow::GetEventsHandler().OnCreate(event))
    return false;
  if (!m_content.Create(static_cast<IWindow&>(*this)))
    return false;

  Layout::CGroupLayoutCell root(0, 0, kMargin, kMargin, kSpacing, Layout::kLayoutVertical);
  // The tab area has a fixed size, set before its window is made, and the layout below is built
  // around it.
  m_tabs.SetSize(GUI::C2DSize(kTabsWidth, kTabsHeight));
  if (!m_tabs.Create(static_cast<GUI::IWidget&>(m_content)))
    return false;
  root.AddChild(new GUI::CWidgetLayoutCell(m_tabs, 0, 0, 0, Layout::kLayoutHorizontal),
                Layout::CLayoutOptions(), true);

  // Adds the page to the tabs and to m_pages together. OnOk and HandleMessage use one index for
  // both, so neither may be changed without the other.
  auto addPage = [this](CSettingsPane& pane, const char* title) {
    pane.SetSize(GUI::C2DSize(kPageWidth, kPageHeight));
    pane.SetPosition(GUI::C2DPoint(kPageX, kPageY));
    m_tabs.AddTab(title, &pane);
    m_pages.push_back(&pane);
  };
  // The list survives an earlier window of this dialog; without clearing it, a second creation
  // would list the pages twice and break the match with the tabs.
  m_pages.clear();
  addPage(m_general, "General");
  // A page without parameters is left out and later ones move up: with no inputs and two outputs,
  // "General" is tab 0, "MIDI Output" 1 and "Automation Output" 2.
  if (m_inputCCSettings.GetCount() > 0)
    addPage(m_midiInput, "MIDI Input");
  if (m_outputCCSettings.GetCount() > 0) {
    addPage(m_midiOutput, "MIDI Output");
    addPage(m_automation, "Automation Output");
  }

  m_ok.SetText("Ok");
  m_cancel.SetText("Cancel");
  m_ok.Create(static_cast<GUI::IWidget&>(m_content));
  m_cancel.Create(static_cast<GUI::IWidget&>(m_content));
  auto* buttons = new Layout::CGroupLayoutCell(0, 0, 2, 2, 5, Layout::kLayoutHorizontal);
  buttons->AddChild(new GUI::CWidgetLayoutCell(m_ok, 0, 0, 0, Layout::kLayoutHorizontal),
                    Layout::CLayoutOptions(), true);
  buttons->AddChild(new GUI::CWidgetLayoutCell(m_cancel, 0, 0, 0, Layout::kLayoutHorizontal),
                    Layout::CLayoutOptions(), true);
  Layout::CLayoutOptions rightAligned;
  rightAligned.SetHAlign(Align::kHAlignRight);
  root.AddChild(buttons, rightAligned, true);

  // Switched on once all cells are in. The content then takes the size of the whole layout, and
  // the window is fitted around the content, so these three steps depend on their order.
  root.SetLayoutEnabled(true);
  m_content.SetSize(root.GetSize());
  FitToContent();

  // The buttons and their listeners outlive the window. Adding them again at a second creation
  // would make one click run OnOk or OnCancel twice.
  if (!m_listening) {
    m_ok.GetClickedEventProvider().AddListener(&m_okListener);
    m_cancel.GetClickedEventProvider().AddListener(&m_cancelListener);
    m_listening = true;
  }
  // Enter presses "Ok" (after an edit box has entered its text), unless a
  // button has the focus: then that one.
  GetDefaultButtonManager().SetDefaultButton(&m_ok);
  return true;
}

void CPluginSettingsDialog::OnDestroy(const GUI::IEvent& event) {
  // Remembers the selection for Serialize, then lets the pages go.
  m_tabs.GetCurrentTab();
  // Has to come after the selection was read, since no tab is left to ask about afterwards.
  m_tabs.Clear();
  CWindow::GetEventsHandler().OnDestroy(event);
}

bool CPluginSettingsDialog::Serialize(Serialization::IWriteDataStream& stream) const {
  const int version = 0;
  // Also works once the window is gone, through the selection remembered in OnDestroy;
  // ShowSettingsDialog calls this after the modal run.
  const int tab = m_tabs.GetCurrentTab();
  // Both writes are tried before the results are combined, so a failure of the first does not skip
  // the second.
  const bool versionWritten = stream.WriteInt("v", version);
  const bool tabWritten = stream.WriteInt("tab", tab);
  return versionWritten && tabWritten;
}

bool CPluginSettingsDialog::DeSerialize(const Serialization::IReadDataStream& stream) {
  int version = 0;
  int tab = 0;
  const bool versionRead = stream.ReadInt("v", version);
  const bool tabRead = stream.ReadInt("tab", tab);
  // If either value is missing the current tab stays. The version has to be present but is not
  // compared with anything.
  if (!versionRead || !tabRead)
    return false;
  // The tab set can differ from the one the state was kept for: a kept index of 3 is passed over
  // when only two tabs exist, and the result is still true. Before the window is created there are
  // no tabs, so nothing would be selected.
  if (tab >= 0 && tab < m_tabs.GetTabCount())
    m_tabs.SetCurrentTab(tab);
  return true;
}

} // namespace Orrin::Audio::Plugin
