/*
 * Checks a real-input FFT against references the tests work out themselves: direct sums, known
 * spectra of constants and single tones, or a second run by another path. Random blocks go through
 * Transform, which uses the TFFT class, or through TransformWith, which calls ForwardRealFFT with
 * a chosen code and its own work arrays. Further tests follow the state TFFT keeps between calls:
 * its size, and the tables that the first transform after a size change builds. The last test
 * demands equal bits from the ring input and from a block windowed beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "FFTCodes.h"
#include "dsp/RealFFT.h"

using Orrin::Audio::DSP::Algorithm::CWindowedRing;
using Orrin::Audio::DSP::Algorithm::EFFTCode;
using Orrin::Audio::DSP::Algorithm::ForwardRealFFT;
using Orrin::Audio::DSP::Algorithm::TFFT;

namespace {


// The sums of the result layout, evaluated directly in extended precision:
// entry 0 R(0), entry 1 R(n/2), entries 2k and 2k+1 R(k) and I(k).
std::vector<double> DirectSums(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  // One period of each basis function; every frequency k reads these same tables at stride k, so
  // no cosine or sine is computed per term.
  std::vector<long double> cosines(x.size()), sines(x.size());
  for (int j = 0; j < n; ++j) {
    cosines[j] = std::cos(2.0L * static_cast<long double>(std::numbers::pi) * j / n);
    sines[j] = std::sin(2.0L * static_cast<long double>(std::numbers::pi) * j / n);
  }
  std::vector<double> result(x.size());
  // The n/2 + 1 cosine sums and n/2 - 1 sine sums fill the n entries exactly, since the sine sums
  // at 0 and n/2 are zero and need no place.
  for (int k = 0; k <= n / 2; ++k) {
    long double re = 0.0L, im = 0.0L;
    // The phase is j * k mod n, kept by addition so that it neither overflows nor leaves the
    // tables. For n = 8 and k = 3 it runs 0, 3, 6, 1, 4, 7, 2, 5.
    for (int j = 0, phase = 0; j < n; ++j, phase = (phase + k) % n) {
      re += x[j] * cosines[phase];
      im += x[j] * sines[phase];
    }
    // For n = 2 the loop takes just these first two branches, k = 0 and k = 1 = n/2, so nothing is
    // written past entry 1.
    if (k == 0)
      result[0] = static_cast<double>(re);
    else if (k == n / 2)
      result[1] = static_cast<double>(re);
    else {
      result[2 * k] = static_cast<double>(re);
      result[2 * k + 1] = static_cast<double>(im);
    }
  }
  return result;
}

// Takes the block by value because Forward overwrites its input with the spectrum; the caller's
// samples stay intact for comparison. The TFFT is new on each call, so no tables carry over from
// another size.
std::vector<double> Transform(std::vector<double> block) {
  TFFT<double> fft;
  fft.SetCount(static_cast<int>(block.size()));
  fft.Forward(block.data());
  return block;
}

// Euclidean length, used to scale error bounds to the size of the whole spectrum rather than to
// single entries, which may be close to zero.
double Norm(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v)
    sum += x * x;
  return std::sqrt(sum);
}

// The transform by one code, with fresh tables, of the block placed one double
// past the usual alignment of vectors.
std::vector<double> TransformWith(const std::vector<double>& block, EFFTCode code) {
  const int n = static_cast<int>(block.size());
  // The extra element makes room for the shift by one double; the transform works on elements 1 to
  // n, and element 0 is dropped from the result.
  std::vector<double> storage(block.size() + 1);
  std::copy(block.begin(), block.end(), storage.begin() + 1);
  // Zero-filled, and a zero first entry means that no table exists yet, so the call below builds
  // its own. The length is sqrt(n) + 2, for example 34 for n = 1024.
  std::vector<int> ip(static_cast<size_t>(std::sqrt(n)) + 2);
  std::vector<double> w(block.size());
  ForwardRealFFT(n, storage.data() + 1, ip.data(), w.data(), code);
  return {storage.begin() + 1, storage.end()};
}

} // namespace

// Every size from 4 to 16384 against the direct sums: the error, relative to
// the size of the spectrum, stays within a few roundings per pass.
TEST(RealFFT, MatchesTheDirectSumsAtEverySize) {
  // The fixed seed makes a failure repeatable from run to run.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  for (int n = 2; n <= 16384; n *= 2) {
    std::vector<double> block(static_cast<size_t>(n));
    for (double& x : block)
      x = sample(random);
    const std::vector<double> expected = DirectSums(block);
    const std::vector<double> actual = Transform(block);
    std::vector<double> error(actual.size());
    double worst = 0.0;
    for (size_t i = 0; i < actual.size(); ++i) {
      error[i] = actual[i] - expected[i];
      worst = std::max(worst, std::abs(error[i]));
    }
    // A transform of n points takes log2(n) halvings, so rounding error is allowed to grow with
    // that: for n = 1024 the norm of the error may reach 2 * 10 * 2.2e-16, or 4.4e-15, of the
    // spectrum's norm.
    const double passes = std::log2(static_cast<double>(n));
    EXPECT_LE(Norm(error), 2.0 * passes * std::numeric_limits<double>::epsilon() * Norm(expected))
        << "size " << n;
    EXPECT_LE(worst, 4.0 * passes * std::numeric_limits<double>::epsilon() * Norm(expected)) << "size " << n;
  }
}

TEST(RealFFT, ConstantBlockGivesOnlyTheSum) {
  for (int n : {4, 32, 1024}) {
    const std::vector<double> spectrum = Transform(std::vector<double>(static_cast<size_t>(n), 1.0));
    EXPECT_DOUBLE_EQ(spectrum[0], n);
    for (int i = 1; i < n; ++i)
      EXPECT_NEAR(spectrum[i], 0.0, 1e-12 * n) << "size " << n << " entry " << i;
  }
}

// The block is cos(pi * j), the cosine of frequency n/2, whose sum the layout stores in entry 1.
// Each term of that sum is 1, so it equals n.
TEST(RealFFT, AlternatingBlockGivesOnlyTheNyquistEntry) {
  for (int n : {4, 64, 2048}) {
    std::vector<double> block(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
      block[j] = j % 2 == 0 ? 1.0 : -1.0;
    const std::vector<double> spectrum = Transform(block);
    EXPECT_DOUBLE_EQ(spectrum[1], n);
    for (int i = 0; i < n; ++i) {
      if (i != 1) {
        EXPECT_NEAR(spectrum[i], 0.0, 1e-12 * n) << "size " << n << " entry " << i;
      }
    }
  }
}

TEST(RealFFT, CosineAndSineOnABinLandOnTheirEntries) {
  struct Case {
    int n, k;
  };
  // The last case, k = 2047 of n = 4096, is the highest bin below n/2 and lands on the final pair
  // of entries, 4094 and 4095.
  for (const Case c : {Case{8, 1}, Case{16, 3}, Case{512, 10}, Case{4096, 2047}}) {
    const double amplitude = 0.75;
    std::vector<double> cosine(static_cast<size_t>(c.n)), sine(static_cast<size_t>(c.n));
    for (int j = 0; j < c.n; ++j) {
      cosine[j] = amplitude * std::cos(2.0 * std::numbers::pi * j * c.k / c.n);
      sine[j] = amplitude * std::sin(2.0 * std::numbers::pi * j * c.k / c.n);
    }
    const std::vector<double> cosineSpectrum = Transform(cosine);
    const std::vector<double> sineSpectrum = Transform(sine);
    const double tolerance = 1e-12 * c.n;
    for (int i = 0; i < c.n; ++i) {
      // A cosine on bin k sums to amplitude * n / 2 in entry 2k. For n = 16 and k = 3 that is 0.75
      // * 8 = 6 in entry 6; the sine gives the same value, with a positive sign, in entry 7.
      const double expectedCosine = i == 2 * c.k ? amplitude * c.n / 2 : 0.0;
      const double expectedSine = i == 2 * c.k + 1 ? amplitude * c.n / 2 : 0.0;
      EXPECT_NEAR(cosineSpectrum[i], expectedCosine, tolerance) << "size " << c.n << " entry " << i;
      EXPECT_NEAR(sineSpectrum[i], expectedSine, tolerance) << "size " << c.n << " entry " << i;
    }
  }
}

TEST(RealFFT, TablesAreBuiltOnceAfterEachSizeChange) {
  TFFT<double> fft;
  EXPECT_EQ(fft.GetCount(), 0);
  fft.SetCount(1024);
  EXPECT_EQ(fft.GetCount(), 1024);
  EXPECT_EQ(fft.GetWorkArea()[0], 0) << "no table before the first transform";

  std::vector<double> block(1024, 0.5);
  fft.Forward(block.data());
  // The first work entry records the table size, a quarter of the count: 1024 / 4 = 256. The tests
  // read it to tell whether tables exist and for which size they were built.
  EXPECT_EQ(fft.GetWorkArea()[0], 256);
  EXPECT_EQ(fft.GetWorkArea()[1], 256);
  const double* table = fft.GetTable();

  fft.SetCount(1024);
  EXPECT_EQ(fft.GetWorkArea()[0], 256) << "the same size keeps the tables";
  EXPECT_EQ(fft.GetTable(), table);

  fft.SetCount(256);
  EXPECT_EQ(fft.GetWorkArea()[0], 0) << "a new size asks for new tables";
  std::vector<double> small(256, 0.5);
  fft.Forward(small.data());
  EXPECT_EQ(fft.GetWorkArea()[0], 64);
  // The sum of 256 samples of 0.5, which shows that the rebuilt tables also give a right result.
  EXPECT_DOUBLE_EQ(small[0], 128.0);
}

// Tables built for a larger transform serve a smaller one unchanged, by every
// code and at every size that has code of its own.
TEST(RealFFT, LargerTablesServeSmallerTransforms) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
    std::vector<int> ip(2 + 64);
    std::vector<double> w(4096);
    std::vector<double> large(4096, 0.0);
    // The zero block has no result of interest; this call is here to build the tables for 4096
    // points, which the smaller sizes below then share.
    ForwardRealFFT(4096, large.data(), ip.data(), w.data(), code);
    ASSERT_EQ(ip[0], 1024);
    for (int n : {16, 32, 64, 128, 256, 512, 1024, 2048}) {
      std::vector<double> block(static_cast<size_t>(n));
      for (double& x : block)
        x = sample(random);
      // Reference from a separate TFFT with tables of exactly this size. It must be taken before
      // the next call, which overwrites the block.
      const std::vector<double> expected = Transform(block);
      ForwardRealFFT(n, block.data(), ip.data(), w.data(), code);
      EXPECT_EQ(ip[0], 1024) << "no rebuild";
      for (size_t i = 0; i < block.size(); ++i)
        ASSERT_NEAR(block[i], expected[i], 1e-12) << name << " code, size " << n << " entry " << i;
    }
  }
}

TEST(RealFFT, InvalidSizesAreRefused) {
  TFFT<double> fft;
  fft.SetCount(64);
  // Negative, too small, or not a power of two (3 << 20 is 3145728). A refused size leaves the
  // earlier count of 64 in place, whereas 0 is accepted and empties the object.
  for (int size : {-4, 1, 3, 100, 3 << 20})
    fft.SetCount(size);
  EXPECT_EQ(fft.GetCount(), 64);
  fft.SetCount(0);
  EXPECT_EQ(fft.GetCount(), 0);
}

TEST(RealFFT, CopyKeepsValidTables) {
  TFFT<double> fft;
  fft.SetCount(128);
  std::vector<double> block(128, 1.0);
  fft.Forward(block.data());
  TFFT<double> copy(fft);
  EXPECT_EQ(copy.GetCount(), 128);
  // Read before the copy has run a transform, so the 128 / 4 = 32 must have come over with the
  // copy.
  EXPECT_EQ(copy.GetWorkArea()[0], 32);
  std::vector<double> again(128, 1.0);
  copy.Forward(again.data());
  // Exact equality, since the same code with the same tables must round in the same way.
  EXPECT_EQ(again, block);
}

// The code of every instruction set against the direct sums at every size, as
// above.
TEST(RealFFT, EveryCodeMatchesTheDirectSumsAtEverySize) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  for (int n = 2; n <= 16384; n *= 2) {
    std::vector<double> block(static_cast<size_t>(n));
    for (double& x : block)
      x = sample(random);
    const std::vector<double> expected = DirectSums(block);
    const double bound =
        std::log2(static_cast<double>(n)) * std::numeric_limits<double>::epsilon() * Norm(expected);
    for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
      const std::vector<double> actual = TransformWith(block, code);
      std::vector<double> error(actual.size());
      for (size_t i = 0; i < actual.size(); ++i)
        error[i] = actual[i] - expected[i];
      EXPECT_LE(Norm(error), 2.0 * bound) << name << " code, size " << n;
      for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_LE(std::abs(error[i]), 4.0 * bound) << name << " code, size " << n << " entry " << i;
    }
  }
}

// Sizes above those of the analyser take more passes over the whole block
// before its segments fit in the cache; a sample of their entries against the
// direct sums, for every code.
TEST(RealFFT, EveryCodeMatchesTheDirectSumsOfLargeSizesAtSampledEntries) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  for (int n : {32768, 65536, 131072}) {
    std::vector<double> block(static_cast<size_t>(n));
    for (double& x : block)
      x = sample(random);
    // The ends and the middle of the layout, where entries are packed specially or pairs meet, are
    // always included. Random picks may repeat an entry, which costs time but does no harm.
    std::vector<int> entries = {0, 1, 2, 3, n / 2, n / 2 + 1, n - 2, n - 1};
    std::uniform_int_distribution<int> entry(0, n - 1);
    for (int i = 0; i < 48; ++i)
      entries.push_back(entry(random));
    // Full direct sums would take about n * n / 2 steps per basis, some 8.6e9 for n = 131072; the
    // 56 sampled entries need 56 * n, about 7.3 million.
    std::vector<long double> cosines(block.size()), sines(block.size());
    for (int j = 0; j < n; ++j) {
      cosines[j] = std::cos(2.0L * static_cast<long double>(std::numbers::pi) * j / n);
      sines[j] = std::sin(2.0L * static_cast<long double>(std::numbers::pi) * j / n);
    }
    // Each entry's sum in extended precision, against a bound of log2(n)
    // roundings of the largest possible entry.
    std::vector<double> expected;
    for (int i : entries) {
      // Inverts the packed layout: entry 1 is the cosine sum at n/2, and otherwise entry i belongs
      // to frequency i / 2, odd entries being sine sums. Entry 7, for instance, is the sine sum of
      // k = 3.
      const int k = i == 1 ? n / 2 : i / 2;
      const std::vector<long double>& basis = i > 1 && i % 2 == 1 ? sines : cosines;
      long double sum = 0.0L;
      for (int j = 0, phase = 0; j < n; ++j, phase = (phase + k) % n)
        sum += block[j] * basis[phase];
      expected.push_back(static_cast<double>(sum));
    }
    // Samples lie within -1 to 1, so no entry can exceed n in magnitude. For n = 65536 the
    // tolerance is 16 * 2.2e-16 * 65536, about 2.3e-10.
    const double tolerance = std::log2(n) * std::numeric_limits<double>::epsilon() * n;
    for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
      const std::vector<double> spectrum = TransformWith(block, code);
      for (size_t e = 0; e < entries.size(); ++e)
        EXPECT_NEAR(spectrum[entries[e]], expected[e], tolerance)
            << name << " code, size " << n << " entry " << entries[e];
    }
  }
}

// A windowed ring gives, by every code and at every size, the bits of the
// transform of the windowed block written out first, wherever the ring starts
// (the vectors of four samples that the first pass reads may wrap around).
TEST(RealFFT, WindowedRingGivesTheBitsOfTheWindowedBlock) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  for (int n = 2; n <= 32768; n *= 2) {
    std::vector<float> ring(static_cast<size_t>(n));
    for (float& x : ring)
      x = sample(random);
    // Magnitudes far from 1 and a denormal.
    ring[0] = 3.0e30f;
    ring[static_cast<size_t>(n) / 2] = 1.0e-40f;
    ring[static_cast<size_t>(n) - 1] = -7.5e-20f;
    std::vector<double> window(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
      window[j] = 0.5 - 0.5 * std::cos(j * 2.0 * std::numbers::pi / std::max(n - 1, 1));
    std::vector<int> starts = {0, 1, 3, 4, 5, n / 2 + 3, n - 4, n - 3, n - 1};
    starts.push_back(std::uniform_int_distribution<int>(0, n - 1)(random));
    for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
      // Shared by all starts of one size and code: the first transform builds the tables, and both
      // input forms then use the same ones, as equal bits require.
      std::vector<int> ip(static_cast<size_t>(std::sqrt(n)) + 2);
      std::vector<double> w(static_cast<size_t>(n));
      for (int start : starts) {
        // Wraps the start into the ring, which works because n is a power of two. For n = 2 the
        // start n - 4 = -2 becomes 0 and 5 becomes 1.
        start &= n - 1;
        std::vector<double> expected(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j)
          expected[j] = static_cast<double>(ring[(start + j) & (n - 1)]) * window[j];
        ForwardRealFFT(n, expected.data(), ip.data(), w.data(), code);
        // Filled with -1 so that an entry the transform failed to write would show up as a
        // difference.
        std::vector<double> actual(static_cast<size_t>(n), -1.0);
        ForwardRealFFT(n, CWindowedRing{ring.data(), start, window.data()}, actual.data(), ip.data(), w.data(),
                       code);
        // Compares bytes rather than values, so even 0.0 against -0.0 counts as a mismatch.
        ASSERT_EQ(std::memcmp(actual.data(), expected.data(), expected.size() * sizeof(double)), 0)
            << name << " code, size " << n << ", start " << start;
      }
    }
  }
}
