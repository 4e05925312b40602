/*
 * Checks the observable values and small state holders of the core: what they store, when they
 * raise an event and what a listener reads at that moment. Plain values and texts notify on a
 * change, function values on each set. A recorder or counter is attached after construction, so
 * initial values are not recorded, and then compared with the expected sequence. Since listeners
 * read back from the value itself, an event raised before the new value was stored would show up
 * as a wrong entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Commands.h"
#include "core/Values.h"
#include "support/CountedCloneable.h"
#include "support/EventCounter.h"

using namespace Orrin::Core;
using OrrinTest::CCountedCloneable;
using OrrinTest::CEventCounter;
using OrrinTest::ICloneable;

namespace {

// Listens to a value and records what the value holds whenever it notifies.
template <class T>
class TRecorder {
public:
  // Keeps a reference to the value and registers a listener that points back to this recorder. The
  // value must outlive it, and the destructor has to take the listener out again.
  explicit TRecorder(TIConstValue<T>& value) : m_value(value), m_listener(this, &TRecorder::OnChanged) {
    m_value.GetValueChangedEventProvider().AddListener(m_listener);
  }
  ~TRecorder() { m_value.GetValueChangedEventProvider().RemoveListener(&m_listener); }
  std::vector<T> seen;

private:
  void OnChanged() { seen.push_back(m_value.GetValue()); }
  TIConstValue<T>& m_value;
  TCommand<TRecorder> m_listener;
};

// Normal has to stay first: a default-constructed value is expected to hold the enumerator with
// the number 0.
enum class EState { Normal, Hot, Pressed };

} // namespace

// One table of set sequences per plain value type: each set of a different
// value notifies once, after the value is stored; each set of the current value
// notifies nothing.
template <class T>
struct TPlainCase {
  T initial;
  std::vector<T> sets;
  std::vector<T> seen;
};

template <class T>
void RunPlainCase(const TPlainCase<T>& c) {
  TValue<T> value(c.initial);
  TRecorder<T> recorder(value);
  // Taken by copy because std::vector<bool> yields proxy objects and not references to bool.
  for (T v : c.sets)
    value.SetValue(v);
  EXPECT_EQ(c.seen, recorder.seen);
}

TEST(Value, PlainValuesNotifyOnlyWhenTheValueChanges) {
  RunPlainCase<bool>({false, {false, true, true, false}, {true, false}});
  // Starting at 3, the set of 3 is silent, 4 notifies, the second 4 is silent, and -4 and 3
  // notify.
  RunPlainCase<int>({3, {3, 4, 4, -4, 3}, {4, -4, 3}});
  RunPlainCase<float>({0.5f, {0.5f, 0.25f, 0.25f, 0.0f}, {0.25f, 0.0f}});
  RunPlainCase<double>({1.0, {1.0, 2.0, 1.0, 1.0}, {2.0, 1.0}});
  RunPlainCase<EState>({EState::Normal,
                        {EState::Normal, EState::Hot, EState::Pressed, EState::Pressed},
                        {EState::Hot, EState::Pressed}});
}

// The comparison is by value and not by bits, as 0.0f == -0.0f holds although their sign bits
// differ.
TEST(Value, NegativeZeroEqualsZeroAndRaisesNothing) {
  TValue<float> value(0.0f);
  CEventCounter counter(value.GetValueChangedEventProvider());
  value.SetValue(-0.0f);
  EXPECT_EQ(0, counter.GetCount());
}

TEST(Value, NaNNeverEqualsAnythingAndAlwaysNotifies) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TValue<float> value(nan);
  CEventCounter counter(value.GetValueChangedEventProvider());
  value.SetValue(nan);
  value.SetValue(nan);
  EXPECT_EQ(2, counter.GetCount());
  EXPECT_TRUE(std::isnan(value.GetValue()));
  value.SetValue(1.0f);
  value.SetValue(1.0f);
  // 1.0 differs from the stored NaN and raises the third event; the second 1.0 equals the first
  // and raises none.
  EXPECT_EQ(3, counter.GetCount());
}

TEST(Value, DefaultConstructedPlainValueHoldsTheZeroValue) {
  EXPECT_FALSE(TValue<bool>().GetValue());
  EXPECT_EQ(0.0, TValue<double>().GetValue());
  EXPECT_EQ(EState::Normal, TValue<EState>().GetValue());
}

TEST(TextValue, ComparesBytesAndTreatsNullAsItsOwnValue) {
  TValue<const char*> value;
  EXPECT_EQ(nullptr, value.GetValue());
  CEventCounter counter(value.GetValueChangedEventProvider());

  struct Step {
    const char* set;
    int events; // total after the set
  };
  // An array of its own, so its address differs from the literal's and only a comparison of the
  // bytes can find them equal.
  char sameBytes[] = "abc";
  const Step steps[] = {
      {nullptr, 0},   // null on null
      {"abc", 1},     // a text
      {sameBytes, 1}, // the same bytes elsewhere
      {"abd", 2},     // one byte differs
      {"", 3},        // the empty text is not null
      {nullptr, 4},   // back to null
      {nullptr, 4},   // null again
  };
  for (const Step& step : steps) {
    value.SetValue(step.set);
    // Streaming a null char pointer is not allowed, hence the substitute text.
    EXPECT_EQ(step.events, counter.GetCount()) << (step.set ? step.set : "(null)");
    if (step.set)
      EXPECT_STREQ(step.set, value.GetValue());
    else
      EXPECT_EQ(nullptr, value.GetValue());
  }
}

TEST(TextValue, KeepsItsOwnCopyOfTheText) {
  TValue<const char*> value;
  char buffer[] = "first";
  value.SetValue(buffer);
  EXPECT_NE(buffer, value.GetValue());
  // As long as "first", so it fits the buffer. If the value had kept the pointer, it would now
  // read "other".
  std::strcpy(buffer, "other");
  EXPECT_STREQ("first", value.GetValue());
}

TEST(TextValue, ListenersReadTheNewText) {
  TValue<const char*> value;
  TRecorder<const char*> recorder(value);
  value.SetValue("new");
  ASSERT_EQ(1u, recorder.seen.size());
  // The recorder stores the pointer and not the text. It is still readable because the value has
  // not been set again since.
  EXPECT_STREQ("new", recorder.seen[0]);
}

TEST(TextValue, MayBeSetFromItsOwnText) {
  TValue<const char*> value;
  value.SetValue("prefix:name");
  // Skips the seven characters of "prefix:". The new copy must be made before the old text is
  // freed, or the source would be gone while it is read.
  value.SetValue(value.GetValue() + 7); // points into the stored copy
  EXPECT_STREQ("name", value.GetValue());
}

// Functions are not compared, so setting the same one again notifies too. The count in living
// covers the original and the stored clone: 2 inside the block after a set and 0 once both are
// destroyed, so a leaked clone would show.
TEST(FunctionValue, StoresAnOwnedCloneAndNotifiesOnEverySet) {
  int living = 0;
  {
    CCountedCloneable doubling(2.0f, living);
    TValue<const ICloneable&> value;
    CEventCounter counter(value.GetValueChangedEventProvider());

    value.SetValue(doubling);
    EXPECT_EQ(1, counter.GetCount());
    // The cast makes both sides pointers to the interface; the value must hold a clone and not the
    // caller's object.
    EXPECT_NE(static_cast<const ICloneable*>(&doubling), &value.GetValue());
    EXPECT_EQ(6.0f, value.GetValue().GetValue(3.0f));
    EXPECT_EQ(2, living);

    value.SetValue(doubling); // the same function: still an event, still one clone
    EXPECT_EQ(2, counter.GetCount());
    EXPECT_EQ(2, living);

    // The argument refers to the clone about to be replaced, so it has to be cloned before the old
    // one is deleted.
    value.SetValue(value.GetValue()); // its own clone
    EXPECT_EQ(3, counter.GetCount());
    EXPECT_EQ(6.0f, value.GetValue().GetValue(3.0f));
    EXPECT_EQ(2, living);
  }
  EXPECT_EQ(0, living);
}

TEST(FunctionValue, ListenersReadTheNewFunction) {
  int living = 0;
  CCountedCloneable tripling(3.0f, living);
  TValue<const ICloneable&> value;
  std::vector<float> seen;
  class CReader {
  public:
    CReader(TValue<const ICloneable&>& value, std::vector<float>& seen) : m_value(value), m_seen(seen) {}
    void Read() { m_seen.push_back(m_value.GetValue().GetValue(1.0f)); }

  private:
    TValue<const ICloneable&>& m_value;
    std::vector<float>& m_seen;
  } reader(value, seen);
  TCommand<CReader> listener(&reader, &CReader::Read);
  value.GetValueChangedEventProvider().AddListener(listener);
  value.SetValue(tripling);
  // The factor 3 applied to 1 gives 3, so the new function was already in place when the event
  // came.
  EXPECT_EQ((std::vector<float>{3.0f}), seen);
}

TEST(Capture, EachTransitionRaisesItsEventOnce) {
  CCapture capture;
  CEventCounter captures(capture.GetCaptureEventProvider());
  CEventCounter releases(capture.GetReleaseEventProvider());
  EXPECT_FALSE(capture.IsCaptured());

  // Of the five calls up to the counts, two change the state: the first Capture and the Release
  // after the repeated one.
  capture.Release(); // not captured: nothing
  capture.Capture();
  EXPECT_TRUE(capture.IsCaptured());
  capture.Capture();
  capture.Release();
  EXPECT_FALSE(capture.IsCaptured());
  capture.Release();
  EXPECT_EQ(1, captures.GetCount());
  EXPECT_EQ(1, releases.GetCount());

  ICapture& again = capture;
  again.Capture();
  // A release makes the next capture count as a transition again, also when called through the
  // interface.
  EXPECT_EQ(2, captures.GetCount());
  EXPECT_EQ(1, releases.GetCount());
}

TEST(Enable, StartsEnabledAndNotifiesOnlyOnChange) {
  CEnable enable;
  CEventCounter counter(enable.GetEnabledEventProvider());
  EXPECT_TRUE(enable.IsEnabled());
  enable.SetEnabled(true);
  EXPECT_EQ(0, counter.GetCount());
  enable.SetEnabled(false);
  enable.SetEnabled(false);
  EXPECT_FALSE(enable.IsEnabled());
  EXPECT_EQ(1, counter.GetCount());
  enable.SetEnabled(true);
  EXPECT_EQ(2, counter.GetCount());
}

TEST(Dirty, StartsClearAndCopiesItsState) {
  CDirty dirty;
  EXPECT_FALSE(dirty.IsDirty());
  dirty.SetDirty();
  EXPECT_TRUE(dirty.IsDirty());
  // The copy takes the flag as it is now and shares nothing: clearing the original leaves the copy
  // dirty.
  CDirty copy = dirty;
  dirty.ClearDirty();
  EXPECT_FALSE(dirty.IsDirty());
  EXPECT_TRUE(copy.IsDirty());
}

TEST(Dirty, SetDirtyCanBeExtended) {
  class CCountingDirty : public CDirty {
  public:
    void SetDirty() override {
      ++sets;
      // The override has to call the base, which keeps the flag; without this the object would
      // count the call but not become dirty.
      CDirty::SetDirty();
    }
    int sets = 0;
  } dirty;
  CDirty& base = dirty;
  // Called through the base to show that the override is reached by virtual dispatch.
  base.SetDirty();
  EXPECT_EQ(1, dirty.sets);
  EXPECT_TRUE(static_cast<IDirty&>(dirty).IsDirty());
}

// Changing the pointer tells its listeners twice: before, while the old
// object is still held, and after, with the new one.
TEST(ConnectablePointer, RaisesDisconnectWithTheOldAndConnectWithTheNewPointer) {
  int first = 1;
  int second = 2;
  // Set by the constructor before a listener exists, so &first is not among the recorded connects.
  TConnectablePointer<int> pointer(&first);
  EXPECT_EQ(pointer.GetPointer(), &first);
  std::vector<int*> seenAtDisconnect;
  std::vector<int*> seenAtConnect;
  // The callback reads the pointer during the event, so the order of event and change is visible
  // in the recorded values.
  CEventCounter disconnects(pointer.GetDisconnectEventProvider(),
                            [&] { seenAtDisconnect.push_back(pointer.GetPointer()); });
  CEventCounter connects(pointer.GetConnectEventProvider(), [&] { seenAtConnect.push_back(pointer.GetPointer()); });
  pointer.SetPointer(&second);
  // Null is treated like other pointers and raises both events: disconnect still sees &second,
  // connect sees null.
  pointer.SetPointer(nullptr);
  EXPECT_EQ(seenAtDisconnect, (std::vector<int*>{&first, &second}));
  EXPECT_EQ(seenAtConnect, (std::vector<int*>{&second, nullptr}));
  EXPECT_EQ(TConnectablePointer<int>().GetPointer(), nullptr);
}
