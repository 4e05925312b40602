#pragma once
// A fixture for the presenter's tests: an Xvfb server of the test's own, a
// presenter on it, a second connection for looking at the server and driving
// it (XTest), and the control fixture's parent window.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/gui/WindowCapture.h"
#include "platform/presenter/X11Presenter.h"
#include "tests/platform/gui/ControlTestSupport.h"
#include "tests/platform/presenter/XWindowGrab.h"
#include "tests/platform/presenter/XvfbServer.h"

// Xlib's macros (None, Bool, Status, ...) come after the test framework's
// headers, which use some of those names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include "tests/platform/presenter/XTestInput.h"

namespace Orrin::Platform::Testing {

// Presses and releases a key through XTest, with Shift held when asked.
inline void PressKey(Display* display, KeySym symbol, bool shift) {
  TypeXKeyWith(display, shift ? XK_Shift_L : NoSymbol, symbol);
}

class CPresenterTest : public CControlTest {
protected:
  void SetUp() override {
    if (!CXvfbServer::IsInstalled())
      GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    m_server = std::make_unique<CXvfbServer>(Depth());
    ASSERT_FALSE(m_server->Display().empty()) << "Xvfb did not start";
    CControlTest::SetUp();
    SPresenterOptions options;
    options.display = m_server->Display();
    options.preferArgbVisual = PreferArgb();
    Configure(options);
    ASSERT_TRUE(m_presenter.Open(options)) << m_presenter.GetError();
    m_display = XOpenDisplay(m_server->Display().c_str());
    ASSERT_NE(m_display, nullptr);
  }

  void TearDown() override {
    if (m_server && !m_server->Display().empty()) {
      CControlTest::TearDown();
      m_presenter.Close();
      if (m_display)
        XCloseDisplay(m_display);
    }
    m_server.reset();
  }

  // Closes the presenter and opens it again on the test's server (the
  // windows stay, and are shown again at the next pump).
  bool ReopenPresenter() {
    XSync(m_display, False);
    m_presenter.Close();
    SPresenterOptions options;
    options.display = m_server->Display();
    options.preferArgbVisual = PreferArgb();
    Configure(options);
    return m_presenter.Open(options);
  }

  virtual int Depth() const { return 24; }
  virtual bool PreferArgb() const { return false; }
  virtual void Configure(SPresenterOptions&) const {}

  // Runs the presenter until the condition holds (at most 5 s of real time).
  bool PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      m_presenter.PumpOnce(10);
      XSync(m_display, False);
      if (condition())
        return true;
    }
    return false;
  }

  Window XOf(HWND window) const { return Window(m_presenter.GetXWindow(window)); }

  bool IsShown(HWND window) {
    XWindowAttributes attributes;
    return XOf(window) && XGetWindowAttributes(m_display, XOf(window), &attributes) &&
           attributes.map_state == IsViewable;
  }

  // Shows the parent window and waits until the server shows it.
  void ShowParent() {
    ASSERT_TRUE(PumpUntil([&] { return IsShown(m_parent); }));
    // Until the server shows what the first Expose asked for: the presenter
    // puts it on a connection of its own, which the server may serve after
    // requests the test sends on its connection meanwhile.
    ASSERT_TRUE(PumpUntil([&] { return DifferingPixels(m_parent) == 0; }));
    XSync(m_display, False);
  }

  // The X window's pixels as 0x00RRGGBB.
  std::vector<std::uint32_t> Grab(Window window, int& width, int& height) {
    return GrabXWindow(m_display, window, width, height);
  }

  // The number of pixels where the X window and the window's capture differ.
  int DifferingPixels(HWND window) {
    SWindowImage capture;
    if (!CaptureWindow(window, capture))
      return -1;
    int width = 0, height = 0;
    const std::vector<std::uint32_t> grabbed = Grab(XOf(window), width, height);
    if (width != capture.width || height != capture.height || grabbed.empty())
      return -2;
    int differing = 0;
    for (std::size_t i = 0; i < grabbed.size(); ++i)
      if ((capture.pixels[i] & 0xFFFFFF) != grabbed[i])
        ++differing;
    return differing;
  }

  // Clicks through the server at a screen point (XTest: as a user would).
  void ClickAt(POINT screen) {
    XTestFakeMotionEvent(m_display, -1, screen.x, screen.y, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
  }

  std::string Property(Window window, const char* name) { return ReadXProperty(m_display, window, name); }

  std::unique_ptr<CXvfbServer> m_server;
  CX11Presenter m_presenter;
  Display* m_display = nullptr;
};

} // namespace Orrin::Platform::Testing
