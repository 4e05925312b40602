// The model factory: MODEL sections read into skin models. Objects and their
// descriptions, the two passes, links and multi-links made in the linking
// pass, formula objects, published settings, persistence and exposure, and
// the element errors.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/Formula/FormulaTree.h"
#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/ModelFactoryInternals.h"
#include "SkinEngine/SkinModel.h"
#include "core/MessageLog.h"
#include "datamodel/Recorders.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/LinkLimits.h"
#include "datamodel/ParametrizedCaptureObject.h"
#include "math/Constants.h"
#include "math/formula/FormulaBuilders.h"
#include "support/EventCounter.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "tools/ModelListing.h"

namespace {

using namespace Orrin;
using namespace Orrin::SkinEngine;
using OrrinTest::CountMessages;
namespace Objects = DataModel::Objects;

class ModelFactory : public testing::Test {
protected:
  std::string Write(const std::string& body, const std::string& name = "model.xml") {
    const std::string path = folder.File(name);
    OrrinTest::WriteFile(path, body);
    return path;
  }
  // Loads the MODEL text as the plug-in loads its own model.
  bool Load(const std::string& body) { return LoadModelFile(model, Write(body).c_str(), &log); }
  // Loads it with the main pass's own pre-pass, which creates only objects
  // whose names are used.
  bool Parse(const std::string& body) {
    CSkinParser parser(&log);
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    return factory.Parse(Write(body).c_str());
  }

  template <class I>
  I* Find(const char* id) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(id);
    return object ? Runtime::QueryInterface<I>(*object) : nullptr;
  }
  float Value(const char* id) {
    auto* param = Find<Objects::IConstCaptureParam>(id);
    return param ? param->GetValue() : NAN;
  }
  void Set(const char* id, float value) {
    auto* param = Find<Objects::ICaptureParam>(id);
    ASSERT_NE(nullptr, param) << id;
    param->SetValue(value);
  }
  std::string Text(const char* id) {
    auto* string = Find<Objects::IConstCaptureString>(id);
    return string ? string->GetValue() : "<none>";
  }
  int Errors() const { return log.GetMessagesCount(Core::IMessageLog::kError); }

  OrrinTest::CTempDir folder;
  CoreUtilities::CMemMessageLog log;
  OrrinTools::CIdleTimerProvider timer;
  CSkinModel model{&timer, nullptr, &log};
};

std::string ModelText(const std::string& body) { return "<MODEL>" + body + "</MODEL>"; }

TEST_F(ModelFactory, EachElementCreatesItsObject) {
  struct SCase {
    const char* element;
    const char* id;
    const char* kind; // the most specific kind the object answers to
  };
  const SCase cases[] = {
      {R"(<PARAM id="o" persistent="true"/>)", "o", "param"},
      {R"(<FORMULA_PARAM id="o" formula="1+2" persistent="true"/>)", "o", "read-only param"},
      {R"(<PARAM_ANIMATOR id="o" param_id="p" persistent="true"/><PARAM id="p"/>)", "o", "param"},
      {R"(<CURVE id="o" persistent="true"/>)", "o", "curve"},
      {R"(<FORMULA_CURVE id="o" formula="2*x" persistent="true"/>)", "o", "read-only curve"},
      {R"(<CURVE_FROM_PARAM_OVER_TIME id="o" param_id="p" persistent="true"/><PARAM id="p"/>)", "o",
       "read-only curve"},
      {R"(<CURVE_VALUE_PARAM id="o" curve_id="c" x_param_id="p" exposed="true"/><CURVE id="c"/><PARAM id="p"/>)",
       "o", "read-only param"},
      {R"(<FORMULA_SURFACE id="o" formula="x*y" persistent="true"/>)", "o", "read-only surface"},
      {R"(<SURFACE_FROM_CURVE_OVER_TIME id="o" curve_id="c" persistent="true"/><CURVE id="c"/>)", "o",
       "read-only surface"},
      {R"(<SURFACE_VALUE_PARAM id="o" surface_id="s" x_param_id="p" y_param_id="p"/>
          <FORMULA_SURFACE id="s" formula="x+y"/><PARAM id="p"/>)",
       "o", "read-only param"},
      {R"(<STRING id="o" default="text" persistent="true"/>)", "o", "string"},
      {R"(<FUNCTION_INVOKE_ACTION id="o" function="OpenUrl" arg_url="'https://example.com/'"/>)", "o", "action"},
      {R"(<COLLECTION id="o" count="2"/>)", "o", "collection"},
      {R"(<FOREACH id="o" collection_id="c"/><COLLECTION id="c" count="2"/>)", "o", "read-only collection"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.element);
    log.Clear();
    model.Clear();
    model.GetExposure().AddExposedName("*");
    EXPECT_TRUE(Load(ModelText(c.element))) << OrrinTest::Messages(log).size();
    EXPECT_EQ(0, Errors());
    const std::string kind = c.kind;
    if (kind == "param")
      EXPECT_NE(nullptr, Find<Objects::ICaptureParam>(c.id));
    else if (kind == "read-only param")
      EXPECT_TRUE(Find<Objects::IConstCaptureParam>(c.id) && !Find<Objects::ICaptureParam>(c.id));
    else if (kind == "curve")
      EXPECT_NE(nullptr, Find<Objects::ICaptureCurve>(c.id));
    else if (kind == "read-only curve")
      EXPECT_TRUE(Find<Objects::IConstCaptureCurve>(c.id) && !Find<Objects::ICaptureCurve>(c.id));
    else if (kind == "read-only surface")
      EXPECT_NE(nullptr, Find<Objects::IConstCaptureSurface>(c.id));
    else if (kind == "string")
      EXPECT_NE(nullptr, Find<Objects::ICaptureString>(c.id));
    else if (kind == "action")
      EXPECT_NE(nullptr, Find<Objects::IConstAction>(c.id));
    else if (kind == "collection")
      EXPECT_NE(nullptr, Find<DataModel::ICollection>(c.id));
    else if (kind == "read-only collection") {
      EXPECT_TRUE(Find<DataModel::IConstCollection>(c.id) && !Find<DataModel::ICollection>(c.id));
    }
    EXPECT_TRUE(model.IsEnabled());
  }
}

TEST_F(ModelFactory, DescriptionsAndDefaults) {
  ASSERT_TRUE(Load(ModelText(R"(
    <PARAM id="gain" min="-20" max="20" default="3" unit="dB" name="Gain" comment="Input gain" persistent="true"/>
    <PARAM id="mute" type="boolean" persistent="true"/>
    <PARAM id="steps" type="boolean" max="4" persistent="true"/>
    <PARAM id="mode" type="enumeration" enum_values="a;b;c" persistent="true"/>
    <PARAM id="wrong" type="enumeration" enum_values="a;b;c" max="3" persistent="true"/>
    <CURVE id="curve" x_min="20" x_max="20000" y_default="0.5" persistent="true"/>
    <STRING id="name" default="Default text" name="Name" persistent="true"/>)")));
  const auto& gain = Find<Objects::IConstCaptureParam>("gain")->GetInfo();
  EXPECT_EQ(-20.0f, gain.GetMin());
  EXPECT_EQ(20.0f, gain.GetMax());
  EXPECT_EQ(3.0f, Value("gain"));
  EXPECT_STREQ("dB", gain.GetUnit());
  EXPECT_STREQ("Gain", gain.GetName());
  EXPECT_STREQ("Input gain", gain.GetComment());
  // A boolean gets 0 to 1; an explicit maximum still wins.
  EXPECT_EQ(1.0f, Find<Objects::IConstCaptureParam>("mute")->GetInfo().GetMax());
  EXPECT_EQ(4.0f, Find<Objects::IConstCaptureParam>("steps")->GetInfo().GetMax());
  // Three labels give a maximum of 2, with a warning only when "max" said
  // otherwise.
  EXPECT_EQ(2.0f, Find<Objects::IConstCaptureParam>("mode")->GetInfo().GetMax());
  EXPECT_EQ(2.0f, Find<Objects::IConstCaptureParam>("wrong")->GetInfo().GetMax());
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, "number of values in the enumeration list"));
  EXPECT_EQ("a;b;c", Text("mode.enum_values"));
  const auto& curve = Find<Objects::IConstCaptureCurve>("curve")->GetInfo();
  EXPECT_EQ(20.0f, curve.GetXInfo().GetMin());
  EXPECT_EQ(20000.0f, curve.GetXInfo().GetMax());
  EXPECT_FLOAT_EQ(0.5f, Find<Objects::IConstCaptureCurve>("curve")->GetValue().GetValue(1000.0f));
  EXPECT_EQ("Default text", Text("name"));
  for (const char* id : {"gain", "mute", "curve", "name"})
    EXPECT_NE(nullptr, model.GetPersistentObjects().Get(id)) << id;
}

TEST_F(ModelFactory, ThePrePassDecidesWhatTheMainPassCreates) {
  // Without an earlier pre-pass only the names in use are created: a
  // persistent or exposed object, and what other elements name.
  ASSERT_TRUE(Parse(ModelText(R"(
    <PARAM id="unused"/>
    <PARAM id="kept" persistent="true"/>
    <PARAM id="source"/><PARAM id="target"/>
    <PARAM_LINK from="source" to="target"/>)")));
  EXPECT_EQ(nullptr, model.GetObjects().Get("unused"));
  for (const char* id : {"kept", "source", "target"})
    EXPECT_NE(nullptr, model.GetObjects().Get(id)) << id;

  // After an explicit pre-pass every object is created.
  CSkinModel other(&timer, nullptr, &log);
  ASSERT_TRUE(LoadModelFile(other, Write(ModelText(R"(<PARAM id="unused"/>)"), "other.xml").c_str(), &log));
  EXPECT_NE(nullptr, other.GetObjects().Get("unused"));
}

TEST_F(ModelFactory, ElementErrors) {
  struct SCase {
    const char* element;
    const char* message;
    int count = 1; // the ends of links are read, and reported, by both passes
  };
  const SCase cases[] = {
      {R"(<PARAM/>)", "Cannot create parameter, id field is empty."},
      {R"(<FORMULA_PARAM formula="1"/>)", "Cannot create param, id field is empty."},
      {R"(<FORMULA_PARAM id="f" formula="1+*"/>)", "Cannot create param, invalid formula."},
      {R"(<FORMULA_CURVE id="f" formula="x+("/>)", "Cannot create curve, invalid formula."},
      {R"(<FORMULA_SURFACE id="f" formula="x y z"/>)", "Cannot create surface, invalid formula."},
      {R"(<PARAM_ANIMATOR id="a"/>)", "Cannot create parameter animator, id field is empty."},
      {R"(<CURVE id=""/>)", "Cannot create curve, id field is empty."},
      {R"(<CURVE_VALUE_PARAM id="v" curve_id="c"/><CURVE id="c"/>)", "Cannot create curve, an id field is missing."},
      {R"(<SURFACE_VALUE_PARAM id="v"/>)", "Cannot create surface, an id field is missing."},
      {R"(<STRING/>)", "Cannot create string, id field is empty."},
      {R"(<FUNCTION_INVOKE_ACTION id="a"/>)", "Cannot create action, 'function' field is empty."},
      {R"(<FUNCTION_INVOKE_ACTION id="a" function="Run"/>)", "Run: unkown function"},
      {R"(<FUNCTION_INVOKE_ACTION id="a" function="OpenUrl"/>)", "Cannot create action, 'file_name' field is empty."},
      {R"(<COLLECTION count="2"/>)", "Cannot create collection, id field is empty."},
      {R"(<FOREACH id="f"/>)", "Cannot create \"foreach\" collection, collection_id field is empty."},
      {R"(<PARAM_LINK/>)", "PARAM_LINK: invalid link, missing to attribute.", 2},
      {R"(<CURVE_LINK to="c"/>)", "CURVE_LINK: invalid link, missing from attribute.", 2},
      {R"(<PARAM_CONNECTION id1="a"/>)", "PARAM_CONNECTION: invalid connection, missing id2 attribute.", 2},
      {R"(<PARAM_MULTI_LINK from="a;;b" to="c"/><PARAM id="a"/><PARAM id="b"/><PARAM id="c"/>)",
       ": line 1: PARAM_MULTI_LINK: invalid link, an empty id in from=\"a;;b\" (id 2 of 3)."},
      {R"(<PARAM_LINK from="a" to="b" formula="x+"/><PARAM id="a"/><PARAM id="b"/>)",
       "Cannot create curve for link, invalid formula."},
      {R"(<PARAM_LINK from="nowhere" to="b"/><PARAM id="b"/>)", "nowhere: Unknown identifier (object does not exist)."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.element);
    log.Clear();
    model.Clear();
    EXPECT_FALSE(Load(ModelText(c.element)));
    EXPECT_EQ(c.count, CountMessages(log, Core::IMessageLog::kError, c.message));
  }
}

// An empty id in a multi-link's list names no object: one error names the
// element, its line, the list and where the empty id lies in it (a long
// list quoted in part), and the link connects the others; no error without
// a name follows.
TEST_F(ModelFactory, AnEmptyIdOfAMultiLinkIsReportedWithItsElementAndLine) {
  std::string longList;
  for (int i = 0; i < 200; ++i)
    longList += (i ? ";" : "") + (i == 149 ? std::string() : "a");
  const struct {
    std::string element;
    std::string message;
  } cases[] = {
      {R"(<PARAM_MULTI_LINK from="a;;a" to="c"/>)", R"(PARAM_MULTI_LINK: invalid link, an empty id in from="a;;a" (id 2 of 3).)"},
      {R"(<PARAM_MULTI_LINK from=";a" to="c"/>)", R"(PARAM_MULTI_LINK: invalid link, an empty id in from=";a" (id 1 of 2).)"},
      {R"(<PARAM_MULTI_LINK from="a" to="c;"/>)", R"(PARAM_MULTI_LINK: invalid link, an empty id in to="c;" (id 2 of 2).)"},
      {R"(<PARAM_MULTI_LINK from="a;;a;;" to="c"/>)",
       R"(PARAM_MULTI_LINK: invalid link, 3 empty ids in from="a;;a;;" (the first is id 2 of 5).)"},
      {R"(<STRING_MULTI_LINK from="s;;s" to="u"/>)", R"(STRING_MULTI_LINK: invalid link, an empty id in from="s;;s" (id 2 of 3).)"},
      {R"(<CURVE_MULTI_LINK from="k" to=";k"/>)", R"(CURVE_MULTI_LINK: invalid link, an empty id in to=";k" (id 1 of 2).)"},
      {"<PARAM_MULTI_LINK from=\"" + longList + "\" to=\"c\"/>",
       "PARAM_MULTI_LINK: invalid link, an empty id in from=\"" + longList.substr(0, 100) + "...\" (id 150 of 200)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    log.Clear();
    model.Clear();
    EXPECT_FALSE(Load("<MODEL>\n<PARAM id=\"a\" max=\"1\" default=\"0.5\"/><PARAM id=\"c\" max=\"1\"/><STRING id=\"s\" default=\"x\"/>"
                      "<STRING id=\"u\"/><CURVE id=\"k\"/>\n" +
                      c.element + "\n</MODEL>"));
    EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError, folder.File("model.xml") + ": line 3: " + c.message))
        << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_EQ(0, CountMessages(log, Core::IMessageLog::kError, "Unknown identifier"));
  }
  // The link follows the ids it names.
  EXPECT_FLOAT_EQ(0.5f, Value("c"));
}

// The ids of a ';' list are read as the tokenizer splits the list, empty
// ones included: random lists of a, bb and ';'.
TEST(ModelFactoryLists, TheIdsOfAListAreTheTokenizersTokens) {
  std::mt19937 random(7);
  static const char* const kParts[] = {"a", "bb", ";"};
  for (int n = 0; n < 500; ++n) {
    std::string list;
    for (int k = static_cast<int>(random() % 12); k > 0; --k)
      list += kParts[random() % 3];
    std::vector<std::string> read, tokens;
    ModelFactoryDetail::ForEachToken(list.c_str(), [&](const char* id) { read.emplace_back(id); });
    const Core::CCharString source(list.c_str());
    Core::CCharStringTokenizer tokenizer(&source, ';');
    for (tokenizer.First(); !tokenizer.IsEnd(); tokenizer.Next())
      tokens.emplace_back(tokenizer.GetString());
    ASSERT_EQ(tokens, read) << '"' << list << '"';
  }
}

// A formula longer than the formula language takes is not read: one error
// names the element, the attribute and the line (the pre-pass reads the
// formulas of objects, the main pass those of links).
TEST_F(ModelFactory, FormulasLongerThanTheLimitAreRefusedWithElementAndLine) {
  const std::string tooLong = "1" + std::string(Orrin::Formula::kMaxFormulaLength, ' ');
  const struct {
    const char* element;
    const char* before; // the element and its attributes up to the formula
    const char* after;
  } cases[] = {
      {"FORMULA_PARAM", R"(<FORMULA_PARAM id="f" formula=")", R"("/>)"},
      {"FORMULA_CURVE", R"(<FORMULA_CURVE id="f" formula=")", R"("/>)"},
      {"FORMULA_SURFACE", R"(<FORMULA_SURFACE id="f" formula=")", R"("/>)"},
      {"PARAM_LINK", R"(<PARAM id="a"/><PARAM id="b"/><PARAM_LINK from="a" to="b" formula=")", R"("/>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    log.Clear();
    model.Clear();
    EXPECT_FALSE(Load("<MODEL>\n" + std::string(c.before) + tooLong + c.after + "</MODEL>"));
    EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError,
                               std::string(": line 2: ") + c.element +
                                   ": formula: the formula is longer than 16384 characters; it is not read."))
        << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_EQ(0, CountMessages(log, Core::IMessageLog::kError, "invalid formula"));
  }
}

// Animators and recorders run on the model's timer: in a model without one
// each says so and is not made.
TEST_F(ModelFactory, TimedObjectsWantATimer) {
  CSkinModel untimed{nullptr, nullptr, &log};
  struct SCase {
    const char* element;
    const char* id;
    const char* message;
  };
  const SCase cases[] = {
      {R"(<PARAM_ANIMATOR id="a" param_id="p"/><PARAM id="p"/>)", "a",
       "a: cannot create parameter animator without a timer."},
      {R"(<CURVE_FROM_PARAM_OVER_TIME id="r" param_id="p"/><PARAM id="p"/>)", "r",
       "r: cannot record a parameter without a timer."},
      {R"(<SURFACE_FROM_CURVE_OVER_TIME id="s" curve_id="c"/><CURVE id="c"/>)", "s",
       "s: cannot record a curve without a timer."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.element);
    log.Clear();
    untimed.Clear();
    EXPECT_FALSE(LoadModelFile(untimed, Write(ModelText(c.element)).c_str(), &log));
    EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError, c.message));
    EXPECT_EQ(nullptr, untimed.GetObjects().Get(c.id));
  }
}

TEST_F(ModelFactory, LinksConnectInTheLinkingPass) {
  ASSERT_TRUE(Load(ModelText(R"(
    <PARAM_LINK from="source" to="target"/>
    <PARAM_LINK from="source" to="doubled" formula="2*x" response_curve="exp"/>
    <PARAM_LINK from="source" to="modified" trigger_condition="modify"/>
    <PARAM_LINK from="source" to="capital" trigger_condition="Modify"/>
    <PARAM_TO_STRING_LINK from="source" to="text" value_format=".3" content="{value}"/>
    <PARAM_CONNECTION id1="left" id2="right"/>
    <PARAM id="source" max="10"/><PARAM id="target" max="10"/><PARAM id="doubled" max="100"/>
    <PARAM id="modified" max="10"/><PARAM id="capital" max="10"/>
    <PARAM id="left" max="10"/><PARAM id="right" max="10"/>
    <STRING id="text"/>)")));
  EXPECT_EQ(0, Errors());
  Set("source", 2.0f);
  EXPECT_EQ(2.0f, Value("target"));
  EXPECT_EQ(4.0f, Value("doubled"));
  EXPECT_EQ(2.0f, Value("modified"));
  EXPECT_EQ("2.000", Text("text"));
  Set("left", 7.0f);
  EXPECT_EQ(7.0f, Value("right"));
}

TEST_F(ModelFactory, MultiLinks) {
  ASSERT_TRUE(Load(ModelText(R"(
    <PARAM_MULTI_LINK from="a;b" to="largest" mux_function="max"/>
    <PARAM_MULTI_LINK from="a;b;c" to="rising" mux_function="&lt;"/>
    <PARAM_MULTI_LINK from="a;b;c" to="notFalling" mux_function="&lt;="/>
    <STRING_MULTI_LINK from="s1;s2;s3" to="joined" separator=", "/>
    <PARAM id="a" max="10"/><PARAM id="b" max="10"/><PARAM id="c" max="10"/>
    <PARAM id="largest" max="10"/><PARAM id="rising" max="1"/><PARAM id="notFalling" max="1"/>
    <STRING id="s1" default="x"/><STRING id="s2" default="y"/><STRING id="s3" default="z"/>
    <STRING id="joined"/>)")));
  EXPECT_EQ(0, Errors());
  Set("a", 1.0f);
  Set("b", 2.0f);
  Set("c", 2.0f);
  EXPECT_EQ(2.0f, Value("largest"));
  EXPECT_EQ(0.0f, Value("rising"));
  EXPECT_EQ(1.0f, Value("notFalling"));
  EXPECT_EQ("x, y, z", Text("joined"));
}

TEST_F(ModelFactory, FormulaObjectsFollowTheirVariables) {
  ASSERT_TRUE(Load(ModelText(R"(
    <FORMULA_PARAM id="sum" formula="a+b*10" max="1000"/>
    <FORMULA_CURVE id="line" variable="t" formula="slope*t"/>
    <PARAM id="a" max="100"/><PARAM id="b" max="100"/><PARAM id="slope" max="10" default="1"/>)")));
  EXPECT_EQ(0, Errors());
  Set("a", 1.0f);
  Set("b", 2.0f);
  EXPECT_EQ(21.0f, Value("sum"));
  Set("slope", 3.0f);
  EXPECT_FLOAT_EQ(6.0f, Find<Objects::IConstCaptureCurve>("line")->GetValue().GetValue(2.0f));
}

TEST_F(ModelFactory, PublishedSettings) {
  // Settings are published only under names a skin uses.
  model.GetExposure().AddExposedName("link.mode");
  model.GetExposure().AddExposedName("link.enabled");
  model.GetExposure().AddExposedName("rec.paused");
  model.GetExposure().AddExposedName("rec.refresh_time_ms");
  model.GetExposure().AddExposedName("alive");
  ASSERT_TRUE(Parse(ModelText(R"(
    <PARAM_LINK id="link" from="a" to="b" mode="diff"/>
    <PARAM_LINK id="quiet" from="a" to="b"/>
    <CURVE_FROM_PARAM_OVER_TIME id="rec" param_id="a" paused="true" refresh_time_ms="40" persistent="true"/>
    <PARAM id="a" max="10"/><PARAM id="b" max="10"/>)")));
  EXPECT_EQ(0, Errors());
  EXPECT_EQ(1.0f, Value("link.mode"));
  EXPECT_EQ(1.0f, Value("link.enabled"));
  EXPECT_EQ(nullptr, model.GetObjects().Get("quiet.mode"));
  EXPECT_EQ(1.0f, Value("alive"));

  // Every non-zero value is true.
  Set("rec.paused", 0.0f);
  auto* recorder = dynamic_cast<Objects::CCurveFromParamOverTime*>(Find<Objects::IConstCaptureCurve>("rec"));
  ASSERT_NE(nullptr, recorder);
  EXPECT_FALSE(recorder->IsPaused());
  Set("rec.paused", 0.4f);
  EXPECT_TRUE(recorder->IsPaused());
  EXPECT_EQ(1.0f, Value("rec.paused"));
  // The refresh time's default is the one before the attribute applied.
  EXPECT_EQ(40.0f, Value("rec.refresh_time_ms"));
  OrrinTest::CEventCounter changes(Find<Objects::IConstCaptureParam>("rec.refresh_time_ms")->GetValueChangedEventProvider());
  Set("rec.refresh_time_ms", 2500.9f);
  EXPECT_EQ(2500, recorder->GetRefreshTime());
  EXPECT_EQ(1, changes.GetCount());
}

TEST_F(ModelFactory, ValueFormats) {
  struct SCase {
    const char* format;
    const char* text; // of 1.5
    bool warns;
  };
  const SCase cases[] = {
      // The link's own format, "%.1f", stays when a format is refused.
      {".0", "2", false}, {".3", "1.500", false}, {"", "1.5", true},
      {"x", "1.5", true}, {".1f%n", "1.5", true}, {"99999999999999999999.1", "1.5", true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.format);
    log.Clear();
    model.Clear();
    const std::string body = std::string(R"(<PARAM id="p" max="10" default="1.5"/><STRING id="s"/>)") +
                             R"(<PARAM_TO_STRING_LINK from="p" to="s" content="{value}" value_format=")" + c.format +
                             R"("/>)";
    EXPECT_TRUE(Load(ModelText(body)));
    EXPECT_EQ(c.text, Text("s"));
    EXPECT_EQ(c.warns ? 1 : 0, CountMessages(log, Core::IMessageLog::kWarning, "Invalid value format. Using default."));
  }
}

TEST_F(ModelFactory, PersistenceAndExposureLists) {
  ASSERT_TRUE(Load(ModelText(R"(
    <PARAM id="a"/><PARAM id="b"/><PARAM id="c"/>
    <PERSISTENT_PARAMS param_ids="" object_ids="c"/>
    <PERSISTENT_OBJECTS object_ids="a;;b"/>
    <EXPOSED_OBJECTS object_ids="b;missing"/>)")));
  EXPECT_NE(nullptr, model.GetPersistentObjects().Get("a"));
  EXPECT_NE(nullptr, model.GetPersistentObjects().Get("b"));
  // A present "param_ids" wins over "object_ids", even empty.
  EXPECT_EQ(nullptr, model.GetPersistentObjects().Get("c"));
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, ": cannot make object persistent"));
  EXPECT_NE(nullptr, model.GetExposedObjects().Get("b"));
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, "missing: cannot expose object"));
}

TEST_F(ModelFactory, IntegerAttributesDoNotWrap) {
  // A count beyond int is no number: the collection keeps its default of 0
  // items, where a 64-bit read cut to int would have asked for 1.
  ASSERT_TRUE(Load(ModelText(R"(
    <COLLECTION id="c" count="4294967297"><PARAM id="$item_id$.p" persistent="true"/></COLLECTION>
    <PARAM_ANIMATOR id="anim" param_id="p" duration_ms="4294967296000" persistent="true"/><PARAM id="p"/>)")));
  EXPECT_EQ(0, Find<DataModel::IConstCollection>("c")->GetCount());
}

TEST_F(ModelFactory, AFileThatStopsLeavesNothingQueuedForTheNextOne) {
  CSkinParser parser(&log);
  CSkinModelFactory factory(&log, &parser, &model, nullptr);
  // The XML breaks off before the MODEL element ends: no linking pass.
  const std::string broken = Write(ModelText(R"(<PARAM_LINK from="a" to="b"/><PARAM id="a" persistent="true"/>
    <PARAM id="b" persistent="true"/><BROKEN)"), "broken.xml");
  // After a pre-pass of its own (here of another file), Parse reads the
  // file in one pass, which stops at the break.
  EXPECT_TRUE(factory.PreParse(Write(ModelText(""), "empty.xml").c_str()));
  EXPECT_FALSE(factory.Parse(broken.c_str()));
  EXPECT_NE(nullptr, model.GetObjects().Get("a"));
  EXPECT_EQ(0, factory.GetQueuedCommandsCount());
  EXPECT_EQ(nullptr, model.GetPersistentObjects().Get("a"));
  log.Clear();
  const std::string good = Write(ModelText(R"(<PARAM id="c" persistent="true"/>)"), "good.xml");
  // (Its "alive" is taken already: both files were read into one model.)
  EXPECT_TRUE(factory.Parse(good.c_str()));
  EXPECT_EQ(nullptr, model.GetObjects().Get("b.enabled"));
  EXPECT_EQ(nullptr, model.GetPersistentObjects().Get("a"));
  EXPECT_NE(nullptr, model.GetPersistentObjects().Get("c"));
}

TEST_F(ModelFactory, AHostileModelFileEndsWithAReportAndASoundState) {
  // Links into themselves and in circles, a taken id, a formula that names
  // itself, an unsafe format, an action on a program, a long label list.
  EXPECT_FALSE(Load(ModelText(R"(
    <PARAM id="a" max="100" default="1"/><PARAM id="b" max="100"/>
    <PARAM_LINK from="a" to="a" formula="x+1"/>
    <PARAM_LINK from="a" to="b" formula="x+1"/><PARAM_LINK from="b" to="a" formula="x+1"/>
    <PARAM_CONNECTION id1="a" id2="a"/>
    <PARAM_MULTI_LINK from="a;b" to="a;b" mux_function="max"/>
    <STRING id="s"/><STRING_LINK from="s" to="s"/>
    <PARAM_TO_STRING_LINK from="a" to="s" value_format="999999999.999999999" content="{value}{value}"/>
    <STRING_MULTI_LINK from="s;s;s" to="s" separator="xx"/>
    <CURVE id="c"/><CURVE_LINK from="c" to="c"/>
    <FORMULA_CURVE id="fc" formula="fc(x)+1"/>
    <CURVE_MULTI_LINK from="fc;c" to="c" mux_function="/"/>
    <PARAM id="a"/>
    <FUNCTION_INVOKE_ACTION id="run" function="OpenUrl" arg_url="'/bin/sh'"/>
    <PARAM id="e" type="enumeration" enum_values=";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;"/>)")));
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError, "'a' : this object identifier already exists"));
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError, CSkinModelFactory::kParsingFailed));
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, "Invalid value format"));
  Set("a", 5.0f);
  Set("b", 7.0f);
  Find<Objects::IConstAction>("run")->Execute();
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, "OpenUrl: '/bin/sh' is not opened"));
  EXPECT_EQ(62.0f, Find<Objects::IConstCaptureParam>("e")->GetInfo().GetMax());
  model.Clear();
}

// Two links of one id: the second one's settings find their names taken, and
// the model keeps their wrappers until it is cleared, after the link they
// follow. Cleared, every link kind unloads without a read of what is gone
// (the sanitizer build checks it); the first link's settings are the ones
// published, and they work.
TEST_F(ModelFactory, LinksOfATakenIdUnloadWithTheirSettings) {
  struct SCase {
    const char* link; // written twice, with id="l"
    bool reverse;     // publishes "l.reverse" too
  };
  const SCase cases[] = {
      {R"(PARAM_LINK from="a" to="b")", true},
      {R"(PARAM_TO_STRING_LINK from="a" to="s")", false},
      {R"(PARAM_ANIMATED_LINK from="a" to="b")", false},
      {R"(CURVE_LINK from="c" to="d")", false},
      {R"(STRING_LINK from="s" to="t")", false},
      {R"(PARAM_MULTI_LINK from="a" to="b;b2")", true},
      {R"(CURVE_MULTI_LINK from="c" to="d")", false},
      {R"(STRING_MULTI_LINK from="s" to="t")", false},
      {R"(PARAM_CONNECTION id1="a" id2="b")", true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.link);
    log.Clear();
    const std::string link = std::string("<") + c.link + R"( id="l"/>)";
    std::string body = link + link + R"(<PARAM id="on" max="1" default="1"/><PARAM_LINK from="on" to="l.enabled"/>)";
    if (c.reverse)
      body += R"(<PARAM_LINK from="on" to="l.reverse"/>)";
    body += R"(<PARAM id="a" max="10"/><PARAM id="b" max="10"/><PARAM id="b2" max="10"/><CURVE id="c"/>
               <CURVE id="d"/><STRING id="s"/><STRING id="t"/>)";
    Parse(ModelText(body));
    EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError, "'l.enabled' : this object identifier already exists"));
    EXPECT_EQ(1.0f, Value("l.enabled"));
    Set("on", 0.0f);
    EXPECT_EQ(0.0f, Value("l.enabled"));
    if (c.reverse) {
      EXPECT_EQ(0.0f, Value("l.reverse"));
    }
    model.Clear();
  }
}

// Links that reach one of their limits (a joined text too long, a combined
// curve too large, a change passed on too often) say so once, as a warning
// that names the file, line and element that made the link, to the log the
// model's objects report to at that moment: while the model loads and later,
// but no more once the model's owner has taken the log away.
TEST_F(ModelFactory, LinksThatReachALimitNameTheirElementAndLineOnce) {
  std::vector<std::string> lines{"<MODEL>", R"(<STRING id="s0" default="0123456789abcdef"/>)",
                                 R"(<CURVE id="c0"/>)", R"(<PARAM id="p0" max="1e12"/><PARAM id="one" max="1" default="1"/>)"};
  const auto add = [&lines](const std::string& line) {
    lines.push_back(line);
    return static_cast<int>(lines.size());
  };
  // 16 bytes doubled twelve times fill the 65536 bytes; the 13th link cuts.
  int stringLine = 0;
  for (int i = 1; i <= 13; ++i) {
    const std::string from = "s" + std::to_string(i - 1), to = "s" + std::to_string(i);
    add("<STRING id=\"" + to + "\"/>");
    stringLine = add("<STRING_MULTI_LINK from=\"" + from + ";" + from + "\" to=\"" + to + "\"/>");
  }
  // The 9th doubling of a curve would be built of 1023 functions.
  int curveLine = 0;
  for (int i = 1; i <= 14; ++i) {
    const std::string from = "c" + std::to_string(i - 1), to = "c" + std::to_string(i);
    add("<CURVE id=\"" + to + "\"/>");
    const int line = add("<CURVE_MULTI_LINK from=\"" + from + ";" + from + "\" to=\"" + to + "\"/>");
    if (i == 9)
      curveLine = line;
  }
  // Six diamonds of difference-mode links: the sixth passes the change that
  // the last line starts on 32 times, then the rest once when it ends.
  std::vector<int> diamondLines;
  for (int i = 1; i <= 6; ++i) {
    const std::string from = "p" + std::to_string(i - 1), to = "p" + std::to_string(i);
    add("<PARAM id=\"" + to + "\" max=\"1e12\"/><PARAM id=\"a" + to + "\" max=\"1e12\"/><PARAM id=\"b" + to +
        "\" max=\"1e12\"/>");
    for (const std::string arm : {"a", "b"}) {
      diamondLines.push_back(add("<PARAM_LINK mode=\"diff\" from=\"" + from + "\" to=\"" + arm + to + "\"/>"));
      diamondLines.push_back(add("<PARAM_LINK mode=\"diff\" from=\"" + arm + to + "\" to=\"" + to + "\"/>"));
    }
  }
  add(R"(<PARAM_LINK from="one" to="p0"/>)");
  // Joins texts of the model's own first, cuts later.
  add(R"(<STRING id="long"/><STRING id="short" default="x"/><STRING id="joined"/>)");
  const int lateLine = add(R"(<STRING_MULTI_LINK from="long;short" to="joined"/>)");
  add(R"(<STRING id="joined2"/>)");
  const int lostLine = add(R"(<STRING_MULTI_LINK from="short;long" to="joined2"/>)");
  add("</MODEL>");
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  const std::string file = Write(text);

  ASSERT_TRUE(LoadModelFile(model, file.c_str(), &log)) << testing::PrintToString(OrrinTest::Messages(log));
  const auto warning = [&file](int line, const char* element, const char* what) {
    return file + ": line " + std::to_string(line) + ": " + element + ": " + what;
  };
  const char* const cut = "the text it makes is longer than 65536 bytes; it is cut there.";
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, warning(stringLine, "STRING_MULTI_LINK", cut)));
  EXPECT_EQ(65536u, Text("s13").size());
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning,
                             warning(curveLine, "CURVE_MULTI_LINK", "the function it makes would be built of 1023 function objects")));
  int diamondWarnings = 0;
  for (int line : diamondLines)
    diamondWarnings += CountMessages(log, Core::IMessageLog::kWarning,
                                     warning(line, "PARAM_LINK", "passed one change on 16 times"));
  EXPECT_EQ(2, diamondWarnings); // the two links out of the fifth diamond's end
  EXPECT_EQ(4, log.GetMessagesCount(Core::IMessageLog::kWarning));
  EXPECT_EQ(64.0f, Value("p6")); // one for each path

  // Later: once per link, and nothing once the log is gone.
  const std::string longText(70000, 'y');
  Find<Objects::ICaptureString>("long")->SetValue(longText.c_str());
  Find<Objects::ICaptureString>("long")->SetValue(("z" + longText).c_str());
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, warning(lateLine, "STRING_MULTI_LINK", cut)));
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, warning(lostLine, "STRING_MULTI_LINK", cut)));
  model.GetObjects().SetMessageLog(nullptr);
  Find<Objects::ICaptureString>("s0")->SetValue("fedcba9876543210");
  EXPECT_EQ('f', Text("s13")[0]);
  EXPECT_EQ(6, log.GetMessagesCount(Core::IMessageLog::kWarning));
}

// A formula surface follows a recording of curves over time however full it
// is: a recording as long as the engine holds (1024 curves) is taken, and
// the formula's surface reads its newest curve.
TEST_F(ModelFactory, AFormulaSurfaceFollowsARecordingOfEveryLength) {
  Objects::CCaptureSurface surface;
  Objects::CParametrizedCaptureSurface formula(CreateParametrizedBinaryFunctionFromFormula("s(x, y) * 2", "x", "y"));
  ASSERT_NE(nullptr, formula.GetFormula());
  formula.GetLimits().SetLog(std::make_unique<CoreUtilities::CMemMessageLog>());
  formula.SetParam("s", surface);
  Math::CSweptCurvesFunction recording;
  ASSERT_TRUE(recording.SetCapacity(Objects::CCaptureSurfaceFromCurveOverTime::kMaxPoints));
  recording.SetDuration(2048.0f);
  for (int i = 1; i <= recording.GetCapacity(); ++i) {
    ASSERT_TRUE(recording.AddCurve(static_cast<float>(i), Math::CConstantFunction(static_cast<float>(i))));
    if (i % 128 == 0 || i == 1000 || i == 1001) {
      surface.SetValue(recording);
      EXPECT_FLOAT_EQ(2.0f * static_cast<float>(i), formula.GetValue().GetValue(0.0f, 0.0f)) << i << " curves";
    }
  }
}

// Formula objects follow other objects as links do, with the same bounds: a
// chain of formula parameters that each follow the one before along two paths
// passes a change on a bounded number of times, and formula curves that each
// use the one before twice stop taking functions past the bound; each says so
// once, naming its element and line.
TEST_F(ModelFactory, FormulaObjectsPassAChangeOnBoundedAndStopGrowing) {
  std::string text = "<MODEL>\n<PARAM id=\"one\" max=\"1\" default=\"1\"/><PARAM id=\"f0\" max=\"1e12\"/>"
                     "<CURVE id=\"g0\"/>\n";
  for (int i = 1; i <= 10; ++i) {
    const std::string k = std::to_string(i), previous = std::to_string(i - 1);
    text += "<FORMULA_PARAM id=\"fa" + k + "\" formula=\"f" + previous + "\" max=\"1e12\"/>"
            "<FORMULA_PARAM id=\"fb" + k + "\" formula=\"f" + previous + " * 1\" max=\"1e12\"/>"
            "<FORMULA_PARAM id=\"f" + k + "\" formula=\"fa" + k + " + fb" + k + "\" max=\"1e12\"/>\n";
  }
  for (int i = 1; i <= 12; ++i) {
    const std::string k = std::to_string(i), previous = std::to_string(i - 1);
    text += "<FORMULA_CURVE id=\"ga" + k + "\" formula=\"g" + previous + "(x)\"/>"
            "<FORMULA_CURVE id=\"gb" + k + "\" formula=\"g" + previous + "(x) * 1\"/>"
            "<FORMULA_CURVE id=\"g" + k + "\" formula=\"ga" + k + "(x) + gb" + k + "(x)\"/>\n";
  }
  text += "</MODEL>\n";
  ASSERT_TRUE(Load(text)) << testing::PrintToString(OrrinTest::Messages(log));
  const int loadWarnings = log.GetMessagesCount(Core::IMessageLog::kWarning);
  EXPECT_GT(CountMessages(log, Core::IMessageLog::kWarning, ": FORMULA_CURVE: the function it makes would be built of "),
            0);
  for (int i = 1; i <= 12; ++i) {
    const std::string id = "g" + std::to_string(i);
    EXPECT_LE(Find<Objects::IConstCaptureCurve>(id.c_str())->GetValue().GetNodeCount(),
              DataModel::CLinkLimits::kMaxFunctionNodes)
        << id;
  }
  // The parameters change when the model is in use: 2^10 paths lead to f10.
  OrrinTest::CEventCounter changes(Find<Objects::IConstCaptureParam>("f10")->GetValueChangedEventProvider());
  Set("f0", 1.0f);
  // In the first pass of the change and in each pass of the final writes.
  EXPECT_LE(changes.GetCount(),
            3 * DataModel::CLinkLimits::kMaxWritesPerChange * (1 + DataModel::CLinkLimits::kMaxFinalPasses));
  EXPECT_EQ(1024.0f, Value("f10")); // one for each path
  EXPECT_GT(changes.GetCount(), 0);
  const int warnings = CountMessages(log, Core::IMessageLog::kWarning, ": FORMULA_PARAM: passed one change on ");
  EXPECT_GT(warnings, 0);
  EXPECT_EQ(loadWarnings + warnings, log.GetMessagesCount(Core::IMessageLog::kWarning));
  // Once per object: the next change adds no warning.
  Set("f0", 0.0f);
  EXPECT_EQ(loadWarnings + warnings, log.GetMessagesCount(Core::IMessageLog::kWarning));
}

} // namespace

// A file may make only so many objects, the items of its collections
// included (their objects are counted apart from the file's own, and given
// back when the items go): past either budget the file, or the items, fail
// with an error naming what was refused.
TEST_F(ModelFactory, ObjectsAreBoundedPerFileAndForTheItems) {
  const long long budget = CSkinParser::kObjectBudget;
  const struct {
    const char* name;
    std::string body;
    const char* message;
  } cases[] = {
      {"bare parameters", "<MODEL><REPEAT count='" + std::to_string(budget + 1) + "'><PARAM id='p$index$'/></REPEAT></MODEL>",
       "PARAM: the skin makes more than 10000 objects (model objects and widgets); reading stopped."},
      {"collection items", "<MODEL><COLLECTION id='c' count='4096'><PARAM id='$item_id$.a'/><PARAM id='$item_id$.b'/>"
                           "<PARAM id='$item_id$.c'/></COLLECTION></MODEL>",
       "]: the item is not built (the collection items of this model make too many objects)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model.Clear();
    log.Clear();
    Load(c.body);
    EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError, c.message)) << testing::PrintToString(OrrinTest::Messages(log));
  }
  // Within the budgets everything is made.
  model.Clear();
  log.Clear();
  EXPECT_TRUE(Load("<MODEL><REPEAT count='" + std::to_string(budget) + "'><PARAM id='p$index$'/></REPEAT></MODEL>"))
      << testing::PrintToString(OrrinTest::Messages(log));
  EXPECT_NE(Find<Objects::IConstCaptureParam>(("p" + std::to_string(budget - 1)).c_str()), nullptr);
}

// Two multi-links in a cycle over n parameters: the mean of them all drives
// "t", which drives them all back. Connected, the second link writes each
// parameter, and each makes the first one read all n again: the links read
// and write (n + 1) (n + 2) objects in all.
std::string MultiLinksInACycle(int n) {
  std::string params, ids;
  for (int i = 0; i < n; ++i) {
    params += "<PARAM id=\"p" + std::to_string(i) + "\" max=\"10\" default=\"" + std::to_string(i % 10) + "\"/>\n";
    ids += (i ? ";p" : "p") + std::to_string(i);
  }
  return "<MODEL>\n<PARAM id=\"t\" max=\"10\"/>\n" + params + "<PARAM_MULTI_LINK from=\"" + ids +
         "\" to=\"t\" mux_function=\"mean\"/>\n<PARAM_MULTI_LINK from=\"t\" to=\"" + ids + "\"/>\n</MODEL>\n";
}

// The work of linking is bounded: the smallest cycle whose links would read
// and write more than the budget is refused, naming the link that reached
// it; one parameter fewer loads, each parameter at the mean it makes.
TEST_F(ModelFactory, LinkingPastItsBudgetIsRefusedNamingTheLink) {
  constexpr long long kBudget = DataModel::CLinkWorkBudget::kDefaultUnits;
  // The largest n with (n + 1) (n + 2) within the budget.
  int largest = 0;
  while (static_cast<long long>(largest + 2) * (largest + 3) <= kBudget)
    ++largest;
  ASSERT_EQ(2826, largest);
  {
    SCOPED_TRACE("within the budget");
    ASSERT_TRUE(Load(MultiLinksInACycle(largest))) << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_EQ(0, Errors());
    const float mean = 12705.0f / largest;
    for (const char* id : {"t", "p0", "p1", "p9", "p2825"})
      EXPECT_NEAR(mean, Value(id), 1e-3f) << id;
  }
  model.Clear();
  log.Clear();
  {
    SCOPED_TRACE("one past it");
    const std::string file = Write(MultiLinksInACycle(largest + 1), "past.xml");
    EXPECT_FALSE(LoadModelFile(model, file.c_str(), &log));
    // The link into the parameters writes them, and the link into "t" that
    // each of them drives reaches the bound.
    EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError,
                               file + ": line " + std::to_string(largest + 4) +
                                   ": PARAM_MULTI_LINK: while the links were connected they read and wrote more "
                                   "than 8000000 objects"))
        << testing::PrintToString(OrrinTest::Messages(log));
  }
}

// n parameters p0 ... each driven by a PARAM_LINK from one of ten masters
// m0 ... m9 (holding 1 to 10), and the meters: PARAM_MULTI_LINKs that show
// the named mux ("min", "max", "mean") of them all in a parameter of that
// name, written before the links or after them.
std::string MetersOfLinkedParams(int n, const std::vector<std::string>& meters, bool metersFirst) {
  std::string text = "<MODEL>\n", ids, links, multiLinks;
  for (int k = 0; k < 10; ++k)
    text += "<PARAM id=\"m" + std::to_string(k) + "\" max=\"100\" default=\"" + std::to_string(k + 1) + "\"/>\n";
  for (const std::string& meter : meters)
    text += "<PARAM id=\"" + meter + "\" max=\"100\"/>\n";
  for (int i = 0; i < n; ++i) {
    const std::string p = "p" + std::to_string(i);
    text += "<PARAM id=\"" + p + "\" max=\"100\" default=\"" + std::to_string(i % 7) + "\"/>\n";
    ids += (i ? ";" : "") + p;
    links += "<PARAM_LINK from=\"m" + std::to_string(i % 10) + "\" to=\"" + p + "\"/>\n";
  }
  for (const std::string& meter : meters)
    multiLinks += "<PARAM_MULTI_LINK from=\"" + ids + "\" to=\"" + meter + "\" mux_function=\"" + meter + "\"/>\n";
  return text + (metersFirst ? multiLinks + links : links + multiLinks) + "</MODEL>\n";
}

// A chain of n links, c0 into c1 ... into cn, PARAM_LINKs or one-source
// PARAM_MULTI_LINKs, written from its end to its start.
std::string ChainWrittenBackwards(int n, const char* element) {
  std::string text = "<MODEL>\n";
  for (int i = 0; i <= n; ++i)
    text += "<PARAM id=\"c" + std::to_string(i) + "\" max=\"10000\" default=\"" + std::to_string(i) + "\"/>\n";
  for (int i = n - 1; i >= 0; --i)
    text += std::string("<") + element + " from=\"c" + std::to_string(i) + "\" to=\"c" + std::to_string(i + 1) + "\"/>\n";
  return text + "</MODEL>\n";
}

// Links that no cycle joins settle in one write each, whatever the order of
// their elements: meters written before the links that drive their sources
// read them once, when the linking pass ends, not once for each link, and a
// chain written from its end passes its start on once. The work stays a few
// units per object (the budget here is that of a far larger skin scaled down
// to these sizes: opened around the load, it is the one the pass spends),
// and every value ends where the other order leaves it.
TEST_F(ModelFactory, LinksThatNoCycleJoinsSettleWithinTheBudgetInEveryOrder) {
  constexpr int kParams = 300;
  const std::vector<std::string> meters = {"min", "max", "mean"};
  const struct {
    const char* name;
    std::string text;
    std::vector<std::pair<const char*, float>> values;
  } cases[] = {
      {"one meter first", MetersOfLinkedParams(kParams, {"mean"}, true), {{"mean", 5.5f}, {"p0", 1.0f}, {"p299", 10.0f}}},
      {"one meter last", MetersOfLinkedParams(kParams, {"mean"}, false), {{"mean", 5.5f}}},
      {"three meters first", MetersOfLinkedParams(kParams, meters, true), {{"min", 1.0f}, {"max", 10.0f}, {"mean", 5.5f}}},
      {"three meters last", MetersOfLinkedParams(kParams, meters, false), {{"min", 1.0f}, {"max", 10.0f}, {"mean", 5.5f}}},
      {"links backwards", ChainWrittenBackwards(kParams, "PARAM_LINK"), {{"c1", 0.0f}, {"c300", 0.0f}}},
      {"multi-links backwards", ChainWrittenBackwards(kParams, "PARAM_MULTI_LINK"), {{"c1", 0.0f}, {"c300", 0.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model.Clear();
    log.Clear();
    // The first order of each spent 3 (n + 1) n, n (n + 1) or n^2 / 2 units.
    const DataModel::CLinkWorkBudget budget(40000);
    ASSERT_TRUE(Load(c.text)) << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_EQ(0, Errors());
    EXPECT_FALSE(budget.IsSpent());
    EXPECT_LE(budget.GetSpent(), 10 * kParams);
    for (const auto& [id, value] : c.values)
      EXPECT_FLOAT_EQ(value, Value(id)) << id;
  }
}

// What the order of the changes during the linking pass matters to follows
// every change as it comes, as before, and so does everything that drives
// it: a modify-only link or one in diff mode written after the links that
// drive the meter it follows sees no change (the meter wrote its last value
// before they were connected), one written before them follows; a meter
// whose target a later link also writes ends at that link's value; a meter
// with a trigger window keeps the mean of the last change that passed.
TEST_F(ModelFactory, WhatTheOrderOfChangesMattersToFollowsEachChange) {
  const std::string meter = MetersOfLinkedParams(20, {"mean"}, true);
  const std::string body = meter.substr(0, meter.rfind("</MODEL>"));
  const struct {
    const char* name;
    std::string text;
    const char* id;
    float value;
  } cases[] = {
      {"modify-only link after the links",
       body + "<PARAM id=\"shown\" max=\"100\" default=\"50\"/>"
              "<PARAM_LINK from=\"mean\" to=\"shown\" trigger_condition=\"modify\"/></MODEL>",
       "shown", 50.0f},
      {"modify-only link before the links",
       "<MODEL><PARAM id=\"shown\" max=\"100\" default=\"50\"/>"
       "<PARAM_LINK from=\"mean\" to=\"shown\" trigger_condition=\"modify\"/>" +
           meter.substr(7),
       "shown", 5.5f},
      {"diff-mode link after the links",
       body + "<PARAM id=\"moved\" max=\"100\" default=\"50\"/>"
              "<PARAM_LINK from=\"mean\" to=\"moved\" mode=\"diff\"/></MODEL>",
       "moved", 50.0f},
      {"a later link into the meter's target",
       body + "<PARAM_LINK from=\"m9\" to=\"mean\"/></MODEL>", "mean", 10.0f},
      {"trigger window",
       "<MODEL><PARAM id=\"m0\" default=\"1\" max=\"10\"/><PARAM id=\"m9\" default=\"10\" max=\"10\"/>"
       "<PARAM id=\"a\" max=\"10\"/><PARAM id=\"b\" max=\"10\"/><PARAM id=\"mean\" max=\"10\"/>"
       "<PARAM_MULTI_LINK from=\"a;b\" to=\"mean\" trigger_min=\"5\"/>"
       "<PARAM_LINK from=\"m9\" to=\"a\"/><PARAM_LINK from=\"m0\" to=\"b\"/></MODEL>",
       "mean", 5.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model.Clear();
    log.Clear();
    ASSERT_TRUE(Load(c.text)) << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_FLOAT_EQ(c.value, Value(c.id));
  }
}

// Each id of a multi-link's lists is a connection, and the linking budget
// counts them before they are queued: meters whose connections are more than
// the budget allows are refused while the file is read, naming the meter
// that met it, before their connections are made. A few meters over
// hundreds of parameters load as before, well within it.
// n parameters, each driven by one of ten masters (holding 1 to 10), and k
// meters m0 ... written before the links, each showing their mean.
std::string MeansOfLinkedParams(int n, int k) {
  std::string text = MetersOfLinkedParams(n, {}, true), ids;
  for (int i = 0; i < n; ++i)
    ids += (i ? ";p" : "p") + std::to_string(i);
  std::string meters;
  for (int i = 0; i < k; ++i)
    meters += "<PARAM id=\"mean" + std::to_string(i) + "\" max=\"100\"/>\n<PARAM_MULTI_LINK from=\"" + ids +
              "\" to=\"mean" + std::to_string(i) + "\" mux_function=\"mean\"/>\n";
  return text.insert(text.find("<PARAM_LINK"), meters);
}

TEST_F(ModelFactory, MultiLinkConnectionsAreCountedByTheLinkingBudget) {
  // Twenty meters over 1000 parameters: each connects 1001 ids; the budget
  // holds nine of them and not ten.
  constexpr long long kConnections = 10 * 1001 - 1;
  {
    SCOPED_TRACE("past the budget");
    const std::string file = Write(MeansOfLinkedParams(1000, 20), "past.xml");
    const DataModel::CLinkWorkBudget budget(DataModel::CLinkWorkBudget::kDefaultUnits, kConnections);
    EXPECT_FALSE(LoadModelFile(model, file.c_str(), &log));
    // The tenth meter, after the line of the MODEL element, the 10 masters,
    // the 1000 parameters and nine meters and their parameters.
    EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError,
                               file + ": line " + std::to_string(1 + 10 + 1000 + 2 * 9 + 2) +
                                   ": PARAM_MULTI_LINK: the multi-links connect more than 10009 objects (one for each "
                                   "id of their lists), more than the linking budget allows; the skin is refused; "
                                   "reading stopped."))
        << testing::PrintToString(OrrinTest::Messages(log));
  }
  model.Clear();
  log.Clear();
  {
    SCOPED_TRACE("within it");
    const std::string file = Write(MeansOfLinkedParams(1000, 9), "within.xml");
    const DataModel::CLinkWorkBudget budget(DataModel::CLinkWorkBudget::kDefaultUnits, kConnections);
    EXPECT_TRUE(LoadModelFile(model, file.c_str(), &log)) << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_FLOAT_EQ(5.5f, Value("mean8"));
  }
  model.Clear();
  log.Clear();
  {
    SCOPED_TRACE("three meters over 600 parameters in the default budget");
    ASSERT_TRUE(Load(MetersOfLinkedParams(600, {"min", "max", "mean"}, true)))
        << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_EQ(0, Errors());
    EXPECT_FLOAT_EQ(1.0f, Value("min"));
    EXPECT_FLOAT_EQ(10.0f, Value("max"));
    EXPECT_FLOAT_EQ(5.5f, Value("mean"));
  }
}

// An id is read whole wherever the links read it: the ends of a single link
// are whole ids, ";" and all, in the graph of what feeds what as in the
// connections. Two links between "a;b" and "c" are a cycle: each is warned
// of, naming "a;b" (also beside an unrelated "a"), and they follow each
// change at once, as the plain pass does.
TEST_F(ModelFactory, IdsHoldingASemicolonAreReadWholeByTheLinkingPass) {
  for (const char* unrelated : {"", "<PARAM id=\"a\" max=\"10\" default=\"9\"/>\n"}) {
    SCOPED_TRACE(unrelated);
    const std::string text = std::string("<MODEL>\n") + unrelated +
                             "<PARAM id=\"a;b\" max=\"10\" default=\"4\"/>\n<PARAM id=\"c\" max=\"10\" default=\"2\"/>\n"
                             "<PARAM id=\"m\" max=\"10\" default=\"7\"/>\n"
                             "<PARAM_LINK from=\"a;b\" to=\"c\"/>\n<PARAM_LINK from=\"c\" to=\"a;b\" mode=\"diff\"/>\n"
                             "<PARAM_LINK from=\"m\" to=\"a;b\"/>\n</MODEL>\n";
    const std::string file = Write(text);
    float plain = 0.0f;
    {
      CSkinModel other{&timer, nullptr, &log};
      const DataModel::CLinkWorkBudget::CWithoutOrder without;
      ASSERT_TRUE(LoadModelFile(other, file.c_str(), &log));
      plain = FindDynamicObject<Objects::IConstCaptureParam>("c", other.GetObjects())->GetValue();
    }
    log.Clear();
    model.Clear();
    ASSERT_TRUE(LoadModelFile(model, file.c_str(), &log)) << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_EQ(plain, Value("c"));
    for (const char* warning : {": PARAM_LINK: the link feeds its own source \"a;b\" (through other links)",
                                ": PARAM_LINK: the link feeds its own source \"c\" (through other links)"})
      EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, warning))
          << warning << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_EQ(0, CountMessages(log, Core::IMessageLog::kWarning, "source \"a\""));
    model.Clear();
    log.Clear();
  }
}

// The budget's refusal names the link that met it, also when the link was
// made by a REPEAT whose body goes on after it: the element being replayed,
// not the last one the reader delivered.
TEST_F(ModelFactory, ARefusalOfTheBudgetNamesTheLinkThatMetItInsideARepeat) {
  std::string text = MultiLinksInACycle(100);
  text.insert(text.find("<PARAM_MULTI_LINK"), "<REPEAT count=\"1\">\n");
  text.insert(text.find("</MODEL>"), "<VARIABLE id=\"v\" formula=\"1\"/>\n</REPEAT>\n");
  const std::string file = Write(text);
  // The links read and write 101 * 102 objects.
  const DataModel::CLinkWorkBudget budget(10000);
  EXPECT_FALSE(LoadModelFile(model, file.c_str(), &log));
  const std::vector<std::string> messages = OrrinTest::Messages(log);
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError,
                             ": PARAM_MULTI_LINK: while the links were connected they read and wrote more than 10000 "
                             "objects"))
      << testing::PrintToString(messages);
  EXPECT_EQ(0, CountMessages(log, Core::IMessageLog::kError, "VARIABLE")) << testing::PrintToString(messages);
}
