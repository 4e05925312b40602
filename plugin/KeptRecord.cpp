#include "plugin/KeptRecord.h"

#include <cstring>

#include <tinyxml.h>

#include "core/XmlDataObject.h"

namespace Orrin::Audio::Plugin {

namespace {

// The key of an element as the XML data object writes it: its attribute "key"
// when it has one, else its name.
const char* ElementKey(const TiXmlElement& element) {
  const char* key = element.Attribute("key");
  return key ? key : element.Value();
}

const TiXmlElement* FindChild(const TiXmlElement& element, const char* key) {
  for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (std::strcmp(ElementKey(*child), key) == 0)
      return child;
  }
  return nullptr;
}

} // namespace

bool CKeptRecord::CaptureFrom(const Serialization::CXmlDataObject& document,
                              std::initializer_list<const char*> path) {
  Clear();
  char* text = nullptr;
  if (!document.WriteToString(text))
    return false;
  const std::unique_ptr<char[]> held(text);
  TiXmlDocument parsed;
  parsed.Parse(held.get(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* element = parsed.RootElement();
  for (const char* key : path) {
    if (!element)
      return false;
    element = FindChild(*element, key);
  }
  if (!element)
    return false;
  Capture(*element);
  return true;
}

void CKeptRecord::Capture(const TiXmlElement& element) {
  for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    CEntry& entry = m_entries.emplace_back();
    entry.key = ElementKey(*child);
    if (child->FirstChildElement()) {
      entry.record = std::make_unique<CKeptRecord>();
      entry.record->Capture(*child);
    } else {
      entry.text = child->GetText();
    }
  }
}

bool CKeptRecord::Serialize(Serialization::IWriteDataStream& stream) const {
  bool result = true;
  for (const CEntry& entry : m_entries) {
    const char* key = entry.key.GetString();
    result = (entry.record ? stream.WriteObject(key, *entry.record)
                           : stream.WriteString(key, entry.text.GetString())) &&
             result;
  }
  return result;
}

bool CKeptRecord::DeSerialize(const Serialization::IReadDataStream& stream) {
  const size_t before = m_entries.size();
  std::erase_if(m_entries, [&stream](CEntry& entry) {
    const char* key = entry.key.GetString();
    if (entry.record)
      return !stream.ReadObject(key, *entry.record);
    char* text = nullptr;
    if (!stream.ReadString(key, text))
      return true;
    entry.text.Attach(text);
    return false;
  });
  return m_entries.size() == before;
}

} // namespace Orrin::Audio::Plugin
