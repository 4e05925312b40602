// The surface over 32-bit sections, in a unit of its own (see
// DIBSurfaceMembers.h).
#include "graphics/DIBSurfaceMembers.h"

namespace Orrin::Graphics {

template class TDIBSurface<CDIB32BGRIterator>;

} // namespace Orrin::Graphics
