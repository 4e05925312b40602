// Math functions: costs of the evaluations that curve drawing and the
// analyser repeat point by point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "math/Constants.h"
#include "math/LUTFunctions.h"

using namespace Orrin::Math;

namespace {

namespace FL = Orrin::Math::FunctionsLibrary;

// A table of `count` samples of a spectrum-like curve over [0, 1].
template <class Table>
Table MakeSpectrumTable(int count) {
  std::vector<float> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    samples[static_cast<size_t>(i)] = -60.0f + 30.0f * std::sin(0.05f * static_cast<float>(i));
  Table table;
  table.SetValues(samples.data(), count);
  table.SetMax(1.0f);
  return table;
}

// Evaluates the table at 1024 arguments spread over its range, as a curve
// graph does for each pixel column.
template <class Table>
void BM_LookupTable(benchmark::State& state) {
  const Table table = MakeSpectrumTable<Table>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < 1024; ++i)
      sum += table.GetValue(static_cast<float>(i) * (1.0f / 1023.0f));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_LookupTable<CLinearLookupTable>)->RangeMultiplier(2)->Range(512, 16384);
BENCHMARK(BM_LookupTable<CSplineLookupTable>)->RangeMultiplier(2)->Range(512, 16384);

// A composed curve: (spectrum(x) + 2 x^2) turned into decibels, as a skin
// formula would build it.
void BM_ComposedFunction(benchmark::State& state) {
  CSplineLUTFunction spectrum;
  spectrum.GetTable() = MakeSpectrumTable<CSplineLookupTable>(2048);
  CFunctionsProduct scaledSquare(2, true);
  scaledSquare.SetItem(0, new CConstantFunction(2.0f));
  scaledSquare.SetItem(1, TFunction<&FL::Square>::GetInstance().Clone());
  CFunctionsSum sum(2, false);
  sum.SetItem(0, &spectrum);
  sum.SetItem(1, &scaledSquare);
  CFunctionsComposition composed(2, false);
  composed.SetItem(0, &sum);
  composed.SetItem(1, &TFunction<&FL::Abs>::GetInstance());
  CFunctionsCombination decibels(&composed, &TFunction<&FL::TodB>::GetInstance(),
                                 &TBinaryFunction<&FL::Max>::GetInstance(), false);
  const IFunction& curve = decibels;
  for (auto _ : state) {
    float total = 0.0f;
    for (int i = 0; i < 1024; ++i)
      total += curve.GetValue(static_cast<float>(i) * (1.0f / 1023.0f));
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ComposedFunction);

} // namespace
