#include "core/TextEncoding.h"

#include <cstdint>

namespace Orrin::Core {

namespace {

// The characters of Windows-1252's bytes 0x80-0x9F; 0 where it defines none.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void AppendCodePoint(std::uint32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The length of the well-formed UTF-8 sequence at c (1 to 4), 0 when none
// starts there: no stray continuation byte, no truncated or overlong sequence,
// no surrogate and nothing above U+10FFFF.
int SequenceLength(const unsigned char* c, const unsigned char* end) {
  const unsigned char lead = *c;
  if (lead < 0x80)
    return 1;
  int length;
  // The range the second byte must lie in, which rules out overlong forms,
  // surrogates and code points above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  } else {
    return 0;
  }
  if (end - c < length || c[1] < low || c[1] > high)
    return 0;
  for (int i = 2; i < length; ++i) {
    if ((c[i] & 0xC0) != 0x80)
      return 0;
  }
  return length;
}

// The code point of a well-formed sequence of the length.
std::uint32_t CodePointOf(const unsigned char* c, int length) {
  if (length == 1)
    return c[0];
  std::uint32_t point = c[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i)
    point = (point << 6) | (c[i] & 0x3F);
  return point;
}

// Calls visit(bytes, length) for each well-formed sequence of the text in
// turn, and visit(byte, 0) for each byte that starts none.
template <class Visit>
void ForEachSequence(std::string_view text, Visit visit) {
  const auto* c = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = c + text.size();
  while (c < end) {
    const int length = SequenceLength(c, end);
    visit(c, length);
    c += length ? length : 1;
  }
}

} // namespace

bool IsValidUtf8(std::string_view text) {
  const auto* c = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = c + text.size();
  while (c < end) {
    const int length = SequenceLength(c, end);
    if (length == 0)
      return false;
    c += length;
  }
  return true;
}

std::string ReplaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachSequence(text, [&](const unsigned char* c, int length) {
    if (length == 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(reinterpret_cast<const char*>(c), std::size_t(length));
  });
  return out;
}

std::string Utf8ToLatin1(std::string_view text, char missing) {
  std::string out;
  out.reserve(text.size());
  ForEachSequence(text, [&](const unsigned char* c, int length) {
    const std::uint32_t point = length ? CodePointOf(c, length) : 0x100;
    out.push_back(point < 0x100 ? static_cast<char>(point) : missing);
  });
  return out;
}

void AppendAsUtf8(std::string_view text, ESingleByteEncoding encoding, std::string& out) {
  out.reserve(out.size() + text.size());
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    std::uint32_t c = b;
    if (encoding == ESingleByteEncoding::kWindows1252 && b >= 0x80 && b < 0xA0 && kWindows1252High[b - 0x80])
      c = kWindows1252High[b - 0x80];
    AppendCodePoint(c, out);
  }
}

std::string ToValidUtf8(std::string_view text) {
  if (IsValidUtf8(text))
    return std::string(text);
  std::string out;
  AppendAsUtf8(text, ESingleByteEncoding::kWindows1252, out);
  return out;
}

std::string EscapeControlBytes(std::string_view text, bool keepLineFeeds) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  ForEachSequence(text, [&](const unsigned char* c, int length) {
    const bool c0 = length == 1 && (*c < 0x20 || *c == 0x7F) && *c != '\t' && !(keepLineFeeds && *c == '\n');
    const bool c1 = length == 2 && c[0] == 0xC2 && c[1] < 0xA0;
    const int bytes = length == 0 ? 1 : length;
    if (length == 0 || c0 || c1) {
      for (int i = 0; i < bytes; ++i) {
        out += "\\x";
        out += kHex[c[i] >> 4];
        out += kHex[c[i] & 0xF];
      }
    } else {
      out.append(reinterpret_cast<const char*>(c), std::size_t(bytes));
    }
  });
  return out;
}

} // namespace Orrin::Core
