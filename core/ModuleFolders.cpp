/*
 * Finds a module's file path, provides the user's settings folder and opens documents or web
 * addresses, leaving the system work to the Platform functions. Opening is gated by
 * WhyNotOpenable: the opener is spawned only when that gives no reason against the target.
 */
#include "core/ModuleFolders.h"

#include <cerrno>
#include <new>
#include <string>
#include <string_view>

#include "platform/Shell.h"

namespace Orrin::System {

namespace {

// An object of the framework itself: the module that holds it holds the
// framework code.
const char s_frameworkMarker = 0;

// True when the text begins with the (lower-case) scheme, in any case.
bool HasScheme(const Core::CCharString& lowered, const char* scheme) {
  return std::string_view(lowered.GetString()).starts_with(scheme);
}

} // namespace

CModuleInfo::CModuleInfo(const void* handle) : m_handle(handle) {
  std::string path;
  if (!handle) {
    // Cleared so that an ENOMEM seen below does not stem from an earlier failure.
    errno = 0;
    path = Platform::GetExecutablePath();
    // Not a program without a path: one whose path could not be made.
    if (path.empty() && errno == ENOMEM)
      throw std::bad_alloc();
  } else {
    const void* base = nullptr;
    // An address inside a module but not at its base is refused too: the path ends up empty.
    if (!Platform::FindModule(handle, base, path) || base != handle)
      path.clear();
  }
  m_path = path.c_str();
}

CModuleInfo CModuleInfo::GetCurrentModule() {
  const void* base = nullptr;
  std::string path;
  Platform::FindModule(&s_frameworkMarker, base, path);
  return CModuleInfo(base);
}

const char* CModuleInfo::GetFileName() const {
  // For "/opt/app/x.so" the last slash is at 8, so the name starts at 9; without a slash, -1 + 1
  // gives the whole path.
  return m_path.GetStringAt(m_path.ReverseFindChar(-1, '/') + 1);
}

bool CreateFolder(const char* path) { return Platform::CreateFolderTree(path); }

bool FileExists(const char* path) { return Platform::PathExists(path); }

bool GetUserAppDataFolder(Core::CCharString& folder) {
  folder.Empty();
  const std::string found = Platform::GetUserConfigFolder();
  if (found.empty() || !CreateFolder(found.c_str()))
    return false;
  folder = found.c_str();
  return true;
}

bool IsWebAddress(const char* text) {
  if (!text)
    return false;
  Core::CCharString lowered(text);
  lowered.ToLower();
  return HasScheme(lowered, "http://") || HasScheme(lowered, "https://") || HasScheme(lowered, "mailto:");
}

const char* WhyNotOpenable(const char* target) {
  if (!target || !*target)
    return "No path or address was given.";
  // Comes before the file tests, since an address need not exist as a local path.
  if (IsWebAddress(target))
    return nullptr;
  // Tests only the first character: "-a.txt" is refused, while "./-a.txt" goes on to the existence
  // test.
  if (target[0] == '-')
    return "Its path starts with '-', which the opener would read as an option.";
  if (!FileExists(target))
    return "It does not exist.";
  return nullptr;
}

bool OpenWithDefaultApplication(const char* target) {
  return !WhyNotOpenable(target) && Platform::Spawn("xdg-open", target);
}

} // namespace Orrin::System
