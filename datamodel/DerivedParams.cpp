/*
 * Computes a value on each read from a curve or surface and its input parameters, keeping no
 * result. The setters attach the inputs, and the shared base then forwards their events and copies
 * the description of the function's values, whose default is the fallback for refused reads.
 */
#include "datamodel/DerivedParams.h"

#include "math/Constants.h"

namespace Orrin::DataModel::Objects {

// --- CCaptureCurveValueParam ---

CCaptureCurveValueParam::CCaptureCurveValueParam(IConstCaptureParam* x, IConstCaptureCurve* curve)
    : CFunctionValueParamBase(2) {
  SetCurve(curve);
  SetX(x);
}

float CCaptureCurveValueParam::GetValue() const {
  // Opened before the inputs are read, so that nested reads count towards the same bound: with
  // another curve value parameter over a stored x as x, the outermost read counts two.
  const CValueReadScope read;
  const IConstCaptureCurve* curve = m_curve.Get();
  const IConstCaptureParam* x = m_x.Get();
  if (!curve || !x || !AcceptRead(read))
    return GetInfo().GetDefault();
  return curve->GetValue().GetValue(x->GetValue());
}

void CCaptureCurveValueParam::Disconnect() {
  // Unsetting the curve also removes the description listener, which the input's own destructor
  // would leave attached.
  SetCurve(nullptr);
  SetX(nullptr);
}

void CCaptureCurveValueParam::CopyDescription() { GetInfo().Copy(m_curve.Get()->GetInfo().GetYInfo()); }

// --- CCaptureSurfaceValueParam ---

CCaptureSurfaceValueParam::CCaptureSurfaceValueParam(IConstCaptureParam* x, IConstCaptureParam* y,
                                                     IConstCaptureSurface* surface)
    : CFunctionValueParamBase(3) {
  SetSurface(surface);
  SetX(x);
  SetY(y);
}

float CCaptureSurfaceValueParam::GetValue() const {
  const CValueReadScope read;
  const IConstCaptureSurface* surface = m_surface.Get();
  const IConstCaptureParam* x = m_x.Get();
  const IConstCaptureParam* y = m_y.Get();
  if (!surface || !x || !y || !AcceptRead(read))
    return GetInfo().GetDefault();
  return surface->GetValue().GetValue(x->GetValue(), y->GetValue());
}

void CCaptureSurfaceValueParam::Disconnect() {
  SetSurface(nullptr);
  SetX(nullptr);
  SetY(nullptr);
}

// SetFunction sets the surface before it calls this, so Get is not null.
void CCaptureSurfaceValueParam::CopyDescription() { GetInfo().Copy(m_surface.Get()->GetInfo().GetZInfo()); }

// --- CConstantToCaptureParamAdapter ---

CConstantToCaptureParamAdapter::CConstantToCaptureParamAdapter(const Math::IConstant* constant)
    : m_constant(constant ? constant : new Math::CConstant(0.0f), !constant) {}

} // namespace Orrin::DataModel::Objects
