// The spectrum analyser filters on the audio thread: once set up at a sample
// rate, a change of Precision to any size (and of Speed), the blocks after it
// and the curves they refresh allocate and release nothing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/ParamsValues.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/analyser/SpectrelMulti.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/dsp/DspTestSupport.h"

namespace {

using Orrin::Audio::DSP::CParamsValues;
using Orrin::Audio::DSP::CProcessData;
using Orrin::Audio::DSP::IFilter;

// The maker is a plain function pointer, so the lambdas that fill it must capture nothing. The
// caller owns the filter it returns.
struct SFilterCase {
  const char* name;
  IFilter* (*make)();
};

class AnalyserRealTimeTest : public testing::TestWithParam<SFilterCase> {};

TEST_P(AnalyserRealTimeTest, PrecisionChangesAllocateNothingOnceSetUp) {
  constexpr int kBlock = 512;
  constexpr int kPrecision = 0, kSpeed = 1;
  for (const double rate : {44100.0, 22050.0, 96000.0}) {
    const std::unique_ptr<IFilter> filter(GetParam().make());
    bool reset = true;
    filter->Setup(rate, reset);
    OrrinTest::CTestChannels input(2, kBlock, 0.25f), output(2, kBlock);
    // Even samples of channel 0 and odd samples of channel 1 turn negative, which gives the two
    // channels different signals.
    for (int i = 0; i < kBlock; ++i)
      input[i % 2][static_cast<std::size_t>(i)] = -0.25f;
    CParamsValues values(filter->GetInputParamsInfo().GetCount());
    for (int i = 0; i < values.GetCount(); ++i)
      values.SetValue(i, filter->GetInputParamsInfo().GetAt(i)->GetDefault());
    // The order jumps between large and small sizes and returns to 10, so both growing and
    // shrinking are tried.
    for (const int precision : {10, 1, 9, 2, 8, 3, 7, 4, 6, 5, 10}) {
      // Counting starts after Setup, whose allocations are allowed, and before SetParams, so the
      // change itself is counted. A new counter per step lets a failure name its Precision.
      const OrrinTest::CCountAllocations counting;
      values.SetValue(kPrecision, static_cast<float>(precision));
      values.SetValue(kSpeed, precision % 2 ? 0.0f : 200.0f);
      filter->SetParams(values);
      // 40 blocks are 20480 samples, more than the 16384 of CSpectrelMulti's largest transform, so
      // that one also completes while counting.
      for (int block = 0; block < 40; ++block) {
        CProcessData data;
        data.inputs = &input.Streams();
        data.outputs = &output.Streams();
        data.samplesCount = kBlock;
        filter->Process(data);
        filter->UpdateOutputs();
      }
      EXPECT_EQ(counting.GetCount(), 0u) << GetParam().name << " at " << rate << " Hz, Precision " << precision;
      EXPECT_EQ(counting.GetReleaseCount(), 0u)
          << GetParam().name << " at " << rate << " Hz, Precision " << precision;
    }
  }
}

// The casts give both lambdas the return type IFilter*, which their conversion to the maker's
// pointer type needs.
INSTANTIATE_TEST_SUITE_P(
    Filters, AnalyserRealTimeTest,
    testing::Values(SFilterCase{"product", [] { return static_cast<IFilter*>(new PluginsFilters::CSpectrelMulti()); }},
                    SFilterCase{"general", [] {
                                  return static_cast<IFilter*>(
                                      new Orrin::Audio::DSP::Filters::CSpectrumAnalyzer(2));
                                }}),
    [](const testing::TestParamInfo<SFilterCase>& info) { return std::string(info.param.name); });

} // namespace
