/*
 * Runs a biquad on one channel and keeps the response curves in step with its coefficients.
 * SetParams maps values into ramp slot 0 and has the derived class design from it; OnProcess
 * filters with the result, stepping the ramps and redesigning between samples when the block
 * carries variations. A design marks the coefficients as changed, and OnUpdateOutputData later
 * hands them to the responses behind the curves. The sample rate has to be set up before
 * SetParams, which otherwise drops the values.
 */
#include "dsp/BiquadFilter.h"

#include <algorithm>
#include <numbers>

#include "datamodel/FunctionInfo.h"
#include "dsp/Denormals.h"
#include "dsp/MonoBlock.h"
#include "math/LibraryFunctions.h"

namespace Orrin::Audio::DSP::Filters {

double BoundedDesignAngle(double w, double invSampleRate, double highest) {
  // The lowest design frequency, in Hz.
  constexpr double kLowestFrequency = 1.0;
  const double lowest = 2.0 * std::numbers::pi * kLowestFrequency * invSampleRate;
  // The negated test matters: a NaN makes both comparisons false, so a plain w <= lowest would let
  // it through to the last line and return highest.
  if (!(w > lowest)) // NaN too
    return lowest;
  return w < highest ? w : highest;
}

const IConstCurvesInfo& GetBiquadCurvesInfo() {
  using namespace DataModel::Objects;
  static const CParamInfo frequency("Frequency", 20.0f, kParamTypeContinuous, 22000.0f, 20.0f, "Hz", "");
  // The linear limits match the dB curve's: 10^-2 = 0.01 is -40 dB, 10^2 = 100 is 40 dB, and 10^0
  // = 1 is 0 dB.
  static const CParamInfo gain("Gain", Math::FunctionsLibrary::Power(10.0f, -2.0f), kParamTypeContinuous,
                               Math::FunctionsLibrary::Power(10.0f, 2.0f),
                               Math::FunctionsLibrary::Power(10.0f, 0.0f), "dB", "");
  static const CParamInfo gaindB("Gain", -40.0f, kParamTypeContinuous, 40.0f, 0.0f, "dB", "");
  static const CParamInfo phase("Phase", 0.0f, kParamTypeContinuous, 1.0f, 0.0f, "", "");
  // The entries must stand in ECurve order, as descriptions and curves are matched by index.
  static const CCurveInfo curves[CBiquadFilter::kCurvesCount] = {
      CCurveInfo("Frequency Response (Gain)", frequency, gain),
      CCurveInfo("Frequency Response (Gain dB)", frequency, gaindB),
      CCurveInfo("Frequency Response (Phase)", frequency, phase)};
  static const CoreUtilities::TCollection<CCurveInfo, IConstCurveInfo> collection(CBiquadFilter::kCurvesCount,
                                                                                  curves);
  return collection;
}

CBiquadFilter::CBiquadFilter() {
  SetOutputCurvesInfo(GetBiquadCurvesInfo());
  WireCurves();
}

CBiquadFilter::CBiquadFilter(const CBiquadFilter& other)
    : IFilter(), CBaseCoreDSPFilter(other), m_coefficients(other.m_coefficients), m_x1(other.m_x1),
      m_x2(other.m_x2), m_y1(other.m_y1), m_y2(other.m_y2), m_invSampleRate(other.m_invSampleRate),
      m_gainResponse(other.m_gainResponse), m_phaseResponse(other.m_phaseResponse) {
  // The dB composition and the output list refer to member responses, so they are left out of the
  // initialisers and wired here to this object's own.
  WireCurves();
}

void CBiquadFilter::WireCurves() {
  // The dB curve reads the linear response through this pointer, so new coefficients set there
  // change both gain curves at once.
  m_gaindB.SetItem(0, &m_gainResponse);
  m_gaindB.SetItem(1, &Math::TFunction<&Math::FunctionsLibrary::TodB>::GetInstance());
  m_outputCurves.SetValue(kGainCurve, m_gainResponse);
  m_outputCurves.SetValue(kGaindBCurve, m_gaindB);
  m_outputCurves.SetValue(kPhaseCurve, m_phaseResponse);
}

void CBiquadFilter::CopyFrom(const CBiquadFilter& other) {
  CBaseCoreDSPFilter::CopyFrom(other);
  m_gainResponse.SetCoefficients(other.m_gainResponse.GetCoefficients());
  m_gainResponse.SetInvSampleRate(other.m_gainResponse.GetInvSampleRate());
  m_phaseResponse.SetCoefficients(other.m_phaseResponse.GetCoefficients());
  m_phaseResponse.SetInvSampleRate(other.m_phaseResponse.GetInvSampleRate());
  m_coefficients = other.m_coefficients;
  m_x1 = other.m_x1;
  m_x2 = other.m_x2;
  m_y1 = other.m_y1;
  m_y2 = other.m_y2;
  m_invSampleRate = other.m_invSampleRate;
}

void CBiquadFilter::SetParams(const IConstParamsValues& values) {
  if (GetSampleRate() == 0.0)
    return;
  MapParams(0, values);
  Design();
}

void CBiquadFilter::ClearState() { m_x1 = m_x2 = m_y1 = m_y2 = 0.0; }

// The tail is cut, not rendered: the next audible block starts from an empty history. A count of 0
// keeps the history.
void CBiquadFilter::OnSilence(int samplesCount) {
  if (samplesCount > 0)
    ClearState();
}

void CBiquadFilter::OnUpdateOutputData() {
  if (!m_coefficientsChanged)
    return;
  m_coefficientsChanged = false;
  // A redesign may give the same coefficients again; comparing first keeps unchanged curves from
  // being marked dirty.
  if (m_gainResponse.GetCoefficients() != m_coefficients) {
    m_gainResponse.SetCoefficients(m_coefficients);
    m_curvesDirty.GetVector()[kGainCurve].SetDirty();
    m_curvesDirty.GetVector()[kGaindBCurve].SetDirty();
  }
  if (m_phaseResponse.GetCoefficients() != m_coefficients) {
    m_phaseResponse.SetCoefficients(m_coefficients);
    m_curvesDirty.GetVector()[kPhaseCurve].SetDirty();
  }
}

void CBiquadFilter::OnSetup(bool&) {
  const double sampleRate = GetSampleRate();
  m_invSampleRate = sampleRate != 0.0 ? 1.0 / sampleRate : 0.0;
  m_gainResponse.SetInvSampleRate(m_invSampleRate);
  m_phaseResponse.SetInvSampleRate(m_invSampleRate);
}

void CBiquadFilter::OnReset() { ClearState(); }

void CBiquadFilter::OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                              const IParamsVariations* variations) {
  CMonoStreams streams;
  // Leaving before the variations are taken keeps the ramp slots and the delay state as they were.
  if (!streams.Attach(inputs, outputs))
    return;
  const int orders = TakeBlockVariations(variations, *this, &CBiquadFilter::MapParams);

  for (int j = 0; j < samplesCount; ++j, streams.Advance()) {
    const double x = *streams.in;
    // The feedback terms are added, so c1 and c2 already carry their sign; a design written with a
    // subtracted a1 has to store c1 = -a1.
    double y = m_coefficients.b0 * x + m_coefficients.b1 * m_x1 + m_coefficients.b2 * m_x2 +
               m_coefficients.c1 * m_y1 + m_coefficients.c2 * m_y2;
    float sample = static_cast<float>(y);
    // The test is on the float: 1e-40 is a normal double but a float denormal. Clearing y as well
    // puts an exact zero into the feedback history, so a decaying tail ends instead of
    // recirculating tiny values.
    if (IsZeroOrDenormal(sample)) {
      sample = 0.0f;
      y = 0.0;
    }
    *streams.out = sample;
    // Older values move first; the reverse order would put the newest sample in both delays.
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    if (orders > 1) {
      // Runs from the highest order down, so slot 1 has taken its own change before slot 0 uses
      // it. With additive slots 100, 2, 1 the first step gives slot 1 = 3 and slot 0 = 103, the
      // second 4 and 107. The new design serves the next sample.
      for (int k = orders - 2; k >= 0; --k)
        StepRamp(k);
      Design();
    }
  }
}

} // namespace Orrin::Audio::DSP::Filters
