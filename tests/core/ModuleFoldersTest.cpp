#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/ModuleFolders.h"
#include "support/TempDir.h"

using namespace Orrin::System;
using Orrin::Core::CCharString;
using OrrinTest::CTempDir;

namespace {

// Sets or clears an environment variable for the life of the object.
class CScopedEnvironment {
public:
  CScopedEnvironment(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name))
      m_old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~CScopedEnvironment() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }
  CScopedEnvironment(const CScopedEnvironment&) = delete;
  CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

} // namespace

TEST(CreateFolder, CreatesMissingParentsAndAcceptsAnExistingFolder) {
  CTempDir temp;
  const std::string nested = temp.File("a/b/c");
  EXPECT_TRUE(CreateFolder(nested.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(CreateFolder(nested.c_str()));
  EXPECT_TRUE(CreateFolder((nested + "/").c_str()));
}

TEST(CreateFolder, FailsWhereAFileIsInTheWay) {
  CTempDir temp;
  const std::string file = temp.File("file");
  std::ofstream(file) << "x";
  EXPECT_FALSE(CreateFolder(file.c_str()));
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

// The opener is replaced by a script that reports its arguments through a
// named pipe, so the test reads them as soon as they are written.
class OpeningWithDefaultApplication : public testing::Test {
protected:
  void SetUp() override {
    const std::string script = temp.File("xdg-open");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << fifo << "'\n";
    ASSERT_EQ(0, chmod(script.c_str(), 0755));
  }

  // Opens the target and returns what the opener received: its argument count
  // and first argument. Each call has a pipe of its own, so that an earlier
  // opener that has not yet closed its end cannot end the reading early.
  std::string OpenAndReadReport(const std::string& target) {
    std::filesystem::remove(fifo);
    if (mkfifo(fifo.c_str(), 0600) != 0)
      return "no pipe";
    if (!OpenWithDefaultApplication(target.c_str()))
      return "not opened";
    std::ifstream report(fifo);
    std::string count, argument;
    std::getline(report, count);
    std::getline(report, argument);
    return count + ":" + argument;
  }

  CTempDir temp;
  const std::string fifo = temp.File("report");
  CScopedEnvironment path{"PATH", temp.Path().c_str()};
};

TEST_F(OpeningWithDefaultApplication, PassesAddressesAndFilesAsOneArgumentWithoutAShell) {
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
  std::filesystem::remove(temp.File("xdg-open"));
  EXPECT_FALSE(OpenWithDefaultApplication("https://example.com/"));
}
