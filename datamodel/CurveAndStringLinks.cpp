#include "datamodel/CurveAndStringLinks.h"

#include <memory>

namespace Orrin::DataModel::Objects {

// --- CMultipleCaptureCurveLink ---

CMultipleCaptureCurveLink::CMultipleCaptureCurveLink() : m_operation(new Math::CFunctionsSum(0, true)) {}

void CMultipleCaptureCurveLink::SetOperation(const COperation& operation) {
  std::unique_ptr<Math::IFunction> clone(operation.Clone());
  auto* aggregate = dynamic_cast<COperation*>(clone.get());
  if (!aggregate)
    return;
  clone.release();
  m_operation.reset(aggregate);
  m_operation->SetCount(0);
  RewriteTargets();
}

void CMultipleCaptureCurveLink::UpdateTargets(IConstCaptureCurve* sender) {
  m_operation->SetCount(static_cast<int>(GetSources().size()));
  int index = 0;
  for (const CItem& item : GetSources())
    m_operation->SetItem(index++, item.GetSource()->GetValue().Clone());
  for (ICaptureCurve* target : GetTargets()) {
    if (!IsSender(target, sender))
      target->SetValue(*m_operation);
  }
  m_operation->SetCount(0);
}

// --- CMultipleCaptureStringLink ---

void CMultipleCaptureStringLink::SetSeparator(const char* separator) {
  if (m_separator == (separator ? separator : ""))
    return;
  m_separator = separator;
  RewriteTargets();
}

void CMultipleCaptureStringLink::UpdateTargets(IConstCaptureString*) {
  Core::CCharString text;
  const CItems& sources = GetSources();
  int remaining = static_cast<int>(sources.size());
  for (const CItem& item : sources) {
    text.Append(item.GetSource()->GetValue());
    if (--remaining > 0)
      text.Append(m_separator);
  }
  for (ICaptureString* target : GetTargets())
    target->SetValue(text.GetString());
}

// --- CCaptureParamToStringLink ---

CCaptureParamToStringLink::CCaptureParamToStringLink() {
  m_converter.GetEventProvider().AddListener(m_converterListener);
}

CCaptureParamToStringLink::~CCaptureParamToStringLink() {
  m_converter.GetEventProvider().RemoveListener(&m_converterListener);
}

void CCaptureParamToStringLink::Update() {
  IConstCaptureParam* source = GetSource();
  ICaptureString* target = GetTarget();
  if (!source || !target)
    return;
  char* text = nullptr;
  m_converter.ToText(source->GetValue(), text);
  const std::unique_ptr<char[]> held(text);
  target->SetValue(held ? held.get() : "");
}

void CCaptureParamToStringLink::OnSourceChanged() {
  if (IConstCaptureParam* source = GetSource())
    m_converter.GetInfo().Copy(source->GetInfo());
  else
    m_converter.GetInfo().Copy(CParamInfo());
  OnConverterChanged();
}

void CCaptureParamToStringLink::OnConverterChanged() {
  if (!IsModifyOnly())
    Update();
}

} // namespace Orrin::DataModel::Objects
