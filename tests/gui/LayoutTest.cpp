// The layout engine: placement options, the cell update protocol, group
// layouts (horizontal, vertical, stack: margins, spacing, alignment,
// positions, fractions, flex) and table layouts, as tables of arrangements
// and the positions and sizes they give; and the links between cells when
// they are removed or destroyed.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "gui/layout/GroupLayout.h"
#include "gui/layout/TableLayout.h"

using namespace Orrin::Layout;
using Orrin::Core::CEventProvider;
using Orrin::Core::TCommand;
namespace A = Orrin::Core::Align;

namespace {

// Counts the events of a provider.
struct CCounter {
  // The command is bound to the address of its own counter, so a copied counter would go on
  // counting into the first one. The tests declare the counter after the object that raises the
  // events; it is destroyed first, and so they remove the listener before they end.
  int count = 0;
  void Count() { ++count; }
  TCommand<CCounter> command{this, &CCounter::Count};
};

// A leaf: a group of a fixed size with nothing in it.
CGroupLayoutCell* Box(int width, int height) {
  // The caller gets a bare pointer: it either hands the box to a group or table by passing true as
  // the last argument of AddChild, or passes false and deletes the box itself.
  auto* box = new CGroupLayoutCell(width, height, 0, 0, 0, kLayoutHorizontal);
  // With auto size on, an empty group takes the size of its content, which is 0 x 0 here, and the
  // given width and height would be lost at the first layout.
  box->SetAutoSize(false);
  return box;
}

// A leaf that counts its layouts.
class CCountingBox : public CGroupLayoutCell {
public:
  CCountingBox(int width, int height) : CGroupLayoutCell(width, height, 0, 0, 0, kLayoutHorizontal) {
    // Keeps the given size although the box is empty, as in Box.
    SetAutoSize(false);
  }
  void Layout(const C2DPoint& position) override {
    // Counts calls from a parent's arrangement as well as those from the box's own update, so a
    // test sets the count to zero after the first layout.
    ++layouts;
    CGroupLayoutCell::Layout(position);
  }
  int layouts = 0;
};

// One child of a case. The tables fill the fields by position, so a new field belongs at the end,
// with a default, or the rows shift.
struct SChild {
  int width;
  int height;
  // A fraction of the group's width without its margins; -1 means none, and the child keeps its
  // own width.
  float widthFraction = -1.0f;
  float flex = 0.0f;
  bool visible = true;
  int hPosition = -1000; // not set
  // In a horizontal group only vAlign moves a child, in a vertical one only hAlign, because the
  // other axis follows the cursor; a stack uses both.
  A::EHAlign hAlign = A::kHAlignCenter;
  A::EVAlign vAlign = A::kVAlignCenter;
};

// Where a child must end up, margins of the group included; the entries match SGroupCase::children
// by index.
struct SPlaced {
  int x;
  int y;
  int width;
  int height;
};

// One group and its children. The margin holds for both axes, and contentAlign shifts the children
// along a row as one block, unlike the alignments in SChild.
struct SGroupCase {
  // Becomes part of the test's name, so it must be unique within the table and made of letters and
  // digits.
  const char* name;
  ELayoutType type;
  int width;
  int height;
  int margin;
  int spacing;
  A::EHAlign contentAlign;
  std::vector<SChild> children;
  std::vector<SPlaced> expected;
};

class GroupLayoutVectors : public testing::TestWithParam<SGroupCase> {};

// Builds the group of a case while its layout is still disabled, then enables it, so that the
// children are measured and placed together, and compares each with its expected rectangle.
TEST_P(GroupLayoutVectors, PlaceTheChildren) {
  const SGroupCase& c = GetParam();
  CGroupLayoutCell group(c.width, c.height, c.margin, c.margin, c.spacing, c.type);
  // An auto-sized group would shrink to its content, leaving no free space for alignment and
  // flexible children to share.
  group.SetAutoSize(false);
  group.SetAlign(c.contentAlign, A::kVAlignTop);
  std::vector<CGroupLayoutCell*> children;
  for (const SChild& child : c.children) {
    CLayoutOptions options;
    options.SetHAlign(child.hAlign);
    options.SetVAlign(child.vAlign);
    options.SetWidth(child.widthFraction);
    options.SetFlex(child.flex);
    // Setting a position marks it as set whatever its value, even 0, so an unset one must not
    // reach the setter.
    if (child.hPosition != -1000)
      options.SetHPosition(child.hPosition);
    // The group owns the boxes (the last argument is true); these pointers are valid as long as
    // the group is.
    children.push_back(Box(child.width, child.height));
    children.back()->SetVisible(child.visible);
    ASSERT_NE(group.AddChild(children.back(), options, true), nullptr);
  }
  group.SetLayoutEnabled(true);
  // Stops here if a table row lists too few rectangles, as the loop would read past the end of
  // them.
  ASSERT_EQ(children.size(), c.expected.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(children[i]->GetPosition().x, c.expected[i].x);
    EXPECT_EQ(children[i]->GetPosition().y, c.expected[i].y);
    EXPECT_EQ(children[i]->GetSize().width, c.expected[i].width);
    EXPECT_EQ(children[i]->GetSize().height, c.expected[i].height);
  }
}

// How the cases without a sum come out. RightContent: 300 - 10 - 125 = 165, then 165 + 50 + 5 =
// 220. CrossAxis: top 3, centre (41 - 10) / 2 = 15, bottom 41 - 3 - 10 = 28. FlexShrinks: 40 - 60
// = -20 goes to the one flexible child, 30 - 20 = 10. InvisibleTakesNoSpace: the hidden child adds
// neither width nor spacing, 10 + 4 = 14, and stays at 0,0. InvisibleInAStack: a stack places a
// hidden child too, (100 - 30) / 2 = 35. PositionThenCursor: the cursor goes on behind the
// positioned child, 50 + 10 + 3 = 63. Vertical: 40 - 5 - 20 = 15 and 5 + 10 + 2 = 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupLayoutVectors,
    testing::Values(
        // 10 + (300 - 145) / 2 = 87; then 87 + 50 + 5.
        SGroupCase{"CentredContent", kLayoutHorizontal, 300, 40, 10, 5, A::kHAlignCenter,
                   {{50, 20}, {70, 20}},
                   {{87, 10, 50, 20}, {142, 10, 70, 20}}},
        SGroupCase{"RightContent", kLayoutHorizontal, 300, 40, 10, 5, A::kHAlignRight,
                   {{50, 20}, {70, 20}},
                   {{165, 10, 50, 20}, {220, 10, 70, 20}}},
        // Cross-axis alignment ignores the margins when centring.
        SGroupCase{"CrossAxis", kLayoutHorizontal, 100, 41, 3, 0, A::kHAlignLeft,
                   {{10, 10, -1, 0, true, -1000, A::kHAlignCenter, A::kVAlignTop},
                    {10, 10, -1, 0, true, -1000, A::kHAlignCenter, A::kVAlignCenter},
                    {10, 10, -1, 0, true, -1000, A::kHAlignCenter, A::kVAlignBottom}},
                   {{3, 3, 10, 10}, {13, 15, 10, 10}, {23, 28, 10, 10}}},
        // 100 px free: 1 share is 33.3 (33, carry 0.3), 2 shares 66.7 + 0.3 = 67.
        SGroupCase{"Flex", kLayoutHorizontal, 150, 20, 0, 0, A::kHAlignLeft,
                   {{20, 10, -1, 1}, {30, 10, -1, 2}},
                   {{0, 5, 53, 10}, {53, 5, 97, 10}}},
        // A group smaller than its content shrinks its flexible children.
        SGroupCase{"FlexShrinks", kLayoutHorizontal, 40, 20, 0, 0, A::kHAlignLeft,
                   {{30, 10, -1, 1}, {30, 10}},
                   {{0, 5, 10, 10}, {10, 5, 30, 10}}},
        // (220 - 20) * 0.5 = 100.
        SGroupCase{"Fraction", kLayoutHorizontal, 220, 30, 10, 0, A::kHAlignLeft,
                   {{7, 10, 0.5f}},
                   {{10, 10, 100, 10}}},
        SGroupCase{"InvisibleTakesNoSpace", kLayoutHorizontal, 200, 20, 0, 4, A::kHAlignLeft,
                   {{10, 10}, {30, 10, -1, 0, false}, {10, 10}},
                   {{0, 5, 10, 10}, {0, 0, 30, 10}, {14, 5, 10, 10}}},
        SGroupCase{"InvisibleInAStack", kLayoutStack, 100, 50, 0, 0, A::kHAlignLeft,
                   {{10, 10, -1, 0, true}, {30, 10, -1, 0, false}},
                   {{45, 20, 10, 10}, {35, 20, 30, 10}}},
        SGroupCase{"PositionThenCursor", kLayoutHorizontal, 200, 20, 2, 3, A::kHAlignLeft,
                   {{10, 10}, {10, 10, -1, 0, true, 50}, {10, 10}},
                   {{2, 5, 10, 10}, {50, 5, 10, 10}, {63, 5, 10, 10}}},
        SGroupCase{"Vertical", kLayoutVertical, 40, 100, 5, 2, A::kHAlignLeft,
                   {{10, 10, -1, 0, true, -1000, A::kHAlignLeft}, {20, 30, -1, 0, true, -1000, A::kHAlignRight}},
                   {{5, 5, 10, 10}, {15, 17, 20, 30}}}),
    [](const testing::TestParamInfo<SGroupCase>& info) { return info.param.name; });

// A group lays itself out when its options change, so a setter that raised the event for an equal
// value would cost a layout for nothing.
TEST(LayoutOptions, SettersRaiseTheChangedEventOnlyOnAChange) {
  CLayoutOptions options;
  CCounter counter;
  options.GetChangedEventProvider().AddListener(counter.command);
  options.SetHPosition(0); // the position was not set yet
  options.SetHPosition(0);
  EXPECT_EQ(counter.count, 1);
  options.SetWidth(0.5f);
  options.SetWidth(0.5f);
  EXPECT_EQ(counter.count, 2);
  options.SetHAlign(A::kHAlignCenter); // the default
  options.SetFlex(0.0f);
  EXPECT_EQ(counter.count, 2);
  options.SetVAlign(A::kVAlignBottom);
  EXPECT_EQ(counter.count, 3);

  // The copy takes over which positions are set as well as the values; a lost flag would turn a
  // set position of 0 into an unset one.
  const CLayoutOptions copy(options);
  EXPECT_TRUE(copy.IsHPositionSet());
  EXPECT_FALSE(copy.IsVPositionSet());
  EXPECT_EQ(copy.GetWidth(), 0.5f);
  EXPECT_EQ(copy.GetVAlign(), A::kVAlignBottom);
  options.GetChangedEventProvider().RemoveListener(&counter.command);
}

TEST(LayoutCell, SetSizeWithTheSameSizeChangesNothing) {
  std::unique_ptr<CGroupLayoutCell> box(Box(10, 10));
  // The first layout clears the dirty mark; without it the check below could not tell whether
  // SetSize had set the mark.
  box->SetLayoutEnabled(true);
  ASSERT_FALSE(box->IsDirty());
  CCounter counter;
  box->GetSizeChangedEventProvider().AddListener(counter.command);
  box->SetSize({10, 10});
  EXPECT_EQ(counter.count, 0);
  EXPECT_FALSE(box->IsDirty());
  // A real change raises the event once and leaves the cell dirty: SetSize marks the cell but does
  // not lay it out, even with layout enabled.
  box->SetSize({11, 10});
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(box->IsDirty());
  box->GetSizeChangedEventProvider().RemoveListener(&counter.command);
}

// Spacing goes between children, so none is counted for an empty group: 2 x 4 = 8, where a plain
// (count - 1) x spacing would give 8 - 5 = 3. Across the group's direction an empty group measures
// 0, without the margins.
TEST(LayoutCell, AnEmptyHorizontalGroupWithMarginsIsTwiceTheMarginWide) {
  CGroupLayoutCell group(0, 0, 4, 4, 5, kLayoutHorizontal);
  group.SetLayoutEnabled(true);
  EXPECT_EQ(group.GetSize(), C2DSize(8, 0));
  CGroupLayoutCell vertical(0, 0, 4, 4, 5, kLayoutVertical);
  vertical.SetLayoutEnabled(true);
  EXPECT_EQ(vertical.GetSize(), C2DSize(0, 8));
}

// Across the width only the margins are left, 2 x 10 = 20: neither the fraction nor the box's own
// 7 counts, since the fraction is taken of the very width being computed. The height is 10 + 10 +
// 10 = 30.
TEST(LayoutCell, AFractionCountsZeroInTheNaturalContentSize) {
  CGroupLayoutCell group(220, 30, 10, 10, 0, kLayoutHorizontal);
  CLayoutOptions options;
  options.SetWidth(0.5f);
  group.AddChild(Box(7, 10), options, true);
  group.SetLayoutEnabled(true);
  EXPECT_EQ(group.GetSize(), C2DSize(20, 30)); // auto size: the margins and the height
}

TEST(LayoutCell, WithLayoutDisabledChangesOnlyMarkCellsDirty) {
  CGroupLayoutCell group(0, 0, 0, 0, 0, kLayoutHorizontal);
  auto* child = new CCountingBox(10, 10);
  group.AddChild(child, CLayoutOptions(), true);
  group.SetLayoutEnabled(true);
  EXPECT_EQ(group.GetSize(), C2DSize(10, 10));
  // Disabling the group's layout also holds back updates that start at its children.
  group.SetLayoutEnabled(false);
  child->SetVisible(false);
  EXPECT_TRUE(child->IsDirty());
  EXPECT_EQ(group.GetSize(), C2DSize(10, 10));
  group.SetLayoutEnabled(true); // resumes: the child's visibility change reaches the group
  EXPECT_EQ(group.GetSize(), C2DSize(0, 0));
}

TEST(LayoutCell, AChildWhoseSizeStaysLaysOutOnlyItsOwnSubtree) {
  CGroupLayoutCell group(0, 0, 0, 0, 0, kLayoutHorizontal);
  auto* first = new CCountingBox(10, 10);
  auto* second = new CCountingBox(10, 10);
  group.AddChild(first, CLayoutOptions(), true);
  group.AddChild(second, CLayoutOptions(), true);
  group.SetLayoutEnabled(true);
  // Enabling the layout has already laid both boxes out; the counts below start from here.
  first->layouts = second->layouts = 0;

  first->UpdateLayout(); // same size
  EXPECT_EQ(first->layouts, 1);
  EXPECT_EQ(second->layouts, 0);

  // The new width reaches the group, which arranges both children once: the first goes from 1
  // layout to 2, the second from 0 to 1 and moves from x = 10 to 20.
  first->SetFixedSize(20, 10); // grows: the group arranges every child
  EXPECT_EQ(first->layouts, 2);
  EXPECT_EQ(second->layouts, 1);
  EXPECT_EQ(second->GetPosition().x, 20);
  EXPECT_EQ(group.GetSize(), C2DSize(30, 10));
}

// IsVisible takes the groups above into account, while GetVisible returns the cell's own flag. No
// layout is enabled here, so the answer does not depend on one having run.
TEST(LayoutCell, ACellUnderAHiddenGroupIsNotVisible) {
  CGroupLayoutCell outer(0, 0, 0, 0, 0, kLayoutHorizontal);
  auto* inner = new CGroupLayoutCell(0, 0, 0, 0, 0, kLayoutHorizontal);
  auto* leaf = Box(5, 5);
  outer.AddChild(inner, CLayoutOptions(), true);
  inner->AddChild(leaf, CLayoutOptions(), true);
  EXPECT_TRUE(leaf->IsVisible());
  inner->SetVisible(false);
  EXPECT_FALSE(leaf->IsVisible());
  EXPECT_TRUE(leaf->GetVisible());
}

TEST(LayoutCell, OptionsChangedThroughTheReturnedInterfaceLayTheGroupOutAgain) {
  CGroupLayoutCell group(100, 20, 0, 0, 0, kLayoutHorizontal);
  // The fixed 100 x 20 leaves the 10 x 10 box room to move; an auto-sized group would close around
  // it.
  group.SetAutoSize(false);
  auto* child = Box(10, 10);
  // The options passed in are a temporary, so the returned interface is the way to change the
  // placement later. It belongs to the child's place in the group.
  ILayoutOptions* options = group.AddChild(child, CLayoutOptions(), true);
  ASSERT_NE(options, nullptr);
  group.SetLayoutEnabled(true);
  options->SetHPosition(40);
  EXPECT_EQ(child->GetPosition().x, 40);
  // Moves the box from the centre, (20 - 10) / 2 = 5, to 20 - 10 = 10. The layout runs within the
  // setter.
  options->SetVAlign(A::kVAlignBottom);
  EXPECT_EQ(child->GetPosition().y, 10);
}

// The insert position is the child after which the next one goes, and null means the start; each
// addition moves it on to the new child. The widths 1, 2 and 4 differ so that the x positions
// reveal the order: b at 0, c at 2, a at 2 + 4 = 6.
TEST(LayoutCell, InsertPositionsKeepTheOrderOfAdditions) {
  CGroupLayoutCell group(0, 0, 0, 0, 0, kLayoutHorizontal);
  auto* a = Box(1, 1);
  auto* b = Box(2, 1);
  auto* c = Box(4, 1);
  group.AddChild(a, CLayoutOptions(), true);
  group.SetInsertPosition(nullptr);
  EXPECT_EQ(group.GetInsertPosition(), nullptr);
  group.AddChild(b, CLayoutOptions(), true); // before a
  group.AddChild(c, CLayoutOptions(), true); // after b, before a
  EXPECT_EQ(group.GetInsertPosition(), c);
  group.SetLayoutEnabled(true);
  EXPECT_EQ(b->GetPosition().x, 0);
  EXPECT_EQ(c->GetPosition().x, 2);
  EXPECT_EQ(a->GetPosition().x, 6);
  // Removing the child at the insert position must move that position, or it would point to a cell
  // no longer in the group.
  group.RemoveChild(c, true);
  EXPECT_EQ(group.GetInsertPosition(), a); // back to the end
  EXPECT_EQ(a->GetPosition().x, 2);
}

// No link survives its target: removal clears the child's parent, a destroyed
// group detaches the children it does not own, and a destroyed child leaves
// its group.
TEST(LayoutLinks, RemovalAndDestructionLeaveNoDanglingLinks) {
  // Declared before both groups and added without ownership, so it outlives them and can be asked
  // for its parent afterwards.
  std::unique_ptr<CGroupLayoutCell> kept(Box(5, 5));
  {
    CGroupLayoutCell group(0, 0, 0, 0, 0, kLayoutHorizontal);
    group.AddChild(kept.get(), CLayoutOptions(), false);
    EXPECT_TRUE(kept->HasParent());
  }
  EXPECT_FALSE(kept->HasParent()); // the group went first

  CGroupLayoutCell group(0, 0, 0, 0, 0, kLayoutHorizontal);
  group.SetLayoutEnabled(true);
  group.AddChild(kept.get(), CLayoutOptions(), false);
  group.RemoveChild(kept.get(), false); // an owner's removal, not the child's own
  EXPECT_FALSE(kept->HasParent());
  EXPECT_EQ(group.GetChildCount(), 0);

  // Added with false because the test deletes it; if the group owned it, it would be deleted
  // twice.
  auto* doomed = Box(7, 3);
  group.AddChild(kept.get(), CLayoutOptions(), false);
  group.AddChild(doomed, CLayoutOptions(), false);
  // 5 + 7 = 12 wide and as high as the taller box, 5.
  EXPECT_EQ(group.GetSize(), C2DSize(12, 5));
  delete doomed; // the child went first
  EXPECT_EQ(group.GetChildCount(), 1);
  // The group has laid itself out again when the child's destructor returns, without a call from
  // the test.
  EXPECT_EQ(group.GetSize(), C2DSize(5, 5));

  group.Clear(); // not owned: cleared and let go, not deleted
  EXPECT_FALSE(kept->HasParent());
}

// The same two orders of destruction for a table, where a child that goes must also give up its
// column.
TEST(LayoutLinks, ATableLetsItsChildrenGoWhenItIsDestroyed) {
  std::unique_ptr<CGroupLayoutCell> kept(Box(5, 5));
  {
    CTableLayoutCell table(0, 0, 0, 0);
    table.AddRow();
    table.AddChild(kept.get(), CLayoutOptions(), false);
    EXPECT_TRUE(kept->HasParent());
  }
  EXPECT_FALSE(kept->HasParent());

  CTableLayoutCell table(0, 0, 0, 0);
  table.SetLayoutEnabled(true);
  table.AddRow();
  auto* doomed = Box(7, 3);
  table.AddChild(kept.get(), CLayoutOptions(), false);
  table.AddChild(doomed, CLayoutOptions(), false);
  EXPECT_EQ(table.GetColumnCount(), 2);
  delete doomed;
  EXPECT_EQ(table.GetColumnCount(), 1);
  EXPECT_EQ(table.GetSize(), C2DSize(5, 5));
  table.RemoveChild(kept.get(), false);
  EXPECT_FALSE(kept->HasParent());
}

// ---- Tables ----

TEST(TableLayout, AddChildWithoutACurrentRowAddsNothing) {
  CTableLayoutCell table(0, 0, 0, 0);
  // The test keeps the box, since two of the three calls refuse it. It is declared after the table
  // and so goes first, while still linked, and leaves the table as it is destroyed.
  std::unique_ptr<CGroupLayoutCell> child(Box(5, 5));
  EXPECT_EQ(table.AddChild(child.get(), CLayoutOptions(), false), nullptr); // no rows
  EXPECT_FALSE(child->HasParent());

  ITableLayoutRow* row = table.AddRow();
  table.SetCurrentRow(nullptr); // rows go at the beginning; there is no current row
  EXPECT_EQ(table.GetCurrentRow(), nullptr);
  EXPECT_EQ(table.AddChild(child.get(), CLayoutOptions(), false), nullptr);
  EXPECT_FALSE(child->HasParent());
  EXPECT_EQ(table.GetColumnCount(), 0);

  table.SetCurrentRow(row);
  EXPECT_NE(table.AddChild(child.get(), CLayoutOptions(), false), nullptr);
  EXPECT_EQ(table.GetColumnCount(), 1);
}

// Columns run through the rows: the first is max(10, 14) = 14 wide, the second max(20, 5) = 20. A
// row with fewer children leaves its last columns empty.
TEST(TableLayout, ColumnsAreAsWideAsTheirWidestChild) {
  CTableLayoutCell table(2, 3, 4, 5);
  table.AddRow();
  auto* a = Box(10, 8);
  auto* b = Box(20, 6);
  table.AddChild(a, CLayoutOptions(), true);
  table.AddChild(b, CLayoutOptions(), true);
  table.AddRow();
  auto* c = Box(14, 4);
  auto* d = Box(5, 9);
  auto* e = Box(30, 2);
  // These three stand at the top left of their cells, while a and b keep the default centring, so
  // both kinds of offset are checked.
  for (auto* cell : {c, d, e}) {
    CLayoutOptions options;
    options.SetHAlign(A::kHAlignLeft);
    options.SetVAlign(A::kVAlignTop);
    table.AddChild(cell, options, true);
  }
  table.SetLayoutEnabled(true);
  ASSERT_EQ(table.GetColumnCount(), 3);
  EXPECT_EQ(table.GetColumnWidths()[0], 14);
  EXPECT_EQ(table.GetColumnWidths()[1], 20);
  EXPECT_EQ(table.GetColumnWidths()[2], 30); // the only child in it
  EXPECT_EQ(table.GetRowHeights()[0], 8);
  EXPECT_EQ(table.GetRowHeights()[1], 9);
  // 2 + 14 + 4 + 20 + 4 + 30 + 2; 3 + 8 + 5 + 9 + 3.
  EXPECT_EQ(table.GetSize(), C2DSize(76, 28));
  // 2 + (14 - 10) / 2 = 4.
  EXPECT_EQ(a->GetPosition(), C2DPoint(4, 3));   // centred in 14 x 8
  // 2 + 14 + 4 = 20 across and 3 + (8 - 6) / 2 = 4 down.
  EXPECT_EQ(b->GetPosition(), C2DPoint(20, 4));  // centred in 20 x 8
  // 2 + 14 + 4 + 20 + 4 = 44 across and 3 + 8 + 5 = 16 down.
  EXPECT_EQ(e->GetPosition(), C2DPoint(44, 16)); // left, top of the third column, second row
}

TEST(TableLayout, FixedAndFractionalRows) {
  CTableLayoutCell table(0, 10, 0, 0);
  table.SetAutoSize(false);
  table.SetFixedSize(100, 200);
  // A fraction of -1 means none, so the height of 20 applies.
  table.AddRow(-1.0f, 20);
  auto* tall = Box(10, 50);
  table.AddChild(tall, CLayoutOptions(), true);
  table.AddRow(0.25f);
  auto* inFraction = Box(10, 5);
  CLayoutOptions half;
  half.SetHeight(0.5f);
  table.AddChild(inFraction, half, true);
  table.SetLayoutEnabled(true);

  EXPECT_EQ(table.GetRowHeights()[0], 20); // whatever the child measures
  EXPECT_EQ(table.GetRowHeights()[1], 45); // (200 - 20) * 0.25
  // The child's fraction is of its row, not of the table: 45 * 0.5 = 22.5, cut to 22.
  EXPECT_EQ(inFraction->GetSize().height, 22);

  // In the natural content height the fractional row counts 0.
  table.ComputeContentSize(true);
  // The two margins of 10 and the fixed row of 20; the box of 50 in that row does not count.
  EXPECT_EQ(table.GetContentSize().height, 20 + 20);
}

TEST(TableLayout, AnInvisibleChildTakesNoColumn) {
  CTableLayoutCell table(0, 0, 0, 0);
  table.AddRow();
  auto* a = Box(10, 5);
  auto* hidden = Box(99, 5);
  auto* b = Box(20, 5);
  hidden->SetVisible(false);
  table.AddChild(a, CLayoutOptions(), true);
  table.AddChild(hidden, CLayoutOptions(), true);
  table.AddChild(b, CLayoutOptions(), true);
  table.SetLayoutEnabled(true);
  // b moves up into the second column, and the hidden box's 99 widens nothing.
  EXPECT_EQ(table.GetColumnWidths()[1], 20);
  EXPECT_EQ(b->GetPosition().x, 10);
  EXPECT_EQ(hidden->GetPosition(), C2DPoint(0, 0));
}

// The rows hold 1, 3 and 2 children. With the row of 3 gone the count must come from the remaining
// rows, max(1, 2) = 2, and it does so without any layout having run.
TEST(TableLayout, RemovingTheWidestRowRecountsTheColumns) {
  CTableLayoutCell table(0, 0, 0, 0);
  table.AddRow();
  table.AddChild(Box(1, 1), CLayoutOptions(), true);
  ITableLayoutRow* wide = table.AddRow();
  for (int i = 0; i < 3; ++i)
    table.AddChild(Box(1, 1), CLayoutOptions(), true);
  table.AddRow();
  table.AddChild(Box(1, 1), CLayoutOptions(), true);
  table.AddChild(Box(1, 1), CLayoutOptions(), true);
  EXPECT_EQ(table.GetColumnCount(), 3);
  wide->Remove();
  EXPECT_EQ(table.GetColumnCount(), 2);
  EXPECT_EQ(table.GetRowCount(), 2);
}

TEST(TableLayout, PlacementWaitsForTheComputedSizes) {
  CTableLayoutCell table(0, 0, 0, 0);
  table.AddRow();
  auto* a = Box(10, 5);
  table.AddChild(a, CLayoutOptions(), true);
  table.SetLayoutEnabled(true);
  EXPECT_EQ(a->GetPosition(), C2DPoint(0, 0));
  table.SetLayoutEnabled(false);
  table.AddRow(); // the row count and the row heights disagree now
  auto* b = Box(10, 5);
  table.AddChild(b, CLayoutOptions(), true);
  // A position the table would not give, so that a placement by the table would show.
  b->Layout({77, 77});
  // The heights still cover one row, so the second has no place yet; placing b would need a height
  // that has not been computed.
  table.Layout({0, 0});
  EXPECT_EQ(b->GetPosition(), C2DPoint(77, 77)); // skipped
  table.SetLayoutEnabled(true);
  // Enabling the layout measures again, and the second row starts below the first, which is 5
  // high.
  EXPECT_EQ(b->GetPosition(), C2DPoint(0, 5));
}

TEST(TableLayout, InsertPositionsAndCurrentRows) {
  CTableLayoutCell table(0, 0, 0, 0);
  ITableLayoutRow* first = table.AddRow();
  auto* a = Box(1, 1);
  table.AddChild(a, CLayoutOptions(), true);
  ITableLayoutRow* second = table.AddRow();
  auto* b = Box(2, 1);
  table.AddChild(b, CLayoutOptions(), true);
  EXPECT_EQ(table.GetCurrentRow(), second);
  EXPECT_EQ(table.GetInsertPosition(), b); // the cursor stays at the end of the row
  // The insert position decides the current row too: choosing a in the first row makes that row
  // current, and the next child goes there instead of into the last row.
  table.SetInsertPosition(a);
  EXPECT_EQ(table.GetCurrentRow(), first);
  EXPECT_EQ(table.GetInsertPosition(), a);
  auto* c = Box(4, 1);
  table.AddChild(c, CLayoutOptions(), true); // after a in the first row
  table.SetLayoutEnabled(true);
  EXPECT_EQ(table.GetColumnCount(), 2);
  EXPECT_EQ(c->GetPosition().x, 2); // the second column, after the first (as wide as b)
  EXPECT_EQ(table.GetColumnWidths()[1], 4);
}

// Sizes, margins, spacings and positions anywhere in the int range (skins
// give them): content sizes saturate at the range's ends, and every child is
// placed somewhere within it.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// One group of equal children. The margin is used on both axes, and content is the expected
// content size and, with auto size on, the group's size as well.
struct SExtremeGroup {
  const char* name;
  ELayoutType type;
  int margin;
  int spacing;
  int childWidth;
  int childHeight;
  int children;
  int hPosition; // -1000: not set
  C2DSize content;
};

class ExtremeGroups : public testing::TestWithParam<SExtremeGroup> {};

// Checks the saturated content size, then lays the group out at opposite corners of the range. The
// second part has no expectations: it drives the placement sums with values whose plain int
// arithmetic would overflow, which is undefined behaviour.
TEST_P(ExtremeGroups, SaturateTheirContentAndPlaceEveryChild) {
  const SExtremeGroup& c = GetParam();
  CGroupLayoutCell group(0, 0, c.margin, c.margin, c.spacing, c.type);
  for (int i = 0; i < c.children; ++i) {
    CLayoutOptions options;
    options.SetFlex(1.0f);
    if (c.hPosition != -1000)
      options.SetHPosition(c.hPosition);
    group.AddChild(Box(c.childWidth, c.childHeight), options, true);
  }
  group.SetLayoutEnabled(true);
  EXPECT_EQ(group.GetContentSize(), c.content);
  EXPECT_EQ(group.GetSize(), c.content);
  // A fixed size far from the content's: the free space goes to the
  // flexible children, the alignment offsets span the whole range.
  for (const C2DSize fixed : {C2DSize(kMin, kMin), C2DSize(kMax, kMax)}) {
    group.SetAutoSize(false);
    group.SetFixedSize(fixed.width, fixed.height);
    group.SetHAlign(A::kHAlignRight);
    group.LayoutAt({kMax, kMin});
    group.LayoutAt({kMin, kMax});
  }
}

// PositionAtTheStart stays inside the range across: kMin + 10 + kMax = 9, the position, the box
// and the right margin. Down it gives 2 x kMax + kMin + 20 = kMax + 19, which saturates to kMax.
// PositionAtTheEnd leaves the range with its box, kMax + 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtremeGroups,
    testing::Values(
        SExtremeGroup{"LargestMargins", kLayoutHorizontal, kMax, 0, 10, 10, 1, -1000, C2DSize(kMax, kMax)},
        // Across, a negative room counts as none.
        SExtremeGroup{"SmallestMargins", kLayoutHorizontal, kMin, 0, 10, 10, 1, -1000, C2DSize(kMin, 0)},
        // 3 x 10 + 2 x kMax, not the sum after a first saturation.
        SExtremeGroup{"LargestSpacing", kLayoutHorizontal, 0, kMax, 10, 10, 3, -1000, C2DSize(kMax, 10)},
        SExtremeGroup{"LargestChildren", kLayoutVertical, 5, 5, kMax, kMax, 2, -1000, C2DSize(kMax, kMax)},
        // kMin + 2 x kMax = kMax - 1: the margins' sum alone leaves the range.
        SExtremeGroup{"StackOfTheSmallest", kLayoutStack, kMax, 0, kMin, kMin, 1, -1000,
                      C2DSize(kMax - 1, kMax - 1)},
        SExtremeGroup{"PositionAtTheEnd", kLayoutHorizontal, 0, 0, 10, 10, 1, kMax, C2DSize(kMax, 10)},
        SExtremeGroup{"PositionAtTheStart", kLayoutVertical, kMax, kMin, 10, 10, 2, kMin, C2DSize(kMin + 10 + kMax, kMax)}),
    [](const testing::TestParamInfo<SExtremeGroup>& info) { return info.param.name; });

// Each table has two columns and three rows, the third empty. Sums are saturated once at the end:
// with spacing kMin the width, 20 + kMin, is still exact, while the height, 20 + 2 x kMin, ends at
// kMin.
TEST(TableLayout, ExtremeMarginsSpacingsAndSizesSaturate) {
  const struct {
    int margin;
    int spacing;
    int childSize;
    C2DSize content;
  } cases[] = {
      {kMax, 0, 10, C2DSize(kMax, kMax)},
      {kMin, 0, 10, C2DSize(kMin, kMin)},
      // 2 x 10 + kMax across, 2 x 10 + 2 x kMax down (three rows).
      {0, kMax, 10, C2DSize(kMax, kMax)},
      {0, kMin, 10, C2DSize(kMin + 20, kMin)},
      {1, 1, kMax, C2DSize(kMax, kMax)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.margin << " " << c.spacing << " " << c.childSize);
    CTableLayoutCell table(c.margin, c.margin, c.spacing, c.spacing);
    for (int row = 0; row < 2; ++row) {
      table.AddRow();
      for (int column = 0; column < 2; ++column) {
        CLayoutOptions options;
        // The alignments vary by row and column so that right, bottom and centred offsets all meet
        // the extreme sizes.
        options.SetHAlign(row == 0 ? A::kHAlignRight : A::kHAlignCenter);
        options.SetVAlign(column == 0 ? A::kVAlignBottom : A::kVAlignCenter);
        table.AddChild(Box(c.childSize, c.childSize), options, true);
      }
    }
    // An empty fractional row adds no height of its own, but it does add a second vertical
    // spacing.
    table.AddRow(0.5f);
    table.SetLayoutEnabled(true);
    EXPECT_EQ(table.GetContentSize(), c.content);
    EXPECT_EQ(table.GetSize(), c.content);
    // As for the groups, the layouts at both corners are run for their arithmetic, and no
    // positions are compared.
    for (const C2DSize fixed : {C2DSize(kMin, kMin), C2DSize(kMax, kMax)}) {
      table.SetAutoSize(false);
      table.SetFixedSize(fixed.width, fixed.height);
      table.SetAlign(A::kHAlignCenter, A::kVAlignBottom);
      table.LayoutAt({kMax, kMin});
      table.LayoutAt({kMin, kMax});
    }
  }
}

} // namespace
