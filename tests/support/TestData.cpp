#include "support/TestData.h"

namespace OrrinTest {

// ORRIN_TEST_DATA_FOLDER is given to this file alone (tests/CMakeLists.txt),
// so that only it is compiled again for another checkout.
std::string GetTestDataFolder() { return ORRIN_TEST_DATA_FOLDER; }

std::string GetCaseName(const std::string& file) {
  std::string name = file.substr(0, file.rfind('.'));
  for (char& c : name)
    if (c == '-')
      c = '_';
  return name;
}

} // namespace OrrinTest
