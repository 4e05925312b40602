#include "plugin/gui/AudioPluginSkinGUI.h"

#include <new>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "core/HistoryManager.h"
#include "gui/CallCommand.h"
#include "gui/FileDialogs.h"
#include "gui/WindowHelpers.h"
#include "gui/Window.h"
#include "gui/WidgetAdapter.h"
#include "platform/Shell.h"
#include "platform/TextCase.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/WindowSystem.h"
#include "plugin/AudioPluginModel.h"
#include "plugin/DefaultSettings.h"
#include "plugin/gui/PluginFolders.h"
#include "plugin/gui/PluginGUICommands.h"
#include "plugin/gui/PluginModelObjects.h"
#include "plugin/gui/PluginSettingsEdits.h"
#include "plugin/gui/SettingsDialog.h"
#include "plugin/gui/SharedModelObjects.h"

namespace Orrin::Audio::Plugin {

using DataModel::Objects::IConstAction;
using DataModel::Objects::TActionWrapper;
using DataModel::Objects::TConstAsyncActionWrapper;

namespace {

// The path with '\' read as '/', made absolute against base when relative,
// and with its "." and ".." components resolved (lexically: the file may not
// exist).
Core::CCharString NormalizedSkinPath(const char* path, const char* base) {
  Core::CCharString absolute(path ? path : "");
  absolute.NormalizePath();
  if (absolute.GetLength() == 0)
    return absolute;
  absolute.MakeAbsolutePath(base);
  const std::string normal = std::filesystem::path(absolute.GetString()).lexically_normal().string();
  Core::CCharString result(normal.c_str());
  // A folder path keeps no trailing separator.
  if (result.GetLength() > 1 && result.GetString()[result.GetLength() - 1] == '/')
    result.AssignSubString(result, 0, result.GetLength() - 2);
  return result;
}

} // namespace

// Writes or reads the record on the editor's thread.
class CAudioPluginSkinGUI::CStateCommand : public Core::ICommand {
public:
  CStateCommand(const CAudioPluginSkinGUI& gui, Serialization::IWriteDataStream& stream)
      : m_gui(const_cast<CAudioPluginSkinGUI&>(gui)), m_writer(&stream) {}
  CStateCommand(CAudioPluginSkinGUI& gui, const Serialization::IReadDataStream& stream)
      : m_gui(gui), m_reader(&stream) {}
  void Execute() override {
    ran = true;
    result = m_writer ? m_gui.SerializeState(*m_writer) : m_gui.DeSerializeState(*m_reader);
  }
  bool ran = false;
  bool result = false;

private:
  CAudioPluginSkinGUI& m_gui;
  Serialization::IWriteDataStream* m_writer = nullptr;
  const Serialization::IReadDataStream* m_reader = nullptr;
};

CAudioPluginSkinGUI::CAudioPluginSkinGUI() : CAudioPluginSkinGUI(GetDataFolderPath().GetString()) {}

CAudioPluginSkinGUI::CAudioPluginSkinGUI(const char* dataFolder)
    : m_openMenuAction(m_skinWindow.GetThreadInvoker(), this, &CAudioPluginSkinGUI::OpenMenu, nullptr,
                       nullptr),
      m_loadPresetAction(m_skinWindow.GetThreadInvoker(), this, &CAudioPluginSkinGUI::LoadPreset, nullptr,
                         nullptr),
      m_savePresetAction(this, &CAudioPluginSkinGUI::SavePreset, nullptr, nullptr, nullptr),
      m_aboutAction(this, &CAudioPluginSkinGUI::DisplayAbout, nullptr, nullptr, nullptr),
      m_manualAction(this, &CAudioPluginSkinGUI::OpenManual, nullptr, nullptr, nullptr),
      m_websiteAction(this, &CAudioPluginSkinGUI::OpenWebsite, nullptr, nullptr, nullptr),
      m_resetMIDIAction(this, &CAudioPluginSkinGUI::ResetPresetMIDISettings, nullptr, nullptr, nullptr),
      m_legalAction(this, &CAudioPluginSkinGUI::OpenLegalInformation, nullptr, nullptr, nullptr) {
  m_guiThread = Platform::GetCurrentThreadId();
  m_dataFolder.Assign(dataFolder ? dataFolder : "");
  m_dataFolder.NormalizePath();
  m_skinWindow.SetContextCommand(&m_openMenuAction);
  // A switch of the skin's own model (a show/hide lamp and the like) is an
  // edit too: its change is kept with the skin's state.
  m_skinWindow.SetStateChangedCommand(&m_modificationCommand);
  m_skinWindow.GetSkinData().GetReleaseEventProvider().AddListener(m_editEndListener);
  m_loadPresetAction.GetInfo().SetName("Load Preset...");
  m_savePresetAction.GetInfo().SetName("Save Preset...");
  m_manualAction.GetInfo().SetName("User Manual");
  m_websiteAction.GetInfo().SetName("Check for Updates");
  m_legalAction.GetInfo().SetName("Legal Information");
  m_aboutAction.GetInfo().SetName("About");
}

CAudioPluginSkinGUI::~CAudioPluginSkinGUI() {
  m_skinWindow.GetSkinData().GetReleaseEventProvider().RemoveListener(&m_editEndListener);
  m_skinWindow.SetStateChangedCommand(nullptr);
  SetConnections(nullptr);
  m_skinWindow.GetSizeChangedEventProvider().RemoveListener(&m_skinSizeListener);
  m_skinWindow.SetContextCommand(nullptr);
}

// -- IPluginGUI --

void CAudioPluginSkinGUI::SetConnections(const IPluginGUIConnections* connections) {
  Core::CAutoLock guard(m_lock);
  RemoveModelListeners();
  DestroyWindows();
  DeleteUndoRedo();
  m_connections.Assign(connections);
  if (connections) {
    AddModelListeners();
    CreateUndoRedo();
    GetGlobalSkinFile(m_skinFile);
  }
}

void CAudioPluginSkinGUI::AddModelListeners() {
  if (IAudioPluginModel* model = m_connections.GetModel()) {
    model->GetModelEventsA().AddListener(m_changeRelay);
    model->GetModelEventsB().AddListener(m_modificationCommand);
  }
}

void CAudioPluginSkinGUI::RemoveModelListeners() {
  if (IAudioPluginModel* model = m_connections.GetModel()) {
    model->GetModelEventsA().RemoveListener(&m_changeRelay);
    model->GetModelEventsB().RemoveListener(&m_modificationCommand);
  }
}

void CAudioPluginSkinGUI::DestroyWindows() {
  m_isolation.Destroy();
  m_skinWindow.Destroy();
  // A skin that was pre-parsed and never shown (its load failed) holds the
  // objects published to it, over the connections' objects.
  m_skinWindow.ReleaseSkin();
}

void CAudioPluginSkinGUI::CreateUndoRedo() {
  Core::IHistoryManager* history = m_connections.GetHistoryManager();
  if (!history)
    return;
  m_undoAction = CreateUndoAction(m_skinWindow.GetThreadInvoker(), *history);
  m_redoAction = CreateRedoAction(m_skinWindow.GetThreadInvoker(), *history);
  // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y in the editor.
  m_skinWindow.SetUndoCommands(m_undoAction.get(), m_redoAction.get());
}

void CAudioPluginSkinGUI::DeleteUndoRedo() {
  m_skinWindow.SetUndoCommands(nullptr, nullptr);
  m_redoAction.reset();
  m_undoAction.reset();
}

bool CAudioPluginSkinGUI::Open(NativeWindow parent) {
  Core::CAutoLock guard(m_lock);
  if (!parent)
    return false;
  const auto parentWindow = static_cast<Platform::HWND>(parent);
  if (m_isolation.IsCreated() && m_skinWindow.IsCreated()) {
    // Already open: the same windows move to the new parent.
    GUI::SetParentWindow(m_isolation.GetHandle(), parentWindow);
    m_isolation.SetSize(m_skinWindow.GetSize());
    m_skinWindow.ApplyOpacity();
    return true;
  }
  if (m_isolation.IsCreated()) {
    // A window left from an earlier opening whose skin did not load: it moves
    // to the new parent rather than being made a second time.
    GUI::SetParentWindow(m_isolation.GetHandle(), parentWindow);
  } else {
    m_isolation.SetPosition(Graphics::C2DPoint(0, 0));
    m_isolation.SetVisible(false);
    GUI::IWidget* parentWidget = GUI::CWidgetAdapter::GetWidgetFromHandle(parentWindow);
    if (!parentWidget || !m_isolation.Create(*parentWidget))
      return true;
  }
  // Registered once, however often the editor is opened.
  m_skinWindow.GetSizeChangedEventProvider().RemoveListener(&m_skinSizeListener);
  m_skinWindow.GetSizeChangedEventProvider().AddListener(m_skinSizeListener);
  LoadSkin();
  m_isolation.SetSize(m_skinWindow.GetSize());
  m_isolation.BringToFront();
  if (Core::IHistoryManager* history = m_connections.GetHistoryManager())
    history->UpdateSnapshot();
  return true;
}

void CAudioPluginSkinGUI::Close() {
  Core::CAutoLock guard(m_lock);
  m_skinWindow.GetSizeChangedEventProvider().RemoveListener(&m_skinSizeListener);
  m_isolation.Destroy();
  // The skin window goes with its parent; one left without it goes too.
  m_skinWindow.Destroy();
}

void CAudioPluginSkinGUI::Show(bool visible) {
  if (m_skinWindow.IsVisible() != visible)
    m_isolation.SetVisible(visible);
  // Once it shows (the window is shown by a message of its own).
  if (visible && m_skinWindow.IsCreated())
    m_skinWindow.GetThreadInvoker().AsyncInvoke(GUI::Detail::MakeCallCommand([this] { TakeKeys(); }), true);
}

void CAudioPluginSkinGUI::TakeKeys() {
  // The skin's window handles the editor's keys (undo, redo, the focused
  // control's): a shown editor has them at once, as after a click on it, and
  // gets them back whenever its window is activated again. The focus already
  // inside the skin stays where it is; another window that is active (one
  // that waits for an answer) keeps it.
  const Platform::HWND skin = m_skinWindow.GetHandle();
  if (!skin || !m_skinWindow.IsVisible())
    return;
  const Platform::HWND top = GUI::GetTopLevelWindow(skin);
  const Platform::HWND active = Platform::GetActiveWindow();
  if (!Platform::IsWindowEnabled(top) || (active && active != top))
    return;
  const Platform::HWND focus = Platform::GetFocus();
  if (focus != skin && !Platform::IsChild(skin, focus))
    m_skinWindow.SetFocus(true);
}

bool CAudioPluginSkinGUI::HasKeys() const {
  const Platform::HWND editor = m_isolation.GetHandle();
  const Platform::HWND focus = Platform::GetFocus();
  return editor && focus && (focus == editor || Platform::IsChild(editor, focus));
}

void CAudioPluginSkinGUI::SetWindowRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                        std::int32_t bottom) {
  const Graphics::C2DSize size(int(std::int64_t(right) - left), int(std::int64_t(bottom) - top));
  m_isolation.SetPosition(Graphics::C2DPoint(left, top));
  m_isolation.SetSize(size);
  m_skinWindow.SetSize(size);
}

void CAudioPluginSkinGUI::Invalidate() {
  if (m_isolation.IsCreated())
    m_isolation.InvalidateRectangle(m_isolation.GetClientRectangle(), true);
}

void CAudioPluginSkinGUI::GetSize(std::int32_t& width, std::int32_t& height) {
  const Graphics::C2DSize size = m_skinWindow.GetSize();
  width = size.width;
  height = size.height;
}

IPluginGUI::NativeWindow CAudioPluginSkinGUI::GetWindowHandle() const {
  return const_cast<GUI::CIsolationWidget&>(m_isolation).GetHandle();
}

bool CAudioPluginSkinGUI::ShowsSkin() const { return GetWindowHandle() && m_skinWindow.IsLoaded(); }

const char* CAudioPluginSkinGUI::GetSkinFailure() const { return ShowsSkin() ? "" : m_skinFailure.c_str(); }

void CAudioPluginSkinGUI::OnSkinSized() {
  if (!m_skinWindow.IsCreated())
    return;
  m_isolation.SetSize(m_skinWindow.GetSize());
  m_skinWindow.GetThreadInvoker().AsyncInvoke(
      new Core::TConstCommand<Core::INotify>(&m_sizeChanged, &Core::INotify::Notify), true);
}

// -- The record "GUI" --

bool CAudioPluginSkinGUI::RunState(Core::ICommand& command) const {
  auto& self = const_cast<CAudioPluginSkinGUI&>(*this);
  const std::uint32_t thread = Platform::GetCurrentThreadId();
  // A second round only for an editor opened or closed meanwhile.
  for (int round = 0; round < 2; ++round) {
    if (const Platform::HWND window = self.m_skinWindow.GetHandle()) {
      // Open: the record belongs to the editor's thread. On that thread it is
      // handled at once; another thread hands it over and waits, holding no
      // lock meanwhile (the editor's thread may be waiting for one).
      if (Platform::GetWindowThreadId(window) == thread) {
        command.Execute();
        return true;
      }
      if (self.GetEditorInvoker().Invoke(&command, false))
        return true;
      // Not taken while the editor stays open: the caller learns that it
      // failed.
      if (self.m_skinWindow.GetHandle())
        return false;
    }
    // Closed: the calling thread handles the record. The GUI object's own
    // thread needs no lock (opening and closing run there); another thread
    // keeps them out with the GUI lock while it works.
    if (thread == m_guiThread) {
      command.Execute();
      return true;
    }
    Core::CAutoLock guard(m_lock);
    if (!self.m_skinWindow.GetHandle()) {
      command.Execute();
      return true;
    }
  }
  return false;
}

bool CAudioPluginSkinGUI::Serialize(Serialization::IWriteDataStream& stream) const {
  CStateCommand command(*this, stream);
  return RunState(command) && command.ran && command.result;
}

bool CAudioPluginSkinGUI::DeSerialize(const Serialization::IReadDataStream& stream) {
  CStateCommand command(*this, stream);
  return RunState(command) && command.ran && command.result;
}

bool CAudioPluginSkinGUI::SerializeState(Serialization::IWriteDataStream& stream) const {
  bool result = stream.WriteBool("useDefault", m_useGlobalSkin);
  if (!m_useGlobalSkin) {
    Core::CCharString path(m_skinFile);
    path.MakeRelativePath(m_dataFolder.GetString());
    result = stream.WriteString("skinFile", path.GetString()) && result;
  }
  return m_skinWindow.Serialize(stream) && result;
}

bool CAudioPluginSkinGUI::DeSerializeState(const Serialization::IReadDataStream& stream) {
  const Core::CCharString previousFile(m_skinFile);
  const bool previousFlag = m_useGlobalSkin;
  bool flag = m_useGlobalSkin;
  if (stream.ReadBool("useDefault", flag)) {
    m_useGlobalSkin = flag;
    char* path = nullptr;
    if (!flag && stream.ReadString("skinFile", path)) {
      const std::unique_ptr<char[]> held(path);
      m_skinFile = NormalizedSkinPath(path, m_dataFolder.GetString());
    }
  }
  if (m_useGlobalSkin)
    GetGlobalSkinFile(m_skinFile);
  if (m_skinWindow.IsCreated() && (m_useGlobalSkin != previousFlag || !(m_skinFile == previousFile))) {
    // A restore never asks the user for a file: a skin that does not load
    // falls back to the global and the factory skins with their messages.
    if (!LoadSkinFile())
      RunFallBackChain(false);
  }
  m_skinWindow.DeSerialize(stream);
  return true;
}

// -- Skin choice --

void CAudioPluginSkinGUI::GetGlobalSkinFile(Core::CCharString& path) const {
  if (IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings())
    path = settings->GetSkinFile();
}

void CAudioPluginSkinGUI::GetFactoryDefaultSkinFile(Core::CCharString& path) const {
  if (IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings())
    path = settings->GetDefaultSkinFile();
}

void CAudioPluginSkinGUI::SetGlobalSkinFile(const char* path) {
  IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
  if (!settings)
    return;
  settings->SetSkinFile(path);
  if (!settings->Save())
    ShowGlobalSettingsNotSaved(errno);
}

void CAudioPluginSkinGUI::ShowGlobalSettingsNotSaved(int error) {
  const IAudioPluginDataPath* paths = m_connections.GetDataPaths();
  const std::string text = DescribeFileFailure(SkinGUITexts::kCouldNotSaveGlobalSettings,
                                               paths ? paths->GetGlobalSettingsFile() : nullptr, error);
  ShowMessage(text.c_str(), SkinGUITexts::kErrorCaption, true);
}

void CAudioPluginSkinGUI::NoteSkinLoadFailure() {
  const SkinEngine::CSkinParser& parser = m_skinWindow.GetParser();
  m_skinLoadFailure = parser.RanOutOfMemory()              ? ESkinLoadFailure::kMemory
                      : parser.GetReadFailureError() != 0 ? ESkinLoadFailure::kFile
                                                          : ESkinLoadFailure::kSkin;
  m_skinReadFailurePath = parser.GetReadFailurePath();
  m_skinReadFailureError = parser.GetReadFailureError();
}

void CAudioPluginSkinGUI::ShowSkinNotLoaded(const char* text) {
  std::string shown = text;
  if (m_skinLoadFailure != ESkinLoadFailure::kSkin) {
    // What the message asks of the user does not help: the first sentence
    // and the reason.
    const std::size_t end = shown.find(". ");
    const std::string first = shown.substr(0, end == std::string::npos ? shown.size() : end + 1);
    shown = m_skinLoadFailure == ESkinLoadFailure::kMemory
                ? first + " " + SkinGUITexts::kNotEnoughMemoryForSkin
                : DescribeFileFailure(first.c_str(), m_skinReadFailurePath.c_str(), m_skinReadFailureError);
  }
  ShowMessage(shown.c_str(), SkinGUITexts::kErrorCaption, true);
  // Kept for a host that asks for the editor's picture (taken over: no
  // memory is needed to keep it).
  m_skinFailure.swap(shown);
}

void CAudioPluginSkinGUI::ShowMessage(const char* text, const char* caption, bool error) {
  Platform::MessageBox(m_isolation.GetHandle(), text, caption,
                       Platform::MB_OK | (error ? Platform::MB_ICONERROR : Platform::MB_ICONINFORMATION));
}

bool CAudioPluginSkinGUI::LoadSkinFile() {
  // The keys stay with the editor: a skin shown where the editor had them
  // (in the skin it replaces, or in the editor's own window that kept them
  // since a skin went) takes them.
  const bool hadKeys = HasKeys();
  m_skinLoadFailure = ESkinLoadFailure::kSkin;
  m_skinWindow.Destroy();
  SetPluginDefines(m_skinWindow.GetVariables(), m_connections);
  const SkinEngine::ISkinModelExposure* exposure = m_skinWindow.PreParseSkin(m_skinFile.GetString(), m_isolation.GetHandle());
  if (!exposure) {
    NoteSkinLoadFailure();
    return false;
  }
  try {
    PublishToSkinModel(m_skinWindow.GetSkinData().GetSkinModel(), *exposure);
  } catch (const std::bad_alloc&) {
    // Not all of the plug-in's objects are there: the skin is not shown (the
    // chain of skins goes on, with its messages).
    m_skinWindow.ReleaseSkin();
    m_skinLoadFailure = ESkinLoadFailure::kMemory;
    return false;
  } catch (...) {
    m_skinWindow.ReleaseSkin();
    throw;
  }
  if (!m_skinWindow.OpenSkin(m_skinFile.GetString(), m_isolation)) {
    NoteSkinLoadFailure();
    return false;
  }
  if (hadKeys)
    TakeKeys();
  return true;
}

void CAudioPluginSkinGUI::PublishToSkinModel(SkinEngine::ISkinModel& model,
                                             const SkinEngine::ISkinModelExposure& exposure) {
  ExposePluginObjects(m_connections, model, &exposure, &m_changeRelay, &m_modificationCommand,
                      &m_midiInputEditCommand, &m_midiOutputEditCommand);
  PublishNamedActions(model, exposure);
  if (IAudioPluginModel* pluginModel = m_connections.GetModel()) {
    for (SkinEngine::ISkinModel* offering : {pluginModel->GetModel(), pluginModel->GetSharedModel()})
      if (offering)
        ExposeSharedModelProxies(model, *offering, &exposure);
  }
}

void CAudioPluginSkinGUI::PublishNamedActions(SkinEngine::ISkinModel& model,
                                              const SkinEngine::ISkinModelExposure& exposure) {
  const bool presets = m_connections.GetStateSerializer() != nullptr;
  const struct {
    const char* name;
    IConstAction* action;
    bool available;
  } actions[] = {
      {"OpenMenu", &m_openMenuAction, true},
      {"DisplayAbout", &m_aboutAction, true},
      {"OpenManual", &m_manualAction, true},
      {"OpenWebsite", &m_websiteAction, true},
      {"Undo", m_undoAction.get(), m_undoAction != nullptr},
      {"Redo", m_redoAction.get(), m_redoAction != nullptr},
      {"LoadPreset", &m_loadPresetAction, presets},
      {"SavePreset", &m_savePresetAction, presets},
      {"ResetPresetMIDISettings", &m_resetMIDIAction, true},
  };
  for (const auto& entry : actions)
    if (entry.available && exposure.IsExposed(entry.name))
      model.AddObject(entry.name, entry.action, 0);
}

bool CAudioPluginSkinGUI::LoadSkin() {
  if (m_skinFile.GetLength() == 0 || m_useGlobalSkin) {
    GetGlobalSkinFile(m_skinFile);
    m_useGlobalSkin = true;
  }
  return RunFallBackChain(true);
}

bool CAudioPluginSkinGUI::RunFallBackChain(bool withDialog) {
  bool loaded = LoadSkinFile();
  if (!loaded && withDialog) {
    ShowSkinNotLoaded(SkinGUITexts::kCouldNotLoadSkin);
    loaded = ChooseSkinFile();
  }
  if (!loaded)
    loaded = FallBack(withDialog);
  if (loaded && m_useGlobalSkin)
    SetGlobalSkinFile(m_skinFile.GetString());
  return loaded;
}

bool CAudioPluginSkinGUI::FallBack(bool globalAlreadyReported) {
  if (!m_useGlobalSkin) {
    m_useGlobalSkin = true;
    ShowMessage(SkinGUITexts::kLoadingGlobalSkin, SkinGUITexts::kInformationCaption, false);
    GetGlobalSkinFile(m_skinFile);
    if (LoadSkinFile())
      return true;
    ShowSkinNotLoaded(SkinGUITexts::kCouldNotLoadGlobalSkin);
  } else if (!globalAlreadyReported) {
    // A restore whose global skin failed: nothing has told the user yet.
    ShowSkinNotLoaded(SkinGUITexts::kCouldNotLoadGlobalSkin);
  }
  Core::CCharString global;
  GetGlobalSkinFile(global);
  GetFactoryDefaultSkinFile(m_skinFile);
  m_useGlobalSkin = !(global == m_skinFile);
  if (LoadSkinFile())
    return true;
  ShowSkinNotLoaded(SkinGUITexts::kCouldNotLoadFactorySkin);
  return false;
}

bool CAudioPluginSkinGUI::ChooseSkinFile() {
  const Core::CCharString start(m_skinFile);
  for (;;) {
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetTitle(m_useGlobalSkin ? SkinGUITexts::kChooseGlobalSkin : SkinGUITexts::kChoosePresetSkin);
    dialog.AddFilter(SkinGUITexts::kSkinFilesFilter, SkinGUITexts::kSkinFilesExtension);
    if (start.GetLength() > 0 && Platform::PathExists(start.GetString()))
      dialog.SetInitialFile(start.GetString());
    char* chosen = nullptr;
    if (!dialog.Show(m_isolation.GetHandle(), chosen))
      return false;
    const std::unique_ptr<char[]> held(chosen);
    m_skinFile = NormalizedSkinPath(chosen, m_dataFolder.GetString());
    if (LoadSkinFile())
      return true;
    ShowSkinNotLoaded(SkinGUITexts::kCouldNotLoadSkin);
  }
}

void CAudioPluginSkinGUI::UseGlobalSkin() {
  if (m_useGlobalSkin)
    return;
  m_useGlobalSkin = true;
  const Core::CCharString previous(m_skinFile);
  GetGlobalSkinFile(m_skinFile);
  if (m_skinFile == previous)
    return;
  LoadSkinFile();
  TakeHistorySnapshot();
}

void CAudioPluginSkinGUI::SetPresetSkin() {
  const Core::CCharString previousFile(m_skinFile);
  const bool previousFlag = m_useGlobalSkin;
  const Graphics::C2DPoint position = m_skinWindow.GetPositionInParent();
  m_useGlobalSkin = false;
  bool shown = ChooseSkinFile();
  if (!shown) {
    // Cancelled: the choice is as it was; a file that failed before the
    // cancel is replaced by the previous skin again.
    const bool reload = !(m_skinFile == previousFile);
    m_skinFile = previousFile;
    m_useGlobalSkin = previousFlag;
    if (!reload)
      return;
    shown = LoadSkinFile();
  }
  if (!shown)
    return;
  m_skinWindow.SetPosition(position);
  TakeHistorySnapshot();
}

void CAudioPluginSkinGUI::TakeHistorySnapshot() {
  if (Core::IHistoryManager* history = m_connections.GetHistoryManager())
    history->TakeSnapshot();
}

// -- Edits in the skin --

void CAudioPluginSkinGUI::OnChangeRelayed() {
  // From the editor's thread or the plug-in model's: the event is raised on
  // the editor's thread, while its window exists (the invoker has a target
  // only then).
  m_skinWindow.GetThreadInvoker().AsyncInvoke(
      new Core::TConstCommand<Core::INotify>(&m_changed, &Core::INotify::Notify), true);
}

void CAudioPluginSkinGUI::OnModification() {
  if (Platform::GetCurrentThreadId() == m_guiThread)
    MarkModified();
  else
    m_skinWindow.GetThreadInvoker().AsyncInvoke(
        new Core::TCommand<CAudioPluginSkinGUI>(this, &CAudioPluginSkinGUI::MarkModified), true);
}

void CAudioPluginSkinGUI::MarkModified() {
  // Only an edit made in the skin (its controls captured) is recorded, once,
  // when it ends; values that follow the host or the model are not edits.
  if (m_skinWindow.GetSkinData().IsCaptured())
    m_modified = true;
}

void CAudioPluginSkinGUI::OnEditEnded() {
  if (!m_modified)
    return;
  m_modified = false;
  TakeHistorySnapshot();
}

void CAudioPluginSkinGUI::OnMIDIInputEdited() {
  if (Core::TIValue<bool>* useGlobal = m_connections.GetUseGlobalMIDIInputSettings();
      useGlobal && m_skinWindow.GetSkinData().IsCaptured())
    useGlobal->SetValue(false);
}

void CAudioPluginSkinGUI::OnMIDIOutputEdited() {
  if (Core::TIValue<bool>* useGlobal = m_connections.GetUseGlobalMIDIOutputSettings();
      useGlobal && m_skinWindow.GetSkinData().IsCaptured())
    useGlobal->SetValue(false);
}

// -- Named actions --

DataModel::Objects::IConstAction* CAudioPluginSkinGUI::GetNamedAction(const char* name) {
  if (!name)
    return nullptr;
  const struct {
    const char* name;
    IConstAction* action;
  } actions[] = {
      {"OpenMenu", &m_openMenuAction},
      {"LoadPreset", &m_loadPresetAction},
      {"SavePreset", &m_savePresetAction},
      {"DisplayAbout", &m_aboutAction},
      {"OpenManual", &m_manualAction},
      {"OpenWebsite", &m_websiteAction},
      {"ResetPresetMIDISettings", &m_resetMIDIAction},
      {"Undo", m_undoAction.get()},
      {"Redo", m_redoAction.get()},
  };
  for (const auto& entry : actions)
    if (std::strcmp(entry.name, name) == 0)
      return entry.action;
  return nullptr;
}

void CAudioPluginSkinGUI::OpenMenu() {
  SPluginMenuActions actions;
  actions.undo = m_undoAction.get();
  actions.redo = m_redoAction.get();
  actions.loadPreset = &m_loadPresetAction;
  actions.savePreset = &m_savePresetAction;
  actions.manual = &m_manualAction;
  actions.website = &m_websiteAction;
  actions.legal = &m_legalAction;
  actions.about = &m_aboutAction;
  // The chosen item may reload the skin: nothing of the skin window is used
  // once the menu has run it.
  ShowPluginMenu(*this, m_connections, actions, m_useGlobalSkin, m_skinWindow.GetHandle(), GetMenuPosition());
}

Core::C2DPoint CAudioPluginSkinGUI::GetMenuPosition() const {
  const Core::C2DPoint pointer = GUI::GetCursorPosition();
  const Platform::HWND editor = m_isolation.GetHandle();
  if (!editor)
    return pointer;
  const Platform::HWND under = Platform::WindowFromPoint(Platform::POINT{pointer.x, pointer.y});
  if (under == editor || Platform::IsChild(editor, under))
    return pointer;
  return GUI::GetWindowScreenPosition(editor);
}

void CAudioPluginSkinGUI::LoadPreset() { LoadPresetFile(m_connections, m_isolation.GetHandle()); }

void CAudioPluginSkinGUI::SavePreset() { SavePresetFile(m_connections, m_isolation.GetHandle()); }

void CAudioPluginSkinGUI::LoadPresetFromBank(int index) { Plugin::LoadPresetFromBank(m_connections, index); }

void CAudioPluginSkinGUI::ResetPresetMIDISettings() { Plugin::ResetPresetMIDISettings(m_connections); }

void CAudioPluginSkinGUI::DisplayAbout() {
  SSkinAbout skin;
  skin.name = m_skinWindow.GetName();
  skin.author = m_skinWindow.GetAuthor();
  skin.comment = m_skinWindow.GetComment();
  skin.engineVersion = m_skinWindow.GetEngineVersion();
  Plugin::DisplayAbout(m_connections.GetProductInfo(), skin, m_isolation.GetHandle());
}

void CAudioPluginSkinGUI::OpenManual() { Plugin::OpenManual(m_connections, m_opener); }

void CAudioPluginSkinGUI::OpenLegalInformation() { Plugin::OpenLegalInformation(m_connections, m_opener); }

void CAudioPluginSkinGUI::OpenWebsite() { Plugin::OpenWebsite(m_opener); }

void CAudioPluginSkinGUI::OpenMoreSkinsPage() { Plugin::OpenMoreSkinsPage(m_opener); }

void CAudioPluginSkinGUI::OpenGlobalSettings() {
  IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
  if (!settings)
    return;
  const CParamInfos inputs = CopyParamInfos(m_connections.GetInputParams());
  const CParamInfos outputs = CopyParamInfos(m_connections.GetOutputParams());
  CGlobalSettingsEdit edit(*settings, inputs.GetCount(), outputs.GetCount());
  CMIDILearnSource learn(m_connections.GetMIDIController(), m_skinWindow.GetTimerProvider());
  CPluginSettingsDialog dialog(learn.Get(), edit.skinFile, inputs, outputs, edit.inputCCSettings,
                               edit.outputCCSettings, edit.automationSettings, &edit.refreshRate, nullptr, nullptr,
                               nullptr, nullptr);
  if (!ShowSettingsDialog(dialog, m_isolation.GetTopLevelWindowHandle(), m_connections.GetProductInfo(),
                          SkinGUITexts::kGlobalSettingsTitle, m_globalSettingsDialogState))
    return;
  if (!edit.Apply(*settings))
    ShowGlobalSettingsNotSaved(errno);
  // A new global skin shows at once where the preset uses the global skin.
  if (m_useGlobalSkin && !(m_skinFile == edit.skinFile.GetValue()) && m_skinWindow.IsCreated()) {
    m_skinFile = edit.skinFile.GetValue();
    LoadSkin();
    TakeHistorySnapshot();
  }
}

void CAudioPluginSkinGUI::OpenPresetSettings() {
  IMIDIController* controller = m_connections.GetMIDIController();
  if (!controller)
    return;
  const CParamInfos inputs = CopyParamInfos(m_connections.GetInputParams());
  const CParamInfos outputs = CopyParamInfos(m_connections.GetOutputParams());
  CPresetSettingsEdit edit(*controller, m_connections, m_useGlobalSkin, m_skinFile.GetString());
  CMIDILearnSource learn(controller, m_skinWindow.GetTimerProvider());
  CPluginSettingsDialog dialog(learn.Get(), edit.skinFile, inputs, outputs, edit.inputCCSettings,
                               edit.outputCCSettings, edit.automationSettings, nullptr, &edit.useGlobalSkin,
                               &edit.useGlobalMIDIInput, &edit.useGlobalMIDIOutput, &edit.useGlobalAutomation);
  if (!ShowSettingsDialog(dialog, m_isolation.GetTopLevelWindowHandle(), m_connections.GetProductInfo(),
                          SkinGUITexts::kPresetSettingsTitle, m_presetSettingsDialogState))
    return;
  edit.Apply(*controller, m_connections);
  m_useGlobalSkin = edit.useGlobalSkin.GetValue();
  Core::CCharString path(edit.skinFile.GetValue());
  if (m_useGlobalSkin)
    GetGlobalSkinFile(path);
  if (!(path == m_skinFile) && m_skinWindow.IsCreated()) {
    m_skinFile = path;
    LoadSkin();
  }
  TakeHistorySnapshot();
  m_changed.Notify();
}

} // namespace Orrin::Audio::Plugin
