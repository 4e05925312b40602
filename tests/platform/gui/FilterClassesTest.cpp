// POSIX's named classes in the brackets of file filters ("[[:digit:]]"), as
// the C library's shell matching has them under the C locale, by ASCII
// whatever the locale: against fnmatch on random ASCII names and patterns,
// and a table of the filters users write, of letters beyond ASCII and of
// names that are no class.

#include <fnmatch.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/FileDialogSupport.h"
#include "tests/platform/gui/FilterCases.h"
#include "support/CharacterLocale.h"

namespace Orrin::Platform {
namespace {

// Filters with named classes match the names the shell matches with them,
// under the C locale and the Turkish ones alike: a letter beyond ASCII is in
// no class (it matches "[![:alpha:]]", one character of the UTF-8 name); a
// class takes the name's character as it is ("A" is in "[[:upper:]]", not
// in "[[:lower:]]"), the other characters of a bracket match in either case;
// a bracket that names no class matches nothing, and "[:DIGIT:]" (no class
// name) is its characters.
TEST(FilterNamedClasses, FiltersOfNamedClassesMatchWhatTheyName) {
  const Testing::SFilterCase cases[] = {
      {"x1.preset", "x[[:digit:]].preset", true},
      {"xy.preset", "x[[:digit:]].preset", false},
      {"take12.xml", "*[[:digit:]].xml", true},
      {"take.xml", "*[[:digit:]].xml", false},
      {"Warm.preset", "[[:alpha:]]*.preset", true},
      {"2warm.preset", "[[:alpha:]]*.preset", false},
      {"2warm.preset", "[![:alpha:]]*.preset", true},
      {"a_1.preset", "[[:alnum:]][[:punct:]][[:xdigit:]].*", true},
      {"a 1.preset", "a[[:blank:]]1.*; none", true},
      {"a 1.preset", "a[[:space:]]1.*", true},
      {"a.1.preset", "a[[:graph:]]1.*", true},
      {"a 1.preset", "a[[:graph:]]1.*", false},
      {"a 1.preset", "a[[:print:]]1.*", true},
      {"a\0011.preset", "a[[:cntrl:]]1.*", true},
      {"A.preset", "[[:upper:]].preset", true},
      {"a.preset", "[[:upper:]].preset", false},
      {"A.preset", "[[:lower:]].preset", false},
      {"A.PRESET", "[[:upper:]].preset", true},
      {"5.preset", "[a[:digit:]-].preset", true},
      {"-.preset", "[[:digit:]-9].preset", true},
      {"\u00E9t\u00E9.preset", "[[:alpha:]]*", false},
      {"\u00E9t\u00E9.preset", "[![:alpha:]]t[![:alpha:]].preset", true},
      {"\u05E9\u05DC\u05D5\u05DD.preset", "[[:alnum:]]*", false},
      {"\u0130zmir.preset", "[[:upper:]]*", false},
      {"\u212A.preset", "[[:alpha:]].preset", false}, // the Kelvin sign folds to "k"
      {"\u212A.preset", "k.preset", true},
      {"a.preset", "[[:letter:]].preset", false},
      {"a.preset", "[a[:letter:]].preset", false},
      {"a.preset", "[![:letter:]].preset", false},
      {"d].preset", "[[:DIGIT:]].preset", true},
      {"1].preset", "[[:DIGIT:]].preset", false},
      {"d].preset", "[\\[:digit:]].preset", true}, // an escaped "[" starts no class
      {"1].preset", "[\\[:digit:]].preset", false},
  };
  Testing::ExpectFilterCasesInEveryLocale(cases);
}

// Over random ASCII names (letters, digits, punctuation, blanks, control
// characters) and patterns made from them, where brackets hold named classes
// (one or two, negated at times, beside characters and ranges, and names
// in capitals that are no class), a filter matches as the C library's shell
// matching with case folding does under the C locale.
TEST(FilterNamedClasses, FiltersOfNamedClassesMatchAsTheShellDoes) {
  const OrrinTest::CThreadCharacterLocale scope("C");
  std::mt19937 random(113);
  const std::vector<std::string> classes{"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                         "lower", "print", "punct", "space", "upper", "xdigit"};
  const std::string characters = "aAfFgGzZ09._-!~ \t\x01\x7F]:[";
  const auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
  const auto oneClass = [&] {
    std::string name = classes[random() % classes.size()];
    // At times in capitals: no class, but the characters "[", ":", ... of
    // the bracket.
    if (random() % 12 == 0)
      for (char& c : name)
        c = char(c - 'a' + 'A');
    return "[:" + name + ":]";
  };
  int matched = 0, unmatched = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string name(1 + random() % 8, ' ');
    for (char& c : name)
      c = pick(characters);
    std::string pattern;
    for (std::size_t k = 0; k < name.size(); ++k) {
      const char c = name[k];
      switch (random() % 8) {
      case 0: pattern += '?'; break;
      case 1: pattern += '*'; k += random() % 2; break;
      case 2: pattern += std::string(random() % 2 ? "[!" : "[") + oneClass() + "]"; break;
      case 3: pattern += "[" + oneClass() + oneClass() + "]"; break;
      case 4:
        pattern += std::string(random() % 3 ? "[" : "[^") + (random() % 2 ? "a-f" : "x") + oneClass() +
                   (random() % 2 ? "-" : "") + "]";
        break;
      default:
        // The name's character itself (a special one escaped).
        pattern +=
            std::string("*?[\\").find(c) != std::string::npos ? std::string("\\") + c : std::string(1, c);
        break;
      }
    }
    // Blanks around a pattern are left out: none here.
    if (pattern.front() == ' ' || pattern.back() == ' ')
      continue;
    const bool expected = fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    EXPECT_EQ(MatchesFilter(name, pattern), expected) << "\"" << name << "\" \"" << pattern << "\"";
    (expected ? matched : unmatched) += 1;
  }
  EXPECT_GT(matched, 900);
  EXPECT_GT(unmatched, 900);
}

} // namespace
} // namespace Orrin::Platform
