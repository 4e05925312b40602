// The 3D data views: what the surface, the curves and the grid send to
// OpenGL (read back in feedback mode), their events, their bounds, and their
// pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "datamodel/CaptureFunctions.h"
#include "datamodel/ParamInfo.h"
#include "gui/WidgetAdapter.h"
#include "gui/opengl/OpenGLWidget.h"
#include "platform/gui/ScriptedInput.h"
#include "math/LibraryFunctions.h"
#include "tests/gui/opengl/GLTestSupport.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/opengl/3DGraphs.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Graphics::CRGBColor;
using OrrinTest::CEventCounter;
using OrrinTest::Describe;
using OrrinTest::kContinuous;
using OrrinTest::kInteger;

// A surface function given as a lambda, counting its evaluations.
class CTestSurfaceFunction : public Math::IBinaryFunction {
public:
  // Clones get the same counter pointer, so evaluations of a copy add to the same int. That int
  // must outlive the function and its clones. A null pointer switches counting off.
  explicit CTestSurfaceFunction(std::function<float(float, float)> f, int* calls = nullptr)
      : m_f(std::move(f)), m_calls(calls) {}
  float GetValue(float x, float y) const override {
    if (m_calls != nullptr) ++*m_calls;
    return m_f(x, y);
  }
  IBinaryFunction* Clone() const override { return new CTestSurfaceFunction(m_f, m_calls); }
  const char* GetTypeId() const override { return "{test-surface}"; }
  // Nothing is written or read, yet both calls report success, since these tests only evaluate and
  // clone the function.
  bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
  bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }

private:
  std::function<float(float, float)> m_f;
  int* m_calls;
};

// The members stand in the order in which feedback writes a vertex in GL_3D_COLOR form: three
// window coordinates, then red, green, blue and alpha.
struct SVertex {
  float x, y, z, r, g, b, a;
};
// OpenGL writes its tokens into the same float buffer as the coordinates, so the token stays a
// float and compares exactly with the GL constants.
struct SPrimitive {
  GLfloat token;
  std::vector<SVertex> vertices;
};

// Model coordinates -1..2 on each axis map onto the window; feedback gives
// window coordinates, turned back into model coordinates here.
constexpr float kLow = -1;
// The range is wider than the unit cube the views draw in, because feedback reports primitives
// after clipping and a cut quad would have other vertices. Three units over 96 pixels make one
// pixel 1/32 of a unit.
constexpr float kHigh = 2;
constexpr int kSize = 96;

// With the near and far planes at -10 and 10, a height z becomes the window depth (1 - z / 10) /
// 2, which Feedback undoes. The modelview matrix is left current and at identity, so a node's own
// transforms start from there.
void SetUpOrtho() {
  glViewport(0, 0, kSize, kSize);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(kLow, kHigh, kLow, kHigh, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Runs the drawing in feedback mode, in which nothing reaches the pixels, and parses what OpenGL
// wrote into the buffer. The buffer has to be given before the mode is entered, and the count of
// written floats comes only from leaving the mode.
std::vector<SPrimitive> Feedback(const std::function<void()>& draw) {
  // This holds about four million floats. The largest mesh read here has 127 * 127 quads; as two
  // triangles of 23 floats each, that makes 741934.
  std::vector<GLfloat> buffer(1 << 22);
  SetUpOrtho();
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // On overflow this is negative: the check below fails, the parsing loop does not run and the
  // result is empty.
  const GLint used = glRenderMode(GL_RENDER);
  EXPECT_GE(used, 0) << "feedback buffer overflow";
  std::vector<SPrimitive> result;
  // Reads one vertex of seven floats and moves the caller's index past it, so calls in a row walk
  // through a primitive.
  auto vertex = [&](GLint& i) {
    SVertex v;
    const float scale = (kHigh - kLow) / kSize;
    // Window x 48 gives 48 * 3 / 96 - 1 = 0.5, the middle of the model.
    v.x = buffer[std::size_t(i)] * scale + kLow;
    v.y = buffer[std::size_t(i + 1)] * scale + kLow;
    // The inverse of the depth mapping in SetUpOrtho: depth 0.475 gives 10 * (1 - 0.95) = 0.5.
    v.z = 10 * (1 - 2 * buffer[std::size_t(i + 2)]);
    v.r = buffer[std::size_t(i + 3)];
    v.g = buffer[std::size_t(i + 4)];
    v.b = buffer[std::size_t(i + 5)];
    v.a = buffer[std::size_t(i + 6)];
    i += 7;
    return v;
  };
  for (GLint i = 0; i < used;) {
    SPrimitive primitive;
    // The token decides how much follows. Points and lines have a fixed number of vertices, while
    // a polygon writes its own number first, which takes one more step of the index.
    primitive.token = buffer[std::size_t(i++)];
    int count = 0;
    if (primitive.token == GL_POINT_TOKEN) count = 1;
    else if (primitive.token == GL_LINE_TOKEN || primitive.token == GL_LINE_RESET_TOKEN) count = 2;
    else if (primitive.token == GL_POLYGON_TOKEN) count = int(buffer[std::size_t(i++)]);
    else {
      // The length of an unknown entry cannot be told, so nothing after it could be read in step.
      // Parsing ends with the primitives found so far.
      ADD_FAILURE() << "unexpected token " << primitive.token;
      break;
    }
    for (int k = 0; k < count; ++k) primitive.vertices.push_back(vertex(i));
    result.push_back(std::move(primitive));
  }
  return result;
}

// The polygons as quads: either whole or as two triangles each.
double QuadCount(const std::vector<SPrimitive>& primitives) {
  // A polygon with any other number of vertices, such as a quad clipped to five corners, adds
  // nothing, so an exact comparison of the count fails.
  double quads = 0;
  for (const SPrimitive& p : primitives)
    if (p.token == GL_POLYGON_TOKEN) quads += p.vertices.size() == 4 ? 1.0 : p.vertices.size() == 3 ? 0.5 : 0.0;
  return quads;
}

// Callers that count lines pass both line tokens, because OpenGL marks a segment that restarts the
// stipple with the reset token and the others with the plain one.
int CountTokens(const std::vector<SPrimitive>& primitives, std::set<GLfloat> tokens) {
  return int(std::count_if(primitives.begin(), primitives.end(),
                           [&](const SPrimitive& p) { return tokens.count(p.token) > 0; }));
}

// Draws a node in perspective for the picture tests. It sets the viewport, matrices, depth test
// and blending itself, so the result does not hang on an earlier Feedback call, which leaves an
// orthographic projection behind.
OrrinTest::SPicture Render(OrrinTest::CGLWindow& window, GUI::OpenGL::I3DObject& node) {
  glViewport(0, 0, kSize, kSize);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, 1, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The transform issued last acts first. The unit cube is centred on the origin, turned about z,
  // tilted about x, then moved 2.6 away. Its corners lie at most 0.87 from its centre, so all of
  // it stays between the near and far planes.
  glTranslatef(0, 0, -2.6f);
  glRotatef(-55, 1, 0, 0);
  glRotatef(-30, 0, 0, 1);
  glTranslatef(-0.5f, -0.5f, -0.5f);
  node.Draw();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  return window.Present();
}

// The tolerance is wider than one step of an 8-bit channel (1/255, about 0.004), so a grey of 127
// or 128 passes for 0.5.
void ExpectNearColor(const SVertex& v, float r, float g, float b, float a) {
  EXPECT_NEAR(v.r, r, 0.01);
  EXPECT_NEAR(v.g, g, 0.01);
  EXPECT_NEAR(v.b, b, 0.01);
  EXPECT_NEAR(v.a, a, 0.01);
}

// The fixture owns the GL window and the surface. The nodes are locals of the tests, so they are
// destroyed before the data they watch and before the window.
class ThreeDGraphs : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip raised during SetUp also keeps the test body from running, so the bodies can rely on
    // a GL context.
    if (!window.IsReady()) GTEST_SKIP() << "no GL context";
    Describe(surface.GetInfo().GetXInfo(), kContinuous, 0, 1);
    Describe(surface.GetInfo().GetYInfo(), kContinuous, 0, 1);
    Describe(surface.GetInfo().GetZInfo(), kContinuous, 0, 1);
  }
  // Each function set here counts into the same member. Tests that check the count set it to zero
  // just before drawing, so evaluations made earlier are left out.
  void SetSurface(std::function<float(float, float)> f) {
    surface.SetValue(CTestSurfaceFunction(std::move(f), &calls));
  }

  OrrinTest::CGLWindow window{kSize, kSize};
  Objects::CCaptureSurface surface;
  int calls = 0;
};

// ---------------------------------------------------------------------------
// Surface

TEST_F(ThreeDGraphs, AContinuousSurfaceIsDrawnWith128By128Samples) {
  SetSurface([](float x, float y) { return (x + y) / 2; });
  C3DColorSurface node(surface);
  calls = 0;
  auto primitives = Feedback([&] { node.Draw(); });
  // The 16384 evaluations show that neighbouring quads share their samples; evaluating four
  // corners for each of the 16129 quads would take 64516.
  EXPECT_EQ(calls, 128 * 128) << "every value once per frame";
  EXPECT_EQ(QuadCount(primitives), 127.0 * 127.0);
}

// The end colours are left at the node's own black and white, so a value halfway through the range
// 0 to 1 gives grey, and the opacity goes into alpha.
TEST_F(ThreeDGraphs, AConstantHalfSurfaceIsGreyAtHalfHeight) {
  SetSurface([](float, float) { return 0.5f; });
  Describe(surface.GetInfo().GetXInfo(), kInteger, 0, 4); // 5 columns
  Describe(surface.GetInfo().GetYInfo(), kInteger, 0, 3); // 4 rows
  C3DColorSurface node(surface);
  node.SetOpacity(0.75f);
  auto primitives = Feedback([&] { node.Draw(); });
  // Positions are corners, so five by four of them enclose four by three quads.
  EXPECT_EQ(QuadCount(primitives), 4.0 * 3.0);
  // The starting bounds lie outside the window's -1 to 2, so the first vertex replaces them. With
  // no vertices at all they would stay and fail the checks below.
  float minX = 9, maxX = -9, minY = 9, maxY = -9;
  for (const SPrimitive& p : primitives)
    for (const SVertex& v : p.vertices) {
      ExpectNearColor(v, 0.5f, 0.5f, 0.5f, 0.75f);
      EXPECT_NEAR(v.z, 0.5f, 1e-3);
      minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
      minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
  EXPECT_NEAR(minX, 0, 0.02);
  EXPECT_NEAR(maxX, 1, 0.02);
  EXPECT_NEAR(minY, 0, 0.02);
  EXPECT_NEAR(maxY, 1, 0.02);
}

TEST_F(ThreeDGraphs, ValuesBeyondTheRangeKeepTheirHeightsButTakeTheEndColours) {
  // The z range is 0 to 1 and each axis has two positions, so the single quad has one edge below
  // the range and one above. Height is the unlimited share of the range, while the colour's share
  // is held to 0 and 1.
  SetSurface([](float x, float) { return x * 3 - 1; }); // -1 .. 2
  Describe(surface.GetInfo().GetXInfo(), kInteger, 0, 1);
  Describe(surface.GetInfo().GetYInfo(), kInteger, 0, 1);
  C3DColorSurface node(surface);
  node.SetLowColor(CRGBColor(0, 0, 255));
  node.SetHighColor(CRGBColor(255, 0, 0));
  auto primitives = Feedback([&] { node.Draw(); });
  ASSERT_EQ(QuadCount(primitives), 1.0);
  for (const SPrimitive& p : primitives)
    for (const SVertex& v : p.vertices) {
      if (v.x < 0.5f) {
        EXPECT_NEAR(v.z, -1, 1e-3);
        ExpectNearColor(v, 0, 0, 1, 1);
      } else {
        EXPECT_NEAR(v.z, 2, 1e-3);
        ExpectNearColor(v, 1, 0, 0, 1);
      }
    }
}

TEST_F(ThreeDGraphs, TheCornersTakeTheColoursOfTheirValues) {
  SetSurface([](float x, float y) { return x * y; });
  Describe(surface.GetInfo().GetXInfo(), kInteger, 0, 4);
  Describe(surface.GetInfo().GetYInfo(), kInteger, 0, 4);
  // The largest product is 4 * 4 = 16, so only the far corner reaches height 1 and the high
  // colour. The other three corners have the value 0.
  Describe(surface.GetInfo().GetZInfo(), kContinuous, 0, 16);
  C3DColorSurface node(surface);
  node.SetLowColor(CRGBColor(0, 0, 255));
  node.SetHighColor(CRGBColor(255, 255, 0));
  auto primitives = Feedback([&] { node.Draw(); });
  int corners = 0;
  for (const SPrimitive& p : primitives)
    for (const SVertex& v : p.vertices) {
      // Inner positions are a quarter apart, so a margin of 0.01 picks out the outer edges alone.
      const bool atX = v.x < 0.01f || v.x > 0.99f;
      const bool atY = v.y < 0.01f || v.y > 0.99f;
      if (!atX || !atY) continue;
      ++corners;
      if (v.x > 0.99f && v.y > 0.99f) {
        EXPECT_NEAR(v.z, 1, 1e-3);
        ExpectNearColor(v, 1, 1, 0, 1);
      } else {
        EXPECT_NEAR(v.z, 0, 1e-3);
        ExpectNearColor(v, 0, 0, 1, 1);
      }
    }
  // A quad sent as two triangles repeats some corners, so four is only the least number of visits.
  EXPECT_GE(corners, 4);
}

TEST_F(ThreeDGraphs, TheColourRunsThroughTheHuesBetweenTheEnds) {
  SetSurface([](float x, float) { return x; });
  Describe(surface.GetInfo().GetXInfo(), kInteger, 0, 2); // positions 0, 0.5, 1
  Describe(surface.GetInfo().GetYInfo(), kInteger, 0, 1);
  // The middle column has the value 1, half of this range, and so the hue halfway between 0 and 4.
  // Mixing red and blue channel by channel would give purple there instead of green.
  Describe(surface.GetInfo().GetZInfo(), kContinuous, 0, 2);
  C3DColorSurface node(surface);
  node.SetLowColor(CRGBColor(255, 0, 0)); // hue 0
  node.SetHighColor(CRGBColor(0, 0, 255)); // hue 4: through green
  auto primitives = Feedback([&] { node.Draw(); });
  // Without this flag the test would pass if no vertex lay near the middle.
  bool sawMiddle = false;
  for (const SPrimitive& p : primitives)
    for (const SVertex& v : p.vertices)
      if (std::fabs(v.x - 0.5f) < 0.02f) {
        sawMiddle = true;
        ExpectNearColor(v, 0, 1, 0, 1); // hue 2
      }
  EXPECT_TRUE(sawMiddle);
}

TEST_F(ThreeDGraphs, TheDrawStyleChoosesPointsOutlinesOrSolidQuads) {
  SetSurface([](float x, float y) { return x * y; });
  Describe(surface.GetInfo().GetXInfo(), kInteger, 0, 2);
  Describe(surface.GetInfo().GetYInfo(), kInteger, 0, 2);
  C3DColorSurface node(surface);
  EXPECT_EQ(node.GetDrawStyle(), k3DDrawSolid);
  auto solid = Feedback([&] { node.Draw(); });
  EXPECT_EQ(QuadCount(solid), 4.0);
  node.SetDrawStyle(k3DDrawWireframe);
  auto outlines = Feedback([&] { node.Draw(); });
  EXPECT_EQ(QuadCount(outlines), 0.0);
  // Each of the four quads is outlined on its own, so inner edges come twice; drawn once each, the
  // edges would number 12.
  EXPECT_EQ(CountTokens(outlines, {GL_LINE_TOKEN, GL_LINE_RESET_TOKEN}), 16) << "four edges a quad, no diagonal";
  node.SetDrawStyle(k3DDrawPoints);
  auto points = Feedback([&] { node.Draw(); });
  // Points follow the quads as well: four corners for each of four quads, though the mesh has only
  // nine places.
  EXPECT_EQ(CountTokens(points, {GL_POINT_TOKEN}), 16);
  node.SetDrawStyle(7); // any other style is solid
  EXPECT_EQ(QuadCount(Feedback([&] { node.Draw(); })), 4.0);
  // The polygon mode belongs to the GL context and not to the node, so it is set back to filled
  // whatever the styles above left.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST_F(ThreeDGraphs, ASurfaceWithFewerThanTwoPositionsDrawsNothing) {
  SetSurface([](float, float) { return 0.5f; });
  Describe(surface.GetInfo().GetXInfo(), kInteger, 3, 3); // one position
  C3DColorSurface node(surface);
  // The count shows that the node gives up before it evaluates the function, and does not merely
  // drop the result.
  calls = 0;
  EXPECT_TRUE(Feedback([&] { node.Draw(); }).empty());
  EXPECT_EQ(calls, 0);
}

TEST_F(ThreeDGraphs, ASurfacesWorkIsBoundedWhateverItsPositionsCounts) {
  SetSurface([](float, float) { return 0.5f; });
  Describe(surface.GetInfo().GetXInfo(), kInteger, 0, 1e9f);
  Describe(surface.GetInfo().GetYInfo(), kInteger, 0, 1e9f);
  C3DColorSurface node(surface);
  // The viewer itself has to report more positions than the limit. Otherwise the count below would
  // not show that it is the drawing that holds to it.
  ASSERT_GT(node.GetViewer().GetXConfig().GetPositionsCount(), kMax3DSurfacePositions);
  calls = 0;
  // The node is drawn in normal render mode, so the amount of geometry does not have to fit the
  // buffer of Feedback.
  glRenderMode(GL_RENDER);
  node.Draw();
  EXPECT_EQ(calls, kMax3DSurfacePositions * kMax3DSurfacePositions);
}

TEST_F(ThreeDGraphs, ASurfaceRaisesChangesOnlyWhileVisible) {
  SetSurface([](float, float) { return 0.5f; });
  C3DColorSurface node(surface);
  CEventCounter changes(node.GetChangedEventProvider());
  SetSurface([](float, float) { return 0.25f; });
  EXPECT_EQ(changes.GetCount(), 1);
  // These are the colours and the style the node starts with, so none of the three calls may raise
  // an event.
  node.SetLowColor(CRGBColor(0, 0, 0));
  node.SetHighColor(CRGBColor(255, 255, 255));
  node.SetDrawStyle(k3DDrawSolid);
  EXPECT_EQ(changes.GetCount(), 1) << "the same values change nothing";
  node.SetLowColor(CRGBColor(1, 2, 3));
  EXPECT_EQ(changes.GetCount(), 2);
  EXPECT_EQ(node.GetLowColor(), CRGBColor(1, 2, 3));
  node.GetViewer().GetXConfig().SetZoom(2);
  EXPECT_GE(changes.GetCount(), 3);
  node.SetVisible(false);
  // The count is taken after hiding, so an event raised by the hiding itself does not matter.
  const int hidden = changes.GetCount();
  SetSurface([](float, float) { return 0.75f; });
  node.SetHighColor(CRGBColor(9, 9, 9));
  node.SetDrawStyle(k3DDrawPoints);
  EXPECT_EQ(changes.GetCount(), hidden);
}

TEST_F(ThreeDGraphs, PictureOfAColouredSurface) {
  SetSurface([](float x, float y) { return x * y; });
  Describe(surface.GetInfo().GetXInfo(), kInteger, 0, 16);
  Describe(surface.GetInfo().GetYInfo(), kInteger, 0, 16);
  Describe(surface.GetInfo().GetZInfo(), kContinuous, 0, 256);
  C3DColorSurface node(surface);
  node.SetLowColor(CRGBColor(0, 0, 255));
  node.SetHighColor(CRGBColor(255, 255, 0));
  OrrinTest::SPicture picture = Render(window, node);
  OrrinTest::SaveToLook("3d_color_surface", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("widgets/opengl/3d_color_surface", picture, 24, 40), "");
}

TEST_F(ThreeDGraphs, PictureOfASurfaceAndAGridInAViewTurnedByTheTrackball) {
  // As a skin sets a view up: a group holding the nodes, the default
  // viewpoint two units away, then the user turns it.
  SetSurface([](float x, float y) { return x * y; });
  Describe(surface.GetInfo().GetXInfo(), kInteger, 0, 8);
  Describe(surface.GetInfo().GetYInfo(), kInteger, 0, 8);
  Describe(surface.GetInfo().GetZInfo(), kContinuous, 0, 64);
  // One description serves all three axes of the grid. It is declared ahead of the viewer and so
  // outlives the nodes drawn from it.
  Objects::CParamInfo axis;
  Describe(axis, kInteger, 0, 4);
  auto* root = new GUI::OpenGL::C3DCompositeObject;
  // The nodes fill the cube from 0 to 1. Moving its centre to the origin makes the view turn about
  // the middle of the data and not about a corner.
  root->SetPosition({-0.5f, -0.5f, -0.5f});
  auto* colors = new C3DColorSurface(surface);
  colors->SetLowColor(CRGBColor(0, 0, 255));
  colors->SetHighColor(CRGBColor(255, 0, 0));
  root->AddChild(colors);
  root->AddChild(new C3DGrid(axis, axis, axis));

  Platform::WNDCLASS hostClass;
  hostClass.lpfnWndProc = OrrinTest::PlainWindowProc;
  hostClass.lpszClassName = "Orrin3DViewHost";
  Platform::RegisterClass(&hostClass);
  Platform::HWND host = Platform::CreateWindowEx(0, "Orrin3DViewHost", "", Platform::WS_POPUP | Platform::WS_VISIBLE,
                                                 200, 200, 96, 96, nullptr, nullptr, nullptr, nullptr);
  {
    // The viewer lives in this inner block so that it is gone before the adapters and the host
    // window are destroyed.
    GUI::IWidget* adapter = GUI::CWidgetAdapter::GetWidgetFromHandle(host);
    ASSERT_NE(adapter, nullptr);
    GUI::OpenGL::CGUI3DObjectViewer viewer(root);
    viewer.SetSize(Graphics::C2DSize(96, 96));
    ASSERT_TRUE(viewer.Create(*adapter));
    // Changing the default comes before the reset, which puts the view at that default. The
    // distance checked after the wheel counts from -2.
    viewer.SetDefaultTranslationZ(-2);
    viewer.ResetView();
    Platform::PumpUntilIdle();
    Platform::CScriptedInput input;
    // The first drag goes up by 28 pixels in four moves, the second to the right by 14 in two, so
    // the picture shows a view turned by both.
    input.Drag(viewer.GetHandle(), Platform::POINT{48, 48}, Platform::POINT{48, 20}, 4);
    input.Drag(viewer.GetHandle(), Platform::POINT{48, 48}, Platform::POINT{62, 48}, 2);
    EXPECT_NE(viewer.GetRotationX(), 0);
    input.Wheel(2); // the press gave the view the focus
    // Two notches move the view from -2 to -2.6, which is 0.3 further away for each.
    EXPECT_FLOAT_EQ(viewer.GetTranslationZ(), -2.6f);
    // Pending paints have to be done before the capture. They also empty the update region, so a
    // region found later can only come from the change of data.
    Platform::PumpUntilIdle();
    Platform::SWindowImage image;
    Platform::CaptureWindow(viewer.GetHandle(), image);
    OrrinTest::SPicture picture(image.width, image.height);
    picture.pixels = image.pixels;
    OrrinTest::SaveToLook("3d_view", picture);
    EXPECT_EQ(OrrinTest::CompareWithPngGolden("widgets/opengl/3d_view", picture, 24, 40), "");
    // A change of the data repaints the view.
    Platform::RECT update;
    SetSurface([](float x, float) { return x; });
    // No messages are pumped between the change and this query, because painting would clear the
    // region the test looks for.
    EXPECT_TRUE(Platform::GetUpdateRect(viewer.GetHandle(), &update, false));
  }
  // The order matters: adapters first, then the window, then the class, since Windows does not
  // unregister a class that still has a window.
  GUI::DestroyWidgetAdapters();
  Platform::DestroyWindow(host);
  Platform::UnregisterClass("Orrin3DViewHost", nullptr);
}

// ---------------------------------------------------------------------------
// Curves

class ThreeDCurves : public ThreeDGraphs {
protected:
  void SetUp() override {
    // A skip in the base returns only from the base's SetUp. What follows here still runs, but it
    // only fills in data and needs no GL context.
    ThreeDGraphs::SetUp();
    for (Objects::CCaptureCurve* curve : {&xCurve, &yCurve}) {
      Describe(curve->GetInfo().GetXInfo(), kContinuous, 0, 1);
      Describe(curve->GetInfo().GetYInfo(), kContinuous, -1, 1);
      // Describe puts the default at the minimum, so the default has to be set after it. In a
      // range of -1 to 1, 0 maps to the position 0.5.
      curve->GetInfo().GetYInfo().SetDefault(0);
    }
    xCurve.SetValue(Math::TFunction<&Math::FunctionsLibrary::Sin>());
    yCurve.SetValue(Math::TFunction<&Math::FunctionsLibrary::Cos>());
  }
  Objects::CCaptureCurve xCurve;
  Objects::CCaptureCurve yCurve;
};

TEST_F(ThreeDCurves, TwoPositionsGiveOneSegmentAndOneCurtainQuad) {
  C3DXYZCurves node(xCurve, yCurve);
  EXPECT_EQ(node.GetPositionsCount(), 1024);
  node.SetColor(CRGBColor(255, 0, 0));
  node.SetPositionsCount(2);
  node.SetOpacity(0.8f);
  auto primitives = Feedback([&] { node.Draw(); });
  // This check has to stop the test when it fails, because the search for the line below is
  // dereferenced without a test for the end.
  ASSERT_EQ(CountTokens(primitives, {GL_LINE_TOKEN, GL_LINE_RESET_TOKEN}), 1);
  EXPECT_EQ(QuadCount(primitives), 1.0);
  // The curtain is drawn at half the node's opacity: 0.8 for the line gives 0.4 for the polygon.
  for (const SPrimitive& p : primitives)
    for (const SVertex& v : p.vertices)
      ExpectNearColor(v, 1, 0, 0, p.token == GL_POLYGON_TOKEN ? 0.4f : 0.8f);
  // The path runs from (sin 0, cos 0) at z 0 to (sin 1, cos 1) at z 1, in positions of -1..1.
  const SPrimitive& line = *std::find_if(primitives.begin(), primitives.end(),
                                         [](const SPrimitive& p) { return p.token != GL_POLYGON_TOKEN; });
  // Values from -1 to 1 map to (value + 1) / 2, so sin 0 = 0 lands at 0.5 and cos 0 = 1 at 1. The
  // other end lands at about 0.92 and 0.77.
  EXPECT_NEAR(line.vertices[0].x, 0.5f, 0.02f);
  EXPECT_NEAR(line.vertices[0].y, 1.0f, 0.02f);
  EXPECT_NEAR(line.vertices[0].z, 0.0f, 1e-3);
  EXPECT_NEAR(line.vertices[1].x, (std::sin(1.0f) + 1) / 2, 0.02f);
  EXPECT_NEAR(line.vertices[1].y, (std::cos(1.0f) + 1) / 2, 0.02f);
  EXPECT_NEAR(line.vertices[1].z, 1.0f, 1e-3);
  // The curtain reaches down to the defaults' line (0.5, 0.5).
  bool sawBase = false;
  for (const SPrimitive& p : primitives)
    if (p.token == GL_POLYGON_TOKEN)
      for (const SVertex& v : p.vertices)
        if (std::fabs(v.x - 0.5f) < 0.02f && std::fabs(v.y - 0.5f) < 0.02f) sawBase = true;
  EXPECT_TRUE(sawBase);
}

TEST_F(ThreeDCurves, ThePathIsOneConnectedLine) {
  C3DXYZCurves node(xCurve, yCurve);
  node.SetPositionsCount(10);
  auto primitives = Feedback([&] { node.Draw(); });
  std::vector<const SPrimitive*> lines;
  for (const SPrimitive& p : primitives)
    if (p.token != GL_POLYGON_TOKEN) lines.push_back(&p);
  // Ten positions give nine segments, with one curtain quad under each. The loop below then checks
  // that each segment starts where the one before it ended.
  ASSERT_EQ(lines.size(), 9u);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_NEAR(lines[i]->vertices[0].x, lines[i - 1]->vertices[1].x, 1e-4);
    EXPECT_NEAR(lines[i]->vertices[0].z, lines[i - 1]->vertices[1].z, 1e-4);
  }
  EXPECT_EQ(QuadCount(primitives), 9.0);
}

TEST_F(ThreeDCurves, PositionsCountsAreBounded) {
  C3DXYZCurves node(xCurve, yCurve);
  CEventCounter changes(node.GetChangedEventProvider());
  // Fewer than two positions make no segment, so one position and a negative count both draw
  // nothing, yet each still counts as a change.
  node.SetPositionsCount(1);
  EXPECT_TRUE(Feedback([&] { node.Draw(); }).empty());
  node.SetPositionsCount(-5);
  EXPECT_TRUE(Feedback([&] { node.Draw(); }).empty());
  node.SetPositionsCount(2000000000);
  EXPECT_EQ(node.GetPositionsCount(), kMax3DCurvePositions);
  EXPECT_EQ(changes.GetCount(), 3);
  // The request is cut to the limit the node already holds, so nothing changes and no event is
  // raised.
  node.SetPositionsCount(kMax3DCurvePositions + 1);
  EXPECT_EQ(changes.GetCount(), 3);
  node.SetVisible(false);
  const int hidden = changes.GetCount();
  node.SetColor(CRGBColor(1, 1, 1));
  xCurve.SetValue(Math::TFunction<&Math::FunctionsLibrary::Identity>());
  EXPECT_EQ(changes.GetCount(), hidden);
  node.SetVisible(true);
  xCurve.SetValue(Math::TFunction<&Math::FunctionsLibrary::Sin>());
  yCurve.SetValue(Math::TFunction<&Math::FunctionsLibrary::Sin>());
  // The three events cover the showing of the node and the two new curves. The changes made while
  // it was hidden add none.
  EXPECT_EQ(changes.GetCount(), hidden + 3);
}

TEST_F(ThreeDCurves, PictureOfACurveWithItsCurtain) {
  xCurve.SetValue(Math::TFunction<&Math::FunctionsLibrary::Sin>());
  // Over a full turn of 2 pi, sine and cosine trace a circle while z rises from 0 to 1, so the
  // picture shows one turn of a helix.
  Describe(xCurve.GetInfo().GetXInfo(), kContinuous, 0, 6.2831853f);
  Describe(yCurve.GetInfo().GetXInfo(), kContinuous, 0, 6.2831853f);
  yCurve.GetInfo().GetYInfo().SetDefault(0);
  xCurve.GetInfo().GetYInfo().SetDefault(0);
  C3DXYZCurves node(xCurve, yCurve);
  node.SetColor(CRGBColor(255, 160, 0));
  node.SetPositionsCount(64);
  OrrinTest::SPicture picture = Render(window, node);
  OrrinTest::SaveToLook("3d_xyz_curves", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("widgets/opengl/3d_xyz_curves", picture, 24, 40), "");
}

// ---------------------------------------------------------------------------
// Grid

class ThreeDGrid : public ThreeDGraphs {
protected:
  Objects::CParamInfo x, y, z;
};

// The member pointers choose the axes, so one function serves every direction. A line counts if it
// is longer than 0.5 on the first axis and constant on the second; 0.75 becomes 3. The set merges
// lines at the same place in different planes.
std::set<int> Quarters(const std::vector<SPrimitive>& lines, float SVertex::*along, float SVertex::*across) {
  // The positions (in quarters) of the lines that run along one axis.
  std::set<int> result;
  for (const SPrimitive& line : lines) {
    const SVertex& a = line.vertices[0];
    const SVertex& b = line.vertices[1];
    if (std::fabs(a.*along - b.*along) > 0.5f && std::fabs(a.*across - b.*across) < 1e-3f)
      result.insert(int(std::lround(a.*across * 4)));
  }
  return result;
}

TEST_F(ThreeDGrid, FivePositionsWithTheDefaultAtTheMinimumGiveLinesAtEveryQuarter) {
  for (Objects::CParamInfo* info : {&x, &y, &z}) Describe(*info, kInteger, 0, 4);
  C3DGrid node(x, y, z);
  node.SetOpacity(0.5f);
  auto lines = Feedback([&] { node.Draw(); });
  EXPECT_EQ(CountTokens(lines, {GL_LINE_TOKEN, GL_LINE_RESET_TOKEN}), int(lines.size()));
  // Three planes each carry five lines in both of their directions, which makes 30.
  EXPECT_EQ(lines.size(), 3u * 5u * 2u);
  for (const SPrimitive& p : lines)
    for (const SVertex& v : p.vertices) ExpectNearColor(v, 225 / 255.0f, 225 / 255.0f, 225 / 255.0f, 0.5f);
  const std::set<int> all{0, 1, 2, 3, 4};
  // Lines along y at each x (plane z = 0) and lines along x at each y.
  EXPECT_EQ(Quarters(lines, &SVertex::y, &SVertex::x), all);
  EXPECT_EQ(Quarters(lines, &SVertex::x, &SVertex::y), all);
  // Lines along z at each x belong to an upright plane, so this covers more than the floor that
  // the two checks above can find.
  EXPECT_EQ(Quarters(lines, &SVertex::z, &SVertex::x), all);
}

TEST_F(ThreeDGrid, LinesAreLaidFromTheDefaultOutward) {
  for (Objects::CParamInfo* info : {&x, &y, &z}) Describe(*info, kContinuous, 0, 1);
  // Steps of 0.1 from 0.3 reach 0 after three steps down and 1 after seven up, eleven places in
  // all. Describe had put the default at 0, so it is moved afterwards.
  x.SetDefault(0.3f);
  C3DGrid node(x, y, z);
  auto lines = Feedback([&] { node.Draw(); });
  // Continuous axes take 11 positions: x lines at 0.3 +- k/10.
  std::set<int> tenths;
  for (const SPrimitive& line : lines) {
    const SVertex& a = line.vertices[0];
    const SVertex& b = line.vertices[1];
    if (std::fabs(a.y - b.y) > 0.5f && std::fabs(a.x - b.x) < 1e-3f) tenths.insert(int(std::lround(a.x * 10)));
  }
  EXPECT_EQ(tenths, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(tenths.count(3));
}

TEST_F(ThreeDGrid, AnAxisOfOnePositionDrawsNothingAndHugeCountsAreBounded) {
  // The other two axes keep eleven positions each, so the empty result shows that one axis without
  // extent is enough to stop the whole grid.
  Describe(x, kInteger, 2, 2);
  Describe(y, kContinuous, 0, 1);
  Describe(z, kContinuous, 0, 1);
  {
    C3DGrid node(x, y, z);
    EXPECT_TRUE(Feedback([&] { node.Draw(); }).empty());
  }
  Describe(x, kInteger, 0, 2e9f);
  C3DGrid node(x, y, z);
  auto lines = Feedback([&] { node.Draw(); });
  // Each axis has its lines in two planes: twice the limited x positions with two to spare, and 2
  // * 11 for each of y and z. The lower bound that follows shows that the long axis is cut to the
  // limit and not left out.
  EXPECT_LE(lines.size(), std::size_t(2 * (kMax3DGridPositions + 2) + 4 * 11));
  EXPECT_GT(lines.size(), std::size_t(2 * kMax3DGridPositions - 4));
}

TEST_F(ThreeDGrid, TheGridFollowsItsMappingsWhileVisible) {
  for (Objects::CParamInfo* info : {&x, &y, &z}) Describe(*info, kInteger, 0, 4);
  C3DGrid node(x, y, z);
  CEventCounter changes(node.GetChangedEventProvider());
  node.GetXConfig().SetZoom(2);
  EXPECT_GE(changes.GetCount(), 1);
  const int before = changes.GetCount();
  // The description is changed after the node was built, so the event shows that the grid goes on
  // watching it and does not work from its first range alone.
  z.SetMax(8);
  EXPECT_GT(changes.GetCount(), before);
  node.SetVisible(false);
  const int hidden = changes.GetCount();
  y.SetMax(8);
  node.GetZConfig().SetZoom(3);
  // Neither a change of a range nor a zoom of a mapping may raise an event while the grid is
  // hidden.
  EXPECT_EQ(changes.GetCount(), hidden);
}

TEST_F(ThreeDGrid, PictureOfAGrid) {
  for (Objects::CParamInfo* info : {&x, &y, &z}) Describe(*info, kInteger, 0, 4);
  C3DGrid node(x, y, z);
  OrrinTest::SPicture picture = Render(window, node);
  OrrinTest::SaveToLook("3d_grid", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("widgets/opengl/3d_grid", picture, 24, 40), "");
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
