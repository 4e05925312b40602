/*
 * Builds the parameter and curve descriptions that modules publish, and does the shared arithmetic
 * for ramps, tails and design frequencies. For a ramped block, BlockOrders first decides how many
 * orders are usable, and BlockEndValues then evaluates that polynomial at the block's end in one
 * step. The functions keep no state between calls except the axis descriptions in
 * ResponseCurveInfo, which are built once.
 */
#include "modules/ModuleSupport.h"

#include <algorithm>
#include <climits>
#include <numbers>

#include "datamodel/ParamValueToText.h"
#include "dsp/BiquadFilter.h"
#include "dsp/MonoBlock.h"
#include "dsp/SampleCounts.h"

namespace Orrin::Audio::DSP::Modules {

using DataModel::Objects::CParamInfo;

CParamInfo FormattedParamInfo(const char* name, float min, float max, float defaultValue, const char* unit,
                              const char* format, int type) {
  // The constructor takes the type between the minimum and the maximum, unlike this function,
  // where it comes last.
  return CParamInfo(name, min, type, max, defaultValue, unit, "",
                    new DataModel::Objects::CParamValueToText(format, "{value}"));
}

CParamInfo ButtonParamInfo(const char* name) {
  return CParamInfo(name, 0.0f, DataModel::Objects::kParamTypeTrigger, 1.0f, 0.0f, "", "");
}

double ClampedDesignAngle(double w, double invSampleRate) {
  // The highest design frequency, as a fraction of the rate.
  constexpr double kHighestRatio = 0.49;
  // The ceiling is 0.98 pi radians per sample, for example 23520 Hz at a rate of 48000 Hz.
  return Filters::BoundedDesignAngle(w, invSampleRate, 2.0 * std::numbers::pi * kHighestRatio);
}

CParamInfo SwitchParamInfo(const char* name, float defaultValue, const char* labels) {
  return CParamInfo(name, 0.0f, DataModel::Objects::kParamTypeBoolean, 1.0f, defaultValue, "", "",
                    new DataModel::Objects::CEnumToText(labels, 0));
}

DataModel::Objects::CCurveInfo ResponseCurveInfo(const char* name, EResponse response) {
  using DataModel::Objects::kParamTypeContinuous;
  // Statics last until the program ends, so whatever the returned description keeps of them stays
  // valid.
  static const CParamInfo frequency("Frequency", 20.0f, kParamTypeContinuous, 22000.0f, 20.0f, "Hz", "");
  static const CParamInfo gain("Gain", 0.01f, kParamTypeContinuous, 100.0f, 1.0f, "", "");
  static const CParamInfo gaindB("Gain", -40.0f, kParamTypeContinuous, 40.0f, 0.0f, "dB", "");
  static const CParamInfo phase("Phase", 0.0f, kParamTypeContinuous, 1.0f, 0.0f, "", "");
  const CParamInfo& y = response == EResponse::kGain ? gain : response == EResponse::kGaindB ? gaindB : phase;
  return DataModel::Objects::CCurveInfo(name, frequency, y);
}

CLegacyPreset DefaultsPreset(const char* name, const IConstParamsInfo& descriptions) {
  return CLegacyPreset(name, CParamsDefaults(descriptions));
}

int BlockOrders(const IParamsVariations* variations, int count) {
  const int orders = variations ? std::min(variations->GetCount(), kMaxRampOrders) : 0;
  // One order that is too short rejects the whole ramp, even when order 0 is long enough.
  for (int k = 0; k < orders; ++k)
    if (!HasValues(variations->GetVariation(k), count))
      return 0;
  return orders;
}

// Order 0 is read unconditionally, so call this only when BlockOrders gave at least 1. With orders
// 1, 0.5 and 0.1 and n = 4, the result is 1 + 4 x 0.5 + 10 x 0.1 = 4.
void BlockEndValues(const IParamsVariations& variations, int orders, int n, IParamsValues& target) {
  const double steps = n;
  // After n steps an order-2 value has been added n (n + 1) / 2 times.
  const double bends = steps * (steps + 1.0) * 0.5;
  for (int i = 0; i < target.GetCount(); ++i) {
    double value = variations.GetVariation(0).GetValue(i);
    if (orders > 1)
      value += steps * variations.GetVariation(1).GetValue(i);
    if (orders > 2)
      value += bends * variations.GetVariation(2).GetValue(i);
    target.SetValue(i, static_cast<float>(value));
  }
}

int ReleaseTail(double holdSamples, double releaseSamples, double rangedB) {
  // The factor 0.05 is 1 / 20, since one release time covers 20 dB. A range of 60 dB with a
  // release of 4800 samples falls in 14400 samples; a hold of 100 makes the tail 14500.
  const double fall = static_cast<double>(SaturatedInt(rangedB * releaseSamples * 0.05));
  return std::max(0, SaturatedInt(holdSamples + fall));
}

} // namespace Orrin::Audio::DSP::Modules
