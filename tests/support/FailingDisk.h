#pragma once
// Disks that fail under a test: a file-size limit that makes every write
// beyond a few bytes fail, and a step run by a user who may not write into a
// read-only folder (tests often run as root, whom permissions do not stop).

#include <functional>
#include <string>

namespace OrrinTest {

// While it lives, no write may take a file beyond `bytes` bytes: such a write
// fails (the signal the system raises for it is ignored meanwhile).
class CFileSizeLimit {
public:
  explicit CFileSizeLimit(unsigned long bytes);
  ~CFileSizeLimit();
  CFileSizeLimit(const CFileSizeLimit&) = delete;
  CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
  unsigned long m_oldSoft = 0;
  void (*m_oldHandler)(int) = nullptr;
};

// Makes the folder read-only for a user without privileges, and its parents
// up to the temporary folder passable.
void MakeReadOnlyFolder(const std::string& folder);

enum class EUnprivileged { kTrue, kFalse, kNotPossible };

// Runs the step as a user without privileges: in a child process as the user
// "nobody" when the tests run as root, in the test's process otherwise. The
// step must not use the test framework's assertions (in a child they would be
// lost); it answers through its result. kNotPossible when no child could
// drop its privileges.
EUnprivileged RunUnprivileged(const std::function<bool()>& step);

} // namespace OrrinTest
