/*
 * Turns the text of skin attributes into font settings, a colour and style numbers.
 * ApplyFontAttributes changes a font description in place, so whatever an element leaves out stays
 * as inherited, and its order matters because relative sizes work from the values the font holds
 * at that moment. ReadInteger and Is accept a null text and answer false, which is how an absent
 * attribute passes through. The colour and style readers answer a text they can't read with the
 * current colour or a default number.
 */
#include "SkinEngine/ui/TextAttributes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "SkinEngine/AttributeReaders.h"
#include "core/NumberText.h"

namespace Orrin::SkinEngine {

namespace {

// A decimal integer with an optional sign, up to the first other character;
// false when the text starts with no number. Out-of-range numbers are read
// as the nearest one in range.
bool ReadInteger(const char* text, std::int64_t& value) {
  if (!text)
    return false;
  char* end = nullptr;
  const long long read = std::strtoll(text, &end, 10);
  if (end == text)
    return false;
  // These bounds keep the later percentage arithmetic inside 64 bits: 2^31 times a size that fits
  // an int is at most 2^62.
  value = std::clamp<long long>(read, -(1LL << 31), 1LL << 31);
  return true;
}

int ClampSize(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, -kMaxSkinFontSize, kMaxSkinFontSize));
}

// Neither this nor HasSign tests for null, so call them only once ReadInteger has succeeded on the
// same text.
bool Contains(const char* text, char c) { return std::strchr(text, c) != nullptr; }
bool HasSign(const char* text) { return Contains(text, '+') || Contains(text, '-'); }

// "font_height" and "font_width": n, relative with '%', an offset with a sign.
bool ReadDimension(const char* text, std::int64_t current, std::int64_t& result) {
  std::int64_t n = 0;
  if (!ReadInteger(text, n))
    return false;
  // The percentage is taken before the offset, so the two combine: from a current 20, "150%" gives
  // 30, "+50%" gives 10 + 20 = 30 and "-3" gives 17.
  if (Contains(text, '%'))
    n = n * current / 100;
  if (HasSign(text))
    n += current;
  result = n;
  return true;
}

bool Is(const char* text, const char* value) { return text && std::strcmp(text, value) == 0; }

} // namespace

void ApplyFontAttributes(Graphics::IFontDescription& font, const IConstNamedAttributes& attributes) {
  if (const char* face = attributes.GetValue("font_face"))
    font.SetFaceName(face);
  if (const char* size = attributes.GetValue("font_size")) {
    std::int64_t n = 0;
    if (ReadInteger(size, n)) {
      // A plain number sets the height and puts the width to 0; a percentage scales both, so "50%"
      // on height 20 and width 8 gives 10 and 4.
      std::int64_t height = n, width = 0;
      if (Contains(size, '%')) {
        width = n * font.GetWidth() / 100;
        height = n * font.GetHeight() / 100;
      }
      if (HasSign(size)) {
        height = std::max<std::int64_t>(font.GetHeight() + n, 0);
        width = 0;
      }
      font.SetHeight(ClampSize(height));
      font.SetWidth(ClampSize(width));
    }
  }
  std::int64_t value = 0;
  // The current height is what "font_size" has just left: "font_size" 20 with "font_height" "150%"
  // ends at 30.
  if (ReadDimension(attributes.GetValue("font_height"), font.GetHeight(), value))
    font.SetHeight(ClampSize(value));
  if (ReadDimension(attributes.GetValue("font_width"), font.GetWidth(), value))
    font.SetWidth(ClampSize(value));
  const char* weight = attributes.GetValue("font_weight");
  if (Is(weight, "bold"))
    font.SetWeight(700);
  else if (Is(weight, "normal"))
    font.SetWeight(400);
  const char* decoration = attributes.GetValue("text_decoration");
  if (Is(decoration, "underline"))
    font.SetUnderline(true);
  else if (Is(decoration, "none"))
    font.SetUnderline(false);
  const char* style = attributes.GetValue("font_style");
  if (Is(style, "italic"))
    font.SetItalic(true);
  else if (Is(style, "normal"))
    font.SetItalic(false);
  const char* quality = attributes.GetValue("font_quality");
  if (Is(quality, "cleartype"))
    font.SetQuality(2);
  else if (Is(quality, "anti_alias"))
    font.SetQuality(1);
  else if (Is(quality, "no_anti_alias"))
    font.SetQuality(3);
  else if (Is(quality, "default"))
    font.SetQuality(0);
  if (const char* escapement = attributes.GetValue("font_escapement")) {
    float angle = 0.0f;
    // The self-comparison is false only for NaN, which therefore becomes 0 like a text that can't
    // be parsed.
    if (!Core::ParseNumber(escapement, angle) || !(angle == angle))
      angle = 0.0f;
    font.SetAngle(angle);
  }
}

std::uint32_t ReadTextColor(const char* text, std::uint32_t current) {
  const char* hash = text ? std::strchr(text, '#') : nullptr;
  if (!hash)
    return current;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(hash + 1, &end, 16);
  // strtoull would itself skip a space or take a sign after the '#', so those are turned down
  // here.
  if (end == hash + 1 || hash[1] == '-' || hash[1] == '+' || hash[1] == ' ')
    return current;
  // The low 24 bits count, without expanding short forms: "#F80" is read as 000F80, while
  // "#FF8000" returns 0x000080FF.
  const auto bits = static_cast<std::uint32_t>(value & 0xFFFFFFu);
  const std::uint32_t red = (bits >> 16) & 0xFF, green = (bits >> 8) & 0xFF, blue = bits & 0xFF;
  return red | (green << 8) | (blue << 16);
}

int ParsePenStyle(const char* text) {
  if (Is(text, "dash"))
    return 1;
  if (Is(text, "dot"))
    return 2;
  if (Is(text, "dash_dot"))
    return 3;
  if (Is(text, "dash_dot_dot"))
    return 4;
  return 0;
}

int ParseDrawStyle(const IConstNamedAttributes& attributes) {
  const char* style = attributes.GetValue("draw_style");
  if (Is(style, "points"))
    return 0;
  if (Is(style, "wireframe"))
    return 1;
  return 2;
}

const Graphics::IFontDescription& GetDefaultSkinFontDescription() {
  // Built once, on the first call; a default GUI font that changes later is not picked up.
  static const Graphics::CFontDescription description = [] {
    Graphics::CFontDescription font(Graphics::GetDefaultGUIFontDescription());
    font.SetWeight(400);
    font.SetUnderline(false);
    return font;
  }();
  return description;
}

} // namespace Orrin::SkinEngine
