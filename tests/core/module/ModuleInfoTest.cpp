/*
 * Checks that module lookup answers for the binary the calling code lives in, by asking the same
 * questions from the test executable and, through AskFromLibrary, from inside a shared library.
 * The expected paths come from the file system, via /proc/self/exe and the library's build path,
 * so the tests need Linux. The last test changes XDG_CONFIG_HOME for the whole process and puts it
 * back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/ModuleFolders.h"
#include "support/TempDir.h"
#include "tests/core/module/ModuleLibrary.h"

using namespace Orrin::System;

namespace {

// Resolves symbolic links and relative parts so that paths can be compared as strings; it throws
// when the file does not exist.
std::string Canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

std::string ExecutablePath() { return Canonical("/proc/self/exe"); }

} // namespace

TEST(ModuleInfo, TheLibraryFindsItselfNotTheExecutable) {
  const OrrinTestModule::SAnswers answers = OrrinTestModule::AskFromLibrary();
  const std::string library = Canonical(ORRIN_TEST_MODULE_FILE);
  EXPECT_EQ(library, answers.path);
  EXPECT_EQ(std::filesystem::path(library).filename().string(), answers.fileName);
  EXPECT_NE(ExecutablePath(), answers.path);

  // The handle names the library again.
  EXPECT_EQ(library, CModuleInfo(answers.handle).GetPath());
}

TEST(ModuleInfo, TheExecutableFindsItself) {
  const CModuleInfo current = CModuleInfo::GetCurrentModule();
  EXPECT_EQ(ExecutablePath(), current.GetPath());
  EXPECT_EQ(ExecutablePath(), CModuleInfo(nullptr).GetPath());
  EXPECT_STREQ("test_core_module_ModuleInfoTest", current.GetFileName());
  EXPECT_NE(OrrinTestModule::AskFromLibrary().handle, current.GetHandle());
}

TEST(ModuleInfo, AnAddressThatIsNoModuleHasNoPath) {
  // An address on the stack belongs to no loaded module.
  int local = 0;
  const CModuleInfo unknown(&local);
  EXPECT_STREQ("", unknown.GetPath());
  EXPECT_STREQ("", unknown.GetFileName());
}

TEST(ModuleInfo, TheLibraryFindsTheUserFolder) {
  OrrinTest::CTempDir temp;
  const std::string config = temp.File("config");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied because the pointer from getenv may no longer be valid after setenv.
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  const OrrinTestModule::SAnswers answers = OrrinTestModule::AskFromLibrary();
  EXPECT_TRUE(answers.userFolderFound);
  EXPECT_EQ(config, answers.userFolder);
  EXPECT_TRUE(std::filesystem::is_directory(config));

  if (saved)
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}
