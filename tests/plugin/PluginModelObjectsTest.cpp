// The plug-in's objects in skin models: the defines, the names and
// descriptions of what is published, the ".paused" companions, which
// listeners each proxy notifies, and what a model file of an instance reads.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PluginInternalsTestSupport.h"
#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/SkinModel.h"
#include "core/DynamicObject.h"
#include "core/MessageLog.h"
#include "core/NamedAttributes.h"
#include "core/ThreadTestSupport.h"
#include "plugin/gui/PluginModelObjects.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

namespace {

using Orrin::Audio::Plugin::CGUIConnections;
using Orrin::Audio::Plugin::ExposePluginObjects;
using Orrin::Audio::Plugin::IPluginGUIConnections;
using Orrin::SkinEngine::CSkinModel;
using Orrin::SkinEngine::FindDynamicObject;
namespace Objects = Orrin::DataModel::Objects;

// Used as a listener on value changes, so the count is the number of notifications. It is public
// so that a test can set it back to zero between steps.
class CCountingCommand : public Orrin::Core::ICommand {
public:
  void Execute() override { ++count; }
  int count = 0;
};

// Converts through the parameter's own formatter, so a switch gives "On" where a plain number
// gives "1.00". The formatter hands back a new array, which the unique_ptr frees once the string
// is copied; a null result becomes "".
std::string Text(const Objects::IConstParamInfo& info, float value) {
  char* text = nullptr;
  info.GetValueToText()->ToText(value, text);
  const std::unique_ptr<char[]> held(text);
  return text ? text : "";
}

class PluginModelObjects : public testing::Test {
protected:
  const IPluginGUIConnections& Connections() { return instance.internals.GetConnections(); }
  // All objects, as without an exposure record.
  void ExposeAll() { ExposePluginObjects(Connections(), *model, nullptr, nullptr, nullptr, nullptr, nullptr); }
  // Gives null for a name that is not published, and the tests use that to check for absence.
  Orrin::Runtime::IDynamicObject* Find(const char* name) { return model->GetObjects().Get(name); }
  // The object is dereferenced unchecked, so the name must be published. The result is null for an
  // object that can be read but not written, such as "dsp.output1".
  Objects::ICaptureParam* Param(const char* name) {
    return Orrin::Runtime::QueryInterface<Objects::ICaptureParam>(*Find(name));
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    const auto ids = model->GetObjects().GetIds();
    for (ids->First(); !ids->IsEnd(); ids->Next())
      names.emplace_back(ids->GetCurrent());
    return names;
  }

  // The order of these members is part of the set-up. The instance takes its configuration from
  // the folders, and the model's proxies register with the timer, so the things used are declared
  // before their users and outlive them.
  OrrinTest::CTestPluginFolders folders;
  OrrinTest::CTestInstance instance{folders.config};
  // Time moves when a test calls Fire, so the tests decide exactly when a proxy looks at its
  // source and notifies its listeners.
  OrrinTest::CManualTimerProvider timer;
  Orrin::CoreUtilities::CMemMessageLog log;
  // Destroyed first: its proxies follow the instance's objects and timer.
  std::unique_ptr<CSkinModel> model = std::make_unique<CSkinModel>(&timer, nullptr, &log);
};

TEST_F(PluginModelObjects, Defines) {
  Orrin::Containers::CNamedAttributes defines;
  // An older value is planted first, so the test also shows that the plug-in's name replaces what
  // was there.
  defines.SetValue("PLUGIN_NAME", "earlier");
  Orrin::Audio::Plugin::SetPluginDefines(defines, Connections());
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"PLUGIN_AUDIO_INPUTS_COUNT", "2"},
      {"PLUGIN_AUDIO_OUTPUTS_COUNT", "0"},
      {"PLUGIN_NAME", "Test filter"},
  };
  for (const auto& c : cases) {
    // The pointer is asserted before it is compared as text, because a missing define comes back
    // as null.
    ASSERT_NE(defines.GetValue(c.name), nullptr) << c.name;
    EXPECT_STREQ(defines.GetValue(c.name), c.value) << c.name;
  }

  Orrin::Containers::CNamedAttributes none;
  // A default-made record has no links to read from, and the same three names must then stay
  // unset.
  Orrin::Audio::Plugin::SetPluginDefines(none, CGUIConnections());
  for (const auto& c : cases)
    EXPECT_EQ(none.GetValue(c.name), nullptr) << "a record without descriptions sets nothing: " << c.name;
}

// What a published parameter is: its kind and description.
struct SParamCase {
  // The name under which the object is looked up in the model. It differs from the label, which is
  // the name in the parameter's own description; the ".paused" companions use one string for both.
  const char* name;
  bool writable;
  const char* label;
  // The limits are compared for exact equality, which works because the table holds whole numbers
  // that a float stores exactly.
  float min, max, defaultValue;
  int type;
  float value;        // a value to convert to text
  const char* text;   // its text
};

TEST_F(PluginModelObjects, PublishedParametersAndTheirDescriptions) {
  // The table takes samples from each family of names. The MIDI "min" and "max" fields take over
  // the range of their parameter, and both start at its default: for Level that is -60..0 with -20
  // for either field. A mapping's channel starts at 0, while the last message's channel runs from
  // 1.
  ExposeAll();
  // Input parameters: Bypass, Gain (0..2), Mode (0..3), Level (-60..0 dB);
  // output parameters: Peak, Rms.
  const SParamCase cases[] = {
      {"dsp.input0", true, "Bypass", 0, 1, 0, 0, 1, "On"},
      {"dsp.input3", true, "Level", -60, 0, -20, 2, -6, "-6.00"},
      {"dsp.input0.paused", true, "dsp.input0.paused", 0, 1, 0, 0, 1, "1.00"},
      {"dsp.output1", false, "Rms", -120, 0, -120, 2, -3, "-3.00"},
      {"dsp.output1.paused", true, "dsp.output1.paused", 0, 1, 0, 0, 0, "0.00"},
      {"dsp.output_curve1.paused", true, "dsp.output_curve1.paused", 0, 1, 0, 0, 1, "1.00"},
      {"dsp.output_string0.paused", true, "dsp.output_string0.paused", 0, 1, 0, 0, 1, "1.00"},
      {"dsp.output_surface0.paused", true, "dsp.output_surface0.paused", 0, 1, 0, 0, 1, "1.00"},
      {"midi.last_message.channel", false, "Channel", 1, 16, 1, 1, 1, "1.00"},
      {"midi.last_message.cc", false, "CC", 0, 127, 0, 1, 64, "64.00"},
      {"midi.input0.channel", true, "Bypass Channel", 0, 16, 0, 1, 1, "1"},
      {"midi.input1.cc", true, "Gain CC", 0, 127, 65, 1, 7, "7"},
      {"midi.input3.min", true, "Level min", -60, 0, -20, 2, -12, "-12.00"},
      {"midi.input3.max", true, "Level max", -60, 0, -20, 2, -12, "-12.00"},
      {"midi.input2.enabled", true, "Mode Enabled", 0, 1, 0, 0, 1, "On"},
      {"midi.output0.cc", true, "Peak CC", 0, 127, 65, 1, 100, "100"},
      {"midi.output1.min", true, "Rms min", -120, 0, -120, 2, -3, "-3.00"},
  };
  for (const SParamCase& c : cases) {
    SCOPED_TRACE(c.name);
    Orrin::Runtime::IDynamicObject* object = Find(c.name);
    ASSERT_NE(object, nullptr);
    auto* param = Orrin::Runtime::QueryInterface<Objects::IConstCaptureParam>(*object);
    ASSERT_NE(param, nullptr);
    // Asking for the writable interface is how a model tells the two kinds apart: it is found on
    // inputs, companions and mapping fields, and gives null on outputs and on the last message's
    // values.
    EXPECT_EQ(Orrin::Runtime::QueryInterface<Objects::ICaptureParam>(*object) != nullptr, c.writable);
    const Objects::IConstParamInfo& info = param->GetInfo();
    EXPECT_STREQ(info.GetName(), c.label);
    EXPECT_EQ(info.GetMin(), c.min);
    EXPECT_EQ(info.GetMax(), c.max);
    EXPECT_EQ(info.GetDefault(), c.defaultValue);
    EXPECT_EQ(info.GetType(), c.type);
    EXPECT_EQ(Text(info, c.value), c.text);
    // The description is an object of its own, published beside the parameter, for example
    // "dsp.input0.info".
    EXPECT_NE(Find((std::string(c.name) + ".info").c_str()), nullptr) << "flags 7 publish the description";
  }
}

TEST_F(PluginModelObjects, OtherPublishedObjectsAndTheNamesPastTheCollections) {
  // Many names come in pairs, the last index that exists and the first one past it. With four
  // inputs, "dsp.input3" is present and "dsp.input4" is not; with two curves, the same holds for 1
  // and 2.
  ExposeAll();
  using Orrin::Runtime::QueryInterface;
  const struct {
    const char* name;
    bool present;
  } cases[] = {
      {"dsp.input3", true},          {"dsp.input4", false},          {"dsp.output1", true},
      {"dsp.output2", false},        {"dsp.output_curve1", true},    {"dsp.output_curve2", false},
      {"dsp.output_string0", true},  {"dsp.output_string1", false},  {"dsp.output_surface0", true},
      {"dsp.output_surface1", false}, {"midi.last_message", true},    {"midi.input3.enabled", true},
      {"midi.input4.cc", false},     {"midi.output1.enabled", true}, {"midi.output2.cc", false},
      {"dsp.sample_rate", true},     {"dsp.sample_rate.paused", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Find(c.name) != nullptr, c.present) << c.name;
  // The checks in the loop do not stop the test, so this one does before the object is
  // dereferenced.
  ASSERT_NE(Find("dsp.output_curve1"), nullptr);
  EXPECT_STREQ(QueryInterface<Objects::IConstCaptureCurve>(*Find("dsp.output_curve1"))->GetInfo().GetName(), "Right");
  EXPECT_STREQ(QueryInterface<Objects::IConstCaptureString>(*Find("dsp.output_string0"))->GetValue(), "idle");
  EXPECT_NE(QueryInterface<Objects::IConstCaptureSurface>(*Find("dsp.output_surface0")), nullptr);
  EXPECT_NE(QueryInterface<Orrin::Core::IRefreshTime>(*Find("dsp.output_curve1")), nullptr);
  auto* lastMessage = QueryInterface<Orrin::Core::IRefreshTime>(*Find("midi.last_message"));
  ASSERT_NE(lastMessage, nullptr);
  // CTestInstance builds its internals with 50.0, and 50 is the refresh time expected here.
  EXPECT_EQ(lastMessage->GetRefreshTime(), 50);
}

TEST_F(PluginModelObjects, ASkinThatNamesNothingGetsOnlyTheLastMessage) {
  // The model's own exposure record is passed while still empty. That is different from passing
  // null, which publishes everything as in ExposeAll.
  ExposePluginObjects(Connections(), *model, &model->GetExposure(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Names(), std::vector<std::string>{"midi.last_message"});
  // Proxies that nobody named must not exist at all. Counting timer registrations catches one that
  // was made but not published.
  EXPECT_EQ(timer.GetRegistrations().size(), 1u) << "one proxy: the last message's";
}

TEST_F(PluginModelObjects, WithoutAMIDIControllerThereIsNoMIDIName) {
  CGUIConnections connections;
  connections.Assign(&Connections());
  CGUIConnections::CLinks links;
  // The links start out empty and receive the input parameters alone, so the record has no MIDI
  // controller.
  links.inputParams = Connections().GetInputParams();
  connections.Set(links);
  ExposePluginObjects(connections, *model, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Calling rfind with position 0 tests for a prefix: the result is 0 exactly when the name begins
  // with "midi.". The check after the loop makes sure that something was published, since an empty
  // list would pass the loop.
  for (const std::string& name : Names())
    EXPECT_NE(name.rfind("midi.", 0), 0u) << name;
  EXPECT_NE(Find("dsp.input0"), nullptr);
}

TEST_F(PluginModelObjects, APausedObjectFreezesUntilReleased) {
  ExposeAll();
  auto& level = instance.inputs.Param(3);
  // The proxies are held by reference and stay valid because the model lives until the fixture is
  // destroyed.
  auto& curve = *Orrin::Runtime::QueryInterface<Objects::IConstCaptureCurve>(*Find("dsp.output_curve0"));
  auto& knob = *Param("dsp.input3");
  CCountingCommand knobChanges, curveChanges;
  knob.GetValueChangedEventProvider().AddListener(&knobChanges);
  curve.GetValueChangedEventProvider().AddListener(&curveChanges);

  // The host moves the parameter and the analyser publishes a new curve.
  const auto publishCurve = [this](float level) {
    // Setting the level changes the filter alone. The curve reaches the proxy after
    // PublishOutputs, and its listeners after the next tick of the timer.
    instance.filter->SetCurveLevel(0, level);
    instance.internals.PublishOutputs();
  };
  level.SetValue(-30.0f);
  publishCurve(-10.0f);
  // One tick delivers both changes, so each counter goes from 0 to 1.
  timer.Fire();
  EXPECT_EQ(knobChanges.count, 1);
  EXPECT_EQ(curveChanges.count, 1);
  EXPECT_EQ(curve.GetValue().GetValue(0.5f), -10.0f);

  // Pausing is done by writing 1 to the companion. The parameter and the curve are paused
  // separately, each through its own name.
  Param("dsp.input3.paused")->SetValue(1.0f);
  Param("dsp.output_curve0.paused")->SetValue(1.0f);
  EXPECT_EQ(Param("dsp.input3.paused")->GetValue(), 1.0f);
  level.SetValue(-40.0f);
  publishCurve(-20.0f);
  // Two ticks pass while paused, so a proxy that merely put off its notification by one tick would
  // be caught.
  timer.Fire();
  timer.Fire();
  EXPECT_EQ(knobChanges.count, 1) << "a paused proxy raises nothing";
  EXPECT_EQ(curveChanges.count, 1);
  EXPECT_EQ(curve.GetValue().GetValue(0.5f), -10.0f) << "and keeps the value it had";

  Param("dsp.input3.paused")->SetValue(0.0f);
  Param("dsp.output_curve0.paused")->SetValue(0.0f);
  EXPECT_EQ(Param("dsp.input3.paused")->GetValue(), 0.0f);
  // The sources changed once during the pause and two ticks went by, yet the release brings a
  // single notification: the counters go from 1 to 2, and the values jump to the latest ones, -20
  // for the curve and -40 for the knob.
  timer.Fire();
  EXPECT_EQ(knobChanges.count, 2) << "released, it reports what happened meanwhile, once";
  EXPECT_EQ(curveChanges.count, 2);
  EXPECT_EQ(curve.GetValue().GetValue(0.5f), -20.0f);
  EXPECT_EQ(knob.GetValue(), -40.0f);

  // The counters are locals, while the proxies live on until the fixture goes, so the listeners
  // have to be removed before the test body ends.
  knob.GetValueChangedEventProvider().RemoveListener(&knobChanges);
  curve.GetValueChangedEventProvider().RemoveListener(&curveChanges);
}

// The instance's sample rate, read only: 0 until the host gives one, then
// each new rate, reported on the model's timer.
TEST_F(PluginModelObjects, TheSampleRateFollowsTheInstance) {
  ExposeAll();
  Orrin::Runtime::IDynamicObject* object = Find("dsp.sample_rate");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(Orrin::Runtime::QueryInterface<Objects::ICaptureParam>(*object), nullptr) << "read only";
  auto* rate = Orrin::Runtime::QueryInterface<Objects::IConstCaptureParam>(*object);
  ASSERT_NE(rate, nullptr);
  EXPECT_STREQ(rate->GetInfo().GetName(), "Sample Rate");
  EXPECT_STREQ(rate->GetInfo().GetUnit(), "Hz");
  EXPECT_EQ(rate->GetValue(), 0.0f);
  CCountingCommand changes;
  rate->GetValueChangedEventProvider().AddListener(&changes);
  int expectedChanges = 0;
  // 192000 comes twice in a row to show that an unchanged rate is not reported. The expected count
  // after the six rates runs 1, 2, 3, 3, 4, 5.
  for (double hostRate : {44100.0, 176400.0, 192000.0, 192000.0, 768000.0, 8000.0}) {
    bool resetParams = false;
    // The old rate has to be read before the new one is set, since the expected count depends on
    // whether the two differ.
    const float before = rate->GetValue();
    instance.internals.SetSampleRate(hostRate, resetParams);
    timer.Fire();
    // The comparison adds 1 or 0. It is exact because these whole numbers are far below 2^24, up
    // to which a float holds every integer.
    expectedChanges += before != static_cast<float>(hostRate);
    EXPECT_EQ(rate->GetValue(), static_cast<float>(hostRate));
    EXPECT_EQ(changes.count, expectedChanges) << hostRate << " Hz";
  }
  rate->GetValueChangedEventProvider().RemoveListener(&changes);
}

// A skin that names only the companion gets a proxy that is not published
// but lives, ticking, as long as the model: pausing it works, and the model
// deletes it once (AddressSanitizer checks both).
TEST_F(PluginModelObjects, ACompanionAloneKeepsItsProxyAlive) {
  // The name of the companion is exposed but not that of the curve, so the curve's proxy has a
  // purpose without having a published name.
  model->GetExposure().AddExposedName("dsp.output_curve0.paused");
  ExposePluginObjects(Connections(), *model, &model->GetExposure(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Find("dsp.output_curve0"), nullptr);
  ASSERT_NE(Find("dsp.output_curve0.paused"), nullptr);
  EXPECT_EQ(timer.GetRegistrations().size(), 2u) << "the curve's proxy and the last message's";
  // The companion has to act on a proxy that cannot be found by name. The steps below publish a
  // new curve, tick once while paused and once after the release, so both states of that proxy are
  // run.
  Param("dsp.output_curve0.paused")->SetValue(1.0f);
  EXPECT_EQ(Param("dsp.output_curve0.paused")->GetValue(), 1.0f);
  instance.filter->SetCurveLevel(0, -5.0f);
  instance.internals.PublishOutputs();
  timer.Fire();
  Param("dsp.output_curve0.paused")->SetValue(0.0f);
  timer.Fire();
  model.reset();
  // Deleting the model must also end the registrations of the unpublished proxy, or the timer
  // would go on calling a deleted object.
  EXPECT_TRUE(timer.GetRegistrations().empty());
}

// Which of the four listeners hears a change of each kind of object.
TEST_F(PluginModelObjects, ListenersOfEachKindOfObject) {
  // The instance's inputs with a button in place of "Mode".
  Orrin::CoreUtilities::TCollection<Objects::CParamInfo, Objects::IConstParamInfo> infos(4);
  for (int i = 0; i < 4; ++i)
    infos.Reset(i, std::make_unique<Objects::CParamInfo>(Connections().GetInputParams()->GetAt(i)->GetInfo()));
  // The trigger replaces the copy of "Mode" at index 2, so the button sits among ordinary
  // parameters and the other indexes keep their meaning.
  infos.Reset(2, std::make_unique<Objects::CParamInfo>("Reset", 0.0f, Objects::kParamTypeTrigger, 1.0f, 0.0f, "", ""));
  // These host parameters are local to the test while the model belongs to the fixture. The model
  // is therefore reset in the test body, before they are destroyed.
  OrrinTest::CHostInputParams inputs(infos);
  CGUIConnections connections;
  connections.Assign(&Connections());
  CGUIConnections::CLinks links;
  // The outputs and the MIDI controller stay those of the instance; the inputs alone are exchanged
  // for the list with the button.
  links.inputParams = &inputs;
  links.outputParams = Connections().GetOutputParams();
  links.midiController = Connections().GetMIDIController();
  connections.Set(links);
  // The table's four columns follow this order. "change" hears every input and mapping edit,
  // "value" the same without the button, and the last two hear the edits of MIDI input and output
  // mappings. A change of an output parameter reaches none of them.
  CCountingCommand change, value, midiIn, midiOut;
  ExposePluginObjects(connections, *model, nullptr, &change, &value, &midiIn, &midiOut);

  auto& midi = *Connections().GetMIDIController();
  const struct {
    const char* what;
    std::function<void()> act;
    int change, value, midiIn, midiOut;
  } cases[] = {
      {"a parameter", [&] { inputs.Param(1).SetValue(1.5f); }, 1, 1, 0, 0},
      {"a button", [&] { inputs.Param(2).SetValue(1.0f); }, 1, 0, 0, 0},
      // Every field but "enabled" follows any change of its mapping, and
      // "enabled" its own: a new controller number is heard through four
      // fields, a new enabled state through all five.
      {"a MIDI input mapping", [&] { midi.GetMIDIInputSettings().GetAt(1)->SetNumber(12); }, 4, 4, 4, 0},
      {"a MIDI output mapping", [&] { midi.GetMIDIOutputSettings().GetAt(0)->SetEnabled(true); }, 5, 5, 0, 5},
      {"an output parameter", [&] { instance.outputs.Param(0).SetValue(-3.0f); }, 0, 0, 0, 0},
      {"a write through the published parameter", [&] { Param("dsp.input1")->SetValue(0.5f); }, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The counters start from zero for every case, so the table gives the notifications of one
    // action and not a running total.
    change.count = value.count = midiIn.count = midiOut.count = 0;
    c.act();
    // The listeners are told on the timer's tick, so the counts are read after it. A write through
    // the published parameter is reported once, the same as a change made by the host.
    timer.Fire();
    EXPECT_EQ(change.count, c.change);
    EXPECT_EQ(value.count, c.value);
    EXPECT_EQ(midiIn.count, c.midiIn);
    EXPECT_EQ(midiOut.count, c.midiOut);
  }
  model.reset();
  change.count = 0;
  // The parameter is still alive and changes once more after the model has gone. A listener left
  // behind would raise the count on this change or on the tick after it.
  inputs.Param(1).SetValue(0.25f);
  timer.Fire();
  EXPECT_EQ(change.count, 0) << "the listeners go with the model";
}

// A MIDI field proxy edits the mapping itself and follows edits made
// elsewhere.
TEST_F(PluginModelObjects, MIDIFieldsEditTheMapping) {
  ExposeAll();
  auto& setting = *Connections().GetMIDIController()->GetMIDIInputSettings().GetAt(3);
  // Writes through a field reach the mapping at once, so the mapping is checked without firing the
  // timer. The other direction, further down, needs a tick before the field shows the new value.
  Param("midi.input3.cc")->SetValue(21.0f);
  Param("midi.input3.channel")->SetValue(2.0f);
  Param("midi.input3.max")->SetValue(-6.0f);
  Param("midi.input3.enabled")->SetValue(1.0f);
  EXPECT_EQ(setting.GetNumber(), 21);
  EXPECT_EQ(setting.GetChannel(), 2);
  EXPECT_EQ(setting.GetMax(), -6.0f);
  EXPECT_TRUE(setting.IsEnabled());
  setting.SetMin(-50.0f);
  timer.Fire();
  EXPECT_EQ(Param("midi.input3.min")->GetValue(), -50.0f);
}

// More mappings than parameters (a record whose lists disagree): only the
// mappings that have a parameter are published.
TEST_F(PluginModelObjects, MappingsBeyondTheParametersAreLeftOut) {
  Orrin::CoreUtilities::TCollection<Objects::CParamInfo, Objects::IConstParamInfo> infos(2);
  infos.Reset(0, std::make_unique<Objects::CParamInfo>("A", 0.0f, 2, 1.0f, 0.0f, "", ""));
  infos.Reset(1, std::make_unique<Objects::CParamInfo>("B", 0.0f, 2, 1.0f, 0.0f, "", ""));
  OrrinTest::CHostInputParams inputs(infos);
  // This record is not assigned from the instance's, so it holds the two links set below and has
  // no output parameters.
  CGUIConnections connections;
  CGUIConnections::CLinks links;
  links.inputParams = &inputs;
  links.midiController = Connections().GetMIDIController(); // four input mappings
  connections.Set(links);
  ExposePluginObjects(connections, *model, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Two parameters meet four mappings: indexes 0 and 1 have a partner and are published, while 2
  // and 3 are left out.
  EXPECT_NE(Find("midi.input1.cc"), nullptr);
  EXPECT_EQ(Find("midi.input2.cc"), nullptr);
  EXPECT_EQ(Find("midi.input3.cc"), nullptr);
  EXPECT_EQ(Find("midi.output0.cc"), nullptr) << "no output parameters, no output mappings";
  model.reset(); // before the parameters its proxies follow
}

TEST_F(PluginModelObjects, AModelFileNamesThePluginObjectsAndTheDefines) {
  OrrinTest::CTempDir temp;
  const std::string path = temp.File("model.model");
  OrrinTest::WriteFile(path, R"(<MODEL id="m">
  <PARAM id="level" min="-60" max="0" default="0" persistent="true"/>
  <PARAM_LINK from="dsp.input3" to="level"/>
  <STRING id="name" default="$PLUGIN_NAME$ with $PLUGIN_AUDIO_INPUTS_COUNT$ inputs"/>
</MODEL>)");
  CCountingCommand change;
  // The listener is passed on to the proxies that loading creates. The result is asserted because
  // the lines below dereference objects that exist only after a successful load.
  ASSERT_TRUE(Orrin::Audio::Plugin::LoadPluginModelFile(path.c_str(), Connections(), &change, nullptr, nullptr, &log,
                                                        *model));
  EXPECT_EQ(log.GetMessagesCount(Orrin::Core::IMessageLog::kError), 0);
  // The file mentions "dsp.input3" as the source of a link, and that mention is enough to have it
  // published.
  EXPECT_NE(Find("dsp.input3"), nullptr);
  EXPECT_EQ(Find("dsp.input2"), nullptr) << "only what the file names";
  // The defines are filled in before the string gets its default, so "$PLUGIN_NAME$" turns into
  // "Test filter" and the count of audio inputs into 2.
  EXPECT_STREQ(Orrin::Runtime::QueryInterface<Objects::IConstCaptureString>(*Find("name"))->GetValue(),
               "Test filter with 2 inputs");
  // The value travels from the host parameter to the proxy on the tick, and from there over the
  // link to "level". The listener counts 1, for the plug-in's parameter; the model's own "level"
  // adds nothing.
  instance.inputs.Param(3).SetValue(-12.0f);
  timer.Fire();
  EXPECT_EQ(Param("level")->GetValue(), -12.0f);
  EXPECT_EQ(change.count, 1);
}

TEST_F(PluginModelObjects, AModelFileThatDoesNotReadFails) {
  OrrinTest::CTempDir temp;
  const std::string path = temp.File("model.model");
  // The text breaks off in the middle of an attribute, so it cannot be parsed as XML.
  OrrinTest::WriteFile(path, "<MODEL><PARAM id=");
  EXPECT_FALSE(Orrin::Audio::Plugin::LoadPluginModelFile(path.c_str(), Connections(), nullptr, nullptr, nullptr, &log,
                                                         *model));
  // The caller learns of the failure twice, from the false result and from an error in the log it
  // passed in.
  EXPECT_GT(log.GetMessagesCount(Orrin::Core::IMessageLog::kError), 0);
  EXPECT_TRUE(Names().empty()) << "nothing is published when the pre-pass fails";
}

} // namespace
