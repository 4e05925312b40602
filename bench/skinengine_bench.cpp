// Loading model files: a plain model of parameters and links, meters over
// many parameters, and a model whose collection builds many items, each
// replayed from its recorded body.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinModel.h"
#include "core/MessageLog.h"
#include "tests/support/LinkChainModels.h"

namespace {

using namespace Orrin;

std::string WriteModel(const std::string& name, const std::string& body) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path) << "<MODEL>" << body << "</MODEL>";
  return path.string();
}

void LoadModel(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    CoreUtilities::CMemMessageLog log;
    SkinEngine::CSkinModel model(nullptr, nullptr, &log);
    const bool ok = SkinEngine::LoadModelFile(model, path.c_str(), &log);
    benchmark::DoNotOptimize(ok);
  }
}

void BM_LoadModelOfParametersAndLinks(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string body = R"(<PARAM id="master" max="10"/>)";
  for (int i = 0; i < count; ++i) {
    const std::string id = "p" + std::to_string(i);
    body += "<PARAM id=\"" + id + "\" max=\"10\" persistent=\"true\"/><PARAM_LINK from=\"master\" to=\"" + id + "\"/>";
  }
  LoadModel(state, WriteModel("orrin-bench-params-" + std::to_string(count) + ".xml", body));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadModelOfParametersAndLinks)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// A chain of links written from its end into a cycle of two, which the
// linking pass cannot place: each link connected passes its change down the
// whole chain already connected, nesting on fresh stacks. 3,998 links spend
// just under the linking budget and load; 4,990 are refused when they spend
// it (as are 3,999).
void BM_LoadModelOfAChainWrittenFromItsEnd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string body = OrrinTest::ChainWrittenFromItsEndIntoACycle(n);
  LoadModel(state, WriteModel("orrin-bench-chain-from-its-end-" + std::to_string(n) + ".xml", body));
  state.counters["links"] = n + 2;
}
BENCHMARK(BM_LoadModelOfAChainWrittenFromItsEnd)->Arg(3996)->Arg(4988)->Unit(benchmark::kMillisecond);

// Bare parameters (an id and nothing else, every name in use as in a model
// file, so each has its companions ".info", ".default", ".min" and ".max"):
// the time and the heap that each one costs while the model holds it, within
// the object budget of a parse.
void BM_LoadModelOfBareParams(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string body;
  for (int i = 0; i < count; ++i)
    body += "<PARAM id=\"p" + std::to_string(i) + "\"/>";
  const std::string path = WriteModel("orrin-bench-bare-params-" + std::to_string(count) + ".xml", body);
  double bytes = 0.0;
  for (auto _ : state) {
    CoreUtilities::CMemMessageLog log;
    SkinEngine::CSkinModel model(nullptr, nullptr, &log);
    const std::size_t before = mallinfo2().uordblks;
    const bool ok = SkinEngine::LoadModelFile(model, path.c_str(), &log);
    bytes = static_cast<double>(mallinfo2().uordblks - before);
    if (!ok)
      state.SkipWithError("the model was not loaded");
  }
  state.counters["bytes_per_param"] = bytes / count;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadModelOfBareParams)->Arg(9000)->Unit(benchmark::kMillisecond);

// Meters over the same parameters, each a multi-link of an id for every
// parameter and one target: the time and the heap of each connection while
// the model holds it; 60 meters over 4,999 parameters make the 300,000
// connections of the linking budget.
void BM_LoadModelOfMultiLinkConnections(benchmark::State& state) {
  const int meters = static_cast<int>(state.range(0));
  const int params = static_cast<int>(state.range(1));
  std::string body, ids;
  for (int i = 0; i < params; ++i) {
    body += "<PARAM id=\"p" + std::to_string(i) + "\" max=\"10\"/>";
    ids += i ? ";p" : "p";
    ids += std::to_string(i);
  }
  for (int k = 0; k < meters; ++k)
    body += "<PARAM id=\"m" + std::to_string(k) + "\" max=\"10\"/><PARAM_MULTI_LINK from=\"" + ids + "\" to=\"m" +
            std::to_string(k) + "\"/>";
  const std::string path = WriteModel("orrin-bench-meters-" + std::to_string(meters) + ".xml", body);
  const double connections = static_cast<double>(meters) * (params + 1);
  double bytes = 0.0;
  for (auto _ : state) {
    CoreUtilities::CMemMessageLog log;
    SkinEngine::CSkinModel model(nullptr, nullptr, &log);
    const std::size_t before = mallinfo2().uordblks;
    if (!SkinEngine::LoadModelFile(model, path.c_str(), &log))
      state.SkipWithError("the model was not loaded");
    bytes = static_cast<double>(mallinfo2().uordblks - before);
  }
  state.counters["bytes_per_connection"] = bytes / connections;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(connections));
}
BENCHMARK(BM_LoadModelOfMultiLinkConnections)->Args({60, 4999})->Unit(benchmark::kMillisecond);

void BM_LoadModelWithCollectionItems(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string body = R"(<PARAM id="master" max="10"/><COLLECTION id="bands" count=")" + std::to_string(count) +
                           R"("><PARAM id="$item_id$.gain" max="10" persistent="true"/>
                               <PARAM id="$item_id$.freq" max="20000" persistent="true"/>
                               <PARAM_LINK from="master" to="$item_id$.gain"/></COLLECTION>)";
  LoadModel(state, WriteModel("orrin-bench-items-" + std::to_string(count) + ".xml", body));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadModelWithCollectionItems)->Arg(64)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace
