#include "dsp/AudioStream.h"

#include <algorithm>

namespace Orrin::Audio::DSP {

CAudioStream::~CAudioStream() {
  if (m_ownsBuffer) {
    delete[] m_buffer;
    m_buffer = nullptr;
  }
}

CDynamicAudioStream::CDynamicAudioStream(const CDynamicAudioStream& other)
    : m_samples(other.GetSamplesCount()) {
  std::copy_n(other.m_samples.GetData(), other.GetSamplesCount(), m_samples.GetData());
}

CDynamicAudioStream& CDynamicAudioStream::operator=(const CDynamicAudioStream& other) {
  if (this != &other) {
    m_samples.SetCount(other.GetSamplesCount(), false);
    std::copy_n(other.m_samples.GetData(), other.GetSamplesCount(), m_samples.GetData());
  }
  return *this;
}

void CDynamicAudioStream::SetSamplesCount(int count) {
  const int previous = m_samples.GetCount();
  const int capacity = m_samples.GetCapacity();
  m_samples.SetCount(count, false);
  // A moved buffer keeps nothing; an unmoved one keeps the samples up to the
  // old count. Everything past what is kept starts silent.
  const int kept = m_samples.GetCapacity() == capacity ? previous : 0;
  if (m_samples.GetCount() > kept)
    std::fill(m_samples.GetData() + kept, m_samples.GetData() + m_samples.GetCount(), 0.0f);
}

} // namespace Orrin::Audio::DSP
