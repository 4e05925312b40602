/*
 * Carries settings between the live objects and the copies that the settings dialog edits, and
 * runs that dialog. Constructing an edit object pulls the current values into its own members, and
 * Apply pushes them back, so an object dropped without Apply leaves its source untouched.
 * ShowSettingsDialog knows nothing of the copies: it only reports whether the dialog was accepted,
 * and the caller decides on Apply.
 */
#include "plugin/gui/PluginSettingsEdits.h"

#include "gui/Window.h"
#include "plugin/gui/SettingsDialog.h"

namespace Orrin::Audio::Plugin {

namespace {

// The use-global values of the record may be null. Reading then gives the fallback, and Store
// skips the write, so a missing value never has to be tested by the callers.
bool ValueOr(const Core::TIValue<bool>* value, bool otherwise) { return value ? value->GetValue() : otherwise; }

void Store(Core::TIValue<bool>* value, bool stored) {
  if (value)
    value->SetValue(stored);
}

// One body serves input and output parameters, since it needs no more than GetCount and
// GetAt(i)->GetInfo().
template <class Params>
CParamInfos CopyInfos(const Params* params) {
  // Null counts as no parameters, so the loop never touches params then.
  const int count = params ? params->GetCount() : 0;
  CParamInfos infos(count);
  for (int i = 0; i < count; ++i)
    infos.GetVector()[i].Copy(params->GetAt(i)->GetInfo());
  return infos;
}

} // namespace

// For a null controller m_proxy stays empty, and Get() then hands out m_none.
CMIDILearnSource::CMIDILearnSource(IMIDIController* controller, System::ITimerProvider& timerProvider) {
  if (controller)
    m_proxy = std::make_unique<CConstMIDICCMessageTimerProxy>(controller->GetLastMessage(), timerProvider);
}

CGlobalSettingsEdit::CGlobalSettingsEdit(const IAudioPluginDefaultSettings& settings, int inputsCount,
                                         int outputsCount)
    : inputCCSettings(inputsCount), outputCCSettings(outputsCount), automationSettings(outputsCount),
      refreshRate(settings.GetOutputRefreshRate()), skinFile(settings.GetSkinFile().GetString()) {
  // The lists were sized by the caller's counts in the initializer list, and the getters fill them
  // in place. The automation list has the outputs' count, one switch for each output.
  settings.GetInputCCSettings(inputCCSettings);
  settings.GetOutputCCSettings(outputCCSettings);
  settings.GetOutputAutomationSettings(automationSettings);
}

bool CGlobalSettingsEdit::Apply(IAudioPluginDefaultSettings& settings) const {
  settings.SetInputCCSettings(inputCCSettings);
  settings.SetOutputCCSettings(outputCCSettings);
  settings.SetOutputAutomationSettings(automationSettings);
  settings.SetSkinFile(skinFile.GetValue());
  settings.SetOutputRefreshRate(refreshRate.GetValue());
  // The setters have already run here, so a false from Save does not undo them in settings.
  return settings.Save();
}

CPresetSettingsEdit::CPresetSettingsEdit(const IMIDIController& controller, const IPluginGUIConnections& connections,
                                         bool useGlobalSkin, const char* skinFile)
    : inputCCSettings(controller.GetMIDIInputSettings().GetCount()),
      outputCCSettings(controller.GetMIDIOutputSettings().GetCount()),
      automationSettings(controller.GetAutomationOutputSettings().GetCount()),
      useGlobalMIDIInput(ValueOr(connections.GetUseGlobalMIDIInputSettings(), true)),
      useGlobalMIDIOutput(ValueOr(connections.GetUseGlobalMIDIOutputSettings(), true)),
      useGlobalAutomation(ValueOr(connections.GetUseGlobalAutomationSettings(), true)),
      useGlobalSkin(useGlobalSkin), skinFile(skinFile) {
  // The copies have the sizes of the controller's own lists, so they match entry by entry.
  CopyMIDICCSettings(controller.GetMIDIInputSettings(), inputCCSettings);
  CopyMIDICCSettings(controller.GetMIDIOutputSettings(), outputCCSettings);
  CopyAutomationSettings(controller.GetAutomationOutputSettings(), automationSettings);
}

void CPresetSettingsEdit::Apply(IMIDIController& controller, const IPluginGUIConnections& connections) const {
  const IAudioPluginDefaultSettings* global = connections.GetDefaultSettings();
  // Each list is decided on its own. With use-global true and global settings present, edits made
  // to inputCCSettings are not used. Without global settings the edited copy is taken, even if the
  // flag is true.
  if (global && useGlobalMIDIInput.GetValue())
    global->GetInputCCSettings(controller.GetMIDIInputSettings());
  else
    CopyMIDICCSettings(inputCCSettings, controller.GetMIDIInputSettings());
  if (global && useGlobalMIDIOutput.GetValue())
    global->GetOutputCCSettings(controller.GetMIDIOutputSettings());
  else
    CopyMIDICCSettings(outputCCSettings, controller.GetMIDIOutputSettings());
  if (global && useGlobalAutomation.GetValue())
    global->GetOutputAutomationSettings(controller.GetAutomationOutputSettings());
  else
    CopyAutomationSettings(automationSettings, controller.GetAutomationOutputSettings());
  // The flags are stored as chosen, also when the lists came from the copies for want of global
  // settings.
  Store(connections.GetUseGlobalMIDIInputSettings(), useGlobalMIDIInput.GetValue());
  Store(connections.GetUseGlobalMIDIOutputSettings(), useGlobalMIDIOutput.GetValue());
  Store(connections.GetUseGlobalAutomationSettings(), useGlobalAutomation.GetValue());
}

CParamInfos CopyParamInfos(const IInputParams* params) { return CopyInfos(params); }

CParamInfos CopyParamInfos(const IOutputParams* params) { return CopyInfos(params); }

bool ShowSettingsDialog(CPluginSettingsDialog& dialog, GUI::HWND owner, const IConstProductInfo* product,
                        const char* title, Serialization::CMemDataObject& keptState) {
  Core::CCharString caption;
  // A null or empty name is left out together with the blank, so the caption never starts with a
  // space.
  if (product && product->GetName() && *product->GetName()) {
    caption = product->GetName();
    caption.Append(" ");
  }
  caption.Append(title);
  // Created hidden, the window can be titled, centred and put on its kept tab before the user sees
  // it.
  dialog.SetVisible(false);
  if (!dialog.Create(owner))
    return false;
  dialog.SetTitle(caption.GetString());
  GUI::CenterWindowOnScreen(dialog);
  // Has to follow Create: the tabs are added while the window is created, and an index is only
  // taken if such a tab exists. A failed read is ignored and leaves the tab as it is.
  dialog.DeSerialize(keptState);
  dialog.SetVisible(true);
  const bool accepted = dialog.ShowModal();
  // Emptied first, so that the state holds only the values of this showing.
  keptState.Clear();
  dialog.Serialize(keptState);
  return accepted;
}

} // namespace Orrin::Audio::Plugin
