// What a multi-link's connection costs: a model of 40, 50 and 60 meters over
// 500 parameters (each parameter watched by as many items of links: the
// shape of a file at the linking budget's connections) loaded and taken
// apart. The allocations made on the way, per connection added, stay a few
// (the link's items of its sources and the entries of their listeners come
// in blocks; every id is looked up and connected by the link's one command):
// a file at the budget loads within its bounds of time and memory.

#include <gtest/gtest.h>

#include <string>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinModel.h"
#include "support/alloc/AllocationCounter.h"
#include "core/MessageLog.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

namespace {

using namespace Orrin;

// meters meters, each over the same parameters p0 ... p(params - 1).
std::string Meters(int params, int meters) {
  std::string text = "<MODEL>\n", ids;
  for (int i = 0; i < params; ++i) {
    text += "<PARAM id=\"p" + std::to_string(i) + "\" max=\"10\" default=\"" + std::to_string(i % 10) + "\"/>\n";
    ids += (i ? ";p" : "p") + std::to_string(i);
  }
  for (int k = 0; k < meters; ++k)
    text += "<PARAM id=\"m" + std::to_string(k) + "\" max=\"10\"/><PARAM_MULTI_LINK from=\"" + ids + "\" to=\"m" +
            std::to_string(k) + "\" mux_function=\"mean\"/>\n";
  return text + "</MODEL>\n";
}

// The allocations that loading the model and taking it apart make.
std::size_t LoadAndTakeApart(const std::string& path) {
  OrrinTest::CCountAllocations counting;
  CoreUtilities::CMemMessageLog log;
  SkinEngine::CSkinModel model(nullptr, nullptr, &log);
  EXPECT_TRUE(SkinEngine::LoadModelFile(model, path.c_str(), &log)) << testing::PrintToString(OrrinTest::Messages(log));
  model.Clear();
  return counting.GetCount();
}

} // namespace

TEST(MultiLinkAllocation, AConnectionMakesAFewAllocations) {
  constexpr int kParams = 500;
  OrrinTest::CTempDir folder;
  std::size_t counts[3] = {};
  for (int step = 0; step < 3; ++step) {
    const std::string path = folder.File("meters" + std::to_string(step) + ".model");
    OrrinTest::WriteFile(path, Meters(kParams, 40 + 10 * step));
    counts[step] = LoadAndTakeApart(path);
  }
  for (int step = 1; step < 3; ++step) {
    const double perConnection = static_cast<double>(counts[step] - counts[step - 1]) / (10.0 * (kParams + 1));
    std::printf("  allocations per connection: %.2f\n", perConnection);
    EXPECT_LT(perConnection, 3.0);
  }
}
