// The editor's popup menu: its items, checks and greying in each state, and
// the chosen item running once the menu has closed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PluginGUITestSupport.h"
#include "plugin/gui/PluginFolders.h"
#include "plugin/gui/PluginGUICommands.h"
#include "plugin/gui/PluginMenu.h"
#include "support/FakeOpener.h"
#include "support/QueueInvoker.h"

using namespace Orrin::Audio::Plugin;
namespace P = Orrin::Platform;
using Orrin::Core::C2DPoint;
using Orrin::DataModel::Objects::CAction;

namespace {

// Records what the menu ran, and may do more.
class CHandlers : public IPluginMenuHandlers {
public:
  // These overrides add their own method name to the record, so a test compares plain strings such
  // as "SetPresetSkin" and sees both which handler ran and how often.
  void SetPresetSkin() override { Ran("SetPresetSkin"); }
  void UseGlobalSkin() override { Ran("UseGlobalSkin"); }
  void OpenPresetSettings() override { Ran("OpenPresetSettings"); }
  void OpenGlobalSettings() override { Ran("OpenGlobalSettings"); }
  void OpenMoreSkinsPage() override { Ran("OpenMoreSkinsPage"); }
  // The index is kept in the record, so choosing the second preset, "Random Level", leaves
  // "LoadPresetFromBank 1".
  void LoadPresetFromBank(int index) override { Ran("LoadPresetFromBank " + std::to_string(index)); }

  std::vector<std::string> ran;
  // Left empty it is skipped, because an empty std::function tests false. A test that points it at
  // its own locals must clear it before those locals go.
  std::function<void()> then;

private:
  void Ran(const std::string& what) {
    // The name is recorded before the callback runs, so the entry is there even when the callback
    // destroys the window that owned the menu.
    ran.push_back(what);
    if (then)
      then();
  }
};

// A bank without presets.
class CNoPresets : public IPresets {
public:
  // A bank that exists but is empty is a different case from a null presets link. The menu tests
  // expect both to drop "Factory Presets" together with its separator.
  int GetCount() const override { return 0; }
  const IPreset* GetAt(int) const override { return nullptr; }
};

// An editor action that records its runs.
class CNamedAction : public CAction {
public:
  // The action keeps a reference to the caller's vector, so the vector must outlive it. The name
  // set here is also the string that Execute records.
  CNamedAction(const char* name, std::vector<std::string>& ran) : CAction(nullptr, false), m_ran(ran) {
    GetInfo().SetName(name);
  }
  void Execute() override { m_ran.push_back(GetInfo().GetName()); }

private:
  std::vector<std::string>& m_ran;
};

// The items as "text", "-" for a separator, with " [x]" when checked and
// " (grey)" when greyed, joined by "|".
std::string Describe(const std::vector<P::SMenuItemView>& items) {
  std::string text;
  for (const P::SMenuItemView& item : items) {
    // The bar goes in before every item but the first. An item "A", a separator and a checked "B"
    // come out as "A|-|B [x]". Submenus are not followed, so a test that wants one describes it
    // separately.
    if (!text.empty())
      text += "|";
    text += item.IsSeparator() ? "-" : item.text;
    // The check is written before the grey mark, so an item with both always reads "Use Global
    // Skin [x] (grey)". The expected strings below depend on that order.
    if (item.IsChecked())
      text += " [x]";
    if (item.IsGrayed())
      text += " (grey)";
  }
  return text;
}

class PluginMenu : public OrrinTest::CPluginGUITest {
protected:
  void SetUp() override {
    // The base class goes first, because the lines below dereference the history and write into
    // the data folder.
    CPluginGUITest::SetUp();
    undo = CreateUndoAction(invoker, *history);
    redo = CreateRedoAction(invoker, *history);
    actions.undo = undo.get();
    actions.redo = redo.get();
    actions.loadPreset = &loadPreset;
    actions.savePreset = &savePreset;
    actions.manual = &manual;
    actions.website = &website;
    actions.legal = &legal;
    actions.about = &about;
    // The folder is left empty on purpose of the "no legal documents" case:
    // std::filesystem::remove deletes a directory only when nothing is in it.
    std::filesystem::create_directories(folders.dataFolder + "/Legal");
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // menu is shown. These four bytes are enough for "User Manual" to be offered.
    std::ofstream(folders.dataFolder + "/manual.pdf") << "%PDF";
  }
  void TearDown() override {
    // Both actions were made with the invoker and the history, so they are released before the
    // base class takes its own set-up down.
    undo.reset();
    redo.reset();
    CPluginGUITest::TearDown();
  }

  // Shows the menu (dismissed unless the test scripted a choice) and
  // describes it.
  std::string Show(const IPluginGUIConnections& record, bool useGlobalSkin = true) {
    ShowPluginMenu(handlers, record, actions, useGlobalSkin, owner, C2DPoint(150, 160));
    // The last recorded menu is the one described. A test that shows several clears the provider
    // in between, or a call that showed nothing would be described by the menu before it; "no
    // menu" appears when the record is empty.
    const auto menus = provider.Menus();
    return menus.empty() ? "no menu" : Describe(menus.back().items);
  }

  CHandlers handlers;
  // Runs of the editor's actions land here, while handlers.ran holds the handler calls. It is
  // declared before the actions because they bind to it in their initialisers and must be
  // destroyed before it.
  std::vector<std::string> ran;
  OrrinTest::CQueueInvoker invoker;
  std::unique_ptr<CHistoryAction> undo, redo;
  CNamedAction loadPreset{"Load Preset...", ran}, savePreset{"Save Preset...", ran}, manual{"User Manual", ran},
      website{"Check for Updates", ran}, legal{"Legal Information", ran}, about{"About", ran};
  SPluginMenuActions actions;
};

TEST_F(PluginMenu, EveryItemInItsPlace) {
  // No snapshot has been taken, so undo and redo are both grey. The global skin is in use by
  // default, which makes its item checked and greyed at once.
  EXPECT_EQ(Show(connections),
            "Factory Presets|-|Set Preset Skin...|Use Global Skin [x] (grey)|-|Undo (grey)|Redo (grey)|-|"
            "Load Preset...|Save Preset...|Preset Settings...|Global Settings...|-|"
            "User Manual|Check for Updates|Get More Skins|-|Legal Information|About");
  const auto menu = provider.Menus().at(0);
  EXPECT_EQ(menu.owner, owner);
  EXPECT_EQ(menu.position.x, 150);
  EXPECT_EQ(menu.position.y, 160);
  // The bank's presets by name, in bank order.
  EXPECT_EQ(Describe(menu.items.at(0).submenu), "Loud|Random Level");
  // The test scripted no choice, so the menu was dismissed, and neither a handler nor an action
  // may have run.
  EXPECT_TRUE(handlers.ran.empty());
  EXPECT_TRUE(ran.empty());
}

TEST_F(PluginMenu, ItemsFollowTheStateAndTheLinks) {
  // The "empty bank" record points to this object, so it lives outside the loop that builds the
  // records.
  CNoPresets none;
  const struct {
    const char* name;
    std::function<void(CLinks&)> change;
    bool useGlobalSkin;
    std::function<void()> before;
    const char* items;
  } cases[] = {
      {"own skin", nullptr, false, nullptr,
       "Factory Presets|-|Set Preset Skin...|Use Global Skin|-|Undo (grey)|Redo (grey)|-|"
       "Load Preset...|Save Preset...|Preset Settings...|Global Settings...|-|"
       "User Manual|Check for Updates|Get More Skins|-|Legal Information|About"},
      // Without presets the check moves with "Use Global Skin" to position 1.
      {"empty bank", [&](CLinks& l) { l.presets = &none; }, true, nullptr,
       "Set Preset Skin...|Use Global Skin [x] (grey)|-|Undo (grey)|Redo (grey)|-|"
       "Load Preset...|Save Preset...|Preset Settings...|Global Settings...|-|"
       "User Manual|Check for Updates|Get More Skins|-|Legal Information|About"},
      {"no bank, own skin", [](CLinks& l) { l.presets = nullptr; }, false, nullptr,
       "Set Preset Skin...|Use Global Skin|-|Undo (grey)|Redo (grey)|-|"
       "Load Preset...|Save Preset...|Preset Settings...|Global Settings...|-|"
       "User Manual|Check for Updates|Get More Skins|-|Legal Information|About"},
      {"no state serializer", [](CLinks& l) { l.stateSerializer = nullptr; }, true, nullptr,
       "Factory Presets|-|Set Preset Skin...|Use Global Skin [x] (grey)|-|Undo (grey)|Redo (grey)|-|"
       "Preset Settings...|Global Settings...|-|"
       "User Manual|Check for Updates|Get More Skins|-|Legal Information|About"},
      {"no data paths", [](CLinks& l) { l.dataPaths = nullptr; }, true, nullptr,
       "Factory Presets|-|Set Preset Skin...|Use Global Skin [x] (grey)|-|Undo (grey)|Redo (grey)|-|"
       "Load Preset...|Save Preset...|Preset Settings...|Global Settings...|-|"
       "Check for Updates|Get More Skins|-|About"},
      {"no manual", nullptr, true, [&] { std::filesystem::remove(folders.dataFolder + "/manual.pdf"); },
       "Factory Presets|-|Set Preset Skin...|Use Global Skin [x] (grey)|-|Undo (grey)|Redo (grey)|-|"
       "Load Preset...|Save Preset...|Preset Settings...|Global Settings...|-|"
       "Check for Updates|Get More Skins|-|Legal Information|About"},
      {"no legal documents", nullptr, true, [&] { std::filesystem::remove(folders.dataFolder + "/Legal"); },
       "Factory Presets|-|Set Preset Skin...|Use Global Skin [x] (grey)|-|Undo (grey)|Redo (grey)|-|"
       "Load Preset...|Save Preset...|Preset Settings...|Global Settings...|-|"
       "Check for Updates|Get More Skins|-|About"},
      // The separator after undo and redo stays without them.
      {"no history", nullptr, true, [&] { actions.undo = actions.redo = nullptr; },
       "Factory Presets|-|Set Preset Skin...|Use Global Skin [x] (grey)|-|-|"
       "Load Preset...|Save Preset...|Preset Settings...|Global Settings...|-|"
       "Check for Updates|Get More Skins|-|About"},
  };
  // The order of the cases matters. What "before" does to the disk or to the actions stays done,
  // so the manual removed in "no manual" is also absent from the two cases after it, and "no
  // history" expects neither the manual nor the legal item. Changes made to the links last for one
  // case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before)
      c.before();
    // The lambda wraps the optional change because calling an empty std::function throws, and
    // several cases have none.
    const auto record = With([&](CLinks& links) {
      if (c.change)
        c.change(links);
    });
    // Without this, a case that showed no menu would be compared with the menu of the case before.
    provider.Clear();
    EXPECT_EQ(Show(record, c.useGlobalSkin), c.items);
  }
}

// The data folder the build puts beside the plug-in library, as the plug-in
// finds it: it holds the manual, so the menu offers "User Manual", and
// choosing it opens that PDF file.
TEST_F(PluginMenu, TheShippedDataFolderOffersTheUserManual) {
  const CAudioPluginDllFilePaths shipped(ORRIN_SPECTREL_DATA_FOLDER, folders.userFolder.c_str());
  const std::string manualFile = shipped.GetManualFile();
  // The test stops here when the file is missing, since the reads below would then say nothing
  // about the manual.
  ASSERT_TRUE(std::filesystem::is_regular_file(manualFile)) << manualFile;
  // The zeros matter for a short file: bytes that were not read stay zero, and the comparison over
  // the full eight characters fails.
  char header[8] = {};
  std::ifstream(manualFile, std::ios::binary).read(header, sizeof(header));
  // The length is passed explicitly because the array has no terminating zero; "%PDF-1.4" fills
  // its eight bytes exactly.
  EXPECT_EQ(std::string(header, sizeof(header)), "%PDF-1.4");

  const auto record = With([&](CLinks& links) { links.dataPaths = &shipped; });
  EXPECT_EQ(Show(record),
            "Factory Presets|-|Set Preset Skin...|Use Global Skin [x] (grey)|-|Undo (grey)|Redo (grey)|-|"
            "Load Preset...|Save Preset...|Preset Settings...|Global Settings...|-|"
            "User Manual|Check for Updates|Get More Skins|-|Legal Information|About");
  OrrinTest::CFakeOpener opener;
  // The callback turns a message from the document opener into a test failure, so opening the
  // manual must also be free of complaints.
  CDocumentOpener documents([](const char* text) { ADD_FAILURE() << text; });
  EXPECT_EQ(opener.Report([&] { return OpenManual(record, documents); }), "1:" + manualFile);
}

TEST_F(PluginMenu, UndoAndRedoAreGreyedWhileTheHistoryCannotMove) {
  // Two snapshots with a changed value between them give the history one step back and none
  // forward.
  instance->internals.GetHistory().TakeSnapshot();
  instance->inputs.Param(1).SetValue(2.0f);
  instance->internals.GetHistory().TakeSnapshot();
  // The search includes the separators on both sides, so "Undo" has to be the whole item and
  // cannot match the start of "Undo (grey)".
  EXPECT_NE(Show(connections).find("|-|Undo|Redo (grey)|-|"), std::string::npos);
  instance->internals.GetHistory().Undo();
  provider.Clear();
  EXPECT_NE(Show(connections).find("|-|Undo (grey)|Redo|-|"), std::string::npos);
}

TEST_F(PluginMenu, TheChosenItemRunsAfterTheMenuHasClosed) {
  const struct {
    std::vector<std::string> choice;
    bool useGlobalSkin;
    std::string handler; // what the editor ran
    std::string action;  // or which of its actions
  } cases[] = {
      {{"Factory Presets", "Random Level"}, true, "LoadPresetFromBank 1", ""},
      {{"Factory Presets", "Loud"}, true, "LoadPresetFromBank 0", ""},
      {{"Set Preset Skin..."}, true, "SetPresetSkin", ""},
      {{"Use Global Skin"}, false, "UseGlobalSkin", ""},
      {{"Preset Settings..."}, true, "OpenPresetSettings", ""},
      {{"Global Settings..."}, true, "OpenGlobalSettings", ""},
      {{"Get More Skins"}, true, "OpenMoreSkinsPage", ""},
      {{"Load Preset..."}, true, "", "Load Preset..."},
      {{"Save Preset..."}, true, "", "Save Preset..."},
      {{"User Manual"}, true, "", "User Manual"},
      {{"Check for Updates"}, true, "", "Check for Updates"},
      {{"Legal Information"}, true, "", "Legal Information"},
      {{"About"}, true, "", "About"},
      // A greyed item cannot be chosen.
      {{"Use Global Skin"}, true, "", ""},
  };
  // Both records and the provider are cleared for each case, so the comparisons see the effects of
  // one choice. The last case expects both records to stay empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice.back());
    handlers.ran.clear();
    ran.clear();
    provider.Clear();
    // When the editor's handler runs, the menu has been shown and closed.
    std::size_t menusWhenRun = 0;
    // The callback captures a variable that lives for one pass of the loop. It is replaced on the
    // next pass and cleared after the loop.
    handlers.then = [&] { menusWhenRun = provider.Menus().size(); };
    // A choice is a path of item texts, so a preset is reached through "Factory Presets" first.
    provider.ChooseMenuItem(c.choice);
    Show(connections, c.useGlobalSkin);
    EXPECT_EQ(handlers.ran, c.handler.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.handler});
    EXPECT_EQ(ran, c.action.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.action});
    // The count is taken in the handlers' callback, which the editor's actions do not call, so it
    // is checked for handler cases alone. One menu on record means the handler ran after the menu
    // had been shown, not before.
    if (!c.handler.empty()) {
      EXPECT_EQ(menusWhenRun, 1u);
    }
  }
  handlers.then = nullptr;
}

// An item that reloads the skin destroys the window that owned the menu: it
// runs once the menu is closed, and nothing touches the window afterwards.
TEST_F(PluginMenu, AnItemMayDestroyTheMenusOwner) {
  // The menu gets a child window of its own as owner, so the handler can destroy it while the
  // fixture's owner window stays.
  const P::HWND skinWindow = CreateChild(owner, P::RECT{0, 0, 100, 100});
  handlers.then = [&] { P::DestroyWindow(skinWindow); };
  provider.ChooseMenuItem({"Factory Presets", "Loud"});
  ShowPluginMenu(handlers, connections, actions, true, skinWindow, C2DPoint(10, 10));
  // The handler did run and took the window with it, and ShowPluginMenu still returned normally.
  EXPECT_FALSE(P::IsWindow(skinWindow));
  EXPECT_EQ(handlers.ran, std::vector<std::string>{"LoadPresetFromBank 0"});
  // A later menu for a window that is gone shows nothing harmful either.
  handlers.then = nullptr;
  provider.ChooseMenuItem({"Set Preset Skin..."});
  ShowPluginMenu(handlers, connections, actions, true, skinWindow, C2DPoint(10, 10));
  // Messages still waiting are handled here, so late work aimed at the destroyed window would show
  // up inside this test.
  P::PumpUntilIdle();
}

} // namespace
