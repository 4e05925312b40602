// Bindings: the value-to-position mapping that a curve graph runs for every
// pixel column, and a knob drag through a control (position to value, the
// parameter's event, value back to position).
#include <benchmark/benchmark.h>

#include "datamodel/CaptureFunctions.h"
#include "datamodel/CaptureObjects.h"
#include "math/formula/ParamValueCurve.h"
#include "widgets/controls/FunctionViewers.h"
#include "widgets/controls/ParamViewer.h"

using Orrin::DataModel::Controls::CCurveViewer;
using Orrin::DataModel::Controls::CParamControl;
using Orrin::DataModel::Controls::CParamViewerConfig;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::EParamValueCurve;

namespace {

constexpr int kColumns = 1024;

CParamInfo FrequencyInfo() { return CParamInfo("Frequency", 20.0f, 2, 20000.0f, 1000.0f, "Hz", nullptr); }

// Range 0: linear; 1: logarithmic; 2: logarithmic with a response curve and
// 101 positions.
void Configure(CParamViewerConfig& config, int kind) {
  config.SetLogScale(kind >= 1);
  if (kind == 2) {
    config.SetResponseCurve(EParamValueCurve::Log1);
    config.SetPositionsCount(101);
  }
}

// Runs map for every column of a graph, as a redraw does.
template <class Map>
void MapColumns(benchmark::State& state, Map map) {
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kColumns; ++i)
      sum += map(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kColumns);
}

float ColumnPosition(int column) { return static_cast<float>(column) * (1.0f / (kColumns - 1)); }

void BM_PositionToValue(benchmark::State& state) {
  CParamInfo info = FrequencyInfo();
  CParamViewerConfig config(info);
  Configure(config, static_cast<int>(state.range(0)));
  MapColumns(state, [&](int column) { return config.PositionToValue(ColumnPosition(column)); });
}
BENCHMARK(BM_PositionToValue)->DenseRange(0, 2);

void BM_ValueToPosition(benchmark::State& state) {
  CParamInfo info = FrequencyInfo();
  CParamViewerConfig config(info);
  Configure(config, static_cast<int>(state.range(0)));
  MapColumns(state, [&](int column) { return config.ValueToPosition(20.0f + static_cast<float>(column) * 19.5f, false); });
}
BENCHMARK(BM_ValueToPosition)->DenseRange(0, 2);

// One curve-graph column: x position to frequency, the curve there, the
// level to a y position.
void BM_CurveYPosition(benchmark::State& state) {
  CCaptureCurve curve;
  curve.GetInfo().GetXInfo() = FrequencyInfo();
  curve.GetInfo().GetYInfo() = CParamInfo("Level", -120.0f, 2, 0.0f, -60.0f, "dB", nullptr);
  CCurveViewer viewer(curve);
  viewer.GetXConfig().SetLogScale(true);
  MapColumns(state, [&](int column) { return viewer.GetYPosition(ColumnPosition(column), false); });
}
BENCHMARK(BM_CurveYPosition);

// A drag step: SetPosition sets the parameter, whose event moves the control.
void BM_ControlDrag(benchmark::State& state) {
  CCaptureParam param;
  param.GetInfo() = FrequencyInfo();
  CParamControl control(param);
  control.SetLogScale(true);
  int step = 0;
  for (auto _ : state) {
    control.SetPosition(static_cast<float>(step) * (1.0f / 255.0f));
    step = (step + 1) & 255;
    benchmark::DoNotOptimize(control.GetPosition());
  }
}
BENCHMARK(BM_ControlDrag);

} // namespace
