/*
 * Checks that CGUIConnections::Assign copies the links of another connections record so that each
 * getter of the copy returns the matching link of the source, and that a null source empties the
 * copy. The first test fills a real source through CLinks and Set. The second replaces the source
 * with a fake whose getters hand out distinct addresses, then walks a table of getters to compare
 * copy and source one by one. Links are compared only as pointers, so the fake needs no real
 * objects behind them.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "core/Values.h"
#include "datamodel/ObjectInfo.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/gui/PluginFolders.h"

using namespace Orrin::Audio::Plugin;

namespace {

TEST(GUIConnections, AssignCopiesEveryLinkAndNullClearsThem) {
  const Orrin::DataModel::Objects::CProductInfo product("P", "1", nullptr, nullptr);
  Orrin::Core::TValue<bool> midiIn(true);
  Orrin::Core::TValue<bool> automation(true);
  const CAudioPluginDllFilePaths paths("/d", "/u");
  // The MIDI output link is not assigned below, and the copy is expected to report null for it, so
  // an unset link has to stay null through both Set and Assign.
  CGUIConnections::CLinks links;
  links.productInfo = &product;
  links.useGlobalMIDIInput = &midiIn;
  links.useGlobalAutomation = &automation;
  links.dataPaths = &paths;
  CGUIConnections source;
  source.Set(links);

  CGUIConnections copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.GetProductInfo(), &product);
  EXPECT_EQ(copy.GetUseGlobalMIDIInputSettings(), &midiIn);
  EXPECT_EQ(copy.GetUseGlobalMIDIOutputSettings(), nullptr);
  EXPECT_EQ(copy.GetUseGlobalAutomationSettings(), &automation);
  EXPECT_EQ(copy.GetDataPaths(), &paths);

  // The copy holds four links at this point, so the nulls expected next show that Assign(nullptr)
  // overwrites old links and does not just return early.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.GetProductInfo(), nullptr);
  EXPECT_EQ(copy.GetUseGlobalMIDIInputSettings(), nullptr);
  EXPECT_EQ(copy.GetUseGlobalAutomationSettings(), nullptr);
  EXPECT_EQ(copy.GetDataPaths(), nullptr);
}

// A record whose links stand at eighteen distinct addresses (never followed)
// and that counts the calls of its getters.
class CDistinctLinks : public IPluginGUIConnections {
public:
  // Sizes the storage, the call counters and the getter table of the test. A new link needs its
  // own index, a larger count and a table row: a missing row would leave an empty std::function,
  // which throws when called.
  static constexpr int kLinks = 18;

  // Counts the call, then returns the start of slot index as if a T stood there. No T exists at
  // that address, so the result may be compared but not dereferenced. The const_cast is needed
  // because storage is const inside a const method while T may be non-const.
  template <class T>
  T* Link(int index) const {
    ++calls[std::size_t(index)];
    return reinterpret_cast<T*>(const_cast<unsigned char*>(storage[std::size_t(index)].data()));
  }
  // Gives the same address as Link without counting, so computing the expected value does not
  // disturb the call counts.
  const void* Address(int index) const { return storage[std::size_t(index)].data(); }

  const IConstProductInfo* GetProductInfo() const override { return Link<const IConstProductInfo>(0); }
  const Orrin::Audio::DSP::IProcessInfo* GetProcessInfo() const override {
    return Link<const Orrin::Audio::DSP::IProcessInfo>(1);
  }
  IInputParams* GetInputParams() const override { return Link<IInputParams>(2); }
  IOutputParams* GetOutputParams() const override { return Link<IOutputParams>(3); }
  IOutputCurveFactories* GetOutputCurveFactories() const override { return Link<IOutputCurveFactories>(4); }
  IOutputStringFactories* GetOutputStringFactories() const override {
    return Link<IOutputStringFactories>(5);
  }
  IOutputSurfaceFactories* GetOutputSurfaceFactories() const override {
    return Link<IOutputSurfaceFactories>(6);
  }
  IAudioPluginModel* GetModel() const override { return Link<IAudioPluginModel>(7); }
  Orrin::Serialization::ISerializable* GetStateSerializer() const override {
    return Link<Orrin::Serialization::ISerializable>(8);
  }
  Orrin::Core::IHistoryManager* GetHistoryManager() const override {
    return Link<Orrin::Core::IHistoryManager>(9);
  }
  IMIDIController* GetMIDIController() const override { return Link<IMIDIController>(10); }
  IAudioPluginDefaultSettings* GetDefaultSettings() const override {
    return Link<IAudioPluginDefaultSettings>(11);
  }
  Orrin::Core::TIValue<bool>* GetUseGlobalMIDIInputSettings() const override {
    return Link<Orrin::Core::TIValue<bool>>(12);
  }
  Orrin::Core::TIValue<bool>* GetUseGlobalMIDIOutputSettings() const override {
    return Link<Orrin::Core::TIValue<bool>>(13);
  }
  Orrin::Core::TIValue<bool>* GetUseGlobalAutomationSettings() const override {
    return Link<Orrin::Core::TIValue<bool>>(14);
  }
  const IPresets* GetPresets() const override { return Link<const IPresets>(15); }
  const IAudioPluginDataPath* GetDataPaths() const override { return Link<const IAudioPluginDataPath>(16); }
  ISampleRate* GetSampleRate() const override { return Link<ISampleRate>(17); }

  // Slots are 64 bytes each and the block is aligned to 64, so each slot starts on a 64-byte
  // boundary: slot 17 begins at byte 17 * 64 = 1088.
  alignas(64) std::array<std::array<unsigned char, 64>, kLinks> storage{};
  // Mutable because the getters are const and the test's source object is const too.
  mutable std::array<int, kLinks> calls{};
};

// Every link of the copy is its own link of the source: a swapped pair fails.
TEST(GUIConnections, AssignCopiesEachOfTheEighteenLinksToItsOwnGetter) {
  using CGetter = std::function<const void*(const IPluginGUIConnections&)>;
  // Row i has to call the getter that uses index i in CDistinctLinks, since the loop below pairs
  // them by position. Returning const void* gives links of unrelated types one signature.
  const struct {
    const char* name;
    CGetter get;
  } getters[CDistinctLinks::kLinks] = {
      {"GetProductInfo", [](const IPluginGUIConnections& r) -> const void* { return r.GetProductInfo(); }},
      {"GetProcessInfo", [](const IPluginGUIConnections& r) -> const void* { return r.GetProcessInfo(); }},
      {"GetInputParams", [](const IPluginGUIConnections& r) -> const void* { return r.GetInputParams(); }},
      {"GetOutputParams", [](const IPluginGUIConnections& r) -> const void* { return r.GetOutputParams(); }},
      {"GetOutputCurveFactories",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetOutputCurveFactories(); }},
      {"GetOutputStringFactories",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetOutputStringFactories(); }},
      {"GetOutputSurfaceFactories",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetOutputSurfaceFactories(); }},
      {"GetModel", [](const IPluginGUIConnections& r) -> const void* { return r.GetModel(); }},
      {"GetStateSerializer",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetStateSerializer(); }},
      {"GetHistoryManager",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetHistoryManager(); }},
      {"GetMIDIController",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetMIDIController(); }},
      {"GetDefaultSettings",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetDefaultSettings(); }},
      {"GetUseGlobalMIDIInputSettings",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetUseGlobalMIDIInputSettings(); }},
      {"GetUseGlobalMIDIOutputSettings",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetUseGlobalMIDIOutputSettings(); }},
      {"GetUseGlobalAutomationSettings",
       [](const IPluginGUIConnections& r) -> const void* { return r.GetUseGlobalAutomationSettings(); }},
      {"GetPresets", [](const IPluginGUIConnections& r) -> const void* { return r.GetPresets(); }},
      {"GetDataPaths", [](const IPluginGUIConnections& r) -> const void* { return r.GetDataPaths(); }},
      {"GetSampleRate", [](const IPluginGUIConnections& r) -> const void* { return r.GetSampleRate(); }},
  };
  const CDistinctLinks source;
  CGUIConnections copy;
  copy.Assign(&source);
  for (int i = 0; i < CDistinctLinks::kLinks; ++i) {
    // Links 12, 13 and 14 share one pointer type, so the compiler would accept a mix-up among
    // them. Here it shows: row 12 would get the address at byte 832 instead of 768.
    EXPECT_EQ(getters[i].get(copy), source.Address(i)) << getters[i].name;
    EXPECT_EQ(source.calls[std::size_t(i)], 1) << getters[i].name << " is called once";
  }
  copy.Assign(nullptr);
  for (const auto& getter : getters)
    EXPECT_EQ(getter.get(copy), nullptr) << getter.name;
}

} // namespace
