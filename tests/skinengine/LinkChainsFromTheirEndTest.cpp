// Chains of links written from their end into a cycle of two, which the
// linking pass cannot place (what leads to a cycle follows every change at
// once): each link connected passes its change down the whole chain already
// connected, so the links' writes grow with the square of the chain, deeper
// than one stack holds. The linking budget bounds them: 3,998 links spend
// just under it and load, every parameter ending at the chain's start; one
// more and the 4,990 of a hostile file are refused as they spend it, naming
// the link whose write met it and the budget. (How long that takes is
// measured by BM_LoadModelOfAChainWrittenFromItsEnd.)

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinModel.h"
#include "core/MessageLog.h"
#include "support/LinkChainModels.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "tools/ModelListing.h"

namespace {

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace Objects = DataModel::Objects;

struct SChainCase {
  int n;
  // The line of the link whose write met the budget; 0: the file loads.
  int refusedAt;
};

void PrintTo(const SChainCase& c, std::ostream* out) { *out << c.n + 2 << " links"; }

class LinkChainsFromTheirEnd : public testing::TestWithParam<SChainCase> {};

std::string CaseName(const testing::TestParamInfo<SChainCase>& info) {
  return std::to_string(info.param.n + 2) + "Links";
}

} // namespace

TEST_P(LinkChainsFromTheirEnd, LoadWithinTheLinkingBudgetOrAreRefusedNamingTheLinkThatMetIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "8 million nested writes take the sanitizers' builds minutes; the release build checks them";
#endif
  const SChainCase& c = GetParam();
  OrrinTest::CTempDir folder;
  const std::string path = folder.File("chain.model");
  OrrinTest::WriteFile(path, "<MODEL>\n" + OrrinTest::ChainWrittenFromItsEndIntoACycle(c.n) + "</MODEL>\n");
  CoreUtilities::CMemMessageLog log;
  OrrinTools::CIdleTimerProvider timer;
  CSkinModel model(&timer, nullptr, &log);
  const bool loaded = LoadModelFile(model, path.c_str(), &log);
  const std::string budget = ": PARAM_LINK: while the links were connected they read and wrote more than " +
                             std::to_string(DataModel::CLinkWorkBudget::kDefaultUnits) + " objects";
  if (c.refusedAt == 0) {
    ASSERT_TRUE(loaded) << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_EQ(0, OrrinTest::CountMessages(log, Core::IMessageLog::kError, ""));
    for (const int i : {0, 1, c.n / 2, c.n, c.n + 1}) {
      const auto* param = FindDynamicObject<Objects::IConstCaptureParam>(("c" + std::to_string(i)).c_str(),
                                                                         model.GetObjects());
      ASSERT_NE(nullptr, param);
      EXPECT_FLOAT_EQ(0.0f, param->GetValue()) << "c" << i;
    }
  } else {
    EXPECT_FALSE(loaded);
    EXPECT_EQ(1, OrrinTest::CountMessages(log, Core::IMessageLog::kError,
                                          "chain.model: line " + std::to_string(c.refusedAt) + budget))
        << testing::PrintToString(OrrinTest::Messages(log));
  }
  model.Clear();
}

INSTANTIATE_TEST_SUITE_P(Chains, LinkChainsFromTheirEnd,
                         testing::Values(SChainCase{3996, 0}, SChainCase{3997, 5998}, SChainCase{4988, 6989}),
                         CaseName);
