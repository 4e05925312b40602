#pragma once
// The built-in test signal of the command-line hosts, and what they stream
// through an instance: channels of float samples, block after block.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace OrrinTools {

class ISource {
public:
  // Fills up to `count` samples of every channel; returns how many it filled
  // (0 at the end).
  virtual int Fill(std::vector<std::vector<float>>& channels, int count) = 0;
  // Starts again from the beginning; false when it cannot (a pipe).
  virtual bool Rewind() = 0;
  virtual ~ISource() = default;
};

// A sine at -12 dBFS in every channel plus pink noise at about -30 dBFS, a
// different noise per channel; the same samples every run.
class CTestSignal : public ISource {
public:
  CTestSignal(double tone, double rate, double seconds, int channels)
      : m_step(2.0 * std::numbers::pi * tone / rate), m_length(long(seconds * rate)), m_remaining(m_length),
        m_pink(std::size_t(channels)) {}

  bool Rewind() override {
    m_remaining = m_length;
    return true;
  }

  int Fill(std::vector<std::vector<float>>& channels, int count) override {
    const int n = int(std::min<long>(count, m_remaining));
    for (int i = 0; i < n; ++i) {
      // The sine and cosine of the phase exactly every few samples, and
      // turned by the step in between: a sine a sample cost the streaming
      // thread two thirds of what the plug-in's analysis costs. Within the
      // few turns the values stay within a few units of 1e-16 of sin(phase),
      // far below a float's precision.
      if (m_sample++ % kExactEvery == 0) {
        m_sin = std::sin(m_phase);
        m_cos = std::cos(m_phase);
      }
      const float tone = float(0.25 * m_sin);
      const double turned = m_sin * m_stepCos + m_cos * m_stepSin;
      m_cos = m_cos * m_stepCos - m_sin * m_stepSin;
      m_sin = turned;
      m_phase += m_step;
      // As fmod gives it (one turn off is exact), without its cost a sample.
      if (m_phase >= kTurn)
        m_phase = m_phase < 2.0 * kTurn ? m_phase - kTurn : std::fmod(m_phase, kTurn);
      for (std::size_t c = 0; c < channels.size(); ++c)
        channels[c][std::size_t(i)] = tone + 0.05f * m_pink[c].Next(m_random);
    }
    m_remaining -= n;
    return n;
  }

private:
  // Pink noise from white noise through three first-order filters.
  struct CPink {
    float Next(std::minstd_rand& random) {
      const float white = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
      b0 = 0.99765f * b0 + white * 0.0990460f;
      b1 = 0.96300f * b1 + white * 0.2965164f;
      b2 = 0.57000f * b2 + white * 1.0526913f;
      return (b0 + b1 + b2 + white * 0.1848f) * 0.25f;
    }
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
  };

  static constexpr double kTurn = 2.0 * std::numbers::pi;
  static constexpr long kExactEvery = 16;

  double m_step;
  double m_stepSin = std::sin(m_step);
  double m_stepCos = std::cos(m_step);
  double m_phase = 0.0;
  // The sample count from the start (whatever the blocks), and the sine and
  // cosine of the phase.
  long m_sample = 0;
  double m_sin = 0.0;
  double m_cos = 1.0;
  long m_length;
  long m_remaining;
  std::minstd_rand m_random{1};
  std::vector<CPink> m_pink;
};

} // namespace OrrinTools
