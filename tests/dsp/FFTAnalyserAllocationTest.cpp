// The FFT analyser when memory runs out during a setup to another size or
// rate: each allocation of the setup failed in turn. The analyser either takes
// the new setup whole or stays whole at the old one, analysing on exactly as
// before, and is destroyed cleanly (the sanitizer build checks the memory).
// After Reserve, setups within the room allocate nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "dsp/FFTAnalyser.h"
#include "support/alloc/AllocationCounter.h"

using Orrin::Audio::DSP::Algorithm::CFFTAnalyzer;

namespace {

// A tone with some noise, the same on every call for the same start.
std::vector<float> Signal(int count, int start) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int n = start + i;
    samples[static_cast<std::size_t>(i)] =
        0.5f * std::sin(0.07f * static_cast<float>(n)) + 0.01f * static_cast<float>((n * 7919) % 101 - 50) / 50.0f;
  }
  return samples;
}

// Whether two analysers hold the same curves, bit for bit.
bool SameCurves(const CFFTAnalyzer& a, const CFFTAnalyzer& b) {
  if (a.GetBinsCount() != b.GetBinsCount())
    return false;
  const auto same = [&](const CFFTAnalyzer::CCurve& x, const CFFTAnalyzer::CCurve& y) {
    return x.GetTable().GetMax() == y.GetTable().GetMax() &&
           std::memcmp(x.GetTable().GetSamples(), y.GetTable().GetSamples(),
                       sizeof(float) * static_cast<std::size_t>(a.GetBinsCount())) == 0;
  };
  return same(a.GetInstantCurve(), b.GetInstantCurve()) && same(a.GetPeakCurve(), b.GetPeakCurve()) &&
         same(a.GetAverageCurve(), b.GetAverageCurve());
}

// Feeds both analysers the same samples, builds their curves and compares.
void ExpectSameAnalysis(CFFTAnalyzer& analyser, CFFTAnalyzer& twin, int start, const char* what,
                        std::size_t k) {
  const std::vector<float> samples = Signal(20000, start);
  analyser.AnalyzeSamples(samples.data(), static_cast<int>(samples.size()));
  twin.AnalyzeSamples(samples.data(), static_cast<int>(samples.size()));
  analyser.ComputeSpectrumCurve();
  twin.ComputeSpectrumCurve();
  EXPECT_TRUE(SameCurves(analyser, twin)) << what << ", allocation " << k;
}

struct SSetupCase {
  int fromSize;
  double fromRate;
  int toSize;
  double toRate;
  bool freeExtra;
};

class FFTAnalyserAllocationTest : public testing::TestWithParam<SSetupCase> {};

TEST_P(FFTAnalyserAllocationTest, AFailedSetupKeepsTheOldOneWhole) {
  const SSetupCase c = GetParam();
  // Twice: the first time the new size's shared tables may not exist yet.
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t failures = 0;
    for (std::size_t k = 1;; ++k) {
      CFFTAnalyzer analyser;
      analyser.SetFreeExtra(c.freeExtra);
      analyser.Setup(c.fromSize, 100.0f, 2000.0f, 3, c.fromRate);
      const std::vector<float> before = Signal(3 * c.fromSize, 0);
      analyser.AnalyzeSamples(before.data(), static_cast<int>(before.size()));
      analyser.ComputeSpectrumCurve();
      CFFTAnalyzer twin(analyser);
      const int bins = analyser.GetBinsCount();
      bool failed = false;
      bool threw = false;
      {
        OrrinTest::CFailAllocation failing(k);
        try {
          analyser.Setup(c.toSize, 0.0f, 500.0f, 2, c.toRate);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
        failed = failing.HasFailed();
      }
      if (!failed)
        break;
      ++failures;
      if (threw) {
        // The old setup, whole: it analyses on as its twin does.
        EXPECT_EQ(analyser.GetFFTSize(), c.fromSize) << "allocation " << k;
        EXPECT_EQ(analyser.GetBinsCount(), bins) << "allocation " << k;
        EXPECT_EQ(analyser.GetFrameCount(), 3) << "allocation " << k;
        EXPECT_TRUE(SameCurves(analyser, twin)) << "allocation " << k;
        ExpectSameAnalysis(analyser, twin, 5000, "kept", k);
      } else {
        // Only storage given back failed: the new setup, whole.
        twin.Setup(c.toSize, 0.0f, 500.0f, 2, c.toRate);
        EXPECT_EQ(analyser.GetFFTSize(), c.toSize) << "allocation " << k;
        EXPECT_TRUE(SameCurves(analyser, twin)) << "allocation " << k;
        ExpectSameAnalysis(analyser, twin, 5000, "taken", k);
      }
    }
    EXPECT_GT(failures, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, FFTAnalyserAllocationTest,
                         testing::Values(SSetupCase{512, 44100.0, 4096, 44100.0, true},
                                         SSetupCase{512, 44100.0, 4096, 44100.0, false},
                                         SSetupCase{4096, 44100.0, 256, 44100.0, true},
                                         SSetupCase{1024, 48000.0, 1024, 22050.0, false},
                                         // Tables no other test makes.
                                         SSetupCase{256, 44100.0, 1 << 17, 44100.0, false}));

// Room made beforehand for the largest size: every later setup up to it, at
// the rate, allocates and releases nothing, in any order.
TEST(FFTAnalyserAllocation, SetupsWithinTheReservedRoomAllocateNothing) {
  CFFTAnalyzer analyser;
  analyser.SetFreeExtra(false);
  analyser.Reserve(16384, 8, 44100.0);
  for (const int size : {512, 16384, 32, 4096, 64, 8192, 16, 2048}) {
    const std::vector<float> samples = Signal(2 * size, 0);
    const OrrinTest::CCountAllocations counting;
    analyser.Setup(size, 0.0f, 300.0f, size >= 4096 ? 8 : 1, 44100.0);
    analyser.AnalyzeSamples(samples.data(), static_cast<int>(samples.size()));
    analyser.ComputeSpectrumCurve();
    EXPECT_EQ(counting.GetCount(), 0u) << size;
    EXPECT_EQ(counting.GetReleaseCount(), 0u) << size;
    EXPECT_EQ(analyser.GetFFTSize(), size);
  }
}

} // namespace
