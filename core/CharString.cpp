/*
 * Keeps a NUL-terminated byte string in one growable buffer and builds searching, formatting, path
 * handling and a two-way tokenizer on it. The buffer's count includes the NUL, so "abc" has count
 * 4, while count 0 stands for an empty string. Assigning and appending size the buffer first, then
 * copy the bytes and write the NUL; a source that may lie in the same buffer is copied aside
 * beforehand. The tokenizer is itself such a string: its text is the current token, and First or
 * Last starts a walk that Next and Previous continue.
 */
#include "core/CharString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <locale.h>
#include <new>

#include "core/NumberText.h"

namespace Orrin::Core {

namespace {

constexpr char kSeparator = '/';

// The length of a text, which must fit an int with room for its NUL.
int Length(const char* text) { return CheckedCount(static_cast<long long>(std::strlen(text)) + 1) - 1; }

// The count of a text of length characters followed by more characters and
// its NUL; a text that an int cannot count fails as an allocation would.
int CountAfter(int length, long long more) { return CheckedCount(length + more + 1); }

// Copies exactly len bytes and adds the NUL itself, so text may be the middle of a longer string.
std::unique_ptr<char[]> CopyOf(const char* text, int len) {
  auto copy = std::make_unique<char[]>(static_cast<size_t>(len) + 1);
  std::memcpy(copy.get(), text, static_cast<size_t>(len));
  copy[static_cast<size_t>(len)] = '\0';
  return copy;
}

} // namespace

CCharString::CCharString(const char* text) { Assign(text, true); }

CCharString::CCharString(const CCharString& source) { Assign(source, true); }

CCharString& CCharString::operator=(const CCharString& source) {
  Assign(source, true);
  return *this;
}

CCharString& CCharString::operator=(CCharString&& source) noexcept {
  // Without this test a self-move would swap the text into released and lose it. Otherwise the old
  // text leaves with released and source ends up with an empty buffer.
  if (this != &source) {
    CBuffer released;
    released.Swap(m_buffer);
    m_buffer.Swap(source.m_buffer);
  }
  return *this;
}

CCharString& CCharString::operator=(const char* text) {
  Assign(text, true);
  return *this;
}

bool CCharString::PointsIntoBuffer(const char* text) const {
  const char* begin = m_buffer.GetData();
  if (!begin || !text)
    return false;
  // The std function objects order unrelated pointers too, which the built-in operators do not
  // promise. The range runs over the whole capacity, not just the text in use.
  std::less_equal<const char*> lessEqual;
  return lessEqual(begin, text) && std::less<const char*>()(text, begin + m_buffer.GetCapacity());
}

void CCharString::Attach(char* text) {
  if (!text) {
    m_buffer.Attach(nullptr, 0, 0);
    return;
  }
  // The string takes the block over and assumes no room beyond the NUL: "Hello" gives count and
  // capacity 6.
  int count = Length(text) + 1;
  m_buffer.Attach(text, count, count);
}

std::unique_ptr<char[]> CCharString::Detach() {
  // A buffer kept with count 0 still holds an old text: hand out "".
  if (m_buffer.GetCount() == 0 && m_buffer.GetData())
    m_buffer[0] = '\0';
  return std::unique_ptr<char[]>(m_buffer.Detach());
}

std::unique_ptr<char[]> CCharString::Duplicate() const { return CopyOf(GetString(), GetLength()); }

// The resize discards the old contents, so bytes must not point into this buffer; Assign and
// AssignSubString copy such a source first.
void CCharString::AssignBytes(const char* bytes, int len, bool freeExtra) {
  ResizeDiscarding(CountAfter(len, 0), freeExtra);
  std::memcpy(m_buffer.GetData(), bytes, static_cast<size_t>(len));
  m_buffer[len] = '\0';
}

void CCharString::Assign(const char* text, bool freeExtra) {
  // Null drops to count 0, whereas "" goes through AssignBytes and leaves count 1; both read as an
  // empty string.
  if (!text) {
    m_buffer.SetCount(0, true);
    return;
  }
  if (PointsIntoBuffer(text)) {
    CCharString copy(text);
    AssignBytes(copy.GetString(), copy.GetLength(), freeExtra);
    return;
  }
  AssignBytes(text, Length(text), freeExtra);
}

// Going through the pointer form lets its overlap check handle self-assignment as well.
void CCharString::Assign(const CCharString& source, bool freeExtra) { Assign(source.GetString(), freeExtra); }

void CCharString::AssignLeft(int n, const CCharString& source) {
  n = std::min(n, source.GetLength());
  if (n <= 0) {
    m_buffer.SetCount(0, true);
    return;
  }
  AssignSubString(source, 0, n - 1);
}

void CCharString::AssignSubString(const CCharString& source, int start, int end) {
  int sourceLength = source.GetLength();
  // Both ends are inclusive and clamped to the source: 2 to 9 of "abcdef" becomes 2 to 5 and gives
  // "cdef". An empty or reversed range empties this string.
  end = std::min(end, sourceLength - 1);
  start = std::max(start, 0);
  if (start >= sourceLength || end < start) {
    m_buffer.SetCount(0, true);
    return;
  }
  if (&source == this) {
    CCharString copy(source);
    AssignBytes(copy.GetString() + start, end - start + 1, true);
    return;
  }
  AssignBytes(source.GetString() + start, end - start + 1, true);
}

void CCharString::Empty(bool freeExtra) { m_buffer.SetCount(0, freeExtra); }

void CCharString::AppendBytes(const char* bytes, int len, bool freeExtra) {
  // The old length is taken before SetCount changes it. Appending "de" to "abc" raises the count
  // from 4 to 6, writes over the old NUL at 3 and puts a new one at 5.
  int length = GetLength();
  m_buffer.SetCount(CountAfter(length, len), freeExtra);
  std::memcpy(m_buffer.GetData() + length, bytes, static_cast<size_t>(len));
  m_buffer[length + len] = '\0';
}

void CCharString::Append(const char* text, bool freeExtra) {
  if (!text || !*text)
    return;
  Append(text, Length(text), freeExtra);
}

void CCharString::Append(const CCharString& other) { Append(other.GetString(), other.GetLength(), true); }

void CCharString::Append(const char* buffer, int len, bool freeExtra) {
  if (!buffer || len < 0)
    len = 0;
  // Growing may move the buffer and leave the argument dangling, so a piece of this string's own
  // text is copied first.
  if (len > 0 && PointsIntoBuffer(buffer)) {
    CCharString copy;
    copy.AppendBytes(buffer, len, true);
    AppendBytes(copy.GetString(), len, freeExtra);
    return;
  }
  AppendBytes(buffer, len, freeExtra);
}

void CCharString::Insert(const char* text, int index) {
  int length = GetLength();
  if (!text || index < 0 || index > length)
    return;
  // The tail is saved because the inserted text overwrites it. With "cd" put into "abef" at 2,
  // "ef" is saved, "cd" goes to 2 and "ef" with its NUL to 4.
  CCharString tail(GetString() + index);
  CCharString inserted;
  if (PointsIntoBuffer(text)) {
    inserted.Assign(text);
    text = inserted.GetString();
  }
  int len = Length(text);
  m_buffer.SetCount(CountAfter(length, len), false);
  std::memcpy(m_buffer.GetData() + index, text, static_cast<size_t>(len));
  std::memcpy(m_buffer.GetData() + index + len, tail.GetString(), static_cast<size_t>(tail.GetLength()) + 1);
}

void CCharString::Truncate(int length, bool freeExtra) {
  length = std::max(length, 0);
  // Truncation only shortens; this return also keeps an empty string from being indexed below.
  if (length >= GetLength())
    return;
  m_buffer[length] = '\0';
  m_buffer.SetCount(length + 1, freeExtra);
}

int CCharString::Replace(const char* pattern, const char* replacement) {
  int occurrences = CountOccurrences(pattern);
  if (occurrences == 0)
    return 0;
  if (!replacement)
    replacement = "";
  const int patternLength = Length(pattern);
  const int replacementLength = Length(replacement);
  // Replacing "." by "::" in "a.b.c" gives 5 + (2 - 1) * 2 = 7. The product is formed in long long
  // so that it cannot overflow before the check.
  const int newLength =
      CountAfter(GetLength(), static_cast<long long>(replacementLength - patternLength) * occurrences) - 1;
  if (newLength == 0) {
    m_buffer.SetCount(0, true);
    return occurrences;
  }
  // Built aside, so that pattern and replacement may point into this string.
  char* result = new char[static_cast<size_t>(newLength) + 1];
  const char* read = GetString();
  char* write = result;
  // The search resumes behind each match in the old text, so inserted replacements are not
  // searched again. CountOccurrences steps the same way, which is what makes newLength fit.
  for (const char* found = std::strstr(read, pattern); found; found = std::strstr(read, pattern)) {
    write = std::copy(read, found, write);
    write = std::copy(replacement, replacement + replacementLength, write);
    read = found + patternLength;
  }
  std::strcpy(write, read);
  m_buffer.Attach(result, newLength + 1, newLength + 1);
  return occurrences;
}

void CCharString::ToLower() {
  char* text = m_buffer.GetData();
  // Only ASCII letters change, whatever the locale; bytes of multi-byte characters stay as they
  // are.
  for (int i = 0, length = GetLength(); i < length; ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z')
      text[i] = static_cast<char>(text[i] - 'A' + 'a');
  }
}

void CCharString::Reserve(int length, bool freeExtra) {
  // Never below the text, which must survive.
  int oldLength = GetLength();
  // The first call obtains the room and the second sets the count back to the text. The second
  // passes false so that the room is not given up again.
  m_buffer.SetCount(CountAfter(std::max(length, oldLength), 0), freeExtra);
  m_buffer.SetCount(oldLength + 1, false);
  m_buffer[oldLength] = '\0';
}

void CCharString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CCharString::FormatV(const char* format, va_list args) {
  va_list measureArgs;
  // Measuring consumes an argument list, so it works on a copy and args stays fresh for the real
  // output.
  va_copy(measureArgs, args);
  const int length = FormatClassicV(nullptr, 0, format, measureArgs);
  va_end(measureArgs);
  if (length < 0) {
    m_buffer.SetCount(0, false);
    return;
  }
  if (length < m_buffer.GetCapacity()) {
    FormatClassicV(m_buffer.GetData(), static_cast<size_t>(length) + 1, format, args);
    m_buffer.SetCount(length + 1, false);
  } else {
    // Formatted into a new buffer while the old one (which the arguments may
    // point into) is still alive.
    const int capacity = m_buffer.GetGrowthStrategy().ComputeCapacity(CountAfter(length, 0), m_buffer.GetCapacity());
    char* data = new char[static_cast<size_t>(capacity)];
    FormatClassicV(data, static_cast<size_t>(length) + 1, format, args);
    m_buffer.Attach(data, length + 1, capacity);
  }
}

const char* CCharString::GetStringAt(int index) const {
  // An index equal to the length is allowed and yields a pointer to the closing NUL.
  if (index < 0 || index > GetLength())
    return nullptr;
  return GetString() + index;
}

int CCharString::FindChar(int start, char c) const {
  const char* text = GetString();
  // The scan includes the NUL, so searching for '\0' returns the length.
  for (int i = std::max(start, 0), length = GetLength(); i <= length; ++i) {
    if (text[i] == c)
      return i;
  }
  return -1;
}

int CCharString::ReverseFindChar(int start, char c) const {
  const char* text = GetString();
  const int length = GetLength();
  // A start outside the text means from the end; the path methods pass -1 for this.
  if (start < 0 || start > length)
    start = length;
  for (int i = start; i >= 0; --i) {
    if (text[i] == c)
      return i;
  }
  return -1;
}

int CCharString::Find(int start, const char* pattern) const {
  start = std::max(start, 0);
  if (!pattern || start >= GetLength())
    return -1;
  const char* text = GetString();
  const char* found = std::strstr(text + start, pattern);
  return found ? static_cast<int>(found - text) : -1;
}

int CCharString::CountOccurrences(const char* pattern) const {
  if (!pattern || !*pattern)
    return 0;
  const size_t patternLength = std::strlen(pattern);
  int count = 0;
  // Matches do not overlap: "aa" occurs once in "aaa". Replace sizes its result by this count, so
  // both must step alike.
  for (const char* found = std::strstr(GetString(), pattern); found;
       found = std::strstr(found + patternLength, pattern))
    ++count;
  return count;
}

bool CCharString::ToDouble(double& value) const {
  const char* text = GetString();
  char* end = nullptr;
  // The fixed locale keeps '.' as the decimal point. Trailing text is ignored, so "12px" gives 12;
  // with no number at the start, value is left alone.
  const double parsed = strtod_l(text, &end, ClassicLocale());
  if (end == text)
    return false;
  value = parsed;
  return true;
}

bool CCharString::operator==(const char* text) const {
  return std::strcmp(GetString(), text ? text : "") == 0;
}

bool CCharString::operator==(const CCharString& other) const {
  return GetLength() == other.GetLength() && std::strcmp(GetString(), other.GetString()) == 0;
}

bool CCharString::operator<(const CCharString& other) const {
  // strcmp compares the bytes as unsigned char.
  return std::strcmp(GetString(), other.GetString()) < 0;
}

bool CCharString::IsAbsolutePath() const { return GetString()[0] == kSeparator; }

void CCharString::AppendPathComponent(const char* component) {
  const int length = GetLength();
  // An empty path gets no separator, so appending to it does not turn a relative component into an
  // absolute one.
  if (length > 0 && GetString()[length - 1] != kSeparator)
    Append("/", true);
  Append(component, true);
}

std::unique_ptr<char[]> CCharString::GetDirectory() const {
  // The separator is kept: "/usr/a.txt" gives "/usr/". Without one, -1 + 1 = 0 bytes are copied.
  return CopyOf(GetString(), ReverseFindChar(-1, kSeparator) + 1);
}

std::unique_ptr<char[]> CCharString::GetFileName() const {
  const int start = ReverseFindChar(-1, kSeparator) + 1;
  return CopyOf(GetString() + start, GetLength() - start);
}

int CCharString::FindExtension() const {
  const int dot = ReverseFindChar(-1, '.');
  // A dot in a directory name does not count: in "a.b/c" the dot at 1 lies before the separator at
  // 3. With neither present, -1 > -1 is false and the result is -1.
  return dot > ReverseFindChar(-1, kSeparator) ? dot : -1;
}

std::unique_ptr<char[]> CCharString::GetExtension() const {
  const int dot = FindExtension();
  if (dot < 0)
    return CopyOf("", 0);
  return CopyOf(GetString() + dot, GetLength() - dot);
}

std::unique_ptr<char[]> CCharString::GetFileTitle() const {
  const int start = ReverseFindChar(-1, kSeparator) + 1;
  const int dot = FindExtension();
  // For "/a/b.txt" the start is 3 and the dot 4, which leaves "b".
  return CopyOf(GetString() + start, (dot < 0 ? GetLength() : dot) - start);
}

void CCharString::InsertBeforeExtension(const char* text) {
  const int dot = FindExtension();
  Insert(text, dot < 0 ? GetLength() : dot);
}

// Unifies separators and drops empty components, but leaves "." and ".." alone. "//a///b\c" first
// becomes "//a///b/c"; the prefix "//" is kept, then "a/", "b/" and the rest "c" are added, giving
// "//a/b/c".
void CCharString::NormalizePath() {
  const int length = GetLength();
  char* text = m_buffer.GetData();
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\\')
      text[i] = kSeparator;
  }
  const int first = FindChar(0, kSeparator);
  if (first < 0)
    return;

  // The prefix: a leading "/" or "//", or the first component with its separator.
  int previous = first;
  if (first == 0 && length > 1 && text[1] == kSeparator)
    previous = 1;
  CCharString output;
  output.Append(text, previous + 1, false);
  // Every further component with its separator; empty ones are dropped.
  for (int next = FindChar(previous + 1, kSeparator); next >= 0; next = FindChar(previous + 1, kSeparator)) {
    if (next > previous + 1)
      output.Append(text + previous + 1, next - previous, false);
    previous = next;
  }
  output.Append(text + previous + 1, length - previous - 1, false);
  Assign(output);
}

bool CCharString::MakeRelativePath(const char* base) {
  NormalizePath();
  if (!base)
    return false;
  CCharString prefix(base);
  // The closing separator makes the match end at a component, so "/a/bc" is not taken as lying
  // under "/a/b". If base already ends in one, normalizing merges the two.
  prefix.Append("/", true);
  prefix.NormalizePath();
  const int prefixLength = prefix.GetLength();
  if (std::strncmp(GetString(), prefix.GetString(), static_cast<size_t>(prefixLength)) != 0)
    return false;
  // "/a/b/c.txt" with base "/a/b" becomes "c.txt". On a mismatch the path stays whole, though
  // already normalized.
  AssignSubString(*this, prefixLength, GetLength() - 1);
  return true;
}

bool CCharString::MakeAbsolutePath(const char* base) {
  if (IsAbsolutePath())
    return false;
  CCharString path(base ? base : "");
  path.NormalizePath();
  path.AppendPathComponent(GetString());
  Assign(path);
  return true;
}

// Tokenizer

CCharStringTokenizer::CCharStringTokenizer(const CCharString* source, char separator)
    : m_source(source), m_separator(separator) {}

// Ends the walk: the token is empty, and Next and Previous return at once until First or Last
// restarts it.
void CCharStringTokenizer::SetEnd() {
  Assign("");
  m_ended = true;
  m_direction = 0;
  m_position = std::max(m_source ? m_source->GetCount() : 0, 1);
}

void CCharStringTokenizer::First() {
  if (SourceLength() == 0) {
    SetEnd();
    return;
  }
  m_direction = 1;
  m_ended = false;
  Assign("");
  // A leading separator means that the first token is empty; position 0 marks that separator as
  // the token's end, so Next reads on from 1.
  if (m_source->GetString()[0] == m_separator) {
    m_position = 0;
    return;
  }
  m_position = -1;
  Next();
}

void CCharStringTokenizer::Next() {
  if (m_ended)
    return;
  if (m_direction == -1) {
    // Turning round: step back over the current token first, so that the walk
    // yields its neighbour rather than the same token again.
    m_direction = 1;
    // The direction is already switched, so this inner call does not turn again. In "a/b/c", after
    // Last and Previous give "b", it reads "b" once more and the code below then yields "c".
    Next();
    if (m_ended)
      return;
  }
  const int length = SourceLength();
  if (m_position >= length) {
    SetEnd();
    return;
  }
  // Walking forward, m_position is the separator that ended the last token. In "a/" the token "a"
  // leaves it at 1, the next token is empty and leaves it at 2, and the call after that ends the
  // walk.
  int end = m_source->FindChar(m_position + 1, m_separator);
  if (end < 0 || end > length)
    end = length;
  AssignSubString(*m_source, m_position + 1, end - 1);
  m_position = end;
}

void CCharStringTokenizer::Last() {
  if (SourceLength() == 0) {
    SetEnd();
    return;
  }
  m_direction = -1;
  m_position = SourceLength();
  m_ended = false;
  Previous();
}

void CCharStringTokenizer::Previous() {
  if (m_ended)
    return;
  if (m_direction == 1) {
    m_direction = -1;
    Previous();
    if (m_ended)
      return;
  }
  // A negative position means that the token at the very start has been delivered.
  if (m_position < 0) {
    SetEnd();
    return;
  }
  const int position = std::min(m_position, SourceLength());
  // Position 0 is handled apart because ReverseFindChar(-1) would search from the end of the
  // source instead of finding nothing.
  const int begin = position > 0 ? m_source->ReverseFindChar(position - 1, m_separator) : -1;
  AssignSubString(*m_source, begin + 1, position - 1);
  m_position = begin;
}

} // namespace Orrin::Core

namespace Orrin::CoreUtilities {

std::size_t CCharStringHash::operator()(const char* text) const {
  std::uint32_t h = 0;
  // Each step multiplies by 5 and adds the byte, wrapping at 32 bits: "ab" gives 97 * 5 + 98 =
  // 583. The signed char cast gives bytes above 127 the same value on every platform.
  for (; text && *text; ++text)
    h = h * 5u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*text)));
  return h;
}

bool CCharEquals::operator()(const char* a, const char* b) const {
  // Null equals "" here, in step with the hash, which gives 0 for both; keys that compare equal
  // must hash equal.
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

} // namespace Orrin::CoreUtilities
