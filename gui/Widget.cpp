#include "gui/Widget.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "graphics/DrawSurface.h"
#include "gui/CallCommand.h"
#include "gui/InvalidationBatch.h"
#include "gui/LightWidget.h"
#include "gui/NativeEvents.h"
#include "gui/WidgetAdapter.h"
#include "gui/Window.h"
#include "gui/WindowClassManager.h"
#include "gui/WindowHelpers.h"

namespace Orrin::GUI {

namespace {

// Moves a new child window to the top of its siblings, without anything
// else: no size, no move, no redraw, no activation, no copy, no owner Z
// order, deferred erase, asynchronous (0x631B).
constexpr UINT kNewChildZOrderFlags = Platform::SWP_NOSIZE | Platform::SWP_NOMOVE | Platform::SWP_NOREDRAW |
                                      Platform::SWP_NOACTIVATE | Platform::SWP_NOCOPYBITS |
                                      Platform::SWP_NOOWNERZORDER | Platform::SWP_DEFERERASE |
                                      Platform::SWP_ASYNCWINDOWPOS;

void MoveNewChildToTop(HWND window) {
  if (IsChildWindow(window))
    SetWindowPos(window, nullptr, 0, 0, 0, 0, kNewChildZOrderFlags);
}

// A command over a callable, for the window work handed to the window's
// thread.

C2DRectangle Offset(const C2DRectangle& rectangle, const C2DPoint& delta) {
  return C2DRectangle(rectangle.x + delta.x, rectangle.y + delta.y, rectangle.width, rectangle.height);
}

// A widget's rectangle in its parent's client coordinates.
C2DRectangle RectangleInParent(IWidget& widget) {
  const C2DPoint position = widget.GetPositionInParent();
  const C2DSize size = widget.GetSize();
  return C2DRectangle(position.x, position.y, size.width, size.height);
}

// Invalidates, in the transparent visible toolkit widgets above the window
// among its siblings, what they cover of the areas (in the parent's client
// coordinates).
void InvalidateTransparentSiblingsAbove(HWND window, std::span<const C2DRectangle> areas) {
  for (HWND sibling = GetWindow(window, Platform::GW_HWNDPREV); sibling;
       sibling = GetWindow(sibling, Platform::GW_HWNDPREV)) {
    IWidget* widget = CWidgetBase::GetWidgetBaseFromHandle(sibling);
    if (!widget || !widget->IsTransparent() || !widget->IsVisible())
      continue;
    const C2DRectangle siblingRectangle = RectangleInParent(*widget);
    for (const C2DRectangle& inParent : areas) {
      const C2DRectangle common = inParent.Intersect(siblingRectangle);
      if (!common.IsEmpty())
        widget->InvalidateRectangle(Offset(common, C2DPoint(-siblingRectangle.x, -siblingRectangle.y)), false);
    }
  }
}

// The areas a batch noted, per window, in its parent's client coordinates.
using TNotedAreas = std::unordered_map<HWND, std::vector<C2DRectangle>>;

// A thread's batch: plain data, so that the thread needs no destructor
// registered for it (registering one allocates, and the C library ends the
// process when it cannot). The areas exist only while a batch is open: made
// at the first note, let go of when the outermost batch closes.
struct SInvalidationBatchState {
  int depth;
  TNotedAreas* noted;
};

thread_local SInvalidationBatchState t_batch = {0, nullptr};

// The areas noted in the open batch, made at the first note.
TNotedAreas& NotedAreas() {
  if (!t_batch.noted)
    t_batch.noted = new TNotedAreas;
  return *t_batch.noted;
}

// Invalidates in the widget what it covers of the region (the parent's
// client coordinates).
void InvalidateCoveredPart(IWidget& widget, Platform::HRGN below) {
  const C2DRectangle rectangle = RectangleInParent(widget);
  const Platform::HRGN covered = Platform::CreateRectRgn(0, 0, 0, 0);
  Graphics::SetRegionRectangles(covered, {&rectangle, 1});
  Platform::CombineRgn(covered, covered, below, Platform::kRgnAnd);
  std::vector<Platform::RECT> parts(std::size_t(std::max(0, Platform::GetRegionRects(covered, nullptr, 0))));
  Platform::GetRegionRects(covered, parts.data(), int(parts.size()));
  Platform::DeleteObject(covered);
  for (const Platform::RECT& r : parts)
    widget.InvalidateRectangle(
        C2DRectangle(r.left - rectangle.x, r.top - rectangle.y, r.right - r.left, r.bottom - r.top), false);
}

// What the per-window walks of InvalidateTransparentSiblingsAbove would do
// for every noted window, with one walk over each parent's children, from
// the bottom of the Z order up: the areas noted for the children passed so
// far are added to one region, and each transparent visible child gets its
// part of it.
void ApplyNotedAreas(const TNotedAreas& noted) {
  std::unordered_set<HWND> parents;
  for (const auto& entry : noted) {
    const HWND parent = Platform::GetParent(entry.first);
    if (!parent || !parents.insert(parent).second)
      continue;
    const HWND top = GetWindow(parent, Platform::GW_CHILD);
    if (!top)
      continue;
    const Platform::HRGN below = Platform::CreateRectRgn(0, 0, 0, 0);
    bool belowEmpty = true;
    std::vector<C2DRectangle> pending;
    for (HWND child = GetWindow(top, Platform::GW_HWNDLAST); child;
         child = GetWindow(child, Platform::GW_HWNDPREV)) {
      if (!pending.empty() || !belowEmpty) {
        IWidget* widget = CWidgetBase::GetWidgetBaseFromHandle(child);
        if (widget && widget->IsTransparent() && widget->IsVisible()) {
          if (!pending.empty()) {
            const Platform::HRGN added = Platform::CreateRectRgn(0, 0, 0, 0);
            Graphics::SetRegionRectangles(added, pending);
            Platform::CombineRgn(below, below, added, Platform::kRgnOr);
            Platform::DeleteObject(added);
            pending.clear();
            belowEmpty = Graphics::IsEmptyRegion(below);
          }
          if (!belowEmpty)
            InvalidateCoveredPart(*widget, below);
        }
      }
      if (const auto areas = noted.find(child); areas != noted.end())
        pending.insert(pending.end(), areas->second.begin(), areas->second.end());
    }
    Platform::DeleteObject(below);
  }
}

// A window that goes while a batch is open has its walk done at once: its
// siblings could not be found from it afterwards.
void ApplyNotedAreasOf(HWND window) {
  if (!t_batch.noted)
    return;
  const auto noted = t_batch.noted->find(window);
  if (noted == t_batch.noted->end())
    return;
  const std::vector<C2DRectangle> areas = std::move(noted->second);
  t_batch.noted->erase(noted);
  InvalidateTransparentSiblingsAbove(window, areas);
}

} // namespace

// CInvalidationBatch

CInvalidationBatch::CInvalidationBatch() { ++t_batch.depth; }

CInvalidationBatch::~CInvalidationBatch() {
  if (--t_batch.depth > 0 || !t_batch.noted)
    return;
  const std::unique_ptr<const TNotedAreas> held(std::exchange(t_batch.noted, nullptr));
  const TNotedAreas& noted = *held;
  try {
    ApplyNotedAreas(noted);
  } catch (...) {
    // Without memory for the walks, each parent is drawn again whole with
    // its children: more than the areas, and the window system does that
    // without memory.
    for (const auto& entry : noted) {
      try {
        if (const HWND parent = Platform::GetParent(entry.first))
          Platform::RedrawWindow(parent, nullptr, nullptr, Platform::RDW_INVALIDATE | Platform::RDW_ALLCHILDREN);
      } catch (...) {
      }
    }
  }
}

bool CInvalidationBatch::IsOpen() { return t_batch.depth > 0; }

// CWidgetRoot

CWidgetRoot::~CWidgetRoot() {
  m_deleted.Notify();
  SetHandle(nullptr);
  delete m_cursor;
}

void CWidgetRoot::SetEnabled(bool enabled) {
  if (StoreEnabled(enabled))
    m_enabledChanged.Notify();
}

bool CWidgetRoot::StoreEnabled(bool enabled) { return m_enabled.exchange(enabled) != enabled; }

bool CWidgetRoot::StoreVisible(bool visible) { return m_visible.exchange(visible) != visible; }

bool CWidgetRoot::StoreOpacity(float opacity) {
  if (opacity == m_opacity)
    return false;
  m_opacity = opacity;
  return true;
}

C2DSize CWidgetRoot::GetStoredSizeOrZero() const {
  return C2DSize(m_width == Platform::CW_USEDEFAULT ? 0 : m_width,
                 m_height == Platform::CW_USEDEFAULT ? 0 : m_height);
}

Graphics::C2DSize CWidgetRoot::GetSize() const {
  if (GetHandle())
    return GetWindowSize(GetHandle());
  return GetStoredSizeOrZero();
}

void CWidgetRoot::SetSize(const Graphics::C2DSize& size) { SetStoredSize(size.width, size.height); }

HWND CWidgetRoot::GetTopLevelWindowHandle() const { return GetHandle() ? GetTopLevelWindow(GetHandle()) : nullptr; }

void CWidgetRoot::SetVisible(bool visible) {
  if (StoreVisible(visible))
    m_visibilityChanged.Notify();
}

bool CWidgetRoot::IsVisible() const { return GetHandle() && IsWindowVisible(GetHandle()); }

void CWidgetRoot::SetPosition(const C2DPoint& position) {
  m_x = position.x;
  m_y = position.y;
  if (!GetHandle())
    return;
  if (GetPosition() != position)
    SetChildWindowPosition(GetHandle(), position);
  GetPosition();
}

void CWidgetRoot::Move(const C2DPoint& offset) {
  if (GetHandle()) {
    OffsetChildWindow(GetHandle(), offset);
    return;
  }
  m_x += offset.x;
  m_y += offset.y;
}

C2DPoint CWidgetRoot::GetPosition() {
  if (GetHandle()) {
    const C2DPoint position = GetWindowPositionInParent(GetHandle());
    m_x = position.x;
    m_y = position.y;
  }
  return C2DPoint(m_x, m_y);
}

void CWidgetRoot::BringToFront() {
  if (GetHandle())
    BringWindowToTopOfSiblings(GetHandle());
}

void CWidgetRoot::SetFocus(bool focus) {
  if (!GetHandle())
    return;
  if (focus)
    Platform::SetFocus(GetHandle());
  else if (Platform::GetFocus() == GetHandle())
    Platform::SetFocus(nullptr);
}

bool CWidgetRoot::HasFocus() const { return WindowHasFocus(GetHandle()); }

void CWidgetRoot::SetOpacity(float opacity) {
  if (StoreOpacity(std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f)))
    m_opacityChanged.Notify();
}

bool CWidgetRoot::HitTest(const C2DPoint& screenPoint) { return GetHandle() && WindowHitTest(GetHandle(), screenPoint); }

void CWidgetRoot::SetCursor(const ICursor* cursor) {
  ICursor* previous = m_cursor;
  m_cursor = cursor ? cursor->Clone() : nullptr;
  delete previous;
}

void CWidgetRoot::Destroy() {
  // WM_NCDESTROY detaches the widget and forgets the handle.
  if (GetHandle())
    DestroyWindow(GetHandle());
}

C2DSize CWidgetRoot::GetClientSize() {
  if (!GetHandle())
    return GetStoredSizeOrZero();
  Platform::RECT client;
  GetClientRect(GetHandle(), &client);
  return C2DSize(client.right - client.left, client.bottom - client.top);
}

C2DRectangle CWidgetRoot::GetClientRectangle() {
  if (GetHandle())
    return GetWindowClientRectangleOfChild(GetHandle());
  const C2DSize size = GetStoredSizeOrZero();
  return C2DRectangle(0, 0, size.width, size.height);
}

IWidget* CWidgetRoot::GetParent() {
  if (!IsChildWindow(GetHandle()))
    return nullptr;
  return CWidgetAdapter::GetWidgetFromHandle(Platform::GetParent(GetHandle()));
}

void CWidgetRoot::SetParent(IWidget& parent) {
  if (IsChildWindow(GetHandle()))
    SetChildWindowParent(GetHandle(), parent.GetHandle());
}

Containers::IIterator<IWidget>* CWidgetRoot::GetChildren() { return new CWidgetIterator(*this); }

void CWidgetRoot::PlaceAbove(IWidget& other) {
  if (GetHandle())
    PlaceWindowAbove(GetHandle(), other.GetHandle());
}

bool CWidgetRoot::IsTabStop() const { return IsTabStopWindow(GetHandle()); }

void CWidgetRoot::SetTabStop(bool tabStop) {
  if (GetHandle())
    SetWindowStyle(GetHandle(), Platform::WS_TABSTOP, tabStop);
}

C2DPoint CWidgetRoot::GetPositionInParent() {
  if (GetHandle())
    return GetWindowClientPosition(GetHandle());
  return GetScreenPosition();
}

C2DPoint CWidgetRoot::GetScreenPosition() {
  if (GetHandle())
    return GetWindowScreenPosition(GetHandle());
  return C2DPoint(m_x, m_y);
}

// CWidgetBase

CWidgetBase::CWidgetBase() { SetStoredSize(Platform::CW_USEDEFAULT, Platform::CW_USEDEFAULT); }

CWidgetBase::~CWidgetBase() {
  const HWND window = GetHandle();
  Detach();
  // Without a window nothing is asked of the window system (whose first use
  // makes its desktop: this may be the clean-up of a constructor that ran
  // out of memory).
  if (window && IsWindow(window))
    DestroyWindow(window);
}

IWidget* CWidgetBase::GetWidgetBaseFromHandle(HWND window) {
  auto* object = static_cast<CWidgetBase*>(GetWindowPointerProperty(window, kWidgetPropertyName));
  return object;
}

LRESULT CWidgetBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto* object = static_cast<CWidgetBase*>(GetWindowPointerProperty(window, kWidgetPropertyName))) {
    CWin32NativeEvent event(window, message, wParam, lParam);
    object->ProcessMessage(event);
    return event.GetResult();
  }
  return CallWindowProc(&Platform::DefWindowProc, window, message, wParam, lParam);
}

void CWidgetBase::Attach(CWidgetBase& object, HWND window) {
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLong(window, Platform::GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CWidgetBase::WindowProc)));
  SetWindowPointerProperty(&object, window, kWidgetPropertyName);
  object.SetHandle(window);
  object.m_invoker.SetTargetWindow(window);
  const bool toolkits = previous == &CWidgetBase::WindowProc || previous == &CWidget::ClassWindowProc;
  object.m_previousProc = toolkits ? nullptr : previous;
}

void CWidgetBase::Detach() {
  const HWND window = GetHandle();
  if (window) {
    // A window whose own class procedure is the toolkit's keeps the
    // toolkit's procedure, which serves a window without the property with
    // the default handling: it never gets a null procedure.
    if (m_previousProc)
      SetWindowLong(window, Platform::GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
    SetWindowPointerProperty(nullptr, window, kWidgetPropertyName);
  }
  m_previousProc = nullptr;
  SetHandle(nullptr);
  m_invoker.Detach();
}

void CWidgetBase::Destroy() {
  const HWND window = GetHandle();
  if (!window)
    return;
  if (IsWindow(window)) {
    // WM_NCDESTROY detaches the widget and forgets the handle.
    DestroyWindow(window);
    return;
  }
  // The handle is stale: the calls the handlers make on it fail quietly.
  CWin32NativeEvent destroy(window, Platform::WM_DESTROY, 0, 0);
  ProcessMessage(destroy);
  CWin32NativeEvent finalDestroy(window, Platform::WM_NCDESTROY, 0, 0);
  ProcessMessage(finalDestroy);
  if (GetHandle() == window)
    Detach();
}

bool CWidgetBase::IsOnWindowThread() const {
  const HWND window = GetHandle();
  return window && GetWindowThreadId(window) == Platform::GetCurrentThreadId();
}

void CWidgetBase::SetVisible(bool visible) {
  if (!StoreVisible(visible))
    return;
  // The command shows the flag as it is when it runs, so that commands
  // posted from several threads end with the last flag stored.
  if (GetHandle())
    GetThreadInvoker().AsyncInvoke(Detail::MakeCallCommand([this] { ApplyVisible(); }), true);
  VisibilityChanged().Notify();
}

void CWidgetBase::ApplyVisible() {
  const HWND window = GetHandle();
  if (!IsWindow(window))
    return;
  const bool visible = GetVisible();
  // What the widget covered is repainted before it goes, what it covers
  // after it came.
  if (!visible)
    InvalidateAll();
  ShowWindow(window, visible ? Platform::SW_SHOWNORMAL : Platform::SW_HIDE);
  if (visible)
    InvalidateAll();
}

// Enables the window as the flag says when it runs; the request it carries
// ends when the command goes, whether it ran or was dropped.
class CWidgetBase::CEnableCommand : public Core::ICommand {
public:
  explicit CEnableCommand(CWidgetBase& widget) : m_widget(widget) {}
  ~CEnableCommand() override { m_widget.m_enableRequests.fetch_sub(1, std::memory_order_acq_rel); }
  void Execute() override { m_widget.ApplyEnabled(); }

private:
  CWidgetBase& m_widget;
};

void CWidgetBase::SetEnabled(bool enabled) {
  // Counted before the flag changes: while a request is on its way, the
  // window's own WM_ENABLE does not overwrite the newer flag.
  m_enableRequests.fetch_add(1, std::memory_order_acq_rel);
  auto* request = new CEnableCommand(*this);
  if (!StoreEnabled(enabled)) {
    delete request;
    return;
  }
  if (!GetHandle())
    delete request;
  else if (IsOnWindowThread()) // only the window's own thread touches the window
    std::unique_ptr<CEnableCommand>(request)->Execute();
  else
    GetThreadInvoker().AsyncInvoke(request, true);
  EnabledChanged().Notify();
}

void CWidgetBase::ApplyEnabled() {
  const HWND window = GetHandle();
  if (!IsWindow(window))
    return;
  EnableWindow(window, IsEnabled());
  InvalidateAll();
}

void CWidgetBase::SetOpacity(float opacity) {
  const float clamped = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
  const HWND window = GetHandle();
  if (window && !IsChildWindow(window))
    SetWindowOpacity(window, clamped);
  if (!StoreOpacity(clamped))
    return;
  InvalidateAll();
  OpacityChanged().Notify();
}

void CWidgetBase::CallDefaultWindowProc(INativeEvent& event) {
  const HWND window = GetHandle();
  if (!window || event.GetHandle() != window) {
    event.SetResult(0);
    return;
  }
  event.SetResult(CallWindowProc(m_previousProc ? m_previousProc : &Platform::DefWindowProc, window,
                                 event.GetMessage(), event.GetWParam(), event.GetLParam()));
}

// Invalidation

void CWidgetBase::InvalidateRectangle(const C2DRectangle& rectangle, bool allChildren) {
  const HWND window = GetHandle();
  if (!window)
    return;
  const Platform::RECT rect{rectangle.x, rectangle.y, rectangle.x + rectangle.width,
                            rectangle.y + rectangle.height};
  InvalidateRect(window, &rect, true);
  RequestUpdate();
  InvalidateChildren(rectangle, allChildren);
}

void CWidgetBase::RequestUpdate() {
  if (!m_updatePending && m_autoUpdate)
    m_updatePending = GetThreadInvoker().AsyncInvoke(&m_updateCommand, false);
}

void CWidgetBase::InvalidateChildren(const C2DRectangle& rectangle, bool allChildren) {
  for (HWND child = GetWindow(GetHandle(), Platform::GW_CHILD); child;
       child = GetWindow(child, Platform::GW_HWNDNEXT)) {
    IWidget* widget = CWidgetAdapter::GetWidgetFromHandle(child);
    if (!widget || !(allChildren || widget->IsTransparent()) || !widget->IsVisible())
      continue;
    const C2DRectangle childRectangle = RectangleInParent(*widget);
    const C2DRectangle common = rectangle.Intersect(childRectangle);
    if (!common.IsEmpty())
      widget->InvalidateRectangle(Offset(common, C2DPoint(-childRectangle.x, -childRectangle.y)), allChildren);
  }
}

void CWidgetBase::InvalidateRegionOfWindow(Platform::HRGN region, std::span<const C2DRectangle> rectangles) {
  const HWND window = GetHandle();
  InvalidateRgn(window, region, true);
  RequestUpdate();
  if (GetWindow(window, Platform::GW_CHILD))
    for (const C2DRectangle& rectangle : rectangles)
      InvalidateChildren(rectangle, false);
}

void CWidgetBase::Invalidate(const C2DRectangle& rectangle) {
  if (!GetHandle() || !IsVisible())
    return;
  InvalidateRectangle(rectangle, false);
  InvalidateTransparentWidgetsAbove({&rectangle, 1});
}

void CWidgetBase::InvalidateRectangles(std::span<const C2DRectangle> rectangles) {
  if (!GetHandle() || !IsVisible())
    return;
  std::vector<C2DRectangle> parts;
  parts.reserve(rectangles.size());
  for (const C2DRectangle& rectangle : rectangles)
    if (!rectangle.IsEmpty())
      parts.push_back(rectangle);
  if (!parts.empty()) {
    const Platform::HRGN region = Platform::CreateRectRgn(0, 0, 0, 0);
    Graphics::SetRegionRectangles(region, parts);
    InvalidateRegionOfWindow(region, parts);
    Platform::DeleteObject(region);
  }
  InvalidateTransparentWidgetsAbove(parts);
}

void CWidgetBase::InvalidateTransparentWidgetsAbove(std::span<const C2DRectangle> rectangles) {
  IWidget* current = this;
  std::vector<C2DRectangle> areas(rectangles.begin(), rectangles.end());
  const bool batched = CInvalidationBatch::IsOpen();
  while (!areas.empty() && IsChildWindow(current->GetHandle())) {
    const HWND window = current->GetHandle();
    const C2DPoint offset = current->GetPositionInParent();
    for (C2DRectangle& area : areas)
      area = Offset(area, offset);
    if (batched) {
      std::vector<C2DRectangle>& noted = NotedAreas()[window];
      noted.insert(noted.end(), areas.begin(), areas.end());
    } else {
      InvalidateTransparentSiblingsAbove(window, areas);
    }
    current = GetWidgetBaseFromHandle(Platform::GetParent(window));
    if (!current)
      return;
  }
}

void CWidgetBase::InvalidateAll() {
  if (GetHandle() && IsVisible())
    Invalidate(GetClientRectangle());
}

void CWidgetBase::UpdateNow() {
  m_updatePending = false;
  if (const HWND window = GetHandle())
    UpdateWindow(window);
}

// Message processing

void CWidgetBase::ProcessMessage(INativeEvent& event) {
  Core::INotify* notify = nullptr;
  if (PreProcessMessage(event, notify))
    HandleMessage(event);
  PostProcessMessage(event, notify);
}

bool CWidgetBase::PreProcessMessage(INativeEvent& event, Core::INotify*& notify) {
  const HWND window = event.GetHandle();
  const LPARAM lParam = event.GetLParam();
  switch (event.GetMessage()) {
  case Platform::WM_DESTROY:
    ApplyNotedAreasOf(window);
    m_invoker.Detach();
    m_updatePending = false;
    return true;
  case Platform::WM_SIZE: {
    const C2DSize size = GetWindowSize(window);
    SetStoredSize(size.width, size.height);
    return true;
  }
  case Platform::WM_ENABLE:
    // A change made elsewhere; not one of ours still on its way, whose flag
    // is newer than the window's state.
    if (m_enableRequests.load(std::memory_order_acquire) == 0 && StoreEnabled(event.GetWParam() == 1))
      notify = &EnabledChanged();
    return true;
  case Platform::WM_SETCURSOR:
    if (ICursor* cursor = GetCursor()) {
      ShowCursorHandle(cursor->GetHandle());
      event.SetResult(1);
      return false;
    }
    return true;
  case Platform::WM_NOTIFY: {
    const auto* header = reinterpret_cast<const Platform::NMHDR*>(lParam);
    if (header && header->hwndFrom)
      event.SetResult(Platform::SendMessage(header->hwndFrom, Platform::ReflectedMessage(Platform::WM_NOTIFY),
                                            event.GetWParam(), lParam));
    return true;
  }
  case Platform::WM_COMMAND:
    if (lParam)
      event.SetResult(SendMessage(reinterpret_cast<HWND>(lParam),
                                  Platform::ReflectedMessage(Platform::WM_COMMAND), event.GetWParam(),
                                  lParam));
    return true;
  case Platform::WM_CTLCOLOREDIT:
  case Platform::WM_CTLCOLORSTATIC: {
    const HWND control = reinterpret_cast<HWND>(lParam);
    if (!GetWidgetBaseFromHandle(control))
      return true;
    event.SetResult(
        SendMessage(control, Platform::ReflectedMessage(event.GetMessage()), event.GetWParam(), lParam));
    return false;
  }
  case Platform::WM_TIMER:
    m_timerProvider.ExecuteTimer(UINT_PTR(event.GetWParam()));
    return true;
  case Platform::WM_MOUSEMOVE: {
    if (GetAutoFocus() && (!IsChildWindow(window) || HoverMayTakeFocus(GetChildWindowParent(window))))
      SetFocus(true);
    Platform::TRACKMOUSEEVENT track;
    track.dwFlags = Platform::TME_HOVER | Platform::TME_LEAVE;
    track.hwndTrack = window;
    track.dwHoverTime = std::uint32_t(m_hoverTime);
    Platform::TrackMouseEvent(&track);
    return true;
  }
  case Platform::WM_INVOKE:
    if (&GetThreadInvoker() == &m_invoker &&
        CWin32ThreadInvokerBase::IsInvocationMessage(Platform::WM_INVOKE, lParam) &&
        m_invoker.ExecuteRecord(event.GetWParam())) {
      event.SetResult(0);
      return false;
    }
    return true;
  default: return true;
  }
}

void CWidgetBase::PostProcessMessage(INativeEvent& event, Core::INotify* notify) {
  if (notify)
    notify->Notify();
  switch (event.GetMessage()) {
  case Platform::WM_CREATE:
    m_timerProvider.RearmTimers();
    break;
  case Platform::WM_DESTROY:
    Destroyed().Notify();
    break;
  case Platform::WM_SIZE:
    SizeChanged().Notify();
    break;
  case Platform::WM_SETFOCUS:
  case Platform::WM_KILLFOCUS:
    FocusChanged().Notify();
    break;
  case Platform::WM_MOUSEHOVER:
    MouseHover().Notify(CWin32PositionEvent(event).GetPosition());
    break;
  default: break;
  }
  Events().Notify(CWin32NativeEvent(event));
  if (event.GetMessage() == Platform::WM_NCDESTROY)
    Detach();
}

// CWidget

CWidget::CWidget() {
  ICursor* arrow = CCursor::Create(0);
  SetCursor(arrow);
  delete arrow;
}

CWidget::~CWidget() {
  DeleteOffscreens();
  DeleteDirtyRegion();
}

LRESULT CWidget::ClassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* create =
      message == Platform::WM_CREATE ? reinterpret_cast<const Platform::CREATESTRUCT*>(lParam) : nullptr;
  if (!create || !create->lpCreateParams)
    return CallWindowProc(&Platform::DefWindowProc, window, message, wParam, lParam);
  CWidget& widget = *static_cast<CWidget*>(create->lpCreateParams);
  Attach(widget, window);
  CWin32NativeEvent event(window, message, wParam, lParam);
  widget.ProcessMessage(event);
  MoveNewChildToTop(window);
  return event.GetResult();
}

bool CWidget::CreateChildWindow(HWND parent, bool clipChildren, bool doubleClicks, UINT classStyle) {
  if (GetHandle())
    Destroy();
  const Core::CCharString className = MakeWindowClassName(doubleClicks ? kDoubleClickClassSuffix : kChildClassSuffix);
  WNDCLASS windowClass;
  windowClass.style = classStyle | (doubleClicks ? Platform::CS_DBLCLKS : 0);
  windowClass.lpfnWndProc = &CWidget::ClassWindowProc;
  windowClass.hInstance = GetModuleInstance();
  windowClass.lpszClassName = className.GetString();
  CWin32WindowClassManager::GetInstance().Register(windowClass);
  std::uint32_t style = Platform::WS_CHILD | Platform::WS_CLIPSIBLINGS;
  if (clipChildren)
    style |= Platform::WS_CLIPCHILDREN;
  if (GetVisible())
    style |= Platform::WS_VISIBLE;
  if (!IsEnabled())
    style |= Platform::WS_DISABLED;
  const C2DPoint position = GetPositionInParent();
  const HWND window = CreateWindowEx(0, className.GetString(), nullptr, style, position.x, position.y,
                                     GetStoredWidth(), GetStoredHeight(), parent, nullptr, GetModuleInstance(),
                                     static_cast<CWidget*>(this));
  return window != nullptr;
}

bool CWidget::CreateChildWindow(IWidget& parent, bool doubleClicks, UINT classStyle) {
  return CreateChildWindow(parent.GetHandle(), true, doubleClicks, classStyle);
}

bool CWidget::CreateAttachedWindow(std::uint32_t exStyle, const char* className, const char* text,
                                   std::uint32_t style, IWidget* parent) {
  if (GetHandle())
    Destroy();
  if (GetVisible())
    style |= Platform::WS_VISIBLE;
  if (!IsEnabled())
    style |= Platform::WS_DISABLED;
  const C2DPoint position = GetPositionInParent();
  const HWND window = CreateWindowEx(exStyle, className, text, style, position.x, position.y, GetStoredWidth(),
                                     GetStoredHeight(), parent ? parent->GetHandle() : nullptr, nullptr, nullptr,
                                     nullptr);
  if (!window)
    return false;
  Attach(*this, window);
  MoveNewChildToTop(window);
  return true;
}

bool CWidget::CreateInWindow(IWindow& window) {
  IWidget* host = CWidgetAdapter::GetWidgetFromHandle(window.GetHandle());
  if (!host)
    return false;
  const bool created = DoCreate(*host);
  window.SetContentWidget(this, false);
  return created;
}

bool CWidget::CreateInLightParent(ILightWidget& parent) {
  // A light widget has no window of its own: the child goes into its host's
  // window, offset by the light widget's place there. Without a host (the
  // light widget is not shown anywhere yet) nothing is created.
  IWidget* host = parent.GetHostWidget();
  if (!host)
    return false;
  const C2DPoint origin = parent.GetPositionInWindow();
  const C2DPoint position = GetPosition();
  SetPosition(C2DPoint(position.x + origin.x, position.y + origin.y));
  return DoCreate(*host);
}

bool CWidget::HitTestClient(const C2DPoint& clientPoint) {
  if (!IsMouseSensitive())
    return false;
  const HWND window = GetHandle();
  if (!IsTransparent() || !IsChildWindow(window))
    return true;
  Graphics::I2DGraphics* graphics = GetGraphics();
  if (!graphics || Platform::GetCapture() == window)
    return true;
  return graphics->HitTest(clientPoint);
}

bool CWidget::IsTransparent() const {
  if (!IsChildWindow(GetHandle()))
    return false;
  Graphics::I2DGraphics* graphics = const_cast<CWidget*>(this)->GetGraphics();
  if (!graphics || GetOpacity() < 1.0f)
    return GetOpacity() < 1.0f;
  return graphics->IsTransparent();
}

void CWidget::SetSize(const Graphics::C2DSize& size) {
  SetStoredSize(size.width, size.height);
  if (const HWND window = GetHandle()) {
    if (GetSize() != size)
      SetWindowClientSize(window, size);
  } else if (Graphics::I2DGraphics* graphics = GetGraphics()) {
    graphics->SetSize(size);
  }
}

} // namespace Orrin::GUI
