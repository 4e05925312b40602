// A listener at the end of a chain of links that throws: the exception
// reaches the code that moved the chain's start, and the next move passes
// along the whole chain again. A chain of 30 links, and one of 1,000 whose
// writes go on on fresh stacks (the exception crosses them on its way back).

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinModel.h"
#include "core/FreshStack.h"
#include "core/MessageLog.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "tools/ModelListing.h"

namespace {

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace Objects = DataModel::Objects;

// Counts its calls; throws on the first.
class CThrowOnce : public Core::ICommand {
public:
  void Execute() override {
    if (++calls == 1)
      throw std::runtime_error("listener failed");
  }
  int calls = 0;
};

std::string Chain(int links) {
  std::string text = "<MODEL>\n";
  for (int i = 0; i <= links; ++i)
    text += "<PARAM id=\"c" + std::to_string(i) + "\" max=\"10000\"/>\n";
  for (int i = 0; i < links; ++i)
    text += "<PARAM_LINK from=\"c" + std::to_string(i) + "\" to=\"c" + std::to_string(i + 1) + "\"/>\n";
  return text + "</MODEL>\n";
}

class LinksAfterAThrow : public testing::TestWithParam<int> {};

} // namespace

TEST_P(LinksAfterAThrow, TheNextMovePassesAlongTheWholeChain) {
  const int links = GetParam();
  OrrinTest::CTempDir folder;
  const std::string path = folder.File("chain.model");
  OrrinTest::WriteFile(path, Chain(links));
  CoreUtilities::CMemMessageLog log;
  OrrinTools::CIdleTimerProvider timer;
  CSkinModel model(&timer, nullptr, &log);
  ASSERT_TRUE(LoadModelFile(model, path.c_str(), &log)) << testing::PrintToString(OrrinTest::Messages(log));
  auto* start = FindDynamicObject<Objects::ICaptureParam>("c0", model.GetObjects());
  auto* end = FindDynamicObject<Objects::ICaptureParam>(("c" + std::to_string(links)).c_str(), model.GetObjects());
  ASSERT_TRUE(start && end);
  CThrowOnce listener;
  end->GetValueChangedEventProvider().AddListener(listener);

  EXPECT_THROW(start->SetValue(5.0f), std::runtime_error);
  EXPECT_EQ(1, listener.calls);
  EXPECT_FLOAT_EQ(5.0f, end->GetValue());
  for (const float value : {7.0f, 9.0f}) {
    start->SetValue(value);
    EXPECT_FLOAT_EQ(value, end->GetValue());
  }
  EXPECT_EQ(3, listener.calls);
  if (links > 100) {
    EXPECT_GT(Core::GetFreshStacksMapped(), 0);
  }
  end->GetValueChangedEventProvider().RemoveListener(&listener);
  model.Clear();
}

INSTANTIATE_TEST_SUITE_P(Lengths, LinksAfterAThrow, testing::Values(30, 1000));
