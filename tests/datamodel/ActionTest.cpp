// Actions: the plain action over a command, the wrapper over an owner's
// members, and the asynchronous wrapper whose run is posted to another thread.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DataModelTestSupport.h"
#include "core/Commands.h"
#include "core/HistoryManager.h"
#include "core/MessageLoop.h"
#include "core/ThreadInvokers.h"
#include "datamodel/Action.h"

using Orrin::Core::CEventProvider;
using Orrin::Core::ICommand;
using Orrin::Core::IEventProvider;
using Orrin::Core::IHistoryManager;
using Orrin::DataModel::Objects::CAction;
using Orrin::DataModel::Objects::IAction;
using Orrin::DataModel::Objects::IConstAction;
using Orrin::DataModel::Objects::TActionWrapper;
using Orrin::DataModel::Objects::TConstAsyncActionWrapper;
using Orrin::System::CPumpedThreadInvoker;
using OrrinTest::CEventCounter;

namespace {

// Counts its runs and can report its own destruction through a flag, which has to outlive the
// command.
class CCountingCommand : public ICommand {
public:
  explicit CCountingCommand(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
  ~CCountingCommand() override {
    if (m_destroyed)
      *m_destroyed = true;
  }
  void Execute() override { ++m_runs; }
  int GetRuns() const { return m_runs; }

private:
  bool* m_destroyed;
  int m_runs = 0;
};

TEST(Action, RunsItsCommandOnlyWhileEnabled) {
  CCountingCommand command;
  // With false the action does not take over the command, which lives on the stack here; true, as
  // in the ownership test below, makes the action delete it.
  CAction action(&command, false);
  action.Execute();
  EXPECT_EQ(command.GetRuns(), 1);

  CEventCounter enabledChanged(action.GetEnabledEventProvider());
  action.SetEnabled(false);
  // Setting the value it already has must raise no second event, so the count stays at 1.
  action.SetEnabled(false);
  EXPECT_EQ(enabledChanged.GetCount(), 1);
  EXPECT_FALSE(action.IsEnabled());
  // The count from before stays at 1: a disabled action swallows the call.
  action.Execute();
  EXPECT_EQ(command.GetRuns(), 1);
}

TEST(Action, WithoutCommandDoesNothing) {
  // Ownership of a null command is allowed, and running it has no effect on the enabled state.
  CAction action(nullptr, true);
  action.Execute();
  EXPECT_TRUE(action.IsEnabled());
}

TEST(Action, DestroysAnOwnedCommandAndCarriesItsName) {
  // Declared outside the block because the command writes to it while the action is being
  // destroyed.
  bool destroyed = false;
  {
    CAction action(new CCountingCommand(&destroyed), true);
    IAction& asInterface = action;
    action.GetInfo().SetName("Reset");
    EXPECT_STREQ(asInterface.GetInfo().GetName(), "Reset");
  }
  EXPECT_TRUE(destroyed);
}

// An owner with an enabled state of its own and an event for it.
class COwner {
public:
  void Run() { ++runs; }
  bool IsEnabled() const { return enabled; }
  // Notifies on every call, even when the value stays the same, so an event count shows how often
  // the setter was reached.
  void SetEnabled(bool value) {
    enabled = value;
    enabledChanged.Notify();
  }
  IEventProvider& GetEnabledEvent() { return enabledChanged; }

  int runs = 0;
  bool enabled = true;
  CEventProvider enabledChanged;
};

TEST(ActionWrapper, WithoutMembersKeepsTheFlagAndRaisesItself) {
  COwner owner;
  // The null members are, in order, the enabled getter, the event getter and the setter. Without
  // them the wrapper has to keep the state and raise the event itself, and the owner's flag is not
  // involved.
  TActionWrapper<COwner> action(&owner, &COwner::Run, nullptr, nullptr, nullptr);
  EXPECT_TRUE(action.IsEnabled());
  CEventCounter changed(action.GetEnabledEventProvider());
  action.SetEnabled(false);
  action.SetEnabled(false);
  EXPECT_FALSE(action.IsEnabled());
  EXPECT_EQ(changed.GetCount(), 1);
  // A disabled wrapper still runs its member.
  action.Execute();
  EXPECT_EQ(owner.runs, 1);
}

// With all members given, the owner holds the state. One SetEnabled on the wrapper calls the
// owner's setter, which notifies, and the wrapper relays that; a count of 2 would mean that the
// wrapper had added an event of its own.
TEST(ActionWrapper, WithSetterAndEventAnnouncesEachChangeOnceThroughTheOwner) {
  COwner owner;
  TActionWrapper<COwner> action(&owner, &COwner::Run, &COwner::IsEnabled, &COwner::GetEnabledEvent,
                                &COwner::SetEnabled);
  CEventCounter changed(action.GetEnabledEventProvider());
  action.SetEnabled(false);
  EXPECT_FALSE(owner.enabled);
  EXPECT_EQ(changed.GetCount(), 1);
  action.SetEnabled(true);
  EXPECT_EQ(changed.GetCount(), 2);

  // A change made by the owner itself is relayed and read back.
  owner.SetEnabled(false);
  EXPECT_EQ(changed.GetCount(), 3);
  EXPECT_FALSE(action.IsEnabled());
}

TEST(ActionWrapper, WithSetterOnlyRaisesItsOwnEvent) {
  COwner owner;
  // The owner's setter notifies here too, but without the event getter the wrapper cannot relay
  // it. The single event counted is therefore the wrapper's own.
  TActionWrapper<COwner> action(&owner, &COwner::Run, nullptr, nullptr, &COwner::SetEnabled);
  CEventCounter changed(action.GetEnabledEventProvider());
  action.SetEnabled(false);
  EXPECT_FALSE(owner.enabled);
  EXPECT_EQ(changed.GetCount(), 1);
}

TEST(ActionWrapper, StopsRelayingWhenDestroyed) {
  COwner owner;
  // Listens to the owner directly, so it goes on counting after the wrapper is gone: one change
  // inside the block and one after it make 2.
  CEventCounter ownerChanged(owner.enabledChanged);
  {
    TActionWrapper<COwner> action(&owner, &COwner::Run, &COwner::IsEnabled, &COwner::GetEnabledEvent,
                                  nullptr);
    // Declared after the wrapper and so destroyed before it, while the event provider it listens
    // to still exists.
    CEventCounter changed(action.GetEnabledEventProvider());
    owner.SetEnabled(false);
    EXPECT_EQ(changed.GetCount(), 1);
  }
  // The relay is gone from the owner's event (the sanitizer build would catch
  // a call into the destroyed wrapper).
  owner.SetEnabled(true);
  EXPECT_EQ(ownerChanged.GetCount(), 2);
}

// Execute only posts the run. Two calls leave two entries pending and the owner untouched until
// Pump works them off on the thread that calls it.
TEST(AsyncActionWrapper, RunsLaterOnTheInvokersThread) {
  COwner owner;
  CPumpedThreadInvoker invoker;
  TConstAsyncActionWrapper<COwner> action(invoker, &owner, &COwner::Run, &COwner::IsEnabled,
                                          &COwner::GetEnabledEvent);
  IConstAction& asInterface = action;
  asInterface.Execute();
  asInterface.Execute();
  EXPECT_EQ(owner.runs, 0);
  EXPECT_EQ(invoker.GetPendingCount(), 2);
  invoker.Pump();
  EXPECT_EQ(owner.runs, 2);

  // Only runs are posted. The enabled event is relayed at once, with no Pump in between.
  CEventCounter changed(action.GetEnabledEventProvider());
  owner.SetEnabled(false);
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_FALSE(action.IsEnabled());
}

// Queued runs outlive the action: they stay in the queue after its destruction, and pumping
// removes them without reaching the owner. The owner and the invoker are declared outside the
// block so that both are still there for it.
TEST(AsyncActionWrapper, RunsStillQueuedWhenTheActionIsDestroyedDoNothing) {
  COwner owner;
  CPumpedThreadInvoker invoker;
  {
    TConstAsyncActionWrapper<COwner> action(invoker, &owner, &COwner::Run, nullptr, nullptr);
    action.Execute();
    action.Execute();
  }
  EXPECT_EQ(invoker.GetPendingCount(), 2);
  invoker.Pump(); // the sanitizer build would catch a run through the destroyed wrapper
  EXPECT_EQ(owner.runs, 0);
  EXPECT_EQ(invoker.GetPendingCount(), 0);
}

TEST(AsyncActionWrapper, WithoutIsEnabledMemberIsEnabled) {
  COwner owner;
  // The owner is disabled on purpose: without a getter the wrapper cannot know this and reports
  // enabled.
  owner.enabled = false;
  CPumpedThreadInvoker invoker;
  TConstAsyncActionWrapper<COwner> action(invoker, &owner, &COwner::Run, nullptr, nullptr);
  EXPECT_TRUE(action.IsEnabled());
}

// Uses the wrapper with an interface as its owner type, so the member pointers are virtual calls
// into the history. The history is fresh and has nothing to undo, and an undo run on it must leave
// it that way.
TEST(AsyncActionWrapper, WrapsTheUndoHistory) {
  Orrin::Core::CIncrementalHistoryManager history(nullptr);
  CPumpedThreadInvoker invoker;
  TConstAsyncActionWrapper<IHistoryManager> undo(invoker, &history, &IHistoryManager::Undo,
                                                 &IHistoryManager::CanUndo,
                                                 &IHistoryManager::GetUndoEventProvider);
  EXPECT_FALSE(undo.IsEnabled());
  undo.Execute();
  invoker.Pump();
  EXPECT_FALSE(undo.IsEnabled());
}

// Records the thread its run member is called on.
class CThreadOwner {
public:
  // The thread id is stored before the atomic increment, so a reader that sees the new count also
  // sees the id.
  void Run() {
    thread = std::this_thread::get_id();
    runs.fetch_add(1);
  }

  std::thread::id thread;
  std::atomic<int> runs{0};
};

// Does nothing; it serves as a marker in the loop's queue.
class CNothing : public ICommand {
public:
  void Execute() override {}
};

TEST(AsyncActionWrapper, RunsOnAMessageLoop) {
  Orrin::System::CMessageLoop loop;
  loop.Start();
  CThreadOwner owner;
  // Declared after the loop and the owner, so it is destroyed before both.
  TConstAsyncActionWrapper<CThreadOwner> action(loop, &owner, &CThreadOwner::Run, nullptr, nullptr);
  action.Execute();
  // The loop runs its queue in order: once a later synchronous call has run,
  // so has the action.
  CNothing barrier;
  // Asserted, since without a completed call nothing guarantees that the action has run and the
  // checks below would be a race.
  ASSERT_TRUE(loop.Invoke(&barrier, false));
  EXPECT_EQ(owner.runs.load(), 1);
  EXPECT_NE(owner.thread, std::this_thread::get_id());
  // Stops the loop while the action and its owner still exist.
  loop.Stop();
}

} // namespace
