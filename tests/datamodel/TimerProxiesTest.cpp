// Timer proxies: changes reported on any thread are taken over on the ticks
// of a refresh timer, one event per tick at most; writes of the read-write
// parameter proxy reach the target at once; a paused proxy reports nothing
// until it resumes.

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DataModelTestSupport.h"
#include "ProxyTestSupport.h"
#include "core/ThreadTestSupport.h"
#include "datamodel/CallbackHelper.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/TimerProxies.h"
#include "math/Constants.h"

using Orrin::DataModel::TConstCaptureObjectTimerProxy;
using Orrin::DataModel::Objects::CCaptureParamTimerProxy;
using Orrin::DataModel::Objects::CConstCaptureParamTimerProxy;
using Orrin::DataModel::Objects::CCurveInfo;
using Orrin::DataModel::Objects::CStringInfo;
using Orrin::DataModel::Objects::CSurfaceInfo;
using Orrin::DataModel::Objects::IConstCurveInfo;
using Orrin::DataModel::Objects::IConstStringInfo;
using Orrin::DataModel::Objects::IConstSurfaceInfo;
using Orrin::Math::CConstantBinaryFunction;
using Orrin::Math::CConstantFunction;
using Orrin::Math::IBinaryFunction;
using Orrin::Math::IFunction;
using OrrinTest::CEventCounter;
using OrrinTest::CHostParam;
using OrrinTest::CManualTimerProvider;

namespace {

using CCurveOutput = OrrinTest::TOutputFactory<const IFunction&, IConstCurveInfo, CCurveInfo>;
using CSurfaceOutput = OrrinTest::TOutputFactory<const IBinaryFunction&, IConstSurfaceInfo, CSurfaceInfo>;
using CStringOutput = OrrinTest::TOutputFactory<const char*, IConstStringInfo, CStringInfo>;
using CCurveProxy = TConstCaptureObjectTimerProxy<const IFunction&, IConstCurveInfo>;
using CSurfaceProxy = TConstCaptureObjectTimerProxy<const IBinaryFunction&, IConstSurfaceInfo>;
using CStringProxy = TConstCaptureObjectTimerProxy<const char*, IConstStringInfo>;

// Records the order of a proxy's events.
class CEventLog {
public:
  // The callbacks keep the address of this log, so it has to stay where it was constructed while
  // they are linked.
  template <class Proxy>
  explicit CEventLog(Proxy& proxy)
      : m_capture(proxy.GetCaptureEventProvider(), [this] { m_events.push_back("capture"); }),
        m_value(proxy.GetValueChangedEventProvider(), [this] { m_events.push_back("value"); }),
        m_release(proxy.GetReleaseEventProvider(), [this] { m_events.push_back("release"); }) {}

  // The events since the last call.
  std::vector<std::string> Take() { return std::exchange(m_events, {}); }

private:
  // Declared before the counters, so the vector exists before a callback can be linked and is
  // destroyed after the counters are gone.
  std::vector<std::string> m_events;
  CEventCounter m_capture;
  CEventCounter m_value;
  CEventCounter m_release;
};

using Events = std::vector<std::string>;

// Fixture in which the source object, the timer, the proxy and the log are built in the order they
// depend on each other, and destroyed in reverse. Tests change m_output, call Fire() as the tick,
// and read the events from m_log.
class CurveTimerProxyTest : public testing::Test {
protected:
  CCurveOutput m_output{CConstantFunction(1.0f)};
  CManualTimerProvider m_timer;
  CCurveProxy m_proxy{m_output, m_timer};
  CEventLog m_log{m_proxy};
};

TEST_F(CurveTimerProxyTest, StartsWithACopyAndTheDefaultPeriod) {
  // The proxy takes its first copy while it is constructed, so later checks count from 1.
  EXPECT_EQ(m_output.GetCopies(), 1);
  EXPECT_EQ(m_proxy.GetValue().GetValue(0.0f), 1.0f);
  EXPECT_EQ(m_timer.GetOnlyPeriod(), 50);
  EXPECT_EQ(m_proxy.GetRefreshTime(), 50);
  EXPECT_EQ(&m_proxy.GetInfo(), &m_output.GetInfo());
}

TEST_F(CurveTimerProxyTest, AHundredChangesCostOneCopyAndOneEvent) {
  for (int i = 0; i < 100; ++i)
    m_output.SetValue(CConstantFunction(static_cast<float>(i)));
  // Before the tick the proxy still reads its own copy, the constant 1, whatever the output has
  // become.
  EXPECT_EQ(m_proxy.GetValue().GetValue(0.0f), 1.0f);
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{"value"});
  // One copy from construction and one from this tick. Only the last of the changes, 99, is ever
  // copied.
  EXPECT_EQ(m_output.GetCopies(), 2);
  EXPECT_EQ(m_proxy.GetValue().GetValue(0.0f), 99.0f);

  // The tick before consumed the change, so this one neither copies nor reports.
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{});
  EXPECT_EQ(m_output.GetCopies(), 2);
}

// The net captured state between two ticks, and the order of the events of
// one tick: a capture before the value, a release after it.
TEST_F(CurveTimerProxyTest, ReportsTheNetCapturedStateAroundTheValue) {
  // Capture and release cancel out before the tick, which compares the final state with the last
  // reported one and finds no difference.
  m_output.Capture();
  m_output.Release();
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{});
  EXPECT_FALSE(m_proxy.IsCaptured());

  m_output.Capture();
  m_output.SetValue(CConstantFunction(2.0f));
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), (Events{"capture", "value"}));
  EXPECT_TRUE(m_proxy.IsCaptured());

  // The value comes first, so a listener has the final value when it learns of the release.
  m_output.SetValue(CConstantFunction(3.0f));
  m_output.Release();
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), (Events{"value", "release"}));
  EXPECT_FALSE(m_proxy.IsCaptured());

  m_output.Capture();
  m_timer.Fire();
  // The release comes after the tick, so the log still holds only the capture; the release is left
  // for the next tick.
  m_output.Release();
  EXPECT_EQ(m_log.Take(), Events{"capture"});
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{"release"});
}

TEST_F(CurveTimerProxyTest, APausedProxyReportsOnceWhenItResumes) {
  m_proxy.SetPaused(true);
  EXPECT_TRUE(m_proxy.IsPaused());
  m_output.Capture();
  m_output.SetValue(CConstantFunction(2.0f));
  m_output.SetValue(CConstantFunction(3.0f));
  m_timer.Fire();
  // Ticks still arrive during the pause, and the registration keeps its period, but they take over
  // nothing: no copy is made and the captured state stays as last reported.
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{});
  EXPECT_EQ(m_output.GetCopies(), 1);
  EXPECT_FALSE(m_proxy.IsCaptured());
  EXPECT_EQ(m_timer.GetOnlyPeriod(), 50);

  // Resuming raises nothing by itself. The next tick reports the net result once: captured, and
  // the later value 3.
  m_proxy.SetPaused(false);
  EXPECT_EQ(m_log.Take(), Events{});
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), (Events{"capture", "value"}));
  EXPECT_EQ(m_proxy.GetValue().GetValue(0.0f), 3.0f);
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{});
}

TEST_F(CurveTimerProxyTest, SetRefreshTimeReplacesTheRegistration) {
  m_proxy.SetRefreshTime(200);
  EXPECT_EQ(m_proxy.GetRefreshTime(), 200);
  ASSERT_EQ(m_timer.GetRegistrations().size(), 1u);
  EXPECT_EQ(m_timer.GetOnlyPeriod(), 200);
  // The proxy's listeners on the output are unaffected by the new period, so a change is still
  // picked up by the tick of the new registration.
  m_output.SetValue(CConstantFunction(5.0f));
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{"value"});
}

TEST(TimerProxyTeardown, DestroyingAProxyRemovesItsListenersAndTimer) {
  CCurveOutput output{CConstantFunction(1.0f)};
  CManualTimerProvider timer;
  auto proxy = std::make_unique<CCurveProxy>(output, timer);
  proxy.reset();
  EXPECT_TRUE(timer.GetRegistrations().empty());
  // Nobody listens any more.
  output.SetValue(CConstantFunction(2.0f));
  // The one copy counted below is that of the proxy's construction. Neither the changes nor the
  // tick may cause another after the proxy is gone.
  output.Capture();
  timer.Fire();
  EXPECT_EQ(output.GetCopies(), 1);
}

// The same proxy template works for functions of two variables, with the output's factory
// supplying the copy.
TEST(SurfaceTimerProxy, TakesACopyOnTheTickAfterAChange) {
  CSurfaceOutput output{CConstantBinaryFunction(1.0f)};
  CManualTimerProvider timer;
  CSurfaceProxy proxy(output, timer);
  CEventCounter changed(proxy.GetValueChangedEventProvider());
  output.SetValue(CConstantBinaryFunction(4.0f));
  timer.Fire();
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_EQ(proxy.GetValue().GetValue(0.0f, 0.0f), 4.0f);
}

// A factory that hands out no copy.
class CEmptyCurveOutput : public CCurveOutput {
public:
  CEmptyCurveOutput() : CCurveOutput(CConstantFunction(1.0f)) {}
  // Returning null here means the proxy gets no function to hold, neither at construction nor on a
  // tick.
  IFunction* CreateValue() const override { return nullptr; }
};

TEST(CurveTimerProxyFallback, AMissingCopyReadsAsTheIdentity) {
  CEmptyCurveOutput output;
  CManualTimerProvider timer;
  const CCurveProxy proxy(output, timer);
  // The input 0.25 comes back unchanged. The output's own constant would give 1, so the result
  // must come from the proxy's fallback.
  EXPECT_EQ(proxy.GetValue().GetValue(0.25f), 0.25f);
}

// The proxy does not compare texts: it raises an event for a reported change even when the text is
// the same as before, which is why the count reaches 2 with "abc" unchanged.
TEST(StringTimerProxy, ReportsEveryReportedChangeAndReadsNullAsEmpty) {
  CStringOutput output;
  CManualTimerProvider timer;
  CStringProxy proxy(output, timer);
  EXPECT_STREQ(proxy.GetValue(), "");
  CEventCounter changed(proxy.GetValueChangedEventProvider());

  output.SetValue("abc");
  timer.Fire();
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_STREQ(proxy.GetValue(), "abc");

  // A change reported without a new text still raises the event.
  output.NotifyChanged();
  timer.Fire();
  EXPECT_EQ(changed.GetCount(), 2);
  EXPECT_STREQ(proxy.GetValue(), "abc");
}

// Fixture for the read-write proxy. Unlike the curve proxy, it keeps no copy to read from: reads
// and writes go to m_param directly, and only changes made to the parameter by others wait for a
// tick to be reported.
class ParamTimerProxyTest : public testing::Test {
protected:
  CHostParam m_param;
  CManualTimerProvider m_timer;
  CCaptureParamTimerProxy m_proxy{m_param, m_timer};
  CEventLog m_log{m_proxy};
};

TEST_F(ParamTimerProxyTest, ReadsTheTargetAtOnceAndReportsChangesOnTheTick) {
  m_param.SetValue(0.5f);
  EXPECT_EQ(m_proxy.GetValue(), 0.5f);
  EXPECT_EQ(m_log.Take(), Events{});
  // Two changes, 0.5 and 0.75, fall before the first tick and are reported as one event.
  m_param.SetValue(0.75f);
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{"value"});
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{});
}

TEST_F(ParamTimerProxyTest, WritesReachTheTargetAndAreReportedOnce) {
  m_proxy.Capture();
  EXPECT_EQ(m_log.Take(), Events{"capture"});
  EXPECT_TRUE(m_param.IsCaptured());
  // A repeated capture is still passed on, so the target counts two calls, but the proxy's state
  // does not change and no event is raised.
  m_proxy.Capture();
  EXPECT_EQ(m_param.GetCaptureCalls(), 2);
  EXPECT_EQ(m_log.Take(), Events{});

  // Writes through the proxy raise their event within the call, without waiting for a tick.
  m_proxy.SetValue(0.25f);
  EXPECT_EQ(m_param.GetValue(), 0.25f);
  EXPECT_EQ(m_log.Take(), Events{"value"});

  m_proxy.Release();
  EXPECT_FALSE(m_param.IsCaptured());
  EXPECT_EQ(m_log.Take(), Events{"release"});

  // The target's own events about these writes are not reported again.
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{});
}

TEST_F(ParamTimerProxyTest, WritingTheSameValueRaisesOnlyForAPendingChange) {
  // The parameter already is at 0, so nothing changes and nothing is reported.
  m_proxy.SetValue(0.0f);
  EXPECT_EQ(m_log.Take(), Events{});

  m_param.SetValue(0.5f);
  // The value equals the target's, but the change made on the target has not been reported yet.
  // This write reports it at once and uses it up, so the following tick stays silent.
  m_proxy.SetValue(0.5f);
  EXPECT_EQ(m_log.Take(), Events{"value"});
  m_timer.Fire();
  EXPECT_EQ(m_log.Take(), Events{});

  // NaN compares unequal to any number, so writing it counts as a change.
  m_proxy.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(m_log.Take(), Events{"value"});
}

TEST(ConstParamTimerProxy, PausedThenResumed) {
  CHostParam param;
  CManualTimerProvider timer;
  CConstCaptureParamTimerProxy proxy(param, timer);
  CEventLog log(proxy);
  proxy.SetPaused(true);
  param.Capture();
  param.SetValue(1.0f);
  param.Release();
  // The captured state goes on, off and on again during the pause. Only the last state counts, so
  // a single capture is reported after resuming.
  param.Capture();
  timer.Fire();
  EXPECT_EQ(log.Take(), Events{});
  proxy.SetPaused(false);
  timer.Fire();
  EXPECT_EQ(log.Take(), (Events{"capture", "value"}));
  EXPECT_EQ(proxy.GetValue(), 1.0f);
}

TEST(CallbackHelper, LinksAListenerForItsLifetime) {
  CHostParam param;
  CManualTimerProvider timer;
  CConstCaptureParamTimerProxy proxy(param, timer);
  OrrinTest::CCountingCommand listener;
  {
    // The adapter owns the helper and destroys it at the closing brace, which unlinks the
    // listener. The proxy itself lives on and still reports the second change, but the listener's
    // count stays at 1.
    const Orrin::CoreUtilities::TDestroyAdapter<Orrin::CoreUtilities::CCallbackHelper> adopted(
        new Orrin::CoreUtilities::CCallbackHelper(proxy.GetValueChangedEventProvider(), listener));
    param.SetValue(1.0f);
    timer.Fire();
    EXPECT_EQ(listener.GetCount(), 1);
  }
  param.SetValue(2.0f);
  timer.Fire();
  EXPECT_EQ(listener.GetCount(), 1);
}

// Real threads: a source thread changes an output curve (under its lock),
// captures and releases it, and changes a host parameter, while the test's
// thread ticks the proxies, reads them, writes and captures the parameter and
// pauses its proxy. After the source is done, one tick brings the proxies to
// the targets' final state.
TEST(TimerProxyStress, ATickAfterTheSourceEndsShowsItsFinalState) {
  // An even count, so the last step captures the output and the final captured state differs from
  // the initial one. Values up to 20000 are exact as float, which allows the exact comparison at
  // the end.
  constexpr int kSteps = 20000;
  CCurveOutput output{CConstantFunction(0.0f)};
  CHostParam param;
  CManualTimerProvider timer;
  CCurveProxy curveProxy(output, timer);
  CCaptureParamTimerProxy paramProxy(param, timer);
  // Plain variables are enough here: the proxies raise their events from Fire() and from writes
  // through the proxy, and both happen on the test's thread.
  int curveEvents = 0;
  CEventCounter curveChanged(curveProxy.GetValueChangedEventProvider(), [&] { ++curveEvents; });
  float paramSeen = 0.0f;
  CEventCounter paramChanged(paramProxy.GetValueChangedEventProvider(),
                             [&] { paramSeen = paramProxy.GetValue(); });

  std::atomic<bool> done{false};
  std::thread source([&] {
    for (int i = 1; i <= kSteps; ++i) {
      output.SetValue(CConstantFunction(static_cast<float>(i)));
      param.SetValue(static_cast<float>(i));
      if (i % 2 == 0)
        output.Capture();
      else
        output.Release();
    }
    done.store(true, std::memory_order_release);
  });
  for (int tick = 0; !done.load(std::memory_order_acquire); ++tick) {
    timer.Fire();
    // The read goes to the proxy's own copy, so it does not touch the curve that the source thread
    // is replacing.
    curveProxy.GetValue().GetValue(0.0f);
    // Captures and releases come in pairs within one pass, so the parameter cannot be left
    // captured when the loop ends.
    if (tick % 16 == 0) {
      paramProxy.Capture();
      paramProxy.SetValue(-1.0f);
      paramProxy.Release();
    }
    // Switches every 64 ticks: paused at tick 0, resumed at 64, paused again at 128.
    if (tick % 64 == 0)
      paramProxy.SetPaused(tick % 128 == 0);
  }
  source.join();
  // The loop may have ended during a pause, and a paused proxy would ignore the final tick.
  paramProxy.SetPaused(false);
  timer.Fire();
  EXPECT_EQ(curveProxy.GetValue().GetValue(0.0f), static_cast<float>(kSteps));
  EXPECT_EQ(curveProxy.IsCaptured(), output.IsCaptured());
  EXPECT_FALSE(paramProxy.IsCaptured());
  // Compared with the parameter and not with the step count, because the last write may have been
  // the -1 from the loop above.
  EXPECT_EQ(paramSeen, param.GetValue());
  // At least one event is certain, since the final tick reports whatever is still pending. There
  // cannot be more events than changes, as a tick reports only if something changed since the one
  // before.
  EXPECT_GT(curveEvents, 0);
  EXPECT_LE(curveEvents, kSteps);
}

} // namespace
