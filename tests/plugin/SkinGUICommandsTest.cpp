// The skinned editor of a plug-in instance running its commands: the popup
// menu opened by the skin's "OpenMenu", its items reaching the instance after
// the menu has closed (also when they reload the skin that owned it), preset
// files carrying the skin choice, undo and redo, and the about box.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "PluginInternalsTestSupport.h"
#include "gui/WidgetTestSupport.h"
#include "platform/gui/CommonDialogs.h"
#include "plugin/gui/AudioPluginSkinGUI.h"

using namespace Orrin;
using namespace Orrin::Audio::Plugin;
namespace P = Orrin::Platform;

namespace {

class CSilentReportSink : public SkinEngine::IParseReportSink {
public:
  void ShowReport(const SkinEngine::CParseReport&) override {}
};

std::string Skin(const char* name) {
  return std::string("<SKIN name=\"") + name +
         "\" author=\"Ann %s\"><INVISIBLE_ACTION_BUTTON action=\"OpenMenu\"/>"
         "<INVISIBLE_ACTION_BUTTON action=\"Undo\"/><INVISIBLE_ACTION_BUTTON action=\"LoadPreset\"/></SKIN>";
}

class SkinGUICommands : public OrrinTest::CModalWidgetTest {
protected:
  void SetUp() override {
    CModalWidgetTest::SetUp();
    std::filesystem::create_directories(folders.dataFolder + "/Skins");
    std::filesystem::create_directories(folders.userFolder);
    Write(folders.dataFolder + "/Skins/default.xml", Skin("Factory"));
    Write(Global(), Skin("Global"));
    Write(Own(), Skin("Own"));
    gui = new CAudioPluginSkinGUI(folders.dataFolder.c_str());
    gui->GetSkinWindow().SetParseReportSink(&reports);
    instance = std::make_unique<CAudioPluginInternalsBase>(new OrrinTest::CPluginTestFilter(), gui, nullptr, 50.0,
                                                           folders.config);
    // The first instance has read the global settings (none yet).
    folders.config.GetDefaultSettings().SetSkinFile(Global().c_str());
    inputs = std::make_unique<OrrinTest::CHostInputParams>(instance->GetInputParamsInfo());
    outputs = std::make_unique<OrrinTest::CHostOutputParams>(instance->GetOutputParamsInfo());
    instance->BindHostParams(*inputs, *outputs);
    ASSERT_TRUE(gui->Open(m_host));
    ASSERT_EQ(Shown(), "Global");
  }
  void TearDown() override {
    instance->UnbindHostParams();
    instance.reset();
    CModalWidgetTest::TearDown();
  }

  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  std::string Global() const { return folders.dataFolder + "/Skins/global.xml"; }
  std::string Own() const { return folders.temp.File("own.xml"); }
  std::string Shown() { return gui->GetSkinWindow().IsLoaded() ? gui->GetSkinWindow().GetName() : ""; }
  // The skin's button "OpenMenu" clicked: the menu shows once the click's
  // message has been handled.
  void ClickMenuButton() {
    const std::size_t shown = m_provider.Menus().size();
    gui->GetNamedAction("OpenMenu")->Execute();
    EXPECT_EQ(m_provider.Menus().size(), shown);
    P::PumpUntilIdle();
    EXPECT_EQ(m_provider.Menus().size(), shown + 1);
  }
  // The preset's own skin, chosen through "Set Preset Skin...".
  void ChooseOwnSkin() {
    m_provider.ChooseMenuItem({"Set Preset Skin..."});
    m_provider.ChooseFile(Own());
    ClickMenuButton();
    ASSERT_EQ(Shown(), "Own");
  }

  OrrinTest::CTestPluginFolders folders;
  CSilentReportSink reports;
  CAudioPluginSkinGUI* gui = nullptr; // owned by the instance
  std::unique_ptr<CAudioPluginInternalsBase> instance;
  std::unique_ptr<OrrinTest::CHostInputParams> inputs;
  std::unique_ptr<OrrinTest::CHostOutputParams> outputs;
};

TEST_F(SkinGUICommands, TheMenuOfTheSkinsButtonRunsTheChosenPreset) {
  m_provider.ChooseMenuItem({"Factory Presets", "Loud"});
  ClickMenuButton();
  ASSERT_EQ(m_provider.Menus().size(), 1u);
  EXPECT_EQ(m_provider.Menus()[0].owner, gui->GetSkinWindow().GetHandle());
  EXPECT_STREQ(instance->GetProgramName(), "Loud");
  EXPECT_FLOAT_EQ(inputs->Param(3).GetValue(), -6.0f);
  EXPECT_TRUE(instance->GetHistory().CanUndo());

  // "Undo" from the menu goes back to the state the editor opened with.
  m_provider.ChooseMenuItem({"Undo"});
  ClickMenuButton();
  P::PumpUntilIdle();
  EXPECT_STREQ(instance->GetProgramName(), "User");
  EXPECT_FLOAT_EQ(inputs->Param(3).GetValue(), -20.0f);
}

// Choosing another skin from the menu destroys the skin window that owned the
// menu; the choice runs once the menu has closed.
TEST_F(SkinGUICommands, AMenuItemThatReloadsTheSkinReplacesTheMenusOwner) {
  const P::HWND before = gui->GetSkinWindow().GetHandle();
  ChooseOwnSkin();
  EXPECT_FALSE(gui->GetUseGlobalSkin());
  EXPECT_FALSE(P::IsWindow(before));

  m_provider.ChooseMenuItem({"Use Global Skin"});
  ClickMenuButton();
  EXPECT_EQ(Shown(), "Global");
  EXPECT_TRUE(gui->GetUseGlobalSkin());
  // The next menu: "Use Global Skin" checked and greyed.
  ClickMenuButton();
  const auto items = m_provider.Menus().back().items;
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[3].text, "Use Global Skin");
  EXPECT_TRUE(items[3].IsChecked());
  EXPECT_TRUE(items[3].IsGrayed());
}

// A preset file carries the preset's skin choice: loading it shows that skin
// again.
TEST_F(SkinGUICommands, APresetFileRestoresItsSkin) {
  ChooseOwnSkin();
  inputs->Param(1).SetValue(1.75f);
  m_provider.ChooseMenuItem({"Save Preset..."});
  m_provider.ChooseFile(folders.temp.File("own"));
  ClickMenuButton();
  ASSERT_TRUE(std::filesystem::exists(folders.temp.File("own.preset")));

  m_provider.ChooseMenuItem({"Use Global Skin"});
  ClickMenuButton();
  inputs->Param(1).SetValue(0.5f);
  ASSERT_EQ(Shown(), "Global");

  // "LoadPreset" of a skin button runs after the click, and reloads the skin
  // that holds the button.
  m_provider.ChooseFile(folders.temp.File("own.preset"));
  gui->GetNamedAction("LoadPreset")->Execute();
  EXPECT_TRUE(m_provider.FileDialogs().size() == 2u);
  P::PumpUntilIdle();
  EXPECT_EQ(Shown(), "Own");
  EXPECT_FALSE(gui->GetUseGlobalSkin());
  EXPECT_FLOAT_EQ(inputs->Param(1).GetValue(), 1.75f);
  EXPECT_TRUE(m_provider.MessageBoxes().empty());
}

TEST_F(SkinGUICommands, TheAboutBoxNamesTheShownSkin) {
  m_provider.ChooseMenuItem({"About"});
  ClickMenuButton();
  const auto boxes = m_provider.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "About Test filter");
  EXPECT_EQ(boxes[0].owner, gui->GetSkinWindow().GetHandle());
  EXPECT_NE(boxes[0].text.find("\nSkin: Global\nSkin design: Ann %s\nSkinning engine version: "),
            std::string::npos);
}

} // namespace
