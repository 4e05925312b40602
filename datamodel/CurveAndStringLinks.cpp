/*
 * Computes what three kinds of link write: an operation applied to copies of several curves,
 * several strings joined by a separator, and a parameter's value as text. The base classes decide
 * when a source's change leads here; a changed setting or converter starts a write itself, within
 * the base's write limits.
 */
#include "datamodel/CurveAndStringLinks.h"

#include <memory>

namespace Orrin::DataModel::Objects {

// --- CMultipleCaptureCurveLink ---

CMultipleCaptureCurveLink::CMultipleCaptureCurveLink() : m_operation(new Math::CFunctionsSum(0, true)) {}

void CMultipleCaptureCurveLink::SetOperation(const COperation& operation) {
  std::unique_ptr<Math::IFunction> clone(operation.Clone());
  // If the cast fails, clone still owns the copy and deletes it, and the old operation stays;
  // otherwise ownership passes to m_operation.
  auto* aggregate = dynamic_cast<COperation*>(clone.get());
  if (!aggregate)
    return;
  clone.release();
  m_operation.reset(aggregate);
  m_operation->SetCount(0);
  RewriteTargets();
}

void CMultipleCaptureCurveLink::UpdateTargets(IConstCaptureCurve* sender) {
  // The combined curve is the operation over copies of the sources: not made
  // for no target, and refused before anything is copied when it would grow
  // past the bound.
  if (GetTargets().empty())
    return;
  // m_operation is empty between updates, so the sum counts each source once; when it is refused,
  // the targets keep their former curve.
  long long nodes = m_operation->GetNodeCount();
  for (const CItem& item : GetSources())
    nodes += item.GetSource()->GetValue().GetNodeCount();
  if (!GetLimits().AcceptFunction(nodes))
    return;
  m_operation->SetCount(static_cast<int>(GetSources().size()));
  int index = 0;
  for (const CItem& item : GetSources())
    m_operation->SetItem(index++, item.GetSource()->GetValue().Clone());
  for (ICaptureCurve* target : GetTargets()) {
    if (!IsSender(target, sender) && !IsHeld(target))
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
  bool cut = false;
  // Appends as much of part as the bound leaves room for.
  const auto append = [&text, &cut](const char* part) {
    if (!part)
      return;
    const int room = CLinkLimits::kMaxTextLength - text.GetLength();
    const int length = CLinkLimits::FitText(part, room);
    text.Append(part, length, true);
    cut = cut || part[length] != '\0';
  };
  const CItems& sources = GetSources();
  int remaining = static_cast<int>(sources.size());
  for (const CItem& item : sources) {
    append(item.GetSource()->GetValue());
    // Separators go between sources, also around empty ones: "a", "" and "c" with "-" give "a--c".
    if (--remaining > 0)
      append(m_separator.GetString());
    // Stops here, since a later, shorter part could still fit and would then follow a gap.
    if (cut)
      break;
  }
  if (cut)
    GetLimits().ReportTextCut();
  for (ICaptureString* target : GetTargets()) {
    if (!IsHeld(target))
      target->SetValue(text.GetString());
  }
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
  // Frees the array from ToText once the target was written; a null result becomes an empty text.
  const std::unique_ptr<char[]> held(text);
  target->SetValue(held ? held.get() : "");
}

// The converter formats by its own copy of the description, so that is refreshed before the text
// is written again; without a source it gets the default one.
void CCaptureParamToStringLink::OnSourceChanged() {
  if (IConstCaptureParam* source = GetSource())
    m_converter.GetInfo().Copy(source->GetInfo());
  else
    m_converter.GetInfo().Copy(CParamInfo());
  OnConverterChanged();
}

void CCaptureParamToStringLink::OnConverterChanged() {
  if (!IsModifyOnly())
    UpdateWithinLimits();
}

} // namespace Orrin::DataModel::Objects
