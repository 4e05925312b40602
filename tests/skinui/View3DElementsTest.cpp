// 3D views in skins: the view's attributes and defaults, the scene built from
// the elements nested in it, what the view and its objects publish, the
// viewpoint saved with the skin's state when asked, the errors of misplaced
// elements, and the picture a skin's view draws (Mesa's software renderer,
// compared with a tolerance).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LightRowSupport.h"
#include "SkinEngine/ui/GUISkinWindow.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MemDataObject.h"
#include "core/MessageLog.h"
#include "datamodel/CaptureObjects.h"
#include "gui/ResourcesManager.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/WidgetTestSupport.h"
#include "gui/opengl/OpenGLWidget.h"
#include "pictures/Pictures.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/WindowCapture.h"
#include "support/EventCounter.h"
#include "platform/opengl/OpenGL.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "widgets/opengl/3DGraphs.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace G = Orrin::Graphics;
namespace P = Orrin::Platform;
using GUI::OpenGL::CGUI3DObjectViewer;
using GUI::OpenGL::I3DObject;
using DataModel::Objects::ICaptureParam;
using DataModel::Objects::IConstCaptureString;

namespace {

// Pictures are made by Mesa's software renderer in every run.
const bool kSoftwareRenderer = (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0), true);

// Finds published objects of a model by id.
template <class T>
T* Find(ISkinModel& model, const char* id) {
  Runtime::IDynamicObject* object = model.GetObjects().Get(id);
  return object ? Runtime::QueryInterface<T>(*object) : nullptr;
}

class View3DElements : public ::testing::Test {
protected:
  void SetUp() override { Register3DViewElementBuilders(); }
  void TearDown() override {
    window.GetSkinData().Unload();
    for (const char* name : {"VIEW_3D", "GRID_3D", "XY_CURVES_3D", "COLOR_SURFACE_3D"})
      SetSkinElementBuilder(name, nullptr);
  }
  bool Load(const std::string& text) {
    const std::string path = dir.File("skin.xml");
    std::ofstream(path) << text;
    return factory.Parse(path.c_str());
  }
  CGUI3DObjectViewer& View(std::size_t i = 0) {
    return dynamic_cast<CGUI3DObjectViewer&>(dynamic_cast<GUI::CWidgetLayoutCell&>(*lightRow.cell.added.at(i)).GetWidget());
  }
  GUI::CWidgetLayoutCell& ViewCell(std::size_t i = 0) {
    return dynamic_cast<GUI::CWidgetLayoutCell&>(*lightRow.cell.added.at(i));
  }
  ICaptureParam* Param(const char* id) { return Find<ICaptureParam>(window.GetSkinData().GetModel(), id); }
  std::string Messages() { return testing::PrintToString(OrrinTest::Messages(log)); }

  OrrinTest::CTempDir dir;
  OrrinTest::CLightRow lightRow;
  CoreUtilities::CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  GUI::CResourcesManager resources;
  CSkinUIFactory factory{&log, &parser, window, &resources};
};

} // namespace

TEST_F(View3DElements, AViewWithoutAttributes) {
  ASSERT_TRUE(Load("<SKIN><ROW><VIEW_3D/></ROW></SKIN>")) << Messages();
  CGUI3DObjectViewer& view = View();
  EXPECT_FLOAT_EQ(view.GetScaleX(), 1);
  EXPECT_FLOAT_EQ(view.GetScaleY(), 1);
  EXPECT_FLOAT_EQ(view.GetScaleZ(), 1);
  EXPECT_FLOAT_EQ(view.GetTranslationX(), 0);
  EXPECT_FLOAT_EQ(view.GetTranslationY(), 0);
  EXPECT_FLOAT_EQ(view.GetTranslationZ(), -2);
  EXPECT_FLOAT_EQ(view.GetRotationX(), 0);
  EXPECT_FLOAT_EQ(view.GetRotationY(), 0);
  EXPECT_FLOAT_EQ(view.GetRotationZ(), 0);
  EXPECT_EQ(view.GetSize(), G::C2DSize(0, 0));
  EXPECT_TRUE(ViewCell().IsAutoWidth());
  EXPECT_TRUE(ViewCell().IsAutoHeight());
}

TEST_F(View3DElements, AttributesSetTheDefaultViewpointRatiosAndSize) {
  ASSERT_TRUE(Load(R"(<SKIN><ROW>
    <VIEW_3D id="v" x_ratio="0.5" y_ratio="2" z_ratio="bad" transform.tx="0.25" transform.ty="-1" transform.tz="-5"
             transform.rx="90" transform.ry="-45" transform.rz="30" width="120" height="-40"/>
    <VIEW_3D width="-7" height="50"/>
    </ROW>
    <MODEL><PARAM id="rx" min="-180" max="180"/><PARAM_LINK from="v.transform.rx" to="rx"/></MODEL></SKIN>)"))
      << Messages();
  CGUI3DObjectViewer& view = View(0);
  EXPECT_FLOAT_EQ(view.GetScaleX(), 0.5f);
  EXPECT_FLOAT_EQ(view.GetScaleY(), 2);
  EXPECT_FLOAT_EQ(view.GetScaleZ(), 1);
  EXPECT_FLOAT_EQ(view.GetTranslationX(), 0.25f);
  EXPECT_FLOAT_EQ(view.GetTranslationY(), -1);
  EXPECT_FLOAT_EQ(view.GetTranslationZ(), -5);
  EXPECT_NEAR(view.GetRotationX(), 90, 1e-4);
  EXPECT_NEAR(view.GetRotationY(), -45, 1e-4);
  EXPECT_NEAR(view.GetRotationZ(), 30, 1e-4);
  // A negative size is no size, and it is still given: not automatic.
  EXPECT_EQ(view.GetSize(), G::C2DSize(120, 0));
  EXPECT_FALSE(ViewCell(0).IsAutoWidth());
  EXPECT_FALSE(ViewCell(0).IsAutoHeight());
  EXPECT_EQ(View(1).GetSize(), G::C2DSize(0, 50));
  EXPECT_FALSE(ViewCell(1).IsAutoWidth());

  // The published turn reads in degrees: 90 by default, and it drives the
  // view; the view's changes reach it.
  ICaptureParam* rx = Param("v.transform.rx");
  ASSERT_NE(rx, nullptr);
  EXPECT_NEAR(rx->GetValue(), 90, 1e-3);
  EXPECT_NEAR(rx->GetInfo().GetDefault(), 90, 1e-3);
  EXPECT_FLOAT_EQ(rx->GetInfo().GetMin(), -180);
  EXPECT_FLOAT_EQ(rx->GetInfo().GetMax(), 180);
  rx->SetValue(-30);
  EXPECT_NEAR(view.GetRotationX(), -30, 1e-3);
  EXPECT_NEAR(Param("rx")->GetValue(), -30, 1e-3);
  view.ResetView();
  EXPECT_NEAR(rx->GetValue(), 90, 1e-3);
  EXPECT_NEAR(Param("rx")->GetValue(), 90, 1e-3);
}

// A view is bounded as windows are (8192 pixels each way), in its layout
// cell too, with a warning: its pictures never cost more than a window's.
TEST_F(View3DElements, AViewIsNoLargerThanAWindowMayBe) {
  ASSERT_TRUE(Load(R"(<SKIN><ROW>
    <VIEW_3D width="100000" height="8192"/>
    <VIEW_3D width="8193" height="2147483647"/>
    <VIEW_3D width="8192" height="10"/>
    </ROW></SKIN>)"))
      << Messages();
  EXPECT_EQ(View(0).GetSize(), G::C2DSize(8192, 8192));
  EXPECT_EQ(View(1).GetSize(), G::C2DSize(8192, 8192));
  EXPECT_EQ(View(2).GetSize(), G::C2DSize(8192, 10));
  EXPECT_EQ(ViewCell(0).GetFixedSize(), G::C2DSize(8192, 8192));
  EXPECT_EQ(ViewCell(1).GetFixedSize(), G::C2DSize(8192, 8192));
  EXPECT_EQ(OrrinTest::CountMessages(log, Core::IMessageLog::kWarning, "at most 8192 pixels"), 2) << Messages();
}

TEST_F(View3DElements, WhatTheViewPublishes) {
  ASSERT_TRUE(Load(R"(<SKIN><ROW><VIEW_3D id="v" x_ratio="0.5" transform.tz="-3"/></ROW>
    <MODEL>
      <PARAM id="a" max="100"/><PARAM_LINK from="v.x_ratio" to="a"/>
      <PARAM id="b" min="-50" max="50"/><PARAM_LINK from="v.transform.tz" to="b"/>
      <PARAM id="c" min="-50" max="50"/><PARAM_LINK from="v.transform.tx" to="c"/>
      <STRING id="s"/><STRING_LINK from="v.renderer" to="s"/>
    </MODEL></SKIN>)"))
      << Messages();
  ISkinModel& model = window.GetSkinData().GetModel();
  struct SRow {
    const char* name;
    float min, max, value;
  };
  for (const SRow& row : {SRow{"v.x_ratio", 0, 1, 0.5f}, SRow{"v.transform.tz", -20, 0, -3},
                          SRow{"v.transform.tx", -10, 10, 0}}) {
    SCOPED_TRACE(row.name);
    ICaptureParam* param = Param(row.name);
    ASSERT_NE(param, nullptr);
    EXPECT_STREQ(param->GetInfo().GetName(), row.name);
    EXPECT_FLOAT_EQ(param->GetInfo().GetMin(), row.min);
    EXPECT_FLOAT_EQ(param->GetInfo().GetMax(), row.max);
    EXPECT_FLOAT_EQ(param->GetInfo().GetDefault(), row.value);
    EXPECT_FLOAT_EQ(param->GetValue(), row.value);
    EXPECT_EQ(param->GetInfo().GetType(), DataModel::Objects::kParamTypeContinuous);
  }
  // Only what the skin uses is published.
  EXPECT_EQ(Param("v.y_ratio"), nullptr);
  EXPECT_EQ(Param("v.transform.ry"), nullptr);
  EXPECT_EQ(model.GetObjects().Get("v.vendor"), nullptr);
  // Without a window the view has no context yet: the text is empty.
  IConstCaptureString* renderer = Find<IConstCaptureString>(model, "v.renderer");
  ASSERT_NE(renderer, nullptr);
  EXPECT_STREQ(renderer->GetValue(), "");
  // The published ratio writes the view's own.
  Param("v.x_ratio")->SetValue(0.75f);
  EXPECT_FLOAT_EQ(View().GetScaleX(), 0.75f);
}

TEST_F(View3DElements, APersistentViewpointIsSavedEvenWhenTheSkinUsesNone) {
  ASSERT_TRUE(Load(R"(<SKIN><ROW><VIEW_3D id="v" persistent_viewpoint="true"/>
    <VIEW_3D id="w" persistent_viewpoint="True"/></ROW>
    <MODEL><PARAM id="wx" min="-10" max="10"/><PARAM_LINK from="w.transform.tx" to="wx"/></MODEL></SKIN>)"))
      << Messages();
  ISkinModel& model = window.GetSkinData().GetModel();
  for (const char* name : {"v.transform.tx", "v.transform.ty", "v.transform.tz", "v.transform.rx", "v.transform.ry",
                           "v.transform.rz"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(Param(name), nullptr);
    EXPECT_NE(model.GetPersistentObjects().Get(name), nullptr);
  }
  // Not "true": published only when used, and not saved.
  EXPECT_NE(Param("w.transform.tx"), nullptr);
  EXPECT_EQ(model.GetPersistentObjects().Get("w.transform.tx"), nullptr);
  EXPECT_EQ(Param("w.transform.ty"), nullptr);
}

TEST_F(View3DElements, ObjectsMakeATreeAndReadTheirCommonAttributes) {
  ASSERT_TRUE(Load(R"(<SKIN><ROW><VIEW_3D id="v">
      <GRID_3D id="g" opacity="2" visible="false" x_position="1" y_position="-2" z_position="0.5"
               x_param_info_id="axis.info" y_param_info_id="axis.info" z_param_info_id="axis.info">
        <XY_CURVES_3D id="c" x_curve_id="x" y_curve_id="y" positions_count="-5"/>
      </GRID_3D>
      <COLOR_SURFACE_3D id="s" surface_id="surface" draw_style="points" low_color="#0000FF" high_color="nope"/>
    </VIEW_3D></ROW>
    <MODEL>
      <FORMULA_CURVE id="x" formula="x"/><FORMULA_CURVE id="y" formula="1-x"/>
      <FORMULA_SURFACE id="surface" formula="x*y"/><PARAM id="axis"/>
      <PARAM id="go" max="4"/><PARAM_LINK from="g.opacity" to="go"/>
      <PARAM id="gv"/><PARAM_LINK from="g.visible" to="gv"/>
      <PARAM id="n" max="4294967296"/><PARAM_LINK from="c.positions_count" to="n"/>
      <PARAM id="style" min="0" max="2"/><PARAM_LINK from="s.draw_style" to="style"/>
    </MODEL></SKIN>)"))
      << Messages();
  ISkinModel& model = window.GetSkinData().GetModel();
  // Opacity is stored as given (no clamping); the published one reads it.
  ICaptureParam* opacity = Param("g.opacity");
  ASSERT_NE(opacity, nullptr);
  EXPECT_FLOAT_EQ(opacity->GetValue(), 2);
  ICaptureParam* visible = Param("g.visible");
  ASSERT_NE(visible, nullptr);
  EXPECT_FLOAT_EQ(visible->GetValue(), 0);
  EXPECT_STREQ(visible->GetInfo().GetName(), "g.visible");

  // A negative count is none; the published count takes whole numbers and
  // is held to what the curves can draw.
  ICaptureParam* count = Param("c.positions_count");
  ASSERT_NE(count, nullptr);
  EXPECT_FLOAT_EQ(count->GetValue(), 0);
  EXPECT_FLOAT_EQ(count->GetInfo().GetMax(), 2147483648.0f);
  count->SetValue(4e9f);
  EXPECT_FLOAT_EQ(count->GetValue(), float(DataModel::GUIWidgets::kMax3DCurvePositions));
  count->SetValue(-1e9f);
  EXPECT_FLOAT_EQ(count->GetValue(), 0);

  // Points are published as they are: 0, below the published range.
  ICaptureParam* style = Param("s.draw_style");
  ASSERT_NE(style, nullptr);
  EXPECT_FLOAT_EQ(style->GetValue(), 0);
  EXPECT_FLOAT_EQ(style->GetInfo().GetMin(), 1);
  EXPECT_FLOAT_EQ(style->GetInfo().GetMax(), 2);
  const auto text = [&] {
    char* made = nullptr;
    style->GetInfo().GetValueToText()->ToText(style->GetValue(), made);
    const std::string result = made ? made : "";
    delete[] made;
    return result;
  };
  EXPECT_EQ(text(), "Out Of Bounds");
  style->SetValue(2);
  EXPECT_EQ(text(), "solid");
  // Published only when used.
  EXPECT_EQ(model.GetObjects().Get("s.visible"), nullptr);
}

TEST_F(View3DElements, MisplacedElementsAreErrors) {
  EXPECT_FALSE(Load(R"(<SKIN><ROW><GRID_3D/></ROW></SKIN>)"));
  EXPECT_EQ(OrrinTest::CountMessages(log, 0, "Cannot create 3D Object outside of a 3D Viewer"), 1) << Messages();
  log.Clear();
  EXPECT_FALSE(Load(R"(<SKIN><ROW><VIEW_3D><VIEW_3D><XY_CURVES_3D/></VIEW_3D>
    <GRID_3D x_param_info_id="p.info" y_param_info_id="p.info" z_param_info_id="p.info"/></VIEW_3D></ROW>
    <MODEL><PARAM id="p"/></MODEL></SKIN>)"));
  EXPECT_EQ(OrrinTest::CountMessages(log, 0, "Cannot instantiate a 3D viewer within another"), 1) << Messages();
  // Objects inside the refused view find no view; the grid after it is fine.
  EXPECT_EQ(OrrinTest::CountMessages(log, 0, "Cannot create 3D Object outside of a 3D Viewer"), 1) << Messages();
}

// -- In a skin window --

namespace {

class View3DInAWindow : public OrrinTest::CWidgetTest {
protected:
  void SetUp() override {
    CWidgetTest::SetUp();
    Register3DViewElementBuilders();
    if (!P::IsGLAvailable())
      GTEST_SKIP() << "no OpenGL";
  }
  void TearDown() override {
    if (window.GetHandle())
      P::DestroyWindow(window.GetHandle());
    P::SetGLTestSettings(P::SGLTestSettings());
    for (const char* name : {"VIEW_3D", "GRID_3D", "XY_CURVES_3D", "COLOR_SURFACE_3D"})
      SetSkinElementBuilder(name, nullptr);
    CWidgetTest::TearDown();
  }
  bool Open(const std::string& text) {
    const std::string path = dir.File("skin.xml");
    std::ofstream(path) << text;
    window.SetSize(G::C2DSize(96, 96));
    return window.OpenSkin(path.c_str(), Host());
  }
  CGUI3DObjectViewer* View() { return FindView(window.GetHandle()); }
  // What the window shows, once painted.
  static OrrinTest::SPicture Picture(P::HWND window) {
    P::PumpUntilIdle();
    P::SWindowImage image;
    P::CaptureWindow(window, image);
    OrrinTest::SPicture picture(image.width, image.height);
    picture.pixels = image.pixels;
    return picture;
  }
  // The 3D views among the window's descendants.
  static void FindViews(P::HWND parent, std::vector<CGUI3DObjectViewer*>& views) {
    for (P::HWND child = P::GetWindow(parent, P::GW_CHILD); child;
         child = P::GetWindow(child, P::GW_HWNDNEXT)) {
      if (auto* view = dynamic_cast<CGUI3DObjectViewer*>(GUI::CWidget::GetWidgetBaseFromHandle(child)))
        views.push_back(view);
      FindViews(child, views);
    }
  }
  // The first 3D view among the window's descendants.
  static CGUI3DObjectViewer* FindView(P::HWND parent) {
    for (P::HWND child = P::GetWindow(parent, P::GW_CHILD); child; child = P::GetWindow(child, P::GW_HWNDNEXT)) {
      if (auto* view = dynamic_cast<CGUI3DObjectViewer*>(GUI::CWidget::GetWidgetBaseFromHandle(child)))
        return view;
      if (CGUI3DObjectViewer* view = FindView(child))
        return view;
    }
    return nullptr;
  }
  ICaptureParam* Param(const char* id) { return Find<ICaptureParam>(window.GetSkinData().GetModel(), id); }

  OrrinTest::CTempDir dir;
  CGUISkinWindow window;
};

constexpr char kSurfaceSkin[] = R"(<SKIN>
  <MODEL>
    <FORMULA_SURFACE id="surface" formula="x*y" x_type="integer" x_max="8" y_type="integer" y_max="8" z_max="40"/>
    <PARAM id="axis" type="integer" max="4"/>
  </MODEL>
  <VIEW_3D id="view" width="96" height="96" transform.tz="-2.8" persistent_viewpoint="true">
    <GRID_3D x_param_info_id="axis.info" y_param_info_id="axis.info" z_param_info_id="axis.info"
             x_position="-0.5" y_position="-0.5" z_position="-0.5">
      <COLOR_SURFACE_3D surface_id="surface" low_color="#0000FF" high_color="#FF0000"/>
    </GRID_3D>
  </VIEW_3D>
</SKIN>)";

} // namespace

TEST_F(View3DInAWindow, ASkinsViewDrawsItsSurfaceAndGrid) {
  ASSERT_TRUE(Open(kSurfaceSkin)) << window.GetLog().GetCount();
  CGUI3DObjectViewer* view = View();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->HasContext());
  EXPECT_EQ(view->GetSize(), G::C2DSize(96, 96));
  Param("view.transform.rx")->SetValue(-25);
  Param("view.transform.rz")->SetValue(-20);
  const OrrinTest::SPicture picture = Picture(view->GetHandle());
  OrrinTest::SaveToLook("skin_view_3d", picture);
  // The surface runs from its low colour to its high one; the grid's lines
  // are light grey.
  const auto count = [&](int r, int g, int b) {
    int n = 0;
    for (std::uint32_t pixel : picture.pixels)
      n += std::abs(int((pixel >> 16) & 0xFF) - r) < 40 && std::abs(int((pixel >> 8) & 0xFF) - g) < 40 &&
           std::abs(int(pixel & 0xFF) - b) < 40;
    return n;
  };
  EXPECT_GT(count(0, 0, 255), 10);
  EXPECT_GT(count(255, 0, 0), 3);
  EXPECT_GT(count(225, 225, 225), 200);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/skin_view_3d", picture, 24, 40), "");
}

TEST_F(View3DInAWindow, DriverTextsArePublishedOnceTheContextExists) {
  ASSERT_TRUE(Open(R"(<SKIN><VIEW_3D id="v" width="40" height="30"/>
    <MODEL><STRING id="a"/><STRING_LINK from="v.vendor" to="a"/><STRING id="b"/><STRING_LINK from="v.version" to="b"/>
    </MODEL></SKIN>)"));
  CGUI3DObjectViewer* view = View();
  ASSERT_NE(view, nullptr);
  IConstCaptureString* vendor = Find<IConstCaptureString>(window.GetSkinData().GetModel(), "v.vendor");
  IConstCaptureString* version = Find<IConstCaptureString>(window.GetSkinData().GetModel(), "v.version");
  ASSERT_NE(vendor, nullptr);
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(vendor->GetValue(), view->GetVendor().GetString());
  EXPECT_GT(std::strlen(vendor->GetValue()), 0u);
  EXPECT_STREQ(version->GetValue(), view->GetVersion().GetString());
}

TEST_F(View3DInAWindow, APersistentViewpointRoundTripsThroughTheState) {
  ASSERT_TRUE(Open(kSurfaceSkin));
  ASSERT_NE(View(), nullptr);
  View()->SetRotationX(40);
  View()->SetTranslationZ(-4);
  Serialization::CMemDataObject saved;
  ASSERT_TRUE(window.Serialize(saved));

  // Another load starts from the skin's default viewpoint; the state brings
  // the user's back.
  P::DestroyWindow(window.GetHandle());
  CGUISkinWindow other;
  const std::string path = dir.File("skin.xml");
  other.SetSize(G::C2DSize(96, 96));
  ASSERT_TRUE(other.DeSerialize(saved));
  ASSERT_TRUE(other.OpenSkin(path.c_str(), Host()));
  CGUI3DObjectViewer* view = FindView(other.GetHandle());
  ASSERT_NE(view, nullptr);
  EXPECT_NEAR(view->GetRotationX(), 40, 1e-3);
  EXPECT_NEAR(view->GetTranslationZ(), -4, 1e-4);
  P::DestroyWindow(other.GetHandle());
}

namespace {

// Curves in the text colour of the view, one pair per item of a collection
// whose count follows a parameter; red curves inside a hidden grid.
constexpr char kCurvesSkin[] = R"skin(<SKIN>
  <VIEW_3D id="view" width="80" height="80" text_color="#20E020" transform.rx="-50" transform.tz="-2.4">
    <GRID_3D visible="false" x_param_info_id="axis.info" y_param_info_id="axis.info" z_param_info_id="axis.info">
      <XY_CURVES_3D x_curve_id="sine" y_curve_id="cosine" color="#FF0000" x_position="-0.5" y_position="-0.5"/>
    </GRID_3D>
    <COLLECTION id="traces" count="1">
      <FORMULA_CURVE id="$item_id$.x" formula="sin(6*x)" x_max="1" y_min="-1" y_max="1"/>
      <FORMULA_CURVE id="$item_id$.y" formula="cos(6*x)" x_max="1" y_min="-1" y_max="1"/>
      <XY_CURVES_3D x_curve_id="$item_id$.x" y_curve_id="$item_id$.y" positions_count="200"
                    x_position="-0.5" y_position="-0.5" z_position="-0.5"/>
    </COLLECTION>
  </VIEW_3D>
  <MODEL>
    <PARAM id="axis" type="integer" max="4"/>
    <FORMULA_CURVE id="sine" formula="sin(6*x)" x_max="1" y_min="-1" y_max="1"/>
    <FORMULA_CURVE id="cosine" formula="cos(6*x)" x_max="1" y_min="-1" y_max="1"/>
    <PARAM id="traces_count" type="integer" max="3" default="1"/><PARAM_LINK from="traces_count" to="traces.count"/>
  </MODEL>
</SKIN>)skin";

// How many pixels lie near the colour.
int CountNear(const OrrinTest::SPicture& picture, int r, int g, int b) {
  int n = 0;
  for (std::uint32_t pixel : picture.pixels)
    n += std::abs(int((pixel >> 16) & 0xFF) - r) < 60 && std::abs(int((pixel >> 8) & 0xFF) - g) < 60 &&
         std::abs(int(pixel & 0xFF) - b) < 60;
  return n;
}

} // namespace

TEST_F(View3DInAWindow, CurvesOfCollectionItemsComeAndGoWithTheItems) {
  ASSERT_TRUE(Open(kCurvesSkin));
  CGUI3DObjectViewer* view = View();
  ASSERT_NE(view, nullptr);
  const auto picture = [&] { return Picture(view->GetHandle()); };
  const OrrinTest::SPicture one = picture();

  OrrinTest::SaveToLook("skin_view_3d_curves", one);
  // The item's curves draw in the view's text colour; the hidden grid hides
  // the curves inside it.
  EXPECT_GT(CountNear(one, 0x20, 0xE0, 0x20), 30);
  EXPECT_EQ(CountNear(one, 0xFF, 0, 0), 0);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/skin_view_3d_curves", one, 24, 40), "");

  // The item goes, its curves with it: nothing is left to draw (and nothing
  // reads the item's deleted curves).
  Param("traces_count")->SetValue(0);
  EXPECT_EQ(CountNear(picture(), 0x20, 0xE0, 0x20), 0);
  Param("traces_count")->SetValue(2);
  EXPECT_GT(CountNear(picture(), 0x20, 0xE0, 0x20), 30);
}


TEST_F(View3DInAWindow, DraggingTheViewIsACaptureOfThePublishedTurnsAndOfTheSkin) {
  ASSERT_TRUE(Open(kSurfaceSkin));
  CGUI3DObjectViewer* view = View();
  ASSERT_NE(view, nullptr);
  ICaptureParam* rx = Param("view.transform.rx");
  ASSERT_NE(rx, nullptr);
  OrrinTest::CEventCounter captures(rx->GetCaptureEventProvider()), releases(rx->GetReleaseEventProvider()),
      changes(rx->GetValueChangedEventProvider()), skinCaptures(window.GetSkinData().GetCaptureEventProvider()),
      skinReleases(window.GetSkinData().GetReleaseEventProvider());
  P::PumpUntilIdle();
  P::CScriptedInput input;
  input.Drag(view->GetHandle(), P::POINT{48, 48}, P::POINT{48, 20}, 4);
  EXPECT_EQ(captures.GetCount(), 1);
  EXPECT_EQ(releases.GetCount(), 1);
  EXPECT_GE(changes.GetCount(), 1);
  EXPECT_EQ(skinCaptures.GetCount(), 1);
  EXPECT_EQ(skinReleases.GetCount(), 1);
  EXPECT_NEAR(rx->GetValue(), view->GetRotationX(), 1e-4);
  EXPECT_NE(rx->GetValue(), 0.0f);
}

namespace {

// Two views of one surface and grid, one above the other, from two
// viewpoints, one solid and one a wireframe.
constexpr char kTwoViewsSkin[] = R"(<SKIN>
  <MODEL>
    <FORMULA_SURFACE id="surface" formula="x*y" x_type="integer" x_max="8" y_type="integer" y_max="8" z_max="40"/>
    <PARAM id="axis" type="integer" max="4"/>
  </MODEL>
  <VIEW_3D id="a" width="90" height="70" transform.tz="-2.8" transform.rx="-25" transform.rz="-20">
      <GRID_3D x_param_info_id="axis.info" y_param_info_id="axis.info" z_param_info_id="axis.info"
               x_position="-0.5" y_position="-0.5" z_position="-0.5">
        <COLOR_SURFACE_3D surface_id="surface" low_color="#0000FF" high_color="#FF0000"/>
      </GRID_3D>
    </VIEW_3D>
    <VIEW_3D id="b" width="90" height="70" transform.tz="-2.5" transform.rx="-60" transform.rz="30">
      <GRID_3D x_param_info_id="axis.info" y_param_info_id="axis.info" z_param_info_id="axis.info"
               x_position="-0.5" y_position="-0.5" z_position="-0.5">
        <COLOR_SURFACE_3D surface_id="surface" low_color="#00FF00" high_color="#FFFF00" draw_style="1"/>
      </GRID_3D>
    </VIEW_3D>
</SKIN>)";

} // namespace

// A skin with two views draws each with its own viewpoint and scene,
// repainted in turns.
TEST_F(View3DInAWindow, TwoViewsDrawTheirOwnScenes) {
  ASSERT_TRUE(Open(kTwoViewsSkin));
  std::vector<CGUI3DObjectViewer*> views;
  FindViews(window.GetHandle(), views);
  ASSERT_EQ(views.size(), 2u);
  views[1]->InvalidateAll();
  views[0]->InvalidateAll();
  const OrrinTest::SPicture picture = Picture(window.GetHandle());
  OrrinTest::SaveToLook("skin_two_views_3d", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/skin_two_views_3d", picture, 24, 40), "");
}

namespace {

// Four views of one surface and grid, one above another, each from its own
// viewpoint, in its own colours and style.
constexpr char kFourViewsSkin[] = R"(<SKIN>
  <MODEL>
    <FORMULA_SURFACE id="surface" formula="x*y" x_type="integer" x_max="8" y_type="integer" y_max="8" z_max="40"/>
    <PARAM id="axis" type="integer" max="4"/>
  </MODEL>
  <VIEW_3D width="60" height="50" transform.tz="-2.8" transform.rx="-25" transform.rz="-20">
    <GRID_3D x_param_info_id="axis.info" y_param_info_id="axis.info" z_param_info_id="axis.info"
             x_position="-0.5" y_position="-0.5" z_position="-0.5">
      <COLOR_SURFACE_3D surface_id="surface" low_color="#0000FF" high_color="#FF0000"/>
    </GRID_3D>
  </VIEW_3D>
  <VIEW_3D width="60" height="50" transform.tz="-2.5" transform.rx="-60" transform.rz="30">
    <GRID_3D x_param_info_id="axis.info" y_param_info_id="axis.info" z_param_info_id="axis.info"
             x_position="-0.5" y_position="-0.5" z_position="-0.5">
      <COLOR_SURFACE_3D surface_id="surface" low_color="#00FF00" high_color="#FFFF00" draw_style="1"/>
    </GRID_3D>
  </VIEW_3D>
  <VIEW_3D width="60" height="50" transform.tz="-3" transform.rx="-80" transform.rz="120">
    <COLOR_SURFACE_3D surface_id="surface" low_color="#FF00FF" high_color="#00FFFF"
                      x_position="-0.5" y_position="-0.5" z_position="-0.5"/>
  </VIEW_3D>
  <VIEW_3D width="60" height="50" transform.tz="-2.2" transform.rx="-10" transform.rz="-60">
    <GRID_3D x_param_info_id="axis.info" y_param_info_id="axis.info" z_param_info_id="axis.info"
             x_position="-0.5" y_position="-0.5" z_position="-0.5" opacity="0.5">
      <COLOR_SURFACE_3D surface_id="surface" low_color="#FFFFFF" high_color="#FF8000" draw_style="1"/>
    </GRID_3D>
  </VIEW_3D>
</SKIN>)";

} // namespace

// A skin of four views draws each with its own viewpoint, scene and style,
// painted in turns.
TEST_F(View3DInAWindow, FourViewsDrawTheirOwnScenes) {
  ASSERT_TRUE(Open(kFourViewsSkin));
  std::vector<CGUI3DObjectViewer*> views;
  FindViews(window.GetHandle(), views);
  ASSERT_EQ(views.size(), 4u);
  views[2]->InvalidateAll();
  views[0]->InvalidateAll();
  views[3]->InvalidateAll();
  const OrrinTest::SPicture picture = Picture(window.GetHandle());
  OrrinTest::SaveToLook("skin_four_views_3d", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/skin_four_views_3d", picture, 24, 40), "");
}

namespace {

// The parse report (its warnings) as text.
class CReportText : public IParseReportSink {
public:
  void ShowReport(const CParseReport& report) override { text += report.text.GetString(); }
  std::string text;
};

} // namespace

// A view of a surface drawn all green, for the tests of a window's bound of views.
const char* const kGreenSurfaceView =
    R"(<VIEW_3D width="40" height="30" transform.tz="-1.6"><COLOR_SURFACE_3D )"
    R"(surface_id="surface" low_color="#00FF00" high_color="#00FF00" x_position="-0.5" )"
    R"(y_position="-0.5" z_position="-0.5"/></VIEW_3D>)";

// A window holds a bounded number of views with contexts of their own (here
// 3): the views past it stay blank, each with a warning that names its
// element and line, and the rest of the skin loads; the views within the
// bound draw their scenes.
TEST_F(View3DInAWindow, ViewsPastTheBoundOfAWindowAreNamedAndTheOthersDraw) {
  CReportText report;
  window.SetParseReportSink(&report);
  P::SGLTestSettings settings;
  settings.maxContextsPerWindow = 3;
  P::SetGLTestSettings(settings);
  const std::string view = kGreenSurfaceView;
  const std::string text = "<SKIN>\n"
                           "<MODEL><FORMULA_SURFACE id=\"surface\" formula=\"x\" x_max=\"8\" y_max=\"8\"/>\n"
                           "<PARAM id=\"gain\" max=\"4\" default=\"2\" persistent=\"true\"/></MODEL>\n" +
                           view + "\n" + view + "\n" + view + "\n" + view + "\n" + view + "\n</SKIN>";
  const bool opened = Open(text);
  ASSERT_TRUE(opened) << report.text;
  P::PumpUntilIdle();
  std::vector<CGUI3DObjectViewer*> views;
  FindViews(window.GetHandle(), views);
  ASSERT_EQ(views.size(), 5u);
  // In the skin's order, top down.
  std::sort(views.begin(), views.end(), [](CGUI3DObjectViewer* a, CGUI3DObjectViewer* b) {
    return a->GetPosition().y < b->GetPosition().y;
  });
  for (std::size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(views[i]->HasContext(), i < 3);
    const OrrinTest::SPicture picture = Picture(views[i]->GetHandle());
    if (i < 3)
      EXPECT_GT(CountNear(picture, 0, 0xFF, 0), 100);
    else
      EXPECT_EQ(CountNear(picture, 0, 0xFF, 0), 0);
  }
  // The views of lines 7 and 8 are named, once each.
  const std::string file = dir.File("skin.xml");
  const auto count = [&](const std::string& part) {
    int n = 0;
    for (std::size_t at = report.text.find(part); at != std::string::npos; at = report.text.find(part, at + 1))
      ++n;
    return n;
  };
  for (int line = 4; line <= 8; ++line) {
    const std::string place = file + ": line " + std::to_string(line) + ": VIEW_3D: no OpenGL context";
    EXPECT_EQ(count(place), line >= 7 ? 1 : 0) << place << "\n" << report.text;
  }
  EXPECT_EQ(count("holds 3 OpenGL views already"), 2) << report.text;
  ASSERT_NE(Param("gain"), nullptr) << "the rest of the skin loads";
  EXPECT_EQ(Param("gain")->GetValue(), 2);
}

// The views a skin repeats over its window (here six, drawn and drawn again)
// keep their frames within the window's budget (here two views' pixels): the
// window looks the same as with every frame kept (the others drawn a band of
// 8 rows at a time), and holds at most two.
TEST_F(View3DInAWindow, TheViewsOfASkinKeepFramesWithinTheirWindowsBudget) {
  const std::string text = "<SKIN><MODEL><FORMULA_SURFACE id=\"surface\" formula=\"x\" x_max=\"8\" y_max=\"8\"/>"
                           "</MODEL><ROW><REPEAT count=\"3\"><COLUMN><REPEAT count=\"2\">" +
                           std::string(kGreenSurfaceView) + "</REPEAT></COLUMN></REPEAT></ROW></SKIN>";
  const auto paint = [&](int maxKeptFramePixels, std::size_t& kept) {
    P::SGLTestSettings settings;
    settings.maxKeptFramePixels = maxKeptFramePixels;
    settings.maxUnkeptFramePixels = 40 * 8;
    P::SetGLTestSettings(settings);
    const std::size_t before = P::GetGLFrameBytes();
    EXPECT_TRUE(Open(text));
    window.SetSize(G::C2DSize(200, 160));
    const OrrinTest::SPicture first = Picture(window.GetHandle());
    std::vector<CGUI3DObjectViewer*> views;
    FindViews(window.GetHandle(), views);
    EXPECT_EQ(views.size(), 6u);
    for (CGUI3DObjectViewer* view : views)
      view->InvalidateAll();
    EXPECT_EQ(Picture(window.GetHandle()).pixels, first.pixels);
    kept = P::GetGLFrameBytes() - before;
    P::DestroyWindow(window.GetHandle());
    P::PumpUntilIdle();
    return first;
  };
  std::size_t allKept = 0;
  std::size_t budgetKept = 0;
  const OrrinTest::SPicture within = paint(P::kMaxKeptFramePixels, allKept);
  const OrrinTest::SPicture past = paint(2 * 40 * 30, budgetKept);
  EXPECT_GT(CountNear(past, 0, 0xFF, 0), 6 * 100);
  EXPECT_EQ(past.pixels, within.pixels);
  // Four samples of colour and 16-bit depth, the resolved colour and the
  // section read back into, for each pixel of two views.
  EXPECT_LE(budgetKept, std::size_t(2 * 40 * 30 * (4 * (4 + 2) + 4 + 4)));
  EXPECT_GT(budgetKept, 0u);
  EXPECT_LT(2 * budgetKept, allKept) << "six views keep theirs without the budget";
}

// A view refused a context takes one once the window has room again, at its
// next paint, and draws its scene as the others do.
TEST_F(View3DInAWindow, RefusedViewsTakeTheContextsOfViewsThatWent) {
  P::SGLTestSettings settings;
  settings.maxContextsPerWindow = 3;
  P::SetGLTestSettings(settings);
  const std::string view = kGreenSurfaceView;
  ASSERT_TRUE(Open("<SKIN><MODEL><FORMULA_SURFACE id=\"surface\" formula=\"x\" x_max=\"8\" y_max=\"8\"/>"
                   "</MODEL>" + view + view + view + view + view + "</SKIN>"));
  P::PumpUntilIdle();
  std::vector<CGUI3DObjectViewer*> views;
  FindViews(window.GetHandle(), views);
  ASSERT_EQ(views.size(), 5u);
  std::vector<CGUI3DObjectViewer*> drawing;
  std::vector<CGUI3DObjectViewer*> refused;
  for (CGUI3DObjectViewer* view : views)
    (view->HasContext() ? drawing : refused).push_back(view);
  ASSERT_EQ(drawing.size(), 3u);
  // Painted again while the window holds as many contexts as it may: still
  // blank.
  for (CGUI3DObjectViewer* view : refused) {
    view->InvalidateAll();
    EXPECT_EQ(CountNear(Picture(view->GetHandle()), 0, 0xFF, 0), 0);
    EXPECT_FALSE(view->HasContext());
  }
  // Two of the views that drew go.
  drawing[0]->Destroy();
  drawing[1]->Destroy();
  refused.push_back(drawing[2]);
  for (CGUI3DObjectViewer* view : refused) {
    view->InvalidateAll();
    const OrrinTest::SPicture picture = Picture(view->GetHandle());
    EXPECT_TRUE(view->HasContext());
    EXPECT_GT(CountNear(picture, 0, 0xFF, 0), 100);
    EXPECT_GT(view->GetRenderer().GetLength(), 0);
  }
  EXPECT_EQ(P::GetWindowGLContextCount(window.GetHandle()), 3);
  OrrinTest::SaveToLook("skin_refused_views_take_freed_contexts", Picture(window.GetHandle()));
  // Multisampled as the views that got theirs at once.
  EXPECT_EQ(refused[0]->GetPixelFormatIndex(), drawing[2]->GetPixelFormatIndex());
  EXPECT_EQ(refused[1]->GetPixelFormatIndex(), drawing[2]->GetPixelFormatIndex());
}

// The views that a REPEAT, or the items of a collection, make of one VIEW_3D
// element past the bound are told in one warning that names the element and
// says how many they are, whatever the element holds; a collection grown
// later gives its views the contexts left as well.
TEST_F(View3DInAWindow, TheViewsOfOneElementPastTheBoundAreToldInOneWarning) {
  struct SCase {
    const char* name;
    const char* skin;
    const char* place; // the element's line
  };
  const SCase cases[] = {
      {"repeat",
       "<SKIN>\n"
       "<MODEL><FORMULA_SURFACE id=\"surface\" formula=\"x\" x_max=\"8\" y_max=\"8\"/></MODEL>\n"
       "<REPEAT count=\"7\">\n"
       "  <VIEW_3D width=\"4\" height=\"4\">\n"
       "    <COLOR_SURFACE_3D surface_id=\"surface\"/>\n"
       "  </VIEW_3D>\n"
       "</REPEAT>\n"
       "</SKIN>",
       ": line 4: "},
      {"collection",
       "<SKIN>\n"
       "<COLLECTION id=\"c\" count=\"1\">\n"
       "  <VIEW_3D width=\"4\" height=\"4\"/>\n"
       "</COLLECTION>\n"
       "<MODEL><PARAM id=\"n\" type=\"integer\" max=\"20\" default=\"7\"/>\n"
       "  <PARAM_LINK from=\"n\" to=\"c.count\"/></MODEL>\n"
       "</SKIN>",
       ": line "},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CReportText report;
    window.SetParseReportSink(&report);
    P::SGLTestSettings settings;
    settings.maxContextsPerWindow = 2;
    P::SetGLTestSettings(settings);
    ASSERT_TRUE(Open(c.skin)) << report.text;
    EXPECT_NE(report.text.find(dir.File("skin.xml") + c.place), std::string::npos) << report.text;
    EXPECT_NE(report.text.find("VIEW_3D: no OpenGL context for 5 of its views: their window holds 2 OpenGL views "
                               "already"),
              std::string::npos)
        << report.text;
    EXPECT_EQ(report.text.find("OpenGL context", report.text.find("OpenGL context") + 1), std::string::npos)
        << report.text;
    if (ICaptureParam* count = Param("n")) {
      count->SetValue(12);
      std::vector<CGUI3DObjectViewer*> views;
      FindViews(window.GetHandle(), views);
      EXPECT_EQ(views.size(), 12u);
      EXPECT_EQ(
          std::count_if(views.begin(), views.end(), [](CGUI3DObjectViewer* view) { return view->HasContext(); }), 2);
    }
    window.SetParseReportSink(nullptr);
    P::DestroyWindow(window.GetHandle());
  }
}
