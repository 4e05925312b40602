#pragma once
// Spectrum analyser filters: the part every spectrum analyser filter shares
// (its analysis parameters, how they reach an FFT analyser, and the
// descriptions of its spectrum curves), and the framework's general
// analyser, one FFT analyser per input channel published as an instant and a
// peak curve.

#include "core/Collections.h"
#include "core/DynamicVector.h"
#include "core/Values.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/FFTAnalyser.h"
#include "dsp/Filter.h"
#include "dsp/ReferencesValueVector.h"

namespace Orrin::Audio::DSP::Filters {

using Algorithm::CFFTAnalyzer;

// The analysis parameters of the spectrum analysers, in index order:
// Precision (FFT size 2^(4 + precision)), Speed (% of the spectra rate),
// Attack and Release (ms), Peak Reset (dB/s), Abs Threshold (dB) and
// Rel Threshold (%).
inline constexpr int kAnalysisParamsCount = 7;
const DataModel::Objects::CParamInfo* GetAnalysisParamsInfo();
// A continuous parameter whose values print without decimals.
DataModel::Objects::CParamInfo WholeNumberParamInfo(const char* name, float min, float max,
                                                    float defaultValue, const char* unit);
// The linear power of a level in dB, 10^(dB / 10), in single precision.
float PowerFromdB(float dB);
// The axes of every spectrum curve: "Frequency" in Hz and "Gain" in dB.
const DataModel::Objects::CParamInfo& GetSpectrumFrequencyAxis();
const DataModel::Objects::CParamInfo& GetSpectrumGainAxis();

// The samples of one input of a block: the stream's own samples, at most the
// block's count of them; a missing stream, or one without a buffer, reads as
// silence.
struct CStreamReader {
  // The samples that Read copies at most, and the size of a chunk buffer.
  static constexpr int kChunkSamples = 256;

  CStreamReader(const IAudioStream* stream, int samplesCount);
  float operator[](int index) const { return samples[index * stride]; }
  // Samples first .. first + n - 1 one after another: the stream's own
  // samples when they are, else copied into chunk (n at most kChunkSamples).
  const float* Read(int first, int n, float* chunk) const;

  const float* samples;
  int stride;
  int count;
};

// Feeds the first `count` samples of the reader to the analyser.
void FeedAnalyzer(CFFTAnalyzer& analyser, const CStreamReader& input, int count);

// A spectrum analyser filter: it holds the values of its input parameters and
// hands them to its analysers. Parameters are applied when they are set and
// again at every setup that keeps them, so the analysers follow a new sample
// rate without waiting for a parameter change.
class CBaseSpectrumAnalyzer : public CBaseCoreDSPFilter {
public:
  // Takes one value per input parameter, clamped to its description's range;
  // a NaN, or a value the vector lacks, keeps the value held. Then applies the
  // values. Before a sample rate is set nothing is taken.
  void SetParams(const IConstParamsValues& values) final;

protected:
  CBaseSpectrumAnalyzer() = default;
  CBaseSpectrumAnalyzer(const CBaseSpectrumAnalyzer& other) = default;

  // Takes the defaults of the input parameter descriptions as the values held.
  void ResetParamValues();

  // Maps the values held (one per parameter, in range) onto the analysers.
  virtual void ApplyParams(const IConstParamsValues& values) = 0;
  // Makes room in every analyser for the largest setup the parameters can
  // ask for at the sample rate (ReserveAnalyzer), so that parameter changes
  // on the audio thread allocate nothing.
  virtual void ReserveAnalyzers() = 0;
  // At a sample rate: reserves the analysers, then re-applies the values held
  // when the setup keeps them.
  void OnSetup(bool& resetParams) override;

  // Sets an analyser up for transforms of fftSize samples from the analysis
  // parameters (smoothing, frames, relative threshold and peak decay; the
  // absolute threshold is the filter's own), with room for the frames of the
  // highest speed.
  void SetupAnalyzer(CFFTAnalyzer& analyser, const IConstParamsValues& values, int fftSize) const;
  // Room in an analyser for transforms of up to largestFFTSize samples at the
  // frames of the highest speed, at the sample rate.
  void ReserveAnalyzer(CFFTAnalyzer& analyser, int largestFFTSize) const;

private:
  CParamsValues m_values;
};

// The general analyser: one FFT analyser per input channel, each published as
// two curves, its instant curve ("Instant Spectrum(i)") and its peak curve
// ("Max Spectrum(i)"), with dirty flags 2i and 2i + 1. Its parameters are the
// seven analysis parameters; its FFT size follows the sample rate, so that a
// frame lasts about as long at every rate as at 44100 Hz.
class CSpectrumAnalyzer : public CBaseSpectrumAnalyzer {
public:
  // An analyser of `channels` inputs ("In 1", "In 2", ...), at least one.
  explicit CSpectrumAnalyzer(int channels = 2);
  // The source's analysers with their spectra and settings, then seeded anew:
  // a new start fraction (taken at the next reset) and the floor -200 dB.
  CSpectrumAnalyzer(const CSpectrumAnalyzer& other);
  CSpectrumAnalyzer& operator=(const CSpectrumAnalyzer&) = delete;

  IFilter* Clone() const override { return new CSpectrumAnalyzer(*this); }
  const IConstProductInfo& GetProductInfo() const override;
  const IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
  // The tail of the first analyser.
  int GetTailLength() const override;
  IOutputCurves& GetOutputCurves() override { return m_curves; }
  IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }

  // Transform size for a precision at a sample rate: 2^(4 + precision) at
  // 44100 Hz, scaled with the rate to the nearest power of two (0 when the
  // result has no usable size).
  static int ScaledFFTSize(int precision, double sampleRate);

protected:
  void ApplyParams(const IConstParamsValues& values) override;
  void ReserveAnalyzers() override;
  void OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                 const IParamsVariations* variations) override;
  void OnUpdateOutputData() override;
  void OnReset() override;

private:
  // Points the curves at the analysers, gives the analysers one random start
  // fraction and the floor -200 dB, and keeps their storage when they shrink.
  void SeedAnalyzers();

  CProcessInfo m_processInfo;
  Core::TFixedArray<CFFTAnalyzer> m_analyzers;
  TReferencesValueVector<Math::IFunction> m_curves;
  CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> m_curvesDirty;
};

} // namespace Orrin::Audio::DSP::Filters
