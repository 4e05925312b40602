/*
 * Keeps a parameter's text in step with its value and description, and turns typed text back into
 * a value. Value, description and converter changes all lead to UpdateText, which stores and
 * announces a text only if it differs from the stored one.
 */
#include "widgets/controls/ParamTextViewer.h"

#include <algorithm>
#include <cstring>

#include "datamodel/ParamTextToValue.h"

namespace Orrin::DataModel::Controls {

using Objects::ICaptureParam;
using Objects::IConstCaptureParam;

// --- CBaseParamTextViewer ---

CBaseParamTextViewer::CBaseParamTextViewer(IConstCaptureParam& param) {
  SetParam(param);
  switch (m_param->GetInfo().GetType()) {
  case Objects::kParamTypeBoolean:
  case Objects::kParamTypeInteger:
  case Objects::kParamTypeTrigger:
    // Raises the converter's change event when the format differs.
    m_converter.SetValueFormat("%.0f");
    break;
  default:
    break;
  }
  m_converter.GetEventProvider().AddListener(&m_updateCommand);
}

CBaseParamTextViewer::~CBaseParamTextViewer() {
  m_converter.GetEventProvider().RemoveListener(&m_updateCommand);
  Unsubscribe();
}

void CBaseParamTextViewer::Subscribe() {
  m_param->GetValueChangedEventProvider().AddListener(&m_updateCommand);
  m_param->GetCaptureEventProvider().AddListener(&m_captureRelay);
  m_param->GetReleaseEventProvider().AddListener(&m_releaseRelay);
  // Description changes have their own handler because the converter works from a copy, which must
  // be refreshed before formatting.
  m_param->GetInfo().GetEventProvider().AddListener(&m_infoCommand);
}

void CBaseParamTextViewer::Unsubscribe() {
  m_param->GetValueChangedEventProvider().RemoveListener(&m_updateCommand);
  m_param->GetCaptureEventProvider().RemoveListener(&m_captureRelay);
  m_param->GetReleaseEventProvider().RemoveListener(&m_releaseRelay);
  m_param->GetInfo().GetEventProvider().RemoveListener(&m_infoCommand);
}

void CBaseParamTextViewer::SetParam(IConstCaptureParam& param) {
  // Null only on the first call, from the constructor. Later calls detach first, so that passing
  // the same parameter again does not double the listeners.
  if (m_param)
    Unsubscribe();
  m_param = &param;
  Subscribe();
  m_converter.GetInfo().Copy(m_param->GetInfo());
  m_converter.NotifyChanged();
  UpdateText();
}

void CBaseParamTextViewer::OnParamInfoChanged() {
  m_converter.GetInfo().Copy(m_param->GetInfo());
  m_converter.NotifyChanged();
  Update();
}

void CBaseParamTextViewer::UpdateText() {
  char* made = nullptr;
  m_converter.ToText(m_param->GetValue(), made);
  Core::CCharString text;
  text.Attach(made);
  if (text == m_text)
    return;
  // Stored before the event, so a listener that calls GetValue gets the new text.
  m_text = std::move(text);
  m_textChanged.Notify();
}

// --- CParamTextControl ---

CParamTextControl::CParamTextControl(ICaptureParam& param) : CBaseParamTextViewer(param), m_editable(&param) {
  SetParam(param);
}

void CParamTextControl::Connect(ICaptureParam& param) {
  // Set before SetParam, whose text-changed event may lead a listener to ask for the editable
  // parameter.
  m_editable = &param;
  SetParam(param);
}

bool CParamTextControl::CanRead(const char* text) const {
  // The shown text is accepted even if it cannot be read back, matching SetValue, which takes it
  // as no change.
  return text && (std::strcmp(text, GetValue()) == 0 ||
                  Objects::ReadParamText(m_editable->GetInfo(), text).read != Objects::EParamTextRead::kUnreadable);
}

void CParamTextControl::SetValue(const char* text) {
  // The text it shows, entered as it stands, keeps the value: a value finer
  // than its text is not rounded to it.
  if (text && std::strcmp(text, GetValue()) == 0)
    return;
  const Objects::IConstParamInfo& info = m_editable->GetInfo();
  const Objects::SParamTextValue read = Objects::ReadParamText(info, text);
  // The typed text is stored first, so updates raised by the parameter compare against it. If
  // "abc" is typed over "5", the value stays, and the final Update finds "abc" stored, restores
  // "5" and raises the event again.
  StoreText(text);
  if (read.read != Objects::EParamTextRead::kUnreadable) {
    // Limited in double, so that a number beyond the float range still lands
    // on a limit: first raised to the minimum, then lowered to the maximum.
    double number = std::max(read.value, static_cast<double>(info.GetMin()));
    // With a maximum of 100, a typed 500 sets 100.
    number = std::min(number, static_cast<double>(info.GetMax()));
    m_editable->SetValue(static_cast<float>(number));
  }
  NotifyTextChanged();
  Update();
}

} // namespace Orrin::DataModel::Controls
