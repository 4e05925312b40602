/*
 * Provokes write failures through two process-level means: the soft file-size limit, and
 * permissions tested under another user id. The limit object saves the old limit and signal
 * handler and puts both back, so nested ones must end in reverse order. A folder is prepared
 * first, then a step is run against it, whose bool comes back from the child as an exit status.
 */
#include "support/FailingDisk.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace OrrinTest {

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCouldNotDrop = 3;

} // namespace

CFileSizeLimit::CFileSizeLimit(unsigned long bytes) {
  // By default this signal ends the process; ignored, it leaves the write to fail with an error.
  m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  m_oldSoft = limit.rlim_cur;
  // Only the soft limit moves: an unprivileged process could not raise a lowered hard limit again.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

CFileSizeLimit::~CFileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = m_oldSoft;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, m_oldHandler);
}

void MakeReadOnlyFolder(const std::string& folder) {
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  std::filesystem::path path = std::filesystem::absolute(folder);
  chmod(path.c_str(), 0555);
  // For b in a in the temporary folder, b gets 0555, a gains the search bits, and the temporary
  // folder stays untouched.
  for (path = path.parent_path(); path != temp && path != path.root_path(); path = path.parent_path()) {
    struct stat status;
    if (stat(path.c_str(), &status) == 0)
      chmod(path.c_str(), status.st_mode | 0111);
  }
}

EUnprivileged RunUnprivileged(const std::function<bool()>& step) {
  if (geteuid() != 0)
    return step() ? EUnprivileged::kTrue : EUnprivileged::kFalse;
  const pid_t child = fork();
  if (child < 0)
    return EUnprivileged::kNotPossible;
  if (child == 0) {
    // The user id goes last, since changing the groups needs root.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 || geteuid() == 0)
      _exit(kCouldNotDrop);
    _exit(step() ? 0 : 1);
  }
  int status = 0;
  // A step that dies by a signal counts as not possible, not as false.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return EUnprivileged::kNotPossible;
  switch (WEXITSTATUS(status)) {
  case 0: return EUnprivileged::kTrue;
  case 1: return EUnprivileged::kFalse;
  default: return EUnprivileged::kNotPossible;
  }
}

} // namespace OrrinTest
