#pragma once
// The steps that the image, action button and 3D element builders share with
// every widget element: placing a light or a native widget in the current
// parents (a layout cell carries it), and binding a view configuration to a
// parameter description named by an id attribute. They take the handler and
// keep to its stacks: what a placement pushes, the element's close pops.

#include "SkinEngine/ui/SkinUIFactory.h"

namespace Orrin::GUI {
class ICreatableWidget;
} // namespace Orrin::GUI

namespace Orrin::DataModel::Controls {
class CParamViewerConfig;
} // namespace Orrin::DataModel::Controls

namespace Orrin::SkinEngine::ElementSteps {

// A widget's size pair: -1 for a dimension not given.
struct CFixedSize {
  int width = -1;
  int height = -1;
};

// "width" and "height" as integers: -1 when absent or not a number.
CFixedSize ReadSize(const IConstNamedAttributes& attributes);

// Places a light widget: a child of the current light parent in light mode
// (the skin data owns it), else hosted in a native adapter that the skin data
// owns. Its cell takes the size where a dimension is fixed and apply is set.
// "mouse_sensitive" turns the default sensitivity over ("false" for a
// sensitive widget, "true" for an insensitive one). Pushes the cell and the
// widget pair; false when no cell could be made.
bool AddLightWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                    GUI::ILightWidget* widget, bool mouseSensitive, const CFixedSize& size, bool autoWidth,
                    bool autoHeight, bool apply);

// Places a native widget: its window is opened when the widgets are built,
// the skin data owns it. Pushes the cell and the pair (widget, none).
bool AddNativeWidget(CSkinUIElementsHandler& handler, GUI::ICreatableWidget* widget,
                     const IConstNamedAttributes& attributes, const CFixedSize& size, bool autoWidth, bool autoHeight);

// Binds the configuration to the description named by prefix +
// "param_info_id" at the linking pass (back to the placeholder parameter's
// description when the skin is disconnected).
void ConnectParamInfo(CSkinUIElementsHandler& handler, DataModel::Controls::CParamViewerConfig& config,
                      const IConstNamedAttributes& attributes, const char* prefix);

} // namespace Orrin::SkinEngine::ElementSteps

