#pragma once
// Level detection for meters and dynamics processors: a multi-channel peak
// envelope follower with attack, hold and release and a sticky clip flag per
// channel, the same for two channels with a peak memory, and a fast
// conversion of gain factors to dB through precomputed tables.
//
// Times are counted in samples (frames). A follower allocates only when it
// is constructed or copied; processing a frame costs one comparison and one
// multiply-add per channel. Owners reset a follower with Reset (or by writing
// its arrays) and clear the clip flags themselves.

#include <cmath>

#include "core/DynamicVector.h"
#include "dsp/Denormals.h"

namespace Orrin::Audio::DSP::Algorithm {

template <class T>
class TPeakEnvelopeFollower {
public:
  // channels channels, coefficients and hold length 0 (every change followed
  // at once), envelopes, hold counters and clip flags 0.
  explicit TPeakEnvelopeFollower(int channels)
      : m_holdCounters(channels), m_envelopes(channels), m_clipFlags(channels), m_channels(channels) {}
  TPeakEnvelopeFollower(const TPeakEnvelopeFollower&) = default;
  TPeakEnvelopeFollower& operator=(const TPeakEnvelopeFollower&) = default;
  virtual ~TPeakEnvelopeFollower() = default;

  // Sets the smoothing: after `attackTime` (`releaseTime`) samples of a
  // constant input the distance between envelope and input has shrunk to a
  // tenth (a time of 0 follows at once); a peak is held for `holdTime`
  // frames before it is released. The state is left as it is.
  void Setup(float attackTime, int holdTime, float releaseTime) {
    m_attackCoefficient = Coefficient(attackTime);
    m_holdLength = holdTime;
    m_releaseCoefficient = Coefficient(releaseTime);
  }

  // Sets the smoothing from per-sample coefficients in place of times: 0
  // follows at once, 1 never moves (a release that never falls).
  void SetCoefficients(float attackCoefficient, int holdTime, float releaseCoefficient) {
    m_attackCoefficient = attackCoefficient;
    m_holdLength = holdTime;
    m_releaseCoefficient = releaseCoefficient;
  }

  // Follows one frame: values[i] for channel i (at least GetChannels values).
  void ProcessFrame(const T* values) {
    for (int i = 0; i < m_channels; ++i) {
      const T x = std::fabs(values[i]);
      T& envelope = m_envelopes[i];
      if (x > envelope) {
        m_holdCounters[i] = 0;
        envelope = (envelope - x) * m_attackCoefficient + x;
      } else if (m_holdCounters[i] >= m_holdLength) {
        envelope = (envelope - x) * m_releaseCoefficient + x;
      } else {
        ++m_holdCounters[i];
      }
      m_clipFlags[i] = m_clipFlags[i] || x > T(1);
      if (IsZeroOrDenormal(envelope))
        envelope = T(0);
    }
  }

  // Zeroes the envelopes and the hold counters; the clip flags stay.
  void Reset() {
    for (int i = 0; i < m_channels; ++i) {
      m_envelopes[i] = T(0);
      m_holdCounters[i] = 0;
    }
  }

  int GetChannels() const { return m_channels; }
  float GetAttackCoefficient() const { return m_attackCoefficient; }
  float GetReleaseCoefficient() const { return m_releaseCoefficient; }
  int GetHoldLength() const { return m_holdLength; }
  // The current level of each channel (linear, 0 or more).
  Core::TFixedArray<T>& GetEnvelopes() { return m_envelopes; }
  const Core::TFixedArray<T>& GetEnvelopes() const { return m_envelopes; }
  // Frames each channel's peak has been held so far.
  Core::TFixedArray<int>& GetHoldCounters() { return m_holdCounters; }
  // Set once a magnitude above 1 was seen on the channel; never cleared here.
  Core::TFixedArray<bool>& GetClipFlags() { return m_clipFlags; }
  const Core::TFixedArray<bool>& GetClipFlags() const { return m_clipFlags; }

private:
  // exp(-ln(10) / time): the per-sample factor of a tenfold approach.
  static float Coefficient(float time) {
    static const double minusLn10 = -std::log(10.0);
    if (time == 0.0f)
      return 0.0f;
    return static_cast<float>(std::exp(static_cast<double>(1.0f / time) * minusLn10));
  }

  float m_releaseCoefficient = 0.0f;
  float m_attackCoefficient = 0.0f;
  int m_holdLength = 0;
  Core::TFixedArray<int> m_holdCounters;
  Core::TFixedArray<T> m_envelopes;
  Core::TFixedArray<bool> m_clipFlags;
  int m_channels;
};

// A follower (of two channels unless told otherwise) with a peak memory per
// channel that its owner keeps (typically the highest envelope seen) and
// clears; the follower never writes it.
template <class T>
class TMemPeakEnvelopeFollower : public TPeakEnvelopeFollower<T> {
public:
  explicit TMemPeakEnvelopeFollower(int channels = 2)
      : TPeakEnvelopeFollower<T>(channels), m_memory(channels) {}
  TMemPeakEnvelopeFollower(const TMemPeakEnvelopeFollower&) = default;
  TMemPeakEnvelopeFollower& operator=(const TMemPeakEnvelopeFollower&) = default;

  Core::TFixedArray<T>& GetMemory() { return m_memory; }
  const Core::TFixedArray<T>& GetMemory() const { return m_memory; }

private:
  Core::TFixedArray<T> m_memory;
};

// 20 log10(x) for x in [0.001, 1] (-60 to 0 dB), through a table of 2048
// values with linear interpolation. Arguments outside the range read its
// nearer end, NaN the lower end.
float FastTodB(float x);
// The same for x in [1, 10^0.5] (0 to 10 dB).
float FastTodBHigh(float x);

} // namespace Orrin::Audio::DSP::Algorithm
