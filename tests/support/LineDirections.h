#pragma once
// The direction each line of a text takes where the project draws it: a
// line is a paragraph of its own, whose direction is that of its first
// strong character outside isolates (the text layer's rule, as the
// bidirectional algorithm has it).

#include <string>
#include <vector>

#include "platform/TextCase.h"
#include "platform/graphics/detail/TextLayout.h"

namespace OrrinTest {

// "ltr", "rtl", or "none" for a line without a strong character, a line at a
// time (split at line feeds) of UTF-8 text.
inline std::vector<std::string> LineDirections(const std::string& text) {
  std::vector<std::string> directions;
  std::u32string line;
  const auto finish = [&] {
    const auto direction = Orrin::Platform::Detail::GetParagraphDirection(line);
    directions.push_back(direction == Orrin::Platform::Detail::ETextDirection::kLeftToRight   ? "ltr"
                         : direction == Orrin::Platform::Detail::ETextDirection::kRightToLeft ? "rtl"
                                                                                              : "none");
    line.clear();
  };
  for (std::size_t i = 0, length = 1; i < text.size(); i += length) {
    const char32_t character = Orrin::Platform::Utf8CharacterAt(text, i, length);
    if (character == U'\n')
      finish();
    else
      line += character;
  }
  finish();
  return directions;
}

} // namespace OrrinTest
