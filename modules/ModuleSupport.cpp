#include "modules/ModuleSupport.h"

#include <algorithm>
#include <climits>
#include <numbers>

#include "datamodel/ParamValueToText.h"
#include "dsp/BiquadFilter.h"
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
  // The highest design frequency, as a fraction of the rate.
  constexpr double kHighestRatio = 0.49;
  return Filters::BoundedDesignAngle(w, invSampleRate, 2.0 * std::numbers::pi * kHighestRatio);
}

int ReleaseTail(double holdSamples, double releaseSamples, double rangedB) {
  const double fall = static_cast<double>(SaturatedInt(rangedB * releaseSamples * 0.05));
  return std::max(0, SaturatedInt(holdSamples + fall));
}

} // namespace Orrin::Audio::DSP::Modules
