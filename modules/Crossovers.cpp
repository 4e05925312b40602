/*
 * Splits a signal in two with matched cascades and turns a bank of such splits into magnitude
 * curves. A cascade's order comes first, then its design, then processing; the filter state
 * carries over from one sample or block to the next until Reset. The bank only stores the
 * crossovers and all-passes and counts the active ones. The curves copy the bank's low-pass
 * coefficients, so Rebuild has to run again after the design, the order or the number of active
 * bands changes.
 */
#include "modules/Crossovers.h"

#include <algorithm>

#include "dsp/Denormals.h"
#include "math/LibraryFunctions.h"

namespace Orrin::Audio::DSP {

// The three cascades must share one order, because the subtraction in Split relies on the all-pass
// having the poles of the low pass. A new order changes the pole angles but not the coefficients,
// so Design has to follow.
void CCrossover::SetOrder(int order) {
  lowPass.SetOrder(order);
  lowPassAgain.SetOrder(order);
  allPass.SetOrder(order);
}

void CCrossover::Design(double w) {
  lowPass.DesignLowPass(w);
  // The second pass takes the finished coefficients instead of computing them again. Its state
  // stays its own, as it filters a different signal: the output of the first pass.
  lowPassAgain.CopyCoefficients(lowPass);
  allPass.DesignAllPass(w);
}

void CCrossover::CopyCoefficients(const CCrossover& other) {
  lowPass.CopyCoefficients(other.lowPass);
  lowPassAgain.CopyCoefficients(other.lowPassAgain);
  allPass.CopyCoefficients(other.allPass);
}

void CCrossover::Reset() {
  lowPass.Reset();
  lowPassAgain.Reset();
  allPass.Reset();
}

void CCrossover::Split(float x, float& low, float& high) {
  low = lowPassAgain.Process(lowPass.Process(x));
  // Taking the high part by subtraction needs no high-pass cascade and makes low + high give back
  // the all-pass output, up to rounding and flushing.
  high = Flushed(allPass.Process(x) - low);
}

namespace {

using CStream = Algorithm::CBlockStream<float>;

// high = signal - low, flushed, into signal.
void SubtractLow(float* signal, const float* low, int count) {
  for (int i = 0; i < count; ++i)
    signal[i] = Flushed(signal[i] - low[i]);
}

} // namespace

void CCrossover::SplitBlock(float* signal, float* low, int count) {
  // The order of the steps matters: the low pass has to read the input before the all-pass
  // overwrites it in `signal`, and the subtraction needs both results. `low` must therefore be a
  // separate buffer from `signal`.
  lowPass.ProcessBlock(CStream{signal, 1, low, 1}, count);
  lowPassAgain.ProcessBlock(CStream{low, 1, low, 1}, count);
  allPass.ProcessBlock(CStream{signal, 1, signal, 1}, count);
  SubtractLow(signal, low, count);
}

void CCrossover::SplitBlockPair(CCrossover& other, float* signal, float* low, float* otherSignal, float* otherLow,
                                int count) {
  // When both cascades have the same sections, one loop runs both channels with the coefficients
  // of this crossover, so a different design in `other` would be ignored. Each channel keeps its
  // own state.
  lowPass.ProcessBlockPair(other.lowPass, CStream{signal, 1, low, 1}, CStream{otherSignal, 1, otherLow, 1}, count);
  lowPassAgain.ProcessBlockPair(other.lowPassAgain, CStream{low, 1, low, 1}, CStream{otherLow, 1, otherLow, 1},
                                count);
  allPass.ProcessBlockPair(other.allPass, CStream{signal, 1, signal, 1}, CStream{otherSignal, 1, otherSignal, 1},
                           count);
  SubtractLow(signal, low, count);
  SubtractLow(otherSignal, otherLow, count);
}

CCrossoverFiltersBank::CCrossoverFiltersBank(int bands, int order) {
  // Four bands give 3 crossovers and 2 all-passes; one band, or none, gives neither.
  const int crossovers = std::max(bands - 1, 0);
  const int allPasses = std::max(bands - 2, 0);
  m_crossovers.reserve(static_cast<size_t>(crossovers));
  for (int k = 0; k < crossovers; ++k)
    m_crossovers.emplace_back(order);
  m_allPasses.reserve(static_cast<size_t>(allPasses));
  for (int k = 0; k < allPasses; ++k)
    m_allPasses.emplace_back(order);
  SetActiveBands(2);
}

void CCrossoverFiltersBank::SetActiveBands(int bands) {
  // In a bank built for 4 bands, asking for 6 activates 3 crossovers and 2 all-passes, and asking
  // for 1 activates none. Only the counts change; the state of the cascades is left as it was.
  m_activeCrossovers = std::clamp(bands - 1, 0, GetAllocatedCrossovers());
  m_activeAllPasses = std::clamp(bands - 2, 0, GetAllocatedAllPasses());
}

void CCrossoverFiltersBank::Reset() {
  // Inactive crossovers are cleared too, so a band that is switched on later does not start with
  // old state.
  for (CCrossover& crossover : m_crossovers)
    crossover.Reset();
  for (CButterworthCascade& allPass : m_allPasses)
    allPass.Reset();
}

CBandResponseCurves::CBandResponseCurves(int bands, int sections) {
  const int crossovers = std::max(bands - 1, 0);
  for (int k = 0; k < crossovers; ++k) {
    // Each curve refers to the previous one by raw pointer: low pass, its square, then 1 minus the
    // square. The objects live behind unique_ptr, so their addresses stay valid when the vectors
    // grow.
    auto lowPass = std::make_unique<Algorithm::CFilterCascadeGainResponse>();
    // Room for the most sections, then none in use.
    lowPass->GetBiquads().SetCount(sections, false);
    lowPass->GetBiquads().SetCount(0, false);
    lowPass->SetUseOddStage(true);
    auto lrLow = std::make_unique<Math::CFunctionsComposition>(2);
    lrLow->SetItem(0, lowPass.get());
    // Squaring the magnitude stands for running the same low pass twice: 0.5 after one pass is
    // 0.25 after two.
    lrLow->SetItem(1, &Math::TFunction<&Math::FunctionsLibrary::Square>::GetInstance());
    auto lrHigh = std::make_unique<Math::CFunctionsDifference>(2);
    lrHigh->SetItem(0, &One());
    lrHigh->SetItem(1, lrLow.get());
    m_lowPasses.push_back(std::move(lowPass));
    m_lrLow.push_back(std::move(lrLow));
    m_lrHigh.push_back(std::move(lrHigh));
  }
  for (int i = 0; i < std::max(bands, 1); ++i) {
    // Room for the highs below the band and its own low; unused items are null.
    auto band = std::make_unique<Math::CFunctionsProduct>(std::max(bands, 1));
    band->SetItem(0, &Zero());
    m_bands.push_back(std::move(band));
  }
}

const Math::IFunction& CBandResponseCurves::One() {
  // A function-local static is built once and keeps its address, so curves can hold a pointer to
  // it.
  static const Math::CConstantFunction one(1.0f);
  return one;
}

const Math::IFunction& CBandResponseCurves::Zero() {
  static const Math::CConstantFunction zero(0.0f);
  return zero;
}

void CBandResponseCurves::Rebuild(const CCrossoverFiltersBank& bank, double sampleRate) {
  // A rate of zero or below gives 0 here instead of a division by zero.
  const double invSampleRate = sampleRate > 0.0 ? 1.0 / sampleRate : 0.0;
  const int crossovers = static_cast<int>(m_lowPasses.size());
  const int active = std::min(bank.GetActiveCrossovers(), crossovers);
  for (int k = 0; k < crossovers; ++k) {
    Algorithm::CFilterCascadeGainResponse& response = *m_lowPasses[static_cast<size_t>(k)];
    Algorithm::CFilterCascadeGainResponse::CStages& stages = response.GetBiquads();
    if (k >= active) {
      // No section and a zero first-order stage: the response reads 0.
      stages.SetCount(0, false);
      response.SetUseOddStage(true);
      response.GetOddFilter().SetCoefficients(Algorithm::CFirstOrderCoefficients());
      continue;
    }
    const CButterworthCascade& lowPass = bank.GetCrossover(k).lowPass;
    stages.SetCount(lowPass.GetUsedSections(), false);
    for (int s = 0; s < lowPass.GetUsedSections(); ++s) {
      const Algorithm::CCascadeSection& section = lowPass.GetSection(s);
      stages[s].SetCoefficients({section.b0, section.b1, section.b2, section.a1, section.a2});
      stages[s].SetInvSampleRate(invSampleRate);
    }
    response.SetUseOddStage(lowPass.IsOdd());
    const Algorithm::CCascadeFirstOrder& odd = lowPass.GetFirstOrder();
    response.GetOddFilter().SetCoefficients({odd.b0, odd.b1, odd.a1});
    response.GetOddFilter().SetInvSampleRate(invSampleRate);
  }

  const int bands = static_cast<int>(m_bands.size());
  const int activeBands = active + 1;
  for (int i = 0; i < bands; ++i) {
    Math::CFunctionsProduct& band = *m_bands[static_cast<size_t>(i)];
    // The number of active bands may have changed since the last call, so old factors are removed
    // before the new ones are linked.
    for (int item = 0; item < band.GetCount(); ++item)
      band.SetItem(item, nullptr);
    if (i >= activeBands) {
      band.SetItem(0, &Zero());
      continue;
    }
    // With three active bands the products are L0, H0 L1 and H0 H1. For L0 = 0.25 and L1 = 0.5
    // they read 0.25, 0.375 and 0.375, which sum to 1.
    for (int k = 0; k < i; ++k)
      band.SetItem(k, m_lrHigh[static_cast<size_t>(k)].get());
    // The last active band has only the highs linked above. If it is also the first, there is no
    // factor at all, so the constant 1 is linked.
    if (i < active)
      band.SetItem(i, m_lrLow[static_cast<size_t>(i)].get());
    else if (i == 0)
      band.SetItem(0, &One());
  }
}

} // namespace Orrin::Audio::DSP
