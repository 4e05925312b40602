// The wrappers over layout cells: the description each property is published
// under, how a written float reaches the cell (truncated, saturated, flags set
// by anything but zero, flex kept in range), and which writes raise the
// wrapper's value-changed event.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "../datamodel/DataModelTestSupport.h"
#include "../gui/LightWidgetTestSupport.h"
#include "gui/WidgetLayoutCells.h"
#include "support/EventCounter.h"
#include "wrappers/LayoutWrappers.h"
#include "support/FloatValues.h"

using Orrin::DataModel::CreateCellDisplayWrapper;
using Orrin::DataModel::CreateGroupCellWrapper;
using Orrin::DataModel::CreateGroupLayoutWrapper;
using Orrin::DataModel::CreateLayoutOptionsWrapper;
using Orrin::DataModel::CreateWidgetCellVisibleWrapper;
using Orrin::DataModel::ELayoutProperty;
using Orrin::DataModel::IParamWrapper;
using Orrin::DataModel::LayoutPropertyWord;
using Orrin::DataModel::MakeLayoutPropertyInfo;
using Orrin::DataModel::MakeWidgetCellVisibleInfo;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::GUI::CLightWidgetLayoutCell;
using Orrin::Layout::CGroupLayoutCell;
using Orrin::Layout::CLayoutOptions;
using Orrin::Layout::kLayoutHorizontal;
using Orrin::Layout::kLayoutVertical;
using OrrinTest::CEventCounter;
using OrrinTest::TextOf;
namespace A = Orrin::Core::Align;

namespace {

using OrrinTest::kNaN;

// A group with its options in a parent, so that every layout property has an
// owner.
struct CLayoutFixture {
  // Members are initialised in the order they are declared, and AddChild needs both the parent and
  // the group, so the options must stay last.
  CGroupLayoutCell parent{0, 0, 0, 0, 0, kLayoutHorizontal};
  CGroupLayoutCell* group = new CGroupLayoutCell(0, 0, 4, 6, 2, kLayoutHorizontal);
  Orrin::Layout::ILayoutOptions* options = parent.AddChild(group, CLayoutOptions(), true);

  // Each property lives in one of several owners: the options hold how the group sits in its
  // parent, the group holds its layout type and spacing, and its cell side holds display, margins
  // and internal alignment. The caller owns the returned wrapper. A new property not named here
  // falls to the default branch and is bound to the group cell.
  IParamWrapper* Create(ELayoutProperty property, const CParamInfo& info) {
    switch (property) {
    case ELayoutProperty::HAlign:
    case ELayoutProperty::VAlign:
    case ELayoutProperty::Flex: return CreateLayoutOptionsWrapper(*options, info, property);
    case ELayoutProperty::LayoutType:
    case ELayoutProperty::Spacing: return CreateGroupLayoutWrapper(*group, info, property);
    case ELayoutProperty::Display: return CreateCellDisplayWrapper(*group, info);
    default: return CreateGroupCellWrapper(*group, info, property);
    }
  }
  // For tests that do not care about the description: the default is 0 and the result is already
  // owned. The description is a temporary, which is fine because the wrapper keeps a copy.
  std::unique_ptr<IParamWrapper> Create(ELayoutProperty property) {
    return std::unique_ptr<IParamWrapper>(Create(property, MakeLayoutPropertyInfo(property, 0.0f)));
  }
};

TEST(LayoutWrappers, EachPropertyHasItsWordAndDescription) {
  // A row pairs the expected description with one sample value and its text. The flex row samples
  // 2.4 and expects "2", so the text drops decimals even though the property itself keeps them.
  const struct {
    ELayoutProperty property;
    const char* word;
    const char* name;
    int type;
    float min, max;
    float textValue;
    const char* text;
  } cases[] = {
      {ELayoutProperty::HAlign, "h_align", "H Align", 1, 0, 2, 2, "right"},
      {ELayoutProperty::VAlign, "v_align", "V Align", 1, 0, 2, 0, "top"},
      {ELayoutProperty::Flex, "flex", "Flex", 2, 0, 100, 2.4f, "2"},
      {ELayoutProperty::LayoutType, "layout_type", "Layout", 1, 0, 2, 2, "stack"},
      {ELayoutProperty::Spacing, "spacing", "Spacing", 1, -100, 100, -3, "-3"},
      {ELayoutProperty::HMargin, "h_margin", "H Margin", 1, -100, 100, 7, "7"},
      {ELayoutProperty::VMargin, "v_margin", "V Margin", 1, -100, 100, 7, "7"},
      {ELayoutProperty::InternalHAlign, "internal_h_align", "Internal H-Align", 1, 0, 2, 1, "center"},
      {ELayoutProperty::InternalVAlign, "internal_v_align", "Internal V-Align", 1, 0, 2, 2, "bottom"},
      {ELayoutProperty::Display, "display", "Display", 0, 0, 1, 1, "true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_STREQ(LayoutPropertyWord(c.property), c.word);
    // The default of 1 is the caller's choice and lies within the range of each row; it must come
    // back unchanged whatever the property.
    const CParamInfo info = MakeLayoutPropertyInfo(c.property, 1.0f);
    EXPECT_STREQ(info.GetName(), c.name);
    EXPECT_EQ(info.GetType(), c.type);
    EXPECT_EQ(info.GetMin(), c.min);
    EXPECT_EQ(info.GetMax(), c.max);
    EXPECT_EQ(info.GetDefault(), 1.0f);
    EXPECT_EQ(TextOf(*info.GetValueToText(), c.textValue), c.text);
    // The wrapper publishes a copy of it.
    CLayoutFixture fixture;
    const std::unique_ptr<IParamWrapper> wrapper(fixture.Create(c.property, info));
    // A null wrapper ends the test here, since the lines below would dereference it.
    ASSERT_NE(wrapper, nullptr);
    EXPECT_STREQ(wrapper->GetInfo().GetName(), c.name);
    EXPECT_EQ(wrapper->GetInfo().GetMax(), c.max);
  }
}

TEST(LayoutWrappers, SpacingAndMarginsTakeTheElementsRange) {
  // The arguments are default, minimum, maximum. A given range replaces the usual -100 to 100
  // shown in the table above.
  const CParamInfo info = MakeLayoutPropertyInfo(ELayoutProperty::Spacing, 3.0f, -5.0f, 40.0f);
  EXPECT_EQ(info.GetMin(), -5.0f);
  EXPECT_EQ(info.GetMax(), 40.0f);
  EXPECT_EQ(info.GetDefault(), 3.0f);
}

TEST(LayoutWrappers, WrittenValuesReachTheCellConverted) {
  // Integer properties are cut toward zero, so -3.9 becomes -3 where rounding down would give -4,
  // and 2.9 becomes 2. Flex is the exception: it keeps its fraction, as 0.25 shows, and is limited
  // by range instead.
  const struct {
    ELayoutProperty property;
    float written;
    // The value read back through the same wrapper. For the saturated rows both sides turn an int
    // into a float the same way, INT_MAX giving 2147483648, so an exact comparison holds.
    float read;
  } cases[] = {
      {ELayoutProperty::LayoutType, 1.7f, 1.0f},
      {ELayoutProperty::LayoutType, 2.0f, 2.0f},
      {ELayoutProperty::HAlign, 2.9f, 2.0f},
      {ELayoutProperty::HAlign, -0.5f, 0.0f},
      {ELayoutProperty::VAlign, 1.0f, 1.0f},
      {ELayoutProperty::InternalHAlign, 2.0f, 2.0f},
      {ELayoutProperty::InternalVAlign, 1.5f, 1.0f},
      {ELayoutProperty::Spacing, 3.9f, 3.0f},
      {ELayoutProperty::Spacing, -3.9f, -3.0f},
      {ELayoutProperty::HMargin, 12.0f, 12.0f},
      {ELayoutProperty::VMargin, -1.0f, -1.0f},
      // Out of the int range: saturated, never undefined.
      {ELayoutProperty::Spacing, 1e12f, static_cast<float>(INT_MAX)},
      {ELayoutProperty::HMargin, -1e12f, static_cast<float>(INT_MIN)},
      {ELayoutProperty::VMargin, kNaN, 0.0f},
      {ELayoutProperty::Spacing, INFINITY, static_cast<float>(INT_MAX)},
      // The layout shares space out by flex: kept within 0..100.
      {ELayoutProperty::Flex, 0.25f, 0.25f},
      {ELayoutProperty::Flex, 150.0f, 100.0f},
      {ELayoutProperty::Flex, -2.0f, 0.0f},
      {ELayoutProperty::Flex, kNaN, 0.0f},
      // Anything but zero sets a flag.
      {ELayoutProperty::Display, 0.5f, 1.0f},
      {ELayoutProperty::Display, -1.0f, 1.0f},
      {ELayoutProperty::Display, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    // Several rows share a property, so the trace names the written value too.
    SCOPED_TRACE(std::string(LayoutPropertyWord(c.property)) + " " + std::to_string(c.written));
    // A fresh group for each row keeps a result from depending on what an earlier row stored.
    CLayoutFixture fixture;
    const auto wrapper = fixture.Create(c.property);
    wrapper->SetValue(c.written);
    EXPECT_EQ(wrapper->GetValue(), c.read);
  }
}

TEST(LayoutWrappers, WritesReachTheOwnersThemselves) {
  CLayoutFixture fixture;
  // The wrapper is a temporary that is destroyed at the end of the statement; the value stays
  // because it is kept in the group and not in the wrapper.
  fixture.Create(ELayoutProperty::LayoutType)->SetValue(1.7f);
  // 1.7 is cut to 1, the code for a vertical layout.
  EXPECT_EQ(fixture.group->GetLayoutType(), kLayoutVertical);
  fixture.Create(ELayoutProperty::InternalHAlign)->SetValue(2.0f);
  EXPECT_EQ(fixture.group->GetHAlign(), A::kHAlignRight);
  fixture.Create(ELayoutProperty::HAlign)->SetValue(1.0f);
  // The same kind of alignment is written a second time but to the other owner: 1, center, goes to
  // the options, while the group keeps the 2 it was given above.
  EXPECT_EQ(fixture.options->GetHAlign(), A::kHAlignCenter);
  EXPECT_EQ(fixture.group->GetHAlign(), A::kHAlignRight); // the options are not the group's own alignment
  fixture.Create(ELayoutProperty::Display)->SetValue(0.0f);
  EXPECT_FALSE(fixture.group->GetVisible());
}

TEST(LayoutWrappers, EveryWriteRaisesTheEventAndOtherChangesAreReadLater) {
  CLayoutFixture fixture;
  const auto flex = fixture.Create(ELayoutProperty::Flex);
  CEventCounter events(flex->GetValueChangedEventProvider());
  flex->SetValue(2.0f);
  flex->SetValue(2.0f);
  // Two equal writes count twice, because the wrapper signals the write itself and does not
  // compare values.
  EXPECT_EQ(events.GetCount(), 2);
  fixture.options->SetFlex(5.0f);
  // The options were changed directly, which the wrapper does not listen for. The read that
  // follows still finds 5, as nothing is cached.
  EXPECT_EQ(events.GetCount(), 2);
  EXPECT_EQ(flex->GetValue(), 5.0f);
}

TEST(LayoutWrappers, ADisconnectedWrapperReadsItsDefaultAndStillSignalsWrites) {
  CLayoutFixture fixture;
  // The default of 2 differs from both values written below, 9 and 4, so the final read tells
  // which source it came from.
  const std::unique_ptr<IParamWrapper> spacing(
      fixture.Create(ELayoutProperty::Spacing, MakeLayoutPropertyInfo(ELayoutProperty::Spacing, 2.0f)));
  spacing->SetValue(9.0f);
  EXPECT_EQ(fixture.group->GetSpacing(), 9);
  spacing->Disconnect();
  // Attached after the write of 9 and the disconnect, the counter sees nothing but the write of 4.
  CEventCounter events(spacing->GetValueChangedEventProvider());
  spacing->SetValue(4.0f);
  // The write of 4 no longer reaches the group, which keeps its 9.
  EXPECT_EQ(fixture.group->GetSpacing(), 9);
  // Without an owner the wrapper falls back on its description: 2, neither the 9 still in the
  // group nor the 4 just written.
  EXPECT_EQ(spacing->GetValue(), 2.0f);
  EXPECT_EQ(events.GetCount(), 1);
}

TEST(LayoutWrappers, AWidgetCellsVisibleWishHidesItsWidget) {
  OrrinTest::Strings log;
  OrrinTest::CTestLight widget("w", log, Orrin::Graphics::CRGBColor(255, 0, 0), OrrinTest::C2DRectangle(0, 0, 10, 10));
  CLightWidgetLayoutCell cell(widget, 0, 0, 0, kLayoutHorizontal);
  cell.SetLayoutEnabled(true);
  const CParamInfo info = MakeWidgetCellVisibleInfo("meter.visible", cell.GetWidgetVisible());
  EXPECT_STREQ(info.GetName(), "meter.visible");
  EXPECT_EQ(info.GetType(), 0);
  // The default was taken from the cell's present wish, so this also shows that a new cell starts
  // with its widget visible.
  EXPECT_EQ(info.GetDefault(), 1.0f);
  EXPECT_EQ(TextOf(*info.GetValueToText(), 0.0f), "Hide");
  EXPECT_EQ(TextOf(*info.GetValueToText(), 1.0f), "Show");
  const std::unique_ptr<IParamWrapper> visible(CreateWidgetCellVisibleWrapper(cell, info));
  visible->SetValue(0.0f);
  // Both levels are checked: the wish kept by the cell and the state it passes on to the widget.
  EXPECT_FALSE(cell.GetWidgetVisible());
  EXPECT_FALSE(widget.GetVisible());
  EXPECT_EQ(visible->GetValue(), 0.0f);
  // The flag is off at this point, so a conversion that cut -0.5 to 0 would leave the widget
  // hidden.
  visible->SetValue(-0.5f);
  EXPECT_TRUE(cell.GetWidgetVisible());
  EXPECT_TRUE(widget.GetVisible());
}

} // namespace
