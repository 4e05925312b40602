#pragma once
// X key symbols as the window system's virtual keys.

namespace Orrin::Platform::Detail {

// The virtual key of a key symbol (the key's unshifted symbol), 0 for none.
int VirtualKeyOfKeySym(unsigned long keySym);

} // namespace Orrin::Platform::Detail
