// Object, string, product and parameter descriptions: their texts, their
// change events and their copies.

#include <gtest/gtest.h>

#include "DataModelTestSupport.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/PluginProductInfo.h"

using Orrin::DataModel::CObjectInfo;
using Orrin::DataModel::IConstObjectInfo;
using Orrin::DataModel::Objects::CEnumToText;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CProductInfo;
using Orrin::DataModel::Objects::CStringInfo;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::DataModel::Objects::IConstStringInfo;
using Orrin::DataModel::Objects::IParamValueToText;
using Orrin::DataModel::Objects::CActionInfo;
using OrrinTest::CEventCounter;
using OrrinTest::TextOf;

namespace {

// A string description that has a default text.
class CFilledStringInfo : public CObjectInfo, public virtual IConstStringInfo {
public:
  CFilledStringInfo() : CObjectInfo("Title") { SetComment("Shown on top"); }
  // The text by which the tests below tell a Copy, which takes it, from a construction, which does
  // not.
  const char* GetDefaultText() const override { return "Untitled"; }
};

TEST(ObjectInfo, AbsentTextsReadAsEmpty) {
  CObjectInfo info(nullptr);
  EXPECT_STREQ(info.GetName(), "");
  EXPECT_STREQ(info.GetComment(), "");
  // A real name is set first, so that the null has something to clear.
  info.SetName("Level");
  info.SetName(nullptr);
  EXPECT_STREQ(info.GetName(), "");
}

TEST(ObjectInfo, TextSettersRaiseTheChangeEventEveryTime) {
  CObjectInfo info("Level");
  CEventCounter changed(info.GetEventProvider());
  // Both calls store the text that is already there. The setters do not compare, so each one
  // raises an event.
  info.SetName("Level");
  info.SetComment("");
  EXPECT_EQ(changed.GetCount(), 2);
}

TEST(ObjectInfo, CopyTakesBothTextsWithOneEvent) {
  CObjectInfo source("Source");
  source.SetComment("Comment");
  CObjectInfo info("Target");
  CEventCounter changed(info.GetEventProvider());
  // Two texts change but listeners hear of it once, after a single call.
  info.Copy(source);
  EXPECT_STREQ(info.GetName(), "Source");
  EXPECT_STREQ(info.GetComment(), "Comment");
  // Copying onto itself has to keep the texts although source and target are the same strings. It
  // is not skipped either: the event count goes to 2.
  info.Copy(info);
  EXPECT_STREQ(info.GetName(), "Source");
  EXPECT_EQ(changed.GetCount(), 2);
}

TEST(StringInfo, BuiltFromAnotherItHasNoDefaultTextButCopyTakesIt) {
  const CFilledStringInfo source;
  // Construction from the interface takes the name and the comment and leaves the default text
  // empty, even though the source has one.
  CStringInfo info(source);
  EXPECT_STREQ(info.GetName(), "Title");
  EXPECT_STREQ(info.GetComment(), "Shown on top");
  EXPECT_STREQ(info.GetDefaultText(), "");

  CEventCounter changed(info.GetEventProvider());
  // Copy takes the default text along with the other two, still with a single event.
  info.Copy(source);
  EXPECT_STREQ(info.GetDefaultText(), "Untitled");
  EXPECT_EQ(changed.GetCount(), 1);

  // The cast selects the Copy for plain object descriptions. Such a source has no default text to
  // give, so the one taken before stays. The temporary lives until the end of the statement, which
  // is long enough for the copy.
  info.Copy(static_cast<const IConstObjectInfo&>(CObjectInfo("Other")));
  EXPECT_STREQ(info.GetName(), "Other");
  EXPECT_STREQ(info.GetDefaultText(), "Untitled");
}

TEST(StringInfo, CopiesAndAssignmentsFollowTheirRules) {
  CStringInfo info;
  info.SetName("Label");
  info.SetDefaultText("none");
  // The copy constructor drops the default text in the same way as construction from the
  // interface.
  const CStringInfo copy(info);
  EXPECT_STREQ(copy.GetName(), "Label");
  EXPECT_STREQ(copy.GetDefaultText(), "");

  CStringInfo assigned;
  CEventCounter changed(assigned.GetEventProvider());
  // Unlike the copy constructor, assignment does take the default text.
  assigned = info;
  EXPECT_STREQ(assigned.GetDefaultText(), "none");
  EXPECT_EQ(changed.GetCount(), 1);
}

TEST(ProductInfo, AbsentTextsReadAsNull) {
  // Null and empty stay distinct here, whereas CObjectInfo turns a null text into an empty one.
  // Callers have to check for null before they use a text as a string.
  const CProductInfo info("Name", nullptr, "Legal", nullptr);
  EXPECT_STREQ(info.GetName(), "Name");
  EXPECT_EQ(info.GetVersion(), nullptr);
  EXPECT_STREQ(info.GetCopyright(), "Legal");
  EXPECT_EQ(info.GetComment(), nullptr);
}

TEST(ProductInfo, CopyRaisesFiveEvents) {
  const CProductInfo source("Name", "2.0", "Legal", "https://example.org/");
  CProductInfo info(nullptr, "1.0", nullptr, nullptr);
  CEventCounter changed(info.GetEventProvider());
  info.Copy(source);
  // A product description raises several events for one Copy, where the other descriptions raise
  // one. A listener can therefore be called before the copy is complete.
  EXPECT_EQ(changed.GetCount(), 5);
  EXPECT_STREQ(info.GetVersion(), "2.0");
  EXPECT_STREQ(info.GetComment(), "https://example.org/");

  // Passes the setter the pointer that its own getter returned, so the text must survive even if
  // it is the storage being replaced. This call and the null name add one event each, 5 + 2 = 7.
  info.SetVersion(info.GetVersion());
  info.SetName(nullptr);
  EXPECT_EQ(changed.GetCount(), 7);
  EXPECT_STREQ(info.GetVersion(), "2.0");
  EXPECT_EQ(info.GetName(), nullptr);

  // A null text is carried over as null by the copy constructor.
  const CProductInfo copy(info);
  EXPECT_STREQ(copy.GetCopyright(), "Legal");
  EXPECT_EQ(copy.GetName(), nullptr);
}

TEST(PluginProductInfo, IsOneProcessWideDescriptionOfVersion191) {
  // Bound by reference, because the test compares addresses: two calls have to return the same
  // object, so a change made through one is seen through the other.
  auto& info = Orrin::DataModel::Objects::GetPluginProductInfo();
  EXPECT_EQ(&info, &Orrin::DataModel::Objects::GetPluginProductInfo());
  EXPECT_STREQ(info.GetVersion(), "1.91");
  EXPECT_STREQ(info.GetName(), "Halvard's Spectrel Vivez");
  EXPECT_NE(info.GetCopyright(), nullptr);
  EXPECT_NE(info.GetComment(), nullptr);
}

TEST(ParamInfo, KeepsNullTextsAndStoresTheFields) {
  // The arguments run name, minimum, type, maximum, default, unit, comment. The type stands
  // between the two bounds, and as numbers convert silently, swapped arguments would still
  // compile.
  const CParamInfo info("Frequency", 20.0f, 2, 20000.0f, 1000.0f, nullptr, "Centre");
  EXPECT_STREQ(info.GetName(), "Frequency");
  EXPECT_EQ(info.GetUnit(), nullptr);
  EXPECT_STREQ(info.GetComment(), "Centre");
  EXPECT_EQ(info.GetType(), 2);
  EXPECT_EQ(info.GetMin(), 20.0f);
  EXPECT_EQ(info.GetMax(), 20000.0f);
  EXPECT_EQ(info.GetDefault(), 1000.0f);

  // Without arguments the unit is empty rather than null, the type is 2 and the converter writes
  // two decimals.
  const CParamInfo empty;
  EXPECT_STREQ(empty.GetName(), "");
  EXPECT_STREQ(empty.GetUnit(), "");
  EXPECT_EQ(empty.GetType(), 2);
  EXPECT_EQ(TextOf(*empty.GetValueToText(), 0.5f), "0.50");
}

// Pairs a parameter type with the text that its default converter gives for 0.25.
class ParamInfoDefaultFormat : public testing::TestWithParam<std::pair<int, const char*>> {};

TEST_P(ParamInfoDefaultFormat, FollowsTheType) {
  const CParamInfo info("p", 0.0f, GetParam().first, 1.0f, 0.0f, "", "");
  EXPECT_EQ(TextOf(*info.GetValueToText(), 0.25f), GetParam().second);
}

// Types 0, 1 and 3 show 0.25 as a whole number and type 2 shows the decimals. Types outside 0 to 3
// are accepted as well: -1 gives "0" and 7 gives "0.25".
INSTANTIATE_TEST_SUITE_P(Types, ParamInfoDefaultFormat,
                         testing::Values(std::pair{0, "0"}, std::pair{1, "0"}, std::pair{2, "0.25"},
                                         std::pair{3, "0"}, std::pair{-1, "0"}, std::pair{7, "0.25"}));

TEST(ParamInfo, NumberSettersRaiseOnlyOnAChangeAndTextSettersAlways) {
  CParamInfo info("Level", 0.0f, 2, 1.0f, 0.5f, "dB", "");
  CEventCounter changed(info.GetEventProvider());
  // The four number setters compare with the stored value first, so setting the same numbers again
  // stays silent.
  info.SetMin(0.0f);
  info.SetMax(1.0f);
  info.SetDefault(0.5f);
  info.SetType(2);
  EXPECT_EQ(changed.GetCount(), 0);
  // The text setters raise without comparing, even for a null comment in place of an empty one.
  info.SetName("Level");
  info.SetUnit("dB");
  info.SetComment(nullptr);
  EXPECT_EQ(changed.GetCount(), 3);
  // The bounds are not checked against each other: a minimum of 10 is stored above the maximum of
  // 1, and the maximum is not moved.
  info.SetMin(10.0f);
  EXPECT_EQ(info.GetMin(), 10.0f);
  EXPECT_EQ(info.GetMax(), 1.0f);
  EXPECT_EQ(changed.GetCount(), 4);
  // The Store functions write the texts without an event, so the count stays at 4. They keep a
  // null as null.
  info.StoreName("Quiet");
  info.StoreUnit(nullptr);
  info.StoreComment("c");
  EXPECT_EQ(changed.GetCount(), 4);
  EXPECT_STREQ(info.GetName(), "Quiet");
  EXPECT_EQ(info.GetUnit(), nullptr);
}

TEST(ParamInfo, CopyTakesEveryFieldWithOneEvent) {
  // The converter numbers its words from 1, in step with the range [1, 3]: the value 2 is the
  // second word, "B".
  const CParamInfo source("Mode", 1.0f, 1, 3.0f, 2.0f, nullptr, "How", new CEnumToText("A;B;C", 1));
  CParamInfo info("Level", 0.0f, 2, 1.0f, 0.5f, "dB", "");
  CEventCounter changed(info.GetEventProvider());
  info.Copy(source);
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_STREQ(info.GetName(), "Mode");
  EXPECT_EQ(info.GetUnit(), nullptr);
  EXPECT_STREQ(info.GetComment(), "How");
  EXPECT_EQ(info.GetType(), 1);
  EXPECT_EQ(info.GetMin(), 1.0f);
  EXPECT_EQ(info.GetMax(), 3.0f);
  EXPECT_EQ(info.GetDefault(), 2.0f);
  // The copy gets a converter of its own that gives the same texts, so neither description depends
  // on the other's.
  EXPECT_NE(info.GetValueToText(), source.GetValueToText());
  EXPECT_EQ(TextOf(*info.GetValueToText(), 2.0f), "B");

  // Here the converter to duplicate is also the one to be replaced, so it has to be duplicated
  // before it is given up. The value 3 still reads "C" afterwards.
  info.Copy(info);
  EXPECT_EQ(changed.GetCount(), 2);
  EXPECT_EQ(TextOf(*info.GetValueToText(), 3.0f), "C");

  const CParamInfo copy(info);
  EXPECT_STREQ(copy.GetComment(), "How");
  EXPECT_NE(copy.GetValueToText(), info.GetValueToText());
  // The cast selects the constructor that takes the interface instead of the copy constructor; the
  // converter has to come along this way too.
  const CParamInfo viaInterface(static_cast<const IConstParamInfo&>(info));
  EXPECT_EQ(TextOf(*viaInterface.GetValueToText(), 1.0f), "A");
}

// Assignment between descriptions is their Copy, with its events.
TEST(DescriptionAssignment, RaisesTheEventsOfCopy) {
  const CParamInfo paramSource("Mode", 1.0f, 1, 3.0f, 2.0f, "x", "How");
  CParamInfo param;
  CEventCounter paramChanged(param.GetEventProvider());
  // One event covers all the fields of a parameter description, while the product description
  // below raises five.
  param = paramSource;
  EXPECT_EQ(paramChanged.GetCount(), 1);
  EXPECT_STREQ(param.GetUnit(), "x");

  const CProductInfo productSource("Name", "2.0", "Legal", nullptr);
  CProductInfo product(nullptr, nullptr, nullptr, nullptr);
  CEventCounter productChanged(product.GetEventProvider());
  product = productSource;
  EXPECT_EQ(productChanged.GetCount(), 5);
  EXPECT_STREQ(product.GetVersion(), "2.0");
}

// A converter that tells when it is destroyed.
class CWatchedConverter : public CEnumToText {
public:
  // Keeps a reference to the caller's flag, which therefore has to outlive the converter.
  explicit CWatchedConverter(bool& destroyed) : CEnumToText("x", 0), m_destroyed(destroyed) {}
  ~CWatchedConverter() override { m_destroyed = true; }

private:
  bool& m_destroyed;
};

TEST(ParamInfo, SetValueToTextRaisesAndDestroysThePreviousOwnedConverter) {
  bool destroyed = false;
  CParamInfo info;
  CEventCounter changed(info.GetEventProvider());
  // With true the description takes over the converter and deletes it when another replaces it,
  // which is what the flag shows after the next call. Each of the two calls raises one event.
  info.SetValueToText(new CWatchedConverter(destroyed), true);
  EXPECT_FALSE(destroyed);
  info.SetValueToText(new CEnumToText("y", 0), true);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(changed.GetCount(), 2);
}

TEST(ParamInfo, AnUnownedConverterOutlivesTheDescription) {
  bool destroyed = false;
  auto* converter = new CWatchedConverter(destroyed);
  {
    CParamInfo info;
    // With false the description only borrows the converter. It leaves it alone when it ends, and
    // the test deletes it itself.
    info.SetValueToText(converter, false);
  }
  EXPECT_FALSE(destroyed);
  delete converter;
}

// A picture that tells when it is destroyed; it needs nothing of the graphics
// library but its interface.
class CPicture : public Orrin::Graphics::I2DGraphics {
public:
  // A counter rather than a flag, since several pictures share it and the test has to tell one
  // destruction from two.
  explicit CPicture(int& destroyed) : m_destroyed(destroyed) {}
  ~CPicture() override { ++m_destroyed; }
  void Draw(Orrin::Graphics::IDrawSurface&, const Orrin::Graphics::ISimple2DRegion*) override {}
  bool HitTest(const Orrin::Core::C2DPoint&) override { return false; }
  Orrin::Graphics::C2DSize GetSize() const override { return {}; }
  Orrin::Core::IEventProvider& GetSizeChangedEventProvider() override { return m_events; }
  void SetSize(const Orrin::Graphics::C2DSize&) override {}
  Orrin::Core::TIArgEventProvider<const Orrin::Core::C2DRectangle&>& GetRedrawEventProvider() override {
    return m_redraw;
  }
  bool IsTransparent() const override { return true; }

private:
  int& m_destroyed;
  Orrin::Core::CEventProvider m_events;
  Orrin::Core::TArgEventProvider<const Orrin::Core::C2DRectangle&> m_redraw;
};

TEST(ActionInfo, HoldsAPictureAndDeletesItWhenOwned) {
  int destroyed = 0;
  // Declared after the counter, which its destructor still increments, and outside the block,
  // because the description only borrows it and must end first.
  CPicture kept(destroyed);
  {
    CActionInfo info;
    EXPECT_EQ(nullptr, info.GetGraphics());
    CEventCounter changes(info.GetEventProvider());
    info.SetGraphics(new CPicture(destroyed), true);
    EXPECT_NE(nullptr, info.GetGraphics());
    // Another picture: the owned one goes.
    info.SetGraphics(&kept, false);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(&kept, info.GetGraphics());
    info.SetGraphics(&kept, false); // the same one: nothing happens
    // Replaces the borrowed picture. The count stays at 1, so the borrowed one was let go without
    // being deleted.
    info.SetGraphics(new CPicture(destroyed), true);
    EXPECT_EQ(1, destroyed);
    // SetGraphics does not raise the change event, unlike the setters of the texts; whoever shows
    // the picture has to learn of a new one in another way.
    EXPECT_EQ(0, changes.GetCount());
  }
  // The owned picture goes with the description; the other stays.
  EXPECT_EQ(2, destroyed);
}

} // namespace
