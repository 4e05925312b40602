#pragma once
// The steps the parameter widget elements share: reading a size from a skin,
// the view and control configurations of a parameter binding, the pixel
// ranges and fine ratios that divide mouse travel, and placing a light widget
// in the widget tree and its layout.

#include "SkinEngine/ui/SkinUIFactory.h"
#include "graphics/Graphics2D.h"

namespace Orrin::DataModel::Controls {
class IParamViewerConfig;
class CParamControl;
class CParamViewer;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {
class CPushableWidgetState;
}

namespace Orrin::GUI {
class CLightWidget;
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
// range; 0 or any other negative number is not a usable divisor and keeps
// the default.
int ReadPixelRange(const IConstNamedAttributes& attributes, const char* name, int current, int defaultRange);

// prefix + "fine_ratio": an integer of 1 or more; anything else gives 10.
int ReadFineRatio(const IConstNamedAttributes& attributes, const char* prefix);

// The parameter view configuration behind the prefix: "positions_count" (-1
// leaves it), "response_curve" (linear when absent), "reverse", "zoom",
// "offset", "zoom_positions" and "scale".
bool ReadSkinViewConfig(CSkinUIElementsHandler& handler, DataModel::Controls::IParamViewerConfig& config,
                        const IConstNamedAttributes& attributes, const char* prefix);
// The view configuration, the fine ratio, the published "positions_count",
// "zoom", "offset" and "value" (behind the prefix), and the control handed to
// the skin as a capture source (the skin reports a capture while any control
// is dragged).
bool ReadSkinControlConfig(CSkinUIElementsHandler& handler, DataModel::Controls::CParamControl& control,
                           const IConstNamedAttributes& attributes, const char* prefix);
// The view configuration of a read-only viewer and its published mapping and
// "value".
bool ReadSkinViewerConfig(CSkinUIElementsHandler& handler, DataModel::Controls::CParamViewer& viewer,
                          const IConstNamedAttributes& attributes);
// "pushed": the pushed state of an image control, read only.
bool PublishSkinPushedState(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                            DataModel::GUIWidgets::CPushableWidgetState& state);

// Places a light widget (publishing its "mouse_over", "focus" and
// "opacity"): in the current light parent (the skin data owns the
// widget and its layout cell, a group in which nested elements are laid
// out), with the size and automatic dimensions given (applySize: a fixed
// dimension takes the given size in the layout); mouse sensitivity from
// "mouse_sensitive" against the element's default. Pushes the cell and the
// widget as the parents of nested elements. Without a light parent the widget
// is still owned by the skin, and a warning says it is not shown.
bool PlaceSkinLightWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                          GUI::CLightWidget* widget, bool mouseSensitiveByDefault, const Graphics::C2DSize& size,
                          bool autoWidth, bool autoHeight, bool applySize);

// Places a widget sized by "width" and "height" alone (the invisible
// controls, the pads): an absent dimension is 0 and automatic in the layout;
// mouse sensitive by default. Answers result AND the placement.
bool PlaceSkinSizedLightWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                               GUI::CLightWidget* widget, bool result);

// The message "<element name><text>" at the given level (the element being
// parsed).
void LogElementMessage(CSkinUIElementsHandler& handler, int level, const char* text);

} // namespace Orrin::SkinEngine
