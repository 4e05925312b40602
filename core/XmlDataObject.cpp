#include "core/XmlDataObject.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include <tinyxml.h>

#include "core/Base64.h"
#include "core/NumberText.h"

// The packaged library is built with its standard-library interface; objects
// compiled without it would disagree with the library on the classes' layout.
#ifndef TIXML_USE_STL
#error "TinyXML must be used with TIXML_USE_STL, as the packaged library is built"
#endif

namespace Orrin::Serialization {

namespace {

// Element and attribute names of keys that are not plain element names.
constexpr const char* kEntryElement = "entry";
constexpr const char* kKeyAttribute = "key";

// Room after a parsed text: the parser may step over the terminator when the
// text ends inside a multi-byte character, and must then still find zeros.
constexpr size_t kParsePadding = 4;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether `name` is a plain ASCII element name, which the parser reads back:
// a letter or "_", then letters, digits, "_", "-", "." or ":".
bool IsPlainElementName(const char* name) {
  if (!IsAsciiLetter(name[0]) && name[0] != '_')
    return false;
  for (const char* c = name + 1; *c; ++c) {
    if (!IsAsciiLetter(*c) && !(*c >= '0' && *c <= '9') && !std::strchr("_-.:", *c))
      return false;
  }
  return true;
}

const char* ElementKey(const TiXmlElement& element) {
  const char* key = element.Attribute(kKeyAttribute);
  return key ? key : element.Value();
}

// Whether the elements of an XML text nest deeper than `limit`. Tells markup
// apart as the parser does: comments, CDATA sections and other "<!" or "<?"
// markup are skipped, quoted attribute values are skipped inside tags, "</"
// closes a level (a stray one outside every element closes nothing) and "/>"
// ends an empty element.
bool NestsDeeperThan(std::string_view text, int limit) {
  const size_t size = text.size();
  size_t i = 0;
  auto skipPast = [&](std::string_view end) {
    size_t at = text.find(end, i);
    i = at == std::string_view::npos ? size : at + end.size();
  };
  int depth = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i += 4;
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i += 9;
      skipPast("]]>");
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      i += 2;
      skipPast(">");
    } else if (rest.starts_with("</")) {
      if (depth > 0)
        --depth;
      i += 2;
      skipPast(">");
    } else if (rest.size() > 1 && (IsAsciiLetter(rest[1]) || rest[1] == '_' || (rest[1] & 0x80))) {
      bool empty = false;
      char quote = 0;
      for (++i; i < size; ++i) {
        char c = text[i];
        if (quote) {
          if (c == quote)
            quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          empty = text[i - 1] == '/';
          break;
        }
      }
      ++i;
      if (!empty && ++depth > limit)
        return true;
    } else {
      ++i;
    }
  }
  return false;
}

// Line ends as the library's own file loading gives them: "\r\n" and a lone
// "\r" become "\n".
void NormalizeLineEnds(std::string& text) {
  size_t out = 0;
  for (size_t in = 0; in < text.size(); ++in) {
    if (text[in] == '\r') {
      text[out++] = '\n';
      if (in + 1 < text.size() && text[in + 1] == '\n')
        ++in;
    } else {
      text[out++] = text[in];
    }
  }
  text.resize(out);
}

// Reads a whole file; false when it cannot be read or exceeds `limit` bytes.
bool ReadWholeFile(const char* path, long long limit, std::string& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file)
    return false;
  text.clear();
  char chunk[16384];
  size_t got;
  bool ok = true;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (static_cast<long long>(text.size() + got) > limit) {
      ok = false;
      break;
    }
    text.append(chunk, got);
  }
  if (std::ferror(file))
    ok = false;
  std::fclose(file);
  return ok;
}

char* NewCopy(const char* text) {
  size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

} // namespace

// ---- CXmlBaseDataObject ----

TiXmlElement* CXmlBaseDataObject::FindChild(const char* name) const {
  if (!m_element || !name)
    return nullptr;
  for (TiXmlElement* child = m_element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (std::strcmp(ElementKey(*child), name) == 0)
      return child;
  }
  return nullptr;
}

const char* CXmlBaseDataObject::FindText(const char* name) const {
  const TiXmlElement* child = FindChild(name);
  if (!child)
    return nullptr;
  const char* text = child->GetText();
  return text ? text : "";
}

bool CXmlBaseDataObject::HasValue(const char* name) const { return FindChild(name) != nullptr; }

bool CXmlBaseDataObject::RemoveValue(const char* name) {
  if (!m_element)
    return false;
  if (TiXmlElement* child = FindChild(name))
    m_element->RemoveChild(child);
  return true;
}

void CXmlBaseDataObject::Clear() {
  if (m_element)
    m_element->Clear();
}

TiXmlElement* CXmlBaseDataObject::ReplaceChild(const char* name) {
  RemoveValue(name);
  const bool plain = IsPlainElementName(name);
  auto child = std::make_unique<TiXmlElement>(plain ? name : kEntryElement);
  if (!plain)
    child->SetAttribute(kKeyAttribute, name);
  return m_element->LinkEndChild(child.release())->ToElement();
}

bool CXmlBaseDataObject::WriteText(const char* name, const char* text) {
  if (!m_element || !name)
    return false;
  ReplaceChild(name)->LinkEndChild(new TiXmlText(text ? text : ""));
  return true;
}

bool CXmlBaseDataObject::WriteObject(const char* name, const ISerialize& object) {
  if (!m_element || !name)
    return false;
  CXmlBaseDataObject child(ReplaceChild(name));
  return object.Serialize(child);
}

bool CXmlBaseDataObject::WriteData(const char* name, const unsigned char* data, int size) {
  if (size < 0 || (!data && size > 0))
    return false;
  return WriteText(name, Core::Base64Encode(data, static_cast<size_t>(size)).c_str());
}

bool CXmlBaseDataObject::WriteString(const char* name, const char* value) { return WriteText(name, value); }

bool CXmlBaseDataObject::WriteDouble(const char* name, const double& value) {
  return WriteText(name, Core::FormatNumber(value).c_str());
}

bool CXmlBaseDataObject::WriteFloat(const char* name, const float& value) {
  return WriteText(name, Core::FormatNumber(value).c_str());
}

bool CXmlBaseDataObject::WriteInt(const char* name, const int& value) {
  return WriteText(name, Core::FormatNumber(value).c_str());
}

bool CXmlBaseDataObject::WriteBool(const char* name, const bool& value) {
  return WriteText(name, Core::FormatNumber(value).c_str());
}

bool CXmlBaseDataObject::ReadObject(const char* name, IDeSerialize& object) const {
  TiXmlElement* child = FindChild(name);
  if (!child)
    return false;
  CXmlBaseDataObject scope(child);
  return object.DeSerialize(scope);
}

bool CXmlBaseDataObject::ReadData(const char* name, unsigned char*& data, int& size) const {
  const char* text = FindText(name);
  if (!text)
    return false;
  std::vector<unsigned char> bytes;
  if (!Core::Base64Decode(text, bytes) || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    return false;
  data = nullptr;
  if (!bytes.empty()) {
    data = new unsigned char[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
  }
  size = static_cast<int>(bytes.size());
  return true;
}

bool CXmlBaseDataObject::ReadString(const char* name, char*& value) const {
  const char* text = FindText(name);
  if (!text)
    return false;
  value = NewCopy(text);
  return true;
}

template <class T>
bool CXmlBaseDataObject::ReadNumber(const char* name, T& value) const {
  const TiXmlElement* child = FindChild(name);
  return child && Core::ParseNumber(child->GetText(), value);
}

bool CXmlBaseDataObject::ReadDouble(const char* name, double& value) const { return ReadNumber(name, value); }
bool CXmlBaseDataObject::ReadFloat(const char* name, float& value) const { return ReadNumber(name, value); }
bool CXmlBaseDataObject::ReadInt(const char* name, int& value) const { return ReadNumber(name, value); }
bool CXmlBaseDataObject::ReadBool(const char* name, bool& value) const { return ReadNumber(name, value); }

// ---- CXmlDocHolder ----

CXmlDocHolder::CXmlDocHolder() : m_document(std::make_unique<TiXmlDocument>()) {}

CXmlDocHolder::~CXmlDocHolder() = default;

// ---- CXmlDataObject ----

CXmlDataObject::CXmlDataObject(const char* rootName) {
  m_document->LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
  SetElement(m_document->LinkEndChild(new TiXmlElement(rootName ? rootName : ""))->ToElement());
}

void CXmlDataObject::Unload() {
  m_document = std::make_unique<TiXmlDocument>();
  SetElement(nullptr);
}

bool CXmlDataObject::Parse(std::string& text) {
  Unload();
  if (static_cast<long long>(text.size()) > kMaxDocumentSize || NestsDeeperThan(text, kMaxDocumentDepth))
    return false;
  text.append(kParsePadding, '\0');
  m_document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  TiXmlElement* root = m_document->RootElement();
  if (m_document->Error() || !root) {
    Unload();
    return false;
  }
  SetElement(root);
  return true;
}

bool CXmlDataObject::LoadFile(const char* path) {
  std::string text;
  if (!path || !ReadWholeFile(path, kMaxDocumentSize, text)) {
    Unload();
    return false;
  }
  NormalizeLineEnds(text);
  return Parse(text);
}

bool CXmlDataObject::ReadFromBuffer(const unsigned char* bytes, int size) {
  std::string text;
  if (size > 0 && bytes)
    text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  return Parse(text);
}

bool CXmlDataObject::WriteToString(char*& text) const {
  if (!m_document->RootElement())
    return false;
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  if (!m_document->Accept(&printer))
    return false;
  text = NewCopy(printer.CStr());
  return true;
}

bool CXmlDataObject::SaveFile(const char* path) const {
  return path && m_document->RootElement() && m_document->SaveFile(path);
}

} // namespace Orrin::Serialization
