// The pads that edit two parameters, or a view's zoom and offset, with one
// mouse gesture, the static texts and the tooltips.

#include <algorithm>
#include <string_view>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/WidgetElementSteps.h"
#include "graphics/SurfaceText.h"
#include "graphics/Drawers.h"
#include "gui/LightWidgets.h"
#include "gui/Tooltip.h"
#include "platform/graphics/Gdi.h"
#include "widgets/ZoomSelector.h"

namespace Orrin::SkinEngine {

using Graphics::C2DSize;

namespace {

// An attribute that is present but empty counts as given, since just a null value means absent.
bool HasAttribute(const IConstNamedAttributes& attributes, const char* name) {
  return attributes.GetValue(name) != nullptr;
}

bool BuildXYParamPad(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  // Both controls start on the model's missing-parameter object, so an axis the skin leaves out
  // still has a parameter to refer to.
  DataModel::Objects::ICaptureParam& placeholder = handler.GetSkinModel().GetMissingParam();
  auto* pad = new DataModel::GUIWidgets::CGUIParamMouseCoordinates(placeholder, placeholder);
  const bool x = HasAttribute(attributes, "x_param_id");
  const bool y = HasAttribute(attributes, "y_param_id");
  // An axis is connected only when its id is there. With "x_param_id" alone, the y control stays
  // on the placeholder and no warning is logged here; that is kept for a pad with neither id.
  if (x)
    handler.ConnectParam(pad->GetXControl(), attributes, "x_");
  if (y)
    handler.ConnectParam(pad->GetYControl(), attributes, "y_");
  if (!x && !y)
    LogElementMessage(handler, Core::IMessageLog::kWarning, ", not connected to any parameter (x or y)");
  bool result = handler.ReadControlConfig(pad->GetXControl(), attributes, "x_");
  // The call stands before "&& result", so the y configuration is read even when reading the x one
  // failed.
  result = handler.ReadControlConfig(pad->GetYControl(), attributes, "y_") && result;
  return PlaceSkinSizedWidget(handler, attributes, pad, result);
}

bool BuildXYZoomSelectPad(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  DataModel::Objects::ICaptureParam& placeholder = handler.GetSkinModel().GetMissingParam();
  auto* pad = new DataModel::GUIWidgets::CGUIXYZoomSelector(placeholder, placeholder, placeholder,
                                                            placeholder, placeholder, placeholder);
  // Each row ties an attribute prefix and an id name to one control of the pad, held by reference,
  // so both loops below treat the axes alike. The prefix is the id name without "param_id":
  // "x_zoom_" goes with "x_zoom_param_id".
  const struct {
    const char* prefix;
    const char* id;
    DataModel::Controls::CParamControl& control;
  } axes[] = {
      {"x_", "x_param_id", pad->GetXControl()},
      {"y_", "y_param_id", pad->GetYControl()},
      {"x_zoom_", "x_zoom_param_id", pad->GetXZoomControl()},
      {"y_zoom_", "y_zoom_param_id", pad->GetYZoomControl()},
      {"x_offset_", "x_offset_param_id", pad->GetXOffsetControl()},
      {"y_offset_", "y_offset_param_id", pad->GetYOffsetControl()},
  };
  // An axis without its id keeps the placeholder. The configurations are read in a second pass,
  // for connected and unconnected axes alike.
  for (const auto& axis : axes)
    if (HasAttribute(attributes, axis.id))
      handler.ConnectParam(axis.control, attributes, axis.prefix);
  Graphics::CRGBColor color(255, 255, 255);
  pad->GetSelectorGraphics().GetRectangleDrawer().SetColor(ParseColor(attributes.GetValue("color"), color));
  bool result = true;
  for (const auto& axis : axes)
    result = handler.ReadControlConfig(axis.control, attributes, axis.prefix) && result;
  return PlaceSkinSizedWidget(handler, attributes, pad, result);
}

// -- Static text --

int ReadHAlign(const char* text) {
  // The null test comes first because a string_view must not be made from a null pointer. The
  // match is exact, so "Left" centres.
  if (text && std::string_view(text) == "left")
    return Graphics::CTextFormat::kLeft;
  if (text && std::string_view(text) == "right")
    return Graphics::CTextFormat::kRight;
  return Graphics::CTextFormat::kCenter;
}

int ReadVAlign(const char* text) {
  if (text && std::string_view(text) == "top")
    return Graphics::CTextFormat::kTop;
  if (text && std::string_view(text) == "bottom")
    return Graphics::CTextFormat::kBottom;
  return Graphics::CTextFormat::kVCenter;
}

} // namespace

bool ReadSkinTextAttributes(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                            Graphics::CTextDrawer& drawer) {
  // Font and colour are the handler's current ones, so the element's text attributes have to be
  // pushed before this runs, as BuildText does.
  drawer.SetFont(handler.GetCurrentFont());
  drawer.SetTextColor(FromTextColor(handler.GetCurrentTextColor()));
  // Single line is the default, and only "true" lifts it. Word wrap is read on its own:
  // "word_break" alone yields both flags, "multiline" alone yields neither.
  std::uint8_t flags = AttributeEquals(attributes, "multiline", "true") ? 0 : Graphics::CTextFormat::kSingleLine;
  if (AttributeEquals(attributes, "word_break", "true"))
    flags |= Graphics::CTextFormat::kWordWrap;
  drawer.SetTextFormat(Graphics::CTextFormat(flags, ReadVAlign(attributes.GetValue("text_v_align")),
                                             ReadHAlign(attributes.GetValue("text_h_align"))));
  drawer.SetTransparent(true);
  return true;
}

namespace {

bool BuildText(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  // A text bound to a string object is handed over before anything is pushed or created here.
  if (HasAttribute(attributes, "string_id"))
    return BuildTextOfString(handler, attributes);
  handler.PushTextAttributes(attributes);
  auto* text = new GUI::LightWidgets::CTextLightWidget(true);
  const char* value = attributes.GetValue("value");
  // The text's font and format before the text (setting it measures it).
  ReadSkinTextAttributes(handler, attributes, text->drawer);
  text->text.SetValue(value ? value : "");
  // This call does more than measure: it sets the drawer's automatic sizing and, without a
  // "width", takes word wrap out of its format. The format must therefore be set before it, not
  // after.
  const C2DSize size = MeasureSkinText(attributes, text->drawer, text->text.GetValue());
  text->SetSize(size);
  return PlaceSkinWidget(handler, attributes, text, false, size);
}

// -- Tooltips --

// A tooltip the skin data owns.
class CSkinTooltip : public GUI::Widgets::CTooltip, public virtual Core::IDestroy {
public:
  explicit CSkinTooltip(int balloon) : CTooltip(balloon) {}
};

bool BuildTooltip(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  if (HasAttribute(attributes, "string_id"))
    return BuildTooltipOfString(handler, attributes);
  auto* tip = new CSkinTooltip(AttributeEquals(attributes, "tip_style", "balloon") ? 1 : 0);
  // A tooltip has no place in the widget tree, so the skin UI becomes its owner as soon as it
  // exists.
  handler.GetSkinUI().AddOwnedObject(tip);
  const char* text = attributes.GetValue("text");
  tip->GetText().SetValue(text ? text : "");
  ReadSkinTooltipAttributes(handler, attributes, *tip);
  // Queued last, when the text, colours, delays and font are all in the tooltip.
  handler.QueueOpenWindow(*tip);
  return true;
}

} // namespace

// With width="120" and no height, wrapping stays as set, the text is measured at 120, and the
// result is 120 by the measured height. With neither, the text is measured unwrapped and both
// dimensions come from it.
C2DSize MeasureSkinText(const IConstNamedAttributes& attributes, Graphics::CTextDrawer& drawer, const char* text) {
  const SSkinSize given = ReadSkinSize(attributes);
  // A local copy: a changed flag reaches the drawer only through SetTextFormat, and the same copy
  // is measured with, so drawing and measuring agree.
  Graphics::CTextFormat format = drawer.GetTextFormat();
  if (!given.HasWidth()) {
    format.flags = std::uint8_t(format.flags & ~Graphics::CTextFormat::kWordWrap);
    drawer.SetTextFormat(format);
  }
  drawer.SetAutoSize(!given.HasWidth(), !given.HasHeight());
  C2DSize size =
      Graphics::MeasureText(text ? text : "", format, given.HasWidth() ? given.width : 0, &drawer.GetFont());
  if (given.HasWidth())
    size.width = given.width;
  if (given.HasHeight())
    size.height = given.height;
  return size;
}

bool ReadSkinTooltipAttributes(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                               GUI::Widgets::CTooltipBase& tip) {
  (void)handler;
  tip.SetBackgroundColor(
      ReadTextColor(attributes.GetValue("background_color"), Platform::GetSysColor(Platform::kColorInfoBk)));
  tip.SetTextColor(ReadTextColor(attributes.GetValue("text_color"), Platform::GetSysColor(Platform::kColorInfoText)));
  // Absent or not a number: -1, the system's delay.
  tip.SetDelay(GetIntAttribute(attributes, "delay_ms", -1));
  tip.SetAutoPopDelay(GetIntAttribute(attributes, "show_time_ms", -1));
  tip.SetShowOnClick(AttributeEquals(attributes, "show_on_click", "true"));
  // The attributes are applied to a copy of the tooltip's own font, which is then set back, so
  // they add to that font instead of starting from nothing.
  Graphics::CFont font(static_cast<const Graphics::IFontDescription&>(tip.GetFont()));
  ApplyFontAttributes(font, attributes);
  tip.SetFont(font);
  return true;
}

// The "string_id" forms have no names of their own here; BuildText and BuildTooltip branch to
// them.
void RegisterPadAndTextElements() {
  SetSkinElementBuilder("XY_PARAM_PAD", &BuildXYParamPad);
  SetSkinElementBuilder("XY_ZOOM_SELECT_PAD", &BuildXYZoomSelectPad);
  SetSkinElementBuilder("TEXT", &BuildText);
  SetSkinElementBuilder("TOOLTIP", &BuildTooltip);
}

void RegisterParamWidgetElements() {
  RegisterParamImageElements();
  RegisterPadAndTextElements();
  RegisterDataTextElements();
  RegisterThreeAxisElements();
}

} // namespace Orrin::SkinEngine
