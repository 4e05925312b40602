// OpenGL contexts for windows: pixel formats and the multisample query,
// contexts per window and current per thread, the framebuffer that follows the
// window, and presenting into the window's pixels.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/WindowCapture.h"
#include "platform/opengl/OpenGL.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// Pictures are made by Mesa's software renderer in every run.
const bool kSoftwareRenderer = (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0), true);

PIXELFORMATDESCRIPTOR ViewDescriptor() {
  PIXELFORMATDESCRIPTOR descriptor;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = 32;
  descriptor.cDepthBits = 32;
  return descriptor;
}

int ChooseMultisample(HDC dc, int samples) {
  const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1, WGL_ACCELERATION_ARB,
                            WGL_FULL_ACCELERATION_ARB, WGL_COLOR_BITS_ARB, 24, WGL_ALPHA_BITS_ARB, 8,
                            WGL_DEPTH_BITS_ARB, 16, WGL_STENCIL_BITS_ARB, 0, WGL_DOUBLE_BUFFER_ARB, 1,
                            WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, samples, 0, 0};
  const float noFloats[] = {0, 0};
  int format = 0;
  unsigned count = 0;
  if (!wglChoosePixelFormatARB(dc, attributes, noFloats, 1, &format, &count) || count == 0) return 0;
  return format;
}

int Attribute(HDC dc, int format, int attribute) {
  int value = -1;
  wglGetPixelFormatAttribivARB(dc, format, 0, 1, &attribute, &value);
  return value;
}

std::string GLString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "";
}

// Clears the frame red and draws a blue rectangle given in client pixels (y
// downwards) of a client area of the size, through the projection.
void DrawBlueRectangleOnRed(int clientWidth, int clientHeight, float left, float top, float right, float bottom) {
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, clientWidth, clientHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(0, 0, 1);
  glBegin(GL_QUADS);
  glVertex2f(left, top);
  glVertex2f(right, top);
  glVertex2f(right, bottom);
  glVertex2f(left, bottom);
  glEnd();
}

class OpenGLContextTest : public CWindowTest {
protected:
  void SetUp() override {
    CWindowTest::SetUp();
    SetGLTestSettings(SGLTestSettings());
    if (!IsGLAvailable()) GTEST_SKIP() << "no EGL display on this machine";
  }
  void TearDown() override {
    wglMakeCurrent(nullptr, nullptr);
    for (HGLRC context : m_contexts) wglDeleteContext(context);
    for (auto [window, dc] : m_dcs) ReleaseDC(window, dc);
    SetGLTestSettings(SGLTestSettings());
    CWindowTest::TearDown();
  }

  // A top-level window with a DC of its own for GL work.
  HWND Window(int width, int height, HDC& dc) {
    HWND window = CreateTop(RECT{10, 10, 10 + width, 10 + height});
    dc = GetDC(window);
    m_dcs.emplace_back(window, dc);
    return window;
  }
  HGLRC Context(HDC dc) {
    HGLRC context = wglCreateContext(dc);
    if (context != nullptr) m_contexts.push_back(context);
    return context;
  }
  // The 4-sample format, found through a small window of its own (0 when the
  // renderer offers none).
  int FourSampleFormat() {
    HDC probeDc = nullptr;
    Window(8, 8, probeDc);
    return ChooseMultisample(probeDc, 4);
  }
  // A window with a plain format and its context, current.
  HWND ReadyWindow(int width, int height, HDC& dc, HGLRC& context, int format = 0) {
    HWND window = Window(width, height, dc);
    PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
    if (format == 0) format = ChoosePixelFormat(dc, &descriptor);
    EXPECT_TRUE(SetPixelFormat(dc, format, &descriptor));
    context = Context(dc);
    EXPECT_NE(context, nullptr);
    EXPECT_TRUE(wglMakeCurrent(dc, context));
    return window;
  }

  std::vector<HGLRC> m_contexts;
  std::vector<std::pair<HWND, HDC>> m_dcs;
};

TEST_F(OpenGLContextTest, ThePlainFormatMatchesTheViewsDescriptor) {
  HDC dc = nullptr;
  Window(32, 32, dc);
  PIXELFORMATDESCRIPTOR wanted = ViewDescriptor();
  int format = ChoosePixelFormat(dc, &wanted);
  ASSERT_GT(format, 0);
  PIXELFORMATDESCRIPTOR got;
  int count = DescribePixelFormat(dc, format, sizeof(got), &got);
  EXPECT_GE(count, format);
  EXPECT_EQ(got.dwFlags & 0x25u, 0x25u);
  EXPECT_EQ(got.iPixelType, PFD_TYPE_RGBA);
  EXPECT_EQ(got.cColorBits, 32);
  EXPECT_EQ(got.cDepthBits, 32);
  EXPECT_EQ(got.cAlphaBits, 0);
  EXPECT_EQ(got.cStencilBits, 0);
  EXPECT_EQ(Attribute(dc, format, WGL_SAMPLES_ARB), 0);

  // Depths not offered go to the nearest above, alpha when asked for.
  wanted.cDepthBits = 20;
  wanted.cAlphaBits = 8;
  DescribePixelFormat(dc, ChoosePixelFormat(dc, &wanted), sizeof(got), &got);
  EXPECT_EQ(got.cDepthBits, 24);
  EXPECT_EQ(got.cAlphaBits, 8);
  wanted.iPixelType = PFD_TYPE_COLORINDEX;
  EXPECT_EQ(ChoosePixelFormat(dc, &wanted), 0);
  EXPECT_EQ(ChoosePixelFormat(nullptr, &wanted), 0);
  EXPECT_EQ(DescribePixelFormat(dc, count + 1, sizeof(got), &got), 0);
}

TEST_F(OpenGLContextTest, TheMultisampleQueryFindsFourSamplesAndCanBeSwitchedOff) {
  HDC dc = nullptr;
  Window(32, 32, dc);
  ASSERT_NE(wglGetProcAddress("wglChoosePixelFormatARB"), nullptr);
  GLint maxSamples = 0;
  {
    HDC probeDc = nullptr;
    HGLRC probe = nullptr;
    ReadyWindow(8, 8, probeDc, probe);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    wglMakeCurrent(nullptr, nullptr);
  }
  if (maxSamples < 4) GTEST_SKIP() << "the renderer offers " << maxSamples << " samples";
  int format = ChooseMultisample(dc, 4);
  ASSERT_GT(format, 0);
  EXPECT_EQ(Attribute(dc, format, WGL_SAMPLES_ARB), 4);
  EXPECT_EQ(Attribute(dc, format, WGL_SAMPLE_BUFFERS_ARB), 1);
  EXPECT_EQ(Attribute(dc, format, WGL_COLOR_BITS_ARB), 24);
  EXPECT_EQ(Attribute(dc, format, WGL_ALPHA_BITS_ARB), 8);
  EXPECT_EQ(Attribute(dc, format, WGL_DEPTH_BITS_ARB), 16);
  EXPECT_EQ(Attribute(dc, format, WGL_DOUBLE_BUFFER_ARB), 1);
  EXPECT_EQ(Attribute(dc, format, WGL_ACCELERATION_ARB), WGL_FULL_ACCELERATION_ARB);

  // Formats above the limit are not offered; at 0 the query is not offered at all.
  SGLTestSettings settings;
  settings.maxSamples = 2;
  SetGLTestSettings(settings);
  EXPECT_EQ(ChooseMultisample(dc, 4), 0);
  EXPECT_FALSE(SetPixelFormat(dc, format, nullptr));
  settings.maxSamples = 0;
  SetGLTestSettings(settings);
  EXPECT_EQ(wglGetProcAddress("wglChoosePixelFormatARB"), nullptr);
  EXPECT_EQ(wglGetProcAddress("wglGetPixelFormatAttribivARB"), nullptr);
  SetGLTestSettings(SGLTestSettings());
  EXPECT_EQ(ChooseMultisample(dc, 4), format);

  // Unknown attributes and float attributes are refused.
  const int unknown[] = {0x7777, 1, 0};
  unsigned count = 99;
  int formats[4] = {};
  EXPECT_FALSE(wglChoosePixelFormatARB(dc, unknown, nullptr, 4, formats, &count));
  EXPECT_EQ(count, 0u);
  const float floats[] = {1, 2, 0};
  EXPECT_FALSE(wglChoosePixelFormatARB(dc, nullptr, floats, 4, formats, &count));
}

TEST_F(OpenGLContextTest, AWindowsFormatIsSetOnce) {
  HDC dc = nullptr;
  HWND window = Window(16, 16, dc);
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  int plain = ChoosePixelFormat(dc, &descriptor);
  EXPECT_EQ(GetPixelFormat(dc), 0);
  EXPECT_TRUE(SetPixelFormat(dc, plain, &descriptor));
  EXPECT_EQ(GetPixelFormat(dc), plain);
  EXPECT_TRUE(SetPixelFormat(dc, plain, &descriptor));
  descriptor.cDepthBits = 16;
  int other = ChoosePixelFormat(dc, &descriptor);
  ASSERT_NE(other, plain);
  EXPECT_FALSE(SetPixelFormat(dc, other, &descriptor));
  EXPECT_EQ(GetPixelFormat(dc), plain);
  // Another DC of the same window sees the format.
  HDC second = GetDC(window);
  EXPECT_EQ(GetPixelFormat(second), plain);
  ReleaseDC(window, second);

  // Not for memory device contexts, nor unknown formats.
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(SetPixelFormat(memory, plain, &descriptor));
  EXPECT_EQ(wglCreateContext(memory), nullptr);
  DeleteDC(memory);
  HDC fresh = nullptr;
  Window(8, 8, fresh);
  EXPECT_FALSE(SetPixelFormat(fresh, 0, &descriptor));
  EXPECT_FALSE(SetPixelFormat(fresh, 10000, &descriptor));
  EXPECT_EQ(wglCreateContext(fresh), nullptr) << "no context without a format";
}

TEST_F(OpenGLContextTest, TheContextGivesTheRenderersRealStrings) {
  HDC dc = nullptr;
  HGLRC context = nullptr;
  ReadyWindow(16, 16, dc, context);
  EXPECT_EQ(wglGetCurrentContext(), context);
  EXPECT_EQ(wglGetCurrentDC(), dc);
  EXPECT_NE(GLString(GL_VENDOR), "");
  EXPECT_NE(GLString(GL_RENDERER).find("llvmpipe"), std::string::npos) << GLString(GL_RENDERER);
  EXPECT_NE(GLString(GL_VERSION).find("Mesa"), std::string::npos) << GLString(GL_VERSION);
  EXPECT_NE(GLString(GL_EXTENSIONS).find("GL_ARB_multisample"), std::string::npos);
  // A compatibility profile: the fixed-function matrix stacks work.
  GLint profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  GLfloat matrix[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
  EXPECT_FLOAT_EQ(matrix[14], 3.0f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_NE(wglGetProcAddress("glBlitFramebuffer"), nullptr);
  EXPECT_EQ(wglGetProcAddress("notAFunction"), nullptr);
}

TEST_F(OpenGLContextTest, SwapPutsThePictureIntoTheWindowTopSideUpAndOpaque) {
  HDC dc = nullptr;
  HGLRC context = nullptr;
  HWND window = ReadyWindow(40, 30, dc, context);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
  EXPECT_EQ(viewport[3], 30);
  glClearColor(1, 0, 0, 0); // alpha 0 is shown opaque
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(0, 0, 1);
  glBegin(GL_QUADS); // the top half, in GL's y upwards
  glVertex2f(-1, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  EXPECT_TRUE(SwapBuffers(dc));
  SWindowImage image;
  ASSERT_TRUE(CaptureWindow(window, image));
  ASSERT_EQ(image.width, 40);
  ASSERT_EQ(image.height, 30);
  EXPECT_EQ(image.At(0, 0), 0xFF0000FFu);
  EXPECT_EQ(image.At(39, 14), 0xFF0000FFu);
  EXPECT_EQ(image.At(0, 15), 0xFFFF0000u);
  EXPECT_EQ(image.At(39, 29), 0xFFFF0000u);
}

TEST_F(OpenGLContextTest, TheFramebufferFollowsTheWindowsSize) {
  HDC dc = nullptr;
  HGLRC context = nullptr;
  HWND window = ReadyWindow(20, 20, dc, context);
  wglMakeCurrent(nullptr, nullptr);
  MoveWindow(window, 10, 10, 50, 12, false);
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 20) << "the viewport is the application's after the first time";
  glViewport(0, 0, 50, 12);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(SwapBuffers(dc));
  SWindowImage image;
  ASSERT_TRUE(CaptureWindow(window, image));
  ASSERT_EQ(image.width, 50);
  EXPECT_EQ(image.At(49, 11), 0xFF00FF00u);

  // An empty client area presents nothing, and fails nothing.
  wglMakeCurrent(nullptr, nullptr);
  MoveWindow(window, 10, 10, 0, 12, false);
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(SwapBuffers(dc));
}

// A view larger than the window it lies in: the frame covers only the part
// of its client area that shows (here 60 x 40 of 100 x 80, moved by -30,
// -20 in its parent), and the viewport that places the whole client area by
// the frame's position draws each client pixel where it shows. A view many
// times larger allocates no more.
TEST_F(OpenGLContextTest, TheFrameCoversOnlyWhatShowsOfTheWindow) {
  HDC parentDc = nullptr;
  HWND parent = Window(60, 40, parentDc);
  HWND view = CreateChild(parent, RECT{-30, -20, 70, 60});
  HDC dc = GetDC(view);
  m_dcs.emplace_back(view, dc);
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor));
  HGLRC context = Context(dc);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  SRect frame;
  ASSERT_TRUE(GetCurrentFrameRect(&frame));
  EXPECT_EQ(frame.left, 30);
  EXPECT_EQ(frame.top, 20);
  EXPECT_EQ(frame.right, 90);
  EXPECT_EQ(frame.bottom, 60);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], -30);
  EXPECT_EQ(viewport[1], 60 - 80);
  EXPECT_EQ(viewport[2], 100);
  EXPECT_EQ(viewport[3], 80);
  GLint width = 0, height = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                        &width);
  glBindRenderbuffer(GL_RENDERBUFFER, GLuint(width));
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  EXPECT_EQ(width, 60);
  EXPECT_EQ(height, 40);

  // The right half of the upper half blue.
  DrawBlueRectangleOnRed(100, 80, 50, 0, 100, 40);
  EXPECT_TRUE(SwapBuffers(dc));
  SWindowImage image;
  ASSERT_TRUE(CaptureWindow(parent, image));
  ASSERT_EQ(image.width, 60);
  EXPECT_EQ(image.At(19, 10), 0xFFFF0000u);
  EXPECT_EQ(image.At(20, 10), 0xFF0000FFu);
  EXPECT_EQ(image.At(59, 19), 0xFF0000FFu);
  EXPECT_EQ(image.At(59, 20), 0xFFFF0000u);
  EXPECT_EQ(image.At(0, 39), 0xFFFF0000u);

  // Grown far beyond its parent (and beyond what a window may be): still the
  // part that shows.
  wglMakeCurrent(nullptr, nullptr);
  MoveWindow(view, 0, 0, 100000, 100000, false);
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  ASSERT_TRUE(GetCurrentFrameRect(&frame));
  EXPECT_EQ(frame.right - frame.left, 60);
  EXPECT_EQ(frame.bottom - frame.top, 40);
}

// The size and samples of the renderbuffer or texture at an attachment of the bound
// framebuffer.
struct SAttachment {
  GLint width = 0, height = 0, samples = -1;
};
SAttachment Attachment(GLenum attachment) {
  GLint name = 0;
  GLint type = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                        &type);
  SAttachment got;
  if (type == GL_TEXTURE) {
    glGetTextureLevelParameteriv(GLuint(name), 0, GL_TEXTURE_WIDTH, &got.width);
    glGetTextureLevelParameteriv(GLuint(name), 0, GL_TEXTURE_HEIGHT, &got.height);
    glGetTextureLevelParameteriv(GLuint(name), 0, GL_TEXTURE_SAMPLES, &got.samples);
    return got;
  }
  glBindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &got.width);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &got.height);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got.samples);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return got;
}

// One row past 2048 x 2048 pixels, a window of a 4-sample format gets a frame
// of as many of its rows as a band of a frame that is not kept may cover
// (1024 x 1024 pixels: 512 rows), with its four samples.
TEST_F(OpenGLContextTest, PastThePixelCountTheFrameIsABandOfRowsWithItsSamples) {
  const int multisample = FourSampleFormat();
  if (multisample == 0) GTEST_SKIP() << "no 4-sample format";
  HDC dc = nullptr;
  HGLRC context = nullptr;
  ReadyWindow(2048, 2049, dc, context, multisample);
  for (GLenum attachment : {GLenum(GL_COLOR_ATTACHMENT0), GLenum(GL_DEPTH_ATTACHMENT)}) {
    const SAttachment frame = Attachment(attachment);
    EXPECT_EQ(frame.width, 2048);
    EXPECT_EQ(frame.height, 512);
    EXPECT_EQ(frame.samples, 4);
  }
  SRect rect;
  ASSERT_TRUE(GetCurrentFrameRect(&rect));
  EXPECT_EQ(rect.bottom - rect.top, 512) << "the top band";
  EXPECT_EQ(GetCurrentFrameBandCount(), 5);
}

// Past the pixel count (here made 40 x 8 pixels), the frame is put on each
// band of rows in turn, 8 rows and the last 6 of 30; drawn and presented in
// every band, the picture comes out whole. Its buffers hold a band only (with
// the format's samples) and are let go when the context stops being current;
// a frame within the count keeps its buffers.
TEST_F(OpenGLContextTest, ALargeFrameIsDrawnBandByBandAndNotKept) {
  const int multisample = FourSampleFormat();
  if (multisample == 0) GTEST_SKIP() << "no 4-sample format";
  SGLTestSettings settings;
  settings.maxFramePixels = 40 * 8;
  SetGLTestSettings(settings);
  const std::size_t before = GetGLFrameBytes();
  HDC dc = nullptr;
  HGLRC context = nullptr;
  HWND window = ReadyWindow(40, 30, dc, context, multisample);
  ASSERT_EQ(GetCurrentFrameBandCount(), 4);
  EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0).samples, 4);
  // The right half of rows 5 to 19 blue on red.
  for (int band = 0; band < 4; ++band) {
    SCOPED_TRACE(band);
    ASSERT_TRUE(SetCurrentFrameBand(band));
    SRect frame;
    ASSERT_TRUE(GetCurrentFrameRect(&frame));
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, band * 8);
    EXPECT_EQ(frame.right, 40);
    EXPECT_EQ(frame.bottom, std::min(band * 8 + 8, 30));
    glViewport(-frame.left, frame.bottom - 30, 40, 30);
    DrawBlueRectangleOnRed(40, 30, 20, 5, 40, 20);
    EXPECT_TRUE(SwapBuffers(dc));
  }
  EXPECT_FALSE(SetCurrentFrameBand(4));
  EXPECT_FALSE(SetCurrentFrameBand(-1));
  // Four samples of colour and 16-bit depth of 40 x 8 pixels, the colour they
  // are resolved into and the section read back into.
  EXPECT_EQ(GetGLFrameBytes() - before, std::size_t(40 * 8 * (4 * (4 + 2) + 4 + 4)));
  SWindowImage image;
  ASSERT_TRUE(CaptureWindow(window, image));
  for (int y = 0; y < 30; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(image.At(19, y), 0xFFFF0000u);
    EXPECT_EQ(image.At(20, y), y >= 5 && y < 20 ? 0xFF0000FFu : 0xFFFF0000u);
    EXPECT_EQ(image.At(39, y), image.At(20, y));
  }
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(GetGLFrameBytes(), before) << "nothing kept";
  EXPECT_EQ(GetCurrentFrameBandCount(), 0) << "no context current";
  EXPECT_FALSE(SetCurrentFrameBand(0));

  // Within the count: one band, four samples, kept.
  MoveWindow(window, 10, 10, 40, 8, false);
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  EXPECT_EQ(GetCurrentFrameBandCount(), 1);
  EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0).samples, 4);
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(GetGLFrameBytes() - before, std::size_t(40 * 8 * (4 * (4 + 2) + 4)));
}

// The frames kept between pictures by the windows of one top-level window
// cover at most its budget together (here two frames of 40 x 30): the views
// past it draw the very same picture, and their buffers go when their
// contexts stop being current; another top-level window has a budget of its
// own, and a context that goes leaves room for another frame.
TEST_F(OpenGLContextTest, TheFramesKeptByTheWindowsOfATopLevelWindowStayWithinItsBudget) {
  const int multisample = FourSampleFormat();
  if (multisample == 0) GTEST_SKIP() << "no 4-sample format";
  SGLTestSettings settings;
  settings.maxKeptFramePixels = 2 * 40 * 30;
  SetGLTestSettings(settings);
  // Four samples of colour and 16-bit depth, the colour they are resolved
  // into and the section read back into.
  const std::size_t frameBytes = std::size_t(40 * 30 * (4 * (4 + 2) + 4 + 4));
  const std::size_t before = GetGLFrameBytes();
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  const auto views = [&](int count, std::vector<HDC>& dcs) {
    const HWND top = CreateTop(RECT{10, 10, 10 + count * 50, 40});
    for (int i = 0; i < count; ++i) {
      const HWND child = CreateChild(top, RECT{i * 50, 0, i * 50 + 40, 30});
      const HDC dc = GetDC(child);
      m_dcs.emplace_back(child, dc);
      EXPECT_TRUE(SetPixelFormat(dc, multisample, &descriptor));
      dcs.push_back(dc);
    }
  };
  const auto draw = [&](HDC dc, HGLRC context) {
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    glViewport(0, 0, 40, 30);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 40, 30, 0, -1, 1);
    glColor3f(0, 0, 1);
    glBegin(GL_TRIANGLES); // a slanted edge, smoothed by the samples
    glVertex2f(5, 3);
    glVertex2f(37, 9);
    glVertex2f(11, 27);
    glEnd();
    ASSERT_TRUE(SwapBuffers(dc));
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  };
  std::vector<HDC> first;
  std::vector<HDC> second;
  views(4, first);
  views(1, second);
  std::vector<HGLRC> contexts;
  std::vector<SWindowImage> pictures;
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    contexts.push_back(Context(first[i]));
    ASSERT_NE(contexts.back(), nullptr);
    draw(first[i], contexts.back());
    EXPECT_EQ(GetGLFrameBytes() - before, std::min<std::size_t>(i + 1, 2) * frameBytes);
    pictures.emplace_back();
    ASSERT_TRUE(CaptureWindow(WindowFromDC(first[i]), pictures.back()));
    EXPECT_EQ(pictures.back().pixels, pictures.front().pixels) << "the same picture, kept or not";
  }
  EXPECT_NE(pictures.front().At(20, 12), pictures.front().At(2, 2));
  // Drawn again, the views past the budget keep nothing still.
  draw(first[3], contexts[3]);
  EXPECT_EQ(GetGLFrameBytes() - before, 2 * frameBytes);
  // The other top-level window's view keeps its frame.
  draw(second[0], Context(second[0]));
  EXPECT_EQ(GetGLFrameBytes() - before, 3 * frameBytes);
  // A context that goes lets another view keep its frame.
  ASSERT_TRUE(wglDeleteContext(contexts[0]));
  m_contexts.erase(std::find(m_contexts.begin(), m_contexts.end(), contexts[0]));
  draw(first[3], contexts[3]);
  EXPECT_EQ(GetGLFrameBytes() - before, 3 * frameBytes);
}

// A frame past the budget of its window (here one frame of 40 x 30) is made
// anew for each picture, a band at a time (here of 40 x 8 pixels): while it
// draws, its buffers hold a band, afterwards nothing; its picture is the one
// the frame that is kept shows.
TEST_F(OpenGLContextTest, AFramePastItsWindowsBudgetIsDrawnABandAtATime) {
  const int multisample = FourSampleFormat();
  if (multisample == 0) GTEST_SKIP() << "no 4-sample format";
  SGLTestSettings settings;
  settings.maxKeptFramePixels = 40 * 30;
  settings.maxUnkeptFramePixels = 40 * 8;
  SetGLTestSettings(settings);
  // Four samples of colour and 16-bit depth, the colour they are resolved
  // into and the section read back into, for each pixel.
  const std::size_t pixelBytes = 4 * (4 + 2) + 4 + 4;
  const std::size_t before = GetGLFrameBytes();
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  const HWND top = CreateTop(RECT{10, 10, 110, 40});
  std::vector<HDC> dcs;
  for (int i = 0; i < 2; ++i) {
    const HWND child = CreateChild(top, RECT{i * 50, 0, i * 50 + 40, 30});
    const HDC dc = GetDC(child);
    m_dcs.emplace_back(child, dc);
    ASSERT_TRUE(SetPixelFormat(dc, multisample, &descriptor));
    dcs.push_back(dc);
  }
  const struct {
    int bands;
    std::size_t drawing; // bytes while current
    std::size_t after;   // bytes kept
  } rows[] = {{1, 40 * 30 * pixelBytes, 40 * 30 * pixelBytes}, {4, (40 * 30 + 40 * 8) * pixelBytes, 40 * 30 * pixelBytes}};
  std::vector<SWindowImage> pictures;
  for (std::size_t i = 0; i < dcs.size(); ++i) {
    SCOPED_TRACE(i);
    const HGLRC context = Context(dcs[i]);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dcs[i], context));
    ASSERT_EQ(GetCurrentFrameBandCount(), rows[i].bands);
    EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0).samples, 4);
    for (int band = 0; band < rows[i].bands; ++band) {
      ASSERT_TRUE(SetCurrentFrameBand(band));
      SRect frame;
      ASSERT_TRUE(GetCurrentFrameRect(&frame));
      EXPECT_EQ(frame.bottom - frame.top, rows[i].bands == 1 ? 30 : std::min(8, 30 - band * 8));
      glViewport(-frame.left, frame.bottom - 30, 40, 30);
      DrawBlueRectangleOnRed(40, 30, 20, 5, 40, 20);
      ASSERT_TRUE(SwapBuffers(dcs[i]));
    }
    EXPECT_EQ(GetGLFrameBytes() - before, rows[i].drawing);
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(GetGLFrameBytes() - before, rows[i].after);
    pictures.emplace_back();
    ASSERT_TRUE(CaptureWindow(WindowFromDC(dcs[i]), pictures.back()));
  }
  EXPECT_EQ(pictures[0].At(20, 10), 0xFF0000FFu);
  EXPECT_EQ(pictures[0].At(19, 10), 0xFFFF0000u);
  EXPECT_EQ(pictures[1].pixels, pictures[0].pixels);
}

// What the renderer holds of a frame that is not kept goes with it: views
// past the pixel count (here a band of 2048 x 512 pixels, 28 MB with its
// samples) drawn one after the other, their contexts alive, grow the
// process's resident memory by what their contexts take, not by a band each.
TEST_F(OpenGLContextTest, TheBuffersOfAFrameThatIsNotKeptAreLetGo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep freed memory in quarantine";
#endif
  const int multisample = FourSampleFormat();
  if (multisample == 0) GTEST_SKIP() << "no 4-sample format";
  SGLTestSettings settings;
  settings.maxFramePixels = 2048 * 512;
  SetGLTestSettings(settings);
  const auto resident = [] {
    long pages = 0;
    long residentPages = 0;
    if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(file, "%ld %ld", &pages, &residentPages) != 2) residentPages = 0;
      std::fclose(file);
    }
    return std::size_t(residentPages) * std::size_t(sysconf(_SC_PAGESIZE));
  };
  // Four samples of colour and 16-bit depth and the resolved colour of a band.
  const std::size_t bandBytes = std::size_t(2048 * 512 * (4 * (4 + 2) + 4));
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  const HWND top = CreateTop(RECT{0, 0, 2048, 1024});
  std::size_t afterTwo = 0;
  for (int i = 0; i < 10; ++i) {
    const HWND child = CreateChild(top, RECT{0, 0, 2048, 1024});
    const HDC dc = GetDC(child);
    m_dcs.emplace_back(child, dc);
    ASSERT_TRUE(SetPixelFormat(dc, multisample, &descriptor));
    const HGLRC context = Context(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    ASSERT_EQ(GetCurrentFrameBandCount(), 2);
    for (int band = 0; band < 2; ++band) {
      ASSERT_TRUE(SetCurrentFrameBand(band));
      glClearColor(0, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      ASSERT_TRUE(SwapBuffers(dc));
    }
    // The state the context was left in is the one it finds again.
    glEnable(GL_SCISSOR_TEST);
    glScissor(5000, 5000, 1, 1);
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    if (i == 1) afterTwo = resident();
    ASSERT_TRUE(MakeCurrentForSetUp(dc, context));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_FALSE);
    EXPECT_EQ(mask[1], GL_TRUE);
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  }
  const std::size_t grown = resident() > afterTwo ? resident() - afterTwo : 0;
  // Eight contexts of their own cost some 130 MB of the renderer's on two
  // cores (its threads' scratch differs with the cores); kept bands would add
  // eight bands more (about 220 MB in all).
  EXPECT_LT(grown, 6 * bandBytes) << "eight more views";
}

TEST_F(OpenGLContextTest, MultisamplingSmoothsEdges) {
  HDC probeDc = nullptr;
  HWND probeWindow = Window(8, 8, probeDc);
  (void)probeWindow;
  int multisample = ChooseMultisample(probeDc, 4);
  if (multisample == 0) GTEST_SKIP() << "no 4-sample format";
  auto intermediatePixels = [&](int format) {
    HDC dc = nullptr;
    HGLRC context = nullptr;
    HWND window = ReadyWindow(32, 32, dc, context, format);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(1, -0.6f);
    glVertex2f(-1, 1);
    glEnd();
    SwapBuffers(dc);
    wglMakeCurrent(nullptr, nullptr);
    SWindowImage image;
    CaptureWindow(window, image);
    int count = 0;
    for (std::uint32_t pixel : image.pixels) {
      std::uint32_t red = (pixel >> 16) & 0xFF;
      if (red != 0 && red != 255) ++count;
    }
    return count;
  };
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  EXPECT_EQ(intermediatePixels(ChoosePixelFormat(probeDc, &descriptor)), 0);
  EXPECT_GT(intermediatePixels(multisample), 20);
}

// The layer resolves the samples of a frame by a pass of its own, which the
// renderer compiles once for all contexts, not by the renderer's blit, which
// it compiles for every context: the pass gives the blit's picture exactly,
// on a scene of smoothed, blended and overlapping edges, in one piece and in
// bands, and leaves the context's program, active texture unit, unit 0's
// multisample texture and image unit 0 as it found them.
TEST_F(OpenGLContextTest, TheLayersResolveGivesTheBlitsPictureAndLeavesTheContextAsItWas) {
  const int multisample = FourSampleFormat();
  if (multisample == 0) GTEST_SKIP() << "no 4-sample format";
  HDC dc = nullptr;
  HGLRC context = nullptr;
  const HWND window = ReadyWindow(64, 48, dc, context, multisample);
  // Two hundred triangles of random corners and colours, half transparent.
  const auto drawScene = [] {
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::uint32_t state = 12345;
    const auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return float(state >> 8) / float(1 << 24);
    };
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 600; ++i) {
      glColor4f(next(), next(), next(), 0.3f + 0.7f * next());
      glVertex3f(2.4f * next() - 1.2f, 2.4f * next() - 1.2f, 2 * next() - 1);
    }
    glEnd();
  };
  const auto picture = [&](bool blit, int framePixels) {
    SGLTestSettings settings;
    settings.resolveByBlit = blit;
    settings.maxFramePixels = framePixels;
    SetGLTestSettings(settings);
    EXPECT_TRUE(wglMakeCurrent(dc, context));
    const int bands = GetCurrentFrameBandCount();
    for (int band = 0; band < bands; ++band) {
      EXPECT_TRUE(SetCurrentFrameBand(band));
      SRect frame;
      EXPECT_TRUE(GetCurrentFrameRect(&frame));
      glViewport(-frame.left, frame.bottom - 48, 64, 48);
      drawScene();
      EXPECT_TRUE(SwapBuffers(dc));
    }
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    SWindowImage image;
    EXPECT_TRUE(CaptureWindow(window, image));
    return image.pixels;
  };
  for (int framePixels : {kMaxFramePixels, 64 * 10}) {
    SCOPED_TRACE(framePixels);
    const std::vector<std::uint32_t> blitted = picture(true, framePixels);
    const std::vector<std::uint32_t> sampled = picture(false, framePixels);
    // Edges smoothed by the samples: many colours.
    std::vector<std::uint32_t> colours = sampled;
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 1000);
    EXPECT_EQ(sampled, blitted);
  }

  // The context's bindings, as its view left them, are there after a resolve.
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  const char* const source = "#version 130\nvoid main() { gl_FragColor = vec4(1.0); }\n";
  const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  const GLuint program = glCreateProgram();
  glAttachShader(program, shader);
  glLinkProgram(program);
  GLuint textures[2] = {};
  glGenTextures(2, textures);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, textures[0]);
  glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGBA8, 4, 4, GL_TRUE);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, textures[1]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, 4, 4, 0, GL_RED, GL_FLOAT, nullptr);
  glBindImageTexture(0, textures[1], 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32F);
  glUseProgram(program);
  drawScene();
  EXPECT_TRUE(SwapBuffers(dc));
  GLint value = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &value);
  EXPECT_EQ(GLuint(value), program);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
  EXPECT_EQ(value, GL_TEXTURE3);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  EXPECT_EQ(GLuint(value), textures[1]);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &value);
  EXPECT_EQ(GLuint(value), textures[0]);
  glGetIntegeri_v(GL_IMAGE_BINDING_NAME, 0, &value);
  EXPECT_EQ(GLuint(value), textures[1]);
  glGetIntegeri_v(GL_IMAGE_BINDING_ACCESS, 0, &value);
  EXPECT_EQ(value, GL_READ_ONLY);
  glGetIntegeri_v(GL_IMAGE_BINDING_FORMAT, 0, &value);
  EXPECT_EQ(value, GL_R32F);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glUseProgram(0);
  glDeleteProgram(program);
  glDeleteShader(shader);
  glDeleteTextures(2, textures);
}

TEST_F(OpenGLContextTest, AContextIsCurrentOnOneThreadAtATime) {
  HDC dc = nullptr;
  HGLRC context = nullptr;
  ReadyWindow(16, 16, dc, context);
  bool otherGotIt = true;
  bool otherDeleted = true;
  std::thread([&] {
    otherGotIt = wglMakeCurrent(dc, context);
    otherDeleted = wglDeleteContext(context);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
  }).join();
  EXPECT_FALSE(otherGotIt);
  EXPECT_FALSE(otherDeleted);
  EXPECT_EQ(wglGetCurrentContext(), context);

  // Released here, it can be current there; the other thread's end releases it.
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  std::string renderer;
  std::thread([&] {
    otherGotIt = wglMakeCurrent(dc, context);
    renderer = GLString(GL_RENDERER);
  }).join();
  EXPECT_TRUE(otherGotIt);
  EXPECT_NE(renderer, "");
  EXPECT_TRUE(wglMakeCurrent(dc, context));
}

// Each context is a renderer context of its own, whatever the format and
// thread: the objects one makes (a texture) and its texture binding are
// nowhere else, it keeps them from thread to thread, and they go with it
// when it is deleted.
TEST_F(OpenGLContextTest, EachContextHasItsOwnObjectsAndBindings) {
  HDC probeDc = nullptr;
  Window(8, 8, probeDc);
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  const int plain = ChoosePixelFormat(probeDc, &descriptor);
  const int multisample = ChooseMultisample(probeDc, 4);
  const int before = GetGLContextCount();
  constexpr int kContexts = 6;
  std::vector<HDC> dcs;
  std::vector<HGLRC> contexts;
  for (int i = 0; i < kContexts; ++i) {
    HDC dc = nullptr;
    Window(16, 16, dc);
    ASSERT_TRUE(SetPixelFormat(dc, i % 2 == 0 || multisample == 0 ? plain : multisample, &descriptor));
    contexts.push_back(Context(dc));
    ASSERT_NE(contexts.back(), nullptr);
    dcs.push_back(dc);
  }
  EXPECT_EQ(GetGLContextCount() - before, kContexts);
  // Each makes a texture of its own and binds it; none finds another's (the
  // 2D texture 1 the first made; a frame with samples holds a multisample
  // texture of the layer's own).
  std::vector<GLuint> textures(kContexts, 0);
  const auto textureTarget = [](GLuint name) {
    GLint target = 0;
    if (glIsTexture(name))
      glGetTextureParameteriv(name, GL_TEXTURE_TARGET, &target);
    return target;
  };
  std::thread([&] {
    for (int i = 0; i < kContexts; ++i) {
      ASSERT_TRUE(wglMakeCurrent(dcs[std::size_t(i)], contexts[std::size_t(i)]));
      EXPECT_NE(textureTarget(1), GL_TEXTURE_2D) << i;
      glGenTextures(1, &textures[std::size_t(i)]);
      glBindTexture(GL_TEXTURE_2D, textures[std::size_t(i)]);
      const std::uint32_t texel = 0xFF000000u | std::uint32_t(i + 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &texel);
    }
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  }).join();
  // Here, on another thread, each still has its texture bound.
  for (int i = 0; i < kContexts; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(wglMakeCurrent(dcs[std::size_t(i)], contexts[std::size_t(i)]));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), textures[std::size_t(i)]);
    std::uint32_t texel = 0;
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, &texel);
    EXPECT_EQ(texel, 0xFF000000u | std::uint32_t(i + 1));
  }
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  // Deleted, current or not, a context and its objects are gone.
  ASSERT_TRUE(wglMakeCurrent(dcs[0], contexts[0]));
  for (HGLRC context : contexts)
    EXPECT_TRUE(wglDeleteContext(context));
  m_contexts.clear();
  EXPECT_EQ(GetGLContextCount(), before);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  const HGLRC again = Context(dcs[0]);
  ASSERT_TRUE(wglMakeCurrent(dcs[0], again));
  EXPECT_EQ(glIsTexture(textures[0]), GL_FALSE);
}

// The windows of one top-level window hold at most the bound of contexts
// (here 3): past it wglCreateContext refuses, and says why, until one of
// them goes; another top-level window's windows get theirs meanwhile. Within
// the bound, nothing changes: the contexts are made and draw.
TEST_F(OpenGLContextTest, TheWindowsOfATopLevelWindowHoldAtMostTheBoundOfContexts) {
  SGLTestSettings settings;
  settings.maxContextsPerWindow = 3;
  SetGLTestSettings(settings);
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  const auto tree = [&](std::vector<HDC>& dcs) {
    const HWND top = CreateTop(RECT{10, 10, 200, 100});
    const HWND group = CreateChild(top, RECT{0, 0, 190, 90});
    for (int i = 0; i < 5; ++i) {
      const HWND child = CreateChild(i < 2 ? top : group, RECT{i * 20, 0, i * 20 + 16, 16});
      const HDC dc = GetDC(child);
      m_dcs.emplace_back(child, dc);
      EXPECT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor));
      dcs.push_back(dc);
    }
    return top;
  };
  std::vector<HDC> first;
  std::vector<HDC> second;
  const HWND firstTop = tree(first);
  const HWND secondTop = tree(second);
  EXPECT_FALSE(IsWindowGLContextBoundReached(firstTop));
  std::vector<HGLRC> contexts;
  for (int i = 0; i < 3; ++i) {
    contexts.push_back(Context(first[std::size_t(i)]));
    ASSERT_NE(contexts.back(), nullptr) << i;
    ASSERT_TRUE(wglMakeCurrent(first[std::size_t(i)], contexts.back()));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(SwapBuffers(first[std::size_t(i)]));
    SWindowImage image;
    ASSERT_TRUE(CaptureWindow(WindowFromDC(first[std::size_t(i)]), image));
    EXPECT_EQ(image.At(8, 8), 0xFF00FF00u) << i;
  }
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(GetWindowGLContextCount(firstTop), 3);
  EXPECT_EQ(GetWindowGLContextCount(WindowFromDC(first[4])), 3) << "counted by the top-level window";
  EXPECT_TRUE(IsWindowGLContextBoundReached(WindowFromDC(first[3])));
  EXPECT_EQ(Context(first[3]), nullptr);
  EXPECT_EQ(Context(first[4]), nullptr);
  // Another top-level window's windows are not held by it.
  EXPECT_FALSE(IsWindowGLContextBoundReached(secondTop));
  EXPECT_NE(Context(second[4]), nullptr);
  EXPECT_EQ(GetWindowGLContextCount(secondTop), 1);
  // A context deleted, or whose window is gone, leaves room for another.
  ASSERT_TRUE(wglDeleteContext(contexts[1]));
  m_contexts.erase(std::find(m_contexts.begin(), m_contexts.end(), contexts[1]));
  EXPECT_EQ(GetWindowGLContextCount(firstTop), 2);
  EXPECT_NE(Context(first[3]), nullptr);
  EXPECT_EQ(Context(first[4]), nullptr);
  DestroyWindow(WindowFromDC(first[0]));
  EXPECT_EQ(GetWindowGLContextCount(firstTop), 2);
  EXPECT_NE(Context(first[4]), nullptr);
}

// Contexts keep their own pipeline state: the second finds the state a
// context starts with, not what the first set, and each finds its own again,
// matrix stacks included.
TEST_F(OpenGLContextTest, EachContextKeepsItsOwnPipelineState) {
  const auto integers = [](GLenum name, int count) {
    GLint value[4] = {};
    glGetIntegerv(name, value);
    return std::vector<GLint>(value, value + count);
  };
  const auto integer = [&](GLenum name) { return integers(name, 1)[0]; };
  const auto matrix = [](GLenum name) {
    GLdouble value[16] = {};
    glGetDoublev(name, value);
    return std::vector<GLdouble>(value, value + 16);
  };
  const auto floats = [](GLenum name, int count) {
    GLfloat value[4] = {};
    glGetFloatv(name, value);
    return std::vector<GLfloat>(value, value + count);
  };
  const std::vector<GLdouble> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  HDC dcA = nullptr;
  HGLRC a = nullptr;
  ReadyWindow(40, 30, dcA, a);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 40, 30, 0, -1, 1);
  const std::vector<GLdouble> projectionA = matrix(GL_PROJECTION_MATRIX);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  const std::vector<GLdouble> translated = matrix(GL_MODELVIEW_MATRIX);
  glPushMatrix();
  glScalef(2, 2, 2);
  const std::vector<GLdouble> scaled = matrix(GL_MODELVIEW_MATRIX);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glDepthFunc(GL_LEQUAL);
  glClearColor(1, 0, 0, 1);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor3f(0, 1, 0);
  glLineWidth(2);
  glViewport(1, 2, 3, 4);

  HDC dcB = nullptr;
  HGLRC b = nullptr;
  ReadyWindow(20, 10, dcB, b); // of the same format
  EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 20, 10}));
  EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 1);
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), identity);
  EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), identity);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
  EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
  EXPECT_EQ(integer(GL_LINE_SMOOTH_HINT), GL_DONT_CARE);
  EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
  EXPECT_EQ(integer(GL_POLYGON_MODE), GL_FILL);
  EXPECT_EQ(floats(GL_COLOR_CLEAR_VALUE, 4), (std::vector<GLfloat>{0, 0, 0, 0}));
  EXPECT_EQ(floats(GL_CURRENT_COLOR, 4), (std::vector<GLfloat>{1, 1, 1, 1}));
  EXPECT_EQ(floats(GL_LINE_WIDTH, 1), std::vector<GLfloat>{1});
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 20, 0, 10, -1, 1);
  const std::vector<GLdouble> projectionB = matrix(GL_PROJECTION_MATRIX);

  ASSERT_TRUE(wglMakeCurrent(dcA, a));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
  EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(integer(GL_LINE_SMOOTH_HINT), GL_NICEST);
  EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_EQ(integer(GL_POLYGON_MODE), GL_LINE);
  EXPECT_EQ(floats(GL_COLOR_CLEAR_VALUE, 4), (std::vector<GLfloat>{1, 0, 0, 1}));
  EXPECT_EQ(floats(GL_CURRENT_COLOR, 4), (std::vector<GLfloat>{0, 1, 0, 1}));
  EXPECT_EQ(floats(GL_LINE_WIDTH, 1), std::vector<GLfloat>{2});
  EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{1, 2, 3, 4}));
  EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projectionA);
  ASSERT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 2);
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), scaled);
  glPopMatrix();
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), translated);

  ASSERT_TRUE(wglMakeCurrent(dcB, b));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
  EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projectionB);
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), identity);
}

// A thread draws with contexts of several formats as each would draw alone:
// smoothed lines drawn plain, then a picture with four samples, give the
// picture that four samples give on a thread that drew nothing before.
TEST_F(OpenGLContextTest, ContextsOfSeveralFormatsOnAThreadDrawAsEachAlone) {
  HDC probeDc = nullptr;
  Window(8, 8, probeDc);
  const int multisample = ChooseMultisample(probeDc, 4);
  if (multisample == 0)
    GTEST_SKIP() << "no 4-sample format";
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  const int plain = ChoosePixelFormat(probeDc, &descriptor);
  const auto context = [&](int format, HDC& dc) {
    Window(48, 48, dc);
    EXPECT_TRUE(SetPixelFormat(dc, format, &descriptor));
    return Context(dc);
  };
  const auto draw = [](HDC dc, HGLRC context) {
    SWindowImage image;
    if (!wglMakeCurrent(dc, context))
      return image;
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45, 1, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -4);
    glRotatef(30, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex3f(-1, -1, 1);
    glVertex3f(1, -1, 1);
    glVertex3f(1, 1, 1);
    glVertex3f(-1, 1, 1);
    glColor3f(0, 0, 1);
    glVertex3f(1, -1, -1);
    glVertex3f(1, 1, -1);
    glVertex3f(1, 1, 1);
    glVertex3f(1, -1, 1);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(-1.5f, -1.2f, 0);
    glVertex3f(1.5f, 1.3f, 0);
    glEnd();
    SwapBuffers(dc);
    wglMakeCurrent(nullptr, nullptr);
    CaptureWindow(WindowFromDC(dc), image);
    return image;
  };
  HDC aloneDc = nullptr;
  HDC plainDc = nullptr;
  HDC afterDc = nullptr;
  const HGLRC alone = context(multisample, aloneDc);
  const HGLRC first = context(plain, plainDc);
  const HGLRC after = context(multisample, afterDc);
  SWindowImage aloneImage;
  SWindowImage afterImage;
  std::thread([&] { aloneImage = draw(aloneDc, alone); }).join();
  std::thread([&] {
    draw(plainDc, first);
    afterImage = draw(afterDc, after);
  }).join();
  ASSERT_EQ(aloneImage.pixels.size(), std::size_t(48 * 48));
  EXPECT_TRUE(aloneImage.pixels == afterImage.pixels);
}

TEST_F(OpenGLContextTest, HandlesAreChecked) {
  HDC dc = nullptr;
  HGLRC context = nullptr;
  HWND window = ReadyWindow(16, 16, dc, context);
  EXPECT_FALSE(SwapBuffers(nullptr));
  // Made-up and deleted handles are refused; deleting the current context releases it.
  EXPECT_FALSE(wglMakeCurrent(dc, reinterpret_cast<HGLRC>(std::uintptr_t(0x7FFF1234))));
  EXPECT_FALSE(wglDeleteContext(reinterpret_cast<HGLRC>(std::uintptr_t(0x7FFF1234))));
  EXPECT_TRUE(wglDeleteContext(context));
  m_contexts.clear();
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_FALSE(wglMakeCurrent(dc, context));
  EXPECT_FALSE(wglDeleteContext(context));
  EXPECT_FALSE(SwapBuffers(dc)) << "no context current";

  // A context does not go to a window of another format.
  HDC otherDc = nullptr;
  Window(16, 16, otherDc);
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  descriptor.cDepthBits = 16;
  ASSERT_TRUE(SetPixelFormat(otherDc, ChoosePixelFormat(otherDc, &descriptor), &descriptor));
  HGLRC second = Context(dc);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(wglMakeCurrent(otherDc, second));
  EXPECT_TRUE(wglMakeCurrent(dc, second));
  // Swapping into another window than the current one's is refused.
  EXPECT_FALSE(SwapBuffers(otherDc));
  // A destroyed window's DC no longer takes the context.
  wglMakeCurrent(nullptr, nullptr);
  DestroyWindow(window);
  EXPECT_FALSE(wglMakeCurrent(dc, second));
}

TEST_F(OpenGLContextTest, InjectedFailuresAreReported) {
  HDC dc = nullptr;
  Window(16, 16, dc);
  PIXELFORMATDESCRIPTOR descriptor = ViewDescriptor();
  int plain = ChoosePixelFormat(dc, &descriptor);
  SGLTestSettings settings;
  settings.failSetPixelFormat = true;
  SetGLTestSettings(settings);
  EXPECT_FALSE(SetPixelFormat(dc, plain, &descriptor));
  settings = SGLTestSettings();
  settings.failCreateMultisampleContext = true;
  SetGLTestSettings(settings);
  ASSERT_TRUE(SetPixelFormat(dc, plain, &descriptor));
  EXPECT_NE(Context(dc), nullptr) << "plain formats still get contexts";
  settings.failCreateContext = true;
  SetGLTestSettings(settings);
  EXPECT_EQ(wglCreateContext(dc), nullptr);
}

} // namespace
} // namespace Orrin::Platform::Testing
