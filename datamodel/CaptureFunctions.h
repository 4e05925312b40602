#pragma once
// The plain capture objects of curves (IFunction) and surfaces
// (IBinaryFunction). The value is always a valid function: a null function
// given at construction is replaced by an owned clone of the shared identity
// (curves) or average (surfaces), and SetValue replaces the held function only
// once its clone exists.

#include "core/Ownership.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/LinkLimits.h"
#include "math/Function.h"
#include "math/LibraryFunctions.h"

namespace Orrin::DataModel::Detail {

// A read-only function value with its description and capture state.
template <class F, class Info, class InfoImpl>
class TConstCaptureFunction : public TConstCaptureObjectBase<const F&, Info, InfoImpl> {
public:
  // Valid until the next SetValue or the destruction of the object.
  const F& GetValue() const override { return *m_value.GetObject(); }

protected:
  // Holds function with the owned flag, or an owned clone of fallback for null.
  TConstCaptureFunction(const F* function, bool owned, const F& fallback)
      : m_value(function ? function : fallback.Clone(), function ? owned : true) {}

  Core::TOwnershipWithClone<const F> m_value;
};

// The writable form of a read-only function value ConstBase: SetValue stores a
// copy of the function it is given and raises the value-changed event on
// every call, without comparing. The copy is made in the held function while
// the function keeps its class and shape (no allocation), else it is a new
// clone.
template <class ConstBase, class F, class Info>
class TCaptureFunction : public ConstBase, public virtual TICaptureObject<const F&, Info> {
public:
  // Holds the fallback function of ConstBase.
  TCaptureFunction() : ConstBase(nullptr, true) {}

  void SetValue(const F& function) override {
    const CChangeScope change;
    // Copied where it is when the held function is this object's own.
    F* held = const_cast<F*>(this->m_value.GetObject());
    if (held != &function && !(this->m_value.IsOwned() && held->CopyFrom(function)))
      this->m_value.Set(function.Clone(), true);
    this->m_valueChanged.Notify();
  }
  void Capture() override { this->m_capture.Capture(); }
  void Release() override { this->m_capture.Release(); }
};

} // namespace Orrin::DataModel::Detail

namespace Orrin::DataModel::Objects {

// A read-only curve. Derived classes that own their function themselves give
// it with owned false.
class CConstCaptureCurve
    : public Detail::TConstCaptureFunction<Math::IFunction, IConstCurveInfo, CCurveInfo> {
public:
  // A null function gives an owned clone of the shared identity.
  CConstCaptureCurve(const Math::IFunction* function, bool owned)
      : TConstCaptureFunction(function, owned, Math::SharedIdentity()) {}
};

// A curve; it starts as the identity.
class CCaptureCurve : public Detail::TCaptureFunction<CConstCaptureCurve, Math::IFunction, IConstCurveInfo> {
};

// A read-only surface.
class CConstCaptureSurface
    : public Detail::TConstCaptureFunction<Math::IBinaryFunction, IConstSurfaceInfo, CSurfaceInfo> {
public:
  // A null function gives an owned clone of the shared average, (x + y) / 2.
  CConstCaptureSurface(const Math::IBinaryFunction* function, bool owned)
      : TConstCaptureFunction(function, owned, Math::SharedAverage()) {}
};

// A surface; it starts as the average.
class CCaptureSurface
    : public Detail::TCaptureFunction<CConstCaptureSurface, Math::IBinaryFunction, IConstSurfaceInfo> {};

} // namespace Orrin::DataModel::Objects
