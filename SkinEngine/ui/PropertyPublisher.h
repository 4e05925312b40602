#pragma once
// Publication of an element's properties in the skin model. A SKIN element
// whose "id" attribute is present and not empty offers some properties of
// what it built (its layout cell, its widget, its graphs, its 3D view, its
// controls) to the skin under dotted names: the id, ".", and a property word
// such as "h_align", "opacity", "x_zoom" or "transform.rx". A property is
// published only when the skin uses its name (the model's exposure gives it
// non-zero flags); it is then a capture-value wrapper over the owner (see
// wrappers/), described by a copy of its description, added to the model
// under the name with those flags and owned by the model from then on.
//
// One publisher serves one element: build it in the element's builder with
// the handler (or a model) and the element's attributes, after the owners
// exist and have taken the element's own attributes (the descriptions
// default to the owners' current values), then call the Publish operations in
// the order the element publishes. Each answers whether every addition it
// made succeeded; Succeeded() answers for all of them, and is what the
// builder combines into its own result. A name the skin does not use, and an
// element without an id, publish nothing and fail nothing.
//
// Failures: when the model refuses a layout or widget property (its name is
// taken), the rest of that run is skipped: the cell run "h_margin" ..
// "spacing", the options run "h_align" .. "flex", the widget run
// "mouse_over" .. "opacity"; a widget cell publishes "visible" only when all
// its earlier publications succeeded. The other properties go on after a
// refusal.
//
// The owners must outlive the model, or the model be disconnected first (the
// skin data clears its model before it destroys widgets and cells). Used on
// the thread that builds the skin; takes no lock.

#include <functional>

#include "SkinEngine/SkinModel.h"
#include "core/CharString.h"
#include "core/NamedAttributes.h"

namespace Orrin::Layout {
class ILayoutOptions;
class IGroupLayoutCell;
class CGroupLayoutCell;
} // namespace Orrin::Layout

namespace Orrin::GUI {
class IWidgetBase;
class CLightWidgetLayoutCell;
class CWidgetLayoutCell;
namespace OpenGL {
class I3DObject;
class COpenGLWidget;
} // namespace OpenGL
} // namespace Orrin::GUI

namespace Orrin::DataModel::Controls {
class IParamViewerConfig;
class IParamViewer;
class CParamControl;
class ICurveViewer;
class ISurfaceViewer;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {
class CPushableWidgetState;
class CGridGraphics;
class CCurveGraphics;
class CXYCurvesGraphics;
class CGUISurfaceColorMapDrawer;
class CGUIGrid;
class CGUICurveGridViewer;
class CGUICurveViewer;
class CXYCurvesViewer;
class CGUISurfaceColorMap;
class C3DColorSurface;
class C3DXYZCurves;
class C3DGrid;
} // namespace Orrin::DataModel::GUIWidgets

namespace Orrin::SkinEngine {

class CSkinUIElementsHandler;
class CSkinModelFactory;

class CPropertyPublisher {
public:
  using IConstNamedAttributes = Containers::IConstNamedAttributes;

  // Publishes into the handler's skin model; persistent viewpoints go to the
  // handler's model factory.
  CPropertyPublisher(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes);
  // Publishes into the model; without a factory no viewpoint is made
  // persistent.
  CPropertyPublisher(ISkinModel& model, const IConstNamedAttributes& attributes, CSkinModelFactory* factory = nullptr);
  CPropertyPublisher(const CPropertyPublisher&) = delete;
  CPropertyPublisher& operator=(const CPropertyPublisher&) = delete;

  // Whether the element has a non-empty id (else nothing is published).
  bool HasId() const { return m_id.GetLength() > 0; }
  const char* GetId() const { return m_id.GetString(); }
  // False once the model refused a property of this element.
  bool Succeeded() const { return m_ok; }

  // -- Layout cells and widgets ---------------------------------------------

  // A group element ("COLUMN", "ROW", "CELL", "LAYER_STACK", "TABLE"):
  // "h_margin", "v_margin", "internal_h_align", "internal_v_align",
  // "display", then "layout_type" and "spacing" when group is given (not for
  // a table), then "h_align", "v_align" and "flex" over the options that the
  // parent keeps for the cell when options is given (a cell without parent
  // has none). The spacing and margin ranges come from the element's
  // "min_spacing"/"max_spacing", "min_h_margin"/"max_h_margin" and
  // "min_v_margin"/"max_v_margin" attributes (-100 and 100 without them, or
  // when a minimum is not below its maximum).
  bool PublishGroupCell(Layout::IGroupLayoutCell& cell, Layout::CGroupLayoutCell* group,
                        Layout::ILayoutOptions* options);
  // The cell that carries a widget: the group sequence, then "visible" (the
  // widget's visibility wish, "Hide;Show"). A light widget placed in a
  // light-widget parent has a light cell; a native widget, or a light widget
  // hosted in a native window of its own, a native one.
  bool PublishWidgetCell(GUI::CLightWidgetLayoutCell& cell, Layout::ILayoutOptions* options);
  bool PublishWidgetCell(GUI::CWidgetLayoutCell& cell, Layout::ILayoutOptions* options);
  // A widget: "mouse_over" (read only), "focus", "opacity". For a light
  // widget hosted in a native window of its own, pass that host.
  bool PublishWidget(GUI::IWidgetBase& widget);
  // "pushed" of an image widget's pushable state, read only.
  bool PublishPushed(DataModel::GUIWidgets::CPushableWidgetState& state);
  // A property that the element's builder wraps itself: prefix + word, a
  // description of the type over min..max with the current value as its
  // default, the read-write wrapper made by create.
  bool PublishProperty(const char* prefix, const char* word, int type, float min, float max, float current,
                       const std::function<DataModel::IParamWrapper*(const DataModel::Objects::CParamInfo&)>& create);
  // A 3D node ("GRID_3D", "XY_CURVES_3D", "COLOR_SURFACE_3D"): "opacity",
  // then "visible" whatever became of the first.
  bool Publish3DNode(GUI::OpenGL::I3DObject& node);

  // -- Value-to-position mappings, controls and meters ------------------------

  // "positions_count", "zoom", "offset" of a configuration, after ".",
  // prefix: the zoom ranges up to the number in the element's attribute named
  // prefix + "max_zoom" (10 without it, or when it is not above 1).
  bool PublishViewerConfig(DataModel::Controls::IParamViewerConfig& config, const char* prefix = "");
  // A control's configuration, then prefix + "value" (its position, written
  // through the control).
  bool PublishControl(DataModel::Controls::CParamControl& control, const char* prefix = "");
  // A meter's configuration, then "value", read only.
  bool PublishMeter(DataModel::Controls::IParamViewer& meter);
  // A curve viewer's x configuration (prefix + "x_"), y configuration
  // (prefix + "y_"), then prefix + "orientation". The orientation is the
  // builder's to set first, from the element's "orientation" attribute.
  bool PublishCurveViewer(DataModel::Controls::ICurveViewer& viewer, const char* prefix = "");
  // The x, y and z configurations of a surface viewer.
  bool PublishSurfaceViewer(DataModel::Controls::ISurfaceViewer& viewer);

  // -- Graph drawings ------------------------------------------------------

  // "x_extra_pixels", "y_extra_pixels", read only.
  bool PublishExtraPixels(DataModel::GUIWidgets::CGridGraphics& graphics);
  bool PublishExtraPixels(DataModel::GUIWidgets::CCurveGraphics& graphics);
  bool PublishExtraPixels(DataModel::GUIWidgets::CXYCurvesGraphics& graphics);
  bool PublishExtraPixels(DataModel::GUIWidgets::CGUISurfaceColorMapDrawer& graphics);

  // Whole elements, in their publication order.
  // "GRID": "x_" configuration when the element has "x_param_info_id", "y_"
  // when it has "y_param_info_id", then the extra pixels.
  bool PublishGrid(DataModel::GUIWidgets::CGUIGrid& grid);
  // "CURVE_GRID": the curve viewer, the extra pixels.
  bool PublishCurveGrid(DataModel::GUIWidgets::CGUICurveGridViewer& grid);
  // "CURVE_GRAPH": the curve viewer, the extra pixels, "anti_alias".
  bool PublishCurveGraph(DataModel::GUIWidgets::CGUICurveViewer& graph);
  // "XY_CURVES_GRAPH": the "x_curve." and "y_curve." viewers, the extra
  // pixels, "anti_alias", "graph_style", "positions_count".
  bool PublishXYCurvesGraph(DataModel::GUIWidgets::CXYCurvesViewer& graph);
  // "SURFACE_COLORMAP_2DPLOT": the x, y and z configurations, the extra
  // pixels.
  bool PublishColorMap(DataModel::GUIWidgets::CGUISurfaceColorMap& map);
  // "XY_CURVES_3D": the "x_curve." and "y_curve." viewers, then
  // "positions_count" (the node's own properties are Publish3DNode's).
  bool PublishXYCurves3D(DataModel::GUIWidgets::C3DXYZCurves& curves);
  // "COLOR_SURFACE_3D": the x, y and z configurations, then "draw_style".
  bool PublishColorSurface3D(DataModel::GUIWidgets::C3DColorSurface& surface);
  // "GRID_3D": the x, y and z configurations.
  bool PublishGrid3D(DataModel::GUIWidgets::C3DGrid& grid);

  // "VIEW_3D": "x_ratio", "y_ratio", "z_ratio", "transform.rx", ".ry",
  // ".rz", "transform.tx", ".ty", ".tz", then the texts "vendor",
  // "renderer", "version". With "persistent_viewpoint" equal to "true", each
  // published transform is made persistent (kept with the skin's state).
  bool PublishView3D(GUI::OpenGL::COpenGLWidget& view);

private:
  enum class EResult { NotPublished, Added, Refused };

  // The dotted name: id, ".", prefix, word.
  Core::CCharString Name(const char* prefix, const char* word) const;
  // Builds the description and the wrapper of one parameter property when
  // its name is in use, and adds the wrapper to the model.
  template <class MakeInfo, class Create>
  EResult Publish(const char* prefix, const char* word, MakeInfo makeInfo, Create create);
  // The cell run of a group and the options run; false when one was cut
  // short by a refusal.
  bool PublishCellRun(Layout::IGroupLayoutCell& cell, Layout::CGroupLayoutCell* group);
  bool PublishOptionsRun(Layout::ILayoutOptions& options);
  template <class WidgetCell>
  bool PublishCarryingCell(WidgetCell& cell, Layout::ILayoutOptions* options);
  template <class Graphics>
  bool PublishExtraPixelsOf(Graphics& graphics);
  // The "x_", "y_" and "z_" mappings.
  bool PublishAxes(DataModel::Controls::IParamViewerConfig& x, DataModel::Controls::IParamViewerConfig& y,
                   DataModel::Controls::IParamViewerConfig& z);
  // The published range of a margin or the spacing: the two attributes,
  // -100 and 100 without them or when the minimum is not below the maximum.
  struct SRange {
    float min;
    float max;
  };
  SRange ReadRange(const char* minName, const char* maxName) const;

  ISkinModel& m_model;
  const IConstNamedAttributes& m_attributes;
  CSkinModelFactory* m_factory;
  Core::CCharString m_id;
  bool m_ok = true;
};

} // namespace Orrin::SkinEngine
