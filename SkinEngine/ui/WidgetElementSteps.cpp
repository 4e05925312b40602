#include "SkinEngine/ui/WidgetElementSteps.h"

#include <algorithm>

#include "SkinEngine/AttributeReaders.h"
#include "core/NumberText.h"
#include "gui/LightWidget.h"

namespace Orrin::SkinEngine {

SSkinSize ReadSkinSize(const IConstNamedAttributes& attributes) {
  // A given dimension is never negative; an absent one (or one that is not a
  // number) stays -1.
  const auto read = [&](const char* name) {
    int value = 0;
    return Core::ReadNumber(attributes.GetValue(name), value) > 0 ? std::max(0, value) : -1;
  };
  SSkinSize size;
  size.width = read("width");
  size.height = read("height");
  return size;
}

int ReadPixelRange(const IConstNamedAttributes& attributes, const char* name, int current, int defaultRange) {
  const int range = GetIntAttribute(attributes, name, -1);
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
  return handler.AddLightWidget(attributes, widget, true, {given.width, given.height}, !size.HasWidth(),
                                !size.HasHeight(), true) &&
         result;
}

void LogElementMessage(CSkinUIElementsHandler& handler, int level, const char* text) {
  Core::CCharString message(handler.GetParser() ? handler.GetParser()->GetCurrentElement() : "");
  message.Append(text);
  handler.Log(level, message.GetString());
}

} // namespace Orrin::SkinEngine
