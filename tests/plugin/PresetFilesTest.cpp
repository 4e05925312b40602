// Preset files through the editor's commands: the dialogs, the round trip,
// hostile files, failing disks, and the history points taken.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "PluginGUITestSupport.h"
#include "plugin/gui/PluginGUICommands.h"
#include "support/FailingDisk.h"
#include "support/UnwrittenFifo.h"

using namespace Orrin::Audio::Plugin;
namespace P = Orrin::Platform;
using OrrinTest::CTestInstance;

namespace {

std::string ReadText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A state whose writing fails (as a part of the plug-in that refuses).
class CRefusingState : public Orrin::Serialization::ISerializable {
public:
  bool Serialize(Orrin::Serialization::IWriteDataStream& stream) const override {
    stream.WriteInt("version", 2);
    return false;
  }
  bool DeSerialize(const Orrin::Serialization::IReadDataStream&) override { return false; }
};

class PresetFiles : public OrrinTest::CPluginGUITest {
protected:
  // Moves the state away from its defaults.
  void ChangeState() {
    instance->inputs.Param(1).SetValue(1.5f);
    instance->inputs.Param(3).SetValue(-6.0f);
    instance->internals.SetProgramName("Mine");
    gui->skin = "own.xml";
  }
  std::string Path(const char* name) const { return folders.temp.File(name); }

  void ExpectMessage(const char* text, const char* caption) {
    const auto boxes = provider.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].type & P::MB_ICONMASK, P::MB_ICONHAND);
  }
};

TEST_F(PresetFiles, SavingAsksForAFileAndAddsTheExtension) {
  ChangeState();
  const std::string saved = instance->State();
  provider.ChooseFile(Path("mine"));
  SavePresetFile(connections, owner);

  const auto dialogs = provider.FileDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].kind, P::EFileDialog::kSave);
  EXPECT_EQ(dialogs[0].owner, owner);
  EXPECT_EQ(dialogs[0].title, "Save Preset As");
  ASSERT_EQ(dialogs[0].filters.size(), 1u);
  EXPECT_EQ(dialogs[0].filters[0].description, "Presets Files (*.preset)");
  EXPECT_EQ(dialogs[0].filters[0].pattern, "*.preset");
  EXPECT_EQ(dialogs[0].defaultExtension, "preset");
  EXPECT_EQ(dialogs[0].initialFolder, "");
  EXPECT_TRUE(provider.MessageBoxes().empty());
  EXPECT_EQ(history->points, 0);

  // The file holds the whole state, the editor's record with it.
  CTestInstance other(folders.config, new OrrinTest::CTestGUI());
  EXPECT_TRUE(ReadPresetFile(other.internals, Path("mine.preset").c_str()));
  EXPECT_EQ(other.State(), saved);
}

TEST_F(PresetFiles, LoadingRestoresTheStateAndTakesAHistoryPoint) {
  ChangeState();
  const std::string saved = instance->State();
  ASSERT_TRUE(WritePresetFile(instance->internals, Path("mine.preset").c_str()));
  CTestInstance fresh(folders.config, new OrrinTest::CTestGUI());
  const std::string freshState = fresh.State();
  instance->Restore(freshState);
  ASSERT_EQ(instance->State(), freshState);
  // The point the editor records when it opens.
  instance->internals.GetHistory().TakeSnapshot();

  provider.ChooseFile(Path("mine.preset"));
  LoadPresetFile(connections, owner);
  const auto dialogs = provider.FileDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].kind, P::EFileDialog::kOpen);
  EXPECT_EQ(dialogs[0].title, "Load Preset");
  ASSERT_EQ(dialogs[0].filters.size(), 1u);
  EXPECT_EQ(dialogs[0].filters[0].pattern, "*.preset");
  EXPECT_EQ(dialogs[0].defaultExtension, "preset");
  EXPECT_EQ(instance->State(), saved);
  EXPECT_EQ(gui->skin, "own.xml");
  EXPECT_TRUE(provider.MessageBoxes().empty());
  EXPECT_EQ(history->points, 1);
  // The point taken lets the load be undone.
  instance->internals.GetHistory().Undo();
  EXPECT_EQ(instance->State(), freshState);
}

// A name given without its extension loads the preset file of that name, as
// a save writes it ("mine" is "mine.preset"); a file that is there under the
// name as given is that file.
TEST_F(PresetFiles, LoadingFindsThePresetOfANameGivenWithoutItsExtension) {
  ChangeState();
  const std::string saved = instance->State();
  ASSERT_TRUE(WritePresetFile(instance->internals, Path("mine.preset").c_str()));
  ASSERT_TRUE(WritePresetFile(instance->internals, Path("plain").c_str()));
  for (const char* given : {"mine", "plain"}) {
    SCOPED_TRACE(given);
    CTestInstance fresh(folders.config, new OrrinTest::CTestGUI());
    instance->Restore(fresh.State());
    provider.ChooseFile(Path(given));
    LoadPresetFile(connections, owner);
    EXPECT_EQ(instance->State(), saved);
    EXPECT_TRUE(provider.MessageBoxes().empty());
  }
  EXPECT_EQ(provider.FileDialogs().size(), 2u); // each taken at once
}

TEST_F(PresetFiles, CancellingADialogChangesNothing) {
  ChangeState();
  const std::string state = instance->State();
  provider.CancelFileDialog();
  SavePresetFile(connections, owner);
  provider.CancelFileDialog();
  LoadPresetFile(connections, owner);
  EXPECT_EQ(provider.FileDialogs().size(), 2u);
  EXPECT_TRUE(provider.MessageBoxes().empty());
  EXPECT_EQ(history->points, 0);
  EXPECT_EQ(instance->State(), state);
  EXPECT_FALSE(std::filesystem::exists(Path("mine.preset")));
}

TEST_F(PresetFiles, WithoutAStateSerializerNothingIsAsked) {
  const auto record = With([](CLinks& links) { links.stateSerializer = nullptr; });
  SavePresetFile(record, owner);
  LoadPresetFile(record, owner);
  EXPECT_TRUE(provider.Shown().empty());
  EXPECT_EQ(history->points, 0);
}

// Files that are no preset at all: the message, nothing applied, and still a
// history point.
TEST_F(PresetFiles, HostileFilesApplyNothingAndAreReported) {
  std::string deep = "<Preset><progName>Deep</progName>";
  for (int i = 0; i < 100000; ++i)
    deep += "<a>";
  std::string oversized = "<Preset><progName>Huge</progName><x>";
  oversized.append(std::size_t(Orrin::Serialization::CXmlDataObject::kMaxDocumentSize), 'x');
  oversized += "</x></Preset>";
  // A node more than a document may hold, in 4 MB.
  std::string manyNodes = "<Preset>";
  for (int i = 1; i < Orrin::Serialization::CXmlDataObject::kMaxDocumentNodes; ++i)
    manyNodes += "<a/>";
  manyNodes += "<progName>Many</progName></Preset>";
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"not XML", "\x01\x02 not a preset \xff\xfe"},
      {"text only", "Preset progName Mine"},
      {"truncated", "<Preset><progName>Cut</progName><inputParams><param1>1"},
      {"no element", "<?xml version=\"1.0\"?><!-- nothing -->"},
      {"deeply nested", deep},
      {"oversized", oversized},
      {"too many nodes", manyNodes},
  };
  ChangeState();
  const std::string state = instance->State();
  int points = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("hostile.preset");
    WriteText(path, c.content);
    provider.Clear();
    provider.ChooseFile(path);
    LoadPresetFile(connections, owner);
    ExpectMessage("Could not load preset file. Invalid preset file.", "Load Preset Error");
    EXPECT_EQ(instance->State(), state);
    EXPECT_EQ(history->points, ++points);
  }
}

// A FIFO read as a preset (the file chosen may be replaced by one after the
// dialog checked it) is refused at once rather than waited on, as are a
// device and a folder.
TEST_F(PresetFiles, AFileThatIsNotRegularIsRefusedWithoutWaiting) {
  const OrrinTest::CUnwrittenFifo fifo(Path("pipe.preset"));
  std::filesystem::create_directory(Path("folder.preset"));
  ChangeState();
  const std::string state = instance->State();
  for (const std::string& path : {fifo.Path(), std::string("/dev/zero"), Path("folder.preset")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ReadPresetFile(instance->internals, path.c_str()));
    EXPECT_EQ(instance->State(), state);
  }
  EXPECT_FALSE(fifo.ReleasedAReader());
}

// A preset file that may not be written (no write permission for its owner)
// is kept as it is, with its mode, even for root; the message names it.
TEST_F(PresetFiles, AReadOnlyPresetIsKeptAndTheMessageNamesIt) {
  const std::string path = Path("factory copy.preset");
  ASSERT_TRUE(WritePresetFile(instance->internals, path.c_str()));
  const std::string before = ReadText(path);
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  ChangeState();
  provider.ChooseFile(path);
  SavePresetFile(connections, owner);
  ExpectMessage(("Could not save preset file. \u2068" + path + "\u2069 is read-only.").c_str(), "Save Preset Error");
  EXPECT_EQ(ReadText(path), before);
  struct stat status;
  ASSERT_EQ(0, stat(path.c_str(), &status));
  EXPECT_EQ(status.st_mode & 07777, 0444u);
}

// A document that parses is read as far as it goes: its first element is the
// state whatever its name, unusable values take their defaults, and what was
// read stays applied.
TEST_F(PresetFiles, ADocumentThatParsesIsAppliedAsFarAsItGoes) {
  WriteText(Path("other.preset"), "<Other><version>2</version><progName>Other root</progName>"
                                  "<inputParams><paramCount>3</paramCount><param0>2</param0>"
                                  "<param1>nan</param1><param2>-1e30</param2></inputParams>"
                                  "<GUI><skin>theirs.xml</skin></GUI><unknown><deep/></unknown></Other>");
  ChangeState();
  provider.ChooseFile(Path("other.preset"));
  LoadPresetFile(connections, owner);
  EXPECT_TRUE(provider.MessageBoxes().empty());
  EXPECT_STREQ(instance->internals.GetProgramName(), "Other root");
  EXPECT_FLOAT_EQ(instance->Param(1), 2.0f);
  EXPECT_FLOAT_EQ(instance->Param(2), 0.0f);
  EXPECT_FLOAT_EQ(instance->Param(3), -60.0f);
  EXPECT_EQ(gui->skin, "theirs.xml");
  EXPECT_EQ(history->points, 1);
}

// The preset file written last stays whole when the disk fails part-way or
// the state cannot be written; the user is told.
TEST_F(PresetFiles, AFailedSaveKeepsTheFileAndIsReported) {
  const std::string path = Path("mine.preset");
  ASSERT_TRUE(WritePresetFile(instance->internals, path.c_str()));
  const std::string before = ReadText(path);
  ChangeState();
  {
    OrrinTest::CFileSizeLimit limit(64);
    provider.ChooseFile(path);
    SavePresetFile(connections, owner);
  }
  ExpectMessage(("Could not save preset file. \u2068" + path + "\u2069: it is too large.").c_str(),
                "Save Preset Error");
  EXPECT_EQ(ReadText(path), before);

  CRefusingState refusing;
  const auto record = With([&](CLinks& links) { links.stateSerializer = &refusing; });
  provider.Clear();
  provider.ChooseFile(path);
  SavePresetFile(record, owner);
  ExpectMessage("Could not save preset file.", "Save Preset Error");
  EXPECT_EQ(ReadText(path), before);
  EXPECT_EQ(history->points, 0);
}

// A preset that cannot be read for a reason of the system is named with the
// reason, not called invalid (reading the process's own memory file from its
// start fails with an input/output error).
TEST_F(PresetFiles, AFileThatCannotBeReadIsNamedWithTheReason) {
  ChangeState();
  const std::string state = instance->State();
  provider.ChooseFile("/proc/self/mem");
  LoadPresetFile(connections, owner);
  ExpectMessage("Could not load preset file. \u2068/proc/self/mem\u2069: input/output error.", "Load Preset Error");
  EXPECT_EQ(instance->State(), state);
  EXPECT_EQ(history->points, 1);
}

// A message about a file gives the editor's sentence, the file and the
// system's reason.
TEST(PresetFileMessages, NameTheFileAndTheSystemsReason) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {ENOSPC, "Could not save preset file. \u2068/p/a b.preset\u2069: the disk is full."},
      {EACCES, "Could not save preset file. \u2068/p/a b.preset\u2069: permission denied."},
      {EIO, "Could not save preset file. \u2068/p/a b.preset\u2069: input/output error."},
      {EROFS, "Could not save preset file. \u2068/p/a b.preset\u2069 is read-only."},
      {0, "Could not save preset file."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DescribeFileFailure(kSavePresetErrorText, "/p/a b.preset", c.error), c.text) << c.error;
  EXPECT_EQ(DescribeFileFailure(kSavePresetErrorText, "", EIO), "Could not save preset file.");
}

TEST_F(PresetFiles, AStateReaderThatRefusesIsReportedAndStillTakesAPoint) {
  ASSERT_TRUE(WritePresetFile(instance->internals, Path("mine.preset").c_str()));
  CRefusingState refusing;
  const auto record = With([&](CLinks& links) { links.stateSerializer = &refusing; });
  provider.ChooseFile(Path("mine.preset"));
  LoadPresetFile(record, owner);
  ExpectMessage("Could not load preset file. Invalid preset file.", "Load Preset Error");
  EXPECT_EQ(history->points, 1);
}

// Without a history no point is taken, and nothing else changes.
TEST_F(PresetFiles, WithoutAHistoryNoPointIsTaken) {
  ASSERT_TRUE(WritePresetFile(instance->internals, Path("mine.preset").c_str()));
  const auto record = With([](CLinks& links) { links.history = nullptr; });
  ChangeState();
  provider.ChooseFile(Path("mine.preset"));
  LoadPresetFile(record, owner);
  EXPECT_STREQ(instance->internals.GetProgramName(), "User");
  EXPECT_EQ(history->points, 0);
}

} // namespace
