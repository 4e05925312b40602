// The elements that show or edit model objects as text: texts of string
// objects and text fields, parameter texts and parameter text controls,
// edit boxes of strings and parameters, tooltips of strings and parameters,
// and the menu buttons that list a parameter's values.

#include <limits>
#include <string_view>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/PropertyPublisher.h"
#include "SkinEngine/ui/TextAttributes.h"
#include "SkinEngine/ui/WidgetElementSteps.h"
#include "graphics/Drawers.h"
#include "graphics/SurfaceText.h"
#include "widgets/DataTooltips.h"
#include "widgets/ParamDropDownLists.h"
#include "widgets/ParamTextWidgets.h"
#include "widgets/StringWidgets.h"
#include "widgets/SysParamWidgets.h"
#include "platform/graphics/Gdi.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::SkinEngine {

using Graphics::C2DSize;

namespace {

// A skin-owned tooltip of any kind.
template <class TTooltip>
class TSkinTooltip : public TTooltip, public virtual Core::IDestroy {
public:
  using TTooltip::TTooltip;
};

// The windowless texts: the text format, then the size of the text (see
// MeasureSkinText), placed at that size.
struct SPlacedText {
  C2DSize size;
  bool widthGiven;
};
SPlacedText FormatAndMeasure(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                             Graphics::CTextDrawer& drawer, const char* text) {
  // The drawer must have its format before MeasureSkinText runs, since the size is worked out with
  // that same drawer.
  ReadSkinTextAttributes(handler, attributes, drawer);
  return {MeasureSkinText(attributes, drawer, text), ReadSkinSize(attributes).HasWidth()};
}

// -- Strings --

bool BuildStringText(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  // The viewer is built on the model's missing string, so it has a string to show before
  // ConnectConstString is asked for the real one.
  auto* text = new DataModel::GUIWidgets::CGUIStringViewer(handler.GetSkinModel().GetMissingString());
  handler.ConnectConstString(text->GetViewer(), attributes);
  // The measured text is whatever the viewer holds at this moment. Nothing in this function
  // measures again if the string changes later.
  const SPlacedText placed = FormatAndMeasure(handler, attributes, text->GetTextDrawer(), text->GetViewer().GetValue());
  text->SetSize(placed.size);
  return PlaceSkinWidget(handler, attributes, text, false, placed.size);
}

bool BuildTextField(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* field =
      new DataModel::GUIWidgets::CGUIStringEditableViewer(handler.GetSkinModel().GetMissingString());
  handler.ConnectString(field->GetControl(), attributes);
  const SPlacedText placed =
      FormatAndMeasure(handler, attributes, field->GetTextDrawer(), field->GetControl().GetValue());
  field->SetSize(placed.size);
  // The result is kept rather than returned at once, so the control is added as a capture source
  // even when the placing reports false.
  const bool result = PlaceSkinWidget(handler, attributes, field, true, placed.size);
  // The skin reports a capture while the field is being edited.
  handler.GetSkinUI().AddCaptureSource(&field->GetControl());
  return result;
}

// -- Parameter texts --

bool BuildParamText(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* text = new DataModel::GUIWidgets::CGUIParamTextWidget(handler.GetSkinModel().GetMissingParam());
  handler.ConnectConstParam(text->GetTextViewer(), attributes);
  ReadSkinTextAttributes(handler, attributes, text->GetTextDrawer());
  // The converter's attributes are read before the measuring below, because the viewer's text
  // depends on how the converter writes the value. Measuring first would give the size of a
  // differently formatted text.
  bool result = handler.GetModelFactory().ReadValueToText(text->GetTextViewer().GetConverter(), attributes);
  const C2DSize size = MeasureSkinText(attributes, text->GetTextDrawer(), text->GetTextViewer().GetValue());
  text->SetSize(size);
  // The layout takes the size only when the skin gives a width.
  const bool widthGiven = ReadSkinSize(attributes).HasWidth();
  // The call stands to the left of the &&, so a false from the converter's attributes does not
  // skip it: the widget is still added, and the failure is only passed on to the caller.
  result = handler.AddLightWidget(attributes, text, false, {size.width, size.height}, false, false, widthGiven) &&
           result;
  // "resolution": how fine the value is known (0 for not said), which the
  // model can give, such as an analysis' bin spacing for a frequency.
  using Converter = DataModel::Objects::CParamValueToText;
  using Wrapper = DataModel::TParamWrapper<Converter, float, float>;
  // The converter is part of the text widget. The lambda keeps a reference to it and hands its
  // address to the wrapper, so neither may be used once the widget is gone.
  Converter& converter = text->GetTextViewer().GetConverter();
  // The converter's present resolution is passed as the value to start from, so this must follow
  // ReadValueToText, which may have set it. As above, the publishing runs even if an earlier step
  // gave false.
  result = CPropertyPublisher(handler, attributes)
               .PublishProperty("", "resolution", DataModel::Objects::kParamTypeContinuous, 0.0f,
                                std::numeric_limits<float>::max(), converter.GetResolution(),
                                [&converter](const DataModel::Objects::CParamInfo& info) {
                                  return Wrapper::Create(&converter, info, &Converter::GetResolution,
                                                         &Converter::SetResolution);
                                }) &&
           result;
  return result;
}

bool BuildParamTextControl(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* control =
      new DataModel::GUIWidgets::CGUIParamTextControl(handler.GetSkinModel().GetMissingParam(), true);
  // The widget has two ends that are connected separately from the same attributes: the control,
  // which changes the parameter, and the viewer, which supplies the text that is measured and
  // drawn. Leaving out either would keep that end on the missing parameter.
  handler.ConnectParam(control->GetControl(), attributes);
  handler.ConnectConstParam(control->GetTextViewer(), attributes);
  ReadSkinTextAttributes(handler, attributes, control->GetTextDrawer());
  bool result = handler.GetModelFactory().ReadValueToText(control->GetTextViewer().GetConverter(), attributes);
  const C2DSize size = MeasureSkinText(attributes, control->GetTextDrawer(), control->GetTextViewer().GetValue());
  control->SetSize(size);
  // The state colours: each missing one is the one before it in the chain
  // normal -> hover -> focus -> pushed; disabled defaults to normal.
  const std::uint32_t normal = handler.GetCurrentTextColor();
  // The order of these reads matters, as each fallback is a colour resolved before it. With a
  // normal colour N and only "text_color_focus" given as F, hover is N, focus and pushed are F,
  // and disabled is N.
  const std::uint32_t hover = ReadTextColor(attributes.GetValue("text_color_hover"), normal);
  const std::uint32_t focus = ReadTextColor(attributes.GetValue("text_color_focus"), hover);
  const std::uint32_t pushed = ReadTextColor(attributes.GetValue("text_color_pushed"), focus);
  const std::uint32_t disabled = ReadTextColor(attributes.GetValue("text_color_disabled"), normal);
  DataModel::GUIWidgets::CTextControlGraphics& graphics = control->GetTextGraphics();
  // The graphics number the states differently from the fallback chain: 0 disabled, 1 normal, 2
  // focus, 3 hover, 4 pushed. Focus comes before hover here but after it in the chain, so the
  // indices cannot be taken from the order of the reads.
  graphics.SetTextColor(1, FromTextColor(normal));
  graphics.SetTextColor(0, FromTextColor(disabled));
  graphics.SetTextColor(2, FromTextColor(focus));
  graphics.SetTextColor(3, FromTextColor(hover));
  graphics.SetTextColor(4, FromTextColor(pushed));
  control->SetPixelRange(ReadPixelRange(attributes, "pixel_range",
                                        int(control->GetMouseControl().GetPixelRange()), kDefaultPixelRange));
  // Set in both cases: any value other than "horizontal" passes false, whatever direction the
  // control was built with.
  control->SetHorizontal(AttributeEquals(attributes, "orientation", "horizontal"));
  result = handler.ReadControlConfig(control->GetControl(), attributes, "") && result;
  const bool widthGiven = ReadSkinSize(attributes).HasWidth();
  result = handler.AddLightWidget(attributes, control, true, {size.width, size.height}, false, false, widthGiven) &&
           result;
  return result;
}

// -- Edit boxes --

// The edit-box attributes: the current text colour and a copy of the
// current font; "background_color" (also while editing unless
// "background_edit_color" is given), "show_edges", "change_on_type", the
// native widget's common attributes, and the box placed at "width" x
// "height" (100 x 20 without them).
bool ReadEditBoxAttributes(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                           GUI::Widgets::CTextEditBoxBase& box) {
  // Colour and font are the handler's current ones, so the caller must have pushed the element's
  // text attributes before calling this.
  box.SetTextColor(handler.GetCurrentTextColor());
  box.SetFont(handler.GetCurrentFont());
  std::uint8_t r = 0, g = 0, b = 0;
  if (ReadHexColor(attributes.GetValue("background_color"), r, g, b)) {
    box.SetBackgroundColor(Platform::RGB(r, g, b));
    box.SetEditBackgroundColor(Platform::RGB(r, g, b));
  }
  // This has to come after the block above, which sets the editing colour as well and would
  // overwrite it. When the value is missing or cannot be read, the editing colour stays as that
  // block left it.
  if (ReadHexColor(attributes.GetValue("background_edit_color"), r, g, b))
    box.SetEditBackgroundColor(Platform::RGB(r, g, b));
  // Only "false" acts here; with any other value the box keeps the edge setting it was built with.
  // "change_on_type" below differs, as it is set either way and is off unless the value is "true".
  if (AttributeEquals(attributes, "show_edges", "false"))
    box.SetClientEdge(false);
  box.SetCommitOnChange(AttributeEquals(attributes, "change_on_type", "true"));
  const SSkinSize given = ReadSkinSize(attributes);
  // Each side falls back on its own: a width of 250 without a height gives a box of 250 x 20.
  const C2DSize size(given.HasWidth() ? given.width : 100, given.HasHeight() ? given.height : 20);
  box.SetSize(size);
  // The common attributes are read before the box is handed over for placing. The outcome is held
  // in a variable so that a false here does not keep the box from being added.
  const bool read = handler.ReadNativeWidgetAttributes(box, attributes);
  return handler.AddNativeWidget(&box, attributes, {size.width, size.height}, false, false) && read;
}

bool BuildTextEditBox(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* box = new DataModel::GUIWidgets::CGUISysStringEditBox(handler.GetSkinModel().GetMissingString());
  handler.ConnectString(box->GetStringControl(), attributes);
  // This relies on PushTextAttributes above for the colour and font. The result is held so that
  // the capture source is added whatever the outcome.
  const bool result = ReadEditBoxAttributes(handler, attributes, *box);
  handler.GetSkinUI().AddCaptureSource(&box->GetStringControl());
  return result;
}

bool BuildParamTextEditBox(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* box = new DataModel::GUIWidgets::CGUISysParamTextEditBox(handler.GetSkinModel().GetMissingParam());
  handler.ConnectParam(box->GetTextControl(), attributes);
  bool result = handler.GetModelFactory().ReadValueToText(box->GetTextControl().GetConverter(), attributes);
  // Standing first in the expression, the call places the box even if the converter's attributes
  // gave false; otherwise the new box would be left without an owner or a layout cell.
  result = ReadEditBoxAttributes(handler, attributes, *box) && result;
  handler.GetSkinUI().AddCaptureSource(&box->GetTextControl());
  return result;
}

// -- Tooltips --

bool BuildDataTooltip(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  // A tip of a string is always the standard shape.
  auto* tip = new TSkinTooltip<DataModel::GUIWidgets::CGUISysStringTooltip>(
      handler.GetSkinModel().GetMissingString());
  handler.ConnectConstString(tip->GetStringViewer(), attributes);
  // The skin takes the tip as an owned object, which the IDestroy base of TSkinTooltip makes
  // possible. Unlike the other builders, the tooltip builders add no widget to the layout, so this
  // call is what ties the tip to the skin's life.
  handler.GetSkinUI().AddOwnedObject(tip);
  ReadSkinTooltipAttributes(handler, attributes, *tip);
  handler.QueueOpenWindow(*tip);
  return true;
}

bool BuildParamTooltip(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  // The shape is fixed when the tip is built: "balloon" gives 1, and any other value or none gives
  // 0.
  auto* tip = new TSkinTooltip<DataModel::GUIWidgets::CGUISysParamTooltip>(
      handler.GetSkinModel().GetMissingParam(), AttributeEquals(attributes, "tip_style", "balloon") ? 1 : 0);
  handler.ConnectConstParam(tip->GetTextViewer(), attributes);
  handler.GetSkinUI().AddOwnedObject(tip);
  ReadSkinTooltipAttributes(handler, attributes, *tip);
  // The result is held until the end, so the tip's window is queued even when the converter's
  // attributes could not all be read.
  const bool result = handler.GetModelFactory().ReadValueToText(tip->GetTextViewer().GetConverter(), attributes);
  handler.QueueOpenWindow(*tip);
  return result;
}

// -- Menu buttons --

bool BuildImageParamMenuButton(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* list =
      new DataModel::GUIWidgets::CGUIImageParamDropDownList(handler.GetSkinModel().GetMissingParam());
  handler.ConnectParam(list->GetControl(), attributes);
  bool result = handler.ReadControlConfig(list->GetControl(), attributes, "");
  DataModel::GUIWidgets::CPushableImageWidgetGraphics& graphics = list->GetImageGraphics();
  // The images decide the size that PlaceSkinWidget gets from GetSize below. They must be loaded
  // first, then taken up by Update and UpdateSize; placing the button earlier would use a size
  // that does not reflect them.
  handler.LoadStateImages(attributes, graphics.GetImages().GetCatalog());
  graphics.Update();
  graphics.UpdateSize();
  // Both this call and the placing below stand to the left of their &&, so each runs whatever came
  // before, and one false is enough to make the final result false.
  result = handler.PublishPushedState(list->GetPushState(), attributes) && result;
  result = PlaceSkinWidget(handler, attributes, list, true, list->GetSize()) && result;
  return result;
}

bool BuildInvisibleParamMenuButton(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* list =
      new DataModel::GUIWidgets::CGUIInvisibleParamDropDownList(handler.GetSkinModel().GetMissingParam());
  handler.ConnectParam(list->GetControl(), attributes);
  const bool result = handler.ReadControlConfig(list->GetControl(), attributes, "");
  // There are no images to give a size here, so the size comes from the skin's attributes. The
  // earlier result is handed on instead of being combined in this function.
  return PlaceSkinSizedWidget(handler, attributes, list, result);
}

} // namespace

// Makes the file-local builder reachable from other files. Text and tooltips of strings are not
// registered by name below, but go through this function and the next.
bool BuildTextOfString(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return BuildStringText(handler, attributes);
}

bool BuildTooltipOfString(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return BuildDataTooltip(handler, attributes);
}

// Ties each element name to its builder. A new builder in this file stays unreachable from a skin
// until it is added here or given a function of its own like the two above.
void RegisterDataTextElements() {
  SetSkinElementBuilder("TEXT_FIELD", &BuildTextField);
  SetSkinElementBuilder("PARAM_TEXT", &BuildParamText);
  SetSkinElementBuilder("PARAM_TEXT_CONTROL", &BuildParamTextControl);
  SetSkinElementBuilder("PARAM_TOOLTIP", &BuildParamTooltip);
  SetSkinElementBuilder("TEXT_EDIT_BOX", &BuildTextEditBox);
  SetSkinElementBuilder("PARAM_TEXT_EDIT_BOX", &BuildParamTextEditBox);
  SetSkinElementBuilder("IMAGE_PARAM_MENU_BUTTON", &BuildImageParamMenuButton);
  SetSkinElementBuilder("INVISIBLE_PARAM_MENU_BUTTON", &BuildInvisibleParamMenuButton);
}

} // namespace Orrin::SkinEngine
