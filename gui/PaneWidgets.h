#pragma once
// Container widgets of the settings dialog: the scrollable pane, which shows
// one content widget larger than itself and scrolls it with the window's
// scroll bars, the arrow and page keys and the mouse wheel; and the tab
// widget, which shows one page widget per tab of the system's tab control
// and hides the others.

#include <vector>

#include "core/Commands.h"
#include "core/Ownership.h"
#include "graphics/Drawers.h"
#include "gui/Buttons.h"

namespace Orrin::GUI::Widgets {

class CScrollablePane : public CWidget, public CMouseTarget, public CKeyboardTarget {
public:
  CScrollablePane();
  // Lets go of the content first.
  ~CScrollablePane() override;

  // The pane becomes the content's parent; the content sits at (0, 0) and
  // its size sets the scroll ranges, also when it changes later. Null:
  // no content. The pane never owns a content given here.
  void SetContent(IWidget* content);
  IWidget* GetContent() const { return m_content.GetObject(); }
  // Sets the ranges to the content's size (pages: the client size) when the
  // content's size changed.
  void UpdateScrollBars();
  // Scroll by lines of the step's pixels; the bars clamp.
  void ScrollVertically(int lines);
  void ScrollHorizontally(int lines);
  // One page (the client height) down or up.
  void ScrollPage(bool down);
  // Pixels per line (1 at first).
  void SetHorizontalStep(int step) { m_horizontalStep = step; }
  void SetVerticalStep(int step) { m_verticalStep = step; }
  bool HasHorizontalScrollBar() const;
  bool HasVerticalScrollBar() const;
  void ShowHorizontalScrollBar();
  void ShowVerticalScrollBar();
  // The bar's position (pixels scrolled).
  int GetScrollPosition(bool vertical) const;
  // Scrolls (along the bars the pane has) as little as brings the window, a
  // descendant of the pane, whole into the view; a window larger than the
  // view shows its top or left edge. Anything else is left alone.
  void ScrollIntoView(HWND window);

  // The system window colour.
  Graphics::I2DGraphics* GetGraphics() override { return &m_background; }
  IMouseTarget& GetMouseTarget() override { return *this; }
  IKeyboardTarget& GetKeyboardTarget() override { return *this; }
  void HandleMessage(INativeEvent& event) override;

  // IMouseTarget: the wheel scrolls when there is a vertical bar.
  void OnMouseWheel(const IMouseWheelEvent& event) override;
  // IKeyboardTarget: arrows and page keys scroll where there is a bar.
  void OnKeyDown(const IKeyEvent& event) override;
  bool WantsKey(const IKeyEvent& event) override;

protected:
  bool DoCreate(IWidget& parent) override;

private:
  // Ranges of the content size, pages of the client size.
  void SetRanges();
  // Sets the bar's position, reads it back (clamped) and moves the window's
  // contents when it moved.
  void ScrollTo(bool vertical, int position);

  Graphics::CColorDrawer m_background;
  int m_contentWidth = 0;
  int m_contentHeight = 0;
  int m_horizontalStep = 1;
  int m_verticalStep = 1;
  Core::TOwnership<IWidget> m_content;
  Core::TCommand<CScrollablePane> m_contentSizeCommand{this, &CScrollablePane::UpdateScrollBars};
};

class CTabWidget : public CWidget {
public:
  // 200 x 200.
  CTabWidget();
  // Clears the tabs (owned pages destroyed).
  ~CTabWidget() override;

  // A tab at the end, showing the page (not owned) when it is selected; the
  // control takes the tab only once its window exists.
  void AddTab(const char* title, ICreatableWidget* page);
  // Selects the tab without a notification, hides the previous page and
  // shows the new one.
  void SetCurrentTab(int index);
  int GetCurrentTab();
  int GetTabCount() const { return m_tabCount; }
  ICreatableWidget* GetPage(int index) const;
  // Removes every tab; owned pages are destroyed.
  void Clear();

  void HandleMessage(INativeEvent& event) override;

protected:
  bool DoCreate(IWidget& parent) override;

private:
  struct SPage {
    ICreatableWidget* page;
    int ownership;
  };
  // Creates the current tab's page when needed, and shows it.
  void ShowCurrentPage();
  void HidePage(int index);

  int m_tabCount = 0;
  void* m_imageList = nullptr;
  std::vector<SPage> m_pages;
  int m_currentTab = -1;
};

} // namespace Orrin::GUI::Widgets
