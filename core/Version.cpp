/*
 * Hands out the version as a static string literal, which callers must not free.
 */
#include "core/Version.h"

namespace Orrin::Core {

const char* GetFrameworkVersion() { return "1.91"; }

} // namespace Orrin::Core
