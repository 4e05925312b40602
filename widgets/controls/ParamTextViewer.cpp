#include "widgets/controls/ParamTextViewer.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>

#include "core/NumberText.h"

namespace Orrin::DataModel::Controls {

using Objects::ICaptureParam;
using Objects::IConstCaptureParam;

namespace {

// The number at the start of typed text, in the classic notation whatever the
// locale; false when there is none, when it is written in hexadecimal (the
// reader would take the "0" of "0x" alone), or when it is not finite.
bool ReadTypedNumber(const char* text, double& value) {
  if (!text)
    return false;
  const char* start = text;
  while (*start == ' ' || (*start >= '\t' && *start <= '\r'))
    ++start;
  if (*start == '+' || *start == '-')
    ++start;
  if (start[0] == '0' && (start[1] == 'x' || start[1] == 'X'))
    return false;
  double number = 0.0;
  if (Core::ReadNumber(text, number) == 0 || !std::isfinite(number))
    return false;
  value = number;
  return true;
}

// The value whose label the typed text is, for a parameter that shows its
// values as labels; blanks around the text and the case do not count.
bool ReadTypedLabel(const char* text, const Objects::IConstParamInfo& info, double& value) {
  const auto* labels = dynamic_cast<const Objects::CEnumToText*>(info.GetValueToText());
  if (!text || !labels)
    return false;
  const char* begin = text;
  while (*begin == ' ' || (*begin >= '\t' && *begin <= '\r'))
    ++begin;
  const char* end = begin + std::strlen(begin);
  while (end > begin && (end[-1] == ' ' || (end[-1] >= '\t' && end[-1] <= '\r')))
    --end;
  const std::size_t length = std::size_t(end - begin);
  if (length == 0)
    return false;
  for (int i = 0; i < labels->GetLabelCount(); ++i) {
    const char* label = labels->GetLabel(i);
    if (std::strlen(label) != length)
      continue;
    std::size_t k = 0;
    while (k < length && std::tolower(static_cast<unsigned char>(label[k])) ==
                             std::tolower(static_cast<unsigned char>(begin[k])))
      ++k;
    if (k == length) {
      value = double(i) + double(labels->GetOffset());
      return true;
    }
  }
  return false;
}

} // namespace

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
  m_param->GetInfo().GetEventProvider().AddListener(&m_infoCommand);
}

void CBaseParamTextViewer::Unsubscribe() {
  m_param->GetValueChangedEventProvider().RemoveListener(&m_updateCommand);
  m_param->GetCaptureEventProvider().RemoveListener(&m_captureRelay);
  m_param->GetReleaseEventProvider().RemoveListener(&m_releaseRelay);
  m_param->GetInfo().GetEventProvider().RemoveListener(&m_infoCommand);
}

void CBaseParamTextViewer::SetParam(IConstCaptureParam& param) {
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
  m_text = std::move(text);
  m_textChanged.Notify();
}

// --- CParamTextControl ---

CParamTextControl::CParamTextControl(ICaptureParam& param) : CBaseParamTextViewer(param), m_editable(&param) {
  SetParam(param);
}

void CParamTextControl::Connect(ICaptureParam& param) {
  m_editable = &param;
  SetParam(param);
}

void CParamTextControl::SetValue(const char* text) {
  // The text it shows, entered as it stands, keeps the value: a value finer
  // than its text is not rounded to it.
  if (text && std::strcmp(text, GetValue()) == 0)
    return;
  const Objects::IConstParamInfo& info = m_editable->GetInfo();
  double number = 0.0;
  const bool read = ReadTypedNumber(text, number) || ReadTypedLabel(text, info, number);
  StoreText(text);
  if (read) {
    // Limited in double, so that a number beyond the float range still lands
    // on a limit: first raised to the minimum, then lowered to the maximum.
    number = std::max(number, static_cast<double>(info.GetMin()));
    number = std::min(number, static_cast<double>(info.GetMax()));
    m_editable->SetValue(static_cast<float>(number));
  }
  NotifyTextChanged();
  Update();
}

} // namespace Orrin::DataModel::Controls
