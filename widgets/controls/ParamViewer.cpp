/*
 * Keeps a widget's position and a parameter's value in step. Value changes and mapping changes
 * both lead to UpdatePosition, which notifies only when the position differs. Writes go the other
 * way: a position becomes a value set on the parameter, and the stored position follows through
 * the value-changed event.
 */
#include "widgets/controls/ParamViewer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace Orrin::DataModel::Controls {

using Objects::ICaptureParam;
using Objects::IConstCaptureParam;

// --- CBaseParamViewer ---

CBaseParamViewer::CBaseParamViewer(IConstCaptureParam& param) : CParamViewerConfig(param.GetInfo()) {
  GetChangedEventProvider().AddListener(&m_positionCommand);
  SetParam(param);
}

CBaseParamViewer::~CBaseParamViewer() {
  GetChangedEventProvider().RemoveListener(&m_positionCommand);
  m_param->GetValueChangedEventProvider().RemoveListener(&m_updateCommand);
  m_param->GetCaptureEventProvider().RemoveListener(&m_mirrorCapture);
  m_param->GetReleaseEventProvider().RemoveListener(&m_mirrorRelease);
}

void CBaseParamViewer::SetParam(IConstCaptureParam& param) {
  if (m_param) {
    m_param->GetValueChangedEventProvider().RemoveListener(&m_updateCommand);
    m_param->GetCaptureEventProvider().RemoveListener(&m_mirrorCapture);
    m_param->GetReleaseEventProvider().RemoveListener(&m_mirrorRelease);
  }
  // Assigned before SetParamInfo, whose changed event already runs UpdatePosition, which reads
  // this pointer.
  m_param = &param;
  m_param->GetValueChangedEventProvider().AddListener(&m_updateCommand);
  m_param->GetCaptureEventProvider().AddListener(&m_mirrorCapture);
  m_param->GetReleaseEventProvider().AddListener(&m_mirrorRelease);
  SetParamInfo(m_param->GetInfo());
  UpdatePosition();
}

void CBaseParamViewer::UpdatePosition() {
  const float position = ValueToPosition(m_param->GetValue(), true);
  if (position == m_position)
    return;
  m_position = position;
  m_positionChanged.Notify();
}

// --- CParamControl ---

CParamControl::CParamControl(ICaptureParam& param) : CBaseParamViewer(param), m_editable(&param) {
  SetParam(param);
}

CParamControl::~CParamControl() { GetOwnCapture().Release(*m_editable); }

void CParamControl::Connect(ICaptureParam& param) {
  // Must reach the old parameter while the mirror still listens to it, or the mirror could stay
  // captured. Reconnecting the same parameter keeps the gesture going.
  if (&param != m_editable)
    GetOwnCapture().Release(*m_editable);
  m_editable = &param;
  SetParam(param);
}

void CParamControl::SetPosition(float position) {
  if (!IsEnabled() || std::isnan(position))
    return;
  m_editable->SetValue(PositionToValue(std::clamp(position, 0.0f, 1.0f)));
}

void CParamControl::ResetToDefault() {
  if (!IsEnabled())
    return;
  // Bypasses the position mapping, so discrete positions don't round the default.
  m_editable->SetValue(m_editable->GetInfo().GetDefault());
}

void ResetToDefaultAsOneEdit(std::initializer_list<IParamControl*> controls) {
  std::vector<IParamControl*> capturedHere;
  for (IParamControl* control : controls)
    if (!control->IsCaptured()) {
      // A control listed twice is found captured the second time, so it is released once.
      control->Capture();
      capturedHere.push_back(control);
    }
  for (IParamControl* control : controls)
    control->ResetToDefault();
  for (IParamControl* control : capturedHere)
    control->Release();
}

void CParamControl::ShowParamCaptured() { GetParamCaptureMirror().Capture(); }

void CParamControl::KeepParamCaptured() { GetParamCaptureMirror().Capture(); }

void CParamControl::SetFineMode(bool fine) {
  if (fine == m_fine)
    return;
  m_fine = fine;
  // From the stored count, not the zoomed one, so that switching off gives
  // exactly the count back whatever the zoom.
  const int count = GetStoredPositionsCount();
  if (count < 0)
    return; // continuous
  if (fine) {
    // Splits each step into ratio steps, so the old positions stay on the grid: 11 at ratio 10
    // gives 101, and (101 - 1) / 10 + 1 gives 11 back.
    const long long request = static_cast<long long>(m_fineRatio) * (count - 1) + 1;
    if (request <= INT_MAX)
      SetPositionsCount(static_cast<int>(request));
    // The parameter's natural count limits it (an integer parameter): keep
    // the count, without fine mode.
    if (GetStoredPositionsCount() != request) {
      // The limit may have stored a count in between: with a natural count of 50, 11 requests 101
      // but stores 50.
      SetPositionsCount(count);
      m_fine = false;
    }
  } else {
    StorePositionsCount((count - 1) / m_fineRatio + 1);
  }
}

void CParamControl::SetFineRatio(int ratio) {
  ratio = std::max(ratio, 1);
  if (ratio == m_fineRatio)
    return;
  // The count must be divided by the ratio that multiplied it, so fine mode goes off before the
  // ratio changes: from 10 to 5, 101 becomes 11, then 51.
  if (m_fine) {
    SetFineMode(false);
    m_fineRatio = ratio;
    SetFineMode(true);
  } else {
    m_fineRatio = ratio;
  }
}

} // namespace Orrin::DataModel::Controls
