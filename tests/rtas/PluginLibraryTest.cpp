// The built plug-in library as a host loads it: its entry, its process groups
// and effect types, and instances made and destroyed in any order.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RtasTestSupport.h"
#include "platform/host/PlugInLibrary.h"
#include "plugin/AudioPluginModel.h"
#include "plugin/Presets.h"
#include "core/NamedAttributes.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/gui/PluginModelObjects.h"
#include "plugin/rtas/PluginCodes.h"
#include "plugin/rtas/PluginEntry.h"
#include "widgets/FineEditHook.h"

using namespace OrrinTest;
using Orrin::Platform::Host::CHostedInstance;
using Orrin::Platform::Host::CPlugInLibrary;

namespace {

class PluginLibraryTest : public testing::Test {
protected:
  void SetUp() override {
    UseTemporaryUserFolder();
    std::string error;
    ASSERT_TRUE(library.Load(ORRIN_SPECTREL_PLUGIN, error)) << error;
  }

  CPlugInLibrary library;
};

TEST_F(PluginLibraryTest, ExportsOnlyItsEntry) {
  void* handle = dlopen(ORRIN_SPECTREL_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(dlsym(handle, "NewPlugIn"), nullptr);
  EXPECT_EQ(dlsym(handle, "_ZN8OrrinExt10RTASPlugin18CreateProcessGroupEv"), nullptr);
  dlclose(handle);
}

TEST_F(PluginLibraryTest, GroupOffersAStereoAndAMonoType) {
  std::unique_ptr<SDK::IPlugInGroup> group(library.NewGroup());
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(group->GetManufacturerName(), "Halvard Audio\nHVA");
  EXPECT_EQ(group->GetManufacturerID(), SDK::MakeFourCC("halv"));
  ASSERT_EQ(group->GetEffectTypeCount(), 2);
  SDK::IPlugInEffectType& stereo = *group->GetEffectType(0);
  SDK::IPlugInEffectType& mono = *group->GetEffectType(1);
  EXPECT_EQ(stereo.GetPlugInID(), SDK::MakeFourCC("2fo5"));
  EXPECT_EQ(stereo.GetTypeNumber(), 0);
  EXPECT_EQ(stereo.GetInputFormat(), 1);
  EXPECT_EQ(stereo.GetOutputFormat(), 1);
  EXPECT_EQ(stereo.GetInputChannels(), 2);
  EXPECT_EQ(stereo.GetTypeAttribute(), 6);
  for (int selector : {8, 29, 48, 55, 60})
    EXPECT_TRUE(stereo.HasCapability(selector)) << selector;
  EXPECT_EQ(mono.GetTypeNumber(), 1);
  EXPECT_EQ(mono.GetInputFormat(), 0);
  EXPECT_EQ(mono.GetOutputChannels(), 1);
  EXPECT_FALSE(mono.HasCapability(29));
  EXPECT_STREQ(stereo.GetNames(), group->GetNames());
  EXPECT_EQ(std::count(group->GetNames(), group->GetNames() + std::strlen(group->GetNames()), '\n'), 2);
}

TEST_F(PluginLibraryTest, InstancesShowTheAnalysersControls) {
  std::unique_ptr<SDK::IPlugInGroup> group(library.NewGroup());
  SDK::TErr error = SDK::kNoErr;
  auto instance = CHostedInstance::Create(*group->GetEffectType(0), 44100, true, error);
  ASSERT_NE(instance, nullptr) << error;
  ASSERT_EQ(instance->GetProcess().GetControlCount(), 13);
  EXPECT_EQ(instance->GetControlName(1), "Bypass");
  EXPECT_EQ(instance->GetControlName(2), "Precision");
  EXPECT_EQ(instance->GetControlName(13), "Stereo Mode");
  EXPECT_EQ(instance->GetControlText(2), "5");
  EXPECT_EQ(instance->GetControlText(13), "Stereo");
  EXPECT_EQ(instance->GetProcess().GetControl(2)->GetNumSteps(), 10);
  EXPECT_EQ(instance->GetProcess().GetControl(3)->GetNumSteps(), -1);
  EXPECT_EQ(instance->SetControlText(13, "2"), SDK::kNoErr);
  EXPECT_EQ(instance->GetControlText(13), "Mid-Side");
  EXPECT_EQ(instance->FindControl("Release"), 5);
  EXPECT_EQ(instance->GetControlText(5), "300");
}

TEST_F(PluginLibraryTest, TwoGroupsShareOneProcessDescription) {
  std::unique_ptr<SDK::IPlugInGroup> first(library.NewGroup());
  std::unique_ptr<SDK::IPlugInGroup> second(library.NewGroup());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->GetEffectType(0)->GetInputChannels(), second->GetEffectType(0)->GetInputChannels());
}

TEST_F(PluginLibraryTest, InstancesLiveAndDieInAnyOrder) {
  std::unique_ptr<SDK::IPlugInGroup> group(library.NewGroup());
  std::vector<std::unique_ptr<CHostedInstance>> instances;
  for (int i = 0; i < 6; ++i) {
    SDK::TErr error = SDK::kNoErr;
    instances.push_back(
        CHostedInstance::Create(*group->GetEffectType(i % 2), 44100 + 3900 * i, i % 3 == 0, error));
    ASSERT_NE(instances.back(), nullptr) << error;
  }
  CBlock stereo(2, 256, 0.1f);
  CBlock stereoOut(2, 256);
  CBlock mono(1, 256, 0.1f);
  CBlock monoOut(1, 256);
  for (int order : {3, 0, 5, 1, 4, 2}) {
    for (auto& instance : instances)
      if (instance) {
        const bool isStereo = instance->GetProcess().GetInputChannels() == 2;
        instance->Render(isStereo ? stereo.Get() : mono.Get(), isStereo ? stereoOut.Get() : monoOut.Get(),
                         256);
      }
    instances[std::size_t(order)].reset();
    if (order == 5) {
      // A new instance while others live.
      SDK::TErr error = SDK::kNoErr;
      instances[5] = CHostedInstance::Create(*group->GetEffectType(0), 96000, true, error);
      ASSERT_NE(instances[5], nullptr);
    }
  }
  instances.clear();
  group.reset();
  std::unique_ptr<SDK::IPlugInGroup> again(library.NewGroup());
  SDK::TErr error = SDK::kNoErr;
  EXPECT_NE(CHostedInstance::Create(*again->GetEffectType(0), 44100, false, error), nullptr);
}

TEST(PluginEntry, ProbeRunsOncePerProcess) {
  UseTemporaryUserFolder();
  const auto& first = OrrinExt::RTASPlugin::GetPluginProcessInfo();
  std::unique_ptr<SDK::IPlugInGroup> a(OrrinExt::RTASPlugin::PlugInEntry());
  std::unique_ptr<SDK::IPlugInGroup> b(OrrinExt::RTASPlugin::PlugInEntry());
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(&OrrinExt::RTASPlugin::GetPluginProcessInfo(), &first);
  EXPECT_EQ(first.GetInputsInfo().GetCount(), 2);
  EXPECT_STREQ(first.GetInputsInfo().GetAt(0)->GetName(), "Left");
  EXPECT_STREQ(first.GetInputsInfo().GetAt(1)->GetName(), "Right");
  EXPECT_EQ(first.GetOutputsInfo().GetCount(), 0);
}

// The editor's knobs, text controls and pads open their fine-edit dialogs:
// the library's start-up installs the dialogs' factory.
TEST(PluginEntry, InstallsTheFineEditDialogs) {
  UseTemporaryUserFolder();
  OrrinExt::RTASPlugin::InitializePluginLibrary();
  EXPECT_NE(Orrin::DataModel::GUIWidgets::GetFineEditDialogFactory(), nullptr);
}

TEST(PluginLibrary, ReportsAMissingLibrary) {
  CPlugInLibrary library;
  std::string error;
  EXPECT_FALSE(library.Load("/nonexistent/libnothing.so", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(library.NewGroup(), nullptr);
}

} // namespace

namespace {

const Orrin::Audio::Plugin::IPluginGUIConnections& Connections(CHostedInstance& instance) {
  return *static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
      instance.GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
}

} // namespace

// The build puts the factory data folder beside the library, where an
// instance finds its model files and factory presets.
TEST_F(PluginLibraryTest, TheDataFolderLiesBesideTheLibrary) {
  std::string folder = ORRIN_SPECTREL_PLUGIN;
  folder = folder.substr(0, folder.rfind('/')) + "/libspectrel data";
  for (const char* file : {"/Model/model.model", "/Model/shared.model", "/Presets/factory.presets"})
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + file)) << folder + file;
}

TEST_F(PluginLibraryTest, AnInstanceLoadsTheFactoryModelsAndPresets) {
  std::unique_ptr<SDK::IPlugInGroup> group(library.NewGroup());
  SDK::TErr error = SDK::kNoErr;
  auto instance = CHostedInstance::Create(*group->GetEffectType(0), 44100, true, error);
  ASSERT_NE(instance, nullptr);
  const auto& connections = Connections(*instance);
  ASSERT_NE(connections.GetModel(), nullptr);
  ASSERT_NE(connections.GetModel()->GetModel(), nullptr);
  ASSERT_NE(connections.GetModel()->GetSharedModel(), nullptr);
  EXPECT_STREQ(connections.GetModel()->GetSharedModel()->GetName(), "shared");

  auto second = CHostedInstance::Create(*group->GetEffectType(1), 48000, true, error);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Connections(*second).GetModel()->GetSharedModel(), connections.GetModel()->GetSharedModel())
      << "one shared model for the process";

  // The analyser's defines for skins and model files.
  Orrin::Containers::CNamedAttributes defines;
  Orrin::Audio::Plugin::SetPluginDefines(defines, connections);
  EXPECT_STREQ(defines.GetValue("PLUGIN_AUDIO_INPUTS_COUNT"), "2");
  EXPECT_STREQ(defines.GetValue("PLUGIN_AUDIO_OUTPUTS_COUNT"), "0");
  EXPECT_STREQ(defines.GetValue("PLUGIN_NAME"), connections.GetProductInfo()->GetName());

  const auto& presets = *connections.GetPresets();
  ASSERT_EQ(presets.GetCount(), 5);
  const char* const names[] = {"Default", "High resolution", "Fast response", "Slow average", "Mid/Side"};
  for (int i = 0; i < 5; ++i)
    EXPECT_STREQ(presets.GetAt(i)->GetName(), names[i]);
}

// The state chunk of one instance, with its model record, restored into
// another instance, which saves it again byte for byte.
TEST_F(PluginLibraryTest, AStateChunkWithItsModelRecordRoundTripsThroughTwoInstances) {
  std::unique_ptr<SDK::IPlugInGroup> group(library.NewGroup());
  SDK::TErr error = SDK::kNoErr;
  auto first = CHostedInstance::Create(*group->GetEffectType(0), 44100, true, error);
  auto second = CHostedInstance::Create(*group->GetEffectType(0), 44100, true, error);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->SetControlText(first->FindControl("Precision"), "7");
  std::vector<std::uint8_t> chunk;
  ASSERT_EQ(first->SaveChunk(OrrinExt::RTASPlugin::kStateChunkID, chunk), SDK::kNoErr);
  const std::string text(chunk.begin(), chunk.end());
  EXPECT_NE(text.find("<model><model><state><version>2</version>"), std::string::npos) << text;

  ASSERT_EQ(second->LoadChunk(OrrinExt::RTASPlugin::kStateChunkID, chunk), SDK::kNoErr);
  std::vector<std::uint8_t> again;
  ASSERT_EQ(second->SaveChunk(OrrinExt::RTASPlugin::kStateChunkID, again), SDK::kNoErr);
  EXPECT_EQ(again, chunk);
  EXPECT_EQ(second->GetControlText(second->FindControl("Precision")), "7");
}

namespace {

// The orders in which a host may let go of what it made: the instances
// before or after their group, with the editor closed, open in the host's
// (offscreen) view, or only sized (opened in the plug-in's hidden window);
// the library itself goes last, when the fixture ends.
struct STeardown {
  const char* name;
  enum EEditor { kClosed, kSized, kOpen } editor;
  bool groupFirst;
};

class PluginTeardown : public PluginLibraryTest, public testing::WithParamInterface<STeardown> {};

TEST_P(PluginTeardown, LeavesNothingBehind) {
  const STeardown& order = GetParam();
  std::unique_ptr<SDK::IPlugInGroup> group(library.NewGroup());
  ASSERT_NE(group, nullptr);
  std::vector<std::unique_ptr<CHostedInstance>> instances;
  CBlock in(2, 512, 0.25f);
  CBlock out(2, 512);
  for (int type : {0, 1, 0}) {
    SDK::TErr error = SDK::kNoErr;
    instances.push_back(CHostedInstance::Create(*group->GetEffectType(type), 44100, true, error));
    ASSERT_NE(instances.back(), nullptr) << error;
    CHostedInstance& instance = *instances.back();
    SDK::SViewRect rect;
    if (order.editor != STeardown::kClosed) {
      EXPECT_EQ(instance.GetViewRect(rect), SDK::kNoErr);
    }
    if (order.editor == STeardown::kOpen) {
      EXPECT_EQ(instance.AttachOffscreenView(), SDK::kNoErr);
    }
    for (int block = 0; block < 8; ++block)
      instance.Render(in.Get(), out.Get(), 512);
    instance.IdleView();
  }
  if (order.groupFirst)
    group.reset();
  instances.erase(instances.begin() + 1);
  instances.clear();
  group.reset();
}

INSTANTIATE_TEST_SUITE_P(Orders, PluginTeardown,
                         testing::Values(STeardown{"EditorClosed", STeardown::kClosed, false},
                                         STeardown{"EditorClosedGroupFirst", STeardown::kClosed, true},
                                         STeardown{"EditorSized", STeardown::kSized, false},
                                         STeardown{"EditorSizedGroupFirst", STeardown::kSized, true},
                                         STeardown{"EditorOpen", STeardown::kOpen, false},
                                         STeardown{"EditorOpenGroupFirst", STeardown::kOpen, true}),
                         [](const testing::TestParamInfo<STeardown>& info) { return info.param.name; });

// A host whose GUI thread ends with the editor open and deletes the instance
// only afterwards, as a host does that keeps its instances in statics and
// exits: the thread's windows are gone without their destroy messages by
// then. The instance still lets go of its editor, its models and its
// windows cleanly.
TEST_F(PluginLibraryTest, AnInstanceOutlivingItsThreadsWindowsTearsDownCleanly) {
  // Such a host keeps the library to the end of the process. (Unloaded in the
  // middle of one, the library would leave behind the window system's state,
  // which lives as long as the process by design.)
  ASSERT_NE(dlopen(ORRIN_SPECTREL_PLUGIN, RTLD_NOW | RTLD_LOCAL), nullptr);
  for (const bool groupFirst : {false, true}) {
    SCOPED_TRACE(groupFirst);
    std::unique_ptr<SDK::IPlugInGroup> group(library.NewGroup());
    ASSERT_NE(group, nullptr);
    bool opened = false;
    std::thread host([&] {
      // Made before the window system knows the thread, so gone after it
      // (thread-local objects go in the reverse order of their making).
      struct CAtThreadExit {
        std::unique_ptr<CHostedInstance> instance;
        SDK::IPlugInGroup* group = nullptr;
        bool groupFirst = false;
        ~CAtThreadExit() {
          if (groupFirst)
            delete group;
          instance.reset();
          if (!groupFirst)
            delete group;
        }
      };
      thread_local CAtThreadExit atExit;
      SDK::TErr error = SDK::kNoErr;
      atExit.instance = CHostedInstance::Create(*group->GetEffectType(0), 44100, true, error);
      if (!atExit.instance)
        return;
      SDK::SViewRect rect;
      opened = atExit.instance->GetViewRect(rect) == SDK::kNoErr &&
               atExit.instance->AttachOffscreenView() == SDK::kNoErr;
      CBlock in(2, 512, 0.25f);
      CBlock out(2, 512);
      for (int block = 0; block < 8; ++block)
        atExit.instance->Render(in.Get(), out.Get(), 512);
      atExit.instance->IdleView();
      atExit.group = group.release();
      atExit.groupFirst = groupFirst;
    });
    host.join();
    EXPECT_TRUE(opened);
  }
}

} // namespace
