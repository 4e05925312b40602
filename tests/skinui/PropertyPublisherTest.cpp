// Publication of element properties in the skin model: only the names a
// skin uses, for elements with an id; the descriptions and ranges taken from
// the element; what happens when the model refuses a name; the properties
// of graphs, controls, configurations and 3D views read and written through
// the model; persistent viewpoints.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../gui/LightWidgetTestSupport.h"
#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinParser.h"
#include "SkinEngine/ui/PropertyPublisher.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "core/MessageLog.h"
#include "core/NamedAttributes.h"
#include "datamodel/DataModelTestSupport.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/opengl/OpenGLWidget.h"
#include "gui/opengl/Rotation.h"
#include "support/EventCounter.h"
#include "widgets/ColorMaps.h"
#include "widgets/CurveGraphics.h"
#include "widgets/GridGraphics.h"
#include "widgets/WidgetStates.h"
#include "widgets/XYCurvesGraphics.h"
#include "widgets/controls/ParamViewer.h"
#include "widgets/opengl/3DGraphs.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
using Orrin::Containers::CNamedAttributes;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::IConstCaptureString;
using Orrin::Layout::CGroupLayoutCell;
using Orrin::Layout::CLayoutOptions;
using Orrin::Layout::kLayoutHorizontal;
using Orrin::Layout::kLayoutVertical;
using OrrinTest::CEventCounter;
namespace GW = Orrin::DataModel::GUIWidgets;
namespace Controls = Orrin::DataModel::Controls;

namespace {

// Builds small models and elements, lets the publisher add the elements' properties to the model,
// and reads and writes them there by their dotted names. CElement holds the model, the attributes
// and the exposed names, which must be set before publishing, since a name that is not exposed is
// not added. A test then looks a property up as writable or read only, changes it, and checks the
// widget, cell or control behind it. The last test goes the whole way through a parsed skin, where
// a builder function makes the widgets and links from model parameters drive the published
// properties.
constexpr float kCountMax = 2147483648.0f;

// A model, the element's attributes and the publisher over both.
struct CElement {
  // Declared before the model, which is given its address and is therefore destroyed first.
  CMemMessageLog log;
  CSkinModel model{nullptr, nullptr, &log};
  CNamedAttributes attributes;

  CElement(const char* id, const char* exposed) {
    // A null id leaves the attribute out, while an empty one sets it to an empty text; the two
    // cases are tested separately. The exposed name may be a pattern with "*".
    if (id)
      attributes.SetValue("id", id);
    if (exposed)
      model.GetExposure().AddExposedName(exposed);
  }
  bool Has(const char* name) { return model.GetObjects().Get(name) != nullptr; }
  // Null for a missing name and also for an object that can be read but not written. A test for
  // "read only" therefore pairs a null here with a result from ConstParam.
  ICaptureParam* Param(const char* name) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(name);
    return object ? Runtime::QueryInterface<ICaptureParam>(*object) : nullptr;
  }
  IConstCaptureParam* ConstParam(const char* name) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(name);
    return object ? Runtime::QueryInterface<IConstCaptureParam>(*object) : nullptr;
  }
  // Takes a name, so that the model refuses the property published under it.
  void Take(const char* name) {
    // The name is exposed first and the object added under it, so the publisher later finds it
    // occupied. The model owns the new parameter.
    model.GetExposure().AddExposedName(name);
    // A failed ASSERT leaves this helper alone, not the test that called it.
    ASSERT_TRUE(model.AddObject(name, new CCaptureParam, kExposeObject, kOwnedByModel));
  }
};

// A group with its options in a parent: every layout property has an owner.
struct CGroupFixture {
  CGroupLayoutCell parent{0, 0, 0, 0, 0, kLayoutHorizontal};
  // The members are initialised in the order they are declared: the parent and the group must
  // exist before AddChild joins them and returns the group's options.
  CGroupLayoutCell* group = new CGroupLayoutCell(0, 0, 4, 6, 2, kLayoutHorizontal);
  Layout::ILayoutOptions* options = parent.AddChild(group, CLayoutOptions(), true);
};

// The words stand in the order in which they are published, which matters when one is refused:
// those after it in the same array are then missing. The options below form a run of their own.
const char* const kCellRun[] = {"h_margin", "v_margin", "internal_h_align", "internal_v_align", "display",
                                "layout_type", "spacing"};
const char* const kOptionsRun[] = {"h_align", "v_align", "flex"};

std::string Dotted(const char* id, const char* word) { return std::string(id) + "." + word; }

// The dictionary is counted by walking its ids. An exact count catches properties that were
// published without being expected, which looking up known names would miss.
int Count(const Runtime::IDynamicObjectsDictionary& dictionary) {
  int count = 0;
  const auto ids = dictionary.GetIds();
  for (ids->First(); !ids->IsEnd(); ids->Next())
    ++count;
  return count;
}

TEST(PropertyPublisher, AGroupPublishesTheNamesTheSkinUses) {
  CGroupFixture cells;
  CElement element("g", "g.*");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_TRUE(publisher.PublishGroupCell(*cells.group, cells.group, cells.options));
  EXPECT_TRUE(publisher.Succeeded());
  for (const char* word : kCellRun)
    EXPECT_NE(element.Param(Dotted("g", word).c_str()), nullptr) << word;
  for (const char* word : kOptionsRun)
    EXPECT_NE(element.Param(Dotted("g", word).c_str()), nullptr) << word;

  // Written through the model, the group itself changes.
  element.Param("g.layout_type")->SetValue(1.7f);
  EXPECT_EQ(cells.group->GetLayoutType(), kLayoutVertical);
  EXPECT_EQ(element.Param("g.layout_type")->GetValue(), 1.0f);
  element.Param("g.h_margin")->SetValue(9);
  EXPECT_EQ(cells.group->GetHMargin(), 9);
  // The default is the value the group had when it was published, here the spacing of 2 given to
  // its constructor.
  EXPECT_EQ(element.Param("g.spacing")->GetInfo().GetDefault(), 2.0f);
}

TEST(PropertyPublisher, OnlyNamedElementsPublishAndOnlyWhatIsExposed) {
  // An element without an id, or with an empty one, publishes nothing even when "*" exposes every
  // name. That is not a failure: the call still returns true, and a caller cannot tell from it
  // whether something was published.
  const struct {
    const char* id;
    const char* exposed;
    std::vector<const char*> published;
  } cases[] = {
      {nullptr, "*", {}},
      {"", "*", {}},
      {"g", "other.*", {}},
      {"g", "g.h_align", {"g.h_align"}},
      {"g", "g.*margin", {"g.h_margin", "g.v_margin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id ? c.id : "(none)") + " " + c.exposed);
    CGroupFixture cells;
    CElement element(c.id, c.exposed);
    CPropertyPublisher publisher(element.model, element.attributes);
    EXPECT_TRUE(publisher.PublishGroupCell(*cells.group, cells.group, cells.options));
    EXPECT_EQ(Count(element.model.GetObjects()), static_cast<int>(c.published.size()));
    for (const char* name : c.published)
      EXPECT_TRUE(element.Has(name)) << name;
  }
}

TEST(PropertyPublisher, TablesHaveNoLayoutTypeAndCellsWithoutParentNoOptions) {
  CGroupLayoutCell table(0, 0, 0, 0, 0, kLayoutHorizontal);
  CElement element("t", "t.*");
  CPropertyPublisher publisher(element.model, element.attributes);
  // A null group means a table, which has no layout type or spacing; null options mean a cell
  // without a parent. The properties concerned are left out, and the call still succeeds.
  EXPECT_TRUE(publisher.PublishGroupCell(table, nullptr, nullptr));
  EXPECT_TRUE(element.Has("t.display"));
  EXPECT_FALSE(element.Has("t.layout_type"));
  EXPECT_FALSE(element.Has("t.spacing"));
  EXPECT_FALSE(element.Has("t.h_align"));
}

TEST(PropertyPublisher, SpacingAndMarginRangesComeFromTheElement) {
  CGroupFixture cells;
  CElement element("g", "g.*");
  // The limits are read when the properties are published, so they must be set before that. "40px"
  // counts as 40, since the leading number is used, while "not a number" leaves the default limit
  // of 100. A limit that is not given keeps its default as well: h_margin runs from -5 to 100.
  element.attributes.SetValue("min_spacing", "2");
  element.attributes.SetValue("max_spacing", "40px");
  element.attributes.SetValue("min_h_margin", "-5");
  element.attributes.SetValue("max_v_margin", "not a number");
  CPropertyPublisher publisher(element.model, element.attributes);
  publisher.PublishGroupCell(*cells.group, cells.group, cells.options);
  const struct {
    const char* name;
    float min;
    float max;
  } cases[] = {{"g.spacing", 2, 40}, {"g.h_margin", -5, 100}, {"g.v_margin", -100, 100}, {"g.flex", 0, 100}};
  for (const auto& c : cases) {
    const auto& info = element.Param(c.name)->GetInfo();
    EXPECT_EQ(info.GetMin(), c.min) << c.name;
    EXPECT_EQ(info.GetMax(), c.max) << c.name;
  }
}

// A refused name ends the run it belongs to; the next run goes on.
TEST(PropertyPublisher, ARefusalSkipsTheRestOfItsRun) {
  // Taking "g.v_margin" loses the five cell properties after it, but h_margin before it and the
  // three options remain. The taken name itself is not listed as absent, because the object that
  // occupies it can still be found.
  const struct {
    const char* taken;
    std::vector<const char*> absent;
    std::vector<const char*> present;
  } cases[] = {
      {"g.v_margin",
       {"g.internal_h_align", "g.internal_v_align", "g.display", "g.layout_type", "g.spacing"},
       {"g.h_margin", "g.h_align", "g.v_align", "g.flex"}},
      {"g.spacing", {}, {"g.layout_type", "g.h_align", "g.flex"}},
      {"g.v_align", {"g.flex"}, {"g.h_align", "g.h_margin", "g.spacing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taken);
    CGroupFixture cells;
    CElement element("g", "g.*");
    element.Take(c.taken);
    CPropertyPublisher publisher(element.model, element.attributes);
    EXPECT_FALSE(publisher.PublishGroupCell(*cells.group, cells.group, cells.options));
    // The failure is remembered although the run after the refused one went through.
    EXPECT_FALSE(publisher.Succeeded());
    for (const char* name : c.absent)
      EXPECT_FALSE(element.Has(name)) << name;
    for (const char* name : c.present)
      EXPECT_NE(element.Param(name), nullptr) << name;
  }
}

class PropertyPublisherOnWidgets : public OrrinTest::CLightWidgetTest {};

TEST_F(PropertyPublisherOnWidgets, AWidgetCellPublishesVisibleOnlyAfterEverythingElse) {
  // "w.flex" is the last of the options and "w.h_margin" the first of the cell's own properties,
  // so between them they show that a refusal in either run holds back "w.visible". The empty text
  // means that no name is taken.
  for (const char* taken : {"", "w.flex", "w.h_margin"}) {
    SCOPED_TRACE(taken);
    CGroupLayoutCell parent(0, 0, 0, 0, 0, kLayoutHorizontal);
    auto* cell = new GUI::CLightWidgetLayoutCell(*m_root, 0, 0, 0, kLayoutHorizontal);
    Layout::ILayoutOptions* options = parent.AddChild(cell, CLayoutOptions(), true);
    CElement element("w", "w.*");
    if (*taken)
      element.Take(taken);
    CPropertyPublisher publisher(element.model, element.attributes);
    EXPECT_EQ(publisher.PublishWidgetCell(*cell, options), !*taken);
    ICaptureParam* visible = element.Param("w.visible");
    EXPECT_EQ(visible != nullptr, !*taken);
    if (!visible)
      continue;
    // The description carries the full dotted name here; other properties, such as pushed, bring a
    // fixed one.
    EXPECT_STREQ(visible->GetInfo().GetName(), "w.visible");
    EXPECT_EQ(OrrinTest::TextOf(*visible->GetInfo().GetValueToText(), 0.0f), "Hide");
    visible->SetValue(0.0f);
    EXPECT_FALSE(cell->GetWidgetVisible());
    // The root widget belongs to the fixture and is used again in the next round, so it is made
    // visible again.
    visible->SetValue(1.0f);
  }
}

TEST_F(PropertyPublisherOnWidgets, AWidgetPublishesMouseOverReadOnlyFocusAndOpacity) {
  CElement element("knob", "knob.*");
  CPropertyPublisher publisher(element.model, element.attributes);
  // Set before publishing, because the opacity of that moment becomes the property's default.
  m_root->SetOpacity(0.75f);
  EXPECT_TRUE(publisher.PublishWidget(*m_root));
  // The first lookup finds no writable interface and the next one finds a readable one; together
  // they show that mouse_over exists but cannot be written.
  EXPECT_EQ(element.Param("knob.mouse_over"), nullptr);
  ASSERT_NE(element.ConstParam("knob.mouse_over"), nullptr);
  ASSERT_NE(element.Param("knob.focus"), nullptr);
  ICaptureParam* opacity = element.Param("knob.opacity");
  ASSERT_NE(opacity, nullptr);
  EXPECT_EQ(opacity->GetInfo().GetDefault(), 0.75f);
  opacity->SetValue(0.25f);
  EXPECT_EQ(m_root->GetOpacity(), 0.25f);
  // The property follows the pointer by itself: once it is inside the root, mouse_over reads 1
  // without being published again.
  m_input.MoveTo(Window(), Platform::POINT{20, 20});
  EXPECT_EQ(element.ConstParam("knob.mouse_over")->GetValue(), 1.0f);
}

TEST_F(PropertyPublisherOnWidgets, ARefusedMouseOverEndsTheWidgetsRun) {
  // mouse_over is the first property of a widget's run, so refusing it leaves out focus and
  // opacity too.
  CElement element("knob", "knob.*");
  element.Take("knob.mouse_over");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_FALSE(publisher.PublishWidget(*m_root));
  EXPECT_FALSE(element.Has("knob.focus"));
  EXPECT_FALSE(element.Has("knob.opacity"));
}

// The property joins two things: its value is the pushed flag, 0 or 1, while its events, its
// default and its range of 0 to 2 come from the look.
TEST_F(PropertyPublisherOnWidgets, PushedIsReadOnlyAndFollowsTheLook) {
  GW::CPushableWidgetState state(*m_root);
  CElement element("button", "button.pushed");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_TRUE(publisher.PublishPushed(state));
  EXPECT_EQ(element.Param("button.pushed"), nullptr);
  IConstCaptureParam* pushed = element.ConstParam("button.pushed");
  ASSERT_NE(pushed, nullptr);
  EXPECT_STREQ(pushed->GetInfo().GetName(), "Pushed");
  EXPECT_EQ(pushed->GetInfo().GetMax(), 2.0f);
  EXPECT_EQ(pushed->GetInfo().GetDefault(), 1.0f); // the look (normal), not the flag
  EXPECT_EQ(OrrinTest::TextOf(*pushed->GetInfo().GetValueToText(), 1.0f), "down");

  // The four steps below show that an event and a change of value need not go together. Hovering
  // raises an event with the value still 0, and clearing the flag of a disabled widget changes the
  // value from 1 to 0 without one.
  CEventCounter events(pushed->GetValueChangedEventProvider());
  m_input.MoveTo(Window(), Platform::POINT{20, 20}); // hover: the look changes, the flag does not
  EXPECT_EQ(events.GetCount(), 1);
  EXPECT_EQ(pushed->GetValue(), 0.0f);
  // Here flag and look change together, so the event count and the value both go up.
  state.SetPushed(true);
  EXPECT_EQ(events.GetCount(), 2);
  EXPECT_EQ(pushed->GetValue(), 1.0f);
  m_root->SetEnabled(false);
  EXPECT_EQ(events.GetCount(), 3);
  state.SetPushed(false); // the look stays disabled: nothing is raised
  EXPECT_EQ(events.GetCount(), 3);
  EXPECT_EQ(pushed->GetValue(), 0.0f);
}

// A node that draws nothing.
class CNode : public GUI::OpenGL::C3DObjectBase {
protected:
  void DrawContent() override {}
};

// For a 3D node opacity and visibility are independent: a refused opacity makes the call return
// false, but "visible" is still added and works. This differs from a widget cell, where visible
// comes last and depends on the rest.
TEST(PropertyPublisher, A3DNodePublishesVisibleEvenWhenItsOpacityIsRefused) {
  CNode node;
  CElement element("n", "n.*");
  element.Take("n.opacity");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_FALSE(publisher.Publish3DNode(node));
  ICaptureParam* visible = element.Param("n.visible");
  ASSERT_NE(visible, nullptr);
  visible->SetValue(0.0f);
  EXPECT_FALSE(node.IsVisible());
}

// -- Configurations, controls and meters -----------------------------------------

// A parameter of 0..10 and a control over it.
struct CControlFixture {
  CCaptureParam param;
  CControlFixture() {
    // The range is widened first, so that 5 lies within it. On a range of 0 to 10 this is 0.5 for
    // a control, which is the default expected of its value below.
    param.GetInfo().SetMax(10.0f);
    param.SetValue(5.0f);
  }
};

TEST(PropertyPublisher, AControlPublishesItsMappingThenItsValue) {
  CControlFixture fixture;
  Controls::CParamControl control(fixture.param);
  CElement element("k", "k.*");
  element.attributes.SetValue("max_zoom", "4");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_TRUE(publisher.PublishControl(control));

  // A positions count of -1 stands for continuous and lies below the property's own minimum of 0,
  // so a default need not be inside the range. The maximum zoom of 4 comes from the max_zoom
  // attribute.
  const struct {
    const char* name;
    int type;
    float min;
    float max;
    float defaultValue;
  } cases[] = {
      {"k.positions_count", 1, 0, 1, -1}, // continuous
      {"k.zoom", 2, 1, 4, 1},
      {"k.offset", 2, 0, 1, 0},
      {"k.value", 1, 0, 1, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ICaptureParam* param = element.Param(c.name);
    ASSERT_NE(param, nullptr);
    const auto& info = param->GetInfo();
    EXPECT_STREQ(info.GetName(), c.name);
    EXPECT_EQ(info.GetType(), c.type);
    EXPECT_EQ(info.GetMin(), c.min);
    EXPECT_EQ(info.GetMax(), c.max);
    EXPECT_EQ(info.GetDefault(), c.defaultValue);
    EXPECT_EQ(OrrinTest::TextOf(*info.GetValueToText(), 0.5f), "0.50");
  }

  ICaptureParam& zoom = *element.Param("k.zoom");
  zoom.SetValue(0.5f); // kept at 1 by the mapping
  EXPECT_EQ(control.GetZoom(), 1.0f);
  zoom.SetValue(3.0f);
  EXPECT_EQ(control.GetZoom(), 3.0f);
  // Back to a zoom of 1, so that the property's 0..1 covers the parameter's whole 0..10 again; the
  // value checks below depend on that.
  zoom.SetValue(1.0f);

  // The control clamps (the wrapper does not), and a disabled one ignores.
  ICaptureParam& value = *element.Param("k.value");
  CEventCounter events(value.GetValueChangedEventProvider());
  // 1.5 is cut to 1, which is 10 on the parameter's range, and this raises one event.
  value.SetValue(1.5f);
  EXPECT_EQ(value.GetValue(), 1.0f);
  EXPECT_EQ(fixture.param.GetValue(), 10.0f);
  EXPECT_EQ(events.GetCount(), 1);
  // While the control is disabled a write is dropped silently: the parameter stays at 10 and no
  // event is raised.
  control.SetEnabled(false);
  value.SetValue(0.2f);
  EXPECT_EQ(fixture.param.GetValue(), 10.0f);
  EXPECT_EQ(events.GetCount(), 1);

  // Capturing the property captures the parameter through the control.
  control.SetEnabled(true);
  value.Capture();
  EXPECT_TRUE(fixture.param.IsCaptured());
  EXPECT_TRUE(value.IsCaptured());
  // Releasing the property also has to release the parameter, or it would stay captured with
  // nobody holding it.
  value.Release();
  EXPECT_FALSE(fixture.param.IsCaptured());
  EXPECT_FALSE(value.IsCaptured());
}

TEST(PropertyPublisher, PrefixedMappingsReadTheirOwnMaximumZoom) {
  CControlFixture fixture;
  Controls::CParamControl x(fixture.param);
  Controls::CParamControl y(fixture.param);
  CElement element("pad", "pad.*");
  // The prefix applies to the attributes read as well as to the names published: "x_" looks for
  // x_max_zoom. Text that is no number leaves the default maximum of 10. Both controls share one
  // model and one id, and the prefixes are what keeps their names apart.
  element.attributes.SetValue("x_max_zoom", "16");
  element.attributes.SetValue("y_max_zoom", "abc");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_TRUE(publisher.PublishControl(x, "x_"));
  EXPECT_TRUE(publisher.PublishControl(y, "y_"));
  EXPECT_EQ(element.Param("pad.x_zoom")->GetInfo().GetMax(), 16.0f);
  EXPECT_EQ(element.Param("pad.y_zoom")->GetInfo().GetMax(), 10.0f);
  EXPECT_NE(element.Param("pad.x_value"), nullptr);
  EXPECT_NE(element.Param("pad.y_positions_count"), nullptr);
  EXPECT_FALSE(element.Has("pad.zoom"));
}

// A meter's value reports type 2, unlike the value of a control, which reports 1, and it cannot be
// written. The zoom of the same meter stays writable.
TEST(PropertyPublisher, AMetersValueIsRealAndReadOnly) {
  CControlFixture fixture;
  Controls::CParamViewer meter(fixture.param);
  CElement element("m", "m.*");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_TRUE(publisher.PublishMeter(meter));
  EXPECT_EQ(element.Param("m.value"), nullptr);
  IConstCaptureParam* value = element.ConstParam("m.value");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetInfo().GetType(), 2);
  EXPECT_EQ(value->GetValue(), 0.5f);
  CEventCounter events(value->GetValueChangedEventProvider());
  // The parameter is changed directly: 2 on the range of 0 to 10 reads as 0.2, and the listener
  // hears of it once.
  fixture.param.SetValue(2.0f);
  EXPECT_FLOAT_EQ(value->GetValue(), 0.2f);
  EXPECT_EQ(events.GetCount(), 1);
  EXPECT_NE(element.Param("m.zoom"), nullptr);
}

// -- Graphs ----------------------------------------------------------------------------

TEST(PropertyPublisher, ACurveGraphsZoomDrivesItsExtraPixels) {
  CCaptureCurve curve;
  GW::CGUICurveViewer graph(curve);
  // The size is needed before the zoom is changed, because the extra pixels are computed from it.
  graph.SetSize(Graphics::C2DSize(200, 100));
  CElement element("c", "c.*");
  element.attributes.SetValue("orientation", "vertical"); // the builder's to apply
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_TRUE(publisher.PublishCurveGraph(graph));
  for (const char* name : {"c.x_positions_count", "c.x_zoom", "c.x_offset", "c.y_positions_count", "c.y_zoom",
                           "c.y_offset", "c.orientation", "c.anti_alias"})
    EXPECT_NE(element.Param(name), nullptr) << name;

  // Extra pixels are the part of the zoomed graph that does not fit the widget: 200 * (3 - 1) =
  // 400 at a zoom of 3. The y axis stays at a zoom of 1 and so has none.
  IConstCaptureParam* extra = element.ConstParam("c.x_extra_pixels");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(element.Param("c.x_extra_pixels"), nullptr);
  EXPECT_EQ(extra->GetInfo().GetType(), 1);
  EXPECT_EQ(extra->GetInfo().GetMax(), kCountMax);
  EXPECT_EQ(extra->GetValue(), 0.0f);
  CEventCounter events(extra->GetValueChangedEventProvider());
  element.Param("c.x_zoom")->SetValue(3.0f);
  EXPECT_EQ(extra->GetValue(), 400.0f);
  // At least one event is asked for, not exactly one, so the graph may report a zoom in several
  // steps.
  EXPECT_GE(events.GetCount(), 1);
  EXPECT_EQ(element.ConstParam("c.y_extra_pixels")->GetValue(), 0.0f);

  ICaptureParam& antiAlias = *element.Param("c.anti_alias");
  EXPECT_EQ(antiAlias.GetInfo().GetType(), 0);
  // The curve graph's anti_alias has the wide range of a count although it is a switch; the XY
  // graph's ends at 1. The text of 1 is "On" all the same.
  EXPECT_EQ(antiAlias.GetInfo().GetMax(), kCountMax);
  EXPECT_EQ(OrrinTest::TextOf(*antiAlias.GetInfo().GetValueToText(), 1.0f), "On");
  antiAlias.SetValue(0.0f);
  EXPECT_FALSE(graph.GetCurveGraphics().IsAntiAlias());

  ICaptureParam& orientation = *element.Param("c.orientation");
  EXPECT_EQ(OrrinTest::TextOf(*orientation.GetInfo().GetValueToText(), 1.0f), "vertical");
  // Writing 1 reaches the graph's binding, which is where the orientation is held.
  orientation.SetValue(1.0f);
  EXPECT_TRUE(graph.GetBinding().IsVertical());
}

TEST(PropertyPublisher, AnXYGraphsCountsAreHeldToWhatItCanDraw) {
  CCaptureCurve x;
  CCaptureCurve y;
  GW::CXYCurvesViewer graph(x, y);
  CElement element("xy", "xy.*");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_TRUE(publisher.PublishXYCurvesGraph(graph));
  // The two curves have names of their own below the id, such as "xy.x_curve.x_zoom", because one
  // prefix would not tell them apart. Style, anti_alias and the count belong to the graph as a
  // whole and follow the id directly.
  for (const char* name : {"xy.x_curve.x_zoom", "xy.x_curve.y_offset", "xy.x_curve.orientation", "xy.y_curve.x_zoom",
                           "xy.y_curve.orientation", "xy.graph_style"})
    EXPECT_NE(element.Param(name), nullptr) << name;
  EXPECT_EQ(element.Param("xy.anti_alias")->GetInfo().GetMax(), 1.0f);
  EXPECT_EQ(OrrinTest::TextOf(*element.Param("xy.graph_style")->GetInfo().GetValueToText(), 0.0f), "Dots");

  ICaptureParam& count = *element.Param("xy.positions_count");
  EXPECT_EQ(count.GetInfo().GetMax(), kCountMax);
  EXPECT_EQ(count.GetInfo().GetDefault(), 1024.0f);
  // Held to the graph's fixed cap (the drawing also bounds what it draws by
  // its size).
  constexpr int kCap = GW::CXYCurvesGraphics::kMaxPositionsCount;
  // The published maximum, 2147483648, is already one more than the largest 32-bit int, so numbers
  // must be limited before they are converted. 2048.9 is cut to 2048, negatives and NaN become 0,
  // and whatever exceeds the cap, infinity included, is held at the cap.
  const struct {
    float written;
    int stored;
  } cases[] = {{2048.9f, 2048}, {kCountMax, kCap}, {1e12f, kCap}, {-5.0f, 0}, {NAN, 0}, {INFINITY, kCap}};
  for (const auto& c : cases) {
    count.SetValue(c.written);
    EXPECT_EQ(graph.GetXYGraphics().GetPositionsCount(), c.stored) << c.written;
  }
}

TEST(PropertyPublisher, ThreeDimensionalGraphsPublishTheirOptions) {
  CCaptureCurve x;
  CCaptureCurve y;
  GW::C3DXYZCurves curves(x, y);
  CCaptureSurface surface;
  GW::C3DColorSurface colors(surface);
  // Set before publishing, so that the default is taken from a style outside the offered range of
  // 1 to 2. It is published as 0 and not raised to 1.
  colors.SetDrawStyle(GW::k3DDrawPoints);
  CElement element("s", "s.*");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_TRUE(publisher.PublishXYCurves3D(curves));
  ICaptureParam& count = *element.Param("s.positions_count");
  // The count of the 3D curves is limited at both ends too, with a cap of its own.
  count.SetValue(1e12f);
  EXPECT_EQ(curves.GetPositionsCount(), GW::kMax3DCurvePositions);
  count.SetValue(-3.0f);
  EXPECT_EQ(curves.GetPositionsCount(), 0);

  // A second model with its own exposed names, so that the surface's properties are published
  // apart from the curves'.
  CElement surfaceElement("cs", "cs.*");
  CPropertyPublisher surfacePublisher(surfaceElement.model, surfaceElement.attributes);
  EXPECT_TRUE(surfacePublisher.PublishColorSurface3D(colors));
  for (const char* name : {"cs.x_zoom", "cs.y_zoom", "cs.z_zoom"})
    EXPECT_NE(surfaceElement.Param(name), nullptr) << name;
  const auto& style = surfaceElement.Param("cs.draw_style")->GetInfo();
  EXPECT_EQ(style.GetMin(), 1.0f);
  EXPECT_EQ(style.GetMax(), 2.0f);
  EXPECT_EQ(style.GetDefault(), 0.0f); // points, below the range
  EXPECT_EQ(OrrinTest::TextOf(*style.GetValueToText(), 1.0f), "wireframe");
  surfaceElement.Param("cs.draw_style")->SetValue(2.0f);
  EXPECT_EQ(colors.GetDrawStyle(), GW::k3DDrawSolid);
}

TEST(PropertyPublisher, AGridPublishesTheAxesItWasGiven) {
  CParamInfo xInfo;
  CParamInfo yInfo;
  GW::CGUIGrid grid(xInfo, yInfo);
  CElement element("grid", "grid.*");
  // The presence of y_param_info_id decides that the y axis publishes its zoom; x_param_info_id is
  // not set, so x_zoom is missing. The extra pixels are published for x in spite of that.
  element.attributes.SetValue("y_param_info_id", "y");
  CPropertyPublisher publisher(element.model, element.attributes);
  EXPECT_TRUE(publisher.PublishGrid(grid));
  EXPECT_FALSE(element.Has("grid.x_zoom"));
  EXPECT_NE(element.Param("grid.y_zoom"), nullptr);
  EXPECT_NE(element.ConstParam("grid.x_extra_pixels"), nullptr);
}

// -- 3D views ------------------------------------------------------------------------------

// The view outlives the model that publishes its properties.
struct CViewFixture {
  GUI::OpenGL::CGUI3DObjectViewer view{nullptr};
  CElement element{"v", "v.*"};
  CSkinParser parser{&element.log};
  // The parser and the factory are given the addresses of the members above them, so the order of
  // these declarations must be kept.
  CSkinModelFactory factory{&element.log, &parser, &element.model, nullptr};

  explicit CViewFixture(const char* persistent) {
    if (persistent)
      element.attributes.SetValue("persistent_viewpoint", persistent);
  }
  bool Publish() {
    // The publisher lives just for this call; the properties stay in the model. The factory is
    // passed along because the persistent viewpoint is linked through it later.
    CPropertyPublisher publisher(element.model, element.attributes, &factory);
    return publisher.PublishView3D(view);
  }
};

TEST(PropertyPublisher, AViewsRotationIsInDegrees) {
  CViewFixture fixture(nullptr);
  EXPECT_TRUE(fixture.Publish());
  CElement& element = fixture.element;
  ICaptureParam& rx = *element.Param("v.transform.rx");
  EXPECT_EQ(rx.GetInfo().GetMin(), -180.0f);
  EXPECT_EQ(rx.GetInfo().GetMax(), 180.0f);
  CEventCounter events(rx.GetValueChangedEventProvider());
  // The property takes degrees and the view returns degrees, so 90 goes through unchanged and
  // raises one event.
  rx.SetValue(90.0f);
  EXPECT_FLOAT_EQ(rx.GetValue(), 90.0f);
  EXPECT_EQ(events.GetCount(), 1);
  // A quarter turn about x: y goes along z.
  double m[16];
  // The matrix wants radians, hence the factor. After 90 degrees about x, element 5 is cos 90 = 0
  // and element 6 is 1 or -1; the absolute value leaves the direction of the turn open.
  GUI::OpenGL::BuildRotationMatrix(fixture.view.GetRotationX() * M_PI / 180.0, 0, 0, m);
  EXPECT_NEAR(std::fabs(m[4 * 1 + 2]), 1.0, 1e-6);
  EXPECT_NEAR(m[4 * 1 + 1], 0.0, 1e-6);
  // NaN is ignored altogether: the view keeps the 90 degrees set before.
  rx.SetValue(NAN); // not written
  EXPECT_FLOAT_EQ(fixture.view.GetRotationX(), 90.0f);

  const auto& tz = element.Param("v.transform.tz")->GetInfo();
  EXPECT_EQ(tz.GetMin(), -20.0f);
  EXPECT_EQ(tz.GetMax(), 0.0f);
  EXPECT_EQ(element.Param("v.transform.tx")->GetInfo().GetMin(), -10.0f);
  ICaptureParam& ratio = *element.Param("v.y_ratio");
  // The ratio of an axis is the view's scale along it, so y_ratio has to arrive in GetScaleY.
  ratio.SetValue(0.5f);
  EXPECT_EQ(fixture.view.GetScaleY(), 0.5f);

  Runtime::IDynamicObject* vendor = element.model.GetObjects().Get("v.vendor");
  ASSERT_NE(vendor, nullptr);
  IConstCaptureString* text = Runtime::QueryInterface<IConstCaptureString>(*vendor);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->GetValue(), ""); // no rendering context yet
  EXPECT_STREQ(text->GetInfo().GetName(), "v.vendor");
}

TEST(PropertyPublisher, APersistentViewpointKeepsItsSixTransforms) {
  // The attribute counts when it is exactly "true"; "True" behaves as if it were absent.
  // Publishing itself succeeds in all three cases.
  const struct {
    const char* attribute;
    int persistent;
  } cases[] = {{"true", 6}, {"True", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute ? c.attribute : "(none)");
    CViewFixture fixture(c.attribute);
    EXPECT_TRUE(fixture.Publish());
    // The persistent objects are looked at after linking, which has to follow the publishing.
    fixture.factory.LinkObjects();
    ISkinDynamicObjectsDictionary& persistent = fixture.element.model.GetPersistentObjects();
    EXPECT_EQ(Count(persistent), c.persistent);
    EXPECT_EQ(persistent.Get("v.transform.rz") != nullptr, c.persistent > 0);
    // Ratios do not belong to the viewpoint: x_ratio is not kept even when the transforms are.
    EXPECT_EQ(persistent.Get("v.x_ratio"), nullptr);
  }
}

// -- Through a skin --------------------------------------------------------------------

// A curve graph as a builder makes it: the widget, owned by the skin, then its
// properties.
std::vector<GW::CGUICurveViewer*> g_graphs;

// Registered as a plain function, so the graphs it makes reach the test through the global list.
// The graph starts on the model's missing curve, is handed to the skin's UI and is then published.
bool BuildCurveGraph(CSkinUIElementsHandler& handler, const Containers::IConstNamedAttributes& attributes) {
  auto* graph = new GW::CGUICurveViewer(handler.GetSkinModel().GetMissingCurve());
  graph->SetSize(Graphics::C2DSize(300, 100));
  handler.GetSkinUI().AddLightWidget(graph);
  g_graphs.push_back(graph);
  CPropertyPublisher publisher(handler, attributes);
  publisher.PublishWidget(*graph);
  publisher.PublishCurveGraph(*graph);
  handler.PushTextAttributes(attributes);
  // The graph has no layout cell, and a null is pushed in its place, here and in the widget pair.
  handler.PushCell(nullptr);
  handler.PushWidgetPair(nullptr, graph);
  // The results of the two publishing calls are not looked at one by one, since the publisher
  // remembers a refusal from either.
  return publisher.Succeeded();
}

// Model parameters linked to a graph's published zoom and opacity drive them.
TEST(PropertyPublisher, ASkinsParametersDriveAGraphsZoomAndOpacity) {
  // Must come before Parse, which calls the builder for each CURVE_GRAPH element.
  ASSERT_TRUE(SetSkinElementBuilder("CURVE_GRAPH", &BuildCurveGraph));
  g_graphs.clear();
  CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  CSkinUIFactory factory{&log, &parser, window, nullptr};
  OrrinTest::CTempDir dir;
  const std::string path = dir.File("skin.xml");
  // The stream is a temporary, so it is closed at the end of this statement and the file is
  // complete when Parse opens it. The links stand after the graphs in the skin, yet the graph
  // publishes the names they use, so those names have to be known before the builder runs.
  std::ofstream(path) << R"(<SKIN>
    <MODEL>
      <PARAM id="zoom" min="1" max="10" default="1"/>
      <PARAM id="fade" min="0" max="1" default="1"/>
    </MODEL>
    <CURVE_GRAPH id="graph"/>
    <CURVE_GRAPH/>
    <PARAM_LINK from="zoom" to="graph.x_zoom"/>
    <PARAM_LINK from="fade" to="graph.opacity"/>
  </SKIN>)";
  ASSERT_TRUE(factory.Parse(path.c_str())) << testing::PrintToString(OrrinTest::Messages(log));
  ASSERT_EQ(g_graphs.size(), 2u);
  ISkinModel& model = window.GetSkinData().GetSkinModel();
  // Only the names the skin refers to.
  EXPECT_NE(model.GetObjects().Get("graph.x_zoom"), nullptr);
  // The builder offered the whole set of properties; those the skin does not refer to were left
  // out.
  EXPECT_EQ(model.GetObjects().Get("graph.y_zoom"), nullptr);
  EXPECT_EQ(model.GetObjects().Get("graph.mouse_over"), nullptr);

  auto* zoom = Runtime::QueryInterface<ICaptureParam>(*model.GetObjects().Get("zoom"));
  auto* fade = Runtime::QueryInterface<ICaptureParam>(*model.GetObjects().Get("fade"));
  ASSERT_NE(zoom, nullptr);
  ASSERT_NE(fade, nullptr);
  // 4 lies within the parameter's range of 1 to 10 and within the default maximum zoom of 10, so
  // it arrives unchanged.
  zoom->SetValue(4.0f);
  fade->SetValue(0.25f);
  EXPECT_EQ(g_graphs[0]->GetBinding().GetXConfig().GetZoom(), 4.0f);
  EXPECT_EQ(g_graphs[0]->GetOpacity(), 0.25f);
  // The second graph has no id: nothing of it is published.
  EXPECT_EQ(g_graphs[1]->GetBinding().GetXConfig().GetZoom(), 1.0f);
  EXPECT_EQ(g_graphs[1]->GetOpacity(), 1.0f);
  // Read back through the model as well, so that the property and the graph agree on the value the
  // link delivered.
  auto* published = Runtime::QueryInterface<IConstCaptureParam>(*model.GetObjects().Get("graph.x_zoom"));
  EXPECT_EQ(published->GetValue(), 4.0f);
  auto* opacity = Runtime::QueryInterface<IConstCaptureParam>(*model.GetObjects().Get("graph.opacity"));
  EXPECT_EQ(opacity->GetValue(), 0.25f);
  // The builder was registered outside the objects of this test, so it is removed here; it would
  // otherwise serve skins parsed by later tests.
  SetSkinElementBuilder("CURVE_GRAPH", nullptr);
  window.GetSkinData().Unload();
  // The list holds plain pointers to widgets the skin owned, so it is emptied once the skin has
  // been unloaded.
  g_graphs.clear();
}

} // namespace
