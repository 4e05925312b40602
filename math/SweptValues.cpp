/*
 * Pairs a buffer of values with a timeline that owns the time stamps and the slot arithmetic.
 * Recording takes a slot from the timeline and writes the value there, while reading asks it for
 * the slots around an offset and mixes their values. Both buffers must keep one capacity, so
 * sizing and loading treat them together.
 */
#include "math/SweptValues.h"

namespace Orrin::Math {

bool CSweptValues::SetCapacity(unsigned n) {
  const int capacity = CSweptTimeline::RoundCapacity(n);
  if (capacity == 0)
    return false;
  m_values.SetCount(capacity, true);
  for (int i = 0; i < capacity; ++i)
    m_values[i] = 0.0f;
  m_timeline.Reset(capacity);
  return true;
}

bool CSweptValues::AddValue(float time, float value) {
  if (!m_timeline.Accepts(time))
    return false;
  m_values[m_timeline.Advance(time)] = value;
  return true;
}

float CSweptValues::GetValue(float t) const {
  return m_timeline.Locate(t).Mix([this](int slot) { return m_values[slot]; }, [this] { return m_defaultValue; });
}

bool CSweptValues::Serialize(Serialization::IWriteDataStream& stream) const {
  bool result = stream.WriteInt("version", 1);
  // The call stands before "&& result", here and below, so that an earlier failure does not skip
  // later fields.
  result = Serialization::TVectorSerializer<decltype(m_values)>::Write(stream, "values", m_values, "value") &&
           result;
  result = m_timeline.Write(stream) && result;
  return stream.WriteFloat("defaultValue", m_defaultValue) && result;
}

bool CSweptValues::DeSerialize(const Serialization::IReadDataStream& stream) {
  m_values.SetCount(0, true);
  m_timeline.Release();
  int version = 0;
  bool result = stream.ReadInt("version", version);
  result = Serialization::TDynamicVectorDeSerializer<decltype(m_values)>::Read(m_values, stream, "values",
                                                                               "value") &&
           result;
  result = m_timeline.Read(stream) && result;
  result = stream.ReadFloat("defaultValue", m_defaultValue) && result;
  // Buffers that fit together are kept even when some field failed to read; the result still
  // reports that failure.
  if (m_timeline.IsConsistent(m_values.GetCount()))
    return result;
  m_values.SetCount(0, true);
  m_timeline.Empty();
  m_defaultValue = 0.0f;
  return false;
}

} // namespace Orrin::Math
