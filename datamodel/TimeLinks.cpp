/*
 * Computes linear glides of a parameter and wraps one in an animator that is itself the glide's
 * source. A value set on the animator is clamped and announced; the link then takes its start and
 * end once and writes interpolated steps on later ticks. Changes of the target come back through a
 * listener, and two flags separate the animator's own writes from outside ones.
 */
#include "datamodel/TimeLinks.h"

namespace Orrin::DataModel::Objects {

// --- CCaptureParamTimeLink ---

bool CCaptureParamTimeLink::StartAnimation() {
  IConstCaptureParam* source = GetSource();
  ICaptureParam* target = GetTarget();
  if (!source || !target)
    return false;
  m_start = target->GetValue();
  const IConstParamInfo& range = target->GetInfo();
  m_end = source->GetValue();
  if (m_end > range.GetMax())
    m_end = range.GetMax();
  if (m_end < range.GetMin())
    m_end = range.GetMin();
  return m_start != m_end;
}

bool CCaptureParamTimeLink::ApplyStep(double fraction) {
  ICaptureParam* target = GetTarget();
  if (!target)
    return true;
  // Reporting false here ends the glide early once the target holds the end value. Otherwise a
  // glide from 2 to 10 writes 4 at fraction 0.25.
  if (target->GetValue() == m_end)
    return false;
  // The last step lands on the end value exactly.
  target->SetValue(fraction >= 1.0 ? m_end : m_start + (m_end - m_start) * static_cast<float>(fraction));
  return true;
}

// --- CCaptureParamAnimation ---

CCaptureParamAnimation::CCaptureParamAnimation(System::ITimerProvider& timerProvider,
                                               const System::IClock& clock)
    : m_timeLink(timerProvider, clock) {
  m_timeLink.SetEnabled(true);
}

CCaptureParamAnimation::~CCaptureParamAnimation() { Disconnect(); }

void CCaptureParamAnimation::Connect(ICaptureParam& param) {
  Disconnect();
  // The range must be copied before SetValue clamps against it, and the value taken before the
  // animator becomes the link's source.
  m_info.Copy(param.GetInfo());
  m_timeLink.SetTarget(&param);
  SetValue(param.GetValue());
  m_timeLink.SetSource(this);
  param.GetValueChangedEventProvider().AddListener(m_followListener);
  param.GetInfo().GetEventProvider().AddListener(m_infoListener);
}

void CCaptureParamAnimation::Disconnect() {
  // Listeners come off while the link can still name the parameter.
  if (ICaptureParam* param = m_timeLink.GetTarget()) {
    param->GetValueChangedEventProvider().RemoveListener(&m_followListener);
    param->GetInfo().GetEventProvider().RemoveListener(&m_infoListener);
  }
  m_timeLink.Disconnect();
}

void CCaptureParamAnimation::SetValue(float value) {
  // Restoring the earlier flag instead of clearing it keeps the guard up when calls nest.
  const bool wasSetting = m_setting;
  m_setting = true;
  // With a maximum of 1 and a present value of 1, setting 2 stores 1 again and still notifies.
  if (value != m_value) {
    m_value = value;
    if (m_value > m_info.GetMax())
      m_value = m_info.GetMax();
    else if (m_value < m_info.GetMin())
      m_value = m_info.GetMin();
    m_valueEvent.Notify();
  }
  m_setting = wasSetting;
}

void CCaptureParamAnimation::Capture() {
  if (m_captured)
    return;
  m_captured = true;
  m_captureEvent.Notify();
}

void CCaptureParamAnimation::Release() {
  if (!m_captured)
    return;
  m_captured = false;
  m_releaseEvent.Notify();
}

void CCaptureParamAnimation::SetEnabled(bool enabled) {
  if (enabled == m_enabled)
    return;
  m_enabled = enabled;
  // The link gets 0 while m_duration keeps the chosen time for the next enabling.
  m_timeLink.SetDuration(enabled ? m_duration : 0);
  m_enabledEvent.Notify();
}

void CCaptureParamAnimation::SetDuration(int milliseconds) {
  m_duration = milliseconds;
  if (m_enabled)
    m_timeLink.SetDuration(milliseconds);
}

void CCaptureParamAnimation::OnParamChanged() {
  // Without this check, a step writing 5 during a glide from 0 to 10 would make 5 the animator's
  // own value.
  if (m_setting || m_timeLink.IsApplying())
    return;
  if (ICaptureParam* param = m_timeLink.GetTarget())
    SetValue(param->GetValue());
}

void CCaptureParamAnimation::OnParamInfoChanged() {
  if (ICaptureParam* param = m_timeLink.GetTarget())
    m_info.Copy(param->GetInfo());
}

} // namespace Orrin::DataModel::Objects
