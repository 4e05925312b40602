/*
 * Checks how the plug-in's default settings (skin file, MIDI controller mappings, automation
 * flags, output refresh rate) survive the trip through an XML file, and what is left when that
 * file is absent, damaged or cannot be written. The fixture builds a settings object over a
 * temporary folder. Its tests put a file in place through Save or by hand, then read it with a
 * second object through LoadFresh and compare single values or the full set of factory defaults.
 * The parameter lists must be set before loading, because the lists and their default ranges
 * follow from them. Later tests cover change events, default numbering for long lists and the
 * one-time set-up in TAudioPluginConfig.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include "core/Collections.h"
#include "core/MessageLog.h"
#include "core/TextEncoding.h"
#include "datamodel/DataModelTestSupport.h"
#include "plugin/DefaultSettings.h"
#include "plugin/PluginConfig.h"
#include "plugin/gui/PluginFolders.h"
#include "support/FailingDisk.h"
#include "support/TempDir.h"
#include "support/UnwrittenFifo.h"

using namespace Orrin::Audio::Plugin;
using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::IConstParamInfo;
using OrrinTest::CEventCounter;

namespace {

using CParamInfos = Orrin::CoreUtilities::TDynamicCollection<CParamInfo, IConstParamInfo>;

// count parameters; parameter i ranges over [-i, i + 1].
CParamInfos MakeParams(int count) {
  CParamInfos params(count);
  // The ranges differ per parameter, so a mapping given another parameter's range is noticed:
  // parameter 2 gets [-2, 3], parameter 3 gets [-3, 4].
  for (int i = 0; i < count; ++i)
    params.GetVector()[i] = CParamInfo("P", -float(i), Orrin::DataModel::Objects::kParamTypeContinuous,
                                       float(i + 1), 0.0f, nullptr, nullptr);
  return params;
}

// Replaces what the file held. Binary mode keeps the bytes as given, which the encoding tests
// need, and the temporary stream closes at the end of the statement, so the text is written out
// before a following Load.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Returns the bytes unchanged. A file that cannot be opened gives an empty string rather than an
// error, so comparing two results says nothing about a file missing both times.
std::string ReadFile(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

class GlobalSettings : public testing::Test {
protected:
  // The input and output counts differ, so a mix-up between the two lists changes a size or a
  // default.
  static constexpr int kInputs = 4;
  static constexpr int kOutputs = 3;

  // The initializers run in the order the members are declared, not as listed here: temp must
  // exist before dataFolder, and both before paths.
  GlobalSettings()
      : dataFolder(temp.File("Analyzer data")), paths(dataFolder.c_str(), temp.Path().c_str()),
        settings(paths, dataFolder.c_str()), inputs(MakeParams(kInputs)), outputs(MakeParams(kOutputs)) {
    settings.SetParamInfos(inputs, outputs);
  }

  std::string SettingsFile() const { return paths.GetGlobalSettingsFile(); }

  // The settings as another process reads them from the file.
  bool LoadFresh(CAudioPluginDefaultSettings& fresh, CMemMessageLog* log = nullptr) {
    // Parameters come first, as a host would set them before loading. The result is Load's own:
    // false can also mean that the file was read but something in it was missing or had to be
    // corrected.
    fresh.SetParamInfos(inputs, outputs);
    return fresh.Load(log);
  }

  // Compares a whole settings object with the defaults for the fixture's parameters. Input i is on
  // channel 0 with controller i, output i on channel 1 with controller i + 1, and nothing is
  // enabled. Input 3, for example, has controller 3 and the range [-3, 4].
  void ExpectFactoryDefaults(const CAudioPluginDefaultSettings& s) {
    EXPECT_STREQ(s.GetSkinFile().GetString(), paths.GetDefaultSkinFile());
    // The caller sizes the list and the getter fills it, here and in the other list getters.
    CMIDICCSettings in(kInputs);
    s.GetInputCCSettings(in);
    for (int i = 0; i < kInputs; ++i) {
      const CMIDICCSetting& setting = in.GetVector()[i];
      EXPECT_EQ(setting.GetChannel(), 0);
      EXPECT_EQ(setting.GetNumber(), i);
      EXPECT_FALSE(setting.IsEnabled());
      EXPECT_EQ(setting.GetMin(), -float(i));
      EXPECT_EQ(setting.GetMax(), float(i + 1));
    }
    CMIDICCSettings out(kOutputs);
    s.GetOutputCCSettings(out);
    for (int i = 0; i < kOutputs; ++i) {
      EXPECT_EQ(out.GetVector()[i].GetChannel(), 1);
      EXPECT_EQ(out.GetVector()[i].GetNumber(), i + 1);
      EXPECT_FALSE(out.GetVector()[i].IsEnabled());
    }
    CAutomationSettings automation(kOutputs);
    s.GetOutputAutomationSettings(automation);
    for (int i = 0; i < kOutputs; ++i)
      EXPECT_FALSE(automation.GetVector()[i].IsEnabled());
    // Compared with the object's own default rather than a fixed number, since
    // SetDefaultOutputRefreshRate can change it.
    EXPECT_EQ(s.GetOutputRefreshRate(), s.GetDefaultOutputRefreshRate());
  }

  // Changes every kind of setting away from the defaults.
  void ChangeEverything() {
    // The path lies below the data folder, so saving it exercises the relative form in the file.
    settings.SetSkinFile((dataFolder + "/Skins/dark.xml").c_str());
    CMIDICCSettings in(kInputs);
    // The current list is read before one entry is changed; the setter takes a whole list, so the
    // other entries must already hold their defaults.
    settings.GetInputCCSettings(in);
    in.GetVector()[2].SetEnabled(true);
    in.GetVector()[2].SetChannel(5);
    in.GetVector()[2].SetCurve(EParamValueCurve::Exp2);
    // Lies inside parameter 2's range [-2, 3], so loading has no reason to move it.
    in.GetVector()[2].SetMin(0.5f);
    settings.SetInputCCSettings(in);
    CMIDICCSettings out(kOutputs);
    settings.GetOutputCCSettings(out);
    out.GetVector()[1].SetEnabled(true);
    // Output 1 has controller 2 by default, so 64 can only come from this change.
    out.GetVector()[1].SetNumber(64);
    settings.SetOutputCCSettings(out);
    CAutomationSettings automation(kOutputs);
    settings.GetOutputAutomationSettings(automation);
    automation.GetVector()[0].SetEnabled(true);
    settings.SetOutputAutomationSettings(automation);
    settings.SetOutputRefreshRate(25.0);
  }

  // Declared first, so it is built before the members that take paths from it and destroyed after
  // them.
  OrrinTest::CTempDir temp;
  std::string dataFolder;
  CAudioPluginDllFilePaths paths;
  CAudioPluginDefaultSettings settings;
  CParamInfos inputs;
  CParamInfos outputs;
};

// Changing the settings first shows that Load puts the defaults back before it looks for a file,
// instead of leaving the old values. A missing file is an information message, not a warning.
TEST_F(GlobalSettings, WithoutAFileTheFactoryDefaultsStay) {
  ChangeEverything();
  CMemMessageLog log;
  EXPECT_FALSE(settings.Load(&log));
  ExpectFactoryDefaults(settings);
  EXPECT_EQ(log.GetMessagesCount(IMessageLog::kInformation), 1);
  EXPECT_EQ(log.GetMessagesCount(IMessageLog::kWarning), 0);
}

TEST_F(GlobalSettings, SaveAndLoadRoundTripWithARelativeSkinPath) {
  ChangeEverything();
  ASSERT_TRUE(settings.Save());
  // The file holds the path without the data folder; loading puts the folder in front again, so
  // the object hands out the full path.
  EXPECT_NE(ReadFile(SettingsFile()).find("<skinFile>Skins/dark.xml</skinFile>"), std::string::npos);

  CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
  // True here because Save wrote each list in full, leaving Load nothing to fill in.
  EXPECT_TRUE(LoadFresh(fresh));
  EXPECT_STREQ(fresh.GetSkinFile().GetString(), (dataFolder + "/Skins/dark.xml").c_str());
  CMIDICCSettings in(kInputs);
  fresh.GetInputCCSettings(in);
  EXPECT_TRUE(in.GetVector()[2].IsEnabled());
  EXPECT_EQ(in.GetVector()[2].GetChannel(), 5);
  EXPECT_EQ(in.GetVector()[2].GetCurve(), EParamValueCurve::Exp2);
  EXPECT_EQ(in.GetVector()[2].GetMin(), 0.5f);
  CMIDICCSettings out(kOutputs);
  fresh.GetOutputCCSettings(out);
  EXPECT_EQ(out.GetVector()[1].GetNumber(), 64);
  CAutomationSettings automation(kOutputs);
  fresh.GetOutputAutomationSettings(automation);
  EXPECT_TRUE(automation.GetVector()[0].IsEnabled());
  EXPECT_FALSE(automation.GetVector()[1].IsEnabled());
  EXPECT_EQ(fresh.GetOutputRefreshRate(), 25.0);
}

// A path outside the data folder cannot be shortened, so it is written whole and comes back as it
// was.
TEST_F(GlobalSettings, SkinPathsElsewhereStayAbsoluteAndBackslashesAreRead) {
  settings.SetSkinFile("/elsewhere/skins/my.xml");
  ASSERT_TRUE(settings.Save());
  EXPECT_NE(ReadFile(SettingsFile()).find("<skinFile>/elsewhere/skins/my.xml</skinFile>"), std::string::npos);
  CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
  LoadFresh(fresh);
  EXPECT_STREQ(fresh.GetSkinFile().GetString(), "/elsewhere/skins/my.xml");

  // The same object loads a second file, so its new skin path must replace the one from the first
  // load. Backslashes become slashes before the data folder is put in front.
  WriteFile(SettingsFile(), "<GlobalSettings><version>3</version><skinFile>Skins\\sub\\blue.xml</skinFile>"
                            "</GlobalSettings>");
  LoadFresh(fresh);
  EXPECT_STREQ(fresh.GetSkinFile().GetString(), (dataFolder + "/Skins/sub/blue.xml").c_str());
}

// The file contains automation and rate elements, but version 1 makes Load pass over them, while
// the skin path is still taken.
TEST_F(GlobalSettings, VersionOneIgnoresAutomationAndRefreshRate) {
  WriteFile(SettingsFile(), "<GlobalSettings><version>1</version><skinFile>Skins/old.xml</skinFile>"
                            "<outputAutomationSettings><itemCount>3</itemCount><item0><version>1</version>"
                            "<enabled>1</enabled></item0></outputAutomationSettings>"
                            "<outputRefreshRate>20</outputRefreshRate></GlobalSettings>");
  CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
  // A value other than the usual 50 shows that the rate falls back to the default set on this
  // object.
  fresh.SetDefaultOutputRefreshRate(40.0);
  LoadFresh(fresh);
  EXPECT_STREQ(fresh.GetSkinFile().GetString(), (dataFolder + "/Skins/old.xml").c_str());
  CAutomationSettings automation(kOutputs);
  fresh.GetOutputAutomationSettings(automation);
  EXPECT_FALSE(automation.GetVector()[0].IsEnabled());
  EXPECT_EQ(fresh.GetOutputRefreshRate(), 40.0);
}

// In version 2 the automation list counts and the rate element does not. The list claims three
// items but holds item1 alone: index 1 is enabled and index 0 keeps its default.
TEST_F(GlobalSettings, VersionTwoReadsAutomationButNotTheRefreshRate) {
  WriteFile(SettingsFile(), "<GlobalSettings><version>2</version>"
                            "<outputAutomationSettings><itemCount>3</itemCount><item1><version>1</version>"
                            "<enabled>1</enabled></item1></outputAutomationSettings>"
                            "<outputRefreshRate>20</outputRefreshRate></GlobalSettings>");
  CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
  LoadFresh(fresh);
  CAutomationSettings automation(kOutputs);
  fresh.GetOutputAutomationSettings(automation);
  EXPECT_FALSE(automation.GetVector()[0].IsEnabled());
  EXPECT_TRUE(automation.GetVector()[1].IsEnabled());
  EXPECT_EQ(fresh.GetOutputRefreshRate(), 50.0);
}

// The file claims nine items for four inputs. Item 1 is taken, items 0 and 3 keep their defaults
// because the file lacks them, and item 7 has no input to belong to.
TEST_F(GlobalSettings, MissingItemsKeepDefaultsAndExtraItemsAreIgnored) {
  WriteFile(SettingsFile(),
            "<GlobalSettings><version>3</version><inputCCSettings><itemCount>9</itemCount>"
            "<item1><channel>2</channel><version>1</version><number>50</number><enabled>1</enabled>"
            "<curve>Linear</curve><min>0</min><max>1</max></item1>"
            "<item7><channel>9</channel><number>9</number></item7></inputCCSettings></GlobalSettings>");
  CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
  // False does not mean that nothing was read: the values of item 1 are in place below.
  EXPECT_FALSE(LoadFresh(fresh));
  CMIDICCSettings in(kInputs);
  fresh.GetInputCCSettings(in);
  EXPECT_EQ(in.GetVector()[0].GetNumber(), 0);
  EXPECT_EQ(in.GetVector()[1].GetNumber(), 50);
  EXPECT_TRUE(in.GetVector()[1].IsEnabled());
  EXPECT_EQ(in.GetVector()[3].GetNumber(), 3);
}

TEST_F(GlobalSettings, ALatin1SkinPathKeepsEverySettingFromSaveToLoad) {
  // A skin path in ISO-8859-1, as a file picker of another encoding gives it.
  ChangeEverything();
  // The single byte E9 is written to the file as the two UTF-8 bytes C3 A9. Without the conversion
  // the file would not be valid UTF-8, which the check on the saved text rules out.
  settings.SetSkinFile("/elsewhere/Caf\xE9/skin.xml");
  ASSERT_TRUE(settings.Save());
  const std::string saved = ReadFile(SettingsFile());
  EXPECT_TRUE(Orrin::Core::IsValidUtf8(saved));
  EXPECT_NE(saved.find("<skinFile>/elsewhere/Caf\xC3\xA9/skin.xml</skinFile>"), std::string::npos);
  // The first round reads what settings saved, the second what the first round saved again. Equal
  // bytes each time show that text already in UTF-8 is not converted once more, which would turn
  // C3 A9 into C3 83 C2 A9.
  for (int round = 0; round < 2; ++round) {
    CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
    EXPECT_TRUE(LoadFresh(fresh));
    EXPECT_STREQ(fresh.GetSkinFile().GetString(), "/elsewhere/Caf\xC3\xA9/skin.xml");
    EXPECT_EQ(fresh.GetOutputRefreshRate(), 25.0);
    CMIDICCSettings in(kInputs);
    fresh.GetInputCCSettings(in);
    EXPECT_TRUE(in.GetVector()[2].IsEnabled());
    ASSERT_TRUE(fresh.Save());
    EXPECT_EQ(ReadFile(SettingsFile()), saved);
  }
}

TEST_F(GlobalSettings, FilesInLatin1AreReadWithTheirOtherSettings) {
  // E9 followed by a full stop is not valid UTF-8, so the bytes themselves contradict the third
  // declaration below.
  const std::string body = "<GlobalSettings><version>3</version><skinFile>Skins/Caf\xE9.xml</skinFile>"
                           "<outputRefreshRate>20</outputRefreshRate></GlobalSettings>";
  // Declared, undeclared, and declared UTF-8 by an earlier version that wrote
  // the bytes it was given.
  for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n", "",
                                  "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"}) {
    SCOPED_TRACE(declaration);
    WriteFile(SettingsFile(), declaration + body);
    CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
    LoadFresh(fresh); // false: the file lacks the MIDI lists
    EXPECT_STREQ(fresh.GetSkinFile().GetString(), (dataFolder + "/Skins/Caf\xC3\xA9.xml").c_str());
    EXPECT_EQ(fresh.GetOutputRefreshRate(), 20.0);
  }
}

// Refusing the file must leave the defaults whole and give a single warning, even though a valid
// version element comes before the nesting.
TEST_F(GlobalSettings, ADeeplyNestedFileIsRefusedWithoutHarm) {
  std::string deep = "<GlobalSettings><version>3</version>";
  // Each element opens inside the one before and none is closed, giving a depth of 50000. A reader
  // that calls itself per level could exhaust the stack on this.
  for (int i = 0; i < 50000; ++i)
    deep += "<\x7F>";
  WriteFile(SettingsFile(), deep);
  CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
  CMemMessageLog log;
  EXPECT_FALSE(LoadFresh(fresh, &log));
  EXPECT_EQ(log.GetMessagesCount(IMessageLog::kWarning), 1);
  ExpectFactoryDefaults(fresh);
}

// A FIFO, a device or a folder at the settings file's place is not read (a
// FIFO without a writer would stop the host while it creates the instance):
// the defaults stay and the log says why.
TEST_F(GlobalSettings, AFileThatIsNotRegularIsNotWaitedOn) {
  // The expected message is one of these two openings, then the path, then the reason in brackets.
  // The first is for something other than a file at the path, the second for a path that cannot be
  // followed.
  const std::string notAFile = "The global settings file is not a file; defaults in use, and the settings are not kept: ";
  const std::string unreachable =
      "The global settings file cannot be reached; defaults in use, and the settings are not kept: ";
  // Each case's make puts the obstacle in place. The FIFO's is empty because the object that owns
  // it has to live until after Load, so the loop creates it instead.
  const struct {
    const char* name;
    std::function<void()> make;
    std::string said;
    std::string why;
  } cases[] = {
      {"fifo", [] {}, notAFile, "it is a pipe, a device or a socket"},
      {"device", [&] { std::filesystem::create_symlink("/dev/zero", SettingsFile()); }, notAFile,
       "it is a pipe, a device or a socket"},
      {"folder", [&] { std::filesystem::create_directory(SettingsFile()); }, notAFile, "it is a folder"},
      {"its folder a file",
       [&] {
         // The folder itself is replaced by an empty file, so the settings path runs through
         // something that is not a folder.
         const std::string folder = SettingsFile().substr(0, SettingsFile().rfind('/'));
         std::filesystem::remove_all(folder);
         WriteFile(folder, "");
       },
       unreachable, "a folder on its path is a file"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case starts from an empty folder. remove_all takes away a file, a folder or a link
    // alike, and does not follow the link to the device.
    const std::string folder = SettingsFile().substr(0, SettingsFile().rfind('/'));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Empty except in the FIFO case, where it stays alive through Load and the check at the end of
    // the loop body.
    std::optional<OrrinTest::CUnwrittenFifo> fifo;
    if (std::string(test.name) == "fifo")
      fifo.emplace(SettingsFile());
    test.make();
    CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
    CMemMessageLog log;
    EXPECT_FALSE(LoadFresh(fresh, &log));
    ExpectFactoryDefaults(fresh);
    // Stops the test if the count is wrong, because the next lines read message 0.
    ASSERT_EQ(log.GetAllMessagesCount(), 1);
    EXPECT_EQ(log.GetMessage(0).type, IMessageLog::kWarning);
    EXPECT_EQ(std::string(log.GetMessage(0).text.GetString()), test.said + SettingsFile() + " (" + test.why + ")");
    if (fifo) {
      EXPECT_FALSE(fifo->ReleasedAReader());
    }
  }
  // The last case leaves a file where the folder was; it is cleared before the fixture removes its
  // temporary folder.
  std::filesystem::remove_all(SettingsFile().substr(0, SettingsFile().rfind('/')));
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The content is a C string and ends at its first zero byte.
struct HostileCase {
  const char* name;
  const char* content;
};

// The fixture already brings testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class HostileGlobalSettings : public GlobalSettings, public testing::WithParamInterface<HostileCase> {};

// Each file must give exactly one warning, however it is broken. An empty file counts as damaged,
// unlike a missing one, which gives information only.
TEST_P(HostileGlobalSettings, LeaveDefaultsInPlaceAndAreReported) {
  WriteFile(SettingsFile(), GetParam().content);
  CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
  CMemMessageLog log;
  EXPECT_FALSE(LoadFresh(fresh, &log));
  EXPECT_EQ(log.GetMessagesCount(IMessageLog::kWarning), 1);
  ExpectFactoryDefaults(fresh);
}

// The cases range from unreadable text to well-formed files with unusable values. WideRange ends
// at the defaults because the limits -1e30 and 1e30 are brought back to parameter 2's own [-2, 3].
// HugeCount claims two billion items and holds none, so the list must keep the size set by the
// parameters.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileGlobalSettings,
    testing::Values(
        HostileCase{"Empty", ""}, HostileCase{"Truncated", "<GlobalSettings><version>3</version><skinFi"},
        HostileCase{"NotXml", "\x01\x02 binary \xff"},
        HostileCase{"NaNRate",
                    "<GlobalSettings><version>3</version><outputRefreshRate>nan</outputRefreshRate>"
                    "</GlobalSettings>"},
        HostileCase{"ZeroRate", "<GlobalSettings><version>3</version><outputRefreshRate>0</outputRefreshRate>"
                                "</GlobalSettings>"},
        HostileCase{"HugeRate",
                    "<GlobalSettings><version>3</version><outputRefreshRate>1e300</outputRefreshRate>"
                    "</GlobalSettings>"},
        HostileCase{"NegativeRate", "<GlobalSettings><version>3</version>"
                                    "<outputRefreshRate>-50</outputRefreshRate></GlobalSettings>"},
        HostileCase{"WideRange",
                    "<GlobalSettings><version>3</version><inputCCSettings><itemCount>4</itemCount>"
                    "<item2><min>-1e30</min><max>1e30</max></item2></inputCCSettings>"
                    "</GlobalSettings>"},
        HostileCase{"HugeCount", "<GlobalSettings><version>3</version><inputCCSettings>"
                                 "<itemCount>2000000000</itemCount></inputCCSettings></GlobalSettings>"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Values outside the limits are moved to the nearest one rather than dropped: channel 40 becomes
// 16, controller 1000 becomes 127, and -50 to 50 shrinks to parameter 3's [-3, 4]. Load still
// returns false.
TEST_F(GlobalSettings, OutOfRangeMappingsAreBroughtIntoRange) {
  WriteFile(SettingsFile(), "<GlobalSettings><version>3</version><inputCCSettings><itemCount>4</itemCount>"
                            "<item3><channel>40</channel><version>1</version><number>1000</number>"
                            "<enabled>1</enabled><curve>Linear</curve><min>-50</min><max>50</max></item3>"
                            "</inputCCSettings></GlobalSettings>");
  CAudioPluginDefaultSettings fresh(paths, dataFolder.c_str());
  EXPECT_FALSE(LoadFresh(fresh));
  CMIDICCSettings in(kInputs);
  fresh.GetInputCCSettings(in);
  const CMIDICCSetting& setting = in.GetVector()[3];
  EXPECT_EQ(setting.GetChannel(), 16);
  EXPECT_EQ(setting.GetNumber(), 127);
  EXPECT_EQ(setting.GetMin(), -3.0f);
  EXPECT_EQ(setting.GetMax(), 4.0f);
}

// With no user folder there is no path to save to. Load warns here, as the settings cannot be
// kept, whereas a file that merely does not exist yet gives information.
TEST_F(GlobalSettings, WithoutASettingsFilePathNothingIsReadOrWritten) {
  const CAudioPluginDllFilePaths noUser(dataFolder.c_str(), "");
  CAudioPluginDefaultSettings orphan(noUser, dataFolder.c_str());
  CMemMessageLog log;
  EXPECT_FALSE(orphan.Load(&log));
  EXPECT_FALSE(orphan.Save());
  EXPECT_EQ(log.GetMessagesCount(IMessageLog::kWarning), 1);
}

// Saving replaces the file as a whole: a disk that fills up part-way or a
// user folder that became read-only keeps the settings saved last, and Save
// says it failed.
TEST_F(GlobalSettings, AFailingDiskKeepsTheSettingsSavedLast) {
  settings.SetOutputRefreshRate(25.0);
  ASSERT_TRUE(settings.Save());
  const std::string saved = ReadFile(SettingsFile());
  // A new value makes the next save differ from the file, so a replaced or partly written file
  // would show.
  settings.SetOutputRefreshRate(40.0);
  {
    // The limit holds for this block alone, since the saves further down have to succeed.
    OrrinTest::CFileSizeLimit limit(64);
    EXPECT_FALSE(settings.Save());
  }
  EXPECT_EQ(saved, ReadFile(SettingsFile()));

  // A folder of its own, so that taking away write permission does not touch the fixture's folder.
  const std::string userFolder = temp.File("user");
  const CAudioPluginDllFilePaths userPaths(dataFolder.c_str(), userFolder.c_str());
  CAudioPluginDefaultSettings user(userPaths, dataFolder.c_str());
  user.SetParamInfos(inputs, outputs);
  std::filesystem::create_directories(userFolder);
  ASSERT_TRUE(user.Save());
  const std::string userSaved = ReadFile(userPaths.GetGlobalSettingsFile());
  user.SetOutputRefreshRate(40.0);
  // The file itself may be written: only the folder refuses.
  chmod(userPaths.GetGlobalSettingsFile(), 0666);
  // Creating or renaming a file needs write permission on its folder, so replacing the file fails
  // here although the file itself is writable.
  OrrinTest::MakeReadOnlyFolder(userFolder);
  // Run without privileges, because root passes over permission bits and the save would succeed.
  const OrrinTest::EUnprivileged result = OrrinTest::RunUnprivileged([&] { return user.Save(); });
  // Restored before the skip and the checks can leave the test, or the temporary folder could not
  // be cleared by an ordinary user.
  std::filesystem::permissions(userFolder, std::filesystem::perms::owner_all);
  if (result == OrrinTest::EUnprivileged::kNotPossible)
    GTEST_SKIP() << "no user without privileges to run as";
  EXPECT_EQ(OrrinTest::EUnprivileged::kFalse, result);
  EXPECT_EQ(userSaved, ReadFile(userPaths.GetGlobalSettingsFile()));
}

// The user's folder is made when the settings are saved: a folder missing, or
// one that a file stood in the way of until it was removed, keeps no later
// save from being made.
TEST_F(GlobalSettings, TheFolderIsMadeWhenTheSettingsAreSaved) {
  const std::string blocker = temp.File("blocked");
  // Two levels below the blocking file, so neither level can be made while that file is there.
  const std::string userFolder = blocker + "/Halvard Audio/orrin";
  const CAudioPluginDllFilePaths userPaths(dataFolder.c_str(), userFolder.c_str());
  CAudioPluginDefaultSettings user(userPaths, dataFolder.c_str());
  user.SetParamInfos(inputs, outputs);
  WriteFile(blocker, "in the way");
  EXPECT_FALSE(user.Save());
  // Read straight after Save, before another call can change errno. ENOTDIR says that a part of
  // the path is not a folder.
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(ReadFile(blocker), "in the way");
  std::filesystem::remove(blocker);
  user.SetOutputRefreshRate(25.0);
  // The same object saves again, so the earlier failure must not be remembered. Save now has to
  // make three levels of folders: the one named blocked and the two below it.
  ASSERT_TRUE(user.Save());
  CAudioPluginDefaultSettings fresh(userPaths, dataFolder.c_str());
  EXPECT_TRUE(LoadFresh(fresh));
  EXPECT_DOUBLE_EQ(fresh.GetOutputRefreshRate(), 25.0);
}

TEST_F(GlobalSettings, EventsFollowTheSetters) {
  // The counters are attached before the first change, since an event raised earlier would not be
  // counted.
  CEventCounter inputCC(settings.GetInputCCSettingsEventProvider());
  CEventCounter automation(settings.GetOutputAutomationSettingsEventProvider());
  CEventCounter rate(settings.GetOutputRefreshRateEventProvider());

  settings.SetSkinFile("/x.xml");
  // None of these three calls changes the rate: 50 is already the value, while 0.5 and infinity
  // are refused. So no event is raised and the rate stays 50.
  settings.SetOutputRefreshRate(50.0);
  settings.SetOutputRefreshRate(0.5);
  settings.SetOutputRefreshRate(std::numeric_limits<double>::infinity());
  EXPECT_EQ(rate.GetCount(), 0);
  EXPECT_EQ(settings.GetOutputRefreshRate(), 50.0);
  settings.SetOutputRefreshRate(30.0);
  EXPECT_EQ(rate.GetCount(), 1);

  // A listener reads the list back on the notifying thread, under the list's lock.
  CMIDICCSettings seen(kInputs);
  // The callback writes to seen, which is declared earlier and therefore outlives this counter.
  // The getter must be callable from inside the notification without deadlock.
  CEventCounter reader(settings.GetInputCCSettingsEventProvider(),
                       [&] { settings.GetInputCCSettings(seen); });
  CMIDICCSettings in(kInputs);
  in.GetVector()[0].SetNumber(99);
  settings.SetInputCCSettings(in);
  EXPECT_EQ(inputCC.GetCount(), 1);
  EXPECT_EQ(seen.GetVector()[0].GetNumber(), 99);
  settings.SetOutputAutomationSettings(CAutomationSettings(kOutputs));
  EXPECT_EQ(automation.GetCount(), 1);
  // Loading accepts a null log. With no file saved it returns false, and the input list's event
  // count stays at 1.
  EXPECT_EQ(settings.Load(nullptr), false);
  EXPECT_EQ(inputCC.GetCount(), 1);
}

// Output i counts from n = i + 1, with channel 1 + n / 128 and controller n % 128. Output 126
// gives controller 127 on channel 1, output 127 gives controller 0 on channel 2, and output 299
// has n = 300, so channel 3 and controller 300 - 256 = 44.
TEST(GlobalSettingsDefaults, OutputMappingsWrapAfterController127) {
  const CAudioPluginDllFilePaths paths("/d", "");
  CAudioPluginDefaultSettings settings(paths, "/d");
  settings.SetParamInfos(MakeParams(129), MakeParams(300));
  CMIDICCSettings out(300);
  settings.GetOutputCCSettings(out);
  const auto& v = out.GetVector();
  EXPECT_EQ(v[0].GetChannel(), 1);
  EXPECT_EQ(v[0].GetNumber(), 1);
  EXPECT_EQ(v[126].GetChannel(), 1);
  EXPECT_EQ(v[126].GetNumber(), 127);
  EXPECT_EQ(v[127].GetChannel(), 2);
  EXPECT_EQ(v[127].GetNumber(), 0);
  EXPECT_EQ(v[299].GetChannel(), 3);
  EXPECT_EQ(v[299].GetNumber(), 44);

  // More than 128 inputs: the output rule from channel 1 controller 0.
  CMIDICCSettings in(129);
  settings.GetInputCCSettings(in);
  // The short list of the fixture has channel 0 for its inputs; here numbering starts at channel
  // 1, so input 128 can move on to channel 2.
  EXPECT_EQ(in.GetVector()[0].GetChannel(), 1);
  EXPECT_EQ(in.GetVector()[0].GetNumber(), 0);
  EXPECT_EQ(in.GetVector()[128].GetChannel(), 2);
  EXPECT_EQ(in.GetVector()[128].GetNumber(), 0);
}

// The list is longer than the parameters: entries 0 and 1 are filled, and entry 2 has no parameter
// and keeps the values given to it beforehand.
TEST(GlobalSettingsDefaults, InitFillsOnlyAsManyEntriesAsThereAreParameters) {
  const CAudioPluginDllFilePaths paths("/d", "");
  CAudioPluginDefaultSettings settings(paths, "/d");
  settings.SetParamInfos(MakeParams(2), MakeParams(2));
  CMIDICCSettings list(3);
  list.GetVector()[2].SetNumber(77);
  list.GetVector()[2].SetEnabled(true);
  settings.InitInputCCSettings(list);
  EXPECT_EQ(list.GetVector()[1].GetNumber(), 1);
  EXPECT_EQ(list.GetVector()[2].GetNumber(), 77);
  EXPECT_TRUE(list.GetVector()[2].IsEnabled());
}

TEST(PluginConfig, OnlyTheFirstInitializeSizesAndLoads) {
  const OrrinTest::CTempDir temp;
  TAudioPluginConfig<CAudioPluginDllFilePaths> config(temp.File("data").c_str(), temp.Path().c_str());
  config.Initialize(MakeParams(3), MakeParams(2));
  // No file exists yet, so the load made by Initialize leaves one information message. It shows
  // that Initialize reads the settings itself.
  EXPECT_EQ(config.GetLoadMessages().GetMessagesCount(IMessageLog::kInformation), 1);
  CMIDICCSettings in(3);
  in.GetVector()[1].SetEnabled(true);
  // Changed between the two calls, so a second load or a reset to defaults would undo it.
  config.GetDefaultSettings().SetInputCCSettings(in);

  config.Initialize(MakeParams(5), MakeParams(5));
  CMIDICCSettings after(5);
  config.GetDefaultSettings().GetInputCCSettings(after);
  EXPECT_TRUE(after.GetVector()[1].IsEnabled());
  // The lists still have three entries, so the getter has nothing for index 3. Had the second call
  // resized them to five, this would be the default controller 3.
  EXPECT_EQ(after.GetVector()[3].GetNumber(), 0);
  EXPECT_STREQ(config.GetDataPath().GetGlobalSettingsFile(), temp.File("global.pref").c_str());
}

// Settings that are not kept are said once per process, where a host keeps
// its plug-ins' diagnostics; a file not there yet is not worth a word.
TEST(PluginConfig, SettingsThatAreNotKeptAreSaidOnce) {
  const OrrinTest::CTempDir temp;
  // A folder at the file's place means the settings cannot be kept, which is the case that has to
  // be reported.
  std::filesystem::create_directory(temp.File("global.pref"));
  TAudioPluginConfig<CAudioPluginDllFilePaths> config(temp.File("data").c_str(), temp.Path().c_str());
  testing::internal::CaptureStderr();
  config.Initialize(MakeParams(3), MakeParams(2));
  // The text captured below must contain the message once, so this second call may add nothing to
  // it.
  config.Initialize(MakeParams(3), MakeParams(2));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "plug-in: The global settings file is not a file; defaults in use, and the settings are not kept: " +
                      temp.File("global.pref") + " (it is a folder)\n");

  // An empty folder of its own: the settings file is merely missing here, so nothing goes to the
  // error stream.
  const OrrinTest::CTempDir fresh;
  TAudioPluginConfig<CAudioPluginDllFilePaths> first(fresh.File("data").c_str(), fresh.Path().c_str());
  testing::internal::CaptureStderr();
  first.Initialize(MakeParams(3), MakeParams(2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
