#include "support/TestData.h"

#include <algorithm>

namespace OrrinTest {

// ORRIN_TEST_DATA_FOLDER is given to this file alone (tests/CMakeLists.txt),
// so that only it is compiled again for another checkout.
std::string GetTestDataFolder() { return ORRIN_TEST_DATA_FOLDER; }

std::string CaseNameOfFile(const std::string& file) {
  std::string name = file.substr(0, file.rfind('.'));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

} // namespace OrrinTest
