#pragma once
// The glyphs of a face that HarfBuzz leaves as they are in a run of simple
// characters (see IsSimpleCharacter): each character its own glyph, the one
// the face's character map gives it (or its mirror's, right to left), at its
// advance, without offsets. A run whose characters all have such glyphs is
// laid out without HarfBuzz, a glyph for each character, and shows what
// HarfBuzz would have made of it.
//
// A glyph is plain when no lookup of the face's GSUB and GPOS tables that
// shaping applies to the run (those of its script and direction, with the
// features it is shaped with, but for the fractions' features, which apply
// about a fraction slash alone) can match at it within such a run: it is in no
// lookup's first coverage, or each rule that starts with it also needs a
// glyph that no simple character has (DejaVu's rules that draw "i" dotless
// before an accent need the accent, a combining mark). Nor is it a mark by
// the face's glyph classes (shaping takes a mark's advance away). A face
// with tables of another kind of shaping (morx, kerx, trak) has none; a
// 'kern' table (where kerning is on) is read as the lookups. The tables are read as
// HarfBuzz reads them, within a bound of work (a few times their size):
// what is malformed or past it leaves the face without plain glyphs, shaped
// as before.
// Used under the layer's lock only.

#include <hb.h>

#include <cstdint>
#include <vector>

namespace Orrin::Platform::Detail {

class CPlainGlyphs {
public:
  // The plain glyphs of a face for runs of a script in a direction, shaped
  // as characters (kerning and ligatures off: the scripts of simple
  // characters) or with the features of the script. Worked out when first
  // asked for and kept with the face.
  static const CPlainGlyphs& Of(hb_face_t* face, hb_script_t script, bool rightToLeft, bool asCharacters);

  bool Has(hb_codepoint_t glyph) const { return glyph < m_plain.size() && m_plain[glyph]; }
  // How many glyphs of the face are plain (for tests).
  std::size_t Count() const;

private:
  friend class CPlainGlyphsFinder;
  std::vector<bool> m_plain;
};

// Whether a character can be laid out plain: a simple character that is
// drawn (not a control, nor the soft hyphen, which shaping hides), other
// than the fraction slash.
bool IsPlainCharacter(char32_t character);

// The features simple characters are shaped with: kerning and ligatures off
// (so that they show as the per-character path draws them).
extern const hb_feature_t kShapedAsCharacters[3];

} // namespace Orrin::Platform::Detail
