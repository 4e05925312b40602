#pragma once
// The SKIN elements of the parameter widgets: film-strip knobs, buttons and
// meters, linear sliders and meters, toggle switches, the invisible buttons
// and switches, the XY and zoom-selection pads, static texts and tooltips.

#include "SkinEngine/ui/SkinUIFactory.h"

namespace Orrin::Graphics {
class CTextDrawer;
}
namespace Orrin::GUI::Widgets {
class CTooltipBase;
}

namespace Orrin::SkinEngine {

// Sets the builders of these elements on the SKIN frame (once, at start-up).
void RegisterParamWidgetElements();
// The two halves of it.
void RegisterParamImageElements();
void RegisterPadAndTextElements();

// The text format of a windowless text: the current font and text colour,
// "multiline", "word_break", "text_h_align" and "text_v_align" (anything
// but "left"/"right" and "top"/"bottom" centres), a transparent background.
bool ReadSkinTextAttributes(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                            Graphics::CTextDrawer& drawer);

// Frame counts below 1 from a skin count as 1.
int ClampImagesCount(int count);

// The attributes of a tooltip: "background_color" and "text_color" (the
// system's tooltip colours without them), "delay_ms" and "show_time_ms" (-1,
// the system's, without a number), "show_on_click" and the font attributes
// over the tooltip's font. The tooltip keeps them for its window, which is
// created later.
bool ReadSkinTooltipAttributes(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                               GUI::Widgets::CTooltipBase& tip);

} // namespace Orrin::SkinEngine
