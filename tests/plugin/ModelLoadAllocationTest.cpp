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

} // namespace

TEST(ModelLoadAllocation, EachFailingAllocationFailsTheLoadCleanlyAndTheModelStillGoes) {
  OrrinTest::CTestPluginFolders folders;
  std::filesystem::create_directories(folders.dataFolder + "/Model");
  OrrinTest::WriteFile(folders.dataFolder + "/Model/model.model", kModel);
  std::size_t k = 1;
  for (;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    auto instance = std::make_unique<OrrinTest::CTestInstance>(folders.config);
    Orrin::Audio::Plugin::CAudioPluginModel& model = instance->internals.GetModel();
    ASSERT_NE(model.GetModel(), nullptr);
    model.UnloadModel();
    ASSERT_EQ(model.GetModel(), nullptr);
    bool failed = false;
    {
      OrrinTest::CFailAllocation failing(k);
      model.LoadModel();
      failed = failing.HasFailed();
    }
    if (!failed) {
      EXPECT_NE(model.GetModel(), nullptr);
      break;
    }
    // Whole, or absent with the reason.
    if (model.GetModel()) {
      EXPECT_NE(model.GetModel()->GetObjects().Get("title"), nullptr);
      EXPECT_NE(model.GetModel()->GetObjects().Get("level"), nullptr);
    } else {
      EXPECT_NE(model.GetLoadFailure(), "");
    }
    model.UnloadModel();
    EXPECT_EQ(model.GetModel(), nullptr);
    instance.reset();
  }
  EXPECT_GT(k, 50u);
}
