// MIDI controller input and output of an instance.

#include <gtest/gtest.h>

#include <vector>

#include "RtasTestSupport.h"

using namespace OrrinTest;
using Orrin::DataModel::Objects::EParamValueCurve;

namespace {

using CMessage = SDK::IPlugInMIDINode::SMessage;

// Messages posted to the input node take effect in the next rendered block, so a test maps a
// controller, posts, renders and only then reads the parameter. Output works the other way:
// rendering produces the messages that Sent() collects.
class MIDITest : public testing::Test {
protected:
  // The last argument of HostRecording asks for MIDI nodes. A fatal failure here keeps the test
  // body from running, so the tests use these pointers unchecked.
  void SetUp() override {
    group = MakeRecordingGroup();
    hosted = HostRecording(*group, 0, 44100, true);
    ASSERT_NE(hosted.process, nullptr);
    ASSERT_NE(hosted.host->GetMIDIInput(), nullptr);
    ASSERT_NE(hosted.host->GetMIDIOutput(), nullptr);
    Render(64);
  }

  Orrin::Audio::Plugin::CMIDIController& Controller() {
    return hosted.process->GetInternals().GetMIDIController();
  }
  // Maps input parameter `param` (0 is Bypass) to a controller.
  void MapInput(int param, int channel, int number, float min, float max) {
    Orrin::Audio::Plugin::IMIDICCSetting& setting = *Controller().GetMIDIInputSettings().GetAt(param);
    setting.SetChannel(channel);
    setting.SetNumber(number);
    setting.SetMin(min);
    setting.SetMax(max);
    setting.SetCurve(EParamValueCurve::Linear);
    setting.SetEnabled(true);
  }
  // For output, setting 0 follows the level that tests set with the filter's SetOutputLevel.
  void MapOutput(int channel, int number, float min, float max) {
    Orrin::Audio::Plugin::IMIDICCSetting& setting = *Controller().GetMIDIOutputSettings().GetAt(0);
    setting.SetChannel(channel);
    setting.SetNumber(number);
    setting.SetMin(min);
    setting.SetMax(max);
    setting.SetCurve(EParamValueCurve::Linear);
    setting.SetEnabled(true);
  }
  // The low four bits of the status hold the channel less one: 0xB2 is a controller message on
  // channel 3, 0x92 a note-on there.
  void Post(std::uint8_t status, std::uint8_t number, std::uint8_t value) {
    ASSERT_TRUE(hosted.host->GetMIDIInput()->Post(CMessage{{status, number, value}}));
  }
  void Render(int samples) {
    CBlock in(2, samples, 0.5f);
    CBlock out(2, samples);
    hosted.host->Render(in.Get(), out.Get(), samples);
  }
  // Reading also empties the node, so tests call this and drop the result to discard earlier
  // messages.
  std::vector<CMessage> Sent() {
    std::vector<CMessage> messages(64);
    messages.resize(std::size_t(hosted.host->GetMIDIOutput()->Read(messages.data(), 64)));
    return messages;
  }
  float Gain() { return hosted.process->GetInputAdapters().GetAdapter(1).GetValue(); }

  // Declared before the instance made from it, so that it is destroyed after it.
  std::unique_ptr<OrrinExt::RTASPlugin::CRTASProcessGroup> group;
  CHostedRecording hosted;
};

TEST_F(MIDITest, NodesAreNamedAfterTheProduct) {
  EXPECT_STREQ(hosted.host->GetMIDIInput()->GetName(), "Halvard's Spectrel Vivez");
  EXPECT_STREQ(hosted.host->GetMIDIOutput()->GetName(), "Halvard's Spectrel Vivez Out");
}

// Input channel 0 accepts a message from whichever channel it comes, here channel 3. Host controls
// count from 1 with Bypass first, so parameter 1 is control 2.
TEST_F(MIDITest, ControllerSetsTheMappedParameterAcrossItsRange) {
  MapInput(1, 0, 7, -12.0f, 12.0f);
  Post(0xB2, 7, 127);
  Render(32);
  EXPECT_FLOAT_EQ(Gain(), 12.0f);
  Post(0xB2, 7, 0);
  Render(32);
  EXPECT_FLOAT_EQ(Gain(), -12.0f);
  EXPECT_EQ(hosted.host->GetControlRecord(2)->automations.load() > 0, true);
}

TEST_F(MIDITest, TwoMessagesInOneBlockApplyInOrder) {
  MapInput(1, 3, 7, -12.0f, 12.0f);
  Post(0xB2, 7, 127);
  Post(0xB2, 7, 0);
  Render(32);
  EXPECT_FLOAT_EQ(Gain(), -12.0f);
  const auto& last = Controller().GetLastMessage();
  EXPECT_EQ(last.GetChannel(), 3);
  EXPECT_EQ(last.GetNumber(), 7);
  EXPECT_EQ(last.GetValue(), 0);
}

// The first message has the right number on the wrong channel, the second the right channel but is
// a note. An unmapped controller message is still recorded as the last one, while notes are not.
TEST_F(MIDITest, OtherChannelsAndNotesChangeNothing) {
  MapInput(1, 3, 7, -12.0f, 12.0f);
  Post(0xB0, 7, 127);
  Post(0x92, 7, 127);
  Render(32);
  EXPECT_FLOAT_EQ(Gain(), 0.0f);
  EXPECT_EQ(Controller().GetLastMessage().GetChannel(), 1)
      << "the controller message on channel 1 is the last one";
  Post(0x92, 60, 100);
  Render(32);
  EXPECT_EQ(Controller().GetLastMessage().GetNumber(), 7);
}

// Value 127 maps to 100, which is then limited to the parameter's own maximum of 12.
TEST_F(MIDITest, MappingsBeyondTheRangeAreLimited) {
  MapInput(1, 0, 1, -100.0f, 100.0f);
  Post(0xB0, 1, 127);
  Render(32);
  EXPECT_FLOAT_EQ(Gain(), 12.0f);
}

TEST_F(MIDITest, SettingZeroDrivesBypass) {
  MapInput(0, 0, 64, 0.0f, 1.0f);
  Post(0xB0, 64, 127);
  Render(32);
  EXPECT_EQ(hosted.host->GetControlText(1), "on");
}

// Each block of 882 samples, 20 ms at 44100 Hz, yields one message, even when the level has not
// changed. A level of -30 lies halfway between -60 and 0, and 63.5 is rounded up to 64.
TEST_F(MIDITest, OutputSendsTheScaledValueAtEveryRefresh) {
  MapOutput(2, 20, -60.0f, 0.0f);
  Sent();
  hosted.filter->SetOutputLevel(0.0f);
  Render(882);
  hosted.filter->SetOutputLevel(-60.0f);
  Render(882);
  Render(882);
  hosted.filter->SetOutputLevel(-30.0f);
  Render(882);
  const std::vector<CMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  for (const CMessage& message : sent) {
    EXPECT_EQ(message.bytes[0], 0xB1);
    EXPECT_EQ(message.bytes[1], 20);
  }
  EXPECT_EQ(sent[0].bytes[2], 127);
  EXPECT_EQ(sent[1].bytes[2], 0);
  EXPECT_EQ(sent[2].bytes[2], 0);
  EXPECT_EQ(sent[3].bytes[2], 64);
}

// A level of 0 is limited to -10 and sent as 127; -50 is limited to -30 and sent as 0.
TEST_F(MIDITest, ValuesBeyondTheMappingAreLimitedFirst) {
  MapOutput(1, 5, -30.0f, -10.0f);
  Sent();
  hosted.filter->SetOutputLevel(0.0f);
  Render(882);
  hosted.filter->SetOutputLevel(-50.0f);
  Render(882);
  const std::vector<CMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].bytes[2], 127);
  EXPECT_EQ(sent[1].bytes[2], 0);
}

// Unlike for input, channel 0 is not valid here: output needs a channel from 1 to 16 and a number
// no higher than 127. The last mapping sits on both upper limits, and channel 16 gives status
// 0xBF.
TEST_F(MIDITest, MappingsWithoutAValidChannelOrNumberSendNothing) {
  for (auto [channel, number] : {std::pair{0, 5}, std::pair{17, 5}, std::pair{-1, 5}, std::pair{1, 128}}) {
    MapOutput(channel, number, -60.0f, 0.0f);
    Sent();
    Render(882);
    EXPECT_TRUE(Sent().empty()) << channel << " " << number;
  }
  MapOutput(16, 127, -60.0f, 0.0f);
  Render(882);
  const std::vector<CMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes[0], 0xBF);
}

// Without MIDI nodes the host returns null for both, and rendering must still pass the audio
// through unchanged.
TEST(MIDIWithoutHost, InstanceWorksWithoutNodes) {
  auto group = MakeRecordingGroup();
  CHostedRecording hosted = HostRecording(*group, 0, 44100, false);
  ASSERT_NE(hosted.process, nullptr);
  EXPECT_EQ(hosted.host->GetMIDIInput(), nullptr);
  EXPECT_EQ(hosted.host->GetMIDIOutput(), nullptr);
  CBlock in(2, 64, 0.5f);
  CBlock out(2, 64);
  hosted.host->Render(in.Get(), out.Get(), 64);
  EXPECT_EQ(out.data, in.data);
}

} // namespace
