#pragma once
// An attribute set filled from the wide strings of the XML reader.

#include <xercesc/util/XercesDefs.hpp>

#include "core/NamedAttributes.h"

namespace Orrin::SkinEngine {

// The attributes of an element as the XML reader delivers them. The reader's
// library must be initialised while values are set.
class CXMLNamedAttributes : public Containers::CNamedAttributes {
public:
  using CNamedAttributes::CNamedAttributes;

  // Stores the name and the value, both turned into UTF-8, as SetValue does
  // (an existing name gets the new value). Nothing for a null name; a null
  // value is stored as "". A pair that the library fails to transcode is not
  // stored.
  virtual void SetXMLValue(const XMLCh* name, const XMLCh* value);
};

} // namespace Orrin::SkinEngine
