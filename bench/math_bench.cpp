// Math functions: costs of the evaluations that curve drawing and the
// analyser repeat point by point; of parsing formulas and building their
// functions, as a skin does for each of its formulas; and of loading the
// largest stored object the limits allow.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SkinEngine/Formula/FormulaTree.h"
#include "core/CoreLibrary.h"
#include "core/Serialization.h"
#include "core/XmlDataObject.h"
#include "math/Constants.h"
#include "math/LUTFunctions.h"
#include "math/SweptValues.h"
#include "math/formula/FormulaBuilders.h"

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

// A short formula and a long one (about 200 characters, 90 tokens).
const char* const kFormulas[] = {
    "1+2",
    "20*log(max(abs(sin(2*pi*x/44100)*0.5 + cos(x*0.001)^2), 0.00001))/log(10) - (x > 1000 and x < 20000)*3"
    " + min(x, 5) - sqrt(abs(x - 440))*tanh(x/1000) + floor(x/100)*ceil(x/1000) - exp(-x/5000)*round(x)",
};

void BM_ParseFormula(benchmark::State& state) {
  const char* formula = kFormulas[state.range(0)];
  for (auto _ : state) {
    const Orrin::Formula::CFormulaParseResult parsed = Orrin::Formula::ParseFormula(formula);
    benchmark::DoNotOptimize(parsed.GetRoot());
  }
}
BENCHMARK(BM_ParseFormula)->ArgName("long")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The function of an already parsed formula.
void BM_BuildFormulaFunction(benchmark::State& state) {
  const Orrin::Formula::CFormulaParseResult parsed = Orrin::Formula::ParseFormula(kFormulas[state.range(0)]);
  CFunctionFormulaBuilder builder("x");
  for (auto _ : state) {
    std::unique_ptr<IFunction> function = builder.BuildFromFormulaNode(*parsed.GetRoot());
    benchmark::DoNotOptimize(function.get());
  }
}
BENCHMARK(BM_BuildFormulaFunction)->ArgName("long")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Text to function, as a skin asks for it: both of the above.
void BM_FunctionFromFormula(benchmark::State& state) {
  const char* formula = kFormulas[state.range(0)];
  for (auto _ : state) {
    std::unique_ptr<IFunction> function(CreateFunctionFromFormula(formula, "x"));
    benchmark::DoNotOptimize(function.get());
  }
}
BENCHMARK(BM_FunctionFromFormula)->ArgName("long")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The stored form of swept values of the largest capacity the limits allow
// (2^20 points, every one of them recorded), as an XML document: one element
// per value and per time stamp, just under the document size limit.
const std::string& LargestSweptValuesDocument() {
  static const std::string text = [] {
    Orrin::Core::InitializeCoreLibrary();
    CSweptValues values;
    values.SetCapacity(Orrin::Serialization::kMaxStoredCount);
    for (int i = 0; i < Orrin::Serialization::kMaxStoredCount; ++i)
      values.AddValue(static_cast<float>(i), static_cast<float>(i % 2));
    Orrin::Serialization::CXmlDataObject document("Data");
    document.WriteObject("swept", values);
    char* written = nullptr;
    document.WriteToString(written);
    const std::unique_ptr<char[]> owned(written);
    return std::string(written);
  }();
  return text;
}

void BM_LoadLargestSweptValues(benchmark::State& state) {
  const std::string& text = LargestSweptValuesDocument();
  for (auto _ : state) {
    Orrin::Serialization::CXmlDataObject document("Data");
    const bool parsed = document.ReadFromBuffer(reinterpret_cast<const unsigned char*>(text.data()),
                                                static_cast<int>(text.size()));
    CSweptValues values;
    const bool read = parsed && document.ReadObject("swept", values);
    if (!read || values.GetPointsCount() != Orrin::Serialization::kMaxStoredCount)
      state.SkipWithError("the document does not load");
  }
  state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["points"] = Orrin::Serialization::kMaxStoredCount;
}
BENCHMARK(BM_LoadLargestSweptValues)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
