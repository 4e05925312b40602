#pragma once
// The built-in file dialog: a dialog window of the window system that browses
// folders, for when the desktop has no file chooser (or no display shows it).
//
//   Look in:   /home/user/presets                     (the folder shown)
//   +-------------------------------------------+
//   | ../                                       |      the parent folder
//   | factory/                                  |      folders, then the files
//   | warm.preset                               |      that match the filter
//   +-------------------------------------------+
//   File name:     [warm.preset            ]
//   Files of type: [Presets Files (*.preset) v]
//   (what was wrong with the last answer)   [Save] [Cancel]
//
// It starts in the request's start folder (FileDialogSupport.h) with the
// proposed name typed. A click on a file takes its name; a double click (or
// Return) on a folder opens it, on a file answers it. A typed name is read
// relative to the folder shown ('~' is the home folder): a folder opens, a
// pattern with '*' or '?' filters the list, a file answers. An answer is
// checked as every file dialog checks it: the dialog says what is wrong and
// keeps what was typed (a path in the message gives its leading folders way
// to "..." to fit the line; the dialog grows for a message of more lines
// than the line holds); a save asks before it replaces a file (with
// OFN_OVERWRITEPROMPT). Hidden folders and files (names that start with '.')
// are not listed; typing their path reaches them.

#include "platform/gui/ModalServices.h"

namespace Orrin::Platform {

// The controls' identifiers (GWL_ID), for scripts that drive the dialog.
inline constexpr int kFileBrowserFolderId = 1101;
inline constexpr int kFileBrowserListId = 1102;
inline constexpr int kFileBrowserNameId = 1103;
inline constexpr int kFileBrowserTypeId = 1104;
inline constexpr int kFileBrowserMessageId = 1105;
// The answer buttons are IDOK ("Open" or "Save") and IDCANCEL.

// The most entries a folder shows.
inline constexpr int kFileBrowserMaxEntries = 20000;

// Shows the dialog for the request, owned by the request's owner, and runs
// it in a modal loop (RunModalLoop: the modal provider feeds it the user's
// input) until it is answered or closed. True with the chosen path
// (absolute) and filter; false when cancelled or closed.
bool RunFileBrowser(const SFileDialogRequest& request, SFileDialogAnswer& answer);

} // namespace Orrin::Platform
