/*
 * Duplicates a C string, terminator included, so "abc" takes 4 bytes; null stays null.
 */
#include "datamodel/Text.h"

#include <cstring>

namespace Orrin::DataModel {

char* NewTextCopy(const char* text) {
  if (!text)
    return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  char* copy = new char[size];
  std::memcpy(copy, text, size);
  return copy;
}

} // namespace Orrin::DataModel
