#pragma once
// Lookup tables: a function of one variable stored as n equally spaced samples
// over [min, max] and evaluated anywhere in that interval by an interpolator,
// and the stored form of a table.
//
// Each interpolator keeps a few guard values around the samples (copies of the
// end samples) so that it can read the neighbours of the first and last sample
// without tests:
//
//   interpolator                    stored values  sample i at  guards
//   TNearestInterpolator            n              i            none
//   TLinearInterpolator             n + 1          i            one after
//   TConstrainedSplineInterpolator  n + 3          i + 1        one before, two after
//
// An empty table keeps the stored values of a table of one sample, all zero,
// so that it evaluates to 0 without a test on the hot path.

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"
#include "core/Serialization.h"

namespace Orrin::Core {

// The stored value nearest to the position (positions halfway take the
// higher one: the table adds 0.5 before truncating).
template <class T, class P>
struct TNearestInterpolator {
  static constexpr int LeadingGuards = 0;
  static constexpr int TrailingGuards = 0;
  static constexpr P PositionOffset = P(0.5);

  static T Interpolate(const T* data, P position) { return data[static_cast<int>(position)]; }
};

// The straight line between the two stored values around the position.
template <class T, class P>
struct TLinearInterpolator {
  static constexpr int LeadingGuards = 0;
  static constexpr int TrailingGuards = 1;
  static constexpr P PositionOffset = P(0);

  static T Interpolate(const T* data, P position) {
    const int j = static_cast<int>(position);
    const T t = static_cast<T>(position - static_cast<P>(j));
    return data[j] + (data[j + 1] - data[j]) * t;
  }
};

// A cubic Hermite curve between the two stored values around the position,
// whose slope at each sample is the harmonic mean of the two neighbouring
// differences when they have the same sign, and 0 otherwise: the curve never
// overshoots its samples and is monotone wherever they are.
template <class T, class P>
struct TConstrainedSplineInterpolator {
  static constexpr int LeadingGuards = 1;
  static constexpr int TrailingGuards = 2;
  static constexpr P PositionOffset = P(1);

  // position counts stored values, so the first sample is at 1.
  static T Interpolate(const T* data, P position) {
    const int j = static_cast<int>(position);
    const T t = static_cast<T>(position - static_cast<P>(j));
    const T c = data[j - 1], e = data[j], g = data[j + 1], h = data[j + 2];
    const T step = g - e;
    const T left = e - c, right = h - g;
    const T s0 = left * step > T(0) ? T(2) * left * step / (g - c) : T(0);
    const T s1 = right * step > T(0) ? T(2) * right * step / (h - e) : T(0);
    return e + t * (s0 + t * ((T(3) * step - T(2) * s0 - s1) + t * (s0 + s1 - T(2) * step)));
  }
};

template <class T, template <class, class> class Interpolator>
class TLookupTable : public virtual Containers::ICount, public virtual Containers::IConstCount {
public:
  using CInterpolator = Interpolator<T, float>;
  using CValues = TDynamicVector<T, CStepGrowthStrategy, TMemoryCopier<T>>;
  static constexpr int LeadingGuards = CInterpolator::LeadingGuards;
  static constexpr int TrailingGuards = CInterpolator::TrailingGuards;

  // count samples over [0, 0], all zero.
  explicit TLookupTable(int count = 0) { SetCount(count); }
  // A copy holds the room that the source reserved (see Reserve).
  TLookupTable(const TLookupTable& source)
      : m_count(source.m_count), m_min(source.m_min), m_max(source.m_max), m_scale(source.m_scale),
        m_lastPosition(source.m_lastPosition), m_reserved(source.m_reserved) {
    const int stored = source.m_values.GetCount();
    m_values.SetCount(m_reserved ? std::max(stored, source.m_values.GetCapacity()) : stored, false);
    m_values.SetCount(stored, false);
    std::copy_n(source.m_values.GetData(), stored, m_values.GetData());
    ClearRoom();
  }
  TLookupTable& operator=(const TLookupTable& source) {
    if (this != &source) {
      TLookupTable copy(source);
      m_values.Swap(copy.m_values);
      m_count = source.m_count;
      m_min = source.m_min;
      m_max = source.m_max;
      m_scale = source.m_scale;
      m_lastPosition = source.m_lastPosition;
      m_reserved = source.m_reserved;
    }
    return *this;
  }

  // count samples over [min, max]: f sampled there, or all zero without f.
  TLookupTable(int count, T (*f)(T), float min,
               float max) requires std::is_same_v<CInterpolator, TLinearInterpolator<T, float>>
      : TLookupTable(count) {
    if (f) {
      Sample(min, max, f);
    } else {
      SetMin(min);
      SetMax(max);
    }
  }

  int GetCount() const override { return m_count; }
  // Resizes to count samples (a negative count counts as 0), keeping the
  // stored values at their positions; values at new positions are 0 until
  // written.
  void SetCount(int count) override {
    count = std::max(count, 0);
    const int oldStored = m_values.GetCount();
    const int stored = StoredCount(count);
    m_values.SetCount(stored, !m_reserved);
    if (count == 0)
      std::fill_n(m_values.GetData(), stored, T(0));
    else if (stored > oldStored)
      std::fill_n(m_values.GetData() + oldStored, stored - oldStored, T(0));
    m_count = count;
    UpdateScale();
  }

  // Makes room for count samples, kept from then on: SetCount and CopyFrom
  // up to the largest count reserved allocate nothing, and copies of the
  // table hold the same room. A failed allocation (std::bad_alloc) changes
  // nothing.
  void Reserve(int count) {
    const int stored = StoredCount(count);
    if (stored > m_values.GetCapacity()) {
      const int kept = m_values.GetCount();
      m_values.SetCount(stored, false);
      m_values.SetCount(kept, false);
      ClearRoom();
    }
    m_reserved = true;
  }
  // The most samples the table holds without allocating.
  int GetCapacity() const { return std::max(m_values.GetCapacity() - LeadingGuards - TrailingGuards, 0); }

  float GetMin() const { return m_min; }
  float GetMax() const { return m_max; }
  void SetMin(float min) {
    m_min = min;
    UpdateScale();
  }
  void SetMax(float max) {
    m_max = max;
    UpdateScale();
  }
  // Samples per unit of argument, (n - 1) / (max - min).
  float GetScale() const { return m_scale; }

  // Resizes to count samples and copies them in, guards included.
  void SetValues(const T* values, int count) {
    SetCount(count);
    if (m_count > 0)
      std::copy_n(values, m_count, MutableSamples());
    WriteGuards();
  }

  // Writes sample i (0 <= i < n); writing the last one also writes the guards
  // after it. The guard before the first sample is left as it is.
  void SetValue(int i, T value) {
    MutableSamples()[i] = value;
    if (i == m_count - 1)
      std::fill_n(MutableSamples() + m_count, TrailingGuards, value);
  }
  T GetAt(int i) const { return GetSamples()[i]; }

  // The interpolated value at x, clamped to [min, max] (NaN reads min).
  T GetValue(float x) const {
    return CInterpolator::Interpolate(m_values.GetData(), GetPosition(x) + CInterpolator::PositionOffset);
  }

  // The sample position of x clamped to [min, max] (NaN reads min): 0 at min,
  // n - 1 at max. It never leaves [0, n - 1], even for a range too wide or
  // too narrow for float arithmetic (whose scale is 0 or infinite).
  float GetPosition(float x) const {
    if (x > m_max)
      x = m_max;
    else if (!(x >= m_min))
      x = m_min;
    const float position = (x - m_min) * m_scale;
    return position >= 0.0f ? std::min(position, m_lastPosition) : 0.0f;
  }

  // Whether count samples can span [min, max] in float arithmetic: the scale
  // (n - 1) / (max - min) is finite and not zero. Any range serves for at
  // most one sample, and equal bounds, which read sample 0 everywhere.
  static bool IsUsableRange(float min, float max, int count) {
    if (count <= 1 || min == max)
      return true;
    const float scale = static_cast<float>(count - 1) / (max - min);
    return std::isfinite(scale) && scale != 0.0f;
  }

  // Sets [min, max] and fills the samples with f at equally spaced arguments,
  // the trailing guard with f(max).
  void Sample(float min, float max,
              T (*f)(T)) requires std::is_same_v<CInterpolator, TLinearInterpolator<T, float>> {
    SetMin(min);
    SetMax(max);
    if (m_count == 0)
      return;
    const float step = m_count > 1 ? 1.0f / static_cast<float>(m_count - 1) : 0.0f;
    T* samples = MutableSamples();
    for (int i = 0; i < m_count; ++i)
      samples[i] = f((max - min) * static_cast<float>(i) * step + min);
    samples[m_count] = f(max);
  }

  // Makes this table equal to source, guards, range and scale included, in
  // the storage it has; refused (false, nothing changed) when the sample
  // counts differ, unless this table has reserved room (Reserve) that holds
  // the source's count.
  bool CopyFrom(const TLookupTable& source) {
    if (source.m_count != m_count) {
      const int stored = source.m_values.GetCount();
      if (!m_reserved || stored > m_values.GetCapacity())
        return false;
      m_values.SetCount(stored, false);
      m_count = source.m_count;
    }
    if (&source != this)
      std::copy_n(source.m_values.GetData(), m_values.GetCount(), m_values.GetData());
    m_min = source.m_min;
    m_max = source.m_max;
    m_scale = source.m_scale;
    m_lastPosition = source.m_lastPosition;
    return true;
  }

  // The n samples, without guards.
  const T* GetSamples() const { return m_values.GetData() + LeadingGuards; }
  // The n samples for writing in place; UpdateGuards afterwards copies the
  // end samples into the guards.
  T* GetWritableSamples() { return MutableSamples(); }
  void UpdateGuards() { WriteGuards(); }
  // The stored values, guards included, for the interpolators.
  const T* GetStoredValues() const { return m_values.GetData(); }

private:
  static int StoredCount(int count) { return std::max(count, 1) + LeadingGuards + TrailingGuards; }

  T* MutableSamples() { return m_values.GetData() + LeadingGuards; }

  // Writes the storage beyond the stored values once, so that the system
  // gives it its pages now rather than at its first use.
  void ClearRoom() {
    std::fill(m_values.GetData() + m_values.GetCount(), m_values.GetData() + m_values.GetCapacity(), T(0));
  }

  // Copies the end samples into the guards (an empty table is all zero
  // already).
  void WriteGuards() {
    if (m_count == 0)
      return;
    std::fill_n(m_values.GetData(), LeadingGuards, GetSamples()[0]);
    std::fill_n(MutableSamples() + m_count, TrailingGuards, GetSamples()[m_count - 1]);
  }

  // Keeps scale = (n - 1) / (max - min) while max != min (with at most one
  // sample the scale is 0, so every argument reads the first sample).
  void UpdateScale() {
    m_lastPosition = static_cast<float>(std::max(m_count - 1, 0));
    if (m_max != m_min)
      m_scale = m_lastPosition / (m_max - m_min);
  }

  int m_count = 0;
  CValues m_values;
  float m_min = 0.0f;
  float m_max = 0.0f;
  float m_scale = 0.0f;
  float m_lastPosition = 0.0f; // n - 1
  // Whether the storage is kept when the count falls (Reserve).
  bool m_reserved = false;
};

} // namespace Orrin::Core

namespace Orrin::Serialization {

// Writes a table as "min", "max", "valuesCount" and "values" (the samples as a
// block of floats, without guards). Built on the stack by the caller for one
// call.
template <class Table>
class TLookupTableSerializer : public virtual ISerialize {
public:
  explicit TLookupTableSerializer(const Table& table) : m_table(table) {}

  bool Serialize(IWriteDataStream& stream) const override {
    bool result = stream.WriteFloat("min", m_table.GetMin());
    result = stream.WriteFloat("max", m_table.GetMax()) && result;
    return WriteFloatArray(stream, m_table.GetSamples(), m_table.GetCount()) && result;
  }

private:
  const Table& m_table;
};

// Reads a table written by TLookupTableSerializer. Each value that was read
// stays applied; the result is false when a value is missing or unusable: a
// bound that is not finite, samples whose count is negative, absurd or does
// not match the size of the "values" block (the samples are then left as they
// were), or a range that the samples cannot span in float arithmetic (see
// IsUsableRange; the bounds are then left as they were).
template <class Table>
class TLookupTableDeSerializer : public virtual IDeSerialize {
public:
  explicit TLookupTableDeSerializer(Table& table) : m_table(table) {}

  bool DeSerialize(const IReadDataStream& stream) override {
    float min = m_table.GetMin();
    float max = m_table.GetMax();
    float bound = 0.0f;
    const bool minRead = stream.ReadFloat("min", bound) && std::isfinite(bound);
    if (minRead)
      min = bound;
    const bool maxRead = stream.ReadFloat("max", bound) && std::isfinite(bound);
    if (maxRead)
      max = bound;
    Core::TDynamicVector<float, Core::CStepGrowthStrategy, Core::TMemoryCopier<float>> samples;
    const bool samplesRead = ReadFloatArray(stream, samples);
    if (samplesRead)
      m_table.SetValues(samples.GetData(), samples.GetCount());
    const bool rangeUsable = Table::IsUsableRange(min, max, m_table.GetCount());
    if (rangeUsable) {
      m_table.SetMin(min);
      m_table.SetMax(max);
    }
    return minRead && maxRead && samplesRead && rangeUsable;
  }

private:
  Table& m_table;
};

} // namespace Orrin::Serialization
