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

// Text from outside shown in a message: what could drive a terminal, and
// what is no character, as \xHH; every character of any script as it is.
TEST(TextEncodingTest, ControlBytesAndInvalidBytesAreEscapedAndCharactersKept) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "skin.xml", "skin.xml"},
      {"ESC and BEL of a title sequence", "x\x1b]0;t\a.wav", "x\\x1b]0;t\\x07.wav"},
      {"CR, LF and NUL", "a\rb\nc" + std::string(1, '\0'), "a\\x0db\\x0ac\\x00"},
      {"tab stays", "a\tb", "a\tb"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 controls as UTF-8", "\xC2\x80\xC2\x9B[31m\xC2\x9F", "\\xc2\\x80\\xc2\\x9b[31m\\xc2\\x9f"},
      {"first character past C1", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
      {"Latin, kana, an emoji", "caf\xC3\xA9 \xE3\x82\xAB\xE3\x83\x8A \xF0\x9F\x8E\xB5",
       "caf\xC3\xA9 \xE3\x82\xAB\xE3\x83\x8A \xF0\x9F\x8E\xB5"},
      {"invalid bytes", "\xE9t\xE9 \xC3", "\\xe9t\\xe9 \\xc3"},
      {"overlong ESC", "\xC0\x9B", "\\xc0\\x9b"},
      {"backslash as it is", "a\\x1b", "a\\x1b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EscapeControlBytes(c.in), c.out) << c.name;
  // Text of several lines keeps its line feeds when asked, nothing else.
  EXPECT_EQ(EscapeControlBytes("a\nb\r\n\x1b", true), "a\nb\\x0d\n\\x1b");
}

} // namespace
} // namespace Orrin::Core
