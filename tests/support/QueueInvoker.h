#pragma once
// A thread invoker for tests: synchronous work runs at once, queued work when
// the test says so, all on the test's thread.

#include <deque>
#include <utility>

#include "core/Commands.h"
#include "core/ThreadInvoker.h"

namespace OrrinTest {

class CQueueInvoker : public Orrin::System::IThreadInvoker {
public:
  ~CQueueInvoker() override { Run(); }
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
  // Runs the queued work, also what it queues, until nothing is left.
  void Run() {
    while (!m_queue.empty()) {
      auto [command, owned] = m_queue.front();
      m_queue.pop_front();
      command->Execute();
      if (owned)
        delete command;
    }
  }
  bool IsEmpty() const { return m_queue.empty(); }

private:
  std::deque<std::pair<Orrin::Core::ICommand*, bool>> m_queue;
};

} // namespace OrrinTest
