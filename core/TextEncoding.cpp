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

} // namespace

bool IsValidUtf8(std::string_view text) {
  const auto* c = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = c + text.size();
  while (c < end) {
    const unsigned char lead = *c;
    if (lead < 0x80) {
      ++c;
      continue;
    }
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
      return false;
    }
    if (end - c < length || c[1] < low || c[1] > high)
      return false;
    for (int i = 2; i < length; ++i) {
      if ((c[i] & 0xC0) != 0x80)
        return false;
    }
    c += length;
  }
  return true;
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

} // namespace Orrin::Core
