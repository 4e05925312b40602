#pragma once
// The forward FFT of a block of real samples, in place, in double precision: a
// complex radix-4 transform of the n/2 complex values formed by pairs of
// samples, followed by the split of that spectrum into the spectrum of the
// real block.
//
// Result layout for a block a of n samples (no scaling):
//   a[0]                  R(0)   = sum of a[j]
//   a[1]                  R(n/2) = sum of (-1)^j a[j]
//   a[2k],   0 < k < n/2  R(k)   = sum of a[j] cos(2 pi j k / n)
//   a[2k+1], 0 < k < n/2  I(k)   = sum of a[j] sin(2 pi j k / n)
//
// Work tables, built by the transform when they are too small for n and reused
// by every later transform that they cover (nw = nc = n/4 of the largest n):
//   ip[0]                 twiddle count nw built into w (0: none yet)
//   ip[1]                 cos/sin count nc built into w after the twiddles
//   ip[2 ..]              bit-reversal table of the complex transform (nw > 8)
//   w[0 .. nw-1]          twiddles of the complex transform's steps over up to
//                         nw values
//   w[nw .. nw+nc-1]      cos/sin table of the real split
//   w[2nw .. 3nw-1]       twiddles of its step over 2 nw values

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"

namespace Orrin::Audio::DSP::Algorithm {

// Replaces the n samples at a (n a power of two, at least 2; nothing happens
// for a smaller n) by their spectrum in the layout above. ip must hold
// 2 + sqrt(n) ints and w n doubles; ip[0] = 0 asks for fresh tables. Allocates
// nothing.
void ForwardRealFFT(int n, double* a, int* ip, double* w);

// The instruction sets that the transform has code for: the portable code,
// AVX2 with FMA on x86-64, and AVX-512 (F, DQ, BW and VL) with AVX2 and FMA,
// where the transform runs its AVX2 code and the analyser's loops (see
// FFTAnalyserLoops.h) their own. ForwardRealFFT runs the best that the
// processor supports; the overload with a code runs that one (the portable
// code when the processor lacks it), so that each can be tested.
enum class EFFTCode { kPortable, kAVX2, kAVX512 };

bool IsFFTCodeSupported(EFFTCode code);
// The code that ForwardRealFFT runs on this processor.
EFFTCode GetBestFFTCode();
void ForwardRealFFT(int n, double* a, int* ip, double* w, EFFTCode code);

// The n samples of a ring buffer of n floats, oldest first from `start` and
// wrapping around, multiplied by a window of n doubles (in double precision):
// sample j of the block is ring[(start + j) mod n] * window[j].
struct CWindowedRing {
  const float* ring;
  int start;
  const double* window;
};

// The spectrum of that block into a (n doubles), exactly the one ForwardRealFFT
// gives for the block written out first: the window is applied as the
// transform's first pass reads the samples, which spares a pass over the block.
void ForwardRealFFT(int n, const CWindowedRing& source, double* a, int* ip, double* w, EFFTCode code);

// Builds the tables for transforms of n samples into ip and w (sized as for
// ForwardRealFFT) when they are too small, so that later transforms of n
// samples or fewer only read them.
void PrepareRealFFTTables(int n, int* ip, double* w);
// The windowed transform with tables that PrepareRealFFTTables built for n or
// more samples: it only reads them, so that several threads may share them.
void ForwardRealFFTPrepared(int n, const CWindowedRing& source, double* a, const int* ip, const double* w,
                            EFFTCode code);

template <class T>
class TFFT;

// The work tables of ForwardRealFFT for one transform size.
template <>
class TFFT<double> : public virtual Containers::ICount, public virtual Containers::IConstCount {
public:
  TFFT() = default;
  TFFT(const TFFT& other) = default;
  TFFT& operator=(const TFFT& other) = default;

  // The transform size.
  int GetCount() const override { return m_size; }
  // Sizes the tables for transforms of `size` samples (0, or a power of two
  // from 2 to 2^30; any other size is refused and nothing changes). The next
  // transform rebuilds the tables; setting the current size again keeps them.
  void SetCount(int size) override;

  // Transforms GetCount() samples at block in place.
  void Forward(double* block) { ForwardRealFFT(m_size, block, m_ip.GetData(), m_w.GetData()); }
  // The same with the given code.
  void Forward(double* block, EFFTCode code) {
    ForwardRealFFT(m_size, block, m_ip.GetData(), m_w.GetData(), code);
  }

  // The spectrum of a windowed ring buffer of GetCount() samples into block.
  void Forward(const CWindowedRing& source, double* block, EFFTCode code) {
    ForwardRealFFT(m_size, source, block, m_ip.GetData(), m_w.GetData(), code);
  }

  const int* GetWorkArea() const { return m_ip.GetData(); }
  const double* GetTable() const { return m_w.GetData(); }

private:
  int m_size = 0;
  Core::TDynamicVector<double> m_w;
  Core::TDynamicVector<int> m_ip;
};

} // namespace Orrin::Audio::DSP::Algorithm
