/*
 * Tests gain, phase and decibel curves of filter sections, first their values, then storage and
 * creation by class id. The value tests compare a curve at a few points with a complex response
 * computed here from the difference equation, or with a number found by hand. The storage tests
 * write a curve to a memory record, read it back through its class id and expect equal values
 * without tolerance. That read needs the classes registered beforehand, which the fixture does
 * once for its suite; the factory test fills a registry of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

#include "core/MemDataObject.h"
#include "core/ObjectFactory.h"
#include "core/Serialization.h"
#include "dsp/FilterResponses.h"
#include "dsp/ResponseRegistration.h"

namespace {

using namespace Orrin::Audio::DSP::Algorithm;
using Orrin::Math::IFunction;
using Orrin::Serialization::CMemDataObject;


// A biquad that is far from flat: a resonance near 0.1 of the sample rate.
CBiquadCoefficients Resonance() { return {0.2, 0.3, 0.1, 1.2, -0.8}; }

// H(e^jw) of a section, straight from its difference equation.
std::complex<double> Response(const CBiquadCoefficients& c, double w) {
  // In the difference equation the feedback terms are added, y = b0 x + b1 x1 + b2 x2 + c1 y1 + c2
  // y2, so they carry a minus sign in the denominator. Resonance() at w = 0 gives 0.6 / (1 - 1.2 +
  // 0.8) = 1.
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
  return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 - c.c1 * z1 - c.c2 * z2);
}

// The phase lag of H in turns.
double LagTurns(std::complex<double> h) { return -std::arg(h) / (2.0 * std::numbers::pi); }

// How far apart two phases in turns are, whole turns ignored.
double TurnsApart(double a, double b) {
  // Shifting by half a turn before taking the fraction folds the difference into -0.5 to 0.5. For
  // a = 0.9 and b = 0, d is 1.4, its fraction 0.4, and the result 0.1 instead of 0.9.
  const double d = a - b + 0.5;
  return std::fabs(d - std::floor(d) - 0.5);
}

TEST(BiquadResponseTest, GainAndPhaseFollowTheDifferenceEquation) {
  CBiquadGain gain;
  CBiquadPhaseShift phase;
  gain.SetCoefficients(Resonance());
  phase.SetCoefficients(Resonance());
  gain.SetInvSampleRate(1.0 / 48000.0);
  phase.SetInvSampleRate(1.0 / 48000.0);
  for (const float frequency : {0.0f, 20.0f, 1000.0f, 4800.0f, 12000.0f, 23999.0f}) {
    const double w = 2.0 * std::numbers::pi * frequency / 48000.0;
    const std::complex<double> h = Response(Resonance(), w);
    // The tolerance is relative, so the check is equally strict at the resonance and where the
    // gain is small.
    EXPECT_NEAR(gain.GetValue(frequency), std::abs(h), 1e-4 * std::abs(h)) << frequency;
    // The phase lag is given up to a whole turn.
    EXPECT_LT(TurnsApart(phase.GetValue(frequency), LagTurns(h)), 1e-5) << frequency;
  }
}

// The inverse rate is left at zero, so frequency times inverse rate is 0 whatever the frequency.
// Even 1e6 Hz then yields the gain at 0 Hz and is not cut off as lying above half the rate.
TEST(BiquadResponseTest, ZeroInverseSampleRateEvaluatesAtZeroHertz) {
  CBiquadGain gain;
  gain.SetCoefficients({0.5, 0.2, 0.1, 0.3, 0.2});
  // |b0 + b1 + b2| / |1 - c1 - c2| = 0.8 / 0.5.
  for (const float frequency : {0.0f, 100.0f, 1e6f})
    EXPECT_FLOAT_EQ(gain.GetValue(frequency), 1.6f);
}

TEST(BiquadResponseTest, EvaluatesUpToHalfTheSampleRateAndIsZeroAbove) {
  // 1 / 32768 is exact, so 16384 Hz is exactly half the rate.
  CBiquadGain gain;
  CBiquadPhaseShift phase;
  for (CBiquadFrequencyResponse* response :
       {static_cast<CBiquadFrequencyResponse*>(&gain), static_cast<CBiquadFrequencyResponse*>(&phase)}) {
    response->SetCoefficients({1.0, 0.5, 0.0, 0.0, 0.0});
    response->SetInvSampleRate(1.0 / 32768.0);
  }
  // The next float is 16384 + 2^-9, so the two gain checks pin the limit to a single float step,
  // with half the rate itself still part of the curve.
  const float above = std::nextafter(16384.0f, 1e9f);
  // At w = pi: 1 - 0.5 = 0.5, phase lag 0.
  EXPECT_FLOAT_EQ(gain.GetValue(16384.0f), 0.5f);
  EXPECT_EQ(gain.GetValue(above), 0.0f);
  // At exactly half the rate the lag is 0 anyway, as H is a positive real number there. The
  // nonzero lag at 16000 Hz shows that the 0 above the limit comes from the cut-off.
  EXPECT_NE(phase.GetValue(16000.0f), 0.0f);
  EXPECT_EQ(phase.GetValue(above), 0.0f);
}

TEST(BiquadResponseTest, FreshResponsesAreZero) {
  const CBiquadGain gain;
  const CBiquadPhaseShift phase;
  for (const float frequency : {0.0f, 1000.0f, 20000.0f}) {
    EXPECT_EQ(gain.GetValue(frequency), 0.0f);
    EXPECT_EQ(phase.GetValue(frequency), 0.0f);
  }
}

TEST(BiquadResponseTest, FlatSectionHasNoPhaseLag) {
  // Numerator equal to the denominator: 1 + 0.4 e^-jw - 0.3 e^-2jw.
  CBiquadPhaseShift phase;
  phase.SetCoefficients({1.0, 0.4, -0.3, -0.4, 0.3});
  phase.SetInvSampleRate(1.0 / 44100.0);
  // The comparison is exact, so equal numerator and denominator must leave no rounding residue. 1
  // / 44100 is itself rounded, but 0 is expected on either side of the limit at 22050 Hz.
  for (const float frequency : {10.0f, 500.0f, 8000.0f, 22050.0f})
    EXPECT_EQ(phase.GetValue(frequency), 0.0f) << frequency;
}

TEST(FirstOrderResponseTest, GainAndPhaseFollowTheDifferenceEquation) {
  // A one-pole low pass: y = 0.1 x + 0.1 x1 + 0.8 y1.
  const CFirstOrderCoefficients coefficients{0.1, 0.1, 0.8};
  CMonoQuadGain gain;
  CMonoQuadPhaseShift phase;
  gain.SetCoefficients(coefficients);
  phase.SetCoefficients(coefficients);
  gain.SetInvSampleRate(1.0 / 44100.0);
  phase.SetInvSampleRate(1.0 / 44100.0);
  for (const float frequency : {0.0f, 100.0f, 3000.0f, 15000.0f}) {
    const double w = 2.0 * std::numbers::pi * frequency / 44100.0;
    // A first-order section is a biquad with b2 = c2 = 0, so the same reference serves, with the
    // third coefficient, 0.8, placed in c1.
    const std::complex<double> h = Response({0.1, 0.1, 0.0, 0.8, 0.0}, w);
    EXPECT_NEAR(gain.GetValue(frequency), std::abs(h), 1e-5 * std::abs(h)) << frequency;
    EXPECT_LT(TurnsApart(phase.GetValue(frequency), LagTurns(h)), 1e-5) << frequency;
  }
  EXPECT_EQ(gain.GetValue(22051.0f), 0.0f);
}

TEST(CascadeResponseTest, MultipliesTheStages) {
  // Without stages the gain is the empty product, 1 and not 0.
  CFilterCascadeGainResponse cascade;
  EXPECT_EQ(cascade.GetValue(1000.0f), 1.0f);

  CBiquadGain stage;
  stage.SetCoefficients(Resonance());
  stage.SetInvSampleRate(1.0 / 48000.0);
  cascade.GetBiquads().Add(stage);
  cascade.GetBiquads().Add(stage);
  for (const float frequency : {100.0f, 4800.0f})
    EXPECT_FLOAT_EQ(cascade.GetValue(frequency), stage.GetValue(frequency) * stage.GetValue(frequency));

  cascade.SetUseOddStage(true);
  // With b0 = 0.5 and the rest zero, this stage has gain 0.5 at every frequency, so it adds just
  // that factor to the product.
  cascade.GetOddFilter().SetCoefficients({0.5, 0.0, 0.0});
  EXPECT_FLOAT_EQ(cascade.GetValue(100.0f), 0.5f * stage.GetValue(100.0f) * stage.GetValue(100.0f));
}

// The curve is 20 log10(x) held within a range, -200 to 200 dB by default. 1e11 would be 220 dB
// and 1e-11 would be -220 dB, so both stop at a limit. Zero, negative numbers and NaN give the
// lower limit.
TEST(TodBFunctionTest, ClampsToItsRange) {
  const CTodBFunction todB;
  const struct {
    float x;
    float dB;
  } cases[] = {{1.0f, 0.0f},
               {10.0f, 20.0f},
               {0.0f, -200.0f},
               {-3.0f, -200.0f},
               {1e11f, 200.0f},
               {1e-11f, -200.0f},
               {std::numeric_limits<float>::quiet_NaN(), -200.0f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(todB.GetValue(c.x), c.dB) << c.x;

  CTodBFunction narrow;
  narrow.SetRange(-60.0f, 6.0f);
  // 0.0001 is -80 dB and 4 is about 12 dB, both outside the narrowed range.
  EXPECT_FLOAT_EQ(narrow.GetValue(0.0001f), -60.0f);
  EXPECT_FLOAT_EQ(narrow.GetValue(4.0f), 6.0f);
}

// --- Storage and creation by class id ---

class ResponseStorageTest : public ::testing::Test {
protected:
  // Read in RoundTrip is given no registry, so the classes go into the shared one before the first
  // test of the suite runs.
  static void SetUpTestSuite() {
    Orrin::Audio::DSP::RegisterFilterResponseClasses(Orrin::Runtime::GetFactoryRegistry());
  }

  // Stores the curve as a polymorphic member and reads it back through its
  // class id.
  static std::unique_ptr<IFunction> RoundTrip(const IFunction& curve) {
    CMemDataObject data;
    EXPECT_TRUE(Orrin::Serialization::CTypeSerializer::Write(data, "curve", &curve));
    // Starts as null, so a read that creates nothing gives an empty result, which the caller has
    // to test before use. Otherwise the caller owns the new object.
    IFunction* read = nullptr;
    EXPECT_TRUE(Orrin::Serialization::TRuntimeDeSerializer<IFunction>::Read(data, "curve", read));
    return std::unique_ptr<IFunction>(read);
  }

  static void ExpectSameCurve(const IFunction& expected, const IFunction& actual) {
    EXPECT_STREQ(actual.GetTypeId(), expected.GetTypeId());
    // The points serve as frequencies for the responses and as amplitudes for the decibel curve,
    // where -1 and 0 reach its lower limit.
    for (const float x : {-1.0f, 0.0f, 0.5f, 100.0f, 1000.0f, 9000.0f})
      EXPECT_EQ(actual.GetValue(x), expected.GetValue(x)) << expected.GetTypeId() << " at " << x;
  }
};

TEST_F(ResponseStorageTest, EveryCurveRoundTripsThroughItsClassId) {
  CBiquadGain biquadGain;
  biquadGain.SetCoefficients(Resonance());
  biquadGain.SetInvSampleRate(1.0 / 48000.0);
  CBiquadPhaseShift biquadPhase;
  biquadPhase.SetCoefficients(Resonance());
  biquadPhase.SetInvSampleRate(1.0 / 48000.0);
  CMonoQuadGain monoGain;
  monoGain.SetCoefficients({0.1, 0.1, 0.8});
  monoGain.SetInvSampleRate(1.0 / 44100.0);
  CMonoQuadPhaseShift monoPhase;
  monoPhase.SetCoefficients({0.1, 0.1, 0.8});
  monoPhase.SetInvSampleRate(1.0 / 44100.0);
  CFilterCascadeGainResponse cascade;
  cascade.GetBiquads().Add(biquadGain);
  cascade.GetBiquads().Add(biquadGain);
  cascade.SetUseOddStage(true);
  cascade.GetOddFilter() = monoGain;
  CTodBFunction todB;
  // Limits other than the defaults reveal whether the range is stored: 0 must give -90 instead of
  // -200, and 100 must give 12 instead of 40.
  todB.SetRange(-90.0f, 12.0f);

  for (const IFunction* curve : std::initializer_list<const IFunction*>{&biquadGain, &biquadPhase, &monoGain,
                                                                        &monoPhase, &cascade, &todB}) {
    const std::unique_ptr<IFunction> read = RoundTrip(*curve);
    ASSERT_NE(read, nullptr) << curve->GetTypeId();
    ExpectSameCurve(*curve, *read);
    const std::unique_ptr<IFunction> clone(curve->Clone());
    ExpectSameCurve(*curve, *clone);
  }
}

TEST_F(ResponseStorageTest, BiquadRecordUsesItsKeys) {
  CBiquadGain gain;
  // The values all differ, so two exchanged keys would be noticed.
  gain.SetCoefficients({1.0, 2.0, 3.0, 4.0, 5.0});
  gain.SetInvSampleRate(0.25);
  CMemDataObject data;
  EXPECT_TRUE(gain.Serialize(data));
  double value = 0.0;
  const struct {
    const char* key;
    double value;
  } keys[] = {{"inputCoeff0", 1.0},  {"inputCoeff1", 2.0},  {"inputCoeff2", 3.0},
              {"outputCoeff1", 4.0}, {"outputCoeff2", 5.0}, {"invSampleRate", 0.25}};
  for (const auto& key : keys) {
    ASSERT_TRUE(data.ReadDouble(key.key, value)) << key.key;
    EXPECT_EQ(value, key.value) << key.key;
  }

  // A record without "outputCoeff2" fails but takes every other value.
  data.RemoveValue("outputCoeff2");
  CBiquadGain read;
  EXPECT_FALSE(read.DeSerialize(data));
  EXPECT_EQ(read.GetCoefficients().c1, 4.0);
  EXPECT_EQ(read.GetCoefficients().c2, 0.0);
  EXPECT_EQ(read.GetInvSampleRate(), 0.25);
}

// Writes whatever the function writes, as a nested record.
class CRecord : public virtual Orrin::Serialization::ISerialize {
public:
  // Wraps a lambda as a serializable object, so that a test can nest a record in a chosen state,
  // such as one whose stage count does not match its stages. The lambda's result becomes that of
  // Serialize.
  explicit CRecord(std::function<bool(Orrin::Serialization::IWriteDataStream&)> write)
      : m_write(std::move(write)) {}
  bool Serialize(Orrin::Serialization::IWriteDataStream& stream) const override { return m_write(stream); }

private:
  std::function<bool(Orrin::Serialization::IWriteDataStream&)> m_write;
};

TEST_F(ResponseStorageTest, CascadeKeepsTheStoredStageCountWhenAStageFails) {
  CBiquadGain stage;
  stage.SetCoefficients({0.5, 0.0, 0.0, 0.0, 0.0});
  CMemDataObject data;
  data.WriteObject("biquads", CRecord([&stage](Orrin::Serialization::IWriteDataStream& stream) {
                     stream.WriteInt("filterCount", 3);
                     stream.WriteObject("filter0", stage);
                     stream.WriteObject("filter1", stage);
                     // A stage that is there but holds nothing.
                     return stream.WriteObject(
                         "filter2", CRecord([](Orrin::Serialization::IWriteDataStream&) { return true; }));
                   }));
  data.WriteBool("useOddStage", false);
  data.WriteObject("oddFilter", CMonoQuadGain());

  CFilterCascadeGainResponse cascade;
  // A false result does not mean an untouched object: the readable stages are taken over and the
  // count stays 3.
  EXPECT_FALSE(cascade.DeSerialize(data));
  ASSERT_EQ(cascade.GetBiquads().GetCount(), 3);
  EXPECT_EQ(cascade.GetBiquads()[1].GetCoefficients().b0, 0.5);
  // The stage that could not be read is new: zero coefficients.
  EXPECT_EQ(cascade.GetBiquads()[2].GetCoefficients(), CBiquadCoefficients());

  // A stage missing from the record ends the cascade before it: the count is
  // trusted only as far as the stages are there.
  data.WriteObject("biquads", CRecord([&stage](Orrin::Serialization::IWriteDataStream& stream) {
                     stream.WriteInt("filterCount", 3);
                     return stream.WriteObject("filter0", stage);
                   }));
  CFilterCascadeGainResponse shorter;
  EXPECT_FALSE(shorter.DeSerialize(data));
  ASSERT_EQ(shorter.GetBiquads().GetCount(), 1);
  EXPECT_EQ(shorter.GetBiquads()[0].GetCoefficients().b0, 0.5);
}

TEST_F(ResponseStorageTest, CascadeWithoutStageCountKeepsItsStages) {
  CFilterCascadeGainResponse cascade;
  // This stage is there before the read. Were a missing "filterCount" taken as 0, the cascade
  // would end up empty.
  cascade.GetBiquads().Add(CBiquadGain());
  CMemDataObject data;
  data.WriteObject("biquads", CRecord([](Orrin::Serialization::IWriteDataStream&) { return true; }));
  EXPECT_FALSE(cascade.DeSerialize(data));
  EXPECT_EQ(cascade.GetBiquads().GetCount(), 1);
}

TEST(ResponseFactoryTest, CreatesEachClassByItsExactIds) {
  Orrin::Runtime::CObjectsFactory registry;
  Orrin::Audio::DSP::RegisterFilterResponseClasses(registry);
  for (const char* id :
       {CBiquadGain::TypeId, CBiquadPhaseShift::TypeId, CMonoQuadGain::TypeId, CMonoQuadPhaseShift::TypeId,
        CFilterCascadeGainResponse::TypeId, CTodBFunction::TypeId}) {
    const std::unique_ptr<IFunction> curve(Orrin::Runtime::CreateObject<IFunction>(id, registry));
    ASSERT_NE(curve, nullptr) << id;
    EXPECT_STREQ(curve->GetTypeId(), id);
  }
  // The static_cast is valid only because the id asked for is that of CBiquadGain itself.
  const std::unique_ptr<CBiquadGain> itself(static_cast<CBiquadGain*>(registry.Create(CBiquadGain::TypeId)));
  EXPECT_NE(itself, nullptr);

  // Class ids are compared case-sensitively.
  EXPECT_EQ(registry.Create("{f5a5c4cc-51d6-49ec-a269-a3b2b1e8037e}", IFunction::TypeId), nullptr);
  EXPECT_EQ(registry.Create("{f5a5c4cc-51d6-49ec-a269-a3b2b1e8037e}"), nullptr);
  // A further registration changes nothing.
  Orrin::Audio::DSP::RegisterFilterResponseClasses(registry);
  EXPECT_NE(
      std::unique_ptr<IFunction>(Orrin::Runtime::CreateObject<IFunction>(CTodBFunction::TypeId, registry)),
      nullptr);
}

} // namespace
