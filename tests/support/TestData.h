#pragma once
// Where the tests' data files are: tests/data of the source tree, as an
// absolute path (whatever folder a test runs in).

#include <string>

namespace OrrinTest {

std::string GetTestDataFolder();
// A test name made of a data file's name ("picture-spellings.xml" gives
// "picture_spellings"), for tests with a case per file.
std::string GetCaseName(const std::string& file);

} // namespace OrrinTest
