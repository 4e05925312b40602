// Thread-safe proxies: deliveries from the target's thread coalesce to the
// newest value and the net captured state, writes reach the target on its
// thread before they return, and nothing reaches a proxy once it is gone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataModelTestSupport.h"
#include "ProxyTestSupport.h"
#include "core/MessageLoop.h"
#include "core/ThreadInvokers.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/ThreadSafeProxies.h"
#include "math/Constants.h"

using Orrin::Core::ICommand;
using Orrin::DataModel::TCaptureValueMTProxy;
using Orrin::DataModel::TConstCaptureValueMTProxy;
using Orrin::DataModel::TConstObjectMTProxy;
using Orrin::DataModel::TICaptureObject;
using Orrin::DataModel::TIConstCaptureObject;
using Orrin::DataModel::TObjectMTProxy;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureString;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::CParamFloatValueHolder;
using Orrin::DataModel::Objects::CStringValueHolder;
using Orrin::DataModel::Objects::IConstCurveInfo;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::DataModel::Objects::IConstStringInfo;
using Orrin::DataModel::Objects::IConstSurfaceInfo;
using Orrin::Math::CConstantBinaryFunction;
using Orrin::Math::CConstantFunction;
using Orrin::Math::IBinaryFunction;
using Orrin::Math::IFunction;
using Orrin::System::CMessageLoopThread;
using Orrin::System::CPumpedThreadInvoker;
using OrrinTest::CEventCounter;
using OrrinTest::CHostParam;

namespace {

// Each value kind: its target, its two proxies, and how a test writes and
// reads a value as a small whole number.
struct ParamKind {
  using Target = CCaptureParam;
  using ConstProxy = TConstCaptureValueMTProxy<TIConstCaptureObject<float, IConstParamInfo>, IConstParamInfo,
                                               float, CParamFloatValueHolder>;
  using Proxy = TCaptureValueMTProxy<TICaptureObject<float, IConstParamInfo>,
                                     TIConstCaptureObject<float, IConstParamInfo>, IConstParamInfo, float,
                                     CParamFloatValueHolder>;
  static void Prepare(Target& target) {
    target.GetInfo().SetMin(-1e6f);
    target.GetInfo().SetMax(1e6f);
  }
  template <class Writable>
  static void Write(Writable& object, int value) {
    object.SetValue(static_cast<float>(value));
  }
  template <class Readable>
  static int Read(const Readable& object) {
    return static_cast<int>(object.GetValue());
  }
  static constexpr int kInitial = 0;
};

template <class F, class Constant, class Info, class TargetType>
struct TFunctionKind {
  using Target = TargetType;
  using ConstProxy = TConstObjectMTProxy<TIConstCaptureObject<const F&, Info>, Info, F>;
  using Proxy =
      TObjectMTProxy<TICaptureObject<const F&, Info>, TIConstCaptureObject<const F&, Info>, Info, F>;
  static void Prepare(Target& target) { target.SetValue(Constant(0.0f)); }
  template <class Writable>
  static void Write(Writable& object, int value) {
    object.SetValue(Constant(static_cast<float>(value)));
  }
  template <class Readable>
  static int Read(const Readable& object) {
    if constexpr (std::is_same_v<F, IFunction>)
      return static_cast<int>(object.GetValue().GetValue(0.5f));
    else
      return static_cast<int>(object.GetValue().GetValue(0.5f, 0.25f));
  }
};
using CurveKind = TFunctionKind<IFunction, CConstantFunction, IConstCurveInfo, CCaptureCurve>;
using SurfaceKind =
    TFunctionKind<IBinaryFunction, CConstantBinaryFunction, IConstSurfaceInfo, CCaptureSurface>;

struct StringKind {
  using Target = CCaptureString;
  using ConstProxy = TConstCaptureValueMTProxy<TIConstCaptureObject<const char*, IConstStringInfo>,
                                               IConstStringInfo, const char*, CStringValueHolder>;
  using Proxy = TCaptureValueMTProxy<TICaptureObject<const char*, IConstStringInfo>,
                                     TIConstCaptureObject<const char*, IConstStringInfo>, IConstStringInfo,
                                     const char*, CStringValueHolder>;
  static void Prepare(Target& target) { target.SetValue("0"); }
  template <class Writable>
  static void Write(Writable& object, int value) {
    object.SetValue(std::to_string(value).c_str());
  }
  template <class Readable>
  static int Read(const Readable& object) {
    return std::stoi(object.GetValue());
  }
};

// A target on the test's thread, standing for the target's thread (its
// invoker runs synchronous work at once), and proxies whose deliveries wait
// until the test pumps the proxies' own invoker.
template <class Kind>
class MTProxyTest : public testing::Test {
protected:
  MTProxyTest() { Kind::Prepare(m_target); }

  std::unique_ptr<typename Kind::Proxy> MakeProxy() {
    return std::make_unique<typename Kind::Proxy>(m_target, m_own, m_targetThread);
  }

  typename Kind::Target m_target;
  CPumpedThreadInvoker m_own;
  CPumpedThreadInvoker m_targetThread;
};

using Kinds = testing::Types<ParamKind, CurveKind, SurfaceKind, StringKind>;
TYPED_TEST_SUITE(MTProxyTest, Kinds);

TYPED_TEST(MTProxyTest, StartsWithTheTargetsState) {
  TypeParam::Write(this->m_target, 7);
  this->m_target.Capture();
  const auto proxy = this->MakeProxy();
  EXPECT_EQ(TypeParam::Read(*proxy), 7);
  EXPECT_TRUE(proxy->IsCaptured());
  EXPECT_EQ(&proxy->GetInfo(), &this->m_target.GetInfo());
  EXPECT_EQ(this->m_own.GetPendingCount(), 0);
}

TYPED_TEST(MTProxyTest, TenChangesMakeOneEventWithTheNewestValue) {
  const auto proxy = this->MakeProxy();
  int seen = -1;
  CEventCounter changed(proxy->GetValueChangedEventProvider(), [&] { seen = TypeParam::Read(*proxy); });
  for (int i = 1; i <= 10; ++i)
    TypeParam::Write(this->m_target, i);
  EXPECT_EQ(changed.GetCount(), 0);
  EXPECT_EQ(TypeParam::Read(*proxy), 0);

  this->m_own.Pump();
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_EQ(seen, 10);
  EXPECT_EQ(TypeParam::Read(*proxy), 10);
}

// The net captured state of the target's changes before the deliveries run.
struct SCaptureCase {
  const char* name;
  bool capturedAtStart;
  std::vector<bool> targetChanges; // true: Capture, false: Release
  bool capturedAtEnd;
  int captureEvents;
  int releaseEvents;
};

TYPED_TEST(MTProxyTest, CapturedStateCoalescesToTheNetChange) {
  const SCaptureCase cases[] = {
      {"nothing", false, {}, false, 0, 0},
      {"capture", false, {true}, true, 1, 0},
      {"capture release", false, {true, false}, false, 0, 0},
      {"capture release capture", false, {true, false, true}, true, 1, 0},
      {"repeated capture", false, {true, true}, true, 1, 0},
      {"release", true, {false}, false, 0, 1},
      {"release capture", true, {false, true}, true, 0, 0},
      {"release capture release", true, {false, true, false}, false, 0, 1},
  };
  for (const SCaptureCase& c : cases) {
    SCOPED_TRACE(c.name);
    typename TypeParam::Target target;
    if (c.capturedAtStart)
      target.Capture();
    CPumpedThreadInvoker own;
    typename TypeParam::ConstProxy proxy(target, own, this->m_targetThread);
    CEventCounter captured(proxy.GetCaptureEventProvider());
    CEventCounter released(proxy.GetReleaseEventProvider());
    for (const bool capture : c.targetChanges) {
      if (capture)
        target.Capture();
      else
        target.Release();
    }
    EXPECT_EQ(proxy.IsCaptured(), c.capturedAtStart);
    own.Pump();
    EXPECT_EQ(proxy.IsCaptured(), c.capturedAtEnd);
    EXPECT_EQ(captured.GetCount(), c.captureEvents);
    EXPECT_EQ(released.GetCount(), c.releaseEvents);
  }
}

TYPED_TEST(MTProxyTest, WritesReachTheTargetBeforeTheyReturn) {
  const auto proxy = this->MakeProxy();
  CEventCounter targetCaptured(this->m_target.GetCaptureEventProvider());
  CEventCounter proxyCaptured(proxy->GetCaptureEventProvider());
  CEventCounter proxyReleased(proxy->GetReleaseEventProvider());

  proxy->Capture();
  proxy->Capture();
  EXPECT_TRUE(this->m_target.IsCaptured());
  EXPECT_TRUE(proxy->IsCaptured());
  EXPECT_EQ(proxyCaptured.GetCount(), 1);

  TypeParam::Write(*proxy, 5);
  EXPECT_EQ(TypeParam::Read(this->m_target), 5);
  EXPECT_EQ(TypeParam::Read(*proxy), 5);

  proxy->Release();
  EXPECT_FALSE(this->m_target.IsCaptured());
  EXPECT_EQ(proxyReleased.GetCount(), 1);

  // The target's own capture events about the proxy's writes raise nothing
  // again.
  this->m_own.Pump();
  EXPECT_EQ(proxyCaptured.GetCount(), 1);
  EXPECT_EQ(proxyReleased.GetCount(), 1);
  EXPECT_EQ(targetCaptured.GetCount(), 1);
  EXPECT_EQ(TypeParam::Read(*proxy), 5);
}

TYPED_TEST(MTProxyTest, NothingReachesADestroyedProxy) {
  auto proxy = this->MakeProxy();
  TypeParam::Write(this->m_target, 3);
  this->m_target.Capture();
  ASSERT_GT(this->m_own.GetPendingCount(), 0);
  const int queued = this->m_own.GetPendingCount();

  proxy.reset();
  TypeParam::Write(this->m_target, 4);
  this->m_target.Release();
  EXPECT_EQ(this->m_own.GetPendingCount(), queued);
  // The deliveries queued for the proxy find it gone and do nothing.
  this->m_own.Pump();
}

TYPED_TEST(MTProxyTest, ListenersGoAlsoWhenTheTargetsThreadIsGone) {
  auto proxy = this->MakeProxy();
  this->m_targetThread.Close();
  proxy.reset();
  TypeParam::Write(this->m_target, 4);
  this->m_target.Capture();
  EXPECT_EQ(this->m_own.GetPendingCount(), 0);
}

TYPED_TEST(MTProxyTest, AProxyThatCouldNotConnectHoldsAValidValue) {
  TypeParam::Write(this->m_target, 9);
  this->m_target.Capture();
  this->m_targetThread.Close();
  const auto proxy = this->MakeProxy();
  EXPECT_FALSE(proxy->IsCaptured());
  TypeParam::Write(this->m_target, 8);
  EXPECT_EQ(this->m_own.GetPendingCount(), 0);
  // A write is lost; the proxy keeps the value it was given.
  TypeParam::Write(*proxy, 6);
  EXPECT_EQ(TypeParam::Read(this->m_target), 8);
}

TEST(MTProxyDefaults, UnconnectedProxiesHoldDefaultValues) {
  // The invoker of a thread that is gone runs nothing.
  CPumpedThreadInvoker gone;
  gone.Close();
  CPumpedThreadInvoker own;

  CCaptureCurve curve;
  curve.SetValue(CConstantFunction(3.0f));
  const CurveKind::ConstProxy curveProxy(curve, own, gone);
  EXPECT_EQ(curveProxy.GetValue().GetValue(0.75f), 0.75f); // the identity

  CCaptureSurface surface;
  const SurfaceKind::ConstProxy surfaceProxy(surface, own, gone);
  EXPECT_EQ(surfaceProxy.GetValue().GetValue(1.0f, 3.0f), 2.0f); // the average

  CCaptureParam param;
  param.GetInfo().SetMax(10.0f);
  param.SetValue(4.0f);
  const ParamKind::ConstProxy paramProxy(param, own, gone);
  EXPECT_EQ(paramProxy.GetValue(), 0.0f);

  CCaptureString text;
  text.SetValue("abc");
  const StringKind::ConstProxy stringProxy(text, own, gone);
  EXPECT_STREQ(stringProxy.GetValue(), "");
}

// Curves and surfaces: one clone waits at a time, and one delivery is posted
// for any number of changes.
TEST(CurveMTProxy, OneDeliveryForABurstOfChanges) {
  CCaptureCurve target;
  CPumpedThreadInvoker own;
  CPumpedThreadInvoker targetThread;
  CurveKind::ConstProxy proxy(target, own, targetThread);
  for (int i = 1; i <= 10; ++i)
    target.SetValue(CConstantFunction(static_cast<float>(i)));
  EXPECT_EQ(own.GetPendingCount(), 1);
  own.Pump();
  EXPECT_EQ(proxy.GetValue().GetValue(0.0f), 10.0f);
}

TEST(CurveMTProxy, SetValueShowsTheNewValueAtOnceAndRaisesWithTheDelivery) {
  CCaptureCurve target;
  CPumpedThreadInvoker own;
  CPumpedThreadInvoker targetThread;
  CurveKind::Proxy proxy(target, own, targetThread);
  CEventCounter changed(proxy.GetValueChangedEventProvider());

  proxy.SetValue(CConstantFunction(2.0f));
  EXPECT_EQ(proxy.GetValue().GetValue(0.0f), 2.0f);
  EXPECT_EQ(target.GetValue().GetValue(0.0f), 2.0f);
  EXPECT_EQ(changed.GetCount(), 0);
  own.Pump();
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_EQ(proxy.GetValue().GetValue(0.0f), 2.0f);

  // Writing the proxy's own value back is safe: the target receives an
  // equal function.
  proxy.SetValue(proxy.GetValue());
  EXPECT_EQ(target.GetValue().GetValue(0.0f), 2.0f);
}

// Parameters: every change that differs from the proxy's value posts a
// delivery; the first takes the newest value.
TEST(ParamMTProxy, AChangeAndItsReversalRaiseNothing) {
  CCaptureParam target;
  target.GetInfo().SetMax(10.0f);
  target.SetValue(1.0f);
  CPumpedThreadInvoker own;
  CPumpedThreadInvoker targetThread;
  ParamKind::ConstProxy proxy(target, own, targetThread);
  CEventCounter changed(proxy.GetValueChangedEventProvider());

  target.SetValue(2.0f);
  target.SetValue(1.0f);
  EXPECT_EQ(own.GetPendingCount(), 1);
  own.Pump();
  EXPECT_EQ(changed.GetCount(), 0);
  EXPECT_EQ(proxy.GetValue(), 1.0f);
}

// Every write of the proxy runs on the target, also a capture or release
// that changes nothing for the proxy; the proxy raises one event per
// transition of its own state.
TEST(ParamMTProxy, EveryCaptureAndReleaseRunsOnTheTarget) {
  CHostParam target;
  CPumpedThreadInvoker own;
  CPumpedThreadInvoker targetThread;
  ParamKind::Proxy proxy(target, own, targetThread);
  CEventCounter captured(proxy.GetCaptureEventProvider());
  CEventCounter released(proxy.GetReleaseEventProvider());

  proxy.Capture();
  proxy.Capture();
  EXPECT_EQ(target.GetCaptureCalls(), 2);
  EXPECT_EQ(captured.GetCount(), 1);
  proxy.Release();
  proxy.Release();
  EXPECT_EQ(target.GetReleaseCalls(), 2);
  EXPECT_EQ(released.GetCount(), 1);

  // The target's own events about these writes bring nothing new.
  own.Pump();
  EXPECT_EQ(captured.GetCount(), 1);
  EXPECT_EQ(released.GetCount(), 1);
  EXPECT_FALSE(proxy.IsCaptured());
}

TEST(ParamMTProxy, SetValueRunsTheTargetAndRaisesOnlyOnAChange) {
  CCaptureParam target;
  target.GetInfo().SetMax(10.0f);
  CPumpedThreadInvoker own;
  CPumpedThreadInvoker targetThread;
  ParamKind::Proxy proxy(target, own, targetThread);
  CEventCounter targetSets(target.GetSetEventProvider());
  CEventCounter changed(proxy.GetValueChangedEventProvider());

  proxy.SetValue(0.0f);
  EXPECT_EQ(targetSets.GetCount(), 1);
  EXPECT_EQ(changed.GetCount(), 0);

  proxy.SetValue(3.0f);
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_EQ(own.GetPendingCount(), 0);

  // The target clamps: the value it stored is delivered as usual.
  proxy.SetValue(20.0f);
  EXPECT_EQ(changed.GetCount(), 2);
  EXPECT_EQ(proxy.GetValue(), 20.0f);
  own.Pump();
  EXPECT_EQ(changed.GetCount(), 3);
  EXPECT_EQ(proxy.GetValue(), 10.0f);
}

TEST(StringMTProxy, TheTextTheProxyHoldsPostsNothing) {
  CCaptureString target;
  target.SetValue("abc");
  CPumpedThreadInvoker own;
  CPumpedThreadInvoker targetThread;
  StringKind::Proxy proxy(target, own, targetThread);
  target.SetValue("xyz");
  target.SetValue("abc");
  EXPECT_EQ(own.GetPendingCount(), 1);
  own.Pump();

  CEventCounter changed(proxy.GetValueChangedEventProvider());
  proxy.SetValue("def");
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_STREQ(target.GetValue(), "def");
  EXPECT_EQ(own.GetPendingCount(), 0);
}

// Real threads: a message-loop thread owns the target and changes it in many
// small steps while the test's thread pumps the deliveries and writes through
// the proxy. Once both are done the proxy shows the target's final state.
template <class Kind>
class MTProxyStressTest : public testing::Test {};
TYPED_TEST_SUITE(MTProxyStressTest, Kinds);

// One step of the target's thread: the value and the captured state flip
// between two states, so that changes often return to what the proxy shows
// while a delivery runs.
template <class Kind>
class CTargetStep : public ICommand {
public:
  CTargetStep(typename Kind::Target& target, int step) : m_target(target), m_value(step % 2) {}
  void Execute() override {
    Kind::Write(m_target, m_value);
    if (m_value == 1)
      m_target.Capture();
    else
      m_target.Release();
  }

private:
  typename Kind::Target& m_target;
  const int m_value;
};

class CNoOp : public ICommand {
public:
  void Execute() override {}
};

TYPED_TEST(MTProxyStressTest, TheProxyEndsInTheTargetsState) {
  constexpr int kSteps = 2001;
  CMessageLoopThread targetThread;
  CPumpedThreadInvoker own;
  typename TypeParam::Target target;
  TypeParam::Prepare(target);
  auto proxy = std::make_unique<typename TypeParam::Proxy>(target, own, targetThread);
  {
    CEventCounter changed(proxy->GetValueChangedEventProvider());
    for (int i = 1; i <= kSteps; ++i) {
      targetThread.AsyncInvoke(new CTargetStep<TypeParam>(target, i), true);
      own.Pump();
      TypeParam::Read(*proxy);
      if (i % 100 == 50) {
        // Writes wait for the target's thread, which meanwhile keeps posting
        // deliveries.
        TypeParam::Write(*proxy, -i);
        proxy->Capture();
        proxy->Release();
      }
    }
    // A synchronous command runs after every step queued before it.
    CNoOp barrier;
    targetThread.Invoke(&barrier, false);
    own.Pump();
    EXPECT_EQ(TypeParam::Read(target), kSteps % 2);
    EXPECT_EQ(TypeParam::Read(*proxy), kSteps % 2);
    EXPECT_EQ(proxy->IsCaptured(), target.IsCaptured());
    EXPECT_GT(changed.GetCount(), 0);
  }

  // The proxy goes while the target's thread still posts deliveries for it;
  // those find it gone.
  for (int i = 1; i <= 100; ++i)
    targetThread.AsyncInvoke(new CTargetStep<TypeParam>(target, i), true);
  proxy.reset();
  own.Pump();
}

} // namespace
