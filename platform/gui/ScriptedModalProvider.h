#pragma once
// A modal provider that answers from a script and records everything it was
// shown: for tests, and for running the editor without a display.
//
// Answers are queued per kind and used in order: the next menu shown takes
// the next menu answer, and so on. What has no answer left is treated as a
// user who walks away: menus are dismissed, file dialogs cancelled, message
// boxes take their default button, and a modal loop with no step left is
// ended (the dialog is closed); each such showing is recorded as unscripted.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/ModalServices.h"

namespace Orrin::Platform {

class CScriptedModalProvider : public IModalProvider {
public:
  enum class EKind { kMenu, kFileDialog, kMessageBox, kModalLoop };

  // What was shown, and what the script made of it.
  struct SShown {
    EKind kind = EKind::kMenu;
    bool scripted = false; // an answer or step of the script was used
    bool refused = false;  // the scripted answer did not fit (no such item, button)
    SPopupMenuRequest menu;
    SFileDialogRequest fileDialog;
    SMessageBoxRequest messageBox;
    SModalLoopRequest modalLoop;
  };

  CScriptedModalProvider() = default;
  CScriptedModalProvider(const CScriptedModalProvider&) = delete;
  CScriptedModalProvider& operator=(const CScriptedModalProvider&) = delete;
  ~CScriptedModalProvider() override = default;

  // --- The script -----------------------------------------------------------
  // Chooses the item reached through these texts: submenu titles, then the item.
  void ChooseMenuItem(std::vector<std::string> texts);
  // Chooses by positions from the top menu down (separators count).
  void ChooseMenuPosition(std::vector<int> positions);
  void DismissMenu();
  // Answers a file dialog with a path (filterIndex 0-based; -1 keeps the
  // dialog's).
  void ChooseFile(std::string path, int filterIndex = -1);
  void CancelFileDialog();
  void AnswerMessageBox(int answer);
  // A step of a modal loop: run when the loop has handled every message, with
  // the dialog window; it makes the user's input (keys, clicks, calls).
  void InModalLoop(std::function<void(HWND dialog)> step);
  // Runs whenever something is shown, before it is answered (and before a
  // modal loop's first step).
  void SetShownHook(std::function<void(const SShown&)> hook);

  // --- The record -----------------------------------------------------------
  std::vector<SShown> Shown() const;
  std::vector<SPopupMenuRequest> Menus() const;
  std::vector<SFileDialogRequest> FileDialogs() const;
  std::vector<SMessageBoxRequest> MessageBoxes() const;
  std::vector<SModalLoopRequest> ModalLoops() const;
  // How many showings found no answer or step of the script.
  int UnscriptedCount() const;
  // Whether every answer and step of the script has been used.
  bool ScriptUsed() const;
  void Clear();

  // --- IModalProvider -------------------------------------------------------
  bool TrackPopupMenu(const SPopupMenuRequest& request, std::vector<int>& chosen) override;
  bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) override;
  int ShowMessageBox(const SMessageBoxRequest& request) override;
  void BeginModalLoop(const SModalLoopRequest& request) override;
  void EndModalLoop(HWND dialog) override;
  bool WaitInModalLoop(HWND dialog) override;

private:
  struct SMenuAnswer {
    bool dismiss = false;
    std::vector<std::string> texts;
    std::vector<int> positions;
  };
  struct SFileAnswer {
    bool cancel = false;
    std::string path;
    int filterIndex = -1;
  };

  void Record(SShown shown);
  void RunHook(const SShown& shown);
  template <class T>
  bool Take(std::vector<T>& queue, T& out);

  mutable std::mutex m_lock;
  std::vector<SMenuAnswer> m_menuAnswers;
  std::vector<SFileAnswer> m_fileAnswers;
  std::vector<int> m_boxAnswers;
  std::vector<std::function<void(HWND)>> m_loopSteps;
  std::function<void(const SShown&)> m_hook;
  std::vector<SShown> m_shown;
};

// Installs a provider for the life of the object and restores the headless
// default afterwards.
class CModalProviderScope {
public:
  explicit CModalProviderScope(IModalProvider& provider) { SetModalProvider(&provider); }
  ~CModalProviderScope() { SetModalProvider(nullptr); }
  CModalProviderScope(const CModalProviderScope&) = delete;
  CModalProviderScope& operator=(const CModalProviderScope&) = delete;
};

} // namespace Orrin::Platform
