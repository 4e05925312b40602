#include "core/XmlDataObject.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include <tinyxml.h>

#include "core/Base64.h"
#include "core/NumberText.h"
#include "core/TextEncoding.h"
#include "platform/Shell.h"
#include "platform/TextCase.h"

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

// Children an element may have before its view indexes them by key.
constexpr int kIndexThreshold = 16;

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

std::string_view ElementKeyView(const TiXmlElement& element) {
  for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next())
    if (a->NameTStr() == kKeyAttribute)
      return a->ValueStr();
  return element.ValueStr();
}

std::uint32_t KeyHash(std::string_view key) { return static_cast<std::uint32_t>(std::hash<std::string_view>()(key)); }

// ---- Reading: what the parser will make of a text ----
//
// The checks below walk the text as the parser does, so that they see every
// element it would open: an element begins where "<" is followed by what the
// parser takes for the first letter of a name (an ASCII letter, "_", or any
// byte from 127 up), and comments, CDATA sections, declarations, other "<!" or
// "<?" markup and quoted attribute values are stepped over as the parser steps
// over them. Wherever the parser would stop on an error the walk simply goes
// on: it may then count more than the parser would open, never less.
// The walk also counts the nodes the parser would make: elements,
// attributes, texts (but those of white space alone, which the parser
// drops), comments, declarations and other markup.

bool IsXmlSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The parser's first letters and letters of names.
bool IsNameStart(unsigned char c) { return c >= 127 || IsAsciiLetter(static_cast<char>(c)) || c == '_'; }
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[at + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i])
      return false;
  }
  return true;
}

enum class EMarkupVerdict { kAccepted, kTooDeep, kTooManyAttributes, kTooManyNodes, kBadReference };

class CMarkupCheck {
public:
  CMarkupCheck(std::string_view text, int depthLimit, int attributeLimit, int nodeLimit)
      : m_text(text), m_depthLimit(depthLimit), m_attributeLimit(attributeLimit), m_nodeLimit(nodeLimit) {}

  EMarkupVerdict Run() {
    int depth = 0;
    size_t at = 0;
    while (m_verdict == EMarkupVerdict::kAccepted) {
      const size_t open = m_text.find('<', at);
      const size_t textEnd = open == std::string_view::npos ? m_text.size() : open;
      // Text between markup: its references must be such that the parser
      // reads them where they stand.
      CheckReferences(at, textEnd);
      if (HoldsText(at, textEnd))
        CountNode();
      if (open == std::string_view::npos)
        break;
      at = open;
      const unsigned char next = at + 1 < m_text.size() ? static_cast<unsigned char>(m_text[at + 1]) : 0;
      if (next != '/')
        CountNode();
      if (StartsWithNoCase(m_text, at, "<?xml")) {
        at = SkipDeclaration(at + 5);
      } else if (m_text.compare(at, 4, "<!--") == 0) {
        at = SkipPast(at + 4, "-->");
      } else if (m_text.compare(at, 9, "<![CDATA[") == 0) {
        at = SkipPast(at + 9, "]]>");
      } else if (next == '/') {
        if (depth > 0)
          --depth;
        at = SkipPast(at + 2, ">");
      } else if (IsNameStart(next)) {
        bool empty = false;
        at = SkipStartTag(at + 1, empty);
        if (!empty && ++depth > m_depthLimit && m_verdict == EMarkupVerdict::kAccepted)
          m_verdict = EMarkupVerdict::kTooDeep;
      } else {
        // "<!", "<?" and "<" before anything else: markup the parser keeps
        // unread up to the next ">".
        at = SkipPast(at + 1, ">");
      }
    }
    return m_verdict;
  }

private:
  unsigned char At(size_t i) const { return i < m_text.size() ? static_cast<unsigned char>(m_text[i]) : 0; }

  void CountNode() {
    if (++m_nodes > m_nodeLimit && m_verdict == EMarkupVerdict::kAccepted)
      m_verdict = EMarkupVerdict::kTooManyNodes;
  }

  // Whether the text from `from` to `to` makes a text node: it holds more
  // than white space.
  bool HoldsText(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i)
      if (!IsXmlSpace(At(i)))
        return true;
    return false;
  }

  size_t SkipPast(size_t from, std::string_view end) const {
    const size_t found = m_text.find(end, from);
    return found == std::string_view::npos ? m_text.size() : found + end.size();
  }

  size_t SkipSpace(size_t i) const {
    while (i < m_text.size()) {
      if (IsXmlSpace(At(i))) {
        ++i;
      } else if (At(i) == 0xEF && ((At(i + 1) == 0xBB && At(i + 2) == 0xBF) ||
                                   (At(i + 1) == 0xBF && (At(i + 2) == 0xBE || At(i + 2) == 0xBF)))) {
        i += 3; // byte-order marks count as white space
      } else {
        break;
      }
    }
    return i;
  }

  size_t SkipName(size_t i) const {
    while (i < m_text.size() && IsNameChar(At(i)))
      ++i;
    return i;
  }

  // A numeric character reference the parser reads must be well formed:
  // "&#" and decimal digits, or "&#x" and hexadecimal digits, then ";". The
  // parser looks for the ";" first and would otherwise take in whatever lies
  // before it, quotes and markup included.
  void CheckReferences(size_t from, size_t to) {
    const std::string_view range = m_text.substr(0, to);
    for (size_t i = range.find("&#", from); i != std::string_view::npos; i = range.find("&#", i + 2)) {
      size_t j = i + 2;
      const bool hex = At(j) == 'x';
      if (hex)
        ++j;
      const size_t digits = j;
      while (j < to && (hex ? Platform::IsAsciiHexDigit(char(At(j))) : Platform::IsAsciiDigit(char(At(j)))))
        ++j;
      if (j == digits || j >= to || At(j) != ';') {
        m_verdict = EMarkupVerdict::kBadReference;
        return;
      }
    }
  }

  // An attribute from its name on: name, "=", then a value in quotes or, as
  // the parser also takes it, without; `value` receives the value as written.
  // Returns where the parser goes on, or npos where it stops.
  size_t SkipAttribute(size_t i, std::string_view* value = nullptr) {
    if (!IsNameStart(At(i)))
      return std::string_view::npos;
    i = SkipSpace(SkipName(i));
    if (At(i) != '=')
      return std::string_view::npos;
    i = SkipSpace(i + 1);
    const char quote = static_cast<char>(At(i));
    if (quote == '"' || quote == '\'') {
      const size_t end = m_text.find(quote, i + 1);
      if (end == std::string_view::npos)
        return std::string_view::npos;
      CheckReferences(i + 1, end);
      if (value)
        *value = m_text.substr(i + 1, end - i - 1);
      return end + 1;
    }
    const size_t start = i;
    while (i < m_text.size() && !IsXmlSpace(At(i)) && At(i) != '/' && At(i) != '>') {
      if (At(i) == '"' || At(i) == '\'')
        return std::string_view::npos;
      ++i;
    }
    if (value)
      *value = m_text.substr(start, i - start);
    return i;
  }

  // From the name of a start tag to just after its ">"; `empty` for "/>".
  size_t SkipStartTag(size_t i, bool& empty) {
    i = SkipName(i);
    int attributes = 0;
    for (;;) {
      i = SkipSpace(i);
      if (i >= m_text.size())
        return i;
      if (At(i) == '/') {
        empty = At(i + 1) == '>';
        return empty ? i + 2 : i + 1;
      }
      if (At(i) == '>')
        return i + 1;
      if (++attributes > m_attributeLimit) {
        m_verdict = EMarkupVerdict::kTooManyAttributes;
        return m_text.size();
      }
      CountNode();
      const size_t next = SkipAttribute(i);
      if (next == std::string_view::npos)
        return i + 1; // the parser stops here
      i = next;
    }
  }

  // From after "<?xml" to after its ">": the parser reads the values of
  // "version", "encoding" and "standalone" (or of any name that begins so)
  // and steps over anything else. `encoding` receives the last encoding.
  size_t SkipDeclaration(size_t i, std::string_view* encoding = nullptr) {
    while (i < m_text.size()) {
      if (At(i) == '>')
        return i + 1;
      i = SkipSpace(i);
      const bool isEncoding = StartsWithNoCase(m_text, i, "encoding");
      if (isEncoding || StartsWithNoCase(m_text, i, "version") || StartsWithNoCase(m_text, i, "standalone")) {
        const size_t next = SkipAttribute(i, isEncoding ? encoding : nullptr);
        if (next == std::string_view::npos)
          return i + 1; // the parser stops here
        i = next;
      } else {
        while (i < m_text.size() && At(i) != '>' && !IsXmlSpace(At(i)))
          ++i;
      }
    }
    return i;
  }

public:
  // The encoding that the declaration at the start of the text names, as the
  // parser reads it; empty without declaration or encoding.
  static std::string_view DeclaredEncoding(std::string_view text) {
    CMarkupCheck check(text, 0, 0, 0);
    const size_t start = check.SkipSpace(0);
    std::string_view encoding;
    if (StartsWithNoCase(text, start, "<?xml"))
      check.SkipDeclaration(start + 5, &encoding);
    return encoding;
  }

private:
  std::string_view m_text;
  int m_depthLimit;
  int m_attributeLimit;
  int m_nodeLimit;
  int m_nodes = 0;
  EMarkupVerdict m_verdict = EMarkupVerdict::kAccepted;
};

// ---- Reading: encodings ----

enum class EDocumentEncoding { kUtf8, kLatin1, kWindows1252, kOther };

// Whether two encoding names are equal, ignoring case.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, 0, b);
}

EDocumentEncoding EncodingOfName(std::string_view name) {
  for (std::string_view utf8 : {"utf-8", "utf8", "us-ascii", "ascii"})
    if (SameName(name, utf8))
      return EDocumentEncoding::kUtf8;
  for (std::string_view latin1 :
       {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1", "iso-ir-100", "cp819", "ibm819"})
    if (SameName(name, latin1))
      return EDocumentEncoding::kLatin1;
  for (std::string_view windows : {"windows-1252", "cp1252", "x-cp1252"})
    if (SameName(name, windows))
      return EDocumentEncoding::kWindows1252;
  return EDocumentEncoding::kOther;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Turns the text into UTF-8, as its byte-order mark or declaration says;
// false for an encoding that cannot be read.
bool ToUtf8(std::string& text) {
  const bool marked = text.starts_with("\xEF\xBB\xBF");
  if (marked)
    text.erase(0, 3);
  else if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE"))
    return false; // UTF-16 or UTF-32
  if (IsAscii(text))
    return true;
  const std::string_view name = marked ? std::string_view() : CMarkupCheck::DeclaredEncoding(text);
  Core::ESingleByteEncoding from = Core::ESingleByteEncoding::kWindows1252;
  switch (name.empty() ? EDocumentEncoding::kUtf8 : EncodingOfName(name)) {
  case EDocumentEncoding::kOther:
    return false;
  case EDocumentEncoding::kUtf8:
    // Not valid UTF-8 after all: the single-byte text that such documents
    // hold in practice (earlier versions wrote what they were given under a
    // UTF-8 declaration).
    if (Core::IsValidUtf8(text))
      return true;
    break;
  case EDocumentEncoding::kLatin1:
    from = Core::ESingleByteEncoding::kLatin1;
    break;
  case EDocumentEncoding::kWindows1252:
    break;
  }
  std::string converted;
  Core::AppendAsUtf8(text, from, converted);
  text.swap(converted);
  return true;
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

// The refusal of a document above the size limit.
std::string TooLargeText() {
  const long long limit = CXmlDataObject::kMaxDocumentSize;
  return "it is larger than " + std::to_string(limit >> 20) + " MB (" + std::to_string(limit) + " bytes)";
}

// Whether every text of the parsed tree is UTF-8: character references to
// code points that do not exist (surrogates, beyond U+10FFFF) make bytes that
// are not.
bool HoldsValidUtf8(const TiXmlNode& node) {
  if (!Core::IsValidUtf8(node.ValueStr()))
    return false;
  if (const TiXmlElement* element = node.ToElement()) {
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
      if (!Core::IsValidUtf8(a->NameTStr()) || !Core::IsValidUtf8(a->ValueStr()))
        return false;
  } else if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
    for (const char* text : {declaration->Version(), declaration->Encoding(), declaration->Standalone()})
      if (!Core::IsValidUtf8(text))
        return false;
  }
  for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
    if (!HoldsValidUtf8(*child))
      return false;
  return true;
}

// ---- Writing ----

// Appends text that must be valid UTF-8 (taken as Windows-1252 when it is not).
void AppendUtf8(std::string_view text, std::string& out) {
  if (Core::IsValidUtf8(text))
    out += text;
  else
    Core::AppendAsUtf8(text, Core::ESingleByteEncoding::kWindows1252, out);
}

// Appends text escaped so that the parser reads it back unchanged.
void AppendEscaped(std::string_view text, std::string& out) {
  std::string valid;
  if (!Core::IsValidUtf8(text)) {
    Core::AppendAsUtf8(text, Core::ESingleByteEncoding::kWindows1252, valid);
    text = valid;
  }
  static const char digits[] = "0123456789ABCDEF";
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    default:
      if (static_cast<unsigned char>(c) < 32) {
        out += "&#x";
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ';';
      } else {
        out += c;
      }
    }
  }
}

void AppendAttribute(const char* name, std::string_view value, std::string& out) {
  out += ' ';
  AppendUtf8(name, out);
  out += "=\"";
  AppendEscaped(value, out);
  out += '"';
}

bool IsUtf8Name(std::string_view encoding) {
  return SameName(encoding, "utf-8") || SameName(encoding, "utf8");
}

// Prints nodes compactly (the string form) or one per line, indented by four
// spaces per level (the file form). An element that holds text is printed on
// one line with its whole content in both forms: indentation added inside it
// would become part of its text.
class CPrinter {
public:
  explicit CPrinter(bool indented) : m_indented(indented) {}

  void PrintDocument(const TiXmlDocument& document) {
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling())
      Print(*node, 0, false);
  }

  std::string& GetText() { return m_out; }

private:
  void Print(const TiXmlNode& node, int depth, bool inLine) {
    const bool lines = m_indented && !inLine;
    if (lines && !node.ToText())
      m_out.append(static_cast<size_t>(depth) * 4, ' ');
    if (const TiXmlElement* element = node.ToElement()) {
      PrintElement(*element, depth, inLine);
    } else if (const TiXmlText* text = node.ToText()) {
      if (text->CDATA()) {
        m_out += "<![CDATA[";
        AppendUtf8(text->ValueStr(), m_out);
        m_out += "]]>";
      } else {
        AppendEscaped(text->ValueStr(), m_out);
      }
    } else if (node.ToComment()) {
      m_out += "<!--";
      AppendUtf8(node.ValueStr(), m_out);
      m_out += "-->";
    } else if (node.ToUnknown()) {
      m_out += '<';
      AppendUtf8(node.ValueStr(), m_out);
      m_out += '>';
    } else if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
      // Whatever encoding the document was read from, it is written in UTF-8.
      m_out += "<?xml";
      if (*declaration->Version())
        AppendAttribute("version", declaration->Version(), m_out);
      if (*declaration->Encoding())
        AppendAttribute("encoding", IsUtf8Name(declaration->Encoding()) ? declaration->Encoding() : "utf-8",
                        m_out);
      if (*declaration->Standalone())
        AppendAttribute("standalone", declaration->Standalone(), m_out);
      m_out += " ?>";
    }
    if (lines && !node.ToText())
      m_out += '\n';
  }

  void PrintElement(const TiXmlElement& element, int depth, bool inLine) {
    m_out += '<';
    AppendUtf8(element.ValueStr(), m_out);
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next())
      AppendAttribute(a->Name(), a->ValueStr(), m_out);
    if (element.NoChildren()) {
      m_out += " />";
      return;
    }
    m_out += '>';
    bool holdsText = false;
    for (const TiXmlNode* child = element.FirstChild(); child && !holdsText; child = child->NextSibling())
      holdsText = child->ToText() != nullptr;
    const bool childLines = m_indented && !inLine && !holdsText;
    if (childLines)
      m_out += '\n';
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling())
      Print(*child, depth + 1, !childLines);
    if (childLines)
      m_out.append(static_cast<size_t>(depth) * 4, ' ');
    m_out += "</";
    AppendUtf8(element.ValueStr(), m_out);
    m_out += '>';
  }

  bool m_indented;
  std::string m_out;
};

char* NewCopy(const char* text) {
  size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

} // namespace

// ---- CXmlElementContent ----

CXmlElementContent::CXmlElementContent() = default;
CXmlElementContent::~CXmlElementContent() = default;

bool CXmlElementContent::IsEmpty() const {
  return !m_holder || (m_holder->NoChildren() && !m_holder->FirstAttribute());
}

void CXmlElementContent::Clear() { m_holder.reset(); }

// ---- CXmlBaseDataObject ----

// The children of an element by key: for each key its first child and how
// many children have it, in a table with open addressing (linear probing),
// which costs one allocation however many children there are.
class CXmlBaseDataObject::CKeyIndex {
public:
  struct CEntry {
    TiXmlElement* first = nullptr; // null: a free slot
    std::uint32_t hash = 0;
    std::int32_t count = 0;
  };

  explicit CKeyIndex(const TiXmlElement& parent) {
    size_t count = 0;
    for (const TiXmlElement* child = parent.FirstChildElement(); child; child = child->NextSiblingElement())
      ++count;
    Reserve(count);
    for (TiXmlElement* child = const_cast<TiXmlElement*>(parent.FirstChildElement()); child;
         child = child->NextSiblingElement())
      Add(child);
  }

  // The entry of the key, or null.
  CEntry* Find(std::string_view key) {
    const std::uint32_t hash = KeyHash(key);
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
      CEntry& entry = m_slots[i];
      if (!entry.first)
        return nullptr;
      if (entry.hash == hash && ElementKeyView(*entry.first) == key)
        return &entry;
    }
  }

  // Counts a child appended after all the others.
  void Add(TiXmlElement* child) {
    if ((m_used + 1) * 4 > m_slots.size() * 3)
      Reserve(m_slots.size());
    const std::string_view key = ElementKeyView(*child);
    const std::uint32_t hash = KeyHash(key);
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
      CEntry& entry = m_slots[i];
      if (!entry.first) {
        entry = CEntry{child, hash, 1};
        ++m_used;
        return;
      }
      if (entry.hash == hash && ElementKeyView(*entry.first) == key) {
        ++entry.count;
        m_repeatedKeys = true;
        return;
      }
    }
  }

  // Forgets the child, the first of its key: the next child of that key, if
  // any, becomes the first.
  void Remove(TiXmlElement* child) {
    const std::string_view key = ElementKeyView(*child);
    CEntry* entry = Find(key);
    if (--entry->count > 0) {
      TiXmlElement* next = child->NextSiblingElement();
      while (ElementKeyView(*next) != key)
        next = next->NextSiblingElement();
      entry->first = next;
      return;
    }
    // Frees the slot, moving later entries of the probe run back into it.
    size_t hole = static_cast<size_t>(entry - m_slots.data());
    for (size_t i = (hole + 1) & m_mask; m_slots[i].first; i = (i + 1) & m_mask) {
      const size_t home = m_slots[i].hash & m_mask;
      if (((i - home) & m_mask) >= ((i - hole) & m_mask)) {
        m_slots[hole] = m_slots[i];
        hole = i;
      }
    }
    m_slots[hole] = CEntry();
    --m_used;
  }

  // Whether two children have one key (once, even if one was removed since).
  bool HasRepeatedKeys() const { return m_repeatedKeys; }

private:
  // Room for `count` keys at most three quarters full.
  void Reserve(size_t count) {
    size_t size = 16;
    while (size * 3 < count * 4 + 4)
      size *= 2;
    if (size <= m_slots.size())
      return;
    std::vector<CEntry> old(size);
    old.swap(m_slots);
    m_mask = size - 1;
    for (const CEntry& entry : old) {
      if (!entry.first)
        continue;
      size_t i = entry.hash & m_mask;
      while (m_slots[i].first)
        i = (i + 1) & m_mask;
      m_slots[i] = entry;
    }
  }

  std::vector<CEntry> m_slots;
  size_t m_mask = 0;
  size_t m_used = 0;
  bool m_repeatedKeys = false;
};

CXmlBaseDataObject::CXmlBaseDataObject(TiXmlElement* element) : m_element(element) {}

CXmlBaseDataObject::~CXmlBaseDataObject() = default;

void CXmlBaseDataObject::SetElement(TiXmlElement* element) {
  m_element = element;
  DropIndex();
}

void CXmlBaseDataObject::DropIndex() {
  m_index.reset();
  m_cursor = nullptr;
}

TiXmlElement* CXmlBaseDataObject::FindChild(const char* name) const {
  if (!m_element || !name)
    return nullptr;
  // Keys are stored as valid UTF-8, as they were written.
  std::string valid;
  if (!Core::IsValidUtf8(name)) {
    valid = Core::ToValidUtf8(name);
    name = valid.c_str();
  }
  if (m_index) {
    // Keys are mostly read in the order they were written: try the child
    // after the one found last before the index (where no key is repeated,
    // any child of the key is its first).
    const std::string_view key(name);
    if (m_cursor && !m_index->HasRepeatedKeys()) {
      TiXmlElement* next = m_cursor->NextSiblingElement();
      if (next && ElementKeyView(*next) == key)
        return m_cursor = next;
    }
    const CKeyIndex::CEntry* entry = m_index->Find(key);
    return m_cursor = entry ? entry->first : nullptr;
  }
  int visited = 0;
  TiXmlElement* found = nullptr;
  for (TiXmlElement* child = m_element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    ++visited;
    if (std::strcmp(ElementKey(*child), name) == 0) {
      found = child;
      break;
    }
  }
  // A scan this long is likely to be followed by many more: index instead.
  if (visited > kIndexThreshold) {
    m_index = std::make_unique<CKeyIndex>(*m_element);
    m_cursor = found;
  }
  return found;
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
  TiXmlElement* child = FindChild(name);
  if (!child)
    return true;
  if (m_index)
    m_index->Remove(child);
  if (m_cursor == child)
    m_cursor = nullptr;
  m_element->RemoveChild(child);
  return true;
}

void CXmlBaseDataObject::Clear() {
  if (m_element)
    m_element->Clear();
  DropIndex();
}

TiXmlElement* CXmlBaseDataObject::ReplaceChild(const char* name) {
  RemoveValue(name);
  const bool plain = IsPlainElementName(name);
  auto child = std::make_unique<TiXmlElement>(plain ? name : kEntryElement);
  if (!plain)
    child->SetAttribute(kKeyAttribute, Core::ToValidUtf8(name));
  TiXmlElement* added = m_element->LinkEndChild(child.release())->ToElement();
  if (m_index)
    m_index->Add(added);
  return added;
}

bool CXmlBaseDataObject::WriteText(const char* name, const char* text) {
  if (!m_element || !name)
    return false;
  ReplaceChild(name)->LinkEndChild(new TiXmlText(Core::ToValidUtf8(text ? text : "")));
  return true;
}

bool CXmlBaseDataObject::WriteObject(const char* name, const ISerialize& object) {
  if (!m_element || !name)
    return false;
  CXmlBaseDataObject child(ReplaceChild(name));
  return object.Serialize(child);
}

bool CXmlBaseDataObject::ReadContent(CXmlElementContent& content) const {
  content.Clear();
  if (!m_element)
    return false;
  auto holder = std::make_unique<TiXmlElement>("content");
  for (const TiXmlAttribute* a = m_element->FirstAttribute(); a; a = a->Next())
    if (std::strcmp(a->Name(), kKeyAttribute) != 0)
      holder->SetAttribute(a->NameTStr(), a->ValueStr());
  for (const TiXmlNode* child = m_element->FirstChild(); child; child = child->NextSibling())
    holder->LinkEndChild(child->Clone());
  content.m_holder = std::move(holder);
  return true;
}

bool CXmlBaseDataObject::WriteContent(const CXmlElementContent& content) {
  if (!m_element)
    return false;
  if (!content.m_holder)
    return true;
  for (const TiXmlAttribute* a = content.m_holder->FirstAttribute(); a; a = a->Next())
    m_element->SetAttribute(a->NameTStr(), a->ValueStr());
  for (const TiXmlNode* child = content.m_holder->FirstChild(); child; child = child->NextSibling())
    m_element->LinkEndChild(child->Clone());
  DropIndex();
  return true;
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

bool CXmlDataObject::Refuse(std::string why) {
  Unload();
  m_loadError = std::move(why);
  return false;
}

bool CXmlDataObject::Parse(std::string& text) {
  Unload();
  m_loadError.clear();
  // The parser reads up to the first NUL.
  text.resize(std::strlen(text.c_str()));
  if (static_cast<long long>(text.size()) > kMaxDocumentSize)
    return Refuse(TooLargeText());
  if (!ToUtf8(text))
    return Refuse("it is in an encoding other than UTF-8, ISO-8859-1 and Windows-1252");
  switch (CMarkupCheck(text, kMaxDocumentDepth, kMaxElementAttributes, kMaxDocumentNodes).Run()) {
  case EMarkupVerdict::kAccepted:
    break;
  case EMarkupVerdict::kTooDeep:
    return Refuse("its elements are nested deeper than " + std::to_string(kMaxDocumentDepth));
  case EMarkupVerdict::kTooManyAttributes:
    return Refuse("an element has more than " + std::to_string(kMaxElementAttributes) + " attributes");
  case EMarkupVerdict::kTooManyNodes:
    return Refuse("it holds more than " + std::to_string(kMaxDocumentNodes) +
                  " nodes (elements, attributes, texts and comments)");
  case EMarkupVerdict::kBadReference:
    return Refuse("it holds a character reference that is not well formed");
  }
  text.append(kParsePadding, '\0');
  m_document->SetTabSize(0); // no row and column tracking: nothing reports them
  m_document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  TiXmlElement* root = m_document->RootElement();
  if (m_document->Error() && m_document->ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY)
    return Refuse(std::string("it is not well-formed XML (") + m_document->ErrorDesc() + ")");
  if (m_document->Error() || !root)
    return Refuse("it holds no element");
  if (!HoldsValidUtf8(*m_document))
    return Refuse("it refers to a character that does not exist");
  SetElement(root);
  return true;
}

bool CXmlDataObject::LoadFile(const char* path) {
  std::string text;
  if (!path)
    return Refuse("no file was given");
  // Only a regular file is read: a FIFO or a device would never end.
  if (!Platform::ReadRegularFile(path, static_cast<size_t>(kMaxDocumentSize), text)) {
    const int error = errno;
    Refuse(error == EFBIG ? TooLargeText() : "the file cannot be read: " + Platform::DescribeFileError(error));
    errno = error;
    return false;
  }
  NormalizeLineEnds(text);
  if (Parse(text))
    return true;
  errno = 0;
  return false;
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
  CPrinter printer(false);
  printer.PrintDocument(*m_document);
  text = NewCopy(printer.GetText().c_str());
  return true;
}

bool CXmlDataObject::SaveFile(const char* path) const {
  if (!path || !m_document->RootElement())
    return false;
  CPrinter printer(true);
  printer.PrintDocument(*m_document);
  const std::string& written = printer.GetText();
  return Platform::ReplaceFileContent(path, written.data(), written.size());
}

} // namespace Orrin::Serialization
