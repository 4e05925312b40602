// Tables of file names against file filters, each checked under the C locale
// and the Turkish ones alike (the test is skipped where those locales are
// not installed).
#pragma once

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/FileDialogSupport.h"
#include "support/CharacterLocale.h"

namespace Orrin::Platform::Testing {

struct SFilterCase {
  const char* name;
  const char* patterns;
  bool matches;
};

inline void ExpectFilterCasesInEveryLocale(std::span<const SFilterCase> cases) {
  std::string missing;
  const std::vector<std::string> locales = OrrinTest::CaseLocales(missing);
  if (!missing.empty())
    GTEST_SKIP() << "the locales " << missing << " are not installed (scripts/install-deps generates them)";
  for (const std::string& locale : locales) {
    const OrrinTest::CThreadCharacterLocale scope(locale);
    for (const SFilterCase& c : cases)
      EXPECT_EQ(MatchesFilter(c.name, c.patterns), c.matches) << c.name << " " << c.patterns << " under " << locale;
  }
}

} // namespace Orrin::Platform::Testing
