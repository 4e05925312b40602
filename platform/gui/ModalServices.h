#pragma once
// The modal services: popup menus, file dialogs, message boxes and modal
// dialog loops, behind one interface. The calls (Menus.h: TrackPopupMenu;
// CommonDialogs.h: GetOpenFileName, GetSaveFileName, MessageBox,
// RunModalLoop) check and copy what they are given, ask the installed
// provider for the user's answer, and check the answer before they act on it.
//
// Providers: the headless default dismisses menus, cancels file dialogs,
// answers message boxes with their default button and closes a modal dialog
// whose loop has nothing left to do; CScriptedModalProvider
// (ScriptedModalProvider.h) answers from a script and records everything it
// was shown; a presenter shows them on a display. A provider is called on the
// thread that asked, with no lock of the window system held, and may run
// messages (a nested loop) while it waits for the user.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform {

// An item of a menu as shown: its text, identifier, type and state flags
// (MFT_*, MFS_*), item data, and its submenu's items.
struct SMenuItemView {
  HMENU menu = nullptr; // the menu that holds the item
  int position = 0;     // its position there
  UINT id = 0;
  UINT type = 0;
  UINT state = 0;
  UINT_PTR data = 0;
  std::string text;
  bool hasSubmenu = false;
  std::vector<SMenuItemView> submenu;

  bool IsSeparator() const;
  bool IsChecked() const;
  bool IsGrayed() const;
};

struct SPopupMenuRequest {
  HWND owner = nullptr;
  POINT position;    // screen coordinates
  UINT flags = 0;    // TPM_*
  HMENU menu = nullptr;
  std::vector<SMenuItemView> items;
};

enum class EFileDialog { kOpen, kSave };

struct SFileFilter {
  std::string description;
  std::string pattern;
};

struct SFileDialogRequest {
  EFileDialog kind = EFileDialog::kOpen;
  HWND owner = nullptr;
  std::string title; // empty: the default title
  std::vector<SFileFilter> filters;
  int filterIndex = 0; // 0-based
  std::string initialFolder;
  std::string initialFile;
  std::string defaultExtension; // without the dot
  std::uint32_t flags = 0;      // OFN_*
  // 2 and up: the previous answer was refused (refusal says why) and the user
  // is asked again; refusedPath is that answer, to be shown again for
  // mending.
  int attempt = 1;
  std::string refusal;
  std::string refusedPath;
};

struct SFileDialogAnswer {
  std::string path;
  int filterIndex = -1; // 0-based; -1 keeps the request's
};

struct SMessageBoxRequest {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;            // MB_*: buttons, icon, default button
  std::vector<int> buttons; // the answers the box offers (IDOK, IDCANCEL, ...), left to right
  int defaultButton = 0;
};

struct SModalLoopRequest {
  HWND dialog = nullptr;
  HWND owner = nullptr; // disabled while the loop runs
  std::string title;
};

class IModalProvider {
public:
  virtual ~IModalProvider() = default;

  // Shows the menu and returns when it closes: true with the positions from
  // the top menu down to the chosen item, false when it was dismissed.
  virtual bool TrackPopupMenu(const SPopupMenuRequest& request, std::vector<int>& chosen) = 0;
  // True with the chosen path; false when cancelled.
  virtual bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) = 0;
  // The button pressed (one of request.buttons).
  virtual int ShowMessageBox(const SMessageBoxRequest& request) = 0;
  // A modal loop starts and ends for a dialog window.
  virtual void BeginModalLoop(const SModalLoopRequest& request) = 0;
  virtual void EndModalLoop(HWND dialog) = 0;
  // The loop has handled every message there was: wait for the user's next
  // input (or make it). False when none will ever come; the loop then closes
  // the dialog.
  virtual bool WaitInModalLoop(HWND dialog) = 0;
};

// Installs a provider for the whole process (null: the headless default). The
// provider must outlive its use.
void SetModalProvider(IModalProvider* provider);
IModalProvider& GetModalProvider();

// Cancelling: a program that has to stop (Ctrl+C, a time limit, a host closing
// an editor) ends the modal services it cannot answer for the user.
//
// CancelModalServices, from any thread (not from a signal handler), ends every
// modal service that runs in the process as if the user dismissed it: a menu
// is dismissed, a file dialog cancelled, a message box answered with Cancel
// when it offers it (else with its default button), and a modal loop closes
// its dialog (WM_CLOSE, then DestroyWindow). Services that start while a
// cancelled one is still running (a dialog's close handler asking a question)
// end at once without being shown; once none runs any more, services are
// shown again as usual. Without a service running the call does nothing.
//
// The calls end what they run themselves; a provider that waits on its own
// (a display's menu loop, a chooser program it started) polls
// ModalServicesCancelled while it waits and then ends what it showed (closes
// its windows, ends the program). The threads waiting in a service are woken
// (a WM_NULL is posted to their queues), so a provider that waits for its
// thread's queue or wake handler sees the cancel at once.
void CancelModalServices();
// True from CancelModalServices until every service running then (and every
// one started since) has ended.
bool ModalServicesCancelled();

} // namespace Orrin::Platform
