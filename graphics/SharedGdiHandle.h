#pragma once
// The reference-counted holder of a drawing-object handle (a bitmap, a font)
// that several bitmap, image, offscreen and font objects share: the handle is
// deleted when the last sharer releases the holder.

#include <type_traits>

#include "core/SharedHandle.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

struct CDeleteGdiObject {
  void operator()(Platform::HGDIOBJ handle) const {
    if (handle)
      Platform::DeleteObject(handle);
  }
};

// H is a handle type of the device-context layer (HBITMAP, HFONT). The holder
// starts with one reference; GetPayload gives the handle.
template <class H>
using TSharedGdiHandle = Core::TSharedHandle<std::remove_pointer_t<H>, CDeleteGdiObject>;

using CSharedBitmapHandle = TSharedGdiHandle<Platform::HBITMAP>;

// Releases the holder (deleting its handle with the last reference) and
// points it to a new holder of the handle. Given the handle it holds already,
// nothing changes (the old holder would delete it).
template <class H>
void ReplaceSharedHandle(TSharedGdiHandle<H>*& holder, H handle) {
  if (handle && handle == holder->GetPayload())
    return;
  auto* replacement = new TSharedGdiHandle<H>(handle);
  holder->Release();
  holder = replacement;
}

} // namespace Orrin::Graphics
