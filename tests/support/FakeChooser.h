#pragma once
// Stand-ins for the desktop's file choosers (zenity, kdialog) in a temporary
// folder put first in PATH (before /usr/bin:/bin, which they use) for the life
// of the object. Each writes its process id, its arguments (one a line) and
// then "DISPLAY=" and its display to files of the folder, and then runs what
// the test gave it to do: a shell fragment that prints an answer and exits
// with a status, sleeps, or waits for a file.

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/FakeOpener.h"
#include "support/TempDir.h"

namespace OrrinTest {

class CFakeChoosers {
public:
  explicit CFakeChoosers(std::initializer_list<const char*> programs);
  CFakeChoosers(const CFakeChoosers&) = delete;
  CFakeChoosers& operator=(const CFakeChoosers&) = delete;

  // The shell fragment the choosers run (at first "exit 1": cancelled).
  void Behave(const std::string& fragment);
  // The arguments of the last chooser started (empty until one has been).
  std::vector<std::string> Arguments() const;
  bool HasStarted() const;
  pid_t LastPid() const;
  const CTempDir& Folder() const { return m_folder; }

private:
  CTempDir m_folder;
  CScopedEnvironment m_path;
};

} // namespace OrrinTest
