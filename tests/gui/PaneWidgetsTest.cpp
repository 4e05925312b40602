// The scrollable pane scrolling by its bars, keys and the wheel, and the tab
// widget switching its pages.

#include <gtest/gtest.h>

#include "gui/NativeEvents.h"
#include "gui/PaneWidgets.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedInput.h"
#include "WidgetTestSupport.h"

namespace OrrinTest {
namespace {

using Orrin::GUI::Widgets::CScrollablePane;
using Orrin::GUI::Widgets::CTabWidget;

class CPaneTest : public CWidgetTest {
protected:
  // A 100 x 80 pane with both bars over a content of the given size.
  void MakePane(const C2DSize& contentSize) {
    ASSERT_TRUE(CreateAt(m_pane, Host(), C2DRectangle(10, 10, 100, 80)));
    m_pane.ShowVerticalScrollBar();
    m_pane.ShowHorizontalScrollBar();
    m_content.SetSize(contentSize);
    ASSERT_TRUE(CreateAt(m_content, m_pane, C2DRectangle(0, 0, contentSize.width, contentSize.height)));
    m_pane.SetContent(&m_content);
    P::PumpUntilIdle();
  }
  int ContentY() { return m_content.GetPositionInParent().y; }
  int ContentX() { return m_content.GetPositionInParent().x; }
  int Client(bool height) {
    const C2DSize size = m_pane.GetClientSize();
    return height ? size.height : size.width;
  }
  void Bar(P::UINT message, int request) {
    P::SendMessage(m_pane.GetHandle(), message, P::MAKEWPARAM(unsigned(request), 0), 0);
  }

  // The content outlives the pane.
  CCustomWidget m_content;
  CScrollablePane m_pane;
  P::CScriptedInput m_input;
};

TEST_F(CPaneTest, WithAVerticalStepOf20LinesWheelNotchesAndPagesMoveTheContent) {
  MakePane(C2DSize(300, 1000));
  m_pane.SetVerticalStep(20);
  m_pane.SetHorizontalStep(5);
  m_pane.SetFocus(true);
  P::PumpUntilIdle();
  m_input.Key(P::VK_DOWN);
  EXPECT_EQ(ContentY(), -20);
  EXPECT_EQ(m_pane.GetScrollPosition(true), 20);
  // A notch towards the user scrolls down.
  m_input.MoveTo(m_pane.GetHandle(), P::POINT{20, 20});
  m_input.Wheel(-1);
  EXPECT_EQ(ContentY(), -40);
  m_input.Wheel(1);
  EXPECT_EQ(ContentY(), -20);
  m_input.Key(P::VK_NEXT);
  EXPECT_EQ(ContentY(), -20 - Client(true));
  m_input.Key(P::VK_PRIOR);
  EXPECT_EQ(ContentY(), -20);
  m_input.Key(P::VK_RIGHT);
  EXPECT_EQ(ContentX(), -5);
  m_input.Key(P::VK_LEFT);
  EXPECT_EQ(ContentX(), 0);
}

TEST_F(CPaneTest, TheBarsRequestsScrollAndTheEndsClamp) {
  MakePane(C2DSize(300, 1000));
  m_pane.SetVerticalStep(20);
  Bar(P::WM_VSCROLL, P::SB_LINEDOWN);
  EXPECT_EQ(ContentY(), -20);
  Bar(P::WM_VSCROLL, P::SB_PAGEDOWN);
  EXPECT_EQ(ContentY(), -20 - Client(true));
  Bar(P::WM_VSCROLL, P::SB_TOP);
  EXPECT_EQ(ContentY(), 0);
  // Past the top: clamped, nothing moves.
  Bar(P::WM_VSCROLL, P::SB_LINEUP);
  EXPECT_EQ(ContentY(), 0);
  EXPECT_EQ(m_pane.GetScrollPosition(true), 0);
  Bar(P::WM_VSCROLL, P::SB_BOTTOM);
  const int bottom = ContentY();
  EXPECT_LT(bottom, -800);
  EXPECT_GE(bottom + 1000, Client(true) - 1);
  Bar(P::WM_VSCROLL, P::SB_LINEDOWN);
  m_pane.ScrollVertically(3);
  EXPECT_EQ(ContentY(), bottom);
  // Horizontal requests: lines and pages; SB_RIGHT does nothing.
  Bar(P::WM_HSCROLL, P::SB_LINERIGHT);
  EXPECT_EQ(ContentX(), -1);
  Bar(P::WM_HSCROLL, P::SB_RIGHT);
  EXPECT_EQ(ContentX(), -1);
  Bar(P::WM_HSCROLL, P::SB_PAGERIGHT);
  EXPECT_EQ(ContentX(), -1 - Client(false));
  // A content that grows later widens the range.
  m_content.SetSize(C2DSize(300, 2000));
  P::PumpUntilIdle();
  Bar(P::WM_VSCROLL, P::SB_BOTTOM);
  EXPECT_LT(ContentY(), -1800);
}

TEST_F(CPaneTest, ClickingTheBarsArrowsScrollsByLines) {
  MakePane(C2DSize(300, 1000));
  m_pane.SetVerticalStep(20);
  P::RECT window{};
  P::GetWindowRect(m_pane.GetHandle(), &window);
  // The lower arrow of the vertical bar, above the horizontal bar.
  const C2DSize client = m_pane.GetClientSize();
  const P::POINT arrow{window.left + client.width + 4, window.top + client.height - 4};
  m_input.Click(arrow);
  EXPECT_EQ(ContentY(), -20);
  m_input.Click(arrow);
  EXPECT_EQ(ContentY(), -40);
  // The upper arrow.
  m_input.Click(P::POINT{window.left + client.width + 4, window.top + 4});
  EXPECT_EQ(ContentY(), -20);
}

TEST_F(CPaneTest, AContentSmallerThanThePaneDoesNotScroll) {
  MakePane(C2DSize(50, 40));
  m_pane.SetFocus(true);
  P::PumpUntilIdle();
  m_input.Key(P::VK_DOWN);
  m_input.Key(P::VK_NEXT);
  m_input.Key(P::VK_RIGHT);
  EXPECT_EQ(ContentY(), 0);
  EXPECT_EQ(ContentX(), 0);
  // Without bars the arrows are not taken.
  CScrollablePane bare;
  ASSERT_TRUE(CreateAt(bare, Host(), C2DRectangle(120, 10, 50, 50)));
  EXPECT_FALSE(bare.HasVerticalScrollBar());
  EXPECT_FALSE(bare.HasHorizontalScrollBar());
  CWin32NativeEvent native(bare.GetHandle(), P::WM_KEYDOWN, P::VK_DOWN, 1);
  CWin32KeyEvent event(native);
  EXPECT_FALSE(bare.GetKeyboardTarget().WantsKey(event));
  // The small content's ranges fit one page: the bars went away.
  EXPECT_FALSE(m_pane.HasVerticalScrollBar());
  EXPECT_FALSE(m_pane.GetKeyboardTarget().WantsKey(event));
  m_content.SetSize(C2DSize(50, 400));
  P::PumpUntilIdle();
  EXPECT_TRUE(m_pane.HasVerticalScrollBar());
  EXPECT_TRUE(m_pane.GetKeyboardTarget().WantsKey(event));
  m_pane.SetContent(nullptr);
  EXPECT_EQ(m_pane.GetContent(), nullptr);
}

// A page that counts its creations.
class CPage : public CCustomWidget {
public:
  int creations = 0;

protected:
  bool DoCreate(IWidget& parent) override {
    ++creations;
    return CCustomWidget::DoCreate(parent);
  }
};

class CTabTest : public CWidgetTest {
protected:
  P::POINT TabCenter(CTabWidget& tabs, int index) {
    P::RECT rect{};
    P::SendMessage(tabs.GetHandle(), P::TCM_GETITEMRECT, P::WPARAM(index), P::LPARAM(&rect));
    return P::POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  static bool Shown(CPage& page) { return page.IsCreated() && page.IsVisible(); }
  P::CScriptedInput m_input;
};

TEST_F(CTabTest, PagesShowWithTheirTabs) {
  CTabWidget tabs;
  EXPECT_EQ(tabs.GetSize(), C2DSize(200, 200));
  ASSERT_TRUE(CreateAt(tabs, Host(), C2DRectangle(0, 0, 190, 150)));
  CPage general, midi, automation;
  for (CPage* page : {&general, &midi, &automation}) {
    page->SetPosition(C2DPoint(4, 28));
    page->SetSize(C2DSize(180, 110));
  }
  tabs.AddTab("General", &general);
  // The first tab's page shows only when the control reports it selected.
  EXPECT_EQ(Shown(general), tabs.GetCurrentTab() == 0);
  tabs.AddTab("MIDI", &midi);
  tabs.AddTab("Automation", &automation);
  EXPECT_EQ(tabs.GetTabCount(), 3);
  EXPECT_FALSE(midi.IsCreated());
  tabs.SetCurrentTab(0);
  P::PumpUntilIdle();
  EXPECT_TRUE(Shown(general));
  EXPECT_EQ(general.creations, 1);
  tabs.SetCurrentTab(2);
  P::PumpUntilIdle();
  EXPECT_FALSE(general.IsVisible());
  EXPECT_TRUE(Shown(automation));
  EXPECT_FALSE(midi.IsCreated());

  // Switching with the mouse hides exactly the old page and shows the new
  // one, created on its first showing.
  m_input.Click(tabs.GetHandle(), TabCenter(tabs, 1));
  EXPECT_EQ(tabs.GetCurrentTab(), 1);
  EXPECT_TRUE(Shown(midi));
  EXPECT_EQ(midi.creations, 1);
  EXPECT_FALSE(automation.IsVisible());
  EXPECT_FALSE(general.IsVisible());
  m_input.Click(tabs.GetHandle(), TabCenter(tabs, 0));
  m_input.Click(tabs.GetHandle(), TabCenter(tabs, 1));
  EXPECT_EQ(midi.creations, 1);
  EXPECT_TRUE(Shown(midi));
  EXPECT_FALSE(general.IsVisible());
  tabs.Clear();
  EXPECT_EQ(tabs.GetTabCount(), 0);
  EXPECT_EQ(tabs.GetPage(0), nullptr);
}

} // namespace
} // namespace OrrinTest
