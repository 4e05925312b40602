#pragma once
// A part of the plug-in state that the instance cannot interpret itself, such
// as the editor's record when the instance has no editor: it is kept as it was
// read and written back unchanged, so that saving a restored state loses
// nothing.

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/CharString.h"
#include "core/DataStream.h"

class TiXmlElement;

namespace Orrin::Serialization {
class CXmlDataObject;
} // namespace Orrin::Serialization

namespace Orrin::Audio::Plugin {

// Named texts and nested records, in the order they were read.
class CKeptRecord : public virtual Serialization::ISerializable {
public:
  CKeptRecord() = default;
  CKeptRecord(const CKeptRecord&) = delete;
  CKeptRecord& operator=(const CKeptRecord&) = delete;

  void Clear() { m_entries.clear(); }

  // Takes the record found along the path of keys from the document's root
  // element; false, leaving the record empty, when there is none. Every
  // element that holds elements is a nested record, every other one a text.
  bool CaptureFrom(const Serialization::CXmlDataObject& document, std::initializer_list<const char*> path);

  // Writes the texts as strings and the nested records as objects.
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // Reads back, by its own keys, a record that Serialize wrote into a data
  // object (an undo snapshot, say); entries that are not found are dropped.
  // True when every entry was found.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  struct CEntry {
    Core::CCharString key;
    Core::CCharString text;
    std::unique_ptr<CKeptRecord> record; // null for a text
  };

  void Capture(const TiXmlElement& element);

  std::vector<CEntry> m_entries;
};

} // namespace Orrin::Audio::Plugin
