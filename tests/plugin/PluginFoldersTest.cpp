/*
 * Checks how the plug-in derives its data folder from the module's path, joins the names of its
 * files below the data and user folders, and creates the user folder. An input that is missing
 * gives an empty string rather than a path relative to the working folder. The tests of folder
 * creation work on temporary directories.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plugin/gui/PluginFolders.h"
#include "support/TempDir.h"

using namespace Orrin::Audio::Plugin;

namespace {

struct DataFolderCase {
  const char* module;
  const char* dataFolder;
};

class DataFolder : public testing::TestWithParam<DataFolderCase> {};

TEST_P(DataFolder, IsTheModulePathWithoutItsLastExtensionAndData) {
  EXPECT_STREQ(GetDataFolderPathOf(GetParam().module).GetString(), GetParam().dataFolder);
}

// Only the last extension goes, so "a.b.so" becomes "a.b data". A dot in a folder name, as in
// "v1.2", is no extension, and an empty path stays empty instead of becoming " data".
INSTANTIATE_TEST_SUITE_P(Modules, DataFolder,
                         testing::Values(DataFolderCase{"/usr/lib/x/Spectrum.so", "/usr/lib/x/Spectrum data"},
                                         DataFolderCase{"/opt/a.b.so", "/opt/a.b data"},
                                         DataFolderCase{"/opt/v1.2/Analyzer", "/opt/v1.2/Analyzer data"},
                                         DataFolderCase{"Analyzer.so", "Analyzer data"},
                                         DataFolderCase{"", ""}));

TEST(PluginFilePaths, UnfilledPathsAreEmpty) {
  // The getters must return "" and not null: EXPECT_STREQ tells the two apart.
  const CAudioPluginFilePathsBase paths;
  for (const char* path : {paths.GetModelFile(), paths.GetSharedModelFile(), paths.GetManualFile(),
                           paths.GetGlobalSettingsFile(), paths.GetDefaultSkinFile(),
                           paths.GetFactoryPresetsFile(), paths.GetLegalFolder()})
    EXPECT_STREQ(path, "");
}

TEST(PluginFilePaths, AreJoinedBelowTheirFolders) {
  // The data folder comes without a closing slash and the user folder with one; both joins must
  // end up with exactly one.
  const CAudioPluginDllFilePaths paths("/F/Analyzer data", "/home/u/.config/Halvard Audio/Analyzer/");
  EXPECT_STREQ(paths.GetModelFile(), "/F/Analyzer data/Model/model.model");
  EXPECT_STREQ(paths.GetSharedModelFile(), "/F/Analyzer data/Model/shared.model");
  EXPECT_STREQ(paths.GetManualFile(), "/F/Analyzer data/manual.pdf");
  EXPECT_STREQ(paths.GetDefaultSkinFile(), "/F/Analyzer data/Skins/default.xml");
  EXPECT_STREQ(paths.GetFactoryPresetsFile(), "/F/Analyzer data/Presets/factory.presets");
  EXPECT_STREQ(paths.GetLegalFolder(), "/F/Analyzer data/Legal");
  EXPECT_STREQ(paths.GetGlobalSettingsFile(), "/home/u/.config/Halvard Audio/Analyzer/global.pref");
}

TEST(PluginFilePaths, WithoutAUserFolderTheSettingsFileIsUnknown) {
  // Joining the name to an empty folder would give a bare "global.pref" in the working folder, so
  // the path stays empty. The data folder's files do not depend on it.
  const CAudioPluginDllFilePaths paths("/F/Analyzer data", "");
  EXPECT_STREQ(paths.GetGlobalSettingsFile(), "");
  EXPECT_STREQ(paths.GetManualFile(), "/F/Analyzer data/manual.pdf");
}

TEST(UserFolder, IsCreatedBelowTheMakersFolder) {
  const OrrinTest::CTempDir temp;
  const Orrin::Core::CCharString folder = MakeUserFolder(temp.Path().c_str(), "Analyzer");
  EXPECT_EQ(std::string(folder.GetString()), temp.File("Halvard Audio/Analyzer"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.GetString()));
  // Again: the folder exists already.
  EXPECT_STREQ(MakeUserFolder(temp.Path().c_str(), "Analyzer").GetString(), folder.GetString());
}

TEST(UserFolder, IsNeverRelativeToTheWorkingFolder) {
  EXPECT_STREQ(MakeUserFolder("", "Analyzer").GetString(), "");
  EXPECT_STREQ(MakeUserFolder(nullptr, "Analyzer").GetString(), "");
  const OrrinTest::CTempDir temp;
  EXPECT_STREQ(MakeUserFolder(temp.Path().c_str(), "").GetString(), "");
}

TEST(UserFolder, OfTheRunningModuleLiesInTheUsersConfigurationFolder) {
  const OrrinTest::CTempDir temp;
  setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
  const std::string folder = GetUserFolderPath().GetString();
  // With position 0, rfind can match only at the start, which makes this a prefix test; the last
  // folder depends on the running module.
  EXPECT_EQ(folder.rfind(temp.File("Halvard Audio/"), 0), 0u) << folder;
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(GetDataFolderPath().GetLength() == 0);
}

} // namespace
