// The skin model's state: what is saved, how a restore writes it (collection
// counts first and kept in range, defaults for what the state leaves out,
// links paused and the model asleep meanwhile, what it wrote left as it was
// by the links it resumes), the record's layout and its versions, the bound
// of what is written (not of what is kept), and stored states that are
// broken or hostile.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "SkinEngine/SkinModel.h"
#include "core/MemDataObject.h"
#include "core/ObjectFactory.h"
#include "core/ThreadInvokers.h"
#include "core/XmlDataObject.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/LinkLimits.h"
#include "math/Constants.h"
#include "math/StartupRegistration.h"
#include "math/SweptValues.h"
#include "core/MessageLog.h"
#include "datamodel/Recorders.h"
#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/ModelFactory.h"
#include "datamodel/LinkTestSupport.h"
#include "skinengine/SkinModelTestSupport.h"
#include "support/EventCounter.h"
#include "support/LongestRecording.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

using Orrin::DataModel::ICollection;
using Orrin::DataModel::kMaxCollectionCount;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureString;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::CConstCaptureString;
using Orrin::Math::CConstantBinaryFunction;
using Orrin::Math::CConstantFunction;
using Orrin::Serialization::CXmlDataObject;
using Orrin::SkinEngine::CSkinModel;
using Orrin::SkinEngine::ICaptureCurve;
using Orrin::SkinEngine::ICaptureString;
using Orrin::SkinEngine::IConstCaptureString;
using Orrin::System::CPumpedThreadInvoker;
using OrrinTest::CFakeCollection;
using OrrinTest::CJournal;
using OrrinTest::CJournalLink;
using OrrinTest::CPlainCollection;

namespace {

class StateEnvironment : public testing::Environment {
public:
  void SetUp() override { Orrin::Runtime::RegisterFrameworkClasses(Orrin::Runtime::GetFactoryRegistry()); }
};
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new StateEnvironment);

void Describe(CCaptureParam& param, float min, float max, float defaultValue) {
  param.GetInfo().SetMin(min);
  param.GetInfo().SetMax(max);
  param.GetInfo().SetDefault(defaultValue);
  param.SetValue(defaultValue);
}

// A model as a file would build it: a parameter, a curve, a surface from
// another thread, a string, a read-only string and a collection whose items
// each hold a persistent parameter "bands[i].level". Every object is
// persistent.
class CStateModel {
public:
  CStateModel() {
    Describe(m_gain, 0.0f, 10.0f, 3.0f);
    Describe(m_mix, 0.0f, 1.0f, 0.5f);
    m_shape.GetInfo().GetYInfo().SetDefault(0.75f);
    m_shape.SetValue(m_shape.GetInfo().GetDefaultCurve());
    m_label.GetInfo().SetDefaultText("untitled");
    m_label.SetValue("untitled");
    m_model.AddObject("gain", &m_gain, 1, 0);
    m_model.AddObject("mix", &m_mix, 1, 0);
    m_model.AddObject("shape", static_cast<ICaptureCurve*>(&m_shape), 1, 0);
    m_model.AddObject("map", &m_map, 1, 0);
    m_model.AddObject("label", static_cast<ICaptureString*>(&m_label), 1, 0);
    m_model.AddObject("version", static_cast<IConstCaptureString*>(&m_fixed), 1, 0);
    m_model.AddObject("bands", static_cast<ICollection*>(&m_bands), 0);
    for (const char* id : {"gain", "mix", "shape", "map", "label", "version", "bands"})
      m_model.MakePersistent(id, true);
  }
  CStateModel(const CStateModel&) = delete;
  CStateModel& operator=(const CStateModel&) = delete;

  CSkinModel& Model() { return m_model; }
  CCaptureParam& Gain() { return m_gain; }
  CCaptureParam& Mix() { return m_mix; }
  CCaptureCurve& Shape() { return m_shape; }
  CCaptureSurface& MapTarget() { return m_mapTarget; }
  OrrinTest::CSurfaceMTProxy& Map() { return m_map; }
  CCaptureString& Label() { return m_label; }
  CFakeCollection& Bands() { return m_bands; }
  CCaptureParam& Level(int index) { return *m_levels.at(static_cast<size_t>(index)); }
  int GetLevelCount() const { return static_cast<int>(m_levels.size()); }

private:
  void Resize(int from, int to) {
    for (int i = from; i < to; ++i) {
      auto level = std::make_unique<CCaptureParam>();
      Describe(*level, 0.0f, 1.0f, 0.0f);
      const std::string id = "bands[" + std::to_string(i) + "].level";
      m_model.AddObject(id.c_str(), level.get(), 1, 0);
      m_model.MakePersistent(id.c_str(), true);
      m_levels.push_back(std::move(level));
    }
    for (int i = from - 1; i >= to; --i) {
      m_model.RemoveObject(("bands[" + std::to_string(i) + "].level").c_str());
      m_levels.pop_back();
    }
  }

  CPumpedThreadInvoker m_invoker;
  CCaptureParam m_gain;
  CCaptureParam m_mix;
  CCaptureCurve m_shape;
  CCaptureSurface m_mapTarget;
  OrrinTest::CSurfaceMTProxy m_map{m_mapTarget, m_invoker, m_invoker};
  CCaptureString m_label;
  CConstCaptureString m_fixed{"1.8"};
  std::vector<std::unique_ptr<CCaptureParam>> m_levels;
  CFakeCollection m_bands{0, 8, [this](int from, int to) { Resize(from, to); }};
  CSkinModel m_model{nullptr, nullptr, nullptr};
};

std::string ToXml(const Orrin::Serialization::ISerialize& object) {
  CXmlDataObject xml("Preset");
  EXPECT_TRUE(object.Serialize(xml));
  char* text = nullptr;
  EXPECT_TRUE(xml.WriteToString(text));
  const std::unique_ptr<char[]> owned(text);
  return text ? text : "";
}

std::unique_ptr<CXmlDataObject> FromXml(const std::string& text) {
  auto xml = std::make_unique<CXmlDataObject>("Preset");
  EXPECT_TRUE(xml->ReadFromBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())))
      << xml->GetLoadError();
  return xml;
}

// The XML of a preset holding the state record with the given content.
std::string StateXml(const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><Preset><state>" + content + "</state></Preset>";
}

float SurfaceValue(OrrinTest::CSurfaceMTProxy& surface) { return surface.GetValue().GetValue(0.0f, 0.0f); }

// Adds count persistent curves "recording0", "recording1" ... to the model
// (the curves must outlive it).
void AddRecordingCurves(CSkinModel& model, std::vector<std::unique_ptr<CCaptureCurve>>& curves, int count) {
  for (int i = 0; i < count; ++i) {
    curves.push_back(std::make_unique<CCaptureCurve>());
    const std::string id = "recording" + std::to_string(i);
    ASSERT_TRUE(model.AddObject(id.c_str(), static_cast<ICaptureCurve*>(curves.back().get()), 1, 0));
    ASSERT_TRUE(model.MakePersistent(id.c_str(), true));
  }
}

int PointsCount(const CCaptureCurve& curve) {
  const auto* recording = dynamic_cast<const Orrin::Math::CSweptValues*>(&curve.GetValue());
  return recording ? recording->GetPointsCount() : 0;
}

// A model loaded from a model file that holds body inside its MODEL element.
class CModelFile {
public:
  explicit CModelFile(const std::string& body) {
    const std::string path = m_folder.File("model.model");
    OrrinTest::WriteFile(path, "<MODEL>" + body + "</MODEL>");
    EXPECT_TRUE(Orrin::SkinEngine::LoadModelFile(m_model, path.c_str(), &m_log));
    EXPECT_EQ(0, m_log.GetMessagesCount(Orrin::Core::IMessageLog::kError))
        << testing::PrintToString(OrrinTest::Messages(m_log));
  }
  CModelFile(const CModelFile&) = delete;
  CModelFile& operator=(const CModelFile&) = delete;

  CSkinModel& Model() { return m_model; }
  Orrin::SkinEngine::ICaptureParam& Param(const char* id) {
    auto* param =
        Orrin::SkinEngine::FindDynamicObject<Orrin::SkinEngine::ICaptureParam>(id, m_model.GetObjects());
    EXPECT_NE(nullptr, param) << id;
    return param ? *param : m_model.GetMissingParam();
  }

private:
  OrrinTest::CTempDir m_folder;
  Orrin::CoreUtilities::CMemMessageLog m_log;
  CSkinModel m_model{nullptr, nullptr, &m_log};
};

TEST(SkinModelState, AModelWithoutPersistentObjectsSavesEmptyLists) {
  CSkinModel model(nullptr, nullptr, nullptr);
  EXPECT_EQ(ToXml(model), "<?xml version=\"1.0\" encoding=\"utf-8\" ?><Preset><state><version>2</version>"
                          "<paramStates><paramCount>0</paramCount></paramStates>"
                          "<curveStates><curveCount>0</curveCount></curveStates>"
                          "<surfaceStates><surfaceCount>0</surfaceCount></surfaceStates>"
                          "<stringStates><stringCount>0</stringCount></stringStates>"
                          "<collectionCountStates><collectionCount>0</collectionCount></collectionCountStates>"
                          "</state></Preset>");
}

TEST(SkinModelState, TheRecordNamesEachValueByItsId) {
  CCaptureParam gain;
  CSkinModel model(nullptr, nullptr, nullptr);
  Describe(gain, 0.0f, 1.0f, 0.5f);
  ASSERT_TRUE(model.AddObject("gain", &gain, 1, 0));
  ASSERT_TRUE(model.MakePersistent("gain", true));
  const std::string xml = ToXml(model);
  EXPECT_NE(xml.find("<paramStates><paramCount>1</paramCount><param0><name>gain</name><value>0.5</value></param0>"
                     "</paramStates>"),
            std::string::npos)
      << xml;
}

TEST(SkinModelState, ARestoredModelHasTheSameValuesAndWritesTheSameRecord) {
  CStateModel first;
  first.Gain().SetValue(7.5f);
  first.Mix().SetValue(0.125f);
  first.Shape().SetValue(CConstantFunction(0.3f));
  first.Map().SetValue(CConstantBinaryFunction(0.9f));
  first.Label().SetValue("bright");
  first.Bands().SetCount(3);
  first.Level(0).SetValue(0.25f);
  first.Level(2).SetValue(1.0f);
  const std::string saved = ToXml(first.Model());

  CStateModel second;
  EXPECT_TRUE(second.Model().DeSerialize(*FromXml(saved)));
  EXPECT_TRUE(second.Model().IsEnabled());
  EXPECT_EQ(second.Gain().GetValue(), 7.5f);
  EXPECT_EQ(second.Mix().GetValue(), 0.125f);
  EXPECT_EQ(second.Shape().GetValue().GetValue(123.0f), 0.3f);
  EXPECT_EQ(SurfaceValue(second.Map()), 0.9f);
  EXPECT_STREQ(second.Label().GetValue(), "bright");
  // The collection was resized before the values of its items were applied.
  ASSERT_EQ(second.GetLevelCount(), 3);
  EXPECT_EQ(second.Level(0).GetValue(), 0.25f);
  EXPECT_EQ(second.Level(1).GetValue(), 0.0f);
  EXPECT_EQ(second.Level(2).GetValue(), 1.0f);
  EXPECT_EQ(ToXml(second.Model()), saved);
}

TEST(SkinModelState, WhatTheStateLeavesOutReturnsToItsDefault) {
  CStateModel model;
  model.Gain().SetValue(9.0f);
  model.Shape().SetValue(CConstantFunction(0.1f));
  model.Map().SetValue(CConstantBinaryFunction(0.4f));
  model.Label().SetValue("changed");
  // A state that names only "mix", an object the model lacks, a string under
  // a parameter's id and the read-only string.
  CSkinModel::CState state;
  state.GetParamStates().emplace_back("mix", 0.75f);
  state.GetParamStates().emplace_back("gone", 1.0f);
  state.GetParamStates().emplace_back("label", 1.0f);
  state.GetStringStates().emplace_back("version", Orrin::Core::CCharString("9.9"));
  // An object the model has but does not keep in its state.
  CCaptureParam loose;
  Describe(loose, 0.0f, 1.0f, 0.0f);
  ASSERT_TRUE(model.Model().AddObject("loose", &loose, 1, 0));
  state.GetParamStates().emplace_back("loose", 1.0f);
  model.Model().SetState(state);
  EXPECT_EQ(loose.GetValue(), 0.0f);

  EXPECT_EQ(model.Mix().GetValue(), 0.75f);
  EXPECT_EQ(model.Gain().GetValue(), 3.0f);
  EXPECT_EQ(model.Shape().GetValue().GetValue(0.0f), 0.75f);
  // A surface keeps its value; so does a string the state names with the
  // wrong kind of entry.
  EXPECT_EQ(SurfaceValue(model.Map()), 0.4f);
  EXPECT_STREQ(model.Label().GetValue(), "changed");
  // A read-only string is saved but never restored.
  CSkinModel::CState saved;
  model.Model().GetState(saved);
  bool versionSaved = false;
  for (const auto& entry : saved.GetStringStates())
    versionSaved = versionSaved || (entry.GetName() == "version" && entry.GetValue() == "1.8");
  EXPECT_TRUE(versionSaved);
}

TEST(SkinModelState, ARestoreWritesWithLinksPausedWhileTheModelSleeps) {
  CJournal journal;
  CStateModel model;
  auto* link = new CJournalLink(journal, "link");
  model.Model().AddLink(link, Orrin::SkinEngine::kOwnedByModel);
  model.Model().SetEnabled(true);
  CJournal seen;
  OrrinTest::CEventCounter probe(model.Gain().GetValueChangedEventProvider(), [&] {
    seen.push_back(std::string(link->IsPaused() ? "paused" : "running") +
                   (model.Model().IsEnabled() ? " alive" : " asleep"));
  });
  CSkinModel::CState state;
  state.GetParamStates().emplace_back("gain", 4.0f);
  model.Model().SetState(state);
  EXPECT_EQ(seen, CJournal{"paused asleep"});
  EXPECT_EQ(journal, (CJournal{"pause link", "resume link"}));
  EXPECT_TRUE(model.Model().IsEnabled());
  // Writing outside a restore is not paused.
  model.Gain().SetValue(5.0f);
  EXPECT_EQ(seen.back(), "running alive");
}

TEST(SkinModelState, ARestoreFirstTakesOverWhatProxiesHaveWaiting) {
  CStateModel model;
  // The surface changes on its own thread; the delivery is still queued.
  model.MapTarget().SetValue(CConstantBinaryFunction(0.6f));
  EXPECT_NE(SurfaceValue(model.Map()), 0.6f);
  CSkinModel::CState empty;
  model.Model().SetState(empty);
  EXPECT_EQ(SurfaceValue(model.Map()), 0.6f);
}

TEST(SkinModelState, RestoredCollectionCountsStayInTheirRange) {
  const struct {
    int saved;
    int min;
    int max;
    int expected;
  } cases[] = {
      {3, 0, 8, 3},
      {2147483647, 0, 2147483647, kMaxCollectionCount},
      {2147483647, 0, 8, 8},
      {-5, 0, 8, 0},
      {-2147483647 - 1, 0, 8, 0},
      {1, 2, 8, 2},
      {100, 2, 8, 8},
      // A minimum above the maximum gives the maximum.
      {5, 6, 4, 4},
      {5, -3, 10, 5},
      {-1, -3, 10, 0},
      {7, 0, -2, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.saved) + " in [" + std::to_string(test.min) + ", " +
                 std::to_string(test.max) + "]");
    CFakeCollection collection(test.min, test.max);
    CSkinModel model(nullptr, nullptr, nullptr);
    ASSERT_TRUE(model.AddObject("bands", static_cast<ICollection*>(&collection), 0));
    ASSERT_TRUE(model.MakePersistent("bands", true));
    CSkinModel::CState state;
    state.GetCollectionCountStates().emplace_back("bands.count", test.saved);
    model.SetState(state);
    EXPECT_EQ(collection.GetCount(), test.expected);
  }
  // A collection without a declared range is kept within the engine's cap.
  for (const int saved : {2147483647, -7}) {
    CPlainCollection collection;
    CSkinModel model(nullptr, nullptr, nullptr);
    ASSERT_TRUE(model.AddObject("plain", static_cast<ICollection*>(&collection), 0));
    ASSERT_TRUE(model.MakePersistent("plain", true));
    CSkinModel::CState state;
    state.GetCollectionCountStates().emplace_back("plain.count", saved);
    model.SetState(state);
    EXPECT_EQ(collection.GetCount(), saved < 0 ? 0 : kMaxCollectionCount);
  }
}

TEST(SkinModelState, AnUnchangedCountIsNotSetAgain) {
  CStateModel model;
  model.Bands().SetCount(2);
  CSkinModel::CState state;
  model.Model().GetState(state);
  model.Model().SetState(state);
  EXPECT_EQ(model.Bands().GetRequests(), std::vector<int>{2});
}

// The body of a state record whose lists hold the given content (each list
// empty unless given).
std::string Record(const std::string& version, const std::string& params, const std::string& counts,
                   const std::string& strings = "<stringCount>0</stringCount>") {
  return version + "<paramStates>" + params + "</paramStates><curveStates><curveCount>0</curveCount></curveStates>" +
         "<surfaceStates><surfaceCount>0</surfaceCount></surfaceStates><stringStates>" + strings +
         "</stringStates><collectionCountStates>" + counts + "</collectionCountStates>";
}

TEST(SkinModelState, OlderRecordsRestoreValuesWithoutCollectionCounts) {
  const std::string params = "<paramCount>1</paramCount><param0><name>gain</name><value>6</value></param0>";
  const std::string counts =
      "<collectionCount>1</collectionCount><collection0><name>bands.count</name><value>4</value></collection0>";
  const struct {
    const char* name;
    std::string version;
    int bands;
  } cases[] = {
      {"version 2", "<version>2</version>", 4},
      {"version 1", "<version>1</version>", 0},
      {"no version", "", 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CStateModel model;
    EXPECT_TRUE(model.Model().DeSerialize(*FromXml(StateXml(Record(test.version, params, counts)))));
    EXPECT_EQ(model.Gain().GetValue(), 6.0f);
    EXPECT_EQ(model.Bands().GetCount(), test.bands);
  }
  // Version 1 does not even need the list.
  CStateModel model;
  const std::string withoutCounts = "<version>1</version><paramStates>" + params +
                                    "</paramStates><curveStates><curveCount>0</curveCount></curveStates>"
                                    "<surfaceStates><surfaceCount>0</surfaceCount></surfaceStates>"
                                    "<stringStates><stringCount>0</stringCount></stringStates>";
  EXPECT_TRUE(model.Model().DeSerialize(*FromXml(StateXml(withoutCounts))));
  EXPECT_EQ(model.Gain().GetValue(), 6.0f);
}

TEST(SkinModelState, ABrokenEntryKeepsTheEntriesBeforeItAndFailsTheRecord) {
  const std::string params = "<paramCount>3</paramCount><param0><name>gain</name><value>6</value></param0>"
                             "<param1><name>mix</name></param1>"
                             "<param2><name>gain</name><value>8</value></param2>";
  CSkinModel::CState state;
  const auto xml = FromXml(StateXml(Record("<version>2</version>", params, "<collectionCount>0</collectionCount>")));
  EXPECT_FALSE(xml->ReadObject("state", state));
  ASSERT_EQ(state.GetParamStates().size(), 1u);
  EXPECT_STREQ(state.GetParamStates().front().GetName().GetString(), "gain");

  // The model keeps its values.
  CStateModel model;
  model.Gain().SetValue(1.0f);
  EXPECT_FALSE(model.Model().DeSerialize(*xml));
  EXPECT_EQ(model.Gain().GetValue(), 1.0f);
  EXPECT_FALSE(model.Model().IsEnabled());
}

// Stored states that a broken or hostile preset could hold. Each must be read
// in bounded time (a huge count must not make the reader try billions of
// entries) and refused as a whole, leaving the model as it was.
TEST(SkinModelState, HostileRecordsAreRefusedQuickly) {
  const std::string goodParams = "<paramCount>1</paramCount><param0><name>gain</name><value>6</value></param0>";
  const std::string noCounts = "<collectionCount>0</collectionCount>";
  const struct {
    const char* name;
    std::string record;
  } cases[] = {
      {"huge parameter count", Record("<version>2</version>", "<paramCount>2147483647</paramCount>", noCounts)},
      {"huge count after good entries",
       Record("<version>2</version>",
              "<paramCount>2147483647</paramCount><param0><name>gain</name><value>6</value></param0>", noCounts)},
      {"huge collection count", Record("<version>2</version>", goodParams, "<collectionCount>2147483647</collectionCount>")},
      {"huge string count",
       Record("<version>2</version>", goodParams, noCounts, "<stringCount>2147483647</stringCount>")},
      {"missing list count", Record("<version>2</version>", "", noCounts)},
      {"value that is no number",
       Record("<version>2</version>", "<paramCount>1</paramCount><param0><name>gain</name><value>x</value></param0>",
              noCounts)},
      {"value that is an object",
       Record("<version>2</version>",
              "<paramCount>1</paramCount><param0><name>gain</name><value><a>1</a></value></param0>", noCounts)},
      {"list that is a number", "<version>2</version><paramStates>5</paramStates>"},
      {"missing lists", "<version>2</version>"},
      {"truncated record", "<version>2</version><paramStates>" + goodParams + "</paramStates>"},
      {"curve of an unknown class",
       "<version>2</version><paramStates>" + goodParams +
           "</paramStates><curveStates><curveCount>1</curveCount><curve0><name>shape</name><value>"
           "<isNull>0</isNull><type>{00000000-0000-0000-0000-000000000000}</type><content/></value></curve0>"
           "</curveStates><surfaceStates><surfaceCount>0</surfaceCount></surfaceStates>"
           "<stringStates><stringCount>0</stringCount></stringStates>"
           "<collectionCountStates><collectionCount>0</collectionCount></collectionCountStates>"},
      {"null curve",
       "<version>2</version><paramStates>" + goodParams +
           "</paramStates><curveStates><curveCount>1</curveCount><curve0><name>shape</name><value>"
           "<isNull>1</isNull></value></curve0></curveStates><surfaceStates><surfaceCount>0</surfaceCount>"
           "</surfaceStates><stringStates><stringCount>0</stringCount></stringStates>"
           "<collectionCountStates><collectionCount>0</collectionCount></collectionCountStates>"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CStateModel model;
    model.Gain().SetValue(1.0f);
    EXPECT_FALSE(model.Model().DeSerialize(*FromXml(StateXml(test.record))));
    EXPECT_EQ(model.Gain().GetValue(), 1.0f);
    EXPECT_EQ(model.Bands().GetCount(), 0);
  }
}

TEST(SkinModelState, ANegativeListCountReadsNoEntry) {
  const std::string params = "<paramCount>-3</paramCount><param0><name>gain</name><value>6</value></param0>";
  CSkinModel::CState state;
  const auto xml = FromXml(StateXml(Record("<version>2</version>", params, "<collectionCount>-1</collectionCount>")));
  EXPECT_TRUE(xml->ReadObject("state", state));
  EXPECT_TRUE(state.IsEmpty());
}

// The largest state a model writes loads back: a model whose persistent
// curves are recordings as long as the engine makes them (65,536 points) saves
// those that fit a state that loads, says which it left out, and the state
// restores the ones it holds.
TEST(SkinModelState, TheLargestStateAModelWritesLoadsBack) {
  constexpr int kPoints = OrrinTest::kLongestRecordingPoints;
  const auto longest = OrrinTest::MakeLongestRecording();
  ASSERT_EQ(kPoints, longest->GetPointsCount());
  const Orrin::Math::CSweptValues& recording = *longest;
  for (const int count : {1, 4}) {
    SCOPED_TRACE(testing::Message() << count << " recordings");
    Orrin::CoreUtilities::CMemMessageLog log;
    std::vector<std::unique_ptr<CCaptureCurve>> curves; // outlive the model
    CSkinModel model(nullptr, nullptr, &log);
    AddRecordingCurves(model, curves, count);
    for (auto& curve : curves)
      curve->SetValue(recording);
    const std::string saved = ToXml(model);
    std::vector<std::unique_ptr<CCaptureCurve>> restoredCurves;
    CSkinModel restored(nullptr, nullptr, nullptr);
    AddRecordingCurves(restored, restoredCurves, count);
    EXPECT_TRUE(restored.DeSerialize(*FromXml(saved)));
    // One recording fits a model's state whole; those left out are named
    // once, at save, and restore to their default.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const std::string id = "\"recording" + std::to_string(i) + "\"";
      const auto* held = dynamic_cast<const Orrin::Math::CSweptValues*>(&restoredCurves[i]->GetValue());
      if (held) {
        ++kept;
        EXPECT_EQ(kPoints, held->GetPointsCount());
        EXPECT_FLOAT_EQ(recording.GetValue(-100.0f), held->GetValue(-100.0f));
      }
      int named = 0;
      for (int m = 0; m < log.GetCount(); ++m)
        named += std::string(log.GetMessage(m).text.GetString()).find(id) != std::string::npos;
      EXPECT_EQ(held ? 0 : 1, named) << id;
    }
    EXPECT_EQ(1, kept);
    EXPECT_EQ(count == 1 ? 0 : 1, log.GetMessagesCount(Orrin::Core::IMessageLog::kWarning));
  }
}

TEST(SkinModelState, ReadingAStateReplacesWhatItHeld) {
  CStateModel model;
  CSkinModel::CState state;
  model.Model().GetState(state);
  ASSERT_FALSE(state.IsEmpty());
  const std::string empty = ToXml(CSkinModel(nullptr, nullptr, nullptr));
  EXPECT_TRUE(FromXml(empty)->ReadObject("state", state));
  EXPECT_TRUE(state.IsEmpty());
}

// A curve that nests as deep as the engine lets a curve link build it (a sum
// of one curve over a sum of one curve ..., kMaxFunctionNodes function
// objects) saves to a state that loads back: the curve is left out and named,
// while one that nests as deep as a state keeps is saved and restored whole.
TEST(SkinModelState, AStateWithTheDeepestCurvesLoadsBack) {
  const auto chain = [](long long nodes) {
    std::unique_ptr<Orrin::Math::IFunction> function(new CConstantFunction(0.25f));
    while (function->GetNodeCount() < nodes) {
      auto* sum = new Orrin::Math::CFunctionsSum(1, true);
      sum->SetItem(0, function.release());
      function.reset(sum);
    }
    return function;
  };
  // Each sum nests three elements; the entry, its value and the constant
  // (its content and value) four more.
  const long long deepestKept = (CSkinModel::kMaxStateEntryDepth - 4) / 3 + 1;
  const long long engineBound = Orrin::DataModel::CLinkLimits::kMaxFunctionNodes;
  const auto deep = chain(engineBound);
  const auto kept = chain(deepestKept);
  CCaptureCurve deepCurve, keptCurve, restoredDeep, restoredKept;
  Orrin::CoreUtilities::CMemMessageLog log;
  CSkinModel model(nullptr, nullptr, &log);
  CSkinModel restored(nullptr, nullptr, nullptr);
  for (auto [target, deepOne, keptOne] : {std::tuple{&model, &deepCurve, &keptCurve},
                                          std::tuple{&restored, &restoredDeep, &restoredKept}}) {
    ASSERT_TRUE(target->AddObject("deep", static_cast<ICaptureCurve*>(deepOne), 1, 0));
    ASSERT_TRUE(target->AddObject("kept", static_cast<ICaptureCurve*>(keptOne), 1, 0));
    ASSERT_TRUE(target->MakePersistent("deep", true));
    ASSERT_TRUE(target->MakePersistent("kept", true));
  }
  deepCurve.SetValue(*deep);
  keptCurve.SetValue(*kept);
  ASSERT_EQ(engineBound, deepCurve.GetValue().GetNodeCount());

  EXPECT_TRUE(restored.DeSerialize(*FromXml(ToXml(model))));
  EXPECT_EQ(deepestKept, restoredKept.GetValue().GetNodeCount());
  EXPECT_FLOAT_EQ(0.25f, restoredKept.GetValue().GetValue(0.5f));
  EXPECT_EQ(1, restoredDeep.GetValue().GetNodeCount());
  ASSERT_EQ(1, log.GetMessagesCount(Orrin::Core::IMessageLog::kWarning));
  const std::string message = log.GetMessage(0).text.GetString();
  EXPECT_NE(std::string::npos, message.find("\"deep\"")) << message;
  EXPECT_EQ(std::string::npos, message.find("\"kept\"")) << message;
}

// A state kept in memory (as the editor keeps its model's while it is
// closed) holds every value whole, without a warning, and restores whole;
// only writing it leaves out what a saved state cannot hold.
TEST(SkinModelState, AKeptStateHoldsWhatASavedStateLeavesOut) {
  const auto recording = OrrinTest::MakeLongestRecording();
  ASSERT_EQ(OrrinTest::kLongestRecordingPoints, recording->GetPointsCount());
  Orrin::CoreUtilities::CMemMessageLog log;
  std::vector<std::unique_ptr<CCaptureCurve>> curves, restoredCurves; // outlive the models
  CSkinModel model(nullptr, nullptr, &log);
  CSkinModel restored(nullptr, nullptr, nullptr);
  AddRecordingCurves(model, curves, 2);
  AddRecordingCurves(restored, restoredCurves, 2);
  for (auto& curve : curves)
    curve->SetValue(*recording);

  CSkinModel::CState kept;
  model.GetState(kept);
  EXPECT_EQ(2u, kept.GetCurveStates().size());
  EXPECT_EQ(0, log.GetCount()) << testing::PrintToString(OrrinTest::Messages(log));
  restored.SetState(kept);
  for (const auto& curve : restoredCurves)
    EXPECT_EQ(OrrinTest::kLongestRecordingPoints, PointsCount(*curve));

  // Written, the state holds the first recording it holds; the kept state
  // is unchanged.
  CSkinModel::CState written;
  EXPECT_TRUE(written.DeSerialize(*FromXml(ToXml(kept))));
  ASSERT_EQ(1u, written.GetCurveStates().size());
  EXPECT_EQ(written.GetCurveStates().front().GetName(), kept.GetCurveStates().front().GetName());
  EXPECT_EQ(2u, kept.GetCurveStates().size());
}

// A restored state saves as it was saved, whatever the links: a link that
// feeds its own source, directly or through other links, does not apply
// itself once more on top of what it had made before the state was saved,
// however often the state is restored.
TEST(SkinModelState, ARestoredStateSavesAsItWasSavedWhateverTheLinks) {
  const struct {
    const char* name;
    const char* body;
  } cases[] = {
      {"a curve multi-link into its own source",
       R"(<CURVE id="c2" persistent="true"/><CURVE_MULTI_LINK from="c2;c2" to="c2"/>)"},
      {"a string multi-link into its own source",
       R"(<STRING id="s" default="ab" persistent="true"/><STRING_MULTI_LINK from="s;s" to="s"/>)"},
      {"two curve links in a cycle", R"(<CURVE id="a" persistent="true"/><CURVE id="b" persistent="true"/>
         <CURVE_MULTI_LINK from="a" to="b"/><CURVE_MULTI_LINK from="b" to="a"/>)"},
      // The link into the saved curve resumes first; the other one, which
      // writes the curve that is not saved, then makes it write again.
      {"a cycle through an object the state does not hold",
       R"(<CURVE id="c" persistent="true"/><CURVE id="m"/>
         <CURVE_LINK from="m" to="c"/><CURVE_MULTI_LINK from="c;c" to="m"/>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CModelFile saving(c.body);
    const std::string saved = ToXml(saving.Model());
    // As a host restores its session into a new instance, then a preset
    // into the same one.
    CModelFile restoring(c.body);
    for (int restore = 1; restore <= 2; ++restore) {
      ASSERT_TRUE(restoring.Model().DeSerialize(*FromXml(saved)));
      EXPECT_EQ(saved, ToXml(restoring.Model())) << "restore " << restore;
    }
  }
}

// After a restore the links write their targets from their restored
// sources, as after any pause, and follow their sources as ever; a
// connection, whose two ends drive each other, leaves what the state
// restored as it was saved.
TEST(SkinModelState, ARestoreKeepsWhatItRestoredAndTheLinksWriteTheRest) {
  CModelFile model(R"(
    <PARAM id="source" min="0" max="10" default="1" persistent="true"/>
    <PARAM id="kept" min="0" max="10" persistent="true"/>
    <PARAM id="unnamed" min="0" max="10" persistent="true"/>
    <PARAM id="copy" min="0" max="10"/>
    <PARAM id="group" min="0" max="10"/>
    <PARAM id="partner" min="0" max="10" persistent="true"/>
    <PARAM_LINK from="source" to="kept"/>
    <PARAM_LINK from="source" to="unnamed"/>
    <PARAM_LINK from="source" to="copy"/>
    <PARAM_MULTI_LINK from="source" to="kept;group" mux_function="max"/>
    <PARAM_CONNECTION id1="source" id2="partner"/>)");
  CSkinModel::CState state;
  state.GetParamStates().emplace_back("source", 7.0f);
  state.GetParamStates().emplace_back("kept", 3.0f);
  state.GetParamStates().emplace_back("partner", 4.0f);
  model.Model().SetState(state);
  EXPECT_EQ(7.0f, model.Param("source").GetValue());
  EXPECT_EQ(7.0f, model.Param("kept").GetValue()) << "restored, and written by the links from its source";
  EXPECT_EQ(4.0f, model.Param("partner").GetValue()) << "restored";
  EXPECT_EQ(7.0f, model.Param("unnamed").GetValue()) << "persistent, but not in the state";
  EXPECT_EQ(7.0f, model.Param("copy").GetValue()) << "not persistent";
  EXPECT_EQ(7.0f, model.Param("group").GetValue()) << "the multi-link's other target";

  model.Param("source").SetValue(5.0f);
  for (const char* id : {"kept", "partner", "unnamed", "copy", "group"})
    EXPECT_EQ(5.0f, model.Param(id).GetValue()) << id;
}

// A state kept while the editor is closed, restored when it opens again
// after automation moved a source that the state does not hold: the target
// of a plain link follows its source (it held its saved value before, until
// the source moved again).
TEST(SkinModelState, ATargetFollowsItsSourceThatMovedSinceTheStateWasKept) {
  CModelFile model(R"(<PARAM id="src" min="0" max="10"/> <PARAM id="dst" min="0" max="10" persistent="true"/>
                      <PARAM_LINK from="src" to="dst"/>)");
  model.Param("src").SetValue(2.0f);
  CSkinModel::CState kept;
  model.Model().GetState(kept);
  model.Param("src").SetValue(8.0f);
  model.Model().SetState(kept);
  EXPECT_EQ(8.0f, model.Param("dst").GetValue());
}

// Only the links that feed their own sources leave what a restore restored
// as it was saved: restored twice, a text that a link joins to itself saves
// as it was saved, while in the same model a plain link's target follows its
// source, which moved since the save.
TEST(SkinModelState, ARestoreHoldsOnlyWhatTheLinksThatFeedTheirOwnSourcesWrite) {
  const char* const body = R"(<STRING id="s" default="ab" persistent="true"/><STRING_MULTI_LINK from="s;s" to="s"/>
    <PARAM id="src" min="0" max="10"/> <PARAM id="dst" min="0" max="10" persistent="true"/>
    <PARAM_LINK from="src" to="dst"/>)";
  CModelFile saving(body);
  saving.Param("src").SetValue(2.0f);
  const std::string saved = ToXml(saving.Model());
  CModelFile restoring(body);
  restoring.Param("src").SetValue(8.0f);
  CModelFile moved(body);
  moved.Param("src").SetValue(8.0f);
  for (int restore = 1; restore <= 2; ++restore) {
    SCOPED_TRACE(restore);
    ASSERT_TRUE(restoring.Model().DeSerialize(*FromXml(saved)));
    EXPECT_EQ(8.0f, restoring.Param("dst").GetValue());
    // As saved, "dst" as its source makes it now.
    EXPECT_EQ(ToXml(moved.Model()), ToXml(restoring.Model()));
  }
}

// An animated link kept in the middle of its glide glides on to its source
// after the restore (the restore ended it where it was before).
TEST(SkinModelState, AnAnimationKeptMidGlideReachesItsSourceAfterTheRestore) {
  OrrinTest::CManualTime time;
  Orrin::CoreUtilities::CMemMessageLog log;
  CSkinModel model(&time.timers, nullptr, &log);
  model.SetClock(&time.clock);
  OrrinTest::CTempDir folder;
  const std::string path = folder.File("model.model");
  OrrinTest::WriteFile(path, R"(<MODEL><PARAM id="src" min="0" max="10"/>
    <PARAM id="dst" min="0" max="10" persistent="true"/>
    <PARAM_ANIMATED_LINK from="src" to="dst" duration_ms="1000" refresh_time_ms="10"/></MODEL>)");
  ASSERT_TRUE(Orrin::SkinEngine::LoadModelFile(model, path.c_str(), &log))
      << testing::PrintToString(OrrinTest::Messages(log));
  auto* src = Orrin::SkinEngine::FindDynamicObject<Orrin::SkinEngine::ICaptureParam>("src", model.GetObjects());
  auto* dst = Orrin::SkinEngine::FindDynamicObject<Orrin::SkinEngine::ICaptureParam>("dst", model.GetObjects());
  ASSERT_TRUE(src && dst);
  src->SetValue(10.0f);
  time.Advance(500);
  EXPECT_FLOAT_EQ(5.0f, dst->GetValue());
  CSkinModel::CState kept;
  model.GetState(kept);
  model.SetState(kept);
  for (int step = 0; step < 10; ++step)
    time.Advance(100);
  EXPECT_EQ(10.0f, dst->GetValue());
}

} // namespace
