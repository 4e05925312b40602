#pragma once
// Formula objects: a read-only parameter, curve or surface computed by a
// formula whose free names are bound to other capture objects. Each binding
// follows its object: the object's current value is written into the formula
// at once and again after every change, and the formula object raises its own
// value-changed event when the formula used the value. The formula object
// counts as captured while any object it follows is captured.
//
// The formula is parsed once, when the object is made; a change of a followed
// object costs one write into the parsed formula and one event. No lock: the
// object is used on the thread that raises the followed objects' events.
//
// Like a link, a formula object passes one change on a bounded number of
// times, and takes no function that would make it larger than the bound of
// the functions that links make (LinkLimits.h).

#include <memory>
#include <type_traits>
#include <unordered_map>

#include "core/CharString.h"
#include "core/Commands.h"
#include "core/Events.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/DerivedParams.h"
#include "datamodel/LinkLimits.h"
#include "math/formula/ParametrizedFunction.h"

namespace Orrin::DataModel::Objects {

// T is the function object of the formula (IConstant, IFunction or
// IBinaryFunction), Base the read-only capture object over it, Wrapper the
// read-only wrapper interface of its kind (which adds Disconnect).
template <class T, class Base, class Wrapper>
class TParametrizedCaptureObject : public Base, public virtual Wrapper {
public:
  using IFormula = Math::TIParametrizedFunction<T>;

  // Follows one capture object (not owned) for one name of the formula.
  template <class Capture>
  class THandler {
  public:
    THandler(TParametrizedCaptureObject& owner, const char* name, Capture& capture)
        : m_owner(owner), m_name(name), m_capture(capture) {
      m_capture.GetCaptureEventProvider().AddListener(&m_onCapture);
      m_capture.GetReleaseEventProvider().AddListener(&m_onRelease);
      m_capture.GetValueChangedEventProvider().AddListener(&m_onValueChanged);
      Update();
    }
    THandler(const THandler&) = delete;
    THandler& operator=(const THandler&) = delete;
    ~THandler() {
      m_capture.GetCaptureEventProvider().RemoveListener(&m_onCapture);
      m_capture.GetReleaseEventProvider().RemoveListener(&m_onRelease);
      m_capture.GetValueChangedEventProvider().RemoveListener(&m_onValueChanged);
    }

    bool IsCaptured() const { return m_captured; }
    // Writes the followed value into the formula, whatever the limits.
    void Rewrite() { m_owner.WriteParam(m_name.GetString(), m_capture.GetValue()); }

  private:
    // Writes the followed value into the formula; the owner tells its
    // listeners when the formula used it. Within the owner's limits: a number
    // is always written (it costs nothing), a function and the event only
    // as often as one change allows.
    void Update() {
      const int inputs = m_owner.GetBindingsCount() + 1;
      if constexpr (std::is_same_v<Capture, IConstCaptureParam>) {
        if (m_owner.WriteParam(m_name.GetString(), m_capture.GetValue()))
          m_owner.m_limits.WriteWithin(inputs, [this] { m_owner.m_valueChanged.Notify(); });
      } else {
        m_owner.m_limits.WriteWithin(inputs, [this] {
          if (m_owner.WriteParam(m_name.GetString(), m_capture.GetValue()))
            m_owner.m_valueChanged.Notify();
        });
      }
    }
    void OnCapture() {
      if (m_captured)
        return;
      m_captured = true;
      m_owner.OnInputCaptured();
    }
    void OnRelease() {
      if (!m_captured)
        return;
      m_captured = false;
      m_owner.OnInputReleased();
    }

    TParametrizedCaptureObject& m_owner;
    Core::CCharString m_name;
    Capture& m_capture;
    bool m_captured = false;
    Core::TCommand<THandler> m_onCapture{this, &THandler::OnCapture};
    Core::TCommand<THandler> m_onRelease{this, &THandler::OnRelease};
    Core::TCommand<THandler> m_onValueChanged{this, &THandler::Update};
  };

  // Takes ownership of the formula (null gives an object that follows
  // nothing and reads as Base's fallback).
  template <class B = Base>
  requires std::is_constructible_v<B, const T*, bool>
  explicit TParametrizedCaptureObject(IFormula* formula) : Base(FunctionOf(formula), false), m_formula(formula) {
    SetFinalWrite();
  }
  template <class B = Base>
  requires(!std::is_constructible_v<B, const T*, bool>)
  explicit TParametrizedCaptureObject(IFormula* formula) : Base(FunctionOf(formula)), m_formula(formula) {
    SetFinalWrite();
  }

  TParametrizedCaptureObject(const TParametrizedCaptureObject&) = delete;
  TParametrizedCaptureObject& operator=(const TParametrizedCaptureObject&) = delete;
  // Stops following, then deletes the formula.
  ~TParametrizedCaptureObject() override {
    m_limits.SetFinalWrite(nullptr);
    TParametrizedCaptureObject::Disconnect();
  }

  // Binds a name of the formula to an object of that kind; a name bound
  // before is bound anew (its earlier binding counts as released). The
  // object's value is written at once.
  void SetParam(const char* name, IConstCaptureParam& param) { Bind(m_params, name, param); }
  void SetParam(const char* name, IConstCaptureCurve& curve) { Bind(m_curves, name, curve); }
  void SetParam(const char* name, IConstCaptureSurface& surface) { Bind(m_surfaces, name, surface); }

  // Drops every binding; the capture count returns to 0 without a release
  // event, and the formula keeps the values it was given.
  void Disconnect() override {
    m_params.clear();
    m_curves.clear();
    m_surfaces.clear();
    m_captureCount = 0;
    m_limits.CancelDue();
  }

  const IFormula* GetFormula() const { return m_formula.get(); }
  DataModel::CLinkLimits& GetLimits() { return m_limits; }
  int GetBindingsCount() const {
    return static_cast<int>(m_params.size() + m_curves.size() + m_surfaces.size());
  }

  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChanged; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvent; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvent; }
  bool IsCaptured() const override { return m_captureCount > 0; }

private:
  template <class Capture>
  using THandlers = std::unordered_map<Core::CCharString, std::unique_ptr<THandler<Capture>>,
                                       CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals>;

  static const T* FunctionOf(IFormula* formula) { return formula ? formula->Get() : nullptr; }

  // The final write of a change that the limits cut: every followed value
  // written into the formula again, and the value event.
  void SetFinalWrite() {
    m_limits.SetFinalWrite([this] {
      RewriteAll(m_params);
      RewriteAll(m_curves);
      RewriteAll(m_surfaces);
      m_valueChanged.Notify();
    });
  }
  template <class Capture>
  static void RewriteAll(THandlers<Capture>& handlers) {
    for (auto& handler : handlers)
      handler.second->Rewrite();
  }

  template <class Capture>
  void Bind(THandlers<Capture>& handlers, const char* name, Capture& capture) {
    const Core::CCharString key(name);
    const auto found = handlers.find(key);
    if (found != handlers.end()) {
      const std::unique_ptr<THandler<Capture>> old = std::move(found->second);
      handlers.erase(found);
      if (old->IsCaptured())
        OnInputReleased();
    }
    handlers.emplace(key, std::make_unique<THandler<Capture>>(*this, key.GetString(), capture));
  }

  // True when the formula has a name of that kind.
  bool WriteParam(const char* name, float value) { return m_formula && m_formula->SetParam(name, value); }
  // A function that would make the formula's object grow past the bound is
  // not taken.
  bool WriteParam(const char* name, const Math::IFunction& function) {
    return m_formula &&
           AcceptSize(m_formula->GetNodeCountWithFunctionParam(name, function.GetNodeCount())) &&
           m_formula->SetFunctionParam(name, function);
  }
  bool WriteParam(const char* name, const Math::IBinaryFunction& function) {
    return m_formula &&
           AcceptSize(m_formula->GetNodeCountWithBinaryFunctionParam(name, function.GetNodeCount())) &&
           m_formula->SetBinaryFunctionParam(name, function);
  }
  // A formula larger than the bound by itself takes what does not make it
  // larger.
  bool AcceptSize(long long nodes) {
    const T* object = m_formula->Get();
    return (object && nodes <= object->GetNodeCount()) || m_limits.AcceptFunction(nodes);
  }

  void OnInputCaptured() {
    if (m_captureCount++ == 0)
      m_captureEvent.Notify();
  }
  void OnInputReleased() {
    if (m_captureCount > 0 && --m_captureCount == 0)
      m_releaseEvent.Notify();
  }

  std::unique_ptr<IFormula> m_formula;
  THandlers<IConstCaptureParam> m_params;
  THandlers<IConstCaptureCurve> m_curves;
  THandlers<IConstCaptureSurface> m_surfaces;
  int m_captureCount = 0;
  DataModel::CLinkLimits m_limits;
  Core::CEventProvider m_valueChanged;
  Core::CEventProvider m_captureEvent;
  Core::CEventProvider m_releaseEvent;
};

// The three formula objects.
using CParametrizedCaptureCurve =
    TParametrizedCaptureObject<Math::IFunction, CConstCaptureCurve,
                               TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>>;
using CParametrizedCaptureSurface =
    TParametrizedCaptureObject<Math::IBinaryFunction, CConstCaptureSurface,
                               TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>>;
using CParametrizedCaptureParam =
    TParametrizedCaptureObject<Math::IConstant, CConstantToCaptureParamAdapter,
                               TIConstCaptureObjectWrapper<float, IConstParamInfo>>;

} // namespace Orrin::DataModel::Objects
