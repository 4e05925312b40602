#pragma once
// How work reaches another thread (IThreadInvoker) and how periodic work is
// scheduled (ITimerProvider).

#include "core/Events.h"

namespace Orrin::System {

// Runs commands on the thread the invoker stands for. When owned is true the
// invoker deletes the command after running it, or when it discards it.
class IThreadInvoker {
public:
  // Runs the command on the invoker's thread and returns once it has run; true
  // when it ran.
  virtual bool Invoke(Core::ICommand* command, bool owned) = 0;
  // Queues the command for the invoker's thread and returns at once; true when
  // it was queued.
  virtual bool AsyncInvoke(Core::ICommand* command, bool owned) = 0;
  virtual ~IThreadInvoker() = default;
};

// Runs commands periodically. Registered commands are not owned.
class ITimerProvider {
public:
  // Runs the command every milliseconds.
  virtual void AddTimer(int milliseconds, Core::ICommand* command) = 0;
  // Unregisters the command; with destroy, deletes it and nulls the caller's
  // pointer.
  virtual void RemoveTimer(Core::ICommand*& command, bool destroy) = 0;
  virtual ~ITimerProvider() = default;
};

} // namespace Orrin::System
