/*
 * Checks the vector views, owning collections and iterators on small sets of numbered items. Views
 * such as muxes, mappers and adapters own no items: they translate an index and pass on the
 * pointer from the vector behind them, so changes made through them show in the source.
 * Collections and value vectors own their elements and copy deeply. Most checks turn the contents
 * into a list of ids and compare that list. A shared count of live items, checked after each test,
 * shows whether each owned object was destroyed exactly once.
 */
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Collections.h"
#include "core/Containers.h"

using namespace Orrin::Containers;
using Orrin::Core::CCharString;
using Orrin::Core::TOwnership;
using Orrin::CoreUtilities::TCollection;
using Orrin::CoreUtilities::TDynamicCollection;

namespace {

class IItem {
public:
  virtual int GetId() const = 0;
  virtual void SetId(int id) = 0;
  virtual IItem* Clone() const = 0;
  virtual ~IItem() = default;
};

// Counts its live instances, so that tests see every object destroyed once.
class CItem : public IItem {
public:
  static inline int live = 0;

  explicit CItem(int id = -1) : m_id(id) { ++live; }
  // Copies count as new instances too; without this the count would fall below zero when a copy is
  // destroyed. Assignment creates no object and leaves the count alone.
  CItem(const CItem& other) : IItem(), m_id(other.m_id) { ++live; }
  CItem& operator=(const CItem&) = default;
  ~CItem() override { --live; }

  int GetId() const override { return m_id; }
  void SetId(int id) override { m_id = id; }
  IItem* Clone() const override { return new CItem(*this); }

private:
  int m_id;
};

// An element that copies from its interface through Copy.
class CCopyingItem : public IItem {
public:
  static inline int copies = 0;

  explicit CCopyingItem(int id = -1) : m_id(id) {}
  int GetId() const override { return m_id; }
  void SetId(int id) override { m_id = id; }
  IItem* Clone() const override { return new CCopyingItem(*this); }
  // Takes the interface, so the source may be of another class; the counter lets a test tell this
  // path from a clone or a plain copy.
  void Copy(const IItem& source) {
    ++copies;
    m_id = source.GetId();
  }

private:
  int m_id;
};

using CItems = TDynamicCollection<CItem, IItem>;

// A collection of count items with the ids first, first + 1, ...
CItems MakeItems(int count, int first) {
  CItems items(count);
  for (int i = 0; i < count; ++i)
    items.GetAt(i)->SetId(first + i);
  return items;
}

std::vector<int> Ids(const IConstVector<IItem>& vector) {
  std::vector<int> ids;
  for (int i = 0; i < vector.GetCount(); ++i) {
    const IItem* item = vector.GetAt(i);
    // An empty slot shows as -100, which keeps it apart from a default element with its id of -1.
    ids.push_back(item ? item->GetId() : -100);
  }
  return ids;
}

class ContainersTest : public ::testing::Test {
protected:
  // Runs after the test body has ended and its local containers are gone, so anything still
  // counted was not released. The count is static and would carry a leak over into later tests.
  void TearDown() override { EXPECT_EQ(0, CItem::live) << "an item was leaked or destroyed twice"; }
};

} // namespace

// --- Muxes ---

TEST_F(ContainersTest, MuxOfAnEmptyFirstVector) {
  CItems empty;
  CItems three = MakeItems(3, 10);
  // With no items in the first part, index 0 already belongs to the second. After Swap the empty
  // part comes last, and the sequence reads the same.
  TConstVectorMux<IItem> mux(empty, three);
  EXPECT_EQ(3, mux.GetCount());
  EXPECT_EQ((std::vector<int>{10, 11, 12}), Ids(mux));
  mux.Swap();
  EXPECT_EQ(3, mux.GetCount());
  EXPECT_EQ((std::vector<int>{10, 11, 12}), Ids(mux));
}

TEST_F(ContainersTest, MuxSplitsItsIndexBetweenTheParts) {
  CItems first = MakeItems(2, 0);
  CItems second = MakeItems(3, 10);
  TVectorMux<IItem> mux(first, second);
  EXPECT_EQ(5, mux.GetCount());
  // Indexes from the first part's count on go to the second part, less that count: 2 - 2 = 0 here
  // and 4 - 2 = 2 below.
  EXPECT_EQ(second.GetAt(0), mux.GetAt(2));
  EXPECT_EQ(second.GetAt(2), mux.GetAt(4));
  EXPECT_EQ((std::vector<int>{0, 1, 10, 11, 12}), Ids(mux));

  // Swapping exchanges the const and the non-const views alike.
  mux.Swap();
  // The const reference selects the const GetAt, so both overloads are checked after the swap.
  const TVectorMux<IItem>& constMux = mux;
  EXPECT_EQ(second.GetAt(0), mux.GetAt(0));
  EXPECT_EQ(second.GetAt(0), constMux.GetAt(0));
  // The part with three items now comes first, so index 4 means item 4 - 3 = 1 of the other one,
  // and index 3 below means its item 0.
  EXPECT_EQ(first.GetAt(1), mux.GetAt(4));
  EXPECT_EQ(first.GetAt(1), constMux.GetAt(4));
  mux.GetAt(3)->SetId(99);
  EXPECT_EQ(99, first.GetAt(0)->GetId());
}

TEST_F(ContainersTest, ValueVectorMux) {
  TValueVector<const char*, CCharString> first(1);
  TValueVector<const char*, CCharString> second(2);
  first.SetValue(0, "a");
  second.SetValue(0, "b");
  second.SetValue(1, "c");
  TConstValueVectorMux<const char*> mux(first, second);
  ASSERT_EQ(3, mux.GetCount());
  EXPECT_STREQ("a", mux.GetValue(0));
  EXPECT_STREQ("b", mux.GetValue(1));
  EXPECT_STREQ("c", mux.GetValue(2));
}

// --- Mapper ---

TEST_F(ContainersTest, MapperEntriesPointIntoOtherVectors) {
  CItems a = MakeItems(4, 0);
  CItems b = MakeItems(1, 10);
  TVectorMapper<IItem> mapper;
  mapper.AddItem(a, 3);
  mapper.AddItem(b, 0);
  ASSERT_EQ(2, mapper.GetCount());
  EXPECT_EQ(a.GetAt(3), mapper.GetAt(0));
  // The const view picks the other GetAt overload, which has to find the same item.
  EXPECT_EQ(b.GetAt(0), std::as_const(mapper).GetAt(1));

  // The copy has its own list of entries, so emptying the original's list does not touch it. Its
  // entries still point into a and b, which must outlive it.
  const TVectorMapper<IItem> copy(mapper);
  mapper.GetItems().SetCount(0, true);
  EXPECT_EQ((std::vector<int>{3, 10}), Ids(copy));
}

// --- Adapters ---

TEST_F(ContainersTest, AdapterWithoutCountFollowsItsSource) {
  TDynamicCollection<CItem, CItem> source(2);
  TConstVectorAdapter<CItem, IItem> all(source);
  TConstVectorAdapter<CItem, IItem> fromOne(source, 1);
  EXPECT_EQ(2, all.GetCount());
  EXPECT_EQ(1, fromOne.GetCount());

  // The source grows from 2 to 5 after the adapters were made. They work out their count at each
  // call, so they see the new items.
  source.GetVector().SetCount(5, true);
  for (int i = 0; i < 5; ++i)
    source.GetAt(i)->SetId(i);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Ids(all));
  // The window never reaches past the source's end.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Ids(fromOne));
  // A start of 6 lies past the five items; the count is held at 0 and does not become 5 - 6 = -1.
  // The -1 passed here sets no limit of its own.
  fromOne.SetWindow(6, -1);
  EXPECT_EQ(0, fromOne.GetCount());
}

TEST_F(ContainersTest, AdapterWindowAndNullSlots) {
  TCollection<CItem, CItem> source(4);
  for (int i = 0; i < 4; ++i)
    source.GetAt(i)->SetId(i);
  source.Reset(2, nullptr);
  // The window covers source slots 1 and 2. Slot 2 was emptied above, and the adapter hands on its
  // null pointer instead of converting it.
  TVectorAdapter<CItem, IItem> window(source, 1, 2);
  EXPECT_EQ((std::vector<int>{1, -100}), Ids(window));
  EXPECT_EQ(nullptr, window.GetAt(1));
  window.GetAt(0)->SetId(7);
  EXPECT_EQ(7, source.GetAt(1)->GetId());
}

// --- Collections ---

TEST_F(ContainersTest, CollectionHoldsDefaultOrCopiedElements) {
  {
    // The inner block destroys both collections and the init array before the last check, so that
    // check covers their destructors.
    TCollection<CItem, IItem> defaults(3);
    EXPECT_EQ((std::vector<int>{-1, -1, -1}), Ids(defaults));
    EXPECT_EQ(3, CItem::live);

    const CItem init[2] = {CItem(5), CItem(6)};
    TCollection<CItem, IItem> copied(2, init);
    EXPECT_EQ((std::vector<int>{5, 6}), Ids(copied));
    // A different address shows that the collection holds a copy and not the caller's object.
    EXPECT_NE(static_cast<const IItem*>(&init[0]), copied.GetAt(0));

    copied.Reset(0, nullptr);
    EXPECT_EQ(nullptr, copied.GetAt(0));
    EXPECT_EQ(6, CItem::live); // 3 defaults, 2 inits, 1 left in the copy
  }
  EXPECT_EQ(0, CItem::live);
}

TEST_F(ContainersTest, DynamicCollectionCopyFromTakesTheSourceCount) {
  struct Case {
    int count, sourceCount, capacity;
  };
  // Step growth: kept while within one element of the capacity, else exact.
  for (const Case& c : {Case{5, 2, 2}, Case{5, 4, 5}, Case{2, 6, 6}, Case{3, 0, 0}}) {
    // Going from 5 to 4 leaves one spare slot and keeps the capacity of 5. Going from 5 to 2 would
    // leave three spare, so the capacity drops to 2. Growing from 2 to 6 allocates exactly 6, and
    // an empty source brings the capacity down to 0.
    CItems items = MakeItems(c.count, 0);
    const CItems source = MakeItems(c.sourceCount, 20);
    items.CopyFrom(source);
    EXPECT_EQ(c.sourceCount, items.GetCount());
    EXPECT_EQ(c.capacity, items.GetVector().GetCapacity());
    EXPECT_EQ(Ids(source), Ids(items));
  }
}

TEST_F(ContainersTest, DynamicCollectionCopiesThroughCopyWhenTheElementHasIt) {
  TCollection<CItem, IItem> source(2);
  source.GetAt(0)->SetId(4);
  source.Reset(1, nullptr);
  TDynamicCollection<CCopyingItem, IItem> items(1);
  items.GetAt(0)->SetId(9);
  // The counter is static, so it is set to zero right before the call under test.
  CCopyingItem::copies = 0;
  items.CopyFrom(source);
  // One call for two slots: the second source slot is empty and has nothing to pass to Copy. The 9
  // set above is overwritten by the source's 4.
  EXPECT_EQ(1, CCopyingItem::copies);
  EXPECT_EQ((std::vector<int>{4, -1}), Ids(items)); // an empty source slot gives a default element
}

TEST_F(ContainersTest, DynamicCollectionCopyIsDeep) {
  CItems items = MakeItems(2, 1);
  CItems copy(items);
  EXPECT_NE(items.GetAt(0), copy.GetAt(0));
  copy.GetAt(0)->SetId(50);
  EXPECT_EQ((std::vector<int>{1, 2}), Ids(items));
  EXPECT_EQ((std::vector<int>{50, 2}), Ids(copy));
}

// --- Value vectors ---

TEST_F(ContainersTest, PointersValueVectorOwnsItsClones) {
  {
    TPointersValueVector<IItem> vector(2);
    const CItem a(1);
    const CItem b(2);
    vector.SetValue(0, a);
    vector.SetValue(1, b);
    // Two local items and one clone of each make four.
    EXPECT_EQ(4, CItem::live);
    EXPECT_NE(static_cast<const IItem*>(&a), &vector.GetValue(0));
    EXPECT_EQ(1, vector.GetValue(0).GetId());

    vector.SetValue(0, b); // the replaced clone is deleted
    EXPECT_EQ(4, CItem::live);
    // The argument refers to the very object that is about to be replaced. It has to be cloned
    // before the old entry is deleted, or the clone would read a destroyed item.
    vector.SetValue(1, vector.GetValue(1)); // its own entry as the value
    EXPECT_EQ(2, vector.GetValue(1).GetId());
    EXPECT_EQ(4, CItem::live);
  }
  EXPECT_EQ(0, CItem::live);
}

TEST_F(ContainersTest, StringValueVector) {
  TValueVector<const char*, CCharString> strings(3);
  strings.SetValue(0, "one");
  // A null text reads back as an empty one, the same as slot 2, which was never set.
  strings.SetValue(1, nullptr);
  EXPECT_STREQ("one", strings.GetValue(0));
  EXPECT_STREQ("", strings.GetValue(1));
  EXPECT_STREQ("", strings.GetValue(2));

  TValueVector<const char*, CCharString> copy(strings);
  // The copy holds its own text, so a change to the original does not reach it.
  strings.SetValue(0, "changed");
  EXPECT_STREQ("one", copy.GetValue(0));
  EXPECT_EQ(3, copy.GetCount());
}

// --- Iterators over standard containers ---

TEST_F(ContainersTest, StdIteratorsWalkInTheContainersOrder) {
  std::list<TOwnership<IItem>> holders;
  for (int id : {3, 1, 2})
    holders.emplace_back(new CItem(id));

  // The converter turns a stored holder into a pointer to its item, so users of the iterator see
  // items and not holders.
  TStdIterator<IItem, std::list<TOwnership<IItem>>, TOwnershipConverter<IItem>> it(holders);
  EXPECT_TRUE(it.IsEnd()); // a new iterator stands at the end
  EXPECT_EQ(nullptr, it.GetCurrent());
  std::vector<int> ids;
  for (it.First(); !it.IsEnd(); it.Next())
    ids.push_back(it.GetCurrent()->GetId());
  EXPECT_EQ((std::vector<int>{3, 1, 2}), ids);
  // Stepping past the end of a standard container is undefined, so Next has to do nothing there.
  it.Next(); // stays at the end
  EXPECT_TRUE(it.IsEnd());

  it.First();
  it.GetCurrent()->SetId(30);
  it.SetEnd();
  EXPECT_TRUE(it.IsEnd());

  // Walks the same holders, so the id written through the first iterator is seen here as 30.
  TStdConstIterator<IItem, std::list<TOwnership<IItem>>, TOwnershipConverter<IItem>> constIt(holders);
  IConstIterator<IItem>& walk = constIt;
  walk.First();
  EXPECT_EQ(30, walk.GetCurrent()->GetId());
}

// Two-way walks over a list of pointers to ownership holders, as child
// lists keep them: from either end, each element once, and the end state
// after the last element in either direction.
TEST_F(ContainersTest, TwoWayIteratorsWalkBothWaysAndStopAtTheEnd) {
  std::list<TOwnership<IItem>*> holders;
  // The list keeps plain pointers and frees nothing itself; the loop at the end deletes the
  // holders, and their items go with them.
  for (int id : {1, 2, 3})
    holders.push_back(new TOwnership<IItem>(new CItem(id)));

  TStd2WaysIterator<IItem, std::list<TOwnership<IItem>*>, TOwnershipConverter<IItem>> walk(holders);
  I2WaysIterator<IItem>& it = walk;
  EXPECT_TRUE(it.IsEnd());
  EXPECT_EQ(nullptr, it.GetCurrent());
  std::vector<int> forwards;
  for (it.MoveFirst(); !it.IsEnd(); it.MoveNext())
    forwards.push_back(it.GetCurrent()->GetId());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), forwards);
  it.MoveNext(); // stays at the end
  EXPECT_TRUE(it.IsEnd());
  // Unlike a standard list iterator, stepping back from the end does not reach the last element.
  // Leaving the end takes MoveFirst or MoveLast.
  it.MovePrevious(); // and there too
  EXPECT_TRUE(it.IsEnd());

  std::vector<int> backwards;
  for (it.MoveLast(); !it.IsEnd(); it.MovePrevious())
    backwards.push_back(it.GetCurrent()->GetId());
  EXPECT_EQ((std::vector<int>{3, 2, 1}), backwards);

  it.MoveFirst();
  it.SetEnd();
  EXPECT_TRUE(it.IsEnd());

  // An empty list: both ends are the end.
  std::list<TOwnership<IItem>*> none;
  TStd2WaysIterator<IItem, std::list<TOwnership<IItem>*>, TOwnershipConverter<IItem>> empty(none);
  empty.MoveFirst();
  EXPECT_TRUE(empty.IsEnd());
  empty.MoveLast();
  EXPECT_TRUE(empty.IsEnd());

  for (TOwnership<IItem>* holder : holders)
    delete holder;
}

TEST_F(ContainersTest, StdValueIteratorOverMapKeysAndValues) {
  // The map sorts by key, so the walk begins with "a" although "b" is listed first.
  const std::map<CCharString, CCharString> map = {{"b", "2"}, {"a", "1"}};
  TStdConstValueIterator<const char*, std::map<CCharString, CCharString>, CKeyTextConverter> keys(map);
  TStdConstValueIterator<const char*, std::map<CCharString, CCharString>, CValueTextConverter> values(map);
  std::string walked;
  // The end test looks at the keys alone; the values are moved in step with them and must reach
  // their end in the same round.
  for (keys.First(), values.First(); !keys.IsEnd(); keys.Next(), values.Next())
    walked = walked + keys.GetCurrent() + "=" + values.GetCurrent() + ";";
  EXPECT_EQ("a=1;b=2;", walked);
  EXPECT_TRUE(values.IsEnd());
  EXPECT_EQ(nullptr, values.GetCurrent());
}
