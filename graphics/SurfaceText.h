#pragma once
// Measuring text without a surface at hand, and the device-context layer's
// text flags of a text format.

#include <cstdint>

#include "graphics/Font.h"
#include "graphics/GraphicsTypes.h"

namespace Orrin::Graphics {

// The layer's DrawText flags of a format: single line, word break, centre or
// right, vertical centre or bottom (0: top left). Other alignment values add
// nothing.
unsigned GetTextFormatFlags(const CTextFormat& format);

// The size of the text laid out by the format and wrapped at width, in the
// font (null: the layer's default font), as IDrawSurface::GetTextExtent gives
// it; measured on a small scratch bitmap. Throws std::bad_alloc without the
// memory for that bitmap.
C2DSize MeasureText(const char* text, const CTextFormat& format, int width, const IFont* font = nullptr);

} // namespace Orrin::Graphics
