/*
 * Steps one shared 32-bit state to draw pseudo-random integers, which RandomFloat scales into a
 * range and InitRandomGenerator uses to reseed.
 */
#include "math/FunctionsLibrary.h"

#include <ctime>

namespace Orrin::Math::FunctionsLibrary {

int CRandomGenerator::Next() {
  std::uint32_t state = m_state.load(std::memory_order_relaxed);
  std::uint32_t next;
  // A failed exchange reloads state, so next must be recomputed; from state 1 it becomes
  // 1103527590 and the draw is 16838.
  do {
    next = state * 1103515245u + 12345u;
  } while (!m_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
  // The low bits of the state are the least random: take bits 16..30.
  return static_cast<int>((next >> 16) & MaxValue);
}

CRandomGenerator& CRandomGenerator::GetShared() {
  // Starts from seed 1, so draws repeat from run to run until reseeded.
  static CRandomGenerator generator;
  return generator;
}

float RandomFloat(float min, float max) {
  constexpr float step = 1.0f / CRandomGenerator::MaxValue;
  const int r = CRandomGenerator::GetShared().Next();
  return min + static_cast<float>(r) * step * (max - min);
}

void InitRandomGenerator() {
  CRandomGenerator& generator = CRandomGenerator::GetShared();
  generator.Seed(static_cast<std::uint32_t>(std::clock()));
  generator.Seed(static_cast<std::uint32_t>(generator.Next()));
  // Discards 0 to 9 values.
  const int skip = generator.Next() % 10;
  for (int i = 0; i < skip; ++i)
    generator.Next();
}

} // namespace Orrin::Math::FunctionsLibrary
