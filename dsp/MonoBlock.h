#pragma once
// What every one-channel filter (one input, one output) does first with a
// block: it takes the block's ramp orders, and it walks stream 0 of the
// inputs and of the outputs, each with its own stride. Input and output may
// be the same buffer (in-place processing): a filter reads a sample before it
// writes its output.

#include <algorithm>

#include "dsp/AudioStreamUtilities.h"
#include "dsp/ParamsValues.h"
#include "dsp/ProcessInfo.h"

namespace Orrin::Audio::DSP {

// The description of one input and one output, shared by every such filter.
inline const IProcessInfo& GetMonoProcessInfo() {
  static const CProcessInfo info(1, 1);
  return info;
}

// The most ramp orders a filter follows: values, slope and curvature.
inline constexpr int kMaxRampOrders = 3;

// Takes the block's variations: orders 1 to k - 1 (k at most kMaxRampOrders)
// go to mapOrder(order, values), then order 0 to setParams(values). Returns
// k, 0 without variations; with k > 1 the filter ramps through the block.
template <class MapOrder, class SetParams>
int TakeBlockVariations(const IParamsVariations* variations, MapOrder&& mapOrder, SetParams&& setParams) {
  const int orders = variations ? std::min(variations->GetCount(), kMaxRampOrders) : 0;
  for (int k = 1; k < orders; ++k)
    mapOrder(k, variations->GetVariation(k));
  if (orders > 0)
    setParams(variations->GetVariation(0));
  return orders;
}

// The same for a filter that maps ramp orders with one of its own member
// functions and takes order 0 through its SetParams.
template <class F>
int TakeBlockVariations(const IParamsVariations* variations, F& filter,
                        void (F::*mapOrder)(int, const IConstParamsValues&)) {
  return TakeBlockVariations(
      variations, [&](int order, const IConstParamsValues& values) { (filter.*mapOrder)(order, values); },
      [&](const IConstParamsValues& values) { filter.SetParams(values); });
}

// Stream 0 of a block's inputs and outputs.
struct CMonoStreams {
  const float* in = nullptr;
  float* out = nullptr;
  int inStride = 0;
  int outStride = 0;

  // False, and nothing set, when either side has no stream.
  bool Attach(const IConstAudioStreams& inputs, IAudioStreams& outputs) {
    if (inputs.GetCount() < 1 || outputs.GetCount() < 1)
      return false;
    const IAudioStream& input = *inputs.GetAt(0);
    IAudioStream& output = *outputs.GetAt(0);
    in = input.GetBuffer();
    out = output.GetBuffer();
    inStride = input.GetStride();
    outStride = output.GetStride();
    return true;
  }

  // Moves on to the next sample of both streams.
  void Advance() {
    in += inStride;
    out += outStride;
  }
};

} // namespace Orrin::Audio::DSP
