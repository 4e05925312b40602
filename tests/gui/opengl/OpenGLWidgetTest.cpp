// The OpenGL widget and the 3D view: creation with and without a
// multisampled format, failures of the context set-up, resizing and painting,
// the test scene's picture, and the trackball, pan, zoom and reset gestures
// under scripted input.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/WidgetTestSupport.h"
#include "gui/opengl/OpenGLWidget.h"
#include "gui/opengl/Rotation.h"
#include "platform/gui/ScriptedInput.h"
#include "support/EventCounter.h"
#include "tests/gui/opengl/GLTestSupport.h"

namespace Orrin::GUI::OpenGL {
namespace {

using OrrinTest::CEventCounter;
namespace P = Orrin::Platform;

class CProbeView : public COpenGLWidget {
public:
  int creates = 0;
  int setups = 0;
  int renders = 0;
  bool currentInSetup = false;
  bool currentInRender = false;

  void HandleMessage(INativeEvent& event) override {
    if (event.GetMessage() == P::WM_CREATE) ++creates;
    COpenGLWidget::HandleMessage(event);
  }
  // The samples of the window's pixel format.
  int Samples() {
    P::HDC dc = P::GetDC(GetHandle());
    int attribute = P::WGL_SAMPLES_ARB;
    int samples = -1;
    P::wglGetPixelFormatAttribivARB(dc, GetPixelFormatIndex(), 0, 1, &attribute, &samples);
    P::ReleaseDC(GetHandle(), dc);
    return samples;
  }
  using COpenGLWidget::DoneCurrent;
  using COpenGLWidget::MakeCurrent;

protected:
  void SetupView() override {
    ++setups;
    currentInSetup = P::wglGetCurrentContext() != nullptr;
    COpenGLWidget::SetupView();
  }
  void Render() override {
    ++renders;
    currentInRender = P::wglGetCurrentContext() != nullptr;
    COpenGLWidget::Render();
  }
};

class OpenGLWidgetTest : public OrrinTest::CWidgetTest {
protected:
  void SetUp() override {
    CWidgetTest::SetUp();
    P::SetGLTestSettings(P::SGLTestSettings());
    if (!P::IsGLAvailable()) GTEST_SKIP() << "no GL display";
  }
  void TearDown() override {
    P::SetGLTestSettings(P::SGLTestSettings());
    CWidgetTest::TearDown();
  }
  bool Create(CProbeView& view, int width = 120, int height = 90) {
    const bool created = CreateAt(view, Host(), C2DRectangle(10, 10, width, height));
    P::PumpUntilIdle();
    return created;
  }
  // The client point of the view where the scene's origin is seen.
  static C2DPoint ProjectedOrigin(CProbeView& view) {
    EXPECT_TRUE(view.MakeCurrent());
    GLint viewport[4];
    GLdouble projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    view.DoneCurrent();
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double x, y, z;
    gluProject(view.GetTranslationX(), view.GetTranslationY(), view.GetTranslationZ(), identity, projection,
               viewport, &x, &y, &z);
    return C2DPoint(int(std::lround(x)), int(std::lround(view.GetClientSize().height - y)));
  }
  P::POINT Client(const C2DPoint& p) { return P::POINT{p.x, p.y}; }
  // The test scene from the viewpoint of the pictures: 7 away, turned 20
  // degrees about x and 30 about y.
  static void ShowTestScene(CProbeView& view) {
    view.SetDefaultTranslationZ(-7);
    view.SetDefaultRotationX(20);
    view.SetDefaultRotationY(30);
    view.ResetView();
  }

  P::CScriptedInput input;
};

TEST_F(OpenGLWidgetTest, AMultisampledFormatTakesASecondWindow) {
  CProbeView view;
  EXPECT_STREQ(view.GetVendor().GetString(), "");
  EXPECT_STREQ(view.GetRenderer().GetString(), "");
  ASSERT_TRUE(Create(view));
  EXPECT_EQ(view.creates, 2);
  EXPECT_TRUE(view.HasContext());
  EXPECT_EQ(view.Samples(), 4);
  P::HDC dc = P::GetDC(view.GetHandle());
  int attributes[] = {P::WGL_COLOR_BITS_ARB, P::WGL_ALPHA_BITS_ARB, P::WGL_DEPTH_BITS_ARB, P::WGL_DOUBLE_BUFFER_ARB,
                      P::WGL_ACCELERATION_ARB};
  int values[5] = {};
  P::wglGetPixelFormatAttribivARB(dc, view.GetPixelFormatIndex(), 0, 5, attributes, values);
  P::ReleaseDC(view.GetHandle(), dc);
  EXPECT_EQ(values[0], 24);
  EXPECT_EQ(values[1], 8);
  EXPECT_EQ(values[2], 16);
  EXPECT_EQ(values[3], 1);
  EXPECT_EQ(values[4], P::WGL_FULL_ACCELERATION_ARB);
  EXPECT_STRNE(view.GetVendor().GetString(), "");
  EXPECT_NE(std::string(view.GetRenderer().GetString()).find("llvmpipe"), std::string::npos);
  EXPECT_STRNE(view.GetVersion().GetString(), "");
}

TEST_F(OpenGLWidgetTest, WithoutTheMultisampleQueryTheWindowIsMadeOnceWithThePlainFormat) {
  P::SGLTestSettings settings;
  settings.maxSamples = 0;
  P::SetGLTestSettings(settings);
  CProbeView view;
  ASSERT_TRUE(Create(view));
  EXPECT_EQ(view.creates, 1);
  EXPECT_EQ(view.Samples(), 0);
  P::PIXELFORMATDESCRIPTOR format;
  P::HDC dc = P::GetDC(view.GetHandle());
  P::DescribePixelFormat(dc, view.GetPixelFormatIndex(), sizeof(format), &format);
  P::ReleaseDC(view.GetHandle(), dc);
  EXPECT_EQ(format.cColorBits, 32);
  EXPECT_EQ(format.cDepthBits, 32);
  EXPECT_EQ(format.iPixelType, P::PFD_TYPE_RGBA);
  EXPECT_TRUE(format.dwFlags & P::PFD_DOUBLEBUFFER);
  EXPECT_STRNE(view.GetRenderer().GetString(), "");
}

TEST_F(OpenGLWidgetTest, AFailedMultisampleContextFallsBackToThePlainFormat) {
  P::SGLTestSettings settings;
  settings.failCreateMultisampleContext = true;
  P::SetGLTestSettings(settings);
  CProbeView view;
  ASSERT_TRUE(Create(view));
  EXPECT_EQ(view.creates, 3);
  EXPECT_TRUE(view.HasContext());
  EXPECT_EQ(view.Samples(), 0);
  P::InvalidateRect(view.GetHandle(), nullptr, false);
  P::PumpUntilIdle();
  EXPECT_GE(view.renders, 1);
}

TEST_F(OpenGLWidgetTest, AWidgetWithoutAContextStaysBlankAndSkipsSetUpAndRendering) {
  for (bool failFormat : {false, true}) {
    P::SGLTestSettings settings;
    settings.failCreateContext = !failFormat;
    settings.failSetPixelFormat = failFormat;
    P::SetGLTestSettings(settings);
    CProbeView view;
    ASSERT_TRUE(Create(view)) << "the window is made even so";
    EXPECT_FALSE(view.HasContext());
    EXPECT_STREQ(view.GetRenderer().GetString(), "");
    view.SetSize(C2DSize(100, 80));
    P::InvalidateRect(view.GetHandle(), nullptr, false);
    P::PumpUntilIdle();
    EXPECT_EQ(view.setups, 0);
    EXPECT_EQ(view.renders, 0);
    EXPECT_FALSE(view.MakeCurrent());
    input.Drag(view.GetHandle(), P::POINT{50, 40}, P::POINT{70, 40});
    EXPECT_EQ(view.GetRotationY(), 0.0f);
  }
}

TEST_F(OpenGLWidgetTest, AResizeSetsUpOnceAndAPaintRendersOnceWithTheContextCurrent) {
  CProbeView view;
  ASSERT_TRUE(Create(view));
  view.setups = view.renders = 0;
  view.SetSize(C2DSize(100, 70));
  EXPECT_EQ(view.setups, 1);
  EXPECT_TRUE(view.currentInSetup);
  EXPECT_EQ(P::wglGetCurrentContext(), nullptr) << "current only while it works";
  P::PumpUntilIdle();
  EXPECT_EQ(view.renders, 1);
  EXPECT_TRUE(view.currentInRender);
  EXPECT_EQ(P::wglGetCurrentContext(), nullptr);
}

TEST_F(OpenGLWidgetTest, AViewWithAnEmptySideNeitherSetsUpNorRenders) {
  CProbeView view;
  ASSERT_TRUE(Create(view));
  view.setups = view.renders = 0;
  view.SetSize(C2DSize(100, 0));
  view.InvalidateAll();
  P::PumpUntilIdle();
  view.SetSize(C2DSize(0, 50));
  P::InvalidateRect(view.GetHandle(), nullptr, false);
  P::PumpUntilIdle();
  EXPECT_EQ(view.setups, 0);
  EXPECT_EQ(view.renders, 0);
  view.SetSize(C2DSize(60, 50));
  P::PumpUntilIdle();
  EXPECT_EQ(view.setups, 1);
  EXPECT_EQ(view.renders, 1);
}

TEST_F(OpenGLWidgetTest, PictureOfTheTestScene) {
  CProbeView view;
  ASSERT_TRUE(Create(view, 96, 64));
  ShowTestScene(view);
  P::PumpUntilIdle();
  P::SWindowImage image = Capture(view.GetHandle());
  OrrinTest::SPicture picture(image.width, image.height);
  picture.pixels = image.pixels;
  OrrinTest::SaveToLook("gl_test_scene", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("gui/opengl/gl_test_scene", picture, 24, 40), "");
}

// A program's own widget on the base: a quad lit by GL_LIGHT0 on the left, a
// quad covered by a texture of one colour on the right, with the state it
// draws with set once in SetupView (as the base invites) or at every paint.
// The red view sets GL_LIGHT0 (a red light from the upper right) and makes
// a red texture; the other relies on the default light and makes a green
// texture.
class CStateView : public COpenGLWidgetBase {
public:
  CStateView(bool red, bool atEveryPaint) : m_red(red), m_atEveryPaint(atEveryPaint) {}

protected:
  void SetupView() override {
    if (!m_atEveryPaint)
      SetState();
  }
  void Render() override {
    if (m_atEveryPaint)
      SetState();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Normals turned apart at the corners, so that the light shades the quad.
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glNormal3f(-0.6f, -0.6f, 0.5f);
    glVertex2f(-0.9f, -0.9f);
    glNormal3f(0.6f, -0.6f, 0.5f);
    glVertex2f(-0.1f, -0.9f);
    glNormal3f(0.6f, 0.6f, 0.5f);
    glVertex2f(-0.1f, 0.9f);
    glNormal3f(-0.6f, 0.6f, 0.5f);
    glVertex2f(-0.9f, 0.9f);
    glEnd();
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0.1f, -0.9f);
    glTexCoord2f(1, 0);
    glVertex2f(0.9f, -0.9f);
    glTexCoord2f(1, 1);
    glVertex2f(0.9f, 0.9f);
    glTexCoord2f(0, 1);
    glVertex2f(0.1f, 0.9f);
    glEnd();
  }

private:
  void SetState() {
    glEnable(GL_LIGHT0);
    if (m_red || m_atEveryPaint) {
      // Set at every paint as a view that sets all it uses: the default
      // values for the other view.
      const GLfloat diffuse[] = {1, m_red ? 0.1f : 1, m_red ? 0.1f : 1, 1};
      const GLfloat position[] = {m_red ? 1.0f : 0, m_red ? 1.0f : 0, 1, 0};
      glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
      glLightfv(GL_LIGHT0, GL_POSITION, position);
    }
    // Made at each set-up, once when set at every paint.
    if (!m_atEveryPaint || m_texture == 0) {
      const std::vector<std::uint32_t> texels(4, m_red ? 0xFF0000FFu : 0xFF00FF00u); // RGBA bytes
      glGenTextures(1, &m_texture);
      glBindTexture(GL_TEXTURE_2D, m_texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }

  bool m_red;
  bool m_atEveryPaint;
  GLuint m_texture = 0;
};

// Each widget keeps to itself the state it sets and the objects it makes, as
// a context of its own does: side by side, painted in turns, a view that
// relies on the default light beside one that sets GL_LIGHT0, each with a
// texture of its own bound, draw as each draws alone, whether they set their
// state once in SetupView or at every paint. (A plain format: one window and
// context a view.)
TEST_F(OpenGLWidgetTest, ViewsSideBySideDrawAsEachDrawsAlone) {
  P::SGLTestSettings settings;
  settings.maxSamples = 0;
  P::SetGLTestSettings(settings);
  const C2DRectangle leftPlace(5, 5, 90, 90);
  const C2DRectangle rightPlace(100, 5, 90, 90);
  const auto alone = [&](bool red, bool atEveryPaint, const C2DRectangle& place) {
    CStateView view(red, atEveryPaint);
    EXPECT_TRUE(CreateAt(view, Host(), place));
    return Capture(view.GetHandle());
  };
  const auto differing = [](const P::SWindowImage& a, const P::SWindowImage& b, int fromX, int toX) {
    if (a.pixels.size() != b.pixels.size())
      return -1;
    int count = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = fromX; x < toX; ++x)
        count += a.At(x, y) != b.At(x, y) ? 1 : 0;
    return count;
  };
  for (bool atEveryPaint : {false, true}) {
    SCOPED_TRACE(atEveryPaint ? "set at every paint" : "set up once");
    const P::SWindowImage otherAlone = alone(false, atEveryPaint, rightPlace);
    const P::SWindowImage redAlone = alone(true, atEveryPaint, leftPlace);
    ASSERT_EQ(redAlone.pixels.size(), std::size_t(90 * 90));
    EXPECT_GT(differing(redAlone, otherAlone, 0, 45), 1000) << "the lights differ";
    EXPECT_EQ(redAlone.At(67, 45), 0xFFFF0000u);
    EXPECT_EQ(otherAlone.At(67, 45), 0xFF00FF00u);
    CStateView red(true, atEveryPaint);
    CStateView other(false, atEveryPaint);
    ASSERT_TRUE(CreateAt(red, Host(), leftPlace));
    ASSERT_TRUE(CreateAt(other, Host(), rightPlace));
    P::PumpUntilIdle();
    red.InvalidateAll();
    P::PumpUntilIdle();
    other.InvalidateAll();
    red.InvalidateAll();
    const P::SWindowImage redShown = Capture(red.GetHandle());
    const P::SWindowImage otherShown = Capture(other.GetHandle());
    OrrinTest::SaveToLook(std::string("gl_side_by_side_") + (atEveryPaint ? "every_paint" : "once"),
                          OrrinTest::ToPicture(Capture(m_host)));
    EXPECT_EQ(differing(redShown, redAlone, 0, 45), 0) << "the red light's side";
    EXPECT_EQ(differing(otherShown, otherAlone, 0, 45), 0) << "the default light's side";
    EXPECT_EQ(differing(redShown, redAlone, 45, 90), 0) << "the red texture's side";
    EXPECT_EQ(differing(otherShown, otherAlone, 45, 90), 0) << "the green texture's side";
  }
}

// A view that makes a 1024 x 1024 texture in SetupView and looks, before it
// does, for the textures of the views before it.
class CTextureView : public COpenGLWidgetBase {
public:
  explicit CTextureView(const std::vector<GLuint>& earlier) : m_earlier(earlier) {}
  GLuint texture = 0;
  bool foundEarlierTextures = false;

protected:
  void SetupView() override {
    if (texture != 0)
      return;
    for (GLuint name : m_earlier)
      foundEarlierTextures = foundEarlierTextures || glIsTexture(name) == GL_TRUE;
    const std::vector<std::uint32_t> texels(1024 * 1024, 0xFF808080u);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  void Render() override { glClear(GL_COLOR_BUFFER_BIT); }

private:
  const std::vector<GLuint>& m_earlier;
};

// The objects a widget makes go with it, as they go with a context of its
// own: views that each make a 1024 x 1024 texture in SetupView, made and
// destroyed one after another, find none of the textures of the views before
// them, and each view's context is deleted with it (40 such views leave the
// process's resident memory where the first left it).
TEST_F(OpenGLWidgetTest, TheObjectsOfAViewGoWithIt) {
  P::SGLTestSettings settings;
  settings.maxSamples = 0; // one window and context a view
  P::SetGLTestSettings(settings);
  const int before = P::GetGLContextCount();
  std::vector<GLuint> made;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    CTextureView view(made);
    ASSERT_TRUE(CreateAt(view, Host(), C2DRectangle(10, 10, 30, 20)));
    P::PumpUntilIdle();
    ASSERT_NE(view.texture, 0u);
    EXPECT_FALSE(view.foundEarlierTextures);
    EXPECT_EQ(P::GetGLContextCount(), before + 1);
    made.push_back(view.texture);
  }
  EXPECT_EQ(P::GetGLContextCount(), before);
}

// A view that lies partly outside its host shows, where it shows, the very
// picture it draws when it lies whole inside (its frame covers only that
// part, placed by the viewport).
TEST_F(OpenGLWidgetTest, AViewPartlyOutsideItsHostShowsItsPictureWhereItShows) {
  const P::RECT host{0, 0, 200, 160};
  P::SWindowImage whole;
  {
    CProbeView view;
    ASSERT_TRUE(Create(view, 96, 64));
    ShowTestScene(view);
    whole = Capture(view.GetHandle());
    ASSERT_EQ(whole.width, 96);
  }
  const struct {
    int x, y;
  } places[] = {{host.right - 40, host.bottom - 30}, {-56, -34}, {-10, host.bottom - 20}};
  for (const auto& place : places) {
    SCOPED_TRACE(testing::Message() << place.x << ", " << place.y);
    CProbeView view;
    ASSERT_TRUE(CreateAt(view, Host(), C2DRectangle(place.x, place.y, 96, 64)));
    ShowTestScene(view);
    const P::SWindowImage shown = Capture(m_host);
    int compared = 0, largest = 0;
    for (int y = std::max(place.y, 0); y < std::min(place.y + 64, int(host.bottom)); ++y)
      for (int x = std::max(place.x, 0); x < std::min(place.x + 96, int(host.right)); ++x) {
        const std::uint32_t a = shown.At(x, y);
        const std::uint32_t b = whole.At(x - place.x, y - place.y);
        for (int shift : {0, 8, 16})
          largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        ++compared;
      }
    EXPECT_GT(compared, 500);
    EXPECT_LE(largest, 2);
  }
}

// Making a view and setting it up (at creation and at each resize) makes no
// frame: its buffers come with its first paint.
TEST_F(OpenGLWidgetTest, AViewMakesItsFrameWhenItPaintsNotBefore) {
  const std::size_t before = P::GetGLFrameBytes();
  CProbeView view;
  ASSERT_TRUE(CreateAt(view, Host(), C2DRectangle(10, 10, 120, 90)));
  ASSERT_TRUE(view.HasContext());
  EXPECT_STRNE(view.GetRenderer().GetString(), "");
  const int setups = view.setups;
  EXPECT_GE(setups, 1);
  view.SetSize(C2DSize(100, 70));
  EXPECT_EQ(view.setups, setups + 1);
  EXPECT_EQ(view.renders, 0);
  EXPECT_EQ(P::GetGLFrameBytes(), before);
  P::PumpUntilIdle();
  EXPECT_EQ(view.renders, 1);
  EXPECT_GT(P::GetGLFrameBytes(), before);
}

// A view of which nothing shows, covered whole by a window above it or
// placed outside its host, neither draws nor holds a frame; a view covered in
// part draws, and shows its picture where it shows.
TEST_F(OpenGLWidgetTest, AViewOfWhichNothingShowsDrawsNothing) {
  P::SWindowImage whole;
  {
    CProbeView view;
    ASSERT_TRUE(Create(view, 96, 64));
    ShowTestScene(view);
    whole = Capture(view.GetHandle());
  }
  const struct {
    C2DRectangle place;
    P::RECT cover; // a window above the view, in the host
    bool draws;
  } cases[] = {{C2DRectangle(10, 10, 96, 64), P::RECT{0, 0, 150, 100}, false},
               {C2DRectangle(250, 10, 96, 64), P::RECT{0, 0, 0, 0}, false},
               {C2DRectangle(10, -70, 96, 64), P::RECT{0, 0, 0, 0}, false},
               {C2DRectangle(10, 10, 96, 64), P::RECT{58, 0, 150, 100}, true},
               {C2DRectangle(10, 10, 96, 64), P::RECT{0, 0, 0, 0}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.place.x << ", " << c.place.y << " under " << c.cover.right);
    const std::size_t before = P::GetGLFrameBytes();
    CProbeView view;
    ASSERT_TRUE(CreateAt(view, Host(), c.place));
    P::HWND cover = nullptr;
    if (c.cover.right > 0) {
      cover = CreateChild(m_host, c.cover);
      P::BringWindowToTop(cover);
    }
    ShowTestScene(view);
    P::PumpUntilIdle();
    view.InvalidateAll();
    P::PumpUntilIdle();
    EXPECT_EQ(view.renders, c.draws ? 2 : 0);
    EXPECT_EQ(P::GetGLFrameBytes() > before, c.draws);
    if (c.draws) {
      const P::SWindowImage shown = Capture(m_host);
      const int right = c.cover.right > 0 ? int(c.cover.left) : c.place.x + 96;
      for (int y = c.place.y; y < c.place.y + 64; ++y)
        for (int x = c.place.x; x < right; ++x)
          ASSERT_EQ(shown.At(x, y), whole.At(x - c.place.x, y - c.place.y)) << x << ", " << y;
    }
    if (cover)
      P::DestroyWindow(cover);
  }
}

// The views of a window keep their frames within the window's budget (here
// two views' pixels): the others draw the same pictures, at every paint, and
// keep nothing.
TEST_F(OpenGLWidgetTest, ViewsPastTheirWindowsBudgetDrawTheSamePicturesAndKeepNoFrame) {
  const auto paint = [&](int maxKeptFramePixels, std::size_t& kept) {
    P::SGLTestSettings settings;
    settings.maxKeptFramePixels = maxKeptFramePixels;
    P::SetGLTestSettings(settings);
    const std::size_t before = P::GetGLFrameBytes();
    std::vector<std::unique_ptr<CProbeView>> views;
    for (int i = 0; i < 4; ++i) {
      views.push_back(std::make_unique<CProbeView>());
      EXPECT_TRUE(CreateAt(*views.back(), Host(), C2DRectangle(5 + (i % 3) * 65, 5 + (i / 3) * 55, 60, 50)));
      views.back()->SetDefaultTranslationZ(-7);
      views.back()->SetDefaultRotationX(float(20 * i));
      views.back()->SetDefaultRotationY(30);
      views.back()->ResetView();
    }
    P::PumpUntilIdle();
    const P::SWindowImage first = Capture(m_host);
    for (auto& view : views)
      view->InvalidateAll();
    P::PumpUntilIdle();
    const P::SWindowImage again = Capture(m_host);
    EXPECT_EQ(again.pixels, first.pixels);
    kept = P::GetGLFrameBytes() - before;
    return first;
  };
  std::size_t allKept = 0;
  std::size_t budgetKept = 0;
  const P::SWindowImage within = paint(P::kMaxKeptFramePixels, allKept);
  const P::SWindowImage past = paint(2 * 60 * 50, budgetKept);
  EXPECT_EQ(past.pixels, within.pixels);
  EXPECT_GT(allKept, 0u);
  EXPECT_EQ(budgetKept * 2, allKept) << "two of four views keep theirs";
}

// A view past the frame's pixel count (here made 96 x 10 pixels) renders
// once for each band of 10 rows of its 64, with the four samples of its
// format: its picture is the one it draws in one piece, smoothed edges
// included, so that it looks the same at every size. None of its buffers is
// kept after the paint.
TEST_F(OpenGLWidgetTest, AViewPastThePixelCountIsDrawnBandByBandAsInOnePiece) {
  struct SPainted {
    P::SWindowImage image;
    int renders = 0;
    int samples = 0;
    std::size_t keptBytes = 0;
  };
  const auto paint = [&](int maxSamples, int maxFramePixels) {
    P::SGLTestSettings settings;
    settings.maxSamples = maxSamples;
    settings.maxFramePixels = maxFramePixels;
    P::SetGLTestSettings(settings);
    const std::size_t before = P::GetGLFrameBytes();
    SPainted painted;
    CProbeView view;
    EXPECT_TRUE(Create(view, 96, 64));
    ShowTestScene(view);
    P::PumpUntilIdle();
    view.renders = 0;
    view.InvalidateAll();
    P::PumpUntilIdle();
    painted.image = Capture(view.GetHandle());
    painted.renders = view.renders;
    painted.samples = view.Samples();
    painted.keptBytes = P::GetGLFrameBytes() - before;
    return painted;
  };
  const SPainted whole = paint(-1, P::kMaxFramePixels);
  if (whole.samples != 4)
    GTEST_SKIP() << "no 4-sample format";
  EXPECT_EQ(whole.renders, 1);
  EXPECT_GT(whole.keptBytes, 0u) << "a view within the count keeps its buffers";
  const SPainted banded = paint(-1, 96 * 10);
  EXPECT_EQ(banded.samples, 4);
  EXPECT_EQ(banded.renders, 7);
  EXPECT_EQ(banded.keptBytes, 0u);
  ASSERT_EQ(banded.image.width, 96);
  ASSERT_EQ(banded.image.height, 64);
  OrrinTest::SPicture look(96, 64);
  look.pixels = banded.image.pixels;
  OrrinTest::SaveToLook("gl_test_scene_in_bands", look);
  int largest = 0;
  for (std::size_t i = 0; i < whole.image.pixels.size(); ++i)
    for (int shift : {0, 8, 16})
      largest = std::max(largest, std::abs(int((whole.image.pixels[i] >> shift) & 0xFF) -
                                           int((banded.image.pixels[i] >> shift) & 0xFF)));
  EXPECT_LE(largest, 2);
}

TEST_F(OpenGLWidgetTest, TheWheelZoomsBetweenTenAndZero) {
  CProbeView view;
  ASSERT_TRUE(Create(view));
  view.SetTranslationZ(-5);
  view.SetFocus(true);
  P::PumpUntilIdle();
  CEventCounter z(view.GetTranslationZChangedEventProvider());
  CEventCounter captures(view.GetInteractionCapture().GetCaptureEventProvider());
  CEventCounter releases(view.GetInteractionCapture().GetReleaseEventProvider());
  input.Wheel(1);
  EXPECT_FLOAT_EQ(view.GetTranslationZ(), -5.3f) << "away from the user moves the scene away";
  input.KeyDown(P::VK_SHIFT);
  input.Wheel(-1);
  input.KeyUp(P::VK_SHIFT);
  EXPECT_NEAR(view.GetTranslationZ(), -5.27f, 1e-5);
  EXPECT_EQ(z.GetCount(), 2);
  EXPECT_EQ(captures.GetCount(), 2);
  EXPECT_EQ(releases.GetCount(), 2);
  view.SetTranslationZ(-9.9f);
  input.Wheel(1);
  EXPECT_FLOAT_EQ(view.GetTranslationZ(), -10);
  const int atFar = z.GetCount();
  input.Wheel(3);
  EXPECT_EQ(z.GetCount(), atFar) << "no event at the limit";
  view.SetTranslationZ(-0.1f);
  input.Wheel(-2);
  EXPECT_FLOAT_EQ(view.GetTranslationZ(), 0);
  const int atNear = z.GetCount();
  input.Wheel(-1);
  EXPECT_EQ(z.GetCount(), atNear);
}

TEST_F(OpenGLWidgetTest, ARightClickRestoresTheDefaultViewpointAndRaisesAllSixEvents) {
  CProbeView view;
  ASSERT_TRUE(Create(view));
  view.SetDefaultTranslationZ(-4);
  view.SetDefaultRotationX(25);
  view.ResetView();
  view.SetTranslationX(1.5f);
  view.SetRotationZ(40);
  view.SetScaleX(2);
  std::vector<std::string> log;
  std::vector<std::unique_ptr<CEventCounter>> watch;
  auto logAs = [&](Core::IEventProvider& provider, const char* name) {
    watch.push_back(std::make_unique<CEventCounter>(provider, [&log, name] { log.push_back(name); }));
  };
  logAs(view.GetTranslationXChangedEventProvider(), "tx");
  logAs(view.GetTranslationYChangedEventProvider(), "ty");
  logAs(view.GetTranslationZChangedEventProvider(), "tz");
  logAs(view.GetRotationXChangedEventProvider(), "rx");
  logAs(view.GetRotationYChangedEventProvider(), "ry");
  logAs(view.GetRotationZChangedEventProvider(), "rz");
  logAs(view.GetInteractionCapture().GetCaptureEventProvider(), "capture");
  logAs(view.GetInteractionCapture().GetReleaseEventProvider(), "release");
  input.Click(view.GetHandle(), P::POINT{30, 30}, P::EInputButton::kRight);
  EXPECT_EQ(log, (std::vector<std::string>{"capture", "tx", "ty", "tz", "rx", "ry", "rz", "release"}));
  EXPECT_EQ(view.GetTranslationX(), 0);
  EXPECT_EQ(view.GetTranslationZ(), -4);
  EXPECT_NEAR(view.GetRotationX(), 25, 1e-4);
  EXPECT_EQ(view.GetRotationZ(), 0);
  EXPECT_EQ(view.GetScaleX(), 2) << "the scale stays";
  log.clear();
  input.Click(view.GetHandle(), P::POINT{30, 30}, P::EInputButton::kRight);
  EXPECT_EQ(log.size(), 8u) << "even when nothing changed";
}

TEST_F(OpenGLWidgetTest, TheViewpointComesBackAsSet) {
  CProbeView view;
  CEventCounter rx(view.GetRotationXChangedEventProvider());
  view.SetRotationX(30);
  view.SetRotationX(30);
  EXPECT_EQ(rx.GetCount(), 1);
  EXPECT_NEAR(view.GetRotationX(), 30, 1e-4);
  view.SetRotationY(-90);
  EXPECT_NEAR(view.GetRotationY(), -90, 1e-4);
  view.SetTranslationY(0.25f);
  EXPECT_EQ(view.GetTranslationY(), 0.25f);
  view.SetDefaultTranslationY(2);
  view.SetDefaultRotationZ(15);
  EXPECT_EQ(view.GetTranslationY(), 0.25f) << "defaults are stored only";
  view.ResetView();
  EXPECT_EQ(view.GetTranslationY(), 2);
  EXPECT_NEAR(view.GetRotationZ(), 15, 1e-4);
  EXPECT_EQ(view.GetRotationX(), 0);
}

TEST_F(OpenGLWidgetTest, ALeftDragFromTheOriginTurnsTheSceneAboutAPerpendicularAxis) {
  CProbeView view;
  ASSERT_TRUE(Create(view));
  view.SetTranslationZ(-5);
  P::PumpUntilIdle();
  const C2DPoint origin = ProjectedOrigin(view);
  EXPECT_NEAR(origin.x, 60, 1);
  EXPECT_NEAR(origin.y, 45, 1);
  CEventCounter rx(view.GetRotationXChangedEventProvider());
  CEventCounter ry(view.GetRotationYChangedEventProvider());
  CEventCounter rz(view.GetRotationZChangedEventProvider());
  CEventCounter captures(view.GetInteractionCapture().GetCaptureEventProvider());
  input.Drag(view.GetHandle(), Client(origin), P::POINT{origin.x + 40, origin.y}, 4);
  EXPECT_EQ(rx.GetCount(), 4);
  EXPECT_EQ(ry.GetCount(), 4);
  EXPECT_EQ(rz.GetCount(), 4);
  EXPECT_EQ(captures.GetCount(), 1);
  EXPECT_FALSE(view.GetInteractionCapture().IsCaptured());
  // A drag to the right turns the front to the right: about y.
  EXPECT_LT(view.GetRotationY(), -20);
  EXPECT_NEAR(view.GetRotationX(), 0, 0.01);
  EXPECT_NEAR(view.GetRotationZ(), 0, 0.01);
  input.Drag(view.GetHandle(), Client(origin), P::POINT{origin.x, origin.y + 30}, 3);
  // A drag downwards turns the near side down: about x, the other way round
  // in the angles' convention (X(ax) turns by -ax).
  EXPECT_LT(view.GetRotationX(), -10);
  // A press without a move turns nothing.
  const float rotationX = view.GetRotationX();
  input.Drag(view.GetHandle(), Client(origin), Client(origin), 2);
  EXPECT_EQ(view.GetRotationX(), rotationX);
}

TEST_F(OpenGLWidgetTest, TurningAcrossThePoleKeepsTheViewContinuous) {
  CProbeView view;
  ASSERT_TRUE(Create(view));
  view.SetTranslationZ(-5);
  view.SetRotationY(-84);
  P::PumpUntilIdle();
  const C2DPoint origin = ProjectedOrigin(view);
  auto matrix = [&](double m[16]) {
    BuildRotationMatrix(view.GetRotationX() * M_PI / 180, view.GetRotationY() * M_PI / 180,
                        view.GetRotationZ() * M_PI / 180, m);
  };
  double before[16];
  matrix(before);
  input.MoveTo(view.GetHandle(), Client(origin));
  input.Press();
  double largestStep = 0;
  for (int step = 1; step <= 12; ++step) {
    input.MoveTo(view.GetHandle(), P::POINT{origin.x + 4 * step, origin.y});
    double after[16];
    matrix(after);
    for (int i = 0; i < 16; ++i) largestStep = std::max(largestStep, std::fabs(after[i] - before[i]));
    std::copy(after, after + 16, before);
  }
  input.Release();
  // About y alone the matrix is Y(ay), whose (0, 0) is cos ay: below 0 once
  // the turn went past -90 degrees.
  EXPECT_LT(before[0], -0.1) << "the turn passed the pole";
  EXPECT_LT(largestStep, 0.2) << "no jump";
}

TEST_F(OpenGLWidgetTest, AControlDragMovesThePointUnderTheCursorWithIt) {
  CProbeView view;
  ASSERT_TRUE(Create(view));
  view.SetTranslationZ(-5);
  P::PumpUntilIdle();
  const C2DPoint origin = ProjectedOrigin(view);
  CEventCounter tx(view.GetTranslationXChangedEventProvider());
  CEventCounter rx(view.GetRotationXChangedEventProvider());
  input.KeyDown(P::VK_CONTROL);
  input.Drag(view.GetHandle(), Client(origin), P::POINT{origin.x + 24, origin.y - 12}, 3);
  input.KeyUp(P::VK_CONTROL);
  EXPECT_EQ(rx.GetCount(), 0);
  EXPECT_EQ(tx.GetCount(), 3);
  const C2DPoint moved = ProjectedOrigin(view);
  EXPECT_NEAR(moved.x, origin.x + 24, 1);
  EXPECT_NEAR(moved.y, origin.y - 12, 1);
  EXPECT_EQ(view.GetTranslationZ(), -5);
}

// A scene node that counts its drawing.
class CCountingNode : public C3DCompositeObject {
public:
  explicit CCountingNode(int* destroyed) : m_destroyed(destroyed) {}
  ~CCountingNode() override { ++*m_destroyed; }
  int draws = 0;

protected:
  void DrawContent() override { ++draws; }

private:
  int* m_destroyed;
};

class CViewer : public CGUI3DObjectViewer {
public:
  using CGUI3DObjectViewer::CGUI3DObjectViewer;
};

TEST_F(OpenGLWidgetTest, TheViewerRepaintsWhenItsTreeChangesAndOwnsIt) {
  int destroyed = 0;
  {
    auto* root = new CCountingNode(&destroyed);
    CViewer viewer(root);
    ASSERT_TRUE(CreateAt(viewer, Host(), C2DRectangle(0, 0, 50, 40)));
    P::PumpUntilIdle();
    const int drawn = root->draws;
    EXPECT_GE(drawn, 1);
    root->SetPosition({0, 0, 1});
    P::PumpUntilIdle();
    EXPECT_EQ(root->draws, drawn + 1);
    root->SetVisible(false);
    P::PumpUntilIdle();
    EXPECT_EQ(root->draws, drawn + 1) << "a hidden root is not drawn";
    P::RECT update;
    root->SetOpacity(0.5f);
    EXPECT_FALSE(P::GetUpdateRect(viewer.GetHandle(), &update, false));
  }
  EXPECT_EQ(destroyed, 1);
  CViewer empty(nullptr);
  EXPECT_TRUE(empty.GetRoot().IsVisible());
}

} // namespace
} // namespace Orrin::GUI::OpenGL
