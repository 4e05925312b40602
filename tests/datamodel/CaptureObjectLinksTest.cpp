// The link framework: enabling, pausing and connecting single and multiple
// links, how they pass captures and releases on, sender exclusion in groups,
// and what their ends may do when either side goes away.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/CaptureObjectLinks.h"

using Orrin::DataModel::TCaptureObjectLink;
using Orrin::DataModel::TMultipleCaptureObjectLink;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::ICaptureParam;
using Orrin::DataModel::Objects::IConstCaptureParam;
using OrrinTest::CCaptureEventLog;
using OrrinTest::CEventCounter;
using OrrinTest::Configure;
using OrrinTest::MakeParam;
using OrrinTest::Text;

namespace {

using CCopyLink = TCaptureObjectLink<IConstCaptureParam, ICaptureParam>;

// One link between two parameters, with a log of what happens to the target. The order of the
// members matters: the log and the target exist before m_targetLog, which refers to both, and the
// link comes last so that it is destroyed before the parameters it is connected to.
class SingleLinkTest : public testing::Test {
protected:
  SingleLinkTest() {
    // The source starts at 3 and the target at 0, so the first write of the link shows as "target
    // value 3".
    Configure(m_source, 0.0f, 10.0f, 3.0f);
    Configure(m_target, 0.0f, 10.0f, 0.0f);
  }

  // Connects both ends but does not enable the link, so each test chooses when that happens.
  void Connect() {
    m_link.SetSource(&m_source);
    m_link.SetTarget(&m_target);
  }

  CCaptureParam m_source;
  CCaptureParam m_target;
  CCaptureParam m_other;
  CCaptureEventLog::Log m_log;
  // The callback reads the target when an event arrives, so the log shows the value at that
  // moment.
  CCaptureEventLog m_targetLog{m_log, "target", m_target, [this] { return Text(m_target.GetValue()); }};
  CCopyLink m_link;
};

TEST_F(SingleLinkTest, NeverEnabledWritesAndCapturesNothing) {
  // Connecting alone must have no effect, and neither may a whole gesture on the source
  // afterwards.
  Connect();
  m_source.Capture();
  m_source.SetValue(4.0f);
  m_source.Release();
  EXPECT_TRUE(m_log.empty());
  EXPECT_FALSE(m_link.IsEnabled());
}

// The order in the log is the point: the target has to be captured before it is written, so that
// the first value already belongs to the gesture. The later change to 5 falls inside it too, and
// the release comes last.
TEST_F(SingleLinkTest, EnablingCapturesACapturedSourceBeforeTheFirstWrite) {
  Connect();
  m_source.Capture();
  m_link.SetEnabled(true);
  EXPECT_EQ(m_log, (CCaptureEventLog::Log{"target capture", "target value 3"}));
  m_source.SetValue(5.0f);
  m_source.Release();
  EXPECT_EQ(m_log.back(), "target release");
  EXPECT_FLOAT_EQ(m_target.GetValue(), 5.0f);
}

TEST_F(SingleLinkTest, ModifyOnlyWritesOnlyOnSourceChanges) {
  m_link.SetModifyOnly(true);
  Connect();
  // Enabling, resuming and setting a target are occasions on which a link otherwise writes the
  // current value. In modify-only mode none of them does, and the first write is the change to 6.
  m_link.SetEnabled(true);
  m_link.SetPaused(true);
  m_link.SetPaused(false);
  m_link.SetTarget(&m_target);
  EXPECT_TRUE(m_log.empty());
  m_source.SetValue(6.0f);
  EXPECT_EQ(m_log, (CCaptureEventLog::Log{"target value 6"}));
}

TEST_F(SingleLinkTest, DisablingReleasesAndReEnablingCapturesAgain) {
  Connect();
  m_link.SetEnabled(true);
  // The source stays captured to the end of the test, so the two captures and one release of the
  // target come from the link being switched off and on.
  m_source.Capture();
  m_link.SetEnabled(false);
  EXPECT_FALSE(m_target.IsCaptured());
  m_link.SetEnabled(true);
  EXPECT_TRUE(m_target.IsCaptured());
  EXPECT_EQ(m_targetLog.GetCaptures(), 2);
  EXPECT_EQ(m_targetLog.GetReleases(), 1);
}

// A pause freezes the target as it is, still captured and still at 3. Resuming catches up on both
// the missed release and the missed value 7 without a new capture.
TEST_F(SingleLinkTest, AReleaseDuringAPauseIsPassedOnWhenResuming) {
  Connect();
  m_link.SetEnabled(true);
  m_source.Capture();
  m_link.SetPaused(true);
  m_source.Release();
  m_source.SetValue(7.0f);
  EXPECT_TRUE(m_target.IsCaptured());
  EXPECT_FLOAT_EQ(m_target.GetValue(), 3.0f);

  CEventCounter enabledEvents(m_link.GetEnabledEventProvider());
  m_link.SetPaused(false);
  EXPECT_FALSE(m_target.IsCaptured());
  EXPECT_EQ(m_targetLog.GetCaptures(), 1);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 7.0f);
  // Resuming a single link raises no enabled events, unlike a multiple link, which raises two.
  EXPECT_EQ(enabledEvents.GetCount(), 0);
}

// Two events and an enabled link at the end mean that listeners see an even number of changes, so
// they must read the state and not toggle their own. The new value 8 is written at once, and the
// old source is no longer followed.
TEST_F(SingleLinkTest, ANewSourceOfAnEnabledLinkRaisesTheEnabledEventTwice) {
  Connect();
  m_link.SetEnabled(true);
  Configure(m_other, 0.0f, 10.0f, 8.0f);
  CEventCounter enabledEvents(m_link.GetEnabledEventProvider());
  m_link.SetSource(&m_other);
  EXPECT_EQ(enabledEvents.GetCount(), 2);
  EXPECT_TRUE(m_link.IsEnabled());
  EXPECT_FLOAT_EQ(m_target.GetValue(), 8.0f);
  m_source.SetValue(1.0f);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 8.0f);
}

TEST_F(SingleLinkTest, DisconnectKeepsTheEnabledFlagAndFollowsNothing) {
  Connect();
  m_link.SetEnabled(true);
  m_link.Disconnect();
  // Being enabled and being connected are separate: the flag survives although both ends are null.
  EXPECT_TRUE(m_link.IsEnabled());
  EXPECT_EQ(m_link.GetSource(), nullptr);
  EXPECT_EQ(m_link.GetTarget(), nullptr);
  m_source.SetValue(9.0f);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 3.0f);
}

// A link destroyed while it owes its target a release, also one that a pause
// kept captured, releases it: the target is not left in a gesture forever.
TEST(SingleLinkDestruction, ReleasesTheTargetItCaptured) {
  // The second round pauses first and disables after that, which leaves the target captured. Only
  // the destruction of the link can release it then.
  for (const bool pausedAndDisabled : {false, true}) {
    SCOPED_TRACE(pausedAndDisabled);
    // Both parameters are declared outside the inner block because they have to outlive the link,
    // and the target is checked after it.
    const auto source = MakeParam(0.0f, 1.0f, 0.0f);
    const auto target = MakeParam(0.0f, 1.0f, 0.0f);
    {
      CCopyLink link(source.get());
      link.SetTarget(target.get());
      link.SetEnabled(true);
      source->Capture();
      if (pausedAndDisabled) {
        link.SetPaused(true);
        link.SetEnabled(false);
        // Asserted to make sure that the round really starts from a captured target; otherwise the
        // check after the block would prove nothing.
        ASSERT_TRUE(target->IsCaptured());
      }
    }
    EXPECT_FALSE(target->IsCaptured());
  }
}

// The ends may go in either order once the link no longer holds them.
TEST(SingleLinkDestruction, EndsGoInEitherOrder) {
  enum EOrder { LinkFirst, DisconnectedSourceFirst, DisconnectedTargetFirst, TargetDroppedFirst };
  for (const EOrder order :
       {LinkFirst, DisconnectedSourceFirst, DisconnectedTargetFirst, TargetDroppedFirst}) {
    SCOPED_TRACE(order);
    auto source = MakeParam(0.0f, 1.0f, 0.5f);
    auto target = MakeParam(0.0f, 1.0f, 0.0f);
    auto link = std::make_unique<CCopyLink>(source.get());
    link->SetTarget(target.get());
    link->SetEnabled(true);
    // Captured in every order, so the link is in the middle of a gesture when its ends start to
    // go.
    source->Capture();
    switch (order) {
    case LinkFirst:
      link.reset();
      EXPECT_FALSE(target->IsCaptured());
      source.reset();
      target.reset();
      break;
    case DisconnectedSourceFirst:
      // After Disconnect the link holds neither end, so source, target and link can go one after
      // the other in this order or the one below.
      link->Disconnect();
      source.reset();
      target.reset();
      link.reset();
      break;
    case DisconnectedTargetFirst:
      link->Disconnect();
      target.reset();
      source.reset();
      link.reset();
      break;
    case TargetDroppedFirst:
      // The source lives on and keeps changing without a target.
      link->SetTarget(nullptr);
      target.reset();
      // The target is already destroyed here, so this change and the release after it must find no
      // trace of it in the link.
      source->SetValue(1.0f);
      source->Release();
      link.reset();
      source.reset();
      break;
    }
  }
}

// A multiple link that records the senders of its updates and copies the
// sender (or else the first source) into every target but the sender.
class CRecordingMultipleLink : public TMultipleCaptureObjectLink<IConstCaptureParam, ICaptureParam> {
public:
  std::vector<IConstCaptureParam*> senders;

protected:
  // Called by the link whenever the targets have to be written. A null sender means that no
  // particular source caused the update, as when the link is enabled or a target is added.
  void UpdateTargets(IConstCaptureParam* sender) override {
    senders.push_back(sender);
    // Without a sender the first source supplies the value, so at least one source has to be
    // connected by then.
    const float value = (sender ? sender : GetSources().front().GetSource())->GetValue();
    for (ICaptureParam* target : GetTargets()) {
      // In a group the sender is a target as well. Leaving it out keeps the link from writing a
      // value back to the parameter it came from.
      if (!IsSender(target, sender))
        target->SetValue(value);
    }
  }
};

// Three parameters that start at 0 and one link that the tests connect as they need. The link is
// declared last and so is destroyed before the parameters.
class MultipleLinkTest : public testing::Test {
protected:
  MultipleLinkTest() {
    for (auto& param : m_params)
      Configure(param, 0.0f, 1.0f, 0.0f);
  }

  // Every parameter is a source and a target.
  void MakeGroup() {
    for (auto& param : m_params) {
      m_link.AddSource(&param);
      m_link.AddTarget(&param);
    }
  }

  CCaptureParam m_params[3];
  CRecordingMultipleLink m_link;
};

TEST_F(MultipleLinkTest, ConnectionsWriteOnlyWhenEnabledAndNotModifyOnly) {
  m_link.AddSource(&m_params[0]);
  m_link.AddTarget(&m_params[1]);
  EXPECT_TRUE(m_link.senders.empty());

  m_link.SetEnabled(true);
  m_link.AddSource(&m_params[2]);
  m_link.AddTarget(&m_params[1]);
  // The three entries belong to three calls: enabling (no sender), adding a source (that source is
  // the sender) and adding a target (no sender). The connections made before enabling left none.
  EXPECT_EQ(m_link.senders, (std::vector<IConstCaptureParam*>{nullptr, &m_params[2], nullptr}));

  m_link.SetModifyOnly(true);
  m_link.AddSource(&m_params[1]);
  m_link.AddTarget(&m_params[2]);
  m_link.SetPaused(true);
  m_link.SetPaused(false);
  // Still the three entries from above: in modify-only mode neither new connections nor resuming
  // writes.
  EXPECT_EQ(m_link.senders.size(), 3u);
  // Null ends are ignored. The three targets counted below include m_params[1] twice, so a
  // repeated connection is kept and not merged.
  m_link.AddSource(nullptr);
  m_link.AddTarget(nullptr);
  EXPECT_EQ(m_link.GetSources().size(), 3u);
  EXPECT_EQ(m_link.GetTargets().size(), 3u);
}

// Connected to many objects at once, a link writes its targets once, when
// the last one is connected, as that last connection would have (for a
// source, with it as the sender); disabled or modify-only, not at all.
TEST_F(MultipleLinkTest, DeferredConnectionsWriteTheTargetsOnceAtTheirEnd) {
  std::vector<std::unique_ptr<CCaptureParam>> targets;
  m_params[0].SetValue(0.5f);
  m_link.AddSource(&m_params[0]);
  m_link.SetEnabled(true);
  // Enabling has just recorded an update, which must not count here.
  m_link.senders.clear();
  m_link.DeferConnectionWrites(true);
  m_link.AddSource(&m_params[1]);
  for (int i = 0; i < 40; ++i) {
    targets.push_back(MakeParam(0.0f, 1.0f, 0.0f));
    m_link.AddTarget(targets.back().get());
  }
  EXPECT_TRUE(m_link.senders.empty());
  EXPECT_FLOAT_EQ(targets.front()->GetValue(), 0.0f);
  m_link.DeferConnectionWrites(false);
  // The last connection was a target, so the one update has no sender. The value then comes from
  // the first source, which is at 0.5, and reaches all 40 targets.
  EXPECT_EQ(m_link.senders, (std::vector<IConstCaptureParam*>{nullptr}));
  for (const auto& target : targets)
    EXPECT_FLOAT_EQ(target->GetValue(), 0.5f);

  m_link.senders.clear();
  m_link.DeferConnectionWrites(true);
  m_link.AddTarget(&m_params[2]);
  m_link.AddSource(&m_params[2]);
  m_link.DeferConnectionWrites(false);
  // This time a source was connected last, so it is the sender of the single update.
  EXPECT_EQ(m_link.senders, (std::vector<IConstCaptureParam*>{&m_params[2]}));
  m_link.DeferConnectionWrites(false);
  EXPECT_EQ(m_link.senders.size(), 1u) << "nothing more to write";

  // The first round is disabled without modify-only, the second enabled with it, so each condition
  // is tested on its own.
  for (const bool disabled : {true, false}) {
    m_link.senders.clear();
    m_link.SetEnabled(!disabled);
    m_link.SetModifyOnly(!disabled);
    // Cleared again because switching the link on may itself have written the targets.
    m_link.senders.clear();
    m_link.DeferConnectionWrites(true);
    m_link.AddTarget(&m_params[1]);
    m_link.DeferConnectionWrites(false);
    EXPECT_TRUE(m_link.senders.empty()) << (disabled ? "disabled" : "modify-only");
  }
}

// With each parameter both source and target, a change comes back to the link through its own
// writes. The test follows one gesture on the middle parameter and expects it to reach the other
// two once.
TEST_F(MultipleLinkTest, AGroupNeverCapturesReleasesOrWritesTheSender) {
  MakeGroup();
  m_link.SetEnabled(true);
  // Removes the update that enabling made, so that the change to 0.6 is the first entry.
  m_link.senders.clear();

  m_params[1].Capture();
  EXPECT_TRUE(m_params[0].IsCaptured());
  EXPECT_TRUE(m_params[2].IsCaptured());

  m_params[1].SetValue(0.6f);
  ASSERT_FALSE(m_link.senders.empty());
  EXPECT_EQ(m_link.senders.front(), &m_params[1]);
  // The writes it made raise updates of their own, which the running one
  // stops.
  EXPECT_EQ(m_link.senders.size(), 1u);
  EXPECT_FLOAT_EQ(m_params[0].GetValue(), 0.6f);
  EXPECT_FLOAT_EQ(m_params[2].GetValue(), 0.6f);

  m_params[1].Release();
  EXPECT_FALSE(m_params[0].IsCaptured());
  EXPECT_FALSE(m_params[2].IsCaptured());
}

TEST_F(MultipleLinkTest, ACaptureInsideTheCapturePassStartsNoSecondPass) {
  m_link.AddSource(&m_params[0]);
  m_link.AddSource(&m_params[1]);
  CCaptureParam& target = m_params[2];
  m_link.AddTarget(&target);
  m_link.SetEnabled(true);
  // Capturing the target captures the second source from inside the pass.
  CEventCounter nested(target.GetCaptureEventProvider(), [this] { m_params[1].Capture(); });
  CEventCounter targetCaptures(target.GetCaptureEventProvider());
  m_params[0].Capture();
  EXPECT_TRUE(m_params[1].IsCaptured());
  // Two sources are captured now, but the target was captured once: the nested capture is absorbed
  // by the pass in progress.
  EXPECT_EQ(targetCaptures.GetCount(), 1);
}

TEST_F(MultipleLinkTest, EnablingCapturesForACapturedSourceAndDisablingReleases) {
  m_link.AddSource(&m_params[0]);
  m_link.AddTarget(&m_params[1]);
  m_link.AddTarget(&m_params[2]);
  m_params[0].Capture();
  CEventCounter enabledEvents(m_link.GetEnabledEventProvider());
  m_link.SetEnabled(true);
  // Repeated on purpose: it raises no event, so the two counted at the end are the one for
  // enabling and the one for disabling.
  m_link.SetEnabled(true);
  EXPECT_TRUE(m_params[1].IsCaptured());
  EXPECT_TRUE(m_params[2].IsCaptured());
  m_link.SetEnabled(false);
  EXPECT_FALSE(m_params[1].IsCaptured());
  EXPECT_FALSE(m_params[2].IsCaptured());
  EXPECT_EQ(enabledEvents.GetCount(), 2);
}

// Resuming works by switching the link off and on, which listeners see as two enabled events. The
// switching on also writes the value 0.4 that the target missed during the pause.
TEST_F(MultipleLinkTest, ResumingDisablesAndEnablesWithTheirEvents) {
  m_link.AddSource(&m_params[0]);
  m_link.AddTarget(&m_params[1]);
  m_link.SetEnabled(true);
  m_link.SetPaused(true);
  m_params[0].SetValue(0.4f);
  EXPECT_FLOAT_EQ(m_params[1].GetValue(), 0.0f);
  CEventCounter enabledEvents(m_link.GetEnabledEventProvider());
  m_link.SetPaused(false);
  EXPECT_EQ(enabledEvents.GetCount(), 2);
  EXPECT_FLOAT_EQ(m_params[1].GetValue(), 0.4f);
}

// Disconnect lets go of the ends without releasing them, so a target captured by the link stays
// captured even after its source is released. Whoever disconnects in the middle of a gesture has
// to release the targets; destroying a link that is still connected does it by itself.
TEST_F(MultipleLinkTest, DisconnectLeavesCapturedTargetsCapturedAndFollowsNothing) {
  m_link.AddSource(&m_params[0]);
  m_link.AddTarget(&m_params[1]);
  m_link.SetEnabled(true);
  m_params[0].Capture();
  m_link.Disconnect();
  EXPECT_TRUE(m_params[1].IsCaptured());
  EXPECT_TRUE(m_link.IsEnabled());
  m_params[0].SetValue(0.9f);
  m_params[0].Release();
  EXPECT_FLOAT_EQ(m_params[1].GetValue(), 0.0f);
  EXPECT_TRUE(m_params[1].IsCaptured());
}

TEST(MultipleLinkDestruction, ReleasesTheTargetsItCapturedAndGoesBeforeItsEnds) {
  // In the second round the link is destroyed while paused, and it still owes its target the
  // release.
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused);
    const auto source = MakeParam(0.0f, 1.0f, 0.0f);
    const auto target = MakeParam(0.0f, 1.0f, 0.0f);
    {
      CRecordingMultipleLink link;
      link.AddSource(source.get());
      link.AddTarget(target.get());
      link.SetEnabled(true);
      source->Capture();
      link.SetPaused(paused);
    }
    EXPECT_FALSE(target->IsCaptured());
    // Nothing listens any more.
    source->SetValue(1.0f);
    EXPECT_FLOAT_EQ(target->GetValue(), 0.0f);
  }
}

// The link outlives both ends here. That is allowed because Disconnect made it forget them, and
// its own destruction at the end of the round must not touch them.
TEST(MultipleLinkDestruction, DisconnectedEndsGoFirstInEitherOrder) {
  for (const bool sourcesFirst : {false, true}) {
    SCOPED_TRACE(sourcesFirst);
    auto source = MakeParam(0.0f, 1.0f, 0.5f);
    auto target = MakeParam(0.0f, 1.0f, 0.0f);
    CRecordingMultipleLink link;
    link.AddSource(source.get());
    link.AddTarget(target.get());
    link.SetEnabled(true);
    link.Disconnect();
    // Chooses the order: when the source goes here, the second reset below finds an empty pointer
    // and does nothing.
    if (sourcesFirst)
      source.reset();
    target.reset();
    source.reset();
  }
}

} // namespace
