#pragma once
// What an X server holds of a window: its pixels (XGetImage), its children
// and its properties.

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Orrin::Platform::Testing {

// The X window's pixels as 0x00RRGGBB, top row first (empty when the window
// cannot be read); width and height are the window's.
inline std::vector<std::uint32_t> GrabXWindow(Display* display, Window window, int& width, int& height) {
  XWindowAttributes attributes;
  std::vector<std::uint32_t> pixels;
  width = height = 0;
  if (!XGetWindowAttributes(display, window, &attributes))
    return pixels;
  width = attributes.width;
  height = attributes.height;
  XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image)
    return pixels;
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return std::uint32_t((pixel >> shift) & 0xFF);
  };
  pixels.reserve(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      pixels.push_back((channel(pixel, image->red_mask) << 16) | (channel(pixel, image->green_mask) << 8) |
                       channel(pixel, image->blue_mask));
    }
  XDestroyImage(image);
  return pixels;
}

// The window's children, bottom first (empty when it has none or is gone).
inline std::vector<Window> GetXChildren(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> found;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    found.assign(children, children + count);
    XFree(children);
  }
  return found;
}

// A property of 8-bit items (a text: WM_NAME, _NET_WM_NAME, ...) as bytes;
// empty when the window has none.
inline std::string ReadXProperty(Display* display, Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    text.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return text;
}

} // namespace Orrin::Platform::Testing
