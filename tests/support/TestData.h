#pragma once
// Where the tests' data files are: tests/data of the source tree, as an
// absolute path (whatever folder a test runs in).

#include <string>

namespace OrrinTest {

std::string GetTestDataFolder();

// A data file's name as the name of a test case: without its extension, '-'
// written as '_' ("accepted-huge.model" -> "accepted_huge").
std::string CaseNameOfFile(const std::string& file);

} // namespace OrrinTest
