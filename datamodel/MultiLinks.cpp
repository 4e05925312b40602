/*
 * Reduces the values of several source parameters to one number and writes it to the target
 * parameters of a link. GetMuxFunction turns a name into one of the reducing functions, which walk
 * their input through an iterator. When a change passes the trigger window, UpdateTargets has
 * Compute reduce the sources, shape the result by the response function and reverse it if asked,
 * then writes it to the targets. In normalized mode the link works on positions within each
 * parameter's range, so sources and targets with different ranges can be joined.
 */
#include "datamodel/MultiLinks.h"

#include <cstring>
#include <deque>

#include "core/Containers.h"
#include "datamodel/ParamLinks.h"

namespace Orrin::DataModel::Objects {

namespace {

// The extreme value by better(value, extreme); 0 for no value.
template <class Better>
float Extreme(IMuxValues& values, Better better) {
  values.First();
  if (values.IsEnd())
    return 0.0f;
  // Starting from the first value instead of 0 keeps the result right when the values are all
  // negative or all positive.
  float extreme = values.GetCurrent()->GetValue();
  for (; !values.IsEnd(); values.Next()) {
    const float value = values.GetCurrent()->GetValue();
    if (better(value, extreme))
      extreme = value;
  }
  return extreme;
}

// 1 when holds(previous, value) for every value after the first, else 0.
template <class Holds>
float EveryPair(IMuxValues& values, Holds holds) {
  values.First();
  if (values.IsEnd())
    return 1.0f;
  float previous = values.GetCurrent()->GetValue();
  bool ok = true;
  // Stops at the first pair that fails: for 1, 3, 2 and a rising test, 3 after 1 holds, 2 after 3
  // does not, and the result is 0. A single value has no pair and gives 1.
  for (values.Next(); !values.IsEnd() && ok; values.Next()) {
    const float value = values.GetCurrent()->GetValue();
    ok = holds(previous, value);
    previous = value;
  }
  return ok ? 1.0f : 0.0f;
}

// The positions of the sources in their ranges, for the duration of one
// update; a deque holds values that can be neither copied nor moved.
using CPositions = std::deque<Core::TValue<float>>;

struct CPositionToValue {
  const Core::TIConstValue<float>* operator()(const Core::TValue<float>& value) const { return &value; }
};

} // namespace

float MuxMax(IMuxValues& values) {
  return Extreme(values, [](float value, float extreme) { return value > extreme; });
}

float MuxMin(IMuxValues& values) {
  return Extreme(values, [](float value, float extreme) { return value < extreme; });
}

float MuxMean(IMuxValues& values) {
  float sum = 0.0f;
  float count = 0.0f;
  for (values.First(); !values.IsEnd(); values.Next()) {
    sum += values.GetCurrent()->GetValue();
    count += 1.0f;
  }
  // Without values the sum, 0, is returned, which avoids dividing by zero.
  return count != 0.0f ? sum / count : sum;
}

// The sign changes after the reduction: 1 and 3 give -3.
float MuxNegMax(IMuxValues& values) { return -MuxMax(values); }
float MuxNegMin(IMuxValues& values) { return -MuxMin(values); }
float MuxNegMean(IMuxValues& values) { return -MuxMean(values); }

float MuxIncreasing(IMuxValues& values) {
  return EveryPair(values, [](float previous, float value) { return value > previous; });
}

float MuxNonDecreasing(IMuxValues& values) {
  return EveryPair(values, [](float previous, float value) { return value >= previous; });
}

float MuxDecreasing(IMuxValues& values) {
  return EveryPair(values, [](float previous, float value) { return value < previous; });
}

float MuxNonIncreasing(IMuxValues& values) {
  return EveryPair(values, [](float previous, float value) { return value <= previous; });
}

float MuxAllEqual(IMuxValues& values) {
  return EveryPair(values, [](float previous, float value) { return value == previous; });
}

// Names must match exactly; null or an unknown name selects the mean.
FMux GetMuxFunction(const char* name) {
  static const struct {
    const char* name;
    FMux function;
  } kFunctions[] = {
      {"max", &MuxMax},      {"min", &MuxMin},          {"mean", &MuxMean},    {"-max", &MuxNegMax},
      {"-min", &MuxNegMin},  {"-mean", &MuxNegMean},    {"<", &MuxIncreasing}, {"<=", &MuxNonDecreasing},
      {">", &MuxDecreasing}, {">=", &MuxNonIncreasing}, {"=", &MuxAllEqual},
  };
  if (name) {
    for (const auto& entry : kFunctions) {
      if (std::strcmp(entry.name, name) == 0)
        return entry.function;
    }
  }
  return &MuxMean;
}

// --- CMultipleCaptureParamLink ---

void CMultipleCaptureParamLink::SetMuxFunction(FMux function) {
  m_mux = function;
  RewriteTargets();
}

void CMultipleCaptureParamLink::SetResponseFunction(const Math::IFunction& response) {
  // Keeps the address, so the function must outlive its use by this link.
  m_response = &response;
  RewriteTargets();
}

void CMultipleCaptureParamLink::SetNormalized(bool normalized) {
  if (normalized == m_normalized)
    return;
  m_normalized = normalized;
  RewriteTargets();
}

void CMultipleCaptureParamLink::SetTriggerMinimum(float value) {
  // Does not rewrite the targets; the new bound counts from the next call of Passes.
  m_triggerMinimum = value;
  m_triggerMinimumSet = true;
}

void CMultipleCaptureParamLink::SetTriggerMaximum(float value) {
  m_triggerMaximum = value;
  m_triggerMaximumSet = true;
}

void CMultipleCaptureParamLink::SetReverse(bool reverse) {
  if (reverse == m_reverse)
    return;
  m_reverse = reverse;
  RewriteTargets();
  m_reverseEvent.Notify();
}

void CMultipleCaptureParamLink::UpdateTargets(IConstCaptureParam* sender) {
  if (!Passes(sender) || GetSources().empty() || !m_mux)
    return;
  // Computed once before the first write, so the targets share one result even if a write changes
  // a source.
  const float y = Compute();
  for (ICaptureParam* target : GetTargets()) {
    if (IsSender(target, sender) || IsHeld(target))
      continue;
    // Enabling with a trigger window leaves the targets inside it alone.
    if (!sender && HasTriggerWindow() && Passes(target))
      continue;
    target->SetValue(m_normalized ? ValueAtPosition(y, target->GetInfo()) : y);
  }
}

// The bounds are inclusive, and one that was never set does not restrict. A null parameter passes,
// which lets an update without a sender through.
bool CMultipleCaptureParamLink::Passes(IConstCaptureParam* param) const {
  if (!param)
    return true;
  float position = param->GetValue();
  if (m_normalized)
    position = NormalizedPosition(position, param->GetInfo());
  if (m_triggerMinimumSet && position < m_triggerMinimum)
    return false;
  return !(m_triggerMaximumSet && position > m_triggerMaximum);
}

float CMultipleCaptureParamLink::Compute() const {
  float mux;
  if (m_normalized) {
    CPositions positions;
    for (const CItem& item : GetSources())
      positions.emplace_back(NormalizedPosition(item.GetSource()->GetValue(), item.GetSource()->GetInfo()));
    // The iterator hands out pointers into positions, which must therefore live until the mux
    // function returns.
    Containers::TStdConstIterator<Core::TIConstValue<float>, CPositions, CPositionToValue> values(positions);
    mux = m_mux(values);
  } else {
    Containers::TStdConstIterator<Core::TIConstValue<float>, CItems, CItemToValue> values(GetSources());
    mux = m_mux(values);
  }
  float y = m_response->GetValue(mux);
  // Clamping comes before the reversal to keep both results in 0 to 1: a response of 1.3 becomes
  // 1, reversed 0, where unclamped it would reverse to -0.3.
  if (m_normalized) {
    if (y > 1.0f)
      y = 1.0f;
    if (y < 0.0f)
      y = 0.0f;
  }
  return m_reverse ? 1.0f - y : y;
}

} // namespace Orrin::DataModel::Objects
