#include "platform/Shell.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

// Writes everything, across partial writes and interruptions.
bool WriteAll(int descriptor, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A new, empty file beside target, named after it and hidden ("." first),
// created with mode (less the file mask); -1 when none could be made.
int CreateFileBeside(const std::string& target, mode_t mode, std::string& created) {
  static std::atomic<unsigned> s_counter{0};
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  // Short enough that the name stays within the file system's limit.
  const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1, 200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(getpid()),
                  s_counter.fetch_add(1, std::memory_order_relaxed));
    created = folder + "." + name + suffix;
    const int descriptor = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0 || errno != EEXIST)
      return descriptor;
  }
  return -1;
}

// Flushes a folder's entries (the rename) to the disk, as far as the system
// allows; nothing depends on it.
void FlushFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0)
    return;
  fsync(descriptor);
  close(descriptor);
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

bool ReplaceFileContent(const char* path, const void* data, std::size_t size) {
  if (!path || !*path || (size > 0 && !data))
    return false;
  std::string target(path);
  struct stat status;
  if (lstat(path, &status) == 0 && S_ISLNK(status.st_mode)) {
    std::string resolved = RealPath(path);
    if (!resolved.empty())
      target = std::move(resolved);
  }
  const bool exists = stat(target.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode))
    return false;

  std::string created;
  const int descriptor = CreateFileBeside(target, 0666, created);
  if (descriptor < 0)
    return false;
  bool ok = WriteAll(descriptor, data, size);
  if (ok && exists) {
    // Only a privileged process can keep another user's ownership; the mode
    // is always kept.
    [[maybe_unused]] const int owner = fchown(descriptor, status.st_uid, status.st_gid);
    ok = fchmod(descriptor, status.st_mode & 07777) == 0;
  }
  ok = ok && fsync(descriptor) == 0;
  ok = close(descriptor) == 0 && ok;
  ok = ok && rename(created.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(created.c_str());
    return false;
  }
  FlushFolderOf(target);
  return true;
}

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

void ReapWhenEnded(pid_t child) {
  Children().ReapEnded();
  if (child > 0)
    Children().Add(child);
}

} // namespace Orrin::Platform
