#include "platform/gui/FileDialogSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/Shell.h"
#include "platform/TextCase.h"
#include "platform/gui/CommonDialogs.h"

namespace Orrin::Platform {

namespace {

struct SLastFolder {
  std::mutex lock;
  std::string folder;
};

SLastFolder& LastFolder() {
  static auto* last = new SLastFolder;
  return *last;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && home[0] == '/' ? std::string(home) : std::string();
}

std::string WorkingFolder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string("/") : current.string();
}

// Without "." and "..", and without a trailing '/' except for the root.
std::string Normal(const std::string& path) {
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/')
    normal.pop_back();
  return normal.empty() ? std::string("/") : normal;
}

// The folder itself when it exists, else its nearest existing parent.
std::string ExistingFolder(std::string folder) {
  folder = Normal(folder);
  while (!IsFolder(folder.c_str())) {
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos || folder == "/")
      return std::string();
    folder = slash == 0 ? "/" : folder.substr(0, slash);
  }
  return folder;
}

std::string ProposedPath(const SFileDialogRequest& request) {
  return !request.refusedPath.empty() ? request.refusedPath : request.initialFile;
}

std::string WithBackslashesAsSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\')
      c = '/';
  return path;
}

} // namespace

std::size_t FileNameStart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string ResolveTypedPath(const std::string& folder, const std::string& typed) {
  std::string path = typed;
  if (path == "~" || path.rfind("~/", 0) == 0) {
    const std::string home = HomeFolder();
    if (!home.empty())
      path = home + path.substr(1);
  }
  if (path.empty() || path.front() != '/')
    path = (folder.empty() ? WorkingFolder() : folder) + "/" + path;
  const bool endsWithSlash = path.back() == '/';
  std::string normal = Normal(path);
  // A trailing '/' says "a folder" and stays.
  if (endsWithSlash && normal != "/")
    normal += '/';
  return normal;
}

std::string FileDialogStartFolder(const SFileDialogRequest& request) {
  const std::string initialFolder = WithBackslashesAsSlashes(request.initialFolder);
  const std::string base = initialFolder.empty() ? std::string() : ResolveTypedPath(std::string(), initialFolder);
  std::string proposed = WithBackslashesAsSlashes(ProposedPath(request));
  if (!proposed.empty() && FileNameStart(proposed) > 0) {
    const std::string folder = ResolveTypedPath(base, proposed.substr(0, FileNameStart(proposed)));
    const std::string existing = ExistingFolder(folder);
    if (!existing.empty() && (existing == Normal(folder) || base.empty()))
      return existing;
  }
  std::string last;
  {
    SLastFolder& remembered = LastFolder();
    std::lock_guard<std::mutex> lock(remembered.lock);
    last = remembered.folder;
  }
  for (const std::string& candidate : {base, last, HomeFolder()}) {
    const std::string existing = candidate.empty() ? std::string() : ExistingFolder(candidate);
    if (!existing.empty())
      return existing;
  }
  return Normal(WorkingFolder());
}

std::string FileDialogProposedName(const SFileDialogRequest& request) {
  const std::string proposed = WithBackslashesAsSlashes(ProposedPath(request));
  return proposed.substr(FileNameStart(proposed));
}

void RememberFileDialogFolder(const std::string& path) {
  const std::size_t name = FileNameStart(path);
  if (name == 0 || path.front() != '/')
    return;
  SLastFolder& remembered = LastFolder();
  std::lock_guard<std::mutex> lock(remembered.lock);
  remembered.folder = Normal(path.substr(0, name));
}

std::vector<std::string> SplitFilterPatterns(const std::string& patterns) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start <= patterns.size()) {
    const std::size_t end = patterns.find(';', start);
    std::string pattern = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!pattern.empty() && pattern.front() == ' ')
      pattern.erase(0, 1);
    while (!pattern.empty() && pattern.back() == ' ')
      pattern.pop_back();
    if (!pattern.empty())
      result.push_back(pattern);
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return result;
}

namespace {

// A text's characters in either case (folded), a byte that starts no
// well-formed UTF-8 sequence as a character of its own.
std::u32string FoldedCharacters(std::string_view text) {
  std::u32string characters;
  for (std::size_t i = 0, length = 1; i < text.size(); i += length)
    characters += SimpleCaseFold(Utf8CharacterAt(text, i, length));
  return characters;
}

// Whether the character is one of the bracket expression's that starts at
// pattern[from] ("[": characters and ranges, "!" or "^" first for the
// characters it has not, "]" first for itself, "\" before a character for
// that character); end: where the pattern goes on after it. Without its
// closing "]" the "[" is no bracket but a character of its own (false).
bool InBracket(const std::u32string& pattern, std::size_t from, char32_t character, bool& matched, std::size_t& end) {
  std::size_t p = from + 1;
  const bool negated = p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^');
  if (negated)
    ++p;
  bool found = false;
  for (bool first = true; p < pattern.size(); first = false) {
    if (pattern[p] == ']' && !first) {
      matched = found != negated;
      end = p + 1;
      return true;
    }
    if (pattern[p] == '\\' && p + 1 < pattern.size())
      ++p;
    const char32_t low = pattern[p++];
    char32_t high = low;
    if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
      p += pattern[p + 1] == '\\' && p + 2 < pattern.size() ? 2 : 1;
      high = pattern[p++];
    }
    found = found || (character >= low && character <= high);
  }
  return false;
}

// Whether the name matches the pattern: "*" any characters, "?" one, a
// bracket expression one of its own, "\\" the character after it, any other
// the character itself; by characters (UTF-8), in either case. As the C
// library's shell matching does with case folding (fnmatch), whatever the
// locale: no named classes in brackets, ranges by character values.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  const std::u32string n = FoldedCharacters(name), p = FoldedCharacters(pattern);
  // After a "*" a mismatch takes the name up one character further on; the
  // last "*" is the only one that needs to (at most the name's length times
  // the pattern's steps).
  std::size_t i = 0, j = 0, starPattern = std::u32string::npos, starName = 0;
  while (i < n.size()) {
    if (j < p.size() && p[j] == '*') {
      starPattern = ++j;
      starName = i;
      continue;
    }
    bool matched = false;
    std::size_t next = j + 1;
    if (j < p.size() && p[j] == '?') {
      matched = true;
    } else if (j < p.size() && p[j] == '\\') {
      // A "\\" that ends the pattern matches nothing.
      matched = j + 1 < p.size() && p[j + 1] == n[i];
      next = j + 2;
    } else if (j < p.size() && !(p[j] == '[' && InBracket(p, j, n[i], matched, next))) {
      matched = p[j] == n[i];
    }
    if (matched) {
      ++i;
      j = next;
    } else if (starPattern != std::u32string::npos) {
      j = starPattern;
      i = ++starName;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == '*')
    ++j;
  return j == p.size();
}

} // namespace

bool MatchesFilter(const std::string& name, const std::string& patterns) {
  for (const std::string& pattern : SplitFilterPatterns(patterns)) {
    // "*.*" lets every file through, also one without a dot.
    if (pattern == "*.*" || MatchesPattern(name, pattern))
      return true;
  }
  return false;
}

std::string CompleteFileDialogAnswer(const SFileDialogRequest& request, std::string& path) {
  const std::size_t name = FileNameStart(path);
  if (name >= path.size())
    return "no file name";
  std::string extension = request.defaultExtension;
  if (!extension.empty() && extension[0] == '.')
    extension.erase(0, 1);
  std::error_code error;
  // A file to open that is there under the name as given is that file.
  const bool openedAsGiven =
      request.kind == EFileDialog::kOpen && std::filesystem::is_regular_file(path, error);
  if (!extension.empty() && path.find('.', name) == std::string::npos && !openedAsGiven)
    path += "." + extension;
  const std::filesystem::path file(path);
  if ((request.flags & OFN_FILEMUSTEXIST) && !std::filesystem::is_regular_file(file, error))
    return "the file does not exist";
  if ((request.flags & OFN_PATHMUSTEXIST) && file.has_parent_path() &&
      !std::filesystem::is_directory(file.parent_path(), error))
    return "the folder does not exist";
  return std::string();
}

bool ConfirmFileReplace(HWND owner, const std::string& path) {
  const std::string text = path.substr(FileNameStart(path)) + " already exists in " +
                           (FileNameStart(path) > 1 ? path.substr(0, FileNameStart(path) - 1) : std::string("/")) +
                           ".\nDo you want to replace it?";
  return MessageBox(owner, text.c_str(), "Confirm Save As", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

} // namespace Orrin::Platform
