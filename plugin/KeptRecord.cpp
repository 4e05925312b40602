/*
 * Moves a record between its in-memory content and a stream in one of two forms, picked by the
 * stream's dynamic type. An XML data object exchanges the content directly; other data objects
 * carry it as XML text, built and parsed through a temporary document whose root name is the same
 * both ways.
 */
#include "plugin/KeptRecord.h"

#include <memory>

namespace Orrin::Audio::Plugin {

namespace {

constexpr const char* kTextKey = "xml";
constexpr const char* kRootName = "record";

} // namespace

bool CKeptRecord::Serialize(Serialization::IWriteDataStream& stream) const {
  if (auto* xml = dynamic_cast<Serialization::CXmlBaseDataObject*>(&stream))
    return xml->WriteContent(m_content);
  // An empty record leaves no key behind, so reading it back finds no text and returns false with
  // the record empty.
  if (m_content.IsEmpty())
    return true;
  Serialization::CXmlDataObject document(kRootName);
  char* text = nullptr;
  if (!document.WriteContent(m_content) || !document.WriteToString(text))
    return false;
  const std::unique_ptr<char[]> owned(text);
  return stream.WriteString(kTextKey, text);
}

bool CKeptRecord::DeSerialize(const Serialization::IReadDataStream& stream) {
  Clear();
  if (const auto* xml = dynamic_cast<const Serialization::CXmlBaseDataObject*>(&stream))
    return xml->ReadContent(m_content);
  char* text = nullptr;
  if (!stream.ReadString(kTextKey, text))
    return false;
  const std::unique_ptr<char[]> owned(text);
  Serialization::CXmlDataObject document(kRootName);
  const std::string_view bytes(text);
  return document.ReadFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size())) &&
         document.ReadContent(m_content);
}

} // namespace Orrin::Audio::Plugin
