// The surface over 24-bit sections, in a unit of its own (see
// DIBSurfaceMembers.h).
#include "graphics/DIBSurfaceMembers.h"

namespace Orrin::Graphics {

template class TDIBSurface<CDIB24BGRIterator>;

} // namespace Orrin::Graphics
