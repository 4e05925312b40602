/*
 * Supplies a nanosecond clock over std::chrono, a hand-driven clock and a stopwatch that reads
 * either through IClock. The stopwatch stores raw counts at start and stop, and every reading,
 * milliseconds included, is derived from them in GetElapsedTicksAt.
 */
#include "core/Clock.h"

#include <chrono>

namespace Orrin::System {

namespace {

class CSteadyClock final : public IClock {
public:
  using Clock = std::chrono::steady_clock;

  std::int64_t GetCount() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  }
  std::int64_t GetFrequency() const override { return 1000000000; }
};

} // namespace

const IClock& GetSteadyClock() {
  static const CSteadyClock clock;
  return clock;
}

CManualClock::CManualClock(std::int64_t frequency) : m_frequency(frequency > 0 ? frequency : 1) {}

void CManualClock::Advance(std::int64_t counts) {
  // Dropping negative steps keeps the counter from ever decreasing, as IClock demands.
  if (counts > 0)
    m_count.fetch_add(counts, std::memory_order_acq_rel);
}

void CManualClock::AdvanceMilliseconds(std::int64_t milliseconds) {
  // Multiplying before dividing keeps fractions until the end: 5 ms at 44100 counts per second
  // gives 220500 / 1000 = 220.
  Advance(milliseconds * m_frequency / 1000);
}

CPreciseCPUWatch::CPreciseCPUWatch(const IClock& clock) : m_clock(clock), m_frequency(clock.GetFrequency()) {
  const std::int64_t first = m_clock.GetCount();
  m_callCost = m_clock.GetCount() - first;
}

void CPreciseCPUWatch::Start() {
  m_start = m_clock.GetCount();
  m_running = true;
}

void CPreciseCPUWatch::Stop() {
  m_stop = m_clock.GetCount();
  m_running = false;
}

void CPreciseCPUWatch::Reset() {
  m_start = m_stop = m_clock.GetCount();
  m_running = false;
}

std::int64_t CPreciseCPUWatch::GetElapsedTicks() const {
  return GetElapsedTicksAt(m_running ? m_clock.GetCount() : m_stop);
}

std::int64_t CPreciseCPUWatch::GetElapsedTicksAt(std::int64_t count) const {
  // A stopped watch ignores count.
  const std::int64_t end = m_running ? count : m_stop;
  // With start 100, end 130 and call cost 4 this gives 26; an end of 102 gives -2, which reads as
  // 0.
  const std::int64_t elapsed = end - m_callCost - m_start;
  return elapsed > 0 ? elapsed : 0;
}

double CPreciseCPUWatch::GetElapsedMilliseconds() const {
  return static_cast<double>(GetElapsedTicks() * 1000) / static_cast<double>(m_frequency);
}

} // namespace Orrin::System
