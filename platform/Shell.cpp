#include "platform/Shell.h"

#include "platform/FileCalls.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <linux/magic.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

namespace Orrin::Platform {

namespace {

std::string RealPath(const char* path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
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

// The folder part of path with its slash ("" for a bare name) and the name
// part.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name = path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// Where the symbolic link at path leads, following a chain of links to the
// last one's target whether or not anything lies there yet (a relative link
// read from the folder of the link that holds it). Empty, with errno set,
// when a link cannot be read or the chain is longer than the system follows
// (ELOOP).
std::string FollowLinks(std::string path) {
  for (int link = 0; link < 40; ++link) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
      return path;
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0)
      return std::string();
    target.resize(static_cast<std::size_t>(length));
    if (target.empty() || target[0] != '/') {
      std::string folder, name;
      SplitPath(path, folder, name);
      target = folder + target;
    }
    path = std::move(target);
  }
  errno = ELOOP;
  return std::string();
}

// The longest suffix CreateFileBeside gives a name: ".PID.N.tmp" with the
// largest process id and counter.
constexpr std::size_t kLongestTemporarySuffix = sizeof(".2147483647.4294967295.tmp") - 1;

// The name part of a new file beside a target named name in folder (empty:
// the current one, else ending with '/'): at most 200 bytes, and short enough
// that the whole name, "." and the suffix with it, stays within the folder's
// own limit (eCryptfs takes 143 bytes, most file systems 255; 255 when the
// folder cannot say).
std::string TemporaryStem(const std::string& folder, const std::string& name) {
  long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0)
    longest = 255;
  const long room = longest - 1 - long(kLongestTemporarySuffix);
  return name.substr(0, std::size_t(std::clamp(room, 0L, 200L)));
}

// A new, empty file beside target, named after it and hidden ("." first),
// created with mode (less the file mask); -1 when none could be made.
int CreateFileBeside(const std::string& target, mode_t mode, std::string& created) {
  static std::atomic<unsigned> s_counter{0};
  std::string folder, name;
  SplitPath(target, folder, name);
  name = TemporaryStem(folder, name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(getpid()),
                  s_counter.fetch_add(1, std::memory_order_relaxed));
    created = folder + "." + name + suffix;
    const int descriptor = OpenFile(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0 || errno != EEXIST)
      return descriptor;
  }
  return -1;
}

// True when text is a number as CreateFileBeside writes one: one to 18
// decimal digits, without a leading zero.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() <= 18 && (text[0] != '0' || text.size() == 1) &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// True when name is one that CreateFileBeside gives a new file beside a
// target named with stem, ".STEM.PID.N.tmp"; process receives its PID.
bool IsTemporaryNameOf(const std::string& name, const std::string& stem, pid_t& process) {
  static constexpr char kEnd[] = ".tmp";
  const std::size_t endSize = sizeof kEnd - 1;
  const std::string start = "." + stem + ".";
  if (name.size() <= start.size() + endSize || name.compare(0, start.size(), start) != 0 ||
      name.compare(name.size() - endSize, endSize, kEnd) != 0)
    return false;
  const std::string numbers = name.substr(start.size(), name.size() - start.size() - endSize);
  const std::size_t dot = numbers.find('.');
  if (dot == std::string::npos || !IsNumber(numbers.substr(0, dot)) || !IsNumber(numbers.substr(dot + 1)))
    return false;
  const unsigned long long value = std::stoull(numbers.substr(0, dot));
  if (value == 0 || value > 0x7fffffffULL)
    return false;
  process = static_cast<pid_t>(value);
  return true;
}

// True when no process of that id runs here (one of another user counts as
// running).
bool ProcessIsGone(pid_t process) { return kill(process, 0) != 0 && errno == ESRCH; }

// Removes the new files that saves of target left when they were killed:
// those named as CreateFileBeside names them for target, regular files of
// this process's user, whose process is gone and that have lain unchanged for
// kStaleTemporaryFileSeconds by now, the time of the folder's file system.
// Both signs are needed: the name tells the process but not its machine, and
// a process of that id on another machine sharing the folder may be writing
// the file now. Other names are never touched, nor any beside a target whose
// name is longer than its stem: those may be another target's that begins
// alike. Nothing depends on it.
void RemoveStaleTemporaryFiles(const std::string& target, std::time_t now) {
  std::string folder, name;
  SplitPath(target, folder, name);
  const std::string stem = TemporaryStem(folder, name);
  if (stem != name)
    return;
  const int folderDescriptor =
      OpenFile(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor < 0)
    return;
  DIR* entries = fdopendir(folderDescriptor);
  if (!entries) {
    CloseFile(folderDescriptor);
    return;
  }
  const pid_t self = getpid();
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(entries)) {
    pid_t process = 0;
    if (!IsTemporaryNameOf(entry->d_name, stem, process) || process == self)
      continue;
    struct stat status;
    if (fstatat(folderDescriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_uid != user)
      continue;
    if (now - status.st_mtime >= kStaleTemporaryFileSeconds && ProcessIsGone(process))
      unlinkat(folderDescriptor, entry->d_name, 0);
  }
  closedir(entries);
}

// Whether the user may write the existing file, as the user would judge it
// from its permissions: a privileged process is not stopped by them, but a
// file with no write permission for anyone, or none for its owner when the
// process's user owns it, is meant to stay as it is.
bool MayReplace(const std::string& path, const struct stat& status) {
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
      (status.st_uid == geteuid() && (status.st_mode & S_IWUSR) == 0)) {
    errno = EROFS;
    return false;
  }
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES || errno == EPERM)
      errno = EROFS;
    return false;
  }
  return true;
}

// Flushes a folder's entries (the rename) to the disk, as far as the system
// allows: a folder that cannot be opened for it, or whose file system does not
// flush folders (EINVAL, EROFS), is let be. False, with errno set, when the
// flush fails (an input/output error, a full disk): the rename may then be
// lost.
bool FlushFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int descriptor = OpenFile(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0)
    return true;
  const bool flushed = SyncFile(descriptor) == 0 || errno == EINVAL || errno == EROFS;
  const int error = errno;
  CloseFile(descriptor);
  errno = error;
  return flushed;
}

// Whether the FIFO that the descriptor reads has a name in a file system (a
// named pipe that mkfifo made), rather than being the pipe of a program's pipe
// call (standard input, a shell's <(...)).
bool IsNamedPipe(int descriptor) {
  struct statfs system {};
  return fstatfs(descriptor, &system) == 0 && system.f_type != PIPEFS_MAGIC;
}

// Waits until a program opens the named pipe that the descriptor (opened
// without waiting) reads for writing and sends something or closes it again:
// until then reads would end at once. A signal whose handler returns does not
// end the wait. False with errno set when the wait fails.
bool WaitForWriter(int descriptor) {
  // A reader that opened the pipe without waiting is told of the pipe's end
  // (POLLHUP) only once a writer has come and gone since.
  pollfd pipe{descriptor, POLLIN, 0};
  return RetryInterrupted([&] { return poll(&pipe, 1, -1); }) >= 0;
}

// Opens path for reading when it is a regular file, or with pipes also a
// pipe (OpenRegularFile, OpenFileOrPipe).
int OpenForReading(const char* path, bool pipes, struct stat* status) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  const int descriptor = OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    // A socket (or a device without its driver) is not opened at all: it is
    // no regular file either.
    if (errno == ENXIO)
      errno = pipes ? ENODEV : EINVAL;
    return -1;
  }
  struct stat opened {};
  if (fstat(descriptor, &opened) != 0 || !(S_ISREG(opened.st_mode) || (pipes && S_ISFIFO(opened.st_mode)))) {
    const int error = S_ISDIR(opened.st_mode) ? EISDIR : pipes ? ENODEV : EINVAL;
    CloseFile(descriptor);
    errno = error;
    return -1;
  }
  if (S_ISFIFO(opened.st_mode) && IsNamedPipe(descriptor) && !WaitForWriter(descriptor)) {
    const int error = errno;
    CloseFile(descriptor);
    errno = error;
    return -1;
  }
  // Reads of a regular file do not wait in any case; those of a pipe wait for
  // what its writer sends (and end at once when it has none). The flag is
  // cleared for those that read the descriptor through other libraries too.
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  if (status)
    *status = opened;
  return descriptor;
}

// Reads everything the descriptor (-1: errno tells why there is none) holds
// into bytes, when that is at most limit bytes (a pipe is read no further
// then: EFBIG), and closes it.
bool ReadWhole(int descriptor, std::size_t limit, std::string& bytes) {
  bytes.clear();
  if (descriptor < 0)
    return false;
  // A regular file tells its size: one too large is not read at all. (Some
  // files, those of /proc among them, say 0 and are read within the limit.)
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<unsigned long long>(status.st_size) > limit) {
    CloseFile(descriptor);
    errno = EFBIG;
    return false;
  }
  const bool read = ReadFromDescriptor(descriptor, limit < SIZE_MAX ? limit + 1 : limit, bytes);
  const int error = read ? EFBIG : errno;
  CloseFile(descriptor);
  if (!read || bytes.size() > limit) {
    bytes.clear();
    errno = error;
    return false;
  }
  return true;
}

} // namespace

bool FindModule(const void* address, const void*& base, std::string& path) {
  Dl_info info;
  link_map* module = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) || !module)
    return false;
  // The executable's own entry has no name.
  errno = 0;
  std::string found = module->l_name && module->l_name[0] ? RealPath(module->l_name) : GetExecutablePath();
  if (found.empty()) {
    // A module that is there but whose path could not be made for want of
    // memory is not a module without a path.
    if (errno == ENOMEM)
      throw std::bad_alloc();
    return false;
  }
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

bool IsFolder(const char* path) {
  struct stat status;
  return path && *path && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

std::string GetCanonicalPath(const char* path) { return path && *path ? RealPath(path) : std::string(); }

int OpenRegularFile(const char* path, struct stat* status) { return OpenForReading(path, false, status); }

int OpenFileOrPipe(const char* path, struct stat* status) { return OpenForReading(path, true, status); }

std::FILE* OpenRegularFileStream(const char* path) {
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0)
    return nullptr;
  std::FILE* stream = fdopen(descriptor, "rb");
  if (!stream) {
    const int error = errno;
    CloseFile(descriptor);
    errno = error;
  }
  return stream;
}

bool ReadFromDescriptor(int descriptor, std::size_t most, std::string& bytes) {
  bytes.clear();
  char chunk[16384];
  while (bytes.size() < most) {
    const ssize_t count = ReadSome(descriptor, chunk, std::min(sizeof chunk, most - bytes.size()));
    if (count == 0)
      break;
    if (count < 0) {
      const int error = errno;
      bytes.clear();
      errno = error;
      return false;
    }
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  return true;
}

int HasDataToRead(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0)
    return -1;
  char byte = 0;
  if (S_ISREG(status.st_mode)) {
    const off_t at = lseek(descriptor, 0, SEEK_CUR);
    const ssize_t count = ReadSomeAt(descriptor, &byte, 1, at < 0 ? 0 : at);
    return count < 0 ? -1 : count > 0 ? 1 : 0;
  }
  if (!S_ISFIFO(status.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  // The pipe's first byte is copied into a pipe of this call's (tee takes
  // nothing from its source), which waits as a read would.
  int copy[2];
  if (pipe2(copy, O_CLOEXEC) != 0)
    return -1;
  const ssize_t count = RetryInterrupted([&] { return tee(descriptor, copy[1], 1, 0); });
  const int error = errno;
  CloseFile(copy[0]);
  CloseFile(copy[1]);
  errno = error;
  return count < 0 ? -1 : count > 0 ? 1 : 0;
}

bool ReadRegularFile(const char* path, std::size_t limit, std::string& bytes) {
  return ReadWhole(OpenRegularFile(path), limit, bytes);
}

bool ReadFileOrPipe(const char* path, std::size_t limit, std::string& bytes) {
  return ReadWhole(OpenFileOrPipe(path), limit, bytes);
}

std::string DescribeFileError(int error) {
  switch (error) {
  case ENOENT:
  case ENOTDIR:
    return "it does not exist";
  case EINVAL:
    return "it is not a regular file (a pipe, a device or a socket)";
  case ENODEV:
    return "it is a device or a socket, not a file or a pipe";
  case EISDIR:
    return "it is a folder";
  case EACCES:
  case EPERM:
    return "permission denied";
  case EROFS:
    return "it is read-only";
  case ENOSPC:
  case EDQUOT:
    return "the disk is full";
  case EFBIG:
    return "it is too large";
  case ENAMETOOLONG:
    return "its name is too long";
  case ELOOP:
    return "its symbolic links loop";
  default: {
    // The system's own words, which do not depend on the locale ("input/output
    // error" for EIO), as the rest of a message begins: in lower case.
    const char* description = strerrordesc_np(error);
    if (!description)
      return "error " + std::to_string(error);
    std::string text(description);
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
      text[0] = char(text[0] - 'A' + 'a');
    return text;
  }
  }
}

bool ReplaceFileContent(const char* path, const void* data, std::size_t size) {
  if (!path || !*path || (size > 0 && !data)) {
    errno = ENOENT;
    return false;
  }
  std::string target(path);
  struct stat status;
  if (lstat(path, &status) == 0 && S_ISLNK(status.st_mode)) {
    // A link whose file is not there yet leads to where it is to be made.
    std::string resolved = RealPath(path);
    if (resolved.empty())
      resolved = FollowLinks(path);
    if (resolved.empty())
      return false;
    target = std::move(resolved);
  }
  const bool exists = stat(target.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if (exists && !MayReplace(target, status))
    return false;

  std::string created;
  const int descriptor = CreateFileBeside(target, 0666, created);
  if (descriptor < 0)
    return false;
  // The new file's time is the file system's now, which stamped the files of
  // other saves too (a shared folder's server may keep another time than
  // this machine).
  struct stat createdStatus;
  RemoveStaleTemporaryFiles(target, fstat(descriptor, &createdStatus) == 0 ? createdStatus.st_mtime
                                                                           : std::time(nullptr));
  bool ok = WriteAll(descriptor, data, size);
  if (ok && exists) {
    // Only a privileged process can keep another user's ownership; the mode
    // is always kept.
    [[maybe_unused]] const int owner = fchown(descriptor, status.st_uid, status.st_gid);
    ok = fchmod(descriptor, status.st_mode & 07777) == 0;
  }
  ok = ok && SyncFile(descriptor) == 0;
  int error = errno;
  if (CloseFile(descriptor) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(created.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(created.c_str());
    errno = error;
    return false;
  }
  return FlushFolderOf(target);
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
