// The plug-in's models in an instance: the instance's model file and the
// shared model file read from the data folder on the worker thread, the
// shared model read once for all instances, and the instance model's state in
// the plug-in state.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "PluginInternalsTestSupport.h"
#include "SkinEngine/SkinModel.h"
#include "core/DynamicObject.h"
#include "core/MemDataObject.h"
#include "plugin/AudioPluginModel.h"
#include "support/SkinParsing.h"

namespace {

using Orrin::Runtime::QueryInterface;
using Orrin::SkinEngine::ISkinModel;
namespace Objects = Orrin::DataModel::Objects;

constexpr char kSharedModel[] = R"(<MODEL id="S">
  <PARAM id="P" min="0" max="10" default="4" exposed="true"/>
</MODEL>)";

// "level" follows input parameter 3 ("Level") and is saved with the state;
// "copy" follows the shared model's "P".
constexpr char kInstanceModel[] = R"(<MODEL>
  <PARAM id="level" min="-60" max="0" default="-20" persistent="true"/>
  <PARAM id="zoom" min="1" max="8" default="1" persistent="true"/>
  <PARAM_LINK from="dsp.input3" to="level"/>
  <PARAM id="copy" min="0" max="10" default="0"/>
  <PARAM_LINK from="S.P" to="copy"/>
</MODEL>)";

class AudioPluginModel : public testing::Test {
protected:
  void WriteModels(const std::string& instanceModel, const std::string& sharedModel) {
    std::filesystem::create_directories(folders.dataFolder + "/Model");
    if (!instanceModel.empty())
      OrrinTest::WriteFile(folders.dataFolder + "/Model/model.model", instanceModel);
    if (!sharedModel.empty())
      OrrinTest::WriteFile(folders.dataFolder + "/Model/shared.model", sharedModel);
  }
  std::unique_ptr<OrrinTest::CTestInstance> NewInstance() {
    return std::make_unique<OrrinTest::CTestInstance>(folders.config);
  }

  OrrinTest::CTestPluginFolders folders;
};

// Runs work on the thread of the model's objects and waits for it.
void OnModelThread(ISkinModel& model, const std::function<void()>& work) {
  struct CWork : Orrin::Core::ICommand {
    explicit CWork(const std::function<void()>& f) : function(f) {}
    void Execute() override { function(); }
    const std::function<void()>& function;
  } command(work);
  ASSERT_TRUE(model.GetThreadInvoker()->Invoke(&command, false));
}

float Value(ISkinModel& model, const char* id) {
  float value = 0.0f;
  OnModelThread(model, [&] {
    auto* object = model.GetObjects().Get(id);
    value = object ? QueryInterface<Objects::IConstCaptureParam>(*object)->GetValue() : -1000.0f;
  });
  return value;
}

void SetValue(ISkinModel& model, const char* id, float value) {
  OnModelThread(model, [&] { QueryInterface<Objects::ICaptureParam>(*model.GetObjects().Get(id))->SetValue(value); });
}

TEST_F(AudioPluginModel, AnInstanceLoadsItsModelAndTheSharedModel) {
  WriteModels(kInstanceModel, kSharedModel);
  auto instance = NewInstance();
  auto& model = instance->internals.GetModel();
  ASSERT_NE(model.GetModel(), nullptr);
  ASSERT_NE(model.GetSharedModel(), nullptr);
  EXPECT_EQ(instance->internals.GetConnections().GetModel(), &model);
  EXPECT_STREQ(model.GetSharedModel()->GetName(), "S");
  EXPECT_EQ(std::string(model.GetModelFileName()), folders.dataFolder + "/Model/model.model");
  EXPECT_EQ(Value(*model.GetModel(), "level"), -20.0f);
  EXPECT_EQ(Value(*model.GetModel(), "copy"), 4.0f) << "linked to the shared model's P";
  EXPECT_NE(model.GetModel()->GetObjects().Get("dsp.input3"), nullptr);
}

// The instance relays the changes of its models' persistent objects.
TEST_F(AudioPluginModel, ChangesOfPersistentObjectsAreRelayed) {
  WriteModels(kInstanceModel, kSharedModel);
  auto instance = NewInstance();
  auto& model = instance->internals.GetModel();
  struct CCount : Orrin::Core::ICommand {
    void Execute() override { ++count; }
    std::atomic<int> count{0};
  } changes;
  model.GetModelEventsA().AddListener(&changes);
  SetValue(*model.GetModel(), "zoom", 2.0f);
  EXPECT_EQ(changes.count.load(), 1);
  SetValue(*model.GetModel(), "copy", 3.0f);
  EXPECT_EQ(changes.count.load(), 1) << "not a persistent object";
  model.GetModelEventsA().RemoveListener(&changes);
}

TEST_F(AudioPluginModel, InstancesShareOneSharedModelUntilTheLastGoes) {
  WriteModels(kInstanceModel, kSharedModel);
  auto first = NewInstance();
  auto second = NewInstance();
  ISkinModel* shared = first->internals.GetModel().GetSharedModel();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(second->internals.GetModel().GetSharedModel(), shared);
  EXPECT_NE(first->internals.GetModel().GetModel(), second->internals.GetModel().GetModel());

  // A change of the shared object reaches both instance models.
  SetValue(*shared, "P", 9.0f);
  EXPECT_EQ(Value(*first->internals.GetModel().GetModel(), "copy"), 9.0f);
  EXPECT_EQ(Value(*second->internals.GetModel().GetModel(), "copy"), 9.0f);

  first.reset();
  EXPECT_EQ(Value(*shared, "P"), 9.0f) << "still held by the second instance";
  second.reset();
  auto third = NewInstance();
  ASSERT_NE(third->internals.GetModel().GetSharedModel(), nullptr);
  EXPECT_EQ(Value(*third->internals.GetModel().GetSharedModel(), "P"), 4.0f) << "read again";
}

// A file that is not there leaves its model out; one that is there but does
// not load leaves it out too, and says why: the instance lacks a part.
TEST_F(AudioPluginModel, MissingOrBrokenFilesLeaveTheModelsOut) {
  const struct {
    const char* what;
    std::string instanceModel, sharedModel;
    bool hasModel, hasShared;
    const char* failure;
  } cases[] = {
      {"no files", "", "", false, false, ""},
      {"a broken instance model", "<MODEL><PARAM id=", kSharedModel, false, true,
       "/Model/model.model could not be loaded: Fatal error line 1"},
      {"an instance model with an element in error", "<MODEL><PARAM_LINK from=\"x\"/></MODEL>", "", false, false,
       "/Model/model.model could not be loaded: "},
      {"a broken shared model", "<MODEL/>", "<MODEL id='S'><PARAM", true, false,
       "/Model/shared.model could not be loaded: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folders.dataFolder + "/Model");
    WriteModels(c.instanceModel, c.sharedModel);
    auto instance = NewInstance();
    EXPECT_EQ(instance->internals.GetModel().GetModel() != nullptr, c.hasModel);
    EXPECT_EQ(instance->internals.GetModel().GetSharedModel() != nullptr, c.hasShared);
    const std::string failure = instance->internals.DescribeMissingPart();
    if (*c.failure)
      EXPECT_NE(failure.find(std::string("the model file ") + folders.dataFolder + c.failure), std::string::npos)
          << failure;
    else
      EXPECT_EQ(failure, "");
  }
}

// The worker thread that loads the models is refused by the system: the
// instance lacks its models and says why.
TEST_F(AudioPluginModel, AWorkerThatDoesNotRunTheLoadIsTheReasonGiven) {
  WriteModels(kInstanceModel, kSharedModel);
  Orrin::Audio::Plugin::CMessageLoopThreadHolder worker;
  worker.GetInstance()->Stop();
  auto instance = NewInstance();
  worker.GetInstance()->Start();
  EXPECT_EQ(instance->internals.GetModel().GetModel(), nullptr);
  EXPECT_NE(instance->internals.DescribeMissingPart().find(
                "shared.model could not be loaded: the thread that loads the plug-in's models did not run the load"),
            std::string::npos)
      << instance->internals.DescribeMissingPart();
}

// The "model" record of the plug-in state: the model's state under the
// model's name ("model" for a file that names none).
TEST_F(AudioPluginModel, TheModelRecordRoundTripsThroughTwoInstances) {
  WriteModels(kInstanceModel, kSharedModel);
  auto first = NewInstance();
  SetValue(*first->internals.GetModel().GetModel(), "zoom", 4.0f);
  const std::string state = first->State();
  EXPECT_NE(state.find("<model><model><state>"), std::string::npos) << state;

  auto second = NewInstance();
  second->Restore(state);
  EXPECT_EQ(Value(*second->internals.GetModel().GetModel(), "zoom"), 4.0f);
  EXPECT_EQ(second->State(), state);
}

TEST_F(AudioPluginModel, AStateWithoutTheModelRecordResetsTheModel) {
  WriteModels(kInstanceModel, kSharedModel);
  auto instance = NewInstance();
  ISkinModel& model = *instance->internals.GetModel().GetModel();
  SetValue(model, "zoom", 6.0f);
  std::string state = instance->State();
  const std::size_t start = state.find("<model>");
  const std::size_t end = state.rfind("</model>") + 8;
  for (const std::string& record : {std::string(), std::string("<model><other /></model>")}) {
    SCOPED_TRACE(record);
    SetValue(model, "zoom", 6.0f);
    std::string changed = state;
    changed.replace(start, end - start, record);
    instance->Restore(changed);
    EXPECT_EQ(Value(model, "zoom"), 1.0f);
  }
}

TEST_F(AudioPluginModel, WithoutAModelTheRecordIsKeptAsRead) {
  auto instance = NewInstance();
  ASSERT_EQ(instance->internals.GetModel().GetModel(), nullptr);
  std::string state = instance->State();
  const std::string record = "<model><model><state><version>2</version></state></model></model>";
  state.replace(state.find("<model />"), 9, record);
  instance->Restore(state);
  EXPECT_EQ(instance->State(), state);
}

} // namespace

namespace {

// A stream that refuses every object written into it.
class CRefusingStream : public Orrin::Serialization::CMemDataObject {
public:
  bool WriteObject(const char*, const Orrin::Serialization::ISerialize&) override { return false; }
};

TEST_F(AudioPluginModel, AModelRecordThatCannotBeWrittenIsReported) {
  WriteModels(kInstanceModel, kSharedModel);
  auto instance = NewInstance();
  Orrin::Audio::Plugin::CAudioPluginModel& model = instance->internals.GetModel();
  ASSERT_NE(model.GetModel(), nullptr);
  CRefusingStream refusing;
  EXPECT_FALSE(model.Serialize(refusing));
  Orrin::Serialization::CMemDataObject accepting;
  EXPECT_TRUE(model.Serialize(accepting));
}

// The worker thread that the instances share does not take the step: saving
// and restoring the model's record report it.
TEST_F(AudioPluginModel, AStepTheWorkerDoesNotRunIsReported) {
  WriteModels(kInstanceModel, kSharedModel);
  auto instance = NewInstance();
  Orrin::Audio::Plugin::CAudioPluginModel& model = instance->internals.GetModel();
  ASSERT_NE(model.GetModel(), nullptr);
  Orrin::Serialization::CMemDataObject saved;
  ASSERT_TRUE(model.Serialize(saved));

  Orrin::Audio::Plugin::CMessageLoopThreadHolder worker;
  worker.GetInstance()->Stop();
  Orrin::Serialization::CMemDataObject stream;
  EXPECT_FALSE(model.Serialize(stream));
  EXPECT_FALSE(model.DeSerialize(saved));
  worker.GetInstance()->Start();

  EXPECT_TRUE(model.Serialize(stream));
  EXPECT_TRUE(model.DeSerialize(saved));
}

} // namespace
