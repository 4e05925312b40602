// Time links and parameter animators, driven by a hand-moved clock and
// hand-fired timer ticks.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LinkTestSupport.h"
#include "core/ThreadInvokers.h"
#include "core/Timers.h"
#include "datamodel/TimeLinks.h"

using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureParamAnimation;
using Orrin::DataModel::Objects::CCaptureParamTimeLink;
using Orrin::System::CPumpedThreadInvoker;
using Orrin::System::CTimerWithThreadSynchronization;
using OrrinTest::CEventCounter;
using OrrinTest::CManualTime;
using OrrinTest::Configure;

namespace {

// Fixture with an enabled link from a source to a target. A source change starts a glide of the
// target, which Tick() carries on by elapsed clock time over the duration, 250 ms by default. The
// source range, 0 to 2, is twice the target's, so a test can ask for a value the target cannot
// take.
class TimeLinkTest : public testing::Test {
protected:
  TimeLinkTest() {
    Configure(m_source, 0.0f, 2.0f, 0.0f);
    Configure(m_target, 0.0f, 1.0f, 0.0f);
    m_link.SetSource(&m_source);
    m_link.SetTarget(&m_target);
    m_link.SetEnabled(true);
  }

  // Moves the clock by one refresh period and fires the ticks; returns the
  // target's value.
  float Tick(int milliseconds = 50) {
    m_time.Advance(milliseconds);
    return m_target.GetValue();
  }

  // The link is built from the timers and clock in m_time and is given pointers to both
  // parameters, so it is declared last: constructed after them and destroyed before them.
  CManualTime m_time;
  CCaptureParam m_source;
  CCaptureParam m_target;
  CCaptureParamTimeLink m_link{m_time.timers, m_time.clock};
};

TEST_F(TimeLinkTest, RegistersOneTickForItsWholeLife) {
  EXPECT_EQ(m_time.timers.GetOnlyPeriod(), 50);
  m_link.SetRefreshTime(20);
  EXPECT_EQ(m_time.timers.GetOnlyPeriod(), 20);
  // A period of 0 is raised to 1, and the timer registration uses the corrected value.
  m_link.SetRefreshTime(0);
  EXPECT_EQ(m_link.GetRefreshTime(), 1);
  EXPECT_EQ(m_time.timers.GetOnlyPeriod(), 1);
}

TEST_F(TimeLinkTest, GlidesToTheSourceOverTheDuration) {
  m_source.SetValue(1.0f);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 0.0f);
  std::vector<float> steps;
  for (int i = 0; i < 5; ++i)
    steps.push_back(Tick());
  // Each tick covers 50 of the 250 ms, so it adds 0.2 of the way from 0 to 1.
  EXPECT_FLOAT_EQ(steps[0], 0.2f);
  EXPECT_FLOAT_EQ(steps[1], 0.4f);
  EXPECT_FLOAT_EQ(steps[2], 0.6f);
  EXPECT_FLOAT_EQ(steps[3], 0.8f);
  // The end is compared exactly, unlike the steps before it: rounding in the interpolation must
  // not leave the target beside the source's value.
  EXPECT_EQ(steps[4], 1.0f);
  EXPECT_FALSE(m_link.IsRunning());
  CEventCounter changes(m_target.GetValueChangedEventProvider());
  Tick();
  EXPECT_EQ(changes.GetCount(), 0);
}

TEST_F(TimeLinkTest, LateTicksLandOnTheEndValueExactly) {
  Configure(m_target, 0.0f, 1.0f, 0.1f);
  m_source.SetValue(0.7f);
  // Together the two ticks cover 500 ms, twice the duration. Progress has to stop at the end, or
  // the target would be carried past 0.7.
  Tick(100);
  EXPECT_EQ(Tick(400), 0.7f);
}

TEST_F(TimeLinkTest, AValueBeyondTheTargetRangeGlidesToTheBound) {
  m_source.SetValue(2.0f);
  // The goal is bounded before the glide, so half the duration gives half of 1. A glide aimed at 2
  // would already stand at 1.0 here.
  Tick(125);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 0.5f);
  EXPECT_EQ(Tick(125), 1.0f);
}

TEST_F(TimeLinkTest, TheTargetsOwnValueStartsNoAnimation) {
  m_target.SetValue(0.5f);
  // The source now asks for what the target already holds, so there is no way to cover and no
  // glide to run.
  m_source.SetValue(0.5f);
  EXPECT_FALSE(m_link.IsRunning());
}

TEST_F(TimeLinkTest, ANewChangeGlidesOnFromWhereTheTargetIs) {
  m_source.SetValue(1.0f);
  Tick(125);
  // The target stands at 0.5 now. The change starts a new 250 ms from there, so the next 125 ms
  // lead to 0.25 rather than jumping to either end first.
  m_source.SetValue(0.0f);
  EXPECT_FLOAT_EQ(Tick(125), 0.25f);
  EXPECT_EQ(Tick(125), 0.0f);
}

TEST_F(TimeLinkTest, WithoutDurationTheTargetIsWrittenAtOnce) {
  // A negative duration acts like zero. No tick lies between the source's change and the check, so
  // the write must happen inside SetValue().
  for (const int duration : {0, -5}) {
    m_link.SetDuration(duration);
    m_source.SetValue(duration == 0 ? 1.0f : 0.3f);
    EXPECT_FLOAT_EQ(m_target.GetValue(), duration == 0 ? 1.0f : 0.3f);
    EXPECT_FALSE(m_link.IsRunning());
  }
}

TEST_F(TimeLinkTest, APausedLinkDoesNotAdvance) {
  m_source.SetValue(1.0f);
  Tick();
  m_link.SetPaused(true);
  EXPECT_FLOAT_EQ(Tick(), 0.2f);
  // The remaining 0.8 gets a full 250 ms again, so 125 ms give 0.2 + 0.4 = 0.6. Carrying on with
  // the 50 ms spent before the pause would give 0.7.
  m_link.SetPaused(false);
  // Resuming starts over from where the target stands.
  EXPECT_FLOAT_EQ(Tick(125), 0.6f);
}

TEST_F(TimeLinkTest, AReleaseReachesTheTargetWhenTheAnimationEnds) {
  m_source.Capture();
  EXPECT_TRUE(m_target.IsCaptured());
  m_source.SetValue(1.0f);
  // The capture passed to the target at once, but the release is kept back while the glide runs:
  // at 200 ms it is still pending, at 250 ms it is delivered.
  m_source.Release();
  Tick(200);
  EXPECT_TRUE(m_target.IsCaptured());
  Tick();
  EXPECT_FALSE(m_target.IsCaptured());
}

TEST_F(TimeLinkTest, ACaptureBeforeTheEndCancelsThePendingRelease) {
  m_source.Capture();
  m_source.SetValue(1.0f);
  m_source.Release();
  // This capture drops the pending release, so the end of the glide, passed by the 300 ms tick,
  // leaves the target captured.
  m_source.Capture();
  Tick(300);
  EXPECT_TRUE(m_target.IsCaptured());
  m_source.Release();
  EXPECT_TRUE(m_target.IsCaptured());
}

TEST_F(TimeLinkTest, AReleaseWithoutAnimationWaitsForTheNextOne) {
  m_source.Capture();
  m_source.Release();
  Tick(300);
  EXPECT_TRUE(m_target.IsCaptured());
  // No glide was running when the source was released, so time alone delivered nothing. The end of
  // this glide delivers the old release.
  m_source.SetValue(1.0f);
  Tick(300);
  EXPECT_FALSE(m_target.IsCaptured());
}

// A restore holds what it wrote while it resumes the links: a held target
// keeps the value it was given, an animation towards an older value of the
// source ends there (and the release that waited for its end reaches the
// target), and the resumed link starts none while it holds the target.
TEST_F(TimeLinkTest, AHeldTargetEndsTheAnimationAndStartsNone) {
  // Reports one object as held, matched by address alone.
  class CHeld : public Orrin::DataModel::IHeldObjects {
  public:
    explicit CHeld(const void* object) : m_object(object) {}
    bool IsHeld(const void* object) const override { return object == m_object; }

  private:
    // A void pointer is compared without any base class adjustment, so the object is converted to
    // its ICaptureParam part first; that address may differ from the one of m_target itself.
    const void* m_object;
  } held(static_cast<Orrin::DataModel::Objects::ICaptureParam*>(&m_target));
  m_source.Capture();
  m_source.SetValue(1.0f);
  m_source.Release();
  EXPECT_FLOAT_EQ(Tick(), 0.2f);
  m_link.SetPaused(true);
  m_target.SetValue(0.5f);
  // Setting the holder ends the glide even though the link is paused, and that end also delivers
  // the pending release.
  m_link.SetHeld(&held);
  EXPECT_FALSE(m_link.IsRunning());
  EXPECT_FALSE(m_target.IsCaptured());
  // The source still says 1.0 and the target 0.5. Without the holder, resuming would start a glide
  // between them.
  m_link.SetPaused(false);
  EXPECT_FALSE(m_link.IsRunning());
  // The holder is a local object while the link belongs to the fixture and outlives it, so the
  // pointer is taken back before the test ends.
  m_link.SetHeld(nullptr);
  EXPECT_FLOAT_EQ(Tick(300), 0.5f);
  // Then it follows its source as ever.
  m_source.SetValue(0.0f);
  EXPECT_EQ(Tick(300), 0.0f);
}

// Ticks posted to the link's thread before the link went must not reach it.
TEST(TimeLinkLifetime, APostedTickDoesNotRunOnADestroyedLink) {
  CManualTime time;
  CPumpedThreadInvoker thread;
  // Ticks of the manual timers are queued on the thread and run only in Pump(), which leaves room
  // to destroy the link in between.
  CTimerWithThreadSynchronization posted(time.timers, thread);
  CCaptureParam source;
  CCaptureParam target;
  Configure(source, 0.0f, 1.0f, 0.0f);
  Configure(target, 0.0f, 1.0f, 0.0f);
  auto link = std::make_unique<CCaptureParamTimeLink>(posted, time.clock);
  link->SetSource(&source);
  link->SetTarget(&target);
  link->SetEnabled(true);
  source.SetValue(1.0f);
  time.Advance(100);
  // Without a waiting tick the rest of the test would prove nothing. Had it run on the link, 100
  // of 250 ms would have moved the target to 0.4.
  ASSERT_EQ(thread.GetPendingCount(), 1);
  link.reset();
  thread.Pump();
  EXPECT_FLOAT_EQ(target.GetValue(), 0.0f);
  EXPECT_FALSE(target.IsCaptured());
}

// Fixture for an animator that starts unconnected, so each test decides when it takes over
// m_param, which begins at 0.2. The animator comes last among the members because it uses the
// timers and clock of m_time.
class AnimationTest : public testing::Test {
protected:
  AnimationTest() { Configure(m_param, 0.0f, 1.0f, 0.2f); }

  float Tick(int milliseconds) {
    m_time.Advance(milliseconds);
    return m_param.GetValue();
  }

  CManualTime m_time;
  CCaptureParam m_param;
  CCaptureParamAnimation m_animator{m_time.timers, m_time.clock};
};

TEST_F(AnimationTest, UnconnectedItClampsToTheEmptyRange) {
  m_animator.SetValue(0.5f);
  EXPECT_FLOAT_EQ(m_animator.GetValue(), 0.0f);
}

TEST_F(AnimationTest, ConnectingTakesTheParameterAsItIs) {
  CEventCounter changes(m_param.GetValueChangedEventProvider());
  m_animator.Connect(m_param);
  EXPECT_FLOAT_EQ(m_animator.GetValue(), 0.2f);
  EXPECT_FLOAT_EQ(m_animator.GetInfo().GetMax(), 1.0f);
  EXPECT_EQ(changes.GetCount(), 0);
  // The animator's range follows later changes of the parameter's range; it is not fixed when
  // connecting.
  m_param.GetInfo().SetMax(4.0f);
  EXPECT_FLOAT_EQ(m_animator.GetInfo().GetMax(), 4.0f);
}

TEST_F(AnimationTest, GlidesTheParameterAfterItsOwnValue) {
  m_animator.Connect(m_param);
  m_animator.Capture();
  EXPECT_TRUE(m_param.IsCaptured());
  // The animator's own value jumps to 0.7 while the parameter glides from 0.2, reaching 0.2 + 0.25
  // = 0.45 halfway. As with the link, a release during the glide waits for its end.
  m_animator.SetValue(0.7f);
  EXPECT_FLOAT_EQ(Tick(125), 0.45f);
  m_animator.Release();
  EXPECT_TRUE(m_param.IsCaptured());
  EXPECT_EQ(Tick(125), 0.7f);
  EXPECT_FALSE(m_param.IsCaptured());
}

TEST_F(AnimationTest, FollowsAParameterMovedByOtherMeans) {
  m_animator.Connect(m_param);
  // A write from outside is taken over as the animator's value and must not be pulled back by
  // later ticks. The next glide starts there: halfway from 0.9 to 0.5 is 0.7.
  m_param.SetValue(0.9f);
  EXPECT_FLOAT_EQ(m_animator.GetValue(), 0.9f);
  Tick(300);
  EXPECT_FLOAT_EQ(m_param.GetValue(), 0.9f);
  m_animator.SetValue(0.5f);
  EXPECT_FLOAT_EQ(Tick(125), 0.7f);
}

TEST_F(AnimationTest, DisabledItMovesTheParameterInOneStep) {
  m_animator.Connect(m_param);
  CEventCounter enabledEvents(m_animator.GetEnabledEventProvider());
  m_animator.SetEnabled(false);
  // Repeating the same state raises no second event.
  m_animator.SetEnabled(false);
  EXPECT_EQ(enabledEvents.GetCount(), 1);
  m_animator.SetValue(0.6f);
  EXPECT_FLOAT_EQ(m_param.GetValue(), 0.6f);
  // With 100 ms, a 50 ms tick is half the way from 0.6 to 0.8. The default duration would give
  // only 0.64.
  m_animator.SetDuration(100);
  m_animator.SetEnabled(true);
  m_animator.SetValue(0.8f);
  EXPECT_FLOAT_EQ(Tick(50), 0.7f);
}

TEST_F(AnimationTest, DisconnectedOrDestroyedItLeavesTheParameterAlone) {
  auto animator = std::make_unique<CCaptureParamAnimation>(m_time.timers, m_time.clock);
  animator->Connect(m_param);
  animator->SetValue(1.0f);
  // Disconnecting before the first tick drops the started glide, so the parameter stays at 0.2.
  // The link is cut both ways: the animator keeps 1.0 when the parameter moves to 0.3.
  animator->Disconnect();
  EXPECT_EQ(animator->GetParam(), nullptr);
  Tick(300);
  EXPECT_FLOAT_EQ(m_param.GetValue(), 0.2f);
  m_param.SetValue(0.3f);
  EXPECT_FLOAT_EQ(animator->GetValue(), 1.0f);

  animator->Connect(m_param);
  animator->SetValue(0.9f);
  animator.reset();
  // The registration that remains belongs to the fixture's m_animator; the destroyed animator has
  // removed its own.
  EXPECT_EQ(m_time.timers.GetRegistrations().size(), 1u);
  Tick(300);
  EXPECT_FLOAT_EQ(m_param.GetValue(), 0.3f);
}

} // namespace
