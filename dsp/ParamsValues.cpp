/*
 * Stores parameter values and the per-block ramps made of them. A producer sizes a
 * CDynamicParamsVariations, fills its orders directly or with SetFromRange, and may then shorten
 * it with Compact or rescale it with ConvertToDoubleRate; CParamRamp picks one parameter out of
 * the result. Both count setters end in SizeOrders, which brings the stored orders to the common
 * length.
 */
#include "dsp/ParamsValues.h"

#include <algorithm>

namespace Orrin::Audio::DSP {

CParamsValues::CParamsValues(int count, const float* values) : m_count(std::max(count, 0)) {
  m_values.reset(new float[static_cast<size_t>(m_count)]);
  if (values)
    std::copy_n(values, m_count, m_values.get());
  else
    std::fill_n(m_values.get(), m_count, 0.0f);
}

CParamsValues::CParamsValues(const IConstParamsValues& source) : CParamsValues(source.GetCount()) {
  for (int i = 0; i < m_count; ++i)
    m_values[i] = source.GetValue(i);
}

CParamsValues::CParamsValues(const CParamsValues& other)
    : CParamsValues(other.m_count, other.m_values.get()) {}

CParamsValues& CParamsValues::operator=(const CParamsValues& other) {
  if (this != &other) {
    // The copy is complete before this object changes, so a failed allocation leaves the old
    // values intact; the old array is freed with the copy.
    CParamsValues copy(other);
    std::swap(m_values, copy.m_values);
    std::swap(m_count, copy.m_count);
  }
  return *this;
}

CDynamicParamsValues::CDynamicParamsValues(const CDynamicParamsValues& other) : m_values(other.GetCount()) {
  std::copy_n(other.m_values.GetData(), other.GetCount(), m_values.GetData());
}

CDynamicParamsValues& CDynamicParamsValues::operator=(const CDynamicParamsValues& other) {
  if (this != &other) {
    m_values.SetCount(other.GetCount(), false);
    std::copy_n(other.m_values.GetData(), other.GetCount(), m_values.GetData());
  }
  return *this;
}

CDynamicParamsVariations::CDynamicParamsVariations(int ordersCount, int paramsCount)
    : m_orders(std::max(ordersCount, 0)), m_paramsCount(std::max(paramsCount, 0)) {
  SizeOrders();
}

void CDynamicParamsVariations::SizeOrders() {
  // Every slot of the order vector's storage holds a live order.
  CDynamicParamsValues* orders = m_orders.GetData();
  for (int o = 0; o < m_orders.GetCapacity(); ++o)
    if (orders[o].GetCount() != m_paramsCount)
      orders[o].GetVector().SetCount(m_paramsCount, false);
}

void CDynamicParamsVariations::SetParamsCount(int n) {
  m_paramsCount = std::max(n, 0);
  SizeOrders();
}

void CDynamicParamsVariations::SetOrdersCount(int n) {
  m_orders.SetCount(n, false);
  // Growing the count can bring in new orders that hold no values yet, so they are sized before
  // use.
  SizeOrders();
}

void CDynamicParamsVariations::SetFromRange(const IParamsVariations& source, int first, int count) {
  // The source must be a different object, since this one is resized before the source is read.
  SetOrdersCount(source.GetCount());
  SetParamsCount(count);
  for (int o = 0; o < m_orders.GetCount(); ++o) {
    const IConstParamsValues& from = source.GetVariation(o);
    const int available = from.GetCount();
    CDynamicParamsValues& to = m_orders[o];
    for (int i = 0; i < m_paramsCount; ++i) {
      const int index = first + i;
      // With first = 2, count = 3 and four source values, indexes 2 and 3 are copied and index 4
      // gives 0.0.
      to.SetValue(i, index >= 0 && index < available ? from.GetValue(index) : 0.0f);
    }
  }
}

void CDynamicParamsVariations::SetFromRange(const IParamsVariations* source, int first, int count) {
  if (source)
    SetFromRange(*source, first, count);
}

void CDynamicParamsVariations::Compact() {
  int count = m_orders.GetCount();
  // Stops at the first order with a nonzero value, so a zero slope below a nonzero curvature stays
  // and the order numbers keep their meaning.
  for (int n = count - 1; n > 0; --n) {
    const CDynamicParamsValues& order = m_orders[n];
    bool allZero = true;
    for (int i = 0; i < order.GetCount() && allZero; ++i)
      allZero = order.GetValue(i) == 0.0f;
    if (!allZero)
      break;
    count = n;
  }
  m_orders.SetCount(count, false);
}

void CDynamicParamsVariations::ConvertToDoubleRate() {
  if (m_orders.GetCount() == 3) {
    CDynamicParamsValues& slope = m_orders[1];
    CDynamicParamsValues& curvature = m_orders[2];
    const int count = std::min(slope.GetCount(), curvature.GetCount());
    for (int i = 0; i < count; ++i) {
      // The curvature is scaled first because the new slope needs the scaled value. From value 0,
      // slope 3 and curvature 4 become 2 and 1: two steps give 3, then 7, and one step at the
      // original rate also gives 0 + (3 + 4) = 7.
      const float c = curvature.GetValue(i) * 0.25f;
      curvature.SetValue(i, c);
      slope.SetValue(i, (slope.GetValue(i) + c) * 0.5f);
    }
  } else if (m_orders.GetCount() == 2) {
    CDynamicParamsValues& slope = m_orders[1];
    // Without curvature, two steps of half the slope add up to one original step.
    for (int i = 0; i < slope.GetCount(); ++i)
      slope.SetValue(i, slope.GetValue(i) * 0.5f);
  }
}

// Orders past the third are ignored. The index goes to GetValue unchecked, so it must be valid in
// the orders read here.
CParamRamp::CParamRamp(const IParamsVariations* variations, int index, float current) : m_value(current) {
  const int orders = variations ? variations->GetCount() : 0;
  if (orders > 0)
    m_value = variations->GetVariation(0).GetValue(index);
  if (orders > 1)
    m_increment = variations->GetVariation(1).GetValue(index);
  if (orders > 2)
    m_acceleration = variations->GetVariation(2).GetValue(index);
}

} // namespace Orrin::Audio::DSP
