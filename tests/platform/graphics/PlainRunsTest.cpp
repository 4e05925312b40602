// Runs of simple characters laid out without HarfBuzz where no lookup of the
// font can change their glyphs (platform/graphics/detail/ShapingPlan.h): the
// glyphs and places of random lines of every script and direction against
// the same lines with every run shaped by HarfBuzz, in DejaVu and in fonts
// made with lookups at simple glyphs (contexts, ligatures, kerning, glyph
// classes, malformed tables); and the work a font's lookups may do at a
// glyph, read from its tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "LayoutTestFont.h"
#include "TinyFont.h"
#include "platform/TextCase.h"
#include "platform/graphics/detail/ShapingPlan.h"
#include "platform/graphics/detail/TextLayout.h"

namespace {

using namespace Orrin::Platform::Detail;
using OrrinTest::CLayoutTestFont;
using OrrinTest::STinyGlyph;

constexpr const char* kDejaVuSerifFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// ---- Tables written for a test ----

// A table of fixed fields, then the tables its offsets (16 or 32 bits, from
// its start) point to, in the order they were given.
class CTableBytes {
public:
  CTableBytes& U16(unsigned value) {
    m_fields.push_back(std::uint8_t(value >> 8));
    m_fields.push_back(std::uint8_t(value));
    return *this;
  }
  CTableBytes& Tag(const char* tag) {
    m_fields.insert(m_fields.end(), tag, tag + 4);
    return *this;
  }
  CTableBytes& Offset(std::vector<std::uint8_t> table, bool wide = false) {
    m_offsets.push_back({m_fields.size(), wide, std::move(table)});
    for (int i = 0; i < (wide ? 4 : 2); ++i)
      m_fields.push_back(0);
    return *this;
  }
  // An offset to nothing.
  CTableBytes& Null() { return U16(0); }
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> bytes = m_fields;
    for (const SOffset& offset : m_offsets) {
      const std::size_t at = bytes.size();
      for (int i = offset.wide ? 3 : 1, k = 0; i >= 0; --i, ++k)
        bytes[offset.field + std::size_t(k)] = std::uint8_t(at >> (8 * i));
      bytes.insert(bytes.end(), offset.table.begin(), offset.table.end());
    }
    return bytes;
  }

private:
  struct SOffset {
    std::size_t field;
    bool wide;
    std::vector<std::uint8_t> table;
  };
  std::vector<std::uint8_t> m_fields;
  std::vector<SOffset> m_offsets;
};

using CGlyphs = std::vector<unsigned>;

std::vector<std::uint8_t> Coverage(CGlyphs glyphs) {
  std::sort(glyphs.begin(), glyphs.end());
  CTableBytes table;
  table.U16(1).U16(unsigned(glyphs.size()));
  for (const unsigned glyph : glyphs)
    table.U16(glyph);
  return table.Bytes();
}

// A class definition (format 2: a range for each glyph given).
std::vector<std::uint8_t> ClassDefinition(const std::map<unsigned, unsigned>& classes) {
  CTableBytes table;
  table.U16(2).U16(unsigned(classes.size()));
  for (const auto& [glyph, value] : classes)
    table.U16(glyph).U16(glyph).U16(value);
  return table.Bytes();
}

// A lookup: its type and subtables.
struct SLookup {
  unsigned type;
  std::vector<std::vector<std::uint8_t>> subtables;
};

// A feature and the lookups it applies (by index).
struct SFeature {
  const char* tag;
  std::vector<unsigned> lookups;
};

// A GSUB or GPOS table of one script ('DFLT', which HarfBuzz takes for any)
// whose default language system has the features given.
std::vector<std::uint8_t> LayoutTable(const std::vector<SFeature>& features, const std::vector<SLookup>& lookups) {
  CTableBytes languages;
  languages.Null().U16(0xFFFF).U16(unsigned(features.size()));
  for (std::size_t i = 0; i < features.size(); ++i)
    languages.U16(unsigned(i));
  CTableBytes script;
  script.Offset(languages.Bytes()).U16(0);
  CTableBytes scripts;
  scripts.U16(1).Tag("DFLT").Offset(script.Bytes());
  CTableBytes featureList;
  featureList.U16(unsigned(features.size()));
  for (const SFeature& feature : features) {
    CTableBytes table;
    table.Null().U16(unsigned(feature.lookups.size()));
    for (const unsigned lookup : feature.lookups)
      table.U16(lookup);
    featureList.Tag(feature.tag).Offset(table.Bytes());
  }
  CTableBytes lookupList;
  lookupList.U16(unsigned(lookups.size()));
  for (const SLookup& lookup : lookups) {
    CTableBytes table;
    table.U16(lookup.type).U16(0).U16(unsigned(lookup.subtables.size()));
    for (const auto& subtable : lookup.subtables)
      table.Offset(subtable);
    lookupList.Offset(table.Bytes());
  }
  CTableBytes header;
  header.U16(1).U16(0).Offset(scripts.Bytes()).Offset(featureList.Bytes()).Offset(lookupList.Bytes());
  return header.Bytes();
}

std::vector<std::uint8_t> SingleSubstitution(const std::map<unsigned, unsigned>& substitutes) {
  CGlyphs from;
  for (const auto& [glyph, to] : substitutes)
    from.push_back(glyph);
  CTableBytes table;
  table.U16(2).Offset(Coverage(from)).U16(unsigned(substitutes.size()));
  for (const auto& [glyph, to] : substitutes)
    table.U16(to);
  return table.Bytes();
}

// Ligatures of one first glyph: each its other components and its glyph.
std::vector<std::uint8_t> Ligatures(unsigned first, const std::vector<std::pair<CGlyphs, unsigned>>& ligatures) {
  CTableBytes set;
  set.U16(unsigned(ligatures.size()));
  for (const auto& [components, glyph] : ligatures) {
    CTableBytes ligature;
    ligature.U16(glyph).U16(unsigned(components.size() + 1));
    for (const unsigned component : components)
      ligature.U16(component);
    set.Offset(ligature.Bytes());
  }
  CTableBytes table;
  table.U16(1).Offset(Coverage({first})).U16(1).Offset(set.Bytes());
  return table.Bytes();
}

// A chaining context of coverages (format 3) that applies a lookup at its
// first input glyph.
std::vector<std::uint8_t> ChainOfCoverages(const std::vector<CGlyphs>& backtrack, const std::vector<CGlyphs>& input,
                                           const std::vector<CGlyphs>& lookahead, unsigned lookup) {
  CTableBytes table;
  table.U16(3);
  for (const auto* sequence : {&backtrack, &input, &lookahead}) {
    table.U16(unsigned(sequence->size()));
    for (const CGlyphs& glyphs : *sequence)
      table.Offset(Coverage(glyphs));
  }
  table.U16(1).U16(0).U16(lookup);
  return table.Bytes();
}

// A chaining context of glyphs (format 1): rules of one first glyph, each
// its backtrack, the rest of its input and its look-ahead.
struct SChainRule {
  CGlyphs backtrack, input, lookahead;
};
// A chaining rule (of glyphs or of classes) applying a lookup at its first
// input glyph.
std::vector<std::uint8_t> ChainRule(const SChainRule& rule, unsigned lookup) {
  CTableBytes bytes;
  bytes.U16(unsigned(rule.backtrack.size()));
  for (const unsigned value : rule.backtrack)
    bytes.U16(value);
  bytes.U16(unsigned(rule.input.size() + 1));
  for (const unsigned value : rule.input)
    bytes.U16(value);
  bytes.U16(unsigned(rule.lookahead.size()));
  for (const unsigned value : rule.lookahead)
    bytes.U16(value);
  bytes.U16(1).U16(0).U16(lookup);
  return bytes.Bytes();
}
std::vector<std::uint8_t> ChainOfGlyphs(unsigned first, const std::vector<SChainRule>& rules, unsigned lookup) {
  CTableBytes set;
  set.U16(unsigned(rules.size()));
  for (const SChainRule& rule : rules)
    set.Offset(ChainRule(rule, lookup));
  CTableBytes table;
  table.U16(1).Offset(Coverage({first})).U16(1).Offset(set.Bytes());
  return table.Bytes();
}

// A chaining context of classes (format 2): the glyphs covered, one class
// definition for all three sequences, and the rules of the class of the
// first glyph (their sequences in classes).
std::vector<std::uint8_t> ChainOfClasses(const CGlyphs& covered, const std::map<unsigned, unsigned>& classes,
                                         unsigned firstClass, const std::vector<SChainRule>& rules, unsigned lookup) {
  const std::vector<std::uint8_t> definition = ClassDefinition(classes);
  CTableBytes set;
  set.U16(unsigned(rules.size()));
  for (const SChainRule& rule : rules)
    set.Offset(ChainRule(rule, lookup));
  CTableBytes table;
  table.U16(2).Offset(Coverage(covered)).Offset(definition).Offset(definition).Offset(definition);
  table.U16(firstClass + 1);
  for (unsigned value = 0; value < firstClass; ++value)
    table.Null();
  table.Offset(set.Bytes());
  return table.Bytes();
}

// A context of coverages (format 3) applying a lookup at its first glyph.
std::vector<std::uint8_t> ContextOfCoverages(const std::vector<CGlyphs>& input, unsigned lookup) {
  CTableBytes table;
  table.U16(3).U16(unsigned(input.size())).U16(1);
  for (const CGlyphs& glyphs : input)
    table.Offset(Coverage(glyphs));
  table.U16(0).U16(lookup);
  return table.Bytes();
}

// A reverse chaining single substitution of glyphs (format 1).
std::vector<std::uint8_t> ReverseChain(const std::map<unsigned, unsigned>& substitutes,
                                       const std::vector<CGlyphs>& backtrack, const std::vector<CGlyphs>& lookahead) {
  CGlyphs from;
  for (const auto& [glyph, to] : substitutes)
    from.push_back(glyph);
  CTableBytes table;
  table.U16(1).Offset(Coverage(from));
  for (const auto* sequence : {&backtrack, &lookahead}) {
    table.U16(unsigned(sequence->size()));
    for (const CGlyphs& glyphs : *sequence)
      table.Offset(Coverage(glyphs));
  }
  table.U16(unsigned(substitutes.size()));
  for (const auto& [glyph, to] : substitutes)
    table.U16(to);
  return table.Bytes();
}

// A subtable wrapped in an extension (GSUB type 7, GPOS type 9).
std::vector<std::uint8_t> Extension(unsigned type, std::vector<std::uint8_t> subtable) {
  CTableBytes table;
  table.U16(1).U16(type).Offset(std::move(subtable), true);
  return table.Bytes();
}

// GPOS: the glyphs given advance this many units more (format 1).
std::vector<std::uint8_t> SingleAdvance(const CGlyphs& glyphs, int units) {
  CTableBytes table;
  table.U16(1).Offset(Coverage(glyphs)).U16(0x0004).U16(unsigned(units) & 0xFFFF);
  return table.Bytes();
}

// GPOS: a pair kerned by this many units (format 1).
std::vector<std::uint8_t> Pair(unsigned first, unsigned second, int units) {
  CTableBytes set;
  set.U16(1).U16(second).U16(unsigned(units) & 0xFFFF);
  CTableBytes table;
  table.U16(1).Offset(Coverage({first})).U16(0x0004).U16(0).U16(1).Offset(set.Bytes());
  return table.Bytes();
}

// GPOS: marks attached above bases (one class of marks).
std::vector<std::uint8_t> MarksOnBases(const CGlyphs& marks, const CGlyphs& bases) {
  const auto anchor = [](int x, int y) {
    CTableBytes bytes;
    bytes.U16(1).U16(unsigned(x) & 0xFFFF).U16(unsigned(y) & 0xFFFF);
    return bytes.Bytes();
  };
  CTableBytes markArray;
  markArray.U16(unsigned(marks.size()));
  for (std::size_t i = 0; i < marks.size(); ++i)
    markArray.U16(0).Offset(anchor(0, 0));
  CTableBytes baseArray;
  baseArray.U16(unsigned(bases.size()));
  for (std::size_t i = 0; i < bases.size(); ++i)
    baseArray.Offset(anchor(300, 700));
  CTableBytes table;
  table.U16(1).Offset(Coverage(marks)).Offset(Coverage(bases)).U16(1).Offset(markArray.Bytes()).Offset(
      baseArray.Bytes());
  return table.Bytes();
}

// GDEF: glyph classes (1 base, 3 mark).
std::vector<std::uint8_t> GlyphClasses(const std::map<unsigned, unsigned>& classes) {
  CTableBytes table;
  table.U16(1).U16(0).Offset(ClassDefinition(classes)).Null().Null().Null();
  return table.Bytes();
}

// A 'kern' table of one subtable of pairs (format 0).
std::vector<std::uint8_t> KernTable(const std::vector<std::pair<unsigned, unsigned>>& pairs, int units) {
  CTableBytes table;
  table.U16(0).U16(1).U16(0).U16(unsigned(14 + 6 * pairs.size())).U16(0x0001).U16(unsigned(pairs.size()));
  table.U16(6).U16(0).U16(0);
  for (const auto& [left, right] : pairs)
    table.U16(left).U16(right).U16(unsigned(units) & 0xFFFF);
  return table.Bytes();
}

// A font file with tables added (or put in place of its own).
std::vector<std::uint8_t> WithTables(const std::vector<std::uint8_t>& font,
                                     const std::map<std::string, std::vector<std::uint8_t>>& added) {
  const auto u16 = [&](std::size_t at) { return unsigned(font[at]) << 8 | font[at + 1]; };
  const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) << 16 | u16(at + 2); };
  std::map<std::string, std::vector<std::uint8_t>> tables;
  for (unsigned i = 0; i < u16(4); ++i) {
    const std::size_t record = 12 + 16 * std::size_t(i);
    const std::string tag(font.begin() + std::ptrdiff_t(record), font.begin() + std::ptrdiff_t(record + 4));
    const std::size_t offset = u32(record + 8), length = u32(record + 12);
    tables[tag].assign(font.begin() + std::ptrdiff_t(offset), font.begin() + std::ptrdiff_t(offset + length));
  }
  for (const auto& [tag, bytes] : added)
    tables[tag] = bytes;
  CTableBytes file;
  file.U16(1).U16(0).U16(unsigned(tables.size())).U16(0).U16(0).U16(0);
  std::vector<std::uint8_t> bytes = file.Bytes();
  std::size_t at = 12 + 16 * tables.size();
  std::vector<std::uint8_t> data;
  for (const auto& [tag, table] : tables) {
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    for (const std::uint32_t value : {std::uint32_t(0), std::uint32_t(at + data.size()), std::uint32_t(table.size())})
      for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(value >> shift));
    data.insert(data.end(), table.begin(), table.end());
    data.resize((data.size() + 3) / 4 * 4);
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// ---- Comparing layouts ----

// Where two layouts of a line differ ("": nowhere).
std::string Difference(const SLineLayout& plain, const SLineLayout& shaped) {
  if (plain.rightToLeft != shaped.rightToLeft || plain.width != shaped.width)
    return "the width " + std::to_string(plain.width) + " against " + std::to_string(shaped.width);
  if (plain.glyphs.size() != shaped.glyphs.size())
    return std::to_string(plain.glyphs.size()) + " glyphs against " + std::to_string(shaped.glyphs.size());
  for (std::size_t i = 0; i < plain.glyphs.size(); ++i) {
    const SLaidGlyph &a = plain.glyphs[i], &b = shaped.glyphs[i];
    if (a.font != b.font || a.index != b.index || a.x != b.x || a.y != b.y || a.advance != b.advance ||
        a.character != b.character)
      return "glyph " + std::to_string(i) + ": " + std::to_string(a.index) + " at " + std::to_string(a.x) +
             " against " + std::to_string(b.index) + " at " + std::to_string(b.x);
  }
  if (plain.characters.size() != shaped.characters.size())
    return "the characters' places";
  for (std::size_t i = 0; i < plain.characters.size(); ++i) {
    const SLaidCharacter &a = plain.characters[i], &b = shaped.characters[i];
    if (a.left != b.left || a.right != b.right || a.level != b.level)
      return "character " + std::to_string(i);
  }
  return "";
}

// A line laid out with plain runs and with every run shaped by HarfBuzz,
// and how many of its runs were laid out plain.
std::string CompareWithShaped(std::u32string_view text, ILayoutFont& font, ETextDirection direction,
                              std::span<const std::uint8_t> levels = {}, std::size_t* plainRuns = nullptr) {
  SLineLayout plain, shaped;
  const std::size_t before = CountRunsLaidOutPlain();
  LayOutLine(text, font, direction, plain, {}, levels);
  if (plainRuns)
    *plainRuns += CountRunsLaidOutPlain() - before;
  SetLayOutPlainRuns(false);
  LayOutLine(text, font, direction, shaped, {}, levels);
  SetLayOutPlainRuns(true);
  return Difference(plain, shaped);
}

std::string Utf8Line(std::u32string_view text) {
  std::string bytes;
  for (const char32_t c : text)
    Orrin::Platform::AppendUtf8(bytes, c);
  return bytes;
}

// Random text of words of every script and of the characters about simple
// ones that shaping treats apart: brackets (mirrored right to left), digits
// (at level 2 after right-to-left letters), tabs and controls, the soft
// hyphen, the fraction slash, combining marks, directional controls,
// singletons that decompose (ANGSTROM SIGN, OHM SIGN), characters of other
// fonts (kana, Han).
std::u32string RandomLine(std::mt19937& random, std::size_t words) {
  static const std::vector<std::u32string> kPieces = {
      U"Preset", U"bank", U"Mid/Side", U"caf\u00E9", U"na\u00EFve", U"\u00C4rger", U"fi", U"ffl", U"AV", U"To",
      U"Wa", U"\u0130\u011F\u015F", U"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", U"\u1F00\u03C1\u03C7\u03AE",
      U"\u041F\u0440\u0438\u0432\u0435\u0442", U"\u0401\u0436\u0438\u043A", U"\u0532\u0561\u0580\u0565\u0582",
      U"\u05E9\u05DC\u05D5\u05DD", U"\u05E2\u05D5\u05DC\u05DD", U"\u05D1\u05B0\u05BC\u05E8\u05B5",
      U"\u0633\u0644\u0627\u0645", U"\u0627\u0644\u0644\u0647", U"\u0644\u0627", U"\u0663\u0664", U"12", U"3.5",
      U"10%", U"2024", U"(7)", U"[1]", U"{x}", U"<a>", U"\u00AB\u00BB", U"\u2039\u203A", U"1\u20442", U"\u00BD",
      U"-5", U"+6", U"#9", U"\u2264\u2265", U"\u2208", U"e\u0301", U"A\u0308", U"\u00AD", U"\t", U"\n", U"\u0001",
      U"\u200F", U"\u200E", U"\u202B", U"\u202C", U"\u2067", U"\u2069", U"\u202E", U"\u200D", U"\u212B", U"\u2126",
      U"\u30AB\u30BF", U"\u65E5\u672C", U"\u2603", U"\uFFFD", U"\u2011", U"\u2003", U"\u1E09", U"\u02C6\u02DC",
      U"\u0294\u0250"};
  std::u32string text;
  for (std::size_t i = 0; i < words; ++i) {
    text += kPieces[random() % kPieces.size()];
    if (random() % 4 != 0)
      text += random() % 8 == 0 ? U"  " : U" ";
  }
  return text;
}

class PlainRuns : public ::testing::Test {
protected:
  ~PlainRuns() override {
    SetLayOutPlainRuns(true);
    fonts.clear();
  }
  CLayoutTestFont& Font(const char* path, int pixels, CLayoutTestFont* fallback = nullptr) {
    fonts.push_back(std::make_unique<CLayoutTestFont>(library, path, pixels, fallback));
    EXPECT_TRUE(fonts.back()->IsOpen()) << path;
    return *fonts.back();
  }
  CLayoutTestFont& Font(std::vector<std::uint8_t> bytes, int pixels = 16) {
    fonts.push_back(std::make_unique<CLayoutTestFont>(library, std::move(bytes), pixels));
    EXPECT_TRUE(fonts.back()->IsOpen());
    return *fonts.back();
  }

  OrrinTest::CFreeTypeLibrary library;
  std::vector<std::unique_ptr<CLayoutTestFont>> fonts;
};

// ---- Real fonts ----

// Random lines of every script, in both directions and their own, some
// ordered by the levels of a paragraph they were broken from, laid out in
// DejaVu Sans and Serif (with the fallback font for kana and Han) at random
// sizes: the same glyphs, places and widths as with every run shaped by
// HarfBuzz.
TEST_F(PlainRuns, RandomLinesLayOutAsEveryRunShapedByHarfBuzz) {
  CLayoutTestFont& fallback = Font(OrrinTest::kDroidFallbackFile, 16);
  std::vector<CLayoutTestFont*> sizes;
  for (const int pixels : {9, 12, 13, 17, 24, 31})
    for (const char* file : {OrrinTest::kDejaVuSansFile, kDejaVuSerifFile})
      sizes.push_back(&Font(file, pixels, &fallback));
  std::mt19937 random(20240517);
  std::size_t plainRuns = 0;
  for (int round = 0; round < 400; ++round) {
    CLayoutTestFont& font = *sizes[random() % sizes.size()];
    const std::u32string text = RandomLine(random, 1 + random() % (round % 20 == 0 ? 120 : 14));
    const ETextDirection direction = ETextDirection(random() % 3);
    if (round % 3 == 0) {
      // A line of a paragraph: its levels, and a piece of it as a line.
      std::vector<std::uint8_t> levels;
      const ETextDirection resolved = ResolveLevels(text, direction, levels);
      const std::size_t begin = random() % text.size(), end = begin + random() % (text.size() - begin) + 1;
      EXPECT_EQ(CompareWithShaped(std::u32string_view(text).substr(begin, end - begin), font, resolved,
                                  std::span<const std::uint8_t>(levels).subspan(begin, end - begin), &plainRuns),
                "")
          << round << ": " << Utf8Line(text);
    } else {
      EXPECT_EQ(CompareWithShaped(text, font, direction, {}, &plainRuns), "") << round << ": " << Utf8Line(text);
    }
  }
  // Most lines have runs of simple characters, laid out plain.
  EXPECT_GT(plainRuns, 400u);
}

// A line's runs of Latin and of digits after one Hebrew letter are laid out
// plain in DejaVu Sans (as HarfBuzz shapes them), mirrored brackets
// included; the Hebrew letter is shaped.
TEST_F(PlainRuns, LatinAndDigitsAfterAHebrewLetterAreLaidOutPlain) {
  CLayoutTestFont& font = Font(OrrinTest::kDejaVuSansFile, 13);
  for (const std::u32string& text : {std::u32string(U"\u05D0 abc (def) ghi"), std::u32string(U"\u05D0 1234567890"),
                                     std::u32string(U"\u05D0 (1) [2] {3}"), std::u32string(U"\u202E(abc)\u202C")}) {
    std::size_t plainRuns = 0;
    EXPECT_EQ(CompareWithShaped(text, font, ETextDirection::kAuto, {}, &plainRuns), "") << Utf8Line(text);
    EXPECT_GE(plainRuns, 1u) << Utf8Line(text);
  }
}

// Each plain glyph is what HarfBuzz makes of its character: no lookup of
// the plan of DejaVu Sans for Latin left to right changes an ASCII letter,
// digit or bracket (its dotless "i" before an accent needs the accent).
TEST_F(PlainRuns, TheGlyphsOfDejaVuSansAsciiArePlain) {
  CLayoutTestFont& font = Font(OrrinTest::kDejaVuSansFile, 13);
  hb_face_t* face = hb_font_get_face(font.GetShapingFont()->Get());
  for (const bool rightToLeft : {false, true}) {
    const CShapingPlan& plan = CShapingPlan::Of(face, HB_SCRIPT_LATIN, rightToLeft, true);
    for (char32_t c = 0x20; c < 0x7F; ++c)
      EXPECT_TRUE(plan.IsPlain(font.Glyph(c))) << char(c);
    EXPECT_FALSE(plan.IsPlain(font.Glyph(0x301)));
  }
}

// ---- Fonts made with lookups at simple glyphs ----

// The characters of the made-up fonts.
const std::u32string kMadeUpCharacters = U"abcdfi()12\u0301\u2044\u05D0";

std::vector<std::uint8_t> MadeUpFont() {
  std::vector<STinyGlyph> glyphs;
  int width = 300;
  for (const char32_t c : kMadeUpCharacters) {
    const int advance = c == 0x301 ? 0 : (width += 37);
    glyphs.push_back({c, {{{50, 0}, {50, 500 + advance / 3}, {advance - 50, 500}, {advance - 50, 0}}}, advance});
  }
  // A glyph no character has, for substitutions.
  glyphs.push_back({0xE000, {{{60, 0}, {60, 600}, {700, 600}, {700, 0}}}, 800});
  return OrrinTest::MakeTinyFont("Orrin Plain Runs", glyphs);
}

// The glyphs of the made-up font by character.
class CMadeUpGlyphs {
public:
  explicit CMadeUpGlyphs(CLayoutTestFont& font) : m_font(font) {}
  unsigned operator()(char32_t c) const { return m_font.Glyph(c); }

private:
  CLayoutTestFont& m_font;
};

struct SMadeUpCase {
  const char* name;
  // The font's tables, from its glyphs.
  std::map<std::string, std::vector<std::uint8_t>> (*tables)(const CMadeUpGlyphs&);
  // The simple characters whose glyphs are not plain for Latin left to
  // right, shaped as characters (and for Hebrew with its features, where
  // kerning is on), in the order of kMadeUpCharacters; "*" for none plain.
  const char32_t* notPlain;
  const char32_t* notPlainInHebrew;
};

using CTables = std::map<std::string, std::vector<std::uint8_t>>;

// A GSUB table of lookups, the first of them applied by the feature (the
// others only by contexts: a context's lookup is 1).
CTables Gsub(const std::vector<SLookup>& lookups, const char* feature = "ccmp", std::size_t applied = 1) {
  std::vector<unsigned> indexes;
  for (unsigned i = 0; i < std::min(applied, lookups.size()); ++i)
    indexes.push_back(i);
  return {{"GSUB", LayoutTable({{feature, indexes}}, lookups)}};
}
CTables Gpos(const std::vector<SLookup>& lookups, const char* feature = "mark") {
  std::vector<unsigned> all;
  for (unsigned i = 0; i < lookups.size(); ++i)
    all.push_back(i);
  return {{"GPOS", LayoutTable({{feature, all}}, lookups)}};
}
// A lookup of one substitution: a glyph to the made-up one (applied by the
// contexts, as their lookup 1).
SLookup ToMadeUp(const CMadeUpGlyphs& glyph, char32_t c) {
  return {1, {SingleSubstitution({{glyph(c), glyph(0xE000)}})}};
}

const SMadeUpCase kMadeUpCases[] = {
    {"NoTables", [](const CMadeUpGlyphs&) { return CTables{}; }, U"", U""},
    {"SingleSubstitution", [](const CMadeUpGlyphs& g) { return Gsub({ToMadeUp(g, 'a')}); }, U"a", U"a"},
    {"LigatureOfSimpleGlyphs",
     [](const CMadeUpGlyphs& g) { return Gsub({{4, {Ligatures(g('f'), {{{g('i')}, g(0xE000)}})}}}); }, U"f", U"f"},
    {"LigatureWithAMark",
     [](const CMadeUpGlyphs& g) { return Gsub({{4, {Ligatures(g('i'), {{{g(0x301)}, g(0xE000)}})}}}); }, U"", U""},
    {"OneOfTwoLigaturesOfSimpleGlyphs",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{4, {Ligatures(g('f'), {{{g(0x301)}, g(0xE000)}, {{g('b'), g('c')}, g(0xE000)}})}}});
     },
     U"f", U"f"},
    {"ChainLookingAheadToAMark",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{6, {ChainOfCoverages({}, {{g('i')}}, {{g(0x301)}}, 1)}}, ToMadeUp(g, 'i')});
     },
     U"", U""},
    {"ChainLookingAheadToASimpleGlyph",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{6, {ChainOfCoverages({}, {{g('i')}}, {{g('a'), g(0x301)}}, 1)}}, ToMadeUp(g, 'i')});
     },
     U"i", U"i"},
    {"ChainLookingBackToAMark",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{6, {ChainOfCoverages({{g(0x301)}}, {{g('b')}}, {}, 1)}}, ToMadeUp(g, 'b')});
     },
     U"", U""},
    {"ChainOfGlyphRules",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{6, {ChainOfGlyphs(g('c'), {{{}, {g(0x301)}, {}}, {{g('a')}, {}, {g('d')}}}, 1)}},
                    ToMadeUp(g, 'c')});
     },
     U"c", U"c"},
    {"ChainOfGlyphRulesNeedingAMark",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{6, {ChainOfGlyphs(g('c'), {{{}, {g(0x301)}, {}}, {{g('a')}, {}, {g(0x301)}}}, 1)}},
                    ToMadeUp(g, 'c')});
     },
     U"", U""},
    {"ChainOfClassesNeedingAMark",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{6, {ChainOfClasses({g('d')}, {{g('d'), 1}, {g(0x301), 2}}, 1, {{{}, {}, {2}}}, 1)}},
                    ToMadeUp(g, 'd')});
     },
     U"", U""},
    {"ChainOfClassesOfAnyGlyph",
     [](const CMadeUpGlyphs& g) {
       // Class 0: every glyph not in another class.
       return Gsub({{6, {ChainOfClasses({g('d')}, {{g('d'), 1}, {g(0x301), 2}}, 1, {{{}, {}, {0}}}, 1)}},
                    ToMadeUp(g, 'd')});
     },
     U"d", U"d"},
    {"ContextOfSimpleGlyphs",
     [](const CMadeUpGlyphs& g) { return Gsub({{5, {ContextOfCoverages({{g('('), g(')')}, {g('1')}}, 1)}}, ToMadeUp(g, '(')}); },
     U"()", U"()"},
    {"ContextWithAMark",
     [](const CMadeUpGlyphs& g) { return Gsub({{5, {ContextOfCoverages({{g('(')}, {g(0x301)}}, 1)}}, ToMadeUp(g, '(')}); },
     U"", U""},
    {"ReverseChainLookingAheadToASimpleGlyph",
     [](const CMadeUpGlyphs& g) { return Gsub({{8, {ReverseChain({{g('a'), g(0xE000)}}, {}, {{g('b')}})}}}); },
     U"a", U"a"},
    {"ReverseChainLookingAheadToAMark",
     [](const CMadeUpGlyphs& g) { return Gsub({{8, {ReverseChain({{g('a'), g(0xE000)}}, {}, {{g(0x301)}})}}}); },
     U"", U""},
    {"ExtensionOfASubstitution",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{7, {Extension(1, SingleSubstitution({{g('b'), g(0xE000)}}))}}});
     },
     U"b", U"b"},
    {"FractionsApplyAboutAFractionSlashAlone",
     [](const CMadeUpGlyphs& g) { return Gsub({{1, {SingleSubstitution({{g('1'), g(0xE000)}})}}}, "frac"); }, U"",
     U""},
    {"AdvanceChanged", [](const CMadeUpGlyphs& g) { return Gpos({{1, {SingleAdvance({g('b')}, 100)}}}); }, U"b",
     U"b"},
    {"PairKernedInGpos", [](const CMadeUpGlyphs& g) { return Gpos({{2, {Pair(g('a'), g('b'), -80)}}}, "kern"); },
     U"", U"a"},
    {"MarkOnASimpleGlyph",
     [](const CMadeUpGlyphs& g) { return Gpos({{4, {MarksOnBases({g(0x301)}, {g('a'), g('b')})}}}); }, U"", U""},
    {"SimpleGlyphAttachedAsAMark",
     [](const CMadeUpGlyphs& g) { return Gpos({{4, {MarksOnBases({g('d'), g(0x301)}, {g('a')})}}}); }, U"d", U"d"},
    {"MarkByGlyphClass",
     [](const CMadeUpGlyphs& g) { return CTables{{"GDEF", GlyphClasses({{g('c'), 3}, {g(0x301), 3}})}}; }, U"c",
     U"c"},
    {"PairKernedInTheKernTable",
     [](const CMadeUpGlyphs& g) { return CTables{{"kern", KernTable({{g('a'), g('b')}, {g('c'), g(0x301)}}, -90)}}; },
     U"", U"a"},
    {"SubtableBeyondTheTable",
     [](const CMadeUpGlyphs& g) {
       CTables tables = Gsub({ToMadeUp(g, 'a')});
       // The lookup's subtable offset (the last lookup's first) past the end.
       std::vector<std::uint8_t>& gsub = tables["GSUB"];
       const std::size_t list = std::size_t(gsub[8]) << 8 | gsub[9];
       const std::size_t lookup = list + (std::size_t(gsub[list + 2]) << 8 | gsub[list + 3]);
       gsub[lookup + 6] = 0x7F;
       return tables;
     },
     U"*", U"*"},
};

class MadeUpPlainRuns : public PlainRuns, public testing::WithParamInterface<SMadeUpCase> {};

std::string MadeUpCaseName(const testing::TestParamInfo<SMadeUpCase>& info) { return info.param.name; }

// The glyphs of a font made with lookups at simple glyphs are plain as the
// case says (a glyph a lookup may change at is not; one whose every rule
// needs a mark is), and random lines of its characters lay out as with every
// run shaped by HarfBuzz, in both directions and after a Hebrew letter.
TEST_P(MadeUpPlainRuns, TheGlyphsLookupsMayChangeAreNotPlain) {
  const SMadeUpCase& c = GetParam();
  CLayoutTestFont& bare = Font(MadeUpFont());
  const CMadeUpGlyphs glyphs(bare);
  CLayoutTestFont& font = Font(WithTables(MadeUpFont(), c.tables(glyphs)));
  hb_face_t* face = hb_font_get_face(font.GetShapingFont()->Get());
  for (const bool hebrew : {false, true}) {
    const std::u32string notPlain = hebrew ? c.notPlainInHebrew : c.notPlain;
    const CShapingPlan& plan = CShapingPlan::Of(face, hebrew ? HB_SCRIPT_HEBREW : HB_SCRIPT_LATIN, false, !hebrew);
    for (const char32_t character : kMadeUpCharacters) {
      if (character == 0x301 || character == 0x2044 || character == 0x5D0)
        continue;
      const bool expected = notPlain != U"*" && notPlain.find(character) == std::u32string::npos;
      EXPECT_EQ(plan.IsPlain(font.Glyph(character)), expected) << Utf8Line(std::u32string(1, character)) << hebrew;
    }
  }
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::u32string text = round % 3 == 0 ? U"\u05D0 " : U"";
    for (std::size_t i = 0, length = 1 + random() % 24; i < length; ++i)
      text += random() % 6 == 0 ? U' ' : kMadeUpCharacters[random() % kMadeUpCharacters.size()];
    EXPECT_EQ(CompareWithShaped(text, font, ETextDirection(random() % 3)), "") << round << ": " << Utf8Line(text);
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, MadeUpPlainRuns, testing::ValuesIn(kMadeUpCases), MadeUpCaseName);

// Tables damaged at random bytes (offsets, counts, formats) are read as far
// as they hold, within their bound of work: no glyph is taken as plain that
// HarfBuzz changes (random lines lay out as with every run shaped).
TEST_F(PlainRuns, DamagedTablesNeverMakeAGlyphPlainThatShapingChanges) {
  CLayoutTestFont& bare = Font(MadeUpFont());
  const CMadeUpGlyphs g(bare);
  CTables tables = Gsub({{6, {ChainOfCoverages({}, {{g('i')}}, {{g('a'), g(0x301)}}, 2)}},
                         {6, {ChainOfGlyphs(g('c'), {{{}, {g(0x301)}, {}}, {{g('a')}, {}, {g('d')}}}, 2)}},
                         ToMadeUp(g, 'b'),
                         {4, {Ligatures(g('f'), {{{g('i')}, g(0xE000)}})}},
                         {6, {ChainOfClasses({g('d')}, {{g('d'), 1}, {g(0x301), 2}}, 1, {{{}, {}, {2}}}, 2)}}},
                        "ccmp", 5);
  tables.merge(Gpos({{1, {SingleAdvance({g('b')}, 100)}}, {2, {Pair(g('a'), g('b'), -80)}}}));
  std::mt19937 random(99);
  std::size_t plainRuns = 0;
  for (int round = 0; round < 200; ++round) {
    CTables damaged = tables;
    std::vector<std::uint8_t>& table = damaged[round % 2 ? "GPOS" : "GSUB"];
    for (int k = 0, damages = 1 + int(random() % 4); k < damages; ++k)
      table[random() % table.size()] = std::uint8_t(random() % 4 == 0 ? 0xFF : random());
    CLayoutTestFont& font = Font(WithTables(MadeUpFont(), damaged));
    for (int line = 0; line < 4; ++line) {
      std::u32string text;
      for (std::size_t i = 0, length = 1 + random() % 16; i < length; ++i)
        text += kMadeUpCharacters[random() % kMadeUpCharacters.size()];
      EXPECT_EQ(CompareWithShaped(text, font, ETextDirection(random() % 3), {}, &plainRuns), "")
          << round << ": " << Utf8Line(text);
    }
    fonts.pop_back();
  }
  EXPECT_GT(plainRuns, 0u);
}

// ---- The work of a font's lookups at a glyph ----

struct SWorkCase {
  const char* name;
  CTables (*tables)(const CMadeUpGlyphs&);
  std::uint64_t work;
};

const SWorkCase kWorkCases[] = {
    {"NoLookups", [](const CMadeUpGlyphs&) { return CTables{}; }, 0},
    // A step for the lookup, one for its substitution.
    {"OneSubstitution", [](const CMadeUpGlyphs& g) { return Gsub({ToMadeUp(g, 'a')}); }, 2},
    // The ligatures of a glyph: a step for each and one for each of its
    // components.
    {"TwoLigatures",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{4, {Ligatures(g('f'), {{{g('i'), g('a')}, g(0xE000)}, {{g('b')}, g(0xE000)}})}}});
     },
     1 + (1 + 3) + (1 + 2)},
    // A context of coverages: a step for each (the lookup it applies is
    // none of the plan's).
    {"ChainOfCoverages",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{6, {ChainOfCoverages({{g('a')}}, {{g('i')}, {g('b')}}, {{g('c')}}, 1)}}, ToMadeUp(g, 'i')});
     },
     1 + 4},
    // The rules of a glyph: a step for each and one for each of its glyphs
    // (its first input glyph among them).
    {"ChainOfGlyphRules",
     [](const CMadeUpGlyphs& g) {
       return Gsub({{6, {ChainOfGlyphs(g('c'), {{{g('a')}, {g('b')}, {g('d')}}, {{}, {}, {}}}, 1)}},
                    ToMadeUp(g, 'c')});
     },
     1 + (1 + 4) + (1 + 1)},
    // Each lookup the plan applies counts once, in GSUB and in GPOS; a
    // subtable wrapped in an extension as itself.
    {"LookupsOfBothTables",
     [](const CMadeUpGlyphs& g) {
       CTables tables{{"GSUB", LayoutTable({{"ccmp", {0, 0}}, {"calt", {0}}},
                                           {{7, {Extension(1, SingleSubstitution({{g('b'), g(0xE000)}}))}}})}};
       tables.merge(Gpos({{2, {Pair(g('a'), g('b'), -80)}}}));
       return tables;
     },
     2 + 2},
};

class LookupWork : public PlainRuns, public testing::WithParamInterface<SWorkCase> {};

std::string WorkCaseName(const testing::TestParamInfo<SWorkCase>& info) { return info.param.name; }

TEST_P(LookupWork, TheWorkAtAGlyphIsTheStepsOfTheRulesTriedThere) {
  CLayoutTestFont& bare = Font(MadeUpFont());
  CLayoutTestFont& font = Font(WithTables(MadeUpFont(), GetParam().tables(CMadeUpGlyphs(bare))));
  hb_face_t* face = hb_font_get_face(font.GetShapingFont()->Get());
  EXPECT_EQ(CShapingPlan::Of(face, HB_SCRIPT_LATIN, false, false).GetWorkAtAGlyph(), GetParam().work);
}

INSTANTIATE_TEST_SUITE_P(Fonts, LookupWork, testing::ValuesIn(kWorkCases), WorkCaseName);

} // namespace
