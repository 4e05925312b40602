/*
 * Carries out the editor's commands: saving and loading the instance's state as XML preset files,
 * resetting MIDI mappings, undo and redo, the About text, and opening documents and web pages. The
 * preset and MIDI commands reach the instance through the connections record, do nothing when a
 * part they need is null, and end a change of state with a history snapshot. The file functions
 * pass the reason of a failure on in errno, where 0 means that the content and not the system was
 * at fault. Documents and pages go to xdg-open through CDocumentOpener, which watches the started
 * process from a timer, so that a late failure is still reported.
 */
#include "plugin/gui/PluginGUICommands.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "platform/ChildProcess.h"
#include "platform/TextCase.h"
#include "platform/gui/WindowSystem.h"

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

// Shared by WritePresetFile and ReadPresetFile, so that both name the document's root alike.
constexpr char kPresetRoot[] = "Preset";
constexpr char kNoProductName[] = "This Plug-in";
constexpr char kLegalNoticeLabel[] = "Legal notice: ";

// Asks for a preset file; false when cancelled. The path is the caller's. A
// name typed without an extension names a preset file, to save and to load
// alike ("p1" is "p1.preset"; a file to load that is there as typed is taken
// as it is).
bool ChoosePresetFile(GUI::Dialogs::CFileDialog& dialog, const char* title, GUI::HWND owner,
                      Core::CCharString& path) {
  dialog.SetTitle(title);
  dialog.AddFilter(kPresetFilesFilter, kPresetFileExtension);
  dialog.SetDefaultExtension(kPresetFileExtension);
  char* chosen = nullptr;
  if (!dialog.Show(owner, chosen) || !chosen)
    return false;
  // The path takes over the buffer that the dialog returned; nothing here frees it separately.
  path.Attach(chosen);
  return true;
}

// The longest file name, in bytes, that the folder takes (as its file system
// says; 255, the usual, when it cannot be asked).
long LongestFileName(const std::string& folder) {
  // A name without a folder is relative to the working folder, hence ".". pathconf gives -1 both
  // for an error and for "no limit"; either leads to 255.
  const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? longest : 255;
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

// Appends the prefix and the text (isolated: the skin's, in its own
// direction) when the text is not empty.
void AppendLine(Core::CCharString& body, const char* prefix, const char* text) {
  if (!text || !*text)
    return;
  body.Append(prefix);
  body.Append(Platform::IsolatedName(text).c_str());
}

// Undo and redo differ only in the three history members passed in: the one to run, the one that
// tells whether it can run, and the events raised when that changes.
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

// The state is written to a document in memory first, so a state that fails to serialize leaves a
// file already at the path untouched. That failure has no system reason, hence errno 0; after a
// failed SaveFile the caller reads errno as it was left.
bool WritePresetFile(const Serialization::ISerialize& state, const char* path) {
  Serialization::CXmlDataObject document(kPresetRoot);
  if (!state.Serialize(document)) {
    errno = 0;
    return false;
  }
  return document.SaveFile(path);
}

// Builds the message from a first sentence, the path and the reason. Error 0 or an empty path
// gives the first sentence alone; EROFS gives "... is read-only." and other errors give the path,
// a colon and the system's description.
std::string DescribeFileFailure(const char* first, const char* path, int error) {
  std::string text = first;
  if (error == 0 || !path || !*path)
    return text;
  text += " " + Platform::IsolatedName(path);
  return text + (error == EROFS ? " is read-only." : ": " + Platform::DescribeFileError(error) + ".");
}

bool ReadPresetFile(Serialization::IDeSerialize& state, const char* path) {
  Serialization::CXmlDataObject document(kPresetRoot);
  if (!document.LoadFile(path)) {
    // errno: why it could not be read; 0 for a file read and refused, as for
    // one too large to be a preset.
    if (errno == EFBIG)
      errno = 0;
    return false;
  }
  // A false result does not mean that the state is unchanged: a reader may have applied some
  // values before it reports a fault, as CMIDICCSetting does with a channel it had to bring into
  // range.
  if (!state.DeSerialize(document)) {
    errno = 0;
    return false;
  }
  return true;
}

void SavePresetFile(const IPluginGUIConnections& connections, GUI::HWND owner) {
  Serialization::ISerializable* state = connections.GetStateSerializer();
  if (!state)
    return;
  GUI::Dialogs::CFileSaveDialog dialog;
  // Saving normally names a file that is not there yet, so the dialog has to accept one.
  dialog.SetFileMustExist(false);
  Core::CCharString path;
  if (!ChoosePresetFile(dialog, kSavePresetTitle, owner, path))
    return;
  if (!WritePresetFile(*state, path.GetString())) {
    // The file and the system's reason; a name longer than the folder takes
    // is said without repeating it (a name that long would make the box wider
    // than a screen).
    const int error = errno;
    const std::string chosen = path.GetString();
    // For "/a/p1.preset" the last '/' is at 2, so the name starts at 3 and has 12 - 3 = 9 bytes.
    // Without a '/', npos + 1 wraps round to 0.
    const std::size_t name = chosen.rfind('/') + 1; // 0 without a folder
    std::string text = DescribeFileFailure(kSavePresetErrorText, chosen.c_str(), error);
    if (error == ENAMETOOLONG) {
      const long longest = LongestFileName(chosen.substr(0, name));
      // ENAMETOOLONG can also mean that the whole path or one of its folders is too long. Only
      // when the file name itself exceeds the limit is the text replaced, for instance with "(300
      // bytes, at most 255)"; otherwise the general message stands.
      if (chosen.size() - name > std::size_t(longest))
        text = std::string(kSavePresetErrorText) + " Its name is longer than a file name may be (" +
               std::to_string(chosen.size() - name) + " bytes, at most " + std::to_string(longest) + ").";
    }
    GUI::ShowErrorMessageBox(owner, text.c_str(), kSavePresetErrorCaption);
  }
}

void LoadPresetFile(const IPluginGUIConnections& connections, GUI::HWND owner) {
  Serialization::ISerializable* state = connections.GetStateSerializer();
  if (!state)
    return;
  GUI::Dialogs::CFileOpenDialog dialog;
  Core::CCharString path;
  if (!ChoosePresetFile(dialog, kLoadPresetTitle, owner, path))
    return;
  if (!ReadPresetFile(*state, path.GetString())) {
    // A file that could not be read is named with the reason; one read whole
    // is no preset.
    const int error = errno;
    const std::string text =
        error == 0 ? std::string(kLoadPresetErrorText)
                   : DescribeFileFailure(kLoadPresetFirstSentence, path.GetString(), error);
    GUI::ShowErrorMessageBox(owner, text.c_str(), kLoadPresetErrorCaption);
  }
  // Also reached after a failed load, which may have changed part of the state; a cancelled dialog
  // has returned before this and takes no snapshot.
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
  // The defaults are written straight into the controller's own input and output lists. The single
  // snapshot at the end covers both lists and both switches together.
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

// Without a product the name is "This Plug-in" and both the version and the legal notice are left
// out. A product "X" of version "1.2" gives the title "About X" and a body starting "X (v1.2)".
// Skin lines with no text are dropped, but the engine version line is always written.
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
  // The page has to come before the query, since in a web address the query follows the path.
  address.Append(kMoreSkinsPage);
  address.Append(kWebsiteQuery);
  return address;
}

// --- Documents and web pages --------------------------------------------------

namespace {

constexpr char kOpener[] = "xdg-open";
constexpr int kOpenerPollMilliseconds = 200;

// What the opener's exit status says (its documented statuses).
std::string OpenerFailure(int status, int signal) {
  switch (status) {
  case 1: return "The opener (xdg-open) refused its arguments.";
  case 2: return "The opener (xdg-open) says that it does not exist.";
  case 3: return "No program to open it is installed or set up (xdg-open found none).";
  case 4: return "The program that should open it failed (xdg-open reported the failure).";
  case -1: return "The opener (xdg-open) was ended by signal " + std::to_string(signal) + ".";
  default: return "The opener (xdg-open) ended with status " + std::to_string(status) + ".";
  }
}

// The target on a line of its own: a paragraph in its own direction.
std::string FailureText(const std::string& what, const char* target, const std::string& why) {
  std::string text = "Could not open " + what;
  if (target && *target)
    text += ":\n" + std::string(target);
  return text + "\n\n" + why;
}

// The first of the openers with a timer on this thread, a list through the
// openers themselves: plain data, which takes no memory (a thread_local
// object with a destructor would register it at the thread's first opener,
// which allocates).
thread_local CDocumentOpener* t_firstWatchingOpener = nullptr;

} // namespace

// One started opener. It holds its own copies of the texts, because the caller's strings may be
// gone by the time a failure is reported from the timer.
struct CDocumentOpener::SWatched {
  std::string what;
  std::string target;
  Platform::CChildProcess child;
  std::chrono::steady_clock::time_point started;
};

CDocumentOpener::CDocumentOpener(CReport report) : m_report(std::move(report)) {}

CDocumentOpener::~CDocumentOpener() {
  // Unlinks this object first, so that no later tick can find it. The children are then released
  // rather than ended, which leaves a document that is already showing open.
  StopWatching();
  for (const auto& watched : m_watched)
    watched->child.Release();
}

// True means only that the opener was started. If it fails later, Check reports that through
// m_report; a target refused or a start that failed is reported here at once.
bool CDocumentOpener::Open(const char* what, const char* target) {
  const std::string name = what ? what : "the document";
  if (const char* why = System::WhyNotOpenable(target)) {
    m_report(FailureText(name, target, why).c_str());
    return false;
  }
  auto watched = std::make_unique<SWatched>();
  watched->what = name;
  watched->target = target;
  Platform::SChildStart start;
  // The target is an argument of its own, so the space in a path such as "N data/manual.pdf" needs
  // no quoting.
  start.arguments = {kOpener, target};
  start.newSession = true;
  std::string error;
  if (!watched->child.Start(start, error)) {
    m_report(FailureText(name, target, "No program could be started to open it: " + error +
                                           ". The opener comes with the package xdg-utils.")
                 .c_str());
    return false;
  }
  watched->started = std::chrono::steady_clock::now();
  m_watched.push_back(std::move(watched));
  // One timer serves all children of this object. The object joins the thread's list only when it
  // has a timer, which StopWatching relies on; if none could be set, the next Open tries again.
  if (!m_timer) {
    m_timer = Platform::SetTimer(nullptr, 0, kOpenerPollMilliseconds, &CDocumentOpener::OnTimer);
    if (m_timer) {
      m_nextWatching = t_firstWatchingOpener;
      t_firstWatchingOpener = this;
    }
  }
  return true;
}

// Sorts each child into one of three cases: running within the watch time, it stays; running
// longer, it is released and forgotten; ended, it is removed, with a failure text when its status
// is not 0. Returns whether children are still being watched.
bool CDocumentOpener::Check() {
  const auto now = std::chrono::steady_clock::now();
  // Failures are only collected while the list is being changed. Reporting one inside erase_if
  // could let a timer message enter Check again in the middle of the removal.
  std::vector<std::string> failures;
  std::erase_if(m_watched, [&](const std::unique_ptr<SWatched>& watched) {
    if (watched->child.Poll()) {
      if (now - watched->started < std::chrono::milliseconds(kOpenerWatchMilliseconds))
        return false;
      // Still running: it runs the program that shows the target.
      watched->child.Release();
      return true;
    }
    if (watched->child.ExitStatus() != 0)
      failures.push_back(FailureText(watched->what, watched->target.c_str(),
                                     OpenerFailure(watched->child.ExitStatus(), watched->child.TermSignal())));
    return true;
  });
  if (m_watched.empty())
    StopWatching();
  // Reported last: a message box runs messages, this timer's among them.
  for (const std::string& failure : failures)
    m_report(failure.c_str());
  // Read after the reports, because messages handled during them may have changed the list.
  return !m_watched.empty();
}

// Harmless without a timer. It has to run on the thread whose Open set the timer, since the list
// it searches belongs to that thread.
void CDocumentOpener::StopWatching() {
  if (!m_timer)
    return;
  Platform::KillTimer(nullptr, m_timer);
  m_timer = 0;
  // link points at the pointer that leads to an opener, so the first and later entries are
  // unlinked alike: with A followed by B, removing B writes B's successor into A's m_nextWatching.
  for (CDocumentOpener** link = &t_firstWatchingOpener; *link; link = &(*link)->m_nextWatching)
    if (*link == this) {
      *link = m_nextWatching;
      break;
    }
  m_nextWatching = nullptr;
}

// The callback receives no object, only the timer's id, so the owner is looked up in this thread's
// list. An id that no opener holds is ignored.
void CDocumentOpener::OnTimer(GUI::HWND, unsigned, std::uintptr_t id, std::uint32_t) {
  for (CDocumentOpener* opener = t_firstWatchingOpener; opener; opener = opener->m_nextWatching)
    if (opener->m_timer == id) {
      opener->Check();
      // The walk must end here: Check may have unlinked this opener and cleared its
      // m_nextWatching.
      return;
    }
}

bool OpenManual(const IPluginGUIConnections& connections, CDocumentOpener& opener) {
  // The first argument completes the sentence "Could not open ..." in a failure message, so it is
  // written in lower case with its article.
  return opener.Open("the user manual", GetManualFile(connections));
}

bool OpenLegalInformation(const IPluginGUIConnections& connections, CDocumentOpener& opener) {
  return opener.Open("the legal information", GetLegalFolder(connections));
}

// The address is a temporary that lasts until Open returns; Open keeps a copy for later reports.
bool OpenWebsite(CDocumentOpener& opener) { return opener.Open("the maker's web site", GetWebsiteAddress().GetString()); }

bool OpenMoreSkinsPage(CDocumentOpener& opener) {
  return opener.Open("the maker's skins page", GetMoreSkinsAddress().GetString());
}

} // namespace Orrin::Audio::Plugin
