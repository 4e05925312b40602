// The threaded timers and the thread-safe proxies over the real GUI-thread
// invoker: ticks and deliveries arrive as invoker messages of a window and
// run when its thread handles them; writes through a proxy wait for the
// window's thread.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "EventCounter.h"
#include "GuiTestSupport.h"
#include "core/Clock.h"
#include "core/MessageLoop.h"
#include "core/Timers.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/ThreadSafeProxies.h"

using namespace Orrin::Platform;
using Orrin::DataModel::TCaptureValueMTProxy;
using Orrin::DataModel::TICaptureObject;
using Orrin::DataModel::TIConstCaptureObject;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CParamFloatValueHolder;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::System::CManualClock;
using Orrin::System::CMessageLoopThread;
using Orrin::System::CThreadedTimer;
using OrrinTest::CCountingCommand;
using OrrinTest::CEventCounter;
using OrrinTest::CGuiThread;
using OrrinTest::CInvokerWindow;
using OrrinTest::SpinUntil;

namespace {

using CParamProxy = TCaptureValueMTProxy<TICaptureObject<float, IConstParamInfo>,
                                         TIConstCaptureObject<float, IConstParamInfo>, IConstParamInfo, float,
                                         CParamFloatValueHolder>;

// The test's thread is the GUI thread: the window's invoker carries the
// ticks of a threaded timer running on a manual clock.
class ThreadedTimerOnAWindow : public Orrin::Platform::Testing::CWindowTest {
protected:
  // Moves the timer's clock one period on and waits for the tick's message
  // in the window's queue (the invoker counts a record as pending a moment
  // before it posts the message).
  bool PassOnePeriod() {
    m_timerClock.AdvanceMilliseconds(kPeriod);
    return SpinUntil([&] {
      MSG message;
      return PeekMessage(&message, m_window.GetHandle(), WM_INVOKE, WM_INVOKE, PM_NOREMOVE);
    });
  }

  static constexpr int kPeriod = 20;
  CManualClock m_timerClock;
  CInvokerWindow m_window;
  CCountingCommand m_command;
};

TEST_F(ThreadedTimerOnAWindow, TicksRunWhenTheWindowsThreadHandlesThem) {
  CThreadedTimer timer(m_window.GetInvoker(), m_timerClock);
  timer.AddTimer(kPeriod, &m_command);
  timer.SetEnabled(true);
  ASSERT_TRUE(PassOnePeriod());
  EXPECT_EQ(m_command.GetCount(), 0);
  PumpUntilIdle();
  EXPECT_EQ(m_command.GetCount(), 1);
  EXPECT_EQ(m_command.GetLastThread(), std::this_thread::get_id());

  // While a tick waits for the window's thread, further ticks are dropped.
  ASSERT_TRUE(PassOnePeriod());
  for (int i = 0; i < 3; ++i)
    m_timerClock.AdvanceMilliseconds(kPeriod);
  timer.SetEnabled(false); // the timer's thread has ended: no tick is on its way
  EXPECT_EQ(m_window.GetInvoker().GetPendingCount(), 1);
  PumpUntilIdle();
  EXPECT_EQ(m_command.GetCount(), 2);
}

// A tick pending when the window goes is dropped, and ticks for the missing
// window are refused; once the invoker targets a window again (as a widget
// re-creates its window) the ticks resume without a new registration. On the
// steady clock: after a lost tick the timer posts again only once it has
// dropped its limit of ticks in a row.
TEST_F(ThreadedTimerOnAWindow, TicksSurviveTheWindowGoing) {
  auto window = std::make_unique<CInvokerWindow>();
  CThreadedTimer timer(window->GetInvoker());
  timer.AddTimer(1, &m_command);
  timer.SetEnabled(true);
  ASSERT_TRUE(SpinUntil([&] { return window->GetInvoker().GetPendingCount() != 0; }));
  DestroyWindow(window->GetHandle());
  EXPECT_EQ(window->GetInvoker().GetPendingCount(), 0);
  PumpUntilIdle();
  EXPECT_EQ(m_command.GetCount(), 0);

  CInvokerWindow replacement;
  replacement.SetHandlesInvocations(false); // the tick is the first window's invoker's record
  window->GetInvoker().SetTargetWindow(replacement.GetHandle());
  ASSERT_TRUE(SpinUntil([&] { return window->GetInvoker().GetPendingCount() != 0; }));
  timer.SetEnabled(false);
  MSG tick;
  ASSERT_TRUE(PeekMessage(&tick, replacement.GetHandle(), WM_INVOKE, WM_INVOKE, PM_REMOVE));
  EXPECT_TRUE(window->GetInvoker().ExecuteRecord(tick.wParam));
  EXPECT_EQ(m_command.GetCount(), 1);
  window->GetInvoker().Detach();
}

TEST(ThreadedTimerOnAGuiThread, TicksRunOnTheWindowsThread) {
  CGuiThread gui;
  CCountingCommand command;
  {
    CThreadedTimer timer(gui.GetInvoker());
    timer.AddTimer(1, &command);
    timer.SetEnabled(true);
    ASSERT_TRUE(command.WaitForCount(3));
    timer.SetEnabled(false);
  }
  EXPECT_EQ(command.GetLastThread(), gui.GetThreadId());
}

// A parameter that lives on a message-loop thread, shown on the GUI thread:
// its changes arrive as the window's thread handles its messages; writes
// through the proxy run on the parameter's thread before they return.
TEST_F(ThreadedTimerOnAWindow, AProxyOnTheGuiThreadFollowsATargetOnAnotherThread) {
  CMessageLoopThread targetThread;
  CCaptureParam target;
  target.GetInfo().SetMax(100.0f);
  auto proxy = std::make_unique<CParamProxy>(target, m_window.GetInvoker(), targetThread);
  {
    CEventCounter changed(proxy->GetValueChangedEventProvider());
    CCountingCommand change([&] { target.SetValue(42.0f); });
    ASSERT_TRUE(targetThread.Invoke(&change, false));
    EXPECT_EQ(proxy->GetValue(), 0.0f);
    PumpUntilIdle();
    EXPECT_EQ(proxy->GetValue(), 42.0f);
    EXPECT_EQ(changed.GetCount(), 1);

    proxy->SetValue(7.0f);
    float seenOnTheTargetsThread = 0.0f;
    CCountingCommand read([&] { seenOnTheTargetsThread = target.GetValue(); });
    ASSERT_TRUE(targetThread.Invoke(&read, false));
    EXPECT_EQ(seenOnTheTargetsThread, 7.0f);
  }
  // Deliveries still queued when the proxy goes find it gone.
  CCountingCommand change([&] { target.SetValue(9.0f); });
  ASSERT_TRUE(targetThread.Invoke(&change, false));
  proxy.reset();
  PumpUntilIdle();
}

// The other way round: the parameter belongs to a GUI thread (another
// window's thread), the proxy to the test's thread. Every write of the proxy
// is a synchronous invocation into that window; the target's changes come
// back through the test's window.
TEST_F(ThreadedTimerOnAWindow, AProxyWritesIntoAWindowOfAnotherThread) {
  CGuiThread gui;
  std::unique_ptr<CCaptureParam> target;
  gui.Run([&] {
    target = std::make_unique<CCaptureParam>();
    target->GetInfo().SetMax(1000.0f);
  });
  {
    CParamProxy proxy(*target, m_window.GetInvoker(), gui.GetInvoker());
    for (int i = 1; i <= 100; ++i) {
      proxy.SetValue(float(i));
      proxy.Capture();
      proxy.Release();
      if (i % 10 == 0)
        gui.Run([&] { target->SetValue(float(500 + i)); });
      PumpUntilIdle();
    }
    gui.Run([] {});
    PumpUntilIdle();
    float onTheGuiThread = 0.0f;
    gui.Run([&] { onTheGuiThread = target->GetValue(); });
    EXPECT_EQ(onTheGuiThread, 600.0f);
    EXPECT_EQ(proxy.GetValue(), 600.0f);
    EXPECT_FALSE(proxy.IsCaptured());
  }
  gui.Run([&] { target.reset(); });
}

} // namespace
