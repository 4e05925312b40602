#pragma once
// Start-up of the core library.

namespace Orrin::Core {

// Sets the core library's process-wide settings: the XML library keeps white
// space in element texts as written. Start-up calls it once, on the loading
// thread, before any entry point runs; further calls change nothing.
void InitializeCoreLibrary();

} // namespace Orrin::Core
