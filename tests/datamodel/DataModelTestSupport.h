#pragma once
// Helpers of the data model tests: an event counter and an invoker that runs
// its queued commands only when the test pumps it.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/Events.h"
#include "core/ThreadInvoker.h"

namespace OrrinTest {

// Counts the notifications of one event provider while it lives; the probe,
// when given, runs inside each notification.
class CEventCounter : public Orrin::Core::ICommand {
public:
  explicit CEventCounter(Orrin::Core::IEventProvider& provider, std::function<void()> probe = {})
      : m_provider(provider), m_probe(std::move(probe)) {
    m_provider.AddListener(this);
  }
  CEventCounter(const CEventCounter&) = delete;
  CEventCounter& operator=(const CEventCounter&) = delete;
  ~CEventCounter() override { m_provider.RemoveListener(this); }

  void Execute() override {
    ++m_count;
    if (m_probe)
      m_probe();
  }
  int GetCount() const { return m_count; }

private:
  Orrin::Core::IEventProvider& m_provider;
  std::function<void()> m_probe;
  int m_count = 0;
};

// An invoker whose AsyncInvoke only queues; Pump runs the queue on the
// caller's thread.
class CPumpedInvoker : public Orrin::System::IThreadInvoker {
public:
  ~CPumpedInvoker() override {
    for (auto& [command, owned] : m_queue)
      if (owned)
        delete command;
  }

  bool Invoke(Orrin::Core::ICommand* command, bool owned) override {
    command->Execute();
    if (owned)
      delete command;
    return true;
  }
  bool AsyncInvoke(Orrin::Core::ICommand* command, bool owned) override {
    m_queue.emplace_back(command, owned);
    return true;
  }

  int GetPending() const { return static_cast<int>(m_queue.size()); }
  void Pump() {
    while (!m_queue.empty()) {
      auto [command, owned] = m_queue.front();
      m_queue.pop_front();
      Invoke(command, owned);
    }
  }

private:
  std::deque<std::pair<Orrin::Core::ICommand*, bool>> m_queue;
};

// The text made by a converter, freed as the converters' contract says.
template <class Converter>
std::string TextOf(const Converter& converter, float value) {
  char* text = nullptr;
  converter.ToText(value, text);
  const std::unique_ptr<char[]> held(text);
  return held ? std::string(held.get()) : std::string("(null)");
}

} // namespace OrrinTest
