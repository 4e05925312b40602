#pragma once
// Runs a block under a thread locale whose decimal separator is a comma, to
// show that number reading and writing ignore the locale.

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "support/ThreadLocale.h"

namespace OrrinTest {

// A comma-decimal locale, when one is installed (scripts/install-deps
// generates de_DE.UTF-8); none otherwise.
inline locale_t NewCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
    const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (locale && std::strcmp(nl_langinfo_l(RADIXCHAR, locale), ",") == 0)
      return locale;
    if (locale)
      freelocale(locale);
  }
  return static_cast<locale_t>(nullptr);
}

// Switches the calling thread to a comma-decimal locale while it lives, when
// one is installed; IsActive tells whether it found one.
class CThreadCommaLocale : public CThreadLocale {
public:
  CThreadCommaLocale() : CThreadLocale(NewCommaLocale()) {}
};

} // namespace OrrinTest
