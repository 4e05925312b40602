#pragma once
// A window with a GL context current for tests that draw with OpenGL, and a
// picture of what was drawn.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pictures/Pictures.h"
#include "platform/gui/WindowCapture.h"
#include "platform/gui/WindowSystem.h"
#include "platform/opengl/OpenGL.h"

namespace OrrinTest {

// Pictures are made by Mesa's software renderer in every run.
inline const bool kSoftwareRenderer = (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0), true);

inline Orrin::Platform::LRESULT PlainWindowProc(Orrin::Platform::HWND window, Orrin::Platform::UINT message,
                                                Orrin::Platform::WPARAM wParam, Orrin::Platform::LPARAM lParam) {
  return Orrin::Platform::DefWindowProc(window, message, wParam, lParam);
}

// A visible top-level window of the given client size with a plain pixel
// format (or the first 4-sample one) and a context, current while it lives.
class CGLWindow {
public:
  CGLWindow(int width, int height, bool multisample = false) {
    using namespace Orrin::Platform;
    static const bool registered = [] {
      WNDCLASS windowClass;
      windowClass.lpfnWndProc = PlainWindowProc;
      windowClass.lpszClassName = "OrrinGLTestWindow";
      return RegisterClass(&windowClass) != 0;
    }();
    (void)registered;
    m_window = CreateWindowEx(0, "OrrinGLTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                              nullptr, nullptr, nullptr);
    m_dc = GetDC(m_window);
    PIXELFORMATDESCRIPTOR descriptor;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 32;
    int format = ChoosePixelFormat(m_dc, &descriptor);
    if (multisample) {
      const int attributes[] = {WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, 4, WGL_DEPTH_BITS_ARB, 16, 0};
      int chosen = 0;
      unsigned count = 0;
      if (wglChoosePixelFormatARB(m_dc, attributes, nullptr, 1, &chosen, &count) && count > 0) format = chosen;
    }
    SetPixelFormat(m_dc, format, &descriptor);
    m_context = wglCreateContext(m_dc);
    m_ready = m_context != nullptr && wglMakeCurrent(m_dc, m_context);
  }
  ~CGLWindow() {
    using namespace Orrin::Platform;
    wglMakeCurrent(nullptr, nullptr);
    if (m_context != nullptr) wglDeleteContext(m_context);
    ReleaseDC(m_window, m_dc);
    DestroyWindow(m_window);
    PumpUntilIdle();
  }
  CGLWindow(const CGLWindow&) = delete;
  CGLWindow& operator=(const CGLWindow&) = delete;

  bool IsReady() const { return m_ready; }
  Orrin::Platform::HWND Window() const { return m_window; }
  Orrin::Platform::HDC DC() const { return m_dc; }

  // Presents what was drawn and returns it.
  SPicture Present() {
    Orrin::Platform::SwapBuffers(m_dc);
    Orrin::Platform::SWindowImage image;
    Orrin::Platform::CaptureWindow(m_window, image);
    SPicture picture(image.width, image.height);
    picture.pixels = image.pixels;
    return picture;
  }

private:
  Orrin::Platform::HWND m_window = nullptr;
  Orrin::Platform::HDC m_dc = nullptr;
  Orrin::Platform::HGLRC m_context = nullptr;
  bool m_ready = false;
};

} // namespace OrrinTest
