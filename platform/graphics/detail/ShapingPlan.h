#pragma once
// What the layout knows of how HarfBuzz shapes runs of a script in a
// direction with a face, read from the face's GSUB, GPOS and 'kern' tables
// (the lookups of the plan HarfBuzz makes for them, with the features the
// runs are shaped with):
//
// - Its plain glyphs: those HarfBuzz leaves as they are in a run of simple
//   characters (see IsSimpleCharacter): each character its own glyph, the
//   one the face's character map gives it (or its mirror's, right to left),
//   at its advance, without offsets. A run whose characters all have such
//   glyphs is laid out without HarfBuzz, a glyph for each character, and
//   shows what HarfBuzz would have made of it. A glyph is plain when no
//   lookup that shaping applies to the run (but for those of the fractions'
//   features, which apply about a fraction slash alone) can match at it
//   within such a run: it is in no lookup's first coverage, or each rule
//   that starts with it also needs a glyph that no simple character has
//   (DejaVu's rules that draw "i" dotless before an accent need the accent,
//   a combining mark), and it is kerned before no such glyph. Nor is it a
//   mark by the face's glyph classes (shaping takes a mark's advance away).
//   A face with tables of another kind of shaping (morx, kerx, trak) has
//   none.
// - The most work its lookups may do at one glyph: for each lookup, a step,
//   and those of the rules its subtables try at a glyph they cover (the
//   components of its ligatures, the glyphs of its contexts), the most of
//   any glyph. HarfBuzz 6.0 bounds no work inside a lookup, and a text costs
//   it about this at each glyph: real fonts' lookups do at most 22,411 (Noto
//   Sans Grantha, the most of the 395 faces of Debian's Noto, Amiri, Lohit,
//   Thai, FreeFont, URW and DejaVu fonts; Noto Nastaliq Urdu 4,759, Amiri
//   884), 2,000 ligature lookups of 64 glyphs 131,938. A lookup's most is
//   at a few glyphs of a real font: the work of a costly one is also known
//   at each glyph (a Nastaliq font's contexts that try 785 rules' glyphs at
//   one glyph try some 30 at the glyphs of real text, on average).
//
// The tables are read as HarfBuzz reads them, within a bound of work (a few
// times their size): a face whose tables are malformed or past it has no
// plain glyphs and no known work (it is shaped as before).
// Used under the layer's lock only.

#include <hb.h>

#include <cstdint>
#include <vector>

namespace Orrin::Platform::Detail {

class CShapingPlan {
public:
  // The plan of a face for runs of a script in a direction, shaped as
  // characters (kerning and ligatures off: the scripts of simple characters)
  // or with the features of the script. Read when first asked for and kept
  // with the face.
  static const CShapingPlan& Of(hb_face_t* face, hb_script_t script, bool rightToLeft, bool asCharacters);

  // The steps of work a lookup may do at a glyph: at most `most` at any; for
  // a lookup of kGlyphWorkFrom steps or more (while the face's lookups'
  // glyphs stay within kMostGlyphWorks), by glyph (`byGlyph`, 65,535 for
  // the lookup's most or more): a step, one for each of its subtables (each
  // looks for the glyph in its coverage) and those of the rules each
  // subtable that covers the glyph tries there; `uncovered` at a glyph past
  // byGlyph's end.
  struct SLookupWork {
    std::uint32_t most = 1;
    std::uint32_t uncovered = 1;
    std::vector<std::uint16_t> byGlyph;
    std::uint64_t At(hb_codepoint_t glyph) const {
      if (byGlyph.empty())
        return most;
      if (glyph >= byGlyph.size())
        return uncovered;
      return byGlyph[glyph] == UINT16_MAX ? most : byGlyph[glyph];
    }
  };
  static constexpr std::uint32_t kGlyphWorkFrom = 16;
  static constexpr std::size_t kMostGlyphWorks = std::size_t(1) << 20;

  // The work of each lookup of a face's GSUB or GPOS table, by the lookup's
  // index (every lookup, whichever plan names it; an extension HarfBuzz
  // skips a step). Read when first asked for and kept with the face.
  static const std::vector<SLookupWork>& LookupWork(hb_face_t* face, hb_tag_t table);

  bool IsPlain(hb_codepoint_t glyph) const { return glyph < m_plain.size() && m_plain[glyph]; }
  // How many glyphs of the face are plain (for tests).
  std::size_t CountPlain() const;
  // The most steps of work the lookups may do at one glyph; 0 when there are
  // none, or it cannot be known.
  std::uint64_t GetWorkAtAGlyph() const { return m_work; }

private:
  friend class CShapingPlanReader;
  std::vector<bool> m_plain;
  std::uint64_t m_work = 0;
};

// Whether a character can be laid out plain: a simple character that is
// drawn (not a control, nor the soft hyphen, which shaping hides), other
// than the fraction slash.
bool IsPlainCharacter(char32_t character);

// The features simple characters are shaped with: kerning and ligatures off
// (so that they show as the per-character path draws them).
extern const hb_feature_t kShapedAsCharacters[3];

} // namespace Orrin::Platform::Detail
