// Objects that a model offers to others: the shared model's exposed objects
// in an instance's model ("S.P"), and their multi-thread proxies in a skin's
// model.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinModel.h"
#include "core/DynamicObject.h"
#include "core/MessageLog.h"
#include "core/ThreadTestSupport.h"
#include "plugin/gui/SharedModelObjects.h"
#include "support/QueueInvoker.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

namespace {

using Orrin::Audio::Plugin::ExposeSharedModelObjects;
using Orrin::Audio::Plugin::ExposeSharedModelProxies;
using Orrin::Runtime::QueryInterface;
using Orrin::SkinEngine::CSkinModel;
namespace Objects = Orrin::DataModel::Objects;
using OrrinTest::CQueueInvoker;

// Holds a shared model "S" with three exposed objects (P, T and C) and one that is not exposed.
// Each test builds a second model and offers it the shared objects, either directly or through
// proxies. The two invokers stand for the two threads: work posted to one waits in its queue until
// the test calls Run(), so a test decides when a value crosses over.
class SharedModelObjects : public testing::Test {
protected:
  void SetUp() override {
    const std::string path = folder.File("shared.model");
    OrrinTest::WriteFile(path, R"(<MODEL id="S">
  <PARAM id="P" min="0" max="10" default="4" exposed="true"/>
  <STRING id="T" default="text" exposed="true"/>
  <COLLECTION id="C" count="1" exposed="true"></COLLECTION>
  <PARAM id="hidden" default="1"/>
</MODEL>)");
    ASSERT_TRUE(Orrin::SkinEngine::LoadModelFile(shared, path.c_str(), &log));
    // The model's name becomes the prefix of the offered names, so the "S.P" used throughout the
    // tests depends on it.
    ASSERT_STREQ(shared.GetName(), "S");
  }
  // Reaches P inside the shared model itself, to set or read the value behind a proxy. Both the
  // lookup and the interface query are dereferenced unchecked, so P must stay in the model text
  // above.
  Objects::ICaptureParam& SharedP() { return *QueryInterface<Objects::ICaptureParam>(*shared.GetObjects().Get("P")); }

  OrrinTest::CTempDir folder;
  OrrinTest::CManualTimerProvider timer;
  CQueueInvoker sharedThread, skinThread;
  Orrin::CoreUtilities::CMemMessageLog log;
  // Declared last because it is given the addresses of the timer, the invoker and the log: members
  // are built in this order and destroyed in reverse, so the model goes before what it points to.
  CSkinModel shared{&timer, &sharedThread, &log};
};

TEST_F(SharedModelObjects, AnInstanceModelSeesTheExposedObjectsThemselves) {
  // Runs on the same invoker as the shared model, so the objects can be used directly, without a
  // proxy between them.
  CSkinModel instance(&timer, &sharedThread, nullptr);
  EXPECT_TRUE(ExposeSharedModelObjects(instance, shared, nullptr));
  for (const char* id : {"P", "T", "C"}) {
    const std::string name = std::string("S.") + id;
    EXPECT_EQ(instance.GetObjects().Get(name.c_str()), shared.GetObjects().Get(id)) << name;
  }
  EXPECT_EQ(instance.GetObjects().Get("S.hidden"), nullptr) << "only exposed objects";
  // A repeated call reports failure because "S.P" and the others already exist in the instance's
  // model.
  EXPECT_FALSE(ExposeSharedModelObjects(instance, shared, nullptr)) << "the names are taken now";
}

TEST_F(SharedModelObjects, AnInstanceModelTakesOnlyTheNamesItsFileUses) {
  CSkinModel instance(&timer, &sharedThread, nullptr);
  // The record holds full names with the model's prefix and has to be filled before the call.
  // Passing it limits the offer to those names; a null record, as in the test before, lets every
  // exposed object through.
  instance.GetExposure().AddExposedName("S.P");
  EXPECT_TRUE(ExposeSharedModelObjects(instance, shared, &instance.GetExposure()));
  EXPECT_NE(instance.GetObjects().Get("S.P"), nullptr);
  EXPECT_EQ(instance.GetObjects().Get("S.T"), nullptr);
}

TEST_F(SharedModelObjects, AnUnnamedModelOffersItsObjectsUnderTheirIds) {
  // Declared before the instance's model, which will refer to its object, so that it is destroyed
  // after it. With no model name there is no prefix and no dot: the object is found as plain "Q".
  CSkinModel unnamed(&timer, &sharedThread, nullptr);
  auto* param = new Objects::CCaptureParam();
  // The flag hands the parameter over to the model, which is why the test does not delete it.
  ASSERT_TRUE(unnamed.AddObject("Q", param, 1, Orrin::SkinEngine::kOwnedByModel));
  ASSERT_TRUE(unnamed.Expose("Q"));
  CSkinModel instance(&timer, &sharedThread, nullptr);
  EXPECT_TRUE(ExposeSharedModelObjects(instance, unnamed, nullptr));
  EXPECT_NE(instance.GetObjects().Get("Q"), nullptr);
}

TEST_F(SharedModelObjects, ASkinModelGetsProxiesThatCarryValuesBothWays) {
  CSkinModel skin(&timer, &skinThread, nullptr);
  EXPECT_TRUE(ExposeSharedModelProxies(skin, shared, nullptr));
  auto* object = skin.GetObjects().Get("S.P");
  ASSERT_NE(object, nullptr);
  EXPECT_NE(object, shared.GetObjects().Get("P")) << "a proxy, not the object";
  auto* proxy = QueryInterface<Objects::ICaptureParam>(*object);
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->GetValue(), 4.0f);
  EXPECT_NE(skin.GetObjects().Get("S.P.info"), nullptr) << "flags 7 without an exposure record";
  ASSERT_NE(skin.GetObjects().Get("S.T"), nullptr);
  EXPECT_STREQ(QueryInterface<Objects::IConstCaptureString>(*skin.GetObjects().Get("S.T"))->GetValue(), "text");
  EXPECT_EQ(skin.GetObjects().Get("S.C"), nullptr) << "a collection is no kind a skin is offered";

  // A change in the shared model reaches the proxy only once the skin's queue has run. In the
  // other direction the shared parameter already holds 2 when the proxy's SetValue returns, with
  // no queue run in between.
  SharedP().SetValue(7.0f);
  skinThread.Run();
  EXPECT_EQ(proxy->GetValue(), 7.0f);
  proxy->SetValue(2.0f);
  EXPECT_EQ(SharedP().GetValue(), 2.0f);
}

// Each case names one object and expects only that one. With "S.P" the parameter arrives without
// "S.P.info", which a null record would have added; with "other" nothing matches, yet the call
// still succeeds.
TEST_F(SharedModelObjects, ASkinGetsAStringOnlyWhenItNamesIt) {
  const struct {
    const char* named;
    bool param, string;
  } cases[] = {{"S.P", true, false}, {"S.T", false, true}, {"other", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    CSkinModel skin(&timer, &skinThread, nullptr);
    skin.GetExposure().AddExposedName(c.named);
    EXPECT_TRUE(ExposeSharedModelProxies(skin, shared, &skin.GetExposure()));
    EXPECT_EQ(skin.GetObjects().Get("S.P") != nullptr, c.param);
    EXPECT_EQ(skin.GetObjects().Get("S.T") != nullptr, c.string);
    EXPECT_EQ(skin.GetObjects().Get("S.P.info"), nullptr) << "only what the skin names";
  }
}

// Having nothing to offer counts as success, so both calls return true, and the id list is already
// at its end after First().
TEST_F(SharedModelObjects, AModelWithoutExposedObjectsAddsNothing) {
  CSkinModel empty(&timer, &sharedThread, nullptr);
  CSkinModel skin(&timer, &skinThread, nullptr);
  EXPECT_TRUE(ExposeSharedModelProxies(skin, empty, nullptr));
  EXPECT_TRUE(ExposeSharedModelObjects(skin, empty, nullptr));
  const auto ids = skin.GetObjects().GetIds();
  ids->First();
  EXPECT_TRUE(ids->IsEnd());
}

TEST_F(SharedModelObjects, ProxiesNeedBothThreads) {
  // The skin's model has no invoker, so changes could not be delivered to its side. The call must
  // fail and leave no proxy behind.
  CSkinModel skin(&timer, nullptr, nullptr);
  EXPECT_FALSE(ExposeSharedModelProxies(skin, shared, nullptr));
  EXPECT_EQ(skin.GetObjects().Get("S.P"), nullptr);
}

} // namespace
