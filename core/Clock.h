#pragma once
// Time sources and the stopwatch of the framework. Everything that measures
// elapsed time (message-loop timers, animations, recorders, timer proxies) reads
// a counter through IClock, so that tests can drive time by hand with
// CManualClock instead of sleeping.

#include <atomic>
#include <cstdint>

namespace Orrin::System {

// A monotonic counter and its rate.
class IClock {
public:
  // The current counter value; never decreases.
  virtual std::int64_t GetCount() const = 0;
  // Counts per second; always positive.
  virtual std::int64_t GetFrequency() const = 0;
  virtual ~IClock() = default;
};

// The process's high-resolution monotonic clock (nanosecond counts).
const IClock& GetSteadyClock();

// A clock that moves only when told to. Reads and moves may come from any
// thread.
class CManualClock final : public IClock {
public:
  // Counts per second; 1000 makes one count a millisecond.
  explicit CManualClock(std::int64_t frequency = 1000);

  std::int64_t GetCount() const override { return m_count.load(std::memory_order_acquire); }
  std::int64_t GetFrequency() const override { return m_frequency; }

  // Moves the clock forward by counts (a negative value counts as 0).
  void Advance(std::int64_t counts);
  // Moves the clock forward by milliseconds, rounded down to whole counts.
  void AdvanceMilliseconds(std::int64_t milliseconds);

private:
  std::atomic<std::int64_t> m_count{0};
  const std::int64_t m_frequency;
};

// A stopwatch over a clock. The cost of one counter read, measured once at
// construction, is taken off every reading.
class CPreciseCPUWatch {
public:
  explicit CPreciseCPUWatch(const IClock& clock = GetSteadyClock());
  virtual ~CPreciseCPUWatch() = default;

  // Starts (or restarts) measuring from now.
  void Start();
  // Stops at now; the reading stays fixed until the next Start.
  void Stop();
  // Stops with start and stop at now: the watch reads 0 until started again.
  void Reset();

  bool IsRunning() const { return m_running; }
  // Counter ticks from the start to now (running) or to the stop (stopped),
  // less the cost of one counter read; never negative.
  std::int64_t GetElapsedTicks() const;
  // The same for a running watch read at the given counter value, so that
  // several watches can be read at one instant.
  std::int64_t GetElapsedTicksAt(std::int64_t count) const;
  // The elapsed ticks in milliseconds.
  double GetElapsedMilliseconds() const;
  std::int64_t GetFrequency() const { return m_frequency; }
  const IClock& GetClock() const { return m_clock; }

private:
  const IClock& m_clock;
  std::int64_t m_start = 0;
  std::int64_t m_stop = 0;
  bool m_running = false;
  const std::int64_t m_frequency;
  std::int64_t m_callCost = 0;
};

} // namespace Orrin::System
