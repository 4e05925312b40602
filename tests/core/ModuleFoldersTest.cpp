/*
 * Exercises folder creation, path existence checks, the lookup of the user's configuration folder,
 * and the hand-over of addresses and files to the default application. The file system tests work
 * below a temporary folder, and the lookup test sets its two environment variables through scoped
 * objects for each case. The opener tests share a fixture whose fake opener reports what it was
 * started with, so they can compare the argument that arrived with the target that was asked for.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/ModuleFolders.h"
#include "support/FakeOpener.h"
#include "support/TempDir.h"

using namespace Orrin::System;
using Orrin::Core::CCharString;
using OrrinTest::CScopedEnvironment;
using OrrinTest::CTempDir;

namespace {

} // namespace

TEST(CreateFolder, CreatesMissingParentsAndAcceptsAnExistingFolder) {
  CTempDir temp;
  const std::string nested = temp.File("a/b/c");
  EXPECT_TRUE(CreateFolder(nested.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(CreateFolder(nested.c_str()));
  // A trailing slash still names the same existing folder, so it must not turn success into
  // failure.
  EXPECT_TRUE(CreateFolder((nested + "/").c_str()));
}

TEST(CreateFolder, FailsWhereAFileIsInTheWay) {
  CTempDir temp;
  const std::string file = temp.File("file");
  std::ofstream(file) << "x";
  EXPECT_FALSE(CreateFolder(file.c_str()));
  // The parent of this path is a regular file, so no folder can be made below it.
  EXPECT_FALSE(CreateFolder((file + "/below").c_str()));
  EXPECT_FALSE(CreateFolder(""));
  EXPECT_FALSE(CreateFolder(nullptr));
}

TEST(FileExists, TellsFilesAndFoldersFromMissingPaths) {
  CTempDir temp;
  const std::string file = temp.File("file");
  std::ofstream(file) << "x";
  EXPECT_TRUE(FileExists(file.c_str()));
  EXPECT_TRUE(FileExists(temp.Path().c_str()));
  EXPECT_FALSE(FileExists(temp.File("missing").c_str()));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(nullptr));
}

TEST(GetUserAppDataFolder, FollowsTheConfigurationVariablesAndCreatesTheFolder) {
  CTempDir temp;
  const std::string config = temp.File("config");
  const std::string home = temp.File("home");
  // Only absolute values count. With "relative/config" and a usable home the result is home +
  // "/.config", just as if the first variable were unset or empty; with both relative the folder
  // is unknown.
  const struct {
    const char* xdg;
    const char* home;
    std::string expected; // empty: unknown
  } cases[] = {
      {config.c_str(), home.c_str(), config},
      {nullptr, home.c_str(), home + "/.config"},
      {"", home.c_str(), home + "/.config"},
      {"relative/config", home.c_str(), home + "/.config"},
      {nullptr, nullptr, ""},
      {"relative/config", "relative/home", ""},
  };
  for (const auto& c : cases) {
    CScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg);
    CScopedEnvironment homeVariable("HOME", c.home);
    // The old text shows that an unknown folder empties the output instead of leaving it as it
    // was.
    CCharString folder("stale");
    SCOPED_TRACE(std::string("XDG_CONFIG_HOME ") + (c.xdg ? c.xdg : "unset") + ", HOME " +
                 (c.home ? c.home : "unset"));
    EXPECT_EQ(!c.expected.empty(), GetUserAppDataFolder(folder));
    EXPECT_STREQ(c.expected.c_str(), folder.GetString());
    if (!c.expected.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
  }
  // Relative values never lead into the working folder.
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

class OpeningWithDefaultApplication : public testing::Test {
protected:
  std::string OpenAndReadReport(const std::string& target) {
    return opener.Report([&] { return OpenWithDefaultApplication(target.c_str()); });
  }

  OrrinTest::CFakeOpener opener;
  // This refers to the folder inside opener, so opener must stay declared before it: members are
  // initialised in declaration order.
  const CTempDir& temp = opener.Folder();
};

TEST_F(OpeningWithDefaultApplication, PassesAddressesAndFilesAsOneArgumentWithoutAShell) {
  // A shell would split this name at the space and expand the parentheses, so it arrives unchanged
  // only if no shell is involved.
  const std::string document = temp.File("manual $(x).pdf");
  std::ofstream(document) << "x";
  const std::string targets[] = {
      "https://example.com/?q=a;b&c=$(rm -rf x) `y`",
      "HTTP://example.com/page",
      "mailto:someone@example.com",
      document,
  };
  for (const std::string& target : targets)
    EXPECT_EQ("1:" + target, OpenAndReadReport(target));
}

TEST_F(OpeningWithDefaultApplication, RefusesEverythingElse) {
  // The leading dash could make a program read the target as an option instead of a path.
  const std::string option = "-" + temp.File("x");
  const char* refused[] = {
      nullptr,
      "",
      "ftp://example.com/",
      "javascript:alert(1)",
      "file:///etc/passwd",
      "example.com",
      "/no/such/file",
      option.c_str(),
  };
  for (const char* target : refused)
    EXPECT_FALSE(OpenWithDefaultApplication(target)) << (target ? target : "null");
}

TEST_F(OpeningWithDefaultApplication, FailsWithoutAnOpener) {
  opener.Remove();
  EXPECT_FALSE(OpenWithDefaultApplication("https://example.com/"));
}
