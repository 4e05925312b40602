/*
 * Checks an undo history whose snapshots share unchanged values with the snapshot before them. The
 * fixture owns the state and gives its address to the history: taking a snapshot records the state
 * through Serialize, and undo and redo write an entry back into the same object through
 * DeSerialize. The tests therefore change fields, call the history and look at the fields again,
 * while two counters watch the undo and redo events. The reference-counted handle and the snapshot
 * container are also tested on their own, without a history.
 */
#include "core/HistoryManager.h"
#include "core/IncrementalDataObject.h"
#include "core/SharedHandle.h"
#include "support/EventCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Orrin::Core::CIncrementalHistoryManager;
using Orrin::Core::TSharedHandle;
using OrrinTest::CEventCounter;
using namespace Orrin::Serialization;

namespace {

// A nested part of the state; "opt" is written only when present.
struct CPart : public virtual ISerializable {
  int x = 0;
  double y = 0;
  bool hasOpt = false;
  int opt = 0;

  bool Serialize(IWriteDataStream& stream) const override {
    bool result = stream.WriteInt("x", x);
    // The write stands left of && so that it runs even after an earlier failure. With the operands
    // swapped, one failed value would also suppress the ones behind it.
    result = stream.WriteDouble("y", y) && result;
    // An absent "opt" counts as success: with hasOpt false nothing is written and only the earlier
    // results decide.
    return (!hasOpt || stream.WriteInt("opt", opt)) && result;
  }
  bool DeSerialize(const IReadDataStream& stream) override {
    bool result = stream.ReadInt("x", x);
    result = stream.ReadDouble("y", y) && result;
    // The presence of the key is itself the information, so a failed read goes into hasOpt and not
    // into the result. Going back to a snapshot without "opt" clears the flag this way.
    hasOpt = stream.ReadInt("opt", opt);
    return result;
  }
};

struct CDeepPart : public virtual ISerializable {
  CPart inner;
  bool flag = false;
  bool Serialize(IWriteDataStream& stream) const override {
    // Unlike in CPart, the first failure ends the work here: "flag" is not written when "inner"
    // fails.
    return stream.WriteObject("inner", inner) && stream.WriteBool("flag", flag);
  }
  bool DeSerialize(const IReadDataStream& stream) override {
    return stream.ReadObject("inner", inner) && stream.ReadBool("flag", flag);
  }
};

// The recorded state: plain values of every kind, two nested parts and a key
// that is written only when present.
struct CState : public virtual ISerializable {
  int a = 0;
  std::string text = "t";
  std::vector<unsigned char> blob = {1, 2};
  CPart left;
  CDeepPart right;
  bool hasExtra = false;
  float extra = 0;

  bool Serialize(IWriteDataStream& stream) const override {
    bool result = stream.WriteInt("a", a);
    result = stream.WriteString("text", text.c_str()) && result;
    result = stream.WriteData("blob", blob.data(), static_cast<int>(blob.size())) && result;
    result = stream.WriteObject("left", left) && result;
    result = stream.WriteObject("right", right) && result;
    return (!hasExtra || stream.WriteFloat("extra", extra)) && result;
  }
  bool DeSerialize(const IReadDataStream& stream) override {
    bool result = stream.ReadInt("a", a);
    char* t = nullptr;
    if (stream.ReadString("text", t)) {
      // The stream hands over an array that the caller owns, so the text is copied and the array
      // freed with delete[].
      text = t;
      delete[] t;
    }
    unsigned char* data = nullptr;
    int size = 0;
    if (stream.ReadData("blob", data, size)) {
      // For an empty blob, null with size 0 would do as well: null + 0 is a valid empty range, and
      // delete[] accepts null.
      blob.assign(data, data + size);
      delete[] data;
    }
    result = stream.ReadObject("left", left) && result;
    result = stream.ReadObject("right", right) && result;
    hasExtra = stream.ReadFloat("extra", extra);
    return result;
  }
};

class HistoryTest : public ::testing::Test {
protected:
  // Runs before the members are destroyed, so events raised by clearing still reach live counters.
  ~HistoryTest() override { m_history.Clear(); }

  // Takes one snapshot per value of `a`.
  void TakeSnapshots(std::initializer_list<int> values) {
    for (int v : values) {
      m_state.a = v;
      m_history.TakeSnapshot();
    }
  }

  // The declaration order matters. The history takes the address of the state, and the counters
  // take providers from the history; destruction runs the other way round, so the counters go
  // first and the state last.
  CState m_state;
  CIncrementalHistoryManager m_history{&m_state};
  CEventCounter m_undoEvents{m_history.GetUndoEventProvider()};
  CEventCounter m_redoEvents{m_history.GetRedoEventProvider()};
};

} // namespace

TEST(SharedHandle, CountsReferencesTellsListenersAndDestroysThePayloadWithTheLast) {
  struct CPayload {
    // The flag is held by reference and must outlive the payload, whose destructor writes to it.
    explicit CPayload(bool& destroyed) : m_destroyed(destroyed) {}
    ~CPayload() { m_destroyed = true; }
    bool& m_destroyed;
  };
  bool destroyed = false;
  auto* handle = new TSharedHandle<CPayload>(new CPayload(destroyed));
  // The handle goes with its last reference, so the listener cannot
  // unsubscribe as a CEventCounter does.
  struct CCounter : Orrin::Core::ICommand {
    void Execute() override { ++count; }
    int count = 0;
  } listener;
  handle->AddListener(listener);
  // The creator holds the first reference; no AddRef is needed for it.
  EXPECT_EQ(1, handle->GetUseCount());
  handle->AddRef();
  EXPECT_EQ(2, handle->GetUseCount());
  handle->Release();
  EXPECT_EQ(1, handle->GetUseCount());
  // One call for AddRef and one for Release. The reference from construction came before the
  // listener was added and is not counted.
  EXPECT_EQ(2, listener.count);
  EXPECT_FALSE(destroyed);
  // Drops the last reference, after which the handle pointer must not be used; only the listener
  // and the flag, both on the stack, are looked at.
  handle->Release();
  EXPECT_EQ(3, listener.count);
  EXPECT_TRUE(destroyed);
}

TEST(IncrementalMemDataObject, ReadsAreKindStrictAndRemovedKeysAreGone) {
  CIncrementalMemDataObject snapshot;
  snapshot.WriteInt("i", 7);
  snapshot.WriteString("s", "text");
  float f = 1;
  int i = 0;
  char* s = nullptr;
  CPart part;
  // Nothing is converted between kinds, and a failed read leaves its output alone: f still holds 1
  // below.
  EXPECT_FALSE(snapshot.ReadFloat("i", f));
  EXPECT_FALSE(snapshot.ReadObject("i", part));
  EXPECT_TRUE(snapshot.ReadInt("i", i));
  EXPECT_EQ(7, i);
  EXPECT_EQ(1.0f, f);
  ASSERT_TRUE(snapshot.ReadString("s", s));
  EXPECT_STREQ("text", s);
  delete[] s;
  EXPECT_TRUE(snapshot.RemoveValue("i"));
  // Removing a name that is not there succeeds too, since the key is absent afterwards either way.
  EXPECT_TRUE(snapshot.RemoveValue("unknown"));
  EXPECT_FALSE(snapshot.HasValue("i"));
  EXPECT_EQ(1, snapshot.GetCount());
  snapshot.Clear();
  EXPECT_EQ(0, snapshot.GetCount());
}

TEST_F(HistoryTest, AnUnchangedStateAddsNoSnapshot) {
  m_history.TakeSnapshot();
  m_history.TakeSnapshot();
  EXPECT_EQ(1, m_history.GetCount());
  // A single entry has no earlier state to return to, so undo needs at least two.
  EXPECT_FALSE(m_history.CanUndo());
  EXPECT_FALSE(m_history.CanRedo());
  EXPECT_EQ(0, m_undoEvents.GetCount());
}

TEST_F(HistoryTest, UndoRedoAndANewSnapshotCuttingOffTheRedoEntries) {
  TakeSnapshots({1, 2, 3});
  EXPECT_EQ(3, m_history.GetCount());
  EXPECT_TRUE(m_history.CanUndo());
  // The event marks a change of CanUndo, not each snapshot: the first leaves it false, the second
  // turns it true, the third changes nothing.
  EXPECT_EQ(1, m_undoEvents.GetCount());

  m_history.Undo();
  EXPECT_EQ(2, m_state.a);
  EXPECT_EQ(1, m_redoEvents.GetCount());
  m_history.Undo();
  EXPECT_EQ(1, m_state.a);
  EXPECT_FALSE(m_history.CanUndo());
  EXPECT_TRUE(m_history.CanRedo());
  // The second undo reached the oldest entry, so undo became impossible and that change raised the
  // second event.
  EXPECT_EQ(2, m_undoEvents.GetCount());
  // With no earlier entry left, the call must leave the state as it is.
  m_history.Undo();
  EXPECT_EQ(1, m_state.a);

  m_history.Redo();
  EXPECT_EQ(2, m_state.a);
  EXPECT_EQ(3, m_undoEvents.GetCount());
  m_history.Undo();

  // A snapshot equal to the current one keeps the redo entries.
  m_history.TakeSnapshot();
  EXPECT_EQ(3, m_history.GetCount());
  EXPECT_TRUE(m_history.CanRedo());

  m_state.a = 10;
  // The count is taken just before the snapshot, so that the check below sees only the event from
  // losing the redo entries.
  const int redoEvents = m_redoEvents.GetCount();
  m_history.TakeSnapshot();
  // The current entry was the one with 1. Those with 2 and 3 are cut off and the one with 10 is
  // added, which leaves two.
  EXPECT_EQ(2, m_history.GetCount());
  EXPECT_FALSE(m_history.CanRedo());
  EXPECT_EQ(redoEvents + 1, m_redoEvents.GetCount());
  m_history.Undo();
  EXPECT_EQ(1, m_state.a);
  m_history.Redo();
  EXPECT_EQ(10, m_state.a);
}

TEST_F(HistoryTest, TheOldestSnapshotsAreTrimmedBeyondTheMaximum) {
  m_history.SetMaximum(128);
  // One snapshot more than the maximum, so exactly the entry with the value 1 has to go.
  for (int v = 1; v <= 129; ++v)
    TakeSnapshots({v});
  EXPECT_EQ(128, m_history.GetCount());
  int undos = 0;
  while (m_history.CanUndo()) {
    m_history.Undo();
    ++undos;
  }
  // 128 entries allow 127 steps back, and the last step lands on the value 2.
  EXPECT_EQ(127, undos);
  EXPECT_EQ(2, m_state.a);
  EXPECT_EQ(nullptr, m_history.GetCurrent()->GetBase());
  // The oldest snapshot lost its base but keeps every value.
  EXPECT_EQ(5, m_history.GetCurrent()->GetCount());
}

TEST_F(HistoryTest, UnchangedValuesAndSubtreesAreSharedWithThePreviousSnapshot) {
  m_history.TakeSnapshot();
  const CIncrementalMemDataObject* first = m_history.GetCurrent();
  // Changes one value two levels down, so "right" and its "inner" differ while everything beside
  // that path stays equal.
  m_state.right.inner.x = 5;
  m_history.TakeSnapshot();
  const CIncrementalMemDataObject* second = m_history.GetCurrent();
  // Without a second snapshot both pointers would be the same and the sharing checks would compare
  // a snapshot with itself.
  ASSERT_NE(first, second);

  for (const char* key : {"a", "text", "blob", "left"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(first->FindHandle(key), second->FindHandle(key));
    // One reference from each of the two snapshots; the lookup itself adds none.
    EXPECT_EQ(2, second->FindHandle(key)->GetUseCount());
  }
  // Only the path to the change has new cells; beside it the nested values
  // are shared.
  EXPECT_NE(first->FindHandle("right"), second->FindHandle("right"));
  EXPECT_EQ(1, second->FindHandle("right")->GetUseCount());
  const CIncrementalMemDataObject* oldRight = first->FindHandle("right")->GetPayload()->GetNested();
  const CIncrementalMemDataObject* newRight = second->FindHandle("right")->GetPayload()->GetNested();
  // Stops the test here, because the lines below dereference both pointers.
  ASSERT_TRUE(oldRight && newRight);
  EXPECT_EQ(oldRight->FindHandle("flag"), newRight->FindHandle("flag"));
  EXPECT_NE(oldRight->FindHandle("inner"), newRight->FindHandle("inner"));
  const CIncrementalMemDataObject* newInner = newRight->FindHandle("inner")->GetPayload()->GetNested();
  const CIncrementalMemDataObject* oldInner = oldRight->FindHandle("inner")->GetPayload()->GetNested();
  EXPECT_EQ(oldInner->FindHandle("y"), newInner->FindHandle("y"));
  EXPECT_NE(oldInner->FindHandle("x"), newInner->FindHandle("x"));

  // Cutting off the second snapshot releases its references: "a" changes
  // in the third, so the first one alone holds its cell again.
  m_history.Undo();
  m_state.a = 1;
  m_history.TakeSnapshot();
  // The count was 2 while the second snapshot lived. The third recorded a = 1 in a cell of its
  // own.
  EXPECT_EQ(1, first->FindHandle("a")->GetUseCount());
  // The undo set x back to 0, so "right" in the third snapshot equals the one in the first and
  // shares its cell, which makes two references again.
  EXPECT_EQ(2, first->FindHandle("right")->GetUseCount());
}

TEST_F(HistoryTest, ASnapshotThatOnlyRemovesAKeyIsKept) {
  const std::vector<std::pair<const char*, std::function<void(CState&, bool)>>> cases = {
      {"top level", [](CState& s, bool present) { s.hasExtra = present; }},
      {"nested", [](CState& s, bool present) { s.left.hasOpt = present; }},
      {"nested twice", [](CState& s, bool present) { s.right.inner.hasOpt = present; }},
  };
  for (const auto& [where, setPresent] : cases) {
    SCOPED_TRACE(where);
    m_history.Clear();
    m_state = CState();
    setPresent(m_state, true);
    m_history.TakeSnapshot();
    // Only the flag changes, so the second Serialize writes no new or different value, just one
    // key fewer. Comparing only the written keys would miss the change.
    setPresent(m_state, false);
    m_history.TakeSnapshot();
    EXPECT_EQ(2, m_history.GetCount());
    setPresent(m_state, true);
    m_history.Undo();
    CState expected;
    setPresent(expected, true);
    EXPECT_EQ(expected.hasExtra, m_state.hasExtra);
    EXPECT_EQ(expected.left.hasOpt, m_state.left.hasOpt);
    EXPECT_EQ(expected.right.inner.hasOpt, m_state.right.inner.hasOpt);
    m_history.Redo();
    // The second entry must read as lacking the key although its base still has it.
    EXPECT_FALSE(m_state.hasExtra || m_state.left.hasOpt || m_state.right.inner.hasOpt);
  }
}

TEST_F(HistoryTest, ChangesOfEveryKindMakeANewSnapshot) {
  const std::vector<std::pair<const char*, std::function<void(CState&)>>> changes = {
      // Assigned from a string: GCC 12 takes the literal for an overlapping copy
      // (-Wrestrict) here.
      {"text", [](CState& s) { s.text = std::string("u"); }},
      {"blob", [](CState& s) { s.blob.push_back(3); }},
      {"blob emptied", [](CState& s) { s.blob.clear(); }},
      {"double", [](CState& s) { s.left.y = 0.5; }},
      {"bool", [](CState& s) { s.right.flag = true; }},
      {"float",
       [](CState& s) {
         s.hasExtra = true;
         s.extra = 2;
       }},
  };
  // The unchanged state is the first entry. The changes then pile up in the same state, each
  // adding one entry, so the six cases end at a count of 7.
  m_history.TakeSnapshot();
  int expected = 1;
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change(m_state);
    m_history.TakeSnapshot();
    EXPECT_EQ(++expected, m_history.GetCount());
    // Taken again without a change, the value has to compare equal to its recorded form, or an
    // entry would be added.
    m_history.TakeSnapshot();
    EXPECT_EQ(expected, m_history.GetCount());
  }
}

TEST_F(HistoryTest, UpdateSnapshotRecordsIntoTheCurrentEntry) {
  // With no current entry to record into, the call creates the first one, here with a = 0.
  m_history.UpdateSnapshot();
  EXPECT_EQ(1, m_history.GetCount());
  TakeSnapshots({1, 2});
  m_state.a = 20;
  m_history.UpdateSnapshot();
  // Still three entries, for 0, 1 and 20: the update replaced the value 2 in place.
  EXPECT_EQ(3, m_history.GetCount());
  m_history.Undo();
  EXPECT_EQ(1, m_state.a);
  m_history.Redo();
  EXPECT_EQ(20, m_state.a);
  // Recorded afresh, the entry still shares what equals its base.
  const CIncrementalMemDataObject* current = m_history.GetCurrent();
  EXPECT_EQ(current->GetBase()->FindHandle("left"), current->FindHandle("left"));
}

TEST_F(HistoryTest, ClearNotifiesOnlyWhatWasPossible) {
  m_history.Clear();
  EXPECT_EQ(0, m_undoEvents.GetCount());
  EXPECT_EQ(0, m_redoEvents.GetCount());
  TakeSnapshots({1, 2, 3});
  // Stepping back to the middle of three entries makes both undo and redo possible, so clearing
  // has to raise one event for each.
  m_history.Undo();
  const int undoEvents = m_undoEvents.GetCount();
  const int redoEvents = m_redoEvents.GetCount();
  m_history.Clear();
  EXPECT_EQ(0, m_history.GetCount());
  EXPECT_EQ(nullptr, m_history.GetCurrent());
  EXPECT_EQ(undoEvents + 1, m_undoEvents.GetCount());
  EXPECT_EQ(redoEvents + 1, m_redoEvents.GetCount());
  EXPECT_FALSE(m_history.CanUndo());
  EXPECT_FALSE(m_history.CanRedo());
}

TEST(IncrementalHistoryManager, WithoutADataSourceNothingHappens) {
  // A null source is allowed: each call below has to return without recording anything.
  CIncrementalHistoryManager history(nullptr);
  history.TakeSnapshot();
  history.UpdateSnapshot();
  history.Undo();
  history.Redo();
  EXPECT_EQ(0, history.GetCount());
  EXPECT_FALSE(history.CanUndo());
}
