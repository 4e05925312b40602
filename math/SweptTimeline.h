#pragma once
// The time-stamped ring buffer shared by the swept objects: the time stamps of
// the slots, the newest slot, the number of valid points and the search that
// finds the two points around a time offset. The swept objects keep their
// values (numbers or curves) in a parallel buffer of the same capacity.

#include "core/DynamicVector.h"
#include "core/Serialization.h"

namespace Orrin::Math {

// Where the value of a swept object at a time offset comes from.
struct CSweptPosition {
  enum EKind { Default, Newest, Between };
  EKind kind = Default;
  int older = 0;    // Between: the slot of the last point before the target time
  int newer = 0;    // Between: the slot of the point after it
  float weight = 0; // Between: how far the target lies from older towards newer

  // The value there: valueOf(slot) gives a slot's value, fallback() the value
  // where no point applies.
  template <class ValueOf, class Fallback>
  float Mix(ValueOf&& valueOf, Fallback&& fallback) const {
    switch (kind) {
    case Newest:
      return valueOf(newer);
    case Between: {
      const float first = valueOf(older);
      return first + (valueOf(newer) - first) * weight;
    }
    default:
      return fallback();
    }
  }
};

class CSweptTimeline {
public:
  // The largest capacity: what a stored form can hold.
  static constexpr int kMaxCapacity = Serialization::kMaxStoredCount;

  // The capacity of a buffer sized for n points: 0 becomes 1, 1 becomes 2, a
  // power of two stays, anything else becomes the next power of two. 0 when
  // that would exceed kMaxCapacity.
  static int RoundCapacity(unsigned n);

  int GetCapacity() const { return m_times.GetCount(); }
  int GetCurrentIndex() const { return m_currentIndex; }
  int GetPointsCount() const { return m_pointsCount; }
  float GetDuration() const { return m_duration; }
  void SetDuration(float seconds) { m_duration = seconds; }
  float GetPointsPerSecond() const { return m_pointsPerSecond; }

  // Sizes the buffer to a capacity from RoundCapacity, with every time stamp
  // 0 and no point; the duration and the rate estimate stay.
  void Reset(int capacity);
  // Releases the buffer; the indexes stay as they are.
  void Release() { m_times.SetCount(0, true); }
  // The state after a load that failed its check: no buffer, no point.
  void Empty();

  // Whether a point stamped time may be added: the buffer is sized, time is
  // finite and comes strictly after the newest stamp.
  bool Accepts(float time) const;
  // The slot after the newest one, which the next point occupies (once the
  // buffer is full, the oldest point's).
  int GetNextIndex() const { return (m_currentIndex + 1) & m_mask; }
  // Records the stamp of an accepted point in the slot after the newest one,
  // which the point then occupies, and returns that slot.
  int Advance(float time);

  // The slots whose values make the value at time offset t (seconds relative
  // to the newest point; 0 or more is now).
  CSweptPosition Locate(float t) const;

  // "times", "currentIndex", "mask", "pointsCount", "duration" and
  // "pointsPerSecond", in this order; the AND of the writes or reads.
  bool Write(Serialization::IWriteDataStream& stream) const;
  bool Read(const Serialization::IReadDataStream& stream);
  // Whether what was read describes a buffer whose value buffer has
  // valueCount slots: both buffers of one size, mask + 1, a power of two of at
  // least 2, indexes that address slots of the buffer, and finite stamps that
  // rise strictly from the oldest point to the newest.
  bool IsConsistent(int valueCount) const;

private:
  Core::TDynamicVector<float> m_times;
  int m_currentIndex = -1;
  int m_mask = 0;
  int m_pointsCount = 0;
  float m_duration = 0;
  float m_pointsPerSecond = 0;
};

} // namespace Orrin::Math
