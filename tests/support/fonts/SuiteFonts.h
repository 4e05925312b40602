#pragma once
// The fonts the tests draw with: the suite's own fontconfig configuration
// (tests/support/fonts/SuiteFonts.cmake), which every test program reads.
// Set as FONTCONFIG_FILE when the program starts, before anything can start
// fontconfig, with the language fonts are preferred for (FC_LANG, English,
// whatever the locale); the programs a test runs inherit both.

#include <string>

namespace OrrinTest {

// The configuration file, and the folder of the fonts it names.
std::string GetSuiteFontsConfig();
std::string GetSuiteFontsFolder();

} // namespace OrrinTest
