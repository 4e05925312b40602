#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Events.h"

using namespace Orrin::Core;
using Orrin::System::CMTEventProvider;

namespace {

// A listener that runs a test-supplied action.
class CAction : public ICommand {
public:
  explicit CAction(std::function<void()> action) : m_action(std::move(action)) {}
  void Execute() override { m_action(); }

private:
  std::function<void()> m_action;
};

// A listener that appends its name to a shared trace.
class CTrace : public ICommand {
public:
  CTrace(std::string& trace, char name) : m_trace(trace), m_name(name) {}
  void Execute() override { m_trace += m_name; }

private:
  std::string& m_trace;
  char m_name;
};

// A heap listener that tracks its own destruction.
class CTrackedCommand : public ICommand {
public:
  explicit CTrackedCommand(int& destroyed) : m_destroyed(destroyed) {}
  ~CTrackedCommand() override { ++m_destroyed; }
  void Execute() override { ++runs; }
  int runs = 0;

private:
  int& m_destroyed;
};

} // namespace

TEST(EventProvider, NotifyOnAnEmptyProviderDoesNothing) {
  CEventProvider provider;
  provider.Notify();
}

// The same behaviour whether a provider has few listeners or a long list
// (past the length from which it also keeps its entries by listener): each
// test runs with its provider empty, and behind forty silent listeners.
namespace {
class EventProviderList : public testing::TestWithParam<int> {
protected:
  CEventProvider& Provider() {
    for (int i = 0; i < GetParam(); ++i)
      m_provider.AddListener(m_silent);
    return m_provider;
  }

private:
  CAction m_silent{[] {}};
  CEventProvider m_provider;
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Lengths, EventProviderList, testing::Values(0, 40));

TEST_P(EventProviderList, ListenersRunInInsertionOrderAndDuplicatesRunTwice) {
  std::string trace;
  CTrace a(trace, 'a'), b(trace, 'b');
  CEventProvider& provider = Provider();
  provider.AddListener(a);
  provider.AddListener(&b);
  provider.AddListener(a);
  provider.Notify();
  EXPECT_EQ("aba", trace);

  trace.clear();
  provider.RemoveListener(&a); // removes both entries of a
  provider.Notify();
  EXPECT_EQ("b", trace);

  ICommand* absent = &a;
  provider.RemoveListener(absent); // not in the list: no error
  provider.Notify();
  EXPECT_EQ("bb", trace);
}

TEST_P(EventProviderList, ANullListenerIsNeverEntered) {
  std::string trace;
  CTrace a(trace, 'a');
  CEventProvider& provider = Provider();
  provider.AddListener(static_cast<ICommand*>(nullptr));
  provider.AddListener(a);
  provider.Notify();
  EXPECT_EQ("a", trace);
}

TEST_P(EventProviderList, RemoveListenerWithDestroyDeletesAndNullsThePointer) {
  int destroyed = 0;
  CEventProvider& provider = Provider();
  ICommand* listener = new CTrackedCommand(destroyed);
  provider.AddListener(listener);
  provider.AddListener(listener);

  ICommand* none = nullptr;
  provider.RemoveListener(none, true);
  EXPECT_EQ(0, destroyed);

  provider.RemoveListener(listener, true);
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(nullptr, listener);
  provider.Notify();
}

TEST_P(EventProviderList, RemoveListenerWithoutDestroyKeepsTheListener) {
  int destroyed = 0;
  CTrackedCommand command(destroyed);
  ICommand* listener = &command;
  CEventProvider& provider = Provider();
  provider.AddListener(listener);
  provider.RemoveListener(listener, false);
  EXPECT_EQ(&command, listener);
  provider.Notify();
  EXPECT_EQ(0, command.runs);
  EXPECT_EQ(0, destroyed);
}

TEST_P(EventProviderList, AListenerAddedDuringANotificationRunsInTheSamePass) {
  std::string trace;
  CEventProvider& provider = Provider();
  CTrace late(trace, 'c');
  CAction adder([&] {
    trace += 'a';
    provider.AddListener(late);
  });
  CTrace b(trace, 'b');
  provider.AddListener(adder);
  provider.AddListener(b);
  provider.Notify();
  EXPECT_EQ("abc", trace);
}

TEST_P(EventProviderList, ReentrantNotifySkipsBusyEntriesAndTheOuterPassContinues) {
  std::string trace;
  CEventProvider& provider = Provider();
  int depth = 0;
  CTrace a(trace, 'a');
  CAction reentrant([&] {
    trace += 'r';
    if (++depth == 1)
      provider.Notify(); // r is busy: the nested pass runs a, then c
    trace += '.';
  });
  CTrace c(trace, 'c');
  provider.AddListener(a);
  provider.AddListener(reentrant);
  provider.AddListener(c);
  provider.Notify();
  EXPECT_EQ("arac.c", trace);
  EXPECT_EQ(1, depth);
}

TEST_P(EventProviderList, RemovingAnotherEntryDuringAPassStopsItFromRunning) {
  std::string trace;
  CEventProvider& provider = Provider();
  CTrace b(trace, 'b'), c(trace, 'c');
  CAction remover([&] {
    trace += 'a';
    provider.RemoveListener(&c);
  });
  provider.AddListener(remover);
  provider.AddListener(b);
  provider.AddListener(c);
  provider.Notify();
  EXPECT_EQ("ab", trace);
}

TEST_P(EventProviderList, RemovingTheNextEntryDuringAPassContinuesAfterIt) {
  std::string trace;
  CEventProvider& provider = Provider();
  CTrace b(trace, 'b'), c(trace, 'c');
  CAction remover([&] {
    trace += 'a';
    provider.RemoveListener(&b);
  });
  provider.AddListener(remover);
  provider.AddListener(b);
  provider.AddListener(c);
  provider.Notify();
  EXPECT_EQ("ac", trace);
}

TEST_P(EventProviderList, AListenerMayRemoveItselfDuringItsCall) {
  std::string trace;
  CEventProvider& provider = Provider();
  CTrace b(trace, 'b');
  ICommand* self = nullptr;
  CAction once([&] {
    trace += 'a';
    provider.RemoveListener(self);
  });
  self = &once;
  provider.AddListener(once);
  provider.AddListener(b);
  provider.AddListener(once); // both entries go, the later one before it runs
  provider.Notify();
  provider.Notify();
  EXPECT_EQ("abb", trace);
}

namespace {
// Removes and deletes itself from inside its own call.
class CSelfDestroying : public ICommand {
public:
  CSelfDestroying(CEventProvider& provider, int& runs, int& destroyed)
      : m_provider(provider), m_runs(runs), m_destroyed(destroyed) {}
  ~CSelfDestroying() override { ++m_destroyed; }
  void Execute() override {
    ++m_runs;
    ICommand* self = this;
    m_provider.RemoveListener(self, true);
  }

private:
  CEventProvider& m_provider;
  int& m_runs;
  int& m_destroyed;
};
} // namespace

TEST_P(EventProviderList, AListenerMayDeleteItselfDuringItsCall) {
  std::string trace;
  int runs = 0, destroyed = 0;
  CEventProvider& provider = Provider();
  CTrace b(trace, 'b');
  provider.AddListener(new CSelfDestroying(provider, runs, destroyed));
  provider.AddListener(b);
  provider.Notify();
  provider.Notify();
  EXPECT_EQ(1, runs);
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ("bb", trace);
}

TEST_P(EventProviderList, ANestedPassMayRemoveAnEntryThatIsBusyFurtherUp) {
  std::string trace;
  CEventProvider& provider = Provider();
  CTrace c(trace, 'c');
  CAction* outer = nullptr;
  bool nested = false;
  CAction remover([&] {
    trace += 'r';
    provider.RemoveListener(outer); // busy in the outer pass: goes once its call returns
  });
  CAction notifier([&] {
    trace += 'n';
    if (!nested) {
      nested = true;
      provider.Notify();
    }
  });
  outer = &notifier;
  provider.AddListener(notifier);
  provider.AddListener(remover);
  provider.AddListener(c);
  provider.Notify();
  EXPECT_EQ("nrcrc", trace);
  trace.clear();
  provider.Notify();
  EXPECT_EQ("rc", trace);
}

namespace {

// A random run of additions, removals and notifications of eight listeners
// that, while they run, add and remove one another (themselves included) and
// notify again, behind `silent` other listeners (distinct ones and one added
// several times): the trace of what ran.
std::string RandomListenerRun(unsigned seed, int silent) {
  CEventProvider provider;
  CAction quiet([] {});
  std::vector<std::unique_ptr<CAction>> others;
  for (int i = 0; i < silent; ++i) {
    if (i % 4 == 0) {
      provider.AddListener(quiet);
    } else {
      others.push_back(std::make_unique<CAction>([] {}));
      provider.AddListener(*others.back());
    }
  }
  std::string trace;
  int depth = 0;
  std::vector<std::unique_ptr<CAction>> actors;
  std::vector<std::mt19937> choices;
  for (int k = 0; k < 8; ++k) {
    choices.emplace_back(seed * 16 + static_cast<unsigned>(k));
    actors.push_back(std::make_unique<CAction>([&, k] {
      trace += static_cast<char>('a' + k);
      std::mt19937& random = choices[static_cast<std::size_t>(k)];
      const unsigned choice = random() % 10;
      CAction& other = *actors[random() % actors.size()];
      if (choice < 2) {
        provider.AddListener(other);
      } else if (choice < 4) {
        provider.RemoveListener(&other);
      } else if (choice == 4 && depth < 2) {
        ++depth;
        trace += '(';
        provider.Notify();
        trace += ')';
        --depth;
      }
    }));
  }
  std::mt19937 random(seed);
  for (int step = 0; step < 40; ++step) {
    CAction& actor = *actors[random() % actors.size()];
    switch (random() % 4) {
    case 0:
    case 1:
      provider.AddListener(actor);
      break;
    case 2:
      provider.RemoveListener(&actor);
      break;
    default:
      trace += '|';
      provider.Notify();
    }
  }
  return trace;
}

} // namespace

// A long list (past the length from which it keeps its entries by listener)
// runs its listeners as a short one does, on random changes made also while
// it notifies.
TEST(EventProvider, ALongListRunsItsListenersAsAShortOneOnRandomChanges) {
  int notified = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const std::string plain = RandomListenerRun(seed, 0);
    ASSERT_EQ(plain, RandomListenerRun(seed, 40)) << "seed " << seed;
    ASSERT_EQ(plain, RandomListenerRun(seed, 1000)) << "seed " << seed;
    notified += plain.find('(') != std::string::npos;
  }
  // Notifications inside notifications are no rarity among them.
  EXPECT_GT(notified, 100);
}

namespace {
class CArgTrace : public TIArgCommand<int> {
public:
  explicit CArgTrace(std::vector<int>& trace) : m_trace(trace) {}
  void Execute(int argument) override { m_trace.push_back(argument); }

private:
  std::vector<int>& m_trace;
};

class CArgAction : public TIArgCommand<int> {
public:
  explicit CArgAction(std::function<void(int)> action) : m_action(std::move(action)) {}
  void Execute(int argument) override { m_action(argument); }

private:
  std::function<void(int)> m_action;
};
} // namespace

TEST(ArgEventProvider, PassesTheArgumentToEveryListenerInOrder) {
  std::vector<int> trace;
  CArgTrace a(trace);
  CArgAction doubled([&](int v) { trace.push_back(2 * v); });
  TArgEventProvider<int> provider;
  provider.AddListener(a);
  provider.AddListener(&doubled);
  provider.AddListener(a);
  provider.Notify(5);
  EXPECT_EQ((std::vector<int>{5, 10, 5}), trace);

  trace.clear();
  provider.RemoveListener(&a);
  provider.Notify(7);
  EXPECT_EQ((std::vector<int>{14}), trace);
}

TEST(ArgEventProvider, NestedPassesAddsAndRemovalsBehaveAsWithoutArgument) {
  std::vector<int> trace;
  TArgEventProvider<int> provider;
  CArgTrace late(trace);
  CArgTrace removed(trace);
  CArgAction first([&](int v) {
    trace.push_back(v);
    if (v == 1) {
      provider.Notify(2); // this entry is busy: the nested pass runs the others
      provider.AddListener(late);
      provider.RemoveListener(&removed);
    }
  });
  provider.AddListener(first);
  provider.AddListener(removed);
  provider.Notify(1);
  EXPECT_EQ((std::vector<int>{1, 2, 1}), trace); // removed ran only in the nested pass; late ran
}

TEST(ArgEventProvider, RemoveListenerWithDestroyDeletesAndNullsThePointer) {
  std::vector<int> trace;
  TArgEventProvider<int> provider;
  TIArgCommand<int>* listener = new CArgTrace(trace);
  provider.AddListener(listener);
  TIArgCommand<int>* none = nullptr;
  provider.RemoveListener(none, true);
  provider.RemoveListener(listener, true);
  EXPECT_EQ(nullptr, listener);
  provider.Notify(3);
  EXPECT_TRUE(trace.empty());
}

TEST(ArgEventProvider, AListenerMayDeleteItselfDuringItsCall) {
  std::vector<int> trace;
  TArgEventProvider<int> provider;
  TIArgCommand<int>* self = nullptr;
  self = new CArgAction([&](int v) {
    trace.push_back(v);
    provider.RemoveListener(self, true);
  });
  provider.AddListener(self);
  provider.Notify(4);
  provider.Notify(5);
  EXPECT_EQ((std::vector<int>{4}), trace);
  EXPECT_EQ(nullptr, self);
}

TEST(MTEventProvider, BehavesAsTheStandardProviderOnOneThread) {
  std::string trace;
  CMTEventProvider provider;
  CTrace late(trace, 'c');
  CTrace b(trace, 'b');
  CAction first([&] {
    trace += 'a';
    provider.AddListener(late); // the lock is re-entrant: no deadlock
    provider.RemoveListener(&b);
  });
  provider.AddListener(first);
  provider.AddListener(b);
  provider.Notify();
  EXPECT_EQ("ac", trace);
}

TEST(MTEventProvider, AnotherThreadAddsAndRemovesWhileANotificationRuns) {
  CMTEventProvider provider;
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  std::atomic<bool> otherDone{false};
  bool otherDoneSeenInside = true;
  int lateRuns = 0;
  CAction late([&] { ++lateRuns; });
  CAction blocker([&] {
    inside = true;
    while (!release)
      std::this_thread::yield();
    // The other thread has had every chance to get in: it must still be waiting.
    otherDoneSeenInside = otherDone;
  });
  provider.AddListener(blocker);

  std::thread notifier([&] { provider.Notify(); });
  while (!inside)
    std::this_thread::yield();
  std::thread other([&] {
    provider.AddListener(late);
    provider.Notify(); // blocker is not busy any more by the time this runs
    provider.RemoveListener(&late);
    otherDone = true;
  });
  // Let the other thread reach the lock before the notification ends.
  for (int i = 0; i < 1000; ++i)
    std::this_thread::yield();
  release = true;
  notifier.join();
  other.join();

  EXPECT_FALSE(otherDoneSeenInside);
  EXPECT_EQ(1, lateRuns);
  provider.Notify();
  EXPECT_EQ(1, lateRuns);
}

TEST(MTEventProvider, ConcurrentAddRemoveAndNotifyKeepTheListConsistent) {
  CMTEventProvider provider;
  std::atomic<int> runs{0};
  CAction counter([&] { ++runs; });
  provider.AddListener(counter);
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      CAction mine([&] { ++runs; });
      for (int i = 0; i < kRounds; ++i) {
        provider.AddListener(mine);
        provider.Notify();
        provider.RemoveListener(&mine);
      }
    });
  }
  for (auto& t : threads)
    t.join();
  // Each Notify ran the permanent counter and at least the caller's own entry.
  EXPECT_GE(runs.load(), 3 * kRounds * 2);
  runs = 0;
  provider.Notify();
  EXPECT_EQ(1, runs.load());
}
