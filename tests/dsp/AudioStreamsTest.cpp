/*
 * Checks the audio stream views and the functions that copy, clear, ramp, cross-fade and scan them
 * for silence. A stream is a buffer with a length and a stride, so sample k lies at k times the
 * stride, and stride 0 repeats one float. Functions on groups of streams pair them by index and
 * stop at the smallest group. In the fades the gain is passed by reference and carries the state
 * from one block to the next, while the returned bool tells whether the fade is still running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DspTestSupport.h"
#include "dsp/AudioStream.h"
#include "dsp/AudioStreamUtilities.h"

using namespace Orrin::Audio::DSP;
using OrrinTest::CTestChannels;

namespace {

// Sample k of a stream, read through its stride.
float SampleOf(const IAudioStream& stream, int k) { return stream.GetBuffer()[k * stream.GetStride()]; }

} // namespace

// --- Stream views ---

struct CStrideCase {
  // The length counts floats of the buffer, not samples. The sample count is length divided by
  // stride, rounded down, so 7 floats at stride 2 give 3 samples; with stride 0 it is the length
  // itself.
  int length;
  int stride;
  int expectedSamples;
};

class AudioStreamStride : public testing::TestWithParam<CStrideCase> {};

TEST_P(AudioStreamStride, ReportsLengthOverStrideAndReadsThroughTheStride) {
  const CStrideCase c = GetParam();
  // One float more than the length, because the view below starts at offset 1. Each float holds
  // its own index, so a value read back tells where it came from.
  std::vector<float> buffer(static_cast<size_t>(c.length) + 1);
  for (size_t i = 0; i < buffer.size(); ++i)
    buffer[i] = static_cast<float>(i);
  CAudioStream stream(buffer.data(), c.length, c.stride, 1);

  ASSERT_EQ(stream.GetSamplesCount(), c.expectedSamples);
  EXPECT_EQ(stream.GetStride(), c.stride);
  for (int k = 0; k < c.expectedSamples; ++k)
    EXPECT_EQ(SampleOf(stream, k), static_cast<float>(1 + k * c.stride)) << "sample " << k;

  // A view pointed elsewhere and back counts again.
  CAudioStream view(buffer.data(), 3, 1);
  // The view first counted 3 samples, so this shows that Set works out the count again from the
  // new length and stride.
  view.Set(buffer.data(), c.length, c.stride, 1);
  EXPECT_EQ(view.GetSamplesCount(), c.expectedSamples);
}

INSTANTIATE_TEST_SUITE_P(Streams, AudioStreamStride,
                         testing::Values(CStrideCase{512, 1, 512}, CStrideCase{512, 2, 256},
                                         CStrideCase{7, 2, 3},
                                         // Stride 0: every sample is the same float.
                                         CStrideCase{128, 0, 128}));

// The null check has to come before the offset is added: null plus 4 would look like a usable
// buffer. Both the writable and the const access are checked.
TEST(AudioStream, WithoutBufferGivesNullBuffersWhateverTheOffset) {
  CAudioStream stream;
  stream.Set(nullptr, 16, 1, 4);
  EXPECT_EQ(stream.GetBuffer(), nullptr);
  EXPECT_EQ(static_cast<const CAudioStream&>(stream).GetBuffer(), nullptr);
}

TEST(AudioStream, OwnedBufferIsReleasedWithTheView) {
  // Run under the address sanitizer, a leak or a double release shows here.
  auto* view = new CAudioStream(new float[8](), 8);
  // The view now has to release the array with delete[], to match the new[] above.
  view->SetOwnsBuffer(true);
  delete view;
}

// A null array forces the count to 0, so that loops over the group never reach GetAt.
TEST(AudioStreams, NullArrayGivesNoStreamWhateverTheCount) {
  EXPECT_EQ(CAudioStreams(nullptr, 4).GetCount(), 0);
  CAudioStream views[3];
  CAudioStreams streams(views, 3);
  EXPECT_EQ(streams.GetCount(), 3);
  // The group refers to the caller's views and does not copy them, so the array must outlive it.
  EXPECT_EQ(streams.GetAt(2), &views[2]);
}

// Lets a single stream pass where a group is expected. The index is ignored: 5 gives the same
// stream as 0, even though the count is 1.
TEST(AudioStreamToStreams, OneStreamAtEveryIndexAndNoneForNull) {
  EXPECT_EQ(CAudioStreamToStreams(nullptr).GetCount(), 0);
  CAudioStream stream;
  CAudioStreamToStreams one(&stream);
  EXPECT_EQ(one.GetCount(), 1);
  EXPECT_EQ(one.GetAt(0), &stream);
  EXPECT_EQ(one.GetAt(5), &stream);
}

TEST(DynamicAudioStream, GrowsWithSilentSamplesKeepsCapacityAndCopiesItsSamples) {
  CDynamicAudioStream stream;
  EXPECT_EQ(stream.GetSamplesCount(), 0);
  stream.SetSamplesCount(4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(stream.GetBuffer()[k], 0.0f);
    // Leaves 1, 2, 3, 4 in the stream, values that the shrinking and growing below can be checked
    // against.
    stream.GetBuffer()[k] = static_cast<float>(k + 1);
  }
  const float* storage = stream.GetBuffer();
  // Shrinking keeps the memory, so the old 3 and 4 may still lie behind the new end. Growing back
  // has to zero them, or stale audio would be heard again.
  stream.SetSamplesCount(2);
  stream.SetSamplesCount(4);
  EXPECT_EQ(stream.GetBuffer(), storage) << "shrinking and growing back keeps the storage";
  EXPECT_EQ(stream.GetBuffer()[1], 2.0f) << "samples up to the smaller count are kept";
  EXPECT_EQ(stream.GetBuffer()[3], 0.0f) << "samples added back read silence";

  // A value other than zero, so that a copied sample can be told from a freshly silenced one.
  stream.GetBuffer()[3] = 9.0f;
  CDynamicAudioStream copy(stream);
  ASSERT_EQ(copy.GetSamplesCount(), 4);
  EXPECT_NE(copy.GetBuffer(), stream.GetBuffer());
  EXPECT_EQ(copy.GetBuffer()[3], 9.0f);
  CDynamicAudioStream assigned;
  // Assigning to a stream without samples has to grow it first.
  assigned = copy;
  EXPECT_EQ(assigned.GetSamplesCount(), 4);
  EXPECT_EQ(assigned.GetBuffer()[0], 1.0f);
}

// --- Silent streams ---

TEST(EmptyStreams, EveryIndexGivesTheSharedSilentStream) {
  // Two streams of 512 samples, both standing for one shared object; even index 5, beyond the
  // count, gives it.
  CEmptyStreams silence(2, 512);
  EXPECT_EQ(silence.GetCount(), 2);
  IAudioStream* stream = silence.GetAt(0);
  EXPECT_EQ(silence.GetAt(5), stream);
  EXPECT_EQ(stream->GetSamplesCount(), 512);
  EXPECT_EQ(stream->GetStride(), 0);
  EXPECT_EQ(stream->GetBuffer(), nullptr) << "a silent stream cannot be written";
  // Const access does give a buffer. With stride 0, sample 511 is read from its first float, so
  // one zero serves the whole length.
  EXPECT_EQ(SampleOf(*static_cast<const IAudioStream*>(stream), 511), 0.0f);
}

// --- Copying and clearing ---

TEST(CopyAudioStream, CopiesThroughBothStrides) {
  std::vector<float> interleaved = {1, 10, 2, 20, 3, 30};
  // Starts at the second float with stride 2, so its three samples are the floats at 1, 3 and 5.
  CAudioStream right(interleaved.data() + 1, 6, 2);
  std::vector<float> mono(3);
  CAudioStream destination(mono.data(), 3);
  CopyAudioStream(right, destination, 3);
  EXPECT_EQ(mono, (std::vector<float>{10, 20, 30}));

  float constant = 0.5f;
  // Stride 0 makes a constant signal: the one float is read three times.
  CAudioStream dc(&constant, 3, 0);
  CopyAudioStream(dc, destination, 3);
  EXPECT_EQ(mono, (std::vector<float>{0.5f, 0.5f, 0.5f}));
}

TEST(CopyAudioStream, OntoItselfWritesNothing) {
  // The samples live in read-only memory: any write would fault.
  static const float kSamples[4] = {1, 2, 3, 4};
  // The cast is needed because a view takes a writable pointer, even when nothing may be written
  // through it.
  CAudioStream stream(const_cast<float*>(kSamples), 4);
  CopyAudioStream(stream, stream, 4);
  EXPECT_EQ(kSamples[3], 4.0f);
}

TEST(CopyAudioStream, FromAStreamWithoutBufferZeroesTheDestination) {
  // Filled with 7, so the zeros must really have been written: a missing source buffer counts as
  // silence, not as a reason to skip the copy.
  CTestChannels out(1, 4, 7.0f);
  CopyAudioStream(CAudioStream(), *out.Streams().GetAt(0), 4);
  EXPECT_EQ(out[0], std::vector<float>(4, 0.0f));
}

TEST(CopyAudioStream, IntoASilentStreamDoesNothing) {
  CTestChannels in(1, 4, 1.0f);
  CEmptyStream silent(4);
  // The silent stream's writable buffer is null, so the copy has to notice that before it stores
  // anything. The zero it shares must still be zero afterwards.
  CopyAudioStream(*in.Streams().GetAt(0), silent, 4);
  EXPECT_EQ(SampleOf(static_cast<const IAudioStream&>(silent), 0), 0.0f);
}

struct CCopyCountCase {
  int sources;
  int destinations;
  int copied;
};

class CopyAudioStreamsCount : public testing::TestWithParam<CCopyCountCase> {};

// Sources hold 1 and destinations -1, so a destination without a source is recognised by its old
// value. Sample 7 is the last of the block, which shows that the copy ran to the end. A count of 0
// on either side copies nothing.
TEST_P(CopyAudioStreamsCount, CopiesTheSmallerNumberOfStreams) {
  const CCopyCountCase c = GetParam();
  CTestChannels in(c.sources, 8, 1.0f);
  CTestChannels out(c.destinations, 8, -1.0f);
  CopyAudioStreams(in.Streams(), out.Streams(), 8);
  for (int i = 0; i < c.destinations; ++i)
    EXPECT_EQ(out[i][7], i < c.copied ? 1.0f : -1.0f) << "destination " << i;
}

INSTANTIATE_TEST_SUITE_P(Streams, CopyAudioStreamsCount,
                         testing::Values(CCopyCountCase{3, 2, 2}, CCopyCountCase{2, 3, 2},
                                         CCopyCountCase{0, 2, 0}, CCopyCountCase{2, 0, 0}));

TEST(ClearAudioStreams, ZeroesEachStreamsOwnSamplesAtItsStride) {
  std::vector<float> interleaved(8, 1.0f);
  CAudioStream views[2];
  // Four samples, at 0, 2, 4 and 6. The second view covers 1 and 3, so the ones at 5 and 7 must
  // survive: the clearing goes by each stream's own sample count.
  views[0].Set(interleaved.data(), 8, 2);
  views[1].Set(interleaved.data() + 1, 4, 2); // only two samples: 1 and 3
  CAudioStreams streams(views, 2);
  ClearAudioStreams(streams);
  EXPECT_EQ(interleaved, (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 1}));
}

// --- Gain ramps and cross-fades ---

TEST(RampAudioStreams, EveryStreamGetsTheSameRampAndTheGainEndsClamped) {
  CTestChannels in(2, 4, 2.0f);
  CTestChannels out(2, 4);
  float gain = 0.5f;
  // The gains are 0.5, 0.75, 1 and then 1 again, held at the limit; times 2 that gives 1, 1.5, 2,
  // 2. Both streams must start from 0.5, so the gain may be stored back only after the last
  // stream. False means that the limit has been reached.
  EXPECT_FALSE(RampAudioStreams(in.Streams(), out.Streams(), 4, gain, 0.25f));
  EXPECT_EQ(gain, 1.0f);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(out[i], (std::vector<float>{1.0f, 1.5f, 2.0f, 2.0f})) << "stream " << i;

  gain = 0.5f;
  // One sample downwards leaves 0.25, still above 0, so the ramp is reported as running.
  EXPECT_TRUE(RampAudioStreams(in.Streams(), out.Streams(), 1, gain, -0.25f));
  EXPECT_EQ(gain, 0.25f);
}

// With no pair of streams to process, the gain is not stepped and the ramp still counts as
// running, so a fade does not pass by unheard.
TEST(RampAudioStreams, WithoutStreamsKeepsTheGain) {
  CTestChannels in(0, 4);
  CTestChannels out(2, 4);
  float gain = 0.5f;
  EXPECT_TRUE(RampAudioStreams(in.Streams(), out.Streams(), 4, gain, 0.25f));
  EXPECT_EQ(gain, 0.5f);
}

// A fade of the full range over `samples` samples, from gain 1 down or from 0 up.
struct CFadeCase {
  double sampleRate;
  int samples;  // block length
  bool down;    // from 1 towards 0
  bool running; // still fading after the block
};

class CrossFadeLength : public testing::TestWithParam<CFadeCase> {};

TEST_P(CrossFadeLength, TenMillisecondsCoverTheRangeInTheExpectedSamples) {
  const CFadeCase c = GetParam();
  // Ten milliseconds are rate times 0.01 samples, so 44100 gives a step of 1/441.
  const float step = static_cast<float>(1.0 / (c.sampleRate * 0.01));
  // Dry is 0 and wet is 1, so the output equals the gain used for each sample.
  CTestChannels dry(1, c.samples, 0.0f);
  CTestChannels wet(1, c.samples, 1.0f);
  CTestChannels out(1, c.samples);
  float gain = c.down ? 1.0f : 0.0f;
  EXPECT_EQ(CrossFadeAudioStreams(dry.Streams(), wet.Streams(), out.Streams(), c.samples, gain,
                                  c.down ? -step : step),
            c.running);
  // The exact end value is promised only once the fade has ended; before that the gain lies
  // somewhere between the limits.
  if (!c.running) {
    EXPECT_EQ(gain, c.down ? 0.0f : 1.0f);
  }
  EXPECT_EQ(out[0][0], c.down ? 1.0f : 0.0f) << "the first sample uses the starting gain";
}

// The lengths sit on both sides of the point where the fade ends. At 96000 that takes 961 samples
// and not 960, because the step is rounded to float and 960 of them fall just short of the limit.
// Stepping the gain in another way can shift these counts.
INSTANTIATE_TEST_SUITE_P(
    Streams, CrossFadeLength,
    testing::Values(CFadeCase{44100, 441, true, false}, CFadeCase{44100, 440, true, true},
                    CFadeCase{44100, 441, false, false}, CFadeCase{48000, 480, true, false},
                    CFadeCase{48000, 479, true, true}, CFadeCase{96000, 961, true, false},
                    CFadeCase{96000, 960, true, true}, CFadeCase{96000, 961, false, false},
                    CFadeCase{96000, 960, false, true}));

TEST(CrossFadeAudioStreams, MixesWetByTheGainBeforeItIsStepped) {
  CTestChannels dry(1, 3, 2.0f);
  CTestChannels wet(1, 3, 6.0f);
  CTestChannels out(1, 3);
  float gain = 0.25f;
  // Two steps from 0.25 reach 0.75, so the fade goes on.
  EXPECT_TRUE(CrossFadeAudioStreams(dry.Streams(), wet.Streams(), out.Streams(), 2, gain, 0.25f));
  EXPECT_EQ(gain, 0.75f);
  gain = 0.25f;
  EXPECT_FALSE(CrossFadeAudioStreams(dry.Streams(), wet.Streams(), out.Streams(), 3, gain, 0.25f));
  // Dry 2 and wet 6 differ by 4, so gains of 0.25, 0.5 and 0.75 give 3, 4 and 5. The third step
  // then brings the gain to 1.
  EXPECT_EQ(out[0], (std::vector<float>{3.0f, 4.0f, 5.0f}));
  EXPECT_EQ(gain, 1.0f) << "the gain after the last sample ends the fade";
}

// The wet signal is huge, so any trace of it would swamp the 0.3. A gain of 0 with no step has
// nothing left to fade and reports the end at once.
TEST(CrossFadeAudioStreams, GainZeroWithoutStepWritesTheDrySignalAndEnds) {
  CTestChannels dry(2, 4, 0.3f);
  CTestChannels wet(2, 4, 1e30f);
  CTestChannels out(2, 4);
  float gain = 0.0f;
  EXPECT_FALSE(CrossFadeAudioStreams(dry.Streams(), wet.Streams(), out.Streams(), 4, gain, 0.0f));
  EXPECT_EQ(out[1], std::vector<float>(4, 0.3f));
}

TEST(CrossFadeAudioStreams, CoversTheSmallestNumberOfStreams) {
  CTestChannels dry(3, 2, 1.0f);
  CTestChannels wet(2, 2, 1.0f);
  CTestChannels out(3, 2, -1.0f);
  float gain = 0.5f;
  CrossFadeAudioStreams(dry.Streams(), wet.Streams(), out.Streams(), 2, gain, 0.0f);
  // Dry and wet are both 1, so the mix is 1 at any gain and differs from the -1 the outputs start
  // with.
  EXPECT_EQ(out[1][0], 1.0f);
  EXPECT_EQ(out[2][0], -1.0f) << "a stream without a wet partner is left untouched";
}

TEST(CrossFadeAudioStreams, FadesAgainstSilentStreamsAndInterleavedOutputs) {
  CEmptyStreams silence(1, 4);
  CTestChannels wet(1, 4, 1.0f);
  std::vector<float> interleaved(8, -1.0f);
  // The output samples are the floats at 1, 3, 5 and 7; the -1 between them belongs to the other
  // channel and must stay.
  CAudioStream view(interleaved.data() + 1, 8, 2);
  CAudioStreams out(&view, 1);
  float gain = 1.0f;
  CrossFadeAudioStreams(silence, wet.Streams(), out, 4, gain, -0.25f);
  EXPECT_EQ(interleaved, (std::vector<float>{-1, 1.0f, -1, 0.75f, -1, 0.5f, -1, 0.25f}));
}

// The difference between wet and dry is twice the largest float and overflows to infinity, so a
// mix built on wet minus dry would fail here. Weighting the two signals separately stays finite.
TEST(CrossFadeAudioStreams, FiniteExtremesNeverGiveInfinityOrNaN) {
  const float big = std::numeric_limits<float>::max();
  CTestChannels dry(1, 64, -big);
  CTestChannels wet(1, 64, big);
  CTestChannels out(1, 64);
  float gain = 0.0f;
  // After 63 steps of 1/63 the last of the 64 samples is mixed at gain 1, which is why it must
  // equal the wet value exactly.
  CrossFadeAudioStreams(dry.Streams(), wet.Streams(), out.Streams(), 64, gain, 1.0f / 63.0f);
  for (float sample : out[0])
    ASSERT_TRUE(std::isfinite(sample)) << sample;
  EXPECT_EQ(out[0].front(), -big);
  EXPECT_EQ(out[0].back(), big);
}

// --- Silence ---

struct CSilenceCase {
  float loudest;
  double threshold;
  bool silent;
};

class AudioStreamSilence : public testing::TestWithParam<CSilenceCase> {};

// The loud sample sits in the second channel, so the scan of the group has to go on past a silent
// first one. All three functions must give the same answer.
TEST_P(AudioStreamSilence, SilentWhenNoSampleLiesBeyondTheThreshold) {
  const CSilenceCase c = GetParam();
  CTestChannels channels(2, 16, 0.0f);
  channels[1][9] = c.loudest;
  EXPECT_EQ(IsAudioStreamSilent(*channels.Streams().GetAt(1), c.threshold), c.silent);
  EXPECT_EQ(AreAudioStreamsSilent(channels.Streams(), c.threshold), c.silent);
  EXPECT_EQ(IsAudioBufferSilent(channels[1].data(), 16, 1, c.threshold), c.silent);
}

// A buffer is read through its stride and count only; a null one is silent.
TEST(AudioBufferSilence, ReadsOnlyTheSamplesOfItsStrideAndCount) {
  std::vector<float> samples(16, 0.0f);
  samples[9] = 1.0f;
  EXPECT_FALSE(IsAudioBufferSilent(samples.data(), 16, 1));
  // At stride 2 the even floats are read, which misses the one at 9; starting one float later
  // reaches it as sample 4.
  EXPECT_TRUE(IsAudioBufferSilent(samples.data(), 8, 2));
  EXPECT_FALSE(IsAudioBufferSilent(samples.data() + 1, 8, 2));
  // Nine samples end at index 8, just before the loud one.
  EXPECT_TRUE(IsAudioBufferSilent(samples.data(), 9, 1));
  // With stride 0 the count may exceed the buffer, since the same float is read 100 times.
  EXPECT_TRUE(IsAudioBufferSilent(samples.data(), 100, 0));
  EXPECT_FALSE(IsAudioBufferSilent(samples.data() + 9, 100, 0));
  EXPECT_TRUE(IsAudioBufferSilent(nullptr, 16, 1));
}

// The samples are compared by magnitude, so both signs behave alike, and the default threshold
// lies between 0.01f and 0.0101f. NaN must count as sound: it fails every ordered comparison, so
// asking whether a sample is greater than the threshold would let it pass as silence.
INSTANTIATE_TEST_SUITE_P(
    Streams, AudioStreamSilence,
    testing::Values(CSilenceCase{0.01f, kAudioSilenceThreshold, true},
                    CSilenceCase{-0.01f, kAudioSilenceThreshold, true},
                    CSilenceCase{0.0101f, kAudioSilenceThreshold, false},
                    CSilenceCase{0.99e-10f, 1e-10, true}, CSilenceCase{-0.99e-10f, 1e-10, true},
                    CSilenceCase{2e-10f, 1e-10, false},
                    CSilenceCase{std::numeric_limits<float>::quiet_NaN(), 1e-10, false},
                    CSilenceCase{std::numeric_limits<float>::infinity(), kAudioSilenceThreshold, false}));

// A group without streams has nothing loud in it and so counts as silent.
TEST(AudioStreamSilence, NoStreamIsSilentAndTheFirstLoudStreamEndsTheScan) {
  CTestChannels none(0, 4);
  EXPECT_TRUE(AreAudioStreamsSilent(none.Streams()));
  CTestChannels channels(2, 4, 0.0f);
  channels[0][0] = 1.0f;
  EXPECT_FALSE(AreAudioStreamsSilent(channels.Streams()));
  EXPECT_TRUE(AreAudioStreamsSilent(CEmptyStreams(2, 1024), 1e-10));
}
