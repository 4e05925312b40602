#pragma once
// A part of the plug-in state that the instance cannot interpret itself, such
// as the editor's record when the instance has no editor: it is kept as it was
// read, every element, attribute, text and comment of it, and written back
// unchanged, so that saving a restored state loses nothing.

#include "core/DataStream.h"
#include "core/XmlDataObject.h"

namespace Orrin::Audio::Plugin {

class CKeptRecord : public virtual Serialization::ISerializable {
public:
  CKeptRecord() = default;
  CKeptRecord(const CKeptRecord&) = delete;
  CKeptRecord& operator=(const CKeptRecord&) = delete;

  void Clear() { m_content.Clear(); }
  bool IsEmpty() const { return m_content.IsEmpty(); }

  // Into an XML data object the record goes as it was read. Any other data
  // object (an undo snapshot, say) gets the record's XML text under the key
  // "xml", which DeSerialize reads back.
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // Takes the content of the XML element the stream stands on, or the text
  // that Serialize wrote into another data object; false, leaving the record
  // empty, when there is neither.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  Serialization::CXmlElementContent m_content;
};

} // namespace Orrin::Audio::Plugin
