#pragma once
// The entry of the test library: the framework's answers as seen from inside
// a shared library.

#include <string>

namespace OrrinTestModule {

struct SAnswers {
  const void* handle = nullptr;
  std::string path;
  std::string fileName;
  bool userFolderFound = false;
  std::string userFolder;
};

__attribute__((visibility("default"))) SAnswers AskFromLibrary();

} // namespace OrrinTestModule
