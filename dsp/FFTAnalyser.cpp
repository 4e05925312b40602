#include "dsp/FFTAnalyser.h"

#include "dsp/AnalysisBins.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <numbers>

#include "dsp/SampleCounts.h"

namespace Orrin::Audio::DSP::Algorithm {

namespace {

// The largest of 0 and the n values (not NaN).
template <class Value>
Value Strongest(const Value* values, int n) {
  // Eight running maxima, which the compiler keeps in one or two vectors.
  constexpr int kLanes = 8;
  Value lanes[kLanes] = {};
  int k = 0;
  for (; k + kLanes <= n; k += kLanes)
    for (int l = 0; l < kLanes; ++l)
      lanes[l] = lanes[l] < values[k + l] ? values[k + l] : lanes[l];
  Value strongest = 0;
  for (; k < n; ++k)
    strongest = std::max(strongest, values[k]);
  for (Value lane : lanes)
    strongest = std::max(strongest, lane);
  return strongest;
}

} // namespace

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

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::Setup(int fftSize, Value attack, Value release, int frameCount,
                                               double sampleRate) {
  if (fftSize < 4 || fftSize > (1 << 30) || !std::has_single_bit(static_cast<unsigned>(fftSize)) ||
      !(sampleRate > 0.0))
    return;
  const int bins = GetAnalysisBinsCount(fftSize, sampleRate);
  if (bins == 0)
    return;
  frameCount = std::max(frameCount, 1);
  const bool sizeChanged = fftSize != m_fftSize;
  if (sizeChanged || frameCount != m_frames.GetCount()) {
    m_fftSize = fftSize;
    m_curvesDirty = true;
    m_frames.SetCount(frameCount, m_freeExtra);
    for (int i = 0; i < frameCount; ++i)
      m_frames[i].writePosition = -(fftSize * i / frameCount);
    if (sizeChanged) {
      // Every frame skips or takes N new samples before it is full.
      m_history.SetCount(fftSize, m_freeExtra);
      std::fill_n(m_history.GetData(), fftSize, Sample(0));
      m_historyStart = 0;
      m_transform.SetCount(fftSize, m_freeExtra);
    }
    m_fft.SetCount(fftSize);
    if (m_window.GetCount() != fftSize) {
      // The symmetric Hann window.
      m_windowSampleCount = 0;
      m_window.SetCount(fftSize, m_freeExtra);
      for (int j = 0; j < fftSize; ++j) {
        m_window[j] = 0.5 - 0.5 * std::cos(j * 2.0 * std::numbers::pi / (fftSize - 1));
        m_windowSampleCount += 1;
      }
    }
  }

  if (GetBinsCount() != bins) {
    m_curvesDirty = true;
    for (CCurve* curve : {&m_instant, &m_peak, &m_average})
      curve->GetTable().SetCount(bins);
    m_accumulator.SetCount(bins, m_freeExtra);
    m_scratch.SetCount(bins, m_freeExtra);
    m_tiltGains.SetCount(bins, m_freeExtra);
    m_tiltGainsExponent = std::numeric_limits<Value>::quiet_NaN();
    ClearCurves();
  }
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
  if (sizeChanged) {
    Reset();
    ResetPeak();
  }
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::ReserveFrames(int count) {
  const int frames = m_frames.GetCount();
  if (count <= frames)
    return;
  m_frames.SetCount(count, false);
  m_frames.SetCount(frames, false);
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::ClearCurves() {
  const int bins = GetBinsCount();
  std::fill_n(m_scratch.GetData(), bins, m_floor);
  for (CCurve* curve : {&m_instant, &m_peak, &m_average})
    curve->GetTable().SetValues(m_scratch.GetData(), bins);
  std::fill_n(m_accumulator.GetData(), bins, Value(0));
  m_averageCount = 0;
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::AnalyzeSamples(const Sample* samples, int count) {
  if (count <= 0)
    return;
  m_samplesSinceOutput = m_samplesSinceOutput < INT_MAX - count ? m_samplesSinceOutput + count : INT_MAX;
  const int size = m_fftSize;
  const int frames = m_frames.GetCount();
  if (frames == 0)
    return;
  CFFTLocalData* const frame = m_frames.GetData();
  Sample* const history = m_history.GetData();
  while (count > 0) {
    // Up to the sample that fills the next frame.
    int missing = size;
    for (int f = 0; f < frames; ++f)
      missing = std::min(missing, size - frame[f].writePosition);
    const int take = std::min(missing, count);
    const int first = std::min(take, size - m_historyStart);
    std::copy_n(samples, first, history + m_historyStart);
    std::copy_n(samples + first, take - first, history);
    m_historyStart = (m_historyStart + take) & (size - 1);
    samples += take;
    count -= take;
    for (int f = 0; f < frames; ++f)
      frame[f].writePosition += take;
    if (take < missing)
      break;
    // Frames that fill with the same sample hold the same samples: one
    // transform, blended in once for each of them.
    Transform();
    m_curvesDirty = true;
    for (int f = 0; f < frames; ++f) {
      if (frame[f].writePosition == size) {
        frame[f].writePosition = 0;
        Accumulate(m_transform.GetData());
      }
    }
  }
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::Transform() {
  const int size = m_fftSize;
  const int start = m_historyStart;
  const Sample* history = m_history.GetData();
  const double* window = m_window.GetData();
  double* block = m_transform.GetData();
  for (int j = 0; j < size - start; ++j)
    block[j] = history[start + j] * window[j];
  for (int j = size - start; j < size; ++j)
    block[j] = history[j - (size - start)] * window[j];
  m_fft.Forward(block, m_code);
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::Accumulate(const double* spectrum) {
  const int half = m_fftSize / 2;
  const int count = std::min(half + 1, GetBinsCount());
  const double scale = 4.0 / (m_windowSampleCount * m_windowSampleCount);
  const double attack = m_attackCoefficient, release = m_releaseCoefficient;
  Value* accumulator = m_accumulator.GetData();
  // The power of a bin blended into its accumulator value, with the release
  // coefficient while the power falls. Zero and denormal results become 0,
  // and so do infinite or NaN ones (from samples that were not finite), which
  // the smoothing would otherwise keep for ever: only a magnitude in the
  // normal range is kept.
  const auto blend = [=](double power, Value& value) __attribute__((always_inline)) {
    power *= scale;
    const double previous = value;
    const double coefficient = previous > power ? release : attack;
    const Value blended = static_cast<Value>((previous - power) * coefficient + power);
    const Value magnitude = std::abs(blended);
    const bool normal = (magnitude >= std::numeric_limits<Value>::min()) &
                        (magnitude <= std::numeric_limits<Value>::max());
    value = normal ? blended : Value(0);
  };
  if (count <= 0)
    return;
  blend(spectrum[0] * spectrum[0], accumulator[0]);
  // Bins 1 .. half - 1 from their (re, im) pairs; the last bin of the
  // transform, half, from its real part at 1.
  const int pairs = std::min(count, half);
  for (int k = 1; k < pairs; ++k)
    blend(spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1], accumulator[k]);
  if (count > half)
    blend(spectrum[1] * spectrum[1], accumulator[half]);
}

template <class Sample, class Value, class Table>
void TFFTAnalyzer<Sample, Value, Table>::UpdateTiltGains() {
  if (m_tiltExponent == 0 || m_tiltGainsExponent == m_tiltExponent)
    return;
  Value* gains = m_tiltGains.GetData();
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
    const Value strongest = std::max(Strongest(m_accumulator.GetData(), bins), floorPower);
    // The fraction of the way from the floor up to the strongest bin in dB,
    // floorPower^(1 - fraction) * strongest^fraction: exactly the strongest
    // bin at 1, so that it stays visible.
    const Value relative =
        std::pow(strongest, m_relativeThreshold) * std::pow(floorPower, 1 - m_relativeThreshold);
    threshold = std::max(threshold, relative);
  }

  // The linear levels: the accumulator times the offset, and the tilt.
  const Value* powers = m_accumulator.GetData();
  Value gain = m_offsetGain;
  if (m_tiltExponent != 0) {
    UpdateTiltGains();
    Value* tilted = m_scratch.GetData();
    const Value* gains = m_tiltGains.GetData();
    tilted[0] = powers[0] * gain;
    for (int k = 1; k < bins; ++k)
      tilted[k] = powers[k] * gain * gains[k];
    powers = tilted;
    gain = 1;
  }

  // One pass over the bins writes the three curves.
  const Value fall = m_peakDecay * static_cast<Value>(m_samplesSinceOutput);
  const Value count = static_cast<Value>(m_averageCount);
  const Value inverse = 1 / (count + 1);
  Table& instant = m_instant.GetTable();
  Table& peak = m_peak.GetTable();
  Table& average = m_average.GetTable();
  Value* instantLevels = instant.GetWritableSamples();
  Value* peakLevels = peak.GetWritableSamples();
  Value* averageLevels = average.GetWritableSamples();
  for (int k = 0; k < bins; ++k) {
    const Value v = powers[k] * gain;
    const Value level = v >= threshold ? 10 * std::log10(v) : floor;
    instantLevels[k] = level;
    const Value fallen = peakLevels[k] - fall;
    peakLevels[k] = level < fallen ? fallen : level;
    averageLevels[k] = (averageLevels[k] * count + level) * inverse;
  }
  for (Table* table : {&instant, &peak, &average})
    table->UpdateGuards();

  if (m_averageCount < INT_MAX)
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
    m_frames[i].writePosition = -(size * i / frames + static_cast<int>(size * m_startFraction));
  m_samplesSinceOutput = 0;
  m_curvesDirty = true;
  m_averageCount = 0;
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
  m_averageCount = 1;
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
