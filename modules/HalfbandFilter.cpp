#include "modules/HalfbandFilter.h"

#include <cmath>
#include <iterator>

#include "dsp/Denormals.h"

namespace Orrin::Audio::DSP::Algorithm {

namespace {

// A design of the table: its set, the coefficients per chain, chain A's and
// chain B's coefficients.
struct CDesign {
  int set;
  int pairs;
  double a[4];
  double b[4];
};

constexpr CDesign kDesigns[] = {
    {0,
     3,
     {0.060297390957124372, 0.41259072036105632, 0.77271565374292339},
     {0.21597144456092948, 0.60435862646583627, 0.92388613865329061}},
    {0,
     4,
     {0.035832788431062107, 0.2720401433964576, 0.57205719723570025, 0.82712476199732399},
     {0.1340901419430669, 0.42432487127186852, 0.70629214213863944, 0.94150309417375511}},
};

// Section outputs below this magnitude (double exponent field 0 or 1) are
// taken as 0.
constexpr double kSectionFloor = 0x1p-1021;

} // namespace

CHalfbandFilter::CHalfbandFilter() { SetDesign(4, 0); }

bool CHalfbandFilter::SetDesign(int pairs, int set) {
  for (const CDesign& design : kDesigns) {
    if (design.set != set || design.pairs != pairs)
      continue;
    m_a.resize(static_cast<size_t>(pairs));
    m_b.resize(static_cast<size_t>(pairs));
    for (size_t i = 0; i < static_cast<size_t>(pairs); ++i) {
      m_a[i].a = design.a[i];
      m_b[i].a = design.b[i];
    }
    return true;
  }
  return false;
}

double CHalfbandFilter::GetCoefficient(int chain, int index) const {
  const CChain& sections = chain == 0 ? m_a : m_b;
  return sections[static_cast<size_t>(index)].a;
}

void CHalfbandFilter::Reset() {
  for (CChain* chain : {&m_a, &m_b})
    for (CSection& section : *chain)
      section.x = section.y = 0.0;
  m_delayed = 0.0;
}

float CHalfbandFilter::Run(CChain& chain, float x) {
  double v = x;
  for (CSection& section : chain) {
    double y = section.a * (v - section.y) + section.x;
    if (std::fabs(y) < kSectionFloor)
      y = 0.0;
    section.x = v;
    section.y = y;
    v = y;
  }
  return Flushed(static_cast<float>(v));
}

void CHalfbandFilter::Upsample(const float* input, int inputStride, float* output, int count) {
  // Each output is (A + delayed B) x 0.5 x 2. When chain A's output is taken
  // for an input sample, chain B's delayed output is that of a stuffed zero,
  // 0; on a stuffed zero, chain A gives 0. So the first output of each pair
  // is A's and the second B's, exactly.
  for (int i = 0; i < count; ++i, input += inputStride) {
    const float x = *input;
    *output++ = Run(m_a, x);
    *output++ = Run(m_b, x);
  }
}

void CHalfbandFilter::Downsample(const float* input, float* output, int outputStride, int count) {
  for (int i = 0; i < count; ++i, output += outputStride) {
    const float even = *input++;
    const float odd = *input++;
    *output = Flushed(static_cast<float>((static_cast<double>(Run(m_a, even)) + m_delayed) * 0.5));
    m_delayed = Run(m_b, odd);
  }
}

} // namespace Orrin::Audio::DSP::Algorithm
