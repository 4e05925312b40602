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
