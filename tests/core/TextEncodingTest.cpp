// Text from outside (files, other programs) turned into the framework's UTF-8:
// invalid sequences replaced, and UTF-8 given out as Latin-1.

#include <gtest/gtest.h>

#include <string>

#include "core/TextEncoding.h"

namespace Orrin::Core {
namespace {

struct SCase {
  const char* name;
  std::string in;
  std::string replaced; // ReplaceInvalidUtf8
  std::string latin1;   // Utf8ToLatin1
};

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(TextEncodingTest, InvalidSequencesAreReplacedAndLatin1KeepsWhatItCanShow) {
  const SCase cases[] = {
      {"ascii", "plain text\n", "plain text\n", "plain text\n"},
      {"latin", "caf\xC3\xA9 \xC3\xBF", "caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},
      {"beyond latin", "\xE2\x82\xAC 5 \xF0\x9F\x8E\xB5", "\xE2\x82\xAC 5 \xF0\x9F\x8E\xB5", "? 5 ?"},
      {"stray continuation", "a\x80" "b", "a" + kReplacement + "b", "a?b"},
      {"truncated at the end", "ab\xE2\x82", "ab" + kReplacement + kReplacement, "ab??"},
      {"overlong slash", "\xC0\xAF", kReplacement + kReplacement, "??"},
      {"surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement, "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement, "????"},
      {"Latin-1 bytes", "\xE9t\xE9", kReplacement + "t" + kReplacement, "?t?"},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(ReplaceInvalidUtf8(c.in), c.replaced) << c.name;
    EXPECT_TRUE(IsValidUtf8(ReplaceInvalidUtf8(c.in))) << c.name;
    EXPECT_EQ(IsValidUtf8(c.in), c.replaced == c.in) << c.name;
    EXPECT_EQ(Utf8ToLatin1(c.in), c.latin1) << c.name;
  }
  EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC", '_'), "_");
}

} // namespace
} // namespace Orrin::Core
