// The display's monitors: the fixed screen of a headless window system, or
// the monitors a presenter tells, and the work area pop-ups are kept in.

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gui/Presentation.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Monitors.h"

namespace Orrin::Platform {

namespace {

// The screen the window system has without a display.
constexpr RECT kFixedScreen{0, 0, 1920, 1080};

struct SMonitors {
  std::mutex lock;
  std::vector<SMonitorArea> list{SMonitorArea{kFixedScreen, kFixedScreen}};
};

SMonitors& Monitors() {
  // Never destroyed: threads may still place pop-ups while the process exits.
  static SMonitors* monitors = new SMonitors;
  return *monitors;
}

bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

RECT Intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// How far a point lies outside a rectangle (0 inside), squared.
std::int64_t DistanceSquared(const RECT& rect, POINT point) {
  auto outside = [](int value, int low, int high) -> std::int64_t {
    return value < low ? std::int64_t(low) - value : value >= high ? std::int64_t(value) - high + 1 : 0;
  };
  const std::int64_t dx = outside(point.x, rect.left, rect.right);
  const std::int64_t dy = outside(point.y, rect.top, rect.bottom);
  return dx * dx + dy * dy;
}

} // namespace

void SetMonitors(const std::vector<SMonitorArea>& monitors) {
  if (std::all_of(monitors.begin(), monitors.end(), [](const SMonitorArea& m) { return IsEmpty(m.monitor); })) {
    // The fixed screen again, in the place of the first monitor (the list
    // holds one at least): needs no memory, as a presenter that closes, in
    // its destructor, gives the screen back.
    SMonitors& state = Monitors();
    const std::lock_guard<std::mutex> lock(state.lock);
    state.list.resize(1);
    state.list.front() = SMonitorArea{kFixedScreen, kFixedScreen};
    return;
  }
  std::vector<SMonitorArea> kept;
  for (const SMonitorArea& monitor : monitors) {
    if (IsEmpty(monitor.monitor))
      continue;
    const RECT work = Intersection(monitor.work, monitor.monitor);
    kept.push_back(SMonitorArea{monitor.monitor, IsEmpty(work) ? monitor.monitor : work});
  }
  SMonitors& state = Monitors();
  const std::lock_guard<std::mutex> lock(state.lock);
  state.list = std::move(kept);
}

RECT GetWorkAreaAt(POINT point) {
  SMonitors& state = Monitors();
  const std::lock_guard<std::mutex> lock(state.lock);
  // Of monitors that overlap (a screen split into parts), the smallest that
  // holds the point; of none, the nearest.
  const SMonitorArea* chosen = nullptr;
  std::int64_t chosenDistance = 0, chosenArea = 0;
  for (const SMonitorArea& monitor : state.list) {
    const std::int64_t distance = DistanceSquared(monitor.monitor, point);
    const std::int64_t area = std::int64_t(monitor.monitor.right - monitor.monitor.left) *
                              (monitor.monitor.bottom - monitor.monitor.top);
    if (!chosen || distance < chosenDistance || (distance == 0 && chosenDistance == 0 && area < chosenArea)) {
      chosen = &monitor;
      chosenDistance = distance;
      chosenArea = area;
    }
  }
  return chosen->work;
}

namespace Detail {

SIZE PrimaryMonitorSize() {
  SMonitors& state = Monitors();
  const std::lock_guard<std::mutex> lock(state.lock);
  const RECT& primary = state.list.front().monitor;
  return SIZE{primary.right - primary.left, primary.bottom - primary.top};
}

} // namespace Detail

} // namespace Orrin::Platform
