/*
 * Turns numbers into text and back without regard to the current locale. Formatting goes through
 * ToText and parsing through FromText, both built on the charconv functions, which ignore locales.
 * The printf-style functions instead switch the calling thread to a shared classic locale around
 * vsnprintf.
 */
#include "core/NumberText.h"

#include <locale.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

namespace Orrin::Core {

namespace {

constexpr int kFloatDigits = 11;
constexpr int kDoubleDigits = 20;

// The format arguments choose the notation: with none, an int comes out in decimal and a float in
// its shortest round-trip form; a notation and a precision fix the significant digits.
template <class T, class... Format>
std::string ToText(T value, Format... format) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  // 64 characters hold any int and any double with 20 significant digits.
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The start of the number in `text`: past the white space of the classic
// locale and past a "+" sign that precedes a digit or a point.
const char* NumberStart(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
    ++text;
  // from_chars takes a minus sign but no plus, so the plus is stepped over here. In "+-5" it
  // stays, and the parse fails.
  if (*text == '+' && (text[1] == '.' || (text[1] >= '0' && text[1] <= '9')))
    ++text;
  return text;
}

template <class T>
int FromText(const char* text, T& value) {
  if (!text)
    return 0;
  const char* start = NumberStart(text);
  // Parsing into a local keeps the caller's value untouched on failure.
  T parsed{};
  auto [end, error] = std::from_chars(start, start + std::strlen(start), parsed);
  if (error != std::errc())
    return 0;
  value = parsed;
  // Counted from text, not start: "  +42px" gives 5, for two spaces, the sign and two digits.
  return static_cast<int>(end - text);
}

} // namespace

locale_t ClassicLocale() {
  // Made once and kept for the life of the process.
  static const locale_t classic = [] {
    // A throw leaves the static uninitialised, so the next call tries again.
    const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!made)
      throw std::bad_alloc();
    return made;
  }();
  return classic;
}

int FormatClassicV(char* buffer, std::size_t size, const char* format, va_list args) {
  // uselocale affects the calling thread only and returns the locale to put back.
  const locale_t previous = uselocale(ClassicLocale());
  const int length = std::vsnprintf(buffer, size, format, args);
  uselocale(previous);
  return length;
}

int FormatClassic(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatClassicV(buffer, size, format, args);
  va_end(args);
  return length;
}

std::string FormatShortestNumber(float value) { return ToText(value); }

std::string FormatNumber(int value) { return ToText(value); }

std::string FormatNumber(float value) {
  // Widening to double is exact, and nine significant digits already tell any two floats apart, so
  // the text reads back as the same float.
  return ToText(static_cast<double>(value), std::chars_format::general, kFloatDigits);
}

std::string FormatNumber(double value) { return ToText(value, std::chars_format::general, kDoubleDigits); }

std::string FormatNumber(bool value) { return value ? "1" : "0"; }

bool ParseNumber(const char* text, int& value) { return FromText(text, value) > 0; }
bool ParseNumber(const char* text, float& value) { return FromText(text, value) > 0; }
bool ParseNumber(const char* text, double& value) { return FromText(text, value) > 0; }

int ReadNumber(const char* text, int& value) { return FromText(text, value); }
int ReadNumber(const char* text, float& value) { return FromText(text, value); }
int ReadNumber(const char* text, double& value) { return FromText(text, value); }

bool ParseNumber(const char* text, bool& value) {
  int number = 0;
  // "2" is refused, while "0.5" reads as the int 0 and so gives false as the value.
  if (!ParseNumber(text, number) || (number != 0 && number != 1))
    return false;
  value = number == 1;
  return true;
}

} // namespace Orrin::Core
