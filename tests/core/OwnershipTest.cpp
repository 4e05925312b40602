/*
 * Tests the holders that tie an object's lifetime to a scope. TOwnership keeps a pointer together
 * with a flag that says whether to delete it, TOwnershipWithClone adds copying by cloning, and
 * THolder contains its value directly. The tests pass a counter by reference into the held objects
 * and check it after the holder's scope has ended, which shows both missing and repeated
 * deletions. The tests on copying also compare addresses, to show that a clone is a separate
 * object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Ownership.h"
#include "support/CountedCloneable.h"

using namespace Orrin::Core;
using OrrinTest::CCountedCloneable;
using OrrinTest::ICloneable;

TEST(Ownership, AnEmptyHolderOwnsNothingYetAndIsOwning) {
  TOwnership<ICloneable> holder;
  EXPECT_EQ(nullptr, holder.GetObject());
  // The flag starts as owning even though there is no object yet.
  EXPECT_TRUE(holder.IsOwned());
}

TEST(Ownership, DeletesAnOwnedObjectExactlyOnce) {
  int living = 0;
  {
    TOwnership<ICloneable> holder(new CCountedCloneable(2.0f, living));
    EXPECT_TRUE(holder.IsOwned());
    EXPECT_EQ(4.0f, holder->GetValue(2.0f));
    EXPECT_EQ(1, living);
  }
  EXPECT_EQ(0, living);
}

TEST(Ownership, NeverDeletesAnObjectItDoesNotOwn) {
  int living = 0;
  CCountedCloneable object(1.0f, living);
  {
    TOwnership<ICloneable> holder(&object, false);
    EXPECT_FALSE(holder.IsOwned());
    EXPECT_EQ(&object, holder.GetObject());
  }
  EXPECT_EQ(1, living);
}

TEST(Ownership, ClearingTheFlagLetsTheObjectOutliveTheHolder) {
  int living = 0;
  std::unique_ptr<ICloneable> survivor;
  {
    TOwnership<ICloneable> holder(new CCountedCloneable(1.0f, living));
    // Only the flag changes; the pointer stays in the holder and can still be fetched. Without
    // this step both the holder and survivor would delete the object.
    holder.SetOwned(false);
    survivor.reset(holder.GetObject());
  }
  EXPECT_EQ(1, living);
  survivor.reset();
  EXPECT_EQ(0, living);
}

TEST(Ownership, SetDeletesTheOwnedPreviousObjectOnly) {
  int living = 0;
  CCountedCloneable outside(1.0f, living);
  auto* first = new CCountedCloneable(1.0f, living);
  {
    TOwnership<ICloneable> holder(first);
    EXPECT_EQ(2, living);

    // Set has to notice that the pointer is the same. Deleting the previous object first would
    // leave the holder with a dangling pointer.
    holder.Set(first, true); // the object it holds: kept
    EXPECT_EQ(2, living);
    EXPECT_EQ(first, holder.GetObject());

    holder.Set(&outside, false); // first was owned: deleted
    EXPECT_EQ(1, living);

    holder.Set(new CCountedCloneable(1.0f, living)); // outside was not owned: kept
    EXPECT_EQ(2, living);
    EXPECT_TRUE(holder.IsOwned());
  }
  // The last object went with its holder; only outside is left.
  EXPECT_EQ(1, living);
}

TEST(Ownership, IsDestroyedAsAnObjectAndHandsOutItsObjectUntyped) {
  int living = 0;
  auto* object = new CCountedCloneable(1.0f, living);
  IVoid* holder = new TOwnership<ICloneable>(object);
  // The holder stores an ICloneable pointer, whose address may differ from that of the whole
  // object, so the expected value is converted the same way before it loses its type.
  EXPECT_EQ(static_cast<void*>(static_cast<ICloneable*>(object)), holder->GetVoidObject());
  EXPECT_EQ(static_cast<const void*>(static_cast<ICloneable*>(object)),
            static_cast<const IVoid*>(holder)->GetVoidObject());
  IDestroy* destroy = holder;
  // Deleting through this base works only with a virtual destructor; it must reach the holder's
  // own destructor, which deletes the object.
  delete destroy;
  EXPECT_EQ(0, living);
}

TEST(Ownership, HoldsConstObjects) {
  int living = 0;
  {
    TOwnership<const ICloneable> holder(new CCountedCloneable(1.0f, living));
    EXPECT_NE(nullptr, static_cast<IVoid&>(holder).GetVoidObject());
  }
  EXPECT_EQ(0, living);
}

TEST(OwnershipWithClone, CopyOwnsADistinctCloneAndLeavesTheSourceIntact) {
  int living = 0;
  {
    TOwnershipWithClone<const ICloneable> source(new CCountedCloneable(3.0f, living));
    {
      TOwnershipWithClone<const ICloneable> copy(source);
      EXPECT_EQ(2, living);
      EXPECT_NE(source.GetObject(), copy.GetObject());
      EXPECT_TRUE(copy.IsOwned());
      EXPECT_EQ(6.0f, copy->GetValue(2.0f));
    }
    EXPECT_EQ(1, living);
    EXPECT_EQ(6.0f, source->GetValue(2.0f));
  }
  EXPECT_EQ(0, living);
}

TEST(OwnershipWithClone, ACopyOfANonOwningHolderOwnsItsClone) {
  int living = 0;
  CCountedCloneable shared(1.0f, living);
  {
    TOwnershipWithClone<const ICloneable> reference(&shared, false);
    // The clone belongs to the copy whatever the source's flag says, so shared is neither reused
    // nor deleted.
    TOwnershipWithClone<const ICloneable> copy(reference);
    EXPECT_TRUE(copy.IsOwned());
    EXPECT_NE(&shared, copy.GetObject());
    EXPECT_EQ(2, living);
  }
  EXPECT_EQ(1, living);
}

TEST(OwnershipWithClone, ACopyOfAnEmptyHolderIsEmpty) {
  TOwnershipWithClone<const ICloneable> empty;
  TOwnershipWithClone<const ICloneable> copy(empty);
  EXPECT_EQ(nullptr, copy.GetObject());
}

TEST(OwnershipWithClone, AssignmentReplacesTheHeldObjectWithAClone) {
  int living = 0;
  {
    TOwnershipWithClone<const ICloneable> a(new CCountedCloneable(2.0f, living));
    TOwnershipWithClone<const ICloneable> b(new CCountedCloneable(5.0f, living));
    a = b; // a's old object goes, a clone of b's comes
    EXPECT_EQ(2, living);
    EXPECT_EQ(10.0f, a->GetValue(2.0f));
    EXPECT_NE(a.GetObject(), b.GetObject());

    const auto& self = a;
    // In a self-assignment the source is the object being replaced, so it must not be deleted
    // before it has been cloned. The count stays at two: one object in each holder.
    a = self;
    EXPECT_EQ(2, living);
    EXPECT_EQ(10.0f, a->GetValue(2.0f));

    TOwnershipWithClone<const ICloneable> empty;
    // Assigning an empty holder deletes the held object and leaves null, so only the object in b
    // still counts.
    a = empty;
    EXPECT_EQ(nullptr, a.GetObject());
    EXPECT_EQ(1, living);
  }
  EXPECT_EQ(0, living);
}

namespace {
// The counter is a reference to a variable outside, so it can still be read after the value is
// destroyed.
struct CTracked {
  explicit CTracked(std::string text, int& destroyed) : text(std::move(text)), destroyed(destroyed) {}
  ~CTracked() { ++destroyed; }
  std::string text;
  int& destroyed;
};

// Two holders of one type told apart by their tag, built before the class's
// own members.
class CTwoHolders : public THolder<CTracked, 0>, public THolder<CTracked, 1> {
public:
  // A class cannot name the same direct base twice; the tags 0 and 1 make two distinct types out
  // of one held type.
  explicit CTwoHolders(int& destroyed)
      : THolder<CTracked, 0>("first", destroyed), THolder<CTracked, 1>("second", destroyed) {}
};
} // namespace

TEST(Holder, DestroysItsValueExactlyOnceThroughTheVirtualDestructor) {
  int destroyed = 0;
  THolder<CTracked>* holder = new THolder<CTracked>("text", destroyed);
  EXPECT_EQ("text", holder->GetHeld().text);
  delete holder;
  EXPECT_EQ(1, destroyed);
}

TEST(Holder, TagsTellHoldersOfOneTypeApart) {
  int destroyed = 0;
  {
    CTwoHolders both(destroyed);
    using CFirst = THolder<CTracked, 0>;
    using CSecond = THolder<CTracked, 1>;
    // Both bases have a GetHeld, so a call on the object itself would be ambiguous; the cast picks
    // the base.
    EXPECT_EQ("first", static_cast<CFirst&>(both).GetHeld().text);
    EXPECT_EQ("second", static_cast<const CSecond&>(both).GetHeld().text);
  }
  EXPECT_EQ(2, destroyed);
}
