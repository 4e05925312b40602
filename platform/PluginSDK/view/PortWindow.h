#pragma once
// What the plug-in interface offers a plug-in for the host's port: the port
// as a window of the plug-in's window system (the parent of the editor's
// window) and the running of the editor's pending window work.
//
// The plug-in's windows live in the plug-in's own window system, so the
// host's window cannot be their parent directly: the port window stands for
// it. For a host that shows the editor itself (kOffscreenViewWindow) it is a
// top-level window that no display shows, whose pixels the host reads. Any
// other port window is an X window id: the port window is then shown inside
// it by an X11 presenter on the display of the DISPLAY variable (one for all
// port windows of the plug-in, open while any is embedded), which the host's
// idle calls pump (RunPendingWork). Without a display, or when the X window
// does not exist, the editor runs unseen and a message says why.
//
// GUI thread only: the window belongs to the thread that opened it.

#include <cstdint>
#include <string>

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
  // Whether the window is shown inside the host's X window.
  bool IsEmbedded() const { return m_embedded; }
  // Why the last host's X window could not be used (empty when it was).
  const std::string& GetEmbedError() const { return m_embedError; }

  // Runs the calling thread's pending window work (posted work, due timers,
  // painting) until none is left, and puts on the display what changed in
  // embedded port windows (handling the display's input).
  static void RunPendingWork();
  // Any thread: ends the modal dialogs, message boxes and menus that the
  // plug-in's windows show (CancelModalServices of the plug-in's window
  // system; ModalServices.h).
  static void CancelModalServices();
  // The window's pixels as last painted (0xAARRGGBB, top row first) into a
  // buffer of exactly the window's size; false for another size or a window
  // that is gone.
  static bool CopyPixels(HWND window, std::uint32_t* pixels, std::int32_t width, std::int32_t height);

private:
  bool EmbedInto(std::uint64_t hostWindow);

  HWND m_window = nullptr;
  std::uint64_t m_hostWindow = 0;
  bool m_embedded = false;
  std::string m_embedError;
};

} // namespace Orrin::Platform::SDK
