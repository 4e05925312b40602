/*
 * Creates plug-in instances over a temporary data folder and checks which presets they offer and
 * what loading one does to parameters, program name, MIDI settings and saved state. A bank is the
 * file Presets/factory.presets in that folder; where there is none, or it cannot be read, the list
 * comes from the test filter itself. The bank has to be in place before the instance is
 * constructed, so each test prepares the folder first. After that the tests go through
 * GetPresets(), call Load() on an entry and read the result back from the same instance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PluginInternalsTestSupport.h"
#include "plugin/Presets.h"
#include "support/UnwrittenFifo.h"

using namespace Orrin::Audio::Plugin;
using OrrinTest::CTestInstance;
using OrrinTest::CTestPluginFolders;

namespace {

// Puts a semicolon after every name, so an entry with an empty name still counts: "Only;;" is two
// entries, the second one nameless.
std::string Names(const IPresets& presets) {
  std::string names;
  for (int i = 0; i < presets.GetCount(); ++i)
    names += std::string(presets.GetAt(i)->GetName()) + ";";
  return names;
}

TEST(FactoryPresets, ComeFromTheBankWhenThereIsOne) {
  CTestPluginFolders folders;
  OrrinTest::InstallTestBank(folders);
  CTestInstance instance(folders.config);
  const IPresets& presets = instance.internals.GetPresets();
  EXPECT_EQ(Names(presets), "Quiet;Wide;Out Of Range;");
  // Compares addresses: the connections hand out the same list, not a copy of it.
  EXPECT_EQ(instance.internals.GetConnections().GetPresets(), &presets);

  presets.GetAt(1)->Load();
  EXPECT_STREQ(instance.internals.GetProgramName(), "Wide");
  EXPECT_EQ(instance.Param(0), 1.0f);
  EXPECT_EQ(instance.Param(1), 2.0f);
  EXPECT_EQ(instance.Param(2), 3.0f);
  EXPECT_EQ(instance.Param(3), 0.0f);
  // "Wide" brings its own MIDI mapping, controller 7 on parameter 1, so loading it must also
  // switch off the use of the global mappings.
  EXPECT_FALSE(instance.internals.GetUseGlobalMIDIInputSettings().GetValue());
  const IMIDICCSetting& mapping = *instance.internals.GetMIDIController().GetMIDIInputSettings().GetAt(1);
  EXPECT_TRUE(mapping.IsEnabled());
  EXPECT_EQ(mapping.GetNumber(), 7);

  // Loaded on top of "Wide", so the name, the values and the global MIDI flag must all be
  // replaced; the flag goes back to true.
  presets.GetAt(0)->Load();
  EXPECT_STREQ(instance.internals.GetProgramName(), "Quiet");
  EXPECT_EQ(instance.Param(0), 0.0f);
  EXPECT_EQ(instance.Param(1), 0.25f);
  EXPECT_EQ(instance.Param(3), -40.0f);
  EXPECT_TRUE(instance.internals.GetUseGlobalMIDIInputSettings().GetValue());
}

TEST(FactoryPresets, BankValuesAreLimitedToTheParametersRanges) {
  CTestPluginFolders folders;
  OrrinTest::InstallTestBank(folders);
  CTestInstance instance(folders.config);
  // Moved off 0 first, so that the 0 expected below can only come from the load.
  instance.inputs.Param(0).SetValue(1.0f);
  instance.internals.GetPresets().GetAt(2)->Load();
  EXPECT_EQ(instance.Param(0), 0.0f);
  EXPECT_EQ(instance.Param(1), 2.0f);
  EXPECT_EQ(instance.Param(2), 0.0f);
  EXPECT_EQ(instance.Param(3), -20.0f);
}

TEST(FactoryPresets, TheBanksEditorRecordIsKeptForTheState) {
  CTestPluginFolders folders;
  OrrinTest::InstallTestBank(folders);
  CTestInstance instance(folders.config);
  instance.internals.GetPresets().GetAt(0)->Load();
  EXPECT_NE(instance.State().find("<GUI><version>1</version><skinFile>Skins/quiet.xml</skinFile></GUI>"),
            std::string::npos);
  // "Wide" leaves an empty GUI element, which shows that the record of "Quiet" does not linger in
  // the state after another preset is loaded.
  instance.internals.GetPresets().GetAt(1)->Load();
  EXPECT_NE(instance.State().find("<GUI />"), std::string::npos);
}

TEST(FactoryPresets, WithoutABankTheFiltersPresetsAreOffered) {
  CTestPluginFolders folders;
  CTestInstance instance(folders.config);
  const IPresets& presets = instance.internals.GetPresets();
  EXPECT_EQ(Names(presets), "Loud;Random Level;");

  instance.inputs.Param(0).SetValue(1.0f);
  presets.GetAt(0)->Load();
  EXPECT_EQ(instance.Param(0), 0.0f);
  EXPECT_EQ(instance.Param(1), 2.0f);
  EXPECT_EQ(instance.Param(2), 3.0f);
  EXPECT_EQ(instance.Param(3), -6.0f);
  EXPECT_STREQ(instance.internals.GetProgramName(), "Loud");
}

// Parameter 1 keeps the 1.5 set beforehand, while parameter 0 goes from 1 to 0. Parameter 3 is the
// random one, so it is checked against its range, -60 to 0, instead of a fixed value.
TEST(FactoryPresets, ARandomPresetChangesOnlyTheMaskedParametersWithinTheirRange) {
  CTestPluginFolders folders;
  CTestInstance instance(folders.config);
  instance.inputs.Param(0).SetValue(1.0f);
  instance.inputs.Param(1).SetValue(1.5f);
  const IPreset& random = *instance.internals.GetPresets().GetAt(1);

  random.Load();
  const float first = instance.Param(3);
  EXPECT_EQ(instance.Param(0), 0.0f);
  EXPECT_EQ(instance.Param(1), 1.5f);
  EXPECT_EQ(instance.Param(2), 0.0f);
  EXPECT_GE(first, -60.0f);
  EXPECT_LE(first, 0.0f);
  EXPECT_STREQ(instance.internals.GetProgramName(), "Random Level");

  // The value after the third load is compared with the one after the first, which catches a
  // preset that repeats one fixed value.
  random.Load();
  random.Load();
  EXPECT_NE(instance.Param(3), first);
}

// The file is well formed, so it still counts as a bank: the result is an empty list, neither two
// billion entries nor the filter's own two presets.
TEST(FactoryPresets, AHostileCountGivesNoPresets) {
  CTestPluginFolders folders;
  std::filesystem::create_directories(folders.dataFolder + "/Presets");
  std::ofstream(folders.dataFolder + "/Presets/factory.presets")
      << "<Presets><PresetCount>2000000000</PresetCount></Presets>";
  CTestInstance instance(folders.config);
  EXPECT_EQ(instance.internals.GetPresets().GetCount(), 0);
}

TEST(FactoryPresets, ADeeplyNestedBankIsIgnoredWithoutACrash) {
  CTestPluginFolders folders;
  std::filesystem::create_directories(folders.dataFolder + "/Presets");
  // The count of 1 comes before the nesting, so a reader that kept what it had parsed so far would
  // offer one bank preset. The loop then opens 50000 elements of three bytes each and closes none.
  std::string deep = "<Presets><PresetCount>1</PresetCount><Preset0>";
  for (int i = 0; i < 50000; ++i)
    deep += "<\x7F>";
  std::ofstream(folders.dataFolder + "/Presets/factory.presets") << deep;
  CTestInstance instance(folders.config);
  const IPresets& presets = instance.internals.GetPresets();
  EXPECT_GT(presets.GetCount(), 0); // the analyser's own presets
  EXPECT_EQ(Names(presets).find('\x7F'), std::string::npos);
}

// A FIFO in the bank's place is not waited on while the instance is created:
// the analyser's own presets are offered.
TEST(FactoryPresets, ABankThatIsAFifoIsNotWaitedOn) {
  CTestPluginFolders folders;
  std::filesystem::create_directories(folders.dataFolder + "/Presets");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here, so a plain open would hang the constructor below.
  const OrrinTest::CUnwrittenFifo fifo(folders.dataFolder + "/Presets/factory.presets");
  CTestInstance instance(folders.config);
  EXPECT_FALSE(fifo.ReleasedAReader());
  const IPresets& presets = instance.internals.GetPresets();
  EXPECT_GT(presets.GetCount(), 0);
  EXPECT_EQ(Names(presets).find("Quiet"), std::string::npos);
}

// The count promises two entries but only Preset0 is there. The second keeps its place in the list
// with an empty name, and loading it leaves the program name at "User" instead of blanking it.
TEST(FactoryPresets, EntriesMissingFromTheBankHaveNoNameAndLoadNothing) {
  CTestPluginFolders folders;
  std::filesystem::create_directories(folders.dataFolder + "/Presets");
  std::ofstream(folders.dataFolder + "/Presets/factory.presets")
      << "<Presets><PresetCount>2</PresetCount><Preset0><progName>Only</progName></Preset0></Presets>";
  CTestInstance instance(folders.config);
  const IPresets& presets = instance.internals.GetPresets();
  EXPECT_EQ(Names(presets), "Only;;");
  presets.GetAt(1)->Load();
  EXPECT_STREQ(instance.internals.GetProgramName(), "User");
}

} // namespace
