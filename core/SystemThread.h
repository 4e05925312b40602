#pragma once
// Events and threads of the framework: a manual-reset and an auto-reset event,
// a thread whose body is a function with one context argument, and a thread
// that runs one owned command. The message loop is built from these.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Events.h"
#include "core/Ownership.h"

namespace Orrin::System {

namespace Detail {

// The state behind both event kinds: a signalled flag with waiters.
class CEventState {
public:
  explicit CEventState(bool autoReset) : m_autoReset(autoReset) {}
  void Set();
  void Reset();
  // True when signalled, false when the time-out (a negative one is none)
  // passed first. An auto-reset event consumes the signal it reports.
  bool Wait(int milliseconds);

private:
  std::mutex m_mutex;
  std::condition_variable m_signal;
  bool m_signalled = false;
  const bool m_autoReset;
};

} // namespace Detail

// An event with manual reset, created not signalled: once set, it releases
// every wait until it is reset. May be set from any thread.
class CEvent {
public:
  CEvent() : m_state(false) {}
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  bool Set() {
    m_state.Set();
    return true;
  }
  bool Reset() {
    m_state.Reset();
    return true;
  }
  // Waits until the event is set, at most milliseconds when that is not
  // negative; true when it is set, false when the time-out passed first.
  bool Wait(int milliseconds = -1) { return m_state.Wait(milliseconds); }

private:
  Detail::CEventState m_state;
};

// An event with automatic reset, created not signalled: one Set releases one
// wait, and any number of Sets before that wait count as one.
class CWaitableEvent {
public:
  CWaitableEvent() : m_state(true) {}
  CWaitableEvent(const CWaitableEvent&) = delete;
  CWaitableEvent& operator=(const CWaitableEvent&) = delete;

  bool Set() {
    m_state.Set();
    return true;
  }
  // Waits for the signal, at most milliseconds when that is not negative. A
  // time-out and a signal both give true: the caller tells them apart by its
  // own state.
  bool Wait(int milliseconds) {
    m_state.Wait(milliseconds);
    return true;
  }

private:
  Detail::CEventState m_state;
};

// A system thread that runs a function with one context argument once. The
// object must outlive the thread's use of it: owners stop the thread's work and
// wait for it before they destroy the object. Destruction waits for a thread
// that still runs, unless it happens on that very thread.
class CThread {
public:
  using ThreadFunction = bool (*)(void* context);

  CThread(ThreadFunction function, void* context) : m_function(function), m_context(context) {}
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;
  virtual ~CThread();

  // Starts a new thread that calls the function with the context; a previous
  // thread of this object is waited for first. False, and nothing started,
  // when called on the running thread itself or when the system refuses the
  // thread (GetStartError then says why). What the function throws ends the
  // thread, not the process.
  virtual bool Start();
  // Why the last Start failed: an errno value (EAGAIN when the system has no
  // thread to give, ENOMEM without memory); 0 when it did not fail.
  int GetStartError() const { return m_startError; }
  // Waits for the thread's end, at most milliseconds when that is not
  // negative; true when the thread has ended or was never started, false on
  // time-out and on the thread itself (a thread cannot wait for its own end).
  virtual bool Wait(int milliseconds = -1);
  // The id of the running thread; the default id when none runs.
  virtual std::thread::id GetThreadId() const { return m_id.load(); }
  // True only on the thread while it runs.
  virtual bool IsCurrentThread() const;

private:
  void Body();
  // Joins a finished or finishing thread; detaches it when called on it.
  void Release();

  const ThreadFunction m_function;
  void* const m_context;
  std::thread m_thread;
  std::atomic<std::thread::id> m_id;
  CEvent m_ended;
  int m_startError = 0;
};

// A thread that executes one command, owned by the thread object.
class CCommandThread : public CThread {
public:
  explicit CCommandThread(Core::ICommand* command) : CThread(&Run, this), m_command(command) {}
  // Waits for a thread that still runs (see CThread) before the command goes.
  ~CCommandThread() override;

private:
  static bool Run(void* context);

  Core::TOwnership<Core::ICommand> m_command;
};

} // namespace Orrin::System
