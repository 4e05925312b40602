#pragma once
// The bins of the spectra the FFT analyser computes: bin k lies at
// k x sample rate / FFT size, from 0 Hz up to the first bin past
// kTopFrequency; and the floor of the analysers' spectra. Header-only, so that
// hosts and tools can lay out and read what an analyser publishes without
// linking the DSP code.

namespace Orrin::Audio::DSP::Algorithm {

// The highest frequency the curves cover, Hz.
inline constexpr double kTopFrequency = 22000.0;
// The floor the analyser filters give their spectra, dB: the level of a bin
// without power (or below the thresholds), and of every bin before the first
// spectrum.
inline constexpr float kSpectrumFloor = -200.0f;
// The most bins a setup may ask for.
inline constexpr int kMaxBins = 1 << 20;

// The number of bins for transforms of fftSize samples at the sample rate; 0
// for a rate that is not positive or a set-up that would need kMaxBins or
// more, which the analyser refuses.
inline int GetAnalysisBinsCount(int fftSize, double sampleRate) {
  if (fftSize <= 0 || !(sampleRate > 0.0))
    return 0;
  const double wanted = fftSize / sampleRate * kTopFrequency + 0.5;
  return wanted < kMaxBins ? static_cast<int>(wanted) + 1 : 0;
}

} // namespace Orrin::Audio::DSP::Algorithm
