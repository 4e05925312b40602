#pragma once
// Bindings of a string of the data model to a widget. A viewer is itself a
// read-only string capture object: its text and description are those of the
// bound string, read at each call, and it relays the string's changes, so
// that widgets listen to the viewer and keep their listeners when it is bound
// to another string. The control adds writing, and one capture and one
// release per gesture.
//
// The string is held by reference and must outlive the binding, or be
// replaced through Connect first. GUI thread only; events are synchronous.

#include "core/Commands.h"
#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/LinkInterfaces.h"
#include "widgets/controls/BindingCapture.h"

namespace Orrin::DataModel::Controls {

// Its capture state is its own: whether this binding holds the string
// captured (a plain viewer never does).
class CBaseStringViewer : public virtual TIConstCaptureObject<const char*, Objects::IConstStringInfo> {
public:
  CBaseStringViewer(const CBaseStringViewer&) = delete;
  CBaseStringViewer& operator=(const CBaseStringViewer&) = delete;
  ~CBaseStringViewer() override;

  // Follows another string; raises value changed when its text differs from
  // the text of the string it replaces.
  void SetString(Objects::IConstCaptureString& string);

  // The bound string's text, never null.
  const char* GetValue() const override { return m_string->GetValue(); }
  const Objects::IConstStringInfo& GetInfo() const override { return m_string->GetInfo(); }
  Objects::IConstStringInfo& GetInfo() override { return m_string->GetInfo(); }
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChanged; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_capture.GetCaptureEventProvider(); }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_capture.GetReleaseEventProvider(); }
  bool IsCaptured() const override { return m_capture.IsCaptured(); }

protected:
  explicit CBaseStringViewer(Objects::IConstCaptureString& string);

  CBindingCapture& GetOwnCapture() { return m_capture; }

private:
  void RelayValueChanged() { m_valueChanged.Notify(); }

  CBindingCapture m_capture;
  Core::CEventProvider m_valueChanged;
  Objects::IConstCaptureString* m_string;
  Core::TCommand<CBaseStringViewer> m_relay{this, &CBaseStringViewer::RelayValueChanged};
};

// The read-only binding.
class CStringViewer : public CBaseStringViewer, public virtual Core::TIConnect<Objects::IConstCaptureString> {
public:
  explicit CStringViewer(Objects::IConstCaptureString& string) : CBaseStringViewer(string) {}

  void Connect(Objects::IConstCaptureString& string) override { SetString(string); }
};

// The editable binding.
class CStringControl : public CBaseStringViewer,
                       public virtual TICaptureObject<const char*, Objects::IConstStringInfo>,
                       public virtual Core::TIConnect<Objects::ICaptureString> {
public:
  explicit CStringControl(Objects::ICaptureString& string);
  // Ends a gesture in progress: the string is released.
  ~CStringControl() override;

  // Connecting another string ends a gesture in progress on the previous one.
  void Connect(Objects::ICaptureString& string) override;

  // Passes the text on unchanged; the string's own change event brings it
  // back.
  void SetValue(const char* text) override { m_editable->SetValue(text); }
  // Once per gesture: a repeated Capture or Release does nothing.
  void Capture() override { GetOwnCapture().Capture(*m_editable); }
  void Release() override { GetOwnCapture().Release(*m_editable); }

private:
  Objects::ICaptureString* m_editable;
};

} // namespace Orrin::DataModel::Controls
