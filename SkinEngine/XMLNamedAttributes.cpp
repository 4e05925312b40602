#include "SkinEngine/XMLNamedAttributes.h"

#include "SkinEngine/XmlReaderSupport.h"

namespace Orrin::SkinEngine {

void CXMLNamedAttributes::SetXMLValue(const XMLCh* name, const XMLCh* value) {
  if (!name)
    return;
  Core::CCharString utf8Name;
  Core::CCharString utf8Value;
  // Not transcoded: the pair is left out.
  if (ToUtf8(name, utf8Name) && ToUtf8(value, utf8Value))
    SetValue(utf8Name.GetString(), utf8Value.GetString());
}

} // namespace Orrin::SkinEngine
