// Writes of links nested deeper than one stack holds: a change passed on
// through a long chain of links goes on on fresh stacks of the thread's own
// and ends as it would on a stack that never runs short (each value's
// listeners run in the order they were added, each to its end), on a host
// thread of 256 KiB. The reference is the same model run on a thread with a
// huge stack, the writes nesting there without bound
// (CChangeScope::COnOneStack).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinModel.h"
#include "core/FreshStack.h"
#include "core/MessageLog.h"
#include "datamodel/LinkLimits.h"
#include "support/SkinParsing.h"
#include "support/RandomModels.h"
#include "support/TempDir.h"
#include "support/ThreadStacks.h"
#include "tools/ModelListing.h"

namespace {

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace Objects = DataModel::Objects;

// A host's small stack, and one that never runs short.
constexpr std::size_t kSmallHostStack = OrrinTest::kStackScale * 256 * 1024;
constexpr std::size_t kHugeStack = std::size_t{512} << 20;

// What one run of a model file saw: the values of the objects after the load
// and after each move, and whether it took fresh stacks.
struct SRun {
  bool loaded = false;
  std::vector<std::string> messages;
  std::vector<std::vector<std::string>> values;
  bool freshStacks = false;
  std::size_t stackUsed = 0;
};

struct SMove {
  std::string id;
  float value;
};

// Loads the file, reads the objects' values, makes the moves (reading the
// values after each) and takes the model apart, all on a thread of its own:
// on a host's small stack, or, as the reference, on a huge one with the
// writes nesting on it without bound.
SRun RunModel(const std::string& path, const std::vector<std::string>& ids, const std::vector<SMove>& moves,
         bool reference) {
  SRun run;
  const auto work = [&] {
    std::unique_ptr<DataModel::CChangeScope::COnOneStack> oneStack;
    if (reference)
      oneStack = std::make_unique<DataModel::CChangeScope::COnOneStack>();
    CoreUtilities::CMemMessageLog log;
    OrrinTools::CIdleTimerProvider timer;
    CSkinModel model(&timer, nullptr, &log);
    run.loaded = LoadModelFile(model, path.c_str(), &log);
    const auto read = [&] {
      std::vector<std::string> values;
      for (const std::string& id : ids) {
        const auto* param = FindDynamicObject<Objects::IConstCaptureParam>(id.c_str(), model.GetObjects());
        values.push_back(id + "=" + (param ? std::to_string(param->GetValue()) : "none"));
      }
      run.values.push_back(std::move(values));
    };
    read();
    for (const SMove& move : moves) {
      if (auto* param = FindDynamicObject<Objects::ICaptureParam>(move.id.c_str(), model.GetObjects()))
        param->SetValue(move.value);
      read();
    }
    run.messages = OrrinTest::Messages(log);
    run.freshStacks = Core::GetFreshStacksMapped() > 0;
    model.Clear();
  };
  if (reference)
    OrrinTest::RunOnStackOf(kHugeStack, work);
  else
    run.stackUsed = OrrinTest::RunOnPaintedStack(work, kSmallHostStack);
  return run;
}

// The chain m -> c0 -> ... -> cn, and its last link L from cn into t
// (formula x+1, or a copy), then the links after it; m is persistent and
// starts at 5. With a mover, the file's last link sets m from "mv" (60) while
// the file is linked.
std::string Chain(int n, const std::string& last, const std::string& after, bool mover) {
  std::string text = "<MODEL>\n<PARAM id=\"m\" max=\"100000\" default=\"5\" persistent=\"true\"/>\n";
  for (int i = 0; i <= n; ++i)
    text += "<PARAM id=\"c" + std::to_string(i) + "\" max=\"100000\" default=\"0\"/>\n";
  text += "<PARAM id=\"t\" max=\"100000\" default=\"0\"/>\n<PARAM id=\"mv\" max=\"100000\" default=\"60\"/>\n";
  text += "<PARAM_LINK from=\"m\" to=\"c0\"/>\n";
  for (int i = 0; i < n; ++i)
    text += "<PARAM_LINK from=\"c" + std::to_string(i) + "\" to=\"c" + std::to_string(i + 1) + "\"/>\n";
  text += "<PARAM_LINK id=\"L\" from=\"c" + std::to_string(n) + "\" to=\"t\"" + last + "/>\n" + after;
  if (mover)
    text += "<PARAM_LINK from=\"mv\" to=\"m\"/>\n";
  return text + "</MODEL>\n";
}

} // namespace

// A move of m reaches t along the chain first and then directly, as m's
// listeners were added: the chain's write comes first, the direct one
// last, however long the chain. With L switched off by a later link of m,
// what L wrote while it was enabled stays. Moved after the load, and while
// the file is linked (the file's last link moves m).
TEST(DeepLinkWrites, AMoveEndsAsTheListenersRunInTheirOrderHoweverDeepItNests) {
  const struct {
    const char* name;
    std::string last, after;
    float t;
  } kinds[] = {
      {"a chain into t, then m into t", " formula=\"x+1\"", "<PARAM_LINK from=\"m\" to=\"t\"/>\n", 60.0f},
      {"a chain into t that m switches off after it",
       "", "<PARAM_LINK from=\"m\" to=\"L.enabled\" formula=\"x &lt; 50\"/>\n", 60.0f},
      {"both", " formula=\"x+1\"",
       "<PARAM_LINK from=\"m\" to=\"t\"/>\n<PARAM_LINK from=\"m\" to=\"L.enabled\" formula=\"x &lt; 50\"/>\n", 60.0f},
  };
  OrrinTest::CTempDir folder;
  for (const auto& kind : kinds) {
    for (const int n : {10, 62, 63, 64, 1000}) {
      for (const bool mover : {false, true}) {
        SCOPED_TRACE(std::string(kind.name) + ", chain of " + std::to_string(n + 2) + " links" +
                     (mover ? ", moved while linked" : ", moved after the load"));
        const std::string path = folder.File("chain.model");
        OrrinTest::WriteFile(path, Chain(n, kind.last, kind.after, mover));
        const std::vector<SMove> moves = mover ? std::vector<SMove>{} : std::vector<SMove>{{"m", 60.0f}};
        const SRun run = RunModel(path, {"t"}, moves, false);
        ASSERT_TRUE(run.loaded) << testing::PrintToString(run.messages);
        EXPECT_EQ("t=" + std::to_string(kind.t), run.values.back().front());
        EXPECT_LT(run.stackUsed, OrrinTest::PaintedStackSize(kSmallHostStack));
      }
    }
  }
}

namespace {

// A random model of deep chains: a chain of 20 to 300 links from m (a
// formula, a reversal or a copy each), a second writer into some of its
// parameters (m2, or a parameter further up), links with ids whose
// "enabled" links from switches or from m write, meters over several of its
// parameters (some written on into a parameter further down), and
// connections of some of its parameters to parameters that write on into
// the chain. The elements come in a random order.
struct SDeepModel {
  std::string text;
  std::vector<std::string> ids;
  std::vector<std::string> roots;
};

SDeepModel MakeDeepModel(unsigned seed) {
  OrrinTest::CRandomPicks random(seed);
  SDeepModel model;
  std::vector<std::string> elements;
  const auto param = [&](const std::string& id, const std::string& attributes) {
    elements.push_back("<PARAM id=\"" + id + "\" " + attributes + "/>");
    model.ids.push_back(id);
  };
  for (const char* id : {"m", "m2"}) {
    param(id, "min=\"-1000\" max=\"1000\" default=\"" + std::to_string(random.Pick(100)) + "\" persistent=\"true\"");
    model.roots.push_back(id);
  }
  for (const char* id : {"s0", "s1"}) {
    param(id, "type=\"boolean\" max=\"1\" default=\"" + std::to_string(random.Pick(2)) + "\"");
    model.roots.push_back(id);
  }
  const int links = 20 + random.Pick(281);
  const auto c = [](int i) { return "c" + std::to_string(i); };
  for (int i = 0; i <= links; ++i)
    param(c(i), "min=\"-1000\" max=\"1000\" default=\"" + std::to_string(random.Pick(50)) + "\"");
  static const char* const kFormulas[] = {"", " formula=\"x+1\"", " formula=\"x*0.5\"", " formula=\"x-3\"",
                                          " reverse=\"true\" normalized=\"true\""};
  std::vector<std::string> named;
  elements.push_back("<PARAM_LINK from=\"m\" to=\"c0\"/>");
  for (int i = 1; i <= links; ++i) {
    std::string id;
    if (random.Chance(20)) {
      id = "L" + std::to_string(i);
      named.push_back(id);
    }
    elements.push_back("<PARAM_LINK" + (id.empty() ? "" : " id=\"" + id + "\"") + " from=\"" + c(i - 1) +
                       "\" to=\"" + c(i) + "\"" + kFormulas[random.Pick(5)] + "/>");
    // A second writer.
    if (random.Chance(8))
      elements.push_back("<PARAM_LINK from=\"" + (random.Chance(50) || i < 3 ? std::string("m2") : c(random.Pick(i - 1))) +
                         "\" to=\"" + c(i) + "\"" + kFormulas[random.Pick(5)] + "/>");
  }
  for (const std::string& id : named) {
    if (random.Chance(30))
      continue;
    const int from = random.Pick(3);
    elements.push_back("<PARAM_LINK from=\"" + std::string(from == 2 ? "m" : from ? "s1" : "s0") + "\" to=\"" + id +
                       ".enabled\"" + (from == 2 ? " formula=\"x &lt; 50\"" : "") + "/>");
  }
  static const char* const kMux[] = {"max", "min", "mean"};
  for (int k = 0, meters = 1 + random.Pick(3); k < meters; ++k) {
    const std::string id = "g" + std::to_string(k);
    param(id, "min=\"-1000\" max=\"1000\"");
    std::string from;
    int last = 0;
    for (int s = 0, count = 2 + random.Pick(5); s < count; ++s) {
      const int source = random.Pick(links + 1);
      last = std::max(last, source);
      from += (s ? ";" : "") + c(source);
    }
    elements.push_back("<PARAM_MULTI_LINK from=\"" + from + "\" to=\"" + id + "\" mux_function=\"" + kMux[random.Pick(3)] +
                       "\"/>");
    if (last < links && random.Chance(50))
      elements.push_back("<PARAM_LINK from=\"" + id + "\" to=\"" + c(last + 1 + random.Pick(links - last)) + "\"/>");
  }
  for (int k = 0, connections = random.Pick(3); k < connections; ++k) {
    const std::string id = "q" + std::to_string(k);
    param(id, "min=\"-1000\" max=\"1000\"");
    const int joined = random.Pick(links);
    elements.push_back("<PARAM_CONNECTION id1=\"" + c(joined) + "\" id2=\"" + id + "\"/>");
    elements.push_back("<PARAM_LINK from=\"" + id + "\" to=\"" + c(joined + 1 + random.Pick(links - joined)) + "\"/>");
  }
  model.text = random.Model(std::move(elements));
  return model;
}

} // namespace

// Random deep chains end, loaded and moved on a host's small stack, where the
// same model ends on a stack that never runs short.
TEST(DeepLinkWrites, RandomDeepChainsEndAsOnAStackThatNeverRunsShort) {
  constexpr unsigned kModels = 40;
  OrrinTest::CTempDir folder;
  int deep = 0;
  for (unsigned seed = 1; seed <= kModels; ++seed) {
    const SDeepModel model = MakeDeepModel(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + model.text);
    const std::string path = folder.File("model.xml");
    OrrinTest::WriteFile(path, model.text);
    std::mt19937 random(seed);
    std::vector<SMove> moves;
    for (int m = 0; m < 4; ++m)
      moves.push_back({model.roots[random() % model.roots.size()], static_cast<float>(random() % 100)});
    const SRun reference = RunModel(path, model.ids, moves, true);
    const SRun host = RunModel(path, model.ids, moves, false);
    ASSERT_TRUE(reference.loaded) << testing::PrintToString(reference.messages);
    ASSERT_EQ(reference.loaded, host.loaded);
    ASSERT_EQ(reference.values, host.values);
    ASSERT_EQ(reference.messages, host.messages);
    EXPECT_FALSE(reference.freshStacks);
    EXPECT_LT(host.stackUsed, OrrinTest::PaintedStackSize(kSmallHostStack));
    deep += host.freshStacks;
  }
  // Nesting past one stack is no rarity among them.
  EXPECT_GT(deep, static_cast<int>(kModels) / 3);
}

// The longest chain a file makes (4,999 links over 5,000 parameters, within
// its 10,000 objects) loads and passes moves of its start on to its end on a
// host's stack of 256 KiB, as on a stack that never runs short.
TEST(DeepLinkWrites, TheLongestChainAFileMakesRunsOnAHostsSmallStack) {
  constexpr int kLinks = 4999;
  std::string text = "<MODEL>\n";
  for (int i = 0; i <= kLinks; ++i)
    text += "<PARAM id=\"c" + std::to_string(i) + "\" max=\"10000\" default=\"" + std::to_string(i % 100) + "\"/>\n";
  for (int i = 0; i < kLinks; ++i)
    text += "<PARAM_LINK from=\"c" + std::to_string(i) + "\" to=\"c" + std::to_string(i + 1) + "\"/>\n";
  text += "</MODEL>\n";
  OrrinTest::CTempDir folder;
  const std::string path = folder.File("chain.model");
  OrrinTest::WriteFile(path, text);
  const std::string last = "c" + std::to_string(kLinks);
  const std::vector<std::string> ids = {"c0", "c1000", last};
  const std::vector<SMove> moves = {{"c0", 7.0f}, {"c0", 9000.0f}};
  const auto start = std::chrono::steady_clock::now();
  const SRun host = RunModel(path, ids, moves, false);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("  stack used: %zu KiB of %zu; %.3f s\n", host.stackUsed / 1024,
              OrrinTest::PaintedStackSize(kSmallHostStack) / 1024, seconds);
  ASSERT_TRUE(host.loaded) << testing::PrintToString(host.messages);
  EXPECT_TRUE(host.messages.size() < 20) << testing::PrintToString(host.messages);
  EXPECT_TRUE(host.freshStacks);
  EXPECT_LT(host.stackUsed, OrrinTest::PaintedStackSize(kSmallHostStack));
  const std::vector<std::vector<std::string>> values = {{"c0=0.000000", "c1000=0.000000", last + "=0.000000"},
                                                        {"c0=7.000000", "c1000=7.000000", last + "=7.000000"},
                                                        {"c0=9000.000000", "c1000=9000.000000", last + "=9000.000000"}};
  EXPECT_EQ(values, host.values);
  EXPECT_EQ(RunModel(path, ids, moves, true).values, host.values);
}
