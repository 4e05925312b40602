#pragma once
// Pieces shared by the modules of this library: descriptions of parameters
// and the arithmetic of times, tails and level read-outs that several modules
// do alike.

#include "core/Collections.h"
#include "datamodel/ParamInfo.h"
#include "dsp/Filter.h"

namespace Orrin::Audio::DSP::Modules {

using CParamsInfoCollection = CoreUtilities::TCollection<DataModel::Objects::CParamInfo, IConstParamInfo>;

// A description whose values read as `format` (a printf conversion) inside
// "{value}".
DataModel::Objects::CParamInfo FormattedParamInfo(const char* name, float min, float max, float defaultValue,
                                                  const char* unit, const char* format,
                                                  int type = DataModel::Objects::kParamTypeContinuous);

// A momentary button (range 0 to 1, default 0) without unit.
DataModel::Objects::CParamInfo ButtonParamInfo(const char* name);

// v when it is above 0, else 0 (NaN included): times, decays and knee depths
// below 0 mean 0.
inline float NonNegative(float v) { return v > 0.0f ? v : 0.0f; }

// Samples a follower's output may still differ from its floor once its input
// has fallen silent: the hold, then the time its release needs to fall through
// `rangedB` decibels (a release time falls by 20 dB). Computed in double and
// kept within [0, INT_MAX].
int ReleaseTail(double holdSamples, double releaseSamples, double rangedB);

// An angular frequency (radians per sample) made safe for a filter design:
// kept within 1 Hz and 0.49 times the sample rate, NaN giving 1 Hz. Every
// design from a cutoff or crossover frequency goes through it, so that no
// value or ramp reaches Nyquist, where the designs stop being stable.
double ClampedDesignAngle(double w, double invSampleRate);

// True when the value vector holds at least `count` values; shorter vectors
// are ignored by the modules, which read a fixed number of values.
inline bool HasValues(const IConstParamsValues& values, int count) { return values.GetCount() >= count; }

} // namespace Orrin::Audio::DSP::Modules
