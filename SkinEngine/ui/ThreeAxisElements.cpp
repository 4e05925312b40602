// The scratch pad and the image joystick: up to three parameters edited with
// one gesture ("x_", "y_" and "z_" + "param_id"), each axis a control with
// its own configuration behind its prefix.

#include <algorithm>
#include <cmath>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/PropertyPublisher.h"
#include "SkinEngine/ui/WidgetElementSteps.h"
#include "widgets/ImageJoystick.h"
#include "widgets/ScratchPad.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::SkinEngine {

namespace Controls = DataModel::Controls;

namespace {

// The position in this table is the axis number that the helpers below take: 0 is x, 1 is y and 2
// is z.
constexpr const char* kAxisPrefixes[3] = {"x_", "y_", "z_"};
constexpr char kNoAxisWarning[] = ", not connected to any parameter (x, y or z)";
// The scratch pad's travel when the skin gives none.
constexpr int kDefaultScratchPixelRange = 40;

Controls::CParamControl& AxisControl(DataModel::GUIWidgets::CThreeAxisControls& controls, int axis) {
  return axis == 0 ? controls.GetControlX() : axis == 1 ? controls.GetControlY() : controls.GetControlZ();
}

bool HasAxis(const IConstNamedAttributes& attributes, int axis) {
  // Only the presence of the id counts: an axis whose id is an empty text is still a named one.
  Core::CCharString name(kAxisPrefixes[axis]);
  name.Append("param_id");
  return attributes.GetValue(name.GetString()) != nullptr;
}

// The mouse and keyboard travel of one axis.
int GetAxisRange(const DataModel::GUIWidgets::CScratchPadMouseControl& mouse, int axis) {
  return axis == 0 ? mouse.GetPixelRangeX() : axis == 1 ? mouse.GetPixelRangeY() : mouse.GetPixelRangeZ();
}
void SetAxisRange(DataModel::GUIWidgets::CScratchPadMouseControl& mouse,
                  DataModel::GUIWidgets::CScratchPadKeyboardControl& keys, int axis, int range) {
  // One number serves as the mouse's pixels and the keyboard's steps for the full range.
  // GetAxisRange reads back the mouse's side alone, so the two must be written together to stay
  // equal.
  const float value = static_cast<float>(range);
  if (axis == 0) {
    mouse.SetPixelRangeX(value);
    keys.SetStepsPerRangeX(value);
  } else if (axis == 1) {
    mouse.SetPixelRangeY(value);
    keys.SetStepsPerRangeY(value);
  } else {
    mouse.SetPixelRangeZ(value);
    keys.SetStepsPerRangeZ(value);
  }
}

// Binds the axes that the element names; an axis without an id keeps the
// placeholder, and the z axis is then switched off in the mouse and
// keyboard controls. The warning when none is named.
template <class TWidget>
bool BindAxes(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, TWidget& widget,
              bool readEnabledStates) {
  // Works in two passes, first the parameters of all axes and then their configurations. A failure
  // is remembered in the result but stops neither pass, so one bad axis doesn't keep the others
  // from being set up.
  bool result = true;
  bool any = false;
  for (int axis = 0; axis < 3; ++axis) {
    Controls::CParamControl& control = AxisControl(widget, axis);
    if (HasAxis(attributes, axis)) {
      any = true;
      handler.ConnectParam(control, attributes, kAxisPrefixes[axis]);
      // The call stands before "&& result" so that it still runs after an earlier axis has failed;
      // the other updates of the result keep the same order.
      if (readEnabledStates)
        result = handler.GetModelFactory().ReadEnabledState(control, attributes, kAxisPrefixes[axis]) && result;
    } else if (readEnabledStates) {
      // Reached only for callers that ask for enabled states, here the joystick; the scratch pad
      // leaves the enabled state of its unnamed axes alone.
      control.SetEnabled(false);
    }
  }
  // Only z is switched off this way; unnamed x and y axes keep their travel.
  if (!HasAxis(attributes, 2))
    SetAxisRange(widget.GetMouseControl(), widget.GetKeyboardControl(), 2, 0);
  if (!any)
    LogElementMessage(handler, Core::IMessageLog::kWarning, kNoAxisWarning);
  // Unnamed axes are configured too, since their controls exist and hold the placeholder.
  for (int axis = 0; axis < 3; ++axis)
    result = handler.ReadControlConfig(AxisControl(widget, axis), attributes, kAxisPrefixes[axis]) && result;
  return result;
}

// -- Scratch pad --

// A pixel range written through the skin model: saturated to whole pixels
// and held within 0 (the axis off) and this.
constexpr int kMaxPixelRange = 1 << 20;

bool BuildScratchPad(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  DataModel::Objects::ICaptureParam& placeholder = handler.GetSkinModel().GetMissingParam();
  // All three axes start on the skin model's missing parameter, so each control has something to
  // refer to until BindAxes connects the ones that are named.
  auto* pad = new DataModel::GUIWidgets::CParamScratchPad(&placeholder, &placeholder, &placeholder);
  bool result = BindAxes(handler, attributes, *pad, false);
  for (int axis = 0; axis < 3; ++axis) {
    Core::CCharString name(kAxisPrefixes[axis]);
    name.Append("pixel_range");
    const int range = ReadPixelRange(attributes, name.GetString(), -1, kDefaultScratchPixelRange);
    // With -1 the axis keeps the range it has, including the 0 that BindAxes gave an unnamed z.
    // Since this runs after BindAxes, a range read for z replaces that 0.
    if (range != -1)
      SetAxisRange(pad->GetMouseControl(), pad->GetKeyboardControl(), axis, std::min(range, kMaxPixelRange));
    using Wrapper = DataModel::TParamWrapper<DataModel::GUIWidgets::CParamScratchPad, int, int>;
    // Published after the range is set, because the current range is passed as the property's
    // value. The upper limit is 2^31, which a float holds exactly, unlike 2147483647.
    result = CPropertyPublisher(handler, attributes)
                 .PublishProperty(kAxisPrefixes[axis], "pixel_range", DataModel::Objects::kParamTypeInteger,
                                  0.0f, 2147483648.0f,
                                  static_cast<float>(GetAxisRange(pad->GetMouseControl(), axis)),
                                  [&](const DataModel::Objects::CParamInfo& info) {
                                    // The inner functions take the axis by value and reach the pad
                                    // through their owner argument, so they don't depend on the
                                    // loop variable once the pass is over.
                                    return Wrapper::Create(
                                        pad, info,
                                        [axis](DataModel::GUIWidgets::CParamScratchPad* owner) {
                                          return GetAxisRange(owner->GetMouseControl(), axis);
                                        },
                                        [axis](DataModel::GUIWidgets::CParamScratchPad* owner, int value) {
                                          // The published limits are far wider than what the pad
                                          // accepts, so the value is held here: -5 becomes 0 and
                                          // 2000000 becomes 1048576.
                                          SetAxisRange(owner->GetMouseControl(), owner->GetKeyboardControl(),
                                                       axis, std::clamp(value, 0, kMaxPixelRange));
                                        });
                                  }) &&
             result;
  }
  return PlaceSkinSizedWidget(handler, attributes, pad, result);
}

// -- Joystick --

bool BuildJoystick(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  DataModel::Objects::ICaptureParam& placeholder = handler.GetSkinModel().GetMissingParam();
  auto* stick = new DataModel::GUIWidgets::CGUIImageParamJoystick(&placeholder, &placeholder, &placeholder);
  // Unlike the scratch pad, the joystick reads an enabled state for each named axis and disables
  // the unnamed ones.
  bool result = BindAxes(handler, attributes, *stick, true);
  // The thumb: "thumb_image" and its state variants.
  static const struct {
    // A null suffix stands for the plain "thumb_image"; the others are added to it, so
    // "thumb_image_hover" supplies the image for state 3.
    const char* suffix;
    int state;
  } states[] = {{nullptr, 1}, {"_disabled", 0}, {"_hover", 3}, {"_focus", 2}, {"_pushed", 4}};
  DataModel::GUIWidgets::CImageJoystickGraphics& graphics = stick->GetJoystickGraphics();
  for (const auto& state : states) {
    CNameParts parts;
    parts.Add("thumb_image");
    if (state.suffix)
      parts.Add(state.suffix);
    std::unique_ptr<Graphics::ISharedImage> image;
    std::unique_ptr<Graphics::ISharedBitmap> mouseMask;
    const bool alpha = handler.LoadImage(attributes, parts, image, mouseMask);
    // A variant that yields no image is passed over, and its state stays as the graphics had it.
    // The mouse mask is only received because LoadImage returns one; it is dropped at the end of
    // each pass.
    if (image)
      graphics.SetThumbImage(state.state, image.get(), alpha);
  }
  // The present margins serve as the fallback values, so a skin that gives none keeps the widget's
  // own.
  graphics.SetHMargin(GetIntAttribute(attributes, "h_margin", graphics.GetHMargin()));
  graphics.SetVMargin(GetIntAttribute(attributes, "v_margin", graphics.GetVMargin()));
  result = handler.PublishPushedState(stick->GetPushState(), attributes) && result;
  return PlaceSkinSizedWidget(handler, attributes, stick, result);
}

} // namespace

// The builders are local to this file, so they are reached only through these names. A new
// three-axis element needs its own entry here.
void RegisterThreeAxisElements() {
  SetSkinElementBuilder("XYZ_PARAM_SCRATCH_PAD", &BuildScratchPad);
  SetSkinElementBuilder("XYZ_IMAGE_PARAM_JOYSTICK", &BuildJoystick);
}

} // namespace Orrin::SkinEngine
