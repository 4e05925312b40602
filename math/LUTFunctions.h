#pragma once
// Lookup-table functions: a lookup table seen as an IFunction, and two
// circular variants that treat the table as one period of a periodic
// function. Each object owns its table.

#include "math/Function.h"
#include "math/LookupTable.h"

namespace Orrin::Math {

using CNearestLookupTable = Core::TLookupTable<float, Core::TNearestInterpolator>;
using CLinearLookupTable = Core::TLookupTable<float, Core::TLinearInterpolator>;
using CSplineLookupTable = Core::TLookupTable<float, Core::TConstrainedSplineInterpolator>;

template <class Table>
inline constexpr const char* LUTFunctionClassId = nullptr;
template <>
inline constexpr const char* LUTFunctionClassId<CNearestLookupTable> =
    "{231C870E-FE12-41c6-8C0D-922CA68AD4F4}";
template <>
inline constexpr const char* LUTFunctionClassId<CLinearLookupTable> =
    "{1AB22102-22F5-45b9-BDAF-54B85C61968F}";
template <>
inline constexpr const char* LUTFunctionClassId<CSplineLookupTable> =
    "{CBE364D9-829B-4dd4-91B0-69DE39D28923}";

// The table as a curve: the table's value at x, clamped to [min, max]. Saved as
// the object "table".
template <class Table>
class TLUTFunction : public virtual IFunction {
  static_assert(LUTFunctionClassId<Table> != nullptr, "no lookup-table function over this table");

public:
  static constexpr const char* TypeId = LUTFunctionClassId<Table>;

  Table& GetTable() { return m_table; }
  const Table& GetTable() const { return m_table; }

  float GetValue(float x) const override { return m_table.GetValue(x); }
  // The samples, n of them over [min, max].
  bool GetPointGrid(SArgumentGrid& grid) const override {
    const int count = m_table.GetCount();
    if (count < 2 || !(m_table.GetMax() > m_table.GetMin()))
      return false;
    grid = {m_table.GetMin(), (m_table.GetMax() - m_table.GetMin()) / static_cast<float>(count - 1), count};
    return grid.IsUsable();
  }
  IFunction* Clone() const override { return new TLUTFunction(*this); }
  // Same class and sample count, or a count that the table's reserved room
  // holds (TLookupTable::CopyFrom).
  bool CopyFrom(const IFunction& source) override {
    const TLUTFunction* other = AsSameClass(*this, source);
    return other && m_table.CopyFrom(other->m_table);
  }
  const char* GetTypeId() const override { return TypeId; }

  bool Serialize(Serialization::IWriteDataStream& stream) const override {
    return stream.WriteObject("table", Serialization::TLookupTableSerializer<Table>(m_table));
  }
  bool DeSerialize(const Serialization::IReadDataStream& stream) override {
    Serialization::TLookupTableDeSerializer<Table> reader(m_table);
    return stream.ReadObject("table", reader);
  }

private:
  Table m_table;
};

using CNearestLUTFunction = TLUTFunction<CNearestLookupTable>;
using CLinearLUTFunction = TLUTFunction<CLinearLookupTable>;
using CSplineLUTFunction = TLUTFunction<CSplineLookupTable>;

// The older circular function, kept so that stored data naming its class id
// still loads: the period is the argument span max - min (sample n - 1 and
// sample 0 stand for the same point) and the offset is in argument units,
// added before the clamp. Saved as "table" and "offsetValue".
template <class Table>
class TDeprecatedCircularLUTFunction : public TLUTFunction<Table> {
  static_assert(std::is_same_v<Table, CSplineLookupTable>, "circular functions use the constrained spline");

public:
  static constexpr char TypeId[] = "{C2D27847-1FD3-461e-9E92-922EAE3D07E2}";

  float GetOffsetValue() const { return m_offsetValue; }
  void SetOffsetValue(float offset) { m_offsetValue = offset; }

  // x + offset, wrapped once by the period when it passes max, then clamped.
  float GetValue(float x) const override {
    const Table& table = this->GetTable();
    float v = x + m_offsetValue;
    if (v > table.GetMax())
      v -= table.GetMax() - table.GetMin();
    return table.GetValue(v);
  }
  // None: its samples lie shifted by the offset and wrapped, off the table's
  // grid.
  bool GetPointGrid(SArgumentGrid&) const override { return false; }
  IFunction* Clone() const override { return new TDeprecatedCircularLUTFunction(*this); }
  bool CopyFrom(const IFunction& source) override {
    const TDeprecatedCircularLUTFunction* other = AsSameClass(*this, source);
    if (!other || !this->GetTable().CopyFrom(other->GetTable()))
      return false;
    m_offsetValue = other->m_offsetValue;
    return true;
  }
  const char* GetTypeId() const override { return TypeId; }

  bool Serialize(Serialization::IWriteDataStream& stream) const override {
    const bool result = TLUTFunction<Table>::Serialize(stream);
    return stream.WriteFloat("offsetValue", m_offsetValue) && result;
  }
  bool DeSerialize(const Serialization::IReadDataStream& stream) override {
    const bool result = TLUTFunction<Table>::DeSerialize(stream);
    return stream.ReadFloat("offsetValue", m_offsetValue) && result;
  }

private:
  float m_offsetValue = 0.0f;
};

// The table's n samples as one period of n positions starting at sample
// `offset`: x = min reads sample offset, and positions past the last sample
// continue from sample 0. The last interval before the seam is flat at sample
// n - 1 (no interpolation across the seam). The period is the table's sample
// count; the offset always lies in [0, n) (0 for an empty table), which keeps
// every read inside the stored values. Saved as "table" and "offset".
template <class Table>
class TCircularLUTFunction : public virtual IFunction,
                             public virtual Containers::ICount,
                             public virtual Containers::IConstCount {
  static_assert(std::is_same_v<Table, CSplineLookupTable>, "circular functions use the constrained spline");

public:
  static constexpr char TypeId[] = "{AAC13163-0B6E-4a60-A1BE-257878A0B336}";

  const Table& GetTable() const { return m_function.GetTable(); }
  // The table is changed through these, so that the offset stays in range.
  void SetRange(float min, float max) {
    Table& table = m_function.GetTable();
    table.SetMin(min);
    table.SetMax(max);
  }
  void SetValues(const float* values, int count) {
    m_function.GetTable().SetValues(values, count);
    FitOffset();
  }
  void SetValue(int i, float value) { m_function.GetTable().SetValue(i, value); }

  // The period, in table positions.
  int GetCount() const override { return GetTable().GetCount(); }
  // Resizes the table to count samples; an offset past the new period is
  // wrapped into it.
  void SetCount(int count) override {
    m_function.GetTable().SetCount(count);
    FitOffset();
  }

  int GetOffset() const { return m_offset; }
  // Takes an offset in [0, n) (or 0); anything else is refused with false.
  bool SetOffset(int offset) {
    if (!IsValidOffset(offset))
      return false;
    m_offset = offset;
    return true;
  }

  float GetValue(float x) const override {
    const Table& table = GetTable();
    const float period = static_cast<float>(table.GetCount());
    float p = table.GetPosition(x) + static_cast<float>(m_offset);
    if (p >= period)
      p -= period;
    return Table::CInterpolator::Interpolate(table.GetStoredValues(),
                                             p + Table::CInterpolator::PositionOffset);
  }
  IFunction* Clone() const override { return new TCircularLUTFunction(*this); }
  // Same class and period; the offset, valid in the source's period, is
  // valid in this one.
  bool CopyFrom(const IFunction& source) override {
    const TCircularLUTFunction* other = AsSameClass(*this, source);
    if (!other || !m_function.GetTable().CopyFrom(other->GetTable()))
      return false;
    m_offset = other->m_offset;
    return true;
  }
  const char* GetTypeId() const override { return TypeId; }

  bool Serialize(Serialization::IWriteDataStream& stream) const override {
    const bool result = m_function.Serialize(stream);
    return stream.WriteInt("offset", m_offset) && result;
  }
  // The period follows the loaded table. A stored offset outside it is
  // refused (the load fails and the offset stays as it was, wrapped into the
  // new period).
  bool DeSerialize(const Serialization::IReadDataStream& stream) override {
    const bool tableRead = m_function.DeSerialize(stream);
    FitOffset();
    int offset = 0;
    const bool offsetRead = stream.ReadInt("offset", offset) && SetOffset(offset);
    return tableRead && offsetRead;
  }

private:
  bool IsValidOffset(int offset) const { return offset == 0 || (offset > 0 && offset < GetCount()); }
  void FitOffset() {
    const int count = GetCount();
    m_offset = count > 0 ? m_offset % count : 0;
  }

  TLUTFunction<Table> m_function;
  int m_offset = 0;
};

using CCircularLUTFunction = TCircularLUTFunction<CSplineLookupTable>;
using CDeprecatedCircularLUTFunction = TDeprecatedCircularLUTFunction<CSplineLookupTable>;

} // namespace Orrin::Math
