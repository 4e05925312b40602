/*
 * Each function passes its argument on unchanged to the header's inline function, so a wrong one
 * arrives there as given.
 */
#include "sanitizer/library/InlineChecks.h"

namespace OrrinTest::InlineChecks {

int LibrarySquareEdge(CShape& shape) { return SquareEdge(shape); }
int LibrarySides(const CShape* shape) { return Sides(shape); }
int LibraryReadInt(const unsigned char* bytes) { return ReadInt(bytes); }
char LibrarySquareLetter(int index) { return SquareLetter(index); }

} // namespace OrrinTest::InlineChecks
