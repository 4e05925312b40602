#pragma once

namespace Orrin::Core {

// The framework's version text, such as "1.91".
const char* GetFrameworkVersion();

} // namespace Orrin::Core
