#include "modules/ModuleSupport.h"

#include <algorithm>
#include <climits>
#include <numbers>

#include "datamodel/ParamValueToText.h"
#include "dsp/SampleCounts.h"

namespace Orrin::Audio::DSP::Modules {

using DataModel::Objects::CParamInfo;

CParamInfo FormattedParamInfo(const char* name, float min, float max, float defaultValue, const char* unit,
                              const char* format, int type) {
  return CParamInfo(name, min, type, max, defaultValue, unit, "",
                    new DataModel::Objects::CParamValueToText(format, "{value}"));
}

CParamInfo ButtonParamInfo(const char* name) {
  return CParamInfo(name, 0.0f, DataModel::Objects::kParamTypeTrigger, 1.0f, 0.0f, "", "");
}

double ClampedDesignAngle(double w, double invSampleRate) {
  // The design range: from 1 Hz to this fraction of the rate.
  constexpr double kLowestFrequency = 1.0;
  constexpr double kHighestRatio = 0.49;
  const double lowest = 2.0 * std::numbers::pi * kLowestFrequency * invSampleRate;
  const double highest = 2.0 * std::numbers::pi * kHighestRatio;
  if (!(w > lowest)) // NaN too
    return lowest;
  return w < highest ? w : highest;
}

int ReleaseTail(double holdSamples, double releaseSamples, double rangedB) {
  const double fall = static_cast<double>(SaturatedInt(rangedB * releaseSamples * 0.05));
  return std::max(0, SaturatedInt(holdSamples + fall));
}

} // namespace Orrin::Audio::DSP::Modules
