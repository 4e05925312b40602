#include "datamodel/TimerProxies.h"

namespace Orrin::DataModel::Objects {

void CConstCaptureParamTimerProxy::UpdateValue() {
  if (TakeDirty())
    m_valueChangedEvents.Notify();
}

void CCaptureParamTimerProxy::SetValue(float value) {
  const bool changed = Detail::Differs(value, m_rwTarget.GetValue());
  m_rwTarget.SetValue(value);
  // Taking the flag after the call also covers the target's own event for
  // this write and changes that other threads reported meanwhile: listeners
  // read the target's value, which includes them, so none goes unreported.
  if (TakeDirty() || changed)
    m_valueChangedEvents.Notify();
}

} // namespace Orrin::DataModel::Objects
