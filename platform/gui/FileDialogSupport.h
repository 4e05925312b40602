#pragma once
// What every file dialog shows and checks the same way, whoever shows it (the
// built-in dialog, the desktop's chooser): where it starts, which names a
// filter lets through, and whether an answer is acceptable.

#include <string>
#include <vector>

#include "platform/gui/ModalServices.h"

namespace Orrin::Platform {

// The folder a dialog starts in: the folder of its proposed path (the answer
// refused last, else the initial file) when that path names one, else its
// initial folder, else the folder of the last path a file dialog of the
// process answered, else the user's home folder, else the working folder.
// A folder that does not exist gives way to its nearest existing parent.
// Relative paths count from the initial folder. Absolute, without a
// trailing '/' (except the root).
std::string FileDialogStartFolder(const SFileDialogRequest& request);
// The file name a dialog proposes: the name part of the answer refused
// last, else of the initial file; empty when there is none.
std::string FileDialogProposedName(const SFileDialogRequest& request);
// Called with every path a file dialog answered; it becomes the start of
// the next dialog that names no folder of its own.
void RememberFileDialogFolder(const std::string& path);

// A filter's patterns ("*.preset;*.xml") one by one.
std::vector<std::string> SplitFilterPatterns(const std::string& patterns);
// Whether a file name matches one of a filter's patterns ('*', '?' and
// bracket expressions as wildcards, as the shell has them, by characters of
// the UTF-8 name; letters in either case, as users of the dialogs expect, by
// Unicode's simple case folding whatever the locale).
bool MatchesFilter(const std::string& name, const std::string& patterns);

// Checks an answer and completes it: a name without an extension gets the
// default extension, unless the dialog opens a file and a file of the name
// as given is there ("p1" opens "p1" when there is one, else "p1.preset"; a
// save always gets "p1.preset"). An empty text when the answer is
// acceptable, else why not ("the file does not exist", ...).
std::string CompleteFileDialogAnswer(const SFileDialogRequest& request, std::string& path);
// The path as the dialog reads what the user typed: relative to the folder
// shown, '~' for the home folder, "." and ".." resolved.
std::string ResolveTypedPath(const std::string& folder, const std::string& typed);
// Asks whether an existing file is to be replaced (a message box owned by
// the window); true for yes. The default answer is no.
bool ConfirmFileReplace(HWND owner, const std::string& path);
// The position where a path's file name starts.
std::size_t FileNameStart(const std::string& path);

} // namespace Orrin::Platform
