#pragma once
// The desktop's opener (xdg-open) replaced, for the life of the object, by a
// script in a temporary folder put first in PATH. The script reports its
// argument count and first argument through a named pipe, so a test reads
// them as soon as they are written; and an environment variable set or
// cleared for the life of an object.

#include <functional>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace OrrinTest {

class CScopedEnvironment {
public:
  // Null clears the variable.
  CScopedEnvironment(const char* name, const char* value);
  ~CScopedEnvironment();
  CScopedEnvironment(const CScopedEnvironment&) = delete;
  CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

class CFakeOpener {
public:
  CFakeOpener();
  CFakeOpener(const CFakeOpener&) = delete;
  CFakeOpener& operator=(const CFakeOpener&) = delete;

  // Runs open (which should start the opener) and returns what the opener
  // received: "count:argument"; "not opened" when open answers false. Each
  // call has a pipe of its own, so that an earlier opener that has not yet
  // closed its end cannot end the reading early.
  std::string Report(const std::function<bool()>& open);
  // Takes the opener away: starting it then fails.
  void Remove();
  // Makes the opener end at once with the status (or, for a negative one,
  // with that signal), reporting nothing.
  void EndWith(int status);
  const CTempDir& Folder() const { return m_folder; }

private:
  CTempDir m_folder;
  std::string m_fifo;
  CScopedEnvironment m_path;
};

} // namespace OrrinTest
