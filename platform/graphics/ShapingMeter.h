#pragma once
// One meter for the work of shaping text: what HarfBuzz really does, counted
// as it does it, never timed, for every text a thread's text calls shape
// while the meter is set (a skin's labels, the texts of its model, text set
// while it runs).
//
// HarfBuzz says each lookup it applies to a buffer (its message "start
// lookup N"), and each it skips at once for no glyph it can match ("skipped
// lookup", a step). A lookup applied counts, at each glyph of the buffer,
// the work it may do at that glyph (detail/ShapingPlan.h): a step, one for
// each of its subtables, and the glyphs of the rules tried there by those
// that cover the glyph (a lookup that may do fewer than 16 steps at any
// glyph counts that most at each). Each message HarfBuzz writes costs 32
// steps and one for every 8 glyphs of the buffer. graphite2 says nothing of
// its passes: a buffer of a Graphite face counts its characters times the
// passes of the face's Silf table and one, each weighed as
// kGraphitePassSteps (graphite2's work inside a pass is not seen). When the
// meter runs out, the lookup it would pay for is not applied and the text
// being shaped, and every text after it, is laid out a glyph for each
// character (unshaped); the meter's owner is told once, when the scope that
// set the meter ends.

#include <cstdint>
#include <functional>

namespace Orrin::Platform {

class CShapingMeter {
public:
  // Some 1.6 to 3 s of shaping on one core in made-up fonts of the costliest
  // lookups (4 to 7 ns a step); a skin of 500 labels and two pages of 50 KB
  // (some 75,000 characters) takes 19 % of it in Noto Nastaliq Urdu (3 to 6
  // ns a step), 17 % in Noto Serif Tibetan, 76 % in Awami Nastaliq (a
  // Graphite face), a few in other scripts (bench/shaping_meter_bench.cpp).
  static constexpr std::uint64_t kDefaultLimit = 400000000;
  // The steps one pass of graphite2 counts at a character.
  static constexpr std::uint64_t kGraphitePassSteps = 16;

  explicit CShapingMeter(std::uint64_t limit = kDefaultLimit) : m_limit(limit) {}
  CShapingMeter(const CShapingMeter&) = delete;
  CShapingMeter& operator=(const CShapingMeter&) = delete;

  std::uint64_t GetLimit() const { return m_limit; }
  void SetLimit(std::uint64_t limit) { m_limit = limit; }
  std::uint64_t GetUsed() const { return m_used; }
  bool IsSpent() const { return m_spent; }
  // Counts the steps when they fit in what is left; else counts none, and
  // the meter is spent (it counts nothing more).
  bool Charge(std::uint64_t steps) {
    if (m_spent || steps > m_limit - m_used) {
      m_spent = true;
      return false;
    }
    m_used += steps;
    return true;
  }
  // Gives back steps counted for work that was not done.
  void Refund(std::uint64_t steps) { m_used -= steps < m_used ? steps : m_used; }
  // Empty again (the skin went).
  void Reset() {
    m_used = 0;
    m_spent = false;
    m_told = false;
  }
  // Called once after the meter is spent, when the scope that set it ends
  // (not under the layer's lock); what it throws is dropped.
  void SetSpentCall(std::function<void()> call) { m_spentCall = std::move(call); }
  void TellSpent() noexcept;

private:
  std::uint64_t m_limit;
  std::uint64_t m_used = 0;
  bool m_spent = false;
  bool m_told = false;
  std::function<void()> m_spentCall;
};

// The meter the text calls of this thread charge (null: none; shaping is
// then bounded by the layer's bounds on one text alone).
CShapingMeter* GetThreadShapingMeter() noexcept;

// Sets the thread's meter for a scope (null: none), and tells the meter's
// owner when it ran out.
class CShapingMeterScope {
public:
  explicit CShapingMeterScope(CShapingMeter* meter) noexcept;
  ~CShapingMeterScope();
  CShapingMeterScope(const CShapingMeterScope&) = delete;
  CShapingMeterScope& operator=(const CShapingMeterScope&) = delete;

private:
  CShapingMeter* m_meter;
  CShapingMeter* m_previous;
};

} // namespace Orrin::Platform
