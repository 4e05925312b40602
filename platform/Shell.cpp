#include "platform/Shell.h"

#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace Orrin::Platform {

namespace {

std::string RealPath(const char* path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool IsFolder(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Helper programs are not waited for when started; those that have ended are
// reaped at the next start, so that no more than a few linger as zombies.
class CChildren {
public:
  void Add(pid_t child) {
    std::lock_guard lock(m_mutex);
    m_children.push_back(child);
  }
  void ReapEnded() {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_children, [](pid_t child) {
      const pid_t result = waitpid(child, nullptr, WNOHANG);
      return result == child || (result < 0 && errno == ECHILD);
    });
  }

private:
  std::mutex m_mutex;
  std::vector<pid_t> m_children;
};

CChildren& Children() {
  static CChildren children;
  return children;
}

} // namespace

bool FindModule(const void* address, const void*& base, std::string& path) {
  Dl_info info;
  link_map* module = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) || !module)
    return false;
  // The executable's own entry has no name.
  std::string found = module->l_name && module->l_name[0] ? RealPath(module->l_name) : GetExecutablePath();
  if (found.empty())
    return false;
  base = info.dli_fbase;
  path = std::move(found);
  return true;
}

std::string GetExecutablePath() { return RealPath("/proc/self/exe"); }

bool CreateFolderTree(const char* path) {
  if (!path || !*path)
    return false;
  if (IsFolder(path))
    return true;
  std::string folder(path);
  // Each parent, then the folder itself; an existing one is fine.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
      return false;
    if (end == std::string::npos)
      break;
  }
  return IsFolder(path);
}

bool PathExists(const char* path) {
  struct stat status;
  return path && *path && stat(path, &status) == 0;
}

std::string GetCanonicalPath(const char* path) { return path && *path ? RealPath(path) : std::string(); }

std::string GetUserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/')
    return config;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/')
    return std::string(home) +
           (home[std::char_traits<char>::length(home) - 1] == '/' ? ".config" : "/.config");
  return std::string();
}

bool Spawn(const char* program, const char* argument) {
  Children().ReapEnded();
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0)
    return false;
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  char* const arguments[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  pid_t child = 0;
  const int result = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0)
    return false;
  Children().Add(child);
  return true;
}

} // namespace Orrin::Platform
