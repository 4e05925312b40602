#pragma once
// Runs a block under a locale of the calling thread's own (uselocale), which
// the guard owns and frees.

#include <locale.h>

namespace OrrinTest {

class CThreadLocale {
public:
  // Takes the locale (none: nothing changes; IsActive says).
  explicit CThreadLocale(locale_t locale) : m_locale(locale) {
    if (m_locale)
      m_previous = uselocale(m_locale);
  }
  CThreadLocale(const CThreadLocale&) = delete;
  CThreadLocale& operator=(const CThreadLocale&) = delete;
  ~CThreadLocale() {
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
