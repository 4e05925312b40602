/*
 * Offers the properties of skin elements, such as layout cells, widgets, controls, graphs and 3D
 * views, as named objects of the skin model. One publisher serves one element: it takes the
 * element's "id" and puts it in front of each property's name. Nearly everything passes through
 * Publish, which asks the model whether the name is exposed and only then makes the description
 * and the wrapper and hands them over. The other methods choose the properties, their current
 * values and ranges, and combine the outcomes. A refusal by the model is returned to the caller
 * and also kept in the publisher, while a property that is not exposed is no failure.
 */
#include "SkinEngine/ui/PropertyPublisher.h"

#include <cstring>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "wrappers/ControlWrappers.h"
#include "wrappers/GraphWrappers.h"
#include "wrappers/LayoutWrappers.h"
#include "wrappers/PushableStateWrapper.h"
#include "wrappers/SceneWrappers.h"
#include "wrappers/ViewWrappers.h"
#include "wrappers/WidgetWrappers.h"

namespace Orrin::SkinEngine {

using DataModel::Objects::CParamInfo;

// The form for elements built by the handler. It brings the handler's model factory along, which
// PublishView3D needs for persistent viewpoints.
CPropertyPublisher::CPropertyPublisher(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes)
    : CPropertyPublisher(handler.GetSkinModel(), attributes, &handler.GetModelFactory()) {}

// The model and the attributes are used again on each later call, so both must outlive the
// publisher. The factory may be null.
CPropertyPublisher::CPropertyPublisher(ISkinModel& model, const IConstNamedAttributes& attributes,
                                       CSkinModelFactory* factory)
    : m_model(model), m_attributes(attributes), m_factory(factory) {
  // The pointer is tested before it is used, as an element need not have an id. Publishing asks
  // HasId first and does nothing for such an element.
  const char* id = attributes.GetValue("id");
  m_id = id ? id : "";
}

// For the id "graph1", an empty prefix and the word "anti_alias" this gives "graph1.anti_alias".
// The dot after the id is added here; a prefix brings its own separator, as "x_" or "x_curve." do.
Core::CCharString CPropertyPublisher::Name(const char* prefix, const char* word) const {
  Core::CCharString name(m_id.GetString());
  name.Append(".");
  name.Append(prefix);
  name.Append(word);
  return name;
}

// Three outcomes: NotPublished for an element without an id or a name that is not exposed, Added,
// and Refused when the model does not take the object. Callers compare with Refused, so the first
// two both count as success.
template <class MakeInfo, class Create>
CPropertyPublisher::EResult CPropertyPublisher::Publish(const char* prefix, const char* word, MakeInfo makeInfo,
                                                        Create create) {
  if (!HasId())
    return EResult::NotPublished;
  const Core::CCharString name = Name(prefix, word);
  // Asked before anything is made: with no flags, neither makeInfo nor create runs, so an
  // unexposed property costs no wrapper. Code in those two functions must not be relied on to run.
  const int flags = m_model.GetExposure().GetParamExposureFlags(name.GetString());
  if (flags == 0)
    return EResult::NotPublished;
  const CParamInfo info = makeInfo(name.GetString());
  // The new wrapper goes straight to the model with kOwnedByModel, and no pointer to it is kept
  // here.
  if (m_model.AddObject(name.GetString(), create(info), flags, kOwnedByModel))
    return EResult::Added;
  // The refusal is also remembered in the publisher, and a later success in Publish does not clear
  // it.
  m_ok = false;
  return EResult::Refused;
}

// Each limit falls back on its own: with only a minimum of "0" the range is 0 to 100. The check
// then covers the pair: with only a maximum of "-150", the minimum is -100, which is not below it,
// and both limits are dropped for -100 to 100.
CPropertyPublisher::SRange CPropertyPublisher::ReadRange(const char* minName, const char* maxName) const {
  const int min = GetIntAttribute(m_attributes, minName, -100);
  const int max = GetIntAttribute(m_attributes, maxName, 100);
  // An empty or reversed range gives no value a place: the defaults.
  if (min >= max)
    return {-100.0f, 100.0f};
  return {static_cast<float>(min), static_cast<float>(max)};
}

// -- Layout cells and widgets -------------------------------------------------

bool CPropertyPublisher::PublishCellRun(Layout::IGroupLayoutCell& cell, Layout::CGroupLayoutCell* group) {
  // Joins the steps the cell's properties have in common. The caller adds the current value, the
  // range and the function that makes the wrapper, since some properties act on the cell and
  // others on the group.
  const auto publish = [&](DataModel::ELayoutProperty property, float current, float min, float max,
                           auto create) {
    return Publish("", LayoutPropertyWord(property),
                   [&](const char*) { return MakeLayoutPropertyInfo(property, current, min, max); },
                   [&](const CParamInfo& info) { return create(info, property); });
  };
  const auto onCell = [&](const CParamInfo& info, DataModel::ELayoutProperty property) {
    return CreateGroupCellWrapper(cell, info, property);
  };
  // Margins take their limits from the skin's attributes. The alignments, the display and the
  // layout type below have no such attributes and pass 0 for both limits.
  const SRange h = ReadRange("min_h_margin", "max_h_margin");
  const SRange v = ReadRange("min_v_margin", "max_v_margin");
  // The chain stops at the first refusal, and the properties after it are not tried. One that is
  // not exposed does not stop it, so a skin may expose the vertical margin alone.
  if (publish(DataModel::ELayoutProperty::HMargin, static_cast<float>(cell.GetHMargin()), h.min, h.max,
              onCell) == EResult::Refused ||
      publish(DataModel::ELayoutProperty::VMargin, static_cast<float>(cell.GetVMargin()), v.min, v.max,
              onCell) == EResult::Refused ||
      publish(DataModel::ELayoutProperty::InternalHAlign, static_cast<float>(cell.GetHAlign()), 0, 0,
              onCell) == EResult::Refused ||
      publish(DataModel::ELayoutProperty::InternalVAlign, static_cast<float>(cell.GetVAlign()), 0, 0,
              onCell) == EResult::Refused)
    return false;
  const auto onDisplay = [&](const CParamInfo& info, DataModel::ELayoutProperty) {
    return CreateCellDisplayWrapper(cell, info);
  };
  // Visibility is published as a number, 1 or 0, and has a wrapper of its own that needs no
  // property argument.
  if (publish(DataModel::ELayoutProperty::Display, cell.GetVisible() ? 1.0f : 0.0f, 0, 0, onDisplay) ==
      EResult::Refused)
    return false;
  // A cell that is no group has no layout type or spacing, and its run ends here as a success.
  if (!group)
    return true;
  // From here on the wrappers act on the group, not on the cell.
  const auto onGroup = [&](const CParamInfo& info, DataModel::ELayoutProperty property) {
    return CreateGroupLayoutWrapper(*group, info, property);
  };
  if (publish(DataModel::ELayoutProperty::LayoutType, static_cast<float>(group->GetLayoutType()), 0, 0,
              onGroup) == EResult::Refused)
    return false;
  const SRange spacing = ReadRange("min_spacing", "max_spacing");
  return publish(DataModel::ELayoutProperty::Spacing, static_cast<float>(group->GetSpacing()), spacing.min,
                 spacing.max, onGroup) != EResult::Refused;
}

// Like the cell's run, this one stops at the first refusal, here through "&&". No limits are
// passed for these properties.
bool CPropertyPublisher::PublishOptionsRun(Layout::ILayoutOptions& options) {
  const auto publish = [&](DataModel::ELayoutProperty property, float current) {
    return Publish(
        "", DataModel::LayoutPropertyWord(property),
        [&](const char*) { return DataModel::MakeLayoutPropertyInfo(property, current); },
        [&](const CParamInfo& info) { return CreateLayoutOptionsWrapper(options, info, property); });
  };
  return publish(DataModel::ELayoutProperty::HAlign, static_cast<float>(options.GetHAlign())) !=
             EResult::Refused &&
         publish(DataModel::ELayoutProperty::VAlign, static_cast<float>(options.GetVAlign())) !=
             EResult::Refused &&
         publish(DataModel::ELayoutProperty::Flex, options.GetFlex()) != EResult::Refused;
}

bool CPropertyPublisher::PublishGroupCell(Layout::IGroupLayoutCell& cell, Layout::CGroupLayoutCell* group,
                                          Layout::ILayoutOptions* options) {
  // Both runs are stored before they are combined, so the options are still published when the
  // cell's run was refused. Written as one "&&" expression, the second would be skipped. Without
  // options there is nothing to refuse.
  const bool cellRun = PublishCellRun(cell, group);
  const bool optionsRun = !options || PublishOptionsRun(*options);
  return cellRun && optionsRun;
}

template <class WidgetCell>
bool CPropertyPublisher::PublishCarryingCell(WidgetCell& cell, Layout::ILayoutOptions* options) {
  // The cell is passed twice, as the cell and as its own group, so WidgetCell has to be both.
  // After a refusal "visible" is not tried.
  if (!PublishGroupCell(cell, &cell, options))
    return false;
  // This is the visibility of the widget the cell carries, read with GetWidgetVisible, and not
  // that of the cell, which the cell's run publishes as its display property.
  return Publish(
             "", "visible",
             [&](const char* name) {
               return DataModel::MakeWidgetCellVisibleInfo(name, cell.GetWidgetVisible());
             },
             [&](const CParamInfo& info) { return CreateWidgetCellVisibleWrapper(cell, info); }) !=
         EResult::Refused;
}

// This overload and the next give the template its two cell types. The template's body is known
// only in this unit, so another cell type needs an overload here too.
bool CPropertyPublisher::PublishWidgetCell(GUI::CLightWidgetLayoutCell& cell, Layout::ILayoutOptions* options) {
  return PublishCarryingCell(cell, options);
}

bool CPropertyPublisher::PublishWidgetCell(GUI::CWidgetLayoutCell& cell, Layout::ILayoutOptions* options) {
  return PublishCarryingCell(cell, options);
}

bool CPropertyPublisher::PublishWidget(GUI::IWidgetBase& widget) {
  const auto word = [](DataModel::EWidgetProperty property) {
    return DataModel::WidgetPropertyWord(property);
  };
  // Taken apart from the loop below because it has its own wrapper, made without a property
  // argument, and its description needs no current value.
  if (Publish(
          "", word(DataModel::EWidgetProperty::MouseOver),
          [](const char* name) {
            return DataModel::MakeWidgetPropertyInfo(DataModel::EWidgetProperty::MouseOver, name);
          },
          [&](const CParamInfo& info) { return CreateMouseOverWrapper(widget, info); }) == EResult::Refused)
    return false;
  // Stops at the first refusal, like the mouse-over step before it, so a refused focus leaves the
  // opacity unpublished.
  for (DataModel::EWidgetProperty property :
       {DataModel::EWidgetProperty::Focus, DataModel::EWidgetProperty::Opacity}) {
    if (Publish(
            "", word(property),
            [&](const char* name) {
              return DataModel::MakeWidgetPropertyInfo(property, name, widget.GetOpacity());
            },
            [&](const CParamInfo& info) { return CreateWidgetWrapper(widget, info, property); }) ==
        EResult::Refused)
      return false;
  }
  return true;
}

// The description is made from the state and not from the name. The cast settles the type that
// Publish hands to the model: the const interface, although the wrapper could also write.
bool CPropertyPublisher::PublishPushed(DataModel::GUIWidgets::CPushableWidgetState& state) {
  return Publish(
             "", DataModel::kPushedPropertyWord,
             [&](const char*) { return DataModel::MakePushedInfo(state); },
             [&](const CParamInfo& info) {
               // Read-write, but skins only read it.
               return static_cast<IConstParamWrapper*>(CreatePushedWrapper(state, info));
             }) != EResult::Refused;
}

// The general way in, for callers that bring their own type, limits and wrapper. "create" is
// called only for an exposed name, but then it must hold a function, since calling an empty
// std::function throws.
bool CPropertyPublisher::PublishProperty(
    const char* prefix, const char* word, int type, float min, float max, float current,
    const std::function<IParamWrapper*(const CParamInfo&)>& create) {
  return Publish(
             prefix, word,
             [&](const char* name) { return DataModel::MakePropertyInfo(name, type, min, max, current); },
             [&](const CParamInfo& info) { return create(info); }) != EResult::Refused;
}

// Unlike PublishWidget, this goes on after a refusal: Publish stands before "&& ok", so visibility
// is tried even when opacity was refused, and the result still reports the failure.
bool CPropertyPublisher::Publish3DNode(GUI::OpenGL::I3DObject& node) {
  bool ok = true;
  for (DataModel::ESceneProperty property :
       {DataModel::ESceneProperty::Opacity, DataModel::ESceneProperty::Visible}) {
    // Both properties travel as floats; visibility becomes 1 or 0.
    const float current =
        property == DataModel::ESceneProperty::Opacity ? node.GetOpacity() : (node.IsVisible() ? 1.0f : 0.0f);
    ok = Publish(
             "", DataModel::ScenePropertyWord(property),
             [&](const char* name) { return DataModel::MakeScenePropertyInfo(property, name, current); },
             [&](const CParamInfo& info) { return CreateSceneWrapper(node, info, property); }) !=
             EResult::Refused &&
         ok;
  }
  return ok;
}

// -- Value-to-position mappings, controls and meters --------------------------

bool CPropertyPublisher::PublishViewerConfig(DataModel::Controls::IParamViewerConfig& config,
                                             const char* prefix) {
  // Each property of the mapping is tried, whatever became of the ones before it.
  bool ok = true;
  for (DataModel::EConfigProperty property : DataModel::kConfigProperties) {
    ok = Publish(
             prefix, ConfigPropertyWord(property),
             [&](const char* name) {
               // Only the zoom looks up an upper bound; the other properties pass the default
               // along.
               float maxZoom = DataModel::kDefaultMaxZoom;
               if (property == DataModel::EConfigProperty::Zoom) {
                 // The attribute's name is the prefix and the word, without the element's id: it
                 // is read from the skin's element, not from the model.
                 Core::CCharString attribute(prefix);
                 attribute.Append(DataModel::kMaxZoomAttributeWord);
                 // A bound of "8" is kept, while "1" and "0.5" give the default. The test is
                 // written as "not above 1" so that a NaN, which fails each comparison, also ends
                 // in the default.
                 maxZoom =
                     ParseFloat(m_attributes.GetValue(attribute.GetString()), DataModel::kDefaultMaxZoom);
                 // A bound not above the lowest zoom leaves no range.
                 if (!(maxZoom > 1.0f))
                   maxZoom = DataModel::kDefaultMaxZoom;
               }
               return MakeConfigPropertyInfo(property, name, config, maxZoom);
             },
             [&](const CParamInfo& info) { return CreateConfigWrapper(config, info, property); }) !=
             EResult::Refused &&
         ok;
  }
  return ok;
}

// A control is also the configuration of its own mapping, so it is passed on as such, and its
// position is then added as the value. Both use the prefix, which keeps several controls of one
// element apart.
bool CPropertyPublisher::PublishControl(DataModel::Controls::CParamControl& control, const char* prefix) {
  bool ok = PublishViewerConfig(control, prefix);
  ok = Publish(
           prefix, DataModel::kValuePropertyWord,
           [&](const char* name) { return DataModel::MakeControlValueInfo(name, control.GetPosition()); },
           [&](const CParamInfo& info) { return CreateControlValueWrapper(control, info); }) !=
           EResult::Refused &&
       ok;
  return ok;
}

// The same two steps as for a control, but without a prefix and with the meter's own description
// and wrapper for the value.
bool CPropertyPublisher::PublishMeter(DataModel::Controls::IParamViewer& meter) {
  bool ok = PublishViewerConfig(meter, "");
  ok =
      Publish(
          "", DataModel::kValuePropertyWord,
          [&](const char* name) { return DataModel::MakeMeterValueInfo(name, meter.GetPosition()); },
          [&](const CParamInfo& info) { return CreateMeterValueWrapper(meter, info); }) != EResult::Refused &&
      ok;
  return ok;
}

// The axis is added after the caller's prefix: "x_curve." leads to "x_curve.x_" and "x_curve.y_"
// for the mappings. The orientation belongs to the viewer as a whole and keeps the plain prefix.
bool CPropertyPublisher::PublishCurveViewer(DataModel::Controls::ICurveViewer& viewer, const char* prefix) {
  Core::CCharString x(prefix);
  x.Append("x_");
  Core::CCharString y(prefix);
  y.Append("y_");
  bool ok = PublishViewerConfig(viewer.GetXConfig(), x.GetString());
  ok = PublishViewerConfig(viewer.GetYConfig(), y.GetString()) && ok;
  ok = Publish(
           prefix, DataModel::kOrientationPropertyWord,
           [&](const char* name) { return DataModel::MakeOrientationInfo(name, viewer.IsVertical()); },
           [&](const CParamInfo& info) { return CreateOrientationWrapper(viewer, info); }) !=
           EResult::Refused &&
       ok;
  return ok;
}

// Shared by the surface viewers and the 3D grid, so their axes get the same names. A refusal on
// one axis does not hold back the others.
bool CPropertyPublisher::PublishAxes(DataModel::Controls::IParamViewerConfig& x,
                                     DataModel::Controls::IParamViewerConfig& y,
                                     DataModel::Controls::IParamViewerConfig& z) {
  bool ok = PublishViewerConfig(x, "x_");
  ok = PublishViewerConfig(y, "y_") && ok;
  return PublishViewerConfig(z, "z_") && ok;
}

bool CPropertyPublisher::PublishSurfaceViewer(DataModel::Controls::ISurfaceViewer& viewer) {
  return PublishAxes(viewer.GetXConfig(), viewer.GetYConfig(), viewer.GetZConfig());
}

// -- Graph drawings -------------------------------------------------------------

template <class Graphics>
bool CPropertyPublisher::PublishExtraPixelsOf(Graphics& graphics) {
  // Fits a drawing that has GetXExtraPixels and GetYExtraPixels and for which
  // CreateExtraPixelsWrapper can make a wrapper. Both axes are tried.
  bool ok = true;
  for (DataModel::EExtraPixels axis : {DataModel::EExtraPixels::X, DataModel::EExtraPixels::Y}) {
    const float current =
        axis == DataModel::EExtraPixels::X ? graphics.GetXExtraPixels() : graphics.GetYExtraPixels();
    ok = Publish(
             "", ExtraPixelsWord(axis),
             [&](const char* name) { return DataModel::MakeCountInfo(name, current); },
             [&](const CParamInfo& info) { return CreateExtraPixelsWrapper(graphics, info, axis); }) !=
             EResult::Refused &&
         ok;
  }
  return ok;
}

// The overloads are the way to the template from other units; a further kind of drawing needs one
// of its own here.
bool CPropertyPublisher::PublishExtraPixels(DataModel::GUIWidgets::CGridGraphics& graphics) {
  return PublishExtraPixelsOf(graphics);
}
bool CPropertyPublisher::PublishExtraPixels(DataModel::GUIWidgets::CCurveGraphics& graphics) {
  return PublishExtraPixelsOf(graphics);
}
bool CPropertyPublisher::PublishExtraPixels(DataModel::GUIWidgets::CXYCurvesGraphics& graphics) {
  return PublishExtraPixelsOf(graphics);
}
bool CPropertyPublisher::PublishExtraPixels(DataModel::GUIWidgets::CGUISurfaceColorMapDrawer& graphics) {
  return PublishExtraPixelsOf(graphics);
}

// An axis is published only when the skin names a parameter description for it. With
// "x_param_info_id" alone there are no "y_" properties, and that is no failure. The extra pixels
// do not depend on either attribute.
bool CPropertyPublisher::PublishGrid(DataModel::GUIWidgets::CGUIGrid& grid) {
  bool ok = true;
  if (m_attributes.GetValue("x_param_info_id"))
    ok = PublishViewerConfig(grid.GetXConfig(), "x_") && ok;
  if (m_attributes.GetValue("y_param_info_id"))
    ok = PublishViewerConfig(grid.GetYConfig(), "y_") && ok;
  return PublishExtraPixels(grid.GetGridGraphics()) && ok;
}

bool CPropertyPublisher::PublishCurveGrid(DataModel::GUIWidgets::CGUICurveGridViewer& grid) {
  // The mapping's result is stored first, so the extra pixels are published even after a refusal.
  const bool ok = PublishCurveViewer(grid.GetBinding());
  return PublishExtraPixels(grid.GetGridGraphics()) && ok;
}

bool CPropertyPublisher::PublishCurveGraph(DataModel::GUIWidgets::CGUICurveViewer& graph) {
  // Two objects are involved: the binding supplies the axes and the orientation, the graphics the
  // extra pixels and the anti-alias flag.
  DataModel::GUIWidgets::CCurveGraphics& graphics = graph.GetCurveGraphics();
  bool ok = PublishCurveViewer(graph.GetBinding());
  ok = PublishExtraPixels(graphics) && ok;
  // The curve graph's flag has always been published with the count maximum.
  ok = Publish(
           "", "anti_alias",
           [&](const char* name) {
             return DataModel::MakeAntiAliasInfo(name, DataModel::kCountPropertyMax, graphics.IsAntiAlias());
           },
           [&](const CParamInfo& info) { return CreateAntiAliasWrapper(graphics, info); }) !=
           EResult::Refused &&
       ok;
  return ok;
}

// Two bindings, each with its own two axes and orientation, so the curve prefixes are needed to
// keep the names apart: "x_curve.x_" and "y_curve.x_" are different mappings. The properties after
// them belong to the drawing and have no prefix.
bool CPropertyPublisher::PublishXYCurvesGraph(DataModel::GUIWidgets::CXYCurvesViewer& graph) {
  DataModel::GUIWidgets::CXYCurvesGraphics& graphics = graph.GetXYGraphics();
  bool ok = PublishCurveViewer(graph.GetXBinding(), "x_curve.");
  ok = PublishCurveViewer(graph.GetYBinding(), "y_curve.") && ok;
  ok = PublishExtraPixels(graphics) && ok;
  // The limit is 1 here, while the curve graph passes the count maximum for the same word.
  ok = Publish(
           "", "anti_alias",
           [&](const char* name) { return DataModel::MakeAntiAliasInfo(name, 1, graphics.IsAntiAlias()); },
           [&](const CParamInfo& info) { return CreateAntiAliasWrapper(graphics, info); }) !=
           EResult::Refused &&
       ok;
  ok = Publish(
           "", "graph_style",
           [&](const char* name) { return DataModel::MakeGraphStyleInfo(name, graphics.GetGraphStyle()); },
           [&](const CParamInfo& info) { return CreateGraphStyleWrapper(graphics, info); }) !=
           EResult::Refused &&
       ok;
  ok = Publish(
           "", "positions_count",
           [&](const char* name) {
             return DataModel::MakeCountInfo(name, static_cast<float>(graphics.GetPositionsCount()));
           },
           [&](const CParamInfo& info) { return CreatePositionsCountWrapper(graphics, info); }) !=
           EResult::Refused &&
       ok;
  return ok;
}

// The binding supplies the three axes and the drawer the extra pixels; the second is tried
// whatever the first returned.
bool CPropertyPublisher::PublishColorMap(DataModel::GUIWidgets::CGUISurfaceColorMap& map) {
  const bool ok = PublishSurfaceViewer(map.GetBinding());
  return PublishExtraPixels(map.GetDrawer()) && ok;
}

// Uses the same curve prefixes and the same "positions_count" as the flat XY graph, so those names
// do not depend on which of the two a skin contains.
bool CPropertyPublisher::PublishXYCurves3D(DataModel::GUIWidgets::C3DXYZCurves& curves) {
  bool ok = PublishCurveViewer(curves.GetXViewer(), "x_curve.");
  ok = PublishCurveViewer(curves.GetYViewer(), "y_curve.") && ok;
  ok = Publish(
           "", "positions_count",
           [&](const char* name) {
             return DataModel::MakeCountInfo(name, static_cast<float>(curves.GetPositionsCount()));
           },
           [&](const CParamInfo& info) { return CreatePositionsCountWrapper(curves, info); }) !=
           EResult::Refused &&
       ok;
  return ok;
}

// The axes come from the surface's viewer, while the draw style is read from the surface itself
// and changed through a wrapper on it.
bool CPropertyPublisher::PublishColorSurface3D(DataModel::GUIWidgets::C3DColorSurface& surface) {
  bool ok = PublishSurfaceViewer(surface.GetViewer());
  ok = Publish(
           "", "draw_style",
           [&](const char* name) { return DataModel::MakeDrawStyleInfo(name, surface.GetDrawStyle()); },
           [&](const CParamInfo& info) { return CreateDrawStyleWrapper(surface, info); }) !=
           EResult::Refused &&
       ok;
  return ok;
}

bool CPropertyPublisher::PublishGrid3D(DataModel::GUIWidgets::C3DGrid& grid) {
  return PublishAxes(grid.GetXConfig(), grid.GetYConfig(), grid.GetZConfig());
}

// Works in two stages: the view's properties as parameters through Publish, then its texts as
// string objects, which are added to the model directly. A refusal in either makes the result
// false but stops neither.
bool CPropertyPublisher::PublishView3D(GUI::OpenGL::COpenGLWidget& view) {
  const bool persistent = AttributeEquals(m_attributes, "persistent_viewpoint", "true");
  bool ok = true;
  for (DataModel::EViewProperty property : DataModel::kViewProperties) {
    const EResult result =
        Publish("", ViewPropertyWord(property),
                [&](const char* name) { return MakeViewPropertyInfo(property, name, view); },
                [&](const CParamInfo& info) { return CreateViewWrapper(view, info, property); });
    ok = result != EResult::Refused && ok;
    // Only a property that was really added is registered as persistent, since otherwise the model
    // got no object of that name from here. It must also belong to the viewpoint, and the
    // publisher must have been given a factory.
    if (result == EResult::Added && persistent && m_factory && IsViewpointProperty(property))
      m_factory->AddPersistentObject(Name("", ViewPropertyWord(property)).GetString());
  }
  // The texts below do not pass through Publish, so its test for an id has to be made here.
  if (!HasId())
    return ok;
  for (DataModel::EViewText text : DataModel::kViewTexts) {
    const Core::CCharString name = Name("", ViewTextWord(text));
    // For a text the exposure is asked for a plain yes or no, not for flags; the flags are
    // therefore a fixed set in the call that adds it.
    if (!m_model.GetExposure().IsExposedName(name.GetString()))
      continue;
    const DataModel::Objects::CStringInfo info = DataModel::MakeViewTextInfo(name.GetString());
    if (!m_model.AddObject(name.GetString(), CreateViewTextWrapper(view, info, text), kExposeObject | kExposeInfo | kExposeDefault,
                           kOwnedByModel)) {
      // Both are set by hand, as Publish would have done the first: the publisher's record of a
      // refusal and this call's result. The loop goes on to the next text.
      m_ok = false;
      ok = false;
    }
  }
  return ok;
}

} // namespace Orrin::SkinEngine
