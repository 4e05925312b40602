#pragma once
// Parameter values by parameter index, the views that join or split them, and
// the parameter variations of one block: order 0 holds the values at the
// block's first sample, order 1 the increment per sample, order 2 the
// increment of the increment.
//
// Meaning of the number of orders for a block:
//   0  no parameter changed since the previous block; the filter keeps its values
//   1  order 0 holds the values for the whole block
//   2  order 0 the values at the first sample, order 1 the increment per sample
//   3  as 2, and order 2 the per-sample increment of order 1
// After each sample every order k+1 is added to order k from the highest order
// down, so with orders a, b, c the value at sample n (from 0) is
// a + n*b + n*(n+1)/2*c (CParamRamp walks one parameter along that rule).

#include <memory>

#include "core/ContainerInterfaces.h"
#include "core/Containers.h"
#include "core/DynamicVector.h"

namespace Orrin::Audio::DSP {

using IConstParamsValues = Containers::IConstValueVector<float>;
using IParamsValues = Containers::IValueVector<float>;

// A fixed number of values, 0.0 unless given. Reads outside the range give 0,
// writes outside it are ignored.
class CParamsValues : public virtual IParamsValues {
public:
  // count values copied from values[0 .. count-1], or 0.0 without an array. A
  // negative count counts as 0.
  explicit CParamsValues(int count = 0, const float* values = nullptr);
  explicit CParamsValues(const IConstParamsValues& source);
  CParamsValues(const CParamsValues& other);
  CParamsValues& operator=(const CParamsValues& other);

  int GetCount() const override { return m_count; }
  float GetValue(int index) const final { return IsInRange(index) ? m_values[index] : 0.0f; }
  void SetValue(int index, float value) override {
    if (IsInRange(index))
      m_values[index] = value;
  }

private:
  bool IsInRange(int index) const { return index >= 0 && index < m_count; }

  std::unique_ptr<float[]> m_values;
  int m_count = 0;
};

// A resizable vector of values; indexes are not checked.
class CDynamicParamsValues : public virtual IParamsValues {
public:
  using CValues = Core::TNCDynamicVector<float>;

  CDynamicParamsValues() = default;
  CDynamicParamsValues(const CDynamicParamsValues& other);
  CDynamicParamsValues& operator=(const CDynamicParamsValues& other);

  int GetCount() const override { return m_values.GetCount(); }
  float GetValue(int index) const override { return m_values[index]; }
  void SetValue(int index, float value) override { m_values[index] = value; }

  // Sets the count with SetCount; the values are kept unless the storage moves.
  CValues& GetVector() { return m_values; }

private:
  CValues m_values;
};

// Two value vectors (not owned) one after the other; both can be replaced.
template <class V>
class TReplaceableValuesMux : public Containers::TConstValueVectorMux<V> {
  using Base = Containers::TConstValueVectorMux<V>;

public:
  using Base::Base;
  void SetSources(const Containers::IConstValueVector<V>& first,
                  const Containers::IConstValueVector<V>& second) {
    Base::operator=(Base(first, second));
  }
};

class CConstParamsValuesMux : public TReplaceableValuesMux<float> {
public:
  using TReplaceableValuesMux<float>::TReplaceableValuesMux;
};

// The values first .. first + count - 1 of a source (not owned), seen from
// index 0. Writes are ignored. Indexes are not checked.
class CConstParamsValuesDeMux : public virtual IParamsValues {
public:
  // The window first .. last.
  CConstParamsValuesDeMux(int first, int last, const IConstParamsValues& source)
      : m_source(&source), m_first(first), m_count(last - first + 1) {}
  // The whole source, as its count stands now.
  explicit CConstParamsValuesDeMux(const IConstParamsValues& source)
      : m_source(&source), m_first(0), m_count(source.GetCount()) {}

  // Moves the window to first .. last.
  void SetWindow(int first, int last) {
    m_first = first;
    m_count = last - first + 1;
  }

  int GetCount() const override { return m_count; }
  float GetValue(int index) const override { return m_source->GetValue(m_first + index); }
  void SetValue(int, float) override {}

private:
  const IConstParamsValues* m_source;
  int m_first;
  int m_count;
};

class IParamsVariations {
public:
  // Number of orders.
  virtual int GetCount() const = 0;
  // Order `order` (not checked): one value per parameter.
  virtual const IConstParamsValues& GetVariation(int order) const = 0;
  virtual ~IParamsVariations() = default;
};

// Variations over a vector of orders of equal length. Orders dropped by
// Compact keep their storage, so that growing the order count back allocates
// nothing.
class CDynamicParamsVariations : public virtual IParamsVariations {
public:
  using COrders = Core::TDynamicVector<CDynamicParamsValues>;

  // ordersCount orders of paramsCount values each; the values are unspecified
  // until they are written.
  CDynamicParamsVariations(int ordersCount = 0, int paramsCount = 0);
  CDynamicParamsVariations(const CDynamicParamsVariations& other) = default;
  CDynamicParamsVariations& operator=(const CDynamicParamsVariations& other) = default;

  int GetCount() const override { return m_orders.GetCount(); }
  const IConstParamsValues& GetVariation(int order) const override { return m_orders[order]; }
  // Order `order` (not checked), for the producer of the variations.
  CDynamicParamsValues& GetOrder(int order) { return m_orders[order]; }

  int GetParamsCount() const { return m_paramsCount; }
  // Gives every order n values; storage is not released. Values are kept when
  // the storage does not move, and are unspecified after growth.
  void SetParamsCount(int n);
  // Sets the number of orders; storage is not released. Each order has the
  // current parameters count.
  void SetOrdersCount(int n);

  // As many orders as the source, order o holding the source's order o values
  // first .. first + count - 1 (0.0 where the source has no such value).
  void SetFromRange(const IParamsVariations& source, int first, int count);
  // The same; nothing happens for a null source.
  void SetFromRange(const IParamsVariations* source, int first, int count);

  // Drops the trailing orders whose values are all 0.0 (a NaN is not 0),
  // keeping at least order 0.
  void Compact();
  // Rewrites the ramps for a stream at twice the sample rate, so that m steps
  // at the doubled rate land where m/2 steps at the original rate did.
  void ConvertToDoubleRate();

private:
  // Sizes every order in storage, in use or not, to the parameters count.
  void SizeOrders();

  COrders m_orders;
  int m_paramsCount = 0;
};

// One parameter's ramp through a block: its value at the current sample, moved
// on by Step after each sample. Orders beyond those the block carries count as 0.
class CParamRamp {
public:
  // Parameter `index` of the block's variations; a block without variations
  // (null or no order) keeps the parameter at `current`, the value the filter
  // holds.
  CParamRamp(const IParamsVariations* variations, int index, float current);

  float GetValue() const { return m_value; }
  // True when the value moves during the block.
  bool IsRamping() const { return m_increment != 0.0f || m_acceleration != 0.0f; }
  void Step() {
    m_increment += m_acceleration;
    m_value += m_increment;
  }

private:
  float m_value;
  float m_increment = 0.0f;
  float m_acceleration = 0.0f;
};

} // namespace Orrin::Audio::DSP
