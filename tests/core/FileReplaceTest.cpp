// Files are replaced as a whole: a write that fails part-way, or cannot start,
// leaves the old file as it was.

#include "core/XmlDataObject.h"
#include "platform/Shell.h"

#include "support/FailingDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Orrin::Platform::ReplaceFileContent;
using Orrin::Serialization::CXmlDataObject;
using OrrinTest::CFileSizeLimit;
using OrrinTest::CTempDir;
using OrrinTest::EUnprivileged;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool Replace(const std::string& path, const std::string& text) {
  return ReplaceFileContent(path.c_str(), text.data(), text.size());
}

mode_t ModeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The names in the folder: a failed or finished replacement leaves nothing
// of its own behind.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Saves a document larger than any file-size limit the tests set.
bool SaveLargeDocument(const std::string& path) {
  CXmlDataObject document("Preset");
  document.WriteString("text", std::string(64 * 1024, 'x').c_str());
  return document.SaveFile(path.c_str());
}

TEST(FileReplace, ANewFileGetsTheBytesAndTheModeTheFileMaskAllows) {
  CTempDir temp;
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_TRUE(Replace(temp.File("new.preset"), "content"));
  EXPECT_EQ("content", ReadText(temp.File("new.preset")));
  EXPECT_EQ(0666 & ~mask, ModeOf(temp.File("new.preset")));
  EXPECT_EQ(std::vector<std::string>{"new.preset"}, NamesIn(temp.Path()));
  // Empty content is content too.
  EXPECT_TRUE(Replace(temp.File("new.preset"), ""));
  EXPECT_EQ("", ReadText(temp.File("new.preset")));
}

TEST(FileReplace, AnExistingFileKeepsItsModeAndALinkKeepsPointingAtItsTarget) {
  CTempDir temp;
  const std::string file = temp.File("kept.pref");
  WriteText(file, "old");
  ASSERT_EQ(0, chmod(file.c_str(), 0640));
  ASSERT_TRUE(Replace(file, "new"));
  EXPECT_EQ("new", ReadText(file));
  EXPECT_EQ(0640u, ModeOf(file));

  const std::string link = temp.File("link.pref");
  std::filesystem::create_symlink(file, link);
  ASSERT_TRUE(Replace(link, "through the link"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ("through the link", ReadText(file));
  EXPECT_EQ((std::vector<std::string>{"kept.pref", "link.pref"}), NamesIn(temp.Path()));
}

TEST(FileReplace, OnlyRegularFilesAreReplaced) {
  CTempDir temp;
  std::filesystem::create_directory(temp.File("folder"));
  ASSERT_EQ(0, mkfifo(temp.File("pipe").c_str(), 0600));
  EXPECT_FALSE(Replace(temp.File("folder"), "x"));
  EXPECT_TRUE(std::filesystem::is_directory(temp.File("folder")));
  EXPECT_FALSE(Replace(temp.File("pipe"), "x"));
  EXPECT_TRUE(std::filesystem::is_fifo(temp.File("pipe")));
  EXPECT_FALSE(Replace(temp.File("no such folder/file"), "x"));
  EXPECT_FALSE(ReplaceFileContent(nullptr, "x", 1));
  EXPECT_FALSE(ReplaceFileContent("", "x", 1));
  EXPECT_EQ((std::vector<std::string>{"folder", "pipe"}), NamesIn(temp.Path()));
}

// A disk that fills up part-way: the old document stays whole and no
// half-written file is left.
TEST(FileReplace, AWriteThatFailsPartWayKeepsTheOldDocument) {
  CTempDir temp;
  const std::string path = temp.File("user.preset");
  CXmlDataObject old("Preset");
  old.WriteString("progName", "Mine");
  ASSERT_TRUE(old.SaveFile(path.c_str()));
  const std::string before = ReadText(path);
  {
    CFileSizeLimit limit(4096);
    EXPECT_FALSE(SaveLargeDocument(path));
  }
  EXPECT_EQ(before, ReadText(path));
  EXPECT_EQ(std::vector<std::string>{"user.preset"}, NamesIn(temp.Path()));
  // With room again the new document is written.
  EXPECT_TRUE(SaveLargeDocument(path));
  EXPECT_GT(ReadText(path).size(), 64u * 1024u);
}

// A file that may be written in a folder that may not: the old document is
// kept rather than written over in place.
TEST(FileReplace, AReadOnlyFolderKeepsTheOldDocument) {
  CTempDir temp;
  const std::string folder = temp.File("presets");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/user.preset";
  CXmlDataObject old("Preset");
  old.WriteString("progName", "Mine");
  ASSERT_TRUE(old.SaveFile(path.c_str()));
  ASSERT_EQ(0, chmod(path.c_str(), 0666));
  const std::string before = ReadText(path);
  OrrinTest::MakeReadOnlyFolder(folder);

  const EUnprivileged saved = OrrinTest::RunUnprivileged([&] { return SaveLargeDocument(path); });
  chmod(folder.c_str(), 0755);
  if (saved == EUnprivileged::kNotPossible)
    GTEST_SKIP() << "no user without privileges to run as";
  EXPECT_EQ(EUnprivileged::kFalse, saved);
  EXPECT_EQ(before, ReadText(path));
  EXPECT_EQ(std::vector<std::string>{"user.preset"}, NamesIn(folder));
}

} // namespace
