#pragma once
// Owned copies of NUL-terminated texts, as the data model hands them out and
// keeps them: array-new'd, the length plus one byte, null standing for "no text".

#include <memory>

namespace Orrin::DataModel {

// A new copy of text that the caller frees with array delete; null for null.
char* NewTextCopy(const char* text);

// The same copy, held.
inline std::unique_ptr<char[]> CopyText(const char* text) {
  return std::unique_ptr<char[]>(NewTextCopy(text));
}

} // namespace Orrin::DataModel
