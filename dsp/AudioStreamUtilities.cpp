#include "dsp/AudioStreamUtilities.h"

#include <algorithm>
#include <cmath>

namespace Orrin::Audio::DSP {

namespace {

// The next gain of a ramp: one step on, clamped to at most 1, then to at least 0.
inline float StepGain(float gain, float step) {
  gain += step;
  if (gain > 1.0f)
    gain = 1.0f;
  if (gain < 0.0f)
    gain = 0.0f;
  return gain;
}

// One ramp over samplesCount samples: mixSample(j, g) is given the gain of
// sample j, before it is stepped. Returns the gain after the last step.
template <class MixSample>
float RampSamples(int samplesCount, float gain, float step, MixSample&& mixSample) {
  for (int j = 0; j < samplesCount; ++j) {
    mixSample(j, gain);
    gain = StepGain(gain, step);
  }
  return gain;
}

// Ends a ramp over `count` streams: each stream starts from `gain`, so all end
// on the gain that `gain` receives (unchanged without streams), written or not.
// True while the ramp is still running.
bool EndRamp(int count, int samplesCount, float& gain, float step) {
  if (count > 0)
    gain = RampSamples(samplesCount, gain, step, [](int, float) {});
  return gain != 0.0f && gain != 1.0f;
}

} // namespace

void CopyAudioStream(const IAudioStream& source, IAudioStream& destination, int samplesCount) {
  static constexpr float kZero = 0.0f;
  float* d = destination.GetBuffer();
  if (!d)
    return;
  const int destinationStride = destination.GetStride();
  const float* s = source.GetBuffer();
  int sourceStride = source.GetStride();
  if (s == d && sourceStride == destinationStride)
    return;
  if (!s) {
    s = &kZero;
    sourceStride = 0;
  }
  for (int j = 0; j < samplesCount; ++j)
    d[j * destinationStride] = s[j * sourceStride];
}

void CopyAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int samplesCount) {
  const int count = std::min(sources.GetCount(), destinations.GetCount());
  for (int i = 0; i < count; ++i) {
    const IAudioStream* source = sources.GetAt(i);
    IAudioStream* destination = destinations.GetAt(i);
    if (source && destination)
      CopyAudioStream(*source, *destination, samplesCount);
  }
}

void ClearAudioStream(IAudioStream& stream) {
  float* d = stream.GetBuffer();
  if (!d)
    return;
  const int stride = stream.GetStride();
  const int count = stream.GetSamplesCount();
  for (int j = 0; j < count; ++j)
    d[j * stride] = 0.0f;
}

void ClearAudioStreams(IAudioStreams& streams) {
  const int count = streams.GetCount();
  for (int i = 0; i < count; ++i)
    if (IAudioStream* stream = streams.GetAt(i))
      ClearAudioStream(*stream);
}

bool RampAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int samplesCount,
                      float& gain, float step) {
  const int count = std::min(sources.GetCount(), destinations.GetCount());
  for (int i = 0; i < count; ++i) {
    const IAudioStream* source = sources.GetAt(i);
    IAudioStream* destination = destinations.GetAt(i);
    if (!source || !destination || !source->GetBuffer() || !destination->GetBuffer())
      continue;
    const float* s = source->GetBuffer();
    float* d = destination->GetBuffer();
    const int sourceStride = source->GetStride();
    const int destinationStride = destination->GetStride();
    RampSamples(samplesCount, gain, step,
                [&](int j, float g) { d[j * destinationStride] = s[j * sourceStride] * g; });
  }
  return EndRamp(count, samplesCount, gain, step);
}

bool CrossFadeAudioStreams(const IConstAudioStreams& dry, const IConstAudioStreams& wet,
                           IAudioStreams& outputs, int samplesCount, float& gain, float step) {
  const int count = std::min({dry.GetCount(), wet.GetCount(), outputs.GetCount()});
  for (int i = 0; i < count; ++i) {
    const IAudioStream* dryStream = dry.GetAt(i);
    const IAudioStream* wetStream = wet.GetAt(i);
    IAudioStream* output = outputs.GetAt(i);
    if (!dryStream || !wetStream || !output || !dryStream->GetBuffer() || !wetStream->GetBuffer() ||
        !output->GetBuffer())
      continue;
    const float* d = dryStream->GetBuffer();
    const float* w = wetStream->GetBuffer();
    float* o = output->GetBuffer();
    const int dryStride = dryStream->GetStride();
    const int wetStride = wetStream->GetStride();
    const int outputStride = output->GetStride();
    RampSamples(samplesCount, gain, step, [&](int j, float g) {
      // The two shares are summed in double precision: both products are
      // exact, so gains 0 and 1 give the dry and wet samples exactly, and no
      // pair of finite samples can overflow to infinity.
      const double share = g;
      o[j * outputStride] =
          static_cast<float>(double(w[j * wetStride]) * share + double(d[j * dryStride]) * (1.0 - share));
    });
  }
  return EndRamp(count, samplesCount, gain, step);
}

bool IsAudioBufferSilent(const float* samples, int count, int stride, double threshold) {
  if (!samples)
    return true;
  for (int j = 0; j < count; ++j)
    if (!(std::fabs(double(samples[j * stride])) <= threshold))
      return false;
  return true;
}

bool IsAudioStreamSilent(const IAudioStream& stream, double threshold) {
  return IsAudioBufferSilent(stream.GetBuffer(), stream.GetSamplesCount(), stream.GetStride(), threshold);
}

bool AreAudioStreamsSilent(const IConstAudioStreams& streams, double threshold) {
  const int count = streams.GetCount();
  for (int i = 0; i < count; ++i) {
    const IAudioStream* stream = streams.GetAt(i);
    if (stream && !IsAudioStreamSilent(*stream, threshold))
      return false;
  }
  return true;
}

} // namespace Orrin::Audio::DSP
