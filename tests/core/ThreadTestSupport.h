#pragma once
// Commands and a timer provider for the tests of threads, loops and timers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/ThreadInvoker.h"

namespace OrrinTest {

// Generous bound for waits on other threads: reached only when a test fails.
constexpr std::chrono::seconds kWaitLimit{20};

// Counts its runs, remembers the thread of the last one and lets other threads
// wait for a number of runs. Optionally runs an action of the test first.
class CCountingCommand : public Orrin::Core::ICommand {
public:
  CCountingCommand() = default;
  explicit CCountingCommand(std::function<void()> action) : m_action(std::move(action)) {}

  void Execute() override {
    if (m_action)
      m_action();
    std::lock_guard lock(m_mutex);
    ++m_count;
    m_thread = std::this_thread::get_id();
    m_changed.notify_all();
  }

  int GetCount() const {
    std::lock_guard lock(m_mutex);
    return m_count;
  }
  std::thread::id GetLastThread() const {
    std::lock_guard lock(m_mutex);
    return m_thread;
  }
  // True once the command has run at least count times.
  bool WaitForCount(int count) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kWaitLimit, [&] { return m_count >= count; });
  }

private:
  std::function<void()> m_action;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  int m_count = 0;
  std::thread::id m_thread;
};

// Appends its number to a shared log when it runs.
class CLoggingCommand : public Orrin::Core::ICommand {
public:
  CLoggingCommand(std::vector<int>& log, int number) : m_log(log), m_number(number) {}
  void Execute() override { m_log.push_back(m_number); }

private:
  std::vector<int>& m_log;
  int m_number;
};

// Tells when it is deleted.
class CDeletionProbe : public Orrin::Core::ICommand {
public:
  explicit CDeletionProbe(bool& deleted, int* runs = nullptr) : m_deleted(deleted), m_runs(runs) {}
  ~CDeletionProbe() override { m_deleted = true; }
  void Execute() override {
    if (m_runs)
      ++*m_runs;
  }

private:
  bool& m_deleted;
  int* m_runs;
};

// A timer provider whose ticks the test fires by hand, on its own thread.
class CManualTimerProvider : public Orrin::System::ITimerProvider {
public:
  struct SRegistration {
    Orrin::Core::ICommand* command;
    int period;
  };

  void AddTimer(int milliseconds, Orrin::Core::ICommand* command) override {
    for (SRegistration& registration : m_registrations) {
      if (registration.command == command) {
        registration.period = milliseconds;
        return;
      }
    }
    m_registrations.push_back({command, milliseconds});
  }
  void RemoveTimer(Orrin::Core::ICommand*& command, bool destroy) override {
    std::erase_if(m_registrations, [command](const SRegistration& r) { return r.command == command; });
    if (destroy) {
      delete command;
      command = nullptr;
    }
  }

  // One tick of every registered command.
  void Fire() {
    const std::vector<SRegistration> registrations = m_registrations;
    for (const SRegistration& registration : registrations)
      registration.command->Execute();
  }

  const std::vector<SRegistration>& GetRegistrations() const { return m_registrations; }
  // The period of the only registration; -1 when there is none.
  int GetOnlyPeriod() const {
    EXPECT_LE(m_registrations.size(), 1u);
    return m_registrations.empty() ? -1 : m_registrations.front().period;
  }

private:
  std::vector<SRegistration> m_registrations;
};

} // namespace OrrinTest
