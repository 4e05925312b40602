/*
 * Limits the signal by multiplying each sample with a gain computed from its peak envelope.
 * SetParams and the ramps of a block both convert parameter values through MapParams into m_slots,
 * where slot 0 holds the current values and higher slots their per-sample changes. Apply passes
 * slot 0 on to the follower and the knee start. OnProcess updates the follower, asks Gain for the
 * factor and keeps the last one for the output parameter.
 */
#include "modules/BrickwallLimiter.h"

#include <algorithm>

#include "dsp/Denormals.h"
#include "dsp/MakerInfo.h"
#include "dsp/MonoBlock.h"
#include "dsp/SampleCounts.h"
#include "math/FunctionsLibrary.h"
#include "modules/ModuleSupport.h"

namespace Orrin::Audio::DSP::Filters {

namespace {

using DataModel::Objects::CParamInfo;
using DataModel::Objects::CProductInfo;
using Modules::FormattedParamInfo;

const IConstParamsInfo& LimiterInputParamsInfo() {
  static const CParamInfo params[CBrickwallLimiter::kParamsCount] = {
      FormattedParamInfo("Release", 0.0f, 5.0f, 0.5f, "s", "%.2f"),
      FormattedParamInfo("Knee", 0.0f, 12.0f, 3.0f, "dB", "%.1f"),
  };
  static const Modules::CParamsInfoCollection collection(CBrickwallLimiter::kParamsCount, params);
  return collection;
}

const IConstParamsInfo& LimiterOutputParamsInfo() {
  static const CParamInfo gain = FormattedParamInfo("Gain", -60.0f, 0.0f, 0.0f, "dB", "%.1f");
  static const Modules::CParamsInfoCollection collection(1, &gain);
  return collection;
}

} // namespace

CBrickwallLimiter::CBrickwallLimiter() {
  SetInputParamsInfo(LimiterInputParamsInfo());
  SetOutputParamsInfo(LimiterOutputParamsInfo());
}

const IConstProductInfo& CBrickwallLimiter::GetProductInfo() const {
  static const CProductInfo info = MakeModuleProductInfo("Brickwall Limiter", "1");
  return info;
}

void CBrickwallLimiter::MapParams(int order, const IConstParamsValues& values) {
  if (!Modules::HasValues(values, kParamsCount))
    return;
  CSlot& slot = m_slots[order];
  slot.release = static_cast<float>(static_cast<double>(values.GetValue(kRelease)) * GetSampleRate());
  // The default 3 dB gives t = 10^-0.15, about 0.708. For a higher order the same formula turns a
  // change in dB into a factor, so OnProcess multiplies the knee starts but adds the releases.
  slot.kneeStart = Math::FunctionsLibrary::Power(10.0f, -values.GetValue(kKnee) * 0.05f);
}

void CBrickwallLimiter::Apply() {
  // A knee depth below 0 (t above 1) means no knee; NaN too.
  const float t = m_slots[0].kneeStart;
  m_kneeStart = t < 1.0f ? t : 1.0f;
  m_follower.Setup(0.0f, 0, Modules::NonNegative(m_slots[0].release));
}

void CBrickwallLimiter::SetParams(const IConstParamsValues& values) {
  if (GetSampleRate() == 0.0 || !Modules::HasValues(values, kParamsCount))
    return;
  MapParams(0, values);
  Apply();
}

int CBrickwallLimiter::GetTailLength() const {
  // At 48000 Hz a release of 0.5 s is 24000 samples, so the tail is 96000.
  return std::max(0, SaturatedInt(4.0 * static_cast<double>(m_slots[0].release)));
}

void CBrickwallLimiter::OnReset() {
  m_follower.Reset();
  m_lastGain = 1.0f;
}

float CBrickwallLimiter::Gain(float u, float t) {
  // The pieces join without a step: at u = 2 - t the knee formula yields an output of exactly 1.
  // With t = 0.7 and u = 1 it yields 1 - 0.09 / 1.2 = 0.925. At t = 1 the knee is empty, so its
  // division by zero is not reached.
  if (u > 2.0f - t)
    return 1.0f / u;
  if (u > t)
    return (u - (u - t) * (u - t) / ((1.0f - t) * 4.0f)) / u;
  return 1.0f;
}

void CBrickwallLimiter::OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                                  const IParamsVariations* variations) {
  CMonoStreams streams;
  if (!streams.Attach(inputs, outputs))
    return;
  const int orders = TakeBlockVariations(variations, *this, &CBrickwallLimiter::MapParams);

  const float& envelope = m_follower.GetEnvelopes()[0];
  for (int j = 0; j < samplesCount; ++j, streams.Advance()) {
    const float x = *streams.in;
    m_follower.ProcessFrame(&x);
    m_lastGain = Gain(envelope, m_kneeStart);
    const float y = m_lastGain * x;
    *streams.out = Flushed(y);
    if (orders > 1) {
      // The highest order goes first, so each slot takes in the already advanced one above it:
      // releases {100, 2, 1} become {103, 3, 1}, then {107, 4, 1}.
      for (int k = orders - 2; k >= 0; --k) {
        m_slots[k].release += m_slots[k + 1].release;
        m_slots[k].kneeStart *= m_slots[k + 1].kneeStart;
      }
      Apply();
    }
  }
}

void CBrickwallLimiter::OnUpdateOutputParams() { m_outputValues.SetValue(0, Algorithm::FastTodB(m_lastGain)); }

} // namespace Orrin::Audio::DSP::Filters
