/*
 * Builds and copies the descriptions of curves and surfaces. Copy runs through CopyAxes, which
 * detaches the axis listener meanwhile, so a single notification goes out once axes and texts are
 * in place. A curve also has a default, either set explicitly or built from the y axis when first
 * asked for.
 */
#include "datamodel/FunctionInfo.h"

#include "math/Constants.h"

namespace Orrin::DataModel::Objects {

CCurveInfo::CCurveInfo() : Base("", "") {}

CCurveInfo::CCurveInfo(const char* name, const IConstParamInfo& x, const IConstParamInfo& y)
    : Base(name, "") {
  CopyAxes({&x, &y});
}

CCurveInfo::CCurveInfo(const CCurveInfo& other)
    : Base(other), m_explicitDefault(other.m_explicitDefault ? other.m_explicitDefault->Clone() : nullptr) {}

CCurveInfo::CCurveInfo(const IConstCurveInfo& other) : Base(nullptr, nullptr) { Copy(other); }

CCurveInfo& CCurveInfo::operator=(const CCurveInfo& other) {
  Copy(other);
  return *this;
}

const Math::IFunction& CCurveInfo::GetDefaultCurve() const {
  if (m_explicitDefault)
    return *m_explicitDefault;
  if (!m_madeDefault)
    m_madeDefault = std::make_unique<Math::CConstantFunction>(GetYInfo().GetDefault());
  return *m_madeDefault;
}

void CCurveInfo::SetDefaultCurve(const Math::IFunction& curve) {
  // Clone first: curve may be one of the held defaults.
  std::unique_ptr<const Math::IFunction> clone(curve.Clone());
  m_madeDefault.reset();
  m_explicitDefault = std::move(clone);
}

void CCurveInfo::Copy(const IConstCurveInfo& other) {
  CopyAxes({&other.GetXInfo(), &other.GetYInfo()});
  StoreTexts(other);
  // The default becomes explicit here even if the other's was made on demand: copied at a y
  // default of 0.5, it stays at 0.5 when the y default later moves to 1.
  SetDefaultCurve(other.GetDefaultCurve());
  NotifyChanged();
}

void CCurveInfo::OnAxisChanged() {
  // Dropped before the event goes out, so that a listener asking for the default curve does not
  // get a constant at the old y default.
  m_madeDefault.reset();
  Base::OnAxisChanged();
}

CSurfaceInfo::CSurfaceInfo() : Base("", "") {}

CSurfaceInfo::CSurfaceInfo(const IConstSurfaceInfo& other) : Base(other.GetName(), other.GetComment()) {
  CopyAxes({&other.GetXInfo(), &other.GetYInfo(), &other.GetZInfo()});
}

CSurfaceInfo& CSurfaceInfo::operator=(const CSurfaceInfo& other) {
  Copy(other);
  return *this;
}

void CSurfaceInfo::Copy(const IConstSurfaceInfo& other) {
  CopyAxes({&other.GetXInfo(), &other.GetYInfo(), &other.GetZInfo()});
  StoreTexts(other);
  NotifyChanged();
}

} // namespace Orrin::DataModel::Objects
