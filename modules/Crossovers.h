#pragma once
// The crossovers of the multiband filters. A crossover splits a signal into a
// low part, a Butterworth low pass applied twice, and a high part, the
// all-pass with the same poles minus the low part: the two always sum to
// that all-pass, and their magnitudes are the Linkwitz-Riley pair of twice
// the cascade's order. A bank holds the crossovers of one channel in
// frequency order, with the compensation all-passes that bring the lower
// bands in phase with the split of the higher ones: compensation all-pass j
// is a copy of the all-pass of crossover j + 1.
//
// CBandResponseCurves turns the low passes of a bank into the magnitude
// responses of the bands, as curves over frequency in Hz.

#include <memory>
#include <vector>

#include "dsp/FilterResponses.h"
#include "math/Combinators.h"
#include "math/Constants.h"
#include "modules/FiltersCascade.h"

namespace Orrin::Audio::DSP {

using CButterworthCascade = Algorithm::TButterworthFilter<float>;

struct CCrossover {
  explicit CCrossover(int order) : lowPass(order), lowPassAgain(order), allPass(order) {}

  // The order of the three cascades.
  void SetOrder(int order);
  // Low pass and all-pass at w radians per sample (inside (0, pi)).
  void Design(double w);
  // Takes the other's coefficients (same order).
  void CopyCoefficients(const CCrossover& other);
  void Reset();

  // low = LP(LP(x)), high = AP(x) - low, zero or denormal highs flushed.
  void Split(float x, float& low, float& high);
  // The same over a block: `signal` is replaced by the high part, `low`
  // receives the low part.
  void SplitBlock(float* signal, float* low, int count);
  // Two channels at once: this crossover over (signal, low), `other` (with
  // the same design) over (otherSignal, otherLow).
  void SplitBlockPair(CCrossover& other, float* signal, float* low, float* otherSignal, float* otherLow, int count);

  CButterworthCascade lowPass;
  CButterworthCascade lowPassAgain;
  CButterworthCascade allPass;
};

class CCrossoverFiltersBank {
public:
  // Crossovers for `bands` bands (bands - 1 crossovers and bands - 2
  // compensation all-passes, none below 0), every cascade of `order`. One
  // crossover and no all-pass is active.
  CCrossoverFiltersBank(int bands, int order);

  int GetAllocatedCrossovers() const { return static_cast<int>(m_crossovers.size()); }
  int GetAllocatedAllPasses() const { return static_cast<int>(m_allPasses.size()); }
  int GetActiveCrossovers() const { return m_activeCrossovers; }
  int GetActiveAllPasses() const { return m_activeAllPasses; }
  // The most bands the bank can split into.
  int GetMaxBands() const { return GetAllocatedCrossovers() + 1; }
  // bands - 1 active crossovers and bands - 2 active all-passes, each kept
  // within what the bank holds and at least 0.
  void SetActiveBands(int bands);

  CCrossover& GetCrossover(int index) { return m_crossovers[static_cast<size_t>(index)]; }
  const CCrossover& GetCrossover(int index) const { return m_crossovers[static_cast<size_t>(index)]; }
  CButterworthCascade& GetAllPass(int index) { return m_allPasses[static_cast<size_t>(index)]; }
  const CButterworthCascade& GetAllPass(int index) const { return m_allPasses[static_cast<size_t>(index)]; }

  // Zeroes the state of every cascade.
  void Reset();

private:
  std::vector<CCrossover> m_crossovers;
  int m_activeCrossovers = 0;
  std::vector<CButterworthCascade> m_allPasses;
  int m_activeAllPasses = 0;
};

// The magnitude responses of the bands of a bank, rebuilt from its
// coefficients. With LR-low k the squared low pass of crossover k and LR-high
// k = 1 - LR-low k, band k is the product of LR-high of every crossover below
// it and of its own LR-low (the last active band has none): the path the
// band's signal takes, so that the bands' responses always sum to 1. A single
// band is the constant 1; bands beyond the active ones read 0.
class CBandResponseCurves {
public:
  // Room for the crossovers of `bands` bands, each of up to `sections`
  // sections: rebuilding allocates nothing.
  CBandResponseCurves(int bands, int sections);
  CBandResponseCurves(const CBandResponseCurves&) = delete;
  CBandResponseCurves& operator=(const CBandResponseCurves&) = delete;

  // The responses of the bank's active crossovers at the given rate.
  void Rebuild(const CCrossoverFiltersBank& bank, double sampleRate);

  int GetBandsCount() const { return static_cast<int>(m_bands.size()); }
  const Math::IFunction& GetBandResponse(int band) const { return *m_bands[static_cast<size_t>(band)]; }

  // The constant functions 1 and 0, shared by everything that links curves.
  static const Math::IFunction& One();
  static const Math::IFunction& Zero();

private:
  std::vector<std::unique_ptr<Algorithm::CFilterCascadeGainResponse>> m_lowPasses;
  std::vector<std::unique_ptr<Math::CFunctionsComposition>> m_lrLow;
  std::vector<std::unique_ptr<Math::CFunctionsDifference>> m_lrHigh;
  std::vector<std::unique_ptr<Math::CFunctionsProduct>> m_bands;
};

} // namespace Orrin::Audio::DSP
