#pragma once
// Runs a block under a thread locale of another character type (a Turkish
// one, whose C library's capital of "i" is "İ" and small "I" is "ı"), to show
// that what the block does with letters ignores the locale.

#include <locale.h>

#include <string>
#include <vector>

#include "support/ThreadLocale.h"

namespace OrrinTest {

// The character locales whose case rules differ from the C locale's most:
// Turkish in UTF-8 (toupper('i') is 'i', tolower('I') is 'I') and in
// ISO-8859-9 (tolower('I') is 0xFD, "ı"). scripts/install-deps generates them.
inline const std::vector<std::string>& TurkishLocales() {
  static const std::vector<std::string> names{"tr_TR.UTF-8", "tr_TR.ISO-8859-9"};
  return names;
}

// Switches the calling thread's character type to the locale while it lives
// (nothing when it is not installed: IsActive says).
class CThreadCharacterLocale : public CThreadLocale {
public:
  explicit CThreadCharacterLocale(const std::string& name)
      : CThreadLocale(newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr))) {}
};

// The locales to run a comparison under: "C" and the Turkish ones; missing
// names the Turkish ones that are not installed.
inline std::vector<std::string> CaseLocales(std::string& missing) {
  std::vector<std::string> names{"C"};
  for (const std::string& name : TurkishLocales()) {
    const locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale) {
      freelocale(locale);
      names.push_back(name);
    } else {
      missing += (missing.empty() ? "" : ", ") + name;
    }
  }
  return names;
}

} // namespace OrrinTest
