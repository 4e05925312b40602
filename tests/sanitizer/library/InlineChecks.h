#pragma once
// Inline functions that a library and a test program both compile, as the
// framework's headers have hundreds: each object that calls one out of line
// carries a copy, and the linker keeps the first it meets for the whole
// program, which for a test program is the test's (its objects come first on
// the link line). The functions are kept out of line in both, as the larger
// inline functions of the framework are at -O1.

namespace OrrinTest::InlineChecks {

class CShape {
public:
  explicit CShape(int sides) : m_sides(sides) {}
  virtual ~CShape() = default;
  int m_sides;
};

class CSquare : public CShape {
public:
  CSquare() : CShape(4) {}
  int m_edge = 1;
};

class CCircle : public CShape {
public:
  CCircle() : CShape(0) {}
};

// shape is a square.
[[gnu::noinline]] inline int SquareEdge(CShape& shape) { return static_cast<CSquare&>(shape).m_edge; }
// shape is set.
[[gnu::noinline]] inline int Sides(const CShape* shape) { return shape->m_sides; }
// bytes is aligned for an int.
[[gnu::noinline]] inline int ReadInt(const unsigned char* bytes) {
  return *reinterpret_cast<const int*>(bytes);
}
// index is at most 6, the end of the name.
[[gnu::noinline]] inline char SquareLetter(int index) {
  const char* name = "square";
  return name[index];
}

// The library's calls of the functions above (library/InlineChecks.cpp).
int LibrarySquareEdge(CShape& shape);
int LibrarySides(const CShape* shape);
int LibraryReadInt(const unsigned char* bytes);
char LibrarySquareLetter(int index);

} // namespace OrrinTest::InlineChecks
