// The plug-in's skinned editor: opening and closing in a host window, the skin
// choice with its fall-back chain, messages and file dialog (answered by a
// script), "Set Preset Skin..." and "Use Global Skin", the record "GUI", the
// named actions, and the editor's faults that were mended.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/HistoryManager.h"
#include "gui/CallCommand.h"
#include "math/StartupRegistration.h"
#include "core/MemDataObject.h"
#include "core/XmlDataObject.h"
#include "gui/WidgetTestSupport.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "plugin/gui/AudioPluginSkinGUI.h"
#include "plugin/PluginTestSupport.h"
#include "support/FakeOpener.h"
#include "support/LongestRecording.h"

using namespace Orrin;
using namespace Orrin::Audio::Plugin;
using namespace Orrin::Audio::Plugin::SkinGUITexts;
namespace P = Orrin::Platform;

namespace {

// A history that counts what it was asked.
class CCountingHistory : public Core::IHistoryManager {
public:
  bool CanRedo() const override { return false; }
  // Undo counts as possible from the first TakeSnapshot on; UpdateSnapshot alone does not change
  // the answer.
  bool CanUndo() const override { return snapshots > 0; }
  void Redo() override { ++redos; }
  void Undo() override { ++undos; }
  void TakeSnapshot() override { ++snapshots; }
  void UpdateSnapshot() override { ++updates; }
  void Clear() override {}
  Core::IEventProvider& GetRedoEventProvider() override { return m_redo; }
  Core::IEventProvider& GetUndoEventProvider() override { return m_undo; }
  // Tests read these directly. The expectations below tell two kinds of call apart: opening an
  // editor that has to load its skin raises updates, while a skin choice or an edit in an open
  // editor raises snapshots.
  int snapshots = 0, updates = 0, undos = 0, redos = 0;

private:
  // Nothing here raises these two; they exist because the interface hands out references, which
  // need an object that lives as long as the history.
  Core::CEventProvider m_redo, m_undo;
};

// Takes the skin window's parse reports in place of a message box. Without it a broken skin would
// add boxes of its own to Messages() and the expected lists would no longer match.
class CSilentReportSink : public SkinEngine::IParseReportSink {
public:
  void ShowReport(const SkinEngine::CParseReport&) override { ++reports; }
  int reports = 0;
};

// The name attribute is what Shown() returns, so it tells which file was loaded. The persistent
// "gain" gives the record a model state to carry, and the two invisible buttons make the skin name
// the actions "OpenMenu" and "Undo" but no others.
std::string Skin(const char* name) {
  return std::string("<SKIN name=\"") + name +
         "\"><MODEL><PARAM id=\"gain\" min=\"0\" max=\"1\" persistent=\"true\" default=\"0.25\"/></MODEL>"
         "<INVISIBLE_ACTION_BUTTON action=\"OpenMenu\"/><INVISIBLE_ACTION_BUTTON action=\"Undo\"/></SKIN>";
}
// Well-formed XML that fails later, on loading: the link joins "nothing" to "gain" and the model
// declares neither. A text that does not even parse is a separate case, see "unfinished.xml"
// further down.
constexpr char kBrokenSkin[] = R"(<SKIN><MODEL><PARAM_LINK from="nothing" to="gain"/></MODEL></SKIN>)";

class SkinGUI : public OrrinTest::CModalWidgetTest {
protected:
  // The folders come before the files, since an output stream does not create the folder it writes
  // into. The global skin is set before Connect, so the editor first meets settings that name a
  // skin that loads.
  void SetUp() override {
    CModalWidgetTest::SetUp();
    std::filesystem::create_directories(folders.dataFolder + "/Skins");
    std::filesystem::create_directories(folders.userFolder);
    Write(Factory(), Skin("Factory"));
    Write(Global(), Skin("Global"));
    Write(Preset(), Skin("Preset"));
    Write(Other(), Skin("Other"));
    Write(Broken(), kBrokenSkin);
    Settings().SetSkinFile(Global().c_str());
    Connect(*gui);
  }
  // The reverse of SetUp: the editor is destroyed while the base fixture is still up.
  void TearDown() override {
    gui.reset();
    CModalWidgetTest::TearDown();
  }

  // Can be called again for the same editor, or for a second one. They then share the one record,
  // and with it the history and the settings, so the counters in history add up over both editors.
  void Connect(CAudioPluginSkinGUI& target, IInputParams* inputs = nullptr) {
    CGUIConnections::CLinks links;
    links.inputParams = inputs;
    links.defaultSettings = &Settings();
    links.dataPaths = &folders.config.GetDataPath();
    links.history = &history;
    record.Set(links);
    // Set per editor, because each has a skin window of its own.
    target.GetSkinWindow().SetParseReportSink(&reports);
    target.SetConnections(&record);
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and an
  // editor can read it at once. Writing again replaces the old content, which tests use to break
  // or mend a skin between two openings.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  CAudioPluginDefaultSettings& Settings() { return folders.config.GetDefaultSettings(); }
  std::string Factory() const { return folders.dataFolder + "/Skins/default.xml"; }
  std::string Global() const { return folders.dataFolder + "/Skins/global.xml"; }
  std::string Preset() const { return folders.dataFolder + "/Skins/preset.xml"; }
  // Lies outside the data folder, so a record names it by its absolute path, where a skin inside
  // is written relative to the folder.
  std::string Other() const { return folders.temp.File("other.xml"); }
  std::string Broken() const { return folders.dataFolder + "/Skins/broken.xml"; }
  // No test writes this file.
  std::string Missing() const { return folders.dataFolder + "/Skins/missing.xml"; }

  // The editor's own messages (the skin's parse reports go elsewhere).
  std::vector<std::string> Messages() const {
    // Texts in the order the boxes were shown since the provider was last cleared; tests compare
    // the whole list, so an extra box fails them as a missing one does.
    std::vector<std::string> texts;
    for (const auto& box : m_provider.MessageBoxes())
      texts.push_back(box.text);
    return texts;
  }
  // The title tells which choice the editor asked for: kChoosePresetSkin or kChooseGlobalSkin.
  std::vector<std::string> DialogTitles() const {
    std::vector<std::string> titles;
    for (const auto& dialog : m_provider.FileDialogs())
      titles.push_back(dialog.title);
    return titles;
  }
  // Empty when no skin is loaded, which is what the case "nothing loads" expects.
  std::string Shown() { return gui->GetSkinWindow().IsLoaded() ? gui->GetSkinWindow().GetName() : ""; }
  // A record "GUI" that names a skin of the preset (or the global skin).
  static std::string Record(bool useDefault, const std::string& skinFile = "") {
    // The flag is written before the file, as the reader takes "skinFile" only after it has found
    // "useDefault".
    Serialization::CXmlDataObject data("GUI");
    data.WriteBool("useDefault", useDefault);
    // An empty name leaves the key out altogether, which gives a record that holds just the flag.
    if (!skinFile.empty())
      data.WriteString("skinFile", skinFile.c_str());
    char* text = nullptr;
    data.WriteToString(text);
    // WriteToString leaves the buffer to the caller. The returned string is copied from it before
    // held frees it.
    const std::unique_ptr<char[]> held(text);
    return held.get();
  }
  static void Read(CAudioPluginSkinGUI& target, const std::string& xml) {
    // A failed ASSERT leaves this function but not the test that called it, and it needs a
    // function that returns void, which is why the editor is a parameter and nothing is returned.
    Serialization::CXmlDataObject data("GUI");
    ASSERT_TRUE(data.ReadFromBuffer(reinterpret_cast<const unsigned char*>(xml.c_str()), int(xml.size())));
    EXPECT_TRUE(target.DeSerialize(data));
  }
  static std::string Written(const CAudioPluginSkinGUI& source) {
    Serialization::CXmlDataObject data("GUI");
    // EXPECT and not ASSERT, because the function returns a value. After a failure the text is
    // still returned, so the caller's own comparison shows what was written.
    EXPECT_TRUE(source.Serialize(data));
    char* text = nullptr;
    data.WriteToString(text);
    const std::unique_ptr<char[]> held(text);
    return held.get();
  }
  // Opens with the preset's skin choice set through a record.
  void Choose(bool useDefault, const std::string& skinFile) { Read(*gui, Record(useDefault, skinFile)); }

  // The order of these members matters: folders is built first because the initialiser of gui
  // reads its dataFolder, and gui comes last so that it never outlives the history, the sink and
  // the record it was connected to.
  OrrinTest::CTestPluginFolders folders;
  CCountingHistory history;
  CSilentReportSink reports;
  CGUIConnections record;
  std::unique_ptr<CAudioPluginSkinGUI> gui =
      std::make_unique<CAudioPluginSkinGUI>(folders.dataFolder.c_str());
};

} // namespace

// Follows the editor's window through its life: refused without a parent, made by the first Open,
// moved by the second, destroyed by Close and made afresh by the next Open.
TEST_F(SkinGUI, OpeningTwiceMovesTheSameWindowsAndClosingKeepsTheState) {
  // Without a parent window Open fails and leaves no window behind; the title is an empty string,
  // not null.
  EXPECT_FALSE(gui->Open(nullptr));
  EXPECT_EQ(gui->GetWindowHandle(), nullptr);
  EXPECT_STREQ(gui->GetTitle(), "");

  ASSERT_TRUE(gui->Open(m_host));
  EXPECT_EQ(Shown(), "Global");
  // The load during an opening updates the present history point instead of adding one, so opening
  // the editor is not a step the user could undo.
  EXPECT_EQ(history.updates, 1);
  const P::HWND isolation = static_cast<P::HWND>(gui->GetWindowHandle());
  ASSERT_NE(isolation, nullptr);
  // Three levels: the host's window holds the isolation window, which holds the skin's window.
  // GetWindowHandle gives the middle one.
  EXPECT_EQ(P::GetParent(isolation), m_host);
  EXPECT_EQ(P::GetParent(gui->GetSkinWindow().GetHandle()), isolation);

  const P::HWND second = CreateTop(P::RECT{0, 0, 300, 300});
  ASSERT_TRUE(gui->Open(second));
  // The same handle under a new parent: an open editor is moved, not rebuilt.
  EXPECT_EQ(gui->GetWindowHandle(), isolation);
  EXPECT_EQ(P::GetParent(isolation), second);
  EXPECT_EQ(history.updates, 1) << "the skin is not loaded again";

  gui->Show(true);
  P::PumpUntilIdle();
  EXPECT_TRUE(P::IsWindowVisible(isolation));
  // The arguments are left, top, right and bottom, not a size: 110 - 10 gives the width 100 and 70
  // - 20 the height 50.
  gui->SetWindowRect(10, 20, 110, 70);
  std::int32_t width = 0, height = 0;
  gui->GetSize(width, height);
  EXPECT_EQ(width, 100);
  EXPECT_EQ(height, 50);

  gui->Close();
  EXPECT_EQ(gui->GetWindowHandle(), nullptr);
  // The handle was kept from before, since GetWindowHandle is already null here; this shows the
  // window itself is gone and not just forgotten.
  EXPECT_FALSE(P::IsWindow(isolation));
  gui->Close(); // nothing more
  ASSERT_TRUE(gui->Open(m_host));
  EXPECT_EQ(Shown(), "Global");
  // Close let go of the skin, so this opening had to load it again and the count goes from 1 to 2.
  EXPECT_EQ(history.updates, 2);
}

// The fall-back chain of an opening editor, with the user's answers to the
// file dialog scripted.
TEST_F(SkinGUI, TheFallBackChainWithItsMessagesAndTheFileDialog) {
  // What the scripted user does at the file dialog. The third answer needs two dialogs, because a
  // choice that does not load brings the dialog up again.
  enum class EAnswer { kCancel, kChooseOther, kChooseBrokenThenCancel };
  // The first fields set the scene, the rest are what must come out: boxes and dialogs in order,
  // the skin shown, the flag "use the global skin" and the global skin file in the settings. A
  // dialog is offered just for the first skin that fails. With a missing preset and a broken
  // global skin, the preset's dialog is cancelled, the global skin fails with a message alone, the
  // factory skin loads and its path becomes the global setting. When nothing loads the setting
  // keeps its old value.
  const struct {
    const char* name;
    bool useDefault;
    std::string presetSkin, globalSkin, factorySkin;
    EAnswer answer;
    std::vector<std::string> messages;
    std::vector<std::string> dialogs;
    std::string shown;
    bool flag;
    std::string globalAfter;
  } cases[] = {
      {"a preset skin that loads",
       false,
       Preset(),
       Global(),
       Factory(),
       EAnswer::kCancel,
       {},
       {},
       "Preset",
       false,
       Global()},
      {"a missing preset skin, dialog cancelled: the global skin",
       false,
       Missing(),
       Global(),
       Factory(),
       EAnswer::kCancel,
       {kCouldNotLoadSkin, kLoadingGlobalSkin},
       {kChoosePresetSkin},
       "Global",
       true,
       Global()},
      {"a preset skin that cannot be read: the reason, the global skin",
       false,
       "/proc/self/mem",
       Global(),
       Factory(),
       EAnswer::kCancel,
       {"Could not load skin. \u2068/proc/self/mem\u2069: input/output error.", kLoadingGlobalSkin},
       {kChoosePresetSkin},
       "Global",
       true,
       Global()},
      {"a missing preset skin, another chosen",
       false,
       Missing(),
       Global(),
       Factory(),
       EAnswer::kChooseOther,
       {kCouldNotLoadSkin},
       {kChoosePresetSkin},
       "Other",
       false,
       Global()},
      {"a broken choice is refused, then cancelled",
       false,
       Missing(),
       Global(),
       Factory(),
       EAnswer::kChooseBrokenThenCancel,
       {kCouldNotLoadSkin, kCouldNotLoadSkin, kLoadingGlobalSkin},
       {kChoosePresetSkin, kChoosePresetSkin},
       "Global",
       true,
       Global()},
      {"a broken global skin: the factory skin, no further message",
       true,
       "",
       Broken(),
       Factory(),
       EAnswer::kCancel,
       {kCouldNotLoadSkin},
       {kChooseGlobalSkin},
       "Factory",
       true,
       Factory()},
      {"a missing preset skin and a broken global skin",
       false,
       Missing(),
       Broken(),
       Factory(),
       EAnswer::kCancel,
       {kCouldNotLoadSkin, kLoadingGlobalSkin, kCouldNotLoadGlobalSkin},
       {kChoosePresetSkin},
       "Factory",
       true,
       Factory()},
      {"nothing loads",
       false,
       Missing(),
       Broken(),
       Broken(),
       EAnswer::kCancel,
       {kCouldNotLoadSkin, kLoadingGlobalSkin, kCouldNotLoadGlobalSkin, kCouldNotLoadFactorySkin},
       {kChoosePresetSkin},
       "",
       true,
       Broken()},
      {"the global skin chosen in the dialog becomes the global skin",
       true,
       "",
       Missing(),
       Factory(),
       EAnswer::kChooseOther,
       {kCouldNotLoadSkin},
       {kChooseGlobalSkin},
       "Other",
       true,
       Other()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The factory skin is the data folder's default.xml.
    Write(Factory(), c.factorySkin == Broken() ? kBrokenSkin : Skin("Factory"));
    // Set for each case, since an opening can itself change the setting: a case that ended on the
    // factory skin has left Factory() in it.
    Settings().SetSkinFile(c.globalSkin.c_str());
    // A fresh editor starts with the global skin in use, so the cases with useDefault need no
    // record and nothing carries over from the case before.
    gui = std::make_unique<CAudioPluginSkinGUI>(folders.dataFolder.c_str());
    Connect(*gui);
    if (!c.useDefault)
      Choose(false, c.presetSkin);
    // Cleared after the record is read and before the answers are scripted, so the lists hold what
    // Open brings up.
    m_provider.Clear();
    switch (c.answer) {
    case EAnswer::kCancel:
      // Scripted just where a dialog is expected: an answer left over would fail the ScriptUsed
      // check below.
      if (!c.dialogs.empty())
        m_provider.CancelFileDialog();
      break;
    case EAnswer::kChooseOther:
      m_provider.ChooseFile(Other());
      break;
    case EAnswer::kChooseBrokenThenCancel:
      m_provider.ChooseFile(Broken());
      m_provider.CancelFileDialog();
      break;
    }
    // True even when no skin could be loaded: the editor then has a window without a skin.
    EXPECT_TRUE(gui->Open(m_host));
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(DialogTitles(), c.dialogs);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(gui->GetUseGlobalSkin(), c.flag);
    EXPECT_EQ(std::string(Settings().GetSkinFile().GetString()), c.globalAfter);
    EXPECT_TRUE(m_provider.ScriptUsed());
    for (const auto& box : m_provider.MessageBoxes()) {
      // Going over to the global skin is news, not a fault, so this one text has the information
      // caption and icon; the other boxes are errors.
      const bool information = box.text == kLoadingGlobalSkin;
      EXPECT_EQ(box.caption, information ? kInformationCaption : kErrorCaption);
      EXPECT_EQ(box.type & P::MB_ICONMASK, information ? P::MB_ICONINFORMATION : P::MB_ICONERROR);
      EXPECT_EQ(box.owner, gui->GetWindowHandle());
    }
    for (const auto& dialog : m_provider.FileDialogs()) {
      ASSERT_EQ(dialog.filters.size(), 1u);
      EXPECT_EQ(dialog.filters[0].description, kSkinFilesFilter);
      EXPECT_EQ(dialog.filters[0].pattern, "*.xml");
    }
    // The old editor goes before the next one is built. The assignment at the top of the loop
    // alone would build the new one first and have two for a moment.
    gui.reset();
  }
}

TEST_F(SkinGUI, TheDialogOpensOnTheCurrentSkinFileOnlyWhenItExists) {
  // Neither file loads, so both bring the dialog up. They differ in that the broken one exists and
  // can be selected in it, while the missing one must leave the initial file empty.
  for (const std::string& file : {Broken(), Missing()}) {
    gui = std::make_unique<CAudioPluginSkinGUI>(folders.dataFolder.c_str());
    Connect(*gui);
    Choose(false, file);
    m_provider.Clear();
    gui->Open(m_host);
    // Just the first dialog is looked at, so it does not matter here how the opening ends.
    ASSERT_FALSE(m_provider.FileDialogs().empty());
    EXPECT_EQ(m_provider.FileDialogs()[0].initialFile, file == Broken() ? file : "") << file;
  }
}

TEST_F(SkinGUI, AnEmptySkinFileCountsAsTheGlobalSkin) {
  // Global settings without a skin leave the preset's skin file empty.
  Settings().SetSkinFile("");
  gui = std::make_unique<CAudioPluginSkinGUI>(folders.dataFolder.c_str());
  // Read before Connect, so there are no settings yet from which a skin file could be filled in:
  // the flag is off and the file stays empty even after connecting.
  Read(*gui, Record(false));
  EXPECT_FALSE(gui->GetUseGlobalSkin());
  Connect(*gui);
  EXPECT_STREQ(gui->GetSkinFile(), "");
  m_provider.CancelFileDialog();
  ASSERT_TRUE(gui->Open(m_host));
  // The title is the evidence: the dialog asks for a global skin, so the editor had gone over from
  // preset to global before it asked, although the record said otherwise.
  EXPECT_EQ(DialogTitles(), std::vector<std::string>{kChooseGlobalSkin}) << "the flag was set";
  EXPECT_EQ(Messages(), std::vector<std::string>{kCouldNotLoadSkin});
  EXPECT_EQ(Shown(), "Factory");
  EXPECT_TRUE(gui->GetUseGlobalSkin());
  // As in the chain above, the skin that loaded in place of the global one becomes the global
  // setting.
  EXPECT_EQ(std::string(Settings().GetSkinFile().GetString()), Factory());
}

// One editor goes through the choices in a row, and the history count runs on from step to step:
// 0, 1, 2, 3. A new step put in between shifts the later numbers.
TEST_F(SkinGUI, SetPresetSkinAndUseGlobalSkin) {
  ASSERT_TRUE(gui->Open(m_host));
  ASSERT_EQ(Shown(), "Global");

  // Cancelled at once: nothing changes, no history point.
  m_provider.CancelFileDialog();
  // The dialog comes before anything is loaded, so cancelling it leaves the shown skin alone.
  gui->SetPresetSkin();
  EXPECT_EQ(DialogTitles(), std::vector<std::string>{kChoosePresetSkin});
  EXPECT_TRUE(gui->GetUseGlobalSkin());
  EXPECT_EQ(gui->GetSkinFile(), Global());
  EXPECT_EQ(Shown(), "Global");
  EXPECT_EQ(history.snapshots, 0);

  // A broken file, then cancel: the previous skin again, no history point.
  m_provider.Clear();
  m_provider.ChooseFile(Broken());
  m_provider.CancelFileDialog();
  gui->SetPresetSkin();
  EXPECT_EQ(Messages(), std::vector<std::string>{kCouldNotLoadSkin});
  EXPECT_TRUE(gui->GetUseGlobalSkin());
  EXPECT_EQ(gui->GetSkinFile(), Global());
  EXPECT_EQ(Shown(), "Global");
  // The attempt with the broken file cost the shown skin its place, so cancelling loads Global()
  // again, and a load in an open editor takes a snapshot: 0 becomes 1, though flag and file are
  // what they were.
  EXPECT_EQ(history.snapshots, 1) << "the previous skin was shown again";

  // A preset skin chosen.
  m_provider.Clear();
  m_provider.ChooseFile(Preset());
  gui->SetPresetSkin();
  EXPECT_FALSE(gui->GetUseGlobalSkin());
  EXPECT_EQ(Shown(), "Preset");
  EXPECT_EQ(history.snapshots, 2);
  EXPECT_EQ(std::string(Settings().GetSkinFile().GetString()), Global()) << "the global skin stays";

  // "Use Global Skin" loads the global skin and records a history point.
  gui->UseGlobalSkin();
  EXPECT_TRUE(gui->GetUseGlobalSkin());
  EXPECT_EQ(Shown(), "Global");
  EXPECT_EQ(history.snapshots, 3);
  // Used again: nothing.
  gui->UseGlobalSkin();
  EXPECT_EQ(history.snapshots, 3);

  // A preset whose skin is the global skin file: only the flag changes.
  Choose(false, Global());
  EXPECT_FALSE(gui->GetUseGlobalSkin());
  // Taken after the record was read, so the comparison holds whether or not that reading took a
  // snapshot itself.
  const int loads = history.snapshots;
  gui->UseGlobalSkin();
  EXPECT_TRUE(gui->GetUseGlobalSkin());
  EXPECT_EQ(history.snapshots, loads);
  EXPECT_EQ(Shown(), "Global");
}

// The record can be written without a window or a loaded skin. It still has its "state" part, and
// no "skinFile" while the global skin is in use, so a preset does not tie itself to the path of
// the global skin on this machine.
TEST_F(SkinGUI, TheRecordOfANeverOpenedEditor) {
  const std::string written = Written(*gui);
  EXPECT_NE(written.find("<GUI><useDefault>1</useDefault><version>2</version><state>"), std::string::npos)
      << written;
  EXPECT_EQ(written.find("skinFile"), std::string::npos);
}

TEST_F(SkinGUI, ARelativeSkinFileIsResolvedAgainstTheDataFolderAndLoadedOnce) {
  ASSERT_TRUE(gui->Open(m_host));
  int loads = 0;
  // Counts loads, not events: an event that comes while no skin is loaded is passed over.
  OrrinTest::CSimpleCountingCommand counter([&] {
    if (gui->GetSkinWindow().IsLoaded())
      ++loads;
  });
  gui->GetSkinWindow().GetLoadedEventProvider().AddListener(counter);
  Read(*gui, Record(false, "Skins/preset.xml"));
  // "Skins/preset.xml" is joined to the data folder, which gives the same absolute path as
  // Preset().
  EXPECT_EQ(gui->GetSkinFile(), Preset());
  EXPECT_EQ(Shown(), "Preset");
  EXPECT_EQ(loads, 1);
  Read(*gui, Record(false, "Skins/preset.xml"));
  // The second record resolves to the skin already shown, so it is not loaded again and the count
  // stays 1.
  EXPECT_EQ(loads, 1);
  // Written relative to the data folder again.
  EXPECT_NE(Written(*gui).find("<useDefault>0</useDefault><skinFile>Skins/preset.xml</skinFile>"),
            std::string::npos);
  // The counter is a local and the editor outlives it, so the listener has to be taken out before
  // the test ends.
  gui->GetSkinWindow().GetLoadedEventProvider().RemoveListener(&counter);
}

TEST_F(SkinGUI, TheRecordGoesByteForByteThroughASecondEditor) {
  ASSERT_TRUE(gui->Open(m_host));
  m_provider.ChooseFile(Other());
  gui->SetPresetSkin();
  ASSERT_EQ(Shown(), "Other");
  auto* gain = Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(
      *gui->GetSkinWindow().GetSkinData().GetModel().GetObjects().Get("gain"));
  // Away from the default of 0.25, so the record has a value to carry that a freshly loaded skin
  // would not show.
  gain->SetValue(0.75f);
  const std::string first = Written(*gui);
  EXPECT_NE(first.find("<skinFile>" + Other() + "</skinFile>"), std::string::npos) << "outside: absolute";

  CAudioPluginSkinGUI second(folders.dataFolder.c_str());
  Connect(second);
  Read(second, first);
  // The second editor has no window yet. It must hand on the state it has read without a model to
  // put it in; after Open the same bytes have to come out of the live model.
  EXPECT_EQ(Written(second), first);
  ASSERT_TRUE(second.Open(m_host));
  EXPECT_STREQ(second.GetSkinWindow().GetName(), "Other");
  EXPECT_EQ(Written(second), first);
}

// Closing the editor keeps its model's whole state for the next opening in
// the same run of the host, however long its recordings, and says nothing;
// only the record written for the host (here while the editor is closed)
// keeps to what a saved state may hold: one recording of the two.
TEST_F(SkinGUI, ClosingTheEditorKeepsLongRecordingsWholeAndItsRecordBounded) {
  // Both curves are persistent, so both compete for the room a record has. Written before Open,
  // which is when the global skin is read.
  Write(Global(), R"(<SKIN name="Recordings"><MODEL><CURVE id="first" persistent="true"/>)"
                  R"(<CURVE id="second" persistent="true"/></MODEL></SKIN>)");
  // As the plug-in's entry does when it loads: a record names the class of
  // each curve it holds.
  Runtime::RegisterFrameworkClasses(Runtime::GetFactoryRegistry());
  const auto recording = OrrinTest::MakeLongestRecording();
  ASSERT_EQ(OrrinTest::kLongestRecordingPoints, recording->GetPointsCount());
  // Gives 0 for an object that is missing, is no curve, or holds something other than swept
  // values, so a recording that was left out counts as 0 points instead of ending the test.
  const auto points = [](CAudioPluginSkinGUI& editor, const char* id) {
    Runtime::IDynamicObject* object = editor.GetSkinWindow().GetSkinData().GetModel().GetObjects().Get(id);
    auto* curve = object ? Runtime::QueryInterface<DataModel::Objects::ICaptureCurve>(*object) : nullptr;
    const auto* held = curve ? dynamic_cast<const Math::CSweptValues*>(&curve->GetValue()) : nullptr;
    return held ? held->GetPointsCount() : 0;
  };
  ASSERT_TRUE(gui->Open(m_host));
  for (const char* id : {"first", "second"}) {
    Runtime::IDynamicObject* object = gui->GetSkinWindow().GetSkinData().GetModel().GetObjects().Get(id);
    ASSERT_NE(object, nullptr) << id;
    Runtime::QueryInterface<DataModel::Objects::ICaptureCurve>(*object)->SetValue(*recording);
  }
  gui->Close();
  // Looked at before the record is written, so an empty log speaks for the closing alone.
  EXPECT_EQ(gui->GetSkinWindow().GetLog().GetCount(), 0);
  // Written while the editor is closed, thus from the state it keeps and not from a live model.
  // The editor's own copy must stay whole through this, as the opening below checks.
  const std::string record = Written(*gui);

  ASSERT_TRUE(gui->Open(m_host));
  EXPECT_EQ(points(*gui, "first"), OrrinTest::kLongestRecordingPoints);
  EXPECT_EQ(points(*gui, "second"), OrrinTest::kLongestRecordingPoints);

  CAudioPluginSkinGUI second(folders.dataFolder.c_str());
  Connect(second);
  Read(second, record);
  ASSERT_TRUE(second.Open(m_host));
  // A sum, because the test leaves open which curve is kept: one full recording and one of 0
  // points give the expected number, two kept give twice as many and none gives 0.
  EXPECT_EQ(points(second, "first") + points(second, "second"), OrrinTest::kLongestRecordingPoints);
}

TEST_F(SkinGUI, AnOlderRecordIsReadAsItsKeysSay) {
  // The record of an earlier editor: no "useDefault", a "version" 1 layout.
  Choose(false, Preset());
  Read(*gui, "<GUI><version>1</version><skinFile>Skins/quiet.xml</skinFile></GUI>");
  // Choose had set the flag to false and the file to Preset(); both must survive a record that
  // lacks the key they depend on.
  EXPECT_FALSE(gui->GetUseGlobalSkin()) << "a missing \"useDefault\" leaves the flag";
  EXPECT_EQ(gui->GetSkinFile(), Preset()) << "\"skinFile\" is read only after \"useDefault\"";
  const std::string written = Written(*gui);
  // The version read does not stick: what is written has the present layout.
  EXPECT_NE(written.find("<version>2</version>"), std::string::npos) << written;
}

TEST_F(SkinGUI, NamedActionsArePublishedWhenTheSkinNamesThem) {
  ASSERT_TRUE(gui->Open(m_host));
  auto& objects = gui->GetSkinWindow().GetSkinData().GetModel().GetObjects();
  // Two conditions meet for "Undo": the skin names it and the connections hold a history. "Redo"
  // has the history too but is not named, so it is absent from the model.
  EXPECT_NE(objects.Get("OpenMenu"), nullptr);
  EXPECT_NE(objects.Get("Undo"), nullptr) << "a history is connected";
  EXPECT_EQ(objects.Get("DisplayAbout"), nullptr) << "not named by the skin";
  EXPECT_EQ(objects.Get("Redo"), nullptr);
  // GetNamedAction finds these whether or not the skin names them; the skin decides just what is
  // put among the model's objects.
  for (const char* name : {"OpenMenu", "LoadPreset", "SavePreset", "DisplayAbout", "OpenManual",
                           "OpenWebsite", "ResetPresetMIDISettings", "Undo", "Redo"})
    EXPECT_NE(gui->GetNamedAction(name), nullptr) << name;
  EXPECT_EQ(gui->GetNamedAction("Legal"), nullptr);
  EXPECT_STREQ(gui->GetLegalInformationAction().GetInfo().GetName(), "Legal Information");
  EXPECT_STREQ(gui->GetNamedAction("LoadPreset")->GetInfo().GetName(), "Load Preset...");

  // "OpenMenu" runs after the message that asked for it; so does "Undo".
  gui->GetNamedAction("OpenMenu")->Execute();
  gui->GetNamedAction("Undo")->Execute();
  // Nothing may have happened yet. A menu run from inside the message of a skin button could close
  // or reload the skin under that button, so the action is put off until the messages are pumped.
  EXPECT_TRUE(m_provider.Menus().empty());
  EXPECT_EQ(history.undos, 0);
  P::PumpUntilIdle();
  EXPECT_EQ(m_provider.Menus().size(), 1u);
  EXPECT_EQ(history.undos, 1);
  // The others run at once.
  gui->GetNamedAction("DisplayAbout")->Execute();
  EXPECT_EQ(m_provider.MessageBoxes().size(), 1u);

  // Without connections no undo and redo.
  gui->SetConnections(nullptr);
  // Taking the connections away also closes the open editor.
  EXPECT_EQ(gui->GetWindowHandle(), nullptr);
  EXPECT_EQ(gui->GetNamedAction("Undo"), nullptr);
  EXPECT_EQ(gui->GetNamedAction("Redo"), nullptr);
}

// "Check for Updates", "Get More Skins", "User Manual" and "Legal
// Information" say so when nothing can open what they name: at once when
// the opener is missing, and once it gives up when it fails.
TEST_F(SkinGUI, MenuCommandsThatCannotOpenTheirPageOrDocumentSaySo) {
  OrrinTest::CFakeOpener opener;
  ASSERT_TRUE(gui->Open(m_host));
  // The answer is scripted first, as the menu opens and is answered inside the pump and not in
  // Execute.
  const auto choose = [&](const char* item) {
    m_provider.ChooseMenuItem({item});
    gui->GetNamedAction("OpenMenu")->Execute();
    P::PumpUntilIdle();
  };
  opener.Remove();
  choose("Check for Updates");
  ASSERT_EQ(m_provider.MessageBoxes().size(), 1u);
  // A copy, since the provider's list grows further down and a reference into it might not survive
  // that.
  const auto box = m_provider.MessageBoxes()[0];
  EXPECT_EQ(box.caption, kOpenFailedCaption);
  EXPECT_EQ(box.type & P::MB_ICONMASK, P::MB_ICONERROR);
  EXPECT_EQ(box.owner, gui->GetIsolationWidget().GetHandle());
  // rfind with position 0 gives 0 just when the text begins with this string; what follows it in
  // the box is left open.
  EXPECT_EQ(box.text.rfind("Could not open the maker's web site:\nhttps://www.halvard-audio.example/?plugin\n\n"
                           "No program could be started to open it: xdg-open is not installed",
                           0),
            0u)
      << box.text;

  // The opener fails after a while (no browser): the editor's timer finds out.
  opener.EndWith(3);
  choose("Get More Skins");
  // Still the one box from before: the opener was started, and its failure is not known until it
  // has ended.
  EXPECT_EQ(m_provider.MessageBoxes().size(), 1u);
  // At most 1000 rounds of 10 ms, so about 10 s of real time. The sleep lets the opener's process
  // end, while Advance and the pump let the editor's timer run and notice it; neither does the
  // other's work.
  for (int i = 0; i < 1000 && m_provider.MessageBoxes().size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Advance(250);
    P::PumpUntilIdle();
  }
  ASSERT_EQ(m_provider.MessageBoxes().size(), 2u);
  EXPECT_EQ(m_provider.MessageBoxes()[1].text,
            "Could not open the maker's skins page:\nhttps://www.halvard-audio.example/Skins/?plugin\n\n"
            "No program to open it is installed or set up (xdg-open found none).");

  // A document that is not there (a skin button names the manual while the
  // menu does not offer it).
  std::filesystem::remove(folders.dataFolder + "/manual.pdf");
  // No pump is needed before the next check: a document that is not there is reported within the
  // call itself.
  gui->GetNamedAction("OpenManual")->Execute();
  ASSERT_EQ(m_provider.MessageBoxes().size(), 3u);
  EXPECT_EQ(m_provider.MessageBoxes()[2].text,
            "Could not open the user manual:\n" + folders.dataFolder + "/manual.pdf\n\nIt does not exist.");
  gui->GetLegalInformationAction().Execute();
  ASSERT_EQ(m_provider.MessageBoxes().size(), 4u);
  EXPECT_EQ(m_provider.MessageBoxes()[3].text.rfind("Could not open the legal information:\n", 0), 0u);
}

TEST_F(SkinGUI, ASizeChangeOfTheSkinResizesTheEditorAndIsAnnouncedOnce) {
  // Lives on the stack while the editor belongs to the fixture, so it is removed again at the end.
  OrrinTest::CSimpleCountingCommand sized;
  gui->GetSizeChangedEventProvider().AddListener(sized);
  // A failed first opening, then connections again and a second opening:
  // still one window and one listener.
  Settings().SetSkinFile(Broken().c_str());
  // The factory skin is broken too, so the chain has nothing to end on and the editor is left with
  // a window and no skin.
  Write(Factory(), kBrokenSkin);
  gui->Open(m_host);
  const P::HWND isolation = static_cast<P::HWND>(gui->GetWindowHandle());
  ASSERT_NE(isolation, nullptr);
  EXPECT_FALSE(gui->GetSkinWindow().IsLoaded());
  Write(Factory(), Skin("Factory"));
  Settings().SetSkinFile(Global().c_str());
  gui->Open(m_host);
  EXPECT_EQ(gui->GetWindowHandle(), isolation) << "the window left from the failed opening is used again";
  // The first sibling has no next one, so the isolation window is the host's only child; a second
  // opening that made a new window would show here.
  EXPECT_EQ(P::GetWindow(P::GetWindow(isolation, P::GW_HWNDFIRST), P::GW_HWNDNEXT), nullptr)
      << "the host holds one editor window";
  ASSERT_EQ(Shown(), "Global");
  // Connecting and opening once more would be where a second listener on the skin's size creeps
  // in; the count of exactly 1 below rules it out.
  gui->SetConnections(&record);
  ASSERT_TRUE(gui->Open(m_host));
  // Delivers the size changes left over from the openings before the counter is set to 0, so that
  // they are not mistaken for the one under test.
  P::PumpUntilIdle();
  sized.count = 0;

  gui->GetSkinWindow().SetSize(Graphics::C2DSize(321, 123));
  EXPECT_EQ(sized.count, 0) << "announced after the message";
  P::PumpUntilIdle();
  EXPECT_EQ(sized.count, 1);
  // The isolation window follows the skin's size, 321 by 123.
  EXPECT_EQ(gui->GetIsolationWidget().GetSize().width, 321);
  EXPECT_EQ(gui->GetIsolationWidget().GetSize().height, 123);
  gui->GetSizeChangedEventProvider().RemoveListener(&sized);
}

namespace {

// An invoker that never reaches its thread.
class CRefusingInvoker : public System::IThreadInvoker {
public:
  bool Invoke(Core::ICommand* command, bool owned) override {
    // With owned set the command belongs to the invoker even when it refuses it, so it is freed
    // here; otherwise it stays the caller's.
    if (owned)
      delete command;
    return false;
  }
  bool AsyncInvoke(Core::ICommand* command, bool owned) override { return Invoke(command, owned); }
};

// Stands for an editor whose thread cannot be reached: work handed over through its invoker is
// turned down, while calls made on the editor's own thread need no invoker.
class CUnreachableEditor : public CAudioPluginSkinGUI {
public:
  using CAudioPluginSkinGUI::CAudioPluginSkinGUI;

protected:
  System::IThreadInvoker& GetEditorInvoker() override { return m_invoker; }

private:
  CRefusingInvoker m_invoker;
};

} // namespace

TEST_F(SkinGUI, TheRecordIsNeverReportedWrittenWhenNoThreadWroteIt) {
  CUnreachableEditor editor(folders.dataFolder.c_str());
  Connect(editor);
  ASSERT_TRUE(editor.Open(m_host));
  // On the editor's own thread the record is written directly.
  EXPECT_NE(Written(editor).find("<useDefault>1</useDefault>"), std::string::npos);
  // From another thread it cannot be: the caller is told.
  bool written = true, read = true;
  // Both flags start as true, so the checks pass just when the two calls really returned false.
  std::thread other([&] {
    Serialization::CMemDataObject data;
    written = editor.Serialize(data);
    read = editor.DeSerialize(data);
  });
  // The join orders the other thread's writes before the checks, so plain bools are enough.
  other.join();
  EXPECT_FALSE(written);
  EXPECT_FALSE(read);
}

// A host thread saves the session (the record goes to the editor's thread)
// while the editor's thread runs a menu command that saves the record too
// (a history point): neither waits for the other while holding a lock.
TEST_F(SkinGUI, SavingFromAHostThreadWhileTheEditorSavesToo) {
  ASSERT_TRUE(gui->Open(m_host));
  // These three are read by one thread while another may write them, hence atomic. written and
  // inMenu are plain: the first is read after the host thread is joined, the second is set on this
  // thread inside the pump.
  std::atomic<bool> started{false};
  std::atomic<bool> hostDone{false};
  std::atomic<bool> done{false};
  bool written = false;
  bool inMenu = false;
  // Two saves that wait for each other would hang the test, and no EXPECT can report that. After
  // 600 rounds of 50 ms, about 30 s, this thread ends the whole process with a message instead.
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) {
      std::fputs("the two saves wait for each other\n", stderr);
      std::abort();
    }
  });
  std::thread host;
  // The command does not run here but in the pump loop below, which is why host is still empty at
  // this point. Everything it captures by reference lives until the end of the test.
  gui->GetSkinWindow().GetThreadInvoker().AsyncInvoke(GUI::Detail::MakeCallCommand([&] {
    // As a menu command runs: on the editor's thread, inside its invoker.
    host = std::thread([&] {
      started = true;
      Serialization::CMemDataObject data;
      written = gui->Serialize(data);
      hostDone = true;
    });
    // Makes sure the host thread is running before this one goes on to save.
    while (!started)
      std::this_thread::yield();
    // Time for the host thread to get from started into Serialize and wait there for this thread.
    // If it is slower the test still passes, but the two saves do not overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Runs directly, being on the editor's thread, while the host thread's request is still
    // waiting to be served.
    inMenu = Written(*gui).find("<useDefault>1</useDefault>") != std::string::npos;
  }),
                                                      true);
  // The editor's thread serves the host thread's hand-over.
  do {
    // First runs the menu command, then the save handed over by the host thread. hostDone can
    // become true just after that command has started the thread, so host is joinable when the
    // loop ends.
    P::PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (!hostDone);
  host.join();
  // Tells the watchdog to stop; it looks every 50 ms, so the join below is short.
  done = true;
  watchdog.join();
  EXPECT_TRUE(inMenu);
  EXPECT_TRUE(written);
}

TEST_F(SkinGUI, ARestoreWhoseSkinDoesNotLoadFallsBackWithoutAFileDialog) {
  ASSERT_TRUE(gui->Open(m_host));
  m_provider.Clear();
  // A restore may come from the host without the user having asked for anything, so a skin that
  // does not load brings the news of the global skin but neither a dialog nor the error that
  // opening would show first.
  Read(*gui, Record(false, "Skins/missing.xml"));
  EXPECT_TRUE(m_provider.FileDialogs().empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{kLoadingGlobalSkin});
  EXPECT_EQ(Shown(), "Global");
  EXPECT_TRUE(gui->GetUseGlobalSkin());

  // A global skin that broke meanwhile: the factory skin, and the user is told.
  Choose(false, Preset());
  ASSERT_EQ(Shown(), "Preset");
  // Changed behind the editor's back: it shows Preset() and finds out that the global skin is
  // broken when the next record asks for it.
  Settings().SetSkinFile(Broken().c_str());
  m_provider.Clear();
  Read(*gui, Record(true));
  EXPECT_TRUE(m_provider.FileDialogs().empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{kCouldNotLoadGlobalSkin});
  EXPECT_EQ(Shown(), "Factory");
  // The restore writes the factory skin into the settings just as an opening does.
  EXPECT_EQ(std::string(Settings().GetSkinFile().GetString()), Factory());
}

TEST_F(SkinGUI, AFailedSaveOfTheGlobalSettingsIsReported) {
  // A user folder that cannot exist: a file stands in its way.
  Write(folders.temp.File("blocked"), "");
  // "blocked" is a plain file, so the folder "blocked/user" cannot be made and the settings have
  // nowhere to be saved.
  Audio::Plugin::TAudioPluginConfig<CAudioPluginDllFilePaths> blocked(
      folders.dataFolder.c_str(), folders.temp.File("blocked/user").c_str());
  blocked.GetDefaultSettings().SetSkinFile(Global().c_str());
  CGUIConnections::CLinks links;
  links.defaultSettings = &blocked.GetDefaultSettings();
  CGUIConnections blockedRecord;
  blockedRecord.Set(links);
  gui->GetSkinWindow().SetParseReportSink(&reports);
  gui->SetConnections(&blockedRecord);
  // The failed save costs the user a message, not the editor: it opens and shows its skin.
  ASSERT_TRUE(gui->Open(m_host));
  EXPECT_EQ(Shown(), "Global");
  EXPECT_EQ(Messages(), std::vector<std::string>{kCouldNotSaveGlobalSettings});
  // The settings and the record are locals that go before the fixture's editor, so it has to let
  // go of them here.
  gui->SetConnections(nullptr);
}

TEST_F(SkinGUI, APresetSkinOutsideTheDataFolderIsLoadedFromItsNormalisedPath) {
  ASSERT_TRUE(gui->Open(m_host));
  // "../other.xml" from the data folder is the temporary folder's other.xml.
  Read(*gui, Record(false, "../other.xml"));
  EXPECT_EQ(gui->GetSkinFile(), Other());
  EXPECT_EQ(Shown(), "Other");
  // Backslashes count as separators, "." drops out, ".." takes back the first "Skins" and the
  // double slash becomes one, which leaves the path Preset().
  Read(*gui, Record(false, folders.dataFolder + "\\Skins\\.\\..\\Skins//preset.xml"));
  EXPECT_EQ(gui->GetSkinFile(), Preset());
  EXPECT_EQ(Shown(), "Preset");
  // A hostile skin outside is refused like any skin, without a file dialog.
  const std::string hostile = folders.temp.File("hostile.xml");
  Write(hostile, "<SKIN><INCLUDE file=\"/dev/zero\"/><MODEL><PARAM id=\"x\" min=\"nan\"/>");
  m_provider.Clear();
  Read(*gui, Record(false, hostile));
  EXPECT_TRUE(m_provider.FileDialogs().empty());
  // As with a missing file, the restore ends on the global skin.
  EXPECT_EQ(Shown(), "Global");
}

TEST_F(SkinGUI, AnEditInTheSkinRecordsOneHistoryPointAndEveryChangeIsRelayed) {
  OrrinTest::CPluginTestFilter filter;
  OrrinTest::CHostInputParams inputs(filter.GetInputParamsInfo());
  const std::string skin = folders.dataFolder + "/Skins/edit.xml";
  // The model is empty; "dsp.input0" is there because the connected inputs provide it and the knob
  // refers to it.
  Write(skin, R"(<SKIN name="Edit"><MODEL/><IMAGE_PARAM_KNOB param_id="dsp.input0"/></SKIN>)");
  Settings().SetSkinFile(skin.c_str());
  // Connected again, this time with the inputs, and before the opening that loads the skin.
  Connect(*gui, &inputs);
  ASSERT_TRUE(gui->Open(m_host));
  ASSERT_EQ(Shown(), "Edit");
  Runtime::IDynamicObject* object =
      gui->GetSkinWindow().GetSkinData().GetModel().GetObjects().Get("dsp.input0");
  ASSERT_NE(object, nullptr);
  auto* proxy = Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(*object);
  ASSERT_NE(proxy, nullptr);
  // The knob's control, as a widget would record it.
  gui->GetSkinWindow().GetSkinData().AddCaptureSource(proxy);
  OrrinTest::CSimpleCountingCommand changed;
  gui->GetChangedEventProvider().AddListener(changed);

  // Capture and Release enclose one edit, however many values it passes through: two values here,
  // one history point, taken at the Release.
  proxy->Capture();
  proxy->SetValue(1.5f);
  proxy->SetValue(1.75f);
  EXPECT_EQ(history.snapshots, 0) << "the edit goes on";
  proxy->Release();
  EXPECT_EQ(history.snapshots, 1);
  EXPECT_FLOAT_EQ(inputs.Param(0).GetValue(), 1.75f);
  EXPECT_EQ(changed.count, 0) << "raised after the message";
  P::PumpUntilIdle();
  // At least one and not exactly one, since the test leaves open how many changes are announced
  // together.
  EXPECT_GE(changed.count, 1);

  // The host changes the parameter: relayed at the next refresh, no history.
  changed.count = 0;
  inputs.Param(0).SetValue(0.5f);
  // The host's change does not reach the proxy by itself; time has to pass for the editor's
  // refresh to pick it up.
  Advance(60);
  P::PumpUntilIdle();
  P::PumpUntilIdle();
  EXPECT_FLOAT_EQ(proxy->GetValue(), 0.5f);
  EXPECT_GE(changed.count, 1);
  // Still the point from the edit above: a change by the host is not the user's and must not fill
  // the undo history.
  EXPECT_EQ(history.snapshots, 1);
  gui->GetChangedEventProvider().RemoveListener(&changed);
  // The editor lets go of the parameters before they go, as an instance does.
  gui->SetConnections(nullptr);
}

// The factory presets' editor records are complete: reading them leaves no
// message for the next skin's parse report.
TEST_F(SkinGUI, TheFactoryPresetsEditorRecordsReadWithoutAMessage) {
  std::ifstream file(OrrinTest::GetTestDataFolder() + "/../../data/Presets/factory.presets");
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  const std::string bank((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int records = 0;
  for (std::size_t at = bank.find("<GUI>"); at != std::string::npos; at = bank.find("<GUI>", at + 1)) {
    const std::size_t end = bank.find("</GUI>", at);
    ASSERT_NE(end, std::string::npos);
    // Turns the flag off first, so the check below shows that the record itself turned it on.
    Choose(false, Preset());
    // After Choose, whose own reading may have left something in the log.
    gui->GetSkinWindow().GetLog().Clear();
    // "</GUI>" has 6 characters, so end + 6 - at takes in the closing tag and gives a complete
    // document.
    Read(*gui, bank.substr(at, end + 6 - at));
    EXPECT_TRUE(gui->GetUseGlobalSkin());
    EXPECT_EQ(gui->GetSkinWindow().GetLog().GetCount(), 0) << records;
    ++records;
  }
  // Also guards the loop: if the file could not be read, bank is empty, no record is found and the
  // checks inside never run.
  EXPECT_EQ(records, 5);
}

// Every box and dialog the editor opens belongs to the editor's window, which
// waits for it: the skin's parse report too, which comes before the new skin
// has a window of its own (and after the old one's went).
TEST_F(SkinGUI, EveryBoxAndDialogOfTheEditorBelongsToTheEditorsWindow) {
  // Breaks off in the middle of a tag, so it fails in the parser, while Broken() parses and fails
  // on loading. The two reach the user by different reports, and both need an owner.
  Write(folders.temp.File("unfinished.xml"), "<SKIN><LAYER");
  const struct {
    const char* name;
    std::function<void()> run;
  } flows[] = {
      {"a preset skin that does not parse, then cancel",
       [&] {
         m_provider.ChooseFile(folders.temp.File("unfinished.xml"));
         m_provider.CancelFileDialog();
         gui->SetPresetSkin();
       }},
      {"a preset skin that does not load, then cancel",
       [&] {
         m_provider.ChooseFile(Broken());
         m_provider.CancelFileDialog();
         gui->SetPresetSkin();
       }},
      {"about", [&] { gui->DisplayAbout(); }},
      {"global settings", [&] { gui->OpenGlobalSettings(); }},
  };
  ASSERT_TRUE(gui->Open(m_host));
  // The parse reports go to boxes, as in a host.
  gui->GetSkinWindow().SetParseReportSink(nullptr);
  for (const auto& flow : flows) {
    SCOPED_TRACE(flow.name);
    m_provider.Clear();
    flow.run();
    // A copy of what came up, with message boxes, file dialogs and modal loops in one list.
    const std::vector<P::CScriptedModalProvider::SShown> shown = m_provider.Shown();
    // With an empty list the loop below would check nothing and the flow would pass.
    ASSERT_FALSE(shown.empty());
    for (const auto& window : shown) {
      // The owner is kept in the part that belongs to the kind; what is neither a box nor a file
      // dialog is a modal loop, as a dialog window of the editor runs.
      const P::HWND owner = window.kind == P::CScriptedModalProvider::EKind::kMessageBox ? window.messageBox.owner
                            : window.kind == P::CScriptedModalProvider::EKind::kFileDialog
                                ? window.fileDialog.owner
                                : window.modalLoop.owner;
      SCOPED_TRACE(window.kind == P::CScriptedModalProvider::EKind::kMessageBox ? window.messageBox.caption
                                                                               : std::string("a dialog"));
      ASSERT_NE(owner, nullptr);
      // Compares the top-level window above the owner, so any window inside the host's serves as
      // owner; one without a living parent chain to m_host, such as the window of a skin already
      // gone, does not.
      EXPECT_EQ(P::GetAncestor(owner, P::GA_ROOT), m_host);
    }
  }
  // Both attempts at a preset skin ended in a cancel, so the global skin must be back after them.
  EXPECT_EQ(Shown(), "Global");
}
