/*
 * Writes one shell script per chooser name and talks to it through files in a shared folder. A
 * script records its process id, then its arguments, and last sources the behaviour file in the
 * same shell. As that file is read at each run, a test can change the behaviour between runs.
 */
#include "support/FakeChooser.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace OrrinTest {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

} // namespace

// The folder is declared before the PATH override, so it exists when its path is read and outlasts
// the override.
CFakeChoosers::CFakeChoosers(std::initializer_list<const char*> programs)
    : m_path("PATH", (m_folder.Path() + ":/usr/bin:/bin").c_str()) {
  for (const char* program : programs) {
    const std::string script = m_folder.File(program);
    // The arguments are written to a file of their own and moved in place,
    // so that a reader never sees half of them.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "echo $$ > '" << m_folder.File("pid") << "'\n"
                          << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_folder.File("arguments.new")
                          << "'\n"
                          << "printf 'DISPLAY=%s\\n' \"$DISPLAY\" >> '" << m_folder.File("arguments.new") << "'\n"
                          << "mv '" << m_folder.File("arguments.new") << "' '" << m_folder.File("arguments") << "'\n"
                          << ". '" << m_folder.File("behaviour") << "'\n";
    chmod(script.c_str(), 0755);
  }
  // The scripts source this file, so it must exist before the first run.
  Behave("exit 1");
}

void CFakeChoosers::Behave(const std::string& fragment) { std::ofstream(m_folder.File("behaviour")) << fragment << "\n"; }

// An argument containing a line feed comes back as several entries; the display line is the last.
std::vector<std::string> CFakeChoosers::Arguments() const {
  std::vector<std::string> lines;
  std::istringstream text(ReadAll(m_folder.File("arguments")));
  for (std::string line; std::getline(text, line);)
    lines.push_back(line);
  return lines;
}

// The arguments file appears by a rename after the process id is written, so once this is true
// both can be read.
bool CFakeChoosers::HasStarted() const { return std::filesystem::exists(m_folder.File("arguments")); }

// Gives 0 before any chooser has run; passing that to kill would signal the caller's own process
// group.
pid_t CFakeChoosers::LastPid() const { return pid_t(std::atoi(ReadAll(m_folder.File("pid")).c_str())); }

} // namespace OrrinTest
