#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.

#include <string>
#include <vector>

namespace OrrinTest {

class CTempDir {
public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  const std::string& Path() const { return m_path; }
  // Path of a file or folder inside the temporary folder.
  std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

// The names of what a folder holds, sorted: a failed or finished replacement
// of a file leaves nothing of its own behind.
std::vector<std::string> NamesIn(const std::string& folder);

} // namespace OrrinTest
