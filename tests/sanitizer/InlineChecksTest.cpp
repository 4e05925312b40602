// The sanitizer build checks every inline function of the framework in every
// program, whichever object's copy the linker keeps: a wrong call that a
// library makes into a function of a header this test compiles too (and
// whose copy therefore runs) is reported and stops the program: a downcast to
// the wrong class, a null pointer, a misaligned load and a read past a string
// literal.

#include "sanitizer/library/InlineChecks.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace OrrinTest::InlineChecks;

// The program's own calls, sound ones, so that its objects carry a copy of
// each function.
TEST(InlineChecks, SoundCallsPass) {
  CSquare square;
  alignas(int) unsigned char bytes[sizeof(int)];
  const int value = 1234;
  std::memcpy(bytes, &value, sizeof value);
  EXPECT_EQ(SquareEdge(square), 1);
  EXPECT_EQ(Sides(&square), 4);
  EXPECT_EQ(ReadInt(bytes), 1234);
  EXPECT_EQ(SquareLetter(0), 's');
  EXPECT_EQ(SquareLetter(6), '\0');
  EXPECT_EQ(LibrarySquareLetter(6), '\0');
  EXPECT_EQ(LibrarySquareEdge(square) + LibrarySides(&square) + LibraryReadInt(bytes), 1 + 4 + 1234);
}

struct WrongCall {
  const char* name;
  std::function<int()> call;
  const char* report;
};

TEST(InlineChecksDeathTest, WrongCallsThroughALibraryAreReported) {
  CCircle circle;
  alignas(int) unsigned char bytes[2 * sizeof(int)] = {};
  const WrongCall cases[] = {
      {"downcast", [&] { return LibrarySquareEdge(circle); },
       "runtime error: .* does not point to an object of type .*CSquare"},
      {"null", [] { return LibrarySides(nullptr); }, "runtime error: member access within null pointer"},
      {"alignment", [&] { return LibraryReadInt(bytes + 1); }, "runtime error: load of misaligned address"},
      // Past the string literal of the copy that runs: the one in this
      // program's objects. Optimised, the copy checks the literal's size
      // (UndefinedBehaviorSanitizer's object-size check) before the read
      // reaches the literal's redzone.
      {"global redzone", [] { return int{LibrarySquareLetter(7)}; },
       "AddressSanitizer: global-buffer-overflow|runtime error: load of address .* with insufficient space for an "
       "object of type 'const char'"},
  };
  for (const WrongCall& wrong : cases) {
    SCOPED_TRACE(wrong.name);
    EXPECT_DEATH(wrong.call(), wrong.report);
  }
}

} // namespace
