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

namespace {

// Stands for no due time at all. A spent one-shot timer also carries it as its due count, so that
// DueTimer and NextDue pass it over.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// Longest real-time wait before the clock is read again (a manual clock
// moves without waking anybody).
constexpr int kMaxWaitMilliseconds = 50;

// What one retrieval may take. The defaults describe a removing, unfiltered one; timerLimit caps
// timers separately from the clock, for PumpUntilIdle.
struct SRetrieval {
  HWND filter = nullptr;
  UINT first = 0;
  UINT last = 0;
  bool remove = true;
  bool quit = true;            // WM_QUIT may come out
  std::int64_t timerLimit = kNever; // timers due after this count stay
};

// Both bounds zero means no range at all. Otherwise the bounds are inclusive, so first 0x0100 with
// last 0 matches nothing.
bool InRange(UINT message, const SRetrieval& retrieval) {
  if (retrieval.first == 0 && retrieval.last == 0)
    return true;
  return message >= retrieval.first && message <= retrieval.last;
}

bool MatchesWindow(HWND handle, HWND filter) {
  if (!filter)
    return true;
  // A filter of -1 picks only messages without a window, such as those from PostThreadMessage.
  if (filter == reinterpret_cast<HWND>(std::intptr_t(-1)))
    return handle == nullptr;
  // Equality is tested before the lookups, so a message whose window has since gone still matches
  // a filter naming that same handle.
  if (handle == filter)
    return true;
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  Detail::SWindowRecord* parent = Detail::FindWindow(filter);
  // A window filter also takes in its descendants, but both handles must still resolve to windows.
  return window && parent && window != parent && Detail::IsDescendant(parent, window);
}

// Feeds GetMessageTime, GetMessagePos and GetMessageExtraInfo. Retrieve calls it only when a
// message is removed, and messages made on the spot (quit, paint, timer) reset the extra
// information to 0.
void Remember(Detail::SThreadQueue& queue, const MSG& message, LPARAM extraInfo = 0) {
  queue.lastTime = message.time;
  queue.lastPos = message.pt;
  queue.lastExtraInfo = extraInfo;
}

// Call with the desktop lock held, as it reads the shared cursor position. Time and position are
// those of this call: posting time for posted messages, retrieval time for the quit, paint and
// timer messages Retrieve makes.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG result;
  result.hwnd = window;
  result.message = message;
  result.wParam = wParam;
  result.lParam = lParam;
  result.time = Detail::CountsToMilliseconds(Detail::Now());
  result.pt = Detail::Desktop().cursorPos;
  return result;
}

// The next clock count at which something of the queue falls due.
std::int64_t NextDue(const Detail::SThreadQueue& queue) {
  std::int64_t next = kNever;
  for (const Detail::STimer& timer : queue.timers)
    next = std::min(next, timer.due);
  // Hover tracking is one record for the whole desktop, so it counts here only when the tracked
  // window belongs to this queue.
  const Detail::SMouseTracking& tracking = Detail::Desktop().tracking;
  if (tracking.flags & TME_HOVER)
    if (Detail::SWindowRecord* window = Detail::FindWindow(tracking.window);
        window && window->queue.get() == &queue)
      next = std::min(next, tracking.hoverDue);
  return next;
}

// Returns the longest overdue timer; on a tie the earlier entry wins. With now at 1000 and timers
// due at 400 and 700, the first goes out and is set ahead of now, so the second gets its turn
// next. The pointer points into queue.timers and holds only until that list changes.
Detail::STimer* DueTimer(Detail::SThreadQueue& queue, const SRetrieval& retrieval, std::int64_t now) {
  const std::int64_t limit = std::min(now, retrieval.timerLimit);
  Detail::STimer* due = nullptr;
  for (Detail::STimer& timer : queue.timers)
    if (timer.due <= limit && MatchesWindow(timer.hwnd, retrieval.filter) && (!due || timer.due < due->due))
      due = &timer;
  return due;
}

// Takes the first thing available in a fixed order: incoming work is served, then posted messages,
// WM_QUIT, WM_PAINT and WM_TIMER are tried. Needs the desktop lock and does not wait; false means
// nothing matched. Without remove the message stays where it is and comes out again next time.
bool Retrieve(Detail::TLock& lock, Detail::SThreadQueue& queue, MSG* out, const SRetrieval& retrieval) {
  while (ServeIncoming(lock, queue)) {
  }
  // Only a removing retrieval ends the borrowed key state, so a handler that merely peeks keeps
  // the Shift and Ctrl of the message it is handling.
  if (retrieval.remove && queue.passedOn) {
    // The key message passed on has been handled: the input's state again.
    queue.keys = queue.inputKeys;
    queue.passedOn = false;
  }
  // Runs before the scan, so that a hover message posted here can come out in this same call.
  PostDueHover(queue);
  // Matching messages come out in posting order; those the filter rejects keep their place.
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!InRange(it->msg.message, retrieval) || !MatchesWindow(it->msg.hwnd, retrieval.filter))
      continue;
    *out = it->msg;
    if (retrieval.remove) {
      // Moved to a local because erase invalidates the iterator, while the steps below still need
      // the key state, extra information and hit code.
      Detail::SQueuedMessage item = std::move(*it);
      queue.posted.erase(it);
      Remember(queue, item.msg, item.extraInfo);
      // Real input moves both key states forward. A posted message that carries a key snapshot
      // changes only the visible one and sets passedOn, so the next removal puts the input's state
      // back. Other posted messages leave both alone.
      if (item.input) {
        queue.keys = item.keys;
        queue.inputKeys = item.keys;
      } else if (item.keys) {
        queue.keys = item.keys;
        queue.passedOn = true;
      }
      // Sent only on removal, so that peeking does not repeat it. The hit code goes in the low
      // word and the mouse message in the high word: hit code 1 with message 0x0200 gives
      // 0x02000001.
      if (item.sendSetCursor)
        Detail::SendLocked(lock, item.msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(item.msg.hwnd),
                           MAKELPARAM(int(item.hitCode), int(item.msg.message)));
    }
    return true;
  }
  // Quitting is a flag, not a queued entry: it waits until no posted message matches, ignores the
  // window and range filters, and comes out once however often it was requested, with the last
  // exit code.
  if (queue.quit && retrieval.quit) {
    *out = MakeMessage(nullptr, WM_QUIT, WPARAM(queue.exitCode), 0);
    if (retrieval.remove) {
      queue.quit = false;
      Remember(queue, *out);
    }
    return true;
  }
  // Nothing is taken off here even with remove: the window stays due for painting until it is
  // validated, so an unpainted window comes out again and holds back the timers below.
  if (InRange(WM_PAINT, retrieval))
    if (Detail::SWindowRecord* window = FindPaintWindow(queue, retrieval.filter)) {
      *out = MakeMessage(window->handle, WM_PAINT, 0, 0);
      if (retrieval.remove)
        Remember(queue, *out);
      return true;
    }
  if (InRange(WM_TIMER, retrieval)) {
    // One reading serves both to choose the timer and to set its next due time. A 10 ms timer due
    // at 100 ms but retrieved at 137 ms is next due at 147 ms, not 110.
    const std::int64_t now = Detail::Now();
    if (Detail::STimer* timer = DueTimer(queue, retrieval, now)) {
      *out = MakeMessage(timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->procedure));
      if (retrieval.remove) {
        Remember(queue, *out);
        // The entry has to outlive this retrieval, because Dispatch calls only a procedure it
        // still finds registered; it erases the entry itself.
        if (timer->oneShot && timer->procedure) {
          // Its procedure runs when the message is dispatched.
          timer->spent = true;
          // Keeps the spent entry from coming out again before its message is dispatched.
          timer->due = kNever;
        } else if (timer->oneShot) {
          // A copy, because timer points into the very list whose elements remove_if shifts while
          // comparing.
          const Detail::STimer fired = *timer;
          auto& timers = queue.timers;
          timers.erase(std::remove_if(
                           timers.begin(), timers.end(),
                           [&](const Detail::STimer& t) { return t.hwnd == fired.hwnd && t.id == fired.id; }),
                       timers.end());
        } else {
          // A late timer does not fire twice to catch up.
          timer->due = now + Detail::MillisecondsToCounts(timer->period);
        }
      }
      return true;
    }
  }
  return false;
}

// Waits for the queue to be woken, at most until something falls due (or a
// real-time deadline).
void WaitForWork(Detail::TLock& lock, Detail::SThreadQueue& queue,
                 std::chrono::steady_clock::time_point deadline) {
  std::int64_t wait = kMaxWaitMilliseconds;
  const std::int64_t next = NextDue(queue);
  if (next != kNever) {
    const std::int64_t counts = std::max<std::int64_t>(0, next - Detail::Now());
    // The added millisecond keeps the wait above zero and makes up for a fraction lost in the
    // conversion, so the thread does not wake just short of the due time. A timer ten seconds away
    // still waits in slices of at most 50 ms.
    wait = std::min<std::int64_t>(wait, Detail::CountsToMilliseconds(counts) + 1);
  } else if (deadline == std::chrono::steady_clock::time_point::max()) {
    // With nothing due and no deadline only a wake can bring work, so there is no time limit.
    // Whoever adds a message or timer must therefore notify the queue.
    queue.wake.wait(lock);
    return;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
  // May return early or without cause; the callers look for work again in a loop. The lock is
  // released during the wait, which lets other threads post.
  queue.wake.wait_until(lock, std::min(until, deadline));
}

// The window's queue (null when there is no such window), or for no window
// the calling thread's. Under the desktop lock.
Detail::SThreadQueue* QueueOf(HWND handle) {
  if (!handle)
    return Detail::CurrentQueue().get();
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  return window ? window->queue.get() : nullptr;
}

// Looks without removing, with no filter. Incoming work is still served, so a thread that only
// waits keeps answering it.
bool HasWork(Detail::TLock& lock, Detail::SThreadQueue& queue) {
  MSG message;
  SRetrieval peek;
  peek.remove = false;
  return Retrieve(lock, queue, &message, peek);
}

} // namespace

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::SendLocked(lock, handle, message, wParam, lParam);
}

bool PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SThreadQueue* queue = QueueOf(handle);
  if (!queue)
    return false;
  // A window record can still lead to a queue that has stopped taking messages, so finding the
  // queue is not enough.
  if (!queue->alive)
    return false;
  Detail::SQueuedMessage item;
  item.msg = MakeMessage(handle, message, wParam, lParam);
  // A key message that a window of this thread passes on (to its parent,
  // say) while handling one keeps the key state of that one: the keys
  // pressed or let go meanwhile do not change its Shift or Ctrl.
  const std::shared_ptr<Detail::SThreadQueue>& own = Detail::CurrentQueue();
  // Limited to key messages posted to the caller's own queue. The item is not marked as input
  // here, so Retrieve treats the snapshot as temporary: a Ctrl key message handed to a parent
  // still reads as Ctrl after the key is let go.
  if (message >= WM_KEYDOWN && message <= WM_SYSCHAR && queue == own.get()) {
    item.keys = own->keys;
    item.extraInfo = own->lastExtraInfo;
  }
  Detail::Post(*queue, std::move(item));
  return true;
}

bool PostThreadMessage(std::uint32_t threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  Detail::TLock lock(Detail::Desktop().lock);
  auto found = Detail::Desktop().queues.find(threadId);
  if (found == Detail::Desktop().queues.end())
    return false;
  // The table holds weak references, so an entry may outlast its queue; the strong reference keeps
  // the queue alive until the message is in.
  std::shared_ptr<Detail::SThreadQueue> queue = found->second.lock();
  if (!queue || !queue->alive)
    return false;
  Detail::SQueuedMessage item;
  item.msg = MakeMessage(nullptr, message, wParam, lParam);
  Detail::Post(*queue, std::move(item));
  return true;
}

void PostQuitMessage(int exitCode) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SThreadQueue& queue = *Detail::CurrentQueue();
  queue.quit = true;
  queue.exitCode = exitCode;
  queue.Notify();
}

// Blocks until something matches. False means WM_QUIT or a null message pointer, and on WM_QUIT
// the exit code is in wParam.
bool GetMessage(MSG* message, HWND filter, UINT first, UINT last) {
  if (!message)
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  std::shared_ptr<Detail::SThreadQueue> queue = Detail::CurrentQueue();
  const SRetrieval retrieval{.filter = filter, .first = first, .last = last};
  for (;;) {
    if (Retrieve(lock, *queue, message, retrieval))
      return message->message != WM_QUIT;
    WaitForWork(lock, *queue, std::chrono::steady_clock::time_point::max());
  }
}

// Returns at once. Unlike GetMessage it answers true for WM_QUIT, so callers must check for that
// message themselves.
bool PeekMessage(MSG* message, HWND filter, UINT first, UINT last, UINT flags) {
  if (!message)
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  std::shared_ptr<Detail::SThreadQueue> queue = Detail::CurrentQueue();
  const SRetrieval retrieval{.filter = filter, .first = first, .last = last, .remove = (flags & PM_REMOVE) != 0};
  return Retrieve(lock, *queue, message, retrieval);
}

// Returns with the message still queued. One that was seen earlier but not removed counts as work
// too, so the call then returns immediately.
bool WaitMessage() {
  Detail::TLock lock(Detail::Desktop().lock);
  std::shared_ptr<Detail::SThreadQueue> queue = Detail::CurrentQueue();
  while (!HasWork(lock, *queue))
    WaitForWork(lock, *queue, std::chrono::steady_clock::time_point::max());
  return true;
}

bool WaitMessageTimeout(int milliseconds) {
  // A real-time deadline, independent of the installed clock. Negative values count as 0, which
  // still checks for work once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  Detail::TLock lock(Detail::Desktop().lock);
  std::shared_ptr<Detail::SThreadQueue> queue = Detail::CurrentQueue();
  for (;;) {
    if (HasWork(lock, *queue))
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    WaitForWork(lock, *queue, deadline);
  }
}

// Covers timers and hover tracking only, not messages already queued: -1 when nothing is
// scheduled, 0 when something is already due.
int GetMillisecondsUntilDue() {
  Detail::TLock lock(Detail::Desktop().lock);
  const std::int64_t next = NextDue(*Detail::CurrentQueue());
  if (next == kNever)
    return -1;
  const std::int64_t counts = std::max<std::int64_t>(0, next - Detail::Now());
  // Rounded up: a loop that waits this long must not wake before the timer
  // and spin through the last fraction of a millisecond.
  return int(
      std::min<std::uint32_t>(Detail::CountsToMillisecondsUp(counts), std::numeric_limits<int>::max()));
}

// The time of the last message removed on this thread; peeking without removal leaves it
// unchanged.
std::uint32_t GetMessageTime() {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::CurrentQueue()->lastTime;
}

POINT GetMessagePos() {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::CurrentQueue()->lastPos;
}

LPARAM GetMessageExtraInfo() {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::CurrentQueue()->lastExtraInfo;
}

namespace {

LRESULT Dispatch(const MSG* message, Detail::SThreadQueue& queue) {
  Detail::TLock lock(Detail::Desktop().lock);
  // A timer without a procedure has lParam 0 and goes on to its window below like an ordinary
  // message.
  if (message->message == WM_TIMER && message->lParam != 0) {
    // Only a procedure registered for that timer is called: a posted WM_TIMER
    // cannot name code to run.
    const TIMERPROC procedure = reinterpret_cast<TIMERPROC>(message->lParam);
    Detail::SThreadQueue* owner = &queue;
    if (message->hwnd) {
      Detail::SWindowRecord* window = Detail::FindWindow(message->hwnd);
      // Window timers live in the queue of the window's thread. A window that is gone or belongs
      // to another thread gives no owner, and nothing is called.
      owner = window && Detail::IsCurrentThread(*window) ? window->queue.get() : nullptr;
    }
    if (!owner)
      return 0;
    auto& timers = owner->timers;
    // Window, id and procedure must all match, so a timer killed or given another procedure after
    // its message was retrieved does not call the old one.
    const auto registered = std::find_if(timers.begin(), timers.end(), [&](const Detail::STimer& timer) {
      return timer.hwnd == message->hwnd && timer.id == message->wParam && timer.procedure == procedure;
    });
    if (registered == timers.end())
      return 0;
    // A one-shot timer is gone once its procedure runs.
    if (registered->spent)
      timers.erase(registered);
    const std::uint32_t time = Detail::CountsToMilliseconds(Detail::Now());
    // The procedure runs without the lock because it may call SetTimer or KillTimer, which take
    // it. The registered iterator must not be used from here on, as the list may change.
    lock.unlock();
    const Detail::CLastingFailureWatch watch(owner, message->hwnd);
    procedure(message->hwnd, WM_TIMER, message->wParam, time);
    return 0;
  }
  Detail::SWindowRecord* window = Detail::FindWindow(message->hwnd);
  if (!window || !Detail::IsCurrentThread(*window))
    return 0;
  // While one of its scroll bars is operated with the mouse, the window's
  // mouse messages drive the bar.
  if (Detail::Desktop().scrollTracking.window == message->hwnd && message->message >= WM_MOUSEMOVE &&
      message->message <= WM_XBUTTONDBLCLK) {
    lock.unlock();
    if (Detail::TakeScrollTrackingInput(*message))
      return 0;
    // The window may have been destroyed while the lock was free, so the handle is looked up
    // again. The old record pointer is read below only for WM_PAINT, which cannot have come
    // through this branch.
    lock.lock();
    if (!Detail::FindWindow(message->hwnd))
      return 0;
  }
  if (message->message != WM_PAINT)
    return Detail::SendLocked(lock, message->hwnd, message->message, message->wParam, message->lParam);
  // An unchanged serial after the handler returns shows that it did no painting.
  const std::uint64_t serial = window->paintSerial;
  const LRESULT result = Detail::SendLocked(lock, message->hwnd, WM_PAINT, message->wParam, message->lParam);
  // A window that answers WM_PAINT without painting is validated, so that it
  // does not get WM_PAINT for ever.
  bool frame = false;
  // Looked up afresh, since the handler may have destroyed the window.
  if (Detail::SWindowRecord* painted = Detail::FindWindow(message->hwnd);
      painted && painted->paintSerial == serial) {
    Detail::Validate(painted, nullptr, false);
    frame = painted->frameDirty;
  }
  lock.unlock();
  if (frame)
    Detail::PaintFrame(message->hwnd);
  return result;
}

} // namespace

LRESULT DispatchMessage(const MSG* message) {
  if (!message)
    return 0;
  // Held as a shared reference so that the queue is still there for the failure handling below.
  // The lock ends with the lambda because Dispatch takes it again.
  std::shared_ptr<Detail::SThreadQueue> queue = [] {
    Detail::TLock lock(Detail::Desktop().lock);
    return Detail::CurrentQueue();
  }();
  // What a procedure lets out stops here: the loop that dispatches (a host's)
  // cannot know it. The windows are painted again whole.
  try {
    return Dispatch(message, *queue);
  } catch (...) {
    Detail::HandlingFailed(queue.get(), message->hwnd, message->message);
    return 0;
  }
}

// Handles what is ready without waiting and returns how many messages were dispatched. The limit
// is read once at the start: a 1 ms timer whose handler takes 2 ms would otherwise be due again
// every time and the pump would not go idle. Set again past the limit, it waits for the next call.
int PumpUntilIdle(int maxMessages) {
  int count = 0;
  const std::int64_t limit = [] {
    Detail::TLock lock(Detail::Desktop().lock);
    return Detail::Now();
  }();
  while (count < maxMessages) {
    MSG message;
    {
      // The lock covers retrieval only and is released before the message is translated and
      // dispatched.
      Detail::TLock lock(Detail::Desktop().lock);
      SRetrieval retrieval;
      // A pending quit request stays set for the loop that runs around this call.
      retrieval.quit = false;
      retrieval.timerLimit = limit;
      if (!Retrieve(lock, *Detail::CurrentQueue(), &message, retrieval))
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
  // The loop ends with WM_QUIT in message, whose wParam is the exit code given to PostQuitMessage.
  return int(message.wParam);
}

// ---------------------------------------------------------------------------
// Timers

namespace {

// Window and id together identify a timer; setting an existing one replaces its settings and
// restarts its period instead of adding a second. Returns 0 only when the window has no queue.
UINT_PTR AddTimer(HWND handle, UINT_PTR id, UINT milliseconds, TIMERPROC procedure, bool oneShot) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SThreadQueue* queue = QueueOf(handle);
  if (!queue)
    return 0;
  // For a timer without a window the given id counts only if such a timer already exists. Asking
  // for 7 when there is none takes the next number from the counter, so the caller has to keep the
  // returned id for KillTimer.
  if (!handle) {
    const bool taken = [&] {
      for (const Detail::STimer& timer : queue->timers)
        if (!timer.hwnd && timer.id == id)
          return true;
      return false;
    }();
    if (id == 0 || !taken) {
      // A new thread timer gets an id of its own.
      auto used = [&](UINT_PTR candidate) {
        return std::any_of(queue->timers.begin(), queue->timers.end(),
                           [&](const Detail::STimer& t) { return !t.hwnd && t.id == candidate; });
      };
      // Skips 0, which would read as failure, and numbers other thread timers hold.
      do
        id = queue->nextThreadTimerId++;
      while (id == 0 || used(id));
    }
  }
  const std::int64_t period = std::max<UINT>(milliseconds, 1);
  Detail::STimer* timer = nullptr;
  for (Detail::STimer& existing : queue->timers)
    if (existing.hwnd == handle && existing.id == id)
      timer = &existing;
  if (!timer) {
    queue->timers.push_back(Detail::STimer{});
    timer = &queue->timers.back();
  }
  timer->hwnd = handle;
  timer->id = id;
  timer->procedure = procedure;
  timer->period = period;
  // At least one count ahead, so a new timer is not due at the instant it is set.
  timer->due = Detail::Now() + std::max<std::int64_t>(1, Detail::MillisecondsToCounts(period));
  timer->oneShot = oneShot;
  // Setting a spent one-shot timer again before its message is dispatched revives it, and Dispatch
  // then leaves the entry in place.
  timer->spent = false;
  // The timer may belong to another thread's queue, which must wake to work out its wait anew.
  queue->Notify();
  // A window timer may have id 0. It is reported as 1 so that the result does not look like
  // failure, but it stays registered under 0, and KillTimer needs 0 to find it.
  return id == 0 ? 1 : id;
}

} // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  return AddTimer(window, id, milliseconds, procedure, false);
}

UINT_PTR SetOneShotTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  return AddTimer(window, id, milliseconds, procedure, true);
}

// Timer messages are made at retrieval, so none is left queued afterwards. One already retrieved
// no longer calls its procedure, because Dispatch does not find the entry.
bool KillTimer(HWND handle, UINT_PTR id) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SThreadQueue* queue = QueueOf(handle);
  if (!queue)
    return false;
  auto& timers = queue->timers;
  const auto before = timers.size();
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const Detail::STimer& t) { return t.hwnd == handle && t.id == id; }),
               timers.end());
  return timers.size() != before;
}

void SetWindowSystemClock(const System::IClock* clock) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::CDesktop& desktop = Detail::Desktop();
  // Must come before the reading of Now below, so that the new due times are counted on the new
  // clock.
  desktop.clock = clock;
  // Due times are counts of a clock: start the timers afresh on the new one.
  const std::int64_t now = Detail::Now();
  for (auto& [id, weak] : desktop.queues)
    if (std::shared_ptr<Detail::SThreadQueue> queue = weak.lock()) {
      // Each live timer starts a full period again, whatever part had elapsed. Spent ones keep
      // their never-due mark, or they would fire a second time.
      for (Detail::STimer& timer : queue->timers)
        if (!timer.spent)
          timer.due = now + std::max<std::int64_t>(1, Detail::MillisecondsToCounts(timer.period));
      queue->Notify();
    }
  if (desktop.tracking.flags & TME_HOVER)
    desktop.tracking.hoverDue = now + Detail::MillisecondsToCounts(desktop.tracking.hoverPeriod);
  // The last click was timed on the old clock and cannot be compared with counts of the new one.
  desktop.lastClick = Detail::SClickState{};
}

// The reference is used after the lock is released, so an installed clock must outlive its users.
// With none installed the steady clock serves.
const System::IClock& GetWindowSystemClock() {
  Detail::TLock lock(Detail::Desktop().lock);
  const System::IClock* clock = Detail::Desktop().clock;
  return clock ? *clock : System::GetSteadyClock();
}

// Reads the same clock that stamps messages, so the result can be compared with GetMessageTime.
std::uint32_t GetTickCount() {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::CountsToMilliseconds(Detail::Now());
}

} // namespace Orrin::Platform
