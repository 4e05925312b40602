/*
 * Turns bytes into Base64 text and back, three bytes to four characters of six bits each. Both
 * directions gather a group in an unsigned integer and shift the pieces out, with a separate step
 * for an incomplete last group. Decoding looks characters up in a table that is built at compile
 * time from the encoder's alphabet, so the two cannot disagree.
 */
#include "core/Base64.h"

#include <array>

namespace Orrin::Core {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr int kInvalid = -1;

constexpr std::array<int, 256> MakeDecodeTable() {
  std::array<int, 256> table{};
  // Zero is the valid value of 'A', so unused entries need the distinct mark -1.
  for (int& v : table)
    v = kInvalid;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr std::array<int, 256> kDecode = MakeDecodeTable();

} // namespace

std::string Base64Encode(const unsigned char* data, size_t size) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += kAlphabet[(v >> 6) & 63];
    text += kAlphabet[v & 63];
  }
  if (size - i == 1) {
    unsigned v = unsigned(data[i]) << 16;
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += kPad;
    text += kPad;
  } else if (size - i == 2) {
    unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8);
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += kAlphabet[(v >> 6) & 63];
    text += kPad;
  }
  return text;
}

bool Base64Decode(std::string_view text, std::vector<unsigned char>& bytes) {
  if (text.size() % 4 != 0)
    return false;
  size_t padding = 0;
  // A non-empty text has at least 4 characters here, so size() - 2 is in range.
  if (!text.empty() && text.back() == kPad)
    padding = text[text.size() - 2] == kPad ? 2 : 1;

  std::vector<unsigned char> decoded;
  decoded.reserve(text.size() / 4 * 3);
  const size_t end = text.size() - padding;
  unsigned group = 0;
  for (size_t i = 0; i < end; ++i) {
    int v = kDecode[static_cast<unsigned char>(text[i])];
    if (v == kInvalid)
      return false;
    group = (group << 6) | unsigned(v);
    if (i % 4 == 3) {
      decoded.push_back(static_cast<unsigned char>(group >> 16));
      decoded.push_back(static_cast<unsigned char>(group >> 8));
      decoded.push_back(static_cast<unsigned char>(group));
      group = 0;
    }
  }
  // The last group lost one or two characters to padding.
  if (padding == 1) {
    // Three characters carry 18 bits for two bytes; the low 2 bits are filler and are shifted out.
    decoded.push_back(static_cast<unsigned char>(group >> 10));
    decoded.push_back(static_cast<unsigned char>(group >> 2));
  } else if (padding == 2) {
    // Two characters carry 12 bits for one byte, with 4 filler bits.
    decoded.push_back(static_cast<unsigned char>(group >> 4));
  }
  bytes.swap(decoded);
  return true;
}

} // namespace Orrin::Core
