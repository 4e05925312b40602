#include "dsp/RealFFT.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <utility>

namespace Orrin::Audio::DSP::Algorithm {

namespace {

constexpr double kHalfSqrt2 = 0.5 * std::numbers::sqrt2;

// --- Vectors of four doubles ---
//
// The transform is written once over a vector of four doubles and compiled
// twice: with the vector in one AVX2 register (on x86-64 processors with AVX2
// and FMA), and with it in two 128-bit registers (the portable code, for every
// processor). Both types offer the lane-wise operators and the few lane
// rearrangements below; every function that handles vectors is always inlined
// into one of the two versions, so that it is compiled for that version's
// instruction set and no vector crosses a call (GCC warns that wide vectors
// would be passed differently in each).
#pragma GCC diagnostic ignored "-Wpsabi"

using CWide = double __attribute__((vector_size(32)));
using CHalf = double __attribute__((vector_size(16)));
using CWideBits = long long __attribute__((vector_size(32)));
using CHalfBits = long long __attribute__((vector_size(16)));

constexpr long long kSign = static_cast<long long>(0x8000000000000000ULL);

struct CHalves {
  CHalf lo, hi;
};

[[gnu::always_inline]] inline CHalves operator+(const CHalves& x, const CHalves& y) {
  return {x.lo + y.lo, x.hi + y.hi};
}
[[gnu::always_inline]] inline CHalves operator-(const CHalves& x, const CHalves& y) {
  return {x.lo - y.lo, x.hi - y.hi};
}
[[gnu::always_inline]] inline CHalves operator*(const CHalves& x, const CHalves& y) {
  return {x.lo * y.lo, x.hi * y.hi};
}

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
// The pairs at p and p - 2 (two doubles each) as one vector (LoadReversed,
// below) and the converse, by halves: a load into the upper half of a wide
// vector and a store of it need no shuffle unit, which the real split, their
// user, keeps busy otherwise.
template <class V>
[[gnu::always_inline]] inline void StoreReversed(double* p, const V& v) {
  if constexpr (std::is_same_v<V, CWide>) {
    Store(p, CHalf(__builtin_shufflevector(v, v, 0, 1)));
    Store(p - 2, CHalf(__builtin_shufflevector(v, v, 2, 3)));
  } else {
    Store(p - 2, CHalves{v.hi, v.lo});
  }
}
// Two doubles at first and two at second as one vector.
template <class V>
[[gnu::always_inline]] inline V Join(const double* first, const double* second) {
  const CHalf lo = Load<CHalf>(first), hi = Load<CHalf>(second);
  if constexpr (std::is_same_v<V, CWide>)
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
  else
    return {lo, hi};
}
template <class V>
[[gnu::always_inline]] inline V LoadReversed(const double* p) {
  return Join<V>(p, p - 2);
}
template <class V>
[[gnu::always_inline]] inline V Splat(double x) {
  if constexpr (std::is_same_v<V, CWide>)
    return CWide{x, x, x, x};
  else
    return {CHalf{x, x}, CHalf{x, x}};
}

// (x0, y0, x2, y2) and (x1, y1, x3, y3).
[[gnu::always_inline]] inline CWide Evens(const CWide& x, const CWide& y) {
  return __builtin_shufflevector(x, y, 0, 4, 2, 6);
}
[[gnu::always_inline]] inline CWide Odds(const CWide& x, const CWide& y) {
  return __builtin_shufflevector(x, y, 1, 5, 3, 7);
}
[[gnu::always_inline]] inline CHalves Evens(const CHalves& x, const CHalves& y) {
  return {__builtin_shufflevector(x.lo, y.lo, 0, 2), __builtin_shufflevector(x.hi, y.hi, 0, 2)};
}
[[gnu::always_inline]] inline CHalves Odds(const CHalves& x, const CHalves& y) {
  return {__builtin_shufflevector(x.lo, y.lo, 1, 3), __builtin_shufflevector(x.hi, y.hi, 1, 3)};
}
// (x0, x1, y0, y1) and (x2, x3, y2, y3).
[[gnu::always_inline]] inline CWide Lows(const CWide& x, const CWide& y) {
  return __builtin_shufflevector(x, y, 0, 1, 4, 5);
}
[[gnu::always_inline]] inline CWide Highs(const CWide& x, const CWide& y) {
  return __builtin_shufflevector(x, y, 2, 3, 6, 7);
}
[[gnu::always_inline]] inline CHalves Lows(const CHalves& x, const CHalves& y) { return {x.lo, y.lo}; }
[[gnu::always_inline]] inline CHalves Highs(const CHalves& x, const CHalves& y) { return {x.hi, y.hi}; }
// (x1, x0, x3, x2).
[[gnu::always_inline]] inline CWide SwapPairs(const CWide& x) {
  return __builtin_shufflevector(x, x, 1, 0, 3, 2);
}
[[gnu::always_inline]] inline CHalves SwapPairs(const CHalves& x) {
  return {__builtin_shufflevector(x.lo, x.lo, 1, 0), __builtin_shufflevector(x.hi, x.hi, 1, 0)};
}
// x with the signs of lanes 1 and 3, or 0 and 2, changed.
[[gnu::always_inline]] inline CWide NegateOdds(const CWide& x) {
  return reinterpret_cast<CWide>(reinterpret_cast<CWideBits>(x) ^ CWideBits{0, kSign, 0, kSign});
}
[[gnu::always_inline]] inline CWide NegateEvens(const CWide& x) {
  return reinterpret_cast<CWide>(reinterpret_cast<CWideBits>(x) ^ CWideBits{kSign, 0, kSign, 0});
}
[[gnu::always_inline]] inline CHalves NegateOdds(const CHalves& x) {
  const CHalfBits mask{0, kSign};
  return {reinterpret_cast<CHalf>(reinterpret_cast<CHalfBits>(x.lo) ^ mask),
          reinterpret_cast<CHalf>(reinterpret_cast<CHalfBits>(x.hi) ^ mask)};
}
[[gnu::always_inline]] inline CHalves NegateEvens(const CHalves& x) {
  const CHalfBits mask{kSign, 0};
  return {reinterpret_cast<CHalf>(reinterpret_cast<CHalfBits>(x.lo) ^ mask),
          reinterpret_cast<CHalf>(reinterpret_cast<CHalfBits>(x.hi) ^ mask)};
}

// --- Blocks of four complex values ---
//
// The complex transform keeps four consecutive values of its sequence as a
// block: in memory their four real parts followed by their four imaginary
// parts, in registers a TQuad. Lane t holds the value at offset
// kOffsetOfLane[t] of the block, the order in which Evens and Odds split four
// interleaved (re, im) pairs; the order is its own inverse.
constexpr int kOffsetOfLane[4] = {0, 2, 1, 3};

template <class V>
struct TQuad {
  V re, im;
};

template <class V>
[[gnu::always_inline]] inline TQuad<V> operator+(const TQuad<V>& x, const TQuad<V>& y) {
  return {x.re + y.re, x.im + y.im};
}
template <class V>
[[gnu::always_inline]] inline TQuad<V> operator-(const TQuad<V>& x, const TQuad<V>& y) {
  return {x.re - y.re, x.im - y.im};
}
template <class V>
[[gnu::always_inline]] inline TQuad<V> operator*(const TQuad<V>& x, const TQuad<V>& y) {
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}
// x - i y and x + i y.
template <class V>
[[gnu::always_inline]] inline TQuad<V> MinusITimes(const TQuad<V>& x, const TQuad<V>& y) {
  return {x.re + y.im, x.im - y.re};
}
template <class V>
[[gnu::always_inline]] inline TQuad<V> PlusITimes(const TQuad<V>& x, const TQuad<V>& y) {
  return {x.re - y.im, x.im + y.re};
}

template <class V>
[[gnu::always_inline]] inline TQuad<V> LoadBlock(const double* p) {
  return {Load<V>(p), Load<V>(p + 4)};
}
template <class V>
[[gnu::always_inline]] inline void StoreBlock(double* p, const TQuad<V>& x) {
  Store(p, x.re);
  Store(p + 4, x.im);
}
// Four interleaved (re, im) pairs.
template <class V>
[[gnu::always_inline]] inline TQuad<V> LoadInterleaved(const double* p) {
  const V first = Load<V>(p), second = Load<V>(p + 4);
  return {Evens(first, second), Odds(first, second)};
}

// --- Complex transform (decimation in frequency) ---
//
// z holds m complex values. One radix-4 step over a segment of L values turns,
// with W = exp(-2 pi i / L) and a, b, c, d the values k, k + L/4, k + L/2 and
// k + 3L/4 (k < L/4), the four quarters into
//   a + b + c + d                     the quarter whose transform gives X(4r)
//   ((a + c) - (b + d)) W^2k          X(4r + 2)
//   ((a - c) - i (b - d)) W^k         X(4r + 1)
//   ((a - c) + i (b - d)) W^3k        X(4r + 3)
// and the quarters are transformed in turn, which leaves the result in
// bit-reversed order. A radix-2 step halves a segment in the same way. The
// first step reads the interleaved pairs of the block and leaves blocks; the
// steps go down to segments of 16 or 8 values, always between whole blocks;
// the last step, over the four values of each block, is done by the final pass
// together with the bit reversal and the return to interleaved pairs.
//
// The twiddle table of the step over L values holds W^k for k < L/4, by blocks
// of four k in the block layout; W^2k and W^3k are computed from it.

// W^k, W^2k and W^3k of a block column.
template <class V>
struct TTwiddles {
  [[gnu::always_inline]] explicit TTwiddles(const double* table)
      : w1(LoadBlock<V>(table)), w2{(w1.re - w1.im) * (w1.re + w1.im), (w1.re + w1.re) * w1.im}, w3(w1 * w2) {
  }

  TQuad<V> w1, w2, w3;
};

template <class V>
[[gnu::always_inline]] inline void Radix4(TQuad<V>& x0, TQuad<V>& x1, TQuad<V>& x2, TQuad<V>& x3,
                                          const TTwiddles<V>& w) {
  const TQuad<V> s0 = x0 + x2, d0 = x0 - x2, s1 = x1 + x3, d1 = x1 - x3;
  x0 = s0 + s1;
  x1 = (s0 - s1) * w.w2;
  x2 = MinusITimes(d0, d1) * w.w1;
  x3 = PlusITimes(d0, d1) * w.w3;
}

template <class V>
[[gnu::always_inline]] inline void Radix2(TQuad<V>& x0, TQuad<V>& x1, const TQuad<V>& w) {
  const TQuad<V> d = x0 - x1;
  x0 = x0 + x1;
  x1 = d * w;
}

// The radix-4 steps over every segment of `size` values (size >= 16) of the m
// values at z, block column by block column: the twiddles of a column serve
// every segment.
template <class V, bool kFromInterleaved>
[[gnu::always_inline]] inline void Radix4Pass(double* z, int m, int size, const double* table) {
  const auto load = [](const double* p) __attribute__((always_inline)) {
    return kFromInterleaved ? LoadInterleaved<V>(p) : LoadBlock<V>(p);
  };
  const int quarter = size / 2; // doubles
  double* const end = z + 2 * m;
  for (int column = 0; column < quarter; column += 8) {
    const TTwiddles<V> w(table + column);
    for (double* p = z + column; p < end; p += 2 * size) {
      TQuad<V> x0 = load(p), x1 = load(p + quarter), x2 = load(p + 2 * quarter), x3 = load(p + 3 * quarter);
      Radix4(x0, x1, x2, x3, w);
      StoreBlock(p, x0);
      StoreBlock(p + quarter, x1);
      StoreBlock(p + 2 * quarter, x2);
      StoreBlock(p + 3 * quarter, x3);
    }
  }
}

// --- The first pass over a windowed ring ---

// A vector of products kept as rounded: never fused into the operation that
// consumes it, so that it holds what a block written out first would.
template <class V>
[[gnu::always_inline]] inline void KeepRounded(V& v) {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
#define ORRIN_VECTOR_REGISTER "+x"
#else
#define ORRIN_VECTOR_REGISTER "+w"
#endif
  if constexpr (std::is_same_v<V, CWide>) {
#if defined(__clang__)
    // clang checks an asm statement's operands against the instruction set
    // of the function that holds it (this one, compiled for every
    // processor) before inlining: the wide vector goes by halves.
    CHalf lo = __builtin_shufflevector(v, v, 0, 1), hi = __builtin_shufflevector(v, v, 2, 3);
    asm("" : ORRIN_VECTOR_REGISTER(lo), ORRIN_VECTOR_REGISTER(hi));
    v = __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
#else
    asm("" : ORRIN_VECTOR_REGISTER(v));
#endif
  } else
    asm("" : ORRIN_VECTOR_REGISTER(v.lo), ORRIN_VECTOR_REGISTER(v.hi));
#undef ORRIN_VECTOR_REGISTER
#else
  (void)v;
#endif
}

// Four floats at p in double.
template <class V>
[[gnu::always_inline]] inline V Widen(const float* p) {
  if constexpr (std::is_same_v<V, CWide>) {
#if defined(__clang__)
    // clang converts with one instruction too (and cannot take the wide
    // asm operand here, see KeepRounded).
    using CFloats4 = float __attribute__((vector_size(16)));
    CFloats4 floats;
    std::memcpy(&floats, p, sizeof floats);
    return __builtin_convertvector(floats, CWide);
#elif defined(__x86_64__)
    // One conversion from memory (GCC splits __builtin_convertvector into
    // halves through the stack).
    V v;
    asm("vcvtps2pd %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const float(*)[4]>(p)));
    return v;
#endif
  } else {
    using CFloats2 = float __attribute__((vector_size(8)));
    CFloats2 lo, hi;
    std::memcpy(&lo, p, sizeof lo);
    std::memcpy(&hi, p + 2, sizeof hi);
    return {__builtin_convertvector(lo, CHalf), __builtin_convertvector(hi, CHalf)};
  }
}

// Four samples times four window values, in double.
template <class V>
[[gnu::always_inline]] inline V Windowed(const float* samples, const double* window) {
  V product = Widen<V>(samples) * Load<V>(window);
  KeepRounded(product);
  return product;
}

// The four interleaved (re, im) pairs of eight windowed samples.
template <class V>
[[gnu::always_inline]] inline TQuad<V> WindowedInterleaved(const float* samples, const double* window) {
  const V first = Windowed<V>(samples, window), second = Windowed<V>(samples + 4, window + 4);
  return {Evens(first, second), Odds(first, second)};
}

// The first radix-4 step over all m values (the pass Radix4Pass<V, true>
// makes over the block of the windowed samples), reading the ring and the
// window instead of the block. Each quarter of the block reads its samples
// straight from the ring, up to the column whose eight samples would run past
// the ring's end; that column gathers them (once per quarter at most).
template <class V>
[[gnu::always_inline]] inline void WindowedFirstPass(double* z, int m, const CWindowedRing& source,
                                                     const double* table) {
  const float* const ring = source.ring;
  const double* const window = source.window;
  const int n = 2 * m, mask = n - 1;
  const int quarter = m / 2; // doubles
  // One column: load(k, j) gives the pairs of samples j to j + 7, in quarter k.
  const auto column = [&](int c, const auto& load) __attribute__((always_inline)) {
    const TTwiddles<V> w(table + c);
    TQuad<V> x0 = load(0, c), x1 = load(1, c + quarter), x2 = load(2, c + 2 * quarter);
    TQuad<V> x3 = load(3, c + 3 * quarter);
    Radix4(x0, x1, x2, x3, w);
    StoreBlock(z + c, x0);
    StoreBlock(z + c + quarter, x1);
    StoreBlock(z + c + 2 * quarter, x2);
    StoreBlock(z + c + 3 * quarter, x3);
  };
  for (int c = 0; c < quarter;) {
    // Sample j of quarter k lies at ring[j + shift[k]] until the ring's end.
    int shift[4];
    int end = quarter;
    for (int k = 0; k < 4; ++k) {
      const int position = static_cast<int>((static_cast<unsigned>(source.start) + c + k * quarter) & mask);
      shift[k] = position - (c + k * quarter);
      end = std::min(end, c + ((n - position) & ~7));
    }
    for (; c < end; c += 8)
      column(c, [&](int k, int j) __attribute__((always_inline)) {
        return WindowedInterleaved<V>(ring + (j + shift[k]), window + j);
      });
    if (c < quarter) {
      column(c, [&](int, int j) __attribute__((always_inline)) {
        float samples[8];
        for (int i = 0; i < 8; ++i)
          samples[i] = ring[(static_cast<unsigned>(source.start) + j + i) & mask];
        return WindowedInterleaved<V>(samples, window + j);
      });
      c += 8;
    }
  }
}

// The radix-4 steps over the two block columns of a segment of 32 values and
// then the radix-2 steps over its segments of 8 values: the twiddles W_8^k of
// the lanes are the squares of the 16-value step's W_16^k.
template <class V>
struct TLeaf32 {
  [[gnu::always_inline]] TLeaf32(const double* table32, const double* table16)
      : even(table32), odd(table32 + 8), w8(TTwiddles<V>(table16).w2) {}

  [[gnu::always_inline]] void operator()(TQuad<V>& x0, TQuad<V>& x1, TQuad<V>& x2, TQuad<V>& x3, TQuad<V>& x4,
                                         TQuad<V>& x5, TQuad<V>& x6, TQuad<V>& x7) const {
    Radix4(x0, x2, x4, x6, even);
    Radix4(x1, x3, x5, x7, odd);
    Radix2(x0, x1, w8);
    Radix2(x2, x3, w8);
    Radix2(x4, x5, w8);
    Radix2(x6, x7, w8);
  }

  TTwiddles<V> even, odd;
  TQuad<V> w8;
};

// Those steps over every segment of 32 values, in one pass.
template <class V>
[[gnu::always_inline]] inline void Leaf32Pass(double* z, int m, const TLeaf32<V>& leaf) {
  for (double* p = z; p < z + 2 * m; p += 64) {
    TQuad<V> x0 = LoadBlock<V>(p), x1 = LoadBlock<V>(p + 8), x2 = LoadBlock<V>(p + 16);
    TQuad<V> x3 = LoadBlock<V>(p + 24), x4 = LoadBlock<V>(p + 32), x5 = LoadBlock<V>(p + 40);
    TQuad<V> x6 = LoadBlock<V>(p + 48), x7 = LoadBlock<V>(p + 56);
    leaf(x0, x1, x2, x3, x4, x5, x6, x7);
    StoreBlock(p, x0);
    StoreBlock(p + 8, x1);
    StoreBlock(p + 16, x2);
    StoreBlock(p + 24, x3);
    StoreBlock(p + 32, x4);
    StoreBlock(p + 40, x5);
    StoreBlock(p + 48, x6);
    StoreBlock(p + 56, x7);
  }
}

// Lane t of two blocks as one vector of two interleaved pairs (first block's,
// second block's), for each of the four lanes: the columns of the two blocks,
// which hold the offsets 0, 2, 1, 3.
template <class V>
struct TColumns {
  [[gnu::always_inline]] TColumns(const TQuad<V>& first, const TQuad<V>& second) {
    const V even0 = Evens(first.re, first.im), odd0 = Odds(first.re, first.im);
    const V even1 = Evens(second.re, second.im), odd1 = Odds(second.re, second.im);
    c0 = Lows(even0, even1);
    c1 = Lows(odd0, odd1);
    c2 = Highs(even0, even1);
    c3 = Highs(odd0, odd1);
  }

  // The 4-value transform over the offsets of each column set, frequency r
  // at p + r stride.
  [[gnu::always_inline]] void StoreTransformed(double* p, int stride) const {
    // Offsets 0, 1, 2, 3 are columns 0, 2, 1, 3.
    const V s0 = c0 + c1, d0 = c0 - c1, s1 = c2 + c3, d1 = c2 - c3;
    const V minusID1 = NegateOdds(SwapPairs(d1));
    Store(p, s0 + s1);
    Store(p + stride, d0 + minusID1);
    Store(p + 2 * stride, s0 - s1);
    Store(p + 3 * stride, d0 - minusID1);
  }

  V c0, c1, c2, c3;
};

// The four blocks at p + h stride (h < 4) through the step over the offsets of
// each block, stored as interleaved pairs: frequency r of block h goes to
// offset reverse(h) of the four values at q + r stride (r < 4).
template <class V>
struct TGroup {
  [[gnu::always_inline]] TGroup(const TQuad<V>& b0, const TQuad<V>& b1, const TQuad<V>& b2,
                                const TQuad<V>& b3)
      : low(b0, b2), high(b1, b3) {}
  [[gnu::always_inline]] TGroup(const double* p, int stride)
      : TGroup(LoadBlock<V>(p), LoadBlock<V>(p + stride), LoadBlock<V>(p + 2 * stride),
               LoadBlock<V>(p + 3 * stride)) {}

  [[gnu::always_inline]] void Store(double* q, int stride) const {
    // Offsets 0 and 1 of an output block come from blocks 0 and 2, offsets 2
    // and 3 from blocks 1 and 3.
    low.StoreTransformed(q, stride);
    high.StoreTransformed(q + 4, stride);
  }

  TColumns<V> low, high;
};

// Calls visit(j, reverse(j)) once for each pair of `bits`-bit indexes
// (bits >= 2), with j <= reverse(j). reversed[i] reverses `tableBits` bits of
// i (tableBits >= bits / 2); the index is reversed in two halves.
template <class F>
[[gnu::always_inline]] inline void ForEachReversalPair(int bits, const int* reversed, int tableBits,
                                                       const F& visit) {
  const int lowBits = (bits + 1) / 2, highBits = bits - lowBits;
  const int lowShift = tableBits - lowBits, highShift = tableBits - highBits;
  for (int high = 0; high < (1 << highBits); ++high) {
    const int first = high << lowBits, reversedHigh = reversed[high] >> highShift;
    for (int low = 0; low < (1 << lowBits); ++low) {
      const int partner = (reversed[low] >> lowShift << highBits) | reversedHigh;
      if (partner >= first + low)
        visit(first + low, partner);
    }
  }
}

// The 2^bits blocks at z in bit-reversed order.
template <class V>
[[gnu::always_inline]] inline void ReverseBlocks(double* z, int bits, const int* reversed, int tableBits) {
  ForEachReversalPair(
      bits, reversed, tableBits, [z](int j, int partner) __attribute__((always_inline)) {
        const TQuad<V> x = LoadBlock<V>(z + 8 * j), y = LoadBlock<V>(z + 8 * partner);
        StoreBlock(z + 8 * j, y);
        StoreBlock(z + 8 * partner, x);
      });
}

// The last step and the bit reversal. A value index of m = 2^L values splits
// into its top two bits h, the middle L - 4 bits g and the block offset l; the
// value (h, g, l) belongs at (reverse(l), reverse(g), reverse(h)). The blocks
// (h, g) of one g make a group whose transposed lanes are the four blocks
// (reverse(l), reverse(g)). When each quarter has put its blocks in
// bit-reversed order, every group stays in place; otherwise groups g and
// reverse(g) are exchanged.
template <class V>
[[gnu::always_inline]] inline void FinalPass(double* z, int m, bool blocksReversed, const int* reversed,
                                             int tableBits) {
  const int stride = m / 2; // doubles between the quarters
  if (blocksReversed) {
    for (double* p = z; p < z + stride; p += 8)
      TGroup<V>(p, stride).Store(p, stride);
    return;
  }
  const int bits = std::countr_zero(static_cast<unsigned>(m)) - 4;
  ForEachReversalPair(
      bits, reversed, tableBits, [ z, stride ](int g, int partner) __attribute__((always_inline)) {
        const TGroup<V> group(z + 8 * g, stride);
        if (partner == g) {
          group.Store(z + 8 * g, stride);
        } else {
          const TGroup<V> other(z + 8 * partner, stride);
          group.Store(z + 8 * partner, stride);
          other.Store(z + 8 * g, stride);
        }
      });
}

// --- Real split ---
//
// With Z the transform of z_j = a[2j] + i a[2j+1] (m = n/2 points), the
// spectrum of the real block is, for 0 < k < m and w = exp(-2 pi i k / n),
//   X(k) = (Z(k) + conj Z(m-k)) / 2 + w (Z(k) - conj Z(m-k)) / 2i.
// With x = Z(k), y = Z(m-k), D = x - conj y and q = (1 + i w) / 2:
//   X(k) = x - D q,  X(m-k) = y + conj(D q),
// and the layout stores conj X (its imaginary part is -I(k)).

// Two pairs (x, y) of values as interleaved pairs, with qr = (qr0, qr0, qr1,
// qr1) and qi = (-qi0, qi0, -qi1, qi1): D q = D qr + swap(D) qi.
template <class V>
[[gnu::always_inline]] inline void SplitPairs(V& x, V& y, const V& qr, const V& qi) {
  const V conjY = NegateOdds(y);
  const V d = x - conjY;
  const V p = d * qr + SwapPairs(d) * qi;
  x = NegateOdds(x - p);
  y = conjY + p;
}

// One pair, one value at a time.
[[gnu::always_inline]] inline void SplitPair(double* x, double* y, double qr, double qi) {
  const double dr = x[0] - y[0], di = x[1] + y[1];
  const double pr = dr * qr - di * qi, pi = dr * qi + di * qr;
  const double xr = x[0] - pr, xi = x[1] - pi;
  y[0] += pr;
  y[1] = pi - y[1];
  x[0] = xr;
  x[1] = -xi;
}

// For k < n/8 the table gives w = c - i s through 0.5 c and 0.5 s at
// c + 2 k stride, so that q = (0.5 + 0.5 s, 0.5 c); the partner k' = m/2 - k
// has c and s exchanged. Pairs of k from k = 2 go together: the pair k, k + 1
// and its partner m/2 + k, m/2 + k + 1 are read and written as the final
// pass wrote them, in one piece, their partners in one piece with the halves
// exchanged. At k = n/8 both are sqrt(1/2); at k = m/2, X = conj Z leaves the
// entry as it is. With tables built for n itself the stride is 1 and the
// cos/sin pairs of k and k + 1 are read in one piece too.
template <class V, bool kUnitStride>
[[gnu::always_inline]] inline void SplitRealSpectrum(int n, double* a, const double* c, int stride) {
  if (kUnitStride)
    stride = 1;
  const int m = n / 2, eighth = n / 8;
  if (eighth > 1) {
    const double hc = c[2 * stride], hs = c[2 * stride + 1];
    SplitPair(a + 2, a + 2 * (m - 1), 0.5 + hs, hc);
    SplitPair(a + 2 * (m / 2 - 1), a + 2 * (m / 2 + 1), 0.5 + hc, hs);
  }
  const V half = Splat<V>(0.5);
  for (int k = 2; k < eighth; k += 2) {
    const V h = kUnitStride ? Load<V>(c + 2 * k) : Join<V>(c + 2 * k * stride, c + 2 * (k + 1) * stride);
    const V cosines = Evens(h, h), sines = Odds(h, h);
    // x at k, k + 1; y at m - k, m - k - 1.
    V x = Load<V>(a + 2 * k), y = LoadReversed<V>(a + 2 * (m - k));
    SplitPairs(x, y, half + sines, NegateEvens(cosines));
    Store(a + 2 * k, x);
    StoreReversed(a + 2 * (m - k), y);
    // x at m/2 - k, m/2 - k - 1; y at m/2 + k, m/2 + k + 1.
    x = LoadReversed<V>(a + 2 * (m / 2 - k));
    y = Load<V>(a + 2 * (m / 2 + k));
    SplitPairs(x, y, half + cosines, NegateEvens(sines));
    StoreReversed(a + 2 * (m / 2 - k), x);
    Store(a + 2 * (m / 2 + k), y);
  }
  SplitPair(a + 2 * eighth, a + 2 * (m - eighth), 0.5 + 0.5 * kHalfSqrt2, 0.5 * kHalfSqrt2);
}

// --- Small transforms ---

// The complex transform of m <= 8 values in natural order, radix 2.
void SmallComplexTransform(double* z, int m) {
  // W_8^k
  constexpr double kRe[4] = {1.0, kHalfSqrt2, 0.0, -kHalfSqrt2};
  constexpr double kIm[4] = {0.0, -kHalfSqrt2, -1.0, -kHalfSqrt2};
  for (int size = m; size >= 2; size /= 2) {
    for (int start = 0; start < m; start += size) {
      for (int k = 0; k < size / 2; ++k) {
        double* x = z + 2 * (start + k);
        double* y = x + size;
        const int j = 8 / size * k;
        const double dr = x[0] - y[0], di = x[1] - y[1];
        x[0] += y[0];
        x[1] += y[1];
        y[0] = dr * kRe[j] - di * kIm[j];
        y[1] = dr * kIm[j] + di * kRe[j];
      }
    }
  }
  for (int i = 0, j = 0; i < m - 1; ++i) {
    if (i < j) {
      std::swap(z[2 * i], z[2 * j]);
      std::swap(z[2 * i + 1], z[2 * j + 1]);
    }
    int bit = m >> 1;
    while (bit <= j) {
      j -= bit;
      bit >>= 1;
    }
    j += bit;
  }
}

// --- Tables ---

// The twiddle table of the step over `size` values (16 <= size <= 2 nw): the
// steps of up to nw values have theirs at the start of w, the step of 2 nw
// values (the largest that these tables serve) after the cos/sin table.
template <class T>
[[gnu::always_inline]] inline T* StageTable(T* w, int nw, int size) {
  return size == 2 * nw ? w + 2 * nw : w + size / 2 - 8;
}

// W_L^k for k < L/4 in the block layout.
void MakeStageTable(int size, double* table) {
  const double delta = 2.0 * std::numbers::pi / size;
  for (int k = 0; k < size / 4; ++k) {
    double* block = table + 8 * (k / 4) + kOffsetOfLane[k % 4];
    block[0] = std::cos(delta * k);
    block[4] = -std::sin(delta * k);
  }
}

// The twiddles of complex transforms of up to M = 2 nw values; for M above 16
// the bit-reversal table follows in ip[2 ..].
void MakeTwiddles(int nw, int* ip, double* w) {
  ip[0] = nw;
  ip[1] = 1;
  const int size = 2 * nw;
  for (int stage = 16; stage <= size; stage *= 2)
    MakeStageTable(stage, StageTable(w, nw, stage));
  if (nw > 8) {
    // Entry j reverses the t low bits of j, with t = ceil(log2(M) / 2): enough
    // to reverse either half of a middle index.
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

// --- The transform ---

// The steps over the `length` values at z from segments of `size` values (a
// power of 4 or twice one, at least 16) until the blocks remain; the final
// pass does the step over each block.
template <class V>
[[gnu::always_inline]] inline void Steps(double* z, int length, int size, const double* w, int nw) {
  for (; size > 32; size /= 4)
    Radix4Pass<V, false>(z, length, size, StageTable(w, nw, size));
  if (size == 32)
    Leaf32Pass<V>(z, length, TLeaf32<V>(StageTable(w, nw, 32), StageTable(w, nw, 16)));
  else
    Radix4Pass<V, false>(z, length, 16, StageTable(w, nw, 16));
}

// Segments of up to this many values go through all their steps at once, while
// they stay in the first-level cache.
constexpr int kCachedValues = 2048;

// The transforms of 16 and 32 values, every step in registers.
template <class V>
[[gnu::always_inline]] inline void TransformInRegisters(double* z, int m, const double* w, int nw) {
  const double* table16 = StageTable(w, nw, 16);
  if (m == 16) {
    TQuad<V> x0 = LoadInterleaved<V>(z), x1 = LoadInterleaved<V>(z + 8), x2 = LoadInterleaved<V>(z + 16);
    TQuad<V> x3 = LoadInterleaved<V>(z + 24);
    Radix4(x0, x1, x2, x3, TTwiddles<V>(table16));
    TGroup<V>(x0, x1, x2, x3).Store(z, 8);
  } else {
    TQuad<V> x0 = LoadInterleaved<V>(z), x1 = LoadInterleaved<V>(z + 8), x2 = LoadInterleaved<V>(z + 16);
    TQuad<V> x3 = LoadInterleaved<V>(z + 24), x4 = LoadInterleaved<V>(z + 32),
             x5 = LoadInterleaved<V>(z + 40);
    TQuad<V> x6 = LoadInterleaved<V>(z + 48), x7 = LoadInterleaved<V>(z + 56);
    TLeaf32<V>(StageTable(w, nw, 32), table16)(x0, x1, x2, x3, x4, x5, x6, x7);
    // The groups of the final pass: blocks g, 2 + g, 4 + g and 6 + g.
    TGroup<V>(x0, x2, x4, x6).Store(z, 16);
    TGroup<V>(x1, x3, x5, x7).Store(z + 8, 16);
  }
}

// The block that a transform reads: the one it transforms in place, or a
// windowed ring (for blocks of more than kWindowedFirstPass samples).
struct CInPlace {};
constexpr int kWindowedFirstPass = 64;

template <class V, class Source>
[[gnu::always_inline]] inline void Transform(int n, double* a, const int* ip, const double* w,
                                             const Source& source) {
  const int nw = ip[0], nc = ip[1], m = n / 2;
  if (m < 16) {
    SmallComplexTransform(a, m);
  } else if (m <= 32) {
    TransformInRegisters<V>(a, m, w, nw);
  } else {
    if constexpr (std::is_same_v<Source, CWindowedRing>)
      WindowedFirstPass<V>(a, m, source, StageTable(w, nw, m));
    else
      Radix4Pass<V, true>(a, m, m, StageTable(w, nw, m));
    int size = m / 4;
    for (; size > kCachedValues; size /= 4)
      Radix4Pass<V, false>(a, m, size, StageTable(w, nw, size));
    const int segment = m > kCachedValues ? size : m;
    // Quarters that are segments put their blocks in bit-reversed order while
    // they are in the cache.
    const bool quarters = segment == m / 4;
    const int bits = std::countr_zero(static_cast<unsigned>(m)) - 4;
    const int tableBits = (std::countr_zero(static_cast<unsigned>(2 * nw)) + 1) / 2;
    for (double* z = a; z < a + 2 * m; z += 2 * segment) {
      Steps<V>(z, segment, size, w, nw);
      if (quarters)
        ReverseBlocks<V>(z, bits, ip + 2, tableBits);
    }
    FinalPass<V>(a, m, quarters, ip + 2, tableBits);
  }
  // Tables built for this size (as the analyser's are) are read in order.
  if (n > 4) {
    const int stride = 4 * nc / n;
    if (stride == 1)
      SplitRealSpectrum<V, true>(n, a, w + nw, stride);
    else
      SplitRealSpectrum<V, false>(n, a, w + nw, stride);
  }
}

// The sizes of the analyser's usual transforms, each known to the compiler,
// which then unrolls their loops; any other size as it comes.
template <class V, class Source, int... kSizes>
[[gnu::always_inline]] inline void TransformOfSize(int n, double* a, const int* ip, const double* w,
                                                   const Source& source) {
  const bool known = ((n == kSizes && (Transform<V>(kSizes, a, ip, w, source), true)) || ...);
  if (!known)
    Transform<V>(n, a, ip, w, source);
}

void TransformPortable(int n, double* a, const int* ip, const double* w) {
  TransformOfSize<CHalves, CInPlace, 32, 64, 128, 256, 512>(n, a, ip, w, CInPlace{});
}

void TransformPortable(int n, const CWindowedRing& source, double* a, const int* ip, const double* w) {
  TransformOfSize<CHalves, CWindowedRing, 128, 256, 512>(n, a, ip, w, source);
}

#if defined(__x86_64__)
[[gnu::target("avx2,fma")]] void TransformAVX2(int n, double* a, const int* ip, const double* w) {
  TransformOfSize<CWide, CInPlace, 32, 64, 128, 256, 512>(n, a, ip, w, CInPlace{});
}

[[gnu::target("avx2,fma")]] void TransformAVX2(int n, const CWindowedRing& source, double* a, const int* ip,
                                               const double* w) {
  TransformOfSize<CWide, CWindowedRing, 128, 256, 512>(n, a, ip, w, source);
}
#endif

// The tables for transforms of n samples (n >= 2), built when those in ip and
// w are too small.
void PrepareTables(int n, int* ip, double* w) {
  if (n > 4 * ip[0])
    MakeTwiddles(n / 4, ip, w);
  const int nw = ip[0];
  if (n > 4 * ip[1])
    MakeSplitTable(n / 4, ip, w + nw);
}

// Entries 0 and 1 of the layout from the complex transform's value 0.
void SplitFirstEntry(double* a) {
  const double x0 = a[0], x1 = a[1];
  a[0] = x0 + x1;
  a[1] = x0 - x1;
}

EFFTCode DetectBestCode() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
      return EFFTCode::kAVX512;
    return EFFTCode::kAVX2;
  }
#endif
  return EFFTCode::kPortable;
}

// Found when the program starts, so that no transform waits for it; until then
// (zero) the portable code.
const EFFTCode kBestCode = DetectBestCode();

// Whether the transform runs its AVX2 code for a code (the processor having
// it).
bool RunsAVX2(EFFTCode code) {
  return (code == EFFTCode::kAVX2 || code == EFFTCode::kAVX512) && IsFFTCodeSupported(code);
}

// The transform of n >= 2 samples in place with tables built for n or more,
// which it only reads.
void TransformPrepared(int n, double* a, const int* ip, const double* w, EFFTCode code) {
  if (n >= 4) {
#if defined(__x86_64__)
    if (RunsAVX2(code))
      TransformAVX2(n, a, ip, w);
    else
      TransformPortable(n, a, ip, w);
#else
    TransformPortable(n, a, ip, w);
#endif
  }
  SplitFirstEntry(a);
}

} // namespace

// Each code needs the instructions of the ones before it.
bool IsFFTCodeSupported(EFFTCode code) {
  return static_cast<int>(code) <= static_cast<int>(kBestCode) && static_cast<int>(code) >= 0;
}

EFFTCode GetBestFFTCode() { return kBestCode; }

void ForwardRealFFT(int n, double* a, int* ip, double* w) { ForwardRealFFT(n, a, ip, w, kBestCode); }

void ForwardRealFFT(int n, double* a, int* ip, double* w, EFFTCode code) {
  if (n < 2)
    return;
  PrepareTables(n, ip, w);
  TransformPrepared(n, a, ip, w, code);
}

void ForwardRealFFT(int n, const CWindowedRing& source, double* a, int* ip, double* w, EFFTCode code) {
  if (n >= 2)
    PrepareTables(n, ip, w);
  ForwardRealFFTPrepared(n, source, a, ip, w, code);
}

void PrepareRealFFTTables(int n, int* ip, double* w) {
  if (n >= 2)
    PrepareTables(n, ip, w);
}

void ForwardRealFFTPrepared(int n, const CWindowedRing& source, double* a, const int* ip, const double* w,
                            EFFTCode code) {
  if (n <= kWindowedFirstPass) {
    // Small blocks are written out first.
    for (int j = 0; j < n; ++j)
      a[j] = static_cast<double>(source.ring[(source.start + j) & (n - 1)]) * source.window[j];
    if (n >= 2)
      TransformPrepared(n, a, ip, w, code);
    return;
  }
#if defined(__x86_64__)
  if (RunsAVX2(code))
    TransformAVX2(n, source, a, ip, w);
  else
    TransformPortable(n, source, a, ip, w);
#else
  TransformPortable(n, source, a, ip, w);
#endif
  SplitFirstEntry(a);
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
