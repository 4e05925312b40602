/*
 * Scrolls one content widget inside a pane and switches between the pages of a tab control. The
 * pane keeps no scroll position of its own: scroll messages, wheel, keys and ScrollIntoView work
 * out a target from the bar's position and pass it to ScrollTo, which shifts the child windows by
 * the distance the bar really moved. The ranges follow the content's size through a listener and
 * the client size through WM_SIZE. In the tab widget the control's selection decides which page
 * shows, so a tab's index in the control must match its page's index in m_pages.
 */
#include "gui/PaneWidgets.h"

#include "gui/WindowHelpers.h"
#include "platform/gui/Controls.h"

namespace Orrin::GUI::Widgets {

namespace {

// The system window colour of the toolkit's helpers.
constexpr int kWindowColor = 1;

int BarOf(bool vertical) { return vertical ? Platform::SB_VERT : Platform::SB_HORZ; }

} // namespace

// CScrollablePane

CScrollablePane::CScrollablePane()
    : CMouseTarget(&CWidget::GetMouseTarget()), CKeyboardTarget(&CWidget::GetKeyboardTarget()),
      m_background(GetSystemColor(kWindowColor), true) {}

// The size listener given to the content is a member of this pane, so it has to be unregistered
// before the members are destroyed.
CScrollablePane::~CScrollablePane() { SetContent(nullptr); }

bool CScrollablePane::DoCreate(IWidget& parent) { return CreateChildWindow(parent.GetHandle(), true, false, 0); }

void CScrollablePane::SetContent(IWidget* content) {
  // Unsubscribing first keeps the old content from resizing ranges that are no longer its own. It
  // also leaves a single registration when the same widget is set again.
  if (IWidget* old = m_content.GetObject())
    old->GetSizeChangedEventProvider().RemoveListener(&m_contentSizeCommand);
  m_content.Set(content, false);
  if (content) {
    content->GetSizeChangedEventProvider().AddListener(m_contentSizeCommand);
    // Reparenting needs both windows; without them only the position and the ranges are set here.
    if (GetHandle() && content->GetHandle())
      content->SetParent(*this);
    content->SetPosition(C2DPoint(0, 0));
  }
  UpdateScrollBars();
}

void CScrollablePane::SetRanges() {
  // Showing or hiding one bar changes the client size the other one pages
  // by: each page is read when its bar is set.
  Platform::SCROLLINFO info;
  info.fMask = Platform::SIF_RANGE | Platform::SIF_PAGE;
  info.nMin = 0;
  info.nMax = m_contentHeight;
  // The page is unsigned: a negative height would turn into a huge page, so it is raised to 0
  // first.
  info.nPage = UINT(std::max(0, GetClientSize().height));
  SetScrollInfo(GetHandle(), Platform::SB_VERT, &info, true);
  info.nMax = m_contentWidth;
  info.nPage = UINT(std::max(0, GetClientSize().width));
  SetScrollInfo(GetHandle(), Platform::SB_HORZ, &info, true);
}

void CScrollablePane::UpdateScrollBars() {
  IWidget* content = m_content.GetObject();
  const C2DSize size = content ? content->GetSize() : C2DSize(0, 0);
  // Runs at each size notification of the content, so an unchanged size leaves the bars alone. A
  // change of the client size alone does not get past this test; WM_SIZE calls SetRanges directly
  // for that reason.
  if (size.width == m_contentWidth && size.height == m_contentHeight)
    return;
  m_contentWidth = size.width;
  m_contentHeight = size.height;
  SetRanges();
}

int CScrollablePane::GetScrollPosition(bool vertical) const {
  Platform::SCROLLINFO info;
  info.fMask = Platform::SIF_POS;
  if (!GetHandle() || !GetScrollInfo(GetHandle(), BarOf(vertical), &info))
    return 0;
  return info.nPos;
}

// The bar, not the caller, decides where scrolling ends. If the last position is 300 and the pane
// stands at 290, a request for 320 reads back as 300, and the contents move by 290 - 300 = -10,
// that is 10 pixels up. At 300 the same request changes nothing and returns early.
void CScrollablePane::ScrollTo(bool vertical, int position) {
  const HWND window = GetHandle();
  if (!window)
    return;
  Platform::SCROLLINFO info;
  info.fMask = Platform::SIF_ALL;
  GetScrollInfo(window, BarOf(vertical), &info);
  const int old = info.nPos;
  info.fMask = Platform::SIF_POS;
  info.nPos = position;
  SetScrollInfo(window, BarOf(vertical), &info, true);
  info.fMask = Platform::SIF_POS;
  GetScrollInfo(window, BarOf(vertical), &info);
  if (info.nPos == old)
    return;
  // With no rectangle given, ScrollWindow moves the child windows too, which is what carries the
  // content widget along.
  if (vertical)
    ScrollWindow(window, 0, old - info.nPos, nullptr, nullptr);
  else
    ScrollWindow(window, old - info.nPos, 0, nullptr, nullptr);
  // Paints the uncovered strip at once, so that it does not lag behind during a drag.
  UpdateWindow(window);
}

void CScrollablePane::ScrollVertically(int lines) {
  if (lines != 0)
    ScrollTo(true, GetScrollPosition(true) + lines * m_verticalStep);
}

void CScrollablePane::ScrollHorizontally(int lines) {
  if (lines != 0)
    ScrollTo(false, GetScrollPosition(false) + lines * m_horizontalStep);
}

void CScrollablePane::ScrollIntoView(HWND window) {
  const HWND pane = GetHandle();
  if (!pane || !window || !IsChild(pane, window))
    return;
  Platform::RECT rect{};
  Platform::RECT client{};
  // The window's rectangle comes in screen coordinates and is converted to the pane's client
  // coordinates. There the view starts at 0, so client.right and client.bottom are its sizes.
  GetWindowRect(window, &rect);
  GetClientRect(pane, &client);
  Platform::POINT topLeft{rect.left, rect.top};
  Platform::POINT bottomRight{rect.right, rect.bottom};
  ScreenToClient(pane, &topLeft);
  ScreenToClient(pane, &bottomRight);
  // For a view of 200, a window at 250 to 290 gives delta 90 and ends flush with the far edge. One
  // at 50 to 300 is too large: 100 would push its start to -50, so delta becomes 50 and the start
  // shows. One at -30 to 10 gives -30, which scrolls back.
  auto bring = [this](bool vertical, int low, int high, int size) {
    int delta = high > size ? high - size : 0;
    if (low - delta < 0)
      delta = low;
    if (delta != 0)
      ScrollTo(vertical, GetScrollPosition(vertical) + delta);
  };
  if (HasVerticalScrollBar())
    bring(true, int(topLeft.y), int(bottomRight.y), int(client.bottom));
  if (HasHorizontalScrollBar())
    bring(false, int(topLeft.x), int(bottomRight.x), int(client.right));
}

void CScrollablePane::ScrollPage(bool down) {
  Platform::SCROLLINFO info;
  info.fMask = Platform::SIF_PAGE;
  if (!GetHandle() || !GetScrollInfo(GetHandle(), Platform::SB_VERT, &info) || info.nPage == 0)
    return;
  const int page = int(info.nPage);
  ScrollTo(true, GetScrollPosition(true) + (down ? page : -page));
}

bool CScrollablePane::HasHorizontalScrollBar() const {
  return HasWindowStyle(GetHandle(), Platform::WS_HSCROLL);
}

bool CScrollablePane::HasVerticalScrollBar() const {
  return HasWindowStyle(GetHandle(), Platform::WS_VSCROLL);
}

void CScrollablePane::ShowHorizontalScrollBar() {
  if (GetHandle())
    SetWindowStyle(GetHandle(), Platform::WS_HSCROLL, true);
}

void CScrollablePane::ShowVerticalScrollBar() {
  if (GetHandle())
    SetWindowStyle(GetHandle(), Platform::WS_VSCROLL, true);
}

void CScrollablePane::HandleMessage(INativeEvent& event) {
  const UINT message = event.GetMessage();
  if (message == Platform::WM_SIZE) {
    // The base class handles the new size first. Then the pages are set again, because they are
    // the client size.
    CWidget::HandleMessage(event);
    SetRanges();
    event.SetResult(0);
    return;
  }
  if (message != Platform::WM_VSCROLL && message != Platform::WM_HSCROLL) {
    CWidget::HandleMessage(event);
    return;
  }
  const bool vertical = message == Platform::WM_VSCROLL;
  Platform::SCROLLINFO info;
  info.fMask = Platform::SIF_ALL;
  GetScrollInfo(event.GetHandle(), BarOf(vertical), &info);
  const int step = vertical ? m_verticalStep : m_horizontalStep;
  const int page = int(info.nPage);
  int position = info.nPos;
  switch (Platform::LOWORD(event.GetWParam())) {
  case Platform::SB_LINEUP:
    position -= step;
    break;
  case Platform::SB_LINEDOWN:
    position += step;
    break;
  case Platform::SB_PAGEUP:
    position -= page;
    break;
  case Platform::SB_PAGEDOWN:
    position += page;
    break;
  case Platform::SB_THUMBTRACK:
    // The track position is read from the bar because the message itself carries only 16 bits of
    // it.
    position = info.nTrackPos;
    break;
  case Platform::SB_TOP:
    if (vertical)
      position = info.nMin;
    break;
  case Platform::SB_BOTTOM:
    // The maximum lies beyond the last reachable position when a page is set; ScrollTo gets the
    // clamped value.
    if (vertical)
      position = info.nMax;
    break;
  default: break;
  }
  if (position != info.nPos)
    ScrollTo(vertical, position);
  event.SetResult(0);
}

void CScrollablePane::OnMouseWheel(const IMouseWheelEvent& event) {
  if (!HasVerticalScrollBar()) {
    CMouseTarget::OnMouseWheel(event);
    return;
  }
  // Positive steps mean the wheel was turned away from the user, which scrolls up, so the sign is
  // reversed.
  ScrollVertically(-event.GetWheelSteps());
}

void CScrollablePane::OnKeyDown(const IKeyEvent& event) {
  // One message can stand for several repeats of a held key: a count of 3 with a step of 10
  // scrolls 30 pixels. A count of 0 still scrolls one line; the page keys ignore the count.
  const int repeat = std::max(1, event.GetRepeatCount());
  switch (event.GetKey()) {
  case kKeyUp: ScrollVertically(-repeat); break;
  case kKeyDown: ScrollVertically(repeat); break;
  case kKeyLeft: ScrollHorizontally(-repeat); break;
  case kKeyRight: ScrollHorizontally(repeat); break;
  case kKeyPageUp: ScrollPage(false); break;
  case kKeyPageDown: ScrollPage(true); break;
  default: CKeyboardTarget::OnKeyDown(event); break;
  }
}

// Scroll keys are claimed only along a bar the pane has; the others stay available to the parent
// window.
bool CScrollablePane::WantsKey(const IKeyEvent& event) {
  switch (event.GetKey()) {
  case kKeyLeft:
  case kKeyRight: return HasHorizontalScrollBar();
  case kKeyUp:
  case kKeyDown:
  case kKeyPageUp:
  case kKeyPageDown: return HasVerticalScrollBar();
  default: return CKeyboardTarget::WantsKey(event);
  }
}

// CTabWidget

CTabWidget::CTabWidget() { CWidget::SetSize(C2DSize(200, 200)); }

CTabWidget::~CTabWidget() { Clear(); }

bool CTabWidget::DoCreate(IWidget& parent) {
  // The tab control's window class belongs to the common controls, so they are loaded before the
  // window is created.
  LoadCommonControls();
  // The pages live inside the control: it must not paint over them.
  const bool created =
      CreateAttachedWindow(0, Platform::WC_TABCONTROL, "",
                           Platform::WS_CHILD | Platform::WS_TABSTOP | Platform::WS_CLIPCHILDREN, &parent);
  SetDefaultGUIFont(GetHandle());
  SetCurrentTab(m_currentTab);
  return created;
}

ICreatableWidget* CTabWidget::GetPage(int index) const {
  if (index < 0 || index >= int(m_pages.size()))
    return nullptr;
  return m_pages[std::size_t(index)].page;
}

void CTabWidget::AddTab(const char* title, ICreatableWidget* page) {
  const int index = m_tabCount;
  if (GetHandle()) {
    Platform::TCITEM item;
    item.mask = Platform::TCIF_TEXT | Platform::TCIF_IMAGE;
    // -1 means the tab has no image.
    item.iImage = -1;
    item.pszText = const_cast<char*>(title ? title : "");
    SendMessage(GetHandle(), Platform::TCM_INSERTITEM, WPARAM(index), LPARAM(&item));
  }
  // The page must be in the list before ShowCurrentPage looks it up. Ownership 0 makes Clear
  // forget the page without destroying it.
  m_pages.push_back({page, 0});
  // The control selects the first tab put into it by itself. Reading the selection back makes
  // index 0 match, so the first page shows at once while later ones are hidden.
  if (GetHandle())
    m_currentTab = int(SendMessage(GetHandle(), Platform::TCM_GETCURSEL, 0, 0));
  if (index == m_currentTab)
    ShowCurrentPage();
  else if (page)
    page->SetVisible(false);
  ++m_tabCount;
}

void CTabWidget::HidePage(int index) {
  if (ICreatableWidget* page = GetPage(index))
    page->SetVisible(false);
}

void CTabWidget::ShowCurrentPage() {
  if (!GetHandle())
    return;
  const int current = int(SendMessage(GetHandle(), Platform::TCM_GETCURSEL, 0, 0));
  if (current == -1)
    return;
  ICreatableWidget* page = GetPage(current);
  if (!page)
    return;
  // Creation is put off until the tab is first shown, with this widget as the parent.
  if (!page->IsCreated())
    page->Create(static_cast<IWidget&>(*this));
  page->SetVisible(true);
}

void CTabWidget::SetCurrentTab(int index) {
  m_currentTab = index;
  if (!GetHandle())
    return;
  // The message returns the tab selected before, or -1 for none. As it raises no selection
  // notifications, the pages are switched here instead of in HandleMessage.
  const int previous = int(SendMessage(GetHandle(), Platform::TCM_SETCURSEL, WPARAM(index), 0));
  if (previous != -1 && previous != index)
    HidePage(previous);
  ShowCurrentPage();
}

int CTabWidget::GetCurrentTab() {
  if (GetHandle())
    m_currentTab = int(SendMessage(GetHandle(), Platform::TCM_GETCURSEL, 0, 0));
  return m_currentTab;
}

void CTabWidget::Clear() {
  if (GetHandle())
    SendMessage(GetHandle(), Platform::TCM_DELETEALLITEMS, 0, 0);
  m_tabCount = 0;
  for (SPage& page : m_pages)
    if (page.ownership == 1 && page.page)
      page.page->Destroy();
  m_pages.clear();
  m_imageList = nullptr;
}

void CTabWidget::HandleMessage(INativeEvent& event) {
  if (event.GetMessage() == Platform::ReflectedMessage(Platform::WM_NOTIFY)) {
    const auto* header = reinterpret_cast<const Platform::NMHDR*>(event.GetLParam());
    // Arrives before the change, so the control still reports the tab being left, whose page is
    // hidden. Result 0 allows the change; a nonzero one would block it.
    if (header && int(header->code) == Platform::TCN_SELCHANGING) {
      HidePage(int(SendMessage(GetHandle(), Platform::TCM_GETCURSEL, 0, 0)));
      event.SetResult(0);
      return;
    }
    // Arrives after the change, so the same query now gives the new tab.
    if (header && int(header->code) == Platform::TCN_SELCHANGE) {
      ShowCurrentPage();
      m_currentTab = int(SendMessage(GetHandle(), Platform::TCM_GETCURSEL, 0, 0));
      event.SetResult(0);
      return;
    }
  }
  CWidget::HandleMessage(event);
}

} // namespace Orrin::GUI::Widgets
