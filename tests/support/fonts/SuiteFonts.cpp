#include "support/fonts/SuiteFonts.h"

#include <cstdlib>

namespace OrrinTest {

namespace {

// Before the program's other static initialisers (a test's globals may make
// fonts), and whatever the user's environment names: a FONTCONFIG_FILE of the
// user's own would change what the tests draw as the user's fonts would, and
// the language fontconfig prefers fonts for is the locale's unless FC_LANG
// names one (under ja_JP the fonts with kana and Han come earlier in every
// fallback list, and symbols they share with others are drawn in them).
[[gnu::constructor(101)]] void UseTheSuiteFonts() {
  setenv("FONTCONFIG_FILE", ORRIN_SUITE_FONTS_CONF, 1);
  setenv("FC_LANG", "en", 1);
}

} // namespace

std::string GetSuiteFontsConfig() { return ORRIN_SUITE_FONTS_CONF; }

std::string GetSuiteFontsFolder() { return ORRIN_SUITE_FONTS_FOLDER; }

} // namespace OrrinTest
