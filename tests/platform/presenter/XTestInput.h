#pragma once
// Input through an X server as a user gives it (XTest): clicks and keys.

#include <chrono>
#include <initializer_list>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace Orrin::Platform::Testing {

// Moves the pointer to a point of a window and clicks the left button there.
inline void ClickXWindow(Display* display, Window window, int x, int y) {
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}

// Waits (at most 5 s) until another client holds the pointer and the
// keyboard (an open menu grabs both): true once it does.
inline bool WaitForXGrabs(Display* display) {
  const Window root = DefaultRootWindow(display);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    const int pointer =
        XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (pointer == GrabSuccess)
      XUngrabPointer(display, CurrentTime);
    const int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess)
      XUngrabKeyboard(display, CurrentTime);
    if (pointer == AlreadyGrabbed && keyboard == AlreadyGrabbed)
      return true;
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Presses and releases each key in turn, where the keyboard's focus is.
inline void TypeXKeys(Display* display, std::initializer_list<KeySym> keys) {
  for (const KeySym key : keys) {
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
  }
  XSync(display, False);
}

// Presses a key with Ctrl held (Ctrl+C, Ctrl+Z), where the keyboard's focus is.
inline void TypeXControlKey(Display* display, KeySym key) {
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, control, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XTestFakeKeyEvent(display, control, False, CurrentTime);
  XSync(display, False);
}

// Presses a key with a modifier held (Alt+B), or alone when the modifier is
// NoSymbol, where the keyboard's focus is.
inline void TypeXKeyWith(Display* display, KeySym modifier, KeySym key) {
  const KeyCode held = modifier == NoSymbol ? 0 : XKeysymToKeycode(display, modifier);
  const KeyCode code = XKeysymToKeycode(display, key);
  if (held)
    XTestFakeKeyEvent(display, held, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (held)
    XTestFakeKeyEvent(display, held, False, CurrentTime);
  XSync(display, False);
}

// The key presses and releases that a window has got (event type, key
// symbol), taken from the connection's queue; the caller has synced.
inline std::vector<std::pair<int, KeySym>> TakeXKeys(Display* display, Window window) {
  std::vector<std::pair<int, KeySym>> got;
  XEvent event;
  while (XCheckWindowEvent(display, window, KeyPressMask | KeyReleaseMask, &event))
    got.emplace_back(event.type, XLookupKeysym(&event.xkey, 0));
  return got;
}

} // namespace Orrin::Platform::Testing
