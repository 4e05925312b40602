#pragma once
// The one door every font file passes before FreeType or fontconfig decode
// it: the user's fonts (found by fontconfig, opened here) and a skin's
// private files alike. It reads the file's tables itself, within their
// bounds, and refuses a file whose drawing may cost more than any real font
// does:
//
// - Colour pictures (sbix): FreeType decodes a glyph's whole PNG at every
//   load, an advance asked included, into 4 bytes a pixel. A picture of more
//   than kMaxGlyphPicturePixels (by its IHDR) is refused: real emoji fonts
//   draw theirs at 160 x 160 at most (Noto Color Emoji's CBDT 136 x 128); one
//   of 16,384 x 16,384 (a megabyte of file) took 20 s and 1 GB a glyph.
//   (CBDT pictures need no bound: FreeType draws one only when its PNG is
//   the size its record gives, 255 x 255 at most.)
// - Strikes (sbix, CBLC, EBLC): fontconfig and FreeType read every one of
//   them; more than kMaxStrikes is refused (real fonts have a few, up to 16;
//   65,535 took fontconfig 7.5 s to describe).
//
// COLR layers are not read: the layer never draws them (outline faces load
// without FT_LOAD_COLOR), and HarfBuzz does not shape with them.
// Used under the layer's lock only.

#include <cstddef>
#include <string>

namespace Orrin::Platform::Detail {

inline constexpr std::size_t kMaxGlyphPicturePixels = 512 * 512;
inline constexpr unsigned kMaxStrikes = 256;

// Why a font file (its bytes, every face of a collection) may not be used;
// empty when it may. Files that are no fonts at all, or malformed, are left
// to FreeType (which refuses them at no cost).
std::string CheckFontCost(const unsigned char* bytes, std::size_t size);

} // namespace Orrin::Platform::Detail
