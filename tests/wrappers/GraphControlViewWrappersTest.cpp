// The wrappers over graph drawings, mappings, controls, meters, curve viewers
// and 3D views: which changes their listeners hear of (the owner's own event,
// or every write through the wrapper), how counts and non-finite values are
// written, and the descriptions they are given.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "../datamodel/DataModelTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "../gui/WidgetTestSupport.h"
#include "gui/opengl/OpenGLWidget.h"
#include "platform/gui/ScriptedInput.h"
#include "tests/gui/opengl/GLTestSupport.h"
#include "support/EventCounter.h"
#include "wrappers/ControlWrappers.h"
#include "wrappers/GraphWrappers.h"
#include "wrappers/PushableStateWrapper.h"
#include "wrappers/ViewWrappers.h"

using namespace Orrin::DataModel;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CParamInfo;
using OrrinTest::CEventCounter;
using OrrinTest::TextOf;
namespace GW = Orrin::DataModel::GUIWidgets;
using Orrin::GUI::OpenGL::COpenGLWidget;

namespace {

// The extra pixels are what zooming adds to the visible size, size * (zoom - 1) along each axis.
// Both a zoom and a resize therefore change what the X wrapper reads, and both must reach its
// listeners.
TEST(GraphWrappers, ExtraPixelsFollowTheDrawingsSizeAndZoom) {
  CCaptureCurve curve;
  GW::CGUICurveViewer graph(curve);
  GW::CCurveGraphics& graphics = graph.GetCurveGraphics();
  graph.SetSize(Orrin::Graphics::C2DSize(100, 50));
  const std::unique_ptr<IConstParamWrapper> x(
      CreateExtraPixelsWrapper(graphics, MakeCountInfo("c.x_extra_pixels", 0), EExtraPixels::X));
  const std::unique_ptr<IConstParamWrapper> y(
      CreateExtraPixelsWrapper(graphics, MakeCountInfo("c.y_extra_pixels", 0), EExtraPixels::Y));
  CEventCounter xEvents(x->GetValueChangedEventProvider());
  graph.GetBinding().GetXConfig().SetZoom(2.5f);
  // A width of 100 at zoom 2.5 makes a drawing of 250 pixels, 150 more than are visible.
  EXPECT_EQ(x->GetValue(), 150.0f);
  EXPECT_EQ(xEvents.GetCount(), 1);
  graph.GetBinding().GetYConfig().SetZoom(3.0f);
  // The height is 50 and its zoom 3, so 50 * 2 = 100; the X zoom of 2.5 has no part in it.
  EXPECT_EQ(y->GetValue(), 100.0f);
  graph.SetSize(Orrin::Graphics::C2DSize(200, 50));
  // The zoom set earlier outlives the resize: 200 * 1.5 = 300.
  EXPECT_EQ(x->GetValue(), 300.0f);
  // Just a lower bound is held here, so a resize is free to raise more than one event.
  EXPECT_GE(xEvents.GetCount(), 2);
}

TEST(GraphWrappers, OptionsRaiseTheirEventOnEveryWriteOnly) {
  CCaptureCurve x;
  CCaptureCurve y;
  GW::CXYCurvesViewer graph(x, y);
  GW::CXYCurvesGraphics& graphics = graph.GetXYGraphics();
  const std::unique_ptr<IParamWrapper> antiAlias(
      CreateAntiAliasWrapper(graphics, MakeAntiAliasInfo("xy.anti_alias", 1, graphics.IsAntiAlias())));
  const std::unique_ptr<IParamWrapper> style(
      CreateGraphStyleWrapper(graphics, MakeGraphStyleInfo("xy.graph_style", graphics.GetGraphStyle())));
  CEventCounter events(antiAlias->GetValueChangedEventProvider());
  antiAlias->SetValue(-0.5f); // anything but 0 sets it
  antiAlias->SetValue(1.0f);
  EXPECT_TRUE(graphics.IsAntiAlias());
  EXPECT_EQ(events.GetCount(), 2); // also when nothing changed
  graphics.SetAntiAlias(false);    // elsewhere: seen at the next read only
  EXPECT_EQ(events.GetCount(), 2);
  // The read goes to the drawing and not to a value kept from the last write, which was 1. That is
  // how a change without an event still shows up.
  EXPECT_EQ(antiAlias->GetValue(), 0.0f);
  style->SetValue(1.9f);
  // 1.9 is cut to 1, where rounding would have chosen 2.
  EXPECT_EQ(graphics.GetGraphStyle(), 1);
  EXPECT_EQ(TextOf(*style->GetInfo().GetValueToText(), 1.0f), "Curve");
}

TEST(GraphWrappers, CountsSaturateAndStayWithinTheDrawingsCaps) {
  CCaptureCurve x;
  CCaptureCurve y;
  GW::C3DXYZCurves curves(x, y);
  const CParamInfo info = MakeCountInfo("s.positions_count", static_cast<float>(curves.GetPositionsCount()));
  // INT_MAX is 2147483647, which a float cannot hold; the nearest float is 2147483648. The
  // published maximum is thus one past the int range, and writing it needs saturation rather than
  // a plain cast.
  EXPECT_EQ(info.GetMax(), 2147483648.0f);
  EXPECT_EQ(info.GetType(), 1);
  EXPECT_EQ(TextOf(*info.GetValueToText(), 3.0f), "3.00");
  const std::unique_ptr<IParamWrapper> count(CreatePositionsCountWrapper(curves, info));
  // Values a plain cast to int could not take (2147483648, -1e30, NaN, -INFINITY) must be settled
  // before the drawing sees them. The drawing's own limits then apply: the largest ends at
  // kMax3DCurvePositions, negative ones at 0, while 65535 passes unchanged.
  const struct {
    float written;
    int stored;
  } cases[] = {{100.7f, 100}, {2147483648.0f, GW::kMax3DCurvePositions}, {-1e30f, 0}, {NAN, 0},
               {65535.0f, 65535}, {-INFINITY, 0}};
  // The rows share one wrapper and one drawing, so each write starts from the count the row before
  // left. The last row, for example, must bring 65535 down to 0.
  for (const auto& c : cases) {
    count->SetValue(c.written);
    EXPECT_EQ(curves.GetPositionsCount(), c.stored) << c.written;
    // Reading gives back the stored count, not the float that was written: 100.0 after 100.7.
    EXPECT_EQ(count->GetValue(), static_cast<float>(c.stored));
  }
}

TEST(ControlWrappers, ZoomAndOffsetFollowTheMappingsEventsAndTheCountEveryWrite) {
  CParamInfo description;
  Controls::CParamViewerConfig config(description);
  std::unique_ptr<IParamWrapper> properties[3];
  // The enumerator's value serves as the array index, so the references below rely on the count
  // being 0, zoom 1 and offset 2. A further property would need a larger array.
  for (EConfigProperty property : kConfigProperties)
    properties[static_cast<int>(property)].reset(
        CreateConfigWrapper(config, MakeConfigPropertyInfo(property, ConfigPropertyWord(property), config), property));
  IParamWrapper& count = *properties[0];
  IParamWrapper& zoom = *properties[1];
  IParamWrapper& offset = *properties[2];
  EXPECT_EQ(zoom.GetInfo().GetMin(), 1.0f);
  EXPECT_EQ(zoom.GetInfo().GetMax(), kDefaultMaxZoom);
  EXPECT_EQ(count.GetInfo().GetMax(), 1.0f);

  CEventCounter zoomEvents(zoom.GetValueChangedEventProvider());
  zoom.SetValue(0.25f); // the mapping keeps 1: no change, no event
  EXPECT_EQ(config.GetZoom(), 1.0f);
  EXPECT_EQ(zoomEvents.GetCount(), 0);
  // The write bypasses the wrapper, so this event can come just from the mapping, which the zoom
  // wrapper relays.
  config.SetZoom(4.0f); // elsewhere: heard
  EXPECT_EQ(zoomEvents.GetCount(), 1);
  EXPECT_EQ(zoom.GetValue(), 4.0f);

  CEventCounter offsetEvents(offset.GetValueChangedEventProvider());
  offset.SetValue(NAN); // refused by the mapping
  EXPECT_EQ(config.GetOffset(), 0.0f);
  offset.SetValue(0.5f);
  // The counter was attached before the NaN write, so a total of one also shows that the refused
  // write raised nothing.
  EXPECT_EQ(offsetEvents.GetCount(), 1);

  CEventCounter countEvents(count.GetValueChangedEventProvider());
  // The description's maximum is 1, yet 5 is stored: the range describes the value and does not
  // clamp a write.
  count.SetValue(5.0f);
  count.SetValue(5.0f);
  EXPECT_EQ(config.GetPositionsCount(), 5);
  // The second write leaves the count at 5 and is still signalled, unlike the zoom, whose events
  // come from actual changes in the mapping.
  EXPECT_EQ(countEvents.GetCount(), 2);
}

TEST(ControlWrappers, AMeterFollowsItsPositionAndCapture) {
  CCaptureParam param;
  // A parameter clamps to its own range, so the maximum is set before 0.75 is written.
  param.GetInfo().SetMax(1.0f);
  Controls::CParamViewer meter(param);
  const std::unique_ptr<IConstParamWrapper> value(CreateMeterValueWrapper(meter, MakeMeterValueInfo("m.value", 0)));
  CEventCounter events(value->GetValueChangedEventProvider());
  // The meter's wrapper is read-only; the change is made at the parameter and reaches the
  // wrapper's listeners through the meter.
  param.SetValue(0.75f);
  EXPECT_EQ(value->GetValue(), 0.75f);
  EXPECT_EQ(events.GetCount(), 1);
  EXPECT_FALSE(value->IsCaptured());
}

TEST(ControlWrappers, AnOrientationIsAFlag) {
  CCaptureCurve curve;
  Controls::CCurveViewer viewer(curve);
  const std::unique_ptr<IParamWrapper> orientation(
      CreateOrientationWrapper(viewer, MakeOrientationInfo("c.orientation", viewer.IsVertical())));
  CEventCounter events(orientation->GetValueChangedEventProvider());
  orientation->SetValue(0.5f);
  // Cut to an int, 0.5 would be 0 and mean horizontal; compared with zero, it means vertical.
  EXPECT_TRUE(viewer.IsVertical());
  orientation->SetValue(0.0f);
  EXPECT_FALSE(viewer.IsVertical());
  EXPECT_EQ(events.GetCount(), 2);
  EXPECT_EQ(TextOf(*orientation->GetInfo().GetValueToText(), 0.0f), "horizontal");
}

TEST(ViewWrappers, TransformsFollowTheViewRatiosEveryWrite) {
  COpenGLWidget view;
  view.SetDefaultRotationY(30.0f);
  std::unique_ptr<IParamWrapper> properties[9];
  int index = 0;
  // The slots fill in the order of kViewProperties, so the indexes 0, 4 and 8 below depend on that
  // order. Reordering the list would bind the references to other properties.
  for (EViewProperty property : kViewProperties) {
    const CParamInfo info = MakeViewPropertyInfo(property, ViewPropertyWord(property), view);
    properties[index++].reset(CreateViewWrapper(view, info, property));
  }
  IParamWrapper& xRatio = *properties[0];
  IParamWrapper& ry = *properties[4];
  IParamWrapper& tz = *properties[8];
  EXPECT_STREQ(ry.GetInfo().GetName(), "transform.ry");
  EXPECT_EQ(tz.GetInfo().GetMin(), -20.0f);

  CEventCounter ryEvents(ry.GetValueChangedEventProvider());
  CEventCounter tzEvents(tz.GetValueChangedEventProvider());
  ry.SetValue(45.0f);
  ry.SetValue(45.0f); // unchanged: the view raises nothing
  EXPECT_EQ(ryEvents.GetCount(), 1);
  EXPECT_FLOAT_EQ(view.GetRotationY(), 45.0f);
  view.ResetView(); // every component's event
  EXPECT_EQ(ryEvents.GetCount(), 2);
  // Nothing had moved the translation before, so this event is owed to the reset alone, which
  // raises it even for a component that stays at 0.
  EXPECT_EQ(tzEvents.GetCount(), 1);
  // The reset returns to the default rotation of 30 set at the start, not to 0.
  EXPECT_FLOAT_EQ(ry.GetValue(), 30.0f);
  tz.SetValue(INFINITY);
  EXPECT_EQ(view.GetTranslationZ(), 0.0f);
  // The infinite value neither reached the view nor raised an event; the count is still the one
  // from the reset.
  EXPECT_EQ(tzEvents.GetCount(), 1);

  CEventCounter ratioEvents(xRatio.GetValueChangedEventProvider());
  xRatio.SetValue(1.0f); // unchanged, still raised: nothing of the view is followed
  xRatio.SetValue(NAN);
  EXPECT_EQ(view.GetScaleX(), 1.0f);
  // One event for each write, the NaN included, although the scale stayed at 1 throughout.
  EXPECT_EQ(ratioEvents.GetCount(), 2);
}

TEST(ViewWrappers, TextsAreEmptyWithoutAContext) {
  COpenGLWidget view;
  for (EViewText text : kViewTexts) {
    const Objects::CStringInfo info = MakeViewTextInfo(ViewTextWord(text));
    const std::unique_ptr<IConstTextWrapper> wrapper(CreateViewTextWrapper(view, info, text));
    // The view was never created as a window, so it has no renderer to ask; the wrapper must then
    // give an empty string and not a null pointer.
    EXPECT_STREQ(wrapper->GetValue(), "");
    EXPECT_STREQ(wrapper->GetInfo().GetName(), ViewTextWord(text));
  }
}

class ViewWrappersInAWindow : public OrrinTest::CWidgetTest {
protected:
  void SetUp() override {
    CWidgetTest::SetUp();
    // Default settings replace whatever was set before, and must be in place before availability
    // is asked for.
    Orrin::Platform::SetGLTestSettings(Orrin::Platform::SGLTestSettings());
    // A skip during SetUp keeps the test body from running, so the body may count on a usable
    // display.
    if (!Orrin::Platform::IsGLAvailable())
      GTEST_SKIP() << "no GL display";
  }
  Orrin::Platform::CScriptedInput m_input;
};

// The translation reads as captured while the wheel moves it, and the texts
// are the renderer's once the view has its context.
TEST_F(ViewWrappersInAWindow, TransformsAreCapturedDuringGesturesAndTextsNameTheRenderer) {
  COpenGLWidget view;
  ASSERT_TRUE(CreateAt(view, Host(), Orrin::Core::C2DRectangle(10, 10, 120, 90)));
  Orrin::Platform::PumpUntilIdle();
  // The translation is set before the wrapper's description is made, because the description takes
  // its default, -5, from the view at that moment.
  view.SetTranslationZ(-5);
  view.SetFocus(true);
  // Pending messages are handled before the counters are attached, so that neither creation nor
  // the focus change is counted as part of the wheel gesture.
  Orrin::Platform::PumpUntilIdle();
  const std::unique_ptr<IParamWrapper> tz(CreateViewWrapper(
      view, MakeViewPropertyInfo(EViewProperty::ZTranslation, "v.transform.tz", view), EViewProperty::ZTranslation));
  EXPECT_EQ(tz->GetInfo().GetDefault(), -5.0f);
  CEventCounter changes(tz->GetValueChangedEventProvider());
  CEventCounter captures(tz->GetCaptureEventProvider());
  CEventCounter releases(tz->GetReleaseEventProvider());
  m_input.Wheel(1);
  // One wheel step moves the view by -0.3, from -5 to -5.3.
  EXPECT_FLOAT_EQ(tz->GetValue(), -5.3f);
  EXPECT_EQ(changes.GetCount(), 1);
  EXPECT_EQ(captures.GetCount(), 1);
  EXPECT_EQ(releases.GetCount(), 1);
  // The whole gesture is over when Wheel returns, so the captured state shows up in the pair of
  // events and no longer in the flag.
  EXPECT_FALSE(tz->IsCaptured());

  const std::unique_ptr<IConstTextWrapper> renderer(
      CreateViewTextWrapper(view, MakeViewTextInfo("v.renderer"), EViewText::Renderer));
  EXPECT_STRNE(renderer->GetValue(), "");
  EXPECT_STREQ(renderer->GetValue(), view.GetRenderer().GetString());
}

} // namespace
