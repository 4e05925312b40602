// A module whose path cannot be made for want of memory is not a module
// without a path: finding it throws std::bad_alloc, so that no caller takes
// the plug-in's folders (its data, its settings) for unknown.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "core/ModuleFolders.h"
#include "platform/Shell.h"

namespace {

// While set, realpath fails as the C library's does when its allocation
// fails.
bool g_realpathWithoutMemory = false;

} // namespace

extern "C" char* realpath(const char* path, char* resolved) {
  if (g_realpathWithoutMemory) {
    errno = ENOMEM;
    return nullptr;
  }
  static const auto real = reinterpret_cast<char* (*)(const char*, char*)>(dlsym(RTLD_NEXT, "realpath"));
  return real(path, resolved);
}

namespace {

const char kMarker = 0;

struct SWithoutMemory {
  SWithoutMemory() { g_realpathWithoutMemory = true; }
  ~SWithoutMemory() { g_realpathWithoutMemory = false; }
};

TEST(ModulePathAllocation, APathThatCannotBeMadeIsAFailureNotAnUnknownPath) {
  const void* base = nullptr;
  std::string path;
  ASSERT_TRUE(Orrin::Platform::FindModule(&kMarker, base, path));
  ASSERT_NE(path, "");
  const struct {
    const char* what;
    void (*find)();
  } cases[] = {
      {"FindModule", [] {
         const void* base = nullptr;
         std::string path;
         Orrin::Platform::FindModule(&kMarker, base, path);
       }},
      {"the current module", [] { Orrin::System::CModuleInfo::GetCurrentModule(); }},
      {"the executable", [] { Orrin::System::CModuleInfo module(nullptr); }},
  };
  for (const auto& c : cases) {
    SWithoutMemory without;
    EXPECT_THROW(c.find(), std::bad_alloc) << c.what;
  }
  // A place in no module is still no module, whatever the memory.
  SWithoutMemory without;
  int local = 0;
  EXPECT_FALSE(Orrin::Platform::FindModule(&local, base, path));
}

} // namespace
