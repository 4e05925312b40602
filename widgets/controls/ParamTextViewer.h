#pragma once
// A parameter as a text value and back. The viewer publishes the text of the
// parameter's value, made by a converter it owns (a CParamDataToText that
// holds a copy of the parameter's description, so that its template can show
// the unit, the limits, the name or the description's own text of the value),
// and raises its text-changed event only when the text really changes. The
// control also takes typed text, read as ReadParamText reads it (a number,
// alone or with the parameter's unit or another prefix of it, read the same
// way in every locale, or a label of a parameter shown as labels): limited
// to the parameter's range, it becomes the parameter's value, and the text
// is then formatted again from the value; the text it shows, entered
// unchanged, leaves the value as it is.
//
// The parameter is held by reference and must outlive the binding, or be
// replaced through Connect first. GUI thread only; events are synchronous.

#include "core/CharString.h"
#include "core/Commands.h"
#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/LinkInterfaces.h"
#include "datamodel/ParamDataToText.h"

namespace Orrin::DataModel::Controls {

// The text with its change event; the capture side is the parameter's.
class IParamTextViewer : public virtual TIConstCaptureValue<const char*> {
public:
  virtual Objects::IConstCaptureParam& GetParam() = 0;
};

class IParamTextControl : public virtual IParamTextViewer, public virtual TICaptureValue<const char*> {
public:
  virtual Objects::ICaptureParam& GetEditableParam() = 0;
};

class CBaseParamTextViewer : public virtual IParamTextViewer, public virtual Core::IUpdate {
public:
  CBaseParamTextViewer(const CBaseParamTextViewer&) = delete;
  CBaseParamTextViewer& operator=(const CBaseParamTextViewer&) = delete;
  ~CBaseParamTextViewer() override;

  // Follows another parameter: its value, description, capture and release.
  virtual void SetParam(Objects::IConstCaptureParam& param);

  // The converter; every change of its settings formats the text again.
  Objects::CParamDataToText& GetConverter() { return m_converter; }

  // Formats the parameter's value again.
  void Update() override { UpdateText(); }

  // Never null.
  const char* GetValue() const override { return m_text.GetString(); }
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_textChanged; }
  // The parameter's capture and release, relayed.
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvent; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvent; }
  bool IsCaptured() const override { return m_param->IsCaptured(); }
  Objects::IConstCaptureParam& GetParam() override { return *m_param; }

protected:
  // Boolean, integer and button parameters are written without decimals.
  explicit CBaseParamTextViewer(Objects::IConstCaptureParam& param);

  // Stores the text of the parameter's value and raises text changed when it
  // differs from the stored text.
  void UpdateText();
  // Stores a text as it is, without an event.
  void StoreText(const char* text) { m_text.Assign(text); }
  void NotifyTextChanged() { m_textChanged.Notify(); }

private:
  void Subscribe();
  void Unsubscribe();
  void OnParamInfoChanged();
  void RelayCapture() { m_captureEvent.Notify(); }
  void RelayRelease() { m_releaseEvent.Notify(); }

  Objects::CParamDataToText m_converter;
  Core::CCharString m_text;
  Objects::IConstCaptureParam* m_param = nullptr;
  Core::CEventProvider m_textChanged;
  Core::CEventProvider m_captureEvent;
  Core::CEventProvider m_releaseEvent;
  Core::TCommand<Core::IUpdate> m_updateCommand{this, &Core::IUpdate::Update};
  Core::TCommand<CBaseParamTextViewer> m_captureRelay{this, &CBaseParamTextViewer::RelayCapture};
  Core::TCommand<CBaseParamTextViewer> m_releaseRelay{this, &CBaseParamTextViewer::RelayRelease};
  Core::TCommand<CBaseParamTextViewer> m_infoCommand{this, &CBaseParamTextViewer::OnParamInfoChanged};
};

// The read-only binding.
class CParamTextViewer : public CBaseParamTextViewer,
                         public virtual Core::TIConnect<Objects::IConstCaptureParam> {
public:
  explicit CParamTextViewer(Objects::IConstCaptureParam& param) : CBaseParamTextViewer(param) {}

  void Connect(Objects::IConstCaptureParam& param) override { SetParam(param); }
};

// The editable binding.
class CParamTextControl : public CBaseParamTextViewer,
                          public virtual IParamTextControl,
                          public virtual Core::TIConnect<Objects::ICaptureParam> {
public:
  explicit CParamTextControl(Objects::ICaptureParam& param);

  void Connect(Objects::ICaptureParam& param) override;

  // Reads the text (ReadParamText: "2 s" is 2000 for a parameter in ms),
  // limits the value to the parameter's range and sets the parameter. Text
  // it cannot read (letters or another unit after the number, hexadecimal
  // numbers, "nan", "inf", numbers beyond the double range) leaves the
  // parameter as it is. Either way the text is formatted again from the
  // parameter's value afterwards.
  void SetValue(const char* text) override;
  // Whether SetValue would take the text: the text shown, or a text that
  // reads as a value of the parameter (in its range or not).
  bool CanRead(const char* text) const;
  // Forwarded to the parameter, every time.
  void Capture() override { m_editable->Capture(); }
  void Release() override { m_editable->Release(); }
  Objects::ICaptureParam& GetEditableParam() override { return *m_editable; }

private:
  Objects::ICaptureParam* m_editable;
};

} // namespace Orrin::DataModel::Controls
