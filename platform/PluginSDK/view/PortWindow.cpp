#include "platform/PluginSDK/view/PortWindow.h"

#include <algorithm>
#include <cstdio>

#include "platform/gui/WindowCapture.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform::SDK {

namespace {

// The class of port windows, registered once per process (a repeated
// registration is refused and does no harm).
const char* PortWindowClass() {
  static const char kSuffix[] = "::_OrrinPlugInPortWindowClass_";
  static char name[64] = {};
  if (!name[0]) {
    std::snprintf(name, sizeof name, "%p%s", static_cast<const void*>(&name), kSuffix);
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = &DefWindowProc;
    windowClass.lpszClassName = name;
    RegisterClass(&windowClass);
  }
  return name;
}

} // namespace

HWND CPortWindow::Open(std::uint64_t hostWindow) {
  if (hostWindow == 0) {
    Close();
    return nullptr;
  }
  if (m_window && IsWindow(m_window) && hostWindow == m_hostWindow)
    return m_window;
  Close();
  m_hostWindow = hostWindow;
  m_window = CreateWindowEx(0, PortWindowClass(), "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10,
                            nullptr, nullptr, nullptr, nullptr);
  return m_window;
}

void CPortWindow::Close() {
  if (m_window && IsWindow(m_window))
    DestroyWindow(m_window);
  m_window = nullptr;
  m_hostWindow = 0;
}

void CPortWindow::RunPendingWork() { PumpUntilIdle(); }

bool CPortWindow::CopyPixels(HWND window, std::uint32_t* pixels, std::int32_t width, std::int32_t height) {
  SWindowImage image;
  if (!pixels || !CaptureWindow(window, image) || image.width != width || image.height != height)
    return false;
  std::copy(image.pixels.begin(), image.pixels.end(), pixels);
  return true;
}

} // namespace Orrin::Platform::SDK
