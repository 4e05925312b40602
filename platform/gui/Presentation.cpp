// The window system's side of a presenter: top-level windows, drawn pixels,
// waking.

#include "platform/gui/Presentation.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/Painting.h"

namespace Orrin::Platform {

namespace {

// Whether the window is shown, as its view tells (visible).
bool IsShown(const Detail::SWindowRecord& window) {
  // The visible flag alone does not decide: a window whose state is no longer kAlive counts as
  // hidden even while the flag is set.
  return window.IsVisibleFlag() && window.state == Detail::EWindowState::kAlive;
}

// Fills a view in place (a presenter asks many times a second; the title
// keeps its memory).
void FillView(STopLevelView& view, const Detail::SWindowRecord& window) {
  view.window = window.handle;
  view.owner = window.owner ? window.owner->handle : nullptr;
  view.rect = Detail::WindowScreenRect(&window);
  const POINT client = Detail::ClientOrigin(&window);
  view.client = Detail::MakeRect(client.x, client.y, window.ClientWidth(), window.ClientHeight());
  view.style = window.style;
  view.exStyle = window.exStyle;
  view.visible = IsShown(window);
  view.enabled = window.IsEnabledFlag();
  view.title.assign(window.text);
  view.alpha = window.alpha;
  view.layeredFlags = window.layeredFlags;
  view.colorKey = window.colorKey;
}

} // namespace

// Slots of windows are reused by index: count runs over the entries already there, the vector
// grows when they run out, and the resize at the end drops leftovers. A caller that passes the
// same vector again keeps the memory of the titles. A slot stands for a place in the list, not for
// a window, so the next call may put another window in it.
void GetThreadTopLevelWindows(std::vector<STopLevelView>& windows, bool hiddenBriefly) {
  std::size_t count = 0;
  Detail::TLock lock(Detail::Desktop().lock);
  const Detail::SThreadQueue* queue = Detail::CurrentQueue().get();
  const std::vector<Detail::SWindowRecord*>& tops = Detail::Desktop().desktopWindow.children;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if ((*it)->queue.get() != queue)
      continue;
    if (count == windows.size())
      windows.emplace_back();
    STopLevelView& view = windows[count++];
    // The other fields may come from whichever window had this slot before, so a reader has to
    // look at visible first.
    if (hiddenBriefly && !IsShown(**it)) {
      view.window = (*it)->handle;
      view.visible = false;
      continue;
    }
    FillView(view, **it);
  }
  windows.resize(count);
}

bool GetTopLevelView(HWND handle, STopLevelView& view) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || window->IsChild() || window->parent != &Detail::Desktop().desktopWindow)
    return false;
  FillView(view, *window);
  return true;
}

bool TakeWindowDamage(HWND handle, const RECT& area, const SPixelTarget& target, bool everything,
                      std::vector<RECT>& damaged) {
  damaged.clear();
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || window->IsChild() || window->parent != &Detail::Desktop().desktopWindow)
    return false;
  const std::shared_ptr<Detail::SBacking> backing = Detail::EnsureBacking(window);
  const bool all = everything || backing->damagedAll;
  // Most looks find nothing drawn since the last (a presenter looks many
  // times a second): no region is built for them.
  Detail::CPixelRegion copy;
  if (all || !backing->damage.IsEmpty()) {
    // Cuts area to the backing and to the target's size, which the copy loop relies on for its
    // bounds. With area (10, 10)-(110, 60), a backing of 80 x 50 and a target of 100 x 50, (10,
    // 10)-(80, 50) is left.
    copy.Add(Detail::IntersectRects(Detail::IntersectRects(area, RECT{0, 0, backing->width, backing->height}),
                                    RECT{area.left, area.top, area.left + std::max(0, target.width),
                                         area.top + std::max(0, target.height)}));
    if (!all)
      copy.Intersect(backing->damage);
  }
  // The record is wiped for the whole window, whatever part area covers, and before the test of
  // target.pixels: a call without pixels still forgets the damage.
  backing->damage.Clear();
  ++backing->taken;
  backing->damagedAll = false;
  backing->lastDamage = RECT{};
  if (!target.pixels)
    return true;
  for (const RECT& rect : copy.GetRectangles()) {
    const std::size_t count = std::size_t(rect.right - rect.left);
    for (int y = rect.top; y < rect.bottom; ++y) {
      const std::uint32_t* from =
          &backing->pixels[std::size_t(y) * std::size_t(backing->width) + std::size_t(rect.left)];
      // The stride counts bytes, so the row is found through a byte pointer and the column added
      // after the cast back. Both are relative to area: with area.left 10, window column 15 goes
      // to target column 5.
      auto* to = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target.pixels) +
                                                  std::ptrdiff_t(y - area.top) * target.stride) +
                 (rect.left - area.left);
      std::memcpy(to, from, count * sizeof(std::uint32_t));
    }
    damaged.push_back(Detail::OffsetRect(rect, -area.left, -area.top));
  }
  return true;
}

void SetThreadWakeHandler(std::function<void()> handler) {
  // The handler is called with this lock held, so it cannot be replaced in the middle of a call
  // from another thread.
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::CurrentQueue()->wakeHandler = std::move(handler);
}

} // namespace Orrin::Platform
