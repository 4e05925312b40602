#pragma once
// Case and character classes of text, the same whatever the C library's
// character locale (a program takes it from the environment, and a host's
// may be anything: under a Turkish one tolower('I') is not 'i'):
// - ASCII's for program text: names, keywords, identifiers, labels,
//   messages, markup;
// - Unicode's simple case folding for the user's text, UTF-8 (list items,
//   file names): one character for one, "I" and "i" alike, "İ" (U+0130) and
//   "ı" (U+0131) each themselves.

#include <cstddef>
#include <string>
#include <string_view>

namespace Orrin::Platform {

constexpr bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiAlpha(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
constexpr bool IsAsciiHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? char(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? char(c - 'a' + 'A') : c; }

// Whether the texts are equal with ASCII letters in either case.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
// The text with its first character an ASCII capital if it is a letter.
std::string WithAsciiCapital(std::string text);

// The character of UTF-8 text at index, and how many bytes it takes; a byte
// that starts no well-formed sequence (a stray or truncated one, an overlong
// form, a surrogate, past U+10FFFF) is one byte long and stands for
// U+DC00 + the byte, a value no well-formed text gives.
char32_t Utf8CharacterAt(std::string_view text, std::size_t index, std::size_t& length);

// Appends a character's UTF-8 form (a value past U+10FFFF or a surrogate as
// it comes: its caller's to refuse).
void AppendUtf8(std::string& text, char32_t character);

// Unicode's simple case folding of a character (any other value is itself).
char32_t SimpleCaseFold(char32_t character);
// UTF-8 text with each character folded; bytes that start no well-formed
// sequence are kept as they are.
std::string SimpleCaseFolded(std::string_view text);

// A name (a file's, a path, a skin's or the user's text) as a sentence the
// program composes around it shows it: between FIRST STRONG ISOLATE (U+2068)
// and POP DIRECTIONAL ISOLATE (U+2069), so that the sentence keeps its own
// direction (an English one reads left to right with a Hebrew or Arabic name
// in it, also one that starts with the name) and the name inside reads as it
// reads alone. The name's own isolates stay inside it: those it leaves open
// are closed before its end, and an end of an isolate it never opened is
// left out. Only for text that the project draws itself: never in a file
// name, a log or an X window's title.
std::string IsolatedName(std::string_view name);

// Puts together the characters of UTF-8 text that comes a byte at a time
// (character messages): Add gives the character a byte completes, 0 while
// one is unfinished or for a byte that belongs to none.
class CUtf8Characters {
public:
  char32_t Add(unsigned char byte);

private:
  std::string m_pending;
};

} // namespace Orrin::Platform
