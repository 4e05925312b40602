// The process group: channel formats, effect types and names.

#include <gtest/gtest.h>

#include "RtasTestSupport.h"

using namespace OrrinTest;
using namespace OrrinExt::RTASPlugin;
using Orrin::Audio::DSP::CProcessInfo;

namespace {

// Builds a process group around a recording process for a given channel layout, initialized and
// owned by the caller. The tests read formats, channel counts and names back from its effect
// types, or call the format and count functions directly. The mono choice is set before
// Initialize, and the static product description outlives every group made here.
std::unique_ptr<CRTASProcessGroup> Group(int inputs, int outputs, bool mono = true) {
  static const Orrin::DataModel::Objects::CProductInfo product("Halvard's Spectrel Vivez", "1.91", "", "");
  auto group = std::make_unique<CRTASProcessGroup>(&CreateRecordingProcess, SDK::MakeFourCC("2fo5"), product,
                                                   CProcessInfo(inputs, outputs));
  group->SetMonoVariant(mono);
  EXPECT_EQ(group->Initialize(), SDK::kNoErr);
  return group;
}

TEST(ChannelFormat, FollowsTheTable) {
  // Indexed by channel count: 0, 9 and 10 have no format and give -1. Four channels give format 3,
  // although format 4 also holds four.
  const std::int32_t expected[] = {-1, 0, 1, 2, 3, 5, 6, 8, 10, -1, -1};
  for (int channels = 0; channels <= 10; ++channels)
    EXPECT_EQ(GetChannelFormat(channels), expected[channels]) << channels;
  for (std::int32_t format : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
    EXPECT_GT(SDK::GetStemFormatChannels(format), 0);
  EXPECT_EQ(SDK::GetStemFormatChannels(4), 4);
  EXPECT_EQ(SDK::GetStemFormatChannels(10), 8);
  EXPECT_EQ(SDK::GetStemFormatChannels(-1), 0);
}

TEST(ProcessGroup, TwoInputsWithoutOutputsGiveStereoAndMonoTypes) {
  // With no outputs, the output side takes the input count, so 2 in and 0 out reads as format 1 on
  // both sides.
  auto group = Group(2, 0);
  ASSERT_EQ(group->GetEffectTypeCount(), 2);
  EXPECT_EQ(group->GetEffectType(0)->GetInputFormat(), 1);
  EXPECT_EQ(group->GetEffectType(0)->GetOutputFormat(), 1);
  EXPECT_EQ(group->GetEffectType(1)->GetInputFormat(), 0);
  EXPECT_EQ(group->GetEffectType(1)->GetOutputFormat(), 0);
  EXPECT_EQ(group->GetGroupFlags(), 1);
  // One string carries three names split by newlines, of 24, 16 and 8 characters.
  EXPECT_STREQ(group->GetNames(), "Halvard's Spectrel Vivez\nHV SpectrelVivez\nHVSpctlV");
  EXPECT_STREQ(group->GetEffectType(1)->GetNames(), group->GetNames());
}

TEST(ProcessGroup, MonoLayoutGetsNoSecondType) {
  // The mono variant is asked for by default here, but a one-channel layout already is mono.
  auto group = Group(1, 1);
  ASSERT_EQ(group->GetEffectTypeCount(), 1);
  EXPECT_EQ(group->GetEffectType(0)->GetInputFormat(), 0);
  EXPECT_EQ(Group(2, 2, false)->GetEffectTypeCount(), 1);
}

TEST(ProcessGroup, NineChannelsHaveNoFormatNorChannelCount) {
  auto group = Group(9, 2, false);
  EXPECT_EQ(group->GetEffectType(0)->GetInputFormat(), -1);
  // The count follows the format: -1 stands for 0 channels, so the nine inputs are not reported as
  // 9.
  EXPECT_EQ(group->GetEffectType(0)->GetInputChannels(), 0);
  EXPECT_EQ(group->GetEffectType(0)->GetOutputChannels(), 2);
}

TEST(ProcessGroup, NoChannelsAtAllCountAsStereo) {
  int inputs = 0;
  int outputs = 0;
  GetChannelCounts(CProcessInfo(0, 0), inputs, outputs);
  EXPECT_EQ(inputs, 2);
  EXPECT_EQ(outputs, 2);
  // Both variables still hold 2 from the call before, so a 3 shows that the missing input count
  // was taken from the outputs.
  GetChannelCounts(CProcessInfo(0, 3), inputs, outputs);
  EXPECT_EQ(inputs, 3);
}

TEST(ProcessGroup, TypeWithoutCreationProcedureMakesNoInstance) {
  SDK::CEffectTypeRTAS type(0, SDK::MakeFourCC("2fo5"));
  SDK::IPlugInProcess* process = nullptr;
  // CreateProcess needs a host by reference; this one does nothing, as no instance should come to
  // use it.
  struct CNoHost : SDK::IPlugInHost {
    void ControlTouched(SDK::IPlugInProcess&, std::int32_t) override {}
    void ControlAutomated(SDK::IPlugInProcess&, std::int32_t, std::int32_t) override {}
    void ControlReleased(SDK::IPlugInProcess&, std::int32_t) override {}
    void ControlChanged(SDK::IPlugInProcess&, std::int32_t, std::int32_t) override {}
    bool OpenMIDINode(SDK::IPlugInProcess&, SDK::IPlugInMIDINode&) override { return false; }
    void CloseMIDINode(SDK::IPlugInProcess&, SDK::IPlugInMIDINode&) override {}
    bool HasMIDI() const override { return false; }
    void ViewResized(SDK::IPlugInProcess&) override {}
  } host;
  EXPECT_EQ(type.CreateProcess(host, 44100, process), SDK::kErrCreateFailed);
  // The pointer stays null on failure, so there is nothing to release.
  EXPECT_EQ(process, nullptr);
}

} // namespace
