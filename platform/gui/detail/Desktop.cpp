/*
 * Keeps the process's one desktop: the tree of windows, a queue for each thread that needs one,
 * and the geometry, focus and time helpers that work on them. The tree and the queues are used
 * under the desktop's lock, which is released while a window procedure or queued call runs, so a
 * record looked up before that may be gone afterwards. A message to a window of the calling thread
 * goes straight to its procedure; one for another thread waits in that thread's incoming list, and
 * the sender serves its own list until the answer comes. RemoveWindow unhooks a window from
 * everything here that refers to it, and a thread's end uses it to clear the thread's windows.
 */
#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/Painting.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "platform/ThreadEnd.h"
#include "platform/gui/detail/WindowSurfaces.h"

namespace Orrin::Platform::Detail {

namespace {

// The calling thread's queue; when the thread ends its windows go away
// without messages and threads waiting on it are released (plain data and a
// CThreadEndKey: no destructor to register).
thread_local std::shared_ptr<SThreadQueue>* t_queue = nullptr;

// Under the lock: the queue's windows go, its waiting senders are released.
// Needs no memory: it runs as a thread ends, however short of memory.
void RetireQueue(const std::shared_ptr<SThreadQueue>& queue) {
  CDesktop& desktop = Desktop();
  // First of all, so that Post, QueueCall and SendLocked turn away anything new from here on.
  queue->alive = false;
  // The queue's top-level windows, one at a time where they lie (a removal
  // changes the list).
  for (;;) {
    std::vector<SWindowRecord*>& children = desktop.desktopWindow.children;
    const auto mine =
        std::find_if(children.begin(), children.end(), [&](SWindowRecord* child) { return child->queue == queue; });
    if (mine == children.end())
      break;
    RemoveWindow(*mine);
  }
  for (auto& item : queue->incoming) {
    // Lets the loop in SendLocked end although no procedure ran. Items from QueueCall have no
    // sender and are dropped without being run.
    item->done = true;
    if (item->sender)
      item->sender->Notify();
  }
  queue->incoming.clear();
  queue->posted.clear();
  queue->timers.clear();
  // The caller's own shared pointer keeps the queue in existence past this erase.
  desktop.queues.erase(queue->threadId);
}

// As a thread that had a queue ends.
void RetireQueueOfEndingThread(void* value) {
  // Takes over the holder that CurrentQueue released to the thread's end key.
  const std::unique_ptr<std::shared_ptr<SThreadQueue>> held(static_cast<std::shared_ptr<SThreadQueue>*>(value));
  t_queue = nullptr;
  {
    TLock lock(Desktop().lock);
    RetireQueue(*held);
  }
  // After the lock is let go; RemoveWindow has only retired the surfaces of the windows it took
  // away.
  ReleaseRetiredSurfaces();
}

// Deleted when the library that holds this code is unloaded: the queues of
// threads still running then go with the process's desktop, which the unload
// leaves unused.
const CThreadEndKey g_queueKey(&RetireQueueOfEndingThread);

} // namespace

// Never negative: a window 10 wide with 8 of frame on each side has a client width of 0.
int SWindowRecord::ClientWidth() const { return std::max(0, Width() - frame.left - frame.right); }
int SWindowRecord::ClientHeight() const { return std::max(0, Height() - frame.top - frame.bottom); }

CDesktop::CDesktop() {
  desktopWindow.handle = reinterpret_cast<HWND>(std::uintptr_t(0x8000));
  desktopWindow.style = WS_VISIBLE | WS_CLIPCHILDREN;
  desktopWindow.rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The first call makes the desktop, and other threads wait for it. InstallWindowSurfaces runs
// inside that initialisation, so it must not call Desktop() itself.
CDesktop& Desktop() {
  // Never destroyed: threads may still use it while the process exits.
  static CDesktop* desktop = [] {
    auto* made = new CDesktop;
    InstallWindowSurfaces();
    return made;
  }();
  return *desktop;
}

// The desktop's record is not in the windows map, so its handle is compared separately, and
// callers must ask for it expressly. A handle whose window was removed gives null as long as no
// other window has it.
SWindowRecord* FindWindow(HWND handle, bool allowDesktop) {
  CDesktop& desktop = Desktop();
  if (handle == nullptr)
    return nullptr;
  if (handle == desktop.desktopWindow.handle)
    return allowDesktop ? &desktop.desktopWindow : nullptr;
  auto found = desktop.windows.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == desktop.windows.end() ? nullptr : found->second.get();
}

// Checks the remembered index against the list before using it, so changes to the list need not
// update it. The window must have a parent.
std::size_t SiblingIndex(SWindowRecord* window) {
  const std::vector<SWindowRecord*>& siblings = window->parent->children;
  if (window->siblingIndex < siblings.size() && siblings[window->siblingIndex] == window)
    return window->siblingIndex;
  // One miss renumbers all the siblings, so the next lookups among them are direct. A window
  // missing from the list gets the list's size.
  window->siblingIndex = siblings.size();
  for (std::size_t index = 0; index < siblings.size(); ++index)
    siblings[index]->siblingIndex = index;
  return window->siblingIndex;
}

const std::shared_ptr<SThreadQueue>& CurrentQueue() {
  if (!t_queue) {
    CDesktop& desktop = Desktop();
    // On the heap, because the end key keeps a plain pointer to it until the thread ends.
    auto holder = std::make_unique<std::shared_ptr<SThreadQueue>>(std::make_shared<SThreadQueue>());
    SThreadQueue& queue = **holder;
    queue.threadId = desktop.nextThreadId;
    queue.nativeId = std::this_thread::get_id();
    desktop.queues[queue.threadId] = *holder;
    try {
      g_queueKey.Set(holder.get());
    } catch (...) {
      // Without the key nothing would retire this queue when the thread ends, so it must not stay
      // registered.
      desktop.queues.erase(queue.threadId);
      throw;
    }
    // Only once nothing can fail any more: a failed attempt uses up no number and leaves t_queue
    // null, so the next call tries again.
    ++desktop.nextThreadId;
    t_queue = holder.release();
  }
  return *t_queue;
}

SThreadQueue* CurrentQueueIfMade() { return t_queue ? t_queue->get() : nullptr; }

bool IsCurrentThread(const SWindowRecord& window) {
  // A window without a queue belongs to no thread.
  return window.queue && window.queue->nativeId == std::this_thread::get_id();
}

// Stops at the window just below the desktop, or at one that has no parent. The desktop itself and
// null come back unchanged.
SWindowRecord* TopLevelOf(SWindowRecord* window) {
  SWindowRecord* desktop = &Desktop().desktopWindow;
  while (window && window->parent && window->parent != desktop)
    window = window->parent;
  return window;
}

bool IsVisibleChain(const SWindowRecord* window) {
  const SWindowRecord* desktop = &Desktop().desktopWindow;
  for (; window && window != desktop; window = window->parent)
    if (!window->IsVisibleFlag())
      return false;
  // Null here means that the chain ended without reaching the desktop, so a detached window counts
  // as not visible. The desktop itself counts as visible.
  return window != nullptr;
}

bool IsEnabledChain(const SWindowRecord* window) {
  const SWindowRecord* desktop = &Desktop().desktopWindow;
  for (; window && window != desktop; window = window->parent)
    if (!window->IsEnabledFlag())
      return false;
  return window != nullptr;
}

// Every change of owner has to come through here: RemoveWindow trusts ownedCount to tell whether
// it must search for owned windows.
void SetOwner(SWindowRecord* window, SWindowRecord* owner) {
  if (window->owner)
    --window->owner->ownedCount;
  window->owner = owner;
  if (owner)
    ++owner->ownedCount;
}

// A window counts as its own descendant.
bool IsDescendant(const SWindowRecord* ancestor, const SWindowRecord* window) {
  for (; window; window = window->parent)
    if (window == ancestor)
      return true;
  return false;
}

void RememberFocus(SWindowRecord* window) {
  // Kept as a handle and not as a pointer, so RememberedFocus can look it up after the window has
  // gone.
  if (SWindowRecord* top = TopLevelOf(window))
    top->lastFocus = window->handle;
}

HWND RememberedFocus(SWindowRecord* topLevel) {
  if (!topLevel)
    return nullptr;
  SWindowRecord* last = FindWindow(topLevel->lastFocus);
  // The window may have been moved to another parent, hidden or disabled since it was remembered;
  // then the top-level window gets the focus instead.
  if (last && last->state == EWindowState::kAlive && IsDescendant(topLevel, last) && IsVisibleChain(last) &&
      IsEnabledChain(last))
    return last->handle;
  return topLevel->handle;
}

std::int64_t Now() {
  const System::IClock* clock = Desktop().clock;
  return (clock ? *clock : System::GetSteadyClock()).GetCount();
}

namespace {
std::int64_t Frequency() {
  const System::IClock* clock = Desktop().clock;
  return (clock ? *clock : System::GetSteadyClock()).GetFrequency();
}
} // namespace

std::int64_t MillisecondsToCounts(std::int64_t milliseconds) {
  const std::int64_t frequency = Frequency();
  // Split to keep the product in range for nanosecond clocks.
  return milliseconds / 1000 * frequency + milliseconds % 1000 * frequency / 1000;
}

std::uint32_t CountsToMilliseconds(std::int64_t counts) {
  const std::int64_t frequency = Frequency();
  // Rounds down: at 3 counts a second, 10 counts give 3000 + 333 = 3333. The 32-bit result wraps
  // after about 49.7 days.
  return std::uint32_t(counts / frequency * 1000 + counts % frequency * 1000 / frequency);
}

std::uint32_t CountsToMillisecondsUp(std::int64_t counts) {
  const std::uint32_t milliseconds = CountsToMilliseconds(counts);
  // Converts back to see whether rounding lost anything, so that a wait does not end early. In the
  // same example 3333 ms is only 9 counts, less than 10, so the answer is 3334.
  return MillisecondsToCounts(milliseconds) < counts ? milliseconds + 1 : milliseconds;
}

// A child's rectangle is in its parent's client coordinates, so this and ClientOrigin call each
// other up the tree. With a top-level window at (100, 50) and a frame of 4 on the left and 23 on
// top, a child at (10, 10) lies at (114, 83).
POINT WindowOrigin(const SWindowRecord* window) {
  const SWindowRecord* desktop = &Desktop().desktopWindow;
  if (!window || window == desktop)
    return POINT{};
  if (window->parent == desktop || !window->parent)
    return POINT{window->rect.left, window->rect.top};
  POINT parent = ClientOrigin(window->parent);
  return POINT{parent.x + window->rect.left, parent.y + window->rect.top};
}

POINT ClientOrigin(const SWindowRecord* window) {
  POINT origin = WindowOrigin(window);
  if (window)
    return POINT{origin.x + window->frame.left, origin.y + window->frame.top};
  return origin;
}

RECT WindowScreenRect(const SWindowRecord* window) {
  POINT origin = WindowOrigin(window);
  return MakeRect(origin.x, origin.y, window->Width(), window->Height());
}

// The styles do not add up: the first that matches decides the width.
int BorderWidth(std::uint32_t style, std::uint32_t exStyle) {
  if (style & WS_THICKFRAME)
    return GetSystemMetrics(SM_CXFRAME);
  if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & WS_BORDER)
    return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

int EdgeWidth(std::uint32_t exStyle) {
  if (exStyle & WS_EX_CLIENTEDGE)
    return GetSystemMetrics(SM_CXEDGE);
  return (exStyle & WS_EX_STATICEDGE) ? 1 : 0;
}

RECT FrameOf(std::uint32_t style, std::uint32_t exStyle, bool menu) {
  const int border = BorderWidth(style, exStyle) + EdgeWidth(exStyle);
  // Holds the thickness of each side, not a position.
  RECT frame{border, border, border, border};
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME; testing for either alone would give
  // a merely bordered window a title bar.
  if ((style & WS_CAPTION) == WS_CAPTION)
    frame.top += GetSystemMetrics(SM_CYCAPTION);
  if (menu && !(style & WS_CHILD))
    frame.top += GetSystemMetrics(SM_CYMENU);
  if (style & WS_VSCROLL)
    frame.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL)
    frame.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return frame;
}

RECT ClientRect(const SWindowRecord* window) { return RECT{0, 0, window->ClientWidth(), window->ClientHeight()}; }

void Post(SThreadQueue& queue, SQueuedMessage message) {
  if (!queue.alive)
    return;
  queue.posted.push_back(std::move(message));
  queue.Notify();
}

void QueueCall(SThreadQueue& queue, std::function<void()> call) {
  if (!queue.alive)
    return;
  auto item = std::make_shared<SIncoming>();
  item->call = std::move(call);
  queue.incoming.push_back(std::move(item));
  queue.Notify();
}

// Serves at most one item and tells whether there was one. The lock is held on entry and on return
// but not during the call.
bool ServeIncoming(TLock& lock, SThreadQueue& queue) {
  if (queue.incoming.empty())
    return false;
  // Taken out of the list before the lock is released, as other threads may add to the list
  // meanwhile and a nested call may serve the next item.
  std::shared_ptr<SIncoming> item = std::move(queue.incoming.front());
  queue.incoming.pop_front();
  // What the call or procedure lets out stops here (the sender waits on, and
  // the thread that serves cannot know it); the windows are painted again
  // whole.
  if (item->call) {
    std::function<void()> call = std::move(item->call);
    lock.unlock();
    try {
      call();
    } catch (...) {
      HandlingFailed(&queue, nullptr, 0);
    }
    lock.lock();
    return true;
  }
  LRESULT result = 0;
  SWindowRecord* window = FindWindow(item->hwnd);
  // The window may have gone since the message was sent. The answer is then 0, and the sender is
  // still released below.
  if (window && window->queue.get() == &queue) {
    // Read while the lock is held, because the record may be destroyed as soon as it is released.
    WNDPROC procedure = window->procedure;
    CShapingMeter* meter = ShapingMeterOf(*window);
    lock.unlock();
    try {
      const CShapingMeterScope shaping(meter);
      result = CallWindowProc(procedure, item->hwnd, item->message, item->wParam, item->lParam);
    } catch (...) {
      HandlingFailed(&queue, item->hwnd, item->message);
    }
    lock.lock();
  }
  // The result goes in before done, both under the lock, so the waiting sender sees them together.
  item->result = result;
  item->done = true;
  if (item->sender)
    item->sender->Notify();
  return true;
}

// The nearest meter counts, starting with the window's own and going up through its parents.
CShapingMeter* ShapingMeterOf(const SWindowRecord& window) {
  for (const SWindowRecord* within = &window; within; within = within->parent)
    if (within->shapingMeter)
      return within->shapingMeter;
  return nullptr;
}

LRESULT SendLocked(TLock& lock, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return 0;
  const std::shared_ptr<SThreadQueue>& self = CurrentQueue();
  if (window->queue == self) {
    WNDPROC procedure = window->procedure;
    CShapingMeter* meter = ShapingMeterOf(*window);
    lock.unlock();
    LRESULT result = 0;
    {
      const CShapingMeterScope shaping(meter);
      // Unlike in ServeIncoming, an exception from the procedure goes on to the caller, and the
      // lock is then not held.
      result = CallWindowProc(procedure, handle, message, wParam, lParam);
    }
    lock.lock();
    return result;
  }
  // A shared hold, as the window and its thread may both go while this one waits.
  std::shared_ptr<SThreadQueue> target = window->queue;
  if (!target->alive)
    return 0;
  auto item = std::make_shared<SIncoming>();
  item->hwnd = handle;
  item->message = message;
  item->wParam = wParam;
  item->lParam = lParam;
  item->sender = self;
  target->incoming.push_back(item);
  target->Notify();
  // Keep serving what is sent to this thread while waiting, so that two
  // threads sending to each other both progress.
  while (!item->done) {
    if (ServeIncoming(lock, *self))
      continue;
    // Releases the lock while asleep. A wake may be for a posted message or a new incoming item,
    // so the loop tests done again each time.
    self->wake.wait(lock);
  }
  return item->result;
}

namespace {

// Keeps the order of the remaining windows, which TakeOut in the grid does not.
void Unlink(std::vector<SWindowRecord*>& list, SWindowRecord* window) {
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

} // namespace

void RemoveWindow(SWindowRecord* window) {
  CDesktop& desktop = Desktop();
  // Children first (they may have been left behind by a failed destruction).
  while (!window->children.empty())
    RemoveWindow(window->children.front());
  // The count spares a walk through all the windows when this one owns none.
  if (window->ownedCount > 0)
    for (auto& [handle, other] : desktop.windows)
      if (other->owner == window)
        SetOwner(other.get(), nullptr);
  SetOwner(window, nullptr);
  if (window->parent) {
    // While the parent is still known and before the record goes, or the grid would keep a pointer
    // to a window that no longer exists.
    UnfileChild(window);
    Unlink(window->parent->children, window);
    window->parent->clearTail = 0;
  }
  HWND handle = window->handle;
  // These are handles held outside the tree; left in place, they would name a window that is gone.
  for (HWND* reference : {&desktop.focus, &desktop.active, &desktop.capture, &desktop.mouseWindow})
    if (*reference == handle)
      *reference = nullptr;
  if (desktop.tracking.window == handle)
    desktop.tracking = SMouseTracking{};
  if (desktop.lastClick.window == handle)
    desktop.lastClick = SClickState{};
  if (SThreadQueue* queue = window->queue.get()) {
    // Timers and posted messages for the window go too, so its thread does not later take them up
    // for a missing window.
    auto& timers = queue->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const STimer& t) { return t.hwnd == handle; }),
                 timers.end());
    auto& posted = queue->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [&](const SQueuedMessage& m) { return m.msg.hwnd == handle; }),
                 posted.end());
  }
  if (window->windowClass)
    --window->windowClass->windowCount;
  RetireSurfaces(handle);
  // Last, because the map holds the record: window must not be used after this, here or by the
  // caller.
  desktop.windows.erase(reinterpret_cast<std::uintptr_t>(handle));
}

} // namespace Orrin::Platform::Detail
