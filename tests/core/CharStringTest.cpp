/*
 * Exercises a string class that owns a growable char buffer, along with its hash and equality
 * functors, its path operations and two number formatting functions. Many tests run a table of
 * cases, building a fresh string for each row so that no row depends on the one before. The buffer
 * tests follow two numbers: the count, which includes the terminating NUL, and the capacity. Those
 * on editing also pass a string its own text, which has to stay readable until it has been copied.
 * Tests share no state, but the locale tests change the thread's locale while their guard object
 * lives.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "core/CharString.h"
#include "core/NumberText.h"
#include "support/CommaLocale.h"

using Orrin::Core::CCharString;
using Orrin::CoreUtilities::CCharEquals;
using Orrin::CoreUtilities::CCharStringEquals;
using Orrin::CoreUtilities::CCharStringHash;

namespace {

// Count and capacity of a string's buffer, and whether the invariant holds.
void ExpectBuffer(const CCharString& s, int count, int capacity) {
  // The count includes the terminating NUL, so "hello" gives 6 and an empty text that is stored
  // gives 1. A count of 0 means no stored text, though a capacity may remain.
  EXPECT_EQ(count, s.GetCount());
  EXPECT_EQ(capacity, s.GetCapacity());
}

} // namespace

// --- Construction, emptiness and buffer ownership ---

TEST(CharString, EmptyStringsWithoutBuffer) {
  // Four ways to reach the state without a buffer: default construction, a null source, releasing
  // the buffer, and assigning null. GetString must still return a readable empty text in each.
  CCharString byDefault;
  CCharString fromNull(nullptr);
  CCharString emptied("pqr");
  emptied.Empty(true);
  CCharString assignedNull("pqr");
  assignedNull.Assign(nullptr, false);
  for (CCharString* s : {&byDefault, &fromNull, &emptied, &assignedNull}) {
    ExpectBuffer(*s, 0, 0);
    EXPECT_STREQ("", s->GetString());
    EXPECT_EQ(0, s->GetLength());
    // Detach has nothing to hand over and returns null, while Duplicate still returns an owned
    // empty text. Callers of Detach therefore have to expect null.
    EXPECT_EQ(nullptr, s->Detach());
    EXPECT_STREQ("", s->Duplicate().get());
  }
}

TEST(CharString, CopyOfEmptyStringHasABuffer) {
  const CCharString empty;
  CCharString copy(empty);
  // The copy stores the NUL, which makes the count 1, and its capacity is 4 although one byte
  // would do. Copying thus does not preserve the state without a buffer.
  ExpectBuffer(copy, 1, 4);
  EXPECT_EQ(0, copy.GetLength());

  CCharString assigned("pqr");
  // Assigning "" stores an empty text with count 1, whereas assigning null in the test above
  // leaves count 0 and no buffer.
  assigned = "";
  EXPECT_EQ(1, assigned.GetCount());
  EXPECT_EQ(0, assigned.GetLength());
  EXPECT_STREQ("", assigned.GetString());
}

TEST(CharString, EmptyWithoutReleaseKeepsTheBufferButShowsNoText) {
  CCharString s("pqr");
  // Only the count drops to 0. The capacity of 4, from "pqr" and its NUL, stays for reuse.
  s.Empty(false);
  ExpectBuffer(s, 0, 4);
  EXPECT_STREQ("", s.GetString());
  EXPECT_STREQ("", s.Duplicate().get());
  // The old bytes are still in the buffer: the detached text must not show them.
  std::unique_ptr<char[]> detached = s.Detach();
  ASSERT_NE(nullptr, detached);
  EXPECT_STREQ("", detached.get());
  ExpectBuffer(s, 0, 0);
}

TEST(CharString, AttachAndDetachHandOverTheBuffer) {
  CCharString s("old");
  // The array has to come from new[], because Detach hands it back in a unique_ptr<char[]>, which
  // frees it with delete[].
  char* text = new char[6];
  std::strcpy(text, "hello");
  s.Attach(text);
  // Attach measures the text: 5 characters and the NUL give 6. The capacity is set to the same
  // number, without rounding up to 8.
  ExpectBuffer(s, 6, 6);
  // Equal addresses prove that the buffer was adopted and not copied.
  EXPECT_EQ(text, s.GetString());

  std::unique_ptr<char[]> detached = s.Detach();
  EXPECT_EQ(text, detached.get());
  ExpectBuffer(s, 0, 0);

  s.Attach(new char[1]{'\0'});
  ExpectBuffer(s, 1, 1);
  s.Empty(true); // 0 >= (1 * 2) / 3: a capacity of 1 is kept
  ExpectBuffer(s, 0, 1);
  // Attaching null drops even the one-byte buffer that Empty(true) kept.
  s.Attach(nullptr);
  ExpectBuffer(s, 0, 0);
}

TEST(CharString, MoveHandsTheBufferOver) {
  CCharString source("moved text");
  // The address is taken before the move, so that the check below can tell a handover from a copy.
  const char* buffer = source.GetString();
  CCharString target(std::move(source));
  EXPECT_EQ(buffer, target.GetString());
  ExpectBuffer(source, 0, 0);

  CCharString other("x");
  // The target of a move assignment already owns a text, which the incoming buffer replaces. The
  // source is left without a buffer, as after move construction.
  other = std::move(target);
  EXPECT_STREQ("moved text", other.GetString());
  ExpectBuffer(target, 0, 0);
}

// --- Assignment ---

TEST(CharString, AssignSubStringClipsToTheSource) {
  struct Case {
    int start, end;
    const char* expected;
  };
  const CCharString source("pqrstu");
  // The end index is inclusive: 0..0 gives "p". Both ends are clipped to the source, so 2..100
  // gives "rstu" and -2..1 gives "pq". An end before the start, or a start at the length, gives an
  // empty text.
  for (const Case& c : {Case{2, 100, "rstu"}, Case{4, 3, ""}, Case{6, 10, ""}, Case{0, 0, "p"},
                        Case{5, 5, "u"}, Case{-2, 1, "pq"}}) {
    CCharString s("old");
    s.AssignSubString(source, c.start, c.end);
    EXPECT_STREQ(c.expected, s.GetString()) << c.start << ".." << c.end;
    EXPECT_EQ(static_cast<int>(std::strlen(c.expected)), s.GetLength());
  }
}

TEST(CharString, AssignLeftClipsToTheSource) {
  struct Case {
    int n;
    const char* expected;
  };
  const CCharString source("pqr");
  // Here the number is a count of characters, not an inclusive index: 2 gives "pq". Counts beyond
  // the length take the whole text, and 0 or less gives an empty one.
  for (const Case& c : {Case{10, "pqr"}, Case{3, "pqr"}, Case{2, "pq"}, Case{0, ""}, Case{-1, ""}}) {
    CCharString s("old");
    s.AssignLeft(c.n, source);
    EXPECT_STREQ(c.expected, s.GetString()) << c.n;
  }
}

TEST(CharString, AssigningFromItsOwnTextWorks) {
  CCharString s("pqrstu");
  // The source lies inside the buffer being overwritten, so it must not be freed or clobbered
  // before it is copied. The steps build on each other: "pqrstu" becomes "rstu", then "st" from
  // the inclusive range 1..2, then "s".
  s.Assign(s.GetString() + 2);
  EXPECT_STREQ("rstu", s.GetString());
  s = s;
  EXPECT_STREQ("rstu", s.GetString());
  s.AssignSubString(s, 1, 2);
  EXPECT_STREQ("st", s.GetString());
  s.AssignLeft(1, s);
  EXPECT_STREQ("s", s.GetString());
}

// --- Appending and editing ---

TEST(CharString, AppendCases) {
  CCharString s;
  // Appending null or "" to a string without a buffer does not allocate one.
  s.Append(nullptr);
  s.Append("");
  ExpectBuffer(s, 0, 0);
  s.Append(CCharString()); // an empty string object still gives a buffer
  ExpectBuffer(s, 1, 4);
  s.Append("pq");
  s.Append(CCharString("r"));
  // With an explicit length the source is not read up to a NUL: only "st" is taken from "stuvw".
  s.Append("stuvw", 2, true); // not NUL-terminated after two bytes
  EXPECT_STREQ("pqrst", s.GetString());
}

TEST(CharString, AppendingGrowsTheBufferExponentially) {
  CCharString s;
  std::string expected;
  int capacities[13] = {};
  for (int i = 0; i < 13; ++i) {
    s.Append("x");
    expected += 'x';
    capacities[i] = s.GetCapacity();
  }
  EXPECT_EQ(expected, s.GetString());
  // Counts 2..14: the capacity steps 4, 8, 12, 20 are reached at counts 1, 5, 9, 13.
  const int expectedCapacities[13] = {4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 20, 20};
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(expectedCapacities[i], capacities[i]) << "count " << i + 2;
}

TEST(CharString, AppendingItselfWorks) {
  CCharString s("abc");
  // The result needs 7 bytes, more than the 4 that "abc" occupies, so the buffer has to grow while
  // the source still points into the old one.
  s.Append(s);
  EXPECT_STREQ("abcabc", s.GetString());
  // Offset 4 of "abcabc" is "bc", a source that ends at the very NUL the append overwrites. A copy
  // running until it meets a NUL would lose its end.
  s.Append(s.GetString() + 4);
  EXPECT_STREQ("abcabcbc", s.GetString());
  s.Append(s.GetString(), 2, true);
  EXPECT_STREQ("abcabcbcab", s.GetString());
}

TEST(CharString, InsertCases) {
  struct Case {
    const char* text;
    int index;
    const char* expected;
  };
  // An index equal to the length appends. An index outside 0..length, or a null text, leaves the
  // string unchanged.
  for (const Case& c : {Case{"X", 3, "pqrX"}, Case{"X", 0, "Xpqr"}, Case{"XY", 1, "pXYqr"},
                        Case{"X", 4, "pqr"}, Case{"X", -1, "pqr"}, Case{nullptr, 1, "pqr"}}) {
    CCharString s("pqr");
    s.Insert(c.text, c.index);
    EXPECT_STREQ(c.expected, s.GetString()) << (c.text ? c.text : "null") << " at " << c.index;
  }
  CCharString self("ab");
  // The source spans the insertion point, so moving the tail aside changes it. The right result is
  // "a" + "ab" + "b", made from the text as it was before the move.
  self.Insert(self.GetString(), 1);
  EXPECT_STREQ("aabb", self.GetString());
}

TEST(CharString, TruncateCases) {
  struct Case {
    int length;
    const char* expected;
  };
  // A negative length counts as 0, and a length beyond the text neither pads nor cuts it.
  for (const Case& c : {Case{-5, ""}, Case{0, ""}, Case{2, "pq"}, Case{3, "pqr"}, Case{5, "pqr"}}) {
    CCharString s("pqr");
    s.Truncate(c.length, true);
    EXPECT_STREQ(c.expected, s.GetString()) << c.length;
  }
}

TEST(CharString, ReplaceCases) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* expected;
    int occurrences;
  };
  // Matches are taken from left to right without overlap: "aaa" holds one "aa", and the remaining
  // "a" stays. A null replacement deletes the matches, while a null or empty pattern matches
  // nothing and returns 0.
  for (const Case& c : {Case{"aaa", "aa", "b", "ba", 1}, Case{"a.b.c", ".", "::", "a::b::c", 2},
                        Case{"abc", "z", "y", "abc", 0}, Case{"abc", "", "y", "abc", 0},
                        Case{"abc", nullptr, "y", "abc", 0}, Case{"abcb", "b", nullptr, "ac", 2}}) {
    CCharString s(c.text);
    EXPECT_EQ(c.occurrences, s.Replace(c.pattern, c.replacement)) << c.text;
    EXPECT_STREQ(c.expected, s.GetString()) << c.text;
  }
  CCharString exact("a.b.c");
  // Two dots each grow by one character, so 5 characters become 7, and the NUL makes 8.
  exact.Replace(".", "::");
  ExpectBuffer(exact, 8, 8);

  CCharString gone("x");
  // When nothing is left the buffer is released and the count is 0, unlike after assigning "",
  // where the count is 1.
  EXPECT_EQ(1, gone.Replace("x", ""));
  ExpectBuffer(gone, 0, 0);
}

// A text that would be longer than the int range can count is refused as an
// allocation that fails (std::bad_alloc), before anything is copied: the
// string keeps its text, and no length wraps round to a small buffer.
TEST(CharString, TextsLongerThanTheIntRangeFailAndKeepTheText) {
  constexpr int kTop = std::numeric_limits<int>::max();
  // With the replacement's length, the new length is 2^32 + 704 characters,
  // which 32-bit arithmetic would wrap round to 704.
  const std::string replacement(4'294'968, 'r');
  const std::string as(1000, 'a');
  struct Case {
    const char* what;
    std::string text;
    std::function<void(CCharString&)> request;
  };
  // The append case claims a length far beyond the literal "xyz", so the size must be refused
  // before the source is read. Reserve fails at the top of the range because it adds one byte for
  // the NUL.
  const Case cases[] = {
      {"Append", "abc", [](CCharString& s) { s.Append("xyz", kTop, true); }},
      {"Reserve", "abc", [](CCharString& s) { s.Reserve(kTop, true); }},
      {"Replace", as, [&](CCharString& s) { s.Replace("a", replacement.c_str()); }},
  };
  for (const Case& c : cases) {
    CCharString s(c.text.c_str());
    EXPECT_THROW(c.request(s), std::bad_alloc) << c.what;
    // The exception must leave the old text whole, so a new buffer has to be obtained before the
    // old one is given up.
    EXPECT_EQ(c.text, s.GetString()) << c.what;
  }
}

TEST(CharString, ToLowerChangesOnlyAsciiLetters) {
  // The last two bytes are one non-ASCII letter in UTF-8. Changing either byte alone could turn it
  // into another character or break the encoding.
  CCharString s("AbC-Z09\xc3\x84");
  s.ToLower();
  EXPECT_STREQ("abc-z09\xc3\x84", s.GetString());
}

TEST(CharString, ReserveKeepsTheText) {
  CCharString s("pqr");
  s.Reserve(50, true);
  EXPECT_STREQ("pqr", s.GetString());
  EXPECT_EQ(4, s.GetCount());
  // Reserve counts characters without the NUL, so 50 needs at least 51 bytes. The count stays 4,
  // because reserving does not change the text.
  EXPECT_GE(s.GetCapacity(), 51);

  CCharString empty;
  // Reserving on an empty string also stores a NUL, which raises the count from 0 to 1.
  empty.Reserve(10, true);
  EXPECT_EQ(1, empty.GetCount());
  EXPECT_GE(empty.GetCapacity(), 11);
  EXPECT_STREQ("", empty.GetString());

  // Reserving less than the text never cuts it.
  CCharString longer("pqrstuvwxyz");
  longer.Reserve(1, true);
  EXPECT_STREQ("pqrstuvwxyz", longer.GetString());
}

TEST(CharString, FormatWritesIntoAReservedBuffer) {
  CCharString s("x");
  s.Reserve(50, true);
  const char* buffer = s.GetString();
  s.Format("line %d: ", 12);
  EXPECT_STREQ("line 12: ", s.GetString());
  EXPECT_EQ(buffer, s.GetString());
  EXPECT_EQ(10, s.GetCount());
}

TEST(CharString, FormatGrowsATooSmallBuffer) {
  CCharString s("ab");
  // The result has 20 + 300 characters, far more than "ab" left room for, so Format has to find
  // the needed size and then write the text in full.
  const std::string longText(300, 'z');
  s.Format("Fatal error line %d: %s", 7, longText.c_str());
  EXPECT_EQ("Fatal error line 7: " + longText, s.GetString());
  EXPECT_EQ(s.GetLength() + 1, s.GetCount());

  // The arguments may be the string's own text when it must grow.
  s = "abc";
  s.Format("%s-%s", s.GetString(), s.GetString());
  EXPECT_STREQ("abc-abc", s.GetString());

  CCharString empty;
  empty.Format("%s", "");
  EXPECT_STREQ("", empty.GetString());
}

// --- Reading ---

TEST(CharString, GetStringAt) {
  // The index of the terminator, 3 here, is valid and gives "". One past it or a negative index
  // gives null, which callers must tell apart from an empty text. Index 0 works even without a
  // buffer.
  const CCharString s("abc");
  EXPECT_STREQ("bc", s.GetStringAt(1));
  EXPECT_STREQ("", s.GetStringAt(3));
  EXPECT_EQ(nullptr, s.GetStringAt(4));
  EXPECT_EQ(nullptr, s.GetStringAt(-1));
  EXPECT_STREQ("", CCharString().GetStringAt(0));
}

TEST(CharString, FindCharCases) {
  struct Case {
    int start;
    char c;
    int forward;
    int backward;
  };
  // A forward search can find the terminator, at index 6. A start past the end finds nothing
  // forwards, while a backward search then begins at the end. A start of -1 means the beginning
  // for the forward search but the end for the backward one.
  const CCharString s("abcabc");
  for (const Case& c : {Case{0, 'b', 1, -1}, Case{2, 'b', 4, 1}, Case{0, '\0', 6, -1}, Case{7, 'a', -1, 3},
                        Case{-1, 'a', 0, 3}, Case{100, 'c', -1, 5}, Case{3, 'x', -1, -1}}) {
    EXPECT_EQ(c.forward, s.FindChar(c.start, c.c)) << c.start << " " << c.c;
    EXPECT_EQ(c.backward, s.ReverseFindChar(c.start, c.c)) << c.start << " " << c.c;
  }
}

TEST(CharString, FindCases) {
  struct Case {
    const char* text;
    int start;
    const char* pattern;
    int expected;
  };
  // An empty pattern is found at the start of "pqr" but not in an empty text. Results count from
  // the beginning of the text, not from the start index: "bc" searched from 2 is found at 4.
  for (const Case& c :
       {Case{"pqr", 3, "x", -1}, Case{"pqr", 0, "", 0}, Case{"", 0, "", -1}, Case{"abcabc", 1, "bc", 1},
        Case{"abcabc", 2, "bc", 4}, Case{"abcabc", 5, "bc", -1}, Case{"abc", 0, nullptr, -1}}) {
    EXPECT_EQ(c.expected, CCharString(c.text).Find(c.start, c.pattern)) << c.text << " from " << c.start;
  }
}

TEST(CharString, CountOccurrencesCases) {
  // Matches do not overlap: "aaaa" holds two, at 0 and 2, not three.
  EXPECT_EQ(2, CCharString("aaaa").CountOccurrences("aa"));
  EXPECT_EQ(1, CCharString("aaa").CountOccurrences("aa"));
  EXPECT_EQ(0, CCharString("abc").CountOccurrences(""));
  EXPECT_EQ(0, CCharString("abc").CountOccurrences(nullptr));
  EXPECT_EQ(0, CCharString().CountOccurrences("a"));
}

TEST(CharString, ToDoubleCases) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // Leading blanks are skipped and parsing stops at the first character that does not fit, so
  // "0.25abc" is a success. The comma in "1,5" ends the number at 1.
  for (const Case& c :
       {Case{"12.5", true, 12.5}, Case{"  -3e2", true, -300.0}, Case{"0.25abc", true, 0.25},
        Case{"abc", false, 7.0}, Case{"", false, 7.0}, Case{"-", false, 7.0}, Case{"1,5", true, 1.0}}) {
    // The 7.0 is a marker: a failed conversion must leave the caller's value untouched.
    double value = 7.0;
    EXPECT_EQ(c.ok, CCharString(c.text).ToDouble(value)) << c.text;
    EXPECT_DOUBLE_EQ(c.value, value) << c.text;
  }
}

TEST(CharString, ToDoubleIgnoresTheThreadLocale) {
  double value = 0.0;
  bool ok = false;
  {
    // The guard lives only in this block, so the checks after it run in the usual locale. A
    // conversion that followed the comma locale would stop at the point and yield 1.
    const OrrinTest::CThreadCommaLocale comma;
    if (!comma.IsActive())
      GTEST_SKIP() << "no locale with a decimal comma installed";
    ok = CCharString("1.5").ToDouble(value);
  }
  EXPECT_TRUE(ok);
  EXPECT_DOUBLE_EQ(1.5, value);
}

// Numbers become text in the classic notation under a decimal-comma locale,
// and the thread's own locale is what it was afterwards.
TEST(CharString, FormatWritesNumbersAlikeInEveryLocale) {
  const OrrinTest::CThreadCommaLocale comma;
  if (!comma.IsActive())
    GTEST_SKIP() << "no locale with a decimal comma installed";
  CCharString s;
  // -2.25 is exact in binary, so it is a true tie and rounds to the even digit, giving -2.2.
  s.Format("%.2f %g %.1e %+.1f%%", 1.5, 0.25, 1500.0, -2.25);
  EXPECT_STREQ(s.GetString(), "1.50 0.25 1.5e+03 -2.2%");
  char text[32];
  // The return value counts the characters without the NUL, as snprintf does.
  EXPECT_EQ(Orrin::Core::FormatClassic(text, sizeof text, "%.1f MiB", 12.5), 8);
  EXPECT_STREQ(text, "12.5 MiB");
  // Plain snprintf must still write a comma here, which proves that the calls above put the
  // thread's locale back.
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_STREQ(text, "1,5");
}

// The shortest text that reads back as the same float.
TEST(CharString, ShortestNumberTextsReadBackAsTheirFloats) {
  // The digits have to be chosen for float precision: 0.1f widened to double is about
  // 0.10000000149, and printing that in full would miss "0.1".
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.1f, "0.1"}, {0.3f, "0.3"}, {-120.0f, "-120"}, {22050.0f, "22050"}, {1e-7f, "1e-07"},
               {3.4028235e38f, "3.4028235e+38"}, {0.0f, "0"}};
  for (const auto& c : cases)
    EXPECT_EQ(Orrin::Core::FormatShortestNumber(c.value), c.text) << c.text;
}

TEST(CharString, ComparisonIsByUnsignedBytes) {
  // Null, "" and a string without a buffer all compare equal.
  EXPECT_TRUE(CCharString() == nullptr);
  EXPECT_TRUE(CCharString() == "");
  EXPECT_TRUE(CCharString("") == CCharString());
  EXPECT_TRUE(CCharString("ab") == "ab");
  EXPECT_TRUE(CCharString("ab") != "abc");
  EXPECT_TRUE(CCharString("ab") != CCharString("a"));
  EXPECT_TRUE(CCharString("a") < CCharString("b"));
  EXPECT_TRUE(CCharString("a") < CCharString("ab"));
  // As unsigned bytes 'z' is 122 and \x80 is 128. Signed chars would make the latter -128 and
  // reverse the order.
  EXPECT_TRUE(CCharString("z") < CCharString("\x80"));
  EXPECT_FALSE(CCharString("b") < CCharString("b"));
}

// --- Hash functors ---

TEST(CharStringHash, ValuesTakeCharactersAsSignedBytes) {
  struct Case {
    const char* text;
    std::uint32_t hash;
  };
  const CCharStringHash hash;
  // Each step multiplies the hash by 5 and adds the character: "ab" gives 97 * 5 + 98 = 583.
  // Characters count as signed here, unlike in comparisons, so \xff adds -1 and wraps to
  // 0xFFFFFFFF. The last literal is split because "a" is a hex digit and would otherwise extend
  // the escape.
  for (const Case& c : {Case{"", 0u}, Case{"ab", 583u}, Case{"\xff", 0xFFFFFFFFu},
                        Case{"\x80"
                             "a",
                             static_cast<std::uint32_t>(-128 * 5 + 97)}}) {
    EXPECT_EQ(c.hash, hash(CCharString(c.text))) << c.text;
    EXPECT_EQ(c.hash, hash(c.text)) << c.text;
  }
  // A string without a buffer equals "", so it must have the same hash for the two to work as one
  // map key.
  EXPECT_EQ(0u, hash(CCharString()));
}

TEST(CharStringHash, KeysAnUnorderedMap) {
  std::unordered_map<CCharString, int, CCharStringHash, CCharStringEquals> map;
  map[CCharString("one")] = 1;
  map[CCharString("two")] = 2;
  // This is a different object with the same text, so it overwrites the first value and the size
  // stays 2.
  map[CCharString("one")] = 11;
  EXPECT_EQ(2u, map.size());
  EXPECT_EQ(11, map.at(CCharString("one")));

  std::unordered_map<const char*, int, CCharStringHash, CCharEquals> byPointer;
  // The std::string holds its own copy at another address than the literal, so the lookup succeeds
  // only if hash and equality read the text and not the pointer.
  const std::string key = "key";
  byPointer["key"] = 5;
  EXPECT_EQ(5, byPointer.at(key.c_str()));
  EXPECT_TRUE(CCharEquals()(nullptr, ""));
  EXPECT_FALSE(CCharEquals()("a", "b"));
}

// --- Paths ---

TEST(CharStringPath, IsAbsolutePath) {
  struct Case {
    const char* path;
    bool absolute;
  };
  for (const Case& c : {Case{"/a", true}, Case{"//server/share", true}, Case{"/", true}, Case{"", false},
                        Case{"a/b", false}, Case{"./a", false}}) {
    EXPECT_EQ(c.absolute, CCharString(c.path).IsAbsolutePath()) << c.path;
  }
}

TEST(CharStringPath, NormalizePath) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Backslashes become slashes and runs of slashes shrink to one, except at the start, where two
  // are kept: "///a" becomes "//a". A trailing slash stays, and "." and ".." are not resolved.
  for (const Case& c :
       {Case{"dir//sub\\file.txt", "dir/sub/file.txt"}, Case{"\\\\server\\\\share", "//server/share"},
        Case{"/a//b/", "/a/b/"}, Case{"///a", "//a"}, Case{"file", "file"}, Case{"", ""}, Case{"/", "/"},
        Case{"a\\", "a/"}, Case{"a/./../b", "a/./../b"}}) {
    CCharString s(c.path);
    s.NormalizePath();
    EXPECT_STREQ(c.expected, s.GetString()) << c.path;
  }
}

TEST(CharStringPath, AppendPathComponent) {
  struct Case {
    const char* path;
    const char* component;
    const char* expected;
  };
  // A slash is added only if the path is not empty and does not already end in one. A null
  // component still adds it, so "/x" becomes "/x/".
  for (const Case& c :
       {Case{"", "a", "a"}, Case{"/x", "a", "/x/a"}, Case{"/x/", "a", "/x/a"}, Case{"/x", nullptr, "/x/"}}) {
    CCharString s(c.path);
    s.AppendPathComponent(c.component);
    EXPECT_STREQ(c.expected, s.GetString()) << c.path;
  }
}

TEST(CharStringPath, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
    const char* title;
  };
  // The directory keeps its final slash, and the extension starts at the last dot of the file
  // name, so the dot in "/dir.old/" does not count. Directory, title and extension joined give the
  // path again. For ".skin" the whole name is extension and the title is empty.
  for (const Case& c : {Case{"/dir/file.tar.gz", "/dir/", "file.tar.gz", ".gz", "file.tar"},
                        Case{"/dir.old/file", "/dir.old/", "file", "", "file"},
                        Case{"file", "", "file", "", "file"}, Case{"/dir/", "/dir/", "", "", ""},
                        Case{"/dir/.skin", "/dir/", ".skin", ".skin", ""}, Case{"", "", "", "", ""}}) {
    const CCharString s(c.path);
    EXPECT_STREQ(c.directory, s.GetDirectory().get()) << c.path;
    EXPECT_STREQ(c.name, s.GetFileName().get()) << c.path;
    EXPECT_STREQ(c.extension, s.GetExtension().get()) << c.path;
    EXPECT_STREQ(c.title, s.GetFileTitle().get()) << c.path;
  }
}

TEST(CharStringPath, InsertBeforeExtension) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // The text goes before the last dot of the file name. If the only dot is in a directory, as in
  // "/a.b/skin", it goes at the end.
  for (const Case& c : {Case{"/a/skin.xml", "/a/skin_2.xml"}, Case{"/a/skin.v1.xml", "/a/skin.v1_2.xml"},
                        Case{"/a.b/skin", "/a.b/skin_2"}, Case{"skin", "skin_2"}}) {
    CCharString s(c.path);
    s.InsertBeforeExtension("_2");
    EXPECT_STREQ(c.expected, s.GetString()) << c.path;
  }
}

TEST(CharStringPath, MakeRelativePath) {
  struct Case {
    const char* path;
    const char* base;
    bool relative;
    const char* expected;
  };
  // The base must match whole components and letter case, so "/database/x" is not below "/data",
  // and a path equal to its base is refused too. Failure can still change the text, because the
  // path is normalized anyway: "//a//b" becomes "//a/b".
  for (const Case& c :
       {Case{"/data/Skins/x.xml", "/data", true, "Skins/x.xml"},
        Case{"/data//Skins\\x.xml", "/data/", true, "Skins/x.xml"},
        Case{"/Data/x", "/data", false, "/Data/x"}, Case{"/database/x", "/data", false, "/database/x"},
        Case{"/data", "/data", false, "/data"}, Case{"//a//b", "/a", false, "//a/b"},
        Case{"/data/x", nullptr, false, "/data/x"}}) {
    CCharString s(c.path);
    EXPECT_EQ(c.relative, s.MakeRelativePath(c.base)) << c.path;
    EXPECT_STREQ(c.expected, s.GetString()) << c.path;
  }
}

TEST(CharStringPath, MakeAbsolutePath) {
  struct Case {
    const char* path;
    const char* base;
    bool changed;
    const char* expected;
  };
  // The joined path is normalized, so the double slash of "/data//" disappears. With a null base a
  // relative path returns true although its text stays "a", so true does not prove that the path
  // is now absolute.
  for (const Case& c : {Case{"skins/a.xml", "/data//", true, "/data/skins/a.xml"},
                        Case{"a.xml", "/data", true, "/data/a.xml"}, Case{"/abs", "/data", false, "/abs"},
                        Case{"a", nullptr, true, "a"}}) {
    CCharString s(c.path);
    EXPECT_EQ(c.changed, s.MakeAbsolutePath(c.base)) << c.path;
    EXPECT_STREQ(c.expected, s.GetString()) << c.path;
  }
}
