#pragma once
// The small readers with which skin code takes attribute values apart: numbers
// with defaults, colours written #RRGGBB, wildcard patterns, the '$' expansion
// of variables and the joining of file names to a folder.
//
// Numbers are read in the classic "C" notation whatever the process or thread
// locale. A number outside the range of its type, and a non-finite one ("nan",
// "inf"), is not a number: the reader falls back as it does for text that is
// not a number at all.

#include <cstdint>
#include <memory>

#include "core/CharString.h"
#include "core/NamedAttributes.h"
#include "graphics/GraphicsTypes.h"

namespace Orrin::SkinEngine {

using Containers::IConstNamedAttributes;
using Containers::INamedAttributes;

// The value of the attribute read as a decimal int ("12xyz" reads 12); the
// default when the attribute is missing or does not begin with a number.
int GetIntAttribute(const IConstNamedAttributes& attributes, const char* name, int defaultValue);

// The text read as a float ("1.5e3" reads 1500); the default when it does not
// begin with a number (null included).
float ParseFloat(const char* text, float defaultValue);

// Read a number from the start of the text into *out and answer the number of
// characters read, leading white space included; 0, with *out untouched, when
// the text is null or does not begin with a number.
int ReadDouble(const char* text, double* out);
int ReadInt(const char* text, int* out);

// True when the attribute exists and equals the value byte for byte.
bool AttributeEquals(const IConstNamedAttributes& attributes, const char* name, const char* value);

// Reads the hexadecimal number that follows the text's first character (the
// '#' of "#RRGGBB") and answers its bits 16-23, 8-15 and 0-7 as red, green
// and blue. False, with the channels untouched, when the text has no '#' or
// no hexadecimal digits follow (or too many to be a number).
bool ReadHexColor(const char* text, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

// Sets the colour from a text written #RRGGBB (see ReadHexColor); any other
// text leaves the colour unchanged. Returns the colour.
Graphics::CRGBColor& ParseColor(const char* text, Graphics::CRGBColor& color);

// The index of the first c in the text, its terminating NUL included (so c = 0
// gives the length); -1 when there is none or the text is null.
int FindCharIndex(const char* text, char c);

// The index of the last '%' (percentage sizes); -1 when there is none or the
// text is null.
int FindLastPercent(const char* text);

// For a non-empty text, the index of its first character among
// ".+- 0123456789" (the text's length when there is none); -1 for a null or
// empty text.
int FindNumberStart(const char* text);

// True when the text is not null and contains '*'.
bool HasWildcard(const char* text);

// True when the pattern matches the whole text: '*' in the pattern stands for
// any run of characters (the empty one included), every other character for
// itself. A null text or pattern reads as "".
bool WildcardMatch(const char* text, const char* pattern);

// Both null: true; one null: false; otherwise byte equality.
bool StringsEqual(const char* a, const char* b);

// 0 for null, otherwise the length.
int StringLength(const char* text);

// What the expansions of variables may make in one parse: no expanded text
// longer than kMaxLength characters, and no more than kMaxWork characters made
// or read by all of them together (the texts with a '$' that they read, the
// values they copy, and kLookupCost for every name between two '$' looked
// up). An expansion that would pass either bound is not made; the budget
// keeps the first refusal until it is taken.
class CExpansionBudget {
public:
  static constexpr long long kMaxLength = 1 << 20;
  static constexpr long long kMaxWork = 64LL << 20;
  // Looking a name up takes about as long as copying this many characters: a
  // text dense with '$' (a value left unexpanded that doubles again) costs
  // what it takes to read.
  static constexpr long long kLookupCost = 64;

  // A budget of kMaxWork characters (another amount for tests).
  explicit CExpansionBudget(long long work = kMaxWork) : m_workLeft(work), m_work(work) {}
  // The whole work back, the refusal dropped.
  void Reset();

  // Whether expanding the variable name may copy added more characters into
  // a text that will then hold at least length characters: the length is
  // within kMaxLength and added within the work left (which it then spends).
  // A refusal is kept (the first one only).
  bool Allow(const char* name, long long length, long long added);
  // The refusal kept: the variable's name and whether the work was spent (else
  // the text was too long); the refusal is dropped. False when none was kept.
  bool TakeRefusal(Core::CCharString& name, bool& workSpent);
  long long GetWork() const { return m_work; }

private:
  long long m_workLeft;
  long long m_work;
  bool m_refused = false;
  bool m_refusedForWork = false;
  Core::CCharString m_refusedName;
};

// Replaces every $name$ of the text whose name is one of the variables by the
// variable's value. The value is inserted as it is, not scanned again, and the
// '$' that closes a replaced name opens nothing; when the name between two
// '$' is not a variable, the second '$' opens the next name (with a = 1 and
// b = 2, "$a$b$" becomes "1b$", and "5$ or $a$" becomes "5$ or 1"). There is no
// escape for a literal '$'. True when something was replaced; otherwise the
// text is unchanged. With a budget, an expansion that the budget refuses
// leaves the text unchanged (false).
bool ExpandVariables(const IConstNamedAttributes& variables, Core::CCharString& text,
                     CExpansionBudget* budget = nullptr);

// Runs ExpandVariables on every attribute value and stores each value that
// changed. True when at least one value changed.
bool ExpandAttributeVariables(const IConstNamedAttributes& variables, INamedAttributes& attributes,
                              CExpansionBudget* budget = nullptr);

// The path joined to the folder with '/' and normalised: '\' becomes '/' and
// empty components are dropped, so "/skin" and "img//a.png" give
// "/skin/img/a.png". A path that begins with a separator is joined all the
// same: file attributes are always relative to their folder. A null folder or
// path reads as "".
std::unique_ptr<char[]> MakeFilePath(const char* folder, const char* path);

} // namespace Orrin::SkinEngine
