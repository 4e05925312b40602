#pragma once
// The block loop of the mixer channel: the input streams are read one frame
// (one sample of every channel) at a time, the channel processes the frame in
// place, the frame goes to the output streams, and after every frame the
// channel's parameter ramps advance; while they ramp, the channel's output
// gain is recomputed every 2^shift frames.
//
// The loop works on any channel type that offers (see MixerChannel below):
//   ReadParams(values, order)  fills ramp slot `order` from a value vector
//   SetParams(values)          the filter's own SetParams (ramp slot 0)
//   ProcessFrame(frame)        processes one frame of floats in place
//   GetRamp()                  its CMixerChannelRamp
// It allocates nothing: the cursors are sized when the channel is built.

#include <algorithm>
#include <cmath>
#include <concepts>

#include "core/DynamicVector.h"
#include "dsp/Filter.h"

namespace Orrin::Audio::DSP {

// The frame cursors a channel keeps for the loop (and any other filter that
// works frame by frame).
struct CPeakLevels {
  // inputsCount inputs, outputsCount outputs; the output gain follows a ramp
  // every 2^refreshShift frames (the shift taken modulo 32).
  CPeakLevels(int inputsCount, int outputsCount, int refreshShift)
      : frame(std::max(inputsCount, outputsCount)), inputBuffers(inputsCount), inputStrides(inputsCount),
        inputPositions(inputsCount), outputBuffers(outputsCount), outputStrides(outputsCount),
        outputPositions(outputsCount), inputsCount(inputsCount), outputsCount(outputsCount),
        refreshMask(static_cast<int>((1u << (static_cast<unsigned>(refreshShift) & 31u)) - 1u)) {}

  // True when the block brings at least inputsCount input and outputsCount
  // output streams.
  bool CanRun(const IConstAudioStreams* inputs, const IAudioStreams* outputs) const {
    return inputs && outputs && inputs->GetCount() >= inputsCount && outputs->GetCount() >= outputsCount;
  }

  // Points the cursors at the first sample of each stream (CanRun must hold).
  void Attach(const IConstAudioStreams& inputs, IAudioStreams& outputs) {
    for (int i = 0; i < inputsCount; ++i) {
      const IAudioStream& stream = *inputs.GetAt(i);
      inputBuffers[i] = stream.GetBuffer();
      inputStrides[i] = stream.GetStride();
      inputPositions[i] = 0;
    }
    for (int i = 0; i < outputsCount; ++i) {
      IAudioStream& stream = *outputs.GetAt(i);
      outputBuffers[i] = stream.GetBuffer();
      outputStrides[i] = stream.GetStride();
      outputPositions[i] = 0;
    }
  }

  // Reads the next sample of every input into the frame.
  float* ReadFrame() {
    float* values = frame.GetData();
    for (int i = 0; i < inputsCount; ++i) {
      values[i] = inputBuffers[i][inputPositions[i]];
      inputPositions[i] += inputStrides[i];
    }
    return values;
  }

  // Writes the frame to the next sample of every output.
  void WriteFrame() {
    const float* values = frame.GetData();
    for (int i = 0; i < outputsCount; ++i) {
      outputBuffers[i][outputPositions[i]] = values[i];
      outputPositions[i] += outputStrides[i];
    }
  }

  // The current frame, one float per channel.
  Core::TFixedArray<float> frame;
  Core::TFixedArray<const float*> inputBuffers;
  Core::TFixedArray<int> inputStrides;
  // Index of the next float of each input.
  Core::TFixedArray<int> inputPositions;
  Core::TFixedArray<float*> outputBuffers;
  Core::TFixedArray<int> outputStrides;
  Core::TFixedArray<int> outputPositions;
  int inputsCount;
  int outputsCount;
  // The output gain is recomputed at frames whose index ANDed with the mask is 0.
  int refreshMask;
};

// The ramped parameters of a mixer channel and the output gain they give.
struct CMixerChannelRamp {
  // One ramp order: the values (order 0), or their per-sample changes (a
  // ratio for the gain factor, differences for the two amounts).
  struct CSlot {
    float gainFactor = 1.0f;
    float firstAmount = 0.0f;
    float secondAmount = 0.0f;
  };

  // Advances the ramp by one sample over `orders` orders (each slot k by slot
  // k + 1, from the highest order down).
  void Step(int orders) {
    for (int k = orders - 2; k >= 0; --k) {
      slots[k].gainFactor *= slots[k + 1].gainFactor;
      slots[k].firstAmount += slots[k + 1].firstAmount;
      slots[k].secondAmount += slots[k + 1].secondAmount;
    }
  }

  // The gain factor of slot 0 divided by (|first amount| + 1) and by
  // (|second amount| + 1).
  void UpdateOutputGain() {
    const CSlot& slot = slots[0];
    outputGain = (1.0f / (std::fabs(slot.secondAmount) + 1.0f)) *
                 (1.0f / (std::fabs(slot.firstAmount) + 1.0f)) * slot.gainFactor;
  }

  CSlot slots[3];
  // Read by the channel's frame processing.
  float outputGain = 1.0f;
};

template <class C>
concept MixerChannel = requires(C& channel, const IConstParamsValues& values, float* frame) {
  channel.ReadParams(values, 0);
  channel.SetParams(values);
  channel.ProcessFrame(frame);
  { channel.GetRamp() } -> std::same_as<CMixerChannelRamp&>;
};

// Runs one block through the channel. Nothing happens when the block lacks
// inputs or outputs, or has fewer streams than the cursors count.
template <MixerChannel C>
void ProcessFrameStreams(CPeakLevels& cursors, C& channel, const CProcessData& data) {
  if (!cursors.CanRun(data.inputs, data.outputs))
    return;

  const int orders = data.variations ? std::min(data.variations->GetCount(), 3) : 0;
  for (int k = 1; k < orders; ++k)
    channel.ReadParams(data.variations->GetVariation(k), k);
  if (orders > 0)
    channel.SetParams(data.variations->GetVariation(0));

  cursors.Attach(*data.inputs, *data.outputs);
  CMixerChannelRamp& ramp = channel.GetRamp();
  for (int s = 0; s < data.samplesCount; ++s) {
    channel.ProcessFrame(cursors.ReadFrame());
    cursors.WriteFrame();
    if (orders > 1) {
      ramp.Step(orders);
      if ((s & cursors.refreshMask) == 0)
        ramp.UpdateOutputGain();
    }
  }
}

} // namespace Orrin::Audio::DSP
