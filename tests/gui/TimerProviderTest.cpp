// Window timers of widgets and windows: recorded before the window exists,
// armed when it is created, kept across its destruction and re-created with
// it; WM_TIMER runs only the commands still recorded.

#include <gtest/gtest.h>

#include <memory>

#include "core/ThreadTestSupport.h"
#include "gui/TimerProvider.h"
#include "platform/gui/WindowTestSupport.h"

using namespace Orrin::Platform;
using Orrin::GUI::TGUIWin32TimerProvider;
using OrrinTest::CCountingCommand;
using OrrinTest::CDeletionProbe;

namespace {

// An owner whose window procedure drives its timer provider as the
// toolkit's widgets do: WM_TIMER runs ExecuteTimer, and once WM_CREATE is
// processed the timers are re-armed.
class CTimerOwner {
public:
  CTimerOwner() {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = &CTimerOwner::WindowProc;
    windowClass.lpszClassName = "OrrinTestTimerOwner";
    // Each test builds its own owner, so the same class name is registered repeatedly; the result
    // is not checked, since the class from an earlier registration serves as well.
    RegisterClass(&windowClass);
  }
  // Runs before the members are destroyed, so the window procedure can still reach m_timers while
  // the window goes down.
  ~CTimerOwner() { Destroy(); }

  HWND GetHandle() const { return m_window; }
  TGUIWin32TimerProvider<CTimerOwner>& GetTimers() { return m_timers; }
  void Create() {
    // The handle is not taken from the return value: WindowProc stores it at WM_NCCREATE, so
    // m_window is already set when the timers are re-armed during WM_CREATE.
    CreateWindowEx(0, "OrrinTestTimerOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, this);
  }
  void Destroy() {
    // WM_NCDESTROY clears m_window, which makes a second call, or the destructor after an explicit
    // Destroy, do nothing.
    if (m_window)
      DestroyWindow(m_window);
  }
  int GetForeignTimerMessages() const { return m_foreignTimerMessages; }

private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<CTimerOwner*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
      SetWindowLong(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->m_window = window;
    }
    // Messages that arrive before WM_NCCREATE find no owner stored and get the default handling.
    auto* self = reinterpret_cast<CTimerOwner*>(GetWindowLong(window, GWL_USERDATA));
    if (!self)
      return DefWindowProc(window, message, wParam, lParam);
    // ExecuteTimer returns false for an id that is not recorded; the tick is counted here and
    // still passes on to DefWindowProc.
    if (message == WM_TIMER && !self->m_timers.ExecuteTimer(wParam))
      ++self->m_foreignTimerMessages;
    const LRESULT result = DefWindowProc(window, message, wParam, lParam);
    if (message == WM_CREATE)
      self->m_timers.RearmTimers();
    if (message == WM_NCDESTROY)
      self->m_window = nullptr;
    return result;
  }

  HWND m_window = nullptr;
  TGUIWin32TimerProvider<CTimerOwner> m_timers{*this};
  int m_foreignTimerMessages = 0;
};

class GuiTimerProvider : public Testing::CWindowTest {
protected:
  // Moves the clock on and runs what is due.
  void Pass(int milliseconds) {
    Advance(milliseconds);
    PumpUntilIdle();
  }

  CTimerOwner m_owner;
};

TEST_F(GuiTimerProvider, ATimerAddedBeforeTheWindowExistsStartsWithTheWindow) {
  CCountingCommand command;
  m_owner.GetTimers().AddTimer(100, &command);
  Pass(1000);
  EXPECT_EQ(command.GetCount(), 0);
  m_owner.Create();
  // The period counts from the window's creation, not from AddTimer: the 1000 ms before it earn no
  // ticks, 99 ms are one too few, and the next one completes 100.
  Pass(99);
  EXPECT_EQ(command.GetCount(), 0);
  Pass(1);
  EXPECT_EQ(command.GetCount(), 1);
  Pass(100);
  EXPECT_EQ(command.GetCount(), 2);
}

TEST_F(GuiTimerProvider, TimersFireAgainAfterTheWindowIsRecreated) {
  CCountingCommand first;
  CCountingCommand second;
  m_owner.Create();
  m_owner.GetTimers().AddTimer(50, &first);
  m_owner.GetTimers().AddTimer(80, &second);
  // At 80 ms the first timer has fired once, at 50 with its next tick due at 100, and the second
  // has just come due.
  Pass(80);
  EXPECT_EQ(first.GetCount(), 1);
  EXPECT_EQ(second.GetCount(), 1);

  m_owner.Destroy();
  Pass(400);
  EXPECT_EQ(first.GetCount(), 1);
  EXPECT_EQ(second.GetCount(), 1);

  m_owner.Create();
  // Re-armed timers start a full period afresh: the first is due after 50 ms, the second only
  // after 50 + 30 = 80.
  Pass(50);
  EXPECT_EQ(first.GetCount(), 2);
  EXPECT_EQ(second.GetCount(), 1);
  Pass(30);
  EXPECT_EQ(second.GetCount(), 2);
}

// The native timer takes a second period at once; the record keeps the
// first for re-arming.
TEST_F(GuiTimerProvider, AddingACommandAgainChangesOnlyTheLiveTimer) {
  CCountingCommand command;
  m_owner.Create();
  m_owner.GetTimers().AddTimer(100, &command);
  m_owner.GetTimers().AddTimer(30, &command);
  EXPECT_EQ(m_owner.GetTimers().GetRecordedPeriod(&command), 100);
  Pass(30);
  EXPECT_EQ(command.GetCount(), 1);

  m_owner.Destroy();
  m_owner.Create();
  // The re-created timer uses the recorded 100 ms, so 30 ms bring nothing and 30 + 70 bring the
  // second run.
  Pass(30);
  EXPECT_EQ(command.GetCount(), 1);
  Pass(70);
  EXPECT_EQ(command.GetCount(), 2);
}

TEST_F(GuiTimerProvider, RemovingWithDestroyDeletesTheCommandAndIgnoresItsQueuedTick) {
  m_owner.Create();
  bool deleted = false;
  int runs = 0;
  Orrin::Core::ICommand* command = new CDeletionProbe(deleted, &runs);
  m_owner.GetTimers().AddTimer(10, command);
  // The timer id is the command's address; it is saved now because RemoveTimer deletes the command
  // and nulls the pointer passed to it.
  const UINT_PTR id = reinterpret_cast<UINT_PTR>(command);
  PostMessage(m_owner.GetHandle(), WM_TIMER, id, 0); // a tick already queued
  m_owner.GetTimers().RemoveTimer(command, true);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(command, nullptr);
  Pass(50);
  EXPECT_EQ(runs, 0);
  // Only the posted tick is counted: had the native timer survived, 50 ms at a period of 10 would
  // have added more.
  EXPECT_EQ(m_owner.GetForeignTimerMessages(), 1); // left to the usual handling
  // The address now belongs to a deleted command, so it may serve only as a lookup key; -1 means
  // no record.
  EXPECT_EQ(m_owner.GetTimers().GetRecordedPeriod(reinterpret_cast<Orrin::Core::ICommand*>(id)), -1);
}

TEST_F(GuiTimerProvider, RemovingWithoutDestroyKeepsTheCommand) {
  m_owner.Create();
  CCountingCommand command;
  Orrin::Core::ICommand* pointer = &command;
  m_owner.GetTimers().AddTimer(10, pointer);
  m_owner.GetTimers().RemoveTimer(pointer, false);
  EXPECT_EQ(pointer, &command);
  Pass(50);
  EXPECT_EQ(command.GetCount(), 0);
  // Removed while the window is gone, it is not re-armed either.
  m_owner.GetTimers().AddTimer(10, pointer);
  m_owner.Destroy();
  m_owner.GetTimers().RemoveTimer(pointer, false);
  m_owner.Create();
  Pass(50);
  EXPECT_EQ(command.GetCount(), 0);
}

TEST_F(GuiTimerProvider, TimerIdZeroAndOtherTimersOfTheWindowAreLeftAlone) {
  m_owner.Create();
  EXPECT_FALSE(m_owner.GetTimers().ExecuteTimer(0));
  SetTimer(m_owner.GetHandle(), 7, 10, nullptr); // another component's timer
  PostMessage(m_owner.GetHandle(), WM_TIMER, 0, 0);
  Pass(10);
  // One is the posted message with id 0, the other the single tick of timer 7 after 10 ms.
  EXPECT_EQ(m_owner.GetForeignTimerMessages(), 2);
}

TEST_F(GuiTimerProvider, ACommandMayRemoveItselfWhileItRuns) {
  m_owner.Create();
  Orrin::Core::ICommand* self = nullptr;
  // The lambda reads self only when it runs, after the address is assigned below; false, because
  // the command lives on the stack.
  CCountingCommand command([&] { m_owner.GetTimers().RemoveTimer(self, false); });
  self = &command;
  m_owner.GetTimers().AddTimer(10, &command);
  Pass(10);
  Pass(10);
  EXPECT_EQ(command.GetCount(), 1);
}

TEST_F(GuiTimerProvider, ANullCommandIsIgnored) {
  m_owner.Create();
  m_owner.GetTimers().AddTimer(10, nullptr);
  EXPECT_EQ(m_owner.GetTimers().GetRecordedPeriod(nullptr), -1);
  Pass(20);
  // A native timer started for the null command would have shown up here as unrecorded ticks.
  EXPECT_EQ(m_owner.GetForeignTimerMessages(), 0);
}

} // namespace
