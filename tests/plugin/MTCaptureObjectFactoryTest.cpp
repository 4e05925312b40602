/*
 * Drives the factories that hand copies of the latest curve or string from a publishing thread to
 * readers, and the collections that build one such factory per description. A single factory
 * starts without a lock and can be given one, while a collection gets its lock at construction.
 * Values go in through SetValue, or through Store and then NotifyValueChanged with the lock
 * already held. Readers call CreateValue, which takes the lock itself and returns a copy that the
 * caller owns. A counting lock shows how often each path locks, and the last test runs both sides
 * at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/Collections.h"
#include "core/Containers.h"
#include "core/Lock.h"
#include "datamodel/DataModelTestSupport.h"
#include "datamodel/FunctionInfo.h"
#include "math/Constants.h"
#include "plugin/MTCaptureObjectFactory.h"

using namespace Orrin::Audio::Plugin;
using Orrin::DataModel::Objects::CCurveInfo;
using Orrin::DataModel::Objects::CStringInfo;
using Orrin::DataModel::Objects::IConstCurveInfo;
using Orrin::DataModel::Objects::IConstStringInfo;
using Orrin::Math::CConstantFunction;
using Orrin::Math::IFunction;
using OrrinTest::CEventCounter;

namespace {

using CCurveFactory = TMTCaptureObjectFactory<const IFunction&, IConstCurveInfo>;
using CStringFactory = TMTCaptureObjectFactory<const char*, IConstStringInfo>;
using CCurveFactories = TConstMTCaptureObjectFactories<const IFunction&, IConstCurveInfo>;
using CStringFactories = TConstMTCaptureObjectFactories<const char*, IConstStringInfo>;

// A lock that counts how often it was taken.
class CCountingLock : public Orrin::Core::ILock {
public:
  void Lock() override {
    m_lock.Lock();
    // Raised only once the inner lock is held, so a plain int is enough for the count.
    ++locks;
  }
  void Unlock() override { m_lock.Unlock(); }
  int locks = 0;

private:
  Orrin::System::CCriticalSection m_lock;
};

// Curves held by value, seen as a value vector.
struct CCurveValues : Orrin::Containers::IConstValueVector<const IFunction&> {
  explicit CCurveValues(int count) : curves(static_cast<size_t>(count)) {}
  int GetCount() const override { return static_cast<int>(curves.size()); }
  // The reference follows later SetValue calls on the curve, so whoever needs a stable value has
  // to copy it.
  const IFunction& GetValue(int index) const override { return curves[static_cast<size_t>(index)]; }
  std::vector<CConstantFunction> curves;
};

TEST(MTCaptureObjectFactory, CaptureAndReleaseRaiseOnTransitionsOnly) {
  CCurveFactory factory;
  CEventCounter captured(factory.GetCaptureEventProvider());
  CEventCounter released(factory.GetReleaseEventProvider());
  // A release with no capture before it is no transition, so nothing is raised.
  factory.Release();
  EXPECT_EQ(released.GetCount(), 0);
  factory.Capture();
  factory.Capture();
  EXPECT_TRUE(factory.IsCaptured());
  EXPECT_EQ(captured.GetCount(), 1);
  // One release undoes both captures: the state is a flag, not a nesting count.
  factory.Release();
  EXPECT_FALSE(factory.IsCaptured());
  EXPECT_EQ(released.GetCount(), 1);
}

TEST(MTCaptureObjectFactory, WorksWithoutALockUntilItIsGivenOne) {
  CCurveFactory factory;
  // Nothing has been stored yet, so there is nothing to copy and the result is null.
  EXPECT_EQ(std::unique_ptr<IFunction>(factory.CreateValue()), nullptr);
  factory.Lock();
  factory.Unlock();
  factory.SetValue(CConstantFunction(3.0f));

  CCountingLock lock;
  // The value set before the lock was given stays in place; the one acquisition counted below
  // comes from CreateValue.
  factory.SetLock(&lock);
  const std::unique_ptr<IFunction> copy(factory.CreateValue());
  EXPECT_EQ(copy->GetValue(0.0f), 3.0f);
  EXPECT_EQ(lock.locks, 1);
}

TEST(MTCaptureObjectFactory, ReadersGetIndependentCopies) {
  CCurveFactory factory;
  // The argument is a temporary that is gone after this line, so the factory has to keep a copy of
  // its own.
  factory.SetValue(CConstantFunction(1.0f));
  const std::unique_ptr<IFunction> first(factory.CreateValue());
  factory.SetValue(CConstantFunction(2.0f));
  const std::unique_ptr<IFunction> second(factory.CreateValue());
  EXPECT_EQ(first->GetValue(0.0f), 1.0f);
  EXPECT_EQ(second->GetValue(0.0f), 2.0f);
  EXPECT_NE(first.get(), second.get());
}

TEST(MTCaptureObjectFactory, AnEqualStringIsNotStoredAgainNorNotified) {
  CStringFactory factory;
  CEventCounter changed(factory.GetValueChangedEventProvider());
  factory.SetValue("idle");
  factory.SetValue("idle");
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_FALSE(factory.Store("idle"));
  EXPECT_TRUE(factory.Store("busy"));
  // Null is a value of its own: going from "busy" to null is a change, null to null is not, and
  // null to "" is one again.
  EXPECT_TRUE(factory.Store(nullptr));
  EXPECT_FALSE(factory.Store(nullptr));
  EXPECT_EQ(std::unique_ptr<char[]>(factory.CreateValue()), nullptr);
  EXPECT_TRUE(factory.Store(""));
  EXPECT_STREQ(std::unique_ptr<char[]>(factory.CreateValue()).get(), "");
}

TEST(MTCaptureObjectFactories, AreBuiltOverTheDescriptionsWithTheirFirstValues) {
  Orrin::CoreUtilities::TDynamicCollection<CCurveInfo, IConstCurveInfo> infos(2);
  CCurveValues values(2);
  // Only the second curve differs, so reading 7 at index 1 shows that each factory takes the value
  // of its own index.
  values.curves[1].SetValue(7.0f);
  CCountingLock lock;
  CCurveFactories factories(infos, values, lock);
  ASSERT_EQ(factories.GetCount(), 2);
  EXPECT_EQ(lock.locks, 0);

  auto& factory = *factories.GetAt(1);
  // The addresses are compared: a factory refers to the description in the collection, which must
  // therefore outlive it.
  EXPECT_EQ(&factory.GetInfo(), infos.GetAt(1));
  EXPECT_EQ(&std::as_const(factory).GetInfo(), infos.GetAt(1));
  EXPECT_EQ(std::unique_ptr<IFunction>(factory.CreateValue())->GetValue(0.0f), 7.0f);
  EXPECT_EQ(lock.locks, 1);

  Orrin::CoreUtilities::TDynamicCollection<CStringInfo, IConstStringInfo> noInfos;
  const Orrin::Containers::TValueVector<const char*, Orrin::Core::CCharString> noValues;
  EXPECT_EQ(CStringFactories(noInfos, noValues, lock).GetCount(), 0);
}

TEST(MTCaptureObjectFactories, ListenersAreGuardedByTheOutputLock) {
  Orrin::CoreUtilities::TDynamicCollection<CCurveInfo, IConstCurveInfo> infos(1);
  CCurveValues values(1);
  CCountingLock lock;
  CCurveFactories factories(infos, values, lock);
  {
    // Adding the listener takes the lock once; the publisher's own lock below makes it two, and
    // the notification adds none.
    CEventCounter changed(factories.GetAt(0)->GetValueChangedEventProvider(),
                          [&] { EXPECT_GE(lock.locks, 1); });
    // The publisher raises the event under the lock it holds, without
    // taking it again.
    const Orrin::Core::CAutoLock publishing(lock);
    factories.GetFactory(0).NotifyValueChanged();
    EXPECT_EQ(changed.GetCount(), 1);
    EXPECT_EQ(lock.locks, 2);
  }
  // The scope ends in reverse order: the publisher's lock is let go first, then the listener is
  // removed under a third acquisition.
  EXPECT_EQ(lock.locks, 3);
}

// One thread publishes a new curve at 50 Hz (faster here) as the audio thread
// does, under the output lock; another reads copies and uses them outside
// the lock. Clean under ThreadSanitizer; every copy read is whole.
TEST(MTCaptureObjectFactories, PublishingWhileReadingIsSafe) {
  Orrin::CoreUtilities::TDynamicCollection<CCurveInfo, IConstCurveInfo> infos(4);
  CCurveValues values(4);
  Orrin::System::CCriticalSection outputLock;
  CCurveFactories factories(infos, values, outputLock);
  std::atomic<int> notified{0};
  CEventCounter changed(factories.GetAt(3)->GetValueChangedEventProvider(), [&] { ++notified; });

  std::atomic<bool> done{false};
  std::thread publisher([&] {
    for (int round = 1; round <= 400; ++round) {
      for (CConstantFunction& curve : values.curves)
        curve.SetValue(float(round));
      // One lock spans both loops, so every factory holds the new round before the first listener
      // hears of it.
      Orrin::Core::CAutoLock lock(outputLock);
      for (int i = 0; i < factories.GetCount(); ++i)
        factories.GetFactory(i).Store(values.GetValue(i));
      for (int i = 0; i < factories.GetCount(); ++i)
        factories.GetFactory(i).NotifyValueChanged();
    }
    done = true;
  });

  float last = 0.0f;
  int reads = 0;
  // The second condition forces one full pass even when the publisher has finished before the
  // first read.
  while (!done || reads == 0) {
    for (int i = 0; i < factories.GetCount(); ++i) {
      const std::unique_ptr<IFunction> copy(factories.GetAt(i)->CreateValue());
      const float value = copy->GetValue(0.5f);
      // The rounds only rise, so factory 0 may never show a smaller value than before; the others
      // are only checked against zero.
      EXPECT_GE(value, i == 0 ? last : 0.0f);
      if (i == 0)
        last = value;
    }
    ++reads;
  }
  publisher.join();
  // Each round stores a different value and notifies factory 3 once, so 400 rounds give 400 calls.
  EXPECT_EQ(notified.load(), 400);
  EXPECT_EQ(std::unique_ptr<IFunction>(factories.GetAt(2)->CreateValue())->GetValue(0.0f), 400.0f);
}

} // namespace
