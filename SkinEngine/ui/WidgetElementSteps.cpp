#include "SkinEngine/ui/WidgetElementSteps.h"

#include <algorithm>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ParamAttributes.h"
#include "SkinEngine/ui/PropertyPublisher.h"
#include "core/NumberText.h"
#include "gui/LightWidget.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/layout/GroupLayout.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::SkinEngine {

namespace {

constexpr int kDefaultFineRatio = 10;

const char* Prefixed(Core::CCharString& name, const char* prefix, const char* attribute) {
  name.Assign(prefix ? prefix : "");
  name.Append(attribute);
  return name.GetString();
}

} // namespace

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

int ReadFineRatio(const IConstNamedAttributes& attributes, const char* prefix) {
  Core::CCharString name;
  const int ratio = GetIntAttribute(attributes, Prefixed(name, prefix, "fine_ratio"), kDefaultFineRatio);
  return ratio >= 1 ? ratio : kDefaultFineRatio;
}

bool ReadSkinViewConfig(CSkinUIElementsHandler& handler, DataModel::Controls::IParamViewerConfig& config,
                        const IConstNamedAttributes& attributes, const char* prefix) {
  Core::CCharString name;
  const int positions = GetIntAttribute(attributes, Prefixed(name, prefix, "positions_count"), -1);
  if (positions != -1)
    config.SetPositionsCount(positions);
  config.SetResponseCurve(ParseResponseCurve(attributes.GetValue(Prefixed(name, prefix, "response_curve"))));
  bool result = handler.GetModelFactory().ReadReverseState(config, attributes, prefix);
  config.SetZoom(ParseFloat(attributes.GetValue(Prefixed(name, prefix, "zoom")), 1.0f));
  config.SetOffset(ParseFloat(attributes.GetValue(Prefixed(name, prefix, "offset")), 0.0f));
  config.SetZoomPositions(!AttributeEquals(attributes, Prefixed(name, prefix, "zoom_positions"), "false"));
  config.SetLogScale(AttributeEquals(attributes, Prefixed(name, prefix, "scale"), "log"));
  return result;
}

bool ReadSkinControlConfig(CSkinUIElementsHandler& handler, DataModel::Controls::CParamControl& control,
                           const IConstNamedAttributes& attributes, const char* prefix) {
  bool result = ReadSkinViewConfig(handler, control, attributes, prefix);
  control.SetFineRatio(ReadFineRatio(attributes, prefix));
  // Its mapping's "positions_count", "zoom", "offset" and its "value".
  result = CPropertyPublisher(handler, attributes).PublishControl(control, prefix) && result;
  handler.GetSkinUI().AddCaptureSource(&control);
  return result;
}

bool ReadSkinViewerConfig(CSkinUIElementsHandler& handler, DataModel::Controls::CParamViewer& viewer,
                          const IConstNamedAttributes& attributes) {
  const bool result = ReadSkinViewConfig(handler, viewer, attributes, "");
  return CPropertyPublisher(handler, attributes).PublishMeter(viewer) && result;
}

bool PublishSkinPushedState(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                            DataModel::GUIWidgets::CPushableWidgetState& state) {
  return CPropertyPublisher(handler, attributes).PublishPushed(state);
}

bool PlaceSkinLightWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                          GUI::CLightWidget* widget, bool mouseSensitiveByDefault, const Graphics::C2DSize& size,
                          bool autoWidth, bool autoHeight, bool applySize) {
  if (!widget)
    return false;
  ISkinUI& skin = handler.GetSkinUI();
  skin.AddLightWidget(widget);
  widget->SetMouseSensitive(mouseSensitiveByDefault ? !AttributeEquals(attributes, "mouse_sensitive", "false")
                                                    : AttributeEquals(attributes, "mouse_sensitive", "true"));
  GUI::ILightWidget* parent = handler.GetParentLightWidget();
  if (!parent) {
    LogElementMessage(handler, Core::IMessageLog::kWarning, ": no light parent widget, the widget is not shown.");
    handler.PushCell(handler.GetParentCell());
    handler.PushWidgetPair(nullptr, widget);
    return false;
  }
  // "mouse_over", "focus" and "opacity".
  const bool published = CPropertyPublisher(handler, attributes).PublishWidget(*widget);
  auto* cell = new GUI::CLightWidgetLayoutCell(*widget, 0, 0, 0, Layout::kLayoutStack);
  skin.AddLayoutCell(cell);
  cell->SetAutoWidth(autoWidth);
  cell->SetAutoHeight(autoHeight);
  if (applySize && (!autoWidth || !autoHeight))
    cell->SetFixedSize(std::max(0, size.width), std::max(0, size.height));
  if (Layout::IGroupLayoutCell* parentCell = handler.GetParentCell())
    parentCell->AddChild(cell, Layout::CLayoutOptions(), false);
  parent->AddChild(*widget, false);
  handler.PushCell(cell);
  handler.PushWidgetPair(nullptr, widget);
  return published;
}

bool PlaceSkinSizedLightWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                               GUI::CLightWidget* widget, bool result) {
  const SSkinSize size = ReadSkinSize(attributes);
  widget->SetSize(size.Given());
  return PlaceSkinLightWidget(handler, attributes, widget, true, size.Given(), !size.HasWidth(), !size.HasHeight(),
                              true) &&
         result;
}

void LogElementMessage(CSkinUIElementsHandler& handler, int level, const char* text) {
  Core::CCharString message(handler.GetParser() ? handler.GetParser()->GetCurrentElement() : "");
  message.Append(text);
  handler.Log(level, message.GetString());
}

} // namespace Orrin::SkinEngine
