// Files are replaced as a whole: a write that fails part-way, or cannot start,
// leaves the old file as it was.

#include "core/XmlDataObject.h"
#include "platform/Shell.h"

#include "support/FailingDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Orrin::Platform::DescribeFileError;
using Orrin::Platform::ReplaceFileContent;
using Orrin::Serialization::CXmlDataObject;
using OrrinTest::CFileSizeLimit;
using OrrinTest::CTempDir;
using OrrinTest::NamesIn;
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

// A link keeps pointing where it did also when nothing lies there yet: the
// file it names is created (a relative link read from the link's folder),
// and where it cannot be (its folder is missing, the links loop) the save
// fails with the reason and every link stays as it was.
TEST(FileReplace, ALinkToAFileNotThereYetGetsItsFileAndStaysALink) {
  CTempDir temp;
  std::filesystem::create_directory(temp.File("sub"));
  const struct {
    const char* link;
    const char* points; // relative to the link's folder unless absolute
    const char* created; // the file the save makes, "" when it fails
    int error;
  } cases[] = {
      {"new.pref", "sub/target.pref", "sub/target.pref", 0},
      {"chained.pref", "new.pref", "sub/target.pref", 0},
      {"absent.pref", "missing/target.pref", "", ENOENT},
      {"loop1.pref", "loop2.pref", "", ELOOP},
      {"loop2.pref", "loop1.pref", "", ELOOP},
  };
  for (const auto& c : cases)
    std::filesystem::create_symlink(c.points, temp.File(c.link));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    std::filesystem::remove(temp.File("sub/target.pref"));
    errno = 0;
    EXPECT_EQ(c.error == 0, Replace(temp.File(c.link), c.link));
    EXPECT_TRUE(std::filesystem::is_symlink(temp.File(c.link)));
    if (c.error == 0) {
      EXPECT_EQ(c.link, ReadText(temp.File(c.created)));
      EXPECT_EQ(std::vector<std::string>{"target.pref"}, NamesIn(temp.File("sub")));
    } else {
      EXPECT_EQ(c.error, errno);
      EXPECT_EQ(std::vector<std::string>{}, NamesIn(temp.File("sub")));
    }
    EXPECT_EQ((std::vector<std::string>{"absent.pref", "chained.pref", "loop1.pref", "loop2.pref", "new.pref", "sub"}),
              NamesIn(temp.Path()));
  }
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

// A file that no one may write, or that its owner may not, stays as it is
// whoever saves (root included, whom permissions do not stop), and the
// refusal says why; one that may be written keeps its mode.
TEST(FileReplace, AFileTheUserMayNotWriteIsNotReplaced) {
  CTempDir temp;
  const struct {
    mode_t mode;
    bool replaced;
  } cases[] = {
      {0444, false}, {0400, false}, {0000, false}, {0464, false}, {0555, false},
      {0644, true},  {0600, true},  {0200, true},  {0664, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.mode);
    const std::string path = temp.File("mine.preset");
    WriteText(path, "old");
    ASSERT_EQ(0, chmod(path.c_str(), test.mode));
    errno = 0;
    EXPECT_EQ(test.replaced, Replace(path, "new"));
    if (!test.replaced) {
      EXPECT_EQ(EROFS, errno);
      EXPECT_EQ("it is read-only", DescribeFileError(errno));
    }
    chmod(path.c_str(), 0600);
    EXPECT_EQ(test.replaced ? "new" : "old", ReadText(path));
    chmod(path.c_str(), test.mode);
    EXPECT_EQ(test.mode, ModeOf(path));
    EXPECT_EQ(std::vector<std::string>{"mine.preset"}, NamesIn(temp.Path()));
    unlink(path.c_str());
  }
}

// A process id that no process has: that of a child that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0)
    _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Ages a file's modification time by `seconds`.
void Age(const std::string& path, long seconds) {
  const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// A save killed while it writes leaves its new file beside the target; the
// next save of that target removes it once its process is gone and it has lain
// unchanged for ten minutes. Every other file is left alone: those of other
// targets, however old (a hidden file of the user's may only look like one),
// and those whose process may still write them (this process's own, one of a
// running process, and a fresh one, which a process of that id on another
// machine sharing the folder may be writing now).
TEST(FileReplace, TheNextSaveRemovesTheFilesOfKilledSaves) {
  CTempDir temp;
  const std::string path = temp.File("user.preset");
  WriteText(path, "old");
  // A save killed by the system part-way (its file-size limit's signal).
  const pid_t killed = fork();
  if (killed == 0) {
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    Replace(path, std::string(64 * 1024, 'x'));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(killed, waitpid(killed, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> killedNames = NamesIn(temp.Path());
  ASSERT_EQ(2u, killedNames.size());
  EXPECT_EQ(0u, killedNames[0].rfind(".user.preset." + std::to_string(killed) + ".", 0)) << killedNames[0];
  EXPECT_EQ(4096u, std::filesystem::file_size(temp.File(killedNames[0])));
  // Fresh, it is kept: nothing here tells it from one that another machine writes.
  ASSERT_TRUE(Replace(path, "fresh"));
  EXPECT_EQ(killedNames, NamesIn(temp.Path()));
  Age(temp.File(killedNames[0]), 11 * 60);

  const std::string gone = std::to_string(EndedProcess());
  const std::string own = std::to_string(getpid());
  constexpr long kOld = 2 * 3600;
  const struct {
    std::string name;
    long age;
    bool removed;
  } cases[] = {
      {".user.preset." + gone + ".17.tmp", 10 * 60, true},
      {".user.preset." + gone + ".18.tmp", kOld, true},
      // Too recent to be sure that no machine sharing the folder writes it.
      {".user.preset." + gone + ".19.tmp", 0, false},
      {".user.preset." + gone + ".22.tmp", 9 * 60, false},
      // Its process runs (the system's first).
      {".user.preset.1.0.tmp", kOld, false},
      // This process's own: another thread may be saving.
      {".user.preset." + own + ".999.tmp", kOld, false},
      // Other targets' names, or a user's hidden files that look like them.
      {".other.preset." + gone + ".3.tmp", kOld, false},
      {".notes." + gone + ".1.tmp", kOld, false},
      {".user.preset.7." + gone + ".0.tmp", kOld, false},
      {".user." + gone + ".0.tmp", kOld, false},
      // Not names that saves make.
      {".user.preset." + gone + ".tmp", kOld, false},
      {".user.preset.x" + gone + ".0.tmp", kOld, false},
      {".user.preset." + gone + ".0x.tmp", kOld, false},
      {".user.preset.0" + gone + ".0.tmp", kOld, false},
      {"user.preset." + gone + ".0.tmp", kOld, false},
      {".user.preset." + gone + ".0.tmp.kept", kOld, false},
      {"." + gone + ".0.tmp", kOld, false},
  };
  std::vector<std::string> expected{"user.preset"};
  for (const auto& c : cases) {
    WriteText(temp.File(c.name), "left");
    Age(temp.File(c.name), c.age);
    if (!c.removed)
      expected.push_back(c.name);
  }
  // A folder and a link of the name are no files of a save.
  const std::string folder = ".user.preset." + gone + ".20.tmp";
  const std::string link = ".user.preset." + gone + ".21.tmp";
  std::filesystem::create_directory(temp.File(folder));
  std::filesystem::create_symlink(path, temp.File(link));
  Age(temp.File(folder), kOld);
  expected.push_back(folder);
  expected.push_back(link);
  std::sort(expected.begin(), expected.end());

  ASSERT_TRUE(Replace(path, "new"));
  EXPECT_EQ("new", ReadText(path));
  EXPECT_EQ(expected, NamesIn(temp.Path()));
}

// The new file of a save is named after the first 200 characters of its
// target's name: beside a target with a longer name, such a file may be
// another target's that shares those characters, and is left alone.
TEST(FileReplace, ASaveOfALongNameLeavesTheFilesOfTargetsThatBeginAlike) {
  CTempDir temp;
  const std::string begin(200, 'n');
  const std::string path = temp.File(begin + "-one.preset");
  const std::string other = "." + begin + "." + std::to_string(EndedProcess()) + ".0.tmp";
  WriteText(temp.File(other), "killed while saving " + begin + "-two.preset");
  Age(temp.File(other), 2 * 3600);
  ASSERT_TRUE(Replace(path, "new"));
  EXPECT_EQ("new", ReadText(path));
  EXPECT_EQ((std::vector<std::string>{other, begin + "-one.preset"}), NamesIn(temp.Path()));
}

} // namespace
