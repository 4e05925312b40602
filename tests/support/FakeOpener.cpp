/*
 * Overrides environment variables for a scope and puts a generated script in the opener's place.
 * The script and the reader meet at a named pipe, where each side's opening waits for the other.
 * Report therefore needs a step that starts the opener and returns without waiting for it to end.
 */
#include "support/FakeOpener.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace OrrinTest {

// The name pointer is kept, so it must outlive the object. An unset variable is remembered apart
// from an empty one.
CScopedEnvironment::CScopedEnvironment(const char* name, const char* value) : m_name(name) {
  if (const char* old = std::getenv(name))
    m_old = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

CScopedEnvironment::~CScopedEnvironment() {
  if (m_old)
    setenv(m_name, m_old->c_str(), 1);
  else
    unsetenv(m_name);
}

// PATH holds this folder alone, so no installed opener is found after Remove.
CFakeOpener::CFakeOpener()
    : m_fifo(m_folder.File("report")), m_path("PATH", m_folder.Path().c_str()) {
  const std::string script = m_folder.File("xdg-open");
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << m_fifo << "'\n";
  chmod(script.c_str(), 0755);
}

std::string CFakeOpener::Report(const std::function<bool()>& open) {
  std::filesystem::remove(m_fifo);
  if (mkfifo(m_fifo.c_str(), 0600) != 0)
    return "no pipe";
  if (!open()) {
    std::filesystem::remove(m_fifo);
    return "not opened";
  }
  // Blocks until the script opens the pipe for writing.
  std::ifstream report(m_fifo);
  std::string count, argument;
  std::getline(report, count);
  std::getline(report, argument);
  std::filesystem::remove(m_fifo);
  // One argument "a b" gives "1:a b".
  return count + ":" + argument;
}

void CFakeOpener::Remove() { std::filesystem::remove(m_folder.File("xdg-open")); }

// Overwrites the reporting script: 3 writes "exit 3", -9 writes "kill -9 $$".
void CFakeOpener::EndWith(int status) {
  const std::string script = m_folder.File("xdg-open");
  std::ofstream(script) << "#!/bin/sh\n"
                        << (status >= 0 ? "exit " + std::to_string(status) : "kill -" + std::to_string(-status) + " $$")
                        << "\n";
  chmod(script.c_str(), 0755);
}

} // namespace OrrinTest
