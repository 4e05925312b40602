#pragma once
// The XML data object: a data stream over an XML document in which every key
// is an element, every nested object a nested element and every value the
// element's text. Numbers are written in the locale-independent forms of
// NumberText.h, byte blocks in Base64. The type of a value is not stored: the
// reader's choice of read decides how a text is taken.
//
// A key that is not a plain XML element name (such as "0", or a text with
// spaces) is written as an element "entry" that carries the key in its
// attribute "key"; every element's key is its "key" attribute when it has
// one, its name otherwise, so both forms read back by key.

#include <memory>
#include <string>

#include "core/DataStream.h"

class TiXmlDocument;
class TiXmlElement;

namespace Orrin::Serialization {

// A data stream on one element of a document; it owns nothing. Without a
// current element every read and write returns false.
class CXmlBaseDataObject : public virtual IReadWriteDataStream {
public:
  explicit CXmlBaseDataObject(TiXmlElement* element = nullptr) : m_element(element) {}
  CXmlBaseDataObject(const CXmlBaseDataObject&) = delete;
  CXmlBaseDataObject& operator=(const CXmlBaseDataObject&) = delete;
  ~CXmlBaseDataObject() override = default;

  // True when a child element has that key.
  virtual bool HasValue(const char* name) const;
  // Removes the first child element of that key; false only without a current element.
  virtual bool RemoveValue(const char* name);
  // Removes every child of the current element.
  virtual void Clear();

  bool WriteObject(const char* name, const ISerialize& object) override;
  bool WriteData(const char* name, const unsigned char* data, int size) override;
  bool WriteString(const char* name, const char* value) override;
  bool WriteDouble(const char* name, const double& value) override;
  bool WriteFloat(const char* name, const float& value) override;
  bool WriteInt(const char* name, const int& value) override;
  bool WriteBool(const char* name, const bool& value) override;

  // The number reads and ReadBool return false, with the value untouched, when
  // the element is missing, has no text, or its text does not start with a
  // number of the requested kind (a bool must read as 0 or 1). ReadData of an
  // element without text gives true, a null buffer and size 0; of a text that
  // is not valid Base64, false.
  bool ReadObject(const char* name, IDeSerialize& object) const override;
  bool ReadData(const char* name, unsigned char*& data, int& size) const override;
  bool ReadString(const char* name, char*& value) const override;
  bool ReadDouble(const char* name, double& value) const override;
  bool ReadFloat(const char* name, float& value) const override;
  bool ReadInt(const char* name, int& value) const override;
  bool ReadBool(const char* name, bool& value) const override;

protected:
  void SetElement(TiXmlElement* element) { m_element = element; }

private:
  TiXmlElement* FindChild(const char* name) const;
  // The text of the child of that key, or null when there is no such child;
  // an element without text gives an empty text.
  const char* FindText(const char* name) const;
  // Replaces the child of that key by a new empty one, appended last.
  TiXmlElement* ReplaceChild(const char* name);
  bool WriteText(const char* name, const char* text);
  template <class T>
  bool ReadNumber(const char* name, T& value) const;

  TiXmlElement* m_element;
};

// Owns one XML document.
class CXmlDocHolder {
public:
  CXmlDocHolder();
  CXmlDocHolder(const CXmlDocHolder&) = delete;
  CXmlDocHolder& operator=(const CXmlDocHolder&) = delete;
  virtual ~CXmlDocHolder();

protected:
  std::unique_ptr<TiXmlDocument> m_document;
};

// A data object that owns its document; its current element is the root.
// Documents larger than kMaxDocumentSize bytes or nested deeper than
// kMaxDocumentDepth elements are refused on loading.
class CXmlDataObject : public CXmlDocHolder, public CXmlBaseDataObject {
public:
  static constexpr long long kMaxDocumentSize = 64ll << 20;
  static constexpr int kMaxDocumentDepth = 512;

  // A document with the declaration (version "1.0", encoding "utf-8") and one
  // empty root element of that name.
  explicit CXmlDataObject(const char* rootName);

  // Replace the document by the one read from the file or the memory block and
  // make its first element current (whatever its name). False when the input
  // cannot be read or parsed, holds no element or is too large or too deep;
  // the data object then has no current element and an empty document.
  bool LoadFile(const char* path);
  bool ReadFromBuffer(const unsigned char* bytes, int size);

  // The whole document, declaration included, without indentation or line
  // breaks, as a new NUL-terminated text made with array new that the caller
  // frees. False when the document has no element.
  bool WriteToString(char*& text) const;
  // Writes the document with one element per line, indented by four spaces per
  // level. False when the file cannot be written or the document has no
  // element (after a failed load).
  bool SaveFile(const char* path) const;

private:
  // Leaves an empty document and no current element.
  void Unload();
  // Replaces the document by the one parsed from `text` (which it pads).
  bool Parse(std::string& text);
};

} // namespace Orrin::Serialization
