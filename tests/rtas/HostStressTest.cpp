// The plug-in as the host validators drive it: every sample rate from 8 kHz to
// 192 kHz, block sizes from 1 to 8192 (odd ones and a random one per call),
// random control changes from the GUI thread while the audio thread renders,
// and state that reads back identically after all of it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "RtasTestSupport.h"
#include "platform/host/PlugInLibrary.h"
#include "plugin/rtas/EffectProcess.h"

using namespace OrrinTest;
using Orrin::Platform::Host::CHostedInstance;
using OrrinExt::RTASPlugin::kStateChunkID;

namespace {

constexpr int kMaxBlock = 8192;
// Render calls of a stream at the least, whatever its length.
constexpr long kMinCalls = 300;

class HostStressTest : public testing::TestWithParam<std::int32_t> {
protected:
  void SetUp() override {
    UseTemporaryUserFolder();
    std::string error;
    ASSERT_TRUE(library.Load(ORRIN_SPECTREL_PLUGIN, error)) << error;
    group.reset(library.NewGroup());
    ASSERT_NE(group, nullptr);
  }

  std::unique_ptr<CHostedInstance> Create(int type) {
    SDK::TErr error = SDK::kNoErr;
    auto instance = CHostedInstance::Create(*group->GetEffectType(type), GetParam(), true, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  }

  // Renders `seconds` (and kMinCalls blocks at least) of noise and tone in
  // blocks of changing sizes on an
  // audio thread of its own, checking the pass-through, while the calling
  // thread changes controls at random.
  void Stream(CHostedInstance& instance, double seconds, std::uint32_t seed) {
    const int channels = instance.GetProcess().GetInputChannels();
    const long total = long(seconds * GetParam());
    std::atomic<bool> done{false};
    std::atomic<long> mismatches{0};
    std::thread audio([&] {
      std::mt19937 random(seed);
      CBlock in(channels, kMaxBlock);
      CBlock out(channels, kMaxBlock);
      const int fixedSizes[] = {1, 2, 3, 7, 64, 127, 333, 512, 1000, 4093, 8192};
      long rendered = 0;
      for (long call = 0; rendered < total || call < kMinCalls; ++call) {
        const int size = call % 2 ? fixedSizes[std::size_t(call / 2) % std::size(fixedSizes)]
                                  : int(random() % kMaxBlock) + 1;
        for (int c = 0; c < channels; ++c)
          for (int i = 0; i < size; ++i)
            in.data[std::size_t(c)][std::size_t(i)] =
                0.3f * std::sin(0.031f * float(rendered + i)) + float(int(random() % 2001) - 1000) * 1e-4f;
        instance.Render(in.Get(), out.Get(), size);
        for (int c = 0; c < channels; ++c)
          for (int i = 0; i < size; ++i) {
            const float sample = out.data[std::size_t(c)][std::size_t(i)];
            if (!std::isfinite(sample) || sample != in.data[std::size_t(c)][std::size_t(i)])
              mismatches.fetch_add(1);
          }
        rendered += size;
      }
      done = true;
    });
    std::mt19937 random(seed + 1);
    const std::int32_t controls = instance.GetProcess().GetControlCount();
    std::vector<std::uint8_t> chunk;
    while (!done) {
      const std::int32_t control = std::int32_t(random() % std::uint32_t(controls)) + 1;
      switch (random() % 4) {
      case 0:
        instance.SetControlValue(control, std::int32_t(random()));
        break;
      case 1:
        instance.SetControlText(control, std::to_string(int(random() % 400) - 200).c_str());
        break;
      case 2:
        instance.SetControlText(control, random() % 2 ? "nan" : "-inf");
        break;
      default:
        instance.SaveChunk(kStateChunkID, chunk);
        break;
      }
      std::this_thread::yield();
    }
    audio.join();
    EXPECT_EQ(mismatches.load(), 0);
  }

  Orrin::Platform::Host::CPlugInLibrary library;
  std::unique_ptr<SDK::IPlugInGroup> group;
};

TEST_P(HostStressTest, StereoAndMonoPassAudioThroughUnderRandomControlChanges) {
  for (int type : {0, 1}) {
    std::unique_ptr<CHostedInstance> instance = Create(type);
    ASSERT_NE(instance, nullptr);
    Stream(*instance, 1.0, std::uint32_t(GetParam() + type));
  }
}

TEST_P(HostStressTest, StateAfterRandomChangesReadsBackIdentically) {
  std::unique_ptr<CHostedInstance> first = Create(0);
  ASSERT_NE(first, nullptr);
  Stream(*first, 0.5, std::uint32_t(GetParam()));
  std::vector<std::uint8_t> saved;
  ASSERT_EQ(first->SaveChunk(kStateChunkID, saved), SDK::kNoErr);

  std::unique_ptr<CHostedInstance> second = Create(1);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->LoadChunk(kStateChunkID, saved), SDK::kNoErr);
  std::vector<std::uint8_t> restored;
  ASSERT_EQ(second->SaveChunk(kStateChunkID, restored), SDK::kNoErr);
  EXPECT_EQ(restored, saved);
  bool equal = false;
  EXPECT_EQ(second->CompareChunk(saved, equal), SDK::kNoErr);
  EXPECT_TRUE(equal);
  for (std::int32_t control = 1; control <= first->GetProcess().GetControlCount(); ++control)
    EXPECT_EQ(second->GetControlText(control), first->GetControlText(control))
        << first->GetControlName(control);
  // The restored instance renders as well.
  CBlock in(1, 300, 0.2f);
  CBlock out(1, 300);
  second->Render(in.Get(), out.Get(), 300);
  EXPECT_EQ(out.data, in.data);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, HostStressTest,
                         testing::Values(8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400,
                                         192000));

} // namespace
