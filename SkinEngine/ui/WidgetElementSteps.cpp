/*
 * Reads sizes and drag ranges from an element's attributes, passes light widgets to the handler's
 * common placement with fixed or automatic dimensions, and logs messages that start with the
 * current element's name.
 */
#include "SkinEngine/ui/WidgetElementSteps.h"

#include <algorithm>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ui/ElementSupport.h"
#include "gui/LightWidget.h"

namespace Orrin::SkinEngine {

SSkinSize ReadSkinSize(const IConstNamedAttributes& attributes) {
  SSkinSize size;
  size.width = ReadSizeAttribute(attributes, "width");
  size.height = ReadSizeAttribute(attributes, "height");
  return size;
}

int ReadPixelRange(const IConstNamedAttributes& attributes, const char* name, int current, int defaultRange) {
  const int range = GetIntAttribute(attributes, name, -1);
  // With a current range of 100 and a default of 200, "50" gives 50, "0" gives 200, and "-1" or no
  // attribute gives 100.
  if (range == -1)
    return current;
  return range > 0 ? range : defaultRange;
}

bool PlaceSkinWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                     GUI::ILightWidget* widget, bool mouseSensitiveByDefault, const Graphics::C2DSize& size) {
  return handler.AddLightWidget(attributes, widget, mouseSensitiveByDefault, {size.width, size.height}, false, false,
                                true);
}

bool PlaceSkinSizedWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                          GUI::ILightWidget* widget, bool result) {
  const SSkinSize size = ReadSkinSize(attributes);
  const Graphics::C2DSize given = size.Given();
  widget->SetSize(given);
  // With only width="120" the widget is 120 by 0 and its height is automatic. Placement comes
  // before the && so that an earlier failure does not skip it.
  return handler.AddLightWidget(attributes, widget, true, {given.width, given.height}, !size.HasWidth(),
                                !size.HasHeight(), true) &&
         result;
}

void LogElementMessage(CSkinUIElementsHandler& handler, int level, const char* text) {
  // Without a parser the text is logged with no name before it.
  Core::CCharString message(handler.GetParser() ? handler.GetParser()->GetCurrentElement() : "");
  message.Append(text);
  handler.Log(level, message.GetString());
}

} // namespace Orrin::SkinEngine
