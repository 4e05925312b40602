#include "core/ModuleFolders.h"

#include <strings.h>

#include <string>

#include "platform/Shell.h"

namespace Orrin::System {

namespace {

// An object of the framework itself: the module that holds it holds the
// framework code.
const char s_frameworkMarker = 0;

bool HasScheme(const char* target, const char* scheme) {
  return strncasecmp(target, scheme, std::char_traits<char>::length(scheme)) == 0;
}

} // namespace

CModuleInfo::CModuleInfo(const void* handle) : m_handle(handle) {
  std::string path;
  if (!handle) {
    path = Platform::GetExecutablePath();
  } else {
    const void* base = nullptr;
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

bool OpenWithDefaultApplication(const char* target) {
  if (!target || !*target)
    return false;
  const bool address = HasScheme(target, "http://") || HasScheme(target, "https://") || HasScheme(target, "mailto:");
  // A local file must exist; one whose name starts with '-' would read as an
  // option of the opener.
  if (!address && (target[0] == '-' || !FileExists(target)))
    return false;
  return Platform::Spawn("xdg-open", target);
}

} // namespace Orrin::System
