/*
 * Turns a cutoff frequency into second-order low and high pass coefficients. MapParams converts
 * hertz into an angle per sample, StepRamp advances that angle, and each Design reads it through
 * GetDesignAngle and hands the finished set to SetCoefficients. The limits are applied on that
 * read, so the stored ramp itself may run outside them.
 */
#include "modules/PassFilters.h"

#include <cmath>
#include <numbers>

#include "dsp/MakerInfo.h"
#include "modules/ModuleSupport.h"

namespace Orrin::Audio::DSP::Filters {

namespace {

using DataModel::Objects::CParamInfo;
using DataModel::Objects::CProductInfo;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The cutoff's description: one per default, both with the same name, range
// and unit.
Modules::CParamsInfoCollection CutoffParamsInfo(float defaultValue) {
  const CParamInfo info = Modules::FormattedParamInfo("Frequency", 20.0f, 20000.0f, defaultValue, "Hz", "%.0f");
  return Modules::CParamsInfoCollection(1, &info);
}

const IConstParamsInfo& LowPassParamsInfo() {
  static const Modules::CParamsInfoCollection info = CutoffParamsInfo(20000.0f);
  return info;
}

const IConstParamsInfo& HighPassParamsInfo() {
  static const Modules::CParamsInfoCollection info = CutoffParamsInfo(20.0f);
  return info;
}

// The terms both designs share: cos w, and d = 1 / (1 + sin(w) / (2 Q)) with
// Q = 1/sqrt(2).
struct CPassTerms {
  double cw;
  // Must stay declared before d: members are initialised in declaration order, and d is computed
  // from a.
  double a;
  double d;

  explicit CPassTerms(double w)
      : cw(std::cos(w)), a(std::sin(w) * std::numbers::sqrt2 * 0.5), d(1.0 / (1.0 + a)) {}
};

} // namespace

CPassFilter::CPassFilter(const IConstParamsInfo& params) { SetInputParamsInfo(params); }

double CPassFilter::GetDesignAngle() const { return Modules::ClampedDesignAngle(m_w[0], GetInvSampleRate()); }

void CPassFilter::MapParams(int order, const IConstParamsValues& values) {
  if (!Modules::HasValues(values, 1))
    return;
  // The mapping has no offset, so it suits a cutoff and a per-sample change of it alike. At 48000
  // Hz a cutoff of 1000 Hz gives 1000 / 48000 * 2 pi, about 0.131.
  m_w[order] = static_cast<float>(static_cast<double>(values.GetValue(0)) * GetInvSampleRate() * kTwoPi);
}

void CPassFilter::StepRamp(int order) { m_w[order] += m_w[order + 1]; }

CLowPassFilter::CLowPassFilter() : CPassFilter(LowPassParamsInfo()) {}

const IConstProductInfo& CLowPassFilter::GetProductInfo() const {
  static const CProductInfo info = MakeModuleProductInfo("Low Pass Filter", "1.0");
  return info;
}

void CLowPassFilter::Design() {
  const CPassTerms t(GetDesignAngle());
  Algorithm::CBiquadCoefficients c;
  // For w = pi / 2, cw is 0, a about 0.707 and d about 0.586, which gives b0 = b2 = 0.293, b1 =
  // 0.586, c1 = 0 and c2 = -0.172.
  c.b0 = (1.0 - t.cw) * 0.5 * t.d;
  c.b1 = (1.0 - t.cw) * t.d;
  c.b2 = c.b0;
  c.c1 = 2.0 * t.cw * t.d;
  c.c2 = -(1.0 - t.a) * t.d;
  SetCoefficients(c);
}

CHighPassFilter::CHighPassFilter() : CPassFilter(HighPassParamsInfo()) {}

const IConstProductInfo& CHighPassFilter::GetProductInfo() const {
  static const CProductInfo info = MakeModuleProductInfo("High Pass Filter", "1.0");
  return info;
}

void CHighPassFilter::Design() {
  const CPassTerms t(GetDesignAngle());
  Algorithm::CBiquadCoefficients c;
  c.b0 = (1.0 + t.cw) * 0.5 * t.d;
  // The minus sign makes b0 + b1 + b2 zero, which blocks a constant input.
  c.b1 = -(1.0 + t.cw) * t.d;
  c.b2 = c.b0;
  c.c1 = 2.0 * t.cw * t.d;
  c.c2 = -(1.0 - t.a) * t.d;
  SetCoefficients(c);
}

} // namespace Orrin::Audio::DSP::Filters
