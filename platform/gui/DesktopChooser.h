#pragma once
// The desktop's own file chooser, run as a helper program for a file dialog:
// zenity, or kdialog on a KDE desktop. The dialog's title, start folder and
// proposed name, file-type filters (the chosen one first) and, for a save,
// the question before an existing file is replaced, go to the chooser as its
// arguments (an argument vector, never a shell); its answer is the path it
// writes. While it runs the caller's loop keeps going (the editor paints),
// and a caller that gives up ends it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/gui/ModalServices.h"

namespace Orrin::Platform {

enum class EDesktopChooser { kNone, kZenity, kKDialog };

// The chooser of the desktop: kdialog on a KDE desktop (XDG_CURRENT_DESKTOP
// names KDE) when it is installed, else zenity when it is installed, else
// kdialog when it is installed, else none.
EDesktopChooser FindDesktopChooser();
// "zenity", "kdialog"; empty for none.
const char* DesktopChooserProgram(EDesktopChooser chooser);

// The chooser's command line for a request, the program first. parentWindow
// is the X window of the dialog's owner (0: none).
std::vector<std::string> MakeDesktopChooserCommand(EDesktopChooser chooser, const SFileDialogRequest& request,
                                                   unsigned long parentWindow);

// The variables set for a chooser beyond the process's environment, so that
// it answers the bytes of the file name whatever the host's locale: a UTF-8
// character type where the host's is another (LC_CTYPE C.UTF-8; a set LC_ALL
// is emptied and its value given to each other category instead, so that
// messages, dates and numbers stay the host's), and G_FILENAME_ENCODING UTF-8
// where it names another encoding. Empty under a UTF-8 locale.
std::vector<std::pair<std::string, std::string>> DesktopChooserEnvironment();

enum class EChooserEnd {
  kChosen,    // the user chose a path
  kCancelled, // the user cancelled, or the caller gave up
  kFailed,    // the chooser could not run or ended with an error
};

struct SDesktopChooserRun {
  EDesktopChooser chooser = EDesktopChooser::kNone;
  // The X display the chooser shows on; empty: the process's DISPLAY.
  std::string display;
  unsigned long parentWindow = 0;
  // Called again and again while the chooser runs, each call waiting a little
  // (for the caller's own input, or on the child); false gives up: the
  // chooser is ended. Null: waits on the child alone.
  std::function<bool(CChildProcess& child)> whileRunning;
};

// Runs the chooser until it ends: the path chosen, or why it failed. The
// chooser's output is read without blocking and at most kMaxChooserOutput
// bytes of it are taken (more fails).
inline constexpr std::size_t kMaxChooserOutput = 64 * 1024;
EChooserEnd RunDesktopChooser(const SDesktopChooserRun& run, const SFileDialogRequest& request, std::string& path,
                              std::string& failure);

} // namespace Orrin::Platform
