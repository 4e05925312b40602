// When no fresh stack can be mapped (the address space or the count of
// mappings spent), the writes of a change nested deeper than one stack holds
// wait for the nesting to unwind, as those past the bound of nesting do, and
// one warning says so, naming the link whose write waited first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinModel.h"
#include "core/FreshStack.h"
#include "core/MessageLog.h"
#include "datamodel/LinkLimits.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "support/ThreadStacks.h"
#include "tools/ModelListing.h"

namespace {

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace Objects = DataModel::Objects;

constexpr int kLinks = 1000;

// The chain m -> c0 -> ... -> c1000, its last link from c1000 into t
// (formula x+1), then m into t directly.
std::string ChainIntoT() {
  std::string text = "<MODEL>\n<PARAM id=\"m\" max=\"100000\" default=\"5\"/>\n<PARAM id=\"t\" max=\"100000\"/>\n";
  for (int i = 0; i <= kLinks; ++i)
    text += "<PARAM id=\"c" + std::to_string(i) + "\" max=\"100000\"/>\n";
  text += "<PARAM_LINK from=\"m\" to=\"c0\"/>\n";
  for (int i = 0; i < kLinks; ++i)
    text += "<PARAM_LINK from=\"c" + std::to_string(i) + "\" to=\"c" + std::to_string(i + 1) + "\"/>\n";
  text += "<PARAM_LINK from=\"c" + std::to_string(kLinks) + "\" to=\"t\" formula=\"x+1\"/>\n";
  return text + "<PARAM_LINK from=\"m\" to=\"t\"/>\n</MODEL>\n";
}

struct SMoved {
  std::vector<std::string> warnings;
  float end = 0.0f;
  float t = 0.0f;
  int mapped = 0;
};

// Loads the chain and moves m to 60, then to 70, on a thread of a stack
// large enough for the whole chain, with or without fresh stacks to map.
SMoved LoadAndMove(const std::string& path, bool stackless) {
  SMoved moved;
  OrrinTest::RunOnStackOf(std::size_t{256} << 20, [&] {
    std::unique_ptr<Core::CNoFreshStackMappings> refused;
    if (stackless)
      refused = std::make_unique<Core::CNoFreshStackMappings>();
    CoreUtilities::CMemMessageLog log;
    OrrinTools::CIdleTimerProvider timer;
    CSkinModel model(&timer, nullptr, &log);
    if (!LoadModelFile(model, path.c_str(), &log)) {
      ADD_FAILURE() << testing::PrintToString(OrrinTest::Messages(log));
      return;
    }
    auto* m = FindDynamicObject<Objects::ICaptureParam>("m", model.GetObjects());
    for (const float value : {60.0f, 70.0f})
      m->SetValue(value);
    moved.end = FindDynamicObject<Objects::ICaptureParam>(("c" + std::to_string(kLinks)).c_str(), model.GetObjects())
                    ->GetValue();
    moved.t = FindDynamicObject<Objects::ICaptureParam>("t", model.GetObjects())->GetValue();
    for (int i = 0; i < log.GetCount(); ++i)
      if (log.GetMessage(i).type == Core::IMessageLog::kWarning)
        moved.warnings.push_back(log.GetMessage(i).text.GetString());
    moved.mapped = Core::GetFreshStacksMapped();
    model.Clear();
  });
  return moved;
}

} // namespace

// Without fresh stacks the chain still ends at its start's value, the write
// into t that waited comes last (t ends at the chain's 71, not at the direct
// link's 70), and one warning of the load and the two moves says why, naming
// the link. With fresh stacks nothing waits and nothing is said.
TEST(StacklessDeferral, AWriteLeftForWantOfAStackIsSaidOnce) {
  OrrinTest::CTempDir folder;
  const std::string path = folder.File("chain.model");
  OrrinTest::WriteFile(path, ChainIntoT());

  const SMoved fresh = LoadAndMove(path, false);
  EXPECT_GT(fresh.mapped, 0);
  EXPECT_TRUE(fresh.warnings.empty()) << testing::PrintToString(fresh.warnings);
  EXPECT_FLOAT_EQ(70.0f, fresh.end);
  EXPECT_FLOAT_EQ(70.0f, fresh.t);

  const SMoved stackless = LoadAndMove(path, true);
  EXPECT_EQ(0, stackless.mapped);
  EXPECT_FLOAT_EQ(70.0f, stackless.end);
  EXPECT_FLOAT_EQ(71.0f, stackless.t);
  ASSERT_EQ(1u, stackless.warnings.size()) << testing::PrintToString(stackless.warnings);
  const std::string& warning = stackless.warnings.front();
  EXPECT_NE(std::string::npos, warning.find(": PARAM_LINK: the writes of one change nested more than " +
                                            std::to_string(DataModel::CLinkLimits::kScopesPerStack) +
                                            " deep on one stack and no fresh stack could be had"))
      << warning;
  EXPECT_NE(std::string::npos, warning.find("chain.model: line ")) << warning;
}
