// Sending, posting and retrieving messages; timers and the clock.

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/Clock.h"
#include "platform/gui/Presentation.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/ScrollBars.h"
#include "platform/gui/detail/Input.h"
#include "platform/gui/detail/Painting.h"

namespace Orrin::Platform {

using namespace Detail;

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// Longest real-time wait before the clock is read again (a manual clock
// moves without waking anybody).
constexpr int kMaxWaitMilliseconds = 50;

struct SRetrieval {
  HWND filter = nullptr;
  UINT first = 0;
  UINT last = 0;
  bool remove = true;
  bool quit = true;            // WM_QUIT may come out
  std::int64_t timerLimit = kNever; // timers due after this count stay
};

bool InRange(UINT message, const SRetrieval& retrieval) {
  if (retrieval.first == 0 && retrieval.last == 0)
    return true;
  return message >= retrieval.first && message <= retrieval.last;
}

bool MatchesWindow(HWND handle, HWND filter) {
  if (!filter)
    return true;
  if (filter == reinterpret_cast<HWND>(std::intptr_t(-1)))
    return handle == nullptr;
  if (handle == filter)
    return true;
  SWindowRecord* window = FindWindow(handle);
  SWindowRecord* parent = FindWindow(filter);
  return window && parent && window != parent && IsDescendant(parent, window);
}

void Remember(SThreadQueue& queue, const MSG& message, LPARAM extraInfo = 0) {
  queue.lastTime = message.time;
  queue.lastPos = message.pt;
  queue.lastExtraInfo = extraInfo;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG result;
  result.hwnd = window;
  result.message = message;
  result.wParam = wParam;
  result.lParam = lParam;
  result.time = CountsToMilliseconds(Now());
  result.pt = Desktop().cursorPos;
  return result;
}

// The next clock count at which something of the queue falls due.
std::int64_t NextDue(const SThreadQueue& queue) {
  std::int64_t next = kNever;
  for (const STimer& timer : queue.timers)
    next = std::min(next, timer.due);
  const SMouseTracking& tracking = Desktop().tracking;
  if (tracking.flags & TME_HOVER)
    if (SWindowRecord* window = FindWindow(tracking.window); window && window->queue.get() == &queue)
      next = std::min(next, tracking.hoverDue);
  return next;
}

STimer* DueTimer(SThreadQueue& queue, const SRetrieval& retrieval, std::int64_t now) {
  const std::int64_t limit = std::min(now, retrieval.timerLimit);
  STimer* due = nullptr;
  for (STimer& timer : queue.timers)
    if (timer.due <= limit && MatchesWindow(timer.hwnd, retrieval.filter) && (!due || timer.due < due->due))
      due = &timer;
  return due;
}

bool Retrieve(TLock& lock, SThreadQueue& queue, MSG* out, const SRetrieval& retrieval) {
  while (ServeIncoming(lock, queue)) {
  }
  if (retrieval.remove && queue.passedOn) {
    // The key message passed on has been handled: the input's state again.
    queue.keys = queue.inputKeys;
    queue.passedOn = false;
  }
  PostDueHover(queue);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!InRange(it->msg.message, retrieval) || !MatchesWindow(it->msg.hwnd, retrieval.filter))
      continue;
    *out = it->msg;
    if (retrieval.remove) {
      SQueuedMessage item = std::move(*it);
      queue.posted.erase(it);
      Remember(queue, item.msg, item.extraInfo);
      if (item.input) {
        queue.keys = item.keys;
        queue.inputKeys = item.keys;
      } else if (item.keys) {
        queue.keys = item.keys;
        queue.passedOn = true;
      }
      if (item.sendSetCursor)
        SendLocked(lock, item.msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(item.msg.hwnd),
                   MAKELPARAM(int(item.hitCode), int(item.msg.message)));
    }
    return true;
  }
  if (queue.quit && retrieval.quit) {
    *out = MakeMessage(nullptr, WM_QUIT, WPARAM(queue.exitCode), 0);
    if (retrieval.remove) {
      queue.quit = false;
      Remember(queue, *out);
    }
    return true;
  }
  if (InRange(WM_PAINT, retrieval))
    if (SWindowRecord* window = FindPaintWindow(queue, retrieval.filter)) {
      *out = MakeMessage(window->handle, WM_PAINT, 0, 0);
      if (retrieval.remove)
        Remember(queue, *out);
      return true;
    }
  if (InRange(WM_TIMER, retrieval)) {
    const std::int64_t now = Now();
    if (STimer* timer = DueTimer(queue, retrieval, now)) {
      *out = MakeMessage(timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->procedure));
      if (retrieval.remove) {
        Remember(queue, *out);
        if (timer->oneShot && timer->procedure) {
          // Its procedure runs when the message is dispatched.
          timer->spent = true;
          timer->due = kNever;
        } else if (timer->oneShot) {
          const STimer fired = *timer;
          auto& timers = queue.timers;
          timers.erase(std::remove_if(timers.begin(), timers.end(),
                                      [&](const STimer& t) { return t.hwnd == fired.hwnd && t.id == fired.id; }),
                       timers.end());
        } else {
          // A late timer does not fire twice to catch up.
          timer->due = now + MillisecondsToCounts(timer->period);
        }
      }
      return true;
    }
  }
  return false;
}

// Waits for the queue to be woken, at most until something falls due (or a
// real-time deadline).
void WaitForWork(TLock& lock, SThreadQueue& queue, std::chrono::steady_clock::time_point deadline) {
  std::int64_t wait = kMaxWaitMilliseconds;
  const std::int64_t next = NextDue(queue);
  if (next != kNever) {
    const std::int64_t counts = std::max<std::int64_t>(0, next - Now());
    wait = std::min<std::int64_t>(wait, CountsToMilliseconds(counts) + 1);
  } else if (deadline == std::chrono::steady_clock::time_point::max()) {
    queue.wake.wait(lock);
    return;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
  queue.wake.wait_until(lock, std::min(until, deadline));
}

// The window's queue (null when there is no such window), or for no window
// the calling thread's. Under the desktop lock.
SThreadQueue* QueueOf(HWND handle) {
  if (!handle)
    return CurrentQueue().get();
  SWindowRecord* window = FindWindow(handle);
  return window ? window->queue.get() : nullptr;
}

bool HasWork(TLock& lock, SThreadQueue& queue) {
  MSG message;
  SRetrieval peek;
  peek.remove = false;
  return Retrieve(lock, queue, &message, peek);
}

} // namespace

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  TLock lock(Desktop().lock);
  return SendLocked(lock, handle, message, wParam, lParam);
}

bool PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  TLock lock(Desktop().lock);
  SThreadQueue* queue = QueueOf(handle);
  if (!queue)
    return false;
  if (!queue->alive)
    return false;
  SQueuedMessage item;
  item.msg = MakeMessage(handle, message, wParam, lParam);
  // A key message that a window of this thread passes on (to its parent,
  // say) while handling one keeps the key state of that one: the keys
  // pressed or let go meanwhile do not change its Shift or Ctrl.
  const std::shared_ptr<SThreadQueue>& own = CurrentQueue();
  if (message >= WM_KEYDOWN && message <= WM_SYSCHAR && queue == own.get()) {
    item.keys = own->keys;
    item.extraInfo = own->lastExtraInfo;
  }
  Post(*queue, std::move(item));
  return true;
}

bool PostThreadMessage(std::uint32_t threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  TLock lock(Desktop().lock);
  auto found = Desktop().queues.find(threadId);
  if (found == Desktop().queues.end())
    return false;
  std::shared_ptr<SThreadQueue> queue = found->second.lock();
  if (!queue || !queue->alive)
    return false;
  SQueuedMessage item;
  item.msg = MakeMessage(nullptr, message, wParam, lParam);
  Post(*queue, std::move(item));
  return true;
}

void PostQuitMessage(int exitCode) {
  TLock lock(Desktop().lock);
  SThreadQueue& queue = *CurrentQueue();
  queue.quit = true;
  queue.exitCode = exitCode;
  queue.Notify();
}

bool GetMessage(MSG* message, HWND filter, UINT first, UINT last) {
  if (!message)
    return false;
  TLock lock(Desktop().lock);
  std::shared_ptr<SThreadQueue> queue = CurrentQueue();
  const SRetrieval retrieval{.filter = filter, .first = first, .last = last};
  for (;;) {
    if (Retrieve(lock, *queue, message, retrieval))
      return message->message != WM_QUIT;
    WaitForWork(lock, *queue, std::chrono::steady_clock::time_point::max());
  }
}

bool PeekMessage(MSG* message, HWND filter, UINT first, UINT last, UINT flags) {
  if (!message)
    return false;
  TLock lock(Desktop().lock);
  std::shared_ptr<SThreadQueue> queue = CurrentQueue();
  const SRetrieval retrieval{.filter = filter, .first = first, .last = last, .remove = (flags & PM_REMOVE) != 0};
  return Retrieve(lock, *queue, message, retrieval);
}

bool WaitMessage() {
  TLock lock(Desktop().lock);
  std::shared_ptr<SThreadQueue> queue = CurrentQueue();
  while (!HasWork(lock, *queue))
    WaitForWork(lock, *queue, std::chrono::steady_clock::time_point::max());
  return true;
}

bool WaitMessageTimeout(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  TLock lock(Desktop().lock);
  std::shared_ptr<SThreadQueue> queue = CurrentQueue();
  for (;;) {
    if (HasWork(lock, *queue))
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    WaitForWork(lock, *queue, deadline);
  }
}

int GetMillisecondsUntilDue() {
  TLock lock(Desktop().lock);
  const std::int64_t next = NextDue(*CurrentQueue());
  if (next == kNever)
    return -1;
  const std::int64_t counts = std::max<std::int64_t>(0, next - Now());
  // Rounded up: a loop that waits this long must not wake before the timer
  // and spin through the last fraction of a millisecond.
  return int(std::min<std::uint32_t>(CountsToMillisecondsUp(counts), std::numeric_limits<int>::max()));
}

std::uint32_t GetMessageTime() {
  TLock lock(Desktop().lock);
  return CurrentQueue()->lastTime;
}

POINT GetMessagePos() {
  TLock lock(Desktop().lock);
  return CurrentQueue()->lastPos;
}

LPARAM GetMessageExtraInfo() {
  TLock lock(Desktop().lock);
  return CurrentQueue()->lastExtraInfo;
}

LRESULT DispatchMessage(const MSG* message) {
  if (!message)
    return 0;
  TLock lock(Desktop().lock);
  SThreadQueue& queue = *CurrentQueue();
  if (message->message == WM_TIMER && message->lParam != 0) {
    // Only a procedure registered for that timer is called: a posted WM_TIMER
    // cannot name code to run.
    const TIMERPROC procedure = reinterpret_cast<TIMERPROC>(message->lParam);
    SThreadQueue* owner = &queue;
    if (message->hwnd) {
      SWindowRecord* window = FindWindow(message->hwnd);
      owner = window && IsCurrentThread(*window) ? window->queue.get() : nullptr;
    }
    if (!owner)
      return 0;
    auto& timers = owner->timers;
    const auto registered = std::find_if(timers.begin(), timers.end(), [&](const STimer& timer) {
      return timer.hwnd == message->hwnd && timer.id == message->wParam && timer.procedure == procedure;
    });
    if (registered == timers.end())
      return 0;
    // A one-shot timer is gone once its procedure runs.
    if (registered->spent)
      timers.erase(registered);
    const std::uint32_t time = CountsToMilliseconds(Now());
    lock.unlock();
    procedure(message->hwnd, WM_TIMER, message->wParam, time);
    return 0;
  }
  SWindowRecord* window = FindWindow(message->hwnd);
  if (!window || !IsCurrentThread(*window))
    return 0;
  // While one of its scroll bars is operated with the mouse, the window's
  // mouse messages drive the bar.
  if (Desktop().scrollTracking.window == message->hwnd && message->message >= WM_MOUSEMOVE &&
      message->message <= WM_XBUTTONDBLCLK) {
    lock.unlock();
    if (TakeScrollTrackingInput(*message))
      return 0;
    lock.lock();
    if (!FindWindow(message->hwnd))
      return 0;
  }
  if (message->message != WM_PAINT)
    return SendLocked(lock, message->hwnd, message->message, message->wParam, message->lParam);
  const std::uint64_t serial = window->paintSerial;
  const LRESULT result = SendLocked(lock, message->hwnd, WM_PAINT, message->wParam, message->lParam);
  // A window that answers WM_PAINT without painting is validated, so that it
  // does not get WM_PAINT for ever.
  bool frame = false;
  if (SWindowRecord* painted = FindWindow(message->hwnd); painted && painted->paintSerial == serial) {
    Validate(painted, nullptr, false);
    frame = painted->frameDirty;
  }
  lock.unlock();
  if (frame)
    PaintFrame(message->hwnd);
  return result;
}

int PumpUntilIdle(int maxMessages) {
  int count = 0;
  const std::int64_t limit = [] {
    TLock lock(Desktop().lock);
    return Now();
  }();
  while (count < maxMessages) {
    MSG message;
    {
      TLock lock(Desktop().lock);
      SRetrieval retrieval;
      retrieval.quit = false;
      retrieval.timerLimit = limit;
      if (!Retrieve(lock, *CurrentQueue(), &message, retrieval))
        break;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
    ++count;
  }
  return count;
}

int RunMessageLoop() {
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return int(message.wParam);
}

// ---------------------------------------------------------------------------
// Timers

namespace {

UINT_PTR AddTimer(HWND handle, UINT_PTR id, UINT milliseconds, TIMERPROC procedure, bool oneShot) {
  TLock lock(Desktop().lock);
  SThreadQueue* queue = QueueOf(handle);
  if (!queue)
    return 0;
  if (!handle) {
    const bool taken = [&] {
      for (const STimer& timer : queue->timers)
        if (!timer.hwnd && timer.id == id)
          return true;
      return false;
    }();
    if (id == 0 || !taken) {
      // A new thread timer gets an id of its own.
      auto used = [&](UINT_PTR candidate) {
        return std::any_of(queue->timers.begin(), queue->timers.end(),
                           [&](const STimer& t) { return !t.hwnd && t.id == candidate; });
      };
      do
        id = queue->nextThreadTimerId++;
      while (id == 0 || used(id));
    }
  }
  const std::int64_t period = std::max<UINT>(milliseconds, 1);
  STimer* timer = nullptr;
  for (STimer& existing : queue->timers)
    if (existing.hwnd == handle && existing.id == id)
      timer = &existing;
  if (!timer) {
    queue->timers.push_back(STimer{});
    timer = &queue->timers.back();
  }
  timer->hwnd = handle;
  timer->id = id;
  timer->procedure = procedure;
  timer->period = period;
  timer->due = Now() + std::max<std::int64_t>(1, MillisecondsToCounts(period));
  timer->oneShot = oneShot;
  timer->spent = false;
  queue->Notify();
  return id == 0 ? 1 : id;
}

} // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  return AddTimer(window, id, milliseconds, procedure, false);
}

UINT_PTR SetOneShotTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  return AddTimer(window, id, milliseconds, procedure, true);
}

bool KillTimer(HWND handle, UINT_PTR id) {
  TLock lock(Desktop().lock);
  SThreadQueue* queue = QueueOf(handle);
  if (!queue)
    return false;
  auto& timers = queue->timers;
  const auto before = timers.size();
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const STimer& t) { return t.hwnd == handle && t.id == id; }),
               timers.end());
  return timers.size() != before;
}

void SetWindowSystemClock(const System::IClock* clock) {
  TLock lock(Desktop().lock);
  CDesktop& desktop = Desktop();
  desktop.clock = clock;
  // Due times are counts of a clock: start the timers afresh on the new one.
  const std::int64_t now = Now();
  for (auto& [id, weak] : desktop.queues)
    if (std::shared_ptr<SThreadQueue> queue = weak.lock()) {
      for (STimer& timer : queue->timers)
        if (!timer.spent)
          timer.due = now + std::max<std::int64_t>(1, MillisecondsToCounts(timer.period));
      queue->Notify();
    }
  if (desktop.tracking.flags & TME_HOVER)
    desktop.tracking.hoverDue = now + MillisecondsToCounts(desktop.tracking.hoverPeriod);
  desktop.lastClick = SClickState{};
}

const System::IClock& GetWindowSystemClock() {
  TLock lock(Desktop().lock);
  const System::IClock* clock = Desktop().clock;
  return clock ? *clock : System::GetSteadyClock();
}

std::uint32_t GetTickCount() {
  TLock lock(Desktop().lock);
  return CountsToMilliseconds(Now());
}

} // namespace Orrin::Platform
