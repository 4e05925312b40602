// Timers on the window system's clock: periodic and one-shot, window and
// thread timers, no catching up, and procedures called only for timers that
// exist.

#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// Measures when timers fall due: Advance moves the window system's clock, PumpUntilIdle delivers
// what has become due, and the tests look at what arrived. SetUp gives each test a new window,
// pumps away the messages of its creation and clears the recorder, so that Ticks, which counts
// recorded WM_TIMER messages of m_window by timer id, starts from zero. Timers with a procedure
// leave no such message; their tests collect ids or calls in static variables instead, which a
// lambda without captures can reach. Those variables outlive a run of the test and are therefore
// reset before use.
class WindowTimersTest : public CWindowTest {
protected:
  void SetUp() override {
    CWindowTest::SetUp();
    m_window = CreateTop(RECT{0, 0, 10, 10});
    PumpUntilIdle();
    Recorder().Clear();
  }
  int Ticks(UINT_PTR id) {
    int count = 0;
    // The wParam of WM_TIMER is the timer's id, so the comparison below adds 1 for a match and 0
    // for another timer of the same window.
    for (const SLoggedMessage& entry : Recorder().Find(WM_TIMER, m_window))
      count += entry.wParam == id;
    return count;
  }
  HWND m_window = nullptr;
};

TEST_F(WindowTimersTest, APeriodicTimerFiresOncePerPeriodOfTheClock) {
  EXPECT_EQ(SetTimer(m_window, 7, 50, nullptr), 7u);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(7), 0);
  // One short of the period of 50: the tick has to come with the next Advance(1), not earlier.
  Advance(49);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(7), 0);
  Advance(1);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(7), 1);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(7), 1) << "not again without time passing";
  Advance(50);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(7), 2);
}

TEST_F(WindowTimersTest, ALateTimerFiresOnceAndDoesNotCatchUp) {
  SetTimer(m_window, 1, 10, nullptr);
  // A hundred periods pass before the queue is pumped. The next tick is due 10 after the late one,
  // at 1010, so 9 more bring nothing and the last 1 brings it.
  Advance(1000);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(1), 1);
  Advance(9);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(1), 1) << "the period counts from the late tick";
  Advance(1);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(1), 2);
}

TEST_F(WindowTimersTest, AOneShotTimerFiresOnce) {
  SetOneShotTimer(m_window, 3, 20, nullptr);
  // Five times the delay, and the same again below: a periodic timer would tick once at each pump
  // and make it 2.
  Advance(100);
  PumpUntilIdle();
  Advance(100);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(3), 1);
  EXPECT_FALSE(KillTimer(m_window, 3)) << "it is gone";
}

TEST_F(WindowTimersTest, AOneShotTimerCallsItsProcedureOnce) {
  static std::vector<UINT_PTR> fired;
  fired.clear();
  TIMERPROC procedure = [](HWND, UINT, UINT_PTR id, std::uint32_t) { fired.push_back(id); };
  SetOneShotTimer(m_window, 4, 20, procedure);
  Advance(100);
  PumpUntilIdle();
  Advance(100);
  PumpUntilIdle();
  EXPECT_EQ(fired, std::vector<UINT_PTR>{4});
  EXPECT_FALSE(KillTimer(m_window, 4)) << "it is gone";
  // A procedure may set its own timer again.
  static HWND window = nullptr;
  window = m_window;
  fired.clear();
  // The call at 20 records 5 and, with one entry in the list, sets timer 5 again with a second
  // procedure, which records 105 at 40 and sets nothing. The third round therefore adds nothing.
  TIMERPROC again = [](HWND, UINT, UINT_PTR id, std::uint32_t) {
    fired.push_back(id);
    if (fired.size() < 3)
      SetOneShotTimer(window, id, 20, +[](HWND, UINT, UINT_PTR id2, std::uint32_t) { fired.push_back(id2 + 100); });
  };
  SetOneShotTimer(m_window, 5, 20, again);
  for (int i = 0; i < 3; ++i) {
    Advance(20);
    PumpUntilIdle();
  }
  EXPECT_EQ(fired, (std::vector<UINT_PTR>{5, 105}));
  EXPECT_TRUE(Recorder().Find(WM_TIMER).empty());
}

TEST_F(WindowTimersTest, ResettingATimerRestartsItWithTheNewPeriodAndKillingStopsIt) {
  SetTimer(m_window, 2, 100, nullptr);
  Advance(60);
  // Setting id 2 again drops the 60 already waited: the new 30 count from here, so the tick comes
  // at 90 and not at 100.
  SetTimer(m_window, 2, 30, nullptr);
  Advance(29);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(2), 0);
  Advance(1);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(2), 1);
  EXPECT_TRUE(KillTimer(m_window, 2));
  Advance(1000);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(2), 1);
}

TEST_F(WindowTimersTest, TimersOfOneWindowFireInTheOrderTheyFallDue) {
  // Ids and order of setting both run against the due times: at 30, timer 20 has been due since 10
  // and timer 10 only just now.
  SetTimer(m_window, 10, 30, nullptr);
  SetTimer(m_window, 20, 10, nullptr);
  Advance(30);
  PumpUntilIdle();
  const auto ticks = Recorder().Find(WM_TIMER, m_window);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[0].wParam, 20u);
  EXPECT_EQ(ticks[1].wParam, 10u);
}

TEST_F(WindowTimersTest, ATimerMayKillItselfOrOthersWhileItRuns) {
  SetTimer(m_window, 1, 10, nullptr);
  SetTimer(m_window, 2, 10, nullptr);
  // Both timers are due when the first tick is handled, so killing timer 2 must also hold back a
  // tick that is due but not yet delivered.
  Recorder().SetHandler(m_window, [](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_TIMER && wParam == 1) {
      KillTimer(hwnd, 1);
      KillTimer(hwnd, 2);
    }
    return std::nullopt;
  });
  Advance(10);
  PumpUntilIdle();
  EXPECT_EQ(Ticks(1), 1);
  EXPECT_EQ(Ticks(2), 0);
}

TEST_F(WindowTimersTest, DestroyingTheWindowKillsItsTimers) {
  SetTimer(m_window, 1, 10, nullptr);
  DestroyWindow(m_window);
  Recorder().Clear();
  Advance(100);
  PumpUntilIdle();
  EXPECT_TRUE(Recorder().Find(WM_TIMER).empty());
}

TEST_F(WindowTimersTest, ThreadTimersCallTheirProcedureAndGetIdsOfTheirOwn) {
  static std::vector<UINT_PTR> fired;
  fired.clear();
  TIMERPROC procedure = [](HWND hwnd, UINT message, UINT_PTR id, std::uint32_t) {
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(message, WM_TIMER);
    fired.push_back(id);
  };
  // Without a window the id passed in is not the timer's: SetTimer returns a new one, which
  // KillTimer needs below.
  const UINT_PTR first = SetTimer(nullptr, 0, 10, procedure);
  const UINT_PTR second = SetTimer(nullptr, 0, 20, procedure);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  Advance(20);
  PumpUntilIdle();
  EXPECT_EQ(fired, (std::vector<UINT_PTR>{first, second}));
  // These timers belong to no window, so destroying m_window would not end them.
  KillTimer(nullptr, first);
  KillTimer(nullptr, second);
}

TEST_F(WindowTimersTest, APostedTimerMessageCannotNameAProcedureToRun) {
  static int calls = 0;
  calls = 0;
  TIMERPROC procedure = [](HWND, UINT, UINT_PTR, std::uint32_t) { ++calls; };
  // The lParam of WM_TIMER is where a procedure's address travels. No timer 99 exists yet, so the
  // address must not be called; once SetTimer has made that timer, the same procedure is.
  PostMessage(m_window, WM_TIMER, 99, reinterpret_cast<LPARAM>(procedure));
  PumpUntilIdle();
  EXPECT_EQ(calls, 0);
  SetTimer(m_window, 99, 10, procedure);
  Advance(10);
  PumpUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Recorder().Find(WM_TIMER).empty()) << "a timer with a procedure does not reach the window";
}

TEST_F(WindowTimersTest, TimeAndMessageTimesFollowTheClock) {
  // The subtraction is unsigned, so the difference is right even if the count wraps round to 0 in
  // between.
  const std::uint32_t start = GetTickCount();
  Advance(1234);
  EXPECT_EQ(GetTickCount() - start, 1234u);
  PostMessage(m_window, WM_USER, 0, 0);
  PumpUntilIdle();
  EXPECT_EQ(GetMessageTime(), GetTickCount());
}

} // namespace
} // namespace Orrin::Platform::Testing
