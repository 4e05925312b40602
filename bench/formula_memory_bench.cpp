// What a formula's parse takes of the heap, by the allocations the ANTLR3
// runtime and the generated recognizers make (counted here, the program's own
// allocator functions standing in for the C library's): the peak of the bytes
// held during ParseFormula above those held before it, for formulas of every
// length up to the longest allowed and every kind of nesting, with a set of
// recognizers made for the parse and with one taken from the pool. The guard
// that asks for the parse's memory before it begins (FormulaParse.cpp,
// EnsureParseHeadroom) is sized from these figures: counters "peak_bytes",
// "bytes_per_character" and "guard_bytes" (what the guard asks for the
// formula), "guard_margin" (guard / peak).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "SkinEngine/Formula/FormulaTree.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

// Single-threaded: the benchmark's thread parses, nothing else allocates.
bool g_counting = false;
long long g_held = 0;
long long g_peak = 0;

void Took(void* block) {
  if (!block || !g_counting)
    return;
  g_held += static_cast<long long>(malloc_usable_size(block));
  if (g_held > g_peak)
    g_peak = g_held;
}

void Gave(void* block) {
  if (block && g_counting)
    g_held -= static_cast<long long>(malloc_usable_size(block));
}

} // namespace

extern "C" {
void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  Took(block);
  return block;
}
void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  Took(block);
  return block;
}
void* realloc(void* block, std::size_t size) {
  Gave(block);
  void* moved = __libc_realloc(block, size);
  Took(moved ? moved : (size ? block : nullptr));
  return moved;
}
void free(void* block) {
  Gave(block);
  __libc_free(block);
}
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  *result = __libc_memalign(alignment, size);
  Took(*result);
  return *result ? 0 : 12;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  Took(block);
  return block;
}
void* memalign(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  Took(block);
  return block;
}
}

namespace {

using Orrin::Formula::kMaxFormulaBracketDepth;
using Orrin::Formula::kMaxFormulaLength;

// A formula of about `length` characters of a kind.
std::string MakeFormula(int kind, int length) {
  std::string text;
  switch (kind) {
  case 0: // a long sum of names: the most tokens and trees a character
    text = "x";
    while (int(text.size()) + 2 <= length)
      text += "+x";
    break;
  case 1: { // brackets nested as deep as allowed, repeated side by side
    std::string deep;
    for (int i = 0; i < kMaxFormulaBracketDepth; ++i)
      deep += '(';
    deep += 'x';
    for (int i = 0; i < kMaxFormulaBracketDepth; ++i)
      deep += ')';
    text = deep;
    while (int(text.size() + deep.size()) + 1 <= length)
      text += "*" + deep;
    break;
  }
  case 2: { // calls inside calls, each with two arguments
    std::string call = "x";
    while (int(call.size()) + 12 <= length && call.size() < std::size_t(kMaxFormulaBracketDepth) * 10)
      call = "max(" + call + ",sin(y))";
    text = call;
    while (int(text.size() + call.size()) + 1 <= length)
      text += "-" + call;
    break;
  }
  default: // numbers and operators of every precedence
    text = "1.5";
    while (int(text.size()) + 9 <= length)
      text += "*2^3-4<=5";
    break;
  }
  return text;
}

// The guard's ask, as FormulaParse.cpp makes it.
long long GuardBytes(const std::string& text, bool newSet) {
  return static_cast<long long>(Orrin::Formula::GetParseHeadroom(text.c_str(), text.size(), newSet));
}

void Measure(benchmark::State& state, bool newSet) {
  const std::string text = MakeFormula(int(state.range(0)), int(state.range(1)));
  long long peak = 0;
  for (auto _ : state) {
    if (newSet)
      Orrin::Formula::ReleaseIdleRecognizers();
    else
      Orrin::Formula::ParseFormula("1"); // a set in the pool
    g_held = g_peak = 0;
    g_counting = true;
    const Orrin::Formula::CFormulaParseResult result = Orrin::Formula::ParseFormula(text.c_str());
    g_counting = false;
    benchmark::DoNotOptimize(result.IsAccepted());
    peak = std::max(peak, g_peak);
  }
  state.counters["length"] = double(text.size());
  state.counters["peak_bytes"] = double(peak);
  state.counters["bytes_per_character"] = double(peak) / double(text.size());
  state.counters["guard_bytes"] = double(GuardBytes(text, newSet));
  state.counters["guard_margin"] = double(GuardBytes(text, newSet)) / double(std::max(peak, 1LL));
}

void BM_ParseWithPooledSet(benchmark::State& state) { Measure(state, false); }
void BM_ParseWithNewSet(benchmark::State& state) { Measure(state, true); }

void Lengths(benchmark::internal::Benchmark* benchmark) {
  for (int kind = 0; kind < 4; ++kind)
    for (int length : {1, 16, 118, 1024, 2050, 4096, 8200, kMaxFormulaLength})
      benchmark->Args({kind, length});
}

BENCHMARK(BM_ParseWithPooledSet)->Apply(Lengths)->Iterations(3);
BENCHMARK(BM_ParseWithNewSet)->Apply(Lengths)->Iterations(3);

} // namespace
