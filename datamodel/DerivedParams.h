#pragma once
// Read-only parameters that compute their value instead of storing it: the
// value of a curve at an x parameter, of a surface at an x and a y parameter,
// and of a constant function object. The first two follow their inputs: their
// value event is raised whenever an input changes, their description is the
// one of the function's values, and they count as captured from the first
// input's capture to the last input's release. Like a link, each passes one
// change on a bounded number of times (LinkLimits.h).

#include "core/Commands.h"
#include "core/Events.h"
#include "core/Ownership.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/LinkLimits.h"
#include "datamodel/ParamInfo.h"
#include "math/Function.h"

namespace Orrin::DataModel::Detail {

// What the curve and surface value parameters share: the three events, the
// description, and inputs whose events they follow.
class CFunctionValueParamBase : public virtual TIConstCaptureObjectWrapper<float, Objects::IConstParamInfo> {
public:
  CFunctionValueParamBase(const CFunctionValueParamBase&) = delete;
  CFunctionValueParamBase& operator=(const CFunctionValueParamBase&) = delete;

  // The empty continuous description, then a copy of the description of the
  // function's values.
  const Objects::CParamInfo& GetInfo() const override { return m_info; }
  Objects::CParamInfo& GetInfo() override { return m_info; }
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueEvent; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvent; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvent; }
  // While any input is captured.
  bool IsCaptured() const override { return m_capturedInputs > 0; }
  CLinkLimits& GetLimits() { return m_limits; }

protected:
  // inputs: how many objects the parameter follows.
  explicit CFunctionValueParamBase(int inputs) : m_inputs(inputs) {
    m_limits.SetFinalWrite([this] { m_valueEvent.Notify(); });
  }
  // Whether a read (its scope opened by the read) may read the inputs; when
  // not, the read gives the default value.
  bool AcceptRead(const CValueReadScope& read) const { return m_limits.AcceptRead(read); }
  ~CFunctionValueParamBase() override = default;

  // One input, T a read-only capture object: while it is set, each of its
  // value events raises the owner's, and its capture state counts towards the
  // owner's. Unsetting a captured input counts as its release.
  template <class T>
  class TInput {
  public:
    explicit TInput(CFunctionValueParamBase& owner) : m_owner(owner) {}
    TInput(const TInput&) = delete;
    TInput& operator=(const TInput&) = delete;
    ~TInput() { Set(nullptr); }

    T* Get() const { return m_object; }
    void Set(T* object) {
      if (m_object) {
        m_object->GetValueChangedEventProvider().RemoveListener(&m_valueListener);
        m_object->GetCaptureEventProvider().RemoveListener(&m_captureListener);
        m_object->GetReleaseEventProvider().RemoveListener(&m_releaseListener);
        OnReleased();
      }
      m_object = object;
      if (m_object) {
        m_object->GetValueChangedEventProvider().AddListener(m_valueListener);
        m_object->GetCaptureEventProvider().AddListener(m_captureListener);
        m_object->GetReleaseEventProvider().AddListener(m_releaseListener);
      }
    }

  private:
    void OnValueChanged() {
      m_owner.m_limits.WriteWithin(m_owner.m_inputs, [this] { m_owner.m_valueEvent.Notify(); });
    }
    void OnCaptured() {
      if (m_captured)
        return;
      m_captured = true;
      if (m_owner.m_capturedInputs++ == 0)
        m_owner.m_captureEvent.Notify();
    }
    void OnReleased() {
      if (!m_captured)
        return;
      m_captured = false;
      if (--m_owner.m_capturedInputs == 0)
        m_owner.m_releaseEvent.Notify();
    }

    CFunctionValueParamBase& m_owner;
    T* m_object = nullptr;
    bool m_captured = false;
    Core::TCommand<TInput> m_valueListener{this, &TInput::OnValueChanged};
    Core::TCommand<TInput> m_captureListener{this, &TInput::OnCaptured};
    Core::TCommand<TInput> m_releaseListener{this, &TInput::OnReleased};
  };

  // Sets the function input: the description becomes a copy of the
  // description of the new function's values and follows its changes.
  template <class T>
  void SetFunction(TInput<T>& input, T* function) {
    if (T* old = input.Get())
      old->GetInfo().GetEventProvider().RemoveListener(&m_descriptionListener);
    input.Set(function);
    if (!function)
      return;
    CopyDescription();
    function->GetInfo().GetEventProvider().AddListener(m_descriptionListener);
  }
  // Copies the description of the function's values; the function is set.
  virtual void CopyDescription() = 0;

private:
  Core::CEventProvider m_valueEvent;
  Core::CEventProvider m_captureEvent;
  Core::CEventProvider m_releaseEvent;
  Objects::CParamInfo m_info;
  int m_capturedInputs = 0;
  const int m_inputs;
  // Also reports from the const reads.
  mutable CLinkLimits m_limits;
  Core::TCommand<CFunctionValueParamBase> m_descriptionListener{this,
                                                                &CFunctionValueParamBase::CopyDescription};
};

} // namespace Orrin::DataModel::Detail

namespace Orrin::DataModel::Objects {

// The value of a curve at the value of an x parameter; its description is a
// copy of the curve's y axis.
class CCaptureCurveValueParam final : public Detail::CFunctionValueParamBase {
public:
  CCaptureCurveValueParam(IConstCaptureParam* x, IConstCaptureCurve* curve);
  ~CCaptureCurveValueParam() override { Disconnect(); }

  void SetCurve(IConstCaptureCurve* curve) { SetFunction(m_curve, curve); }
  void SetX(IConstCaptureParam* x) { m_x.Set(x); }
  IConstCaptureCurve* GetCurve() const { return m_curve.Get(); }
  IConstCaptureParam* GetX() const { return m_x.Get(); }

  // The curve at x; the description's default without curve or x.
  float GetValue() const override;
  void Disconnect() override;

private:
  void CopyDescription() override;

  TInput<IConstCaptureCurve> m_curve{*this};
  TInput<IConstCaptureParam> m_x{*this};
};

// The value of a surface at the values of an x and a y parameter; its
// description is a copy of the surface's z description.
class CCaptureSurfaceValueParam final : public Detail::CFunctionValueParamBase {
public:
  CCaptureSurfaceValueParam(IConstCaptureParam* x, IConstCaptureParam* y, IConstCaptureSurface* surface);
  ~CCaptureSurfaceValueParam() override { Disconnect(); }

  void SetSurface(IConstCaptureSurface* surface) { SetFunction(m_surface, surface); }
  void SetX(IConstCaptureParam* x) { m_x.Set(x); }
  void SetY(IConstCaptureParam* y) { m_y.Set(y); }
  IConstCaptureSurface* GetSurface() const { return m_surface.Get(); }

  // The surface at (x, y); the description's default without surface, x or
  // y.
  float GetValue() const override;
  void Disconnect() override;

private:
  void CopyDescription() override;

  TInput<IConstCaptureSurface> m_surface{*this};
  TInput<IConstCaptureParam> m_x{*this};
  TInput<IConstCaptureParam> m_y{*this};
};

// The value of a constant function object as a parameter that is never
// captured. The adapter raises none of its events itself: a derived object
// whose constant changes raises the value event.
class CConstantToCaptureParamAdapter : public virtual TIConstCaptureObject<float, IConstParamInfo> {
public:
  // Holds constant without owning it; without one, holds a constant 0 of its
  // own.
  explicit CConstantToCaptureParamAdapter(const Math::IConstant* constant = nullptr);
  CConstantToCaptureParamAdapter(const CConstantToCaptureParamAdapter&) = delete;
  CConstantToCaptureParamAdapter& operator=(const CConstantToCaptureParamAdapter&) = delete;

  float GetValue() const override { return m_constant->GetValue(); }
  // The empty continuous description until its owner fills it.
  const CParamInfo& GetInfo() const override { return m_info; }
  CParamInfo& GetInfo() override { return m_info; }
  bool IsCaptured() const override { return false; }
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueEvent; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvent; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvent; }

protected:
  void RaiseValueChanged() { m_valueEvent.Notify(); }

private:
  CParamInfo m_info;
  Core::TOwnershipWithClone<const Math::IConstant> m_constant;
  Core::CEventProvider m_valueEvent;
  Core::CEventProvider m_captureEvent;
  Core::CEventProvider m_releaseEvent;
};

} // namespace Orrin::DataModel::Objects
