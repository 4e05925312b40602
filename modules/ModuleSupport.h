#pragma once
// Pieces shared by the modules of this library: descriptions of parameters
// and the arithmetic of times, tails and level read-outs that several modules
// do alike.

#include "core/Collections.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/Filter.h"
#include "dsp/LegacyPresets.h"

namespace Orrin::Audio::DSP::Modules {

using CParamsInfoCollection = CoreUtilities::TCollection<DataModel::Objects::CParamInfo, IConstParamInfo>;

// A description whose values read as `format` (a printf conversion) inside
// "{value}".
DataModel::Objects::CParamInfo FormattedParamInfo(const char* name, float min, float max, float defaultValue,
                                                  const char* unit, const char* format,
                                                  int type = DataModel::Objects::kParamTypeContinuous);

// A momentary button (range 0 to 1, default 0) without unit.
DataModel::Objects::CParamInfo ButtonParamInfo(const char* name);

// A two-state switch (range 0 to 1) whose values read as the two labels of
// `labels` ("Off;On").
DataModel::Objects::CParamInfo SwitchParamInfo(const char* name, float defaultValue, const char* labels);

// What an equaliser's response curve gives over "Frequency" (20 to 22000 Hz,
// default 20): the linear gain ("Gain" 0.01 to 100, default 1), the gain in
// dB ("Gain" -40 to 40 dB, default 0) or the phase ("Phase" 0 to 1 turn,
// default 0).
enum class EResponse { kGain, kGaindB, kPhase };
DataModel::Objects::CCurveInfo ResponseCurveInfo(const char* name, EResponse response);

// A preset of the defaults of the descriptions.
CLegacyPreset DefaultsPreset(const char* name, const IConstParamsInfo& descriptions);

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

// The ramp orders a module follows in a block (at most three), 0 without
// variations or when an order holds fewer than `count` values.
int BlockOrders(const IParamsVariations* variations, int count);

// The first target.GetCount() values at the end of a block of n samples that
// carried `orders` orders (order 0 moved n steps along the ramp).
void BlockEndValues(const IParamsVariations& variations, int orders, int n, IParamsValues& target);

} // namespace Orrin::Audio::DSP::Modules
