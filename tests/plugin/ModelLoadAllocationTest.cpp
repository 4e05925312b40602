// The plug-in's instance model loaded while memory runs out: every allocation
// of the load made to fail in turn, the load fails with its reason (or
// succeeds whole), and the instance then unloads the model and goes without
// a crash or std::terminate.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PluginInternalsTestSupport.h"
#include "SkinEngine/SkinModel.h"
#include "plugin/AudioPluginModel.h"
#include "support/SkinParsing.h"
#include "support/alloc/AllocationCounter.h"

namespace {

constexpr char kModel[] = R"(<MODEL>
  <PARAM id="level" min="-60" max="0" default="-20" persistent="true"/>
  <PARAM id="zoom" min="1" max="8" default="1" persistent="true"/>
  <PARAM_LINK from="dsp.input3" to="level"/>
  <STRING id="title" default="Allocation test" exposed="true"/>
</MODEL>)";

// A model that instances share: no links to an instance's objects.
constexpr char kSharedModel[] = R"(<MODEL>
  <PARAM id="level" min="-60" max="0" default="-20"/>
  <STRING id="title" default="Shared"/>
</MODEL>)";

using Orrin::Audio::Plugin::CAudioPluginModel;

// One of the instance's two models: its file, how it is loaded, let go of and
// read.
struct SModelKind {
  const char* name;
  const char* file;
  const char* text;
  void (CAudioPluginModel::*load)();
  void (CAudioPluginModel::*unload)();
  const Orrin::SkinEngine::ISkinModel* (*get)(const CAudioPluginModel&);
  // Whether a load that fails says why (the shared model's failure is said
  // by the instance's own load).
  bool saysWhy;
};

const SModelKind kModelKinds[] = {
    {"instance model", "model.model", kModel, &CAudioPluginModel::LoadModel, &CAudioPluginModel::UnloadModel,
     [](const CAudioPluginModel& model) { return model.GetModel(); }, true},
    // However far its load got (the model read, its place in the process's
    // cache not made), a shared model that is not held is not touched.
    {"shared model", "shared.model", kSharedModel, &CAudioPluginModel::LoadSharedModel,
     &CAudioPluginModel::UnloadSharedModel, [](const CAudioPluginModel& model) { return model.GetSharedModel(); },
     false},
};

} // namespace

TEST(ModelLoadAllocation, EachFailingAllocationFailsTheLoadCleanlyAndTheModelStillGoes) {
  for (const SModelKind& kind : kModelKinds) {
    SCOPED_TRACE(kind.name);
    OrrinTest::CTestPluginFolders folders;
    std::filesystem::create_directories(folders.dataFolder + "/Model");
    OrrinTest::WriteFile(folders.dataFolder + "/Model/" + kind.file, kind.text);
    std::size_t k = 1;
    for (;; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k));
      auto instance = std::make_unique<OrrinTest::CTestInstance>(folders.config);
      CAudioPluginModel& model = instance->internals.GetModel();
      ASSERT_NE(kind.get(model), nullptr);
      (model.*kind.unload)();
      ASSERT_EQ(kind.get(model), nullptr);
      bool failed = false;
      {
        OrrinTest::CFailAllocation failing(k);
        (model.*kind.load)();
        failed = failing.HasFailed();
      }
      if (!failed) {
        EXPECT_NE(kind.get(model), nullptr);
        break;
      }
      // Whole, or absent with the reason.
      if (const Orrin::SkinEngine::ISkinModel* held = kind.get(model)) {
        // (Looked up as the dictionary's users do.)
        auto* loaded = const_cast<Orrin::SkinEngine::ISkinModel*>(held);
        EXPECT_NE(loaded->GetObjects().Get("title"), nullptr);
        EXPECT_NE(loaded->GetObjects().Get("level"), nullptr);
      } else if (kind.saysWhy) {
        EXPECT_NE(model.GetLoadFailure(), "");
      }
      (model.*kind.unload)();
      EXPECT_EQ(kind.get(model), nullptr);
      instance.reset();
    }
    EXPECT_GT(k, 20u);
  }
}
