/*
 * Runs the internals of a small test filter without a host and checks them from outside, through
 * the state text they write, the parameters and settings they expose and the events they raise.
 * The state tests write a preset, restore it into the same or a second instance and compare the
 * two texts, so a lost or reordered key shows up. Others count notifications while outputs are
 * published, or step the pacing counter sample by sample. Instances built on one fixture share its
 * configuration, and this is how a change to the global settings gets from one test object to
 * another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "PluginInternalsTestSupport.h"
#include "core/MemDataObject.h"
#include "core/CoreLibrary.h"
#include "datamodel/DataModelTestSupport.h"
#include "math/Function.h"

using namespace Orrin::Audio::Plugin;
using Orrin::Math::IFunction;
using OrrinTest::CEventCounter;
using OrrinTest::CTestGUI;
using OrrinTest::CTestInstance;
using OrrinTest::CTestPluginFolders;

namespace {

// Compared byte for byte, so key order and spacing matter. Bypass has its own key and is left out
// of paramCount, which shifts the numbering: param0 to param2 hold parameters 1 to 3. The adjacent
// literals join into "<GUI /><model />", the text that later tests search for and replace.
constexpr const char* kFreshState =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><Preset><version>2</version><progName>User</progName>"
    "<bypass>0</bypass><inputParams><paramCount>3</paramCount><param0>1</param0><param1>0</param1>"
    "<param2>-20</param2></inputParams><MIDIInputDefault>1</MIDIInputDefault>"
    "<MIDIOutputDefault>1</MIDIOutputDefault><GUI /><model "
    "/><AutomationOutputDefault>1</AutomationOutputDefault>"
    "</Preset>";

// GoogleTest builds a new fixture for each test, so global settings changed in one test do not
// carry over to the next. The folders belong to the fixture and therefore outlive the instances
// that are local to a test body.
class PluginInternals : public testing::Test {
protected:
  // Moves every part of the state away from its default.
  static void ChangeEverything(CTestInstance& instance) {
    instance.inputs.Param(0).SetValue(1.0f);
    instance.inputs.Param(1).SetValue(0.5f);
    instance.inputs.Param(3).SetValue(-7.25f);
    // The ampersand and angle brackets have to be escaped in the XML and come back unchanged, so
    // the name tests the escaping as well as the key.
    instance.internals.SetProgramName("Mine & <Yours>");
    // An instance on the global settings writes just the flag, as the fresh state shows. With the
    // flag off, its own mappings have to appear in the state too.
    instance.internals.GetUseGlobalMIDIInputSettings().SetValue(false);
    IMIDICCSetting& in = *instance.internals.GetMIDIController().GetMIDIInputSettings().GetAt(2);
    in.SetEnabled(true);
    in.SetChannel(4);
    in.SetCurve(EParamValueCurve::Log2);
    instance.internals.GetUseGlobalMIDIOutputSettings().SetValue(false);
    instance.internals.GetMIDIController().GetMIDIOutputSettings().GetAt(1)->SetNumber(99);
    instance.internals.GetUseGlobalAutomationSettings().SetValue(false);
    instance.internals.GetMIDIController().GetAutomationOutputSettings().GetAt(0)->SetEnabled(true);
  }

  CTestPluginFolders folders;
};

TEST_F(PluginInternals, AFreshInstanceWritesTheFreshState) {
  CTestInstance instance(folders.config);
  EXPECT_EQ(instance.State(), kFreshState);
  EXPECT_STREQ(instance.internals.GetInputParamsInfo().GetAt(0)->GetName(), "Bypass");
  // Four here against a paramCount of 3 in the state, because the bypass parameter at index 0 is
  // counted here.
  EXPECT_EQ(instance.internals.GetInputParamsInfo().GetCount(), 4);
}

TEST_F(PluginInternals, AWrittenStateReadsBackAndWritesIdentically) {
  CTestInstance first(folders.config);
  ChangeEverything(first);
  const std::string state = first.State();
  // Mapping 2 is the one changed, yet the section counts all 4. The automation section likewise
  // counts both of its items.
  EXPECT_NE(state.find("<MIDIInputSettings><settingCount>4</settingCount>"), std::string::npos);
  EXPECT_NE(state.find("<AutomationOutputSettings><settingCount>2</settingCount>"), std::string::npos);

  CTestInstance second(folders.config);
  second.Restore(state);
  // Equal texts alone would not reveal a value that the writer drops, since it would be missing
  // from both. The direct checks after this one read the restored values themselves.
  EXPECT_EQ(second.State(), state);
  EXPECT_STREQ(second.internals.GetProgramName(), "Mine & <Yours>");
  EXPECT_EQ(second.Param(3), -7.25f);
  EXPECT_EQ(second.internals.GetMIDIController().GetMIDIInputSettings().GetAt(2)->GetCurve(),
            EParamValueCurve::Log2);
}

TEST_F(PluginInternals, AbsentKeysGiveDefaults) {
  CTestInstance instance(folders.config);
  // Start from changed values; on an untouched instance the checks would pass even if restoring
  // did nothing.
  ChangeEverything(instance);
  instance.Restore("<Preset />");
  // A missing name gives "Default", which differs from the "User" that a fresh instance writes.
  EXPECT_STREQ(instance.internals.GetProgramName(), "Default");
  EXPECT_EQ(instance.Param(0), 0.0f);
  EXPECT_EQ(instance.Param(1), 1.0f);
  EXPECT_EQ(instance.Param(3), -20.0f);
  EXPECT_TRUE(instance.internals.GetUseGlobalMIDIInputSettings().GetValue());
  EXPECT_TRUE(instance.internals.GetUseGlobalMIDIOutputSettings().GetValue());
  EXPECT_TRUE(instance.internals.GetUseGlobalAutomationSettings().GetValue());
  // Going back to the global settings must also replace the instance's own mappings: mapping 2 was
  // enabled before the restore.
  EXPECT_FALSE(instance.internals.GetMIDIController().GetMIDIInputSettings().GetAt(2)->IsEnabled());
  EXPECT_FALSE(instance.internals.GetMIDIController().GetAutomationOutputSettings().GetAt(0)->IsEnabled());
}

TEST_F(PluginInternals, ParametersMissingFromTheStateTakeTheirDefaults) {
  CTestInstance instance(folders.config);
  ChangeEverything(instance);
  // Key param2 lands in parameter 3, giving -3. Parameter 1 was 0.5 and has no key here, so it
  // returns to 1 and does not keep its old value.
  instance.Restore("<Preset><version>2</version><inputParams><param2>-3</param2></inputParams></Preset>");
  EXPECT_EQ(instance.Param(1), 1.0f);
  EXPECT_EQ(instance.Param(3), -3.0f);
}

TEST_F(PluginInternals, AVersionOneStateKeepsTheGlobalAutomationSettings) {
  CTestInstance instance(folders.config);
  // Set the opposite of the expected result first, so that the restore has to turn the flag back
  // on and clear item 0.
  instance.internals.GetUseGlobalAutomationSettings().SetValue(false);
  instance.internals.GetMIDIController().GetAutomationOutputSettings().GetAt(0)->SetEnabled(true);
  instance.Restore("<Preset><version>1</version><AutomationOutputDefault>0</AutomationOutputDefault>"
                   "<AutomationOutputSettings><settingCount>2</settingCount><setting1><version>1</version>"
                   "<enabled>1</enabled></setting1></AutomationOutputSettings></Preset>");
  // The version 1 text says 0 for the flag and enables item 1, and neither takes effect:
  // automation keys are not taken from a state of that version.
  EXPECT_TRUE(instance.internals.GetUseGlobalAutomationSettings().GetValue());
  EXPECT_FALSE(instance.internals.GetMIDIController().GetAutomationOutputSettings().GetAt(0)->IsEnabled());
  EXPECT_FALSE(instance.internals.GetMIDIController().GetAutomationOutputSettings().GetAt(1)->IsEnabled());
}

TEST_F(PluginInternals, HostileValuesAreLimitedBeforeTheyReachTheParameters) {
  CTestInstance instance(folders.config);
  instance.Restore("<Preset><version>2</version><bypass>7</bypass><inputParams><paramCount>-5</paramCount>"
                   "<param0>nan</param0><param1>1e30</param1><param2>-1e30</param2></inputParams>"
                   "<MIDIInputDefault>0</MIDIInputDefault><MIDIInputSettings><settingCount>1000000000"
                   "</settingCount><setting3><channel>77</channel><number>-1</number><min>-1e9</min>"
                   "<max>nan</max></setting3><setting9><number>5</number></setting9></MIDIInputSettings>"
                   "</Preset>");
  // Out-of-range numbers go to the nearest limit: bypass 7 becomes 1, 1e30 becomes 3 and -1e30
  // becomes -60. The nan has no nearest limit, and parameter 1 ends at its default of 1.
  EXPECT_EQ(instance.Param(0), 1.0f);
  EXPECT_EQ(instance.Param(1), 1.0f);
  EXPECT_EQ(instance.Param(2), 3.0f);
  EXPECT_EQ(instance.Param(3), -60.0f);
  const IMIDICCSettings& settings = instance.internals.GetMIDIController().GetMIDIInputSettings();
  // The count comes from the instance and not from the text, so neither the count of 1000000000
  // nor setting9 adds entries. This is an ASSERT because the checks below index entry 3.
  ASSERT_EQ(settings.GetCount(), 4);
  // Channel 77 is cut to 16, number -1 rises to 0, the minimum of -1e9 rises to -60, and the nan
  // maximum reads as 0.
  EXPECT_EQ(settings.GetAt(3)->GetChannel(), 16);
  EXPECT_EQ(settings.GetAt(3)->GetNumber(), 0);
  EXPECT_EQ(settings.GetAt(3)->GetMin(), -60.0f);
  EXPECT_EQ(settings.GetAt(3)->GetMax(), 0.0f);
}

TEST_F(PluginInternals, TheEditorAndModelRecordsOfAStateAreKeptWithoutAnEditor) {
  CTestInstance first(folders.config);
  std::string state = first.State();
  const std::string gui = "<GUI><version>3</version><skin><path>Skins/a.xml</path><useGlobal>0</useGlobal>"
                          "</skin><entry key=\"window size\">640 480</entry></GUI>";
  const std::string model = "<model><model><state><version>2</version><params><p0>1.5</p0></params></state>"
                            "</model></model>";
  // The 16 characters are "<GUI />" (7) plus "<model />" (9). If the pair were absent, find would
  // return npos and replace would throw, so the test cannot go on with an unchanged state.
  state.replace(state.find("<GUI /><model />"), 16, gui + model);

  CTestInstance second(folders.config);
  second.Restore(state);
  EXPECT_EQ(second.State(), state);

  // Through the undo history as well.
  second.internals.GetHistory().TakeSnapshot();
  // Undo steps back to the point before the current one, so one point is taken before this change
  // and one after it.
  second.inputs.Param(2).SetValue(2.0f);
  second.internals.GetHistory().TakeSnapshot();
  // Shows that the change reached the state; otherwise the comparison after Undo would pass
  // without anything having been undone.
  EXPECT_NE(second.State(), state);
  second.internals.GetHistory().Undo();
  EXPECT_EQ(second.State(), state);

  // A state without them drops them.
  second.Restore(kFreshState);
  EXPECT_EQ(second.State(), kFreshState);
}

TEST_F(PluginInternals, KeptRecordsKeepRepeatedKeysAttributesTextAndComments) {
  Orrin::Core::InitializeCoreLibrary(); // texts keep their white space, as in the plug-in
  CTestInstance first(folders.config);
  std::string state = first.State();
  // Each piece would be lost by a store that keeps one value per key: repeated items, attributes,
  // text around a child element, a comment, and a tab written as a character reference. The two
  // escaped bytes are one UTF-8 letter.
  const std::string gui = "<GUI look=\"dark\"><item>1</item><item>2</item><skin path=\"a.xml\">text <b>bold</b> tail"
                          "</skin><!-- kept --><entry key=\"x y\">3</entry><entry key=\"x y\">4</entry>"
                          "<e>&amp;&lt;&#x09;caf\xC3\xA9</e></GUI>";
  const std::string model = "<model><![CDATA[<raw>]]><m /><m /></model>";
  state.replace(state.find("<GUI /><model />"), 16, gui + model);

  CTestInstance second(folders.config);
  second.Restore(state);
  EXPECT_EQ(second.State(), state);
  second.internals.GetHistory().TakeSnapshot();
  second.inputs.Param(2).SetValue(2.0f);
  second.internals.GetHistory().TakeSnapshot();
  second.internals.GetHistory().Undo();
  EXPECT_EQ(second.State(), state);
}

TEST_F(PluginInternals, AnEditorWritesAndReadsItsOwnRecord) {
  // Declared outside the inner block so that it can still be read after the instance is destroyed.
  int disconnects = 0;
  auto* gui = new CTestGUI(&disconnects);
  {
    CTestInstance instance(folders.config, gui);
    EXPECT_EQ(gui->connections, &instance.internals.GetConnections());
    gui->skin = "dark";
    const std::string state = instance.State();
    EXPECT_NE(state.find("<GUI><skin>dark</skin></GUI>"), std::string::npos);

    // A state with no editor record must reset the editor, not leave it on "dark". The restore
    // after this one then proves that the skin really comes from the text.
    instance.Restore("<Preset><version>2</version></Preset>");
    EXPECT_EQ(gui->skin, "default");
    instance.Restore(state);
    EXPECT_EQ(gui->skin, "dark");

    // Unbinding disconnects the editor and clears the links to the host's parameters while the
    // instance lives on.
    instance.internals.UnbindHostParams();
    EXPECT_EQ(gui->connections, nullptr);
    EXPECT_EQ(instance.internals.GetConnections().GetInputParams(), nullptr);
    EXPECT_EQ(disconnects, 1);
  }
  // Destroying the instance disconnects once more, even after an unbind, so an editor has to cope
  // with being disconnected twice.
  EXPECT_EQ(disconnects, 2);
}

TEST_F(PluginInternals, TheConnectionsRecordLinksTheInstance) {
  CTestInstance instance(folders.config);
  const IPluginGUIConnections& links = instance.internals.GetConnections();
  EXPECT_STREQ(links.GetProductInfo()->GetName(), "Test filter");
  // Pointers are compared here and below, not contents: the record must refer to the instance's
  // own objects, since a copy would miss later changes.
  EXPECT_EQ(links.GetProcessInfo(), &instance.filter->GetProcessInfo());
  EXPECT_EQ(links.GetInputParams(), &instance.inputs);
  EXPECT_EQ(links.GetOutputParams(), &instance.outputs);
  EXPECT_EQ(links.GetOutputCurveFactories()->GetCount(), 2);
  EXPECT_EQ(links.GetOutputStringFactories()->GetCount(), 1);
  EXPECT_EQ(links.GetOutputSurfaceFactories()->GetCount(), 1);
  EXPECT_EQ(links.GetModel(), &instance.internals.GetModel());
  EXPECT_EQ(links.GetStateSerializer(), &instance.internals);
  EXPECT_EQ(links.GetHistoryManager(), &instance.internals.GetHistory());
  EXPECT_EQ(links.GetMIDIController(), &instance.internals.GetMIDIController());
  EXPECT_EQ(links.GetDefaultSettings(), &folders.config.GetDefaultSettings());
  EXPECT_EQ(links.GetUseGlobalMIDIOutputSettings(), &instance.internals.GetUseGlobalMIDIOutputSettings());
  EXPECT_EQ(links.GetDataPaths(), &folders.config.GetDataPath());

  // A product passed in takes precedence over the filter's own "Test filter" name. It is declared
  // before the internals that are given its address, so it is destroyed after them.
  const Orrin::DataModel::Objects::CProductInfo product("Analyzer", "1.91", nullptr, nullptr);
  CAudioPluginInternalsBase named(new OrrinTest::CPluginTestFilter(), nullptr, &product, 50.0,
                                  folders.config);
  EXPECT_STREQ(named.GetProductInfo().GetName(), "Analyzer");
}

TEST_F(PluginInternals, PublishingStoresAndNotifiesOnlyWhatChanged) {
  CTestInstance instance(folders.config);
  CCurveFactories& curves = instance.internals.GetCurveOutputs();
  CEventCounter curve0(curves.GetAt(0)->GetValueChangedEventProvider());
  CEventCounter curve1(curves.GetAt(1)->GetValueChangedEventProvider());
  CEventCounter surface(instance.internals.GetSurfaceOutputs().GetAt(0)->GetValueChangedEventProvider());
  CEventCounter status(instance.internals.GetStringOutputs().GetAt(0)->GetValueChangedEventProvider());

  // Only curve 1 and the surface change, so the first publish must raise one event for each and
  // none for curve 0 or the status text.
  instance.filter->SetCurveLevel(1, -42.0f);
  instance.filter->SetSurfaceLevel(3.0f);
  instance.internals.PublishOutputs();
  EXPECT_EQ(curve0.GetCount(), 0);
  EXPECT_EQ(curve1.GetCount(), 1);
  EXPECT_EQ(surface.GetCount(), 1);
  EXPECT_EQ(status.GetCount(), 0);
  // Publishing clears the dirty mark, which is why later publishes leave the count for curve 1 at
  // 1.
  EXPECT_FALSE(instance.filter->IsCurveDirty(1));
  // CreateValue hands over a new object that the caller must delete, hence the unique_ptr around
  // each call.
  EXPECT_EQ(std::unique_ptr<IFunction>(curves.GetAt(1)->CreateValue())->GetValue(0.0f), -42.0f);
  EXPECT_EQ(std::unique_ptr<IFunction>(curves.GetAt(0)->CreateValue())->GetValue(0.0f), 0.0f);

  instance.filter->SetStatus("busy");
  instance.internals.PublishOutputs();
  // The second publish finds the status unchanged and must stay silent, so the count is still 1.
  instance.internals.PublishOutputs();
  EXPECT_EQ(status.GetCount(), 1);
  EXPECT_EQ(curve1.GetCount(), 1);
  EXPECT_STREQ(std::unique_ptr<char[]>(instance.internals.GetStringOutputs().GetAt(0)->CreateValue()).get(),
               "busy");
}

TEST_F(PluginInternals, TheSampleRateSetsPacingBypassFadeAndFilter) {
  CTestInstance instance(folders.config);
  bool reset = true;
  instance.internals.SetSampleRate(44100.0, reset);
  EXPECT_EQ(instance.filter->setupCalls, 1);
  Orrin::Audio::DSP::IOutputDataSync& sync = instance.internals.GetOutputDataSync();
  // An update is due at once after the rate is set; the counter has to be reset before an interval
  // can be measured.
  EXPECT_TRUE(sync.IsUpdateDue());
  sync.ResetCounter();
  // At 50 updates a second the interval is 44100 / 50 = 882 samples, so 881 fall just short and
  // one more completes it.
  instance.internals.AdvanceOutputSync(881);
  EXPECT_FALSE(sync.IsUpdateDue());
  instance.internals.AdvanceOutputSync(1);
  EXPECT_TRUE(sync.IsUpdateDue());
  // A step of 1/441 moves the gain from 0 to 1 in 441 samples, which is 10 ms at this rate.
  EXPECT_FLOAT_EQ(instance.internals.GetBypassManager().GetStep(), 1.0f / 441.0f);
  EXPECT_EQ(instance.internals.GetBypassManager().GetGain(), 1.0f);
}

TEST_F(PluginInternals, InstancesFollowTheGlobalSettingsWhileTheyUseThem) {
  CTestInstance following(folders.config);
  CTestInstance own(folders.config);
  own.internals.GetUseGlobalMIDIInputSettings().SetValue(false);
  CAudioPluginDefaultSettings& settings = folders.config.GetDefaultSettings();

  CMIDICCSettings in(4);
  // Fill the list from the current settings first, so that writing it back changes mapping 1
  // alone.
  settings.GetInputCCSettings(in);
  in.GetVector()[1].SetEnabled(true);
  settings.SetInputCCSettings(in);
  EXPECT_TRUE(following.internals.GetMIDIController().GetMIDIInputSettings().GetAt(1)->IsEnabled());
  EXPECT_FALSE(own.internals.GetMIDIController().GetMIDIInputSettings().GetAt(1)->IsEnabled());

  // Item 1 of a newly built list is enabled without any call to SetEnabled, and that is what the
  // following instance must pick up.
  CAutomationSettings automation(2);
  settings.SetOutputAutomationSettings(automation);
  EXPECT_TRUE(following.internals.GetMIDIController().GetAutomationOutputSettings().GetAt(1)->IsEnabled());

  bool reset = false;
  following.internals.SetSampleRate(44100.0, reset);
  // Changed after the sample rate is known, so the interval must be worked out again: 44100 / 100
  // = 441 samples.
  settings.SetOutputRefreshRate(100.0);
  EXPECT_EQ(following.internals.GetOutputDataSync().GetRefreshRate(), 100.0);
  auto& sync = following.internals.GetOutputDataSync();
  sync.ResetCounter();
  following.internals.AdvanceOutputSync(441);
  EXPECT_TRUE(sync.IsUpdateDue());
}

TEST_F(PluginInternals, TheFirstInstanceLoadsTheGlobalSettingsFileForAll) {
  // An ofstream does not create missing folders, so the folder must exist before the file is
  // opened.
  std::filesystem::create_directories(folders.userFolder);
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // the first instance is built.
  std::ofstream(folders.config.GetDataPath().GetGlobalSettingsFile())
      << "<GlobalSettings><version>3</version><outputAutomationSettings><itemCount>2</itemCount>"
         "<item1><version>1</version><enabled>1</enabled></item1></outputAutomationSettings>"
         "<outputRefreshRate>20</outputRefreshRate></GlobalSettings>";

  CTestInstance first(folders.config);
  CTestInstance second(folders.config);
  for (CTestInstance* instance : {&first, &second}) {
    EXPECT_EQ(instance->internals.GetOutputDataSync().GetRefreshRate(), 20.0);
    const IAutomationSettings& automation =
        instance->internals.GetMIDIController().GetAutomationOutputSettings();
    // Item 0 has no entry in the file and reads as disabled, although itemCount is 2.
    EXPECT_FALSE(automation.GetAt(0)->IsEnabled());
    EXPECT_TRUE(automation.GetAt(1)->IsEnabled());
  }
}

// The audio thread publishes and reads the MIDI settings while the editor's
// thread reads the outputs, subscribes and rewrites the global settings that
// the instance follows. Clean under ThreadSanitizer.
TEST_F(PluginInternals, TheAudioThreadAndTheEditorThreadShareTheInstance) {
  CTestInstance instance(folders.config);
  CAudioPluginDefaultSettings& settings = folders.config.GetDefaultSettings();
  std::atomic<bool> done{false};
  // The lambda captures the locals by reference, so the thread must be joined before any of them
  // goes out of scope.
  std::thread audio([&] {
    const IMIDICCSettings& mappings = instance.internals.GetMIDIController().GetMIDIInputSettings();
    for (int block = 0; block < 2000; ++block) {
      instance.filter->SetCurveLevel(block % 2, float(block));
      instance.filter->SetStatus(block % 3 ? "on" : "off");
      instance.internals.PublishOutputs();
      // The other thread may be rewriting this mapping, so no exact value can be expected. What
      // must hold at every moment are the limits: channel at most 16, and minimum not above
      // maximum.
      const IMIDICCSetting& mapping = *mappings.GetAt(block % mappings.GetCount());
      EXPECT_LE(mapping.GetChannel(), 16);
      EXPECT_LE(mapping.GetMin(), mapping.GetMax());
    }
    done = true;
  });

  CMIDICCSettings in(4);
  settings.GetInputCCSettings(in);
  for (int round = 0; !done; ++round) {
    {
      // The counter lives for one round, so subscribing and unsubscribing both run against
      // publishes on the audio thread.
      CEventCounter changed(
          instance.internals.GetCurveOutputs().GetAt(round % 2)->GetValueChangedEventProvider());
      const std::unique_ptr<IFunction> curve(
          instance.internals.GetCurveOutputs().GetAt(round % 2)->CreateValue());
      // Published levels run from 0 to 1999 and a curve starts at 0, so a negative value could
      // only come from a damaged read.
      EXPECT_GE(curve->GetValue(0.0f), 0.0f);
      std::unique_ptr<char[]>(instance.internals.GetStringOutputs().GetAt(0)->CreateValue());
    }
    // The remainder of 17 covers channels 0 to 16, which keeps within the limit that the audio
    // thread checks.
    in.GetVector()[round % 4].SetChannel(round % 17);
    in.GetVector()[round % 4].SetEnabled(round % 2 == 0);
    settings.SetInputCCSettings(in);
  }
  audio.join();
}

} // namespace

// A state whose editor record could not be written is not a written state.
TEST_F(PluginInternals, AStateWithoutTheEditorsRecordIsNotReportedWritten) {
  auto* gui = new CTestGUI;
  CTestInstance instance(folders.config, gui);
  Orrin::Serialization::CXmlDataObject data("Preset");
  // The same instance writes successfully first, so the later failure can only come from the
  // editor's refusal. Each attempt gets its own data object, which keeps the first result out of
  // the second.
  EXPECT_TRUE(instance.internals.Serialize(data));
  gui->refuseWrite = true;
  Orrin::Serialization::CXmlDataObject refused("Preset");
  EXPECT_FALSE(instance.internals.Serialize(refused));
}
