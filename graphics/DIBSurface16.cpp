// The surface over 16-bit sections, in a unit of its own (see
// DIBSurfaceMembers.h).
#include "graphics/DIBSurfaceMembers.h"

namespace Orrin::Graphics {

template class TDIBSurface<CDIB16BGRIterator>;

} // namespace Orrin::Graphics
