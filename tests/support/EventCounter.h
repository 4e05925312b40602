#pragma once
// A listener that counts the notifications of one event provider, and a
// command that counts its executions.

#include <functional>
#include <utility>

#include "core/Events.h"

namespace OrrinTest {

// Counts the notifications of one event provider while it lives; the probe,
// when given, runs inside each notification. The provider must outlive it.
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

// A command that counts its executions.
struct CCount : public Orrin::Core::ICommand {
  int n = 0;
  void Execute() override { ++n; }
};

} // namespace OrrinTest
