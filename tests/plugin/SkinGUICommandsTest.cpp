// The skinned editor of a plug-in instance running its commands: the popup
// menu opened by the skin's "OpenMenu", its items reaching the instance after
// the menu has closed (also when they reload the skin that owned it), preset
// files carrying the skin choice, undo and redo, and the about box.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "SkinEditorTestSupport.h"
#include "gui/WidgetTestSupport.h"
#include "gui/Window.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedInput.h"
#include "plugin/gui/AudioPluginSkinGUI.h"
#include "plugin/gui/SettingsDialog.h"
#include "support/EventCounter.h"
#include "support/FailingDisk.h"

using namespace Orrin;
using namespace Orrin::Audio::Plugin;
namespace P = Orrin::Platform;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string CommandsSkin(const char* name) {
  return std::string("<SKIN name=\"") + name +
         "\" author=\"Ann %s\"><INVISIBLE_ACTION_BUTTON action=\"OpenMenu\"/>"
         "<INVISIBLE_ACTION_BUTTON action=\"Undo\"/><INVISIBLE_ACTION_BUTTON action=\"LoadPreset\"/></SKIN>";
}

class SkinGUICommands : public OrrinTest::CSkinEditorTest {
protected:
  void SetUp() override {
    CSkinEditorTest::SetUp();
    MakeFolders();
    Write(Skins() + "default.xml", CommandsSkin("Factory"));
    Write(Global(), CommandsSkin("Global"));
    Write(Own(), CommandsSkin("Own"));
    OpenEditor(Global());
    ASSERT_EQ(Shown(), "Global");
  }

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

  // The settings dialog of the modal loop's window.
  static CPluginSettingsDialog& Dialog(P::HWND window) {
    auto* dialog = dynamic_cast<CPluginSettingsDialog*>(GUI::CWindowBase::GetWindowFromHandle(window));
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // In the dialog's loop: "Browse..." on the General page, answered with the
  // path, then "Ok".
  void BrowseAndAccept(const std::string& path) {
    m_provider.ChooseFile(path);
    m_provider.InModalLoop([](P::HWND window) {
      CPluginSettingsDialog& dialog = Dialog(window);
      dialog.GetGeneralPane().OnBrowse();
      dialog.OnOk();
    });
  }
  int HistoryCount() {
    return static_cast<Core::CIncrementalHistoryManager&>(instance->GetHistory()).GetCount();
  }
  // "Global Settings..." from the menu: the skin path typed over the field's
  // text, then "Ok" clicked; a dialog still open after that is cancelled.
  struct STypedSkinPath {
    bool stayed = false;       // the dialog stayed open after "Ok"
    bool fieldFocused = false; // then: the focus on the skin path field
    std::string selected;      // and the field's selected text
  };
  STypedSkinPath TypeGlobalSkinPath(const std::string& path) {
    STypedSkinPath result;
    P::CScriptedInput input;
    const auto click = [&input](GUI::CWidget& button) {
      const auto size = button.GetSize();
      input.Click(button.GetHandle(), P::POINT{size.width / 2, size.height / 2});
      P::PumpUntilIdle();
    };
    m_provider.ChooseMenuItem({"Global Settings..."});
    m_provider.InModalLoop([&](P::HWND window) {
      CPluginSettingsDialog& dialog = Dialog(window);
      GUI::Widgets::CTextEditBoxBase& field = *dialog.GetGeneralPane().GetSkinPathEditBox();
      P::SetFocus(field.GetHandle());
      P::PumpUntilIdle();
      field.SelectAll();
      if (path.empty())
        input.Key(P::VK_BACK);
      input.Type(path.c_str());
      click(dialog.GetOkButton());
      result.stayed = dialog.IsCreated();
      if (!result.stayed)
        return;
      result.fieldFocused = P::GetFocus() == field.GetHandle();
      const auto selection = P::SendMessage(field.GetHandle(), P::EM_GETSEL, 0, 0);
      const std::size_t start = selection & 0xFFFF;
      const std::size_t end = (selection >> 16) & 0xFFFF;
      result.selected = std::string(field.GetText()).substr(start, end - start);
      click(dialog.GetCancelButton());
    });
    ClickMenuButton();
    return result;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : m_provider.MessageBoxes())
      texts.push_back(box.caption + ": " + box.text);
    return texts;
  }
  std::vector<std::string> FileDialogTitles() const {
    std::vector<std::string> titles;
    for (const auto& dialog : m_provider.FileDialogs())
      titles.push_back(dialog.title);
    return titles;
  }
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

// The editor keeps its keys through every reload of its skin: the skin window
// shown in place of the one that had them takes them, so that Ctrl+Z (and
// Ctrl+Shift+Z) step through the history at once, without a click, and the
// menu shown next tells the step taken. The steps follow each other: each
// key's own step reloads the skin too.
TEST_F(SkinGUICommands, ASkinShownInPlaceOfOneThatHadTheKeysTakesThem) {
  Write(folders.temp.File("broken.xml"),
        "<SKIN><MODEL><PARAM_LINK from=\"nothing\" to=\"gain\"/></MODEL></SKIN>");
  gui->Show(true);
  P::PumpUntilIdle();
  ASSERT_EQ(P::GetFocus(), gui->GetSkinWindow().GetHandle());
  P::CScriptedInput input;
  const struct {
    const char* name;
    std::function<void()> reload; // none: the key of the step before reloaded it
    const char* shown;            // after the reload
    bool redoKey;                 // Ctrl+Shift+Z, else Ctrl+Z
    const char* shownAfterKey;
    bool useGlobalGreyed, redoGreyed; // in the menu shown after the key
  } steps[] = {
      {"Set Preset Skin...", [&] { ChooseOwnSkin(); }, "Own", false, "Global", true, false},
      // The undo of the step before reloaded the skin too.
      {"the undo's reload", nullptr, "Global", true, "Own", false, true},
      {"Use Global Skin",
       [&] {
         m_provider.ChooseMenuItem({"Use Global Skin"});
         ClickMenuButton();
       },
       "Global", false, "Own", false, false},
      // A skin file that does not load: its message, the dialog again, and
      // then a skin that loads.
      {"a skin that failed first",
       [&] {
         m_provider.ChooseMenuItem({"Set Preset Skin..."});
         m_provider.ChooseFile(folders.temp.File("broken.xml"));
         m_provider.ChooseFile(Global());
         ClickMenuButton();
         ASSERT_EQ(m_provider.MessageBoxes().size(), 1u);
       },
       "Global", false, "Own", false, false},
  };
  P::HWND keyed = nullptr; // the skin window that took the last key
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const P::HWND before = step.reload ? gui->GetSkinWindow().GetHandle() : keyed;
    if (step.reload)
      step.reload();
    ASSERT_EQ(Shown(), step.shown);
    const P::HWND skin = gui->GetSkinWindow().GetHandle();
    EXPECT_FALSE(P::IsWindow(before)) << "a new skin window";
    EXPECT_EQ(P::GetFocus(), skin);
    keyed = skin;

    input.KeyDown(P::VK_CONTROL);
    if (step.redoKey)
      input.KeyDown(P::VK_SHIFT);
    input.Key('Z');
    if (step.redoKey)
      input.KeyUp(P::VK_SHIFT);
    input.KeyUp(P::VK_CONTROL);
    P::PumpUntilIdle();
    EXPECT_EQ(Shown(), step.shownAfterKey);

    m_provider.DismissMenu();
    ClickMenuButton();
    std::map<std::string, bool> greyed;
    const auto items = m_provider.Menus().back().items;
    for (const auto& item : items)
      greyed[item.text] = item.IsGrayed();
    EXPECT_EQ(greyed["Use Global Skin"], step.useGlobalGreyed);
    EXPECT_EQ(greyed["Redo"], step.redoGreyed);
  }
}

// The Menu key and Shift+F10 open the editor's menu as a right click does,
// for a keyboard user: at the pointer while it is over the editor, else (the
// pointer elsewhere, or over a window that covers the editor there) at the
// editor's top-left corner; the item chosen runs.
TEST_F(SkinGUICommands, TheContextMenuKeysOpenTheMenuAtThePointerOverTheEditorElseAtItsCorner) {
  gui->Show(true);
  P::PumpUntilIdle();
  ASSERT_EQ(P::GetFocus(), gui->GetSkinWindow().GetHandle());
  const P::HWND editor = static_cast<P::HWND>(gui->GetWindowHandle());
  P::RECT area{};
  P::GetWindowRect(editor, &area);
  ASSERT_GE(area.right - area.left, 20);
  ASSERT_GE(area.bottom - area.top, 20);
  const P::POINT corner{area.left, area.top};
  // A window of the desktop over the editor's bottom-right quarter.
  const P::HWND cover = CreateTop(P::RECT{area.left + 10, area.top + 10, area.right + 10, area.bottom + 10});
  P::PumpUntilIdle();
  P::SetFocus(gui->GetSkinWindow().GetHandle());
  P::CScriptedInput input;
  const struct {
    const char* what;
    std::vector<int> keys; // pressed in turn, released the other way round
    P::POINT pointer, menu;
  } cases[] = {
      {"Menu, over the editor", {P::VK_APPS}, {area.left + 12, area.top + 4}, {area.left + 12, area.top + 4}},
      {"Shift+F10, over the editor",
       {P::VK_SHIFT, P::VK_F10},
       {area.left + 3, area.top + 14},
       {area.left + 3, area.top + 14}},
      {"Menu, elsewhere", {P::VK_APPS}, {area.left - 30, area.top + 5}, corner},
      {"Shift+F10, elsewhere", {P::VK_SHIFT, P::VK_F10}, {area.right + 50, area.bottom + 50}, corner},
      {"Menu, over the window that covers the editor", {P::VK_APPS}, {area.left + 15, area.top + 15}, corner},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    input.MoveTo(c.pointer);
    m_provider.ChooseMenuItem({"About"});
    const std::size_t shown = m_provider.Menus().size();
    const std::size_t boxes = m_provider.MessageBoxes().size();
    for (const int key : c.keys)
      input.KeyDown(key);
    for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key)
      input.KeyUp(*key);
    P::PumpUntilIdle();
    ASSERT_EQ(m_provider.Menus().size(), shown + 1);
    EXPECT_EQ(m_provider.Menus().back().position.x, c.menu.x);
    EXPECT_EQ(m_provider.Menus().back().position.y, c.menu.y);
    EXPECT_EQ(m_provider.MessageBoxes().size(), boxes + 1) << "the about box";
  }
  P::DestroyWindow(cover);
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
  EXPECT_EQ(boxes[0].owner, gui->GetIsolationWidget().GetHandle()) << "the window around the skin, which outlives it";
  EXPECT_NE(boxes[0].text.find("\nSkin: \u2068Global\u2069\nSkin design: \u2068Ann %s\u2069\nSkinning engine version: "),
            std::string::npos);
}

// --- Settings windows ---

// "Global Settings...": the dialog over the editor's top-level window; "Learn"
// follows the instance's last MIDI message on the skin window's timer; "Ok"
// stores the mappings into the global settings and saves them.
TEST_F(SkinGUICommands, TheGlobalSettingsWindowLearnsAndAppliesToTheGlobalSettings) {
  P::CScriptedInput input;
  m_provider.ChooseMenuItem({"Global Settings..."});
  m_provider.InModalLoop([&](P::HWND window) {
    CPluginSettingsDialog& dialog = Dialog(window);
    dialog.GetTabWidget().SetCurrentTab(1);
    P::PumpUntilIdle();
    auto& learn = *dialog.GetMIDIInputPane().GetRow(2).learnButton;
    const auto size = learn.GetSize();
    input.Click(learn.GetHandle(), P::POINT{size.width / 2, size.height / 2});
    instance->GetMIDIController().GetLastMessageToSet().Set(CMIDICCMessage(3, 21, 100), false);
    Advance(60);
    P::PumpUntilIdle();
    dialog.OnOk();
  });
  ClickMenuButton();
  ASSERT_EQ(m_provider.ModalLoops().size(), 1u);
  EXPECT_EQ(m_provider.ModalLoops()[0].title, "Test filter Global Settings");
  EXPECT_EQ(m_provider.ModalLoops()[0].owner, m_host);
  CMIDICCSettings global(inputs->GetCount());
  folders.config.GetDefaultSettings().GetInputCCSettings(global);
  EXPECT_EQ(global.GetVector()[2].GetChannel(), 3);
  EXPECT_EQ(global.GetVector()[2].GetNumber(), 21);
  // Saved: a second process reads the mapping.
  CAudioPluginDefaultSettings fresh(folders.config.GetDataPath(), folders.dataFolder.c_str());
  fresh.SetParamInfos(instance->GetInputParamsInfo(), instance->GetOutputParamsInfo());
  fresh.Load(nullptr);
  fresh.GetInputCCSettings(global);
  EXPECT_EQ(global.GetVector()[2].GetNumber(), 21);
  EXPECT_TRUE(m_provider.MessageBoxes().empty());

  // The next showing opens on the page last seen; "Cancel" changes nothing.
  int tab = -1;
  m_provider.ChooseMenuItem({"Global Settings..."});
  m_provider.InModalLoop([&](P::HWND window) {
    CPluginSettingsDialog& dialog = Dialog(window);
    tab = dialog.GetTabWidget().GetCurrentTab();
    dialog.GetTabWidget().SetCurrentTab(1);
    P::PumpUntilIdle();
    dialog.GetMIDIInputPane().GetRow(2).number->SetValue(99.0f);
    dialog.OnCancel();
  });
  ClickMenuButton();
  EXPECT_EQ(tab, 1);
  folders.config.GetDefaultSettings().GetInputCCSettings(global);
  EXPECT_EQ(global.GetVector()[2].GetNumber(), 21);
}

// Accepted global settings that cannot be saved are reported.
TEST_F(SkinGUICommands, AcceptedGlobalSettingsThatCannotBeSavedAreReported) {
  m_provider.ChooseMenuItem({"Global Settings..."});
  m_provider.InModalLoop([](P::HWND window) { Dialog(window).OnOk(); });
  {
    OrrinTest::CFileSizeLimit limit(16);
    ClickMenuButton();
  }
  const auto boxes = m_provider.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string path = folders.config.GetDataPath().GetGlobalSettingsFile();
  EXPECT_EQ(boxes[0].text, "Could not save the global settings. \u2068" + path + "\u2069: it is too large.");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type & P::MB_ICONMASK, P::MB_ICONHAND);
}

// A global settings file that the user may not write is kept, and each
// message about it names it: the accepted settings' save, and the save of a
// new global skin once it shows.
TEST_F(SkinGUICommands, AReadOnlyGlobalSettingsFileIsKeptAndTheMessagesNameIt) {
  const std::string path = folders.config.GetDataPath().GetGlobalSettingsFile();
  ASSERT_TRUE(folders.config.GetDefaultSettings().Save());
  const std::string saved = ReadAll(path);
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  m_provider.ChooseMenuItem({"Global Settings..."});
  BrowseAndAccept(Own());
  ClickMenuButton();
  EXPECT_EQ(Shown(), "Own");
  std::vector<std::string> texts;
  for (const auto& box : m_provider.MessageBoxes())
    texts.push_back(box.text);
  const std::string text = "Could not save the global settings. \u2068" + path + "\u2069 is read-only.";
  EXPECT_EQ(texts, (std::vector<std::string>{text, text}));
  EXPECT_EQ(saved, ReadAll(path));
  struct stat status;
  ASSERT_EQ(0, stat(path.c_str(), &status));
  EXPECT_EQ(status.st_mode & 07777, 0444u);
}

// A new global skin shows at once where the preset uses the global skin; a
// preset with its own skin keeps it.
TEST_F(SkinGUICommands, ANewGlobalSkinShowsOnlyWhereThePresetUsesIt) {
  m_provider.ChooseMenuItem({"Global Settings..."});
  BrowseAndAccept(Own());
  ClickMenuButton();
  EXPECT_EQ(Shown(), "Own");
  EXPECT_TRUE(gui->GetUseGlobalSkin());
  EXPECT_STREQ(folders.config.GetDefaultSettings().GetSkinFile().GetString(), Own().c_str());

  // The preset's own skin stays when the global skin changes.
  m_provider.ChooseMenuItem({"Set Preset Skin..."});
  m_provider.ChooseFile(Global());
  ClickMenuButton();
  ASSERT_EQ(Shown(), "Global");
  ASSERT_FALSE(gui->GetUseGlobalSkin());
  Write(folders.temp.File("third.xml"), CommandsSkin("Third"));
  m_provider.ChooseMenuItem({"Global Settings..."});
  BrowseAndAccept(folders.temp.File("third.xml"));
  ClickMenuButton();
  EXPECT_EQ(Shown(), "Global");
  EXPECT_STREQ(folders.config.GetDefaultSettings().GetSkinFile().GetString(), folders.temp.File("third.xml").c_str());
}

// A global skin path typed that leads to no file a skin can be read from (none
// there, a folder, a path through a folder that does not exist) is refused at
// "Ok" as a refresh rate out of its range is: a box over the dialog says why,
// and the dialog stays with the field's text selected. "Cancel" then leaves
// the skin shown and the global settings as they were; no load of the path
// was tried (no parse report, no message of the skin's, no file dialog).
TEST_F(SkinGUICommands, AGlobalSkinPathThatLeadsToNoFileIsRefusedAndTheSkinKept) {
  std::filesystem::create_directories(folders.temp.File("folder.xml"));
  const struct {
    const char* what;
    std::string path;
    const char* why;
  } cases[] = {
      {"no file there", folders.temp.File("missing.xml"), "it does not exist"},
      {"a folder", folders.temp.File("folder.xml"), "it is a folder"},
      {"a missing folder", folders.temp.File("none/skin.xml"), "it does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_provider.Clear();
    reports.captions.clear();
    const STypedSkinPath typed = TypeGlobalSkinPath(c.path);
    EXPECT_TRUE(typed.stayed);
    EXPECT_TRUE(typed.fieldFocused);
    EXPECT_EQ(typed.selected, c.path);
    const std::string refusal = std::string(CPluginSettingsDialog::kRefusalCaption) +
                                ": The skin file path takes a file that can be read, not \"\u2068" + c.path +
                                "\u2069\": " + c.why + ".";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{refusal});
    EXPECT_TRUE(FileDialogTitles().empty());
    EXPECT_TRUE(reports.captions.empty());
    EXPECT_EQ(Shown(), "Global");
    EXPECT_TRUE(gui->GetUseGlobalSkin());
    EXPECT_STREQ(folders.config.GetDefaultSettings().GetSkinFile().GetString(), Global().c_str());
  }
}

// A global skin path typed that leads to a file is taken at "Ok" as before,
// whatever the file holds: a skin shows at once; a file that is no skin takes
// the way of every skin that does not load (its parse report, the message and
// the file dialog, then the factory skin). An empty path, no skin named, is
// taken too and goes the same way to the factory skin.
TEST_F(SkinGUICommands, AGlobalSkinPathThatLeadsToAFileIsTakenAsBefore) {
  Write(folders.temp.File("broken.xml"), "<SKIN><NOTHING_SUCH/>");
  const std::string couldNotLoad = "Error: Could not load skin. Please choose a valid skin file.";
  const struct {
    const char* what;
    std::string path;
    const char* shown;
    std::string global; // the global settings' skin afterwards
    std::vector<std::string> boxes;
    std::vector<std::string> fileDialogs;
    long errorReports;
  } cases[] = {
      {"a skin", Own(), "Own", Own(), {}, {}, 0},
      {"a file that is no skin",
       folders.temp.File("broken.xml"),
       "Factory",
       Skins() + "default.xml",
       {couldNotLoad},
       {"Choose global skin"},
       1},
      {"nothing", "", "Factory", Skins() + "default.xml", {couldNotLoad}, {"Choose global skin"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_provider.ChooseMenuItem({"Global Settings..."});
    BrowseAndAccept(Global());
    ClickMenuButton();
    ASSERT_EQ(Shown(), "Global");
    m_provider.Clear();
    reports.captions.clear();
    const STypedSkinPath typed = TypeGlobalSkinPath(c.path);
    EXPECT_FALSE(typed.stayed);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_STREQ(folders.config.GetDefaultSettings().GetSkinFile().GetString(), c.global.c_str());
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(FileDialogTitles(), c.fileDialogs);
    const auto& captions = reports.captions;
    const auto errorReports = std::count(captions.begin(), captions.end(), "Skin Parsing Error");
    EXPECT_EQ(errorReports, c.errorReports);
  }
}

// "Preset Settings...": the dialog over the skin window; "Ok" applies to the
// preset with a history point and the changed event, and a new preset skin
// shows at once.
TEST_F(SkinGUICommands, ThePresetSettingsWindowAppliesToThePreset) {
  ChooseOwnSkin();
  const int points = HistoryCount();
  OrrinTest::CEventCounter changed(gui->GetChangedEventProvider());
  m_provider.ChooseMenuItem({"Preset Settings..."});
  BrowseAndAccept(Global());
  ClickMenuButton();
  ASSERT_EQ(m_provider.ModalLoops().size(), 1u);
  EXPECT_EQ(m_provider.ModalLoops()[0].title, "Test filter Current Preset Settings");
  // Created for the skin window: owned, as every dialog, by its top-level
  // window.
  EXPECT_EQ(m_provider.ModalLoops()[0].owner, m_host);
  EXPECT_EQ(Shown(), "Global");
  EXPECT_FALSE(gui->GetUseGlobalSkin());
  EXPECT_EQ(HistoryCount(), points + 1);
  EXPECT_EQ(changed.GetCount(), 1);

  // Cancelled: nothing changes, no history point.
  m_provider.ChooseMenuItem({"Preset Settings..."});
  m_provider.InModalLoop([](P::HWND window) { Dialog(window).OnCancel(); });
  ClickMenuButton();
  EXPECT_EQ(HistoryCount(), points + 1);
  EXPECT_EQ(changed.GetCount(), 1);
}

} // namespace
