// The editor's messages around a name keep their own direction with a Hebrew
// or Arabic name in them: a preset file that may not be written, the about
// box's skin texts. The name is isolated (U+2068 ... U+2069) and every line
// reads left to right.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "PluginGUITestSupport.h"
#include "plugin/gui/PluginGUICommands.h"
#include "support/LineDirections.h"

using namespace Orrin::Audio::Plugin;

namespace {

const std::string kHebrew = "\u05E9\u05DC\u05D5\u05DD";                                // shalom
const std::string kArabic = "\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645"; // salam alaykum

class NamesInMessages : public OrrinTest::CPluginGUITest {};

// "Could not save preset file. PATH is read-only." with the path of a file
// in a Hebrew or Arabic folder, or one whose name begins with a number.
TEST_F(NamesInMessages, AReadOnlyPresetIsNamedInTheSentence) {
  for (const std::string& name :
       {kHebrew + "/" + kHebrew + ".preset", kArabic + "/12 " + kArabic + ".preset"}) {
    SCOPED_TRACE(name);
    const std::string path = folders.temp.File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WritePresetFile(instance->internals, path.c_str()));
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    provider.Clear();
    provider.ChooseFile(path);
    SavePresetFile(connections, owner);
    const auto boxes = provider.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not save preset file. \u2068" + path + "\u2069 is read-only.");
    EXPECT_EQ(OrrinTest::LineDirections(boxes[0].text), std::vector<std::string>{"ltr"});
  }
}

// The about box names the skin, its author and comment as the skin has them,
// each isolated after its label; the box reads left to right.
TEST_F(NamesInMessages, TheAboutBoxIsolatesTheSkinsTexts) {
  Orrin::Core::CCharString title, body;
  const std::string name = "2 " + kHebrew, author = kArabic, comment = kHebrew + " (" + kArabic + ")";
  ComposeAbout(nullptr, SSkinAbout{name.c_str(), author.c_str(), comment.c_str(), "1.8"}, title, body);
  const std::string text = body.GetString();
  EXPECT_NE(text.find("\nSkin: \u2068" + name + "\u2069\nSkin design: \u2068" + author +
                      "\u2069\nSkin comment: \u2068" + comment + "\u2069\n"),
            std::string::npos)
      << text;
  for (const std::string& direction : OrrinTest::LineDirections(text))
    EXPECT_NE(direction, "rtl") << text;
}

} // namespace
