// Core containers: costs of the operations the framework repeats.
#include <benchmark/benchmark.h>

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
