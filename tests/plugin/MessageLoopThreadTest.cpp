/*
 * Checks that holders share one running message loop thread for as long as any of them uses it.
 * The first GetInstance creates the loop, later ones return the same pointer, and the destruction
 * of the last holder that asked for it deletes it. A derived holder overrides Create to count
 * creations and deletions, and a probe command shows which thread the loop runs on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/Commands.h"
#include "plugin/MessageLoopThread.h"

using Orrin::Audio::Plugin::CMessageLoopThreadHolder;
using Orrin::System::CMessageLoopThread;

namespace {

// Records the thread it ran on.
struct CProbe {
  void Run() { thread = std::this_thread::get_id(); }
  std::thread::id thread;
};

bool RunsOnItsOwnThread(CMessageLoopThread& loop) {
  CProbe probe;
  Orrin::Core::TCommand<CProbe> command(&probe, &CProbe::Run);
  // The probe and command are locals and the result is read at once, so Invoke must not return
  // before Run is done. A default id would mean that Run was never called.
  return loop.Invoke(&command, false) && probe.thread != std::thread::id() &&
         probe.thread != std::this_thread::get_id();
}

TEST(MessageLoopThread, TheFirstUserCreatesItRunningAndOthersShareIt) {
  CMessageLoopThreadHolder first;
  CMessageLoopThread* loop = first.GetInstance();
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(loop->IsRunning());
  EXPECT_TRUE(RunsOnItsOwnThread(*loop));
  CMessageLoopThreadHolder second;
  EXPECT_EQ(second.GetInstance(), loop);
  EXPECT_EQ(second.GetInstance(), loop);
}

// A holder whose loops count their creations and deletions.
class CCountingHolder : public CMessageLoopThreadHolder {
public:
  static inline int created = 0;
  static inline int deleted = 0;

protected:
  class CCountedLoop : public CMessageLoopThread {
  public:
    ~CCountedLoop() override { ++deleted; }
  };

  CMessageLoopThread* Create() override {
    ++created;
    return new CCountedLoop();
  }
};

TEST(MessageLoopThread, TheLastUserRemovesItWhateverTheOrder) {
  CCountingHolder::created = CCountingHolder::deleted = 0;
  auto first = std::make_unique<CCountingHolder>();
  auto second = std::make_unique<CCountingHolder>();
  // This holder never asks for the loop, so it is not counted as a user.
  auto idle = std::make_unique<CCountingHolder>();
  first->GetInstance();
  second->GetInstance();
  EXPECT_EQ(CCountingHolder::created, 1);

  first.reset();
  idle.reset();
  EXPECT_EQ(CCountingHolder::deleted, 0);
  EXPECT_TRUE(RunsOnItsOwnThread(*second->GetInstance()));
  second.reset();
  EXPECT_EQ(CCountingHolder::deleted, 1);

  // A new user after the last one gets a fresh, running loop.
  CCountingHolder again;
  EXPECT_TRUE(RunsOnItsOwnThread(*again.GetInstance()));
  EXPECT_EQ(CCountingHolder::created, 2);
}

TEST(MessageLoopThread, HoldersTakenOnManyThreadsShareOneLoop) {
  // Keeps the loop in use until the test ends, so the workers' holders cannot delete it between
  // them.
  CMessageLoopThreadHolder main;
  CMessageLoopThread* loop = main.GetInstance();
  std::thread workers[4];
  CMessageLoopThread* seen[4] = {};
  for (int i = 0; i < 4; ++i)
    workers[i] = std::thread([&seen, i] {
      CMessageLoopThreadHolder holder;
      seen[i] = holder.GetInstance();
      EXPECT_TRUE(RunsOnItsOwnThread(*seen[i]));
    });
  for (std::thread& worker : workers)
    worker.join();
  for (CMessageLoopThread* instance : seen)
    EXPECT_EQ(instance, loop);
}

} // namespace
