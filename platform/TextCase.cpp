/*
 * Decodes, encodes and case-folds UTF-8 text, beside a few ASCII-only case helpers.
 * SimpleCaseFolded and IsolatedName step through a string by the length Utf8CharacterAt reports,
 * which is at least 1, so malformed text cannot stall them. A malformed byte decodes to 0xDC00
 * plus its value, a code no well-formed sequence yields, and both copy that byte out unchanged.
 * CUtf8Characters::Add gathers single bytes into a sequence and gives it to the same decoder.
 */
#include "platform/TextCase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Orrin::Platform {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The sizes go first: std::equal takes no end for b and would read past a shorter one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string WithAsciiCapital(std::string text) {
  if (!text.empty())
    text[0] = AsciiUpper(text[0]);
  return text;
}

// A result of 0 means either an index past the end or a NUL byte, so callers check the index
// themselves.
char32_t Utf8CharacterAt(std::string_view text, std::size_t index, std::size_t& length) {
  length = 1;
  if (index >= text.size())
    return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(index);
  if (lead < 0x80)
    return lead;
  const char32_t invalid = 0xDC00 + lead;
  // 0xC0 and 0xC1 could start only overlong forms, and 0xF5 upwards only values past U+10FFFF, so
  // they count as malformed, like a stray continuation byte.
  const std::size_t extra = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                                                          : lead >= 0xF0 && lead <= 0xF4   ? 3
                                                                                           : 0;
  if (extra == 0 || text.size() - index <= extra)
    return invalid;
  // The mask keeps the lead's payload bits: 0xE2 0x81 0xA8 gives 0x2, then 0x81, then 0x2068.
  char32_t value = lead & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    if ((byte(index + k) & 0xC0) != 0x80)
      return invalid;
    value = value << 6 | (byte(index + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF.
  if ((extra == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (extra == 3 && (value < 0x10000 || value > 0x10FFFF)))
    return invalid;
  length = extra + 1;
  return value;
}

namespace {

struct SFoldRun {
  char32_t first;  // the run's first character
  int count;       // its characters, step apart
  int step;
  int offset;      // what each folds to, less itself
};

// Runs must ascend by first, as SimpleCaseFold searches them by halves and tries a single run.
constexpr SFoldRun kFoldRuns[] = {
#include "platform/CaseFolding.inc"
};

} // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

char32_t SimpleCaseFold(char32_t character) {
  // The last run that starts at the character or before it.
  const auto after = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), character,
                                      [](char32_t c, const SFoldRun& run) { return c < run.first; });
  if (after == std::begin(kFoldRuns))
    return character;
  const SFoldRun& run = *(after - 1);
  // In a run with first 0x100, step 2, count 24 and offset 1, 0x104 lies at distance 4 and folds
  // to 0x105, while 0x105 falls between steps and stays.
  const char32_t distance = character - run.first;
  if (distance % char32_t(run.step) != 0 || distance / char32_t(run.step) >= char32_t(run.count))
    return character;
  // Signed arithmetic lets an offset be negative.
  return char32_t(std::int64_t(character) + run.offset);
}

std::string SimpleCaseFolded(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0, length = 1; i < text.size(); i += length) {
    const char32_t character = Utf8CharacterAt(text, i, length);
    // Encoding the decoder's code for a malformed byte would turn one byte into three.
    if (length == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
      folded += text[i];
    else
      AppendUtf8(folded, SimpleCaseFold(character));
  }
  return folded;
}

std::string IsolatedName(std::string_view name) {
  constexpr char kFirstStrongIsolate[] = "\u2068", kPopIsolate[] = "\u2069";
  std::string isolated = kFirstStrongIsolate;
  isolated.reserve(name.size() + 6);
  std::size_t open = 0;
  for (std::size_t i = 0, length = 1; i < name.size(); i += length) {
    const char32_t character = Utf8CharacterAt(name, i, length);
    if (character >= 0x2066 && character <= 0x2068) {
      ++open;
    } else if (character == 0x2069) {
      // One that would end the name's isolate early.
      if (open == 0)
        continue;
      --open;
    }
    isolated.append(name.substr(i, length));
  }
  // Isolates the name left open are closed here, so that the last mark closes the outer one.
  for (; open > 0; --open)
    isolated += kPopIsolate;
  return isolated + kPopIsolate;
}

// Returns 0 until a sequence is complete: 0xE2, 0x81, 0xA8 give 0, 0, 0x2068.
char32_t CUtf8Characters::Add(unsigned char byte) {
  if (byte < 0x80) {
    m_pending.clear();
    return byte;
  }
  // A new lead byte drops an unfinished sequence; a continuation byte with nothing pending is
  // ignored.
  if (byte >= 0xC0)
    m_pending.assign(1, char(byte));
  else if (m_pending.empty())
    return 0;
  else
    m_pending += char(byte);
  const auto lead = static_cast<unsigned char>(m_pending[0]);
  const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (m_pending.size() < expected)
    return 0;
  std::size_t length = 0;
  const char32_t character = Utf8CharacterAt(m_pending, 0, length);
  // At least two bytes are pending here, so the length of 1 that marks malformed input never
  // matches.
  const bool whole = length == m_pending.size();
  m_pending.clear();
  return whole ? character : 0;
}

} // namespace Orrin::Platform
