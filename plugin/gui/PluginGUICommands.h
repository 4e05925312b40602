#pragma once
// What the editor's commands do with the plug-in: preset files, bank presets,
// resetting the preset's MIDI mappings, undo and redo, the about box, and
// opening the manual, the legal documents and the maker's web pages. The
// editor object binds them to its named actions and menu items; each takes
// what it needs of the plug-in from the connections record, where a missing
// link leaves the command without effect.
//
// GUI thread only. Dialogs and message boxes are owned by the window given.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CharString.h"
#include "core/HistoryManager.h"
#include "core/ThreadInvoker.h"
#include "datamodel/Action.h"
#include "gui/NativeTypes.h"
#include "plugin/gui/GUIConnections.h"

namespace Orrin::Audio::Plugin {

// The texts of the editor's messages about preset files.
inline constexpr char kSavePresetErrorText[] = "Could not save preset file.";
inline constexpr char kSavePresetErrorCaption[] = "Save Preset Error";
inline constexpr char kLoadPresetErrorText[] = "Could not load preset file. Invalid preset file.";
inline constexpr char kLoadPresetFirstSentence[] = "Could not load preset file.";
inline constexpr char kLoadPresetErrorCaption[] = "Load Preset Error";
// The file dialogs of preset files.
inline constexpr char kSavePresetTitle[] = "Save Preset As";
inline constexpr char kLoadPresetTitle[] = "Load Preset";
inline constexpr char kPresetFilesFilter[] = "Presets Files (*.preset)";
inline constexpr char kPresetFileExtension[] = "preset";

// The maker's web pages.
inline constexpr char kWebsiteQuery[] = "?plugin";
inline constexpr char kMoreSkinsPage[] = "Skins/";

// --- Preset files -----------------------------------------------------------

// A message about a file that could not be written or read: the editor's own
// first sentence, then the file and the system's reason for the errno value
// ("Could not save preset file. /p/x.preset: the disk is full."; for EROFS
// "... /p/x.preset is read-only."); the first sentence alone without a file
// or a reason (error 0).
std::string DescribeFileFailure(const char* first, const char* path, int error);

// Writes the plug-in state into a preset file (root "Preset"), replacing the
// file as a whole. False when the state could not be written or the file not
// saved; an existing file then keeps its old content.
bool WritePresetFile(const Serialization::ISerialize& state, const char* path);
// Reads a preset file into the plug-in state. False when the file cannot be
// read (errno set) or is no XML document (then nothing is applied), or when
// the state reader refuses it (what it applied before stays applied); errno
// is 0 for a file read whole that is no preset. The document's first element
// is read, whatever its name.
bool ReadPresetFile(Serialization::IDeSerialize& state, const char* path);

// Asks for a file with the save dialog ("preset" as the default extension)
// and writes the state into it; a failure is reported with a message box.
// Nothing without a state serializer; nothing more when the dialog is
// cancelled. No history point.
void SavePresetFile(const IPluginGUIConnections& connections, GUI::HWND owner);
// Asks for a file with the load dialog ("preset" as the default extension,
// as for a save) and reads it into the state; a failure is reported with a
// message box. Then, loaded or not, a history point. Nothing without a state
// serializer; nothing when cancelled.
void LoadPresetFile(const IPluginGUIConnections& connections, GUI::HWND owner);

// Applies preset `index` of the preset bank and records a history point.
// Nothing without a bank or for an index outside it.
void LoadPresetFromBank(const IPluginGUIConnections& connections, int index);

// The instance's MIDI input and output mappings become copies of the global
// ones and follow them again (both use-global values true); then a history
// point. The automation switches stay. Nothing unless the record holds both
// the MIDI controller and the global settings.
void ResetPresetMIDISettings(const IPluginGUIConnections& connections);

// --- Undo and redo ----------------------------------------------------------

// Actions over the history, posted to the invoker's thread when run, enabled
// while the history can go back (undo) or forward (redo), and announcing
// each change of that; labelled "Undo" and "Redo". The history and the
// invoker must outlive them.
using CHistoryAction = DataModel::Objects::TConstAsyncActionWrapper<Core::IHistoryManager>;
std::unique_ptr<CHistoryAction> CreateUndoAction(System::IThreadInvoker& invoker, Core::IHistoryManager& history);
std::unique_ptr<CHistoryAction> CreateRedoAction(System::IThreadInvoker& invoker, Core::IHistoryManager& history);

// --- About box ----------------------------------------------------------------

// What the shown skin says of itself; null texts count as empty.
struct SSkinAbout {
  const char* name = nullptr;
  const char* author = nullptr;
  const char* comment = nullptr;
  const char* engineVersion = nullptr;
};

// The about box's title and text: the product (or "This Plug-in") with its
// version, the maker, the skin's name, author and comment when it has them,
// the skin engine's version, and the product's legal notice. The texts are
// taken as they are, never as formats.
void ComposeAbout(const IConstProductInfo* product, const SSkinAbout& skin, Core::CCharString& title,
                  Core::CCharString& body);
// Shows the about box (information icon).
void DisplayAbout(const IConstProductInfo* product, const SSkinAbout& skin, GUI::HWND owner);

// --- Documents and web pages --------------------------------------------------

// The manual and the legal documents of the data folder; "" without data
// paths.
const char* GetManualFile(const IPluginGUIConnections& connections);
const char* GetLegalFolder(const IPluginGUIConnections& connections);
// The maker's web site with the query "?plugin", and its skins page.
Core::CCharString GetWebsiteAddress();
Core::CCharString GetMoreSkinsAddress();

// Opens documents and web pages with the user's default application and says
// so when that fails. The opener (xdg-open) gets the path or address as its
// one argument (no shell), runs in a session of its own (it never takes over
// the terminal) and is not waited for: a failure it reports within
// kOpenerWatchMilliseconds (trying every way it knows takes it seconds) is
// reported then; one that cannot start, or nothing to open, at once. Each
// report names what could not be opened, where, and why.
//
// GUI thread only: the openers are watched on a timer of the thread.
class CDocumentOpener {
public:
  // Shows a failure (the editor: an error box).
  using CReport = std::function<void(const char* text)>;

  explicit CDocumentOpener(CReport report);
  // Openers still watched are let go: they run on.
  ~CDocumentOpener();
  CDocumentOpener(const CDocumentOpener&) = delete;
  CDocumentOpener& operator=(const CDocumentOpener&) = delete;

  // Starts opening the target (a path or web address); what names it for
  // the user ("the user manual"). False, reported at once, when it could not
  // start.
  bool Open(const char* what, const char* target);
  // Looks at the openers being watched: reports those that failed, and lets
  // go those that opened their target or outlasted the watch. The timer runs
  // it; true while some are still watched.
  bool Check();
  int GetWatchedCount() const { return int(m_watched.size()); }

private:
  struct SWatched;
  static void OnTimer(GUI::HWND, unsigned, std::uintptr_t id, std::uint32_t);
  // Ends the timer and takes the opener off its thread's list.
  void StopWatching();

  CReport m_report;
  std::vector<std::unique_ptr<SWatched>> m_watched;
  std::uintptr_t m_timer = 0;
  // The next opener with a timer on this thread.
  CDocumentOpener* m_nextWatching = nullptr;
};

inline constexpr int kOpenerWatchMilliseconds = 30000;
// The caption of the editor's messages about what it could not open.
inline constexpr char kOpenFailedCaption[] = "Could Not Open";

// Each opens its document or page with the opener; true when the opener
// started (its later failures are the opener's to report).
bool OpenManual(const IPluginGUIConnections& connections, CDocumentOpener& opener);
bool OpenLegalInformation(const IPluginGUIConnections& connections, CDocumentOpener& opener);
bool OpenWebsite(CDocumentOpener& opener);
bool OpenMoreSkinsPage(CDocumentOpener& opener);

} // namespace Orrin::Audio::Plugin
