// Saves into a folder whose file system takes shorter names than most (143
// bytes on eCryptfs, against the usual 255): every name that fits the folder
// saves, the new file of the save named within the folder's own limit.
//
// The limit is the folder's answer to pathconf(_PC_NAME_MAX), which this
// program answers for the test's folders while a CShortNames lives (for every
// other path the system answers); the names a save makes in the folder are
// watched as it makes them (inotify).

#include "platform/Shell.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The folder whose names are short, and its limit, while a CShortNames lives.
std::atomic<const char*> g_shortFolder{nullptr};
std::atomic<long> g_shortLimit{0};

} // namespace

// The folder's limit for the folder and what lies in it; the system's answer
// for every other path and question.
extern "C" long pathconf(const char* path, int name) noexcept {
  using TPathconf = long (*)(const char*, int);
  static const TPathconf real = reinterpret_cast<TPathconf>(dlsym(RTLD_NEXT, "pathconf"));
  const char* folder = g_shortFolder.load();
  if (folder && name == _PC_NAME_MAX) {
    const std::string prefix(folder);
    const std::string asked(path);
    if (asked.compare(0, prefix.size(), prefix) == 0 &&
        (asked.size() == prefix.size() || asked[prefix.size()] == '/'))
      return g_shortLimit.load();
  }
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(path, name);
}

namespace {

using Orrin::Platform::ReplaceFileContent;
using OrrinTest::CTempDir;
using OrrinTest::NamesIn;

class CShortNames {
public:
  CShortNames(const std::string& folder, long longest) : m_folder(folder) {
    g_shortLimit = longest;
    g_shortFolder = m_folder.c_str();
  }
  ~CShortNames() { g_shortFolder = nullptr; }
  CShortNames(const CShortNames&) = delete;
  CShortNames& operator=(const CShortNames&) = delete;

private:
  std::string m_folder;
};

// The names made in a folder (created or moved there) while it lives.
class CMadeNames {
public:
  explicit CMadeNames(const std::string& folder)
      : m_descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        m_watch(m_descriptor >= 0 ? inotify_add_watch(m_descriptor, folder.c_str(), IN_CREATE | IN_MOVED_TO) : -1) {}
  ~CMadeNames() {
    if (m_descriptor >= 0)
      close(m_descriptor);
  }
  CMadeNames(const CMadeNames&) = delete;
  CMadeNames& operator=(const CMadeNames&) = delete;

  bool IsWatching() const { return m_watch >= 0; }

  std::vector<std::string> Take() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (ssize_t length; (length = read(m_descriptor, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0)
          names.emplace_back(event->name);
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    return names;
  }

private:
  int m_descriptor;
  int m_watch;
};

std::string SavedText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Names that fit folders of 143 bytes (eCryptfs) and of 40: a name of the
// folder's length, one a little shorter, a short one, and one of two-byte
// letters; each saves, anew and over itself, and every name the saves make in
// the folder fits it. (Before, the new file of a save carried up to 200 bytes
// of its target's name, 227 in all: a name of more than 116 bytes failed on
// eCryptfs.)
TEST(ShortFileNames, EveryNameThatFitsTheFolderSaves) {
  const struct {
    long longest;
    std::string name;
  } cases[] = {
      {143, std::string(143 - 7, 'n') + ".preset"},
      {143, std::string(130 - 7, 'n') + ".preset"},
      {143, "warm.preset"},
      {143, [] {
         std::string name;
         for (int i = 0; i < 60; ++i)
           name += "\xC3\xB6"; // o with diaeresis
         return name + ".preset";
       }()},
      {40, std::string(40 - 7, 'n') + ".preset"},
      {40, "a.preset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.name.size()) + " bytes in a folder of " + std::to_string(c.longest));
    CTempDir temp;
    const CShortNames shortNames(temp.Path(), c.longest);
    ASSERT_EQ(pathconf(temp.Path().c_str(), _PC_NAME_MAX), c.longest);
    CMadeNames made(temp.Path());
    ASSERT_TRUE(made.IsWatching());
    const std::string path = temp.File(c.name);
    for (const std::string text : {"first", "second"}) {
      ASSERT_TRUE(ReplaceFileContent(path.c_str(), text.data(), text.size())) << Orrin::Platform::DescribeFileError(errno);
      EXPECT_EQ(SavedText(path), text);
    }
    const std::vector<std::string> names = made.Take();
    EXPECT_GE(names.size(), 2u);
    for (const std::string& name : names)
      EXPECT_LE(long(name.size()), c.longest) << name;
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{c.name});
  }
}

} // namespace
