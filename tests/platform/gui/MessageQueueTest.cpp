// Per-thread message queues: send (re-entrant on one thread, blocking across
// threads while serving sends), post order, retrieval order, quit, and state
// changes asked from other threads.

#include <future>
#include <thread>

#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

using ::testing::ElementsAre;

// Drives the message queue from the test's own thread, which owns the windows made with CreateTop,
// and from worker threads that send, post or own a window. Handlers set on the recorder supply the
// answers, and its log gives the order in which messages arrived. Tests that compare the log clear
// it just before the messages they check are pumped, so messages from window creation stay out. A
// send from a worker is answered only while the owning thread pumps, so a test waiting for such an
// answer must pump through PumpUntil before it blocks on a future or a join.
class WindowMessageQueueTest : public CWindowTest {};

// A thread that makes a window of a class and keeps it until Finish (which
// lets the thread end; the window goes with it unless destroyed first).
class CWindowThread {
public:
  // Returns only once the window has been made, so Window() is valid from the start and className
  // need not outlive the call. The thread keeps a pointer to this object, which can be neither
  // copied nor moved.
  CWindowThread(const char* className, bool destroyFirst) {
    m_thread = std::thread([this, className, destroyFirst] {
      HWND window =
          CreateWindowEx(0, className, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      m_created.set_value(window);
      // This wait handles no messages, so a send to the window stays unanswered until Finish is
      // called.
      m_finish.get_future().wait();
      if (destroyFirst)
        DestroyWindow(window);
    });
    m_window = m_created.get_future().get();
  }
  ~CWindowThread() { Finish(); }
  HWND Window() const { return m_window; }
  // May be called more than once: after the first join the thread is no longer joinable, and a
  // second set_value on the promise would throw. The destructor relies on this when a test has
  // already finished the thread.
  void Finish() {
    if (!m_thread.joinable())
      return;
    m_finish.set_value();
    m_thread.join();
  }

private:
  std::promise<HWND> m_created;
  std::promise<void> m_finish;
  std::thread m_thread;
  HWND m_window = nullptr;
};

// Pumps the calling thread until done() or a real-time limit runs out.
template <typename TDone>
bool PumpUntil(TDone done, int milliseconds = 10000) {
  // done() is tested before the limit, so a condition that already holds returns true without
  // pumping. The limit is looked at only between rounds and cannot interrupt a handler that
  // blocks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    // The wait is kept short because what done() looks at, such as a future becoming ready, may
    // change without any message arriving here.
    WaitMessageTimeout(10);
    PumpUntilIdle();
  }
  return true;
}

TEST_F(WindowMessageQueueTest, SendOnTheSameThreadIsADirectReEntrantCall) {
  HWND window = CreateTop(RECT{0, 0, 10, 10});
  PumpUntilIdle();
  std::vector<int> depths;
  Recorder().SetHandler(window, [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_USER)
      return std::nullopt;
    depths.push_back(int(wParam));
    // Each level sends the next number before it returns: 3 answers 100, then 2, 1 and 0 each add
    // one, which gives 103.
    if (wParam < 3)
      return SendMessage(hwnd, WM_USER, wParam + 1, 0) + 1;
    return 100;
  });
  EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 103);
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(PumpUntilIdle(), 0) << "nothing was queued";
}

TEST_F(WindowMessageQueueTest, PostedMessagesComeOutInTheOrderTheyWerePosted) {
  HWND a = CreateTop(RECT{0, 0, 10, 10});
  HWND b = CreateTop(RECT{0, 0, 10, 10});
  PumpUntilIdle();
  Recorder().Clear();
  // Even numbers go to b and odd ones to a, so an order kept only per window would not pass.
  for (int i = 0; i < 5; ++i) {
    PostMessage(i % 2 ? a : b, WM_USER + i, WPARAM(i), 0);
  }
  PostMessage(nullptr, WM_USER + 9, 0, 0); // a thread message
  // The count includes the thread message, but the log holds five entries: without a window there
  // is no window procedure to record it.
  EXPECT_EQ(PumpUntilIdle(), 6);
  std::vector<std::pair<HWND, UINT>> order;
  for (const SLoggedMessage& entry : Recorder().Log())
    order.emplace_back(entry.hwnd, entry.message);
  const std::vector<std::pair<HWND, UINT>> expected = {
      {b, WM_USER}, {a, WM_USER + 1}, {b, WM_USER + 2}, {a, WM_USER + 3}, {b, WM_USER + 4}};
  EXPECT_EQ(order, expected);
}

TEST_F(WindowMessageQueueTest, PeekCanLeaveMessagesAndFilterByWindowAndRange) {
  HWND a = CreateTop(RECT{0, 0, 10, 10});
  HWND b = CreateTop(RECT{0, 0, 10, 10});
  PumpUntilIdle();
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  PostMessage(a, WM_USER + 3, 0, 0);
  MSG message;
  // Left in the queue here, this message is passed over by the two filtered peeks below and comes
  // out last.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_USER + 1u);
  ASSERT_TRUE(PeekMessage(&message, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 2u);
  ASSERT_TRUE(PeekMessage(&message, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(message.hwnd, a);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 1u);
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowMessageQueueTest, QuitComesAfterThePostedMessagesAndEndsTheLoop) {
  HWND window = CreateTop(RECT{0, 0, 10, 10});
  PumpUntilIdle();
  Recorder().Clear();
  PostMessage(window, WM_USER, 0, 0);
  // Asked for between the two posts, yet the second post is still delivered before the loop ends
  // with 7.
  PostQuitMessage(7);
  PostMessage(window, WM_USER + 1, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_THAT(Recorder().Messages(window), ElementsAre(WM_USER, WM_USER + 1));
  MSG message;
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit was taken";
}

TEST_F(WindowMessageQueueTest, PumpUntilIdleLeavesAQuitForTheLoop) {
  PostQuitMessage(3);
  EXPECT_EQ(PumpUntilIdle(), 0);
  MSG message;
  // GetMessage returns false for the quit but still fills the message, with the exit code in
  // wParam.
  EXPECT_FALSE(GetMessage(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(WindowMessageQueueTest, PaintAndTimersComeAfterPostedMessages) {
  HWND window = CreateTop(RECT{0, 0, 10, 10});
  PumpUntilIdle();
  // Timer, paint and post are asked for in the reverse of the order expected below, so the result
  // shows priority and not order of request.
  SetTimer(window, 5, 10, nullptr);
  Advance(10);
  InvalidateRect(window, nullptr, false);
  PostMessage(window, WM_USER, 0, 0);
  Recorder().Clear();
  PumpUntilIdle();
  EXPECT_THAT(Recorder().Messages(window), ElementsAre(WM_USER, WM_PAINT, WM_TIMER));
  KillTimer(window, 5);
}

TEST_F(WindowMessageQueueTest, CrossThreadSendBlocksUntilTheWindowsThreadAnswers) {
  HWND window = CreateTop(RECT{0, 0, 10, 10});
  const std::uint32_t guiThread = GetCurrentThreadId();
  std::uint32_t handledOn = 0;
  Recorder().SetHandler(window, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_USER)
      return std::nullopt;
    handledOn = GetCurrentThreadId();
    return LRESULT(wParam * 2);
  });
  // The async policy is needed: a deferred call would never become ready for the poll below, and
  // would run on this thread in get().
  auto result = std::async(std::launch::async, [window] { return SendMessage(window, WM_USER, 21, 0); });
  EXPECT_TRUE(PumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(result.get(), 42);
  EXPECT_EQ(handledOn, guiThread);
}

TEST_F(WindowMessageQueueTest, TwoThreadsSendingToEachOtherBothProgress) {
  // The worker owns a window and sends to ours; while our window handles the
  // message it sends back to the worker's window, whose thread is waiting in
  // its own send: it serves our send and nobody deadlocks.
  HWND mine = CreateTop(RECT{0, 0, 10, 10});
  std::promise<HWND> theirsPromise;
  std::atomic<bool> workerDone{false};
  // Needs no lock, since it is read only after the join; workerDone is atomic because it is polled
  // while the worker runs.
  LRESULT workerResult = 0;
  std::thread worker([&] {
    HWND theirs = CreateWindowEx(0, m_class.Name(), nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    Recorder().SetHandler(theirs, [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_USER + 1)
        return LRESULT(wParam + 1000);
      return std::nullopt;
    });
    theirsPromise.set_value(theirs);
    workerResult = SendMessage(mine, WM_USER, 5, 0);
    DestroyWindow(theirs);
    workerDone = true;
  });
  HWND theirs = theirsPromise.get_future().get();
  // Set in time although the worker may already be sending: this thread serves nothing until it
  // pumps. The 5 becomes 1005 in the worker's window and 1006 here.
  Recorder().SetHandler(mine, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_USER)
      return std::nullopt;
    return SendMessage(theirs, WM_USER + 1, wParam, 0) + 1;
  });
  EXPECT_TRUE(PumpUntil([&] { return workerDone.load(); }));
  worker.join();
  EXPECT_EQ(workerResult, 1006);
}

TEST_F(WindowMessageQueueTest, ASendToAWindowDestroyedBeforeItIsServedReturnsZero) {
  HWND window = CreateTop(RECT{0, 0, 10, 10});
  // Would answer 9, so a result of 0 shows that the handler never served the send.
  Recorder().SetHandler(window, [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    return message == WM_USER ? std::optional<LRESULT>(9) : std::nullopt;
  });
  auto result = std::async(std::launch::async, [window] { return SendMessage(window, WM_USER, 0, 0); });
  // Wait until the send is queued, then destroy the window before serving it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  DestroyWindow(window);
  PumpUntilIdle();
  EXPECT_EQ(result.get(), 0);
}

TEST_F(WindowMessageQueueTest, WindowsOfAThreadThatEndsGoAwayAndWaitingSendersAreReleased) {
  // With false the thread ends without destroying its window, so the window can only go through
  // the thread's end.
  CWindowThread worker(m_class.Name(), false);
  HWND window = worker.Window();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_NE(GetWindowThreadId(window), GetCurrentThreadId());
  auto result = std::async(std::launch::async, [window] { return SendMessage(window, WM_USER, 0, 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  worker.Finish();
  EXPECT_EQ(result.get(), 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowMessageQueueTest, StateChangesFromAnotherThreadAreQueuedAndReturnAtOnce) {
  HWND window = CreateTop(RECT{0, 0, 100, 100}, WS_POPUP);
  PumpUntilIdle();
  Recorder().Clear();
  std::thread worker([window] {
    EXPECT_FALSE(IsWindowVisible(window)); // flags may be read from any thread
    EXPECT_TRUE(IsWindowEnabled(window));
    ShowWindow(window, SW_SHOWNA);
    EnableWindow(window, false);
    MoveWindow(window, 5, 6, 50, 60, true);
    SetWindowText(window, "from a worker");
    InvalidateRect(window, nullptr, false);
  });
  // Joining without pumping works only because none of the worker's calls waits for this thread.
  worker.join();
  EXPECT_FALSE(IsWindowVisible(window)) << "nothing happened before the window's thread ran";
  EXPECT_TRUE(Recorder().Log().empty());
  PumpUntilIdle();
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsWindowEnabled(window));
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 5);
  // The top of 6 plus the height of 60.
  EXPECT_EQ(rect.bottom, 66);
  char text[32];
  GetWindowText(window, text, sizeof text);
  EXPECT_STREQ(text, "from a worker");
  for (const SLoggedMessage& entry : Recorder().Log())
    EXPECT_EQ(entry.hwnd, window);
  // The messages follow the order of the worker's calls, the move giving both WM_MOVE and WM_SIZE.
  // Painting comes last, with the erase logged after WM_PAINT because BeginPaint sends it during
  // the paint.
  EXPECT_THAT(Recorder().Messages(window),
              ElementsAre(WM_SHOWWINDOW, WM_ENABLE, WM_MOVE, WM_SIZE, WM_SETTEXT, WM_PAINT, WM_ERASEBKGND));
}

TEST_F(WindowMessageQueueTest, PostsFromManyThreadsKeepEachThreadsOrder) {
  HWND window = CreateTop(RECT{0, 0, 10, 10});
  PumpUntilIdle();
  Recorder().Clear();
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([window, t] {
      // The message number tells the thread and wParam the place in its sequence, so the log can
      // be split up again.
      for (int i = 0; i < 50; ++i)
        PostMessage(window, WM_USER + UINT(t), WPARAM(i), 0);
    });
  for (auto& worker : workers)
    worker.join();
  PumpUntilIdle();
  std::vector<WPARAM> next(4, 0);
  int count = 0;
  for (const SLoggedMessage& entry : Recorder().Log()) {
    if (entry.message < WM_USER || entry.message >= WM_USER + 4)
      continue;
    const auto thread = entry.message - WM_USER;
    // Each thread has its own counter, so the threads may interleave freely, but a lost, repeated
    // or swapped post within one of them fails here.
    EXPECT_EQ(entry.wParam, next[thread]++);
    ++count;
  }
  EXPECT_EQ(count, 200);
}

TEST_F(WindowMessageQueueTest, DispatchingToAnotherThreadsWindowDoesNothing) {
  CWindowThread worker(m_class.Name(), true);
  HWND window = worker.Window();
  Recorder().Clear();
  MSG message;
  // Filled in by hand, since this thread's queue would not hand out a message for the worker's
  // window.
  message.hwnd = window;
  message.message = WM_USER;
  EXPECT_EQ(DispatchMessage(&message), 0);
  EXPECT_TRUE(Recorder().Find(WM_USER).empty());
}

} // namespace
} // namespace Orrin::Platform::Testing
