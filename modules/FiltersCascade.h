#pragma once
// Butterworth cascades for crossovers: biquad sections in series, optionally
// followed by a first-order section, each in direct form I with coefficients
// and state in double precision. A cascade of order N uses N / 2 biquad
// sections and, when N is odd, the first-order section. It is designed as a
// low pass at an angular frequency w (radians per sample), or as the all-pass
// with the same poles, so that the square of the low pass and its high-pass
// complement sum to that all-pass (a Linkwitz-Riley pair of order 2N).
//
// The sections follow
//   y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2   (biquad)
//   y = b0 x + b1 x1 + a1 y1                   (first order)
// where a1 and a2 are the negated, normalised feedback coefficients. The
// number of sections is fixed at construction; orders that need more are
// kept to what the cascade holds. Processing allocates nothing.

#include "core/DynamicVector.h"

namespace Orrin::Audio::DSP::Algorithm {

// One biquad section of a cascade: its coefficients, then its state.
struct CCascadeSection {
  double b0 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double x1 = 0.0;
  double x2 = 0.0;
  double y1 = 0.0;
  double y2 = 0.0;
};

// The first-order section of a cascade.
struct CCascadeFirstOrder {
  double b0 = 0.0;
  double b1 = 0.0;
  double a1 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

// A block's samples for a cascade: read from `in` and written to `out` (which
// may be the same buffer), each with its stride.
template <class T>
struct CBlockStream {
  const T* in;
  int inStride;
  T* out;
  int outStride;
};

template <class T>
class TFiltersCascade {
public:
  // Room for order / 2 biquad sections, all zero (silent until designed);
  // the order is kept within what that room allows.
  explicit TFiltersCascade(int order);
  TFiltersCascade(const TFiltersCascade& other) = default;
  TFiltersCascade& operator=(const TFiltersCascade& other) = default;
  virtual ~TFiltersCascade() = default;

  // The highest order the sections allow: 2 x sections + 1.
  int GetMaxOrder() const { return 2 * GetAllocatedSections() + 1; }
  // Sets the order, kept within [1, GetMaxOrder()]. Sections that come into
  // use start from a zero state, as does the first-order section when the
  // order becomes odd; sections already in use keep theirs.
  void SetOrder(int order);
  int GetOrder() const { return m_order; }
  bool IsOdd() const { return m_odd; }
  int GetAllocatedSections() const { return m_sections.GetCount(); }
  int GetUsedSections() const { return m_usedSections; }
  const CCascadeSection& GetSection(int index) const { return m_sections[index]; }
  const CCascadeFirstOrder& GetFirstOrder() const { return m_firstOrder; }
  // Writable, for code that runs the sections itself (the coefficients are
  // the design's: change only the state).
  CCascadeSection& GetSection(int index) { return m_sections[index]; }
  CCascadeFirstOrder& GetFirstOrder() { return m_firstOrder; }

  // Butterworth low pass of the cascade's order at w radians per sample
  // (0 < w < pi; the caller keeps it there).
  void DesignLowPass(double w) { Design(w, false); }
  // The all-pass with the poles of that low pass.
  void DesignAllPass(double w) { Design(w, true); }
  // Takes the coefficients of the other's sections in use and of its
  // first-order section; the state stays. Both must have the same order.
  void CopyCoefficients(const TFiltersCascade& other);
  // Zeroes the state of every section.
  void Reset();

  // One sample through the sections in use. Zero and denormal results are
  // returned as exact zeros.
  T Process(T x);
  // A block, as Process sample by sample, with the state held in registers
  // through the block.
  void ProcessBlock(const CBlockStream<T>& stream, int count);
  // Two blocks at once, this cascade over `first` and `second` over `other`,
  // both with this cascade's coefficients (those of `second` must be the
  // same): the two run side by side as one vector.
  void ProcessBlockPair(TFiltersCascade& second, const CBlockStream<T>& first, const CBlockStream<T>& other,
                        int count);

private:
  void Design(double w, bool allPass);

  Core::TFixedArray<CCascadeSection> m_sections;
  // sin((k + 0.5) pi / order) for section k: the damping of each pole pair.
  Core::TFixedArray<double> m_damping;
  CCascadeFirstOrder m_firstOrder;
  int m_usedSections = 0;
  int m_order = 1;
  bool m_odd = true;
};

// A Butterworth cascade, of order 4 unless told otherwise.
template <class T>
class TButterworthFilter : public TFiltersCascade<T> {
public:
  explicit TButterworthFilter(int order = 4) : TFiltersCascade<T>(order) {}
  ~TButterworthFilter() override = default;
};

extern template class TFiltersCascade<float>;

} // namespace Orrin::Audio::DSP::Algorithm
