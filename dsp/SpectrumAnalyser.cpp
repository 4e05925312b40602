/*
 * Turns blocks of audio into spectrum curves, one analyser per input channel. Parameter values are
 * clamped and held by the base class, which passes them to the derived filter's ApplyParams, and
 * that converts them to samples, fractions and powers for each analyser. Setup reserves storage
 * for the largest request first and then applies the held values. Processing only feeds samples
 * in; the curves are computed in OnUpdateOutputData, which also raises the dirty flags. The
 * published curves are pointers into the filter's own analysers, so each filter must point them at
 * its own.
 */
#include "dsp/SpectrumAnalyser.h"

#include "dsp/AnalysisBins.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Orrin::Audio::DSP::Filters {

namespace {

// Index of each analysis parameter.
enum EAnalysisParam {
  // These indices address both the held values and the table in GetAnalysisParamsInfo, so the two
  // orders must change together.
  kPrecision,
  kSpeed,
  kAttack,
  kRelease,
  kPeakReset,
  kAbsThreshold,
  kRelThreshold,
};

} // namespace

DataModel::Objects::CParamInfo WholeNumberParamInfo(const char* name, float min, float max,
                                                    float defaultValue, const char* unit) {
  return DataModel::Objects::CParamInfo(name, min, DataModel::Objects::kParamTypeContinuous, max,
                                        defaultValue, unit, "",
                                        new DataModel::Objects::CParamValueToText("%.0f", "{value}"));
}

// Ten dB per decade, because the result is a power and not an amplitude: -120 dB gives 1e-12 and 0
// dB gives 1.
float PowerFromdB(float dB) { return std::pow(10.0f, dB * 0.1f); }

const DataModel::Objects::CParamInfo* GetAnalysisParamsInfo() {
  static const DataModel::Objects::CParamInfo params[kAnalysisParamsCount] = {
      DataModel::Objects::CParamInfo("Precision", 1.0f, DataModel::Objects::kParamTypeInteger, 10.0f, 5.0f,
                                     "", "Precision of the audio to frequencies transform."),
      WholeNumberParamInfo("Speed", 0.0f, 200.0f, 100.0f, "%"),
      WholeNumberParamInfo("Attack", 0.0f, 5000.0f, 0.0f, "ms"),
      WholeNumberParamInfo("Release", 0.0f, 5000.0f, 300.0f, "ms"),
      WholeNumberParamInfo("Peak Reset", 0.0f, 60.0f, 0.0f, "dB/s"),
      WholeNumberParamInfo("Abs Threshold", -120.0f, 0.0f, -120.0f, "dB"),
      WholeNumberParamInfo("Rel Threshold", 0.0f, 100.0f, 0.0f, "%"),
  };
  return params;
}

const DataModel::Objects::CParamInfo& GetSpectrumFrequencyAxis() {
  static const DataModel::Objects::CParamInfo axis(
      "Frequency", 10.0f, DataModel::Objects::kParamTypeContinuous, 22000.0f, 10.0f, "Hz", "");
  return axis;
}

const DataModel::Objects::CParamInfo& GetSpectrumGainAxis() {
  static const DataModel::Objects::CParamInfo axis("Gain", -120.0f, DataModel::Objects::kParamTypeContinuous,
                                                   0.0f, -120.0f, "dB", "");
  return axis;
}

CStreamReader::CStreamReader(const IAudioStream* stream, int samplesCount)
    : samples(stream ? stream->GetBuffer() : nullptr), stride(0), count(std::max(samplesCount, 0)) {
  // Static, so that the pointer to it outlives the constructor. With the stride left at 0, every
  // index reads this one zero, and count stays at the requested length.
  static const float silence = 0.0f;
  if (samples) {
    stride = stream->GetStride();
    count = std::min(count, stream->GetSamplesCount());
  } else {
    samples = &silence;
  }
}

// Callers must read through the returned pointer: with a stride of 1 the chunk is left unwritten.
const float* CStreamReader::Read(int first, int n, float* chunk) const {
  if (stride == 1)
    return samples + first;
  for (int i = 0; i < n; ++i)
    chunk[i] = samples[(first + i) * stride];
  return chunk;
}

// The count is not checked against input.count, so the caller must keep it within that. Strided
// input goes through the chunk in pieces: 600 samples are fed as 256, 256 and 88. Silence, with
// its stride of 0, takes this path too.
void FeedAnalyzer(CFFTAnalyzer& analyser, const CStreamReader& input, int count) {
  if (input.stride == 1) {
    analyser.AnalyzeSamples(input.samples, count);
    return;
  }
  float chunk[CStreamReader::kChunkSamples];
  for (int first = 0; first < count; first += CStreamReader::kChunkSamples) {
    const int n = std::min(count - first, CStreamReader::kChunkSamples);
    analyser.AnalyzeSamples(input.Read(first, n, chunk), n);
  }
}

// --- CBaseSpectrumAnalyzer ---

void CBaseSpectrumAnalyzer::SetParams(const IConstParamsValues& values) {
  // Written as a negation so that a NaN rate is turned away as well.
  if (!(GetSampleRate() > 0.0))
    return;
  const IConstParamsInfo& descriptions = GetInputParamsInfo();
  const int count = std::min(values.GetCount(), m_values.GetCount());
  for (int i = 0; i < count; ++i) {
    const float value = values.GetValue(i);
    // std::clamp would let a NaN through, since its comparisons with the limits are both false.
    if (std::isnan(value))
      continue;
    const IConstParamInfo& description = *descriptions.GetAt(i);
    m_values.SetValue(i, std::clamp(value, description.GetMin(), description.GetMax()));
  }
  ApplyParams(m_values);
}

// Needs the parameter descriptions in place, as they give both the number of values and the
// defaults.
void CBaseSpectrumAnalyzer::ResetParamValues() {
  const IConstParamsInfo& descriptions = GetInputParamsInfo();
  m_values = CParamsValues(descriptions.GetCount());
  for (int i = 0; i < descriptions.GetCount(); ++i)
    m_values.SetValue(i, descriptions.GetAt(i)->GetDefault());
}

void CBaseSpectrumAnalyzer::OnSetup(bool& resetParams) {
  if (!(GetSampleRate() > 0.0))
    return;
  // Reserving comes before applying, so that the setup made by ApplyParams already finds its room.
  ReserveAnalyzers();
  if (!resetParams)
    ApplyParams(m_values);
}

void CBaseSpectrumAnalyzer::ReserveAnalyzer(CFFTAnalyzer& analyser, int largestFFTSize) const {
  const double rate = GetSampleRate();
  const float fastest = GetInputParamsInfo().GetAt(kSpeed)->GetMax();
  analyser.Reserve(largestFFTSize, Algorithm::FrameCountForSpeed(largestFFTSize, fastest, rate), rate);
}

void CBaseSpectrumAnalyzer::SetupAnalyzer(CFFTAnalyzer& analyser, const IConstParamsValues& values,
                                          int fftSize) const {
  const double rate = GetSampleRate();
  // Milliseconds become samples: a release of 300 ms at 48000 Hz is 14400 samples.
  const float release = static_cast<float>(values.GetValue(kRelease) * 0.001 * rate);
  const float attack = static_cast<float>(values.GetValue(kAttack) * 0.001 * rate);
  const float fastest = GetInputParamsInfo().GetAt(kSpeed)->GetMax();
  analyser.Setup(fftSize, attack, release,
                 Algorithm::FrameCountForSpeed(fftSize, values.GetValue(kSpeed), rate), rate);
  // Room for the highest speed at this transform size, whatever speed is set now, so that a later
  // speed change finds its frames reserved.
  analyser.ReserveFrames(Algorithm::FrameCountForSpeed(fftSize, fastest, rate));
  analyser.SetRelativeThreshold(values.GetValue(kRelThreshold) * 0.01f);
  // From dB per second to dB per sample: 60 dB/s at 48000 Hz is 0.00125.
  analyser.SetPeakDecay(static_cast<float>(values.GetValue(kPeakReset) / rate));
}

// --- CSpectrumAnalyzer ---

CSpectrumAnalyzer::CSpectrumAnalyzer(int channels)
    : m_processInfo(std::max(channels, 1), 0), m_analyzers(std::max(channels, 1)),
      m_curves(2 * m_analyzers.GetCount()), m_curvesDirty(2 * m_analyzers.GetCount()) {
  const int count = m_analyzers.GetCount();
  SetInputParamsInfo(CoreUtilities::TCollection<DataModel::Objects::CParamInfo, IConstParamInfo>(
      kAnalysisParamsCount, GetAnalysisParamsInfo()));
  CoreUtilities::TCollection<DataModel::Objects::CCurveInfo, IConstCurveInfo> curves(2 * count);
  for (int i = 0; i < count; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "In %d", i + 1);
    m_processInfo.GetInput(i).SetName(name);
    std::snprintf(name, sizeof name, "Instant Spectrum(%d)", i + 1);
    // Channel i owns entries 2i and 2i + 1, the same numbering as in SeedAnalyzers and the dirty
    // flags; the second channel has 2 and 3.
    curves.Reset(2 * i, std::make_unique<DataModel::Objects::CCurveInfo>(name, GetSpectrumFrequencyAxis(),
                                                                         GetSpectrumGainAxis()));
    std::snprintf(name, sizeof name, "Max Spectrum(%d)", i + 1);
    curves.Reset(2 * i + 1, std::make_unique<DataModel::Objects::CCurveInfo>(name, GetSpectrumFrequencyAxis(),
                                                                             GetSpectrumGainAxis()));
  }
  SetOutputCurvesInfo(curves);
  ResetParamValues();
  SeedAnalyzers();
}

// The curve vector takes only its size from the source. Copying its pointers would leave this
// filter publishing the other's analysers, so SeedAnalyzers fills it with its own.
CSpectrumAnalyzer::CSpectrumAnalyzer(const CSpectrumAnalyzer& other)
    : IFilter(), CBaseSpectrumAnalyzer(other), m_processInfo(other.m_processInfo),
      m_analyzers(other.m_analyzers), m_curves(other.m_curves.GetCount()), m_curvesDirty() {
  m_curvesDirty.CopyFrom(other.m_curvesDirty);
  SeedAnalyzers();
}

const IConstProductInfo& CSpectrumAnalyzer::GetProductInfo() const {
  static const DataModel::Objects::CProductInfo info(
      "Spectrum Analyzer", "1.0", "Copyright (C) Halvard Audio. All rights reserved.", "Spectrum Analyzer");
  return info;
}

void CSpectrumAnalyzer::SeedAnalyzers() {
  const int count = m_analyzers.GetCount();
  for (int i = 0; i < count; ++i) {
    m_curves.SetValue(2 * i, m_analyzers[i].GetInstantCurve());
    m_curves.SetValue(2 * i + 1, m_analyzers[i].GetPeakCurve());
  }
  // One start fraction from 0 to 1 for the whole filter, so that several
  // analysers started together do not compute their transforms in the same
  // block.
  std::srand(static_cast<unsigned>(std::clock()));
  // Reseeding from the first draw and then skipping 0 to 9 draws spreads out the results of clock
  // values that lie close together.
  std::srand(static_cast<unsigned>(std::rand()));
  const int skip = std::rand() % 10;
  for (int i = 0; i < skip; ++i)
    std::rand();
  const float fraction = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
  for (int i = 0; i < count; ++i) {
    m_analyzers[i].SetFreeExtra(false);
    m_analyzers[i].SetFloor(Algorithm::kSpectrumFloor);
    m_analyzers[i].SetStartFraction(fraction);
  }
}

// Scales, rounds to a whole number, then picks the nearer power of two. Precision 5 at 48000 Hz:
// 512 * 48000 / 44100 rounds to 557, the power above is 1024 and the midpoint 768, so the result
// is 512. At 72000 Hz the scaled size is 836, past the midpoint, which gives 1024. A tie goes to
// the smaller size.
int CSpectrumAnalyzer::ScaledFFTSize(int precision, double sampleRate) {
  const double scaled = static_cast<double>(1 << (precision + 4)) * sampleRate / 44100.0 + 0.5;
  // The negated test also catches NaN, and the upper bound keeps the casts and the next power of
  // two, at most 2^30, within int.
  if (!(scaled >= 0.0 && scaled < static_cast<double>(1 << 30)))
    return 0;
  const auto m = static_cast<std::int64_t>(scaled);
  if (m >= 2 && std::has_single_bit(static_cast<std::uint64_t>(m)))
    return static_cast<int>(m);
  // The smallest power of two above m; the nearest is it or its half.
  const auto above = static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(m + 1)));
  return static_cast<int>(m > (above + above / 2) / 2 ? above : above / 2);
}

void CSpectrumAnalyzer::ApplyParams(const IConstParamsValues& values) {
  // The cast drops any fraction of the precision, so 5.9 selects the same size as 5.
  const int fftSize = ScaledFFTSize(static_cast<int>(values.GetValue(kPrecision)), GetSampleRate());
  const float threshold = PowerFromdB(values.GetValue(kAbsThreshold));
  for (int i = 0; i < m_analyzers.GetCount(); ++i) {
    SetupAnalyzer(m_analyzers[i], values, fftSize);
    m_analyzers[i].SetAbsoluteThreshold(threshold);
  }
}

void CSpectrumAnalyzer::ReserveAnalyzers() {
  // The scaled size never falls as precision rises, so the highest precision gives the largest
  // transform at this rate.
  const int precision = static_cast<int>(GetInputParamsInfo().GetAt(kPrecision)->GetMax());
  const int largest = ScaledFFTSize(precision, GetSampleRate());
  for (int i = 0; i < m_analyzers.GetCount(); ++i)
    ReserveAnalyzer(m_analyzers[i], largest);
}

// All analysers receive the same setup, so the first speaks for them all; the constructor
// guarantees that it exists.
int CSpectrumAnalyzer::GetTailLength() const { return m_analyzers[0].GetTailLength(); }

void CSpectrumAnalyzer::OnProcess(const IConstAudioStreams& inputs, IAudioStreams&, int samplesCount,
                                  const IParamsVariations* variations) {
  const int count = m_analyzers.GetCount();
  // With too few inputs the whole block is skipped, parameter variations included.
  if (inputs.GetCount() < count)
    return;
  if (variations && variations->GetCount() > 0)
    SetParams(variations->GetVariation(0));
  for (int i = 0; i < count; ++i) {
    const CStreamReader input(inputs.GetAt(i), samplesCount);
    FeedAnalyzer(m_analyzers[i], input, input.count);
  }
}

void CSpectrumAnalyzer::OnUpdateOutputData() {
  for (int i = 0; i < m_analyzers.GetCount(); ++i) {
    // One computation covers both curves of a channel, so their flags are raised together; without
    // a new result they stay as they were.
    if (m_analyzers[i].ComputeSpectrumCurve()) {
      m_curvesDirty.GetVector()[2 * i].SetDirty();
      m_curvesDirty.GetVector()[2 * i + 1].SetDirty();
    }
  }
}

// Only the analysers are reset; the parameter values held by the base class remain.
void CSpectrumAnalyzer::OnReset() {
  for (int i = 0; i < m_analyzers.GetCount(); ++i)
    m_analyzers[i].Reset();
}

} // namespace Orrin::Audio::DSP::Filters
