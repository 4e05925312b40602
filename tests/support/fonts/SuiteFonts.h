#pragma once
// The fonts the tests draw with: the suite's own fontconfig configuration
// (tests/support/fonts/SuiteFonts.cmake), which every test program reads.
// Set as FONTCONFIG_FILE when the program starts, before anything can start
// fontconfig; the programs a test runs inherit it.

#include <string>

namespace OrrinTest {

// The configuration file, and the folder of the fonts it names.
std::string GetSuiteFontsConfig();
std::string GetSuiteFontsFolder();

} // namespace OrrinTest
