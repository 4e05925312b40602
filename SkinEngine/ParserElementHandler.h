#pragma once
// The element interface of the skin parser: the stream of start and end
// elements that the XML reader delivers, and into which recorded content and
// templates are replayed.

#include "core/NamedAttributes.h"

namespace Orrin::SkinEngine {

class CExpansionBudget;

class IParserElementHandler {
public:
  // A start element. The attributes are valid only during the call; the
  // handler may change them (definitions merge into them, variables are
  // expanded in them). The result is false when the element failed.
  virtual bool OnElement(const char* name, Containers::INamedAttributes& attributes) = 0;
  // A start element replayed from a recording, with its line in the file it
  // was recorded from (0: unknown).
  virtual bool OnRecordedElement(const char* name, Containers::INamedAttributes& attributes, int /*line*/) {
    return OnElement(name, attributes);
  }
  // The end of the element last started and not yet ended.
  virtual bool OnElementEnd(const char* name) = 0;
  // What expanding the parameters of replayed elements may make (null: no
  // bound).
  virtual CExpansionBudget* GetExpansionBudget() { return nullptr; }
  virtual ~IParserElementHandler() = default;
};

} // namespace Orrin::SkinEngine
