#pragma once
// The skin window's own properties as a skin sees them: "window.opacity"
// (read and written) and "window.loaded" (read only), published in the skin's
// model when the skin uses their names.

#include "SkinEngine/SkinModel.h"
#include "SkinEngine/SkinWindow.h"

namespace Orrin::SkinEngine {

inline constexpr char kWindowOpacityName[] = "window.opacity";
inline constexpr char kWindowLoadedName[] = "window.loaded";

// Publishes each property whose name the model's exposure has in use, with
// the flags the exposure gives, as a parameter the model owns: the opacity
// described as "Window Opacity" (continuous, 0 to 1, default opacity, shown
// with two decimals), the loaded state as "Window Loaded" (boolean, labels
// "Not loaded;Loaded"). The window must outlive the model or the model be
// disconnected first. False when an addition failed (a name taken).
bool ExposeSkinWindowProperties(ISkinWindow& window, ISkinModel& model, float opacity);

} // namespace Orrin::SkinEngine
