#pragma once
// The instruction sets whose code of the transform and the analyser's loops
// this processor runs, each with its name, for tests that try every code.

#include <utility>
#include <vector>

#include "dsp/RealFFT.h"

namespace OrrinTest {

inline std::vector<std::pair<Orrin::Audio::DSP::Algorithm::EFFTCode, const char*>> SupportedFFTCodes() {
  using Orrin::Audio::DSP::Algorithm::EFFTCode;
  std::vector<std::pair<EFFTCode, const char*>> codes;
  for (const auto& code : {std::pair{EFFTCode::kPortable, "portable"}, std::pair{EFFTCode::kAVX2, "AVX2"},
                           std::pair{EFFTCode::kAVX512, "AVX-512"}}) {
    if (Orrin::Audio::DSP::Algorithm::IsFFTCodeSupported(code.first))
      codes.push_back(code);
  }
  return codes;
}

} // namespace OrrinTest
