#include "dsp/RealFFT.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Orrin::Audio::DSP::Algorithm {

namespace {

constexpr double kHalfSqrt2 = 0.5 * std::numbers::sqrt2;

// --- Tables ---

// Twiddles for complex transforms of up to M = 2 nw points, one quadruple per
// k < M/8: cos(t), sin(t), cos(3t), sin(3t) with t = 2 pi k / M. The other
// twiddles of a quarter period follow by symmetry. For M above 16 the
// bit-reversal table follows in ip[2 ..].
void MakeTwiddles(int nw, int* ip, double* w) {
  ip[0] = nw;
  ip[1] = 1;
  const int size = 2 * nw;
  const double delta = 2.0 * std::numbers::pi / size;
  for (int k = 0; k < nw / 4; ++k) {
    w[4 * k] = std::cos(delta * k);
    w[4 * k + 1] = std::sin(delta * k);
    w[4 * k + 2] = std::cos(3.0 * delta * k);
    w[4 * k + 3] = std::sin(3.0 * delta * k);
  }
  if (nw > 8) {
    // Entry j reverses the t low bits of j, with t = ceil(log2(M) / 2): enough
    // to reverse either half of a transform index.
    const int bits = (std::countr_zero(static_cast<unsigned>(size)) + 1) / 2;
    int* reversed = ip + 2;
    reversed[0] = 0;
    for (int length = 1, high = 1 << (bits - 1); length < (1 << bits); length *= 2, high >>= 1) {
      for (int j = 0; j < length; ++j)
        reversed[length + j] = reversed[j] + high;
    }
  }
}

// Half cos/sin pairs for the real split of blocks of up to 4 nc samples, one
// pair per k < nc/2: 0.5 cos(t), 0.5 sin(t) with t = 2 pi k / (4 nc).
void MakeSplitTable(int nc, int* ip, double* c) {
  ip[1] = nc;
  if (nc <= 1)
    return;
  const double delta = 2.0 * std::numbers::pi / (4.0 * nc);
  for (int k = 0; k < nc / 2; ++k) {
    c[2 * k] = 0.5 * std::cos(delta * k);
    c[2 * k + 1] = 0.5 * std::sin(delta * k);
  }
}

// --- Complex values in vector registers ---
//
// The hot loops work on one or two complex values (re, im) per vector; the
// operators act on every lane at once. The transform and the real split are
// compiled twice, for the baseline instruction set and for AVX2, and the
// better version is chosen when the program loads (on x86-64; elsewhere the
// compiler's own vector support serves alone). Every function that takes
// or returns a vector is always inlined: a call would pass wide vectors
// differently in the two versions (GCC warns about that calling convention);
// vectors are taken by reference for the same reason.
#pragma GCC diagnostic ignored "-Wpsabi"

#if defined(__x86_64__)
#define ORRIN_FFT_TARGETS [[gnu::target_clones("avx2", "default")]]
#else
#define ORRIN_FFT_TARGETS
#endif

using CComplex = double __attribute__((vector_size(16)));
using CComplexPair = double __attribute__((vector_size(32)));
using CMask = long long __attribute__((vector_size(16)));
using CMaskPair = long long __attribute__((vector_size(32)));

constexpr long long kSign = static_cast<long long>(0x8000000000000000ULL);

template <class V>
[[gnu::always_inline]] inline V Load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
[[gnu::always_inline]] inline void Store(double* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}
// Each value's (im, re).
[[gnu::always_inline]] inline CComplex Swap(const CComplex& v) { return __builtin_shuffle(v, CMask{1, 0}); }
[[gnu::always_inline]] inline CComplexPair Swap(const CComplexPair& v) {
  return __builtin_shuffle(v, CMaskPair{1, 0, 3, 2});
}
// The two values in the other order.
[[gnu::always_inline]] inline CComplexPair Exchange(const CComplexPair& v) {
  return __builtin_shuffle(v, CMaskPair{2, 3, 0, 1});
}
// Lanes whose mask bit is set change sign.
[[gnu::always_inline]] inline CComplex FlipSigns(const CComplex& v, const CMask& mask) {
  return reinterpret_cast<CComplex>(reinterpret_cast<CMask>(v) ^ mask);
}
[[gnu::always_inline]] inline CComplexPair FlipSigns(const CComplexPair& v, const CMaskPair& mask) {
  return reinterpret_cast<CComplexPair>(reinterpret_cast<CMaskPair>(v) ^ mask);
}
[[gnu::always_inline]] inline CComplex Conj(const CComplex& v) { return FlipSigns(v, CMask{0, kSign}); }
[[gnu::always_inline]] inline CComplexPair Conj(const CComplexPair& v) {
  return FlipSigns(v, CMaskPair{0, kSign, 0, kSign});
}
// -i v
[[gnu::always_inline]] inline CComplex MinusI(const CComplex& v) { return Conj(Swap(v)); }
[[gnu::always_inline]] inline CComplexPair MinusI(const CComplexPair& v) { return Conj(Swap(v)); }

// The pairs (x0, y0) and (x1, y1) of two tables as one vector.
[[gnu::always_inline]] inline CComplexPair Join(const double* first, const double* second) {
  return __builtin_shufflevector(Load<CComplex>(first), Load<CComplex>(second), 0, 1, 2, 3);
}
// (x0, x0, x1, x1) and (y0, y0, y1, y1) of a joined pair.
[[gnu::always_inline]] inline CComplexPair Firsts(const CComplexPair& v) {
  return __builtin_shuffle(v, CMaskPair{0, 0, 2, 2});
}
[[gnu::always_inline]] inline CComplexPair Seconds(const CComplexPair& v) {
  return __builtin_shuffle(v, CMaskPair{1, 1, 3, 3});
}

// A rotation of each lane by c - i s, held as {c, c} and {s, -s}:
// v (c - i s) = v {c, c} + swap(v) {s, -s}.
template <class V>
struct TRotation {
  V cos, sin;
  [[gnu::always_inline]] V Apply(const V& v) const { return v * cos + Swap(v) * sin; }
};
using CRotation = TRotation<CComplex>;
using CRotationPair = TRotation<CComplexPair>;

// --- Complex split-radix transform (decimation in frequency) ---
//
// z holds N complex values as (re, im) pairs. One step turns them, with
// W = exp(-2 pi i / N) and a, b, c, d the values k, k + N/4, k + N/2 and
// k + 3N/4 (k < N/4), into
//   a + c, b + d                      the half whose transform gives X(2r)
//   ((a - c) - i (b - d)) W^k         the quarter that gives X(4r + 1)
//   ((a - c) + i (b - d)) W^3k        the quarter that gives X(4r + 3)
// and the three parts are transformed in turn; the result lies in bit-reversed
// order. The twiddle table holds W^k and W^3k as the quadruple
// (cos, sin, cos 3, sin 3) of k for k < N/8; the index N/4 - k uses
// W^(N/4-k) = -i conj(W^k) and W^3(N/4-k) = i conj(W^3k).

// The quadruple of k = N/8, which lies just past the table.
constexpr double kEighthTwiddles[4] = {kHalfSqrt2, kHalfSqrt2, -kHalfSqrt2, kHalfSqrt2};

// The butterflies at index k (or k and k + 1) of the step, given the quarter
// length, the rotations by W^k and W^3k, or none (k = 0).
template <class V>
[[gnu::always_inline]] inline void Butterfly(double* z, int quarter, int k, const TRotation<V>* w1,
                                             const TRotation<V>* w3) {
  double* p0 = z + 2 * k;
  double* p1 = p0 + 2 * quarter;
  double* p2 = p1 + 2 * quarter;
  double* p3 = p2 + 2 * quarter;
  const V a = Load<V>(p0), b = Load<V>(p1), c = Load<V>(p2), d = Load<V>(p3);
  const V t1 = a - c;
  const V t2 = MinusI(b - d);
  Store(p0, a + c);
  Store(p1, b + d);
  Store(p2, w1 ? w1->Apply(t1 + t2) : t1 + t2);
  Store(p3, w3 ? w3->Apply(t1 - t2) : t1 - t2);
}

// The step over N = 4 or 8 values, one value at a time.
template <int N>
[[gnu::always_inline]] inline void SmallSplitStep(double* z) {
  Butterfly<CComplex>(z, N / 4, 0, nullptr, nullptr);
  if constexpr (N == 8) {
    const CRotation w1{CComplex{kHalfSqrt2, kHalfSqrt2}, CComplex{kHalfSqrt2, -kHalfSqrt2}};
    const CRotation w3{CComplex{-kHalfSqrt2, -kHalfSqrt2}, CComplex{kHalfSqrt2, -kHalfSqrt2}};
    Butterfly(z, 2, 1, &w1, &w3);
  }
}

// The step over N >= 16 values, two values at a time: the indexes k < N/8 use
// the quadruples of k and k + 1, the indexes from N/8 on those of N/4 - k.
// The quadruple of k sits at tw + 4 k stride.
[[gnu::always_inline]] inline void SplitStep(double* z, int size, const double* tw, int stride) {
  const int quarter = size / 4, eighth = size / 8;
  for (int k = 0; k < eighth; k += 2) {
    const double* t0 = tw + 4 * k * stride;
    const double* t1 = t0 + 4 * stride;
    const CComplexPair v1 = Join(t0, t1), v3 = Join(t0 + 2, t1 + 2);
    const CRotationPair w1{Firsts(v1), Conj(Seconds(v1))};
    const CRotationPair w3{Firsts(v3), Conj(Seconds(v3))};
    Butterfly(z, quarter, k, &w1, &w3);
  }
  const CMaskPair negateRe = {kSign, 0, kSign, 0}, negateAll = {kSign, kSign, kSign, kSign};
  for (int p = eighth; p < quarter; p += 2) {
    const int k = quarter - p;
    const double* t0 = k == eighth ? kEighthTwiddles : tw + 4 * k * stride;
    const double* t1 = tw + 4 * (k - 1) * stride;
    const CComplexPair v1 = Join(t0, t1), v3 = Join(t0 + 2, t1 + 2);
    const CRotationPair w1{Seconds(v1), Conj(Firsts(v1))};
    const CRotationPair w3{FlipSigns(Seconds(v3), negateAll), FlipSigns(Firsts(v3), negateRe)};
    Butterfly(z, quarter, p, &w1, &w3);
  }
}

template <int N>
[[gnu::always_inline]] inline void FixedSplitRadix(double* z, const double* tw, int stride) {
  if constexpr (N == 2) {
    const CComplex a = Load<CComplex>(z), b = Load<CComplex>(z + 2);
    Store(z, a + b);
    Store(z + 2, a - b);
  } else if constexpr (N > 2) {
    if constexpr (N <= 8)
      SmallSplitStep<N>(z);
    else
      SplitStep(z, N, tw, stride);
    FixedSplitRadix<N / 2>(z, tw, 2 * stride);
    FixedSplitRadix<N / 4>(z + N, tw, 4 * stride);
    FixedSplitRadix<N / 4>(z + 3 * N / 2, tw, 4 * stride);
  }
}

// The transform of m values with the twiddles of the table at stride, depth
// first: each part waits on a stack until the parts before it are done.
ORRIN_FFT_TARGETS void ComplexTransform(double* z, int m, const double* tw, int stride) {
  struct CPart {
    double* z;
    int size, stride;
  };
  CPart parts[64]; // two per halving, enough for any int size
  int count = 0;
  parts[count++] = {z, m, stride};
  while (count > 0) {
    const CPart part = parts[--count];
    switch (part.size) {
    case 1:
      break;
    case 2:
      FixedSplitRadix<2>(part.z, tw, part.stride);
      break;
    case 4:
      FixedSplitRadix<4>(part.z, tw, part.stride);
      break;
    case 8:
      FixedSplitRadix<8>(part.z, tw, part.stride);
      break;
    case 16:
      FixedSplitRadix<16>(part.z, tw, part.stride);
      break;
    case 32:
      FixedSplitRadix<32>(part.z, tw, part.stride);
      break;
    case 64:
      FixedSplitRadix<64>(part.z, tw, part.stride);
      break;
    default:
      SplitStep(part.z, part.size, tw, part.stride);
      parts[count++] = {part.z + 3 * part.size / 2, part.size / 4, 4 * part.stride};
      parts[count++] = {part.z + part.size, part.size / 4, 4 * part.stride};
      parts[count++] = {part.z, part.size / 2, 2 * part.stride};
    }
  }
}

inline void SwapComplex(double* z, int i, int j) {
  const CComplex a = Load<CComplex>(z + 2 * i), b = Load<CComplex>(z + 2 * j);
  Store(z + 2 * i, b);
  Store(z + 2 * j, a);
}

// Puts m = 2^L complex values from bit-reversed into natural order. An index
// is split into its high s = floor(L/2) bits h, a middle bit when L is odd,
// and its low s bits l; its reversed index has reverse(l) as high part, the
// same middle bit and reverse(h) as low part. Each pair is swapped once, from
// the index with reverse(l) > h. The (h, reverse(l)) plane is walked in tiles,
// so that the values of a tile share few cache sets. reversed[j] reverses
// `tableBits` bits of j (tableBits >= s).
void BitReverse(double* z, int m, const int* reversed, int tableBits) {
  constexpr int kTile = 8;
  const int bits = std::countr_zero(static_cast<unsigned>(m));
  const int half = bits / 2, middleBits = bits - 2 * half, shift = tableBits - half;
  const int rowShift = half + middleBits;
  const int count = 1 << half;
  for (int middle = 0; middle < (1 << middleBits); ++middle) {
    const int centre = middle << half;
    for (int h0 = 0; h0 < count; h0 += kTile) {
      for (int r0 = h0; r0 < count; r0 += kTile) {
        for (int h = h0; h < std::min(h0 + kTile, count); ++h) {
          const int i0 = (h << rowShift) | centre;
          const int j0 = centre | (reversed[h] >> shift);
          for (int r = std::max(r0, h + 1); r < std::min(r0 + kTile, count); ++r)
            SwapComplex(z, i0 | (reversed[r] >> shift), (r << rowShift) | j0);
        }
      }
    }
  }
}

// The same for the small transforms, which have no table.
void BitReverseSmall(double* z, int m) {
  for (int i = 0, j = 0; i < m - 1; ++i) {
    if (i < j)
      SwapComplex(z, i, j);
    int bit = m >> 1;
    while (bit <= j) {
      j -= bit;
      bit >>= 1;
    }
    j += bit;
  }
}

// --- Real split ---
//
// With Z the transform of z_j = a[2j] + i a[2j+1] (m = n/2 points), the
// spectrum of the real block is, for 0 < k < m and w = exp(-2 pi i k / n),
//   X(k) = (Z(k) + conj Z(m-k)) / 2 + w (Z(k) - conj Z(m-k)) / 2i.
// With x = Z(k), y = Z(m-k), D = x - conj y and q = (1 + i w) / 2:
//   X(k) = x - D q,  X(m-k) = y + conj(D q),
// and the layout stores conj X (its imaginary part is -I(k)). The product
// D q is D {qr, qr} + swap(D) {-qi, qi}.
template <class V>
[[gnu::always_inline]] inline void SplitPair(V& x, V& y, const V& qr, const V& qiSigned) {
  const V d = x - Conj(y);
  const V p = d * qr + Swap(d) * qiSigned;
  x = Conj(x - p);
  y = Conj(y) + p;
}

// One index k of each half quarter, with 0.5 c and 0.5 s of w.
inline void SplitIndex(double* a, int m, int k, double hc, double hs) {
  const int partners[2][2] = {{k, m - k}, {m / 2 - k, m / 2 + k}};
  const double q[2][2] = {{0.5 + hs, hc}, {0.5 + hc, hs}};
  for (int i = 0; i < 2; ++i) {
    CComplex x = Load<CComplex>(a + 2 * partners[i][0]), y = Load<CComplex>(a + 2 * partners[i][1]);
    SplitPair(x, y, CComplex{q[i][0], q[i][0]}, CComplex{-q[i][1], q[i][1]});
    Store(a + 2 * partners[i][0], x);
    Store(a + 2 * partners[i][1], y);
  }
}

// For k < n/8 the table gives w = c - i s through 0.5 c and 0.5 s at
// c + 2 k stride, so that q = (0.5 + 0.5 s, 0.5 c); the partner k' = m/2 - k
// has c and s exchanged. Pairs of k go together, the last k < n/8 alone. At
// k = n/8 both are sqrt(1/2); at k = m/2, X = conj Z leaves the entry as it is.
ORRIN_FFT_TARGETS void SplitRealSpectrum(int n, double* a, const double* c, int stride) {
  const int m = n / 2, eighth = n / 8;
  const CMaskPair negateRe = {kSign, 0, kSign, 0};
  const CComplexPair half = {0.5, 0.5, 0.5, 0.5};
  int k = 1;
  for (; k + 1 < eighth; k += 2) {
    const CComplexPair h = Join(c + 2 * k * stride, c + 2 * (k + 1) * stride);
    // x at k, k + 1; y at m - k, m - k - 1.
    CComplexPair x = Load<CComplexPair>(a + 2 * k), y = Exchange(Load<CComplexPair>(a + 2 * (m - k - 1)));
    SplitPair(x, y, half + Seconds(h), FlipSigns(Firsts(h), negateRe));
    Store(a + 2 * k, x);
    Store(a + 2 * (m - k - 1), Exchange(y));
    // x at m/2 - k, m/2 - k - 1; y at m/2 + k, m/2 + k + 1.
    x = Exchange(Load<CComplexPair>(a + 2 * (m / 2 - k - 1)));
    y = Load<CComplexPair>(a + 2 * (m / 2 + k));
    SplitPair(x, y, half + Firsts(h), FlipSigns(Seconds(h), negateRe));
    Store(a + 2 * (m / 2 - k - 1), Exchange(x));
    Store(a + 2 * (m / 2 + k), y);
  }
  for (; k < eighth; ++k)
    SplitIndex(a, m, k, c[2 * k * stride], c[2 * k * stride + 1]);
  CComplex x = Load<CComplex>(a + 2 * eighth), y = Load<CComplex>(a + 2 * (m - eighth));
  const double qr = 0.5 + 0.5 * kHalfSqrt2, qi = 0.5 * kHalfSqrt2;
  SplitPair(x, y, CComplex{qr, qr}, CComplex{-qi, qi});
  Store(a + 2 * eighth, x);
  Store(a + 2 * (m - eighth), y);
}

} // namespace

void ForwardRealFFT(int n, double* a, int* ip, double* w) {
  if (n < 2)
    return;
  if (n > 4 * ip[0])
    MakeTwiddles(n / 4, ip, w);
  const int nw = ip[0];
  if (n > 4 * ip[1])
    MakeSplitTable(n / 4, ip, w + nw);
  const int nc = ip[1];
  if (n >= 4) {
    const int m = n / 2;
    ComplexTransform(a, m, w, 2 * nw / m);
    if (nw > 8)
      BitReverse(a, m, ip + 2, (std::countr_zero(static_cast<unsigned>(2 * nw)) + 1) / 2);
    else
      BitReverseSmall(a, m);
    if (n > 4)
      SplitRealSpectrum(n, a, w + nw, 4 * nc / n);
  }
  const double x0 = a[0], x1 = a[1];
  a[0] = x0 + x1;
  a[1] = x0 - x1;
}

void TFFT<double>::SetCount(int size) {
  const bool valid =
      size == 0 || (size >= 2 && size <= (1 << 30) && std::has_single_bit(static_cast<unsigned>(size)));
  if (!valid || size == m_size)
    return;
  m_size = size;
  m_ip.SetCount(static_cast<int>(std::sqrt(static_cast<float>(size))) + 2, true);
  m_w.SetCount(size, true);
  m_ip[0] = 0;
}

} // namespace Orrin::Audio::DSP::Algorithm
