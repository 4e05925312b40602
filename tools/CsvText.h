#pragma once
// Texts of the CSV files that the command-line tools write.

#include <charconv>
#include <cstring>
#include <string>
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
