#pragma once
// Text attributes of skin elements: the font attributes that an element
// applies over the font it inherits, the text colour, and the small style
// vocabularies of the graph and 3D elements.

#include <cstdint>

#include "core/NamedAttributes.h"
#include "graphics/Font.h"

namespace Orrin::SkinEngine {

using Containers::IConstNamedAttributes;

// Font heights and widths a skin can ask for stay within this range (the
// arithmetic is done in 64 bits and then clamped).
inline constexpr int kMaxSkinFontSize = 4096;

// Applies "font_face", "font_size", "font_height", "font_width",
// "font_weight", "text_decoration", "font_style", "font_quality" and
// "font_escapement", in that order; absent attributes change nothing.
void ApplyFontAttributes(Graphics::IFontDescription& font, const IConstNamedAttributes& attributes);

// "#RRGGBB" as a 32-bit colour with red in the low byte (0x00BBGGRR); the
// current colour for a text without '#' or without hexadecimal digits.
std::uint32_t ReadTextColor(const char* text, std::uint32_t current);

// Pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
int ParsePenStyle(const char* text);
// 3D draw styles ("draw_style"): 0 points, 1 wireframe, 2 solid (default).
int ParseDrawStyle(const IConstNamedAttributes& attributes);

// The font a skin starts from: the default GUI font's description, weight
// 400, no underline.
const Graphics::IFontDescription& GetDefaultSkinFontDescription();

} // namespace Orrin::SkinEngine
