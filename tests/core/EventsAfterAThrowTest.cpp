// A listener that throws ends its provider's pass, and the exception goes on
// to whoever raised the event; the provider (and every provider the pass went
// through on its way there) runs all its listeners again at the next event.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Events.h"

using namespace Orrin::Core;

namespace {

// Appends its name to the trace, and throws on the calls it is told to.
class CThrowingTrace : public ICommand {
public:
  CThrowingTrace(std::string& trace, char name, int throws = 0) : m_trace(trace), m_name(name), m_throws(throws) {}
  void Execute() override {
    m_trace += m_name;
    if (m_throws > 0) {
      --m_throws;
      throw std::runtime_error("listener failed");
    }
  }

private:
  std::string& m_trace;
  char m_name;
  int m_throws;
};

// Raises the event of the next provider.
class CForward : public ICommand {
public:
  explicit CForward(INotify& next) : m_next(next) {}
  void Execute() override { m_next.Notify(); }

private:
  INotify& m_next;
};

struct SProviderKind {
  const char* name;
  std::unique_ptr<CEventProvider> (*make)();
  // Silent listeners in front of the test's own (a long list keeps its
  // entries by listener and in blocks of its own).
  int silent;
};

const SProviderKind kKinds[] = {
    {"short", [] { return std::make_unique<CEventProvider>(); }, 0},
    {"long", [] { return std::make_unique<CEventProvider>(); }, 40},
    {"locked", []() -> std::unique_ptr<CEventProvider> { return std::make_unique<Orrin::System::CMTEventProvider>(); },
     0},
};

class EventsAfterAThrow : public testing::TestWithParam<SProviderKind> {
protected:
  std::unique_ptr<CEventProvider> Make() {
    std::unique_ptr<CEventProvider> provider = GetParam().make();
    for (int i = 0; i < GetParam().silent; ++i)
      provider->AddListener(m_silent);
    return provider;
  }

private:
  struct CSilent : ICommand {
    void Execute() override {}
  } m_silent;
};

std::string KindName(const testing::TestParamInfo<SProviderKind>& info) { return info.param.name; }

void PrintTo(const SProviderKind& kind, std::ostream* out) { *out << kind.name; }

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, EventsAfterAThrow, testing::ValuesIn(kKinds), KindName);

// The throw leaves the listeners after the thrower out of that pass; the next
// pass runs them all, the one that threw included.
TEST_P(EventsAfterAThrow, TheNextEventRunsEveryListenerAgain) {
  std::string trace;
  CThrowingTrace a(trace, 'a'), thrower(trace, 't', 1), b(trace, 'b');
  const std::unique_ptr<CEventProvider> provider = Make();
  for (ICommand* listener : std::vector<ICommand*>{&a, &thrower, &b})
    provider->AddListener(listener);
  EXPECT_THROW(provider->Notify(), std::runtime_error);
  EXPECT_EQ("at", trace);
  trace.clear();
  provider->Notify();
  EXPECT_EQ("atb", trace);
}

// A listener removed while it ran, by itself or by a listener of a nested
// pass, before it threw, is gone once the exception has left; the others
// stay.
TEST_P(EventsAfterAThrow, AListenerRemovedBeforeItThrewIsGoneAfterward) {
  std::string trace;
  const std::unique_ptr<CEventProvider> provider = Make();
  CThrowingTrace a(trace, 'a'), b(trace, 'b');
  struct CRemoveThenThrow : ICommand {
    IEventProvider* provider = nullptr;
    std::string* trace = nullptr;
    void Execute() override {
      *trace += 'r';
      provider->RemoveListener(this);
      throw std::runtime_error("listener failed");
    }
  } thrower;
  thrower.provider = provider.get();
  thrower.trace = &trace;
  for (ICommand* listener : std::vector<ICommand*>{&a, &thrower, &b})
    provider->AddListener(listener);
  EXPECT_THROW(provider->Notify(), std::runtime_error);
  EXPECT_EQ("ar", trace);
  trace.clear();
  provider->Notify();
  EXPECT_EQ("ab", trace);
  // Removing it again finds nothing left to remove.
  provider->RemoveListener(&thrower);
  trace.clear();
  provider->Notify();
  EXPECT_EQ("ab", trace);
}

// Events passed on through a chain of 30 providers (each one's listener
// raises the next one's event), the last listener throwing once: the
// exception reaches the first provider's caller, and the next event runs
// down the whole chain again, to the end and back.
TEST_P(EventsAfterAThrow, AChainOfProvidersPassesTheNextEventOnToItsEnd) {
  constexpr int kLinks = 30;
  std::string trace;
  std::vector<std::unique_ptr<CEventProvider>> chain;
  std::vector<std::unique_ptr<ICommand>> listeners;
  for (int i = 0; i <= kLinks; ++i)
    chain.push_back(Make());
  for (int i = 0; i < kLinks; ++i) {
    listeners.push_back(std::make_unique<CForward>(*chain[i + 1]));
    chain[i]->AddListener(listeners.back().get());
    // Runs after the event went on: tells that the pass came back here.
    listeners.push_back(std::make_unique<CThrowingTrace>(trace, 'x'));
    chain[i]->AddListener(listeners.back().get());
  }
  CThrowingTrace last(trace, 'e', 1);
  chain.back()->AddListener(last);
  EXPECT_THROW(chain.front()->Notify(), std::runtime_error);
  EXPECT_EQ("e", trace);
  trace.clear();
  chain.front()->Notify();
  EXPECT_EQ("e" + std::string(kLinks, 'x'), trace);
}

// The same with an argument.
TEST(ArgEventsAfterAThrow, TheNextEventRunsEveryListenerAgain) {
  std::vector<int> seen;
  struct CSeen : TIArgCommand<int> {
    std::vector<int>* seen = nullptr;
    int throws = 0;
    void Execute(int value) override {
      seen->push_back(value);
      if (throws > 0) {
        --throws;
        throw std::runtime_error("listener failed");
      }
    }
  } first, thrower, last;
  for (CSeen* listener : {&first, &thrower, &last})
    listener->seen = &seen;
  thrower.throws = 1;
  TArgEventProvider<int> provider;
  for (CSeen* listener : {&first, &thrower, &last})
    provider.AddListener(listener);
  EXPECT_THROW(provider.Notify(1), std::runtime_error);
  provider.Notify(2);
  EXPECT_EQ((std::vector<int>{1, 1, 2, 2, 2}), seen);
}
