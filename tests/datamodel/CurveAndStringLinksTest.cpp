// Curve and string links: copies, pointwise operations over several curves,
// joined texts, and a parameter shown as text.

#include <gtest/gtest.h>

#include <string>

#include "LinkTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/CurveAndStringLinks.h"
#include "math/Combinators.h"
#include "math/Constants.h"

using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureCurveLink;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureParamToStringLink;
using Orrin::DataModel::Objects::CCaptureString;
using Orrin::DataModel::Objects::CCaptureStringLink;
using Orrin::DataModel::Objects::CMultipleCaptureCurveLink;
using Orrin::DataModel::Objects::CMultipleCaptureStringLink;
using Orrin::Math::CConstantFunction;
using Orrin::Math::CFunctionsDifference;
using Orrin::Math::CFunctionsProduct;
using OrrinTest::CEventCounter;
using OrrinTest::Configure;

namespace {

// The source is set after enabling, so this covers the passing on of a change. Separate addresses
// matter because the source replaces its function at the next set, and a shared one would be left
// dangling.
TEST(CurveLink, TheTargetHoldsItsOwnCopy) {
  CCaptureCurve source;
  CCaptureCurve target;
  CCaptureCurveLink link(&source);
  link.SetTarget(&target);
  link.SetEnabled(true);
  source.SetValue(CConstantFunction(2.0f));
  EXPECT_FLOAT_EQ(target.GetValue().GetValue(7.0f), 2.0f);
  EXPECT_NE(&target.GetValue(), &source.GetValue());
}

// The source has its text before the link exists, so here it is enabling that writes the target.
TEST(StringLink, CopiesTheText) {
  CCaptureString source;
  CCaptureString target;
  source.SetValue("abc");
  CCaptureStringLink link(&source);
  link.SetTarget(&target);
  link.SetEnabled(true);
  EXPECT_STREQ(target.GetValue(), "abc");
}

// The constants 5 and 3 give a different result for each operation used: 8 for the sum, 2 for the
// difference, 15 for the product. The link is declared last and so is destroyed before the curves
// it points to.
class MultipleCurveLinkTest : public testing::Test {
protected:
  MultipleCurveLinkTest() {
    m_first.SetValue(CConstantFunction(5.0f));
    m_second.SetValue(CConstantFunction(3.0f));
    m_link.AddSource(&m_first);
    m_link.AddSource(&m_second);
    m_link.AddTarget(&m_target);
  }

  CCaptureCurve m_first;
  CCaptureCurve m_second;
  CCaptureCurve m_target;
  CMultipleCaptureCurveLink m_link;
};

TEST_F(MultipleCurveLinkTest, SumsUntilAnotherOperationIsSet) {
  m_link.SetEnabled(true);
  EXPECT_FLOAT_EQ(m_target.GetValue().GetValue(0.0f), 8.0f);
  const CFunctionsDifference difference;
  // On an enabled link a new operation rewrites the targets at once. Operands follow the order in
  // which sources were added: 5 - 3 = 2, not -2.
  m_link.SetOperation(difference);
  EXPECT_FLOAT_EQ(m_target.GetValue().GetValue(0.0f), 2.0f);
  // The link holds no copy of the curves between updates.
  EXPECT_EQ(m_link.GetOperation().GetCount(), 0);
  // Each update fills the operation again from the current sources: 5 - 1 = 4.
  m_second.SetValue(CConstantFunction(1.0f));
  EXPECT_FLOAT_EQ(m_target.GetValue().GetValue(0.0f), 4.0f);
}

TEST_F(MultipleCurveLinkTest, ADisabledLinkTakesAnOperationWithoutWriting) {
  CEventCounter targetChanges(m_target.GetValueChangedEventProvider());
  // The temporary is gone after this statement, so the link must keep an operation of its own to
  // give 5 * 3 = 15 once enabled.
  m_link.SetOperation(CFunctionsProduct());
  EXPECT_EQ(targetChanges.GetCount(), 0);
  m_link.SetEnabled(true);
  EXPECT_FLOAT_EQ(m_target.GetValue().GetValue(0.0f), 15.0f);
}

// Guards against a feedback loop: writing the sum back into the curve that has just changed would
// raise its event again.
TEST_F(MultipleCurveLinkTest, ATargetThatIsASourceIsNotWrittenByItsOwnChange) {
  m_link.AddTarget(&m_first);
  m_link.SetEnabled(true);
  // Enabling wrote the sum into the first curve too, which then took part.
  CEventCounter firstChanges(m_first.GetValueChangedEventProvider());
  // Both counters are made after enabling, so the writes done by enabling are not counted.
  CEventCounter targetChanges(m_target.GetValueChangedEventProvider());
  // The one change counted on the first curve is this call itself. The other target gets 1 + 3 =
  // 4.
  m_first.SetValue(CConstantFunction(1.0f));
  EXPECT_EQ(firstChanges.GetCount(), 1);
  EXPECT_EQ(targetChanges.GetCount(), 1);
  EXPECT_FLOAT_EQ(m_target.GetValue().GetValue(0.0f), 4.0f);
}

// The middle text is left empty to show how gaps are joined. No source is added here, because the
// tests differ in which ones they need and when they add them.
class MultipleStringLinkTest : public testing::Test {
protected:
  MultipleStringLinkTest() {
    m_texts[0].SetValue("a");
    m_texts[2].SetValue("c");
    m_link.AddTarget(&m_target);
  }

  CCaptureString m_texts[3];
  CCaptureString m_target;
  CMultipleCaptureStringLink m_link;
};

// An enabled link without sources writes the empty text, and each change to its sources or
// separator writes the target again.
TEST_F(MultipleStringLinkTest, JoinsWithTheSeparatorAfterEveryTextButTheLast) {
  m_link.SetEnabled(true);
  EXPECT_STREQ(m_target.GetValue(), "");
  m_link.AddSource(&m_texts[0]);
  EXPECT_STREQ(m_target.GetValue(), "a");
  m_link.AddSource(&m_texts[1]);
  m_link.AddSource(&m_texts[2]);
  // The empty middle text still takes its place, so two separators stand side by side.
  m_link.SetSeparator(", ");
  EXPECT_STREQ(m_target.GetValue(), "a, , c");
  // A null separator counts as an empty one, so the texts are joined directly.
  m_link.SetSeparator(nullptr);
  EXPECT_STREQ(m_target.GetValue(), "ac");
}

// The target is overwritten by hand so that a rewrite would show, turning "x" back into "a-c". The
// one change counted is that manual set.
TEST_F(MultipleStringLinkTest, AnUnchangedSeparatorWritesNothing) {
  m_link.AddSource(&m_texts[0]);
  m_link.AddSource(&m_texts[2]);
  m_link.SetSeparator("-");
  m_link.SetEnabled(true);
  CEventCounter targetChanges(m_target.GetValueChangedEventProvider());
  m_target.SetValue("x");
  m_link.SetSeparator("-");
  EXPECT_STREQ(m_target.GetValue(), "x");
  EXPECT_EQ(targetChanges.GetCount(), 1);
}

// Differs from the curve link: a text that is both source and target is written even when its own
// change started the update.
TEST_F(MultipleStringLinkTest, ASourceThatIsATargetIsWrittenToo) {
  m_link.AddSource(&m_texts[0]);
  m_link.AddSource(&m_texts[2]);
  m_link.AddTarget(&m_texts[2]);
  m_link.SetSeparator("+");
  m_link.SetEnabled(true);
  EXPECT_STREQ(m_texts[2].GetValue(), "a+c");
  EXPECT_STREQ(m_target.GetValue(), "a+c");
  // The joined text must not be taken in as a source again during the same update, or it would
  // grow to "a+a+z" and further.
  m_texts[2].SetValue("z");
  EXPECT_STREQ(m_texts[2].GetValue(), "a+z");
  EXPECT_STREQ(m_target.GetValue(), "a+z");
}

// The frequency gets no name on purpose, to show what the template does with an empty field. The
// content is set before any source is there.
class ParamToStringLinkTest : public testing::Test {
protected:
  ParamToStringLinkTest() {
    Configure(m_gain, -10.0f, 10.0f, 1.5f);
    m_gain.GetInfo().SetUnit("dB");
    m_gain.GetInfo().SetName("Gain");
    Configure(m_frequency, 20.0f, 20000.0f, 440.0f);
    m_frequency.GetInfo().SetUnit("Hz");
    m_link.GetConverter().SetContent("{name}: {value} {unit}");
    m_link.SetTarget(&m_text);
  }

  CCaptureParam m_gain;
  CCaptureParam m_frequency;
  CCaptureString m_text;
  CCaptureParamToStringLink m_link;
};

// The link is not enabled here, yet choosing a source fills the target. The missing name leaves
// nothing before the colon, and without a format set the value shows one decimal.
TEST_F(ParamToStringLinkTest, ANewSourceRewritesTheTargetBeforeEnabling) {
  m_link.SetSource(&m_gain);
  EXPECT_STREQ(m_text.GetValue(), "Gain: 1.5 dB");
  m_link.SetSource(&m_frequency);
  EXPECT_STREQ(m_text.GetValue(), ": 440.0 Hz");
}

TEST_F(ParamToStringLinkTest, ConverterSettingsRewriteTheTargetUnlessModifyOnly) {
  m_link.SetSource(&m_gain);
  m_link.GetConverter().SetValueFormat("%.2f");
  EXPECT_STREQ(m_text.GetValue(), "Gain: 1.50 dB");
  // From here on a change of the converter's settings leaves the target alone. The new content is
  // still kept, and shows when the parameter changes: "2.00" uses both the earlier format and the
  // later content.
  m_link.SetModifyOnly(true);
  m_link.GetConverter().SetContent("{value}");
  EXPECT_STREQ(m_text.GetValue(), "Gain: 1.50 dB");
  m_link.SetEnabled(true);
  m_gain.SetValue(2.0f);
  EXPECT_STREQ(m_text.GetValue(), "2.00");
}

// The converter must drop the old source's unit and range, or they would describe a parameter that
// is no longer linked.
TEST_F(ParamToStringLinkTest, WithoutASourceTheDescriptionIsEmptyAgain) {
  m_link.SetSource(&m_gain);
  m_link.SetSource(nullptr);
  EXPECT_STREQ(m_link.GetConverter().GetInfo().GetUnit(), "");
  EXPECT_FLOAT_EQ(m_link.GetConverter().GetInfo().GetMax(), 0.0f);
  // Nothing to write without a source: the last text stays.
  EXPECT_STREQ(m_text.GetValue(), "Gain: 1.5 dB");
}

} // namespace
