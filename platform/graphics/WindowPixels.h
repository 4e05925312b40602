#pragma once
// What the window system gives the device-context layer: the pixels of a
// window, so that GetDC of that window draws into them.
//
// A window device context draws into the window's client pixels in device
// coordinates: (0, 0) is the client area's top-left pixel. It reads the pixel
// buffer at every drawing call (so a backing store may move between calls) and
// the visible region when it is created, when the window system calls
// UpdateWindowDCs, and at a drawing call after the window system's layout
// changed in a way that may concern the window (IWindowPixels::
// VisibleRegionChanged): a change costs the window system nothing per device
// context, and only the device contexts it concerns compute their region
// again, when they next draw. The layer's lock is held during these calls: the
// window system may call the layer from them, but must not wait there for
// another thread that does.

#include <cstddef>
#include <cstdint>

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Platform {

// 32-bit pixels 0xXXRRGGBB (the top byte is written as 255, never read) of a
// width x height area; stride is the distance in bytes from one row to the
// next below it, negative for rows stored bottom-up. The memory may cover only
// part of the area: bits is the pixel at (firstColumn, firstRow), and columns
// before firstColumn and rows before firstRow have no memory (a window whose
// client area reaches above or left of its top-level window's pixels, as
// scrolled content does); nothing is drawn or read there.
struct SPixelBuffer {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
  int firstColumn = 0;
  int firstRow = 0;
  // The window system's layout serial when the pixels were looked up (see
  // IWindowPixels::VisibleRegionChanged); 0 where there is none.
  std::uint64_t layoutSerial = 0;
};

class IWindowPixels {
public:
  virtual HWND GetWindowHandle() const = 0;
  // The client area's pixels; false (or an empty buffer) when the window has
  // none at the moment, and then nothing is drawn.
  virtual bool GetPixels(SPixelBuffer& buffer) = 0;
  // Sets region (client coordinates) to the part of the client area drawing may
  // reach, usually minus what covers it; false for the whole buffer.
  virtual bool GetVisibleRegion(HRGN region) = 0;
  // Whether the visible region may differ from what it was at the layout
  // serial (a value this call set before, or 0); sets serial to the current
  // one. A device context calls it before it reads the visible region, and at
  // a drawing call whose buffer carries another serial than its own, reading
  // the region again when the answer is true. The default keeps serial 0: the
  // region changes only through UpdateWindowDCs.
  virtual bool VisibleRegionChanged([[maybe_unused]] std::uint64_t& serial) { return false; }

protected:
  ~IWindowPixels() = default;
};

// Finds the pixels of a window for GetDC; the window system installs one.
class IWindowPixelsProvider {
public:
  virtual IWindowPixels* FindWindowPixels(HWND window) = 0;

protected:
  ~IWindowPixelsProvider() = default;
};

// Installs the provider (null removes it); returns the previous one.
IWindowPixelsProvider* SetWindowPixelsProvider(IWindowPixelsProvider* provider);
// A device context over a window's pixels (as GetDC gives), released with
// ReleaseDC or DeleteDC.
HDC CreateWindowDC(IWindowPixels& pixels);
// Every device context over these pixels reads the visible region again.
void UpdateWindowDCs(IWindowPixels& pixels);
// The window goes away: its device contexts draw nothing from now on and
// never call pixels again; they still need to be released.
void DetachWindowDCs(IWindowPixels& pixels);

} // namespace Orrin::Platform
