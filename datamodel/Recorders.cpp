/*
 * Binds the two recorders to their sources and supplies the sampling step that the shared base
 * runs from its timer tick. Setting a source keeps a pointer to it, takes the history's default
 * from the source's description and copies its axes. The pointer is not owned, so a source must be
 * disconnected before it is destroyed.
 */
#include "datamodel/Recorders.h"

#include "math/Constants.h"

#include <new>

namespace Orrin::DataModel::Objects {

// --- CCurveFromParamOverTime ---

CCurveFromParamOverTime::CCurveFromParamOverTime(IConstCaptureParam* param,
                                                 System::ITimerProvider& timerProvider,
                                                 const System::IClock& clock)
    : TRecorderBase(timerProvider, clock, kMaxPoints) {
  SetParam(param);
  // The tick is registered while the duration is still 0, so the history has no capacity until
  // SetDuration sizes it to 10000 / 50 = 200 points.
  SetRefreshTime(kDefaultRefreshTime);
  SetDuration(kDefaultDuration);
}

CCurveFromParamOverTime::~CCurveFromParamOverTime() {
  // Ticks stop while this object is still whole: the base destructor stops them too, but by then
  // Record is pure virtual again.
  StopTicks();
  Disconnect();
}

void CCurveFromParamOverTime::SetParam(IConstCaptureParam* param) {
  if (!param) {
    Disconnect();
    return;
  }
  m_param = param;
  EditHistory().SetDefaultValue(param->GetInfo().GetDefault());
  GetInfo().GetYInfo().Copy(param->GetInfo());
}

void CCurveFromParamOverTime::Disconnect() {
  m_param = nullptr;
  EditHistory().SetDefaultValue(0.0f);
}

bool CCurveFromParamOverTime::Record(float time) {
  // False keeps OnTick from raising the value event when nothing was sampled.
  if (!m_param)
    return false;
  EditHistory().AddValue(time, m_param->GetValue());
  return true;
}

// --- CCaptureSurfaceFromCurveOverTime ---

CCaptureSurfaceFromCurveOverTime::CCaptureSurfaceFromCurveOverTime(IConstCaptureCurve* curve,
                                                                   System::ITimerProvider& timerProvider,
                                                                   const System::IClock& clock)
    : TRecorderBase(timerProvider, clock, kMaxPoints) {
  SetCurve(curve);
  SetRefreshTime(kDefaultRefreshTime);
  // 10000 / 100 gives room for 100 curves.
  SetDuration(kDefaultDuration);
}

CCaptureSurfaceFromCurveOverTime::~CCaptureSurfaceFromCurveOverTime() {
  StopTicks();
  // Its history is emptied and its listeners told, memory allowing (a copy
  // of the flat default curve); it goes all the same.
  try {
    Disconnect();
  } catch (const std::bad_alloc&) {
    m_curve = nullptr;
  }
}

void CCaptureSurfaceFromCurveOverTime::SetCurve(IConstCaptureCurve* curve) {
  Disconnect();
  if (!curve)
    return;
  m_curve = curve;
  const IConstCurveInfo& info = curve->GetInfo();
  EditHistory().SetDefaultCurve(Math::CConstantFunction(info.GetYInfo().GetDefault()));
  GetInfo().GetYInfo().Copy(info.GetXInfo());
  GetInfo().GetZInfo().Copy(info.GetYInfo());
}

void CCaptureSurfaceFromCurveOverTime::Disconnect() {
  // Cleared before the allocation, so later ticks record nothing even when it fails.
  m_curve = nullptr;
  // Without the memory for a flat default curve (a skin unloaded short of
  // memory), the history keeps the one it had: disconnecting needs none.
  try {
    EditHistory().SetDefaultCurve(Math::CConstantFunction(0.0f));
  } catch (const std::bad_alloc&) {
  }
  RaiseValueChanged();
}

bool CCaptureSurfaceFromCurveOverTime::Record(float time) {
  if (!m_curve)
    return false;
  EditHistory().AddCurve(time, m_curve->GetValue());
  return true;
}

} // namespace Orrin::DataModel::Objects
