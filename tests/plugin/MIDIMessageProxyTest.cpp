// The last MIDI controller message and the proxy through which the editor's
// side watches it: which changes notify (once each), and how the proxy turns
// the changes between two of its timer's ticks into one notification on the
// timer's thread.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/ThreadTestSupport.h"
#include "plugin/MIDIController.h"
#include "plugin/gui/MIDIMessageProxy.h"

namespace {

using Orrin::Audio::Plugin::CConstMIDICCMessageTimerProxy;
using Orrin::Audio::Plugin::CMIDICCMessage;
using Orrin::Audio::Plugin::IConstMIDICCMessage;

// Counts the notifications of a message.
class CCounter {
public:
  // The listener member is already constructed when this body runs, so its address can be
  // registered. The message is held by reference and must outlive the counter.
  explicit CCounter(IConstMIDICCMessage& message) : m_message(message) {
    m_message.GetEventProvider().AddListener(&m_listener);
  }
  // Unregisters before m_listener dies, so the message keeps no pointer to a dead listener. Tests
  // declare the counter after its message, which makes it go first.
  ~CCounter() { m_message.GetEventProvider().RemoveListener(&m_listener); }
  // A copied counter would carry a listener still bound to the original object, and its destructor
  // would remove a listener that was never added.
  CCounter(const CCounter&) = delete;
  CCounter& operator=(const CCounter&) = delete;

  int count = 0;

private:
  void OnChanged() { ++count; }
  IConstMIDICCMessage& m_message;
  Orrin::Core::TCommand<CCounter> m_listener{this, &CCounter::OnChanged};
};

// What one change does to a message at (channel 1, controller 7, value 64).
struct SChangeCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table can't capture anything.
  void (*change)(CMIDICCMessage&);
  int notifications;
  int channel, number, value;
};

// The flag passed to Set decides what an equal message does: (1, 7, 64) over itself gives no
// notification with false and one with true. Three new fields in one Set still count as a single
// change.
const SChangeCase kChangeCases[] = {
    {"a new channel", [](CMIDICCMessage& m) { m.SetChannel(2); }, 1, 2, 7, 64},
    {"the same channel", [](CMIDICCMessage& m) { m.SetChannel(1); }, 0, 1, 7, 64},
    {"a new controller", [](CMIDICCMessage& m) { m.SetNumber(8); }, 1, 1, 8, 64},
    {"the same controller", [](CMIDICCMessage& m) { m.SetNumber(7); }, 0, 1, 7, 64},
    {"a new value", [](CMIDICCMessage& m) { m.SetValue(0); }, 1, 1, 7, 0},
    {"the same value", [](CMIDICCMessage& m) { m.SetValue(64); }, 0, 1, 7, 64},
    {"another message, all three fields new",
     [](CMIDICCMessage& m) { m.Set(CMIDICCMessage(3, 9, 1), false); }, 1, 3, 9, 1},
    {"another message, one field new",
     [](CMIDICCMessage& m) { m.Set(CMIDICCMessage(1, 7, 65), false); }, 1, 1, 7, 65},
    {"an equal message", [](CMIDICCMessage& m) { m.Set(CMIDICCMessage(1, 7, 64), false); }, 0, 1, 7, 64},
    {"an equal message that always notifies",
     [](CMIDICCMessage& m) { m.Set(CMIDICCMessage(1, 7, 64), true); }, 1, 1, 7, 64},
    {"another message that always notifies",
     [](CMIDICCMessage& m) { m.Set(CMIDICCMessage(16, 127, 127), true); }, 1, 16, 127, 127},
};

TEST(MIDICCMessage, EachChangeNotifiesOnceAndCountsOnce) {
  for (const SChangeCase& c : kChangeCases) {
    SCOPED_TRACE(c.what);
    CMIDICCMessage message(1, 7, 64);
    CCounter counter(message);
    // Only the difference is checked, so the test does not depend on the count a message has after
    // being built with values.
    const unsigned before = message.GetChangeCount();
    c.change(message);
    EXPECT_EQ(counter.count, c.notifications);
    EXPECT_EQ(message.GetChangeCount() - before, unsigned(c.notifications));
    EXPECT_EQ(message.GetChannel(), c.channel);
    EXPECT_EQ(message.GetNumber(), c.number);
    EXPECT_EQ(message.GetValue(), c.value);
  }
}

TEST(MIDICCMessage, ANewMessageIsAllZeroAndUnchanged) {
  const CMIDICCMessage message;
  EXPECT_EQ(message.GetChannel(), 0);
  EXPECT_EQ(message.GetNumber(), 0);
  EXPECT_EQ(message.GetValue(), 0);
  // The threaded test at the end relies on this zero: it waits for the count to leave 0 to know
  // that the writer has started.
  EXPECT_EQ(message.GetChangeCount(), 0u);
}

class MIDIMessageProxy : public testing::Test {
protected:
  // Proxies are locals of the test bodies, so they are destroyed before the source and the timer
  // they refer to.
  CMIDICCMessage source;
  OrrinTest::CManualTimerProvider timer;
};

TEST_F(MIDIMessageProxy, WithoutAChangeTicksNotifyNothing) {
  CConstMIDICCMessageTimerProxy proxy(source, timer);
  CCounter counter(proxy);
  for (int i = 0; i < 5; ++i)
    timer.Fire();
  EXPECT_EQ(counter.count, 0);
}

TEST_F(MIDIMessageProxy, ThreeChangesWithinAPeriodGiveOneNotificationWithTheLastValues) {
  CConstMIDICCMessageTimerProxy proxy(source, timer);
  CCounter counter(proxy);
  source.Set(CMIDICCMessage(1, 10, 20), true);
  source.Set(CMIDICCMessage(2, 11, 21), true);
  source.Set(CMIDICCMessage(3, 12, 22), true);
  // The source has changed three times by now, yet the proxy stays silent until a tick and then
  // reports only the last state, (3, 12, 22).
  EXPECT_EQ(counter.count, 0) << "nothing reaches the proxy's listeners between ticks";
  timer.Fire();
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(proxy.GetChannel(), 3);
  EXPECT_EQ(proxy.GetNumber(), 12);
  EXPECT_EQ(proxy.GetValue(), 22);
  timer.Fire();
  EXPECT_EQ(counter.count, 1) << "the next tick has nothing new";
  source.SetValue(23);
  timer.Fire();
  EXPECT_EQ(counter.count, 2);
}

// The source's change count is already above zero when the proxy is built. A proxy that started
// counting from zero would wrongly notify on its first tick.
TEST_F(MIDIMessageProxy, ChangesBeforeTheProxyExistedAreNotReported) {
  source.Set(CMIDICCMessage(4, 5, 6), true);
  CConstMIDICCMessageTimerProxy proxy(source, timer);
  CCounter counter(proxy);
  timer.Fire();
  EXPECT_EQ(counter.count, 0);
}

TEST_F(MIDIMessageProxy, TheRefreshTimeReplacesTheTimer) {
  CConstMIDICCMessageTimerProxy proxy(source, timer);
  // 50 is the period a proxy uses until SetRefreshTime is called.
  EXPECT_EQ(timer.GetOnlyPeriod(), 50);
  EXPECT_EQ(proxy.GetRefreshTime(), 50);
  proxy.SetRefreshTime(20);
  EXPECT_EQ(timer.GetOnlyPeriod(), 20);
  EXPECT_EQ(proxy.GetRefreshTime(), 20);
  CCounter counter(proxy);
  source.SetChannel(9);
  timer.Fire();
  EXPECT_EQ(counter.count, 1) << "the new timer ticks the proxy";
}

TEST_F(MIDIMessageProxy, DestroyingTheProxyStopsItsTimer) {
  {
    CConstMIDICCMessageTimerProxy proxy(source, timer);
    EXPECT_EQ(timer.GetRegistrations().size(), 1u);
  }
  EXPECT_TRUE(timer.GetRegistrations().empty());
  // Nothing is expected after this point. The change and the tick only have to run without
  // reaching the destroyed proxy.
  source.SetChannel(3);
  timer.Fire();
}

// The audio thread writes the message while proxies come and go and tick on
// another thread; the writer never meets the proxies (ThreadSanitizer checks
// the rest). Each burst between two ticks is reported at most once.
TEST_F(MIDIMessageProxy, AWriterOnAnotherThreadMeetsNoProxy) {
  // Relaxed reads are enough for this flag because it publishes no other data; the join is what
  // orders the threads at the end.
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    // Keeps the channel in 1 to 16 and the other two fields in 0 to 127. For i = 300 the message
    // is (13, 44, 2). The true flag makes each pass count as a change.
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i)
      static_cast<Orrin::Audio::Plugin::IMIDICCMessage&>(source).Set(
          CMIDICCMessage(1 + i % 16, i % 128, (i / 128) % 128), true);
  });
  // A fresh message has channel 0, which would fail the lower bound checked in the loop, so no
  // proxy is built before the first write.
  while (source.GetChangeCount() == 0)
    std::this_thread::yield();
  int notifications = 0;
  int ticks = 0;
  for (int round = 0; round < 200; ++round) {
    CConstMIDICCMessageTimerProxy proxy(source, timer);
    CCounter counter(proxy);
    for (int tick = 0; tick < 5; ++tick, ++ticks) {
      timer.Fire();
      EXPECT_GE(proxy.GetChannel(), 1);
      EXPECT_LE(proxy.GetChannel(), 16);
    }
    notifications += counter.count;
  }
  stop = true;
  audio.join();
  // The bound is 200 * 5 = 1000 ticks. Fewer notifications are fine, as the writer may not have
  // run between two ticks.
  EXPECT_LE(notifications, ticks);
}

} // namespace
