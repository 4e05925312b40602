#pragma once
// Filters described as curves over frequency: the magnitude and the phase of
// a biquad section and of a first-order section at a frequency in Hz, the
// magnitude of a cascade of biquad sections with an optional first-order
// stage, and a clamped conversion of a gain factor to dB. Each is a curve
// (IFunction): it can serve as an output curve, be cloned, be stored by
// name-keyed serialization and be created by the object factory from its
// class id (RegisterFilterResponseClasses).
//
// The coefficients follow the difference equation of the sections,
//   y = b0 x + b1 x1 + b2 x2 + c1 y1 + c2 y2   (biquad)
//   y = b0 x + b1 x1 + c1 y1                   (first order)
// where c1 and c2 are the negated, normalised feedback coefficients
// (c = -a / a0). Evaluation is in double precision; above half the sample
// rate every response is 0.

#include "core/DynamicVector.h"
#include "math/Function.h"

namespace Orrin::Audio::DSP::Algorithm {

// The coefficients of a biquad section. Two sets are equal when every
// coefficient compares equal, so a NaN makes them differ.
struct CBiquadCoefficients {
  double b0 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double c1 = 0.0;
  double c2 = 0.0;

  bool operator==(const CBiquadCoefficients&) const = default;
};

// The coefficients of a first-order section.
struct CFirstOrderCoefficients {
  double b0 = 0.0;
  double b1 = 0.0;
  double c1 = 0.0;
};

// Coefficients and inverse sample rate of a biquad response, all 0 when
// constructed, stored as "inputCoeff0" to "inputCoeff2", "outputCoeff1",
// "outputCoeff2" and "invSampleRate".
class CBiquadFrequencyResponse : public virtual Math::IFunction {
public:
  const CBiquadCoefficients& GetCoefficients() const { return m_coefficients; }
  void SetCoefficients(const CBiquadCoefficients& coefficients) { m_coefficients = coefficients; }
  // 1 / sample rate, in seconds; 0 evaluates every frequency at 0 Hz.
  double GetInvSampleRate() const { return m_invSampleRate; }
  void SetInvSampleRate(double invSampleRate) { m_invSampleRate = invSampleRate; }

  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

protected:
  CBiquadCoefficients m_coefficients;
  double m_invSampleRate = 0.0;
};

// The linear gain |H| of the section at a frequency in Hz.
class CBiquadGain : public CBiquadFrequencyResponse {
public:
  static constexpr char TypeId[] = "{F5A5C4CC-51D6-49ec-A269-A3B2B1E8037E}";

  float GetValue(float frequency) const override;
  IFunction* Clone() const override { return new CBiquadGain(*this); }
  const char* GetTypeId() const override { return TypeId; }
};

// The phase lag of the section at a frequency in Hz, in turns, between -1 and
// 1 (-arg H / 2 pi up to a whole turn).
class CBiquadPhaseShift : public CBiquadFrequencyResponse {
public:
  static constexpr char TypeId[] = "{EAC674E4-4C25-46bd-8D83-F9BB83604BA7}";

  float GetValue(float frequency) const override;
  IFunction* Clone() const override { return new CBiquadPhaseShift(*this); }
  const char* GetTypeId() const override { return TypeId; }
};

// Coefficients and inverse sample rate of a first-order response, all 0 when
// constructed, stored as "inputCoeff0", "inputCoeff1", "outputCoeff1" and
// "invSampleRate".
class CMonoQuadFrequencyResponse : public virtual Math::IFunction {
public:
  const CFirstOrderCoefficients& GetCoefficients() const { return m_coefficients; }
  void SetCoefficients(const CFirstOrderCoefficients& coefficients) { m_coefficients = coefficients; }
  double GetInvSampleRate() const { return m_invSampleRate; }
  void SetInvSampleRate(double invSampleRate) { m_invSampleRate = invSampleRate; }

  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

protected:
  CFirstOrderCoefficients m_coefficients;
  double m_invSampleRate = 0.0;
};

class CMonoQuadGain : public CMonoQuadFrequencyResponse {
public:
  static constexpr char TypeId[] = "{6B11EF2E-A2FC-461f-8775-5CAA554B2F35}";

  float GetValue(float frequency) const override;
  IFunction* Clone() const override { return new CMonoQuadGain(*this); }
  const char* GetTypeId() const override { return TypeId; }
};

class CMonoQuadPhaseShift : public CMonoQuadFrequencyResponse {
public:
  static constexpr char TypeId[] = "{48B0C70A-D795-4688-B588-A030C7283963}";

  float GetValue(float frequency) const override;
  IFunction* Clone() const override { return new CMonoQuadPhaseShift(*this); }
  const char* GetTypeId() const override { return TypeId; }
};

// The gain of biquad sections in series, optionally after a first-order
// stage; 1 without any stage. Stored as "biquads" (the sections, "filterCount"
// and "filter0", "filter1", ...), "useOddStage" and "oddFilter".
class CFilterCascadeGainResponse : public virtual Math::IFunction {
public:
  static constexpr char TypeId[] = "{72AD14F5-FAB4-49ca-ADF7-1D4E49DA19FF}";
  using CStages = Core::TDynamicVector<CBiquadGain>;

  CStages& GetBiquads() { return m_biquads; }
  const CStages& GetBiquads() const { return m_biquads; }
  bool GetUseOddStage() const { return m_useOddStage; }
  void SetUseOddStage(bool use) { m_useOddStage = use; }
  CMonoQuadGain& GetOddFilter() { return m_oddFilter; }
  const CMonoQuadGain& GetOddFilter() const { return m_oddFilter; }

  float GetValue(float frequency) const override;
  IFunction* Clone() const override { return new CFilterCascadeGainResponse(*this); }
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // A record whose "filterCount" is read resizes the sections to it (new
  // sections with zero coefficients) even when a section then fails to read.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  CStages m_biquads;
  bool m_useOddStage = false;
  CMonoQuadGain m_oddFilter;
};

// 20 log10(x) clamped to [mindB, maxdB] (-200 and 200 by default); x <= 0 (and
// NaN) gives mindB. Stored as "mindB" and "maxdB".
class CTodBFunction : public virtual Math::IFunction {
public:
  static constexpr char TypeId[] = "{999F366A-274C-4bd8-9E5A-B14A2865C500}";

  float GetMindB() const { return m_mindB; }
  float GetMaxdB() const { return m_maxdB; }
  void SetRange(float mindB, float maxdB) {
    m_mindB = mindB;
    m_maxdB = maxdB;
  }

  float GetValue(float x) const override;
  IFunction* Clone() const override { return new CTodBFunction(*this); }
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  float m_mindB = -200.0f;
  float m_maxdB = 200.0f;
};

} // namespace Orrin::Audio::DSP::Algorithm
