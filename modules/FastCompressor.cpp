/*
 * Reduces the level of a mono signal sample by sample, with a gain computed from its envelope.
 * Parameters are first mapped into ramp slots, and Apply derives the follower and gain settings
 * from slot 0. During a block each sample updates the envelope, gets its gain and is written, and
 * only then do the slots advance. The last gain is kept for the output parameter.
 */
#include "modules/FastCompressor.h"

#include <algorithm>

#include "dsp/Denormals.h"
#include "dsp/MakerInfo.h"
#include "dsp/MonoBlock.h"
#include "math/FunctionsLibrary.h"
#include "modules/ModuleSupport.h"

namespace Orrin::Audio::DSP::Filters {

namespace {

using DataModel::Objects::CParamInfo;
using DataModel::Objects::CProductInfo;
using DataModel::Objects::kParamTypeContinuous;

const IConstParamsInfo& CompressorInputParamsInfo() {
  // The entries stand in the order of EParam, because MapParams reads the values by those indices.
  static const CParamInfo params[CFastCompressor::kParamsCount] = {
      CParamInfo("Attack Time", 0.0f, kParamTypeContinuous, 5000.0f, 100.0f, "ms", ""),
      CParamInfo("Decay Time", 0.0f, kParamTypeContinuous, 5000.0f, 700.0f, "ms", ""),
      CParamInfo("Threshold", -60.0f, kParamTypeContinuous, 0.0f, 0.0f, "dB", ""),
      CParamInfo("Knee", 0.0f, kParamTypeContinuous, 30.0f, 0.0f, "dB", ""),
      CParamInfo("", 0.0f, kParamTypeContinuous, 0.0f, 0.0f, "", ""),
  };
  static const Modules::CParamsInfoCollection collection(CFastCompressor::kParamsCount, params);
  return collection;
}

const IConstParamsInfo& CompressorOutputParamsInfo() {
  static const CParamInfo compression("Compression", -60.0f, kParamTypeContinuous, 0.0f, 0.0f, "dB", "");
  static const Modules::CParamsInfoCollection collection(1, &compression);
  return collection;
}

// Converts decibels to a linear factor: -20 dB gives 0.1. A sum of decibels becomes a product of
// factors, which is why the threshold and knee slots ramp by multiplication.
float PowerOfTen(float dB) { return Math::FunctionsLibrary::Power(10.0f, dB * 0.05f); }

} // namespace

CFastCompressor::CFastCompressor() {
  SetInputParamsInfo(CompressorInputParamsInfo());
  SetOutputParamsInfo(CompressorOutputParamsInfo());
}

CFastCompressor& CFastCompressor::operator=(const CFastCompressor& other) {
  if (this != &other) {
    CopyFrom(other);
    std::copy(std::begin(other.m_slots), std::end(other.m_slots), m_slots);
  }
  return *this;
}

const IConstProductInfo& CFastCompressor::GetProductInfo() const {
  static const CProductInfo info = MakeModuleProductInfo("Fast Compressor", "1");
  return info;
}

// `order` indexes m_slots and must be 0 to 2. At 48000 Hz an attack value of 0.1 becomes 4800
// samples. Too short a vector leaves the slot as it was.
void CFastCompressor::MapParams(int order, const IConstParamsValues& values) {
  if (!Modules::HasValues(values, kParamsCount))
    return;
  const double rate = GetSampleRate();
  CSlot& slot = m_slots[order];
  slot.attack = static_cast<float>(static_cast<double>(values.GetValue(kAttack)) * rate);
  slot.release = static_cast<float>(static_cast<double>(values.GetValue(kRelease)) * rate);
  slot.threshold = PowerOfTen(values.GetValue(kThreshold));
  slot.slope = values.GetValue(kSlope);
  slot.knee = PowerOfTen(values.GetValue(kKnee));
}

void CFastCompressor::Apply() {
  const CSlot& slot = m_slots[0];
  // The times are limited here and not in MapParams, since a slot may hold a negative change and a
  // ramp may carry slot 0 below zero.
  m_follower.Setup(Modules::NonNegative(slot.attack), 0, Modules::NonNegative(slot.release));
  m_slope = slot.slope;
  m_threshold = slot.threshold;
  // A knee factor below 1 (or NaN) means a hard knee.
  const float knee = slot.knee > 1.0f ? slot.knee : 1.0f;
  // A threshold of 0.5 and a knee factor of 2 give 0.25, so the knee spans 0.25 to 0.75. As the
  // factor is at least 1, the lower edge, threshold / knee, stays above zero for a positive
  // threshold.
  m_kneeHalfWidth = m_threshold - m_threshold / knee;
}

void CFastCompressor::SetParams(const IConstParamsValues& values) {
  if (GetSampleRate() == 0.0 || !Modules::HasValues(values, kParamsCount))
    return;
  MapParams(0, values);
  Apply();
}

void CFastCompressor::OnReset() {
  m_follower.Reset();
  m_lastGain = 1.0f;
}

// With C = 0.5, B = 0.25 and S = 0.5, an envelope of 1 gives 0.75 and one of 0.5 gives 0.9375. At
// 0.75 both formulas give an output level of 0.625, so the curve has no jump.
float CFastCompressor::Gain(float d) const {
  const float c = m_threshold;
  const float b = m_kneeHalfWidth;
  if (d > c + b)
    return ((d - c) * m_slope + c) / d;
  // With a hard knee B is 0 and this test repeats the one above, so the division by 4B is not
  // reached. A NaN envelope fails both tests and gets gain 1.
  if (d > c - b) {
    const float e = d - c + b;
    return ((m_slope - 1.0f) * e * e / (4.0f * b) + d) / d;
  }
  return 1.0f;
}

void CFastCompressor::OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                                const IParamsVariations* variations) {
  CMonoStreams streams;
  if (!streams.Attach(inputs, outputs))
    return;
  const int orders = TakeBlockVariations(variations, *this, &CFastCompressor::MapParams);

  // A shift of 3 gives mask 7, which selects samples 0, 8, 16 and so on. Limiting the shift to 31
  // keeps the operation defined.
  const int mask = static_cast<int>((1u << (static_cast<unsigned>(m_updateShift) & 31u)) - 1u);
  const float& envelope = m_follower.GetEnvelopes()[0];
  for (int j = 0; j < samplesCount; ++j, streams.Advance()) {
    const float x = *streams.in;
    m_follower.ProcessFrame(&x);
    m_lastGain = Gain(envelope);
    const float y = m_lastGain * x;
    *streams.out = Flushed(y);
    if (orders > 1) {
      // Higher orders advance first, so slot 0 receives the step already updated for this sample.
      // With value 1, step 0.5 and second step 0.1, the step becomes 0.6 and the value 1.6.
      for (int k = orders - 2; k >= 0; --k) {
        CSlot& slot = m_slots[k];
        const CSlot& step = m_slots[k + 1];
        slot.attack += step.attack;
        slot.release += step.release;
        slot.threshold *= step.threshold;
        slot.slope += step.slope;
        slot.knee *= step.knee;
      }
      // The slots advance on every sample even when this refresh is skipped, so the next one picks
      // up the whole change.
      if ((j & mask) == 0)
        Apply();
    }
  }
}

// Reports the gain of the latest processed sample, not the lowest gain of the block.
void CFastCompressor::OnUpdateOutputParams() { m_outputValues.SetValue(0, Algorithm::FastTodB(m_lastGain)); }

} // namespace Orrin::Audio::DSP::Filters
