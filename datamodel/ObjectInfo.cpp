/*
 * Stores the texts of object, string and product descriptions and raises their change events.
 * Plain and string descriptions store first and notify afterwards, so their copy methods raise one
 * event with the finished state in place. Product descriptions hold buffers that may be null and
 * send each setter through one helper, which notifies for every field.
 */
#include "datamodel/ObjectInfo.h"

#include "datamodel/Text.h"

namespace Orrin::DataModel {

CObjectInfo::CObjectInfo(const char* name) : m_name(name) {}

CObjectInfo::CObjectInfo(const CObjectInfo& other) : m_name(other.m_name), m_comment(other.m_comment) {}

CObjectInfo& CObjectInfo::operator=(const CObjectInfo& other) {
  Copy(other);
  return *this;
}

void CObjectInfo::Copy(const IConstObjectInfo& other) {
  StoreTexts(other);
  NotifyChanged();
}

void CObjectInfo::StoreTexts(const IConstObjectInfo& other) {
  m_name = other.GetName();
  m_comment = other.GetComment();
}

void CObjectInfo::SetName(const char* name) {
  m_name = name;
  NotifyChanged();
}

void CObjectInfo::SetComment(const char* comment) {
  m_comment = comment;
  NotifyChanged();
}

namespace Objects {

CStringInfo::CStringInfo(const IConstStringInfo& other) { StoreTexts(other); }

CStringInfo& CStringInfo::operator=(const CStringInfo& other) {
  // Selects the overload that also takes the default text; the inherited one takes name and
  // comment alone.
  Copy(static_cast<const IConstStringInfo&>(other));
  return *this;
}

void CStringInfo::Copy(const IConstStringInfo& other) {
  // Not the inherited Copy, which would raise an event before the default text is in place.
  StoreTexts(other);
  m_defaultText = other.GetDefaultText();
  NotifyChanged();
}

void CStringInfo::SetDefaultText(const char* text) {
  m_defaultText = text;
  NotifyChanged();
}

CProductInfo::CProductInfo(const char* name, const char* version, const char* copyright, const char* comment)
    : m_name(CopyText(name)), m_version(CopyText(version)), m_copyright(CopyText(copyright)),
      m_comment(CopyText(comment)) {}

CProductInfo::CProductInfo(const IConstProductInfo& other)
    : CProductInfo(other.GetName(), other.GetVersion(), other.GetCopyright(), other.GetComment()) {}

// The event has no listeners yet, so the notifications that Copy raises reach nobody.
CProductInfo::CProductInfo(const CProductInfo& other) { Copy(other); }

CProductInfo& CProductInfo::operator=(const CProductInfo& other) {
  Copy(other);
  return *this;
}

// Each setter notifies after its own field, so a listener can meet the new comment beside the old
// name; all four texts are the other's from the version's event on.
void CProductInfo::Copy(const IConstProductInfo& other) {
  SetComment(other.GetComment());
  SetCopyright(other.GetCopyright());
  SetName(other.GetName());
  SetVersion(other.GetVersion());
  m_changed.Notify();
}

void CProductInfo::SetName(const char* name) { SetText(m_name, name); }
void CProductInfo::SetVersion(const char* version) { SetText(m_version, version); }
void CProductInfo::SetCopyright(const char* copyright) { SetText(m_copyright, copyright); }
void CProductInfo::SetComment(const char* comment) { SetText(m_comment, comment); }

void CProductInfo::SetText(std::unique_ptr<char[]>& field, const char* text) {
  // Copy first: text may be the field's own buffer.
  field = CopyText(text);
  m_changed.Notify();
}

} // namespace Objects
} // namespace Orrin::DataModel
