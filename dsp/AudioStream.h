#pragma once
// Audio streams: one channel of 32-bit float samples seen through a buffer and
// a stride. Sample k of a stream is the float at buffer + k * stride, so a
// stride of 0 turns one float into a constant channel of any length.

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"

namespace Orrin::Audio::DSP {

class IAudioStream {
public:
  // Address of sample 0 for writing; null when the stream cannot be written.
  virtual float* GetBuffer() = 0;
  // Address of sample 0 for reading.
  virtual const float* GetBuffer() const = 0;
  virtual int GetSamplesCount() const = 0;
  // Distance in floats between consecutive samples; 0: every sample is the same float.
  virtual int GetStride() const = 0;

protected:
  // Streams are never deleted through this interface.
  ~IAudioStream() = default;
};

// A view of a float buffer: `length` floats from buffer + offset, read with a
// stride. The buffer belongs to whoever filled the view, unless the view is
// told to own it (then it is released with delete[] by the destructor).
class CAudioStream : public IAudioStream {
public:
  CAudioStream() = default;
  CAudioStream(float* buffer, int length, int stride = 1, int offset = 0)
      : m_buffer(buffer), m_offset(offset), m_length(length), m_stride(stride), m_count(CountOf(length, stride)) {}
  CAudioStream(const CAudioStream&) = delete;
  CAudioStream& operator=(const CAudioStream&) = delete;
  virtual ~CAudioStream();

  // Points the view at another buffer; the owns-buffer flag is left as it is.
  void Set(float* buffer, int length, int stride = 1, int offset = 0) {
    m_buffer = buffer;
    m_offset = offset;
    m_length = length;
    m_stride = stride;
    m_count = CountOf(length, stride);
  }
  void SetOwnsBuffer(bool owns) { m_ownsBuffer = owns; }

  // buffer + offset; null while the view has no buffer.
  float* GetBuffer() final { return m_buffer ? m_buffer + m_offset : nullptr; }
  const float* GetBuffer() const final { return m_buffer ? m_buffer + m_offset : nullptr; }
  // length / stride, or length for a constant (stride 0) stream.
  int GetSamplesCount() const final { return m_count; }
  int GetStride() const final { return m_stride; }

private:
  // Counted when the view is set rather than at every read: the audio
  // callback reads it for every stream of every block.
  static int CountOf(int length, int stride) {
    return stride == 1 || stride == 0 ? length : length / stride;
  }

  float* m_buffer = nullptr;
  int m_offset = 0;
  int m_length = 0;
  int m_stride = 1;
  int m_count = 0;
  bool m_ownsBuffer = false;
};

// The streams of a caller's array of CAudioStream (not owned). A null array
// gives no stream, whatever the count.
class CAudioStreams : public virtual Containers::IVector<IAudioStream> {
public:
  CAudioStreams(CAudioStream* streams, int count) : m_streams(streams), m_count(streams ? count : 0) {}

  int GetCount() const override { return m_count; }
  const IAudioStream* GetAt(int index) const override { return &m_streams[index]; }
  IAudioStream* GetAt(int index) override { return &m_streams[index]; }

private:
  CAudioStream* m_streams;
  int m_count;
};

// One stream (not owned) seen as a vector of streams: every index gives that
// stream. A null stream gives an empty vector.
class CAudioStreamToStreams : public virtual Containers::IVector<IAudioStream> {
public:
  explicit CAudioStreamToStreams(IAudioStream* stream) : m_stream(stream) {}

  int GetCount() const override { return m_stream ? 1 : 0; }
  const IAudioStream* GetAt(int) const override { return m_stream; }
  IAudioStream* GetAt(int) override { return m_stream; }

private:
  IAudioStream* m_stream;
};

// A stream over its own resizable buffer, stride 1: the scratch channel of the
// composite processors.
class CDynamicAudioStream : public IAudioStream {
public:
  CDynamicAudioStream() = default;
  CDynamicAudioStream(const CDynamicAudioStream& other);
  CDynamicAudioStream& operator=(const CDynamicAudioStream& other);
  virtual ~CDynamicAudioStream() = default;

  // Sets the number of samples. Spare capacity is kept, so a stream that is
  // sized to the same block length again allocates nothing; samples added
  // beyond the previous count read 0.0.
  void SetSamplesCount(int count);

  float* GetBuffer() override { return m_samples.GetData(); }
  const float* GetBuffer() const override { return m_samples.GetData(); }
  int GetSamplesCount() const override { return m_samples.GetCount(); }
  int GetStride() const override { return 1; }

private:
  Core::TNCDynamicVector<float> m_samples;
};

} // namespace Orrin::Audio::DSP
