#pragma once
// What the editor's two settings windows edit: copies of the global settings
// ("Global Settings...") or of the preset's MIDI and automation settings
// ("Preset Settings..."), made before the settings dialog opens and applied
// only when it was accepted; and the MIDI message the dialog's "Learn" follows.

#include <memory>

#include "core/Collections.h"
#include "core/MemDataObject.h"
#include "core/ThreadInvoker.h"
#include "datamodel/ParamInfo.h"
#include "gui/NativeTypes.h"
#include "core/Values.h"
#include "datamodel/CaptureObjects.h"
#include "plugin/DefaultSettings.h"
#include "plugin/MIDIController.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/gui/MIDIMessageProxy.h"
#include "plugin/gui/MIDISettings.h"

namespace Orrin::Audio::Plugin {

// The last received MIDI controller message as the dialog's "Learn" sees it:
// the controller's, announced on the ticks of the timer provider; without a
// controller, a message that never changes (so "Learn" never takes one).
class CMIDILearnSource {
public:
  CMIDILearnSource(IMIDIController* controller, System::ITimerProvider& timerProvider);
  CMIDILearnSource(const CMIDILearnSource&) = delete;
  CMIDILearnSource& operator=(const CMIDILearnSource&) = delete;

  IConstMIDICCMessage& Get() { return m_proxy ? static_cast<IConstMIDICCMessage&>(*m_proxy) : m_none; }

private:
  // Nothing received, ever.
  class CNoMessage : public virtual IConstMIDICCMessage {
  public:
    int GetChannel() const override { return 0; }
    int GetNumber() const override { return 0; }
    int GetValue() const override { return 0; }
    Core::IEventProvider& GetEventProvider() override { return m_changed; }
    unsigned GetChangeCount() const override { return 0; }

  private:
    Core::CEventProvider m_changed;
  };

  CNoMessage m_none;
  std::unique_ptr<CConstMIDICCMessageTimerProxy> m_proxy;
};

// Copies of the global settings: one MIDI mapping per input parameter, one
// per output parameter, one automation switch per output parameter, the
// output refresh rate and the skin file.
class CGlobalSettingsEdit {
public:
  CGlobalSettingsEdit(const IAudioPluginDefaultSettings& settings, int inputsCount, int outputsCount);
  CGlobalSettingsEdit(const CGlobalSettingsEdit&) = delete;
  CGlobalSettingsEdit& operator=(const CGlobalSettingsEdit&) = delete;

  // Stores the copies back, in the order input mappings, output mappings,
  // automation switches, skin file, refresh rate, then saves the settings
  // file; whether it was saved.
  bool Apply(IAudioPluginDefaultSettings& settings) const;

  CMIDICCSettings inputCCSettings;
  CMIDICCSettings outputCCSettings;
  CAutomationSettings automationSettings;
  Core::TValue<double> refreshRate;
  DataModel::CCaptureText skinFile;
};

// Copies of the preset's settings: the MIDI controller's three lists, the
// three use-global values of the record (true where the record has none),
// whether the preset shows the global skin, and its skin file.
class CPresetSettingsEdit {
public:
  CPresetSettingsEdit(const IMIDIController& controller, const IPluginGUIConnections& connections,
                      bool useGlobalSkin, const char* skinFile);
  CPresetSettingsEdit(const CPresetSettingsEdit&) = delete;
  CPresetSettingsEdit& operator=(const CPresetSettingsEdit&) = delete;

  // Applies the MIDI and automation part: each of the controller's lists
  // becomes the global one when its use-global copy is true and the record
  // holds global settings, else the edited copy; then the three use-global
  // values are stored into the record. The skin part is the editor's.
  void Apply(IMIDIController& controller, const IPluginGUIConnections& connections) const;

  CMIDICCSettings inputCCSettings;
  CMIDICCSettings outputCCSettings;
  CAutomationSettings automationSettings;
  Core::TValue<bool> useGlobalMIDIInput{true};
  Core::TValue<bool> useGlobalMIDIOutput{true};
  Core::TValue<bool> useGlobalAutomation{true};
  Core::TValue<bool> useGlobalSkin{true};
  DataModel::CCaptureText skinFile;
};

class CPluginSettingsDialog;

// Copies of the descriptions of the parameters (none for null).
using CParamInfos = CoreUtilities::TDynamicCollection<DataModel::Objects::CParamInfo, IConstParamInfo>;
CParamInfos CopyParamInfos(const IInputParams* params);
CParamInfos CopyParamInfos(const IOutputParams* params);

// Shows a settings dialog as the editor does: hidden, created for the owner
// window, titled with the product's name, a blank and the title (the title
// alone without a product), centred on the screen, on the tab kept from its
// last showing, then shown and run modally. Afterwards, accepted or not, the
// kept state is the dialog's. Whether it was accepted with "Ok"; false when
// its window could not be made.
bool ShowSettingsDialog(CPluginSettingsDialog& dialog, GUI::HWND owner, const IConstProductInfo* product,
                        const char* title, Serialization::CMemDataObject& keptState);

} // namespace Orrin::Audio::Plugin
