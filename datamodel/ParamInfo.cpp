/*
 * Keeps a parameter's description: private copies of the texts, plain numbers and a converter it
 * may own, with one change event for all of them. The setters store and then notify, while the
 * Store methods only store, which lets Copy replace every field and notify once. Taking over
 * another description clones its converter, so each side keeps its own.
 */
#include "datamodel/ParamInfo.h"

#include "datamodel/Text.h"

namespace Orrin::DataModel::Objects {

namespace {

// Returns a new converter that the constructor stores as owned. A continuous value of 2.5 reads
// "2.50".
IParamValueToText* NewDefaultValueToText(int type) {
  const bool whole =
      type == kParamTypeBoolean || type == kParamTypeInteger || type == kParamTypeTrigger || type < 0;
  return new CParamValueToText(whole ? "%.0f" : "%.2f", "{value}");
}

} // namespace

CParamInfo::CParamInfo(const char* name, float min, int type, float max, float defaultValue, const char* unit,
                       const char* comment, IParamValueToText* valueToText)
    : m_type(type), m_name(CopyText(name)), m_unit(CopyText(unit)), m_comment(CopyText(comment)), m_min(min),
      m_max(max), m_default(defaultValue),
      m_valueToText(valueToText ? valueToText : NewDefaultValueToText(type), true) {}

CParamInfo::CParamInfo() : CParamInfo("", 0.0f, kParamTypeContinuous, 0.0f, 0.0f, "", "") {}

// Without the cast this constructor would delegate to itself.
CParamInfo::CParamInfo(const CParamInfo& other) : CParamInfo(static_cast<const IConstParamInfo&>(other)) {}

// A null converter stays null here; only the constructor that takes separate fields makes a
// default one.
CParamInfo::CParamInfo(const IConstParamInfo& other)
    : m_type(other.GetType()), m_name(CopyText(other.GetName())), m_unit(CopyText(other.GetUnit())),
      m_comment(CopyText(other.GetComment())), m_min(other.GetMin()), m_max(other.GetMax()),
      m_default(other.GetDefault()), m_valueToText(CloneOf(other.GetValueToText()), true) {}

CParamInfo& CParamInfo::operator=(const CParamInfo& other) {
  Copy(other);
  return *this;
}

IParamValueToText* CParamInfo::CloneOf(const IParamValueToText* converter) {
  return converter ? converter->Clone() : nullptr;
}

void CParamInfo::SetName(const char* name) {
  StoreName(name);
  m_changed.Notify();
}

void CParamInfo::SetComment(const char* comment) {
  StoreComment(comment);
  m_changed.Notify();
}

void CParamInfo::SetUnit(const char* unit) {
  StoreUnit(unit);
  m_changed.Notify();
}

// Copies are made before the old text goes: the argument may be the stored text.
void CParamInfo::StoreName(const char* name) { m_name = CopyText(name); }
void CParamInfo::StoreUnit(const char* unit) { m_unit = CopyText(unit); }
void CParamInfo::StoreComment(const char* comment) { m_comment = CopyText(comment); }

void CParamInfo::SetType(int type) {
  if (type == m_type)
    return;
  m_type = type;
  m_changed.Notify();
}

// A NaN never equals the stored number, so setting one notifies every time.
void CParamInfo::SetNumber(float& field, float value) {
  if (value == field)
    return;
  field = value;
  m_changed.Notify();
}

void CParamInfo::SetMin(float min) { SetNumber(m_min, min); }
void CParamInfo::SetDefault(float value) { SetNumber(m_default, value); }
void CParamInfo::SetMax(float max) { SetNumber(m_max, max); }

void CParamInfo::SetValueToText(IParamValueToText* converter, bool owned) {
  // Set may destroy the old converter, so the event comes after it: a listener that formats a
  // value in reply already gets the new one.
  m_valueToText.Set(converter, owned);
  m_changed.Notify();
}

// The public setters would raise up to eight events and show listeners a half-copied description,
// such as the new maximum beside the old minimum.
void CParamInfo::Copy(const IConstParamInfo& other) {
  StoreComment(other.GetComment());
  m_default = other.GetDefault();
  m_max = other.GetMax();
  m_min = other.GetMin();
  StoreName(other.GetName());
  m_type = other.GetType();
  StoreUnit(other.GetUnit());
  // The clone is made before the old converter goes: other may be this.
  m_valueToText.Set(CloneOf(other.GetValueToText()), true);
  m_changed.Notify();
}

} // namespace Orrin::DataModel::Objects
