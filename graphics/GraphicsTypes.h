#pragma once
// The value types of the drawing interface: sizes, points with fractional
// coordinates, colours and text formats. Integer points and rectangles are
// core's C2DPoint and C2DRectangle.

#include <cstdint>

#include "core/Geometry.h"

namespace Orrin::Graphics {

using Core::C2DPoint;
using Core::C2DRectangle;

class C2DSize {
public:
  C2DSize() = default;
  C2DSize(int width, int height) : width(width), height(height) {}

  bool operator==(const C2DSize&) const = default;

  int width = 0;
  int height = 0;
};

// A position between pixels: the pixel (x, y) covers x .. x + 1 and y .. y + 1.
class C2DFloatPoint {
public:
  C2DFloatPoint() = default;
  C2DFloatPoint(float x, float y) : x(x), y(y) {}

  bool operator==(const C2DFloatPoint&) const = default;

  float x = 0;
  float y = 0;
};

// An opaque colour, one byte per channel, red first.
class CRGBColor {
public:
  CRGBColor() = default;
  CRGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) : r(r), g(g), b(b) {}

  bool operator==(const CRGBColor&) const = default;

  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

// How a text is laid out in a rectangle.
class CTextFormat {
public:
  // Bits of flags.
  static constexpr std::uint8_t kSingleLine = 1;
  static constexpr std::uint8_t kWordWrap = 2;
  // A glyph for each character, not shaped (see Platform::SetTextShaping):
  // for text whose shaping would cost more than it may.
  static constexpr std::uint8_t kUnshaped = 4;
  // Vertical alignments.
  static constexpr int kTop = 0;
  static constexpr int kVCenter = 1;
  static constexpr int kBottom = 2;
  // Horizontal alignments.
  static constexpr int kLeft = 0;
  static constexpr int kCenter = 1;
  static constexpr int kRight = 2;

  CTextFormat() = default;
  CTextFormat(std::uint8_t flags, int verticalAlignment, int horizontalAlignment)
      : flags(flags), verticalAlignment(verticalAlignment), horizontalAlignment(horizontalAlignment) {}

  bool operator==(const CTextFormat&) const = default;

  bool IsSingleLine() const { return (flags & kSingleLine) != 0; }
  bool IsWordWrap() const { return (flags & kWordWrap) != 0; }
  bool IsUnshaped() const { return (flags & kUnshaped) != 0; }

  std::uint8_t flags = 0;
  int verticalAlignment = kTop;
  int horizontalAlignment = kLeft;
};

} // namespace Orrin::Graphics
