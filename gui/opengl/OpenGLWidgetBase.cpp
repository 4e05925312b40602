/*
 * Gives a child window its OpenGL context and drives setup and drawing from window messages.
 * DoCreate makes a window whose WM_CREATE handler makes the context; that first context is asked
 * for a multisampled format, and the window is made anew when there is one. WM_SIZE and WM_PAINT
 * then borrow the context through WithContext, which lets it go again before they return. A null
 * m_context means nothing is set up or drawn, and m_refusedForBound marks a widget that
 * TakeFreedContext may still serve. m_dc is held only between MakeCurrent and DoneCurrent.
 */
#include "gui/opengl/OpenGLWidgetBase.h"

#include <algorithm>
#include <cstring>

namespace Orrin::GUI::OpenGL {

namespace {

Platform::PIXELFORMATDESCRIPTOR ViewDescriptor() {
  Platform::PIXELFORMATDESCRIPTOR descriptor;
  descriptor.nSize = 40;
  descriptor.nVersion = 1;
  descriptor.dwFlags =
      Platform::PFD_DRAW_TO_WINDOW | Platform::PFD_SUPPORT_OPENGL | Platform::PFD_DOUBLEBUFFER;
  descriptor.iPixelType = Platform::PFD_TYPE_RGBA;
  descriptor.cColorBits = 32;
  descriptor.cDepthBits = 32;
  descriptor.iLayerType = Platform::PFD_MAIN_PLANE;
  return descriptor;
}

Core::CCharString GLText(GLenum name) {
  // glGetString gives null when it fails, and the text is then empty.
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return Core::CCharString(text != nullptr ? text : "");
}

// The multisampled format with the given samples, 0 when none.
int ChooseMultisampleFormat(Platform::PFNWGLCHOOSEPIXELFORMATARBPROC choose, Platform::HDC dc, int samples) {
  // Pairs of a name and its value, closed by a zero; only the sample count differs from one try to
  // the next.
  const int attributes[] = {Platform::WGL_DRAW_TO_WINDOW_ARB,
                            1,
                            Platform::WGL_SUPPORT_OPENGL_ARB,
                            1,
                            Platform::WGL_ACCELERATION_ARB,
                            Platform::WGL_FULL_ACCELERATION_ARB,
                            Platform::WGL_COLOR_BITS_ARB,
                            24,
                            Platform::WGL_ALPHA_BITS_ARB,
                            8,
                            Platform::WGL_DEPTH_BITS_ARB,
                            16,
                            Platform::WGL_STENCIL_BITS_ARB,
                            0,
                            Platform::WGL_DOUBLE_BUFFER_ARB,
                            1,
                            Platform::WGL_SAMPLE_BUFFERS_ARB,
                            1,
                            Platform::WGL_SAMPLES_ARB,
                            samples,
                            0,
                            0};
  const float noFloats[] = {0, 0};
  int format = 0;
  unsigned count = 0;
  // The call can succeed and still match nothing, so the count is checked before the format is
  // used.
  if (!choose(dc, attributes, noFloats, 1, &format, &count) || count < 1) return 0;
  return format;
}

// The multisampled format of the most samples up to 4, 0 when none.
int MultisampleFormat(Platform::HDC dc) {
  const auto choose = reinterpret_cast<Platform::PFNWGLCHOOSEPIXELFORMATARBPROC>(
      Platform::wglGetProcAddress("wglChoosePixelFormatARB"));
  int format = 0;
  // Tries 4 samples, then 2; the next step gives 0 and ends the loop. Without the entry point the
  // loop is not entered and the result is 0.
  for (int samples = 4; choose != nullptr && samples >= 1 && format == 0; samples -= 2)
    format = ChooseMultisampleFormat(choose, dc, samples);
  return format;
}

} // namespace

std::atomic<bool> COpenGLWidgetBase::s_rendererMultisample{false};

COpenGLWidgetBase::COpenGLWidgetBase() : m_descriptor(ViewDescriptor()) {}

COpenGLWidgetBase::~COpenGLWidgetBase() { DeleteContext(); }

bool COpenGLWidgetBase::CreateGLWindow(IWidget& parent) {
  return CreateChildWindow(parent, false, Platform::CS_OWNDC);
}

bool COpenGLWidgetBase::DoCreate(IWidget& parent) {
  // Cleared first because CreateContext returns before setting it when it gets no device context,
  // and a refusal from an earlier creation would then be reported again.
  m_refusedForBound = false;
  const bool created = CreateWindowAndContext(parent);
  // A missing context does not make creation fail, it is only reported. The refusal report goes
  // before the log, so one refusal is not told in both.
  if (created && m_context == nullptr && m_refusedForBound) {
    const int held = Platform::GetWindowGLContextCount(GetHandle());
    if (m_refusals)
      m_refusals->ContextRefused(held);
    else if (m_log)
      m_log->Log(Core::IMessageLog::kWarning, RefusalMessage(1, held).GetString(), 0);
  } else if (created && m_context == nullptr && m_log && Platform::WasGLContextRefusedForMemory()) {
    m_log->Log(Core::IMessageLog::kWarning,
               "no OpenGL context: not enough memory for the OpenGL renderer (Cannot allocate memory); the view "
               "stays blank",
               0);
  }
  return created;
}

Core::CCharString COpenGLWidgetBase::RefusalMessage(int views, int held) {
  Core::CCharString text;
  if (views == 1)
    text.Format("no OpenGL context: its window holds %d OpenGL views already, the most one window may hold; the "
                "view stays blank until one of them goes",
                held);
  else
    text.Format("no OpenGL context for %d of its views: their window holds %d OpenGL views already, the most one "
                "window may hold; they stay blank until some of them go",
                views, held);
  return text;
}

bool COpenGLWidgetBase::CreateWindowAndContext(IWidget& parent) {
  // -1 means no format is chosen yet: the first window must not inherit the one of an earlier
  // creation.
  m_pixelFormat = -1;
  m_descriptor = ViewDescriptor();
  if (!CreateGLWindow(parent)) return false;

  const HWND window = GetHandle();
  const Platform::HDC dc = GetDC(window);
  // Strings and extensions are read without drawing: no frame is made.
  const bool current = dc != nullptr && m_context != nullptr && Platform::MakeCurrentForSetUp(dc, m_context);
  int multisample = 0;
  if (current) {
    ReadRendererTexts();
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    s_rendererMultisample = extensions != nullptr && std::strstr(extensions, "GL_ARB_multisample") != nullptr;
    if (s_rendererMultisample)
      multisample = MultisampleFormat(dc);
    Platform::wglMakeCurrent(nullptr, nullptr);
  }
  if (dc != nullptr) ReleaseDC(window, dc);
  // Still 0 when no context could be made current, the extension is absent or no format matched:
  // the first window is kept, even one without a context.
  if (multisample == 0) return true;

  // A window's format is set once: the multisampled one takes a new window.
  DeleteContext();
  Destroy();
  // The WM_CREATE of the next window reads this in CreateContext and takes it instead of choosing
  // a format.
  m_pixelFormat = multisample;
  if (CreateGLWindow(parent) && m_context != nullptr) return true;
  // The multisampled format gave no context: back to the plain one.
  DeleteContext();
  m_pixelFormat = -1;
  return CreateGLWindow(parent);
}

void COpenGLWidgetBase::CreateContext() {
  const HWND window = GetHandle();
  const Platform::HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const int format = m_pixelFormat != -1 ? m_pixelFormat : ChoosePixelFormat(dc, &m_descriptor);
  // A window whose tree holds as many contexts as it may gets no format yet:
  // it takes the one its context needs once a context is free (TakeFreedContext).
  m_refusedForBound = Platform::IsWindowGLContextBoundReached(window);
  if (!m_refusedForBound)
    CreateContextOfFormat(window, dc, format);
  ReleaseDC(window, dc);
}

// On success this also records the format. When SetPixelFormat fails, m_refusedForBound keeps its
// value, so a widget waiting for a freed context tries again later. When wglCreateContext fails,
// the flag stays set only if the bound is reached; another cause clears it and ends the tries.
void COpenGLWidgetBase::CreateContextOfFormat(HWND window, Platform::HDC dc, int format) {
  if (format > 0 && SetPixelFormat(dc, format, &m_descriptor)) {
    m_pixelFormat = format;
    m_context = Platform::wglCreateContext(dc);
    m_refusedForBound = m_context == nullptr && Platform::IsWindowGLContextBoundReached(window);
  }
}

void COpenGLWidgetBase::ReadRendererTexts() {
  m_vendor = GLText(GL_VENDOR);
  m_renderer = GLText(GL_RENDERER);
  m_version = GLText(GL_VERSION);
}

// Runs at each show and paint, so it first rules out a widget that has a context, was not refused
// for the bound, has no window or still finds the tree full.
bool COpenGLWidgetBase::TakeFreedContext() {
  const HWND window = GetHandle();
  if (m_context != nullptr || !m_refusedForBound || window == nullptr ||
      Platform::IsWindowGLContextBoundReached(window))
    return false;
  const Platform::HDC dc = GetDC(window);
  if (dc == nullptr)
    return false;
  // The format the widget would have had at creation: the multisampled one
  // when the renderer offers it (as the query of a context made before
  // found), else the plain one.
  int format = Platform::GetPixelFormat(dc);
  // A format that is not 0 was set by an earlier try and must be kept, since a window takes one
  // only once.
  if (format == 0 && s_rendererMultisample)
    format = MultisampleFormat(dc);
  if (format == 0)
    format = ChoosePixelFormat(dc, &m_descriptor);
  CreateContextOfFormat(window, dc, format);
  if (m_context != nullptr && Platform::MakeCurrentForSetUp(dc, m_context)) {
    ReadRendererTexts();
    Platform::wglMakeCurrent(nullptr, nullptr);
  }
  ReleaseDC(window, dc);
  if (m_context == nullptr)
    return false;
  // A WM_SIZE that came while there was no context skipped SetupView, so it is made up for here,
  // before the first Render.
  if (HasDrawableSize())
    WithContext(false, [this](Platform::HDC) { SetupView(); });
  return true;
}

// May be called more than once: WM_DESTROY and the destructor both come here, and a later call
// finds m_context null. The context is released from the thread before it is deleted.
void COpenGLWidgetBase::DeleteContext() {
  if (m_dc != nullptr) DoneCurrent();
  if (m_context == nullptr) return;
  if (Platform::wglGetCurrentContext() == m_context)
    Platform::wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(m_context);
  m_context = nullptr;
}

bool COpenGLWidgetBase::HasDrawableSize() {
  const C2DSize size = GetClientSize();
  return size.width > 0 && size.height > 0;
}

void COpenGLWidgetBase::SetClientViewport() {
  const C2DSize client = GetClientSize();
  Platform::SRect frame;
  if (!Platform::GetCurrentFrameRect(&frame))
    return;
  // OpenGL counts y upwards from the frame's lower edge, the client area downwards from its top.
  // With a client area of 800 x 600 and a frame from (100, 50) to (500, 350), the viewport starts
  // at (-100, 350 - 600 = -250), so the scene keeps its place and size whatever part shows.
  glViewport(-frame.left, frame.bottom - client.height, client.width, client.height);
}

// Leaves no context current afterwards, and releases the device context whether or not work ran.
// Callers check m_context first.
template <class Work>
void COpenGLWidgetBase::WithContext(bool draws, Work work) {
  const HWND window = GetHandle();
  const Platform::HDC dc = GetDC(window);
  if (dc == nullptr) return;
  if (draws ? wglMakeCurrent(dc, m_context) : Platform::MakeCurrentForSetUp(dc, m_context)) {
    SetClientViewport();
    work(dc);
    Platform::wglMakeCurrent(nullptr, nullptr);
  }
  ReleaseDC(window, dc);
}

void COpenGLWidgetBase::HandleMessage(INativeEvent& event) {
  switch (event.GetMessage()) {
  case Platform::WM_CREATE:
    CWidget::HandleMessage(event);
    // -1 refuses the window, so no context is made for it.
    if (event.GetResult() == -1) return;
    CreateContext();
    event.SetResult(0);
    return;
  case Platform::WM_DESTROY:
    // The context goes while the window still exists, before the base class handles its end.
    DeleteContext();
    CWidget::HandleMessage(event);
    return;
  case Platform::WM_SIZE:
    CWidget::HandleMessage(event);
    if (m_context != nullptr && HasDrawableSize())
      WithContext(false, [this](Platform::HDC) { SetupView(); });
    return;
  case Platform::WM_SHOWWINDOW:
    CWidget::HandleMessage(event);
    if (event.GetWParam() != 0)
      TakeFreedContext();
    return;
  case Platform::WM_PAINT: {
    Platform::PAINTSTRUCT paint;
    // Marks the window as painted, or WM_PAINT would keep coming; the drawing itself goes through
    // the device context WithContext gets.
    BeginPaint(event.GetHandle(), &paint);
    EndPaint(event.GetHandle(), &paint);
    TakeFreedContext();
    if (m_context != nullptr && HasDrawableSize())
      WithContext(true, [this](Platform::HDC dc) {
        // A view past the frame's pixel count is drawn band by band: the
        // scene once for each. A view of which nothing shows (clipped out
        // by its parents, covered whole by the windows above it) has no
        // band, and draws nothing.
        const int bands = Platform::GetCurrentFrameBandCount();
        // WithContext has set the viewport for band 0. Each later band moves the frame, so the
        // viewport is worked out again before Render.
        for (int band = 0; band < bands; ++band) {
          if (band > 0) {
            Platform::SetCurrentFrameBand(band);
            SetClientViewport();
          }
          Render();
          Platform::SwapBuffers(dc);
        }
      });
    event.SetResult(0);
    return;
  }
  default: CWidget::HandleMessage(event); return;
  }
}

// Lets go of a device context still held, so a second call does not leak the first. After true,
// the caller owes a DoneCurrent; after false, m_dc is null.
bool COpenGLWidgetBase::MakeCurrent() {
  if (m_dc != nullptr) DoneCurrent();
  const HWND window = GetHandle();
  if (m_context == nullptr || window == nullptr) return false;
  m_dc = GetDC(window);
  if (m_dc != nullptr && wglMakeCurrent(m_dc, m_context)) {
    SetClientViewport();
    return true;
  }
  if (m_dc != nullptr) ReleaseDC(window, m_dc);
  m_dc = nullptr;
  return false;
}

void COpenGLWidgetBase::DoneCurrent() {
  Platform::wglMakeCurrent(nullptr, nullptr);
  // The window is asked of the device context itself, so the release does not depend on the
  // widget's present handle.
  if (m_dc != nullptr) ReleaseDC(WindowFromDC(m_dc), m_dc);
  m_dc = nullptr;
}

} // namespace Orrin::GUI::OpenGL
