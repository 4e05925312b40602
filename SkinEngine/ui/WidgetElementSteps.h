#pragma once
// What the parameter widget elements share beyond the handler's common
// steps: sizes and divisors read from a skin, and the placement of a widget
// at its own size or at the size its attributes give.

#include "SkinEngine/ui/SkinUIFactory.h"
#include "graphics/Graphics2D.h"

namespace Orrin::GUI {
class ILightWidget;
}

namespace Orrin::SkinEngine {

// "width" and "height" of an element: -1 for an absent dimension (or one
// that is not a number); a negative one given by the skin is 0.
struct SSkinSize {
  int width = -1;
  int height = -1;
  bool HasWidth() const { return width >= 0; }
  bool HasHeight() const { return height >= 0; }
  // Absent dimensions read 0.
  Graphics::C2DSize Given() const { return Graphics::C2DSize(HasWidth() ? width : 0, HasHeight() ? height : 0); }
};
SSkinSize ReadSkinSize(const IConstNamedAttributes& attributes);

// The mouse travel over a whole range: the attribute's integer when it is a
// number above 0; -1 (and an absent or unreadable value) keeps the current
// range; 0 or any other negative number is not a usable divisor and gives
// the default.
int ReadPixelRange(const IConstNamedAttributes& attributes, const char* name, int current, int defaultRange);

// Places a widget at its size, neither dimension automatic, with the
// element's mouse sensitivity default (the handler's common placement).
bool PlaceSkinWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                     GUI::ILightWidget* widget, bool mouseSensitiveByDefault, const Graphics::C2DSize& size);

// Places a widget sized by "width" and "height" alone (the invisible
// controls, the pads): an absent dimension is 0 and automatic in the layout;
// mouse sensitive by default. Answers result AND the placement.
bool PlaceSkinSizedWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                          GUI::ILightWidget* widget, bool result);

// The message "<element name><text>" at the given level (the element being
// parsed).
void LogElementMessage(CSkinUIElementsHandler& handler, int level, const char* text);

} // namespace Orrin::SkinEngine
