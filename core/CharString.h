#pragma once
// The framework's string type: a growable, NUL-terminated byte string (UTF-8
// text), with the path helpers of the file code ('/' separated paths), a
// tokenizer, and the functors that key hash maps by strings.

#include <cstdarg>
#include <cstddef>
#include <memory>

#include "core/DynamicVector.h"

namespace Orrin::Core {

// A NUL-terminated byte string over a growable char buffer.
//
// The buffer's count is the length + 1 for a non-empty string and 0 or 1 for an
// empty one; an empty string may have no buffer at all. Every read goes through
// GetString(), which never returns null. Lengths and indices are int: a text
// that would be longer than an int counts (with its NUL) fails as an
// allocation would, with std::bad_alloc, and the string keeps its text.
//
// Texts handed in may point into the string's own buffer: the string copies
// them first where it would otherwise overwrite them.
class CCharString {
public:
  using CBuffer = TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier<char>>;

  CCharString() = default;
  // Null gives an empty string without buffer.
  CCharString(const char* text);
  // The copy always has a buffer (count 1 for an empty source).
  CCharString(const CCharString& source);
  CCharString& operator=(const CCharString& source);
  // Moving hands the buffer over; the source is left empty without buffer.
  CCharString(CCharString&& source) noexcept { m_buffer.Swap(source.m_buffer); }
  CCharString& operator=(CCharString&& source) noexcept;
  CCharString& operator=(const char* text);
  ~CCharString() = default;

  // Takes ownership of an array-new'd NUL-terminated text as the buffer (count =
  // capacity = strlen + 1); null releases the buffer.
  void Attach(char* text);
  // Hands the buffer (null when there is none) to the caller; the string is left
  // without buffer.
  std::unique_ptr<char[]> Detach();
  // A new copy of the text with its NUL.
  std::unique_ptr<char[]> Duplicate() const;

  // Replaces the text; null empties the string and releases its buffer. The old
  // content is discarded, not copied, when the buffer moves.
  void Assign(const char* text, bool freeExtra = true);
  void Assign(const CCharString& source, bool freeExtra = true);
  // The first n characters of the source (n clipped to its length).
  void AssignLeft(int n, const CCharString& source);
  // The characters start .. end (inclusive) of the source; end is clipped to the
  // source's last character. Empty when start is past the end or end < start.
  void AssignSubString(const CCharString& source, int start, int end);
  void Empty(bool freeExtra = true);

  // Appends a NUL-terminated text; null or "" changes nothing.
  void Append(const char* text, bool freeExtra = true);
  // Appends another string; an empty string without buffer gets count 1.
  void Append(const CCharString& other);
  // Appends len bytes that need not be NUL-terminated.
  void Append(const char* buffer, int len, bool freeExtra);
  // Inserts text at index (0 <= index <= length); otherwise nothing.
  void Insert(const char* text, int index);
  // Cuts the text to length characters (a negative length counts as 0).
  void Truncate(int length, bool freeExtra = true);
  // Replaces every non-overlapping occurrence of pattern, left to right, and
  // returns their number. A null or empty pattern replaces nothing.
  int Replace(const char* pattern, const char* replacement);
  // ASCII lower-casing (independent of the process locale).
  void ToLower();
  // Makes room for length characters; the text is unchanged.
  void Reserve(int length, bool freeExtra = true);
  // printf-style formatting into the string, in the classic "C" notation
  // whatever the locale (FormatClassic). The result is measured first: a
  // reserved buffer is written in place, a too small one grows. The arguments
  // must not point into this string when its buffer is large enough.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Format over an argument list (which it consumes).
  void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  const char* GetString() const { return m_buffer.GetCount() < 2 ? "" : m_buffer.GetData(); }
  int GetLength() const { return m_buffer.GetCount() > 1 ? m_buffer.GetCount() - 1 : 0; }
  // The buffer's count and capacity (length + 1, or 0/1 when empty).
  int GetCount() const { return m_buffer.GetCount(); }
  int GetCapacity() const { return m_buffer.GetCapacity(); }

  // The text from index on; null when index < 0 or index > length.
  const char* GetStringAt(int index) const;
  // First index >= start holding c, up to and including the terminating NUL; -1
  // when absent.
  int FindChar(int start, char c) const;
  // Last index <= start holding c; a start that is negative or past the length
  // starts at the length. -1 when absent.
  int ReverseFindChar(int start, char c) const;
  // First occurrence of pattern at or after start; -1 when absent or when start
  // is at or past the length.
  int Find(int start, const char* pattern) const;
  // Non-overlapping occurrences, counted left to right; 0 for null or "".
  int CountOccurrences(const char* pattern) const;
  // Parses a number in the classic "C" notation whatever the process locale;
  // leading white space and a trailing rest are accepted. True when at least one
  // character was consumed; value is unchanged otherwise.
  bool ToDouble(double& value) const;

  // Byte equality; null reads as "".
  bool operator==(const char* text) const;
  bool operator==(const CCharString& other) const;
  // Lexicographic order of unsigned bytes.
  bool operator<(const CCharString& other) const;

  // Paths ('/' is the separator).
  // True when the path begins with '/'.
  bool IsAbsolutePath() const;
  // Appends '/' unless the string is empty or already ends with one, then the
  // component.
  void AppendPathComponent(const char* component);
  // The text up to and including the last '/'; "" when there is none.
  std::unique_ptr<char[]> GetDirectory() const;
  // The text after the last '/' (the whole text when there is none).
  std::unique_ptr<char[]> GetFileName() const;
  // The file name from its last '.' on, the dot included; "" when the file
  // name has no dot (a dot in a folder name does not count).
  std::unique_ptr<char[]> GetExtension() const;
  // The file name up to its last '.' (excluded); the whole name without dot.
  std::unique_ptr<char[]> GetFileTitle() const;
  // Inserts text before the extension (see GetExtension), at the end when the
  // file name has none.
  void InsertBeforeExtension(const char* text);
  // Turns every '\' into '/', keeps a leading "//" and drops empty components.
  void NormalizePath();
  // Normalizes the path and, when it lies under base (compared
  // case-sensitively), makes it relative to base and returns true.
  bool MakeRelativePath(const char* base);
  // A relative path becomes base (normalized) joined with it; returns false and
  // changes nothing for an absolute path.
  bool MakeAbsolutePath(const char* base);

private:
  using CNonCopyingBuffer = TNCDynamicVector<char, CExpGrowthStrategy>;

  // Resizes without keeping the content (the caller overwrites all of it).
  void ResizeDiscarding(int count, bool freeExtra) { m_buffer.CNonCopyingBuffer::SetCount(count, freeExtra); }
  // Sets the text to the given bytes (which must not lie in this buffer).
  void AssignBytes(const char* bytes, int len, bool freeExtra);
  // Appends bytes (which must not lie in this buffer); always leaves a buffer.
  void AppendBytes(const char* bytes, int len, bool freeExtra);
  bool PointsIntoBuffer(const char* text) const;
  // Index of the file name's last '.', or -1.
  int FindExtension() const;

  CBuffer m_buffer;
};

// Walks the tokens of a source string split at one separator character, in
// either direction. The tokenizer's own text is the current token. The source is
// not owned and must outlive the tokenizer.
//
//   CCharStringTokenizer tokens(&text, ',');
//   for (tokens.First(); !tokens.IsEnd(); tokens.Next())
//     Use(tokens.GetString());
class CCharStringTokenizer : public CCharString {
public:
  CCharStringTokenizer(const CCharString* source, char separator);

  void First();
  void Next();
  void Last();
  void Previous();
  bool IsEnd() const { return m_ended; }
  void SetEnd();

private:
  int SourceLength() const { return m_source ? m_source->GetLength() : 0; }

  const CCharString* m_source;
  char m_separator;
  // The separator that ends (forward) or precedes (backward) the current token:
  // -1 before the first token of a forward walk, the source length at its end.
  int m_position = 0;
  int m_direction = 0; // +1 forward, -1 backward, 0 not started or ended
  bool m_ended = false;
};

} // namespace Orrin::Core

namespace Orrin::CoreUtilities {

// Hash of string keys: h = h * 5 + c for every character c taken as a signed
// byte, in wrapping 32-bit arithmetic. Transparent, like CCharStringEquals: a
// map keyed by CCharString is searched with a plain text without a copy.
struct CCharStringHash {
  using is_transparent = void;
  std::size_t operator()(const Core::CCharString& text) const { return (*this)(text.GetString()); }
  std::size_t operator()(const char* text) const;
};

// Byte equality of string keys (a null text reads as "").
struct CCharStringEquals {
  using is_transparent = void;
  bool operator()(const Core::CCharString& a, const Core::CCharString& b) const { return a == b; }
  bool operator()(const Core::CCharString& a, const char* b) const { return a == b; }
  bool operator()(const char* a, const Core::CCharString& b) const { return b == a; }
};

// Equality of NUL-terminated strings, for maps keyed by const char*.
struct CCharEquals {
  bool operator()(const char* a, const char* b) const;
};

} // namespace Orrin::CoreUtilities
