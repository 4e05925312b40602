// The editor's commands other than preset files: bank presets, resetting the
// preset's MIDI mappings, the undo and redo actions, the about box, and the
// manual, legal documents and web pages.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PluginGUITestSupport.h"
#include "support/EventCounter.h"
#include "plugin/gui/PluginGUICommands.h"
#include "support/FakeOpener.h"
#include "support/QueueInvoker.h"
#include "support/TestData.h"

using namespace Orrin::Audio::Plugin;
namespace P = Orrin::Platform;
using Orrin::DataModel::Objects::CProductInfo;
using OrrinTest::CEventCounter;

namespace {

// The two accessors return references, so the tests change the mappings in place and read them
// back after a command has run.
class PluginGUICommands : public OrrinTest::CPluginGUITest {
protected:
  CMIDIController& Controller() { return instance->internals.GetMIDIController(); }
  IAudioPluginDefaultSettings& Global() { return folders.config.GetDefaultSettings(); }
};

TEST_F(PluginGUICommands, ABankPresetIsAppliedWithAHistoryPoint) {
  LoadPresetFromBank(connections, 0);
  EXPECT_STREQ(instance->internals.GetProgramName(), "Loud");
  EXPECT_FLOAT_EQ(instance->Param(3), -6.0f);
  EXPECT_EQ(history->points, 1);

  // Indexes outside the bank, and a record without a bank, do nothing.
  instance->internals.SetProgramName("Mine");
  // The name set above marks the state: a preset applied by mistake would replace "Mine" and add a
  // history point.
  for (int index : {-1, 2, 1000})
    LoadPresetFromBank(connections, index);
  LoadPresetFromBank(With([](CLinks& links) { links.presets = nullptr; }), 0);
  EXPECT_STREQ(instance->internals.GetProgramName(), "Mine");
  EXPECT_EQ(history->points, 1);

  // The history is optional: the preset is still applied, and the count stays at 1 because there
  // is nowhere to record the step.
  LoadPresetFromBank(With([](CLinks& links) { links.history = nullptr; }), 0);
  EXPECT_STREQ(instance->internals.GetProgramName(), "Loud");
  EXPECT_EQ(history->points, 1);
}

TEST_F(PluginGUICommands, ResettingTheMIDIMappingsTakesTheGlobalOnesAndLeavesTheAutomation) {
  // The global settings are read whole, entry 1 is changed and all are written back, so the other
  // entries keep their values.
  CMIDICCSettings globalIn(Controller().GetMIDIInputSettings().GetCount());
  Global().GetInputCCSettings(globalIn);
  globalIn.GetVector()[1].SetNumber(42);
  globalIn.GetVector()[1].SetEnabled(true);
  Global().SetInputCCSettings(globalIn);
  // All three switches start off, so the checks below can tell the two that the reset turns on
  // from the one it must leave.
  instance->internals.GetUseGlobalMIDIInputSettings().SetValue(false);
  instance->internals.GetUseGlobalMIDIOutputSettings().SetValue(false);
  instance->internals.GetUseGlobalAutomationSettings().SetValue(false);
  // The preset gets mappings of its own, so that the copy from the global settings shows: input 1
  // goes from 7 to 42.
  Controller().GetMIDIInputSettings().GetAt(1)->SetNumber(7);
  Controller().GetMIDIOutputSettings().GetAt(0)->SetNumber(99);
  Controller().GetAutomationOutputSettings().GetAt(0)->SetEnabled(true);

  ResetPresetMIDISettings(connections);
  EXPECT_TRUE(instance->internals.GetUseGlobalMIDIInputSettings().GetValue());
  EXPECT_TRUE(instance->internals.GetUseGlobalMIDIOutputSettings().GetValue());
  EXPECT_FALSE(instance->internals.GetUseGlobalAutomationSettings().GetValue());
  EXPECT_EQ(Controller().GetMIDIInputSettings().GetAt(1)->GetNumber(), 42);
  EXPECT_TRUE(Controller().GetMIDIInputSettings().GetAt(1)->IsEnabled());
  // The global output settings were not changed here, so the expected number is read from them
  // instead of being written out.
  CMIDICCSettings globalOut(Controller().GetMIDIOutputSettings().GetCount());
  Global().GetOutputCCSettings(globalOut);
  EXPECT_EQ(Controller().GetMIDIOutputSettings().GetAt(0)->GetNumber(), globalOut.GetVector()[0].GetNumber());
  EXPECT_TRUE(Controller().GetAutomationOutputSettings().GetAt(0)->IsEnabled());
  // The whole reset is a single step for the user to undo, however many mappings it changed.
  EXPECT_EQ(history->points, 1);
}

// Without the controller or the global settings there is nothing to copy
// from or into: nothing happens, and nothing is dereferenced.
TEST_F(PluginGUICommands, ResettingTheMIDIMappingsNeedsTheControllerAndTheGlobalSettings) {
  const auto noController = With([](CLinks& links) { links.midiController = nullptr; });
  const auto noSettings = With([](CLinks& links) { links.defaultSettings = nullptr; });
  const auto noUseGlobal = With([](CLinks& links) {
    links.useGlobalMIDIInput = nullptr;
    links.useGlobalMIDIOutput = nullptr;
  });
  // The false switch and the number 7 are markers that must survive both calls with a missing
  // link.
  instance->internals.GetUseGlobalMIDIInputSettings().SetValue(false);
  Controller().GetMIDIInputSettings().GetAt(1)->SetNumber(7);
  ResetPresetMIDISettings(noController);
  ResetPresetMIDISettings(noSettings);
  EXPECT_FALSE(instance->internals.GetUseGlobalMIDIInputSettings().GetValue());
  EXPECT_EQ(Controller().GetMIDIInputSettings().GetAt(1)->GetNumber(), 7);
  EXPECT_EQ(history->points, 0);
  // Missing use-global values only leave themselves out.
  ResetPresetMIDISettings(noUseGlobal);
  // The mappings are still copied: 7 gives way to 1, the number that the global settings hold for
  // this entry.
  EXPECT_EQ(Controller().GetMIDIInputSettings().GetAt(1)->GetNumber(), 1);
  EXPECT_EQ(history->points, 1);
}

TEST(HistoryActions, FollowTheHistoryAndRunOnTheInvokersThread) {
  // The smallest state a history can restore: one number, written and read under the same key.
  struct CState : Orrin::Serialization::ISerializable {
    int value = 0;
    bool Serialize(Orrin::Serialization::IWriteDataStream& stream) const override {
      return stream.WriteInt("value", value);
    }
    bool DeSerialize(const Orrin::Serialization::IReadDataStream& stream) override {
      return stream.ReadInt("value", value);
    }
  } state;
  // The history works on the state through this pointer, so the state is declared first and
  // outlives it.
  Orrin::Core::CIncrementalHistoryManager history(&state);
  OrrinTest::CQueueInvoker invoker;
  const auto undo = CreateUndoAction(invoker, history);
  const auto redo = CreateRedoAction(invoker, history);
  EXPECT_STREQ(undo->GetInfo().GetName(), "Undo");
  EXPECT_STREQ(redo->GetInfo().GetName(), "Redo");
  EXPECT_FALSE(undo->IsEnabled());
  EXPECT_FALSE(redo->IsEnabled());
  CEventCounter undoChanged(undo->GetEnabledEventProvider());
  CEventCounter redoChanged(redo->GetEnabledEventProvider());

  // The two snapshots hold 0 and 1. With an older one to go back to and no newer one, undo is
  // enabled and redo is not.
  history.TakeSnapshot();
  state.value = 1;
  history.TakeSnapshot();
  EXPECT_TRUE(undo->IsEnabled());
  EXPECT_FALSE(redo->IsEnabled());
  // At least one event is asked for, which leaves open how often a change of the history raises
  // it.
  EXPECT_GE(undoChanged.GetCount(), 1);

  // Running posts the step: it happens when the invoker's thread gets to it.
  undo->Execute();
  EXPECT_EQ(state.value, 1);
  invoker.Run();
  // The step from 1 to 0 reaches the oldest snapshot, so undo switches off and redo on.
  EXPECT_EQ(state.value, 0);
  EXPECT_FALSE(undo->IsEnabled());
  EXPECT_TRUE(redo->IsEnabled());
  EXPECT_GE(redoChanged.GetCount(), 1);

  // Redo is queued in the same way, and its step back to 1 reaches the newest snapshot, which
  // swaps the two actions again.
  redo->Execute();
  invoker.Run();
  EXPECT_EQ(state.value, 1);
  EXPECT_TRUE(undo->IsEnabled());
  EXPECT_FALSE(redo->IsEnabled());
}

// --- About box ----------------------------------------------------------------

struct AboutCase {
  // Used as the end of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // False passes a null product, which gives the "This Plug-in" texts without a version or a legal
  // notice.
  bool product;
  // Name, author, comment and engine version, in this order. A null or empty name, author or
  // comment leaves out its line, while the engine version's line stays even when it is empty.
  SSkinAbout skin;
  const char* title;
  const char* body;
};

class AboutBox : public testing::TestWithParam<AboutCase> {};

TEST_P(AboutBox, NamesTheProductTheMakerTheSkinAndTheLegalNotice) {
  const CProductInfo product("Spectrel", "1.91", "Copyright (c) Halvard Audio.", nullptr);
  Orrin::Core::CCharString title, body;
  ComposeAbout(GetParam().product ? &product : nullptr, GetParam().skin, title, body);
  EXPECT_STREQ(title.GetString(), GetParam().title);
  EXPECT_STREQ(body.GetString(), GetParam().body);
}

// Name, author and comment stand between U+2068 and U+2069, which isolate their writing direction
// from the label; the engine version does not. In PlainSkin an empty name, a null author and an
// empty comment all drop out, leaving only the engine's line between maker and notice.
INSTANTIATE_TEST_SUITE_P(
    Texts, AboutBox,
    testing::Values(
        AboutCase{"Everything", true, SSkinAbout{"Dark", "Ann", "Wide spectra", "1.8"}, "About Spectrel",
                  "Spectrel (v1.91)\nby Halvard Audio (https://www.halvard-audio.example/)\n"
                  "\nSkin: \u2068Dark\u2069\nSkin design: \u2068Ann\u2069\nSkin comment: \u2068Wide spectra\u2069"
                  "\nSkinning engine version: 1.8"
                  "\n\nLegal notice: Copyright (c) Halvard Audio."},
        AboutCase{"PlainSkin", true, SSkinAbout{"", nullptr, "", "1.8"}, "About Spectrel",
                  "Spectrel (v1.91)\nby Halvard Audio (https://www.halvard-audio.example/)\n"
                  "\nSkinning engine version: 1.8\n\nLegal notice: Copyright (c) Halvard Audio."},
        AboutCase{"NoEngineVersion", true, SSkinAbout{"Dark", nullptr, nullptr, ""}, "About Spectrel",
                  "Spectrel (v1.91)\nby Halvard Audio (https://www.halvard-audio.example/)\n"
                  "\nSkin: \u2068Dark\u2069\nSkinning engine version: \n\nLegal notice: Copyright (c) Halvard Audio."},
        AboutCase{"NoProduct", false, SSkinAbout{"Dark", nullptr, nullptr, "1.8"}, "About This Plug-in",
                  "This Plug-in\nby Halvard Audio (https://www.halvard-audio.example/)\n"
                  "\nSkin: \u2068Dark\u2069\nSkinning engine version: 1.8"},
        // Texts from skin files are shown as they are, never used as formats.
        AboutCase{"FormatsInSkinTexts", false, SSkinAbout{"%s%n%x", "%%d", "%1$s %p", "%n"}, "About This Plug-in",
                  "This Plug-in\nby Halvard Audio (https://www.halvard-audio.example/)\n"
                  "\nSkin: \u2068%s%n%x\u2069\nSkin design: \u2068%%d\u2069\nSkin comment: \u2068%1$s %p\u2069"
                  "\nSkinning engine version: %n"}),
    [](const testing::TestParamInfo<AboutCase>& info) { return std::string(info.param.name); });

TEST_F(PluginGUICommands, TheAboutBoxIsAnInformationBoxOfTheWindow) {
  // The percent signs must arrive in the box unchanged: if one of these texts were used as a
  // format, "%s" would ask for an argument that was never passed.
  const CProductInfo product("Spectrel %n", "1.91", "%s", nullptr);
  DisplayAbout(&product, SSkinAbout{"Dark %s", nullptr, nullptr, "1.8"}, owner);
  const auto boxes = provider.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].caption, "About Spectrel %n");
  // The type also carries bits for the buttons, so the mask leaves only the icon to compare.
  EXPECT_EQ(boxes[0].type & P::MB_ICONMASK, P::MB_ICONASTERISK);
  EXPECT_EQ(boxes[0].text, "Spectrel %n (v1.91)\nby Halvard Audio (https://www.halvard-audio.example/)\n"
                           "\nSkin: \u2068Dark %s\u2069\nSkinning engine version: 1.8\n\nLegal notice: %s");
}

// --- Documents and web pages ----------------------------------------------------

TEST_F(PluginGUICommands, DocumentsAndPagesOpenAsOneArgumentOfTheOpener) {
  OrrinTest::CFakeOpener opener;
  std::vector<std::string> reports;
  // The callback writes to the vector declared before it, so the vector is still there when the
  // opener object is destroyed.
  CDocumentOpener documents([&](const char* text) { reports.push_back(text); });
  // The data folder's name holds a blank: it reaches the opener whole.
  ASSERT_NE(folders.dataFolder.find(' '), std::string::npos);
  const std::string manual = folders.dataFolder + "/manual.pdf";
  const std::string legal = folders.dataFolder + "/Legal";
  // The paths are composed whether or not anything exists there; the existence is checked only on
  // opening.
  EXPECT_EQ(GetManualFile(connections), manual);
  EXPECT_EQ(GetLegalFolder(connections), legal);

  // Missing documents start nothing, and say so.
  EXPECT_EQ(opener.Report([&] { return OpenManual(connections, documents); }), "not opened");
  EXPECT_EQ(opener.Report([&] { return OpenLegalInformation(connections, documents); }), "not opened");
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "Could not open the user manual:\n" + manual + "\n\nIt does not exist.",
                         "Could not open the legal information:\n" + legal + "\n\nIt does not exist."}));
  reports.clear();

  // This also creates missing parent folders, so the data folder is there before the manual is
  // written into it.
  std::filesystem::create_directories(legal);
  std::ofstream(manual) << "%PDF";
  // The expected text is the number of arguments and then the argument, so a path split at its
  // blank would not give "1:".
  EXPECT_EQ(opener.Report([&] { return OpenManual(connections, documents); }), "1:" + manual);
  EXPECT_EQ(opener.Report([&] { return OpenLegalInformation(connections, documents); }), "1:" + legal);
  EXPECT_EQ(opener.Report([&] { return OpenWebsite(documents); }), "1:https://www.halvard-audio.example/?plugin");
  EXPECT_EQ(opener.Report([&] { return OpenMoreSkinsPage(documents); }),
            "1:https://www.halvard-audio.example/Skins/?plugin");
  // Openers that did their work are let go without a word.
  for (int i = 0; i < 500 && documents.Check(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Check was polled for 500 times 10 ms, about 5 s. A count of zero shows that the loop ended
  // because the openers had, not because the time ran out.
  EXPECT_EQ(documents.GetWatchedCount(), 0);
  EXPECT_TRUE(reports.empty());

  // Without data paths there is no document to open.
  const auto noPaths = With([](CLinks& links) { links.dataPaths = nullptr; });
  EXPECT_STREQ(GetManualFile(noPaths), "");
  EXPECT_STREQ(GetLegalFolder(noPaths), "");
  EXPECT_EQ(opener.Report([&] { return OpenManual(noPaths, documents); }), "not opened");
  // With no path to name, the text has neither the colon nor the line that follows it in the other
  // reports.
  EXPECT_EQ(reports, std::vector<std::string>{"Could not open the user manual\n\nNo path or address was given."});
  reports.clear();
  // Without an opener (xdg-utils is not installed) the box says so.
  opener.Remove();
  // A failure to start is known at once: the call returns false and the report is there without
  // any polling.
  EXPECT_FALSE(OpenWebsite(documents));
  EXPECT_EQ(reports, std::vector<std::string>{
                         "Could not open the maker's web site:\nhttps://www.halvard-audio.example/?plugin\n\n"
                         "No program could be started to open it: xdg-open is not installed (not found in PATH). "
                         "The opener comes with the package xdg-utils."});
  // The commands themselves show nothing: the editor shows what they report.
  EXPECT_TRUE(provider.Shown().empty());
}

TEST_F(PluginGUICommands, AnOpenerThatFailsLaterIsReportedWhenItEnds) {
  OrrinTest::CFakeOpener opener;
  // Statuses 1 to 4 have sentences of their own. Another failing status is given by its number, as
  // with 9, and -15 is shown as signal 15.
  const struct {
    int status; // negative: ended by that signal
    std::string why;
  } cases[] = {
      {0, ""},
      {1, "The opener (xdg-open) refused its arguments."},
      {2, "The opener (xdg-open) says that it does not exist."},
      {3, "No program to open it is installed or set up (xdg-open found none)."},
      {4, "The program that should open it failed (xdg-open reported the failure)."},
      {9, "The opener (xdg-open) ended with status 9."},
      {-15, "The opener (xdg-open) was ended by signal 15."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> reports;
    CDocumentOpener documents([&](const char* text) { reports.push_back(text); });
    // Has to come before the opening, since it settles how the opener started next will end.
    opener.EndWith(c.status);
    ASSERT_TRUE(OpenMoreSkinsPage(documents)) << c.status;
    // Starting the opener succeeded, so its failure is not known yet; the report comes out of the
    // Check calls below.
    EXPECT_TRUE(reports.empty());
    for (int i = 0; i < 1000 && documents.Check(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(documents.GetWatchedCount(), 0);
    // An opener that ends with status 0 did its work, so it goes without a report.
    if (c.why.empty())
      EXPECT_TRUE(reports.empty()) << c.status;
    else
      EXPECT_EQ(reports, std::vector<std::string>{"Could not open the maker's skins page:\n"
                                                  "https://www.halvard-audio.example/Skins/?plugin\n\n" +
                                                  c.why})
          << c.status;
  }
}

// The factory data folder's legal documents: every file the index names is
// there and holds copyright notices.
TEST(LegalInformation, TheIndexNamesALicenceFileForEveryLibrary) {
  // The path leads from the test data to the factory data folder, so the real documents are
  // checked and not copies.
  const std::string legal = OrrinTest::GetTestDataFolder() + "/../../data/Legal";
  std::ifstream index(legal + "/README.txt");
  ASSERT_TRUE(index.good());
  int files = 0;
  for (std::string line; std::getline(index, line);) {
    std::istringstream words(line);
    for (std::string word; words >> word;)
      if (word.size() > 4 && word.compare(word.size() - 4, 4, ".txt") == 0) {
        // Only a word that ends in ".txt" and has something before it counts as a file name; one
        // followed directly by a comma would be passed over.
        SCOPED_TRACE(word);
        ++files;
        // A file that cannot be opened yields an empty text, so a missing file fails the check
        // below just like one without a notice.
        std::ifstream file(legal + "/" + word);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("opyright"), std::string::npos);
      }
  }
  // The exact count catches an index that lost entries or whose names are no longer recognised. It
  // has to change with the index, and a name listed twice counts twice.
  EXPECT_EQ(files, 20);
}

} // namespace
