#include "plugin/gui/PluginGUICommands.h"

#include "core/ModuleFolders.h"
#include "core/XmlDataObject.h"
#include "datamodel/PluginProductInfo.h"
#include "gui/FileDialogs.h"
#include "gui/WindowHelpers.h"
#include "plugin/DataPath.h"
#include "plugin/DefaultSettings.h"
#include "plugin/MIDIController.h"
#include "plugin/Presets.h"

namespace Orrin::Audio::Plugin {

namespace {

constexpr char kPresetRoot[] = "Preset";
constexpr char kNoProductName[] = "This Plug-in";
constexpr char kLegalNoticeLabel[] = "Legal notice: ";

// Asks for a preset file; false when cancelled. The path is the caller's.
bool ChoosePresetFile(GUI::Dialogs::CFileDialog& dialog, const char* title, GUI::HWND owner,
                      Core::CCharString& path) {
  dialog.SetTitle(title);
  dialog.AddFilter(kPresetFilesFilter, kPresetFileExtension);
  char* chosen = nullptr;
  if (!dialog.Show(owner, chosen) || !chosen)
    return false;
  path.Attach(chosen);
  return true;
}

void TakeHistoryPoint(const IPluginGUIConnections& connections) {
  if (Core::IHistoryManager* history = connections.GetHistoryManager())
    history->TakeSnapshot();
}

void SetTrue(Core::TIValue<bool>* value) {
  if (value)
    value->SetValue(true);
}

const char* TextOrEmpty(const char* text) { return text ? text : ""; }

// Appends the prefix and the text when the text is not empty.
void AppendLine(Core::CCharString& body, const char* prefix, const char* text) {
  if (!text || !*text)
    return;
  body.Append(prefix);
  body.Append(text);
}

std::unique_ptr<CHistoryAction> CreateHistoryAction(System::IThreadInvoker& invoker,
                                                    Core::IHistoryManager& history,
                                                    CHistoryAction::RunMember run,
                                                    CHistoryAction::IsEnabledMember isEnabled,
                                                    CHistoryAction::EnabledEventMember enabledEvent,
                                                    const char* label) {
  auto action = std::make_unique<CHistoryAction>(invoker, &history, run, isEnabled, enabledEvent);
  action->GetInfo().SetName(label);
  return action;
}

} // namespace

bool WritePresetFile(const Serialization::ISerialize& state, const char* path) {
  Serialization::CXmlDataObject document(kPresetRoot);
  return state.Serialize(document) && document.SaveFile(path);
}

bool ReadPresetFile(Serialization::IDeSerialize& state, const char* path) {
  Serialization::CXmlDataObject document(kPresetRoot);
  return document.LoadFile(path) && state.DeSerialize(document);
}

void SavePresetFile(const IPluginGUIConnections& connections, GUI::HWND owner) {
  Serialization::ISerializable* state = connections.GetStateSerializer();
  if (!state)
    return;
  GUI::Dialogs::CFileSaveDialog dialog;
  dialog.SetDefaultExtension(kPresetFileExtension);
  dialog.SetFileMustExist(false);
  Core::CCharString path;
  if (!ChoosePresetFile(dialog, kSavePresetTitle, owner, path))
    return;
  if (!WritePresetFile(*state, path.GetString()))
    GUI::ShowErrorMessageBox(owner, kSavePresetErrorText, kSavePresetErrorCaption);
}

void LoadPresetFile(const IPluginGUIConnections& connections, GUI::HWND owner) {
  Serialization::ISerializable* state = connections.GetStateSerializer();
  if (!state)
    return;
  GUI::Dialogs::CFileOpenDialog dialog;
  Core::CCharString path;
  if (!ChoosePresetFile(dialog, kLoadPresetTitle, owner, path))
    return;
  if (!ReadPresetFile(*state, path.GetString()))
    GUI::ShowErrorMessageBox(owner, kLoadPresetErrorText, kLoadPresetErrorCaption);
  TakeHistoryPoint(connections);
}

void LoadPresetFromBank(const IPluginGUIConnections& connections, int index) {
  const IPresets* presets = connections.GetPresets();
  if (!presets || index < 0 || index >= presets->GetCount())
    return;
  presets->GetAt(index)->Load();
  TakeHistoryPoint(connections);
}

void ResetPresetMIDISettings(const IPluginGUIConnections& connections) {
  IMIDIController* controller = connections.GetMIDIController();
  const IAudioPluginDefaultSettings* settings = connections.GetDefaultSettings();
  if (!controller || !settings)
    return;
  settings->GetInputCCSettings(controller->GetMIDIInputSettings());
  settings->GetOutputCCSettings(controller->GetMIDIOutputSettings());
  SetTrue(connections.GetUseGlobalMIDIInputSettings());
  SetTrue(connections.GetUseGlobalMIDIOutputSettings());
  TakeHistoryPoint(connections);
}

std::unique_ptr<CHistoryAction> CreateUndoAction(System::IThreadInvoker& invoker, Core::IHistoryManager& history) {
  return CreateHistoryAction(invoker, history, &Core::IHistoryManager::Undo, &Core::IHistoryManager::CanUndo,
                             &Core::IHistoryManager::GetUndoEventProvider, "Undo");
}

std::unique_ptr<CHistoryAction> CreateRedoAction(System::IThreadInvoker& invoker, Core::IHistoryManager& history) {
  return CreateHistoryAction(invoker, history, &Core::IHistoryManager::Redo, &Core::IHistoryManager::CanRedo,
                             &Core::IHistoryManager::GetRedoEventProvider, "Redo");
}

void ComposeAbout(const IConstProductInfo* product, const SSkinAbout& skin, Core::CCharString& title,
                  Core::CCharString& body) {
  const char* name = product ? TextOrEmpty(product->GetName()) : kNoProductName;
  title = "About ";
  title.Append(name);

  body = name;
  if (product) {
    body.Append(" (v");
    body.Append(TextOrEmpty(product->GetVersion()));
    body.Append(")");
  }
  body.Append("\nby ");
  body.Append(DataModel::Objects::kPluginMakerName);
  body.Append(" (");
  body.Append(DataModel::Objects::kPluginMakerWebAddress);
  body.Append(")\n");
  AppendLine(body, "\nSkin: ", skin.name);
  AppendLine(body, "\nSkin design: ", skin.author);
  AppendLine(body, "\nSkin comment: ", skin.comment);
  body.Append("\nSkinning engine version: ");
  body.Append(TextOrEmpty(skin.engineVersion));
  if (product) {
    body.Append("\n\n");
    body.Append(kLegalNoticeLabel);
    body.Append(TextOrEmpty(product->GetCopyright()));
  }
}

void DisplayAbout(const IConstProductInfo* product, const SSkinAbout& skin, GUI::HWND owner) {
  Core::CCharString title, body;
  ComposeAbout(product, skin, title, body);
  GUI::ShowInformationMessageBox(owner, body.GetString(), title.GetString());
}

const char* GetManualFile(const IPluginGUIConnections& connections) {
  const IAudioPluginDataPath* paths = connections.GetDataPaths();
  return paths ? paths->GetManualFile() : "";
}

const char* GetLegalFolder(const IPluginGUIConnections& connections) {
  const IAudioPluginDataPath* paths = connections.GetDataPaths();
  return paths ? paths->GetLegalFolder() : "";
}

Core::CCharString GetWebsiteAddress() {
  Core::CCharString address(DataModel::Objects::kPluginMakerWebAddress);
  address.Append(kWebsiteQuery);
  return address;
}

Core::CCharString GetMoreSkinsAddress() {
  Core::CCharString address(DataModel::Objects::kPluginMakerWebAddress);
  address.Append(kMoreSkinsPage);
  address.Append(kWebsiteQuery);
  return address;
}

bool OpenManual(const IPluginGUIConnections& connections) { return System::OpenWithDefaultApplication(GetManualFile(connections)); }

bool OpenLegalInformation(const IPluginGUIConnections& connections) { return System::OpenWithDefaultApplication(GetLegalFolder(connections)); }

bool OpenWebsite() { return System::OpenWithDefaultApplication(GetWebsiteAddress().GetString()); }

bool OpenMoreSkinsPage() { return System::OpenWithDefaultApplication(GetMoreSkinsAddress().GetString()); }

} // namespace Orrin::Audio::Plugin
