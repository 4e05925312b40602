// Core containers: costs of the operations the framework repeats.
#include <benchmark/benchmark.h>

#include "core/CharString.h"
#include "core/DynamicVector.h"

using namespace Orrin::Core;

static void BM_VectorStepGrowth(benchmark::State& state) {
  for (auto _ : state) {
    TDynamicVector<int, CStepGrowthStrategy, TMemoryCopier<int>> v;
    for (int i = 0; i < state.range(0); ++i)
      v.Add(i);
    benchmark::DoNotOptimize(v.GetData());
  }
}
BENCHMARK(BM_VectorStepGrowth)->Arg(16)->Arg(256);

// Appending short texts one after the other: the string buffer's exponential
// growth keeps this amortised linear.
static void BM_StringAppend(benchmark::State& state) {
  const int appends = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CCharString s;
    for (int i = 0; i < appends; ++i)
      s.Append("token,");
    benchmark::DoNotOptimize(s.GetString());
  }
  state.SetBytesProcessed(state.iterations() * appends * 6);
}
BENCHMARK(BM_StringAppend)->Arg(16)->Arg(1024)->Arg(65536);
