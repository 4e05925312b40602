#pragma once
// The recent history of a number as time-stamped points in a ring buffer,
// presented as a curve of the time offset: 0 (or more) is the newest point,
// -1 one second before it. Recorders size the buffer, add a point on every
// refresh tick and publish the object as a curve.

#include "core/DynamicVector.h"
#include "math/Function.h"
#include "math/SweptTimeline.h"

namespace Orrin::Math {

class CSweptValues : public virtual IFunction {
public:
  static constexpr char TypeId[] = "{852FDB81-5DDA-4440-9598-AF98A8CFBC3D}";

  // No buffer and no point: SetCapacity must come before AddValue.
  CSweptValues() = default;

  // Discards every point and sizes the buffer for n points (rounded as
  // CSweptTimeline::RoundCapacity says); every value slot is 0. False, and
  // nothing changes, when n is above CSweptTimeline::kMaxCapacity.
  bool SetCapacity(unsigned n);
  int GetCapacity() const { return m_timeline.GetCapacity(); }

  // Records value at time (seconds), overwriting the oldest point once the
  // buffer is full. False, and nothing changes, unless the buffer is sized
  // and time is finite and comes strictly after the newest point.
  bool AddValue(float time, float value);

  // What the curve gives where no recorded point applies.
  void SetDefaultValue(float value) { m_defaultValue = value; }
  float GetDefaultValue() const { return m_defaultValue; }
  // The time span the owner means the buffer to cover; stored, not evaluated.
  void SetDuration(float seconds) { m_timeline.SetDuration(seconds); }
  float GetDuration() const { return m_timeline.GetDuration(); }
  int GetPointsCount() const { return m_timeline.GetPointsCount(); }
  float GetPointsPerSecond() const { return m_timeline.GetPointsPerSecond(); }

  // The value at time offset t, interpolated linearly between the two points
  // around it; the default value before the oldest point.
  float GetValue(float t) const override;
  CSweptValues* Clone() const override { return new CSweptValues(*this); }
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // A stored form whose buffers do not fit together (see
  // CSweptTimeline::IsConsistent) leaves the object empty with default value
  // 0, and the load reports false.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  float m_defaultValue = 0.0f;
  Core::TDynamicVector<float> m_values;
  CSweptTimeline m_timeline;
};

} // namespace Orrin::Math
