/*
 * Creates a uniquely named folder under the system's temporary path and removes it with its
 * contents on destruction; a separate helper lists a folder's names.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace OrrinTest {

CTempDir::CTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orrin-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's, so it needs a buffer it can change.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a temporary folder");
  m_path = pattern;
}

CTempDir::~CTempDir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace OrrinTest
