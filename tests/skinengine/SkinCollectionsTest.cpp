// Skin collections of models: items built and taken apart with their events
// in order, FOREACH over several collections, counts kept in range, count
// changes made while the items change, and hostile model files.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinCollections.h"
#include "SkinEngine/SkinModel.h"
#include "core/MessageLog.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

namespace {

using namespace Orrin;
using namespace Orrin::SkinEngine;
using OrrinTest::CountMessages;
namespace Objects = DataModel::Objects;

// An item factory that writes what happens into a journal.
class CJournalItemFactory : public ISkinCollectionItemFactory {
public:
  // Records its own disconnection and destruction. The item refers to the journal without owning
  // it, so a test declares the journal before the collection, which then goes first and can still
  // write to it.
  class CItem : public ISkinCollectionItem {
  public:
    CItem(std::vector<std::string>& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    ~CItem() override { m_journal.push_back("destroy " + m_name); }
    void Disconnect() override { m_journal.push_back("disconnect " + m_name); }

  private:
    std::vector<std::string>& m_journal;
    std::string m_name;
  };

  explicit CJournalItemFactory(std::vector<std::string>& journal) : m_journal(journal) {}
  int GetCount() const override { return static_cast<int>(m_items.size()); }
  // Growing adds empty slots up front, for CreateItem to fill by index. Shrinking leaves the slots
  // alone until EndResize, because DestroyItem and GetItem still use the old indexes in between. A
  // delta of 0 changes nothing here.
  void BeginResize(int delta) override {
    m_journal.push_back("begin " + std::to_string(delta));
    if (delta > 0)
      m_items.resize(m_items.size() + static_cast<std::size_t>(delta));
  }
  // Requires the slot to exist already, thus a BeginResize before it. The attributes are sorted by
  // text, so the journal line does not depend on the order in which the collection supplies them.
  void CreateItem(int index, const IConstNamedAttributes& attributes) override {
    std::vector<std::string> pairs;
    const auto names = attributes.GetNames();
    for (names->First(); !names->IsEnd(); names->Next())
      pairs.push_back(std::string(names->GetCurrent()) + "=" + attributes.GetValue(names->GetCurrent()));
    std::sort(pairs.begin(), pairs.end());
    std::string text = "create " + std::to_string(index);
    for (const std::string& pair : pairs)
      text += " " + pair;
    m_journal.push_back(text);
    m_items[index] = std::make_unique<CItem>(m_journal, std::to_string(index));
    // The hook runs once the item is in its slot, so a hook that disconnects the collection
    // reaches the new item as well.
    if (onCreate)
      onCreate(index);
  }
  // Frees the item but keeps its slot, which holds null until EndResize removes it.
  void DestroyItem(int index) override { m_items[index].reset(); }
  ISkinCollectionItem* GetItem(int index) override { return m_items[index].get(); }
  // Drops the slots from the end, as a shrinking collection gives up its highest indexes: a delta
  // of -2 on three slots leaves the first. After growth there is nothing left to do, since
  // BeginResize added the slots.
  void EndResize(int delta) override {
    m_journal.push_back("end " + std::to_string(delta));
    if (delta < 0)
      m_items.resize(m_items.size() - static_cast<std::size_t>(-delta));
  }

  // Lets a test change the collection in the middle of an update. Tests reach it through a raw
  // pointer taken before the factory is handed over, which is valid as long as the collection
  // keeps that factory.
  std::function<void(int)> onCreate;

private:
  std::vector<std::string>& m_journal;
  std::vector<std::unique_ptr<CItem>> m_items;
};

// Writes the events of a collection into the journal.
class CEventJournal {
public:
  // The commands are members with initializers, so they are complete before this body registers
  // their addresses with the collection.
  CEventJournal(DataModel::IConstCollection& collection, std::vector<std::string>& journal)
      : m_collection(collection), m_journal(journal) {
    m_collection.GetCountChangeEventProvider().AddListener(&m_countChange);
    m_collection.GetChangedEventProvider().AddListener(&m_changed);
  }
  // The collection holds the addresses of two members, so they have to be removed before this
  // object goes. That also requires the collection to outlive it, hence its declaration after the
  // collection in the test.
  ~CEventJournal() {
    m_collection.GetCountChangeEventProvider().RemoveListener(&m_countChange);
    m_collection.GetChangedEventProvider().RemoveListener(&m_changed);
  }

private:
  void OnCountChange(int count) { m_journal.push_back("count " + std::to_string(count)); }
  void OnChanged() { m_journal.push_back("changed"); }

  DataModel::IConstCollection& m_collection;
  std::vector<std::string>& m_journal;
  Core::TArgCommand<CEventJournal, int> m_countChange{this, &CEventJournal::OnCountChange};
  Core::TCommand<CEventJournal> m_changed{this, &CEventJournal::OnChanged};
};

using CJournal = std::vector<std::string>;

// A change of count is framed by two events: listeners hear the new count before the factory is
// touched, and the changed event comes after EndResize. When shrinking, all the leaving items are
// disconnected before the first is destroyed, so none goes while another one is still connected.
TEST(SkinCollection, GrowsAndShrinksWithItsEventsInOrder) {
  CJournal journal;
  CSkinCollection bands("bands");
  CEventJournal events(bands, journal);
  bands.SetItemFactory(std::make_unique<CJournalItemFactory>(journal));
  EXPECT_TRUE(journal.empty());
  bands.SetCount(3);
  EXPECT_EQ((CJournal{"count 3", "begin 3", "create 0 item_id=bands[0]", "create 1 item_id=bands[1]",
                      "create 2 item_id=bands[2]", "end 3", "changed"}),
            journal);
  journal.clear();
  bands.SetCount(1);
  EXPECT_EQ((CJournal{"count 1", "begin -2", "disconnect 1", "disconnect 2", "destroy 1", "destroy 2", "end -2",
                      "changed"}),
            journal);
  journal.clear();
  // Setting the count it already has is no change: neither the listeners nor the factory are
  // called.
  bands.SetCount(1);
  EXPECT_TRUE(journal.empty());
}

TEST(SkinCollection, DisconnectingTakesTheItemsApartInOneChangeOfTheFactoryOutsideAnUpdate) {
  CJournal journal;
  CSkinCollection bands("bands");
  auto factory = std::make_unique<CJournalItemFactory>(journal);
  // The factory moves into the collection on the next line; this pointer stays usable because the
  // collection owns the same object.
  CJournalItemFactory* items = factory.get();
  bands.SetItemFactory(std::move(factory));
  bands.SetCount(2);
  journal.clear();
  // Disconnecting leaves the count alone, so the factory sees a change of 0 around it. The items
  // are taken apart but not destroyed, which is why the journal has no destroy lines.
  bands.Disconnect();
  EXPECT_EQ((CJournal{"begin 0", "disconnect 0", "disconnect 1", "end 0"}), journal);
  // Inside an update the update's own change holds them: none is nested in it.
  items->onCreate = [&](int index) {
    if (index == 2)
      bands.Disconnect();
  };
  journal.clear();
  // Growing from 2 to 3 builds item 2, whose hook disconnects the collection. Items 0 and 1 are
  // disconnected a second time here, so an item's Disconnect has to bear repetition.
  bands.SetCount(3);
  EXPECT_EQ((CJournal{"begin 1", "create 2 item_id=bands[2]", "disconnect 0", "disconnect 1", "disconnect 2", "end 1"}),
            journal);
}

TEST(SkinCollection, CountsStayInTheirRange) {
  struct SCase {
    int minCount, maxCount, request, expected;
    bool warns;
  };
  // Whatever the declared maximum, no more than 4096 items are built, and a negative minimum
  // counts as 0. When the range is reversed the maximum wins: between 10 and 5, a request for 7
  // ends at 5. The warning belongs to a count that was changed, not to a large maximum as such: 3
  // within a maximum of 2147483647 passes silently.
  const SCase cases[] = {
      {0, 2147483647, 3, 3, false},  {0, 2147483647, -5, 0, true}, {0, 2147483647, 100000000, 4096, true},
      {2, 8, 12, 8, true},           {2, 8, 1, 2, true},           {-4, 8, -1, 0, true},
      {10, 5, 7, 5, true},           {0, 4096, 4096, 4096, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.minCount) + ".." + std::to_string(c.maxCount) + " " + std::to_string(c.request));
    CoreUtilities::CMemMessageLog log;
    CJournal journal;
    CSkinCollection collection("c");
    collection.SetMessageLog(&log);
    collection.SetCountRange(c.minCount, c.maxCount);
    auto factory = std::make_unique<CJournalItemFactory>(journal);
    CJournalItemFactory* items = factory.get();
    collection.SetItemFactory(std::move(factory));
    collection.SetCount(c.request);
    EXPECT_EQ(c.expected, collection.GetCount());
    // The factory's slots must agree with the count the collection reports, otherwise a clamped
    // number would hide items built in excess.
    EXPECT_EQ(c.expected, items->GetCount());
    EXPECT_EQ(c.warns ? 1 : 0, log.GetMessagesCount(Core::IMessageLog::kWarning));
  }
}

TEST(SkinCollection, ACountWrittenDuringAnUpdateIsAppliedAfterIt) {
  CJournal journal;
  CoreUtilities::CMemMessageLog log;
  CSkinCollection collection("c");
  collection.SetMessageLog(&log);
  auto factory = std::make_unique<CJournalItemFactory>(journal);
  CJournalItemFactory* items = factory.get();
  collection.SetItemFactory(std::move(factory));
  // Building item 1 shrinks the collection to 1, building item 0 again asks
  // for 2 items: each change waits for the update under way.
  items->onCreate = [&](int index) {
    if (index == 1)
      collection.SetCount(1);
  };
  // Item 1 asks for a count of 1 while three items are being built. Item 2 is still created and
  // the change to 3 is ended properly; then a second change of -2 follows.
  collection.SetCount(3);
  EXPECT_EQ(1, collection.GetCount());
  EXPECT_EQ(1, items->GetCount());
  EXPECT_EQ((CJournal{"begin 3", "create 0 item_id=c[0]", "create 1 item_id=c[1]", "create 2 item_id=c[2]",
                      "end 3", "begin -2", "disconnect 1", "disconnect 2", "destroy 1", "destroy 2", "end -2"}),
            journal);

  // A count that never settles stops after a bounded number of rounds.
  items->onCreate = [&](int index) { collection.SetCount(index + 2); };
  // Each new item asks for one more than there are: building item 1 requests 3, item 2 requests 4,
  // and so on without end.
  collection.SetCount(2);
  EXPECT_EQ(items->GetCount(), collection.GetCount());
  // The collection holds one item at this point and each round adds one, so the bound is that item
  // plus the number of rounds. The last request is given up with a single warning, and count and
  // items still agree.
  EXPECT_LE(items->GetCount(), 1 + CSkinCollectionBase::kMaxUpdateRounds);
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kWarning, "changed again while the items were updated"));
}

TEST(SkinCollection, ForEachFollowsItsSources) {
  CJournal journal, meterJournal;
  CSkinCollection bands("bands"), gains("gains");
  bands.SetItemFactory(std::make_unique<CJournalItemFactory>(journal));
  gains.SetItemFactory(std::make_unique<CJournalItemFactory>(journal));
  bands.SetCount(3);
  gains.SetCount(2);
  CForEachSkinCollection meters("meters");
  meters.AddCollection("bands", bands);
  meters.AddCollection("gains", gains);
  meters.SetItemFactory(std::make_unique<CJournalItemFactory>(meterJournal));
  // The count follows the shorter source: 3 bands and 2 gains make 2 meters.
  EXPECT_EQ(2, meters.GetCount());
  // Entry 2 follows "begin 2" and the line of item 0. An item receives its own item_id and, for
  // each source, the id of the source's item at the same index under the source's name.
  EXPECT_EQ("create 1 bands_item_id=bands[1] gains_item_id=gains[1] item_id=meters[1]", meterJournal[2]);
  meterJournal.clear();
  // Item 1 appears as disconnected twice, first on the announcement and then by the collection's
  // own shrinking. The early one matters because the item must let go of bands[1] before that is
  // destroyed.
  bands.SetCount(1);
  // Item 1 is disconnected when bands announces its new count, destroyed
  // after bands changed.
  EXPECT_EQ((CJournal{"disconnect 1", "begin -1", "disconnect 1", "destroy 1", "end -1"}), meterJournal);
  EXPECT_EQ(1, meters.GetCount());
  meters.Disconnect();
}

class ModelCollections : public testing::Test {
protected:
  // Loads as LoadModelFile does, with a small budget for building items.
  bool Load(const std::string& body) {
    // The parser and the factory are local and gone when Load returns, while the model lives on.
    // Items that a later change of count builds are thus created without either of them.
    const std::string path = folder.File("model.xml");
    OrrinTest::WriteFile(path, "<MODEL>" + body + "</MODEL>");
    CSkinParser parser(&log);
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // Low enough that the hostile files stop quickly, and enough for the ordinary tests of this
    // fixture to build their items.
    factory.SetItemsStepBudget(20000);
    return factory.PreParse(path.c_str()) && factory.Parse(path.c_str());
  }
  // Answers -1 when the id is unknown or the object has no readable value. The tests expect
  // positive values, so such an object shows as a failed comparison and not as a crash.
  float Value(const char* id) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(id);
    auto* param = object ? Runtime::QueryInterface<Objects::IConstCaptureParam>(*object) : nullptr;
    return param ? param->GetValue() : -1.0f;
  }
  // Null for an unknown id or an object that is no collection. The tests use the result unchecked,
  // so they pass ids that the loaded model declares.
  DataModel::ICollection* Collection(const char* id) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(id);
    return object ? Runtime::QueryInterface<DataModel::ICollection>(*object) : nullptr;
  }
  // Writes through the parameter as a user of the model would, so links and count properties
  // react. The assertion ends just this helper: the failure is recorded, but the calling test goes
  // on.
  void Set(const char* id, float value) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(id);
    auto* param = object ? Runtime::QueryInterface<Objects::ICaptureParam>(*object) : nullptr;
    ASSERT_NE(nullptr, param) << id;
    param->SetValue(value);
  }

  // Members are destroyed in reverse order, so the model, which was given the log's address, goes
  // before the log.
  OrrinTest::CTempDir folder;
  CoreUtilities::CMemMessageLog log;
  CSkinModel model{nullptr, nullptr, &log};
};

TEST_F(ModelCollections, ItemsJoinTheModelAndLeaveIt) {
  ASSERT_TRUE(Load(R"(
    <PARAM id="level" max="10" default="4"/>
    <COLLECTION id="bands" count="12" min_count="2" max_count="8">
      <PARAM id="$item_id$.gain" max="10" persistent="true"/>
      <PARAM_LINK from="level" to="$item_id$.gain"/>
    </COLLECTION>
    <FOREACH id="meters" collection_id="bands">
      <PARAM id="$item_id$.shown" max="10" persistent="true"/>
      <PARAM_LINK from="$bands_item_id$.gain" to="$item_id$.shown"/>
    </FOREACH>)"));
  // The file asks for 12 items and allows 8 at most. The default of level then travels over two
  // links, from level to bands[7].gain and on to meters[7].shown.
  EXPECT_EQ(8, Collection("bands")->GetCount());
  EXPECT_EQ(4.0f, Value("bands[7].gain"));
  EXPECT_EQ(4.0f, Value("meters[7].shown"));
  // The count property has the declared range and the clamped default.
  Runtime::IDynamicObject* count = model.GetObjects().Get("bands.count");
  ASSERT_NE(nullptr, count);
  const auto& info = Runtime::QueryInterface<Objects::IConstCaptureParam>(*count)->GetInfo();
  EXPECT_EQ(2.0f, info.GetMin());
  EXPECT_EQ(8.0f, info.GetMax());
  EXPECT_EQ(8.0f, info.GetDefault());
  // Writing the count property resizes bands, and meters follows. With 3 items left, index 3 is
  // the first to go, and its objects must leave the persistent dictionary as well as the general
  // one.
  Set("bands.count", 3.0f);
  EXPECT_EQ(3, Collection("bands")->GetCount());
  EXPECT_EQ(nullptr, model.GetObjects().Get("bands[3].gain"));
  EXPECT_EQ(nullptr, model.GetObjects().Get("meters[3].shown"));
  EXPECT_EQ(nullptr, model.GetPersistentObjects().Get("bands[3].gain"));
  // The links of the surviving items still work after the shrinking: 6 passes through
  // bands[2].gain to meters[2].shown.
  Set("level", 6.0f);
  EXPECT_EQ(6.0f, Value("meters[2].shown"));
  // Items built anew take the present value of level, 6, and not its default of 4.
  Set("bands.count", 5.0f);
  EXPECT_EQ(6.0f, Value("bands[4].gain"));
}

TEST_F(ModelCollections, ARootLinkToAnItemObjectIsCutBeforeTheItemGoes) {
  // The root's link follows an object of item 1: when item 1 goes, the link
  // is disconnected first (under the address sanitizer, a link left
  // following it would read freed memory).
  ASSERT_TRUE(Load(R"(
    <COLLECTION id="bands" count="2"><PARAM id="$item_id$.gain" max="10" persistent="true"/></COLLECTION>
    <PARAM id="copy" max="10" persistent="true"/>
    <PARAM_LINK from="bands[1].gain" to="copy"/>)"));
  Set("bands[1].gain", 3.0f);
  EXPECT_EQ(3.0f, Value("copy"));
  // Emptying and refilling the collection yields a new object under the old id bands[1].gain. The
  // root link was cut with the first one and is not tied to the new one, so copy keeps 3 although
  // 5 is written.
  Collection("bands")->SetCount(0);
  Collection("bands")->SetCount(2);
  Set("bands[1].gain", 5.0f);
  EXPECT_EQ(3.0f, Value("copy"));
}

TEST_F(ModelCollections, UnpublishedCollectionsAreTakenApartSafely) {
  // A collection without an id and one whose id is taken are not in the
  // dictionary; their items, followed by root links, still go first. (The
  // element does not look at its add's result: the parse succeeds.)
  EXPECT_TRUE(Load(R"(
    <COLLECTION id="" count="2"><PARAM id="x$item_id$" max="10" persistent="true"/></COLLECTION>
    <PARAM id="dup"/>
    <COLLECTION id="dup" count="2"><PARAM id="y$item_id$" max="10" persistent="true"/></COLLECTION>
    <PARAM id="copy" max="10" persistent="true"/><PARAM id="copy2" max="10" persistent="true"/>
    <PARAM_LINK from="x[1]" to="copy"/><PARAM_LINK from="ydup[1]" to="copy2"/>)"));
  EXPECT_EQ(1, CountMessages(log, Core::IMessageLog::kError, "'dup' : this object identifier already exists"));
  // The item ids derive from the collection's id even when it is not published: an empty id gives
  // [1] and so x[1], and the refused dup gives ydup[1]. The links to both objects work.
  Set("x[1]", 3.0f);
  Set("ydup[1]", 4.0f);
  EXPECT_EQ(3.0f, Value("copy"));
  EXPECT_EQ(4.0f, Value("copy2"));
  // Takes the model apart while the root links still follow objects inside the two unpublished
  // collections.
  model.Clear();
}

TEST_F(ModelCollections, HostileFilesEndWithAReportAndASoundState) {
  // Twenty collections, each inside an item of the one before (the ids grow
  // level by level: the outermost holds no "$item_id$").
  std::string nested = R"(<PARAM id="p" persistent="true"/>)";
  // Built from the inside out: each pass wraps the text so far, so the last pass, level 1, is the
  // outermost collection. It has no item around it and therefore gets a plain id.
  for (int level = 20; level > 0; --level)
    nested = "<COLLECTION id=\"L" + std::to_string(level) + (level > 1 ? "$item_id$" : "") + "\" count=\"1\">" +
             nested + "</COLLECTION>";
  std::string doubling = R"(<PARAM id="p$item_id$" persistent="true"/>)";
  for (int level = 24; level > 0; --level)
    doubling = "<COLLECTION id=\"L" + std::to_string(level) + "$item_id$\" count=\"1\">" + doubling + "</COLLECTION>";
  struct SCase {
    const char* name;
    const char* body;
    const char* message;
  };
  // The two generated bodies are pointers into the strings above, which must not change while the
  // table is in use. The growing collection has each new item raise the count by one, and the wide
  // one asks for 4096 times 4096, nearly 17 million items, so both end at the step budget. The
  // negative count ends at 0 because the minimum of -9 is raised to 0 first.
  const SCase cases[] = {
      {"huge count", R"(<COLLECTION id="c" count="2000000000"><PARAM id="$item_id$.p" persistent="true"/></COLLECTION>)",
       "is cut to 4096"},
      {"negative count", R"(<COLLECTION id="c" count="-7" min_count="-9"><PARAM id="$item_id$.p"/></COLLECTION>)",
       "is cut to 0"},
      {"self-growing collection", R"(
        <COLLECTION id="c" count="1">
          <FORMULA_PARAM id="$item_id$.next" formula="c.count+1" persistent="true"/>
          <PARAM_LINK from="$item_id$.next" to="c.count"/>
        </COLLECTION>)",
       "the item is not built"},
      {"collections nested too deep", nested.c_str(), "collections inside collection items nest too deep"},
      {"a wide bomb", R"(
        <COLLECTION id="a" count="4096"><COLLECTION id="$item_id$b" count="4096">
          <PARAM id="$item_id$.p" persistent="true"/></COLLECTION></COLLECTION>)",
       "the item is not built"},
      // A "$item_id$" left in the outermost id is expanded again at every
      // level: the ids would double.
      {"ids that double", doubling.c_str(), "item_id: line 1: the variable expands to a value of more than"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    // Several cases use the same ids, so objects left from the case before would be refused as
    // duplicates and blur the result.
    model.Clear();
    Load(c.body);
    // Depending on the case the report is a warning or an error, so both types are counted and one
    // message is enough. The result of Load is not checked: what matters here is that it returns
    // and that the reason is logged.
    EXPECT_GE(CountMessages(log, Core::IMessageLog::kWarning, c.message) +
                  CountMessages(log, Core::IMessageLog::kError, c.message),
              1)
        << testing::PrintToString(OrrinTest::Messages(log));
  }
}

} // namespace
