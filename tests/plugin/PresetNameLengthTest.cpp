// A preset saved under a name longer than the folder's file system takes: the
// message says why (its name is longer than a file name may be: how long it
// is, and how long one may be); a name that is as long as one may be is
// saved.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "PluginGUITestSupport.h"
#include "plugin/gui/PluginGUICommands.h"

using namespace Orrin::Audio::Plugin;
namespace P = Orrin::Platform;

namespace {

class PresetNameLength : public OrrinTest::CPluginGUITest {
protected:
  // The files of the folder, the preset's temporary ones too.
  static int FilesIn(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
      ++count;
    return count;
  }
};

// In Latin and in Hebrew (two bytes a letter), one byte over the longest name
// the folder takes and as long as it: the first says why it was not saved,
// and leaves no file; the second is saved without a word.
TEST_F(PresetNameLength, ANameLongerThanAFileNameMayBeIsSaidSo) {
  const std::string folder = folders.temp.File("presets");
  std::filesystem::create_directories(folder);
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 20);
  const std::string extension = ".preset";
  const auto named = [&](const std::string& letter, long bytes) {
    std::string name;
    while (long(name.size() + letter.size() + extension.size()) <= bytes)
      name += letter;
    // Made up to the length with Latin letters (a Hebrew letter is two bytes).
    name.append(std::size_t(bytes) - name.size() - extension.size(), 'x');
    return name + extension;
  };
  const struct {
    const char* what;
    std::string name;
    bool saved;
  } cases[] = {
      {"Latin, a byte too long", named("a", longest + 1), false},
      {"Hebrew, a byte too long", named("\u05E9", longest + 1), false},
      {"Latin, as long as may be", named("a", longest), true},
      {"Hebrew, as long as may be", named("\u05E9", longest), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    provider.Clear();
    const int before = FilesIn(folder);
    const std::string path = folder + "/" + c.name;
    provider.ChooseFile(path);
    SavePresetFile(connections, owner);
    const auto boxes = provider.MessageBoxes();
    if (c.saved) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(std::filesystem::is_regular_file(path));
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not save preset file. Its name is longer than a file name may be (" +
                                 std::to_string(c.name.size()) + " bytes, at most " + std::to_string(longest) +
                                 ").");
    EXPECT_EQ(boxes[0].caption, "Save Preset Error");
    EXPECT_EQ(boxes[0].type & P::MB_ICONMASK, P::MB_ICONHAND);
    EXPECT_EQ(FilesIn(folder), before);
  }
}

} // namespace
