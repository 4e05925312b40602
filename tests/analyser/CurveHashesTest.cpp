// The product analyser's curves, refresh after refresh, against fingerprints
// recorded from the analyser as it was before its processing was made faster:
// the faster code must give the same spectra bit for bit. Each run drives a
// CSpectrelMulti as the host adapter does (blocks of one size, parameter
// changes at the next block, a refresh whenever 960 samples have been counted
// at 48 kHz) through a program of settings, in one stereo mode and one block
// size, and folds into one 64-bit hash, after every refresh, the dirty flags,
// every stored value of the six channel curves (guards included) and the
// values of all twelve curves at fixed frequencies.
//
// The runs use the portable code, whose arithmetic is the same in every build,
// with levels from the scalar logarithm of the C library; twin runs with the
// vector logarithm must stay within 1e-4 dB of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/AudioStream.h"
#include "dsp/ParamsValues.h"
#include "dsp/analyser/SpectrelMulti.h"
#include "tests/dsp/DspTestSupport.h"
#include "tests/dsp/FFTCodes.h"

using namespace Orrin::Audio::DSP;
using Orrin::Audio::DSP::Algorithm::CFFTAnalyzer;
using Orrin::Audio::DSP::Algorithm::EFFTCode;
using PluginsFilters::CSpectrelMulti;

namespace {

using OrrinTest::kRate48k;
constexpr int kSamplesPerRefresh = 960;

// A parameter value that takes effect at the first block starting at or
// after `time`.
struct CChange {
  long time;
  int param;
  float value;
};

struct CProgram {
  const char* name;
  long length;
  std::vector<CChange> changes;
};

// FNV-1a over bytes.
class CHash {
public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      m_value ^= bytes[i];
      m_value *= 0x100000001b3ULL;
    }
  }
  template <class T>
  void Add(const T& value) {
    Add(&value, sizeof value);
  }
  std::uint64_t Get() const { return m_value; }

private:
  std::uint64_t m_value = 0xcbf29ce484222325ULL;
};

// Left: a 1 kHz tone, right: a tone between bins, both with a little noise;
// a few samples that are not finite, a stretch of silence and one of
// denormal numbers.
void Input(long t, float& left, float& right) {
  std::uint32_t noise = static_cast<std::uint32_t>(t) * 2654435761u;
  noise ^= noise >> 15;
  noise *= 2246822519u;
  noise ^= noise >> 13;
  const double n = static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
  const double phase = 2.0 * std::numbers::pi * static_cast<double>(t) / kRate48k;
  left = static_cast<float>(0.5 * std::sin(1000.0 * phase) + 0.01 * n);
  right = static_cast<float>(0.25 * std::sin(3000.5 * phase) + 0.002 * n);
  if (t >= 15000 && t < 15010)
    left = std::numeric_limits<float>::quiet_NaN();
  else if (t >= 15010 && t < 15020)
    right = -std::numeric_limits<float>::infinity();
  else if (t >= 25000 && t < 27000)
    left = right = 0.0f;
  else if (t >= 27000 && t < 28000)
    left = right = static_cast<float>(1e-40 * n);
}

const std::vector<CProgram>& Programs() {
  using P = CSpectrelMulti::EParam;
  static const std::vector<CProgram> programs = {
      // Settings changing under the running analysis: transform size, frame
      // count (which re-staggers the frames), slope, thresholds, offset,
      // smoothing, peak fall, both reset buttons and the stereo mode.
      {"changes",
       56000,
       {{0, P::kAttack, 20.0f},
        {0, P::kPeakReset, 30.0f},
        {0, P::kOffset, 6.0f},
        {0, P::kAbsThreshold, -90.0f},
        {12000, P::kPrecision, 1.0f},
        {12000, P::kSlope, -4.0f},
        {18000, P::kPrecision, 9.0f},
        {18000, P::kSpeed, 200.0f},
        {18000, P::kRelThreshold, 30.0f},
        {30000, P::kSpeed, 100.0f},
        {36000, P::kResetPeak, 1.0f},
        {38000, P::kResetPeak, 0.0f},
        {38000, P::kResetAverage, 1.0f},
        {42000, P::kStereoMode, -1.0f}, // the next mode
        {48000, P::kStereoMode, -2.0f}, // the run's own mode again
        {48000, P::kPrecision, 5.0f},
        {48000, P::kSpeed, 200.0f},
        {48000, P::kRelease, 0.0f}}},
      // The most expensive settings.
      {"heaviest",
       56000,
       {{0, P::kPrecision, 10.0f}, {0, P::kSpeed, 200.0f}, {0, P::kSlope, 3.0f}, {0, P::kRelThreshold, 50.0f}}},
      // The smallest transform: many frames complete inside one block.
      {"smallest",
       24000,
       {{0, P::kPrecision, 1.0f},
        {0, P::kSpeed, 200.0f},
        {0, P::kAttack, 5.0f},
        {0, P::kRelease, 50.0f},
        {0, P::kPeakReset, 60.0f}}},
  };
  return programs;
}

// The largest difference between the levels of the analyser with the vector
// logarithm and those with the scalar one, for each kind of curve.
struct CLevelErrors {
  double instant = 0.0, peak = 0.0, average = 0.0, combined = 0.0;
};

// The difference of two levels: 0 when both are the same infinity or both
// NaN, infinite when only one of them is.
double Difference(float a, float b) {
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b) ? 0.0 : std::numeric_limits<double>::infinity();
  if (std::isinf(a) || std::isinf(b))
    return a == b ? 0.0 : std::numeric_limits<double>::infinity();
  return std::abs(static_cast<double>(a) - static_cast<double>(b));
}

// Runs a program in a stereo mode with blocks of one size, twice side by side:
// with levels from the scalar logarithm, whose refreshes the hash takes, and
// from the vector logarithm, whose levels are compared with them; both in the
// given code.
std::uint64_t RunProgram(const CProgram& program, int mode, int block, CLevelErrors& errors,
                         EFFTCode code = EFFTCode::kPortable) {
  CSpectrelMulti exact, fast;
  exact.SetAnalyzerCode(code, true);
  fast.SetAnalyzerCode(code, false);
  for (CSpectrelMulti* filter : {&exact, &fast}) {
    bool reset = true;
    filter->Setup(kRate48k, reset);
  }

  const IConstParamsInfo& info = exact.GetInputParamsInfo();
  CDynamicParamsVariations variations(1, CSpectrelMulti::kParamsCount);
  CDynamicParamsValues& values = variations.GetOrder(0);
  for (int i = 0; i < info.GetCount(); ++i)
    values.SetValue(i, info.GetAt(i)->GetDefault());
  values.SetValue(CSpectrelMulti::kStereoMode, static_cast<float>(mode));

  std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  CAudioStream views[2];
  views[0].Set(left.data(), block);
  views[1].Set(right.data(), block);
  CAudioStreams streams(views, 2);

  const std::vector<float> frequencies = [] {
    std::vector<float> f;
    for (int i = 0; i < 48; ++i)
      f.push_back(static_cast<float>(10.0 * std::pow(2200.0, i / 47.0)));
    return f;
  }();

  CHash hash;
  size_t next = 0;
  // Due at once, as after the host sets the sample rate.
  int counter = kSamplesPerRefresh;
  bool changed = true;
  for (long time = 0; time < program.length; time += block) {
    for (; next < program.changes.size() && program.changes[next].time <= time; ++next) {
      const CChange& c = program.changes[next];
      float value = c.value;
      if (c.param == CSpectrelMulti::kStereoMode && value < 0.0f)
        value = static_cast<float>(value == -1.0f ? (mode + 1) % 3 : mode);
      values.SetValue(c.param, value);
      changed = true;
    }
    for (int i = 0; i < block; ++i)
      Input(time + i, left[static_cast<size_t>(i)], right[static_cast<size_t>(i)]);
    CProcessData data;
    data.inputs = &streams;
    data.outputs = &streams;
    data.samplesCount = block;
    data.variations = changed ? &variations : nullptr;
    changed = false;
    exact.Process(data);
    fast.Process(data);

    counter += block;
    if (counter < kSamplesPerRefresh)
      continue;
    counter = 0;
    exact.UpdateOutputs();
    fast.UpdateOutputs();
    IDirtyFlags& dirty = exact.GetOutputCurvesDirty();
    IDirtyFlags& fastDirty = fast.GetOutputCurvesDirty();
    for (int c = 0; c < CSpectrelMulti::kCurvesCount; ++c) {
      hash.Add(dirty.GetAt(c)->IsDirty());
      EXPECT_EQ(fastDirty.GetAt(c)->IsDirty(), dirty.GetAt(c)->IsDirty()) << "curve " << c;
      dirty.GetAt(c)->ClearDirty();
      fastDirty.GetAt(c)->ClearDirty();
    }
    for (int channel = 1; channel <= 2; ++channel) {
      const CFFTAnalyzer& analyser = exact.GetAnalyzer(channel);
      const CFFTAnalyzer& other = fast.GetAnalyzer(channel);
      const CFFTAnalyzer::CCurve* curves[3] = {&analyser.GetInstantCurve(), &analyser.GetPeakCurve(),
                                               &analyser.GetAverageCurve()};
      const CFFTAnalyzer::CCurve* fastCurves[3] = {&other.GetInstantCurve(), &other.GetPeakCurve(),
                                                   &other.GetAverageCurve()};
      double* worst[3] = {&errors.instant, &errors.peak, &errors.average};
      for (int k = 0; k < 3; ++k) {
        const auto& table = curves[k]->GetTable();
        const auto& fastTable = fastCurves[k]->GetTable();
        hash.Add(table.GetCount());
        hash.Add(table.GetMin());
        hash.Add(table.GetMax());
        const int stored = table.GetCount() + 3;
        hash.Add(table.GetStoredValues(), sizeof(float) * static_cast<size_t>(stored));
        EXPECT_EQ(fastTable.GetCount(), table.GetCount());
        if (fastTable.GetCount() != table.GetCount())
          continue;
        for (int i = 0; i < stored; ++i)
          *worst[k] = std::max(*worst[k], Difference(fastTable.GetStoredValues()[i], table.GetStoredValues()[i]));
      }
    }
    const IOutputCurves& curves = exact.GetOutputCurves();
    const IOutputCurves& fastCurves = fast.GetOutputCurves();
    for (int c = 0; c < CSpectrelMulti::kCurvesCount; ++c)
      for (float f : frequencies) {
        const float level = curves.GetValue(c).GetValue(f);
        hash.Add(level);
        errors.combined = std::max(errors.combined, Difference(fastCurves.GetValue(c).GetValue(f), level));
      }
  }
  return hash.Get();
}

struct CExpected {
  const char* program;
  int mode;
  int block;
  std::uint64_t hash;
};

// Recorded from the analyser before its processing was made faster, and
// recorded again when the average began to start with the first spectrum after
// a restart instead of counting the build at the floor before it (with the
// average curves left out, every run's hash stayed the same then), and again
// when the spectra of frames holding samples that are not finite were left out
// instead of blended in as silence (with those spectra blended in as before,
// every run's hash stayed the same then).
const CExpected kExpected[] = {
#include "CurveHashes.inc"
};

} // namespace

// With the scalar logarithm every refresh matches the recorded curves bit for
// bit; the vector logarithm keeps every level within 1e-4 dB of them.
TEST(CurveHashes, EveryRefreshMatchesTheRecordedCurves) {
  CLevelErrors errors;
  for (const CExpected& expected : kExpected) {
    const CProgram* program = nullptr;
    for (const CProgram& p : Programs())
      if (std::strcmp(p.name, expected.program) == 0)
        program = &p;
    ASSERT_NE(program, nullptr) << expected.program;
    const std::uint64_t hash = RunProgram(*program, expected.mode, expected.block, errors);
    EXPECT_EQ(hash, expected.hash) << "{\"" << expected.program << "\", " << expected.mode << ", "
                                   << expected.block << ", 0x" << std::hex << hash << "ULL},";
  }
  EXPECT_LE(errors.instant, 1e-4);
  EXPECT_LE(errors.peak, 1e-4);
  EXPECT_LE(errors.average, 1e-4);
  EXPECT_LE(errors.combined, 1e-4);
  std::printf("largest differences, dB: instant %.3g, peak %.3g, average %.3g, combined %.3g\n",
              errors.instant, errors.peak, errors.average, errors.combined);
}

// The other codes that this processor runs give the same curves bit for bit,
// in every program and stereo mode with blocks of 17 and 4096 samples (the
// other sizes would add little but time under the sanitizers).
TEST(CurveHashes, EveryCodeGivesTheRecordedCurves) {
  for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
    if (code == EFFTCode::kPortable)
      continue;
    CLevelErrors errors;
    for (const CExpected& expected : kExpected) {
      if (expected.block != 17 && expected.block != 4096)
        continue;
      for (const CProgram& program : Programs()) {
        if (std::strcmp(program.name, expected.program) == 0) {
          EXPECT_EQ(RunProgram(program, expected.mode, expected.block, errors, code), expected.hash)
              << name << ": " << expected.program << ", mode " << expected.mode << ", block " << expected.block;
        }
      }
    }
    EXPECT_LE(errors.instant, 1e-4) << name;
    EXPECT_LE(errors.peak, 1e-4) << name;
    EXPECT_LE(errors.average, 1e-4) << name;
    EXPECT_LE(errors.combined, 1e-4) << name;
  }
}

// Every program in every stereo mode with every block size has its recorded
// hash.
TEST(CurveHashes, EveryRunIsRecorded) {
  int count = 0;
  for (const CProgram& p : Programs())
    for (int mode = 0; mode < 3; ++mode)
      for (int block : {1, 17, 333, 4096, 8192}) {
        bool found = false;
        for (const CExpected& e : kExpected)
          found = found || (std::strcmp(e.program, p.name) == 0 && e.mode == mode && e.block == block);
        EXPECT_TRUE(found) << p.name << " mode " << mode << " block " << block;
        ++count;
      }
  EXPECT_EQ(count, static_cast<int>(std::size(kExpected)));
}
