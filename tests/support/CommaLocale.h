#pragma once
// Runs a block under a thread locale whose decimal separator is a comma, to
// show that number reading and writing ignore the locale.

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace OrrinTest {

// Switches the calling thread to a comma-decimal locale while it lives, when
// one is installed (scripts/install-deps generates de_DE.UTF-8); IsActive
// tells whether it found one.
class CThreadCommaLocale {
public:
  CThreadCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
      m_locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
      if (m_locale && std::strcmp(nl_langinfo_l(RADIXCHAR, m_locale), ",") == 0)
        break;
      if (m_locale)
        freelocale(m_locale);
      m_locale = static_cast<locale_t>(nullptr);
    }
    if (m_locale)
      m_previous = uselocale(m_locale);
  }
  CThreadCommaLocale(const CThreadCommaLocale&) = delete;
  CThreadCommaLocale& operator=(const CThreadCommaLocale&) = delete;
  ~CThreadCommaLocale() {
    if (!m_locale)
      return;
    uselocale(m_previous);
    freelocale(m_locale);
  }

  bool IsActive() const { return m_locale != static_cast<locale_t>(nullptr); }

private:
  locale_t m_locale = static_cast<locale_t>(nullptr);
  locale_t m_previous = static_cast<locale_t>(nullptr);
};

} // namespace OrrinTest
