#pragma once
// Bindings of one parameter to a widget. A viewer keeps the parameter's value
// as a normalized position through the mapping it inherits and raises an
// event when that position changes; it also mirrors whether anybody holds the
// parameter captured. A control adds the write side: positions to values, the
// default, one capture and one release per gesture, an enabled state, and a
// fine mode with more positions.
//
// A drag runs Capture, SetPosition for each move, then Release. Value changes
// made elsewhere (the host, links, other widgets) reach the viewer through the
// parameter's value-changed event. The parameter is held by reference and
// must outlive the binding, or be replaced through Connect first. GUI thread
// only; every event is raised synchronously.

#include <initializer_list>

#include "core/Commands.h"
#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/LinkInterfaces.h"
#include "widgets/controls/BindingCapture.h"
#include "widgets/controls/ParamViewerConfig.h"

namespace Orrin::DataModel::Controls {

// Its IConstCapture side tells whether this binding holds the parameter
// captured.
class IParamViewer : public virtual Core::IConstCapture, public virtual IParamViewerConfig {
public:
  virtual Objects::IConstCaptureParam& GetParam() = 0;
  // The normalized position of the parameter's value, clamped to [0, 1].
  virtual float GetPosition() const = 0;
  // Captured while anybody holds the parameter captured.
  virtual Core::IConstCapture& GetParamCapture() = 0;
  virtual Core::IEventProvider& GetPositionChangedEventProvider() = 0;
};

class IParamControl : public virtual IParamViewer, public virtual Core::ICapture, public virtual Core::IEnable {
public:
  // Limits the position to [0, 1] and sets the parameter to its value; NaN,
  // and every call while disabled, are ignored. Needs no capture.
  virtual void SetPosition(float position) = 0;
  // Sets the parameter to its description's default; ignored while disabled.
  virtual void ResetToDefault() = 0;
  // Both mark the parameter-capture mirror captured; the parameter is not
  // touched.
  virtual void ShowParamCaptured() = 0;
  virtual void KeepParamCaptured() = 0;
  // On: the stored positions count times the fine ratio (r x (count - 1) + 1);
  // off: the count back. Nothing for a continuous mapping; a parameter whose
  // natural count cannot take the finer count keeps its count, with fine off.
  virtual void SetFineMode(bool fine) = 0;
  virtual bool IsFineMode() const = 0;
  // At least 1; 10 by default.
  virtual void SetFineRatio(int ratio) = 0;
  virtual int GetFineRatio() const = 0;
  virtual Objects::ICaptureParam& GetEditableParam() = 0;
  // The step of the page keys, in the keyboard's steps: 5.
  virtual float GetPageFactor() const = 0;
};

// Resets the controls' parameters to their defaults as one edit: each is
// captured around the reset, so that the host and the undo history see the
// edit begin and end, unless a gesture of its control holds it already (the
// reset is then part of that gesture, which goes on).
void ResetToDefaultAsOneEdit(std::initializer_list<IParamControl*> controls);

// The viewer part of both bindings.
class CBaseParamViewer : public CParamViewerConfig, public virtual IParamViewer, public virtual Core::IUpdate {
public:
  CBaseParamViewer(const CBaseParamViewer&) = delete;
  CBaseParamViewer& operator=(const CBaseParamViewer&) = delete;
  // Unsubscribes; releases nothing.
  ~CBaseParamViewer() override;

  // Recomputes the position from the parameter's value and raises position
  // changed when it moved.
  virtual void UpdatePosition();
  void Update() override { UpdatePosition(); }

  Objects::IConstCaptureParam& GetParam() override { return *m_param; }
  float GetPosition() const override { return m_position; }
  Core::IConstCapture& GetParamCapture() override { return m_paramCapture; }
  Core::IEventProvider& GetPositionChangedEventProvider() override { return m_positionChanged; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_capture.GetCaptureEventProvider(); }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_capture.GetReleaseEventProvider(); }
  bool IsCaptured() const override { return m_capture.IsCaptured(); }

protected:
  explicit CBaseParamViewer(Objects::IConstCaptureParam& param);

  // Moves the subscriptions to another parameter and follows its description
  // and value. The mirror keeps its state.
  void SetParam(Objects::IConstCaptureParam& param);

  // Whether this binding holds the parameter captured.
  CBindingCapture& GetOwnCapture() { return m_capture; }
  Core::CCapture& GetParamCaptureMirror() { return m_paramCapture; }

private:
  float m_position = 0.0f;
  CBindingCapture m_capture;
  Core::CCapture m_paramCapture;
  Objects::IConstCaptureParam* m_param = nullptr;
  Core::CEventProvider m_positionChanged;
  Core::TCommand<Core::IUpdate> m_updateCommand{this, &Core::IUpdate::Update};
  Core::TCommand<Core::CCapture> m_mirrorCapture{&m_paramCapture, &Core::CCapture::Capture};
  Core::TCommand<Core::CCapture> m_mirrorRelease{&m_paramCapture, &Core::CCapture::Release};
  Core::TCommand<CBaseParamViewer> m_positionCommand{this, &CBaseParamViewer::UpdatePosition};
};

// The read-only binding.
class CParamViewer : public CBaseParamViewer,
                     public virtual Core::TIConnect<Objects::IConstCaptureParam> {
public:
  explicit CParamViewer(Objects::IConstCaptureParam& param) : CBaseParamViewer(param) {}

  void Connect(Objects::IConstCaptureParam& param) override { SetParam(param); }
};

// The editable binding.
class CParamControl : public CBaseParamViewer,
                      public virtual IParamControl,
                      public virtual Core::TIConnect<Objects::ICaptureParam> {
public:
  explicit CParamControl(Objects::ICaptureParam& param);
  // Ends a gesture in progress: the parameter is released.
  ~CParamControl() override;

  // Connecting another parameter ends a gesture in progress on the previous
  // one (released, so that whoever follows its captures, such as a host's
  // touch of an automated control, sees the gesture end).
  void Connect(Objects::ICaptureParam& param) override;

  void SetPosition(float position) override;
  void ResetToDefault() override;
  // Once per gesture: a repeated Capture or Release does nothing.
  void Capture() override { GetOwnCapture().Capture(*m_editable); }
  void Release() override { GetOwnCapture().Release(*m_editable); }
  bool IsEnabled() const override { return m_enabled.IsEnabled(); }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabled.GetEnabledEventProvider(); }
  void SetEnabled(bool enabled) override { m_enabled.SetEnabled(enabled); }
  void ShowParamCaptured() override;
  void KeepParamCaptured() override;
  void SetFineMode(bool fine) override;
  bool IsFineMode() const override { return m_fine; }
  void SetFineRatio(int ratio) override;
  int GetFineRatio() const override { return m_fineRatio; }
  Objects::ICaptureParam& GetEditableParam() override { return *m_editable; }
  float GetPageFactor() const override { return m_pageFactor; }

private:
  Core::CEnable m_enabled;
  Objects::ICaptureParam* m_editable;
  float m_pageFactor = 5.0f;
  int m_fineRatio = 10;
  bool m_fine = false;
};

} // namespace Orrin::DataModel::Controls
