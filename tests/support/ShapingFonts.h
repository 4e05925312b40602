#pragma once
// Fonts made to cost shaping (tests/support/TinyFont.h writes them), for the
// tests and benchmarks of the layout's bounds on what HarfBuzz is given.

#include <cstdint>
#include <string>
#include <vector>

namespace OrrinTest {

// A Hebrew ALEF that does not advance (a square), doubled `doublings` times
// by as many lookups of 'ccmp' (six: 64 glyphs a character); a BET beside it
// that advances.
std::vector<std::uint8_t> MakeDoublingFont(const std::string& family, int doublings);

// A font of `lookups` ligature lookups of 'ccmp': the first joins ALEF and
// BET into one glyph (U+E000, 1,000 units wide), the others are ligatures of
// 64 glyphs that never match (63 ALEFs and a GIMEL), each of which HarfBuzz
// tries at every ALEF.
std::vector<std::uint8_t> MakeLookupsFont(const std::string& family, int lookups);

// A font of one lookup of `ligatures` ligatures that start at GIMEL (GIMEL,
// then 1 to `ligatures` BETs and a GIMEL, none of which a text of GIMELs
// matches): costly rules at one glyph only, as a Nastaliq font's contexts,
// and none at ALEF and BET.
std::vector<std::uint8_t> MakeRareRulesFont(const std::string& family, int ligatures);

// The same font, its first lookup an extension of format 2 (there is only
// format 1): HarfBuzz skips it and applies the others.
std::vector<std::uint8_t> MakeSkippedExtensionFont(const std::string& family, int lookups);

} // namespace OrrinTest
