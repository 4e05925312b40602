// Every module over sample rates from 8 to 192 kHz, block lengths from 0 to
// 8192 samples, signals from silence to +20 dB and random parameter values
// and ramps (which may overshoot the parameters' ranges a little): no output
// may be NaN, infinite or denormal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "ModuleTestSupport.h"
#include "modules/BrickwallLimiter.h"
#include "modules/CorvelEQ.h"
#include "modules/FastCompressor.h"
#include "modules/MultibandMixer.h"
#include "modules/PassFilters.h"
#include "modules/PeakMeter.h"
#include "modules/StereoMixerChannel.h"
#include "modules/TessarEQ.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::CTestChannels;

constexpr int kMaxBlock = 8192;
constexpr int kRates = 8;
constexpr int kBlocksPerRate = 24;

// `make` returns a new filter that the caller must delete. It runs inside the test, so registering
// the cases builds no filter. The seed fixes the case's random sequence.
struct CModuleCase {
  const char* name;
  std::function<IFilter*()> make;
  unsigned seed;
};

// Drives one filter with random blocks and parameters.
class CSweep {
public:
  // Sizes the outputs by the number of inputs, so it expects filters with as many outputs as
  // inputs.
  CSweep(IFilter& filter, unsigned seed)
      : m_filter(filter), m_random(seed), m_channels(filter.GetProcessInfo().GetInputsInfo().GetCount()),
        m_params(filter.GetInputParamsInfo().GetCount()), m_input(m_channels, kMaxBlock),
        m_output(m_channels, kMaxBlock), m_values(m_params), m_variations(3, m_params) {}

  // One filter goes through all the rates, the two extremes first, so each Setup after the first
  // meets a filter that has already run.
  void Run() {
    for (int r = 0; r < kRates; ++r) {
      const double rate = r == 0 ? 8000.0 : r == 1 ? 192000.0 : Uniform(8000.0, 192000.0);
      bool reset = true;
      m_filter.Setup(rate, reset);
      for (int b = 0; b < kBlocksPerRate; ++b) {
        SCOPED_TRACE(testing::Message() << "rate " << rate << ", block " << b);
        RunBlock(BlockLength(b));
        // A failed ASSERT in RunBlock leaves only that function; without this check the sweep
        // would go on and report follow-on failures.
        if (testing::Test::HasFatalFailure())
          return;
      }
    }
  }

private:
  // All random choices draw from the one generator, so adding, removing or reordering a draw
  // changes everything that follows it for a given seed.
  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_random); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

  // 0, 1 and 8192 among lengths spread over the octaves in between.
  int BlockLength(int block) {
    if (block == 0)
      return 0;
    if (block == 1)
      return 1;
    if (block == 2)
      return kMaxBlock;
    // The exponent is uniform, so short lengths are as well covered as long ones: 6.5 gives 90.5,
    // cut to 90.
    return static_cast<int>(std::exp2(Uniform(0.0, 13.0)));
  }

  // The range random values of parameter i come from: its described range,
  // or +-12 around a range of one value.
  void Range(int i, float& low, float& high) const {
    const IConstParamInfo& info = *m_filter.GetInputParamsInfo().GetAt(i);
    low = info.GetMin();
    high = info.GetMax();
    if (!(high > low)) {
      low -= 12.0f;
      high += 12.0f;
    }
  }

  float RandomValue(int i) {
    float low, high;
    Range(i, low, high);
    return static_cast<float>(Uniform(low, high));
  }

  // Random values and, for `orders` > 1, ramps that end at other random
  // values after n samples, with a random bend for three orders.
  const IParamsVariations* RandomVariations(int orders, int n) {
    // The object is reused from block to block; the loop below overwrites every order in use.
    m_variations.SetOrdersCount(orders);
    for (int i = 0; i < m_params; ++i) {
      float low, high;
      Range(i, low, high);
      const double start = RandomValue(i);
      const double end = RandomValue(i);
      const double span = static_cast<double>(high - low);
      // The bend adds up to bend * n * (n + 1) / 2 over the block, which the step takes off again
      // so that the ramp still ends at `end`. With n = 100, a span of 20 and a draw of 1, bend is
      // 0.002 and adds 10.1; from 0 to 10 the step is then (10 - 10.1) / 100 = -0.001. The path
      // strays from a straight line by at most an eighth of the span, here 2.5, which is how
      // values can leave their range. An empty block would divide by zero, hence the tests of n.
      const double bend = orders > 2 && n > 0 ? Uniform(-1.0, 1.0) * span / (static_cast<double>(n) * n) : 0.0;
      const double step = n > 0 ? (end - start - bend * n * (n + 1) / 2.0) / n : 0.0;
      m_variations.GetOrder(0).SetValue(i, static_cast<float>(start));
      if (orders > 1)
        m_variations.GetOrder(1).SetValue(i, static_cast<float>(step));
      if (orders > 2)
        m_variations.GetOrder(2).SetValue(i, static_cast<float>(bend));
    }
    // Points to the member, so the result holds only until the next call.
    const IParamsVariations& variations = m_variations;
    return &variations;
  }

  void FillInput(int n) {
    // One level serves all channels of the block. 10 is the +20 dB case; 1e-30 is still a normal
    // float, but small enough for further scaling to reach the denormal range.
    static const float levels[] = {0.0f, 1e-30f, 1e-6f, 0.01f, 0.5f, 1.0f, 10.0f};
    const float level = levels[Pick(7)];
    for (int c = 0; c < m_channels; ++c)
      for (int i = 0; i < n; ++i)
        m_input[c][static_cast<size_t>(i)] = level * static_cast<float>(Uniform(-1.0, 1.0));
  }

  void RunBlock(int n) {
    FillInput(n);
    const IParamsVariations* variations = nullptr;
    // One block in five sets fixed values through SetParams, one leaves the parameters alone, and
    // three pass variations of one to three orders. Without variations the block gets a null
    // pointer.
    switch (Pick(5)) {
    case 0:
      for (int i = 0; i < m_params; ++i)
        m_values.SetValue(i, RandomValue(i));
      m_filter.SetParams(m_values);
      break;
    case 1:
      break;
    default:
      variations = RandomVariations(Pick(3) + 1, n);
      break;
    }
    CProcessData data = OrrinTest::Block(m_input, m_output, n, variations);
    // Silent processing is mixed in at random, so the filter also switches between the two paths
    // while its state is still decaying. Its output meets the same checks.
    if (Pick(6) == 0)
      m_filter.ProcessSilence(data);
    else
      m_filter.Process(data);
    for (int c = 0; c < m_channels; ++c)
      for (int i = 0; i < n; ++i) {
        const float sample = m_output[c][static_cast<size_t>(i)];
        // Exact zeros pass. For n = 0 no sample is checked, but the outputs and curves below still
        // are.
        ASSERT_TRUE(std::isfinite(sample) && std::fpclassify(sample) != FP_SUBNORMAL)
            << "channel " << c << ", sample " << i << " of " << n << ": " << sample;
      }

    m_filter.UpdateOutputs();
    const IConstParamsValues& outputs = m_filter.GetOutputParamsValues();
    for (int i = 0; i < outputs.GetCount(); ++i)
      ASSERT_TRUE(std::isfinite(outputs.GetValue(i))) << "output " << i;
    // A curve in dB reads -inf where the gain is 0 (above half the rate).
    for (int i = 0; i < m_filter.GetOutputCurves().GetCount(); ++i)
      for (const float f : {20.0f, 1000.0f, 20000.0f})
        ASSERT_FALSE(std::isnan(m_filter.GetOutputCurves().GetValue(i).GetValue(f))) << "curve " << i;
    ASSERT_GE(m_filter.GetTailLength(), 0);
  }

  // Not owned: the filter must outlive the sweep.
  IFilter& m_filter;
  std::mt19937 m_random;
  // The two counts must stay declared above the buffers and parameter sets, as members are
  // initialised in declaration order and those are sized from them.
  int m_channels;
  int m_params;
  CTestChannels m_input;
  CTestChannels m_output;
  CParamsValues m_values;
  CDynamicParamsVariations m_variations;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const CModuleCase& c, std::ostream* os) { *os << c.name; }

class ModulesSweepTest : public testing::TestWithParam<CModuleCase> {};

TEST_P(ModulesSweepTest, NoNaNInfinityOrDenormal) {
  const std::unique_ptr<IFilter> filter(GetParam().make());
  CSweep(*filter, GetParam().seed).Run();
}

IFilter* CompressorEvery16() {
  auto* compressor = new Filters::CFastCompressor();
  // A shift of 4 corresponds to the 16 in the name, 1 << 4.
  compressor->SetUpdateShift(4);
  return compressor;
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation. The multiband core comes from cloning its prototype, which gives the test an object
// of its own to delete.
INSTANTIATE_TEST_SUITE_P(
    Modules, ModulesSweepTest,
    testing::Values(CModuleCase{"MixerChannel", [] { return new PluginsFilters::CStereoMixerChannel(); }, 1},
                    CModuleCase{"LowPass", [] { return new Filters::CLowPassFilter(); }, 2},
                    CModuleCase{"HighPass", [] { return new Filters::CHighPassFilter(); }, 3},
                    CModuleCase{"MonoMeter", [] { return new Filters::CPeakMeter(1); }, 4},
                    CModuleCase{"StereoMeter", [] { return new Filters::CPeakMeter(2); }, 5},
                    CModuleCase{"Limiter", [] { return new Filters::CBrickwallLimiter(); }, 6},
                    CModuleCase{"Compressor", [] { return new Filters::CFastCompressor(); }, 7},
                    CModuleCase{"CompressorEvery16", &CompressorEvery16, 8},
                    CModuleCase{"MultibandCore", [] { return PluginsFilters::CStereoGaldren::GetCorePrototype().Clone(); }, 9},
                    CModuleCase{"MultibandMixer", [] { return new PluginsFilters::CStereoGaldren(); }, 10},
                    CModuleCase{"CorvelEQ", [] { return new PluginsFilters::CCorvelEQ(); }, 11},
                    CModuleCase{"StereoCorvelEQ", [] { return new PluginsFilters::CStereoCorvelEQ(); }, 12},
                    CModuleCase{"WideningCorvelEQ", [] { return new PluginsFilters::CWideningCorvelEQ(); }, 13},
                    CModuleCase{"TessarEQ", [] { return new PluginsFilters::CTessarEQ(); }, 14},
                    CModuleCase{"StereoTessarEQ", [] { return new PluginsFilters::CStereoTessarEQ(); }, 15},
                    CModuleCase{"WideningTessarEQ", [] { return new PluginsFilters::CWideningTessarEQ(); }, 16}),
    [](const testing::TestParamInfo<CModuleCase>& info) { return std::string(info.param.name); });

} // namespace
