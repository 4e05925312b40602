#pragma once
// The fixed tables that stand in for the desktop's settings: the system
// colours and the default GUI font.

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Platform::Detail {

// Black for an unknown index.
COLORREF GetSystemColor(int index);
const SLogFont& GetDefaultGuiLogFont();
// The family used for an empty face name and when nothing else matches.
inline constexpr char kDefaultFontFamily[] = "DejaVu Sans";

// Frees the font engine (FreeType, fontconfig) at the end of the process.
void ShutDownFontEngine();

} // namespace Orrin::Platform::Detail
