#pragma once
// The SKIN elements of the parameter widgets: film-strip knobs, buttons and
// meters, linear sliders and meters, toggle switches, the invisible buttons
// and switches, the XY and zoom-selection pads, static texts and tooltips.

#include "SkinEngine/ui/SkinUIFactory.h"
#include "graphics/Graphics2D.h"

namespace Orrin::Graphics {
class CTextDrawer;
}
namespace Orrin::GUI::Widgets {
class CTooltipBase;
}

namespace Orrin::SkinEngine {

// Sets the builders of these elements on the SKIN frame (once, at start-up).
void RegisterParamWidgetElements();
// Its parts.
void RegisterParamImageElements();
void RegisterPadAndTextElements();
void RegisterDataTextElements();
void RegisterThreeAxisElements();

// TEXT and TOOLTIP with a "string_id": the text of a string object.
bool BuildTextOfString(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes);
bool BuildTooltipOfString(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes);

// The text format of a windowless text: the current font and text colour,
// "multiline", "word_break", "text_h_align" and "text_v_align" (anything
// but "left"/"right" and "top"/"bottom" centres), a transparent background.
bool ReadSkinTextAttributes(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                            Graphics::CTextDrawer& drawer);

// Frame counts below 1 from a skin count as 1.
int ClampImagesCount(int count);

// The size of a windowless text: without "width" no word wrap; the drawer
// follows its text in the dimensions the skin does not give; the text
// measured in the drawer's font and format (wrapped at "width" when given),
// the given dimensions in place of the measured ones.
Graphics::C2DSize MeasureSkinText(const IConstNamedAttributes& attributes, Graphics::CTextDrawer& drawer,
                                  const char* text);

// The attributes of a tooltip: "background_color" and "text_color" (the
// system's tooltip colours without them), "delay_ms" and "show_time_ms" (-1,
// the system's, without a number), "show_on_click" and the font attributes
// over the tooltip's font. The tooltip keeps them for its window, which is
// created later.
bool ReadSkinTooltipAttributes(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                               GUI::Widgets::CTooltipBase& tip);

} // namespace Orrin::SkinEngine
