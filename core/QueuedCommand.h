#pragma once
// A command waiting in the queue of a thread invoker, the queue itself, and
// how a caller that waits for it learns whether it ran.
//
// Queueing needs no memory of its own: an item links into its queue. A
// synchronous caller's item lives on the caller's stack while it waits, so a
// synchronous call allocates nothing and can be made where memory may have run
// out (from a destructor, say); an asynchronous item is allocated by the
// caller and deleted by the queue once it ran or was discarded.

#include <utility>

#include "core/Ownership.h"
#include "core/SystemThread.h"

namespace Orrin::System {

// Where a synchronous caller waits, on its own stack, for its queued command.
class CInvokeCompletion {
public:
  // Releases the waiting caller; executed tells whether the command ran to
  // its end. The caller may destroy the completion as soon as this returns.
  void Signal(bool executed) {
    m_executed = executed;
    m_done.Set();
  }
  // Waits without time-out; true when the command ran to its end.
  bool Wait() {
    m_done.Wait();
    return m_executed;
  }

private:
  CEvent m_done;
  bool m_executed = false;
};

// A queued command, owned or not, with the completion of a synchronous caller
// (or none). An item discarded without having run releases its caller with
// "not run": discarding work can never leave a caller waiting.
class CQueuedCommand {
public:
  CQueuedCommand(Core::ICommand* command, bool owned, CInvokeCompletion* completion = nullptr)
      : m_command(command, owned), m_completion(completion) {}
  CQueuedCommand(const CQueuedCommand&) = delete;
  CQueuedCommand& operator=(const CQueuedCommand&) = delete;
  ~CQueuedCommand() { Release(false); }

  bool IsSynchronous() const { return m_completion != nullptr; }

  // Executes the command, deletes it when owned, then releases the caller.
  // What the command throws ends it, not the thread that runs it: the caller
  // learns that the command did not run to its end (false), and a command
  // nobody waits for is reported on the standard error. False when it threw.
  bool Run() noexcept;

  // Releases a waiting caller with the answer and forgets it: a synchronous
  // item must not be touched afterwards (its caller may have returned).
  void Release(bool executed) noexcept {
    if (m_completion)
      std::exchange(m_completion, nullptr)->Signal(executed);
  }

private:
  friend class CCommandQueue;

  Core::TOwnership<Core::ICommand> m_command;
  CInvokeCompletion* m_completion;
  CQueuedCommand* m_next = nullptr;
};

// Queued commands in order, linked through the items. Not thread-safe: its
// owner guards it. Destroying the queue discards what it still holds.
class CCommandQueue {
public:
  CCommandQueue() = default;
  CCommandQueue(const CCommandQueue&) = delete;
  CCommandQueue& operator=(const CCommandQueue&) = delete;
  ~CCommandQueue() { DiscardAll(); }

  bool IsEmpty() const { return m_first == nullptr; }
  int GetCount() const { return m_count; }

  // Appends an item: a synchronous one stays its caller's, an asynchronous
  // one (allocated with new) becomes the queue's.
  void PushBack(CQueuedCommand* item) noexcept;
  // Takes the first item out; null when the queue is empty.
  CQueuedCommand* PopFront() noexcept;
  // Moves every item of the queue to the end of target.
  void MoveAllTo(CCommandQueue& target) noexcept;
  // Discards the synchronous items (their callers are released with false)
  // and keeps the others in order.
  void DiscardSynchronous() noexcept;
  // Discards every item.
  void DiscardAll() noexcept;

  // Runs an item taken out of a queue, then deletes it when it is
  // asynchronous (a synchronous one belongs to its released caller).
  static bool RunTaken(CQueuedCommand* item) noexcept;
  // An item taken out of a queue that will not run: its caller is released
  // with false, or it is deleted with its owned command.
  static void DiscardTaken(CQueuedCommand* item) noexcept;

private:
  CQueuedCommand* m_first = nullptr;
  CQueuedCommand* m_last = nullptr;
  int m_count = 0;
};

} // namespace Orrin::System
