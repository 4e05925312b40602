// The surface over 8-bit sections, in a unit of its own (see
// DIBSurfaceMembers.h).
#include "graphics/DIBSurfaceMembers.h"

namespace Orrin::Graphics {

template class TDIBSurface<CDIB8MonoIterator>;

} // namespace Orrin::Graphics
