/*
 * Turns frequency, bandwidth and gain settings into biquad coefficients for a peak filter and two
 * shelves, and multiplies samples by a ramped gain in the gain stage. MapParams keeps order 0 as
 * the current values and a higher order as the per-sample change of the order below it, in forms
 * that a ramp step advances by one addition or multiplication, with no new power of ten. The
 * Design methods read slot 0 alone and pass their result to SetCoefficients. The gain stage has no
 * coefficients: it steps its own ramp in OnProcess and publishes its gain and phase as constant
 * curves.
 */
#include "dsp/BiquadEqualizers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "datamodel/FunctionInfo.h"
#include "dsp/Denormals.h"
#include "dsp/MakerInfo.h"
#include "dsp/MonoBlock.h"
#include "math/FunctionsLibrary.h"

namespace Orrin::Audio::DSP::Filters {

namespace {

using DataModel::Objects::CParamInfo;
using DataModel::Objects::CProductInfo;
using Math::FunctionsLibrary::Power;

constexpr double kTwoPi = 6.283185307179586;

// The peak filter's parameters; the shelves and the gain stage reuse them.
enum EPeakParam : int { kFrequency = 0, kBandwidth = 1, kGain = 2, kPeakParamsCount = 3 };

// The narrowest bandwidth of a peak, in octaves: the lowest described and
// the lowest a design uses (at or below 0 the design is unstable).
constexpr float kNarrowestBandwidth = 0.01f;

const CParamInfo& PeakParamInfo(int index) {
  using DataModel::Objects::kParamTypeContinuous;
  // The order must follow EPeakParam, because the entries are looked up by its values. They also
  // have to stay in one array: the peak and gain collections are built from an address inside it
  // plus a count.
  static const CParamInfo infos[kPeakParamsCount] = {
      CParamInfo("Frequency", 20.0f, kParamTypeContinuous, 16000.0f, 500.0f, "Hz", ""),
      CParamInfo("Bandwidth", kNarrowestBandwidth, kParamTypeContinuous, 5.0f, 1.0f, "Octave", ""),
      CParamInfo("Gain", -40.0f, kParamTypeContinuous, 40.0f, 0.0f, "dB", "")};
  return infos[index];
}

const IConstParamsInfo& PeakParamsInfo() {
  static const CoreUtilities::TCollection<CParamInfo, IConstParamInfo> collection(kPeakParamsCount,
                                                                                  &PeakParamInfo(0));
  return collection;
}

const IConstParamsInfo& ShelfParamsInfo() {
  // Frequency and gain are not neighbours in the peak's array, so they are copied into an array of
  // two. Gain therefore has index 1 for a shelf, not kGain, and CShelfFilter::MapParams reads the
  // values by these positions.
  static const CParamInfo infos[] = {PeakParamInfo(kFrequency), PeakParamInfo(kGain)};
  static const CoreUtilities::TCollection<CParamInfo, IConstParamInfo> collection(2, infos);
  return collection;
}

const IConstParamsInfo& GainParamsInfo() {
  // A collection of one that starts at the gain entry, so the gain stage finds its only value at
  // index 0.
  static const CoreUtilities::TCollection<CParamInfo, IConstParamInfo> collection(1, &PeakParamInfo(kGain));
  return collection;
}

// The gain stage's curves: the linear gain and the phase of the biquads'.
const IConstCurvesInfo& GainCurvesInfo() {
  using DataModel::Objects::CCurveInfo;
  const IConstCurvesInfo& biquad = GetBiquadCurvesInfo();
  // Gain first, phase second: the CGain constructors fill m_outputCurves in this same order.
  static const CCurveInfo infos[] = {CCurveInfo(*biquad.GetAt(CBiquadFilter::kGainCurve)),
                                     CCurveInfo(*biquad.GetAt(CBiquadFilter::kPhaseCurve))};
  static const CoreUtilities::TCollection<CCurveInfo, DataModel::Objects::IConstCurveInfo> collection(2,
                                                                                                      infos);
  return collection;
}

// Radians per sample of a frequency in Hz (or of its per-sample change).
float AngularFrequency(float frequency, double invSampleRate) {
  // The mapping is linear without an offset, which is why it serves changes as well as
  // frequencies. With an inverse rate of 1/48000, 1000 Hz gives about 0.1309 radians.
  return static_cast<float>(static_cast<double>(frequency) * invSampleRate * kTwoPi);
}

// The highest design frequency of the equalisers: this far below half the
// sample rate, where the designs are still stable.
constexpr double kNyquistMarginHz = 20.0;

// The angle an equaliser design uses for the angle w: from 1 Hz to the margin
// below half the rate.
double DesignAngle(double w, double invSampleRate) {
  // At 48000 Hz the upper bound is 2 pi * (0.5 - 20/48000), the angle of 23980 Hz.
  return BoundedDesignAngle(w, invSampleRate, kTwoPi * (0.5 - kNyquistMarginHz * invSampleRate));
}

// 10^(gain * scale), the power taken in single precision.
float PowerOfTen(float gain, double scale) {
  // A sum of decibels becomes a product of factors, so a change mapped here is applied by
  // multiplying, and a change of 0 dB gives the neutral factor 1. With scale 0.05, 20 dB gives 10.
  return Power(10.0f, static_cast<float>(static_cast<double>(gain) * scale));
}

} // namespace

// --- CPeakFilter ---

CPeakFilter::CPeakFilter() { SetInputParamsInfo(PeakParamsInfo()); }

CPeakFilter::CPeakFilter(const CPeakFilter& other) : IFilter(), CBiquadFilter(other) {
  // The slots hold the ramp state as well as the current values, so the copy carries on from the
  // same point.
  std::copy(std::begin(other.m_slots), std::end(other.m_slots), m_slots);
}

void CPeakFilter::CopyFrom(const CPeakFilter& other) {
  CBiquadFilter::CopyFrom(other);
  std::copy(std::begin(other.m_slots), std::end(other.m_slots), m_slots);
}

const IConstProductInfo& CPeakFilter::GetProductInfo() const {
  static const CProductInfo info = MakeModuleProductInfo("Peak Filter", "1.0");
  return info;
}

void CPeakFilter::MapParams(int order, const IConstParamsValues& values) {
  CSlot& slot = m_slots[order];
  slot.w = AngularFrequency(values.GetValue(kFrequency), GetInvSampleRate());
  slot.h = static_cast<float>(static_cast<double>(values.GetValue(kBandwidth)) * 0.5);
  // The scale is half of the usual 0.05 because the design applies the factor twice, in numerator
  // and denominator: 20 dB gives a = 3.162, and the gain at the centre frequency is a * a = 10.
  slot.a = PowerOfTen(values.GetValue(kGain), 0.5 * 0.05);
}

// Moves one order on by one sample. It reads slot order + 1, which must have been mapped first;
// the factor a is multiplied where the linear values are added.
void CPeakFilter::StepRamp(int order) {
  CSlot& slot = m_slots[order];
  const CSlot& step = m_slots[order + 1];
  slot.w += step.w;
  slot.h += step.h;
  slot.a *= step.a;
}

void CPeakFilter::Design() {
  // The limits apply to local values only. The slots keep their unbounded values, so a ramp that
  // passes a limit still arrives where its steps lead.
  const double w = DesignAngle(m_slots[0].w, GetInvSampleRate());
  const double a = m_slots[0].a;
  // The slot holds half the bandwidth; a NaN designs the narrowest too.
  const float narrowest = 0.5f * kNarrowestBandwidth;
  const float h = m_slots[0].h > narrowest ? m_slots[0].h : narrowest;
  const double alpha = std::sin(w) * static_cast<double>(h);
  const double a0 = 1.0 + alpha / a;
  Algorithm::CBiquadCoefficients c;
  c.b0 = (1.0 + alpha * a) / a0;
  c.b1 = -2.0 * std::cos(w) / a0;
  c.b2 = (1.0 - alpha * a) / a0;
  // The feedback terms are stored with their signs reversed, ready to be added to the output sum.
  // The numerator and denominator share the middle term, hence c1 = -b1. At 0 dB a is 1, so b0 =
  // 1, b1 = -c1 and b2 = -c2: the zeros cancel the poles and the signal passes unchanged.
  c.c1 = -c.b1;
  c.c2 = -(1.0 - alpha / a) / a0;
  SetCoefficients(c);
}

// --- Shelves ---

namespace {

// sqrt(2) / 2: the cookbook's alpha factor for a shelf slope of 1.
constexpr double kShelfSlope = std::numbers::sqrt2 * 0.5;

// The values every shelf design starts from.
struct CShelfTerms {
  double a;  // amplitude factor
  double e;  // 2 sqrt(A) alpha
  double cw; // cos(w)

  // k is the square root of the amplitude factor, so squaring it gives A and the term 2 sqrt(A)
  // alpha needs no square root per design.
  CShelfTerms(double w, float k)
      : a(static_cast<double>(k * k)), e(std::sin(w) * kShelfSlope * k * 2.0), cw(std::cos(w)) {}
};

} // namespace

CShelfFilter::CShelfFilter() { SetInputParamsInfo(ShelfParamsInfo()); }

void CShelfFilter::MapParams(int order, const IConstParamsValues& values) {
  CSlot& slot = m_slots[order];
  slot.w = AngularFrequency(values.GetValue(0), GetInvSampleRate());
  // A quarter of the decibel scale, since k is squared to A and the shelf reaches A squared: 40 dB
  // gives k = 3.162, A = 10 and a shelf gain of 100.
  slot.k = PowerOfTen(values.GetValue(1), 0.25 * 0.05);
}

void CShelfFilter::StepRamp(int order) {
  CSlot& slot = m_slots[order];
  const CSlot& step = m_slots[order + 1];
  slot.w += step.w;
  slot.k *= step.k;
}

const IConstProductInfo& CLowShelfFilter::GetProductInfo() const {
  static const CProductInfo info = MakeModuleProductInfo("Low Shelf Filter", "1.0");
  return info;
}

// The coefficients give a gain of A squared at 0 Hz and 1 at half the sample rate. At 0 dB the (A
// - 1) terms vanish and numerator equals denominator.
void CLowShelfFilter::Design() {
  const CShelfTerms t(DesignAngle(m_slots[0].w, GetInvSampleRate()), m_slots[0].k);
  const double a0 = (t.a + 1.0) + (t.a - 1.0) * t.cw + t.e;
  Algorithm::CBiquadCoefficients c;
  c.b0 = t.a * ((t.a + 1.0) - (t.a - 1.0) * t.cw + t.e) / a0;
  c.b1 = 2.0 * t.a * ((t.a - 1.0) - (t.a + 1.0) * t.cw) / a0;
  c.b2 = t.a * ((t.a + 1.0) - (t.a - 1.0) * t.cw - t.e) / a0;
  c.c1 = 2.0 * ((t.a + 1.0) * t.cw + (t.a - 1.0)) / a0;
  c.c2 = -((t.a + 1.0) + (t.a - 1.0) * t.cw - t.e) / a0;
  SetCoefficients(c);
}

const IConstProductInfo& CHighShelfFilter::GetProductInfo() const {
  static const CProductInfo info = MakeModuleProductInfo("High Shelf Filter", "1.0");
  return info;
}

// The low shelf mirrored: the signs of the cos(w) terms are swapped, so the gain is 1 at 0 Hz and
// A squared at half the sample rate.
void CHighShelfFilter::Design() {
  const CShelfTerms t(DesignAngle(m_slots[0].w, GetInvSampleRate()), m_slots[0].k);
  const double a0 = (t.a + 1.0) - (t.a - 1.0) * t.cw + t.e;
  Algorithm::CBiquadCoefficients c;
  c.b0 = t.a * ((t.a + 1.0) + (t.a - 1.0) * t.cw + t.e) / a0;
  c.b1 = -2.0 * t.a * ((t.a - 1.0) + (t.a + 1.0) * t.cw) / a0;
  c.b2 = t.a * ((t.a + 1.0) + (t.a - 1.0) * t.cw - t.e) / a0;
  c.c1 = -2.0 * ((t.a - 1.0) - (t.a + 1.0) * t.cw) / a0;
  c.c2 = -((t.a + 1.0) - (t.a - 1.0) * t.cw - t.e) / a0;
  SetCoefficients(c);
}

// --- CGain ---

CGain::CGain() {
  SetInputParamsInfo(GainParamsInfo());
  SetOutputCurvesInfo(GainCurvesInfo());
  m_outputCurves.SetValue(0, m_gainCurve);
  m_outputCurves.SetValue(1, m_phaseCurve);
}

CGain::CGain(const CGain& other)
    : IFilter(), CBaseCoreDSPFilter(other), m_gainCurve(other.m_gainCurve.GetValue(0.0f)),
      m_curvesDirty(other.m_curvesDirty) {
  std::copy(std::begin(other.m_gains), std::end(other.m_gains), m_gains);
  // The copy must present its own curve objects, not those of the filter it was copied from.
  m_outputCurves.SetValue(0, m_gainCurve);
  m_outputCurves.SetValue(1, m_phaseCurve);
}

const IConstProductInfo& CGain::GetProductInfo() const {
  static const CProductInfo info = MakeModuleProductInfo("Gain", "1");
  return info;
}

void CGain::SetParams(const IConstParamsValues& values) {
  // While the sample rate is 0 the values are dropped and the gain stays as it was.
  if (GetSampleRate() != 0.0)
    MapParams(0, values);
}

void CGain::MapParams(int order, const IConstParamsValues& values) {
  // A set with any count other than one leaves this order's gain untouched.
  if (values.GetCount() == 1)
    m_gains[order] = PowerOfTen(values.GetValue(0), 0.05);
}

void CGain::OnUpdateOutputData() {
  // The gain curve is constant, so its value at 0 stands for the whole curve. It is marked dirty
  // only when the gain differs from the one last published.
  if (m_gainCurve.GetValue(0.0f) != m_gains[0]) {
    m_gainCurve.SetValue(m_gains[0]);
    m_curvesDirty.GetVector()[0].SetDirty();
  }
  m_phaseCurve.SetValue(0.0f);
}

void CGain::OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                      const IParamsVariations* variations) {
  CMonoStreams streams;
  // Leaving here also skips the variations, so the gains do not move for this block.
  if (!streams.Attach(inputs, outputs))
    return;
  const auto mapOrder = [this](int order, const IConstParamsValues& values) { MapParams(order, values); };
  const int orders =
      TakeBlockVariations(variations, mapOrder, [&](const IConstParamsValues& values) { mapOrder(0, values); });

  for (int j = 0; j < samplesCount; ++j, streams.Advance()) {
    *streams.out = Flushed(*streams.in * m_gains[0]);
    // Runs from the highest order down, so order 0 is multiplied by an order 1 that has already
    // been stepped. Gains of 1, 1.1 and 1.01 become 1.111, 1.111 and 1.01 after one sample. With
    // fewer than two orders nothing moves. The sample above used the gain before this step.
    for (int k = orders - 2; k >= 0; --k)
      m_gains[k] *= m_gains[k + 1];
  }
}

} // namespace Orrin::Audio::DSP::Filters
