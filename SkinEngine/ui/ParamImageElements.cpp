// The parameter image elements: knobs, image and invisible buttons, toggle
// switches, rotary and linear meters, and linear sliders. Each binds its
// widget's control (or, for the meters, its viewer) to "param_id", reads the
// configuration of the binding and its own attributes, loads its images and
// is placed in the widget tree.

#include <algorithm>
#include <initializer_list>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/WidgetElementSteps.h"
#include "widgets/Buttons.h"
#include "widgets/ImageKnob.h"
#include "widgets/ImageMeters.h"
#include "widgets/LinearSlider.h"
#include "widgets/ToggleSwitches.h"

namespace Orrin::SkinEngine {

using Graphics::C2DSize;

namespace {

// A catalog entry of a state: the base name, or the base name and a suffix.
struct SStateImage {
  // Null for the plain state, whose image goes by the base name alone.
  const char* suffix;
  // The image's slot in the catalog. It travels with the suffix, so the order of the entries in a
  // list does not matter.
  int index;
};

// Puts each name together from up to three parts: "image", "_selected" and "_disabled" ask for the
// disabled look of the selected image. A null "selected" leaves the middle part out. Nothing is
// returned, so loading has no say in the result of the builder that calls this.
void LoadImages(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, const char* base,
                const char* selected, std::initializer_list<SStateImage> states, Graphics::CImageCatalog& catalog) {
  for (const SStateImage& state : states) {
    CNameParts parts;
    parts.Add(base);
    if (selected)
      parts.Add(selected);
    if (state.suffix)
      parts.Add(state.suffix);
    handler.LoadImageIntoCatalog(attributes, parts, catalog, state.index);
  }
}

// The pushable looks of a knob or an image button: "image" with its
// "_disabled", "_hover", "_focus" and "_pushed" variants.
void LoadPushableStrips(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                        DataModel::GUIWidgets::CParamKnobGraphics& graphics) {
  // The order matters: the images go into the catalog first, and the graphics and then their size
  // are brought up to date from them. The callers set the frame count and the image direction
  // beforehand and read the widget's size afterwards.
  handler.LoadStateImages(attributes, graphics.GetStrip().GetCatalog());
  graphics.Update();
  graphics.UpdateSize();
}

// Without the attribute there are two frames. A skin's "0" or "-3" becomes 1, so the graphics are
// not given a count below one; there is no upper limit here.
int ReadImagesCount(const IConstNamedAttributes& attributes) {
  return ClampImagesCount(GetIntAttribute(attributes, "images_count", 2));
}

// -- Knob --

bool BuildImageParamKnob(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  // Made on the missing-parameter object, so the control has a parameter to refer to before
  // ConnectParam looks at "param_id".
  auto* knob = new DataModel::GUIWidgets::CGUIImageParamKnob(handler.GetSkinModel().GetMissingParam());
  handler.ConnectParam(knob->GetControl(), attributes);
  DataModel::GUIWidgets::CParamKnobGraphics& graphics = knob->GetKnobGraphics();
  // Set before the strips are loaded, because the size worked out after loading is that of a
  // widget with this many frames.
  graphics.SetFrameCount(ReadImagesCount(attributes), handler.GetLog());
  bool result = handler.ReadControlConfig(knob->GetControl(), attributes, "");
  // The range the mouse control already has is passed in, so the outcome can be set without a
  // test. The slider passes -1 instead and has to check for it.
  knob->SetPixelRange(ReadPixelRange(attributes, "pixel_range", int(knob->GetMouseControl().GetPixelRange()),
                                     kDefaultPixelRange));
  knob->SetHorizontal(AttributeEquals(attributes, "orientation", "horizontal"));
  // Two separate directions: "orientation" goes to the knob itself, "image_orientation" to the
  // graphics that hold its strip. Either may be horizontal without the other.
  graphics.SetImagesHorizontal(AttributeEquals(attributes, "image_orientation", "horizontal"));
  LoadPushableStrips(handler, attributes, graphics);
  // In this and the next step the call comes before "&& result", so an earlier failure is
  // remembered but does not keep the knob from being published and placed.
  result = handler.PublishPushedState(knob->GetPushState(), attributes) && result;
  // GetSize is read only now, after the strips have given the knob its size. Moved above the
  // loading, it would place the knob with a size that knows nothing of its images.
  result = PlaceSkinWidget(handler, attributes, knob, true, knob->GetSize()) && result;
  return result;
}

// -- Buttons --

bool BuildImageParamButton(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* button = new DataModel::GUIWidgets::CGUIImageParamButton(handler.GetSkinModel().GetMissingParam());
  handler.ConnectParam(button->GetControl(), attributes);
  // The button draws with the same graphics type as the knob, so the frame count, the direction
  // and the loading helper are shared with it.
  DataModel::GUIWidgets::CParamKnobGraphics& graphics = button->GetKnobGraphics();
  graphics.SetFrameCount(ReadImagesCount(attributes), handler.GetLog());
  bool result = handler.ReadControlConfig(button->GetControl(), attributes, "");
  // On unless switched off: a missing "loop", or one with another text than "false", leaves
  // wrapping on. The orientation attributes work the other way round and need their exact word.
  button->SetWrap(!AttributeEquals(attributes, "loop", "false"));
  graphics.SetImagesHorizontal(AttributeEquals(attributes, "image_orientation", "horizontal"));
  LoadPushableStrips(handler, attributes, graphics);
  result = handler.PublishPushedState(button->GetPushState(), attributes) && result;
  // As with the knob, the size exists only once the images are loaded, and placing goes ahead
  // after an earlier failure.
  result = PlaceSkinWidget(handler, attributes, button, true, button->GetSize()) && result;
  return result;
}

// There are no images to take a size from, so the size is left to PlaceSkinSizedWidget, which gets
// the attributes but no natural size. In contrast to the image button, no pushed state is
// published.
bool BuildInvisibleParamButton(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* button =
      new DataModel::GUIWidgets::CGUIInvisibleParamButton(handler.GetSkinModel().GetMissingParam());
  handler.ConnectParam(button->GetControl(), attributes);
  const bool result = handler.ReadControlConfig(button->GetControl(), attributes, "");
  button->SetWrap(!AttributeEquals(attributes, "loop", "false"));
  // The configuration's result is passed along instead of being combined here, so the placing step
  // returns the answer for both.
  return PlaceSkinSizedWidget(handler, attributes, button, result);
}

// -- Toggle switches --

bool BuildImageParamToggleSwitch(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* toggle =
      new DataModel::GUIWidgets::CGUIImageParamToggleSwitch(handler.GetSkinModel().GetMissingParam());
  handler.ConnectParam(toggle->GetControl(), attributes);
  bool result = handler.ReadControlConfig(toggle->GetControl(), attributes, "");
  // These graphics keep their images under GetImages and not in a strip, and no frame count is
  // read. LoadPushableStrips takes the knob's graphics type, so its three steps are repeated here
  // in the same order: load, update, size.
  DataModel::GUIWidgets::CPushableImageWidgetGraphics& graphics = toggle->GetImageGraphics();
  handler.LoadStateImages(attributes, graphics.GetImages().GetCatalog());
  graphics.Update();
  graphics.UpdateSize();
  result = handler.PublishPushedState(toggle->GetPushState(), attributes) && result;
  result = PlaceSkinWidget(handler, attributes, toggle, true, toggle->GetSize()) && result;
  return result;
}

bool BuildInvisibleParamToggleSwitch(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* toggle =
      new DataModel::GUIWidgets::CGUIInvisibleParamToggleSwitch(handler.GetSkinModel().GetMissingParam());
  handler.ConnectParam(toggle->GetControl(), attributes);
  const bool result = handler.ReadControlConfig(toggle->GetControl(), attributes, "");
  // No images and so no natural size, as with the invisible button.
  return PlaceSkinSizedWidget(handler, attributes, toggle, result);
}

// -- Meters --

bool BuildImageParamMeter(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* meter = new DataModel::GUIWidgets::CGUIImageParamMeter(handler.GetSkinModel().GetMissingParam());
  // A meter shows its parameter and does not change it, so its viewer is bound through the const
  // connection, and its configuration is read by the viewer's own reader, which takes no prefix.
  handler.ConnectConstParam(meter->GetViewer(), attributes);
  DataModel::GUIWidgets::CGUIImageParamMeterGraphics& graphics = meter->GetMeterGraphics();
  graphics.SetFrameCount(ReadImagesCount(attributes), handler.GetLog());
  bool result = handler.ReadViewerConfig(meter->GetViewer(), attributes);
  graphics.SetImagesHorizontal(AttributeEquals(attributes, "image_orientation", "horizontal"));
  // Just the plain and the disabled look: a meter is given no hover, focus or pushed images. The
  // slots are the ones the slider uses for the same two states.
  LoadImages(handler, attributes, "image", nullptr, {{nullptr, 1}, {"_disabled", 0}}, graphics.GetStrip().GetCatalog());
  graphics.Update();
  graphics.UpdateSize();
  // The meters and the static text pass false here, while the knob, the image button, the image
  // switch and the slider pass true.
  result = PlaceSkinWidget(handler, attributes, meter, false, meter->GetSize()) && result;
  return result;
}

// The track takes the largest dimensions of its plain and its selected
// images, the thumb those of its images, and the graphics the size for that
// track and thumb.
C2DSize FitTrackAndThumb(DataModel::GUIWidgets::CTrackAndThumbGraphics& graphics) {
  DataModel::GUIWidgets::CMultiBitmapLinearDrawer& track = graphics.GetTrack();
  // Each size is refreshed before it is used. The track's is read right after its update, and the
  // thumb's has to be current before GetSizeForTrack, which is handed the track size alone. Run
  // this after the images are loaded, or it fits the graphics to empty catalogs.
  track.UpdateSize();
  const C2DSize trackSize = track.GetSize();
  graphics.UpdateThumbSize();
  const C2DSize size = graphics.GetSizeForTrack(trackSize);
  graphics.SetSize(size);
  return size;
}

// A given "width" or "height" replaces that dimension of the natural size.
C2DSize ReplaceGivenDimensions(C2DSize size, const IConstNamedAttributes& attributes) {
  // A natural size of 40 by 200 with height="150" gives 40 by 150: the other dimension stays, and
  // the proportions are not kept. The size comes in by value, so the caller's own is untouched.
  const SSkinSize given = ReadSkinSize(attributes);
  if (given.HasWidth())
    size.width = given.width;
  if (given.HasHeight())
    size.height = given.height;
  return size;
}

// Negative margins are raised to 0, so "-5" counts as no margin. A missing or different
// "orientation" makes the track vertical.
void ReadTrackDirectionAndMargins(const IConstNamedAttributes& attributes,
                                  DataModel::GUIWidgets::CTrackAndThumbGraphics& graphics) {
  graphics.GetTrack().SetHorizontal(AttributeEquals(attributes, "orientation", "horizontal"));
  graphics.GetTrack().SetMarginBefore(std::max(0, GetIntAttribute(attributes, "margin_before", 0)));
  graphics.GetTrack().SetMarginAfter(std::max(0, GetIntAttribute(attributes, "margin_after", 0)));
}

bool BuildImageParamLinearMeter(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* meter =
      new DataModel::GUIWidgets::CGUIImageParamLinearMeter(handler.GetSkinModel().GetMissingParam());
  handler.ConnectConstParam(meter->GetViewer(), attributes);
  DataModel::GUIWidgets::CGUIImageParamLinearMeterGraphics& graphics = meter->GetMeterGraphics();
  // The direction and margins go in before the fit below, so that the fitted size is that of the
  // track as it will be laid out.
  ReadTrackDirectionAndMargins(attributes, graphics);
  bool result = handler.ReadViewerConfig(meter->GetViewer(), attributes);
  DataModel::GUIWidgets::CMultiBitmapLinearDrawer& track = graphics.GetTrack();
  LoadImages(handler, attributes, "image", nullptr, {{nullptr, 1}, {"_disabled", 0}}, track.GetBaseImages());
  // The lit images use the same two slots as the base images, but in their own catalog, under the
  // names "image_selected" and "image_selected_disabled".
  LoadImages(handler, attributes, "image", "_selected", {{nullptr, 1}, {"_disabled", 0}}, track.GetLitImages());
  LoadImages(handler, attributes, "thumb_image", nullptr, {{nullptr, 1}, {"_disabled", 0}},
             graphics.GetThumb().GetCatalog());
  C2DSize size = FitTrackAndThumb(graphics);
  // The size is set on the meter only when the skin gives a dimension; otherwise the fitted size
  // stands. Placing then asks the meter for its size, so both cases end in the same call.
  if (attributes.GetValue("width") || attributes.GetValue("height")) {
    size = ReplaceGivenDimensions(size, attributes);
    meter->SetSize(size);
  }
  result = PlaceSkinWidget(handler, attributes, meter, false, meter->GetSize()) && result;
  return result;
}

// -- Slider --

bool BuildImageParamSlider(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* slider = new DataModel::GUIWidgets::CSkinLinearParamSlider(handler.GetSkinModel().GetMissingParam());
  handler.ConnectParam(slider->GetControl(), attributes);
  // -1 stands for a count the skin does not give.
  slider->GetControl().SetPositionsCount(GetIntAttribute(attributes, "positions_count", -1));
  slider->SetHorizontal(AttributeEquals(attributes, "orientation", "horizontal"));
  bool result = handler.ReadControlConfig(slider->GetControl(), attributes, "");
  slider->SetMargins(GetIntAttribute(attributes, "margin_before", 0), GetIntAttribute(attributes, "margin_after", 0));
  DataModel::GUIWidgets::CSkinParamLinearSliderGraphics& graphics = slider->GetSliderGraphics();
  // For the track and the thumb alike, -1 marks a centre the skin does not give, separately for
  // each direction.
  graphics.SetTrackCenter(GetIntAttribute(attributes, "h_center", -1), GetIntAttribute(attributes, "v_center", -1));
  graphics.SetThumbCenter(GetIntAttribute(attributes, "thumb_h_center", -1),
                          GetIntAttribute(attributes, "thumb_v_center", -1));
  // Track, selected track and thumb: an image per widget state (disabled,
  // normal, focused, mouse over).
  const std::initializer_list<SStateImage> states = {{nullptr, 1}, {"_disabled", 0}, {"_hover", 3}, {"_focus", 2}};
  DataModel::GUIWidgets::CMultiBitmapLinearDrawer& track = graphics.GetTrack();
  // The four states ask for "image", "image_disabled", "image_hover" and "image_focus". The same
  // list then serves the selected track and the thumb, so a given slot means the same state in the
  // three catalogs.
  LoadImages(handler, attributes, "image", nullptr, states, track.GetBaseImages());
  LoadImages(handler, attributes, "image", "_selected", states, track.GetLitImages());
  LoadImages(handler, attributes, "thumb_image", nullptr, states, graphics.GetThumb().GetCatalog());
  // The returned size is not needed: the fit has set it on the graphics, and the slider is asked
  // for its own size below.
  FitTrackAndThumb(graphics);
  if (attributes.GetValue("width") || attributes.GetValue("height"))
    slider->SetSize(ReplaceGivenDimensions(slider->GetSize(), attributes));
  // -1 means there is no range to set, and the slider then keeps the one it was made with.
  const int range = ReadPixelRange(attributes, "pixel_range", -1, kDefaultPixelRange);
  if (range != -1)
    slider->SetPixelRange(range);
  result = PlaceSkinWidget(handler, attributes, slider, true, slider->GetSize()) && result;
  return result;
}

} // namespace

int ClampImagesCount(int count) { return count < 1 ? 1 : count; }

// The names are the keys under which a skin reaches these builders. The builders are local to this
// unit, so one that is not set here cannot be used from elsewhere.
void RegisterParamImageElements() {
  SetSkinElementBuilder("IMAGE_PARAM_KNOB", &BuildImageParamKnob);
  SetSkinElementBuilder("IMAGE_PARAM_BUTTON", &BuildImageParamButton);
  SetSkinElementBuilder("INVISIBLE_PARAM_BUTTON", &BuildInvisibleParamButton);
  SetSkinElementBuilder("IMAGE_PARAM_TOGGLE_SWITCH", &BuildImageParamToggleSwitch);
  SetSkinElementBuilder("INVISIBLE_PARAM_TOGGLE_SWITCH", &BuildInvisibleParamToggleSwitch);
  SetSkinElementBuilder("IMAGE_PARAM_METER", &BuildImageParamMeter);
  SetSkinElementBuilder("IMAGE_PARAM_LINEAR_METER", &BuildImageParamLinearMeter);
  SetSkinElementBuilder("IMAGE_PARAM_SLIDER", &BuildImageParamSlider);
}

} // namespace Orrin::SkinEngine
