#pragma once
// Loading XML text in the XML data object tests.

#include <string>

#include "core/XmlDataObject.h"

namespace OrrinTest {

// Reads an XML document from text; true when it was accepted.
inline bool Load(Orrin::Serialization::CXmlDataObject& xml, const std::string& text) {
  return xml.ReadFromBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

} // namespace OrrinTest
