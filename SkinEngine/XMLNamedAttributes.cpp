#include "SkinEngine/XMLNamedAttributes.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

namespace Orrin::SkinEngine {

namespace {

const char* TextOf(const xercesc::TranscodeToStr& text) {
  const char* bytes = reinterpret_cast<const char*>(text.str());
  return bytes ? bytes : "";
}

} // namespace

void CXMLNamedAttributes::SetXMLValue(const XMLCh* name, const XMLCh* value) {
  if (!name)
    return;
  static const XMLCh kEmpty[] = {0};
  try {
    const xercesc::TranscodeToStr utf8Name(name, "UTF-8");
    const xercesc::TranscodeToStr utf8Value(value ? value : kEmpty, "UTF-8");
    SetValue(TextOf(utf8Name), TextOf(utf8Value));
  } catch (const xercesc::XMLException&) {
    // Not transcoded: the pair is left out.
  } catch (const xercesc::OutOfMemoryException&) {
  }
}

} // namespace Orrin::SkinEngine
