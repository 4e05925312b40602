/*
 * Turns a parameter's value into display text, either through a content template with placeholders
 * or by picking a label from a list. In the template case ToText walks the content, hands each
 * braced name to AppendPlaceholder, and FormatNumber does the rounding, scaling and printing for
 * whichever placeholder asked. A value format is checked once, when it is set, and the outcome is
 * kept beside it for FormatNumber to consult. Setters notify only on an actual change, after the
 * new state is complete.
 */
#include "datamodel/ParamValueToText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/NumberText.h"
#include "datamodel/Text.h"

namespace Orrin::DataModel::Objects {

namespace {

// A float holds at most 9 significant decimal digits: rounding to more than
// this changes nothing, and the bound keeps the power of ten finite.
constexpr int kMaxSignificantDigits = 17;

// 10 to the power exponent, exactly, by repeated squaring.
double PowerOfTen(int exponent) {
  double result = 1.0;
  double base = 10.0;
  // Negating as unsigned keeps the lowest int from overflowing. Exponent 5 (binary 101) multiplies
  // in 10, then 10^4.
  for (unsigned e = exponent < 0 ? -static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent); e != 0;
       e >>= 1) {
    if (e & 1)
      result *= base;
    base *= base;
  }
  // The positive power is built first and inverted once, as 0.1 has no exact double to multiply
  // with.
  return exponent < 0 ? 1.0 / result : result;
}

// value rounded to digits significant digits; the decimal exponent is
// truncated toward zero, not floored.
float RoundToSignificantDigits(float value, int digits) {
  if (value == 0.0f || !std::isfinite(value))
    return value;
  // The logarithm needs a positive value; mirroring also rounds halves away from zero on both
  // sides.
  if (value < 0.0f)
    return -RoundToSignificantDigits(-value, digits);
  // 1234 to 3 digits: exponent 4, scale 0.1, 123.4 becomes 123, result 1230. 0.01234 has exponent
  // 0, hence scale 1000 and result 0.012.
  const int exponent = static_cast<int>(std::log10(value) + 1.0f);
  const double scale = PowerOfTen(std::min(digits, kMaxSignificantDigits) - exponent);
  const double rounded = std::floor(value * scale + 0.5) / scale;
  return std::isfinite(rounded) ? static_cast<float>(rounded) : value;
}

// The unit prefix of a group of three decimal exponents, or null.
const char* UnitPrefix(int group) {
  switch (group) {
  case 1:
    return "k";
  case 2:
    return "M";
  case 3:
    return "G";
  case 4:
    return "T";
  case -1:
    return "m";
  case -2:
    return "\xC2\xB5"; // the micro sign
  case -3:
    return "n";
  default:
    return nullptr;
  }
}

// Reads at most max as a decimal number of digits at text; false when the
// number is larger.
bool ReadBoundedNumber(const char*& text, int max) {
  // No digits count as 0 and succeed. Stopping at the first excess keeps a long digit run from
  // overflowing the int.
  int number = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    number = number * 10 + (*text - '0');
    if (number > max)
      return false;
  }
  return true;
}

} // namespace

CParamValueToText::CParamValueToText(const char* valueFormat, const char* content)
    : m_content(content), m_valueFormat(valueFormat), m_valueFormatSafe(IsSafeValueFormat(valueFormat)) {}

// m_changed is not copied: a copy does not take over the original's listeners.
CParamValueToText::CParamValueToText(const CParamValueToText& other)
    : IParamValueToText(), m_content(other.m_content), m_valueFormat(other.m_valueFormat),
      m_valueSuffix(other.m_valueSuffix), m_significantDigits(other.m_significantDigits),
      m_resolution(other.m_resolution), m_valueFormatSafe(other.m_valueFormatSafe) {}

void CParamValueToText::SetValueFormat(const char* format) {
  if (m_valueFormat == format)
    return;
  m_valueFormat = format;
  // Must precede the notification, since a listener may format at once and would pair the new
  // format with the old verdict.
  m_valueFormatSafe = IsSafeValueFormat(format);
  m_changed.Notify();
}

void CParamValueToText::SetContent(const char* content) {
  if (m_content == content)
    return;
  m_content = content;
  m_changed.Notify();
}

void CParamValueToText::SetValueSuffix(bool on) {
  if (m_valueSuffix == on)
    return;
  m_valueSuffix = on;
  m_changed.Notify();
}

void CParamValueToText::SetSignificantDigits(int digits) {
  if (m_significantDigits == digits)
    return;
  m_significantDigits = digits;
  m_changed.Notify();
}

// Accepts at most one conversion, and only a floating-point one, because FormatNumber passes a
// single double. A '*' width, "%s" or "%Lf" is refused; null and text without a conversion pass.
bool CParamValueToText::IsSafeValueFormat(const char* format) {
  if (!format)
    return true;
  int conversions = 0;
  for (const char* p = std::strchr(format, '%'); p; p = std::strchr(p, '%')) {
    ++p;
    if (*p == '%') {
      ++p;
      continue;
    }
    // The test for the terminator is needed: strchr also finds the closing null of its set, so the
    // loop would run past the end.
    while (*p && std::strchr("-+ #0", *p))
      ++p;
    if (!ReadBoundedNumber(p, kMaxWidth))
      return false;
    if (*p == '.') {
      ++p;
      if (!ReadBoundedNumber(p, kMaxPrecision))
        return false;
    }
    if (*p == 'l')
      ++p;
    if (!*p || !std::strchr("fFeEgGaA", *p) || ++conversions > 1)
      return false;
    ++p;
  }
  return true;
}

void CParamValueToText::SetResolution(float resolution) {
  // Written as a negation so that NaN is caught too; 0 turns the resolution off.
  if (!(resolution > 0.0f) || !std::isfinite(resolution))
    resolution = 0.0f;
  if (m_resolution == resolution)
    return;
  m_resolution = resolution;
  m_changed.Notify();
}

// Appends the number alone and returns its prefix, or null. With a resolution set and a finite
// value, the value format and the significant digits are ignored.
const char* CParamValueToText::FormatNumber(float value, Core::CCharString& text) const {
  char number[kMaxNumberText + 1];
  int length = 0;
  const char* prefix = nullptr;
  if (m_resolution > 0.0f && std::isfinite(value)) {
    // The decimal exponent of the last digit: that of the resolution, or of
    // the value's first digit when that is lower. A float power of ten below
    // 1 lies a little under it (1e-5f is 9.99999975e-6): such is the power.
    const auto exponent = [](double x) { return static_cast<int>(std::floor(std::log10(x) + 1e-6)); };
    int last = exponent(static_cast<double>(m_resolution));
    // Zero has no logarithm. With resolution 0.1, 12.34 gives -1 and "12.3", while 0.034 lowers it
    // to -2 and gives "0.03".
    if (value != 0.0f)
      last = std::min(last, exponent(std::fabs(static_cast<double>(value))));
    const double step = PowerOfTen(last);
    double rounded = std::round(static_cast<double>(value) / step) * step;
    int group = 0;
    if (m_valueSuffix && rounded > 0.0) {
      // Grouping the rounded value lets 999.96 at resolution 0.1 become 1000 and take "k".
      // Division truncates toward zero, so 0.002 stays in group 0 and 0.0005 becomes 0.5 with "m".
      group = static_cast<int>(std::log10(rounded)) / 3;
      prefix = UnitPrefix(group);
      if (prefix)
        rounded *= PowerOfTen(-3 * group);
      else
        group = 0;
    }
    // Scaling moves the last digit: 12345 at resolution 10 rounds to 12350, becomes 12.35 in group
    // 1, and needs 3 - 1 = 2 decimals.
    const int decimals = std::clamp(3 * group - last, 0, kMaxPrecision);
    length = Core::FormatClassic(number, sizeof number, "%.*f", decimals, rounded);
  } else {
    if (m_significantDigits >= 1)
      value = RoundToSignificantDigits(value, m_significantDigits);
    // Zero and negative values get no prefix; the logarithm is taken after rounding.
    if (m_valueSuffix && value > 0.0f && std::isfinite(value)) {
      const int group = static_cast<int>(std::log10(value)) / 3;
      prefix = UnitPrefix(group);
      if (prefix)
        value = static_cast<float>(value * PowerOfTen(-3 * group));
    }
    const char* format = m_valueFormatSafe ? m_valueFormat.GetString() : kDefaultValueFormat;
    length = Core::FormatClassic(number, sizeof number, format, static_cast<double>(value));
  }
  // The length is capped at what the buffer holds; a result of zero or less appends nothing.
  if (length > 0)
    text.Append(number, std::min(length, kMaxNumberText), false);
  return prefix;
}

void CParamValueToText::FormatValue(float value, Core::CCharString& text) const {
  if (const char* prefix = FormatNumber(value, text))
    text.Append(prefix, false);
}

// length counts both braces. Comparing lengths first keeps memcmp inside name.
bool CParamValueToText::IsPlaceholder(const char* placeholder, int length, const char* name) {
  return static_cast<int>(std::strlen(name)) == length && std::memcmp(placeholder, name, length) == 0;
}

bool CParamValueToText::AppendPlaceholder(const char* placeholder, int length, float value,
                                          Core::CCharString& text) const {
  if (IsPlaceholder(placeholder, length, "{value}")) {
    FormatValue(value, text);
  } else if (IsPlaceholder(placeholder, length, "{number}")) {
    FormatNumber(value, text);
  } else if (IsPlaceholder(placeholder, length, "{prefix}")) {
    // The prefix depends on the rounding, so the number is formatted in full and discarded;
    // "{number}{prefix}" thus matches "{value}".
    Core::CCharString unused;
    if (const char* prefix = FormatNumber(value, unused))
      text.Append(prefix, false);
  } else {
    return false;
  }
  return true;
}

void CParamValueToText::ToText(float value, char*& text) const {
  Core::CCharString result;
  const char* rest = m_content.GetString();
  while (const char* open = std::strchr(rest, '{')) {
    result.Append(rest, static_cast<int>(open - rest), false);
    // "{{" yields one literal brace; a lone "}" needs no escape.
    if (open[1] == '{') {
      result.Append("{", false);
      rest = open + 2;
      continue;
    }
    const char* close = std::strchr(open + 1, '}');
    if (!close) {
      // Without a closing brace the remainder, brace included, is copied as it stands.
      rest = open;
      break;
    }
    const int length = static_cast<int>(close - open) + 1;
    // An unknown name stays in the text, braces included.
    if (!AppendPlaceholder(open, length, value, result))
      result.Append(open, length, false);
    rest = close + 1;
  }
  result.Append(rest, false);
  // Overwrites the caller's pointer without releasing what it held.
  text = NewTextCopy(result.GetString());
}

IParamValueToText* CParamValueToText::Clone() const { return new CParamValueToText(*this); }

CEnumToText::CEnumToText(const char* labels, int offset) : m_offset(offset) { ParseLabels(labels, offset); }

// Splits at semicolons in two passes, one to size the array and one to fill it. Does not notify.
void CEnumToText::ParseLabels(const char* labels, int offset) {
  m_offset = offset;
  const Core::CCharString source(labels);
  Core::CCharStringTokenizer tokens(&source, ';');
  int count = 0;
  for (tokens.First(); !tokens.IsEnd(); tokens.Next())
    ++count;
  m_labels.SetCount(count, true);
  int index = 0;
  for (tokens.First(); !tokens.IsEnd(); tokens.Next())
    m_labels[index++] = tokens;
}

void CEnumToText::ToText(float value, char*& text) const {
  const float shifted = value + 0.5f;
  // Values whose label number would not fit an int (and NaN) have no label.
  const char* label = kOutOfBounds;
  // Checked before the cast, which is undefined for a float outside the int range.
  if (shifted > -2147483648.0f && shifted < 2147483648.0f) {
    // The wider type keeps the subtraction from overflowing. With offset 1, value 2.4 shifts to
    // 2.9, truncates to 2 and picks index 1.
    const long long index = static_cast<long long>(static_cast<int>(shifted)) - m_offset;
    if (index >= 0 && index < m_labels.GetCount())
      label = m_labels[static_cast<int>(index)].GetString();
  }
  text = NewTextCopy(label);
}

IParamValueToText* CEnumToText::Clone() const { return new CEnumToText(*this); }

} // namespace Orrin::DataModel::Objects
