/*
 * Checks the tokenizer that walks the parts of a string between separators. Two helpers collect
 * the tokens of a whole walk, one from First with Next and one from Last with Previous, and a
 * table compares both directions. The other tests cover changing direction, the end state and a
 * null source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CharString.h"

using Orrin::Core::CCharString;
using Orrin::Core::CCharStringTokenizer;
using Tokens = std::vector<std::string>;

namespace {

Tokens Forwards(const char* text, char separator) {
  const CCharString source(text);
  CCharStringTokenizer tokens(&source, separator);
  Tokens result;
  for (tokens.First(); !tokens.IsEnd(); tokens.Next())
    result.emplace_back(tokens.GetString());
  // Past the last token the text is empty and not null, so it can be read without asking IsEnd
  // first.
  EXPECT_STREQ("", tokens.GetString());
  return result;
}

Tokens Backwards(const char* text, char separator) {
  const CCharString source(text);
  CCharStringTokenizer tokens(&source, separator);
  Tokens result;
  for (tokens.Last(); !tokens.IsEnd(); tokens.Previous())
    result.emplace_back(tokens.GetString());
  EXPECT_STREQ("", tokens.GetString());
  return result;
}

} // namespace

// A text with n separators has n + 1 tokens, empty ones included: "a,,b," has three commas and
// gives "a", "", "b" and "". The empty text is the exception and gives none.
TEST(Tokenizer, SplitsInBothDirections) {
  struct Case {
    const char* text;
    Tokens forwards;
    Tokens backwards;
  };
  const Case cases[] = {
      {"a,,b,", {"a", "", "b", ""}, {"", "b", "", "a"}},
      {"", {}, {}},
      {"a", {"a"}, {"a"}},
      {",", {"", ""}, {"", ""}},
      {",a", {"", "a"}, {"a", ""}},
      {"ab,cd,ef", {"ab", "cd", "ef"}, {"ef", "cd", "ab"}},
      {",,", {"", "", ""}, {"", "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.forwards, Forwards(c.text, ',')) << "'" << c.text << "'";
    EXPECT_EQ(c.backwards, Backwards(c.text, ',')) << "'" << c.text << "'";
  }
}

// A change of direction must neither repeat the current token nor skip one.
TEST(Tokenizer, TurningRoundYieldsTheNeighbour) {
  const CCharString source("a,b,c");
  CCharStringTokenizer tokens(&source, ',');
  tokens.First();
  tokens.Next();
  EXPECT_STREQ("b", tokens.GetString());
  tokens.Previous();
  EXPECT_STREQ("a", tokens.GetString());
  tokens.Next();
  EXPECT_STREQ("b", tokens.GetString());

  tokens.Last();
  EXPECT_STREQ("c", tokens.GetString());
  tokens.Previous();
  EXPECT_STREQ("b", tokens.GetString());
  tokens.Next();
  EXPECT_STREQ("c", tokens.GetString());
  tokens.Next();
  EXPECT_TRUE(tokens.IsEnd());
}

// Stepping back from the first token ends the walk; it does not stay on "a".
TEST(Tokenizer, TurningRoundOnTheFirstTokenEnds) {
  const CCharString source("a,b");
  CCharStringTokenizer tokens(&source, ',');
  tokens.First();
  tokens.Previous();
  EXPECT_TRUE(tokens.IsEnd());
  EXPECT_STREQ("", tokens.GetString());
}

TEST(Tokenizer, StaysAtTheEndUntilRestarted) {
  const CCharString source("a,b");
  CCharStringTokenizer tokens(&source, ',');
  tokens.First();
  tokens.SetEnd();
  EXPECT_TRUE(tokens.IsEnd());
  // Neither direction leads out of the end state; First does.
  tokens.Previous();
  tokens.Next();
  EXPECT_TRUE(tokens.IsEnd());
  EXPECT_STREQ("", tokens.GetString());

  tokens.First();
  EXPECT_FALSE(tokens.IsEnd());
  EXPECT_STREQ("a", tokens.GetString());
}

// A null source behaves like an empty text.
TEST(Tokenizer, NullSourceEndsAtOnce) {
  CCharStringTokenizer tokens(nullptr, ',');
  tokens.First();
  EXPECT_TRUE(tokens.IsEnd());
  tokens.Last();
  EXPECT_TRUE(tokens.IsEnd());
}
