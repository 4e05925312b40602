// GUI-thread invokers: commands from any thread run once on the window's
// thread (synchronous calls before they return, queued ones in order), owned
// commands are always deleted, and a command that did not run is never
// reported as run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/ThreadInvokers.h"
#include "gui/WindowClassManager.h"

using namespace Orrin::Platform;
using Orrin::GUI::CWin32ThreadInvoker;
using Orrin::GUI::CWin32ThreadInvokerBase;
using Orrin::GUI::kInvocationMarker;
using OrrinTest::CCountingCommand;
using OrrinTest::CDeletionProbe;
using OrrinTest::CGuiThread;
using OrrinTest::CInvokerWindow;
using OrrinTest::CLoggingCommand;

namespace {

class GuiThreadInvoker : public Testing::CWindowTest {};

TEST_F(GuiThreadInvoker, InvokeOnTheWindowsThreadRunsBeforeItReturns) {
  CInvokerWindow window;
  CCountingCommand command;
  EXPECT_TRUE(window.GetInvoker().Invoke(&command, false));
  EXPECT_EQ(command.GetCount(), 1);
  EXPECT_EQ(window.GetInvoker().GetPendingCount(), 0);
}

TEST_F(GuiThreadInvoker, AsyncInvokeRunsOnlyWhenTheWindowsThreadPumps) {
  CInvokerWindow window;
  CCountingCommand command;
  EXPECT_TRUE(window.GetInvoker().AsyncInvoke(&command, false));
  EXPECT_EQ(command.GetCount(), 0);
  EXPECT_EQ(window.GetInvoker().GetPendingCount(), 1);
  PumpUntilIdle();
  EXPECT_EQ(command.GetCount(), 1);
  PumpUntilIdle();
  EXPECT_EQ(command.GetCount(), 1); // exactly once
}

TEST_F(GuiThreadInvoker, QueuedCommandsFromAWorkerRunOnTheWindowsThreadInOrder) {
  CInvokerWindow window;
  std::vector<int> log;
  std::thread worker([&] {
    for (int i = 1; i <= 3; ++i)
      EXPECT_TRUE(window.GetInvoker().AsyncInvoke(new CLoggingCommand(log, i), true));
  });
  worker.join();
  EXPECT_TRUE(log.empty());
  PumpUntilIdle();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST_F(GuiThreadInvoker, NestedInvokeFromACommandRunsAtOnce) {
  CInvokerWindow window;
  std::vector<int> log;
  CLoggingCommand inner(log, 2);
  CCountingCommand outer([&] {
    log.push_back(1);
    EXPECT_TRUE(window.GetInvoker().Invoke(&inner, false));
    log.push_back(3);
  });
  EXPECT_TRUE(window.GetInvoker().AsyncInvoke(&outer, false));
  PumpUntilIdle();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

// Without a window, nothing is queued and an owned command is deleted at once.
TEST_F(GuiThreadInvoker, AfterTheWindowIsGoneOwnedCommandsAreDeletedWithoutRunning) {
  CInvokerWindow window;
  DestroyWindow(window.GetHandle());
  for (bool synchronous : {false, true}) {
    bool deleted = false;
    int runs = 0;
    auto* command = new CDeletionProbe(deleted, &runs);
    const bool result = synchronous ? window.GetInvoker().Invoke(command, true)
                                    : window.GetInvoker().AsyncInvoke(command, true);
    EXPECT_FALSE(result);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(runs, 0);
  }
  // A command given without ownership stays the caller's.
  CCountingCommand kept;
  EXPECT_FALSE(window.GetInvoker().AsyncInvoke(&kept, false));
  EXPECT_EQ(kept.GetCount(), 0);
  EXPECT_EQ(window.GetInvoker().GetPendingCount(), 0);
}

TEST_F(GuiThreadInvoker, ANullCommandIsRefused) {
  CInvokerWindow window;
  EXPECT_FALSE(window.GetInvoker().Invoke(nullptr, true));
  EXPECT_FALSE(window.GetInvoker().AsyncInvoke(nullptr, true));
  EXPECT_EQ(window.GetInvoker().GetPendingCount(), 0);
}

TEST_F(GuiThreadInvoker, DetachingDropsQueuedCommandsAndDeletesTheOwnedOnes) {
  CInvokerWindow window;
  bool deleted = false;
  int runs = 0;
  CCountingCommand notOwned;
  EXPECT_TRUE(window.GetInvoker().AsyncInvoke(new CDeletionProbe(deleted, &runs), true));
  EXPECT_TRUE(window.GetInvoker().AsyncInvoke(&notOwned, false));
  DestroyWindow(window.GetHandle()); // the window detaches its invoker at WM_NCDESTROY
  EXPECT_TRUE(deleted);
  EXPECT_EQ(window.GetInvoker().GetPendingCount(), 0);
  PumpUntilIdle();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(notOwned.GetCount(), 0);
}

// An invoker message nobody handles answers 0 like a handled one: the
// command did not run, so the call says so, and the record is taken back.
TEST_F(GuiThreadInvoker, InvokeOfAnUnhandledMessageReportsFailureAndDeletesTheOwnedCommand) {
  CInvokerWindow window;
  window.SetHandlesInvocations(false);
  bool deleted = false;
  int runs = 0;
  EXPECT_FALSE(window.GetInvoker().Invoke(new CDeletionProbe(deleted, &runs), true));
  EXPECT_EQ(window.GetInvocationMessages(), 1);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(window.GetInvoker().GetPendingCount(), 0);

  CCountingCommand notOwned;
  EXPECT_FALSE(window.GetInvoker().Invoke(&notOwned, false));
  EXPECT_EQ(notOwned.GetCount(), 0);
  EXPECT_EQ(window.GetInvoker().GetPendingCount(), 0);
}

// The window goes away while another thread waits in a synchronous call.
TEST(GuiThreadInvokerAcrossThreads, InvokeIntoAWindowDestroyedDuringTheCallReportsFailure) {
  for (bool detachesItsInvoker : {true, false}) {
    CGuiThread gui;
    std::unique_ptr<CWin32ThreadInvoker> hiddenInvoker;
    gui.Run([&] { hiddenInvoker = std::make_unique<CWin32ThreadInvoker>(gui.GetWindow().GetHandle()); });
    // The window invoker is cleared when its window goes; the hidden
    // window's invoker is not (its window goes with its owner).
    CWin32ThreadInvokerBase& invoker =
        detachesItsInvoker ? static_cast<CWin32ThreadInvokerBase&>(gui.GetInvoker()) : *hiddenInvoker;

    // The GUI thread destroys the window once the call below is on its way
    // (its record is pending; its message may or may not be queued yet).
    std::atomic<bool> destroying{false};
    CCountingCommand destroyer([&] {
      destroying = true;
      EXPECT_TRUE(OrrinTest::SpinUntil([&] { return invoker.GetPendingCount() != 0; }));
      DestroyWindow(gui.GetWindow().GetHandle());
    });
    EXPECT_TRUE(gui.GetInvoker().AsyncInvoke(&destroyer, false));
    // Sent messages overtake posted ones: the call starts once the GUI
    // thread is busy destroying.
    ASSERT_TRUE(OrrinTest::SpinUntil([&] { return destroying.load(); }));

    bool deleted = false;
    int runs = 0;
    std::atomic<int> result{-1};
    std::thread sender([&] { result = invoker.Invoke(new CDeletionProbe(deleted, &runs), true) ? 1 : 0; });
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(invoker.GetPendingCount(), 0);
    gui.Stop();
    // The hidden invoker's window went with its owner; the invoker is
    // destroyed off its thread, which leaves nothing behind.
    hiddenInvoker.reset();
  }
}

TEST_F(GuiThreadInvoker, AMessageWithAnotherMarkerTakesItsNormalCourse) {
  CInvokerWindow window;
  CCountingCommand command;
  EXPECT_TRUE(window.GetInvoker().AsyncInvoke(&command, false));
  MSG queued;
  ASSERT_TRUE(PeekMessage(&queued, window.GetHandle(), WM_INVOKE, WM_INVOKE, PM_REMOVE));
  EXPECT_EQ(queued.lParam, LPARAM(kInvocationMarker));
  EXPECT_EQ(SendMessage(window.GetHandle(), WM_INVOKE, queued.wParam, queued.lParam + 1), 0);
  EXPECT_EQ(command.GetCount(), 0);
  EXPECT_EQ(window.GetInvoker().GetPendingCount(), 1);
  EXPECT_FALSE(CWin32ThreadInvokerBase::IsInvocationMessage(WM_INVOKE, queued.lParam + 1));
  EXPECT_FALSE(CWin32ThreadInvokerBase::IsInvocationMessage(WM_INVOKE + 1, queued.lParam));
  // The genuine message still runs it.
  DispatchMessage(&queued);
  EXPECT_EQ(command.GetCount(), 1);
}

// Records are looked up before they are read: another invoker's record, a
// record already run, and an address that is no record are all refused.
TEST_F(GuiThreadInvoker, OnlyPendingRecordsOfTheInvokerItselfRun) {
  CInvokerWindow first;
  CInvokerWindow second;
  CCountingCommand command;
  EXPECT_TRUE(first.GetInvoker().AsyncInvoke(&command, false));
  MSG queued;
  ASSERT_TRUE(PeekMessage(&queued, first.GetHandle(), WM_INVOKE, WM_INVOKE, PM_REMOVE));
  EXPECT_FALSE(second.GetInvoker().ExecuteRecord(queued.wParam));
  EXPECT_EQ(command.GetCount(), 0);
  EXPECT_TRUE(first.GetInvoker().ExecuteRecord(queued.wParam));
  EXPECT_EQ(command.GetCount(), 1);
  EXPECT_FALSE(first.GetInvoker().ExecuteRecord(queued.wParam)); // already run and freed
  int notARecord = 0;
  EXPECT_FALSE(first.GetInvoker().ExecuteRecord(reinterpret_cast<WPARAM>(&notARecord)));
  EXPECT_FALSE(first.GetInvoker().ExecuteRecord(0));
  EXPECT_EQ(command.GetCount(), 1);
}

// The hidden window of an invoker of its own: disabled, never visible,
// owned by the given window, of the toolkit's invoker class; the owner's
// procedure never sees its messages.
TEST_F(GuiThreadInvoker, AnInvokerOfItsOwnWorksThroughAHiddenWindow) {
  const HWND owner = CreateTop(RECT{0, 0, 50, 50});
  CWin32ThreadInvoker invoker(owner);
  const HWND hidden = invoker.GetHiddenWindow();
  ASSERT_TRUE(IsWindow(hidden));
  EXPECT_NE(hidden, owner);
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_FALSE(IsWindowEnabled(hidden));
  EXPECT_EQ(GetWindow(hidden, GW_OWNER), owner);
  char className[128] = {};
  GetClassName(hidden, className, sizeof className);
  EXPECT_STREQ(className, Orrin::GUI::MakeWindowClassName(CWin32ThreadInvoker::kClassSuffix).GetString());

  CCountingCommand command;
  EXPECT_TRUE(invoker.Invoke(&command, false));
  EXPECT_TRUE(invoker.AsyncInvoke(&command, false));
  PumpUntilIdle();
  EXPECT_EQ(command.GetCount(), 2);
  EXPECT_TRUE(Recorder().Find(WM_INVOKE, owner).empty());

  // A second invoker registers the class again (refused, ignored) and works.
  CWin32ThreadInvoker another(owner);
  EXPECT_TRUE(another.Invoke(&command, false));
  EXPECT_EQ(command.GetCount(), 3);

  invoker.SetOwnerWindow(nullptr);
  EXPECT_FALSE(IsWindow(hidden));
  EXPECT_FALSE(invoker.Invoke(&command, false));
  EXPECT_EQ(command.GetCount(), 3);
}

TEST_F(GuiThreadInvoker, AnInvokerWithoutOwnerHasNoWindowAndRefusesEverything) {
  CWin32ThreadInvoker invoker(nullptr);
  EXPECT_EQ(invoker.GetHiddenWindow(), nullptr);
  bool deleted = false;
  EXPECT_FALSE(invoker.AsyncInvoke(new CDeletionProbe(deleted), true));
  EXPECT_TRUE(deleted);
}

TEST_F(GuiThreadInvoker, DestroyingAnInvokerOfItsOwnDropsWhatItQueued) {
  const HWND owner = CreateTop(RECT{0, 0, 50, 50});
  bool deleted = false;
  int runs = 0;
  HWND hidden = nullptr;
  {
    CWin32ThreadInvoker invoker(owner);
    hidden = invoker.GetHiddenWindow();
    EXPECT_TRUE(invoker.AsyncInvoke(new CDeletionProbe(deleted, &runs), true));
  }
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(IsWindow(hidden));
  PumpUntilIdle();
  EXPECT_EQ(runs, 0);
}

// Several threads drive one window's invoker at once, synchronously and
// queued, while the window's thread serves them; ThreadSanitizer watches.
TEST(GuiThreadInvokerAcrossThreads, ManyThreadsInvokeOneWindow) {
  CGuiThread gui;
  constexpr int kThreads = 4;
  constexpr int kCalls = 200;
  std::atomic<int> synchronousRuns{0};
  std::atomic<int> queuedRuns{0};
  std::atomic<int> wrongThread{0};
  const std::thread::id guiThread = gui.GetThreadId();
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        auto* queued = new CCountingCommand([&] {
          wrongThread += std::this_thread::get_id() != guiThread;
          ++queuedRuns;
        });
        EXPECT_TRUE(gui.GetInvoker().AsyncInvoke(queued, true));
        CCountingCommand synchronous([&] {
          wrongThread += std::this_thread::get_id() != guiThread;
          ++synchronousRuns;
        });
        EXPECT_TRUE(gui.GetInvoker().Invoke(&synchronous, false));
        EXPECT_EQ(synchronous.GetCount(), 1);
      }
    });
  }
  for (std::thread& sender : senders)
    sender.join();
  // Sent messages overtake posted ones: wait for the queue to drain.
  EXPECT_TRUE(OrrinTest::SpinUntil([&] { return gui.GetInvoker().GetPendingCount() == 0; }));
  EXPECT_EQ(synchronousRuns.load(), kThreads * kCalls);
  EXPECT_EQ(queuedRuns.load(), kThreads * kCalls);
  EXPECT_EQ(wrongThread.load(), 0);
  EXPECT_EQ(gui.GetInvoker().GetPendingCount(), 0);
}

// Senders keep invoking while the window goes away: every call either ran
// its command or reported failure, and every owned command is deleted.
TEST(GuiThreadInvokerAcrossThreads, InvokingWhileTheWindowGoesLosesNothing) {
  CGuiThread gui;
  constexpr int kThreads = 3;
  std::atomic<int> created{0};
  std::atomic<int> deleted{0};
  std::atomic<int> reportedRuns{0};
  std::atomic<int> synchronousRuns{0};
  std::atomic<int> queuedRuns{0};
  class CProbe : public Orrin::Core::ICommand {
  public:
    CProbe(std::atomic<int>& runs, std::atomic<int>& deletions) : m_runs(runs), m_deletions(deletions) {}
    ~CProbe() override { ++m_deletions; }
    void Execute() override { ++m_runs; }

  private:
    std::atomic<int>& m_runs;
    std::atomic<int>& m_deletions;
  };
  std::atomic<bool> destroyed{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      // Until some calls have failed after the window went.
      for (int i = 0, afterwards = 0; afterwards < 20 && i < 20000; ++i) {
        afterwards += destroyed.load();
        ++created;
        const bool synchronous = (i + t) % 2 == 0;
        if (synchronous) {
          if (gui.GetInvoker().Invoke(new CProbe(synchronousRuns, deleted), true))
            ++reportedRuns;
        } else {
          gui.GetInvoker().AsyncInvoke(new CProbe(queuedRuns, deleted), true);
        }
      }
    });
  }
  // The window goes while the senders are at work.
  EXPECT_TRUE(OrrinTest::SpinUntil([&] { return created.load() > 200; }));
  gui.Run([&] { DestroyWindow(gui.GetWindow().GetHandle()); });
  destroyed = true;
  for (std::thread& sender : senders)
    sender.join();
  gui.Stop();
  EXPECT_EQ(deleted.load(), created.load());
  EXPECT_EQ(reportedRuns.load(), synchronousRuns.load());
}

} // namespace
