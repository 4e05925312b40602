// The skin model: what each registration publishes (interfaces by type id,
// companions by exposure flag), ownership, duplicates, persistence and
// exposure with their events, removal, and the order of teardown.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/EventCounter.h"
#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/SkinModel.h"
#include "core/DynamicObject.h"
#include "core/MessageLog.h"
#include "core/ThreadInvokers.h"
#include "core/ThreadTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/MultiLinks.h"
#include "datamodel/ParamLinks.h"
#include "datamodel/TimerProxies.h"
#include "skinengine/SkinModelTestSupport.h"
#include "wrappers/ValueWrappers.h"

using Orrin::Core::IRefreshTime;
using Orrin::Core::IValueChangedEventProvider;
using Orrin::Core::TValue;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::DataModel::ICollection;
using Orrin::DataModel::IConstCollection;
using Orrin::DataModel::Objects::CAction;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureParamLink;
using Orrin::DataModel::Objects::CCaptureParamTimerProxy;
using Orrin::DataModel::Objects::CCaptureString;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::CConstCaptureCurve;
using Orrin::DataModel::Objects::CConstCaptureParamTimerProxy;
using Orrin::DataModel::Objects::CConstCaptureString;
using Orrin::DataModel::Objects::CConstCaptureSurface;
using Orrin::DataModel::Objects::CMultipleCaptureParamLink;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::IConstAction;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::Runtime::IDynamicObject;
using Orrin::SkinEngine::CSkinModel;
using Orrin::SkinEngine::FindDynamicObject;
using Orrin::SkinEngine::ICaptureCurve;
using Orrin::SkinEngine::ICaptureParam;
using Orrin::SkinEngine::ICaptureString;
using Orrin::SkinEngine::ICaptureSurface;
using Orrin::SkinEngine::IConstCaptureCurve;
using Orrin::SkinEngine::IConstCaptureParam;
using Orrin::SkinEngine::IConstCaptureString;
using Orrin::SkinEngine::IConstCaptureSurface;
using Orrin::SkinEngine::IConstParamWrapper;
using Orrin::SkinEngine::IParamWrapper;
using Orrin::SkinEngine::kOwnedByModel;
using Orrin::SkinEngine::RemoveModelObjects;
using Orrin::System::CPumpedThreadInvoker;
using OrrinTest::CEventCounter;
using OrrinTest::CFakeCollection;
using OrrinTest::CJournal;
using OrrinTest::CJournalConnector;
using OrrinTest::CJournalLink;
using OrrinTest::CJournalObject;
using OrrinTest::CManualTimerProvider;

namespace {

// The lower bound in the tables below is written as -kFloatMax because
// numeric_limits<float>::min() is the smallest positive normal value, not the most negative one.
constexpr float kFloatMax = std::numeric_limits<float>::max();

// A parameter that counts its deletions.
class CCountedParam : public CCaptureParam {
public:
  // The counter is held by reference, so it has to outlive the parameter. The tests declare it
  // before the model, because the model may delete the parameter as late as its own destructor.
  explicit CCountedParam(int& deletions) : m_deletions(deletions) {}
  ~CCountedParam() override { ++m_deletions; }

private:
  int& m_deletions;
};

// Writes into the description the parameter itself holds, through the reference from GetInfo(), so
// whatever follows that description sees the new values. Arguments are not checked or ordered
// here.
void Describe(CCaptureParam& param, const char* name, float min, float max, float defaultValue) {
  CParamInfo& info = param.GetInfo();
  info.SetName(name);
  info.SetMin(min);
  info.SetMax(max);
  info.SetDefault(defaultValue);
}

// Looks only among the registered objects. The persistent and exposed sets are separate and are
// queried directly where a test needs them.
bool Has(CSkinModel& model, const char* id) { return model.GetObjects().Get(id) != nullptr; }

TEST(SkinModel, ANewModelIsEmptyAsleepAndHasItsFallbacks) {
  CManualTimerProvider timer;
  CPumpedThreadInvoker invoker;
  CSkinModel model(&timer, &invoker, nullptr);
  EXPECT_STREQ(model.GetName(), "");
  model.SetName("skin");
  EXPECT_STREQ(model.GetName(), "skin");
  // A null name is accepted and reads back as an empty string, so GetName() can be compared as a
  // string afterwards.
  model.SetName(nullptr);
  EXPECT_STREQ(model.GetName(), "");
  EXPECT_FALSE(model.IsEnabled());
  EXPECT_EQ(model.GetTimerProvider(), &timer);
  EXPECT_EQ(model.GetThreadInvoker(), &invoker);
  // The iterator is at its end straight away: the fallback objects checked below are reached
  // through their own getters and are not listed among the registered ids.
  EXPECT_EQ(model.GetObjects().GetIds()->IsEnd(), true);

  // The fallback parameter has minimum, maximum and value all 0, so its range has no width. Code
  // that scales by the range must allow for a divisor of 0.
  const IConstParamInfo& param = model.GetMissingParam().GetInfo();
  EXPECT_STREQ(param.GetName(), "?");
  EXPECT_STREQ(param.GetUnit(), "?");
  EXPECT_STREQ(param.GetComment(), "Parameter not found");
  EXPECT_EQ(param.GetType(), Orrin::DataModel::Objects::kParamTypeContinuous);
  EXPECT_EQ(param.GetMin(), 0.0f);
  EXPECT_EQ(param.GetMax(), 0.0f);
  EXPECT_EQ(model.GetMissingParam().GetValue(), 0.0f);
  EXPECT_STREQ(model.GetMissingCurve().GetInfo().GetComment(), "Curve not found");
  // The axes of the fallback curve and surface carry the texts of the missing parameter, not those
  // of the curve or surface that holds them.
  EXPECT_STREQ(model.GetMissingCurve().GetInfo().GetYInfo().GetComment(), "Parameter not found");
  EXPECT_STREQ(model.GetMissingSurface().GetInfo().GetComment(), "Surface not found");
  EXPECT_STREQ(model.GetMissingSurface().GetInfo().GetZInfo().GetName(), "?");
  EXPECT_STREQ(model.GetMissingString().GetInfo().GetComment(), "String not found");
  EXPECT_STREQ(model.GetMissingString().GetValue(), "?");
  EXPECT_STREQ(model.GetMissingAction().GetInfo().GetComment(), "Action not found");
  EXPECT_STREQ(model.GetMissingAction().GetInfo().GetName(), "?");
}

// The interface type ids a published object answers to.
std::set<std::string> AnsweredIds(const IDynamicObject& object) {
  // The comparison in the next test covers just the ids in this list. An interface that is not
  // listed here could be published by mistake without failing anything, so a new interface type
  // belongs here as well.
  static const char* const ids[] = {
      IValueChangedEventProvider::TypeId, IConstCaptureParam::TypeId, ICaptureParam::TypeId,
      IConstCaptureCurve::TypeId,         ICaptureCurve::TypeId,      IConstCaptureSurface::TypeId,
      ICaptureSurface::TypeId,            IConstCaptureString::TypeId, ICaptureString::TypeId,
      IRefreshTime::TypeId,               IConstAction::TypeId,        IConstParamInfo::TypeId,
      IConstCollection::TypeId,           ICollection::TypeId,
  };
  std::set<std::string> answered;
  for (const char* id : ids) {
    // A null answer means the object does not offer the interface. The returned pointer is only
    // tested, never used, so no cast to the interface type is needed.
    if (object.QueryInterface(id))
      answered.insert(id);
  }
  return answered;
}

TEST(SkinModel, EachOverloadPublishesItsInterfaces) {
  // What the registered objects follow; they outlive every model below.
  CManualTimerProvider timer;
  CPumpedThreadInvoker invoker;
  CCaptureParam param;
  CCaptureSurface surface;
  TValue<bool> flag;
  // One description serves both wrapper cases. It keeps its default contents because the test
  // looks at interface ids and not at names or ranges.
  const CParamInfo description;

  const std::string value = IValueChangedEventProvider::TypeId;
  const std::string roParam = IConstCaptureParam::TypeId;
  const std::string rwParam = ICaptureParam::TypeId;
  const std::string refresh = IRefreshTime::TypeId;
  // Each row registers one object under the id x and names the full set of interfaces expected.
  // The id can repeat because each row gets a model of its own. The lambdas that capture locals do
  // so by reference, which works because the table is used up within this function.
  const struct {
    const char* name;
    std::function<bool(CSkinModel&)> add;
    std::set<std::string> ids;
  } cases[] = {
      {"CCaptureParam", [](CSkinModel& m) { return m.AddObject("x", new CCaptureParam, 1, kOwnedByModel); },
       {value, roParam, rwParam}},
      {"parameter wrapper",
       [&](CSkinModel& m) {
         // A plain bool value is published as a parameter: the wrapper answers to both parameter
         // interfaces even though no CCaptureParam stands behind it.
         return m.AddObject("x", Orrin::DataModel::CreateValueWrapper(flag, description), 1, kOwnedByModel);
       },
       {value, roParam, rwParam}},
      {"read-only parameter wrapper",
       [&](CSkinModel& m) {
         return m.AddObject("x",
                            Orrin::DataModel::CreateConstParamInfoWrapper(
                                param.GetInfo(), description, Orrin::DataModel::EParamInfoField::Max),
                            1, kOwnedByModel);
       },
       {value, roParam}},
      {"parameter timer proxy",
       [&](CSkinModel& m) { return m.AddObject("x", new CCaptureParamTimerProxy(param, timer), 1, kOwnedByModel); },
       {value, roParam, rwParam, refresh}},
      {"read-only parameter timer proxy",
       [&](CSkinModel& m) {
         return m.AddObject("x", new CConstCaptureParamTimerProxy(param, timer), 1, kOwnedByModel);
       },
       {value, roParam, refresh}},
      {"parameter thread proxy",
       [&](CSkinModel& m) {
         return m.AddObject("x", new OrrinTest::CParamMTProxy(param, invoker, invoker), 1, kOwnedByModel);
       },
       {value, roParam, rwParam}},
      {"parameter seen read only",
       [](CSkinModel& m) {
         // The cast picks the overload for the read-only interface. The object is the same
         // writable CCaptureParam as in the first row, yet ICaptureParam is not published: the
         // static type at the call decides, not the type of the object.
         return m.AddObject("x", static_cast<IConstCaptureParam*>(new CCaptureParam), 1, kOwnedByModel);
       },
       {value, roParam}},
      {"curve", [](CSkinModel& m) { return m.AddObject("x", new CCaptureCurve, 1, kOwnedByModel); },
       {value, IConstCaptureCurve::TypeId, ICaptureCurve::TypeId}},
      {"read-only curve",
       [](CSkinModel& m) { return m.AddObject("x", new CConstCaptureCurve(nullptr, true), 1, kOwnedByModel); },
       {value, IConstCaptureCurve::TypeId}},
      {"surface thread proxy",
       [&](CSkinModel& m) {
         return m.AddObject("x", new OrrinTest::CSurfaceMTProxy(surface, invoker, invoker), 1, kOwnedByModel);
       },
       {value, IConstCaptureSurface::TypeId, ICaptureSurface::TypeId}},
      {"read-only surface",
       [](CSkinModel& m) { return m.AddObject("x", new CConstCaptureSurface(nullptr, true), 1, kOwnedByModel); },
       {value, IConstCaptureSurface::TypeId}},
      {"string", [](CSkinModel& m) { return m.AddObject("x", new CCaptureString, 1, kOwnedByModel); },
       {value, IConstCaptureString::TypeId, ICaptureString::TypeId}},
      {"read-only string",
       [](CSkinModel& m) { return m.AddObject("x", new CConstCaptureString("t"), 1, kOwnedByModel); },
       {value, IConstCaptureString::TypeId}},
      {"action",
       [](CSkinModel& m) {
         // Actions and collections have no companions, so their overloads take the ownership flags
         // right after the object, with no exposure flags between.
         return m.AddObject("x", static_cast<IConstAction*>(new CAction(nullptr, false)), kOwnedByModel);
       },
       {IConstAction::TypeId}},
      {"collection",
       [](CSkinModel& m) { return m.AddObject("x", static_cast<ICollection*>(new CFakeCollection), kOwnedByModel); },
       {IConstCollection::TypeId, ICollection::TypeId}},
      {"read-only collection",
       [](CSkinModel& m) {
         // The fake collection is writable, but passed as IConstCollection it answers to the
         // read-only interface alone, just as a parameter passed as read only does.
         return m.AddObject("x", static_cast<IConstCollection*>(new CFakeCollection), kOwnedByModel);
       },
       {IConstCollection::TypeId}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The model is destroyed at the end of each round, before the parameter, surface, flag, timer
    // and invoker that its proxies and wrappers refer to.
    CSkinModel model(nullptr, nullptr, nullptr);
    ASSERT_TRUE(test.add(model));
    const IDynamicObject* object = model.GetObjects().Get("x");
    ASSERT_NE(object, nullptr);
    // The sets must be equal, so an interface too many fails the test as surely as one that is
    // missing.
    EXPECT_EQ(AnsweredIds(*object), test.ids);
  }
}

TEST(SkinModel, CompanionsArePublishedOnlyForTheirFlags) {
  CCaptureParam param;
  CCaptureCurve curve;
  CConstCaptureSurface surface(nullptr, true);
  CCaptureString string;
  // The exposure flags are bits: 1 is the object itself, 2 its description, 4 the default, 8 the
  // minimum and 16 the maximum. So 31 = 1 + 2 + 4 + 8 + 16 publishes all five names of a
  // parameter, and 8 | 16 = 24 publishes p.min and p.max without p. For curves and surfaces bit 2
  // stands for one description per axis, and a string reacts to bit 1 alone.
  const struct {
    const char* name;
    std::function<bool(CSkinModel&)> add;
    std::set<std::string> published;
  } cases[] = {
      {"parameter, flags 1", [&](CSkinModel& m) { return m.AddObject("p", &param, 1, 0); }, {"p"}},
      {"parameter, flags 2", [&](CSkinModel& m) { return m.AddObject("p", &param, 2, 0); }, {"p.info"}},
      {"parameter, flags 31",
       [&](CSkinModel& m) { return m.AddObject("p", &param, 31, 0); },
       {"p", "p.info", "p.default", "p.min", "p.max"}},
      {"parameter, flags 8 | 16",
       [&](CSkinModel& m) { return m.AddObject("p", &param, 8 | 16, 0); },
       {"p.min", "p.max"}},
      {"parameter, flags 0", [&](CSkinModel& m) { return m.AddObject("p", &param, 0, 0); }, {}},
      {"curve, flags 2",
       [&](CSkinModel& m) { return m.AddObject("c", static_cast<ICaptureCurve*>(&curve), 2, 0); },
       {"c.x_info", "c.y_info"}},
      {"curve, flags 3",
       [&](CSkinModel& m) { return m.AddObject("c", static_cast<ICaptureCurve*>(&curve), 3, 0); },
       {"c", "c.x_info", "c.y_info"}},
      {"surface, flags 2",
       [&](CSkinModel& m) { return m.AddObject("s", static_cast<IConstCaptureSurface*>(&surface), 2, 0); },
       {"s.x_info", "s.y_info", "s.z_info"}},
      {"string, flags 2",
       [&](CSkinModel& m) { return m.AddObject("t", static_cast<ICaptureString*>(&string), 2, 0); },
       {}},
      {"string, flags 31",
       [&](CSkinModel& m) { return m.AddObject("t", static_cast<ICaptureString*>(&string), 31, 0); },
       {"t"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CSkinModel model(nullptr, nullptr, nullptr);
    // Registration succeeds even when nothing ends up published, as for flags 0 or for a string
    // with flags 2. The return value therefore does not tell whether the id can be found.
    EXPECT_TRUE(test.add(model));
    std::set<std::string> published;
    auto ids = model.GetObjects().GetIds();
    // First() has to come before the first read. For the rows that publish nothing IsEnd() is then
    // true at once and the set stays empty.
    for (ids->First(); !ids->IsEnd(); ids->Next())
      published.insert(ids->GetCurrent());
    EXPECT_EQ(published, test.published);
  }
}

TEST(SkinModel, ACreatorPublishesOnlyTheNamesTheSkinUses) {
  CCaptureParam gain;
  CCaptureParam unused;
  CCaptureCurve spectrum;
  CCaptureString label;
  CSkinModel model(nullptr, nullptr, nullptr);
  // Exposed names have to be added before the flags are asked for: the calls below turn the names
  // known at that moment into the flags passed to AddObject.
  model.GetExposure().AddExposedName("gain.max");
  model.GetExposure().AddExposedName("spectrum.y_info");
  model.GetExposure().AddExposedName("label");
  const auto& exposure = model.GetExposure();
  // Only gain.max is exposed, so the flags come out as the maximum bit, 16, and the id gain itself
  // stays unpublished.
  EXPECT_TRUE(model.AddObject("gain", &gain, exposure.GetParamExposureFlags("gain"), 0));
  // No exposed name belongs to this parameter, so its flags are 0 and the call succeeds without
  // adding anything.
  EXPECT_TRUE(model.AddObject("unused", &unused, exposure.GetParamExposureFlags("unused"), 0));
  EXPECT_TRUE(model.AddObject("spectrum", static_cast<ICaptureCurve*>(&spectrum),
                              exposure.GetCurveExposureFlags("spectrum"), 0));
  // A string has no companions to choose between, so a plain test of the name yields the flag: 1
  // when it is exposed, 0 otherwise.
  EXPECT_TRUE(model.AddObject("label", static_cast<ICaptureString*>(&label),
                              exposure.IsExposedName("label") ? 1 : 0, 0));
  std::set<std::string> published;
  auto ids = model.GetObjects().GetIds();
  for (ids->First(); !ids->IsEnd(); ids->Next())
    published.insert(ids->GetCurrent());
  // Asking for spectrum.y_info brings spectrum.x_info along, because one bit covers the
  // descriptions of both axes. The curve itself was not asked for and is absent.
  EXPECT_EQ(published, (std::set<std::string>{"gain.max", "spectrum.x_info", "spectrum.y_info", "label"}));
}

TEST(SkinModel, DescriptionCompanionsAreTheObjectsOwnDescriptions) {
  CSkinModel model(nullptr, nullptr, nullptr);
  CCaptureParam param;
  CCaptureCurve curve;
  ASSERT_TRUE(model.AddObject("p", &param, 2, 0));
  ASSERT_TRUE(model.AddObject("c", static_cast<ICaptureCurve*>(&curve), 2, 0));
  // The addresses are compared, not the contents: the companion is the description inside the
  // parameter and not a copy. It is therefore valid only as long as the parameter is.
  EXPECT_EQ(FindDynamicObject<IConstParamInfo>("p.info", model.GetObjects()), &param.GetInfo());
  EXPECT_EQ(FindDynamicObject<IConstParamInfo>("c.x_info", model.GetObjects()), &curve.GetInfo().GetXInfo());
  EXPECT_EQ(FindDynamicObject<IConstParamInfo>("c.y_info", model.GetObjects()), &curve.GetInfo().GetYInfo());
}

TEST(SkinModel, ATakenIdPublishesNeitherTheObjectNorItsCompanions) {
  CMemMessageLog log;
  // Declared outside the inner block so that the parameters can still count their deletion while
  // the model is being cleared or destroyed.
  int deletions = 0;
  {
    CSkinModel model(nullptr, nullptr, &log);
    auto* first = new CCountedParam(deletions);
    auto* second = new CCountedParam(deletions);
    ASSERT_TRUE(model.AddObject("gain", first, 1, kOwnedByModel));
    // Flags 31 ask for four companions whose ids are all free, yet none appears: the object's own
    // id is claimed first, and a failure there ends the registration.
    EXPECT_FALSE(model.AddObject("gain", second, 31, kOwnedByModel));
    EXPECT_EQ(FindDynamicObject<ICaptureParam>("gain", model.GetObjects()), first);
    EXPECT_FALSE(Has(model, "gain.info"));
    EXPECT_FALSE(Has(model, "gain.max"));
    // The refusal is reported once for the whole registration, not once for each companion that
    // was skipped.
    EXPECT_EQ(log.GetMessagesCount(0), 1);
    // Both were handed over with flags: both live until the model is cleared.
    EXPECT_EQ(deletions, 0);
    // Clear() deletes the refused parameter too. A caller that handed over ownership must not
    // delete the object itself when AddObject returns false.
    model.Clear();
    EXPECT_EQ(deletions, 2);
  }

  // A taken axis companion stops the ones after it.
  CCaptureParam placeholder;
  CCaptureCurve curve;
  CCaptureParam gain;
  CSkinModel model(nullptr, nullptr, nullptr);
  // Takes the id that the curve's first axis description will need, so the registration below
  // fails halfway.
  ASSERT_TRUE(model.AddObject("c.x_info", &placeholder, 1, 0));
  // The result is false although the curve itself has been published under c. Nothing is rolled
  // back, so a caller cannot read false as meaning that the model holds no part of the object.
  EXPECT_FALSE(model.AddObject("c", static_cast<ICaptureCurve*>(&curve), 3, 0));
  EXPECT_TRUE(Has(model, "c"));
  EXPECT_FALSE(Has(model, "c.y_info"));

  // A taken value companion fails the registration; its wrapper is deleted.
  ASSERT_TRUE(model.AddObject("g.min", &placeholder, 1, 0));
  // Flags 1 | 8 | 16 ask for g, g.min and g.max. Unlike the axis descriptions, the value
  // companions are independent of each other: g.min is taken, but g.max is still published after
  // it.
  EXPECT_FALSE(model.AddObject("g", &gain, 1 | 8 | 16, 0));
  EXPECT_TRUE(Has(model, "g"));
  EXPECT_TRUE(Has(model, "g.max"));
}

TEST(SkinModel, AnOwnedObjectWithoutFlagsIsDeletedAtOnce) {
  int deletions = 0;
  CSkinModel model(nullptr, nullptr, nullptr);
  // Success here means that the request was carried out, not that the parameter exists: with
  // ownership and no flags it is already deleted when the call returns, so the caller must not
  // touch the pointer again.
  EXPECT_TRUE(model.AddObject("unused", new CCountedParam(deletions), 0, kOwnedByModel));
  EXPECT_EQ(deletions, 1);
  EXPECT_FALSE(Has(model, "unused"));
  // Not owned: left alone.
  CCountedParam kept(deletions);
  // With flags 0 and no ownership the model keeps nothing of this parameter, which matters because
  // it is declared after the model and is destroyed before it.
  EXPECT_TRUE(model.AddObject("kept", &kept, 0, 0));
  EXPECT_EQ(deletions, 1);
}

TEST(SkinModel, ValueCompanionsDescribeTheParametersRangeAsTheirOwn) {
  // All rows start from a parameter with range 0 to 10 and default 3. A read-only minimum or
  // maximum uses its value for the whole description, so gain.max has minimum, maximum and default
  // 10. A read-only default keeps the range 0 to 10. Writable companions get the full float range,
  // and their default is the current value.
  const struct {
    const char* name;
    bool writable;
    const char* id;
    float min;
    float max;
    float defaultValue;
    float value;
  } cases[] = {
      {"Gain Default", false, "gain.default", 0.0f, 10.0f, 3.0f, 3.0f},
      {"Gain Min", false, "gain.min", 0.0f, 0.0f, 0.0f, 0.0f},
      {"Gain Max", false, "gain.max", 10.0f, 10.0f, 10.0f, 10.0f},
      {"Gain Default", true, "gain.default", -kFloatMax, kFloatMax, 3.0f, 3.0f},
      {"Gain Min", true, "gain.min", -kFloatMax, kFloatMax, 0.0f, 0.0f},
      {"Gain Max", true, "gain.max", -kFloatMax, kFloatMax, 10.0f, 10.0f},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.id) + (test.writable ? " writable" : " read only"));
    CCaptureParam param;
    CSkinModel model(nullptr, nullptr, nullptr);
    Describe(param, "Gain", 0.0f, 10.0f, 3.0f);
    // Both branches register the same parameter with the same flags. Only the static type differs,
    // and it decides whether the companions can be written.
    if (test.writable)
      ASSERT_TRUE(model.AddObject("gain", &param, 4 | 8 | 16, 0));
    else
      ASSERT_TRUE(model.AddObject("gain", static_cast<IConstCaptureParam*>(&param), 4 | 8 | 16, 0));
    // The lookup uses the read-only interface because both kinds of companion offer it. The check
    // after it asks for the writable one and expects it in the writable rows alone.
    auto* companion = FindDynamicObject<IConstCaptureParam>(test.id, model.GetObjects());
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(FindDynamicObject<ICaptureParam>(test.id, model.GetObjects()) != nullptr, test.writable);
    const IConstParamInfo& info = companion->GetInfo();
    EXPECT_STREQ(info.GetName(), test.name);
    EXPECT_EQ(info.GetMin(), test.min);
    EXPECT_EQ(info.GetMax(), test.max);
    EXPECT_EQ(info.GetDefault(), test.defaultValue);
    EXPECT_EQ(companion->GetValue(), test.value);
  }
}

TEST(SkinModel, AWritableCompanionEditsTheDescriptionThatEveryCompanionFollows) {
  CCaptureParam param;
  CSkinModel model(nullptr, nullptr, nullptr);
  Describe(param, "Gain", 0.0f, 10.0f, 3.0f);
  ASSERT_TRUE(model.AddObject("gain", &param, 1 | 4 | 8 | 16, 0));
  auto* min = FindDynamicObject<ICaptureParam>("gain.min", model.GetObjects());
  auto* defaultValue = FindDynamicObject<ICaptureParam>("gain.default", model.GetObjects());
  auto* max = FindDynamicObject<ICaptureParam>("gain.max", model.GetObjects());
  // Checked together before use, since the event counters below dereference all three pointers.
  ASSERT_TRUE(min && defaultValue && max);
  CEventCounter minEvents(min->GetValueChangedEventProvider());
  CEventCounter defaultEvents(defaultValue->GetValueChangedEventProvider());
  CEventCounter maxEvents(max->GetValueChangedEventProvider());

  // A single write through gain.min reaches the parameter's description, and the change event of
  // that description is passed on by all three companions. Default and maximum raise an event
  // although their values are unchanged, so a listener must not take the event as proof of a new
  // value.
  min->SetValue(0.25f);
  EXPECT_EQ(param.GetInfo().GetMin(), 0.25f);
  EXPECT_EQ(min->GetValue(), 0.25f);
  EXPECT_EQ(minEvents.GetCount(), 1);
  EXPECT_EQ(defaultEvents.GetCount(), 1);
  EXPECT_EQ(maxEvents.GetCount(), 1);
  // Written values are not clamped to anything.
  max->SetValue(-5.0f);
  EXPECT_EQ(param.GetInfo().GetMax(), -5.0f);
}

TEST(SkinModel, CompanionsOfAnOwnedParameterAreDisconnectedBeforeItIsDeleted) {
  // The companions follow the parameter's description, and the parameter is
  // handed over first, so it is deleted first (the sanitizer build checks
  // that no companion touches it afterwards).
  for (const bool writable : {false, true}) {
    SCOPED_TRACE(writable ? "writable" : "read only");
    CSkinModel model(nullptr, nullptr, nullptr);
    // The raw pointer stays usable after the model has taken ownership, up to the call of Clear():
    // DisconnectAll() detaches objects but does not delete them.
    auto* param = new CCaptureParam;
    Describe(*param, "Gain", 0.0f, 10.0f, 3.0f);
    if (writable)
      ASSERT_TRUE(model.AddObject("gain", param, 31, kOwnedByModel));
    else
      ASSERT_TRUE(model.AddObject("gain", static_cast<IConstCaptureParam*>(param), 31, kOwnedByModel));
    auto* max = FindDynamicObject<IConstCaptureParam>("gain.max", model.GetObjects());
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(max->GetValue(), 10.0f);
    model.DisconnectAll();
    // Detached: the companion reads its own description's default.
    EXPECT_EQ(max->GetValue(), 10.0f);
    // The old maximum and the companion's own default are both 10, so the read before this line
    // could not tell them apart. Moving the parameter's maximum to 20 does: a companion still
    // attached would now read 20.
    param->GetInfo().SetMax(20.0f);
    EXPECT_EQ(max->GetValue(), 10.0f);
    // Deletes the parameter and its companions, so both param and max dangle from here on.
    model.Clear();
  }
}

TEST(SkinModel, PersistentObjectsRaiseTheModelsEvents) {
  // The objects outlive the model, which follows them until it is destroyed.
  CCaptureParam quiet;
  CCaptureParam loud;
  Describe(quiet, "Quiet", 0.0f, 10.0f, 0.0f);
  Describe(loud, "Loud", 0.0f, 10.0f, 0.0f);
  CAction action(nullptr, false);
  CFakeCollection collection;
  CSkinModel model(nullptr, nullptr, nullptr);
  ASSERT_TRUE(model.AddObject("quiet", &quiet, 1, 0));
  ASSERT_TRUE(model.AddObject("loud", &loud, 1, 0));
  ASSERT_TRUE(model.AddObject("action", static_cast<IConstAction*>(&action), 0));
  ASSERT_TRUE(model.AddObject("bands", static_cast<ICollection*>(&collection), 0));
  // The counters are attached before anything is made persistent, so their totals would also show
  // an event raised by MakePersistent itself.
  CEventCounter objectEvents(model.GetObjectChangedEventProvider());
  CEventCounter stateEvents(model.GetStateChangedEventProvider());

  // The second argument chooses the events: with false a change raises the object event alone,
  // with true it raises the state event too. A repeated call, an unknown id and a null id are all
  // refused with false.
  EXPECT_TRUE(model.MakePersistent("quiet", false));
  EXPECT_FALSE(model.MakePersistent("quiet", false));
  EXPECT_TRUE(model.MakePersistent("loud", true));
  EXPECT_TRUE(model.MakePersistent("action", true));
  EXPECT_TRUE(model.MakePersistent("bands", true));
  EXPECT_FALSE(model.MakePersistent("missing", true));
  EXPECT_FALSE(model.MakePersistent(nullptr, true));

  quiet.SetValue(1.0f);
  EXPECT_EQ(objectEvents.GetCount(), 1);
  EXPECT_EQ(stateEvents.GetCount(), 0);
  // Running totals of object and state events: quiet brings them to 1 and 0, loud to 2 and 1, the
  // action leaves them as they are, and the collection ends at 3 and 2.
  loud.SetValue(1.0f);
  EXPECT_EQ(objectEvents.GetCount(), 2);
  EXPECT_EQ(stateEvents.GetCount(), 1);
  // An action can be made persistent, but neither a change of its enabled flag nor its execution
  // counts as a change of the model.
  action.SetEnabled(false);
  action.Execute();
  EXPECT_EQ(objectEvents.GetCount(), 2);
  collection.SetCount(2);
  EXPECT_EQ(objectEvents.GetCount(), 3);
  EXPECT_EQ(stateEvents.GetCount(), 2);
  // The alive flag does not gate them.
  EXPECT_FALSE(model.IsEnabled());

  // An action is never saved.
  CSkinModel::CState state;
  // Four objects are persistent, but only three are saved: the two parameters and the count of the
  // collection. Being persistent with or without the state event makes no difference, as quiet is
  // saved as well.
  model.GetState(state);
  EXPECT_EQ(state.GetParamStates().size(), 2u);
  EXPECT_EQ(state.GetCollectionCountStates().size(), 1u);
  EXPECT_TRUE(state.GetStringStates().empty());
}

TEST(SkinModel, ExposedObjectsAreTheSameDynamicObjects) {
  CSkinModel model(nullptr, nullptr, nullptr);
  CCaptureParam param;
  ASSERT_TRUE(model.AddObject("gain", &param, 1, 0));
  EXPECT_TRUE(model.Expose("gain"));
  EXPECT_FALSE(model.Expose("gain"));
  EXPECT_FALSE(model.Expose("missing"));
  // The pointers are equal, so exposing adds a second entry for the existing dynamic object and
  // does not wrap it again. The persistent set is independent and stays empty.
  EXPECT_EQ(model.GetExposedObjects().Get("gain"), model.GetObjects().Get("gain"));
  EXPECT_EQ(model.GetPersistentObjects().Get("gain"), nullptr);
}

TEST(SkinModel, ARemovedObjectIsForgottenButStillOwned) {
  int deletions = 0;
  CSkinModel model(nullptr, nullptr, nullptr);
  auto* param = new CCountedParam(deletions);
  // Flags 1 | 2 publish gain and gain.info, which lets the test show that removal works on a
  // single id.
  ASSERT_TRUE(model.AddObject("gain", param, 1 | 2, kOwnedByModel));
  ASSERT_TRUE(model.MakePersistent("gain", true));
  ASSERT_TRUE(model.Expose("gain"));
  CEventCounter objectEvents(model.GetObjectChangedEventProvider());
  CEventCounter stateEvents(model.GetStateChangedEventProvider());

  // One call takes the id out of all three sets and stops following the object. It does not delete
  // it, so the pointer kept by the test is still good for the writes below.
  model.RemoveObject("gain");
  EXPECT_FALSE(Has(model, "gain"));
  EXPECT_EQ(model.GetPersistentObjects().Get("gain"), nullptr);
  EXPECT_EQ(model.GetExposedObjects().Get("gain"), nullptr);
  // Companions stay.
  EXPECT_TRUE(Has(model, "gain.info"));
  // Changes both the description and the value, either of which might have reached the model if it
  // were still listening.
  param->GetInfo().SetMax(1.0f);
  param->SetValue(1.0f);
  EXPECT_EQ(objectEvents.GetCount(), 0);
  EXPECT_EQ(stateEvents.GetCount(), 0);
  // The id can be used again.
  CCaptureParam other;
  // This parameter is declared after the model and so is destroyed first. The call of Clear()
  // below makes the model let go of it while it still exists.
  EXPECT_TRUE(model.AddObject("gain", &other, 1, 0));
  // Removing what the model does not hold is harmless.
  model.RemoveObject("missing");
  model.RemoveObject(nullptr);
  // Still 0 after the removal and after the id was given to another object: reusing an id does not
  // release the object that held it before.
  EXPECT_EQ(deletions, 0);
  model.Clear();
  EXPECT_EQ(deletions, 1);
}

TEST(SkinModel, RemovingOneModelsObjectsFromAnotherIgnoresMissingIds) {
  CSkinModel parent(nullptr, nullptr, nullptr);
  CSkinModel item(nullptr, nullptr, nullptr);
  CCaptureParam a;
  CCaptureParam b;
  CCaptureParam c;
  ASSERT_TRUE(item.AddObject("item.a", &a, 1, 0));
  ASSERT_TRUE(item.AddObject("item.b", &b, 1, 0));
  ASSERT_TRUE(parent.AddObject("item.a", &a, 1, 0));
  ASSERT_TRUE(parent.AddObject("other", &c, 1, 0));
  ASSERT_TRUE(parent.MakePersistent("item.a", true));
  // The ids come from the first model and are removed from the second. The id item.b is not
  // registered in the parent and is passed over, other is not an id of the item and stays, and the
  // item model itself is left unchanged.
  RemoveModelObjects(item, parent);
  EXPECT_FALSE(Has(parent, "item.a"));
  EXPECT_TRUE(Has(parent, "other"));
  EXPECT_EQ(parent.GetPersistentObjects().Get("item.a"), nullptr);
  EXPECT_TRUE(Has(item, "item.a"));
}

TEST(SkinModel, TheEnabledEventComesOnChangesOnly) {
  CSkinModel model(nullptr, nullptr, nullptr);
  CEventCounter events(model.GetEnabledEventProvider());
  model.SetEnabled(false);
  EXPECT_EQ(events.GetCount(), 0);
  model.SetEnabled(true);
  model.SetEnabled(true);
  EXPECT_EQ(events.GetCount(), 1);
  EXPECT_TRUE(model.IsEnabled());
  // Disconnecting also switches the model off, and that counts as a change: the totals go from 1
  // for switching on to 2. On a model that is already off there would be no change to report.
  model.DisconnectAll();
  EXPECT_FALSE(model.IsEnabled());
  EXPECT_EQ(events.GetCount(), 2);
}

TEST(SkinModel, TeardownDisconnectsConnectorsThenLinksThenDeletesInOrder) {
  CJournal journal;
  // Lives outside the block so that it outlasts the model, which does not own it but disconnects
  // it. The journal is declared first because all these objects write to it.
  CJournalConnector outside(journal, "outside connector");
  {
    CSkinModel model(nullptr, nullptr, nullptr);
    // Links and connectors are added alternately on purpose, so that the order of teardown cannot
    // be mistaken for the order of registration.
    model.AddLink(new CJournalLink(journal, "link 1"), kOwnedByModel);
    model.AddDisconnect(new CJournalConnector(journal, "connector 1"), kOwnedByModel);
    model.AddLink(new CJournalLink(journal, "link 2"), kOwnedByModel);
    // AddToList takes no ownership flag: the object is handed over for deletion alone and has no
    // part in disconnecting.
    model.AddToList(new CJournalObject(journal, "object"));
    model.AddDisconnect(&outside, 0);
    model.DisconnectAll();
    // The second call must add nothing to the journal. Teardown can thus be started explicitly and
    // run again from the destructor.
    model.DisconnectAll();
    // Connectors come first although link 1 was added before them. Within each group the order of
    // registration holds, and ownership plays no part: the outside connector is disconnected like
    // the owned one.
    EXPECT_EQ(journal, (CJournal{"disconnect connector 1", "disconnect outside connector", "disconnect link 1",
                                 "disconnect link 2"}));
    // Emptied so that the check after the block sees only what the destructor writes. The outside
    // connector is missing there because the model does not own it.
    journal.clear();
  }
  // The destructor clears: nothing is disconnected twice, and the owned
  // objects go in the order they were handed over.
  EXPECT_EQ(journal, (CJournal{"delete link 1", "delete connector 1", "delete link 2", "delete object"}));
}

TEST(SkinModel, ALinkIsDisconnectedBeforeTheObjectsItJoinsAreDeleted) {
  // The parameters are handed over before the link: without the ordered
  // teardown the link would leave their event providers after they are gone
  // (the sanitizer build checks it).
  auto model = std::make_unique<CSkinModel>(nullptr, nullptr, nullptr);
  auto* source = new CCaptureParam;
  auto* target = new CCaptureParam;
  ASSERT_TRUE(model->AddObject("source", source, 1, kOwnedByModel));
  ASSERT_TRUE(model->AddObject("target", target, 1, kOwnedByModel));
  auto* link = new CCaptureParamLink;
  // The link is given both ends before it is enabled, so it is active between two live parameters
  // when the model is torn down.
  link->SetSource(source);
  link->SetTarget(target);
  link->SetEnabled(true);
  model->AddLink(link, kOwnedByModel);
  // The destructor is the only teardown here, with no DisconnectAll() before it, so it has to
  // disconnect the link by itself before it deletes source and target in their order of handover.
  model.reset();
}

TEST(SkinModel, WrappersAndCollectionsAreDisconnectedAtTeardown) {
  CCaptureParam param;
  // The collections are declared before the model because the model may still call them while it
  // is torn down.
  CFakeCollection collection;
  CFakeCollection refused;
  CSkinModel model(nullptr, nullptr, nullptr);
  Describe(param, "Gain", 0.0f, 10.0f, 3.0f);
  // The parameter's description is passed twice: as the one whose maximum is followed, 10, and as
  // the wrapper's own, whose default is 3. The two numbers differ, so the reads below show whether
  // the wrapper is attached.
  auto* wrapper = Orrin::DataModel::CreateConstParamInfoWrapper(param.GetInfo(), param.GetInfo(),
                                                                Orrin::DataModel::EParamInfoField::Max);
  ASSERT_TRUE(model.AddObject("gain.top", wrapper, 1, kOwnedByModel));
  ASSERT_TRUE(model.AddObject("bands", static_cast<ICollection*>(&collection), 0));
  // A refused collection is not disconnected by the model.
  EXPECT_FALSE(model.AddObject("bands", static_cast<ICollection*>(&refused), 0));
  EXPECT_EQ(wrapper->GetValue(), 10.0f);
  model.DisconnectAll();
  // A detached wrapper reads its own description's default.
  EXPECT_EQ(wrapper->GetValue(), 3.0f);
  // The model disconnects a collection it does not own, since registration and not ownership puts
  // it on the list. The refused one never got there, so its count stays 0.
  EXPECT_EQ(collection.GetDisconnects(), 1);
  EXPECT_EQ(refused.GetDisconnects(), 0);
}


// The description of a link's enabled flag, published as the model factory
// publishes it: off by default.
CParamInfo EnabledDescription() {
  CParamInfo description;
  description.SetName("enabled");
  // The flag is shown as a number: 1 for on and 0 for off. The default of 0 lets the tests tell a
  // detached wrapper from one that follows an enabled source.
  description.SetMax(1.0f);
  description.SetDefault(0.0f);
  return description;
}

TEST(SkinModel, AnOwnedWrapperRefusedForATakenIdLetsGoOfItsOwnerBeforeAnythingIsDeleted) {
  // Two links of one id, each with its enabled flag: the second flag's name
  // is taken. The model keeps the refused wrapper until it is cleared, after
  // the link that it follows, which was handed over before it: cleared, the
  // model deleted that link first and the wrapper then left the link's
  // event provider (the sanitizer build reports the read of freed memory).
  auto model = std::make_unique<CSkinModel>(nullptr, nullptr, nullptr);
  IParamWrapper* flags[2] = {};
  // Iterates by reference to the pointers so that the assignment below fills the array. Both
  // rounds use the same id, and the second is the one refused.
  for (IParamWrapper*& flag : flags) {
    auto* link = new CMultipleCaptureParamLink;
    // Switched on so that an attached wrapper reads 1, which differs from the default of 0 that a
    // detached one reads.
    link->SetEnabled(true);
    model->AddLink(link, kOwnedByModel);
    flag = Orrin::DataModel::CreateEnableWrapper(*link, EnabledDescription(), true);
    // The result is not checked because it differs between the rounds. Flags 7 = 1 + 2 + 4 ask for
    // the flag, its description and its default, and ownership passes to the model in both rounds.
    model->AddObject("link.enabled", flag, 7, kOwnedByModel);
  }
  EXPECT_EQ(FindDynamicObject<ICaptureParam>("link.enabled", model->GetObjects()), flags[0]);
  // Refusal does not detach an owned wrapper: it still follows its link and reads 1. So the model
  // has to remember it for disconnecting even though no id leads to it.
  EXPECT_EQ(flags[1]->GetValue(), 1.0f);
  model->DisconnectAll();
  // Detached, both read their description's default: neither follows its
  // link any longer.
  EXPECT_EQ(flags[0]->GetValue(), 0.0f);
  EXPECT_EQ(flags[1]->GetValue(), 0.0f);
  // Deletion goes by handover, so each link is gone before the wrapper that followed it. That
  // works because DisconnectAll() above has already detached both wrappers.
  model.reset();
}

TEST(SkinModel, WhatTheCallerKeepsOfARefusedRegistrationIsLeftToIt) {
  // Refused and not owned, a wrapper or a collection is the caller's: the
  // model neither disconnects nor deletes it. Owned, a refused collection is
  // disconnected once, as a published one.
  TValue<bool, Orrin::Core::CEventProvider> value(true);
  CParamInfo description = EnabledDescription();
  CCaptureParam placeholder;
  CFakeCollection published, refused, ownedRefused;
  // A raw pointer, because the model takes this collection over even though it refuses the id. It
  // may be used only inside the block below, as the model deletes it at the end.
  auto* owned = new CFakeCollection;
  // Declared after the value it follows, so it is destroyed first and can leave the value's event
  // provider while that still exists.
  std::unique_ptr<IParamWrapper> wrapper(Orrin::DataModel::CreateValueWrapper(value, description));
  {
    CSkinModel model(nullptr, nullptr, nullptr);
    ASSERT_TRUE(model.AddObject("taken", &placeholder, 1, 0));
    EXPECT_FALSE(model.AddObject("taken", wrapper.get(), 7, 0));
    ASSERT_TRUE(model.AddObject("bands", static_cast<ICollection*>(&published), 0));
    EXPECT_FALSE(model.AddObject("bands", static_cast<ICollection*>(&refused), 0));
    EXPECT_FALSE(model.AddObject("bands", static_cast<ICollection*>(owned), kOwnedByModel));
    model.DisconnectAll();
    // The wrapper reads the live value, 1. Had the model detached it, it would read the default of
    // its description, 0.
    EXPECT_EQ(wrapper->GetValue(), 1.0f);
    EXPECT_EQ(published.GetDisconnects(), 1);
    EXPECT_EQ(refused.GetDisconnects(), 0);
    // Ownership makes the difference between the two refused collections: the model disconnects
    // the one it will delete and leaves the caller's alone.
    EXPECT_EQ(owned->GetDisconnects(), 1);
  }
  EXPECT_EQ(wrapper->GetValue(), 1.0f);
  // The read of 1 just before shows that the wrapper is still attached after the model is gone.
  // Without it the 0 expected after this write would prove nothing, because 0 is also what a
  // detached wrapper reads.
  value.SetValue(false);
  EXPECT_EQ(wrapper->GetValue(), 0.0f);
}

} // namespace
