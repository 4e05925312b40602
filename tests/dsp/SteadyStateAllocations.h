#pragma once
// Counts what a filter allocates once it runs: blocks of sound and of silence
// with parameter ramps of every order count, parameter changes and output
// refreshes. Only executables that link the counting operator new (test files
// named ...RealTime... or ...Allocation...) can use it.

#include <cstddef>

#include "DspTestSupport.h"
#include "dsp/Filter.h"
#include "dsp/ParamsValues.h"
#include "support/alloc/AllocationCounter.h"

namespace OrrinTest {

// Variations of every parameter: ramps of three orders, then of two, then a
// landing order, then none, as blocks bring them.
class CRamps {
public:
  explicit CRamps(int params) : m_variations(3, params) {}

  const Orrin::Audio::DSP::IParamsVariations* Next(int block) {
    const int orders = 3 - block % 4;
    m_variations.SetOrdersCount(orders);
    for (int o = 0; o < orders; ++o)
      for (int i = 0; i < m_variations.GetParamsCount(); ++i)
        m_variations.GetOrder(o).SetValue(i, o == 0 ? 1.0f + 0.1f * static_cast<float>(i) : 1e-4f);
    if (orders == 0)
      return nullptr;
    const Orrin::Audio::DSP::IParamsVariations& variations = m_variations;
    return &variations;
  }

private:
  Orrin::Audio::DSP::CDynamicParamsVariations m_variations;
};

// Runs blocks of `blockLength` samples of sound and of silence through the
// filter with parameter ramps and refreshes, and counts what the blocks after
// the first few allocate.
inline std::size_t SteadyStateAllocations(Orrin::Audio::DSP::IFilter& filter, int channels,
                                          int blockLength = 256) {
  using namespace Orrin::Audio::DSP;
  bool reset = true;
  filter.Setup(44100.0, reset);
  CTestChannels loud(channels, blockLength, 0.25f), quiet(channels, blockLength), out(channels, blockLength);
  CRamps ramps(filter.GetInputParamsInfo().GetCount());
  CParamsValues values(filter.GetInputParamsInfo().GetCount());
  const auto run = [&](int block) {
    CProcessData data;
    data.outputs = &out.Streams();
    data.samplesCount = blockLength;
    data.variations = ramps.Next(block);
    if (block % 3 == 2) {
      data.inputs = &quiet.Streams();
      filter.ProcessSilence(data);
    } else {
      data.inputs = &loud.Streams();
      filter.Process(data);
    }
    filter.SetParams(values);
    filter.UpdateOutputs();
  };
  for (int block = 0; block < 12; ++block)
    run(block);
  CCountAllocations counting;
  for (int block = 0; block < 24; ++block)
    run(block);
  return counting.GetCount();
}

} // namespace OrrinTest
