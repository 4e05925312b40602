// The order of the linking pass against the plain pass it stands in for: on
// random acyclic models of every kind of link, settings links included, the
// linking pass that places links (each writes once, when the pass settles)
// leaves every object where the pass that follows every change at once
// leaves it, after the load, after moves of the objects that drive the
// others and after two restores of a saved state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinModel.h"
#include "core/MessageLog.h"
#include "datamodel/LinkLimits.h"
#include "support/SkinParsing.h"
#include "support/RandomModels.h"
#include "support/TempDir.h"
#include "tools/ModelListing.h"

namespace {

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace Objects = DataModel::Objects;

// A random model: parameters p0 ... (links only run from a lower number to a
// higher one), switches s0 ... that nothing writes, two parameters joined by
// a connection, a formula parameter of p0 and p1, strings, curves made by
// formulas of the parameters and curves that links write, and links of
// every kind between them (animated ones, whose timer never ticks here), some with
// an id whose settings ("ID.enabled", "ID.reverse", "ID.mode") other links
// write from a switch or from a parameter before the link's sources. The
// elements come in a random order.
struct SRandomModel {
  std::string text;
  // The objects that nothing writes: what the moves set.
  std::vector<std::string> roots;
  std::vector<std::string> params, strings, curves;
};

SRandomModel MakeRandomModel(unsigned seed) {
  OrrinTest::CRandomPicks random(seed);
  const auto pick = [&](int count) { return random.Pick(count); };
  const auto chance = [&](int percent) { return random.Chance(percent); };
  SRandomModel model;
  std::vector<std::string> elements;
  const int paramCount = 6 + pick(8);
  for (int i = 0; i < paramCount; ++i) {
    const std::string id = "p" + std::to_string(i);
    elements.push_back("<PARAM id=\"" + id + "\" min=\"-5\" max=\"10\" default=\"" + std::to_string(pick(11)) +
                       "\" persistent=\"true\"/>");
    model.params.push_back(id);
  }
  for (int i = 0; i < 3; ++i) {
    const std::string id = "s" + std::to_string(i);
    elements.push_back("<PARAM id=\"" + id + "\" type=\"boolean\" max=\"1\" default=\"" + std::to_string(pick(2)) +
                       "\" persistent=\"true\"/>");
    model.params.push_back(id);
    model.roots.push_back(id);
  }
  for (const char* id : {"q0", "q1"}) {
    elements.push_back(std::string("<PARAM id=\"") + id + "\" max=\"10\" default=\"" + std::to_string(pick(11)) +
                       "\" persistent=\"true\"/>");
    model.params.push_back(id);
  }
  elements.push_back("<PARAM_CONNECTION id1=\"q0\" id2=\"q1\"" + std::string(chance(50) ? " reverse=\"true\"" : "") +
                     "/>");
  model.roots.push_back("q0");
  for (int i = 0; i < 3; ++i) {
    const std::string id = "t" + std::to_string(i);
    elements.push_back("<STRING id=\"" + id + "\" default=\"text" + std::to_string(i) + "\" persistent=\"true\"/>");
    model.strings.push_back(id);
  }
  for (int i = 0; i < 2; ++i) {
    const std::string id = "f" + std::to_string(i);
    elements.push_back("<FORMULA_CURVE id=\"" + id + "\" formula=\"x*p" + std::to_string(pick(paramCount)) + "+p" +
                       std::to_string(pick(paramCount)) + "\"/>");
    model.curves.push_back(id);
  }
  for (int i = 0; i < 2; ++i) {
    const std::string id = "c" + std::to_string(i);
    elements.push_back("<CURVE id=\"" + id + "\"/>");
    model.curves.push_back(id);
  }
  // A formula parameter of the first two.
  elements.push_back("<FORMULA_PARAM id=\"g\" formula=\"p0*2-p1\"/>");
  model.params.push_back("g");
  // What drives the parameters: the first few, the connection's first end,
  // the formula parameter, and each parameter from those before it.
  const auto sourceBefore = [&](int target) {
    if (target == 0 || chance(15))
      return std::string(chance(50) ? "q1" : "q0");
    if (target > 1 && chance(10))
      return std::string("g");
    return "p" + std::to_string(pick(target));
  };
  const int rootCount = 1 + pick(3);
  for (int i = 0; i < rootCount; ++i)
    model.roots.push_back("p" + std::to_string(i));
  struct SLink {
    std::string id;
    int firstSource;
  };
  std::vector<SLink> named;
  const int linkCount = paramCount + pick(paramCount);
  for (int n = 0; n < linkCount; ++n) {
    const int target = rootCount + pick(paramCount - rootCount);
    const std::string to = "p" + std::to_string(target);
    std::string id;
    if (chance(50)) {
      id = "L" + std::to_string(n);
      named.push_back({id, target});
    }
    const std::string idAttribute = id.empty() ? "" : " id=\"" + id + "\"";
    std::string options;
    if (chance(15))
      options += " reverse=\"true\"";
    if (chance(20))
      options += " normalized=\"true\"";
    if (chance(10))
      options += " enabled=\"false\"";
    if (chance(8))
      options += " trigger_condition=\"modify\"";
    switch (pick(7)) {
    case 6:
      elements.push_back("<PARAM_ANIMATED_LINK" + idAttribute + " from=\"" + sourceBefore(target) + "\" to=\"" + to +
                         "\" duration_ms=\"100\"" + options + "/>");
      break;
    case 0:
    case 1: {
      std::string extra;
      if (chance(10))
        extra += " mode=\"diff\"";
      if (chance(30))
        extra += " response_curve=\"" + std::to_string(pick(13)) + "\"";
      elements.push_back("<PARAM_LINK" + idAttribute + " from=\"" + sourceBefore(target) + "\" to=\"" + to + "\"" +
                         options + extra + "/>");
      break;
    }
    case 2:
    case 3: {
      static const char* const kMux[] = {"max", "min", "mean", "-max", "-mean", "<", ">="};
      std::string from;
      for (int k = 0, count = 1 + pick(3); k < count; ++k)
        from += (k ? ";" : "") + sourceBefore(target);
      std::string to2 = to;
      if (chance(25) && target + 1 < paramCount)
        to2 += ";p" + std::to_string(target + 1 + pick(paramCount - target - 1));
      std::string extra = " mux_function=\"" + std::string(kMux[pick(7)]) + "\"";
      if (chance(10))
        extra += " trigger_min=\"" + std::to_string(pick(5)) + "\"";
      elements.push_back("<PARAM_MULTI_LINK" + idAttribute + " from=\"" + from + "\" to=\"" + to2 + "\"" + options +
                         extra + "/>");
      break;
    }
    case 4: {
      const std::string text = model.strings[static_cast<std::size_t>(pick(3))];
      if (chance(50)) {
        elements.push_back("<PARAM_TO_STRING_LINK" + idAttribute + " from=\"" + sourceBefore(target) + "\" to=\"" +
                           text + "\"" + options + "/>");
      } else {
        const std::string other = model.strings[static_cast<std::size_t>(pick(3))];
        if (other < text)
          elements.push_back("<STRING_LINK" + idAttribute + " from=\"" + other + "\" to=\"" + text + "\"" +
                             options + "/>");
        else
          elements.push_back("<STRING_MULTI_LINK" + idAttribute + " from=\"t0;" + std::string(other < "t2" ? other : "t1") +
                             "\" to=\"t2\" separator=\"/\"" + options + "/>");
      }
      break;
    }
    case 5: {
      const std::string to = "c" + std::to_string(pick(2));
      const std::string from = "f" + std::to_string(pick(2));
      if (chance(50))
        elements.push_back("<CURVE_LINK" + idAttribute + " from=\"" + from + "\" to=\"" + to + "\"" + options + "/>");
      else
        elements.push_back("<CURVE_MULTI_LINK" + idAttribute + " from=\"f0;f1\" to=\"" + to + "\" mux_function=\"" +
                           std::string(chance(50) ? "+" : "*") + "\"" + options + "/>");
      break;
    }
    }
  }
  // Settings links: from a switch, or from a parameter before the link's
  // sources.
  for (const SLink& link : named) {
    if (!chance(60))
      continue;
    static const char* const kSettings[] = {"enabled", "enabled", "reverse", "mode"};
    const std::string from = chance(60) || link.firstSource == 0 ? "s" + std::to_string(pick(3))
                                                                 : "p" + std::to_string(pick(std::min(link.firstSource, rootCount)));
    const std::string option = chance(15) ? " trigger_condition=\"modify\"" : "";
    if (chance(75))
      elements.push_back("<PARAM_LINK from=\"" + from + "\" to=\"" + link.id + "." + kSettings[pick(4)] + "\"" +
                         option + "/>");
    else
      elements.push_back("<PARAM_MULTI_LINK from=\"" + from + "\" to=\"" + link.id + "." + kSettings[pick(4)] +
                         "\" mux_function=\"max\"" + option + "/>");
  }
  model.text = random.Model(std::move(elements));
  return model;
}

// One model loaded from the text, with or without the order of the links.
class CLoaded {
public:
  CLoaded(const std::string& path, bool ordered) {
    if (ordered) {
      loaded = LoadModelFile(model, path.c_str(), &log);
    } else {
      const DataModel::CLinkWorkBudget::CWithoutOrder plain;
      loaded = LoadModelFile(model, path.c_str(), &log);
    }
  }
  template <class I>
  I* Find(const std::string& id) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(id.c_str());
    return object ? Runtime::QueryInterface<I>(*object) : nullptr;
  }
  // Every object's value, as text.
  std::vector<std::string> Values(const SRandomModel& random) {
    std::vector<std::string> values;
    for (const std::string& id : random.params) {
      const auto* param = Find<Objects::IConstCaptureParam>(id);
      values.push_back(id + "=" + (param ? std::to_string(param->GetValue()) : "none"));
    }
    for (const std::string& id : random.strings) {
      const auto* string = Find<Objects::IConstCaptureString>(id);
      values.push_back(id + "=" + (string ? string->GetValue() : "none"));
    }
    for (const std::string& id : random.curves) {
      const auto* curve = Find<Objects::IConstCaptureCurve>(id);
      std::string points;
      for (const float x : {-1.0f, 0.0f, 0.5f, 2.0f})
        points += " " + (curve ? std::to_string(curve->GetValue().GetValue(x)) : "none");
      values.push_back(id + "=" + points);
    }
    return values;
  }
  void Set(const std::string& id, float value) {
    if (auto* param = Find<Objects::ICaptureParam>(id))
      param->SetValue(value);
  }

  CoreUtilities::CMemMessageLog log;
  OrrinTools::CIdleTimerProvider timer;
  CSkinModel model{&timer, nullptr, &log};
  bool loaded = false;
};

// What the order stands in for: a random acyclic model of every kind of link
// ends, loaded, moved and restored twice, where the plain pass leaves it.
TEST(LinkingOrder, EndsWhereThePlainPassEndsOnRandomAcyclicModels) {
  constexpr unsigned kModels = 300;
  OrrinTest::CTempDir folder;
  int settingsModels = 0;
  for (unsigned seed = 1; seed <= kModels; ++seed) {
    const SRandomModel random = MakeRandomModel(seed);
    settingsModels += random.text.find(".enabled\"") != std::string::npos;
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + random.text);
    const std::string path = folder.File("model" + std::to_string(seed) + ".xml");
    OrrinTest::WriteFile(path, random.text);
    CLoaded plain(path, false), ordered(path, true);
    ASSERT_EQ(plain.loaded, ordered.loaded);
    ASSERT_EQ(plain.Values(random), ordered.Values(random)) << "after the load";
    std::mt19937 moves(seed);
    const auto move = [&](const char* when) {
      for (int m = 0; m < 3; ++m) {
        const std::string& id = random.roots[moves() % random.roots.size()];
        const float value = static_cast<float>(moves() % 11);
        plain.Set(id, value);
        ordered.Set(id, value);
        ASSERT_EQ(plain.Values(random), ordered.Values(random)) << when << ", " << id << " set to " << value;
      }
    };
    move("moves");
    CSkinModel::CState saved;
    plain.model.GetState(saved);
    for (int restore = 1; restore <= 2; ++restore) {
      move("moves before a restore");
      plain.model.SetState(saved);
      ordered.model.SetState(saved);
      ASSERT_EQ(plain.Values(random), ordered.Values(random)) << "restore " << restore;
    }
  }
  // The settings links are no rarity among them.
  EXPECT_GT(settingsModels, static_cast<int>(kModels) / 3);
}

// A link whose "enabled" another link writes writes what it wrote while it
// was enabled, and a link that a switch keeps disabled from its connection
// on writes nothing (the switch's own source set by a link connected after
// the link into "L1.enabled"); a multi-link the same.
TEST(LinkingOrder, ALinkWhoseSettingsALinkWritesWritesWhatItWroteThen) {
  const char* const kParams = R"(<PARAM id="m" max="10" default="3"/>
    <PARAM id="s" max="10" default="0"/>
    <PARAM id="t" max="10" default="5"/>
    <PARAM id="sw" type="boolean" max="1" default="0"/>)";
  const struct {
    const char* name;
    std::string links;
    float value;
  } cases[] = {
      {"enabled while its source moved",
       R"(<PARAM id="off" type="boolean" max="1" default="0"/>
          <PARAM_LINK id="L1" from="s" to="t"/><PARAM_LINK from="m" to="s"/>
          <PARAM_LINK from="off" to="L1.enabled"/>)",
       3.0f},
      {"a multi-link enabled while its source moved",
       R"(<PARAM id="off" type="boolean" max="1" default="0"/>
          <PARAM_MULTI_LINK id="L1" from="s" to="t"/><PARAM_LINK from="m" to="s"/>
          <PARAM_LINK from="off" to="L1.enabled"/>)",
       3.0f},
      {"kept disabled from its connection on",
       R"(<PARAM id="off" type="boolean" max="1" default="1"/>
          <PARAM_LINK from="off" to="L1.enabled"/><PARAM_LINK from="sw" to="off"/>
          <PARAM_LINK id="L1" from="s" to="t"/><PARAM_LINK from="m" to="s"/>)",
       5.0f},
      {"a multi-link kept disabled",
       R"(<PARAM id="off" type="boolean" max="1" default="1"/>
          <PARAM_LINK from="off" to="L1.enabled"/><PARAM_LINK from="sw" to="off"/>
          <PARAM_MULTI_LINK id="L1" from="s" to="t"/><PARAM_LINK from="m" to="s"/>)",
       5.0f},
  };
  OrrinTest::CTempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("model.xml");
    OrrinTest::WriteFile(path, std::string("<MODEL>") + kParams + c.links + "</MODEL>");
    CLoaded plain(path, false), ordered(path, true);
    ASSERT_TRUE(ordered.loaded) << testing::PrintToString(OrrinTest::Messages(ordered.log));
    EXPECT_FLOAT_EQ(c.value, plain.Find<Objects::IConstCaptureParam>("t")->GetValue());
    EXPECT_FLOAT_EQ(c.value, ordered.Find<Objects::IConstCaptureParam>("t")->GetValue());
    // The link stays as the switch left it: moves do not reach "t".
    ordered.Set("m", 7.0f);
    EXPECT_FLOAT_EQ(c.value, ordered.Find<Objects::IConstCaptureParam>("t")->GetValue());
  }
}

} // namespace
