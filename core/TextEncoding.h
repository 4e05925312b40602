#pragma once
// Text encodings at the edges of the framework: the framework's own text is
// UTF-8; text read from files in an older single-byte encoding is turned into
// UTF-8 on reading.

#include <string>
#include <string_view>

namespace Orrin::Core {

// Single-byte encodings that stored text may be in.
enum class ESingleByteEncoding {
  kLatin1,      // ISO-8859-1: byte b is the character U+00bb
  kWindows1252, // as ISO-8859-1, but 0x80-0x9F are the typographic characters of
                // Windows-1252; the five bytes it leaves undefined (0x81, 0x8D,
                // 0x8F, 0x90, 0x9D) keep their ISO-8859-1 meaning
};

// Whether the bytes are well-formed UTF-8: no stray continuation byte, no
// truncated or overlong sequence, no surrogate and nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The text with each byte that starts no well-formed sequence replaced by
// U+FFFD (the replacement character); valid text comes back unchanged.
std::string ReplaceInvalidUtf8(std::string_view text);

// The ISO-8859-1 form of UTF-8 text: each character above U+00FF, and each
// byte that starts no well-formed sequence, becomes missing.
std::string Utf8ToLatin1(std::string_view text, char missing = '?');

// Appends the UTF-8 form of text read in the encoding.
void AppendAsUtf8(std::string_view text, ESingleByteEncoding encoding, std::string& out);

// The text itself when it is valid UTF-8, otherwise its bytes read as
// Windows-1252: what the framework makes of text of unknown origin.
std::string ToValidUtf8(std::string_view text);

// Text from outside (a file name, an argument, text read from a file or
// another program) as a message may show it on a terminal: every byte that
// could drive the terminal or is no character is written as \xHH (two
// lower-case hex digits): the C0 controls but tab (and line feed with
// keepLineFeeds, for text of several lines), DEL, both bytes of each C1
// control (U+0080 to U+009F, "\xc2\x9b") and each byte that starts no
// well-formed UTF-8 sequence. Every other character, of any script, stays as
// it is. Every program and message of the framework that repeats such text
// writes it so.
std::string EscapeControlBytes(std::string_view text, bool keepLineFeeds = false);

} // namespace Orrin::Core
