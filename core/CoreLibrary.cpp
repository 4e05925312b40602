/*
 * Turns off TinyXML's static white-space condensing flag, which its parser consults.
 */
#include "core/CoreLibrary.h"

#include <tinyxml.h>

namespace Orrin::Core {

void InitializeCoreLibrary() { TiXmlBase::SetCondenseWhiteSpace(false); }

} // namespace Orrin::Core
