#pragma once
// What the plug-in interface offers a plug-in for the host's port: the port
// as a window of the plug-in's window system (the parent of the editor's
// window) and the running of the editor's pending window work.
//
// The plug-in's windows live in the plug-in's own window system, so the
// host's window cannot be their parent directly: the port window stands for
// it. For a host that shows the editor itself (kOffscreenViewWindow) it is a
// top-level window that no display shows, whose pixels the host reads;
// putting it inside a host's display window is a presenter's work.
//
// GUI thread only: the window belongs to the thread that opened it.

#include <cstdint>

#include "platform/PluginSDK/PlugInTypes.h"
#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform::SDK {

class CPortWindow {
public:
  CPortWindow() = default;
  CPortWindow(const CPortWindow&) = delete;
  CPortWindow& operator=(const CPortWindow&) = delete;
  ~CPortWindow() { Close(); }

  // The window for the host's port window: made on the first call, kept
  // while the host gives the same port window, made anew for another; null
  // (and closed) for a port without a window.
  HWND Open(std::uint64_t hostWindow);
  void Close();
  HWND GetHandle() const { return m_window; }

  // Runs the calling thread's pending window work (posted work, due timers,
  // painting) until none is left.
  static void RunPendingWork();
  // The window's pixels as last painted (0xAARRGGBB, top row first) into a
  // buffer of exactly the window's size; false for another size or a window
  // that is gone.
  static bool CopyPixels(HWND window, std::uint32_t* pixels, std::int32_t width, std::int32_t height);

private:
  HWND m_window = nullptr;
  std::uint64_t m_hostWindow = 0;
};

} // namespace Orrin::Platform::SDK
