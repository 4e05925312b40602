// The graph elements (their attributes, defaults and published properties)
// and the attributes every widget element shares: opacity, buffering,
// cursors, mouse sensitivity, view configurations and control
// configurations; with the limits that keep skin numbers sane.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "graphics/Drawers.h"
#include "gui/LightWidgets.h"
#include "gui/ResourcesManager.h"
#include "gui/WidgetLayoutCells.h"
#include "widgets/ColorMaps.h"
#include "widgets/CurveGraphics.h"
#include "widgets/GridGraphics.h"
#include "widgets/RulerGraphics.h"
#include "widgets/XYCurvesGraphics.h"
#include "widgets/controls/ParamViewer.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
using Orrin::CoreUtilities::CMemMessageLog;
using Graphics::CRGBColor;
namespace Objects = Orrin::DataModel::Objects;
namespace Widgets = Orrin::DataModel::GUIWidgets;

namespace {

// A probe: a plain light widget placed like any widget element.
bool BuildProbe(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  // Takes the path of a real widget element: text attributes first, then a 10 x 10 drawer wrapped
  // in a widget, then AddLightWidget, which reads the shared attributes (opacity, buffering,
  // cursor) that the tests look at.
  handler.PushTextAttributes(attributes);
  auto* drawer = new Graphics::CColorDrawer(CRGBColor(255, 0, 0), true);
  drawer->SetSize(Graphics::C2DSize(10, 10));
  auto* widget = new GUI::LightWidgets::CGraphicsLightWidget(drawer);
  return handler.AddLightWidget(attributes, widget, true, {10, 10}, false, false, true);
}

// A control over the parameter of "param_id" whose configuration the
// handler reads with the prefix "c_".
std::vector<DataModel::Controls::CParamControl*> g_controls;
bool BuildControl(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  // The constructor needs a parameter at once, so the control starts on the model's missing one;
  // ConnectParam below is given the attributes with the "param_id" to use instead.
  auto* control = new DataModel::Controls::CParamControl(handler.GetSkinModel().GetMissingParam());
  // The list only borrows the control, whose ownership goes to the skin UI on the next line.
  // Entries follow the order of the elements in the skin. SetUp empties the list but Parse does
  // not, so a test that goes by index should parse once.
  g_controls.push_back(control);
  handler.GetSkinUI().AddOwnedObject(MakeOwnedObject(control));
  handler.ConnectParam(*control, attributes);
  // The result is kept and returned last, so that the cell and the widget pair are pushed even
  // when the configuration could not be read.
  const bool result = handler.ReadControlConfig(*control, attributes, "c_");
  // The control has no cell or widget of its own, so those of the enclosing element are pushed
  // again in their place.
  handler.PushCell(handler.GetParentCell());
  handler.PushWidgetPair(handler.GetParentWidget(), handler.GetParentLightWidget());
  return result;
}

// The tests read these ranges back to prove a binding: 22000 is the curve's x maximum, 100 the
// maximum that "p.info" describes. Change them together with the expectations.
constexpr char kModel[] = R"(<MODEL>
    <FORMULA_CURVE id="c" formula="x" x_min="10" x_max="22000" y_min="-120" y_max="0"/>
    <PARAM id="p" min="0" max="100" default="50"/>
  </MODEL>)";

// A test writes a skin, parses it and looks at the outcome in two ways: at the placed widgets
// through Child, and at the properties published in the model through Published. Both return
// pointers into the loaded skin, so they have to be fetched again after each Parse.
class GraphElements : public testing::Test {
protected:
  static void SetUpTestSuite() {
    RegisterLayoutElementBuilders();
    RegisterGraphElementBuilders();
    // These two element names go to the builders above, so the shared attributes and the control
    // configuration are tested without images or real knobs.
    SetSkinElementBuilder("IMAGE", &BuildProbe);
    SetSkinElementBuilder("IMAGE_PARAM_KNOB", &BuildControl);
  }
  void SetUp() override { g_controls.clear(); }

  // Parses a skin of the model and the elements, text colour #102030.
  bool Parse(const std::string& elements) {
    // The old skin is unloaded before the log is cleared, so that whatever its teardown may report
    // is not counted against the new skin.
    window.GetSkinData().Unload();
    log.Clear();
    const std::string path = dir.File("skin.xml");
    // The stream is a temporary: it is closed, and the text written out, at the end of this
    // statement, before the factory opens the file.
    std::ofstream(path) << "<SKIN text_color=\"#102030\">" << kModel << elements << "</SKIN>";
    return factory.Parse(path.c_str());
  }
  // The n-th widget the skin placed in its background.
  template <class Widget>
  Widget* Child(int n = 0) {
    // Null comes back in three cases: no background, fewer than n + 1 children, or a child of
    // another type than Widget. The index counts children of every type, from 0.
    GUI::ILightWidget* background = factory.GetBackgroundWidget();
    if (!background)
      return nullptr;
    // The iterator is the caller's to delete, hence the unique_ptr.
    const std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(background->GetChildren());
    children->MoveFirst();
    // Stops at the end instead of stepping past it: with two children and n = 5 it moves twice,
    // and the end test below gives null.
    for (int i = 0; i < n && !children->IsEnd(); ++i)
      children->MoveNext();
    return children->IsEnd() ? nullptr : dynamic_cast<Widget*>(children->GetCurrent());
  }
  // Asks for the const interface, which read-only and writable parameters both offer. Null means
  // either that the model has no object of that name or that the object is not a parameter.
  Objects::IConstCaptureParam* Published(const char* name) {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get(name);
    return object ? Runtime::QueryInterface<Objects::IConstCaptureParam>(*object) : nullptr;
  }
  std::string Log() const { return testing::PrintToString(OrrinTest::Messages(log)); }

  // The order of the members matters: the window, the parser and the factory are built with the
  // log's address, and the factory also with the parser and the window. Being declared first, the
  // log is destroyed after all of them.
  CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  CSkinUIFactory factory{&log, &parser, window, &GUI::CResourcesManager::GetInstance()};
  OrrinTest::CTempDir dir;
};

TEST_F(GraphElements, ACurveGraphWithoutAttributes) {
  ASSERT_TRUE(Parse(R"(<CURVE_GRAPH curve_id="c"/>)")) << Log();
  auto* graph = Child<Widgets::CGUICurveViewer>();
  ASSERT_NE(graph, nullptr);
  const Widgets::CCurveGraphics& drawing = graph->GetCurveGraphics();
  // Without a "color" the graph takes the text colour, here the #102030 that Parse writes on the
  // SKIN element.
  EXPECT_EQ(drawing.GetColor(), CRGBColor(0x10, 0x20, 0x30));
  EXPECT_EQ(drawing.GetPenStyle(), 0);
  EXPECT_EQ(drawing.GetGraphStyle(), 0);
  EXPECT_TRUE(drawing.IsAntiAlias());
  EXPECT_EQ(drawing.GetSampleRate(), 1.0f);
  EXPECT_EQ(drawing.GetSize(), Graphics::C2DSize(0, 0));
  EXPECT_FALSE(graph->IsMouseSensitive());
  EXPECT_FALSE(graph->GetBinding().IsVertical());
  // Bound to the model's curve by the linking pass.
  EXPECT_EQ(graph->GetBinding().GetCurve().GetInfo().GetXInfo().GetMax(), 22000.0f);
}

TEST_F(GraphElements, CurveGraphAttributes) {
  // Each case gives the attributes and then all five resulting settings, so a setting that is not
  // named is checked to keep its default. A colour without "#" falls back to the text colour, and
  // "Bargraph" and "False" match nothing because the words are case-sensitive. "1e999" is too
  // large for a floating-point number.
  struct SCase {
    const char* attributes;
    CRGBColor color;
    int pen, style;
    bool antiAlias;
    float rate;
  } cases[] = {
      {R"(color="#ff8000" pen_style="dash")", {255, 128, 0}, 1, 0, true, 1.0f},
      {R"(color="ff8000" pen_style="dot")", {0x10, 0x20, 0x30}, 2, 0, true, 1.0f},
      {R"(graph_style="bargraph" anti_alias="false")", {0x10, 0x20, 0x30}, 0, 1, false, 1.0f},
      {R"(graph_style="Bargraph" anti_alias="False")", {0x10, 0x20, 0x30}, 0, 0, true, 1.0f},
      {R"(sample_rate="2.5")", {0x10, 0x20, 0x30}, 0, 0, true, 2.5f},
      // Rates that are not positive finite numbers take the default.
      {R"(sample_rate="0")", {0x10, 0x20, 0x30}, 0, 0, true, 1.0f},
      {R"(sample_rate="-4")", {0x10, 0x20, 0x30}, 0, 0, true, 1.0f},
      {R"(sample_rate="nan")", {0x10, 0x20, 0x30}, 0, 0, true, 1.0f},
      {R"(sample_rate="1e999")", {0x10, 0x20, 0x30}, 0, 0, true, 1.0f},
  };
  for (const SCase& c : cases) {
    // The attributes are appended to the failure text, since the line number is the same for every
    // case.
    ASSERT_TRUE(Parse(std::string(R"(<CURVE_GRAPH curve_id="c" )") + c.attributes + "/>")) << c.attributes;
    const Widgets::CCurveGraphics& drawing = Child<Widgets::CGUICurveViewer>()->GetCurveGraphics();
    EXPECT_EQ(drawing.GetColor(), c.color) << c.attributes;
    EXPECT_EQ(drawing.GetPenStyle(), c.pen) << c.attributes;
    EXPECT_EQ(drawing.GetGraphStyle(), c.style) << c.attributes;
    EXPECT_EQ(drawing.IsAntiAlias(), c.antiAlias) << c.attributes;
    EXPECT_EQ(drawing.GetSampleRate(), c.rate) << c.attributes;
  }
}

TEST_F(GraphElements, SizesAndMouseSensitivity) {
  // "TRUE" in capitals is not taken as true, so the first graph stays insensitive to the mouse;
  // the second has the lower-case word.
  ASSERT_TRUE(Parse(R"(<CURVE_GRAPH curve_id="c" width="120" height="-30" mouse_sensitive="TRUE"/>
                       <CURVE_GRAPH curve_id="c" mouse_sensitive="true" orientation="vertical"/>)"));
  auto* first = Child<Widgets::CGUICurveViewer>(0);
  ASSERT_NE(first, nullptr);
  // A negative size is held at 0.
  EXPECT_EQ(first->GetCurveGraphics().GetSize(), Graphics::C2DSize(120, 0));
  // The widget takes the size of its drawing, including the height held at 0.
  EXPECT_EQ(first->GetSize(), Graphics::C2DSize(120, 0));
  EXPECT_FALSE(first->IsMouseSensitive());
  auto* second = Child<Widgets::CGUICurveViewer>(1);
  EXPECT_TRUE(second->IsMouseSensitive());
  EXPECT_TRUE(second->GetBinding().IsVertical());
}

TEST_F(GraphElements, PublishedGraphProperties) {
  // A property is published when the skin refers to its full name, so the knobs and the
  // PARAM_LINKs are here to ask for the names checked below. They place no widgets: the graphs
  // remain children 0, 1 and 2.
  ASSERT_TRUE(Parse(R"(<CURVE_GRAPH id="g" curve_id="c" width="100" height="50" x_zoom="3" anti_alias="false"/>
    <XY_CURVES_GRAPH id="xy" x_curve_id="c" y_curve_id="c" graph_style="curve"/>
    <CURVE_GRAPH id="quiet" curve_id="c"/>
    <IMAGE_PARAM_KNOB param_id="g.anti_alias"/><IMAGE_PARAM_KNOB param_id="g.orientation"/>
    <IMAGE_PARAM_KNOB param_id="xy.graph_style"/><IMAGE_PARAM_KNOB param_id="xy.positions_count"/>
    <IMAGE_PARAM_KNOB param_id="xy.x_curve.orientation"/>
    <MODEL><PARAM id="sink"/><PARAM_LINK from="g.x_extra_pixels" to="sink"/><PARAM_LINK from="g.y_extra_pixels" to="sink"/></MODEL>)"))
      << Log();
  // The extra pixels are what the zoom adds to the graph's size: 100 wide at zoom 3 gives 100 * (3
  // - 1) = 200, and 50 high without a zoom gives 0. As floats 2147483648 and 2147483647 are the
  // same number, 2^31, so the two spellings of the maximum do not differ in the comparison.
  struct SCase {
    const char* name;
    float max, value;
    int type;
    const char* text;
  } cases[] = {
      {"g.x_extra_pixels", 2147483648.0f, 200, Objects::kParamTypeInteger, nullptr},
      {"g.y_extra_pixels", 2147483648.0f, 0, Objects::kParamTypeInteger, nullptr},
      // A curve graph's flag has the wide maximum of the publisher's table.
      {"g.anti_alias", 2147483648.0f, 0, Objects::kParamTypeBoolean, "Off"},
      {"g.orientation", 1, 0, Objects::kParamTypeBoolean, "horizontal"},
      {"xy.graph_style", 1, 1, Objects::kParamTypeInteger, "Curve"},
      {"xy.positions_count", 2147483647.0f, 1024, Objects::kParamTypeInteger, nullptr},
      {"xy.x_curve.orientation", 1, 0, Objects::kParamTypeBoolean, "horizontal"},
  };
  for (const SCase& c : cases) {
    Objects::IConstCaptureParam* param = Published(c.name);
    ASSERT_NE(param, nullptr) << c.name;
    EXPECT_EQ(param->GetInfo().GetMax(), c.max) << c.name;
    EXPECT_EQ(param->GetInfo().GetType(), c.type) << c.name;
    EXPECT_EQ(param->GetValue(), c.value) << c.name;
    // Null in the table means that the value's text is not checked; the flags and the graph style
    // have words for their values.
    if (c.text) {
      char* text = nullptr;
      param->GetInfo().GetValueToText()->ToText(param->GetValue(), text);
      // ToText passes the array on to the caller, and the unique_ptr frees it with delete[].
      const std::unique_ptr<char[]> held(text);
      EXPECT_STREQ(text, c.text) << c.name;
    }
  }
  // Read-only pixels follow the zoom; nothing for names the skin never uses.
  EXPECT_EQ(Runtime::QueryInterface<Objects::ICaptureParam>(
                *window.GetSkinData().GetModel().GetObjects().Get("g.x_extra_pixels")),
            nullptr);
  // This graph has an id, but the skin never refers to the property, so there is no object for it.
  EXPECT_EQ(Published("quiet.anti_alias"), nullptr);
  // Counts written through the model are held to the graph's limits.
  Runtime::IDynamicObject* count = window.GetSkinData().GetModel().GetObjects().Get("xy.positions_count");
  // The count offers the writable interface, unlike the extra pixels above.
  auto* writable = Runtime::QueryInterface<Objects::ICaptureParam>(*count);
  ASSERT_NE(writable, nullptr);
  // The reference stays good through the writes below because no new skin is parsed; each write
  // must show in the drawing at once.
  const Widgets::CXYCurvesGraphics& xy = Child<Widgets::CXYCurvesViewer>(1)->GetXYGraphics();
  // 2^31 is one more than an int can hold, so the value has to be limited before it becomes a
  // count; it ends at 2^20 = 1048576.
  writable->SetValue(2147483648.0f);
  EXPECT_EQ(xy.GetPositionsCount(), 1 << 20);
  writable->SetValue(-7.0f);
  EXPECT_EQ(xy.GetPositionsCount(), 0);
  writable->SetValue(512.0f);
  EXPECT_EQ(xy.GetPositionsCount(), 512);
  EXPECT_EQ(Published("g.positions_count"), nullptr);
}

TEST_F(GraphElements, XYCurvesAttributes) {
  // Text that is not a number ("abc") gives the default of 1024, while a number out of range goes
  // to the nearest limit: -5 to 0, 1e12 to 2^20.
  struct SCase {
    const char* attributes;
    int style, count;
  } cases[] = {
      {"", 0, 1024},
      {R"(graph_style="curve")", 1, 1024},
      {R"(graph_style="Curve" positions_count="abc")", 0, 1024},
      {R"(positions_count="300")", 0, 300},
      // Counts are held to 0 .. 2^20.
      {R"(positions_count="-5")", 0, 0},
      {R"(positions_count="2147483648")", 0, 1 << 20},
      {R"(positions_count="1e12")", 0, 1 << 20},
  };
  for (const SCase& c : cases) {
    ASSERT_TRUE(Parse(std::string(R"(<XY_CURVES_GRAPH x_curve_id="c" y_curve_id="c" )") + c.attributes + "/>"))
        << Log();
    const Widgets::CXYCurvesGraphics& drawing = Child<Widgets::CXYCurvesViewer>()->GetXYGraphics();
    EXPECT_EQ(drawing.GetGraphStyle(), c.style) << c.attributes;
    EXPECT_EQ(drawing.GetPositionsCount(), c.count) << c.attributes;
  }
  // The prefixed view configurations of each curve.
  ASSERT_TRUE(Parse(R"(<XY_CURVES_GRAPH x_curve_id="c" y_curve_id="c" x_curve.y_zoom="2" y_curve.y_zoom="4"/>)"));
  // Both curves are the same object "c", so the different zooms show that each binding has its own
  // configuration, read with its own prefix.
  auto* xy = Child<Widgets::CXYCurvesViewer>();
  EXPECT_EQ(xy->GetXBinding().GetYConfig().GetZoom(), 2.0f);
  EXPECT_EQ(xy->GetYBinding().GetYConfig().GetZoom(), 4.0f);
}

TEST_F(GraphElements, GridsAndTheirLines) {
  ASSERT_TRUE(Parse(R"(<CURVE_GRID curve_id="c" color="#ff0000" x_subdiv_count="3" y_subdiv_count="99999"/>
                       <GRID y_param_info_id="p.info" origin_color="#00ff00" subdiv_color="#0000ff"
                             subdiv_pen_style="dot" x_subdiv_count="-2"/>)"))
      << Log();
  const Widgets::CGridGraphics& curveGrid = Child<Widgets::CGUICurveGridViewer>(0)->GetGridGraphics();
  // The two missing colours fall back differently: the subdivisions follow the grid's own "color",
  // red here, but the origin line goes to the skin's text colour.
  EXPECT_EQ(curveGrid.GetColor(), CRGBColor(255, 0, 0));
  EXPECT_EQ(curveGrid.GetSubdivColor(), CRGBColor(255, 0, 0));
  EXPECT_EQ(curveGrid.GetOriginColor(), CRGBColor(0x10, 0x20, 0x30));
  EXPECT_EQ(curveGrid.GetXSubdivCount(), 3);
  // Subdivision counts are held to 0 .. 1000: 99999 becomes 1000 here, and the second grid's -2
  // becomes 0.
  EXPECT_EQ(curveGrid.GetYSubdivCount(), 1000);
  auto* grid = Child<Widgets::CGUIGrid>(1);
  ASSERT_NE(grid, nullptr);
  const Widgets::CGridGraphics& lines = grid->GetGridGraphics();
  EXPECT_EQ(lines.GetColor(), CRGBColor(0x10, 0x20, 0x30));
  EXPECT_EQ(lines.GetOriginColor(), CRGBColor(0, 255, 0));
  EXPECT_EQ(lines.GetSubdivColor(), CRGBColor(0, 0, 255));
  EXPECT_EQ(lines.GetSubdivPenStyle(), 2);
  EXPECT_EQ(lines.GetXSubdivCount(), 0);
  // Only the y axis has a description: no x lines and no warning.
  EXPECT_FALSE(lines.IsXAxisEnabled());
  EXPECT_TRUE(lines.IsYAxisEnabled());
  // "p.info" is the description of the model's parameter "p", whose maximum is 100.
  EXPECT_EQ(grid->GetYConfig().GetParamInfo().GetMax(), 100.0f);
  EXPECT_EQ(OrrinTest::CountMessages(log, Core::IMessageLog::kWarning, "not connected"), 0);

  // With neither axis described, both are switched off and the skin gets one warning. Parse has
  // cleared the log, so the count covers this skin alone.
  ASSERT_TRUE(Parse(R"(<GRID/>)"));
  EXPECT_FALSE(Child<Widgets::CGUIGrid>()->GetGridGraphics().IsXAxisEnabled());
  EXPECT_FALSE(Child<Widgets::CGUIGrid>()->GetGridGraphics().IsYAxisEnabled());
  EXPECT_EQ(OrrinTest::CountMessages(log, Core::IMessageLog::kWarning,
                                     "GRID, not connected to any parameter information (x or y)"),
            1);
}

TEST_F(GraphElements, RulersAndScales) {
  // The orientation decides which attributes count. A horizontal ruler takes "h_margin" before
  // "margin" and centres by "text_h_align"; a vertical one uses "v_margin" and "text_v_align". In
  // the fourth case the ruler is vertical, so h_margin="2" and the horizontal alignment are passed
  // over and the margin is the general 4.
  struct SCase {
    const char* attributes;
    int margin;
    bool centered;
    int orientation;
  } cases[] = {
      {R"(margin="4")", 4, false, 0},
      {R"(margin="4" h_margin="2" v_margin="9")", 2, false, 0},
      {R"(text_h_align="center")", 0, true, 0},
      {R"(orientation="vertical" margin="4" h_margin="2" text_h_align="center")", 4, false, 1},
      {R"(orientation="vertical" v_margin="7" text_v_align="center")", 7, true, 1},
  };
  for (const SCase& c : cases) {
    ASSERT_TRUE(Parse(std::string(R"(<RULER param_info_id="p.info" )") + c.attributes + "/>")) << Log();
    Widgets::CGUIRulerGraphics& ruler = Child<Widgets::CGUIRuler>()->GetRulerGraphics();
    EXPECT_EQ(ruler.GetMargin(), c.margin) << c.attributes;
    EXPECT_EQ(ruler.IsCentered(), c.centered) << c.attributes;
    EXPECT_EQ(ruler.GetOrientation(), c.orientation) << c.attributes;
  }
  ASSERT_TRUE(Parse(R"(<CURVE_XSCALE curve_id="c" h_margin="3" text_h_align="center" value_format=".1"/>
                       <CURVE_YSCALE curve_id="c" v_margin="5" h_margin="8"/>
                       <COLOR_SCALE param_info_id="p.info" orientation="vertical" width="8" height="40"/>)"))
      << Log();
  auto* xScale = Child<Widgets::CGUIXCurveRuler>(0);
  ASSERT_NE(xScale, nullptr);
  EXPECT_EQ(xScale->GetRulerGraphics().GetMargin(), 3);
  EXPECT_TRUE(xScale->GetRulerGraphics().IsCentered());
  // The skin writes only the precision; ".1" is completed to the printf format "%.1f".
  EXPECT_STREQ(xScale->GetRulerGraphics().GetLabelText().GetConverter().GetValueFormat(), "%.1f");
  // The y scale runs vertically, so it takes the v_margin of 5 and not the h_margin of 8.
  EXPECT_EQ(Child<Widgets::CGUIYCurveRuler>(1)->GetRulerGraphics().GetMargin(), 5);
  auto* scale = Child<Widgets::CGUIColorScaleViewer>(2);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->GetSize(), Graphics::C2DSize(8, 40));
  EXPECT_EQ(scale->GetConfig().GetParamInfo().GetMax(), 100.0f);
}

TEST_F(GraphElements, Opacity) {
  // A percentage is divided by 100, and the result is held to 0 .. 1, so "150%" ends at 1 and "-1"
  // at 0. Where no number can be read ("%", "none") or it is "nan", the widget stays opaque.
  struct SCase {
    const char* value;
    float opacity;
  } cases[] = {{"50%", 0.5f}, {"150%", 1.0f}, {"%", 1.0f}, {"2", 1.0f}, {"-1", 0.0f},
               {"0.25", 0.25f}, {"none", 1.0f}, {"nan", 1.0f}};
  for (const SCase& c : cases) {
    ASSERT_TRUE(Parse(std::string(R"(<IMAGE opacity=")") + c.value + "\"/>"));
    EXPECT_FLOAT_EQ(Child<GUI::ILightWidget>()->GetOpacity(), c.opacity) << c.value;
  }
}

TEST_F(GraphElements, BufferingAndCursors) {
  ASSERT_TRUE(Parse(R"(<IMAGE buffered="false" anti_flicker="true"/><IMAGE anti_flicker="true"/>
                       <IMAGE cursor="system::hand"/><IMAGE cursor="system::Hand"/><IMAGE cursor="gone.cur"/>)"));
  // "buffered" wins over "anti_flicker" when both are given; alone, "anti_flicker" turns buffering
  // on.
  EXPECT_FALSE(Child<GUI::ILightWidget>(0)->IsBuffered());
  EXPECT_TRUE(Child<GUI::ILightWidget>(1)->IsBuffered());
  EXPECT_NE(Child<GUI::ILightWidget>(2)->GetCursor(), nullptr);
  // A name of another case keeps the default cursor.
  ASSERT_NE(Child<GUI::ILightWidget>(3)->GetCursor(), nullptr);
  // Handles are compared because the cursor itself is non-null in either case. The misspelt name
  // must differ from the hand, and on the next line equal the cursor of image 0, which names none.
  EXPECT_NE(Child<GUI::ILightWidget>(2)->GetCursor()->GetHandle(), Child<GUI::ILightWidget>(3)->GetCursor()->GetHandle());
  EXPECT_EQ(Child<GUI::ILightWidget>(0)->GetCursor()->GetHandle(), Child<GUI::ILightWidget>(3)->GetCursor()->GetHandle());
  EXPECT_EQ(OrrinTest::CountMessages(log, Core::IMessageLog::kWarning,
                                     "'Hand': unknown system cursor. Using default cursor instead."),
            1);
  // The expected text starts at the file name without an opening quote, so a folder in front of it
  // makes no difference.
  EXPECT_EQ(OrrinTest::CountMessages(log, Core::IMessageLog::kWarning,
                                     "gone.cur': could not load cursor. Using default cursor instead."),
            1);
}

TEST_F(GraphElements, ViewAndControlConfigurations) {
  // The first three knobs carry the configurations under test and are g_controls[0] to [2]. The
  // last four refer to properties of "k" and "z", which gets those published.
  ASSERT_TRUE(Parse(R"(
    <IMAGE_PARAM_KNOB id="k" param_id="p" c_positions_count="11" c_response_curve="log" c_zoom="2" c_offset="0.5"
                      c_fine_ratio="4" c_max_zoom="3"/>
    <IMAGE_PARAM_KNOB id="z" param_id="p" c_positions_count="-1" c_fine_ratio="0" c_max_zoom="1"/>
    <IMAGE_PARAM_KNOB param_id="p" c_positions_count="100000000" c_fine_ratio="-3" c_zoom_positions="false"/>
    <IMAGE_PARAM_KNOB param_id="k.c_zoom"/><IMAGE_PARAM_KNOB param_id="z.c_zoom"/>
    <IMAGE_PARAM_KNOB param_id="k.c_positions_count"/><IMAGE_PARAM_KNOB param_id="k.c_value"/>)"))
      << Log();
  // Ends the test before an index below could reach past the list.
  ASSERT_GE(g_controls.size(), 3u);
  DataModel::Controls::CParamControl& k = *g_controls[0];
  EXPECT_EQ(k.GetPositionsCount(), 11);
  EXPECT_EQ(k.GetZoom(), 2.0f);
  EXPECT_EQ(k.GetOffset(), 0.5f);
  EXPECT_EQ(k.GetFineRatio(), 4);
  // A ratio below 1 keeps the default, -1 leaves the count as it was, counts
  // are held to 2^16.
  EXPECT_EQ(g_controls[1]->GetFineRatio(), 10);
  // 10 is the default ratio; -3 is refused just as the 0 of the second control is.
  EXPECT_EQ(g_controls[2]->GetFineRatio(), 10);
  // 100000000 is cut to 2^16 = 65536.
  EXPECT_EQ(g_controls[2]->GetPositionsCount(), 1 << 16);
  EXPECT_FALSE(g_controls[2]->GetZoomPositions());
  // The published zoom ranges from 1 to "max_zoom"; a bound not above 1
  // gives 10.
  ASSERT_NE(Published("k.c_zoom"), nullptr);
  EXPECT_EQ(Published("k.c_zoom")->GetInfo().GetMin(), 1.0f);
  EXPECT_EQ(Published("k.c_zoom")->GetInfo().GetMax(), 3.0f);
  EXPECT_EQ(Published("k.c_zoom")->GetValue(), 2.0f);
  ASSERT_NE(Published("z.c_zoom"), nullptr);
  EXPECT_EQ(Published("z.c_zoom")->GetInfo().GetMax(), 10.0f);
  ASSERT_NE(Published("k.c_positions_count"), nullptr);
  // The description's maximum is 1 although the value is 11, so this range must not be read as the
  // limit of the count.
  EXPECT_EQ(Published("k.c_positions_count")->GetInfo().GetMax(), 1.0f);
  EXPECT_EQ(Published("k.c_positions_count")->GetValue(), 11.0f);
  ASSERT_NE(Published("k.c_value"), nullptr);
  // Compared with the control's own position rather than a fixed number, since "c_value" publishes
  // that position and not the parameter's value of 50.
  EXPECT_FLOAT_EQ(Published("k.c_value")->GetValue(), k.GetPosition());
}

} // namespace
