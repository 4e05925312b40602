#pragma once
// A command waiting in the queue of a thread invoker, and how a caller that
// waits for it learns whether it ran.

#include <utility>

#include "core/Ownership.h"
#include "core/SystemThread.h"

namespace Orrin::System {

// Where a synchronous caller waits, on its own stack, for its queued command.
class CInvokeCompletion {
public:
  // Releases the waiting caller; executed tells whether the command ran.
  void Signal(bool executed) {
    m_executed = executed;
    m_done.Set();
  }
  // Waits without time-out; true when the command ran.
  bool Wait() {
    m_done.Wait();
    return m_executed;
  }

private:
  CEvent m_done;
  bool m_executed = false;
};

// A queued command, owned or not, with the completion of a synchronous caller
// (or none). An item destroyed without having run releases its caller with
// "not run": discarding work can never leave a caller waiting.
class CQueuedCommand {
public:
  CQueuedCommand(Core::ICommand* command, bool owned, CInvokeCompletion* completion = nullptr)
      : m_command(command, owned), m_completion(completion) {}
  CQueuedCommand(const CQueuedCommand&) = delete;
  CQueuedCommand& operator=(const CQueuedCommand&) = delete;
  ~CQueuedCommand() {
    if (m_completion)
      m_completion->Signal(false);
  }

  bool IsSynchronous() const { return m_completion != nullptr; }

  // Executes the command, deletes it when owned, then releases the caller.
  void Run() {
    m_command->Execute();
    m_command.Set(nullptr);
    if (m_completion)
      std::exchange(m_completion, nullptr)->Signal(true);
  }

private:
  Core::TOwnership<Core::ICommand> m_command;
  CInvokeCompletion* m_completion;
};

} // namespace Orrin::System
