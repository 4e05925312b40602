// Link graphs whose output would grow without bound: diamonds of links pass
// one change on as often as it has paths only up to a bound, string links cut
// the texts they join, curve links stop combining curves past a size. Each
// link says so once, to its own log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "core/MessageLog.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/CurveAndStringLinks.h"
#include "datamodel/DerivedParams.h"
#include "datamodel/LinkLimits.h"
#include "datamodel/MultiLinks.h"
#include "datamodel/ParamLinks.h"
#include "math/Combinators.h"
#include "math/Constants.h"
#include "math/LibraryFunctions.h"
#include "support/EventCounter.h"
#include "support/ThreadStacks.h"

using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::DataModel::CLinkLimits;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureParamConnection;
using Orrin::DataModel::Objects::CCaptureParamLink;
using Orrin::DataModel::Objects::CCaptureString;
using Orrin::DataModel::Objects::CMultipleCaptureCurveLink;
using Orrin::DataModel::Objects::CMultipleCaptureParamLink;
using Orrin::DataModel::Objects::CMultipleCaptureStringLink;
using OrrinTest::CEventCounter;

namespace {

// Hands what a link logs on to a log of the test's (the link owns its log).
class CForwardingLog : public IMessageLog {
public:
  explicit CForwardingLog(IMessageLog& target) : m_target(target) {}
  void Log(int type, const char* text, unsigned verbosity) override { m_target.Log(type, text, verbosity); }

private:
  IMessageLog& m_target;
};

std::unique_ptr<IMessageLog> LogTo(IMessageLog& log) { return std::make_unique<CForwardingLog>(log); }

int Warnings(const CMemMessageLog& log) { return log.GetMessagesCount(IMessageLog::kWarning); }

// A chain of diamonds of difference-mode links: each parameter drives two
// others, which both drive the next parameter of the chain. A change of the
// first parameter reaches the k-th one along 2^k paths.
class CDiamonds {
public:
  CDiamonds(int count, IMessageLog& log) {
    m_chain.push_back(MakeParam());
    for (int i = 0; i < count; ++i) {
      CCaptureParam& from = *m_chain.back();
      m_chain.push_back(MakeParam());
      for (int arm = 0; arm < 2; ++arm) {
        m_arms.push_back(MakeParam());
        Link(from, *m_arms.back(), log);
        Link(*m_arms.back(), *m_chain.back(), log);
      }
    }
  }
  CCaptureParam& First() { return *m_chain.front(); }
  CCaptureParam& Last() { return *m_chain.back(); }

private:
  static std::unique_ptr<CCaptureParam> MakeParam() { return OrrinTest::MakeParam(0.0f, 1e12f, 0.0f); }
  void Link(CCaptureParam& from, CCaptureParam& to, IMessageLog& log) {
    m_links.push_back(std::make_unique<CCaptureParamLink>(&from));
    m_links.back()->SetDiffMode(true);
    m_links.back()->GetLimits().SetLog(LogTo(log));
    m_links.back()->SetTarget(&to);
    m_links.back()->SetEnabled(true);
  }

  std::vector<std::unique_ptr<CCaptureParam>> m_chain;
  std::vector<std::unique_ptr<CCaptureParam>> m_arms;
  std::vector<std::unique_ptr<CCaptureParamLink>> m_links;
};

} // namespace

// A few diamonds pass a change on along every path, as links always did; a
// chain of twenty (a million paths) passes it on at most the bound's number
// of times per link in each pass of the change (the first, then the passes
// of the final writes), with one warning per link that reached the bound,
// also when the next change reaches it again.
TEST(LinkLimits, DiamondsOfLinksPassAChangeOnABoundedNumberOfTimes) {
  constexpr int kBound = CLinkLimits::kMaxWritesPerChange;
  {
    CMemMessageLog log;
    CDiamonds diamonds(3, log);
    CEventCounter changes(diamonds.Last().GetValueChangedEventProvider());
    diamonds.First().SetValue(1.0f);
    EXPECT_EQ(8, changes.GetCount());
    EXPECT_EQ(8.0f, diamonds.Last().GetValue());
    EXPECT_EQ(0, log.GetCount());
  }
  CMemMessageLog log;
  CDiamonds diamonds(20, log);
  CEventCounter changes(diamonds.Last().GetValueChangedEventProvider());
  diamonds.First().SetValue(1.0f);
  // Two links drive the last parameter.
  constexpr int kPasses = 1 + CLinkLimits::kMaxFinalPasses;
  EXPECT_LE(changes.GetCount(), 2 * kBound * kPasses);
  EXPECT_GT(changes.GetCount(), 0);
  const int warnings = Warnings(log);
  ASSERT_GT(warnings, 0);
  EXPECT_EQ(warnings, log.GetCount());
  EXPECT_NE(std::string::npos, std::string(log.GetMessage(0).text.GetString())
                                   .find("passed one change on 16 times (at most 16 times for each object it "
                                         "follows); it passes the rest on once, when the change ends."));
  const int before = changes.GetCount();
  diamonds.First().SetValue(2.0f);
  EXPECT_LE(changes.GetCount() - before, 2 * kBound * kPasses);
  EXPECT_EQ(warnings, log.GetCount());
}

// A change that reaches an object along more paths than the bound allows
// still ends with every follower holding what its sources hold: the first
// writes of the change are passed on at once, the last one once more when
// the change ends. The value at the end of a chain of n diamonds is 2^n.
TEST(LinkLimits, DiamondsOfLinksEndAtTheValueOfEveryPath) {
  for (const int depth : {3, 6, 7, 12, 20}) {
    SCOPED_TRACE(depth);
    CMemMessageLog log;
    CDiamonds diamonds(depth, log);
    diamonds.First().SetValue(1.0f);
    EXPECT_EQ(static_cast<float>(1 << depth), diamonds.Last().GetValue());
    diamonds.First().SetValue(3.0f);
    EXPECT_EQ(static_cast<float>(3 << depth), diamonds.Last().GetValue());
  }
}

namespace {

// One switch that sets n parameters (n links), a mean over them and a
// follower of the mean: the mean changes n times in the switch's one change.
class CMeanOfMany {
public:
  enum EFollower { kLink, kConnection, kCurveValue };

  CMeanOfMany(int count, EFollower follower) : m_value(&m_mean, &m_identity) {
    for (CCaptureParam* param : {&m_switch, &m_mean, &m_copy})
      OrrinTest::Configure(*param, 0.0f, 1.0f, 0.0f);
    m_identity.SetValue(Orrin::Math::SharedIdentity());
    for (int i = 0; i < count; ++i) {
      m_params.push_back(OrrinTest::MakeParam(0.0f, 1.0f, 0.0f));
      m_links.push_back(std::make_unique<CCaptureParamLink>(&m_switch));
      m_links.back()->SetTarget(m_params.back().get());
      m_links.back()->SetEnabled(true);
      m_mux.AddSource(m_params.back().get());
    }
    m_mux.SetMuxFunction(&Orrin::DataModel::Objects::MuxMean);
    m_mux.AddTarget(&m_mean);
    m_mux.SetEnabled(true);
    switch (follower) {
    case kLink:
      m_copyLink = std::make_unique<CCaptureParamLink>(&m_mean);
      break;
    case kConnection:
      m_connection.SetParam1(&m_mean);
      m_connection.SetParam2(&m_copy);
      m_connection.SetEnabled(true);
      return;
    case kCurveValue:
      m_copyLink = std::make_unique<CCaptureParamLink>(&m_value);
      break;
    }
    m_copyLink->SetTarget(&m_copy);
    m_copyLink->SetEnabled(true);
  }
  CCaptureParam& Switch() { return m_switch; }
  const CCaptureParam& Mean() const { return m_mean; }
  const CCaptureParam& Copy() const { return m_copy; }

private:
  CCaptureParam m_switch;
  CCaptureParam m_mean;
  CCaptureParam m_copy;
  CCaptureCurve m_identity;
  Orrin::DataModel::Objects::CCaptureCurveValueParam m_value;
  std::vector<std::unique_ptr<CCaptureParam>> m_params;
  std::vector<std::unique_ptr<CCaptureParamLink>> m_links;
  CMultipleCaptureParamLink m_mux;
  std::unique_ptr<CCaptureParamLink> m_copyLink;
  CCaptureParamConnection m_connection;
};

} // namespace

// A follower of an object that changes more often in one change than the
// bound allows (a mean over parameters that one switch sets) ends at the
// object's final value, whichever kind of follower it is.
TEST(LinkLimits, AFollowerOfAnObjectChangedManyTimesEndsAtItsFinalValue) {
  for (const auto follower : {CMeanOfMany::kLink, CMeanOfMany::kConnection, CMeanOfMany::kCurveValue}) {
    for (const int count : {2, 16, 17, 20, 32, 100}) {
      SCOPED_TRACE(testing::Message() << "follower " << follower << ", " << count << " parameters");
      CMeanOfMany model(count, follower);
      model.Switch().SetValue(1.0f);
      EXPECT_FLOAT_EQ(1.0f, model.Mean().GetValue());
      EXPECT_FLOAT_EQ(1.0f, model.Copy().GetValue());
      model.Switch().SetValue(0.25f);
      EXPECT_FLOAT_EQ(0.25f, model.Copy().GetValue());
    }
  }
}

// Targets added to a multi-link within one change (items of a collection
// built while a change is under way) each end holding what the link makes
// of its sources at the change's end.
TEST(LinkLimits, TargetsAddedWithinOneChangeEndAtTheLinksValue) {
  CCaptureParam source;
  OrrinTest::Configure(source, 0.0f, 1.0f, 0.5f);
  CMultipleCaptureParamLink link;
  link.AddSource(&source);
  link.SetEnabled(true);
  std::vector<std::unique_ptr<CCaptureParam>> targets;
  {
    const Orrin::DataModel::CChangeScope change;
    for (int i = 0; i < 40; ++i) {
      targets.push_back(OrrinTest::MakeParam(0.0f, 1.0f, 0.0f));
      link.AddTarget(targets.back().get());
    }
    source.SetValue(0.75f);
  }
  for (size_t i = 0; i < targets.size(); ++i)
    EXPECT_FLOAT_EQ(0.75f, targets[i]->GetValue()) << "target " << i;
}

// Links that join a text to itself double it at each step: the text a link
// writes stops at the bound, cut at a character's start, and the link says
// so once.
TEST(LinkLimits, StringLinksCutTheTextTheyJoin) {
  constexpr int kBound = CLinkLimits::kMaxTextLength;
  CMemMessageLog log;
  std::vector<std::unique_ptr<CCaptureString>> strings;
  std::vector<std::unique_ptr<CMultipleCaptureStringLink>> links;
  strings.push_back(std::make_unique<CCaptureString>());
  strings.back()->SetValue("01234567");
  for (int i = 0; i < 14; ++i) {
    strings.push_back(std::make_unique<CCaptureString>());
    links.push_back(std::make_unique<CMultipleCaptureStringLink>());
    links.back()->GetLimits().SetLog(LogTo(log));
    links.back()->AddSource(strings[strings.size() - 2].get());
    links.back()->AddSource(strings[strings.size() - 2].get());
    links.back()->AddTarget(strings.back().get());
    links.back()->SetEnabled(true);
  }
  // 8 * 2^13 bytes fit exactly; the last link's text would be twice as long.
  EXPECT_EQ(kBound, static_cast<int>(std::strlen(strings[13]->GetValue())));
  EXPECT_EQ(kBound, static_cast<int>(std::strlen(strings[14]->GetValue())));
  EXPECT_EQ(std::string(strings[13]->GetValue()), strings[14]->GetValue());
  EXPECT_EQ(1, Warnings(log));
  strings[0]->SetValue("76543210");
  EXPECT_EQ(kBound, static_cast<int>(std::strlen(strings[14]->GetValue())));
  EXPECT_EQ('7', strings[14]->GetValue()[0]);
  EXPECT_EQ(1, log.GetCount());

  // A two-byte character that would straddle the bound is left out whole.
  CMemMessageLog cutLog;
  CCaptureString head, tail, joined;
  head.SetValue(std::string(kBound - 1, 'a').c_str());
  tail.SetValue("\xc3\xa9xyz");
  CMultipleCaptureStringLink link;
  link.GetLimits().SetLog(LogTo(cutLog));
  link.AddSource(&head);
  link.AddSource(&tail);
  link.AddTarget(&joined);
  link.SetEnabled(true);
  EXPECT_EQ(std::string(kBound - 1, 'a'), joined.GetValue());
  ASSERT_EQ(1, Warnings(cutLog));
  EXPECT_NE(std::string::npos,
            std::string(cutLog.GetMessage(0).text.GetString()).find("the text it makes is longer than 65536 bytes; it is cut there"));
}

// Curve links that add a curve to itself double the function they build: a
// link whose curve would be built of too many functions (or nest them too
// deep) leaves its targets as they were and says so once.
TEST(LinkLimits, CurveLinksStopBeforeTheCurveTheyMakeOutgrowsTheBound) {
  constexpr long long kBound = CLinkLimits::kMaxFunctionNodes;
  const auto chain = [](int length, int sourcesPerLink, CMemMessageLog& log) {
    std::vector<std::unique_ptr<CCaptureCurve>> curves;
    std::vector<std::unique_ptr<CMultipleCaptureCurveLink>> links;
    curves.push_back(std::make_unique<CCaptureCurve>());
    curves.back()->SetValue(Orrin::Math::CConstantFunction(1.0f));
    for (int i = 0; i < length; ++i) {
      curves.push_back(std::make_unique<CCaptureCurve>());
      links.push_back(std::make_unique<CMultipleCaptureCurveLink>());
      links.back()->GetLimits().SetLog(LogTo(log));
      for (int s = 0; s < sourcesPerLink; ++s)
        links.back()->AddSource(curves[curves.size() - 2].get());
      links.back()->AddTarget(curves.back().get());
      links.back()->SetEnabled(true);
    }
    std::vector<long long> counts;
    for (const auto& curve : curves)
      counts.push_back(curve->GetValue().GetNodeCount());
    links.clear();
    return counts;
  };
  {
    // Doubling: the k-th curve is built of 2^(k+1) - 1 functions until the
    // 9th, which would be built of 1023 and keeps the identity it started
    // with; the next ones start doubling from there.
    CMemMessageLog log;
    const auto counts = chain(16, 2, log);
    EXPECT_EQ(511, counts[8]);
    EXPECT_EQ(1, counts[9]);
    for (long long count : counts)
      EXPECT_LE(count, kBound);
    ASSERT_EQ(1, Warnings(log));
    EXPECT_NE(std::string::npos,
              std::string(log.GetMessage(0).text.GetString())
                  .find("the function it makes would be built of 1023 function objects (at most 1000); what "
                        "it makes stays as it was."));
  }
  {
    // Nesting: one more level per link, up to the bound.
    CMemMessageLog log;
    const auto counts = chain(static_cast<int>(kBound), 1, log);
    EXPECT_EQ(kBound, counts[kBound - 1]);
    EXPECT_EQ(1, counts.back());
    EXPECT_EQ(1, Warnings(log));
  }
}

// A surface's value at parameters that are the value before (x and y both
// name it) reads the one before twice: a chain of n reads its first value 2^n
// times. One read reads a bounded number of values; the deeper ones then give
// their default, and each parameter whose reads were cut says so once. A
// short chain reads whole.
TEST(LinkLimits, ValuesOfSurfacesAtValuesReadABoundedNumberOfValues) {
  using Orrin::DataModel::Objects::CCaptureSurface;
  using Orrin::DataModel::Objects::CCaptureSurfaceValueParam;
  // The sum of x and y (the first parameter is 1: the k-th value is 2^k).
  CCaptureSurface surface;
  surface.SetValue(Orrin::Math::TBinaryFunction<&Orrin::Math::FL::Sum>::GetInstance());
  surface.GetInfo().GetZInfo().SetMax(1e30f);
  const auto chain = [&](int length, CMemMessageLog& log) {
    CCaptureParam first;
    first.GetInfo().SetMax(1e30f);
    first.SetValue(1.0f);
    std::vector<std::unique_ptr<CCaptureSurfaceValueParam>> values;
    Orrin::DataModel::Objects::IConstCaptureParam* input = &first;
    for (int i = 0; i < length; ++i) {
      values.push_back(std::make_unique<CCaptureSurfaceValueParam>(input, input, &surface));
      values.back()->GetLimits().SetLog(LogTo(log));
      input = values.back().get();
    }
    const float value = values.back()->GetValue();
    while (!values.empty()) // the later ones follow the earlier ones
      values.pop_back();
    return value;
  };
  {
    CMemMessageLog log;
    EXPECT_FLOAT_EQ(1024.0f, chain(10, log));
    EXPECT_EQ(0, Warnings(log));
  }
  {
    CMemMessageLog log;
    chain(40, log); // read 2^40 times without the bound
    // Each parameter whose reads were cut says so once.
    ASSERT_GE(Warnings(log), 1);
    EXPECT_LE(Warnings(log), 40);
    EXPECT_NE(std::string::npos,
              std::string(log.GetMessage(0).text.GetString())
                  .find("one read of it read more than 4096 values of curves and surfaces; those past it give their "
                        "default."));
  }
}

namespace {

using Orrin::DataModel::CLinkWorkBudget;

// Ten parameters (0 to 10) and a multi-link that writes their mean into a
// parameter (0 to 100), connected and enabled.
class CMeter {
public:
  CMeter() {
    m_link.SetMuxFunction(&Orrin::DataModel::Objects::MuxMean);
    for (int i = 0; i < 10; ++i) {
      m_sources.push_back(OrrinTest::MakeParam(0.0f, 10.0f, 0.0f));
      m_link.AddSource(m_sources.back().get());
    }
    m_link.AddTarget(m_mean.get());
    m_link.SetEnabled(true);
  }
  // Sets source i to i + 1: the mean of them all is 5.5.
  void SetSources() {
    for (int i = 0; i < 10; ++i)
      m_sources[static_cast<size_t>(i)]->SetValue(static_cast<float>(i + 1));
  }
  CCaptureParam& Source(int i) { return *m_sources[static_cast<size_t>(i)]; }
  CCaptureParam& Mean() { return *m_mean; }
  CMultipleCaptureParamLink& Link() { return m_link; }

private:
  std::vector<std::unique_ptr<CCaptureParam>> m_sources;
  std::unique_ptr<CCaptureParam> m_mean = OrrinTest::MakeParam(0.0f, 100.0f, 0.0f);
  CMultipleCaptureParamLink m_link;
};

} // namespace

// A link that a linking pass placed leaves the changes of its sources for the
// pass's end: it waits, and writes once, from what its sources hold then,
// when the pass settles; afterwards it follows every change at once again. A
// link the pass did not place follows at once all along, and so does a placed
// one while a pass of its own (a collection item's) is open inside.
TEST(LinkLimits, ALinkAPassPlacedWritesOnceWhenThePassSettles) {
  CMeter meter;
  CCaptureParam copy;
  OrrinTest::Configure(copy, 0.0f, 10.0f, 0.0f);
  CCaptureParamLink unplaced(&meter.Source(9));
  unplaced.SetTarget(&copy);
  unplaced.SetEnabled(true);
  CEventCounter writes(meter.Mean().GetValueChangedEventProvider());
  {
    CLinkWorkBudget pass;
    pass.Order(meter.Link().GetLimits(), 0);
    {
      const CLinkWorkBudget item;
      meter.Source(0).SetValue(10.0f);
    }
    EXPECT_FLOAT_EQ(1.0f, meter.Mean().GetValue()) << "in an item's pass";
    EXPECT_EQ(1, writes.GetCount());
    meter.SetSources();
    EXPECT_EQ(1, pass.GetWaitingCount());
    EXPECT_EQ(1, writes.GetCount());
    EXPECT_FLOAT_EQ(1.0f, meter.Mean().GetValue());
    EXPECT_FLOAT_EQ(10.0f, copy.GetValue()) << "unplaced";
    const long long spent = pass.GetSpent();
    pass.Settle();
    EXPECT_EQ(0, pass.GetWaitingCount());
    EXPECT_EQ(2, writes.GetCount());
    EXPECT_FLOAT_EQ(5.5f, meter.Mean().GetValue());
    EXPECT_EQ(11, pass.GetSpent() - spent) << "one write, of 10 sources and 1 target";
    meter.Source(0).SetValue(3.0f);
    EXPECT_FLOAT_EQ(5.7f, meter.Mean().GetValue()) << "settled";
  }
  meter.Source(0).SetValue(1.0f);
  EXPECT_FLOAT_EQ(5.5f, meter.Mean().GetValue()) << "after the pass";
  EXPECT_EQ(4, writes.GetCount());
}

// A chain of links c0 -> c1 -> ... -> c5 connected from its end, as a pass
// connects the elements of a file written backwards: each connection writes
// its target at once, and the link after it waits. Settling writes each link
// once, in the order of the places (each after those that write its
// sources): every parameter changes at most twice instead of once for each
// link before it. Placed in the reverse order, the links still end at c0's
// value, writing again in further rounds.
TEST(LinkLimits, SettlingWritesEachLinkAfterTheLinksThatWriteItsSources) {
  for (const bool ordered : {true, false}) {
    SCOPED_TRACE(ordered ? "in order" : "placed backwards");
    std::vector<std::unique_ptr<CCaptureParam>> chain;
    std::vector<std::unique_ptr<CEventCounter>> changes;
    for (int i = 0; i <= 5; ++i) {
      chain.push_back(OrrinTest::MakeParam(0.0f, 100.0f, static_cast<float>(10 + i)));
      changes.push_back(std::make_unique<CEventCounter>(chain.back()->GetValueChangedEventProvider()));
    }
    std::vector<std::unique_ptr<CCaptureParamLink>> links;
    CLinkWorkBudget pass;
    for (int i = 4; i >= 0; --i) {
      links.push_back(std::make_unique<CCaptureParamLink>());
      CCaptureParamLink& link = *links.back();
      pass.Order(link.GetLimits(), ordered ? i : 4 - i);
      link.SetEnabled(true);
      link.SetSource(chain[static_cast<size_t>(i)].get());
      link.SetTarget(chain[static_cast<size_t>(i + 1)].get());
    }
    EXPECT_EQ(4, pass.GetWaitingCount());
    pass.Settle();
    for (size_t i = 1; i < chain.size(); ++i) {
      EXPECT_FLOAT_EQ(10.0f, chain[i]->GetValue()) << "c" << i;
      if (ordered) {
        EXPECT_LE(changes[i]->GetCount(), 2) << "c" << i;
      }
    }
  }
}

// What a link ends holding may depend on more than its sources' last values:
// a modify-only link writes only for the changes after its connection, one in
// diff mode adds the changes up, a trigger window lets some through. Such
// links follow every change at once, placed or not.
TEST(LinkLimits, LinksThatMoreThanTheSourcesLastValuesMatterToNeverWait) {
  CCaptureParam source, target;
  OrrinTest::Configure(source, 0.0f, 10.0f, 0.0f);
  OrrinTest::Configure(target, 0.0f, 100.0f, 0.0f);
  {
    CCaptureParamLink link(&source);
    link.SetTarget(&target);
    link.SetEnabled(true);
    EXPECT_TRUE(link.FollowsSourcesAlone());
    link.SetDiffMode(true);
    EXPECT_FALSE(link.FollowsSourcesAlone());
    link.SetDiffMode(false);
    link.SetModifyOnly(true);
    EXPECT_FALSE(link.FollowsSourcesAlone());
    CLinkWorkBudget pass;
    pass.Order(link.GetLimits(), 0);
    source.SetValue(4.0f);
    EXPECT_FLOAT_EQ(4.0f, target.GetValue());
    EXPECT_EQ(0, pass.GetWaitingCount());
  }
  for (const bool modifyOnly : {false, true}) {
    SCOPED_TRACE(modifyOnly ? "modify-only" : "trigger window");
    CMeter meter;
    if (modifyOnly)
      meter.Link().SetModifyOnly(true);
    else
      meter.Link().SetTriggerMinimum(0.0f);
    EXPECT_FALSE(meter.Link().FollowsSourcesAlone());
    CLinkWorkBudget pass;
    pass.Order(meter.Link().GetLimits(), 0);
    meter.SetSources();
    EXPECT_FLOAT_EQ(5.5f, meter.Mean().GetValue());
    EXPECT_EQ(0, pass.GetWaitingCount());
  }
}

// A waiting link that goes away, or is disconnected, is no longer waited for;
// a pass ends without settling forgets the links still waiting; and once the
// work is spent, settling writes nothing more.
TEST(LinkLimits, LinksGoneDisconnectedOrPastTheWorkWriteNothingWhenThePassSettles) {
  CMeter kept;
  {
    auto gone = std::make_unique<CMeter>();
    CMeter disconnected;
    CLinkWorkBudget pass;
    for (CMeter* meter : {&kept, gone.get(), &disconnected}) {
      pass.Order(meter->Link().GetLimits(), 0);
      meter->SetSources();
    }
    EXPECT_EQ(3, pass.GetWaitingCount());
    gone.reset();
    disconnected.Link().Disconnect();
    EXPECT_EQ(1, pass.GetWaitingCount());
    pass.Settle();
    EXPECT_FLOAT_EQ(5.5f, kept.Mean().GetValue());
    EXPECT_FLOAT_EQ(0.0f, disconnected.Mean().GetValue());
  }
  {
    CMeter unsettled;
    {
      CLinkWorkBudget pass;
      pass.Order(unsettled.Link().GetLimits(), 0);
      unsettled.SetSources();
    }
    EXPECT_FLOAT_EQ(0.0f, unsettled.Mean().GetValue());
    unsettled.Source(0).SetValue(2.0f);
    EXPECT_FLOAT_EQ(5.6f, unsettled.Mean().GetValue());
  }
  CMeter spent;
  CMemMessageLog log;
  spent.Link().GetLimits().SetLog(LogTo(log));
  CLinkWorkBudget pass(5);
  pass.Order(spent.Link().GetLimits(), 0);
  spent.SetSources();
  pass.Settle();
  EXPECT_TRUE(pass.IsSpent());
  EXPECT_TRUE(pass.WasReported());
  EXPECT_EQ(1, log.GetMessagesCount(IMessageLog::kError));
  EXPECT_FLOAT_EQ(0.0f, spent.Mean().GetValue());
  EXPECT_EQ(0, pass.GetWaitingCount());
}

// A chain of links longer than any file makes (kMaxWriteDepth scopes, half
// as many links, and 100 more), built in code and moved at its start on a
// host's stack of 256 KiB: the writes nest on fresh stacks up to the bound;
// past it the link that met it says so once and makes its write once the
// nesting has unwound, so the chain still ends at its start's value.
TEST(LinkLimits, WritesNestedPastTheBoundAreMadeOnceTheNestingUnwinds) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps the calls of a thread at most 65,535 deep";
#endif
  constexpr int kLinks = CLinkLimits::kMaxWriteDepth / 2 + 100;
  constexpr std::size_t kStack = OrrinTest::kStackScale * 256 * 1024;
  CMemMessageLog log;
  std::vector<std::unique_ptr<CCaptureParam>> chain;
  std::vector<std::unique_ptr<CCaptureParamLink>> links;
  chain.push_back(OrrinTest::MakeParam(0.0f, 100.0f, 0.0f));
  for (int i = 0; i < kLinks; ++i) {
    chain.push_back(OrrinTest::MakeParam(0.0f, 100.0f, 0.0f));
    links.push_back(std::make_unique<CCaptureParamLink>(chain[chain.size() - 2].get()));
    links.back()->GetLimits().SetLog(LogTo(log));
    links.back()->SetTarget(chain.back().get());
    links.back()->SetEnabled(true);
  }
  const std::size_t used = OrrinTest::RunOnPaintedStack([&] { chain.front()->SetValue(10.0f); }, kStack);
  EXPECT_LT(used, OrrinTest::PaintedStackSize(kStack));
  EXPECT_FLOAT_EQ(10.0f, chain.back()->GetValue());
  ASSERT_EQ(1, Warnings(log));
  EXPECT_NE(std::string::npos, std::string(log.GetMessage(0).text.GetString())
                                   .find("the writes of one change nested more than " +
                                         std::to_string(CLinkLimits::kMaxWriteDepth) + " deep"));
}
