#include "platform/gui/DesktopChooser.h"

#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/gui/CommonDialogs.h"
#include "platform/gui/FileDialogSupport.h"

namespace Orrin::Platform {

namespace {

// How long one wait for the child lasts when the caller gives no loop.
constexpr int kChildWaitMilliseconds = 50;
// What is kept of the chooser's error output (for the failure's reason).
constexpr std::size_t kKeptErrorBytes = 4096;

bool IsKdeDesktop() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  if (!desktop)
    return false;
  // A colon-separated list ("KDE", "ubuntu:GNOME").
  const std::string list = std::string(":") + desktop + ":";
  return list.find(":KDE:") != std::string::npos;
}

std::string DefaultTitle(const SFileDialogRequest& request) {
  if (!request.title.empty())
    return request.title;
  return request.kind == EFileDialog::kOpen ? "Open" : "Save As";
}

// The filters with the one chosen first (the choosers preselect the first).
std::vector<SFileFilter> OrderedFilters(const SFileDialogRequest& request) {
  std::vector<SFileFilter> filters = request.filters;
  if (request.filterIndex > 0 && request.filterIndex < int(filters.size())) {
    const SFileFilter chosen = filters[std::size_t(request.filterIndex)];
    filters.erase(filters.begin() + request.filterIndex);
    filters.insert(filters.begin(), chosen);
  }
  return filters;
}

std::string JoinPatterns(const std::string& patterns) {
  std::string joined;
  for (const std::string& pattern : SplitFilterPatterns(patterns))
    joined += (joined.empty() ? "" : " ") + pattern;
  return joined;
}

// The path the chooser starts with: the start folder, and the proposed name
// in it. A folder alone ends with '/', which tells zenity to open it.
std::string StartPath(const SFileDialogRequest& request) {
  std::string folder = FileDialogStartFolder(request);
  if (folder.back() != '/')
    folder += '/';
  return folder + FileDialogProposedName(request);
}

std::string ZenityFilter(const SFileFilter& filter) {
  // zenity reads the name up to the first '|', and the patterns after it
  // separated by blanks.
  std::string name = filter.description;
  for (char& c : name)
    if (c == '|')
      c = '/';
  return name + " | " + JoinPatterns(filter.pattern);
}

std::string KDialogFilter(const SFileFilter& filter) {
  // "Description (*.a *.b)", as kdialog reads it; a description that already ends
  // with its patterns is taken as it is.
  std::string patterns(1, '(');
  patterns += JoinPatterns(filter.pattern);
  patterns += ')';
  const std::string& description = filter.description;
  if (description.size() >= patterns.size() &&
      description.compare(description.size() - patterns.size(), patterns.size(), patterns) == 0)
    return description;
  return description + " " + patterns;
}

std::string TrimmedEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// The last line of the chooser's error output that says something.
std::string LastErrorLine(const std::string& errors) {
  std::string text = TrimmedEnd(errors);
  const std::size_t newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

// The value of an environment variable, empty when unset (an empty value
// counts as unset for the C library's locales, and for GLib's).
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Whether the locale of that name has UTF-8 for its characters (false for one
// that is not installed, which the C library takes for the C locale).
bool IsUtf8CharacterLocale(const std::string& name) {
  const locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (!locale)
    return false;
  const char* codeset = nl_langinfo_l(CODESET, locale);
  const bool utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  freelocale(locale);
  return utf8;
}

} // namespace

std::vector<std::pair<std::string, std::string>> DesktopChooserEnvironment() {
  std::vector<std::pair<std::string, std::string>> variables;
  // File names are read and written as UTF-8 bytes here; GLib's choosers take
  // them in this encoding (G_FILENAME_ENCODING, else the locale's with
  // G_BROKEN_FILENAMES, else UTF-8).
  const std::string encoding = Variable("G_FILENAME_ENCODING");
  if (!encoding.empty() && strcasecmp(encoding.c_str(), "UTF-8") != 0)
    variables.emplace_back("G_FILENAME_ENCODING", "UTF-8");
  // A chooser writes its answer in the characters of its locale: under a
  // locale of another character set (the C locale of a host started with LANG
  // unset) each letter beyond it would come back as "?". Such a chooser gets
  // the character type C.UTF-8 (built into the C library), every other
  // category as the host has it (LC_ALL's value moves to each of them).
  const char* const ctype[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string name = "C";
  for (const char* variable : ctype)
    if (!Variable(variable).empty()) {
      name = Variable(variable);
      break;
    }
  if (IsUtf8CharacterLocale(name))
    return variables;
  const std::string all = Variable("LC_ALL");
  if (!all.empty()) {
    variables.emplace_back("LC_ALL", "");
    for (const char* category : {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_PAPER",
                                 "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
      variables.emplace_back(category, all);
  }
  variables.emplace_back("LC_CTYPE", "C.UTF-8");
  return variables;
}

EDesktopChooser FindDesktopChooser() {
  const bool kdialog = !FindProgram("kdialog").empty();
  if (kdialog && IsKdeDesktop())
    return EDesktopChooser::kKDialog;
  if (!FindProgram("zenity").empty())
    return EDesktopChooser::kZenity;
  return kdialog ? EDesktopChooser::kKDialog : EDesktopChooser::kNone;
}

const char* DesktopChooserProgram(EDesktopChooser chooser) {
  switch (chooser) {
  case EDesktopChooser::kZenity: return "zenity";
  case EDesktopChooser::kKDialog: return "kdialog";
  default: return "";
  }
}

std::vector<std::string> MakeDesktopChooserCommand(EDesktopChooser chooser, const SFileDialogRequest& request,
                                                   unsigned long parentWindow) {
  std::vector<std::string> command{DesktopChooserProgram(chooser)};
  const bool save = request.kind == EFileDialog::kSave;
  if (chooser == EDesktopChooser::kZenity) {
    command.push_back("--file-selection");
    command.push_back("--title=" + DefaultTitle(request));
    if (save) {
      command.push_back("--save");
      if (request.flags & OFN_OVERWRITEPROMPT)
        command.push_back("--confirm-overwrite");
    }
    command.push_back("--filename=" + StartPath(request));
    for (const SFileFilter& filter : OrderedFilters(request))
      command.push_back("--file-filter=" + ZenityFilter(filter));
    command.push_back("--modal");
    if (parentWindow)
      command.push_back("--attach=" + std::to_string(parentWindow));
  } else if (chooser == EDesktopChooser::kKDialog) {
    command.push_back("--title");
    command.push_back(DefaultTitle(request));
    if (parentWindow) {
      command.push_back("--attach");
      command.push_back(std::to_string(parentWindow));
    }
    // A save asks before it replaces a file (the chooser's own rule).
    command.push_back(save ? "--getsavefilename" : "--getopenfilename");
    command.push_back(StartPath(request));
    std::string filters;
    for (const SFileFilter& filter : OrderedFilters(request))
      filters += (filters.empty() ? "" : "\n") + KDialogFilter(filter);
    if (!filters.empty())
      command.push_back(filters);
  }
  return command;
}

EChooserEnd RunDesktopChooser(const SDesktopChooserRun& run, const SFileDialogRequest& request, std::string& path,
                              std::string& failure) {
  path.clear();
  failure.clear();
  if (run.chooser == EDesktopChooser::kNone) {
    failure = "no file chooser";
    return EChooserEnd::kFailed;
  }
  SChildStart start;
  start.arguments = MakeDesktopChooserCommand(run.chooser, request, run.parentWindow);
  start.environment = DesktopChooserEnvironment();
  if (!run.display.empty())
    start.environment.emplace_back("DISPLAY", run.display);
  start.readOutput = true;
  start.readErrors = true;
  start.keepBytes = kMaxChooserOutput + 1;
  CChildProcess child;
  if (!child.Start(start, failure))
    return EChooserEnd::kFailed;
  while (child.Poll()) {
    const bool goOn = run.whileRunning ? run.whileRunning(child) : (child.Wait(kChildWaitMilliseconds), true);
    if (!goOn) {
      child.Terminate();
      return EChooserEnd::kCancelled;
    }
  }
  const std::string program = DesktopChooserProgram(run.chooser);
  const std::string errors = child.Errors().substr(0, kKeptErrorBytes);
  // A chooser reaped by someone else (a host that ignores SIGCHLD) leaves its
  // status unknown: then what it wrote decides, a path or nothing (cancelled),
  // unless it wrote nothing but errors.
  const bool unknown = child.ExitStatus() < 0 && child.TermSignal() == 0;
  if (child.ExitStatus() == 0 || (unknown && (!child.Output().empty() || errors.empty()))) {
    std::string output = child.Output();
    if (output.size() > kMaxChooserOutput) {
      failure = program + " wrote more than a path";
      return EChooserEnd::kFailed;
    }
    // One path and its newline.
    if (!output.empty() && output.back() == '\n')
      output.pop_back();
    if (output.empty() || output.find('\0') != std::string::npos)
      return EChooserEnd::kCancelled;
    path = output;
    return EChooserEnd::kChosen;
  }
  if (child.ExitStatus() == 1) {
    // Cancelled; but a chooser that could not show itself says so this way
    // too.
    if (errors.find("cannot open display") == std::string::npos)
      return EChooserEnd::kCancelled;
  }
  if (child.ExitStatus() < 0 && (child.TermSignal() == SIGINT || child.TermSignal() == SIGTERM))
    return EChooserEnd::kCancelled; // ended with the process (Ctrl+C reaches its group)
  failure = program + (unknown                    ? std::string(" ended with an unknown status")
                      : child.ExitStatus() >= 0 ? " ended with status " + std::to_string(child.ExitStatus())
                                                : " was ended by signal " + std::to_string(child.TermSignal()));
  const std::string line = LastErrorLine(errors);
  if (!line.empty())
    failure += ": " + line;
  return EChooserEnd::kFailed;
}

} // namespace Orrin::Platform
