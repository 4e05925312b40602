#pragma once
// The plug-in's settings dialog: a modal window with a tab control of up to
// four pages — "General" (skin file, output refresh rate), "MIDI Input" and
// "MIDI Output" (controller mappings of the input and output parameters) and
// "Automation Output" (which output parameters go to the host as
// automation) — and the buttons "Ok" and "Cancel".
//
// The dialog stores nothing. Its caller hands it editable copies of the
// settings (collections, values, a text); the pages edit those copies in
// place, and ShowModal only reports whether the user accepted with "Ok".
// The caller applies the copies when, and only when, it returns true.
// "Cancel", Escape and the close box leave the accepted flag false.
//
// One showing, as the plug-in's editor runs it:
//
//   CPluginSettingsDialog dialog(learnMessage, skinText, inputInfos, outputInfos,
//                                inputCopies, outputCopies, automationCopies,
//                                &refreshRate, nullptr, nullptr, nullptr, nullptr);
//   dialog.SetVisible(false);
//   dialog.Create(editorWindow);                 // builds the tabs and buttons
//   dialog.SetTitle("<product> Global Settings");
//   CenterWindowOnScreen(dialog);
//   dialog.DeSerialize(keptState);               // the tab of the last showing
//   dialog.SetVisible(true);
//   if (dialog.ShowModal()) { ... apply the copies ... }
//   keptState.Clear(); dialog.Serialize(keptState);
//
// The global settings pass a refresh rate and no use-global values; a
// preset's settings pass the four boolean values and no refresh rate. The
// "MIDI Input" tab is shown only with input mappings, "MIDI Output" and
// "Automation Output" only with output mappings. Every input must outlive
// the dialog. GUI thread only.

#include <vector>

#include "core/Commands.h"
#include "core/DataStream.h"
#include "core/Ownership.h"
#include "graphics/Drawers.h"
#include "gui/ContainerWidgets.h"
#include "gui/PaneWidgets.h"
#include "gui/Window.h"
#include "plugin/gui/SettingsPanes.h"

namespace Orrin::Audio::Plugin {

class CPluginSettingsDialog : public GUI::CWindow,
                              public virtual Serialization::ISerializable,
                              public virtual GUI::IWidgetEventsTarget {
public:
  // Page geometry inside the tab control, and the tab control's size.
  static constexpr int kPageX = 5;
  static constexpr int kPageY = 24;
  static constexpr int kPageWidth = 665;
  static constexpr int kPageHeight = 510;
  static constexpr int kTabsWidth = 680;
  static constexpr int kTabsHeight = 540;

  // learnMessage: the last received controller message as the editor's
  // thread sees it (a timer proxy); inputParams and outputParams: the
  // descriptions of the plug-in's parameters (row i edits mapping i, up to
  // the smaller count); refreshRate and the four boolean values may be null.
  CPluginSettingsDialog(IConstMIDICCMessage& learnMessage, DataModel::CCaptureText& skinFile,
                        const IConstParamsInfo& inputParams, const IConstParamsInfo& outputParams,
                        IMIDICCSettings& inputCCSettings, IMIDICCSettings& outputCCSettings,
                        IAutomationSettings& automationSettings, CDoubleValue* refreshRate,
                        CBoolValue* useDefaultSkin, CBoolValue* useGlobalMIDIInput, CBoolValue* useGlobalMIDIOutput,
                        CBoolValue* useGlobalAutomation);
  // Destroys a window still open.
  ~CPluginSettingsDialog() override;
  CPluginSettingsDialog(const CPluginSettingsDialog&) = delete;
  CPluginSettingsDialog& operator=(const CPluginSettingsDialog&) = delete;

  // Runs the window's modal loop until the window is destroyed; whether "Ok"
  // ended it. False without a window.
  bool ShowModal();
  bool IsAccepted() const { return m_accepted; }
  // The caption of the box that refuses a typed value.
  static constexpr char kRefusalCaption[] = "Value Not Taken";

  // "Ok": accepted, window destroyed, unless a page holds a typed value its
  // setting does not take (a refresh rate of "abc50" or 1000 Hz, a MIDI
  // channel of 17, a controller number of 200): then an error box over the
  // dialog names what the setting takes, and the dialog stays open with that
  // page shown and the field selected (the first such field, in tab order). "Cancel": not
  // accepted, destroyed.
  void OnOk();
  void OnCancel();

  // The dialog state kept between showings: "v" (0) and "tab" (the selected
  // tab; the last one seen once the window is gone).
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // Selects the tab read under "tab" when both values are there; a tab the
  // control does not have is refused and the current one stays.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

  // CWindow: the dialog's own creation and destruction handlers.
  GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }
  // Creation builds the tabs and the buttons; destruction removes the tabs.
  bool OnCreate(const GUI::IWindowCreateEvent& event) override;
  void OnDestroy(const GUI::IEvent& event) override;
  void OnSize(const GUI::ISizeEvent& event) override { CWindow::GetEventsHandler().OnSize(event); }
  void OnMove(const GUI::IPositionEvent& event) override { CWindow::GetEventsHandler().OnMove(event); }
  void OnEnable(const GUI::IEnableEvent& event) override { CWindow::GetEventsHandler().OnEnable(event); }
  void OnEvent(const GUI::IEvent& event) override { CWindow::GetEventsHandler().OnEvent(event); }
  void OnNotify(const GUI::IEvent& event) override { CWindow::GetEventsHandler().OnNotify(event); }
  // Tab and Shift+Tab as in any dialog; a control they reach on a page that
  // scrolls is scrolled into view.
  void HandleMessage(GUI::INativeEvent& event) override;

  // The parts, for the editor's tests and checks.
  GUI::Widgets::CTabWidget& GetTabWidget() { return m_tabs; }
  CGeneralSettingsPane& GetGeneralPane() { return m_general; }
  CMIDICCSettingsPane& GetMIDIInputPane() { return m_midiInput; }
  CMIDICCSettingsPane& GetMIDIOutputPane() { return m_midiOutput; }
  CAutomationSettingsPane& GetAutomationPane() { return m_automation; }
  GUI::Widgets::CButton& GetOkButton() { return m_ok; }
  GUI::Widgets::CButton& GetCancelButton() { return m_cancel; }
  GUI::IWidget& GetContent() { return m_content; }

private:
  // The content: a panel in the dialog's face colour.
  class CContent : public GUI::CCustomWidget {
  public:
    CContent();
    Graphics::I2DGraphics* GetGraphics() override { return &m_face; }

  private:
    Graphics::CColorDrawer m_face;
  };

  IMIDICCSettings& m_inputCCSettings;
  IMIDICCSettings& m_outputCCSettings;
  Core::TCommand<CPluginSettingsDialog> m_okListener{this, &CPluginSettingsDialog::OnOk};
  Core::TCommand<CPluginSettingsDialog> m_cancelListener{this, &CPluginSettingsDialog::OnCancel};
  bool m_listening = false;
  CContent m_content;
  // Mutable: Serialize reads the selection from the control.
  mutable GUI::Widgets::CTabWidget m_tabs;
  CGeneralSettingsPane m_general;
  CMIDICCSettingsPane m_midiInput;
  CMIDICCSettingsPane m_midiOutput;
  CAutomationSettingsPane m_automation;
  // The pages in tab order.
  std::vector<CSettingsPane*> m_pages;
  GUI::Widgets::CButton m_ok;
  GUI::Widgets::CButton m_cancel;
  bool m_accepted = false;
};

} // namespace Orrin::Audio::Plugin
