#pragma once
// Integer pixel geometry: points and rectangles for widget positions and sizes,
// hit tests, invalidated areas and clipping. Plain values, passed by value or
// by const reference.

namespace Orrin::Core {

class C2DPoint {
public:
  C2DPoint() = default;
  C2DPoint(int x, int y) : x(x), y(y) {}

  bool operator==(const C2DPoint&) const = default;
  C2DPoint& operator+=(const C2DPoint& other) {
    x += other.x;
    y += other.y;
    return *this;
  }
  void Negate() {
    x = -x;
    y = -y;
  }

  int x = 0;
  int y = 0;
};

// Covers the columns x .. x + width - 1 and the rows y .. y + height - 1: the
// left and top edges are inside, the right and bottom edges outside. A width or
// height of 0 or less covers nothing. Edges are computed without overflow;
// results that do not fit are clamped to the int range.
class C2DRectangle {
public:
  C2DRectangle() = default;
  C2DRectangle(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}
  C2DRectangle(const C2DPoint& position, const C2DPoint& size)
      : x(position.x), y(position.y), width(size.x), height(size.y) {}

  // The rectangle from the first to the second corner, both inside.
  static C2DRectangle FromCorners(const C2DPoint& first, const C2DPoint& second);

  bool operator==(const C2DRectangle&) const = default;

  bool Contains(const C2DPoint& point) const;
  // Whether the rectangle covers no pixel (no width or no height).
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  // Turns a negative width or height into the same area with a positive one.
  C2DRectangle& Normalize();
  // The common area; disjoint rectangles give a width or height of 0 at the
  // larger origin, never a negative one.
  C2DRectangle Intersect(const C2DRectangle& other) const;
  // Removes other from this rectangle when what is left is still one
  // rectangle: other spans this one along one axis and covers one of its ends
  // along the other. Otherwise nothing changes. When other covers this one
  // entirely, the top is cut past the bottom and the height ends 0 or less.
  void Subtract(const C2DRectangle& other);

  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

} // namespace Orrin::Core
