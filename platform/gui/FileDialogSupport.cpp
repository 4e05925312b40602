#include "platform/gui/FileDialogSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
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

// A text's characters, each folded to its one case or as it is; a byte that
// starts no well-formed UTF-8 sequence is a character of its own.
std::u32string Characters(std::string_view text, bool folded) {
  std::u32string characters;
  for (std::size_t i = 0, length = 1; i < text.size(); i += length) {
    const char32_t character = Utf8CharacterAt(text, i, length);
    characters += folded ? SimpleCaseFold(character) : character;
  }
  return characters;
}

// A text both ways: folded, for comparing characters in either case, and as
// it is (one character for one), for the named classes.
struct SCharacters {
  explicit SCharacters(std::string_view text) : folded(Characters(text, true)), raw(Characters(text, false)) {}
  std::u32string folded;
  std::u32string raw;
};

// Whether the character is in POSIX's class of that name, by ASCII (a
// character beyond it is in none); false for a name that is no class.
bool InNamedClass(std::u32string_view name, char32_t character, bool& known) {
  static constexpr const char* kNames[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                           "lower", "print", "punct", "space", "upper", "xdigit"};
  int which = -1;
  for (int i = 0; i < int(std::size(kNames)); ++i)
    if (std::equal(name.begin(), name.end(), kNames[i], kNames[i] + std::char_traits<char>::length(kNames[i])))
      which = i;
  known = which >= 0;
  if (!known || character >= 0x80)
    return false;
  const char c = char(character);
  const bool graph = c > ' ' && c < 0x7F;
  switch (which) {
  case 0: return IsAsciiAlpha(c) || IsAsciiDigit(c);
  case 1: return IsAsciiAlpha(c);
  case 2: return c == ' ' || c == '\t';
  case 3: return c < ' ' || c == 0x7F;
  case 4: return IsAsciiDigit(c);
  case 5: return graph;
  case 6: return IsAsciiLower(c);
  case 7: return graph || c == ' ';
  case 8: return graph && !IsAsciiAlpha(c) && !IsAsciiDigit(c);
  case 9: return IsAsciiSpace(c);
  case 10: return IsAsciiUpper(c);
  default: return IsAsciiHexDigit(c);
  }
}

// The length of the named class "[:name:]" at pattern[at] (its name of
// lower-case ASCII letters), 0 when there is none.
std::size_t NamedClassLength(const std::u32string& pattern, std::size_t at) {
  if (at + 1 >= pattern.size() || pattern[at] != '[' || pattern[at + 1] != ':')
    return 0;
  std::size_t end = at + 2;
  while (end < pattern.size() && pattern[end] >= 'a' && pattern[end] <= 'z')
    ++end;
  return end + 1 < pattern.size() && pattern[end] == ':' && pattern[end + 1] == ']' ? end + 2 - at : 0;
}

// Whether the character is one of the bracket expression's that starts at
// pattern[from] ("[": characters, ranges and named classes "[:alpha:]", "!"
// or "^" first for the characters it has not, "]" first for itself, "\"
// before a character for that character); end: where the pattern goes on
// after it. Characters and ranges compare folded characters; a class takes
// the name's character as it is (as the C library's matching does: "A" is
// not in "[[:lower:]]"), and a name that is no class leaves the bracket
// matching nothing. Without its closing "]" the "[" is no bracket but a
// character of its own (false).
bool InBracket(const SCharacters& pattern, std::size_t from, const SCharacters& name, std::size_t at,
               bool& matched, std::size_t& end) {
  const std::u32string& folded = pattern.folded;
  const char32_t character = name.folded[at];
  std::size_t p = from + 1;
  const bool negated = p < folded.size() && (folded[p] == '!' || folded[p] == '^');
  if (negated)
    ++p;
  bool found = false, unknownClass = false;
  for (bool first = true; p < folded.size(); first = false) {
    if (folded[p] == ']' && !first) {
      matched = !unknownClass && found != negated;
      end = p + 1;
      return true;
    }
    if (const std::size_t length = NamedClassLength(pattern.raw, p)) {
      bool known = false;
      found = InNamedClass(std::u32string_view(pattern.raw).substr(p + 2, length - 4), name.raw[at], known) || found;
      unknownClass = unknownClass || !known;
      p += length;
      continue;
    }
    if (folded[p] == '\\' && p + 1 < folded.size())
      ++p;
    const char32_t low = folded[p++];
    char32_t high = low;
    if (p + 1 < folded.size() && folded[p] == '-' && folded[p + 1] != ']') {
      p += folded[p + 1] == '\\' && p + 2 < folded.size() ? 2 : 1;
      high = folded[p++];
    }
    found = found || (character >= low && character <= high);
  }
  return false;
}

// Whether the name matches the pattern: "*" any characters, "?" one, a
// bracket expression one of its own, "\\" the character after it, any other
// the character itself; by characters (UTF-8), in either case. As the C
// library's shell matching does with case folding (fnmatch) under the C
// locale, whatever the locale: ranges by character values, the named classes
// by ASCII.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  const SCharacters names(name), patterns(pattern);
  const std::u32string &n = names.folded, &p = patterns.folded;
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
    } else if (j < p.size() && !(p[j] == '[' && InBracket(patterns, j, names, i, matched, next))) {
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
  // The sentence reads in its own direction whatever the names' are.
  const std::string folder = FileNameStart(path) > 1 ? path.substr(0, FileNameStart(path) - 1) : std::string("/");
  const std::string text = IsolatedName(path.substr(FileNameStart(path))) + " already exists in " +
                           IsolatedName(folder) + ".\nDo you want to replace it?";
  return MessageBox(owner, text.c_str(), "Confirm Save As", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

} // namespace Orrin::Platform
