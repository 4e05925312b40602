#pragma once
// The plug-in's skinned editor. One per plug-in instance, made with the
// instance and kept as long as it lives; opening the editor only builds
// native windows inside a window the host gives (an isolation window, and the
// skin window inside it), closing it destroys only those windows.
//
// Skin choice: every preset either shows the global skin (the global
// settings' skin file, shared by all instances) or a skin of its own. Opening
// the editor loads the preset's skin, else the global skin, else the factory
// default skin, with a message box at each fall-back (LoadSkin); the user
// changes the choice through "Set Preset Skin..." and "Use Global Skin". The
// choice and the skin's model state are the record "GUI" of the plug-in
// state:
//
//   "useDefault"  bool: the preset shows the global skin
//   "skinFile"    string, only when "useDefault" is false: the skin file,
//                 relative to the data folder when it lies inside it
//   "version", "state": the skin window's own record
//
// Named actions published to skins that name them: "OpenMenu", "LoadPreset",
// "SavePreset", "DisplayAbout", "OpenManual", "OpenWebsite",
// "ResetPresetMIDISettings", "Undo" and "Redo" (with a history); the legal
// information action is for the menu only. "OpenMenu", "LoadPreset", "Undo"
// and "Redo" are posted to the editor's thread, because they may reload the
// skin that holds the widget which fired them.
//
// Threads: everything runs on the host's GUI thread, the thread of the
// editor's windows. The GUI lock (re-entrant) is taken by SetConnections,
// Open and Close. The record may be written or read from any thread: while
// the editor is open always on the editor's window thread (another thread
// hands it over and waits, holding no lock); while it is closed on the
// calling thread, another thread than the GUI object's own under the GUI
// lock. No lock is held across a wait for another thread.

#include <memory>
#include <string>

#include "SkinEngine/ui/GUISkinWindow.h"
#include "core/CharString.h"
#include "core/Commands.h"
#include "core/Events.h"
#include "core/Lock.h"
#include "core/MemDataObject.h"
#include "core/MessageLog.h"
#include "datamodel/Action.h"
#include "gui/ContainerWidgets.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/gui/PluginGUI.h"
#include "plugin/gui/PluginGUICommands.h"
#include "plugin/gui/PluginMenu.h"

namespace Orrin::Core {
class IHistoryManager;
} // namespace Orrin::Core

namespace Orrin::Audio::Plugin {

// The fixed texts the editor shows.
namespace SkinGUITexts {
inline constexpr char kCouldNotLoadSkin[] = "Could not load skin. Please choose a valid skin file.";
inline constexpr char kLoadingGlobalSkin[] = "Loading global skin.";
inline constexpr char kCouldNotLoadGlobalSkin[] =
    "Could not load global skin. Loading factory default skin instead.";
inline constexpr char kCouldNotLoadFactorySkin[] =
    "Could not load factory default skin. Please reinstall the software.";
inline constexpr char kCouldNotSaveGlobalSettings[] = "Could not save the global settings.";
// Said after the first sentence of a message about a skin that could not be
// loaded for want of memory, in place of what the message asks of the user.
inline constexpr char kNotEnoughMemoryForSkin[] = "There is not enough memory to load it.";
inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kInformationCaption[] = "Information";
inline constexpr char kChooseGlobalSkin[] = "Choose global skin";
inline constexpr char kChoosePresetSkin[] = "Choose skin for current preset";
inline constexpr char kSkinFilesFilter[] = "Skin Files (*.xml)";
inline constexpr char kSkinFilesExtension[] = "xml";
inline constexpr char kGlobalSettingsTitle[] = "Global Settings";
inline constexpr char kPresetSettingsTitle[] = "Current Preset Settings";
} // namespace SkinGUITexts

class CAudioPluginSkinGUI : public virtual IPluginGUI, public virtual IPluginMenuHandlers {
public:
  // The data folder (base of relative skin paths) is the plug-in's.
  CAudioPluginSkinGUI();
  // With a data folder of the caller's (hosts and tests).
  explicit CAudioPluginSkinGUI(const char* dataFolder);
  CAudioPluginSkinGUI(const CAudioPluginSkinGUI&) = delete;
  CAudioPluginSkinGUI& operator=(const CAudioPluginSkinGUI&) = delete;
  ~CAudioPluginSkinGUI() override;

  // IPluginGUI
  void SetConnections(const IPluginGUIConnections* connections) override;
  bool Open(NativeWindow parent) override;
  void Close() override;
  void Show(bool visible) override;
  void SetWindowRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
  void Invalidate() override;
  void GetSize(std::int32_t& width, std::int32_t& height) override;
  const char* GetTitle() const override { return ""; }
  NativeWindow GetWindowHandle() const override;
  bool ShowsSkin() const override;
  const char* GetSkinFailure() const override;
  Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
  Core::IEventProvider& GetChangedEventProvider() override { return m_changed; }
  float GetOpacity() const override { return m_skinWindow.GetOpacity(); }
  Core::IEventProvider& GetOpacityChangedEventProvider() override {
    return m_skinWindow.GetOpacityChangedEventProvider();
  }
  void OnIdle() override {}

  // The record "GUI", on the editor's thread while it is open. True when the
  // record was written or read; false only when the editor's thread could not
  // be reached while the editor stayed open.
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;
  // The record itself, on the calling thread.
  virtual bool SerializeState(Serialization::IWriteDataStream& stream) const;
  virtual bool DeSerializeState(const Serialization::IReadDataStream& stream);

  // Skin choice (editor's thread).
  // One attempt to show the current skin file.
  bool LoadSkinFile();
  // What the editor gives a skin's model before the skin's main pass, under
  // the names the skin uses (its pre-pass's exposure): the plug-in's objects,
  // the named actions and the proxies of the plug-in's models. The skin's
  // variables get the plug-in's defines from SetPluginDefines.
  void PublishToSkinModel(SkinEngine::ISkinModel& model, const SkinEngine::ISkinModelExposure& exposure);
  // Chooses the file by the use-global flag and runs the fall-back chain:
  // the file, the skin file dialog, the global skin, the factory default
  // skin, with their messages. False when nothing could be shown.
  bool LoadSkin();
  // The skin file dialog until a chosen skin loads; false when cancelled.
  bool ChooseSkinFile();
  // "Use Global Skin" and "Set Preset Skin...".
  void UseGlobalSkin() override;
  void SetPresetSkin() override;
  // The global settings' skin file and the factory default skin file ("" is
  // left unchanged without global settings); setting the global skin file
  // saves the global settings (a failed save shows a message).
  void GetGlobalSkinFile(Core::CCharString& path) const;
  void GetFactoryDefaultSkinFile(Core::CCharString& path) const;
  void SetGlobalSkinFile(const char* path);

  // The user operations behind the named actions and the menu
  // (PluginGUICommands.h, PluginMenu.h): the popup menu (at GetMenuPosition),
  // owned by the skin window, which also owns the file dialogs and message
  // boxes.
  void OpenMenu();
  // Where the menu shows: at the mouse cursor while it is over the editor (a
  // right click, or a key with the pointer on the editor), else at the
  // editor's top-left corner (a key with the pointer elsewhere).
  Core::C2DPoint GetMenuPosition() const;
  void LoadPreset();
  void SavePreset();
  void LoadPresetFromBank(int index) override;
  void ResetPresetMIDISettings();
  void DisplayAbout();
  void OpenManual();
  void OpenLegalInformation();
  void OpenWebsite();
  void OpenMoreSkinsPage() override;
  // The settings windows: copies of the global or the preset's settings in
  // the settings dialog, applied when it is accepted with "Ok" (with a
  // history point, and the skin reloaded when its choice changed).
  void OpenPresetSettings() override;
  void OpenGlobalSettings() override;

  // State of the choice.
  bool GetUseGlobalSkin() const { return m_useGlobalSkin; }
  const char* GetSkinFile() const { return m_skinFile.GetString(); }
  const char* GetDataFolder() const { return m_dataFolder.GetString(); }
  const IPluginGUIConnections& GetConnections() const { return m_connections; }
  // The action a skin may name (the eight named actions, "Undo" and "Redo"
  // while there is a history); null for other names.
  DataModel::Objects::IConstAction* GetNamedAction(const char* name);
  DataModel::Objects::IConstAction& GetLegalInformationAction() { return m_legalAction; }
  SkinEngine::CGUISkinWindow& GetSkinWindow() { return m_skinWindow; }
  GUI::CIsolationWidget& GetIsolationWidget() { return m_isolation; }

protected:
  // The invoker that carries the record to the editor's thread.
  virtual System::IThreadInvoker& GetEditorInvoker() { return m_skinWindow.GetThreadInvoker(); }

private:
  class CStateCommand;
  // LoadSkin from step 2 on; with a dialog or, for restores, without one.
  bool RunFallBackChain(bool withDialog);
  // The fall-back part that follows a failed attempt: the global skin (for a
  // preset skin), then the factory default skin. A failed global skin is
  // reported here unless the caller has told the user already.
  bool FallBack(bool globalAlreadyReported);
  void ShowMessage(const char* text, const char* caption, bool error);
  // An error message about a skin that the last LoadSkinFile could not load:
  // the text, or, when memory was wanting or a file could not be read, its
  // first sentence and that reason.
  void ShowSkinNotLoaded(const char* text);
  // Keeps why the skin window's last load failed (m_skinLoadFailure).
  void NoteSkinLoadFailure();
  // Tells the user that the global settings were not saved, for the errno
  // value the save left: a file the user may not write is named (it is kept).
  void ShowGlobalSettingsNotSaved(int error);
  // Gives the shown skin window the keyboard focus (see Show).
  void TakeKeys();
  // Whether the keyboard focus is in the editor's windows.
  bool HasKeys() const;
  // Runs the record's command on the thread it belongs to (see Threads
  // above); false when it could not run.
  bool RunState(Core::ICommand& command) const;
  void TakeHistorySnapshot();
  void AddModelListeners();
  void RemoveModelListeners();
  void DestroyWindows();
  void CreateUndoRedo();
  void DeleteUndoRedo();
  void PublishNamedActions(SkinEngine::ISkinModel& model, const SkinEngine::ISkinModelExposure& exposure);

  void OnSkinSized();
  void NotifySizeChanged() { m_sizeChanged.Notify(); }
  void OnChangeRelayed();
  void OnModification();
  void MarkModified();
  void OnEditEnded();
  void OnMIDIInputEdited();
  void OnMIDIOutputEdited();

  bool m_useGlobalSkin = true;
  // Why the last LoadSkinFile failed: the skin's fault, memory, or a file of
  // it that could not be read for a reason of the system (which, and why).
  enum class ESkinLoadFailure { kSkin, kMemory, kFile };
  ESkinLoadFailure m_skinLoadFailure = ESkinLoadFailure::kSkin;
  std::string m_skinReadFailurePath;
  int m_skinReadFailureError = 0;
  // The last message shown about a skin that did not load.
  std::string m_skinFailure;
  Core::CCharString m_skinFile;
  Core::CCharString m_dataFolder;
  Core::TCommand<CAudioPluginSkinGUI> m_skinSizeListener{this, &CAudioPluginSkinGUI::OnSkinSized};
  Core::TCommand<CAudioPluginSkinGUI> m_sizeNotifier{this, &CAudioPluginSkinGUI::NotifySizeChanged};
  Core::CEventProvider m_sizeChanged;
  Core::CEventProvider m_changed;
  // Posts the changed event to the editor's thread (edits in the skin, the
  // plug-in model's changes).
  Core::TCommand<CAudioPluginSkinGUI> m_changeRelay{this, &CAudioPluginSkinGUI::OnChangeRelayed};
  // Marks an edit made in the skin, which records a history point when it
  // ends.
  Core::TCommand<CAudioPluginSkinGUI> m_modificationCommand{this, &CAudioPluginSkinGUI::OnModification};
  Core::TCommand<CAudioPluginSkinGUI> m_editEndListener{this, &CAudioPluginSkinGUI::OnEditEnded};
  bool m_modified = false;
  // The thread that made the editor: the host's GUI thread.
  std::uint32_t m_guiThread = 0;
  SkinEngine::CGUISkinWindow m_skinWindow;
  GUI::CIsolationWidget m_isolation;
  CGUIConnections m_connections;
  // Opens the manual, the legal documents and the web pages; a failure is an
  // error box of the editor.
  CDocumentOpener m_opener{[this](const char* text) { ShowMessage(text, kOpenFailedCaption, true); }};
  DataModel::Objects::TConstAsyncActionWrapper<CAudioPluginSkinGUI> m_openMenuAction;
  DataModel::Objects::TConstAsyncActionWrapper<CAudioPluginSkinGUI> m_loadPresetAction;
  DataModel::Objects::TActionWrapper<CAudioPluginSkinGUI> m_savePresetAction;
  DataModel::Objects::TActionWrapper<CAudioPluginSkinGUI> m_aboutAction;
  DataModel::Objects::TActionWrapper<CAudioPluginSkinGUI> m_manualAction;
  DataModel::Objects::TActionWrapper<CAudioPluginSkinGUI> m_websiteAction;
  DataModel::Objects::TActionWrapper<CAudioPluginSkinGUI> m_resetMIDIAction;
  DataModel::Objects::TActionWrapper<CAudioPluginSkinGUI> m_legalAction;
  Core::TCommand<CAudioPluginSkinGUI> m_midiInputEditCommand{this, &CAudioPluginSkinGUI::OnMIDIInputEdited};
  Core::TCommand<CAudioPluginSkinGUI> m_midiOutputEditCommand{this, &CAudioPluginSkinGUI::OnMIDIOutputEdited};
  std::unique_ptr<CHistoryAction> m_undoAction;
  std::unique_ptr<CHistoryAction> m_redoAction;
  mutable System::CCriticalSection m_lock;
  Serialization::CMemDataObject m_presetSettingsDialogState;
  Serialization::CMemDataObject m_globalSettingsDialogState;
};

} // namespace Orrin::Audio::Plugin
