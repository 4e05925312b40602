// The graph elements of the SKIN section: curve graphs, XY curves, curve
// grids and scales, parameter grids, rulers, colour scales and colour-map
// plots; and the registration of the layout and graph element builders.

#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/PropertyPublisher.h"
#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/layout/GroupLayout.h"
#include "widgets/ColorMaps.h"
#include "widgets/CurveGraphics.h"
#include "widgets/GridGraphics.h"
#include "widgets/RulerGraphics.h"
#include "widgets/XYCurvesGraphics.h"

namespace Orrin::SkinEngine {

using Core::IMessageLog;
using Graphics::CRGBColor;
namespace Objects = DataModel::Objects;
namespace Widgets = DataModel::GUIWidgets;

namespace {

// The largest number of subdivisions between two grid lines.
constexpr int kMaxSubdivCount = 1000;

// Samples per pixel: a rate that is not a positive finite number takes the
// default (1).
float ReadSampleRate(const IConstNamedAttributes& attributes) {
  // ParseFloat can still deliver zero, a negative number, an infinity or NaN, so the result is
  // tested again below: "0.5" stays 0.5, while "0" and "-2" both give 1.
  const float rate = ParseFloat(attributes.GetValue("sample_rate"), 1.0f);
  return std::isfinite(rate) && rate > 0.0f ? rate : 1.0f;
}

// The graph's given size: its drawing gets it (0 for a dimension not given)
// and it is automatic in a dimension not given.
struct SGraphSize {
  // Holds -1 in a dimension the skin leaves out and 0 or more in a given one, so the two flags
  // below can be derived from it.
  CSkinUIElementsHandler::CFixedSize fixed;
  bool autoWidth;
  bool autoHeight;
};

// Sizes the drawing as a side effect, so the caller needs no SetSize of its own. With width="200"
// and no height, fixed is {200, -1}, autoHeight is true and the drawing becomes 200 x 0.
SGraphSize ReadGraphSize(const IConstNamedAttributes& attributes, Graphics::I2DSize& drawing) {
  SGraphSize size;
  size.fixed.width = ReadSizeAttribute(attributes, "width");
  size.fixed.height = ReadSizeAttribute(attributes, "height");
  // Below zero means absent or unreadable here, never a negative size from the skin:
  // ReadSizeAttribute already holds those at 0, so width="-5" gives a fixed width of 0 and not an
  // automatic one.
  size.autoWidth = size.fixed.width < 0;
  size.autoHeight = size.fixed.height < 0;
  // The -1 of a missing dimension must not reach the drawing, hence the floor at 0; size.fixed
  // keeps the -1 for the placement.
  drawing.SetSize(Graphics::C2DSize(std::max(size.fixed.width, 0), std::max(size.fixed.height, 0)));
  return size;
}

// The common placement of the graph elements: not mouse sensitive by default, and with the fixed
// dimensions applied to the cell.
bool Place(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, GUI::ILightWidget* widget,
           const SGraphSize& size) {
  return handler.AddLightWidget(attributes, widget, false, size.fixed, size.autoWidth, size.autoHeight, true);
}

// The end of a graph element that publishes its properties: its size read
// (its drawing gets it), its properties published and the widget placed;
// false when any of it fails or result already is.
template <class Widget>
bool PublishAndPlace(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, Widget* widget,
                     Graphics::I2DSize& drawing, bool (CPropertyPublisher::*publish)(Widget&), bool result) {
  // The size is read first, so the drawing already has it when the publish method runs and when
  // the widget is placed.
  const SGraphSize size = ReadGraphSize(attributes, drawing);
  CPropertyPublisher publisher(handler, attributes);
  // The call stands to the left of && on purpose: with result first, an earlier failure would
  // short-circuit it and the properties would not be published.
  result = (publisher.*publish)(*widget) && result;
  // Placed even when result is already false. An earlier failure changes only the answer, not
  // whether the widget gets into the layout.
  return Place(handler, attributes, widget, size) && result;
}

// The grid attributes CURVE_GRID and GRID share.
void ReadGridLook(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                  Widgets::CGridGraphics& grid) {
  // This is the handler's current text colour, so the element's text attributes have to be pushed
  // before this function is called, as both grid builders do.
  const CRGBColor text = FromTextColor(handler.GetCurrentTextColor());
  // The defaults form a chain: the main colour falls back to the text colour, the subdivision
  // colour to the main one, but the origin colour straight to the text colour. With only
  // color="#FF0000" given, lines and subdivisions are red and the origin keeps the text colour.
  const CRGBColor main = ReadColor(attributes, "color", text);
  grid.SetOriginColor(ReadColor(attributes, "origin_color", text));
  grid.SetOriginPenStyle(ParsePenStyle(attributes.GetValue("origin_pen_style")));
  grid.SetColor(main);
  grid.SetPenStyle(ParsePenStyle(attributes.GetValue("pen_style")));
  grid.SetSubdivColor(ReadColor(attributes, "subdiv_color", main));
  grid.SetSubdivPenStyle(ParsePenStyle(attributes.GetValue("subdiv_pen_style")));
  // Bounded because the number comes from the skin: "5000" gives 1000, "-3" gives 0, and an absent
  // attribute gives 0.
  grid.SetXSubdivCount(ReadCountAttribute(attributes, "x_subdiv_count", 0, kMaxSubdivCount));
  grid.SetYSubdivCount(ReadCountAttribute(attributes, "y_subdiv_count", 0, kMaxSubdivCount));
}

// The label attributes of the scales and rulers.
bool ReadRulerLabels(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                     Widgets::CGUIRulerGraphics& ruler) {
  // Colour and font come from the handler's current text state, so the text attributes must have
  // been pushed by now.
  ruler.SetColor(ReadColor(attributes, "color", FromTextColor(handler.GetCurrentTextColor())));
  ruler.SetFont(handler.GetCurrentFont());
  // Only the value-to-text converter can fail; the colour and the font fall back without being
  // reported.
  return handler.GetModelFactory().ReadValueToText(ruler.GetLabelText().GetConverter(), attributes);
}

// -- The elements --

bool OnCurveGraph(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  // Comes before every read of the current text colour or font, since the defaults below are taken
  // from that state. The other graph builders start the same way.
  handler.PushTextAttributes(attributes);
  // The viewer starts on the model's missing curve, so its binding refers to a curve before the
  // skin's own is connected. From here on failures are gathered in result and nothing returns
  // early, so the new widget always gets to its placement.
  auto* widget = new Widgets::CGUICurveViewer(handler.GetSkinModel().GetMissingCurve());
  handler.ConnectConstCurve(widget->GetBinding(), attributes);
  bool result = handler.ApplyCurveViewConfig(widget->GetBinding(), attributes, "");
  Widgets::CCurveGraphics& graphics = widget->GetCurveGraphics();
  graphics.SetColor(ReadColor(attributes, "color", FromTextColor(handler.GetCurrentTextColor())));
  graphics.SetPenStyle(ParsePenStyle(attributes.GetValue("pen_style")));
  // Any text other than "bargraph", and an absent attribute, gives style 0.
  graphics.SetGraphStyle(AttributeEquals(attributes, "graph_style", "bargraph") ? 1 : 0);
  // On by default: only the value "false" turns it off.
  graphics.SetAntiAlias(!AttributeEquals(attributes, "anti_alias", "false"));
  graphics.SetSampleRate(ReadSampleRate(attributes));
  return PublishAndPlace(handler, attributes, widget, graphics, &CPropertyPublisher::PublishCurveGraph,
                         result);
}

// Two curves feed one drawing, so each attribute group is read once per axis. The curves are
// connected under the prefixes "x_" and "y_", but their view configurations are read under
// "x_curve." and "y_curve.".
bool OnXYCurvesGraph(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  Objects::IConstCaptureCurve& missing = handler.GetSkinModel().GetMissingCurve();
  auto* widget = new Widgets::CXYCurvesViewer(missing, missing);
  handler.ConnectConstCurve(widget->GetXBinding(), attributes, "x_");
  handler.ConnectConstCurve(widget->GetYBinding(), attributes, "y_");
  bool result = handler.ApplyCurveViewConfig(widget->GetXBinding(), attributes, "x_curve.");
  // The call is kept to the left of && so that the y configuration is applied even when the x one
  // failed.
  result = handler.ApplyCurveViewConfig(widget->GetYBinding(), attributes, "y_curve.") && result;
  Widgets::CXYCurvesGraphics& graphics = widget->GetXYGraphics();
  graphics.SetColor(ReadColor(attributes, "color", FromTextColor(handler.GetCurrentTextColor())));
  graphics.SetPenStyle(ParsePenStyle(attributes.GetValue("pen_style")));
  // The styles are chosen by other words than in CURVE_GRAPH: here "curve" selects 1 and
  // everything else is 0.
  graphics.SetGraphStyle(AttributeEquals(attributes, "graph_style", "curve") ? 1 : 0);
  graphics.SetAntiAlias(!AttributeEquals(attributes, "anti_alias", "false"));
  // The drawing class sets both the default and the upper bound; a larger count from the skin is
  // cut to that bound and a negative one becomes 0.
  graphics.SetPositionsCount(ReadCountAttribute(attributes, "positions_count",
                                                Widgets::CXYCurvesGraphics::kDefaultPositionsCount,
                                                Widgets::CXYCurvesGraphics::kMaxPositionsCount));
  return PublishAndPlace(handler, attributes, widget, graphics, &CPropertyPublisher::PublishXYCurvesGraph,
                         result);
}

// Connects a curve as CURVE_GRAPH does, but draws the grid that belongs to its view, with the same
// look attributes as GRID.
bool OnCurveGrid(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* widget = new Widgets::CGUICurveGridViewer(handler.GetSkinModel().GetMissingCurve());
  handler.ConnectConstCurve(widget->GetBinding(), attributes);
  bool result = handler.ApplyCurveViewConfig(widget->GetBinding(), attributes, "");
  Widgets::CGridGraphics& graphics = widget->GetGridGraphics();
  ReadGridLook(handler, attributes, graphics);
  return PublishAndPlace(handler, attributes, widget, graphics, &CPropertyPublisher::PublishCurveGrid,
                         result);
}

// Shared by the x and y scales. The view configuration goes through ReadCurveViewConfig rather
// than the ApplyCurveViewConfig of the graphs, and no properties are published, which is why the
// end is written out instead of using PublishAndPlace.
template <class Ruler>
bool OnCurveScale(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, bool vertical) {
  handler.PushTextAttributes(attributes);
  auto* widget = new Ruler(handler.GetSkinModel().GetMissingCurve());
  handler.ConnectConstCurve(widget->GetBinding(), attributes);
  bool result = handler.ReadCurveViewConfig(widget->GetBinding(), attributes, "");
  Widgets::CGUIRulerGraphics& graphics = widget->GetRulerGraphics();
  result = ReadRulerLabels(handler, attributes, graphics) && result;
  // The flag vertical only selects attribute names; it does not turn the ruler. It therefore has
  // to match the Ruler type given by the caller.
  graphics.SetMargin(GetIntAttribute(attributes, vertical ? "v_margin" : "h_margin", 0));
  graphics.SetCentered(AttributeEquals(attributes, vertical ? "text_v_align" : "text_h_align", "center"));
  const SGraphSize size = ReadGraphSize(attributes, graphics);
  return Place(handler, attributes, widget, size) && result;
}

bool OnCurveXScale(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return OnCurveScale<Widgets::CGUIXCurveRuler>(handler, attributes, false);
}

bool OnCurveYScale(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return OnCurveScale<Widgets::CGUIYCurveRuler>(handler, attributes, true);
}

// The axes are independent: each one is connected and configured only when its own id attribute is
// there, and the other stays on the missing parameter's description.
bool OnGrid(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  Objects::IConstParamInfo& missing = handler.GetSkinModel().GetMissingParam().GetInfo();
  auto* widget = new Widgets::CGUIGrid(missing, missing);
  bool result = true;
  // The presence of the attribute decides, not whether its id can be resolved: an id that names
  // nothing still counts and leaves the axis enabled.
  const bool hasX = attributes.GetValue("x_param_info_id") != nullptr;
  const bool hasY = attributes.GetValue("y_param_info_id") != nullptr;
  if (hasX) {
    handler.ConnectParamInfo(widget->GetXConfig(), attributes, "x_");
    result = handler.ApplyViewConfig(widget->GetXConfig(), attributes, "x_") && result;
  }
  if (hasY) {
    handler.ConnectParamInfo(widget->GetYConfig(), attributes, "y_");
    result = handler.ApplyViewConfig(widget->GetYConfig(), attributes, "y_") && result;
  }
  // Only a warning: result stays as it was, and the grid is still placed, with both axes disabled.
  if (!hasX && !hasY)
    handler.Log(IMessageLog::kWarning, "GRID, not connected to any parameter information (x or y)");
  Widgets::CGridGraphics& graphics = widget->GetGridGraphics();
  ReadGridLook(handler, attributes, graphics);
  // An axis without a description draws no lines.
  graphics.SetXAxisEnabled(hasX);
  graphics.SetYAxisEnabled(hasY);
  return PublishAndPlace(handler, attributes, widget, graphics, &CPropertyPublisher::PublishGrid, result);
}

bool OnRuler(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* widget = new Widgets::CGUIRuler(handler.GetSkinModel().GetMissingParam().GetInfo());
  handler.ConnectParamInfo(widget->GetConfig(), attributes);
  bool result = handler.ReadViewConfig(widget->GetConfig(), attributes, "");
  Widgets::CGUIRulerGraphics& graphics = widget->GetRulerGraphics();
  // Has to precede FitHeightToText below, because the height is fitted to labels whose font and
  // converter are set here.
  result = ReadRulerLabels(handler, attributes, graphics) && result;
  const bool vertical = AttributeEquals(attributes, "orientation", "vertical");
  graphics.SetOrientation(vertical ? 1 : 0);
  // A horizontal ruler is as high as its labels unless told otherwise.
  if (!vertical)
    graphics.FitHeightToText();
  // "margin" is the fallback for either orientation and the specific attribute wins. With
  // margin="4" and v_margin="2", a vertical ruler gets 2 and a horizontal one 4.
  const int margin = GetIntAttribute(attributes, "margin", 0);
  graphics.SetMargin(GetIntAttribute(attributes, vertical ? "v_margin" : "h_margin", margin));
  graphics.SetCentered(AttributeEquals(attributes, vertical ? "text_v_align" : "text_h_align", "center"));
  // From the ruler's natural size, the given dimensions replaced.
  SGraphSize size;
  // ReadGraphSize is not used here: it would set a missing dimension of the drawing to 0 and so
  // lose the height just fitted to the labels.
  size.fixed.width = ReadSizeAttribute(attributes, "width");
  size.fixed.height = ReadSizeAttribute(attributes, "height");
  // Must be decided before size.fixed is overwritten with the natural size below, when a missing
  // width can no longer be told from a given one.
  size.autoWidth = size.fixed.width < 0;
  // The height is never automatic: without an attribute the natural height is passed on as a fixed
  // one.
  size.autoHeight = false;
  // For example, a natural size of 100 x 14 with width="200" becomes 200 x 14, for the drawing and
  // for the cell alike.
  Graphics::C2DSize natural = graphics.GetSize();
  if (size.fixed.width >= 0)
    natural.width = size.fixed.width;
  if (size.fixed.height >= 0)
    natural.height = size.fixed.height;
  graphics.SetSize(natural);
  size.fixed = {natural.width, natural.height};
  return Place(handler, attributes, widget, size) && result;
}

bool OnColorScale(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* widget = new Widgets::CGUIColorScaleViewer(handler.GetSkinModel().GetMissingParam().GetInfo());
  handler.ConnectParamInfo(widget->GetConfig(), attributes);
  bool result = handler.ReadViewConfig(widget->GetConfig(), attributes, "");
  Widgets::CColorScaleGraphics& graphics = widget->GetScaleGraphics();
  // Without colours from the skin, the scale runs from black to white, the same defaults as the
  // surface colour map, so the two match when neither is coloured.
  graphics.SetLowColor(ReadColor(attributes, "low_color", CRGBColor(0, 0, 0)));
  graphics.SetHighColor(ReadColor(attributes, "high_color", CRGBColor(255, 255, 255)));
  graphics.SetVertical(AttributeEquals(attributes, "orientation", "vertical"));
  const SGraphSize size = ReadGraphSize(attributes, graphics);
  return Place(handler, attributes, widget, size) && result;
}

// The look and the size go to the widget's drawer, while the surface and its view configuration go
// to the binding.
bool OnSurfaceColorMap(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* widget = new Widgets::CGUISurfaceColorMap(handler.GetSkinModel().GetMissingSurface());
  handler.ConnectConstSurface(widget->GetBinding(), attributes);
  bool result = handler.ApplySurfaceViewConfig(widget->GetBinding(), attributes);
  Widgets::CGUISurfaceColorMapDrawer& drawer = widget->GetDrawer();
  drawer.SetLowColor(ReadColor(attributes, "low_color", CRGBColor(0, 0, 0)));
  drawer.SetHighColor(ReadColor(attributes, "high_color", CRGBColor(255, 255, 255)));
  drawer.SetAntiAlias(!AttributeEquals(attributes, "anti_alias", "false"));
  drawer.SetSampleRate(ReadSampleRate(attributes));
  return PublishAndPlace(handler, attributes, widget, drawer, &CPropertyPublisher::PublishColorMap, result);
}

// -- Layout elements --

bool OnColumn(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return handler.OnGroupElement(attributes, Layout::kLayoutVertical);
}
bool OnRow(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return handler.OnGroupElement(attributes, Layout::kLayoutHorizontal);
}
bool OnLayerStack(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return handler.OnGroupElement(attributes, Layout::kLayoutStack);
}
bool OnCell(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  // The fallback: an absent layout_type, or one that is neither "row" nor "layer_stack", arranges
  // the cell as a column.
  int type = Layout::kLayoutVertical;
  if (AttributeEquals(attributes, "layout_type", "row"))
    type = Layout::kLayoutHorizontal;
  else if (AttributeEquals(attributes, "layout_type", "layer_stack"))
    type = Layout::kLayoutStack;
  return handler.OnGroupElement(attributes, type);
}
// The table builders only forward to the handler; they give its methods the plain function
// signature that the registration takes.
bool OnTable(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return handler.OnTable(attributes);
}
bool OnTableRow(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return handler.OnTableRow(attributes);
}

} // namespace

// The builders sit in the unnamed namespace, so other source files reach them only through the
// pointers registered here. A new layout element needs a line here as well as its function.
void RegisterLayoutElementBuilders() {
  SetSkinElementBuilder("COLUMN", &OnColumn);
  SetSkinElementBuilder("ROW", &OnRow);
  SetSkinElementBuilder("CELL", &OnCell);
  SetSkinElementBuilder("LAYER_STACK", &OnLayerStack);
  SetSkinElementBuilder("TABLE", &OnTable);
  SetSkinElementBuilder("TABLE_ROW", &OnTableRow);
}

// The tag names are what a skin writes, so changing one breaks the skins that use it. Both curve
// scales share one template, but each needs its own entry for its ruler type.
void RegisterGraphElementBuilders() {
  SetSkinElementBuilder("CURVE_GRAPH", &OnCurveGraph);
  SetSkinElementBuilder("XY_CURVES_GRAPH", &OnXYCurvesGraph);
  SetSkinElementBuilder("CURVE_GRID", &OnCurveGrid);
  SetSkinElementBuilder("CURVE_XSCALE", &OnCurveXScale);
  SetSkinElementBuilder("CURVE_YSCALE", &OnCurveYScale);
  SetSkinElementBuilder("GRID", &OnGrid);
  SetSkinElementBuilder("RULER", &OnRuler);
  SetSkinElementBuilder("COLOR_SCALE", &OnColorScale);
  SetSkinElementBuilder("SURFACE_COLORMAP_2DPLOT", &OnSurfaceColorMap);
}

} // namespace Orrin::SkinEngine
