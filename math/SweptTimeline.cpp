#include "math/SweptTimeline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace Orrin::Math {

int CSweptTimeline::RoundCapacity(unsigned n) {
  if (n > static_cast<unsigned>(kMaxCapacity))
    return 0;
  if (n <= 1)
    return static_cast<int>(n) + 1;
  return static_cast<int>(std::bit_ceil(n));
}

void CSweptTimeline::Reset(int capacity) {
  m_times.SetCount(capacity, true);
  for (int i = 0; i < capacity; ++i)
    m_times[i] = 0.0f;
  m_mask = capacity - 1;
  m_currentIndex = -1;
  m_pointsCount = 0;
}

void CSweptTimeline::Empty() {
  Release();
  m_mask = 0;
  m_currentIndex = 0;
  m_pointsCount = 0;
}

bool CSweptTimeline::Accepts(float time) const {
  // A stamp that is not a finite number, even on the first point, would leave
  // no later stamp that could follow it.
  if (GetCapacity() == 0 || !std::isfinite(time))
    return false;
  return m_currentIndex == -1 || time > m_times[m_currentIndex & m_mask];
}

int CSweptTimeline::Advance(float time) {
  m_pointsCount = std::min(m_pointsCount + 1, GetCapacity());
  m_currentIndex = GetNextIndex();
  m_times[m_currentIndex] = time;
  if (m_pointsCount > 1) {
    const float oldest = m_times[(m_currentIndex - m_pointsCount + 1) & m_mask];
    m_pointsPerSecond = static_cast<float>(m_pointsCount - 1) / (time - oldest);
  }
  return m_currentIndex;
}

CSweptPosition CSweptTimeline::Locate(float t) const {
  CSweptPosition position;
  const int n = m_pointsCount;
  if (n == 0 || GetCapacity() == 0)
    return position;
  const int c = m_currentIndex;
  if (t >= 0.0f) {
    position.kind = CSweptPosition::Newest;
    position.newer = c;
    return position;
  }
  if (n == 1 || std::isnan(t))
    return position;

  // Indexes below count back from the newest point without wrapping; a slot
  // is an index & mask. Start where a steady rate of points would put the
  // target, never before the oldest point (a NaN or absurd estimate, as a
  // loaded rate may give, starts there too).
  const float target = m_times[c] + t;
  const float estimate = m_pointsPerSecond * t + 0.5f;
  int i = c - n + 1;
  if (estimate > static_cast<float>(-n))
    i = std::max(i, c + (estimate < 1.0f ? static_cast<int>(estimate) : 0));
  while (i < c - 1 && target > m_times[i & m_mask])
    ++i;
  while (i > c - n && m_times[i & m_mask] >= target)
    --i;
  if (i <= c - n)
    return position;

  position.kind = CSweptPosition::Between;
  position.older = i & m_mask;
  position.newer = (i + 1) & m_mask;
  const float olderTime = m_times[position.older];
  position.weight = (target - olderTime) / (m_times[position.newer] - olderTime);
  return position;
}

bool CSweptTimeline::Write(Serialization::IWriteDataStream& stream) const {
  bool result = Serialization::TVectorSerializer<decltype(m_times)>::Write(stream, "times", m_times, "time");
  result = stream.WriteInt("currentIndex", m_currentIndex) && result;
  result = stream.WriteInt("mask", m_mask) && result;
  result = stream.WriteInt("pointsCount", m_pointsCount) && result;
  result = stream.WriteFloat("duration", m_duration) && result;
  return stream.WriteFloat("pointsPerSecond", m_pointsPerSecond) && result;
}

bool CSweptTimeline::Read(const Serialization::IReadDataStream& stream) {
  bool result =
      Serialization::TDynamicVectorDeSerializer<decltype(m_times)>::Read(m_times, stream, "times", "time");
  result = stream.ReadInt("currentIndex", m_currentIndex) && result;
  result = stream.ReadInt("mask", m_mask) && result;
  result = stream.ReadInt("pointsCount", m_pointsCount) && result;
  result = stream.ReadFloat("duration", m_duration) && result;
  return stream.ReadFloat("pointsPerSecond", m_pointsPerSecond) && result;
}

bool CSweptTimeline::IsConsistent(int valueCount) const {
  const std::int64_t capacity = static_cast<std::int64_t>(m_mask) + 1;
  if (m_times.GetCount() != valueCount || capacity != valueCount || capacity < 2 ||
      !std::has_single_bit(static_cast<std::uint64_t>(capacity)))
    return false;
  // Stored indexes are used as slots: they must address the buffer.
  if (m_pointsCount < 0 || m_pointsCount > capacity || m_currentIndex < -1 || m_currentIndex > m_mask)
    return false;
  if ((m_currentIndex == -1) != (m_pointsCount == 0))
    return false;
  // The stamps of the points are finite and rise strictly from the oldest to
  // the newest, as AddValue keeps them; the search and the interpolation rely
  // on it.
  for (int k = 0; k < m_pointsCount; ++k) {
    const float time = m_times[(m_currentIndex - k) & m_mask];
    if (!std::isfinite(time) || (k > 0 && !(time < m_times[(m_currentIndex - k + 1) & m_mask])))
      return false;
  }
  return true;
}

} // namespace Orrin::Math
