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
//
// Text: everything written is UTF-8, escaped so that it reads back as it was
// (the five predefined entities, and a character reference for characters
// below 32); a text handed in that is not valid UTF-8 is taken as
// Windows-1252. Documents are read as UTF-8, or transcoded from the
// ISO-8859-1 or Windows-1252 their declaration names; a document in UTF-8 (or
// without declaration) that is not valid UTF-8 is read as Windows-1252. So
// saving a loaded document, loading it and saving it again gives the same
// bytes.

#include <memory>
#include <string>
#include <string_view>

#include "core/DataStream.h"

class TiXmlDocument;
class TiXmlElement;

namespace Orrin::Serialization {

// A copy of an element's content as it was read: its attributes (but "key")
// and all its child nodes, elements, texts and comments alike, in order. It
// lets a record that nothing here interprets be written back unchanged.
class CXmlElementContent {
public:
  CXmlElementContent();
  CXmlElementContent(const CXmlElementContent&) = delete;
  CXmlElementContent& operator=(const CXmlElementContent&) = delete;
  ~CXmlElementContent();

  bool IsEmpty() const;
  void Clear();

private:
  friend class CXmlBaseDataObject;
  // Holds the attributes and the children; its own name means nothing.
  std::unique_ptr<TiXmlElement> m_holder;
};

// A data stream on one element of a document; it owns nothing. Without a
// current element every read and write returns false.
//
// Children are found by key in constant time once the element has more than
// a few of them: the view indexes them on first need and keeps the index up to
// date through its own writes. The element must not be changed through
// another view while this one is in use.
class CXmlBaseDataObject : public virtual IReadWriteDataStream {
public:
  explicit CXmlBaseDataObject(TiXmlElement* element = nullptr);
  CXmlBaseDataObject(const CXmlBaseDataObject&) = delete;
  CXmlBaseDataObject& operator=(const CXmlBaseDataObject&) = delete;
  ~CXmlBaseDataObject() override;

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

  // Copies the current element's content into `content`; false, leaving it
  // empty, without a current element.
  bool ReadContent(CXmlElementContent& content) const;
  // Appends a copy of the content to the current element (attributes it has
  // already are overwritten); false without a current element.
  bool WriteContent(const CXmlElementContent& content);

protected:
  void SetElement(TiXmlElement* element);

private:
  class CKeyIndex;

  TiXmlElement* FindChild(const char* name) const;
  void DropIndex();
  // The text of the child of that key, or null when there is no such child;
  // an element without text gives an empty text.
  const char* FindText(const char* name) const;
  // Replaces the child of that key by a new empty one, appended last.
  TiXmlElement* ReplaceChild(const char* name);
  bool WriteText(const char* name, const char* text);
  template <class T>
  bool ReadNumber(const char* name, T& value) const;

  TiXmlElement* m_element;
  // The children by key, once built; null before.
  mutable std::unique_ptr<CKeyIndex> m_index;
  // The child found last while indexed, or null.
  mutable TiXmlElement* m_cursor = nullptr;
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
// Documents larger than kMaxDocumentSize bytes, nested deeper than
// kMaxDocumentDepth elements, with an element of more than
// kMaxElementAttributes attributes or of more than kMaxDocumentNodes nodes
// (elements, attributes, texts, comments and other markup, each of which
// the parsed document keeps as an object of 100 to 220 bytes) are refused
// on loading, before they are parsed, so that loading takes bounded stack,
// time and memory whatever the input: a document costs at most about
// 220 MB however its bytes are spent.
class CXmlDataObject : public CXmlDocHolder, public CXmlBaseDataObject {
public:
  static constexpr long long kMaxDocumentSize = 64ll << 20;
  static constexpr int kMaxDocumentDepth = 512;
  static constexpr int kMaxElementAttributes = 64;
  static constexpr int kMaxDocumentNodes = 1000000;

  // A document with the declaration (version "1.0", encoding "utf-8") and one
  // empty root element of that name.
  explicit CXmlDataObject(const char* rootName);

  // Replace the document by the one read from the file or the memory block and
  // make its first element current (whatever its name). The text ends at the
  // first NUL byte. False when the input cannot be read or parsed, holds no
  // element, is too large or too deep, is in an encoding other than UTF-8,
  // ISO-8859-1 and Windows-1252 (a text of ASCII characters only reads in any
  // encoding), or refers to a character that does not exist; the data object
  // then has no current element and an empty document. A file that could not
  // be read leaves errno set (EFBIG for one too large), one read whole and
  // refused 0.
  bool LoadFile(const char* path);
  bool ReadFromBuffer(const unsigned char* bytes, int size);
  // Why the last load failed, for messages ("it holds more than 1000000
  // nodes ..."); empty after a load that succeeded and before any load.
  const std::string& GetLoadError() const { return m_loadError; }

  // The whole document, declaration included, without indentation or line
  // breaks, as a new NUL-terminated text made with array new that the caller
  // frees. False when the document has no element.
  bool WriteToString(char*& text) const;
  // Writes the document with one element per line, indented by four spaces per
  // level; an element holding text is written on one line with all its
  // content, so that reading the file gives that text back unchanged. The
  // file is replaced as a whole: it holds either its old content or the new
  // document, never a part (Platform::ReplaceFileContent). False when the file
  // cannot be written or the document has no element (after a failed load);
  // the old file then stays as it was.
  bool SaveFile(const char* path) const;

private:
  // Leaves an empty document and no current element.
  void Unload();
  // Replaces the document by the one parsed from `text` (which it pads).
  bool Parse(std::string& text);
  // Unloads and keeps why; false.
  bool Refuse(std::string why);

  std::string m_loadError;
};

} // namespace Orrin::Serialization
