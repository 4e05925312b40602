#pragma once
// Where the tests' data files are: tests/data of the source tree, as an
// absolute path (whatever folder a test runs in).

#include <string>

namespace OrrinTest {

std::string GetTestDataFolder();

} // namespace OrrinTest
