#pragma once
// The spectrum analyser of one mono signal. It keeps several overlapping
// frames of N samples over the signal's last N samples; whenever a frame is
// full those samples are Hann-windowed, transformed, and their power spectrum
// is blended into a per-bin accumulator with separate attack and release
// smoothing. On request the accumulator
// becomes three curves of level in dB over frequency in Hz:
//   - instant: the smoothed power after offset, slope tilt and thresholds;
//   - peak:    the highest instant level seen, falling at a set rate;
//   - average: the mean, in dB, of the instant curves since the last reset.
// Entry k of each curve lies at the centre frequency of FFT bin k,
// k * sampleRate / N, and the curves cover the bins up to 22 kHz; reading
// between entries interpolates with the constrained spline.
//
// Everything is sized in Setup: feeding samples and building the curves
// allocate nothing. The tables of a transform size (the transform's own and
// the window) are made once for the process and shared; Reserve makes them,
// and room for the largest size, beforehand, so that Setup up to that size
// allocates nothing either (and can then run on the audio thread). All other
// operations of one analyser run on one thread (the audio thread).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/DynamicVector.h"
#include "dsp/FFTAnalyserLoops.h"
#include "dsp/RealFFT.h"
#include "math/LUTFunctions.h"

namespace Orrin::Audio::DSP::Algorithm {

// The frame count that gives about 1 + 0.095 * speed spectra per second
// (speed in %) with transforms of fftSize samples: at least one frame, and at
// most kMaxFrameCount (which only sample rates below 2 kHz would exceed).
inline constexpr int kMaxFrameCount = 256;
int FrameCountForSpeed(int fftSize, float speed, double sampleRate);

// What transforms of one size need, the same for every analyser: the tables
// of the transform, built, and the symmetric Hann window. Made once for the
// process and never changed afterwards, so that every thread reads them
// without a lock.
struct CTransformTables {
  Core::TDynamicVector<int> ip;
  Core::TDynamicVector<double> w;
  Core::TDynamicVector<double> window;
};
// The tables for transforms of fftSize samples (a power of two from 4 to
// 2^30): made at the first request for the size, under a lock (a failed
// allocation throws std::bad_alloc and makes nothing), then found without a
// lock or an allocation. They live as long as the program.
const CTransformTables& GetTransformTables(int fftSize);

// Sample: the type of the samples fed; Value: the type of the powers and
// levels; Table: the lookup table of the curves.
template <class Sample, class Value, class Table>
class TFFTAnalyzer {
  static_assert(std::is_same_v<Sample, float> && std::is_same_v<Value, float>, "the loops work on floats");

public:
  using CCurve = Math::TLUTFunction<Table>;

  // One frame: the count of samples fed at which it is full, holding the
  // last N samples fed (a frame that starts skips samples first).
  struct CFFTLocalData {
    std::int64_t fullAt = 0;
  };

  TFFTAnalyzer() = default;
  TFFTAnalyzer(const TFFTAnalyzer& other) = default;
  TFFTAnalyzer& operator=(const TFFTAnalyzer& other) = default;

  // Sizes the frames, window, transform and curves for transforms of fftSize
  // samples (a power of two from 4 to 2^30) over frameCount overlapping frames
  // (at least one) at sampleRate (positive), and sets the smoothing: attack
  // and release in samples, the time a steady level needs to come within
  // 20 dB. A new N or sample rate restarts the analysis (the curves at the
  // floor); a new frame count only re-staggers the frames. Invalid sizes
  // or rates, and setups that would need more than 2^20 bins, are refused and
  // nothing changes. Whatever the new setup needs is made before anything
  // changes: when an allocation fails (std::bad_alloc) the analyser stays
  // whole as it was, at its old size. Within what Reserve made room for, it
  // allocates nothing and its work is bounded by the bins and N (no
  // trigonometry).
  void Setup(int fftSize, Value attack, Value release, int frameCount, double sampleRate);
  // Makes room for `count` frames of the current size, so that a later Setup
  // with up to that many frames allocates nothing (as long as the free-extra
  // flag is clear).
  void ReserveFrames(int count);
  // Makes the tables of every transform size up to fftSize and room for
  // setups of up to fftSize samples over up to frameCount frames at
  // sampleRate, so that such a Setup allocates nothing (as long as the
  // free-extra flag is clear); the curves keep the room from then on. For the
  // thread that sets the analyser up before the audio thread uses it; invalid
  // arguments make nothing, and a failed allocation (std::bad_alloc) leaves
  // the analyser as it was, with room made until then.
  void Reserve(int fftSize, int frameCount, double sampleRate);

  // Feeds `count` samples in order; each frame that fills is transformed and
  // blended in, frames that fill with the same sample in their order. A frame
  // that holds a NaN or an infinite sample is no measurement and is left out:
  // the accumulator, and so the curves, stay as they were.
  void AnalyzeSamples(const Sample* samples, int count);
  // Feeds one sample.
  void AnalyzeSample(Sample x) { AnalyzeSamples(&x, 1); }
  // Rebuilds the three curves when new spectra or new settings arrived since
  // the last build; true when it did.
  bool ComputeSpectrumCurve();
  // Samples needed for the curves to fall to the floor once the input stops.
  int GetTailLength() const;

  // Clears the accumulator, restarts the frames (each delayed by the start
  // fraction of N) and the average; the curves follow at the next build. The
  // average starts again with the first spectrum taken after the reset: until
  // then it shows the instant curve and counts nothing.
  void Reset();
  // Restarts the peak hold, or the average, from the current instant curve
  // (the average from the next spectrum when none was taken since the
  // accumulator was cleared).
  void ResetPeak();
  void ResetAverage();

  // Lowest level shown, dB.
  void SetFloor(Value floor);
  // Linear power below which a bin shows the floor; switches the threshold on.
  void SetAbsoluteThreshold(Value threshold);
  // Fraction (0 to 1) of the way from the floor up to the strongest bin, in
  // dB, below which a bin shows the floor; switches the threshold on.
  void SetRelativeThreshold(Value fraction);
  // Bin k's power is multiplied by k to this exponent (bin 0 is never tilted).
  void SetSlope(Value exponent);
  // Linear power factor applied to every bin.
  void SetOffset(Value gain);
  // dB per sample by which the peak curve falls.
  void SetPeakDecay(Value dBPerSample) { m_peakDecay = dBPerSample; }
  // Delay of all frames after Reset, as a fraction of N.
  void SetStartFraction(Value fraction) { m_startFraction = fraction; }
  // Whether shrinking vectors give their storage back.
  void SetFreeExtra(bool freeExtra) { m_freeExtra = freeExtra; }
  // The instruction set of the code that the analysis runs (by default the
  // best that the processor supports; the portable code where it lacks the
  // one asked for), and whether the levels come from the scalar logarithm
  // instead of the vector one, so that tests can compare the codes.
  void SetCode(EFFTCode code, bool exactLevels = false);

  const CCurve& GetInstantCurve() const { return m_instant; }
  const CCurve& GetPeakCurve() const { return m_peak; }
  const CCurve& GetAverageCurve() const { return m_average; }

  int GetFFTSize() const { return m_fftSize; }
  // Bytes of storage the analyser holds (the shared tables not counted).
  std::size_t GetStorageBytes() const;
  int GetFrameCount() const { return m_frames.GetCount(); }
  int GetBinsCount() const { return m_instant.GetTable().GetCount(); }
  Value GetAttackCoefficient() const { return m_attackCoefficient; }
  Value GetReleaseCoefficient() const { return m_releaseCoefficient; }
  Value GetFloor() const { return m_floor; }
  Value GetAbsoluteThreshold() const { return m_absoluteThreshold; }
  bool AreCurvesDirty() const { return m_curvesDirty; }

private:
  // 10^(-2 * (N / frames) / time): after `time` samples a steady level is
  // within 20 dB; 0 (follow at once) for a time that is not positive.
  static Value SmoothingCoefficient(Value time, int fftSize, int frameCount);
  // Starts frame i, full after it skipped `skip` samples and took N.
  void StartFrame(int i, int skip) { m_frames[i].fullAt = m_samplesFed + m_fftSize + skip; }
  // The earliest time at which a frame is full, after the frames changed.
  void FindNextFullFrame();
  // Room for setups of N = fftSize over frameCount frames with `bins` bins,
  // every vector keeping its content (a failure leaves the rest as it was).
  void MakeRoom(int fftSize, int frameCount, int bins);
  // Sets a vector's count within the room made; with the free-extra flag the
  // storage beyond it is given back where that can be done.
  template <class Vector>
  void Resize(Vector& vector, int count) noexcept;
  // The transform of the last N samples, windowed, into the transform buffer.
  void Transform();
  // The N doubles of the transform buffer, from an address aligned for the
  // widest vectors (which the transform reads and writes fastest) half a page
  // away, within a page, from the window. The transform's passes read the
  // block, the window and the tables (which large allocations place like the
  // window) at strides of whole pages: at the same place in the page they
  // would share cache sets and evict each other.
  static constexpr std::uintptr_t kTransformAlignment = 32;
  static constexpr std::uintptr_t kPageSize = 4096;
  double* TransformBlock() {
    const auto address = reinterpret_cast<std::uintptr_t>(m_transform.GetData());
    const auto wanted =
        (reinterpret_cast<std::uintptr_t>(m_tables->window.GetData()) + kPageSize / 2) &
        ~(kTransformAlignment - 1);
    return reinterpret_cast<double*>(address + ((wanted - address) & (kPageSize - 1)));
  }
  // Blends the power spectrum in the transform buffer into the accumulator.
  void Accumulate(const double* spectrum);
  // Puts every curve entry at the floor, the accumulator at 0.
  void ClearCurves();
  // Empties the average: the next build with a spectrum taken starts it.
  void RestartAverage() {
    m_averageCount = 0;
    m_hasSpectrum = false;
  }
  // (float) pow(k, tilt exponent) for every bin, rebuilt when the exponent
  // changed since the last build.
  void UpdateTiltGains();

  bool m_freeExtra = true;
  EFFTCode m_code = GetBestFFTCode();
  const CAnalyserLoops* m_loops = &GetAnalyserLoops(m_code);
  bool m_exactLevels = false;
  Value m_startFraction = 0;
  Core::TDynamicVector<Value> m_accumulator;
  CCurve m_instant;
  CCurve m_peak;
  CCurve m_average;
  int m_averageCount = 0;
  // Whether a spectrum was blended into the accumulator since it was last
  // cleared: a build before that holds no measurement and is not averaged.
  bool m_hasSpectrum = false;
  Value m_attackCoefficient = 0;
  Value m_releaseCoefficient = 0;
  Value m_releaseTime = 0;
  int m_fftSize = 0;
  // The rate of the last accepted Setup (0 before the first).
  double m_sampleRate = 0;
  Value m_floor = -120;
  Value m_absoluteThreshold = Value(1e-6);
  Value m_relativeThreshold = 0;
  Value m_peakDecay = 0;
  Value m_tiltExponent = 0;
  Value m_offsetGain = 1;
  bool m_absoluteThresholdEnabled = false;
  bool m_relativeThresholdEnabled = false;
  bool m_curvesDirty = true;
  int m_samplesSinceOutput = 0;
  Core::TDynamicVector<CFFTLocalData, Core::CStepGrowthStrategy, Core::TMemoryCopier<CFFTLocalData>> m_frames;
  // Samples fed since the analyser was made, and the count at which the
  // next frame is full (none while there are no frames).
  std::int64_t m_samplesFed = 0;
  std::int64_t m_nextFullAt = std::numeric_limits<std::int64_t>::max();
  // The last N samples fed, oldest first from m_historyStart on, wrapping
  // around.
  Core::TDynamicVector<Sample, Core::CStepGrowthStrategy, Core::TMemoryCopier<Sample>> m_history;
  int m_historyStart = 0;
  // The transform of a full frame (with room for the placement of
  // TransformBlock).
  Core::TDynamicVector<double, Core::CStepGrowthStrategy, Core::TMemoryCopier<double>> m_transform;
  // The tables of N (null before the first setup).
  const CTransformTables* m_tables = nullptr;
  // One value per bin: the floor while the curves are cleared.
  Core::TDynamicVector<Value> m_scratch;
  // (float) pow(k, tilt exponent) for bin k > 0, and 1 for bin 0.
  Core::TDynamicVector<Value> m_tiltGains;
  // The exponent m_tiltGains was built for (NaN: none).
  Value m_tiltGainsExponent = std::numeric_limits<Value>::quiet_NaN();
};

using CFFTAnalyzer = TFFTAnalyzer<float, float, Math::CSplineLookupTable>;
extern template class TFFTAnalyzer<float, float, Math::CSplineLookupTable>;

} // namespace Orrin::Audio::DSP::Algorithm
