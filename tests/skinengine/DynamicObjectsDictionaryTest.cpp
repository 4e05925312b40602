/*
 * Checks how the dictionary of dynamic objects adds, finds, refuses, removes, detaches, clears and
 * iterates its entries, and who destroys an object in each case. The fixture joins a dictionary to
 * a memory log and to two recorders, one for the added events and one for the removed events.
 * Tests act on the dictionary, then compare the recorded events, the logged messages and a count
 * of living objects. That count shows ownership: an object added with true goes with its entry,
 * while one added with false stays with the test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/MessageLog.h"
#include "SkinEngine/DynamicObjectsDictionary.h"
#include "skinengine/CountedDynamicObject.h"

using Orrin::Core::TIArgCommand;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::Runtime::CDynamicObject;
using OrrinTest::CCountedDynamicObject;
using Orrin::Runtime::IDynamicObject;
using Orrin::SkinEngine::CDynamicObjectsDictionary;
using Entry = Orrin::SkinEngine::ISkinDynamicObjectsDictionary::Entry;

namespace {

// Records every event of one provider: the identifier, the object, and
// whether the dictionary finds the object under the identifier at that time.
class CEntryRecorder : public TIArgCommand<Entry&> {
public:
  struct CEvent {
    std::string id;
    IDynamicObject* object;
    // Get is called while the event runs, so true in a removed event shows that the entry was
    // still in place when listeners were told.
    bool inTable;
    bool operator==(const CEvent&) const = default;
  };

  // The flag chooses which of the two providers to follow. The dictionary is held by reference and
  // must outlive the recorder.
  CEntryRecorder(CDynamicObjectsDictionary& dictionary, bool added)
      : m_dictionary(dictionary), m_provider(added ? dictionary.GetObjectAddedEventProvider()
                                                   : dictionary.GetObjectRemovedEventProvider()) {
    m_provider.AddListener(this);
  }
  // A copy would never have been registered, yet its destructor would try to unregister it.
  CEntryRecorder(const CEntryRecorder&) = delete;
  CEntryRecorder& operator=(const CEntryRecorder&) = delete;
  // Uses the provider, so the dictionary must still exist here.
  ~CEntryRecorder() override { m_provider.RemoveListener(this); }

  void Execute(Entry& entry) override {
    // Recorded before the probe runs, so a probe that changes the dictionary cannot alter what
    // this event saw.
    events.push_back({entry.id, entry.object, m_dictionary.Get(entry.id) == entry.object});
    // An empty std::function must not be called; it would throw.
    if (probe)
      probe(entry);
  }

  std::vector<CEvent> events;
  std::function<void(Entry&)> probe;

private:
  CDynamicObjectsDictionary& m_dictionary;
  Orrin::SkinEngine::ISkinDynamicObjectsDictionary::IEntryEventProvider& m_provider;
};

// Counts events. It does not unregister itself, so it may outlive its provider.
class CCountingListener : public TIArgCommand<Entry&> {
public:
  void Execute(Entry&) override { ++count; }
  int count = 0;
};

class DynamicObjectsDictionary : public testing::Test {
protected:
  CMemMessageLog log;
  // Member order matters: the log comes before the dictionary that points to it, and the recorders
  // come after it, so they are destroyed first and can still unregister.
  CDynamicObjectsDictionary dictionary{&log};
  CEntryRecorder added{dictionary, true};
  CEntryRecorder removed{dictionary, false};
  int living = 0;
};

} // namespace

TEST_F(DynamicObjectsDictionary, AddAndGet) {
  auto* gain = new CCountedDynamicObject(living);
  CDynamicObject referenced;
  EXPECT_TRUE(dictionary.Add("gain", gain, true));
  EXPECT_TRUE(dictionary.Add("", &referenced, false)); // the empty identifier is one like any other
  EXPECT_EQ(gain, dictionary.Get("gain"));
  EXPECT_EQ(&referenced, dictionary.Get(""));
  EXPECT_EQ(nullptr, dictionary.Get("missing"));
  EXPECT_EQ(nullptr, dictionary.Get(nullptr));
  // Both events have inTable true: the added event is raised once the entry can be found.
  EXPECT_EQ((std::vector<CEntryRecorder::CEvent>{{"gain", gain, true}, {"", &referenced, true}}),
            added.events);
  EXPECT_TRUE(removed.events.empty());
  EXPECT_EQ(0, log.GetCount());
}

TEST_F(DynamicObjectsDictionary, IdentifiersAreCaseSensitive) {
  CDynamicObject upper, lower;
  EXPECT_TRUE(dictionary.Add("Gain", &upper, false));
  EXPECT_TRUE(dictionary.Add("gain", &lower, false));
  EXPECT_EQ(2, dictionary.GetCount());
  EXPECT_EQ(&upper, dictionary.Get("Gain"));
  EXPECT_EQ(&lower, dictionary.Get("gain"));
  EXPECT_EQ(nullptr, dictionary.Get("GAIN"));
}

TEST_F(DynamicObjectsDictionary, TheDictionaryKeepsItsOwnCopyOfAnIdentifier) {
  CDynamicObject object;
  std::string id = "gain";
  ASSERT_TRUE(dictionary.Add(id.c_str(), &object, false));
  // The new text has the same length and overwrites the characters handed to Add, so a dictionary
  // that had kept only the pointer would no longer find "gain".
  id = "xxxx";
  EXPECT_EQ(&object, dictionary.Get("gain"));
  EXPECT_STREQ("gain", added.events.empty() ? "" : added.events[0].id.c_str());
}

TEST_F(DynamicObjectsDictionary, ADuplicateIdentifierIsRefused) {
  auto* first = new CCountedDynamicObject(living);
  ASSERT_TRUE(dictionary.Add("gain", first, true));
  struct Case {
    bool owned;
    int livingAfter; // the rejected object goes only when it was handed over
  };
  // With true the refused object is destroyed by Add and the count falls from 2 back to 1; with
  // false it stays at 2 until the test deletes the object below.
  for (const Case& c : {Case{true, 1}, Case{false, 2}}) {
    // Clearing lets each pass expect exactly one message.
    log.Clear();
    auto* second = new CCountedDynamicObject(living);
    EXPECT_FALSE(dictionary.Add("gain", second, c.owned));
    EXPECT_EQ(c.livingAfter, living);
    EXPECT_EQ(first, dictionary.Get("gain"));
    ASSERT_EQ(1, log.GetCount());
    EXPECT_EQ(0, log.GetMessage(0).type);
    EXPECT_STREQ("'gain' : this object identifier already exists, use another identifier.",
                 log.GetMessage(0).text.GetString());
    if (!c.owned)
      delete second;
  }
  // Only the first Add raised an event; the two refusals raised none.
  EXPECT_EQ(1u, added.events.size());
}

TEST_F(DynamicObjectsDictionary, ADuplicateWithoutLogIsStillRefused) {
  CDynamicObject first, second;
  // SetMessageLog returns the log it replaces.
  EXPECT_EQ(&log, dictionary.SetMessageLog(nullptr));
  EXPECT_EQ(nullptr, dictionary.GetMessageLog());
  ASSERT_TRUE(dictionary.Add("gain", &first, false));
  EXPECT_FALSE(dictionary.Add("gain", &second, false));
  EXPECT_EQ(0, log.GetCount());
  EXPECT_EQ(&first, dictionary.Get("gain"));
}

TEST_F(DynamicObjectsDictionary, AddingTheStoredObjectAgainLeavesItAlive) {
  auto* object = new CCountedDynamicObject(living);
  ASSERT_TRUE(dictionary.Add("gain", object, true));
  // A refused object that was handed over is normally destroyed, but this one is also the stored
  // one: destroying it would leave the entry pointing at a dead object.
  EXPECT_FALSE(dictionary.Add("gain", object, true));
  EXPECT_EQ(1, living);
  EXPECT_EQ(object, dictionary.Get("gain"));
}

TEST_F(DynamicObjectsDictionary, RemoveRaisesOneEventBeforeTheEntryGoes) {
  // Seen as the dictionary sees it: a pointer to a virtual base cannot be
  // taken from the object once it is gone.
  IDynamicObject* const owned = new CCountedDynamicObject(living);
  CCountedDynamicObject referenced(living);
  ASSERT_TRUE(dictionary.Add("owned", owned, true));
  ASSERT_TRUE(dictionary.Add("referenced", &referenced, false));
  bool aliveInEvent = false;
  removed.probe = [&](Entry&) { aliveInEvent = living == 2; };

  dictionary.Remove("owned");
  // Checked before the second removal, because the probe runs again there with a count of 1 and
  // sets the variable to false.
  EXPECT_TRUE(aliveInEvent);
  EXPECT_EQ(1, living);
  dictionary.Remove("referenced");
  EXPECT_EQ(1, living); // not owned: it stays
  EXPECT_EQ((std::vector<CEntryRecorder::CEvent>{{"owned", owned, true}, {"referenced", &referenced, true}}),
            removed.events);
  EXPECT_EQ(nullptr, dictionary.Get("owned"));
  EXPECT_EQ(0, dictionary.GetCount());

  // An identifier that is no longer present, or null, is ignored and raises no event.
  dictionary.Remove("owned");
  dictionary.Remove(nullptr);
  EXPECT_EQ(2u, removed.events.size());
}

TEST_F(DynamicObjectsDictionary, DetachHandsTheObjectOver) {
  auto* owned = new CCountedDynamicObject(living);
  CDynamicObject referenced;
  ASSERT_TRUE(dictionary.Add("owned", owned, true));
  ASSERT_TRUE(dictionary.Add("referenced", &referenced, false));

  bool flag = false;
  // The flag reports ownership: true means that the caller must now delete the object, as is done
  // below.
  EXPECT_EQ(owned, dictionary.Detach("owned", &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(1, living);
  EXPECT_EQ(nullptr, dictionary.Get("owned"));
  delete owned;

  EXPECT_EQ(&referenced, dictionary.Detach("referenced", &flag));
  EXPECT_FALSE(flag);
  EXPECT_EQ(2u, removed.events.size());

  // Set to true first, so that a failed Detach writing false would be noticed.
  flag = true;
  EXPECT_EQ(nullptr, dictionary.Detach("owned", &flag));
  EXPECT_EQ(nullptr, dictionary.Detach(nullptr, &flag));
  EXPECT_TRUE(flag); // untouched
  EXPECT_EQ(2u, removed.events.size());
}

TEST_F(DynamicObjectsDictionary, ClearAndDestructionRaiseNoEvents) {
  // Declared outside the block so that they outlive the local dictionary and would count events
  // raised by its destructor.
  CCountingListener addedCount, removedCount;
  int kept = 0;
  {
    CDynamicObjectsDictionary local;
    local.GetObjectAddedEventProvider().AddListener(addedCount);
    local.GetObjectRemovedEventProvider().AddListener(removedCount);
    CCountedDynamicObject referenced(kept);
    ASSERT_TRUE(local.Add("owned", new CCountedDynamicObject(kept), true));
    ASSERT_TRUE(local.Add("referenced", &referenced, false));
    local.Clear();
    EXPECT_EQ(1, kept); // only the owned object went
    EXPECT_EQ(0, local.GetCount());
    EXPECT_EQ(nullptr, local.Get("owned"));
    // Left in place for the destructor: the count is 2 here, and reaches 0 as the referenced
    // object and then the dictionary go.
    ASSERT_TRUE(local.Add("again", new CCountedDynamicObject(kept), true));
  }
  EXPECT_EQ(0, kept);
  EXPECT_EQ(3, addedCount.count);
  EXPECT_EQ(0, removedCount.count);
}

TEST_F(DynamicObjectsDictionary, Iterators) {
  {
    const auto ids = dictionary.GetIds();
    ids->First();
    EXPECT_TRUE(ids->IsEnd());
  }
  CDynamicObject a, b, c;
  ASSERT_TRUE(dictionary.Add("a", &a, false));
  ASSERT_TRUE(dictionary.Add("b", &b, false));
  ASSERT_TRUE(dictionary.Add("c", &c, false));

  // Sets make the comparison independent of the order of iteration, which the test leaves open.
  std::set<std::string> ids;
  const auto idIterator = dictionary.GetIds();
  for (idIterator->First(); !idIterator->IsEnd(); idIterator->Next())
    ids.insert(idIterator->GetCurrent());
  EXPECT_EQ((std::set<std::string>{"a", "b", "c"}), ids);

  std::set<const IDynamicObject*> objects;
  const auto objectIterator = dictionary.GetObjects();
  for (objectIterator->First(); !objectIterator->IsEnd(); objectIterator->Next())
    objects.insert(objectIterator->GetCurrent());
  std::set<const IDynamicObject*> constObjects;
  const auto constIterator = std::as_const(dictionary).GetConstObjects();
  for (constIterator->First(); !constIterator->IsEnd(); constIterator->Next())
    constObjects.insert(constIterator->GetCurrent());
  const std::set<const IDynamicObject*> all{&a, &b, &c};
  EXPECT_EQ(all, objects);
  EXPECT_EQ(all, constObjects);
}

TEST_F(DynamicObjectsDictionary, RemovingByTheStoredIdentifier) {
  // The identifier handed to Remove may be the dictionary's own copy, as an
  // iterator over the identifiers gives it.
  ASSERT_TRUE(dictionary.Add("gain", new CCountedDynamicObject(living), true));
  const auto ids = dictionary.GetIds();
  ids->First();
  // The argument may die with the entry, so Remove must not read it after that point.
  dictionary.Remove(ids->GetCurrent());
  EXPECT_EQ(0, living);
  ASSERT_EQ(1u, removed.events.size());
  EXPECT_EQ("gain", removed.events[0].id);
}

TEST_F(DynamicObjectsDictionary, AListenerMayRemoveTheEntryItIsToldAbout) {
  ASSERT_TRUE(dictionary.Add("gain", new CCountedDynamicObject(living), true));
  removed.probe = [&](Entry& entry) { dictionary.Remove(entry.id); };
  bool flag = false;
  // The listener has already destroyed the object during the event, so Detach has to answer null
  // instead of the pointer it was asked for.
  EXPECT_EQ(nullptr, dictionary.Detach("gain", &flag));
  EXPECT_EQ(0, living); // removed (and destroyed) once, by the listener
  EXPECT_EQ(0, dictionary.GetCount());
}
