#include "dsp/FFTAnalyser.h"

#include "dsp/AnalysisBins.h"
#include "dsp/FFTAnalyserLoops.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>

#include "dsp/SampleCounts.h"

namespace Orrin::Audio::DSP::Algorithm {

int FrameCountForSpeed(int fftSize, float speed, double sampleRate) {
  const float spectraPerSecond = 1.0f + 0.095f * speed;
  const float q = static_cast<float>(fftSize) * spectraPerSecond / static_cast<float>(sampleRate);
  return static_cast<int>(std::clamp(q, 1.0f, static_cast<float>(kMaxFrameCount)) + 0.5f);
}

template <class Sample, class Value, class Table>
Value TFFTAnalyzer<Sample, Value, Table>::SmoothingCoefficient(Value time, int fftSize, int frameCount) {
  if (!(time > 0))
    return 0;
  const float span = static_cast<float>(frameCount) * time * 0.5f;
  return static_cast<Value>(std::exp(-std::numbers::ln10 * fftSize / static_cast<double>(span)));
}

namespace {

// The tables of each size 2^k, published once made.
constexpr int kLargestSizeBits = 30;
std::atomic<const CTransformTables*> g_transformTables[kLargestSizeBits + 1];
// Taken only to make tables.
std::mutex g_transformTablesMaking;

// Gives the tables back when the program (or the library) ends, when no
// analyser runs any more.
struct CTransformTablesOwner {
  ~CTransformTablesOwner() {
    for (std::atomic<const CTransformTables*>& tables : g_transformTables)
      delete tables.exchange(nullptr);
  }
} g_transformTablesOwner;

// A vector grown to hold `count` elements, its content and count kept. The
// room beyond the count is written once, so that the system gives the memory
// its pages now rather than at the first use on the audio thread.
template <class Vector>
void Grow(Vector& vector, int count) {
  if (vector.GetCapacity() >= count)
    return;
  const int kept = vector.GetCount();
  vector.SetCount(count, false);
  vector.SetCount(kept, false);
  std::fill(vector.GetData() + kept, vector.GetData() + vector.GetCapacity(),
            std::remove_reference_t<decltype(vector[0])>{});
}

// The bins of a setup, 0 for a size or rate that the analyser refuses.
int SetupBinsCount(int fftSize, double sampleRate) {
  if (fftSize < 4 || fftSize > (1 << 30) || !std::has_single_bit(static_cast<unsigned>(fftSize)))
    return 0;
  return GetAnalysisBinsCount(fftSize, sampleRate);
}

} // namespace

const CTransformTables& GetTransformTables(int fftSize) {
  const int bits = std::countr_zero(static_cast<unsigned>(fftSize));
  std::atomic<const CTransformTables*>& slot = g_transformTables[bits];
  if (const CTransformTables* tables = slot.load(std::memory_order_acquire))
    return *tables;
  const std::lock_guard<std::mutex> making(g_transformTablesMaking);
  if (const CTransformTables* tables = slot.load(std::memory_order_relaxed))
    return *tables;
  auto tables = std::make_unique<CTransformTables>();
  tables->ip.SetCount(static_cast<int>(std::sqrt(static_cast<float>(fftSize))) + 2, true);
  tables->w.SetCount(fftSize, true);
  tables->ip[0] = 0;
  PrepareRealFFTTables(fftSize, tables->ip.GetData(), tables->w.GetData());
  // The symmetric Hann window.
  tables->window.SetCount(fftSize, true);
  for (int j = 0; j < fftSize; ++j)
    tables->window[j] = 0.5 - 0.5 * std::cos(j * 2.0 * std::numbers::pi / (fftSize - 1));
  slot.store(tables.get(), std::memory_order_release);
  return *tables.release();
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::MakeRoom(int fftSize, int frameCount, int bins) {
  Grow(m_frames, frameCount);
  Grow(m_history, fftSize);
  Grow(m_transform, fftSize + static_cast<int>(kPageSize / sizeof(double)));
  for (CCurve* curve : {&m_instant, &m_peak, &m_average})
    curve->GetTable().Reserve(bins);
  Grow(m_accumulator, bins);
  Grow(m_scratch, bins);
  Grow(m_tiltGains, bins);
}

template <class Sample, class Value, class Table>
template <class Vector>
void TFFTAnalyzer<Sample, Value, Table>::Resize(Vector& vector, int count) noexcept {
  vector.SetCount(count, false);
  if (!m_freeExtra)
    return;
  try {
    // Moves the elements to a buffer of the count's size; a failure leaves
    // the vector as it was.
    vector.SetCount(count, true);
  } catch (const std::bad_alloc&) {
  }
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::Reserve(int fftSize, int frameCount, double sampleRate) {
  const int bins = SetupBinsCount(fftSize, sampleRate);
  if (bins == 0)
    return;
  for (int bits = 2; bits <= kLargestSizeBits && (1 << bits) <= fftSize; ++bits)
    GetTransformTables(1 << bits);
  MakeRoom(fftSize, std::clamp(frameCount, 1, kMaxFrameCount), bins);
}

template <class Sample, class Value, class Table>
std::size_t TFFTAnalyzer<Sample, Value, Table>::GetStorageBytes() const {
  std::size_t bytes = sizeof(CFFTLocalData) * static_cast<std::size_t>(m_frames.GetCapacity()) +
                      sizeof(Sample) * static_cast<std::size_t>(m_history.GetCapacity()) +
                      sizeof(double) * static_cast<std::size_t>(m_transform.GetCapacity());
  for (const auto* vector : {&m_accumulator, &m_scratch, &m_tiltGains})
    bytes += sizeof(Value) * static_cast<std::size_t>(vector->GetCapacity());
  for (const CCurve* curve : {&m_instant, &m_peak, &m_average})
    bytes += sizeof(Value) * static_cast<std::size_t>(curve->GetTable().GetCapacity());
  return bytes;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::Setup(int fftSize, Value attack, Value release, int frameCount,
                                               double sampleRate) {
  const int bins = SetupBinsCount(fftSize, sampleRate);
  if (bins == 0)
    return;
  frameCount = std::max(frameCount, 1);
  // Whatever may fail first: the tables of the size and room for it. Nothing
  // below allocates, so that a failure here leaves the analyser as it was.
  const CTransformTables& tables = GetTransformTables(fftSize);
  MakeRoom(fftSize, frameCount, bins);

  const bool sizeChanged = fftSize != m_fftSize;
  if (sizeChanged || frameCount != m_frames.GetCount()) {
    m_fftSize = fftSize;
    m_tables = &tables;
    m_curvesDirty = true;
    Resize(m_frames, frameCount);
    for (int i = 0; i < frameCount; ++i)
      StartFrame(i, fftSize * i / frameCount);
    FindNextFullFrame();
    if (sizeChanged) {
      // Every frame skips or takes N new samples before it is full.
      Resize(m_history, fftSize);
      std::fill_n(m_history.GetData(), fftSize, Sample(0));
      m_historyStart = 0;
      Resize(m_transform, fftSize + static_cast<int>(kPageSize / sizeof(double)));
    }
  }

  const bool binsChanged = GetBinsCount() != bins;
  if (binsChanged) {
    m_curvesDirty = true;
    for (CCurve* curve : {&m_instant, &m_peak, &m_average})
      curve->GetTable().SetCount(bins);
    Resize(m_accumulator, bins);
    Resize(m_scratch, bins);
    Resize(m_tiltGains, bins);
    m_tiltGainsExponent = std::numeric_limits<Value>::quiet_NaN();
    ClearCurves();
  }
  // The spectra taken at another rate lie at other frequencies: the analysis
  // starts afresh, also when the bins stay as many.
  const bool rateChanged = m_sampleRate != 0.0 && sampleRate != m_sampleRate;
  m_sampleRate = sampleRate;
  if (rateChanged && !binsChanged)
    ClearCurves();
  // Entry k at the centre of FFT bin k, k * sampleRate / N.
  const float top = static_cast<float>(sampleRate * (bins - 1) / fftSize);
  if (m_instant.GetTable().GetMax() != top) {
    m_curvesDirty = true;
    for (CCurve* curve : {&m_instant, &m_peak, &m_average})
      curve->GetTable().SetMax(top);
  }

  m_releaseTime = release;
  m_releaseCoefficient = SmoothingCoefficient(release, fftSize, frameCount);
  m_attackCoefficient = SmoothingCoefficient(attack, fftSize, frameCount);
  if (sizeChanged || rateChanged) {
    Reset();
    ResetPeak();
  }
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::SetCode(EFFTCode code, bool exactLevels) {
  m_code = code;
  m_loops = &GetAnalyserLoops(code);
  m_exactLevels = exactLevels;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::ReserveFrames(int count) {
  Grow(m_frames, count);
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::ClearCurves() {
  const int bins = GetBinsCount();
  std::fill_n(m_scratch.GetData(), bins, m_floor);
  for (CCurve* curve : {&m_instant, &m_peak, &m_average})
    curve->GetTable().SetValues(m_scratch.GetData(), bins);
  std::fill_n(m_accumulator.GetData(), bins, Value(0));
  RestartAverage();
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::FindNextFullFrame() {
  m_nextFullAt = std::numeric_limits<std::int64_t>::max();
  for (int f = 0; f < m_frames.GetCount(); ++f)
    m_nextFullAt = std::min(m_nextFullAt, m_frames[f].fullAt);
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::AnalyzeSamples(const Sample* samples, int count) {
  if (count <= 0)
    return;
  m_samplesSinceOutput = m_samplesSinceOutput < INT_MAX - count ? m_samplesSinceOutput + count : INT_MAX;
  if (m_frames.GetCount() == 0)
    return;
  const int size = m_fftSize;
  Sample* const history = m_history.GetData();
  while (count > 0) {
    // Up to the sample that fills the next frame.
    int take = static_cast<int>(std::min<std::int64_t>(count, m_nextFullAt - m_samplesFed));
    if (take > size) {
      // Only the last N samples before the next full frame stay in the
      // history: the ones before them would be overwritten anyway.
      const int skip = take - size;
      m_historyStart = static_cast<int>((m_historyStart + static_cast<std::int64_t>(skip)) & (size - 1));
      m_samplesFed += skip;
      samples += skip;
      count -= skip;
      take = size;
    }
    const int first = std::min(take, size - m_historyStart);
    std::copy_n(samples, first, history + m_historyStart);
    std::copy_n(samples + first, take - first, history);
    m_historyStart = (m_historyStart + take) & (size - 1);
    m_samplesFed += take;
    samples += take;
    count -= take;
    if (m_samplesFed < m_nextFullAt)
      break;
    // Frames that fill with the same sample hold the same samples: one
    // transform, blended in once for each of them, in their order.
    Transform();
    // Samples that are not finite (NaN, infinite) give a spectrum that is no
    // measurement: it is left out. Bins 0 and N/2 sum every windowed sample
    // (the window's zeros included, where an infinite sample gives NaN), and
    // finite float samples never overflow the double transform, so those two
    // bins tell.
    const double* spectrum = TransformBlock();
    const bool measured = std::isfinite(spectrum[0]) && std::isfinite(spectrum[1]);
    if (measured) {
      m_curvesDirty = true;
      m_hasSpectrum = true;
    }
    for (int f = 0; f < m_frames.GetCount(); ++f) {
      if (m_frames[f].fullAt == m_samplesFed) {
        m_frames[f].fullAt += size;
        if (measured)
          Accumulate(spectrum);
      }
    }
    FindNextFullFrame();
  }
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::Transform() {
  // The window is applied as the transform reads the history.
  ForwardRealFFTPrepared(m_fftSize, CWindowedRing{m_history.GetData(), m_historyStart, m_tables->window.GetData()},
                         TransformBlock(), m_tables->ip.GetData(), m_tables->w.GetData(), m_code);
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::Accumulate(const double* spectrum) {
  const int half = m_fftSize / 2;
  m_loops->accumulate(spectrum, half, std::min(half + 1, GetBinsCount()),
                      4.0 / (static_cast<double>(m_fftSize) * m_fftSize), m_attackCoefficient,
                      m_releaseCoefficient, m_accumulator.GetData());
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::UpdateTiltGains() {
  if (m_tiltExponent == 0 || m_tiltGainsExponent == m_tiltExponent)
    return;
  Value* gains = m_tiltGains.GetData();
  // Bin 0 is never tilted (a product with 1 is exact).
  gains[0] = 1;
  for (int k = 1; k < GetBinsCount(); ++k)
    gains[k] = static_cast<Value>(std::pow(static_cast<double>(k), static_cast<double>(m_tiltExponent)));
  m_tiltGainsExponent = m_tiltExponent;
}

template <class Sample, class Value, class Table>
bool TFFTAnalyzer<Sample, Value, Table>::ComputeSpectrumCurve() {
  if (!m_curvesDirty)
    return false;
  m_curvesDirty = false;
  const int bins = GetBinsCount();
  const Value floor = m_floor;
  const Value floorPower = std::pow(Value(10), floor * Value(0.1));

  Value threshold = floorPower;
  if (m_absoluteThresholdEnabled && m_absoluteThreshold > floorPower)
    threshold = m_absoluteThreshold;
  // A fraction of 0 puts the relative threshold at the floor, which the
  // threshold never lies below.
  if (m_relativeThresholdEnabled && m_relativeThreshold != 0) {
    const Value strongest = std::max(m_loops->strongest(m_accumulator.GetData(), bins), floorPower);
    // The fraction of the way from the floor up to the strongest bin in dB,
    // floorPower^(1 - fraction) * strongest^fraction: exactly the strongest
    // bin at 1, so that it stays visible.
    const Value relative =
        std::pow(strongest, m_relativeThreshold) * std::pow(floorPower, 1 - m_relativeThreshold);
    threshold = std::max(threshold, relative);
  }

  // The linear levels: the accumulator times the offset, and the tilt; one
  // pass over the bins writes the three curves.
  CCurvesPass pass;
  pass.powers = m_accumulator.GetData();
  pass.gain = m_offsetGain;
  if (m_tiltExponent != 0) {
    UpdateTiltGains();
    pass.gains = m_tiltGains.GetData();
  }
  pass.threshold = threshold;
  pass.floor = floor;
  pass.fall = m_peakDecay * static_cast<Value>(m_samplesSinceOutput);
  pass.count = static_cast<Value>(m_averageCount);
  pass.inverse = 1 / (pass.count + 1);
  Table& instant = m_instant.GetTable();
  Table& peak = m_peak.GetTable();
  Table& average = m_average.GetTable();
  pass.instant = instant.GetWritableSamples();
  pass.peak = peak.GetWritableSamples();
  pass.average = average.GetWritableSamples();
  pass.n = bins;
  (m_exactLevels ? m_loops->exactCurves : m_loops->curves)(pass);
  for (Table* table : {&instant, &peak, &average})
    table->UpdateGuards();

  if (m_hasSpectrum && m_averageCount < INT_MAX)
    ++m_averageCount;
  m_samplesSinceOutput = 0;
  return true;
}

template <class Sample, class Value, class Table>
int TFFTAnalyzer<Sample, Value, Table>::GetTailLength() const {
  const Value range = std::abs(m_floor);
  const int release = SaturatedInt(m_releaseTime * range * Value(0.05));
  const int peak = static_cast<double>(m_peakDecay) > 1e-5 ? SaturatedInt(range / m_peakDecay) : 0;
  const int tail = std::max(release, peak);
  return tail <= INT_MAX - 2 * m_fftSize ? tail + 2 * m_fftSize : INT_MAX;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::Reset() {
  std::fill_n(m_accumulator.GetData(), m_accumulator.GetCount(), Value(0));
  const int frames = m_frames.GetCount();
  const int size = m_fftSize;
  for (int i = 0; i < frames; ++i)
    StartFrame(i, size * i / frames + static_cast<int>(size * m_startFraction));
  FindNextFullFrame();
  m_samplesSinceOutput = 0;
  m_curvesDirty = true;
  RestartAverage();
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::ResetPeak() {
  m_peak.GetTable().SetValues(m_instant.GetTable().GetSamples(), GetBinsCount());
  m_curvesDirty = true;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::ResetAverage() {
  m_average.GetTable().SetValues(m_instant.GetTable().GetSamples(), GetBinsCount());
  m_curvesDirty = true;
  m_averageCount = m_hasSpectrum ? 1 : 0;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::SetFloor(Value floor) {
  if (floor != m_floor)
    m_curvesDirty = true;
  m_floor = floor;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::SetAbsoluteThreshold(Value threshold) {
  if (threshold != m_absoluteThreshold || !m_absoluteThresholdEnabled)
    m_curvesDirty = true;
  m_absoluteThreshold = threshold;
  m_absoluteThresholdEnabled = true;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::SetRelativeThreshold(Value fraction) {
  if (fraction != m_relativeThreshold || !m_relativeThresholdEnabled)
    m_curvesDirty = true;
  m_relativeThreshold = fraction;
  m_relativeThresholdEnabled = true;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::SetSlope(Value exponent) {
  if (exponent != m_tiltExponent)
    m_curvesDirty = true;
  m_tiltExponent = exponent;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::SetOffset(Value gain) {
  if (gain != m_offsetGain)
    m_curvesDirty = true;
  m_offsetGain = gain;
}

template class TFFTAnalyzer<float, float, Math::CSplineLookupTable>;

} // namespace Orrin::Audio::DSP::Algorithm
