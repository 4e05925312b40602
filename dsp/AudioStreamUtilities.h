#pragma once
// Moving audio between stream vectors: copying, zeroing, gain ramps, linear
// cross-fades, the silence test, and silent streams that cost no buffer.
//
// Every sample is addressed through its own stream's stride, so interleaved
// and constant (stride 0) streams mix freely. Nothing here allocates. A null
// element of a stream vector is skipped.

#include "core/ContainerInterfaces.h"
#include "dsp/AudioStream.h"

namespace Orrin::Audio::DSP {

using IAudioStreams = Containers::IVector<IAudioStream>;
using IConstAudioStreams = Containers::IConstVector<IAudioStream>;

// A stream that reads 0.0 for every sample (one float read with stride 0) and
// offers no writable buffer.
class CEmptyStream : public virtual IAudioStream {
public:
  explicit CEmptyStream(int samplesCount) : m_samplesCount(samplesCount) {}

  float* GetBuffer() override { return nullptr; }
  const float* GetBuffer() const override { return &m_zero; }
  int GetSamplesCount() const override { return m_samplesCount; }
  int GetStride() const override { return 0; }

private:
  float m_zero = 0.0f;
  int m_samplesCount;
};

// `count` silent streams of `samplesCount` samples: every index, whatever its
// value, gives the one shared CEmptyStream.
class CEmptyStreams : public virtual IAudioStreams {
public:
  CEmptyStreams(int count, int samplesCount) : m_count(count), m_stream(samplesCount) {}

  int GetCount() const override { return m_count; }
  const IAudioStream* GetAt(int) const override { return &m_stream; }
  IAudioStream* GetAt(int) override { return &m_stream; }

private:
  int m_count;
  CEmptyStream m_stream;
};

// The silence threshold of the stream utilities: samples up to 0.01 in magnitude.
inline constexpr double kAudioSilenceThreshold = 0.01;

// Copies samplesCount samples. Nothing happens when the destination has no
// writable buffer or is the source itself (same buffer, same stride); a source
// without a buffer zeroes the destination.
void CopyAudioStream(const IAudioStream& source, IAudioStream& destination, int samplesCount);
// CopyAudioStream of stream i to stream i, for the first min(source count,
// destination count) streams.
void CopyAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int samplesCount);

// Zeroes the stream's own samples count of samples.
void ClearAudioStream(IAudioStream& stream);
void ClearAudioStreams(IAudioStreams& streams);

// destination = source * gain on the first min(sources, destinations) streams,
// every stream with the same ramp: gain starts at `gain` and moves by `step`
// after each sample, clamped to [0, 1]. `gain` receives the final gain
// (unchanged without streams). Returns false when the final gain is exactly 0
// or 1, true while the ramp is still running.
bool RampAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int samplesCount,
                      float& gain, float step);

// Linear cross-fade on the first min(dry, wet, outputs) streams: output = wet
// share `gain` plus dry share 1 - gain, the sample taken with the gain before
// it is stepped (the first sample uses the starting gain exactly). Gain 1 gives
// the wet signal exactly, 0 the dry one. The gain moves by `step` after each
// sample, clamped to at most 1 and then to at least 0; `gain` receives the
// final gain (unchanged without streams). Returns false when the final gain is
// exactly 0 or 1, true while the fade is still running. Finite input gives
// finite output.
bool CrossFadeAudioStreams(const IConstAudioStreams& dry, const IConstAudioStreams& wet,
                           IAudioStreams& outputs, int samplesCount, float& gain, float step);

// True when no sample of the stream's own samples count lies farther than
// `threshold` from 0 (compared in double precision). A NaN is never silent; a
// stream without a buffer is.
bool IsAudioStreamSilent(const IAudioStream& stream, double threshold = kAudioSilenceThreshold);
// The same for `count` samples at samples + k * stride (none when null).
bool IsAudioBufferSilent(const float* samples, int count, int stride, double threshold = kAudioSilenceThreshold);
// True when every stream is silent (true for no stream); stops at the first
// stream that is not.
bool AreAudioStreamsSilent(const IConstAudioStreams& streams, double threshold = kAudioSilenceThreshold);

} // namespace Orrin::Audio::DSP
