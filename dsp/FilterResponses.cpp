/*
 * Evaluates the transfer functions of digital filter sections at one frequency, giving gain or
 * phase lag, and converts gain factors to dB. A frequency becomes an angle per sample, CAngles
 * takes its sines and cosines once, and the numerator and denominator polynomials are evaluated
 * from them as CPoint values. The Gain and PhaseLag templates combine the two points for either
 * section order, relying on the Numerator and Denominator overloads. The cascade multiplies the
 * gains of its stages, each of which uses its own coefficients and inverse sample rate.
 */
#include "dsp/FilterResponses.h"

#include <algorithm>
#include <cmath>

#include "core/Serialization.h"
#include "math/FunctionsLibrary.h"

namespace Orrin::Audio::DSP::Algorithm {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kInverseTwoPi = 0.15915494309189535;

// A polynomial p0 + p1 e^(-jw) + p2 e^(-2jw) evaluated at one frequency: its
// real part and its negated imaginary part.
struct CPoint {
  double real;
  double negatedImaginary;

  double Magnitude() const { return std::sqrt(real * real + negatedImaginary * negatedImaginary); }

  // The phase lag in turns, in [0, 1); 0 where the magnitude is 0.
  double PhaseLag() const {
    // The arc cosine covers only half a turn, so the sign of the imaginary part picks the half.
    // With real 0, a negated imaginary part of 1 gives 0.25 turns and one of -1 gives 1 - 0.25 =
    // 0.75.
    const double magnitude = Magnitude();
    if (magnitude == 0.0)
      return 0.0;
    // Rounding can push the quotient just past 1 in size, where acos would return NaN; the clamp
    // prevents that.
    const double turns = std::acos(std::clamp(real / magnitude, -1.0, 1.0)) * kInverseTwoPi;
    return negatedImaginary < 0.0 ? 1.0 - turns : turns;
  }
};

// The cosines and sines of w and 2w.
struct CAngles {
  double cos1;
  double sin1;
  double cos2;
  double sin2;

  explicit CAngles(double w)
      : cos1(std::cos(w)), sin1(std::sin(w)), cos2(std::cos(2.0 * w)), sin2(std::sin(2.0 * w)) {}

  // Since e^(-jw) = cos w - j sin w, the imaginary part is -(p1 sin w + p2 sin 2w); storing it
  // negated makes a lag positive.
  CPoint Evaluate(double p0, double p1, double p2) const {
    return {p0 + p1 * cos1 + p2 * cos2, p1 * sin1 + p2 * sin2};
  }
};

// The angular frequency in radians per sample, or false above half the
// sample rate.
bool AngularFrequency(float frequency, double invSampleRate, double& w) {
  // At 48000 Hz, 12000 Hz gives f = 0.25 and w = pi / 2. Exactly half the rate, f = 0.5, is still
  // accepted; above it w is left untouched.
  const double f = static_cast<double>(frequency) * invSampleRate;
  if (f > 0.5)
    return false;
  w = kTwoPi * f;
  return true;
}

// The same rounded to single precision, as the phase and first-order
// responses take their sines and cosines.
bool SinglePrecisionAngularFrequency(float frequency, double invSampleRate, double& w) {
  if (!AngularFrequency(frequency, invSampleRate, w))
    return false;
  // The rounding affects results: at half the sample rate the float lies slightly above pi, so its
  // sine is slightly negative, which can change the half turn PhaseLag picks. Only CBiquadGain
  // works from the unrounded angle.
  w = static_cast<float>(w);
  return true;
}

// Numerator b0 + b1 e^(-jw) + b2 e^(-2jw) and denominator 1 - c1 e^(-jw) -
// c2 e^(-2jw) of a biquad section.
CPoint Numerator(const CAngles& angles, const CBiquadCoefficients& c) {
  return angles.Evaluate(c.b0, c.b1, c.b2);
}
// The feedback terms are added in the difference equation, so moving them to the output's side
// negates c1 and c2 here.
CPoint Denominator(const CAngles& angles, const CBiquadCoefficients& c) {
  return angles.Evaluate(1.0, -c.c1, -c.c2);
}
CPoint Numerator(const CAngles& angles, const CFirstOrderCoefficients& c) {
  return angles.Evaluate(c.b0, c.b1, 0.0);
}
// A zero third coefficient lets first-order sections share the biquad evaluation.
CPoint Denominator(const CAngles& angles, const CFirstOrderCoefficients& c) {
  return angles.Evaluate(1.0, -c.c1, 0.0);
}

template <class Coefficients>
float Gain(const CAngles& angles, const Coefficients& c) {
  return static_cast<float>(Numerator(angles, c).Magnitude() / Denominator(angles, c).Magnitude());
}

// Dividing complex values subtracts their phases. Both lags lie in [0, 1) and the difference is
// not wrapped, so 0.1 - 0.3 stays -0.2 rather than becoming 0.8.
template <class Coefficients>
float PhaseLag(const CAngles& angles, const Coefficients& c) {
  return static_cast<float>(Numerator(angles, c).PhaseLag() - Denominator(angles, c).PhaseLag());
}

} // namespace

bool CBiquadFrequencyResponse::Serialize(Serialization::IWriteDataStream& stream) const {
  bool result = stream.WriteDouble("inputCoeff0", m_coefficients.b0);
  // The stream call stands left of && so that it runs even after an earlier failure; swapping the
  // operands would skip the remaining fields. The other serializers here keep the same order.
  result = stream.WriteDouble("inputCoeff1", m_coefficients.b1) && result;
  result = stream.WriteDouble("inputCoeff2", m_coefficients.b2) && result;
  result = stream.WriteDouble("outputCoeff1", m_coefficients.c1) && result;
  result = stream.WriteDouble("outputCoeff2", m_coefficients.c2) && result;
  return stream.WriteDouble("invSampleRate", m_invSampleRate) && result;
}

// Values are read straight into the members with no rollback, so after a false result the section
// can hold a mix of old and new coefficients. The keys must match those in Serialize.
bool CBiquadFrequencyResponse::DeSerialize(const Serialization::IReadDataStream& stream) {
  bool result = stream.ReadDouble("inputCoeff0", m_coefficients.b0);
  result = stream.ReadDouble("inputCoeff1", m_coefficients.b1) && result;
  result = stream.ReadDouble("inputCoeff2", m_coefficients.b2) && result;
  result = stream.ReadDouble("outputCoeff1", m_coefficients.c1) && result;
  result = stream.ReadDouble("outputCoeff2", m_coefficients.c2) && result;
  return stream.ReadDouble("invSampleRate", m_invSampleRate) && result;
}

float CBiquadGain::GetValue(float frequency) const {
  double w = 0.0;
  if (!AngularFrequency(frequency, m_invSampleRate, w))
    return 0.0f;
  return Gain(CAngles(w), m_coefficients);
}

float CBiquadPhaseShift::GetValue(float frequency) const {
  double w = 0.0;
  if (!SinglePrecisionAngularFrequency(frequency, m_invSampleRate, w))
    return 0.0f;
  return PhaseLag(CAngles(w), m_coefficients);
}

bool CMonoQuadFrequencyResponse::Serialize(Serialization::IWriteDataStream& stream) const {
  bool result = stream.WriteDouble("inputCoeff0", m_coefficients.b0);
  result = stream.WriteDouble("inputCoeff1", m_coefficients.b1) && result;
  result = stream.WriteDouble("outputCoeff1", m_coefficients.c1) && result;
  return stream.WriteDouble("invSampleRate", m_invSampleRate) && result;
}

bool CMonoQuadFrequencyResponse::DeSerialize(const Serialization::IReadDataStream& stream) {
  bool result = stream.ReadDouble("inputCoeff0", m_coefficients.b0);
  result = stream.ReadDouble("inputCoeff1", m_coefficients.b1) && result;
  result = stream.ReadDouble("outputCoeff1", m_coefficients.c1) && result;
  return stream.ReadDouble("invSampleRate", m_invSampleRate) && result;
}

float CMonoQuadGain::GetValue(float frequency) const {
  double w = 0.0;
  if (!SinglePrecisionAngularFrequency(frequency, m_invSampleRate, w))
    return 0.0f;
  return Gain(CAngles(w), m_coefficients);
}

float CMonoQuadPhaseShift::GetValue(float frequency) const {
  double w = 0.0;
  if (!SinglePrecisionAngularFrequency(frequency, m_invSampleRate, w))
    return 0.0f;
  return PhaseLag(CAngles(w), m_coefficients);
}

// Gains in series multiply: an odd stage of 0.5 followed by biquads of 2 and 0.5 gives 0.5.
// Starting from 1 makes an unused odd stage neutral.
float CFilterCascadeGainResponse::GetValue(float frequency) const {
  float gain = m_useOddStage ? m_oddFilter.GetValue(frequency) : 1.0f;
  for (int i = 0; i < m_biquads.GetCount(); ++i)
    gain = m_biquads[i].GetValue(frequency) * gain;
  return gain;
}

bool CFilterCascadeGainResponse::Serialize(Serialization::IWriteDataStream& stream) const {
  bool result = Serialization::TVectorSerializer<CStages>::Write(stream, "biquads", m_biquads, "filter");
  result = stream.WriteBool("useOddStage", m_useOddStage) && result;
  // The odd stage is stored even when unused, so its coefficients survive a round trip and
  // DeSerialize can expect the object every time.
  return stream.WriteObject("oddFilter", m_oddFilter) && result;
}

bool CFilterCascadeGainResponse::DeSerialize(const Serialization::IReadDataStream& stream) {
  bool result =
      Serialization::TDynamicVectorDeSerializer<CStages>::Read(m_biquads, stream, "biquads", "filter");
  result = stream.ReadBool("useOddStage", m_useOddStage) && result;
  return stream.ReadObject("oddFilter", m_oddFilter) && result;
}

// With the default range, x = 10 gives 20 dB, while x = 1e-12 would be -240 dB and stays at -200.
// The upper limit is applied last, so it wins if the range is reversed.
float CTodBFunction::GetValue(float x) const {
  float value = m_mindB;
  if (x > 0.0f) {
    const float dB = Math::FunctionsLibrary::TodB(x);
    if (!(m_mindB > dB))
      value = dB;
  }
  return value > m_maxdB ? m_maxdB : value;
}

bool CTodBFunction::Serialize(Serialization::IWriteDataStream& stream) const {
  const bool result = stream.WriteFloat("mindB", m_mindB);
  return stream.WriteFloat("maxdB", m_maxdB) && result;
}

bool CTodBFunction::DeSerialize(const Serialization::IReadDataStream& stream) {
  const bool result = stream.ReadFloat("mindB", m_mindB);
  return stream.ReadFloat("maxdB", m_maxdB) && result;
}

} // namespace Orrin::Audio::DSP::Algorithm
