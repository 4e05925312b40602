/*
 * Checks the pacing of output data: processed samples are counted and an update is due once the
 * count reaches the sample rate divided by the refresh rate. A caller sets both rates, then for
 * each block adds its samples, asks whether an update is due and, if so, resets the counter. The
 * tests pin down that threshold, what a change of either rate does to the counter, how unusable
 * rates and huge counts are handled, and rate changes from a second thread. The last two cover a
 * multiplexer that forwards to the pacing objects of two filters.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "DspTestSupport.h"
#include "dsp/OutputDataSync.h"

using namespace Orrin::Audio::DSP;
using OrrinTest::CTestFilter;

namespace {

// Drives a pacing object like the host adapter: per block, count the samples
// and refresh when due. Returns the blocks (1-based) that ended with a refresh.
std::vector<int> RefreshingBlocks(COutputDataSync& sync, int blockSize, int blocks) {
  std::vector<int> refreshed;
  for (int b = 1; b <= blocks; ++b) {
    sync.AddSamples(blockSize);
    // The check follows the counting, so a block that reaches the threshold refreshes at its own
    // end. The reset starts again from zero; samples beyond the threshold are not carried over.
    if (sync.IsUpdateDue()) {
      sync.ResetCounter();
      refreshed.push_back(b);
    }
  }
  return refreshed;
}

} // namespace

struct CPacingCase {
  double sampleRate;
  double refreshRate;
  // The whole part of sampleRate / refreshRate, for example 44100 / 33.3 = 1324.3, which gives
  // 1324.
  int samplesPerRefresh;
};

class OutputPacing : public testing::TestWithParam<CPacingCase> {};

TEST_P(OutputPacing, DueWhenTheCountedSamplesReachRateOverRefreshRate) {
  const CPacingCase c = GetParam();
  COutputDataSync sync;
  sync.SetRefreshRate(c.refreshRate);
  sync.SetSampleRate(c.sampleRate);
  EXPECT_EQ(sync.GetSamplesPerRefresh(), c.samplesPerRefresh);
  EXPECT_TRUE(sync.IsUpdateDue()) << "a sample-rate change makes the next check due";
  // Clears the due state left by SetSampleRate, so that the following checks depend on the count
  // alone.
  sync.ResetCounter();
  // One sample short is not due; the next sample makes the count equal to the threshold, which is
  // enough.
  sync.AddSamples(c.samplesPerRefresh - 1);
  EXPECT_FALSE(sync.IsUpdateDue());
  sync.AddSamples(1);
  EXPECT_TRUE(sync.IsUpdateDue());
}

INSTANTIATE_TEST_SUITE_P(Sync, OutputPacing,
                         testing::Values(CPacingCase{44100, 50, 882}, CPacingCase{48000, 50, 960},
                                         CPacingCase{44100, 30, 1470}, CPacingCase{96000, 500, 192},
                                         CPacingCase{44100, 1, 44100}, CPacingCase{44100, 33.3, 1324}));

TEST(OutputPacing, BlocksOf512RefreshEverySecondBlockAndAtOnceAfterARateChange) {
  COutputDataSync sync;
  sync.SetRefreshRate(50);
  sync.SetSampleRate(44100);
  EXPECT_EQ(RefreshingBlocks(sync, 512, 6), (std::vector<int>{1, 3, 5}))
      << "the first block after SetSampleRate refreshes, then every 1024 >= 882 samples";
  // Block 6 left 512 samples in the counter. Without this reset the next block would reach 1024
  // and refresh at once.
  sync.ResetCounter();
  EXPECT_EQ(RefreshingBlocks(sync, 512, 4), (std::vector<int>{2, 4}));
}

TEST(OutputPacing, ARefreshRateChangeKeepsTheCounter) {
  COutputDataSync sync;
  sync.SetRefreshRate(50);
  sync.SetSampleRate(44100);
  sync.ResetCounter();
  sync.AddSamples(1000);
  // The threshold rises from 882 to 44100 / 25 = 1764 while the 1000 counted samples stay, so 764
  // more are needed.
  sync.SetRefreshRate(25);
  EXPECT_FALSE(sync.IsUpdateDue());
  sync.AddSamples(763);
  EXPECT_FALSE(sync.IsUpdateDue());
  sync.AddSamples(1);
  EXPECT_TRUE(sync.IsUpdateDue()) << "due at 1764 samples";
}

TEST(OutputPacing, UntilBothRatesAreSetEveryCheckIsDue) {
  COutputDataSync sync;
  EXPECT_EQ(sync.GetRefreshRate(), 0.0);
  EXPECT_TRUE(sync.IsUpdateDue());
  sync.SetSampleRate(44100);
  // Even a counter at zero is due here, since no refresh rate has been set; a caller would refresh
  // after every block.
  sync.ResetCounter();
  EXPECT_TRUE(sync.IsUpdateDue());
}

TEST(OutputPacing, SetSampleRateMakesTheNextCheckDueEvenFromAResetCounter) {
  COutputDataSync sync;
  sync.SetRefreshRate(50);
  sync.SetSampleRate(44100);
  sync.ResetCounter();
  EXPECT_FALSE(sync.IsUpdateDue());
  // The counter was just cleared and the new threshold is 960, so only the rate change itself can
  // make this check due.
  sync.SetSampleRate(48000);
  EXPECT_TRUE(sync.IsUpdateDue());
}

class UnusableRefreshRate : public testing::TestWithParam<double> {};

TEST_P(UnusableRefreshRate, IsReplacedByTheDefault) {
  COutputDataSync sync;
  sync.SetSampleRate(44100);
  // The refresh rate comes after the sample rate here, so the setter has to recompute the
  // threshold too: 882 is 44100 / 50.
  sync.SetRefreshRate(GetParam());
  EXPECT_EQ(sync.GetRefreshRate(), COutputDataSync::kDefaultRefreshRate);
  EXPECT_EQ(sync.GetSamplesPerRefresh(), 882);
}

// 0.999 and 500.001 lie just outside the accepted limits 1 and 500, which the pacing cases above
// use. NaN fails every ordered comparison, so a check that only looks for too small or too large
// would let it through.
INSTANTIATE_TEST_SUITE_P(Sync, UnusableRefreshRate,
                         testing::Values(0.0, -50.0, 0.999, 500.001, 1e300,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::denorm_min()));

TEST(OutputPacing, HugeOrUnusableSampleRatesCannotOverflow) {
  COutputDataSync sync;
  sync.SetRefreshRate(1);
  // The quotient 1e300 is far beyond int, and converting such a double to int is undefined in C++,
  // so it has to be limited first.
  sync.SetSampleRate(1e300);
  EXPECT_EQ(sync.GetSamplesPerRefresh(), std::numeric_limits<int>::max());
  for (double rate : {-44100.0, std::numeric_limits<double>::quiet_NaN(), 0.0}) {
    sync.SetSampleRate(rate);
    // With a threshold of 0 any count is enough, so the checks are due.
    EXPECT_EQ(sync.GetSamplesPerRefresh(), 0) << rate;
    EXPECT_TRUE(sync.IsUpdateDue());
  }
}

TEST(OutputPacing, TheCounterSaturatesAndIgnoresNegativeCounts) {
  COutputDataSync sync;
  sync.SetRefreshRate(1);
  sync.SetSampleRate(1e300); // the threshold is INT_MAX
  sync.ResetCounter();
  // If this lowered the counter, the following sums would start below zero.
  sync.AddSamples(-5);
  EXPECT_FALSE(sync.IsUpdateDue());
  // A plain int sum would overflow at the second addition.
  for (int i = 0; i < 3; ++i)
    sync.AddSamples(std::numeric_limits<int>::max());
  EXPECT_TRUE(sync.IsUpdateDue()) << "the counter stays at its largest value instead of wrapping";
}

TEST(OutputPacing, RatesCanChangeOnAnotherThreadWhileTheAudioThreadCounts) {
  COutputDataSync sync;
  sync.SetRefreshRate(50);
  sync.SetSampleRate(44100);
  // The last pass has i = 1999, which is odd and leaves the remainder 1 when divided by 3, so the
  // final rates are 25 and 44100 whatever the interleaving.
  std::thread settings([&sync] {
    for (int i = 0; i < 2000; ++i) {
      sync.SetRefreshRate(i % 2 ? 25.0 : 50.0);
      sync.SetSampleRate(i % 3 ? 44100.0 : 48000.0);
    }
  });
  int refreshes = 0;
  // 20000 blocks of 64 are 1,280,000 samples and the largest threshold is 48000 / 25 = 1920. The
  // exact number of refreshes depends on thread timing, so only its being positive is checked.
  for (int block = 0; block < 20000; ++block) {
    sync.AddSamples(64);
    if (sync.IsUpdateDue()) {
      sync.ResetCounter();
      ++refreshes;
    }
  }
  // The join must come before the final threshold is read, and before sync, which the thread uses
  // by reference, goes out of scope.
  settings.join();
  EXPECT_GT(refreshes, 0);
  EXPECT_EQ(sync.GetSamplesPerRefresh(), 44100 / 25);
}

// --- The multiplexer of two filters' pacing ---

TEST(OutputPacingMux, WithoutPacingObjectsIsNeverDueAndHasNoRate) {
  CTestFilter left(1, 1), right(1, 1);
  COutputDataSyncMux mux(left, right);
  EXPECT_FALSE(mux.IsUpdateDue());
  EXPECT_EQ(mux.GetRefreshRate(), 0.0);
  // Without pacing objects the reset and the setter have nothing to act on; the test only requires
  // that the calls return.
  mux.ResetCounter();
  mux.SetRefreshRate(25);
}

TEST(OutputPacingMux, DueWhenEitherIsDueAndResetsAndSetsBoth) {
  CTestFilter left(1, 1), right(1, 1);
  COutputDataSync a, b;
  for (COutputDataSync* sync : {&a, &b}) {
    sync->SetRefreshRate(50);
    sync->SetSampleRate(44100);
  }
  // Now only a is due, which shows that one of the two is enough.
  b.ResetCounter();
  left.outputDataSync = &a;
  right.outputDataSync = &b;
  COutputDataSyncMux mux(left, right);
  EXPECT_TRUE(mux.IsUpdateDue());
  mux.ResetCounter();
  EXPECT_FALSE(a.IsUpdateDue());
  EXPECT_FALSE(mux.IsUpdateDue());

  mux.SetRefreshRate(25);
  EXPECT_EQ(a.GetRefreshRate(), 25.0);
  EXPECT_EQ(b.GetRefreshRate(), 25.0);
  // The rates now differ, 25 for a and 40 for b, and the mux reports 40.
  b.SetRefreshRate(40);
  EXPECT_EQ(mux.GetRefreshRate(), 40.0);

  left.outputDataSync = nullptr; // the mux follows the filters' current objects
  // At 40 refreshes per second the threshold is 1102, so 1200 samples make b due on its own.
  b.AddSamples(1200);
  EXPECT_TRUE(mux.IsUpdateDue());
  EXPECT_EQ(mux.GetRefreshRate(), 40.0);
}
