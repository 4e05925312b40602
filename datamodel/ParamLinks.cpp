/*
 * Maps values between parameters and uses the mapping in a one-way link and a two-way connection.
 * The link reads its source on each update and writes the mapped value, or in difference mode the
 * change in it, to its target. The connection listens to both parameters and passes changes,
 * captures and releases across. Its writes go through m_limits; for a write not made at once, it
 * notes the direction for the final-write callback. Both classes remember the last values, from
 * which difference mode works out the change.
 */
#include "datamodel/ParamLinks.h"

namespace Orrin::DataModel::Objects {

// The value 5 in the range 0 to 20 gives 0.25. An empty range would divide by zero, so the
// distance from the minimum is returned: 5 with both limits at 2 gives 3. Values outside the range
// give positions outside 0 to 1.
float NormalizedPosition(float value, const IConstParamInfo& info) {
  const float min = info.GetMin();
  const float max = info.GetMax();
  return max == min ? value - min : (value - min) / (max - min);
}

// Position 0.25 in the range 0 to 20 gives 5; in an empty range the result is the minimum.
float ValueAtPosition(float position, const IConstParamInfo& info) {
  const float min = info.GetMin();
  return min + position * (info.GetMax() - min);
}

float CParamMapping::Map(float value, const Math::IFunction& response, const IConstParamInfo& from,
                         const IConstParamInfo& to) const {
  if (normalized) {
    float y = response.GetValue(NormalizedPosition(value, from));
    if (reverse)
      y = 1.0f - y;
    return ValueAtPosition(y, to);
  }
  const float y = response.GetValue(value);
  // Mirrors the result within the target's range: in 10 to 30, 12 becomes 28.
  return reverse ? to.GetMin() + to.GetMax() - y : y;
}

float CParamMapping::MapBack(float value, const Math::IFunction& inverse, const IConstParamInfo& from,
                             const IConstParamInfo& to) const {
  if (normalized) {
    // The steps of Map in opposite order: the reversal comes off before the inverse response is
    // applied. Here "from" is the parameter that Map writes to.
    float position = NormalizedPosition(value, from);
    if (reverse)
      position = 1.0f - position;
    return ValueAtPosition(inverse.GetValue(position), to);
  }
  return inverse.GetValue(reverse ? to.GetMin() + to.GetMax() - value : value);
}

// --- CCaptureParamLink ---

CCaptureParamLink::CCaptureParamLink(IConstCaptureParam* source)
    : TCaptureObjectLink(source), m_response(&Math::SharedIdentity(), false) {}

// Null keeps the present response; any other function becomes owned by the link.
void CCaptureParamLink::SetResponseFunction(Math::IFunction* function) {
  if (!function)
    return;
  m_response.Set(function, true);
  UpdateUnlessModifyOnly();
}

// The shared curve is held without ownership. The inverse is fetched only because the call
// delivers both; a one-way link has no use for it.
void CCaptureParamLink::SetResponseCurve(EParamValueCurve code) {
  const Math::IFunction* curve = nullptr;
  const Math::IFunction* inverse = nullptr;
  GetParamValueCurveFunctions(code, curve, inverse);
  m_response.Set(curve, false);
  UpdateUnlessModifyOnly();
}

void CCaptureParamLink::SetNormalized(bool normalized) {
  if (normalized == m_normalized)
    return;
  m_normalized = normalized;
  UpdateUnlessModifyOnly();
}

void CCaptureParamLink::SetDiffMode(bool diff) {
  if (diff == m_diffMode)
    return;
  m_diffMode = diff;
  // Entering difference mode writes nothing, as it carries only later changes; leaving it puts the
  // target back on the full mapped value.
  if (!diff)
    UpdateUnlessModifyOnly();
}

void CCaptureParamLink::SetReverse(bool reverse) {
  if (reverse == m_reverse)
    return;
  m_reverse = reverse;
  UpdateUnlessModifyOnly();
  m_reverseEvent.Notify();
}

void CCaptureParamLink::Update() {
  IConstCaptureParam* source = GetSource();
  if (!source)
    return;
  const float value = source->GetValue();
  // In modify-only mode an update without a new source value leaves the target as it is.
  if (IsModifyOnly() && value == m_lastSourceValue)
    return;
  if (ICaptureParam* target = GetTarget()) {
    // Adds the mapped change and so keeps the target's offset: with the identity response, a
    // source going from 2 to 5 moves a target from 10 to 13.
    if (m_diffMode)
      target->SetValue(target->GetValue() + Map(value) - Map(m_lastSourceValue));
    else
      target->SetValue(Map(value));
  }
  // Stored after the write, because the difference above needs the previous value.
  m_lastSourceValue = value;
}

// Makes the present value the starting point, so that difference mode and modify-only react to
// later changes alone. Needs a source.
void CCaptureParamLink::OnEnabled() { m_lastSourceValue = GetSource()->GetValue(); }

float CCaptureParamLink::Map(float value) const {
  const CParamMapping mapping{m_normalized, m_reverse};
  return mapping.Map(value, *m_response.GetObject(), GetSource()->GetInfo(), GetTarget()->GetInfo());
}

void CCaptureParamLink::UpdateUnlessModifyOnly() {
  if (!IsModifyOnly())
    UpdateWithinLimits();
}

// --- CCaptureParamConnection ---

CCaptureParamConnection::CCaptureParamConnection() {
  // The state is checked again because the connection may have been disabled or lost a parameter
  // since the write became due. The last values still date from the last propagation that went
  // through, so difference mode catches up on the whole change.
  m_limits.SetFinalWrite([this] {
    if (m_enabled && m_param1 && m_param2)
      Propagate(m_dueForward, m_dueForward ? m_lastValue1 : m_lastValue2);
  });
}

CCaptureParamConnection::~CCaptureParamConnection() {
  // The callback captures this object, so it is removed before anything else goes. If the
  // connection is still enabled, both parameters must still exist, since disabling calls them.
  m_limits.SetFinalWrite(nullptr);
  SetEnabled(false);
}

// Disabling first takes listeners and captures off the old parameter. The enabled state survives a
// null parameter, and the listeners are added once both parameters are present.
void CCaptureParamConnection::SetParam(ICaptureParam*& slot, ICaptureParam* param) {
  const bool enabled = m_enabled;
  SetEnabled(false);
  slot = param;
  SetEnabled(enabled);
}

void CCaptureParamConnection::SetResponseCurve(EParamValueCurve code) {
  GetParamValueCurveFunctions(code, m_forward, m_inverse);
  // After a change of settings parameter 1 leads, and parameter 2 follows the new mapping.
  if (m_enabled)
    OnParam1Changed();
}

void CCaptureParamConnection::SetNormalized(bool normalized) {
  if (normalized == m_normalized)
    return;
  m_normalized = normalized;
  if (m_enabled)
    OnParam1Changed();
}

void CCaptureParamConnection::SetDiffMode(bool diff) {
  if (diff == m_diffMode)
    return;
  m_diffMode = diff;
  if (!diff && m_enabled)
    OnParam1Changed();
}

void CCaptureParamConnection::SetReverse(bool reverse) {
  if (reverse == m_reverse)
    return;
  m_reverse = reverse;
  if (m_enabled)
    OnParam1Changed();
  m_reverseEvent.Notify();
}

void CCaptureParamConnection::SetEnabled(bool enabled) {
  const bool changed = enabled != m_enabled;
  if (m_param1 && m_param2) {
    if (enabled && !m_enabled) {
      // A capture begun earlier raised its event before anyone listened here, so it is passed on
      // by hand.
      if (m_param1->IsCaptured())
        OnParam1Captured();
      Subscribe(*m_param1, m_param1ChangedListener, m_param1CapturedListener, m_param1ReleasedListener);
      // When parameter 1 is captured, parameter 2 may be captured only through the step above;
      // passing that back would make each hold the other.
      if (!m_param1->IsCaptured() && m_param2->IsCaptured())
        OnParam2Captured();
      Subscribe(*m_param2, m_param2ChangedListener, m_param2CapturedListener, m_param2ReleasedListener);
      m_listening = true;
      m_enabled = true;
      // Must precede the first propagation, so that difference mode starts with no change to
      // carry.
      m_lastValue1 = m_param1->GetValue();
      m_lastValue2 = m_param2->GetValue();
      OnParam1Changed();
    } else if (!enabled) {
      if (m_listening) {
        Unsubscribe(*m_param2, m_param2ChangedListener, m_param2CapturedListener, m_param2ReleasedListener);
        Unsubscribe(*m_param1, m_param1ChangedListener, m_param1CapturedListener, m_param1ReleasedListener);
        m_listening = false;
      }
      // With the listeners gone no release event arrives any more, so the captures that this
      // connection placed are given back here.
      if (m_param2Captured)
        OnParam1Released();
      if (m_param1Captured)
        OnParam2Released();
    }
  }
  m_enabled = enabled;
  if (changed)
    m_enabledEvent.Notify();
}

void CCaptureParamConnection::SetPaused(bool paused) {
  if (paused == m_paused)
    return;
  m_paused = paused;
  // Propagate writes nothing during a pause. Switching off and on takes the present values as the
  // new start and, in normal mode, drives parameter 2 from parameter 1 again.
  if (!paused && m_enabled) {
    SetEnabled(false);
    SetEnabled(true);
  }
}

void CCaptureParamConnection::Disconnect() {
  SetParam1(nullptr);
  SetParam2(nullptr);
}

void CCaptureParamConnection::OnParam1Captured() {
  m_param2Captured = true;
  m_param2->Capture();
}

void CCaptureParamConnection::OnParam1Changed() {
  // The last value is read when the write runs, not when it is requested.
  if (!m_limits.WriteWithin(2, [this] { Propagate(true, m_lastValue1); }))
    m_dueForward = true;
}

void CCaptureParamConnection::OnParam1Released() {
  m_param2Captured = false;
  m_param2->Release();
}

void CCaptureParamConnection::OnParam2Captured() {
  m_param1Captured = true;
  m_param1->Capture();
}

void CCaptureParamConnection::OnParam2Changed() {
  if (!m_limits.WriteWithin(2, [this] { Propagate(false, m_lastValue2); }))
    m_dueForward = false;
}

void CCaptureParamConnection::OnParam2Released() {
  m_param1Captured = false;
  m_param1->Release();
}

void CCaptureParamConnection::Subscribe(ICaptureParam& param, Core::ICommand& changed,
                                        Core::ICommand& captured, Core::ICommand& released) {
  param.GetValueChangedEventProvider().AddListener(changed);
  param.GetCaptureEventProvider().AddListener(captured);
  param.GetReleaseEventProvider().AddListener(released);
}

void CCaptureParamConnection::Unsubscribe(ICaptureParam& param, Core::ICommand& changed,
                                          Core::ICommand& captured, Core::ICommand& released) {
  param.GetValueChangedEventProvider().RemoveListener(&changed);
  param.GetCaptureEventProvider().RemoveListener(&captured);
  param.GetReleaseEventProvider().RemoveListener(&released);
}

void CCaptureParamConnection::Propagate(bool forward, float lastFromValue) {
  if (m_paused)
    return;
  // Writing the driven parameter can raise its change event, which leads back here at depth 2
  // before the outer call has ended.
  ++m_depth;
  ICaptureParam* from = forward ? m_param1 : m_param2;
  ICaptureParam* to = forward ? m_param2 : m_param1;
  // The echo of a propagation (the driven parameter's own change event
  // driving back) is cut, except in normal mode with the constraint on.
  const bool echoCut = m_depth >= 2 && (!m_constraint || m_diffMode);
  // A skipped propagation leaves the last values alone, so in difference mode the next one in that
  // direction includes the missed change.
  if (!echoCut && from && to && !(m_held && m_held->IsHeld(to))) {
    if (m_diffMode) {
      const float value = from->GetValue();
      to->SetValue(to->GetValue() + MapValue(forward, value) - MapValue(forward, lastFromValue));
    } else {
      const float mapped = MapValue(forward, from->GetValue());
      to->SetValue(mapped);
      // The driven parameter may keep another value than it was given. With the constraint on, the
      // kept value is mapped back: with the identity response, if 2.4 is kept as 2, the driving
      // parameter is set to 2 as well. The depth test stops this correction from starting another,
      // and the 0 is unused in normal mode.
      if (to->GetValue() != mapped && m_constraint && m_depth < 2)
        Propagate(!forward, 0.0f);
    }
    // Read back from the parameters, so that the next difference starts from what they really
    // kept.
    m_lastValue1 = m_param1->GetValue();
    m_lastValue2 = m_param2->GetValue();
  }
  --m_depth;
}

// Needs both parameters. Backwards, parameter 2 is the one read, so its description comes first.
float CCaptureParamConnection::MapValue(bool forward, float value) const {
  const CParamMapping mapping{m_normalized, m_reverse};
  if (forward)
    return mapping.Map(value, *m_forward, m_param1->GetInfo(), m_param2->GetInfo());
  return mapping.MapBack(value, *m_inverse, m_param2->GetInfo(), m_param1->GetInfo());
}

} // namespace Orrin::DataModel::Objects
