#pragma once
// Texts of the command-line tools: the CSV files they write and the numbers
// they read from their arguments.

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace OrrinTools {

// The shortest text that reads back as the same value, independent of the
// locale.
template <class T>
std::string Number(T value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("nan");
}

// The whole text read as a finite number, independent of the locale; none
// when anything else is in it.
inline std::optional<double> ParseNumber(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A CSV field: quoted when it holds a separator, a quote or a line break.
inline std::string CsvField(const char* text) {
  if (!std::strpbrk(text, ",\"\r\n"))
    return text;
  std::string field(1, '"');
  for (const char* c = text; *c; ++c) {
    if (*c == '"')
      field.push_back('"');
    field.push_back(*c);
  }
  field.push_back('"');
  return field;
}

} // namespace OrrinTools
