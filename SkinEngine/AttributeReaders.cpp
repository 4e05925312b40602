#include "SkinEngine/AttributeReaders.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "core/NumberText.h"

namespace Orrin::SkinEngine {

namespace {

// A finite number read by the core reader: the characters read, or 0.
template <class T>
int ReadFinite(const char* text, T& value) {
  T parsed{};
  const int read = Core::ReadNumber(text, parsed);
  if (read == 0 || !std::isfinite(parsed))
    return 0;
  value = parsed;
  return read;
}

} // namespace

int GetIntAttribute(const IConstNamedAttributes& attributes, const char* name, int defaultValue) {
  int value = defaultValue;
  return Core::ReadNumber(attributes.GetValue(name), value) > 0 ? value : defaultValue;
}

float ParseFloat(const char* text, float defaultValue) {
  float value = defaultValue;
  return ReadFinite(text, value) > 0 ? value : defaultValue;
}

int ReadDouble(const char* text, double* out) {
  double value = 0.0;
  const int read = out ? ReadFinite(text, value) : 0;
  if (read > 0)
    *out = value;
  return read;
}

int ReadInt(const char* text, int* out) {
  int value = 0;
  const int read = out ? Core::ReadNumber(text, value) : 0;
  if (read > 0)
    *out = value;
  return read;
}

bool AttributeEquals(const IConstNamedAttributes& attributes, const char* name, const char* value) {
  const char* stored = attributes.GetValue(name);
  return stored && value && std::strcmp(stored, value) == 0;
}

bool ReadHexColor(const char* text, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  if (!text || !std::strchr(text, '#'))
    return false;
  // The digits follow the first character, which is the '#' of "#RRGGBB".
  const char* digits = text + 1;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(digits, digits + std::strlen(digits), value, 16);
  if (error != std::errc())
    return false;
  red = static_cast<std::uint8_t>(value >> 16);
  green = static_cast<std::uint8_t>(value >> 8);
  blue = static_cast<std::uint8_t>(value);
  return true;
}

Graphics::CRGBColor& ParseColor(const char* text, Graphics::CRGBColor& color) {
  std::uint8_t red = 0, green = 0, blue = 0;
  if (ReadHexColor(text, red, green, blue))
    color = {red, green, blue};
  return color;
}

int FindCharIndex(const char* text, char c) {
  if (!text)
    return -1;
  const char* found = std::strchr(text, c);
  return found ? static_cast<int>(found - text) : -1;
}

int FindLastPercent(const char* text) {
  if (!text)
    return -1;
  const char* found = std::strrchr(text, '%');
  return found ? static_cast<int>(found - text) : -1;
}

int FindNumberStart(const char* text) {
  if (!text || !*text)
    return -1;
  return static_cast<int>(std::strcspn(text, ".+- 0123456789"));
}

bool HasWildcard(const char* text) { return text && std::strchr(text, '*'); }

bool WildcardMatch(const char* text, const char* pattern) {
  if (!text)
    text = "";
  if (!pattern)
    pattern = "";
  // Greedy walk that backtracks only to the last star: a later star can
  // absorb whatever an earlier one would have, so trying every extent of the
  // last star alone finds every match. Each text position is tried at most
  // once per star, which bounds the work by length(text) x length(pattern).
  const char* star = nullptr;     // the pattern just after the last '*'
  const char* starText = nullptr; // where the text resumes when that star takes one more character
  while (*text) {
    if (*pattern == '*') {
      while (*pattern == '*')
        ++pattern;
      if (!*pattern)
        return true;
      star = pattern;
      starText = text;
    } else if (*pattern == *text) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star;
      text = ++starText;
    } else {
      return false;
    }
  }
  while (*pattern == '*')
    ++pattern;
  return !*pattern;
}

bool StringsEqual(const char* a, const char* b) {
  if (!a || !b)
    return !a && !b;
  return std::strcmp(a, b) == 0;
}

int StringLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

void CExpansionBudget::Reset() {
  m_workLeft = m_work;
  m_refused = m_refusedForWork = false;
  m_refusedName.Empty();
}

bool CExpansionBudget::Allow(const char* name, long long length, long long added) {
  const bool tooLong = length > kMaxLength;
  if (!tooLong && added <= m_workLeft) {
    m_workLeft -= added;
    return true;
  }
  if (!m_refused) {
    m_refused = true;
    m_refusedForWork = !tooLong;
    m_refusedName.Assign(name ? name : "");
  }
  return false;
}

bool CExpansionBudget::TakeRefusal(Core::CCharString& name, bool& workSpent) {
  if (!m_refused)
    return false;
  name = std::move(m_refusedName);
  m_refusedName.Empty();
  workSpent = m_refusedForWork;
  m_refused = m_refusedForWork = false;
  return true;
}

bool ExpandVariables(const IConstNamedAttributes& variables, Core::CCharString& text, CExpansionBudget* budget) {
  int open = text.FindChar(0, '$');
  if (open < 0)
    return false;
  const char* source = text.GetString();
  Core::CCharString output;
  Core::CCharString name;
  int copied = 0; // the source is in the output up to here
  long long lookups = 0;
  for (int close = text.FindChar(open + 1, '$'); close >= 0; close = text.FindChar(open + 1, '$')) {
    name.AssignSubString(text, open + 1, close - 1);
    ++lookups;
    const char* value = variables.GetValue(name.GetString());
    if (!value) {
      open = close; // the closing '$' may open a name
      continue;
    }
    // Every value is counted before it is copied: the text it makes (at
    // least what is made so far, the value and the rest of the source) and
    // the characters copied.
    if (budget) {
      const long long added = (open - copied) + static_cast<long long>(std::strlen(value));
      const long long rest = text.GetLength() - (close + 1);
      if (!budget->Allow(name.GetString(), output.GetLength() + added + rest, added))
        return false;
    }
    output.Append(source + copied, open - copied, false);
    output.Append(value);
    copied = close + 1;
    open = text.FindChar(copied, '$');
    if (open < 0)
      break;
  }
  // Reading the text for names, and looking them up, is work too, whether or
  // not anything was replaced (a long text of names that are no variables is
  // read again at every element it reaches).
  if (budget && !budget->Allow(name.GetString(), 0, text.GetLength() + lookups * CExpansionBudget::kLookupCost))
    return false;
  if (copied == 0)
    return false;
  output.Append(source + copied);
  text = std::move(output);
  return true;
}

bool ExpandAttributeVariables(const IConstNamedAttributes& variables, INamedAttributes& attributes,
                              CExpansionBudget* budget) {
  bool changed = false;
  const auto names = attributes.GetNames();
  const auto values = attributes.GetValues();
  Core::CCharString value;
  // Replacing a value keeps the walk valid; adding or removing would not.
  for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next()) {
    value.Assign(values->GetCurrent());
    if (ExpandVariables(variables, value, budget)) {
      attributes.SetValue(names->GetCurrent(), value.GetString());
      changed = true;
    }
  }
  return changed;
}

std::unique_ptr<char[]> MakeFilePath(const char* folder, const char* path) {
  Core::CCharString joined(folder);
  joined.AppendPathComponent(path ? path : "");
  joined.NormalizePath();
  return joined.Duplicate();
}

} // namespace Orrin::SkinEngine
