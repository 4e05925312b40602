// Layout cells that carry widgets: a light widget cell gives its widget the
// cell's place and size and lays its children out inside the widget; a
// native widget cell does the same through a client group at the client
// area's origin, and adds the widget's frame to an automatic size. Hidden
// layout branches hide the widgets they carry.

#include <gtest/gtest.h>

#include "LightWidgetTestSupport.h"
#include "gui/WidgetLayoutCells.h"

namespace OrrinTest {
namespace {

using namespace Orrin::Layout;
namespace A = Orrin::Core::Align;

CLayoutOptions TopLeft() {
  CLayoutOptions options;
  options.SetHAlign(A::kHAlignLeft);
  options.SetVAlign(A::kVAlignTop);
  return options;
}

TEST(LightWidgetLayoutCell, ChildrenArePlacedInsideTheLightWidget) {
  Strings log;
  CTestLight parent("parent", log, kRed, C2DRectangle(0, 0, 30, 20));
  CTestLight child("child", log, kRed, C2DRectangle(0, 0, 10, 10));
  parent.AddChild(child, false);
  CGroupLayoutCell outer(0, 0, 40, 30, 0, kLayoutHorizontal);
  auto* cell = new CLightWidgetLayoutCell(parent, 5, 5, 0, kLayoutHorizontal);
  cell->AddChild(new CLightWidgetLayoutCell(child, 0, 0, 0, kLayoutHorizontal), TopLeft(), true);
  outer.AddChild(cell, TopLeft(), true);
  outer.SetLayoutEnabled(true);
  EXPECT_EQ(parent.GetPosition(), C2DPoint(40, 30));
  EXPECT_EQ(parent.GetSize(), C2DSize(30, 20));
  EXPECT_EQ(cell->GetPosition(), C2DPoint(40, 30));
  EXPECT_EQ(child.GetPosition(), C2DPoint(5, 5)); // relative to the light widget
  parent.RemoveChild(child);
}

TEST(LightWidgetLayoutCell, TheCellKeepsTheSizeItTookFirst) {
  Strings log;
  CTestLight widget("w", log, kRed, C2DRectangle(0, 0, 30, 20));
  CLightWidgetLayoutCell cell(widget, 0, 0, 0, kLayoutHorizontal);
  cell.SetLayoutEnabled(true);
  EXPECT_EQ(cell.GetSize(), C2DSize(30, 20));
  widget.SetSize(C2DSize(50, 50)); // by code
  cell.UpdateLayout();
  EXPECT_EQ(cell.GetSize(), C2DSize(30, 20));
  EXPECT_EQ(widget.GetSize(), C2DSize(30, 20)); // the layout gives it the cell's size
  cell.SetFixedSize(60, 10);
  EXPECT_EQ(cell.GetSize(), C2DSize(60, 10));
  EXPECT_EQ(widget.GetSize(), C2DSize(60, 10));
}

TEST(LightWidgetLayoutCell, AHiddenBranchHidesItsWidgetsAndShowsOnlyTheWishedOnes) {
  Strings log;
  CTestLight a("a", log, kRed, C2DRectangle(0, 0, 10, 10));
  CTestLight b("b", log, kRed, C2DRectangle(0, 0, 10, 10));
  CGroupLayoutCell root(0, 0, 0, 0, 0, kLayoutHorizontal);
  auto* branch = new CGroupLayoutCell(0, 0, 0, 0, 0, kLayoutHorizontal);
  auto* cellA = new CLightWidgetLayoutCell(a, 0, 0, 0, kLayoutHorizontal);
  auto* cellB = new CLightWidgetLayoutCell(b, 0, 0, 0, kLayoutHorizontal);
  branch->AddChild(cellA, CLayoutOptions(), true);
  branch->AddChild(cellB, CLayoutOptions(), true);
  root.AddChild(branch, CLayoutOptions(), true);
  root.SetLayoutEnabled(true);
  cellB->SetWidgetVisible(false);
  EXPECT_TRUE(a.GetVisible());
  EXPECT_FALSE(b.GetVisible());
  branch->SetVisible(false);
  EXPECT_FALSE(a.GetVisible());
  EXPECT_FALSE(b.GetVisible());
  branch->SetVisible(true);
  EXPECT_TRUE(a.GetVisible());
  EXPECT_FALSE(b.GetVisible());
  EXPECT_TRUE(cellA->GetWidgetVisible());
  EXPECT_FALSE(cellB->GetWidgetVisible());
}

// A native widget with a frame of 2 pixels on each side.
class CFramedWidget : public CTestWidget {
public:
  C2DRectangle GetClientRectangle() override {
    const C2DSize size = GetSize();
    return C2DRectangle(2, 2, size.width - 4, size.height - 4);
  }
  C2DSize GetClientSize() override {
    const C2DSize size = GetSize();
    return C2DSize(size.width - 4, size.height - 4);
  }
};

TEST(WidgetLayoutCell, AnAutomaticSizeAddsTheWidgetsFrame) {
  CFramedWidget widget;
  widget.SetSize(C2DSize(50, 30));
  CWidgetLayoutCell cell(widget, 0, 0, 0, kLayoutHorizontal);
  auto* child = new CGroupLayoutCell(100, 10, 0, 0, 0, kLayoutHorizontal);
  child->SetAutoSize(false);
  cell.AddChild(child, TopLeft(), true);
  EXPECT_EQ(cell.GetChildCount(), 1); // the outer group holds only the client group
  EXPECT_TRUE(cell.GetClientGroup().HasChild(child));
  cell.SetAutoWidth(true);
  cell.SetLayoutEnabled(true);
  EXPECT_EQ(cell.GetSize(), C2DSize(104, 30));
  EXPECT_EQ(widget.GetSize(), C2DSize(104, 30));
  EXPECT_EQ(cell.GetClientGroup().GetSize(), C2DSize(100, 26));
  EXPECT_EQ(cell.GetClientGroup().GetPosition(), C2DPoint(2, 2)); // the client area's origin
  EXPECT_EQ(child->GetPosition(), C2DPoint(2, 2));

  cell.DeleteChild(child);
  EXPECT_EQ(cell.GetClientGroup().GetChildCount(), 0);
  cell.DeleteChild(&cell.GetClientGroup()); // not a child of the client group: nothing happens
  EXPECT_EQ(cell.GetChildCount(), 1);
}

TEST(WidgetLayoutCell, TheWidgetFollowsTheCellsPlaceAndVisibility) {
  CTestWidget widget;
  widget.SetSize(C2DSize(40, 20));
  CGroupLayoutCell root(0, 0, 7, 3, 0, kLayoutHorizontal);
  auto* cell = new CWidgetLayoutCell(widget, 0, 0, 0, kLayoutHorizontal);
  root.AddChild(cell, TopLeft(), true);
  root.SetLayoutEnabled(true);
  EXPECT_EQ(widget.GetPosition(), C2DPoint(7, 3));
  EXPECT_EQ(widget.GetSize(), C2DSize(40, 20));
  cell->SetWidgetVisible(false);
  EXPECT_FALSE(widget.GetVisible());
  cell->SetWidgetVisible(true);
  EXPECT_TRUE(widget.GetVisible());
  root.SetVisible(false);
  EXPECT_FALSE(widget.GetVisible());
}

} // namespace
} // namespace OrrinTest
