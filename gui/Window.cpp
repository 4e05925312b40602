/*
 * Keeps a top-level window's size, position, title, visibility, enabled state and opacity in an
 * object that can exist before and after its native window, and links the two while the window
 * lives. CreateTopLevelWindow builds the native window from the stored state; WindowProc attaches
 * the object during WM_CREATE and from then on finds it through a window property. A message
 * passes through PreProcessMessage, which stores new state and may consume it, then HandleMessage,
 * then PostProcessMessage, which tells the listeners. Detach has to come before the object goes,
 * so that late messages no longer reach it. A separate manager tracks the default button that the
 * Return key clicks.
 */
#include "gui/Window.h"

#include <algorithm>
#include <cmath>

#include "gui/Buttons.h"
#include "gui/CallCommand.h"
#include "gui/NativeEvents.h"
#include "gui/Widget.h"
#include "gui/WidgetAdapter.h"
#include "gui/WindowClassManager.h"
#include "gui/WindowHelpers.h"
#include "platform/graphics/Gdi.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/DialogKeys.h"

namespace Orrin::GUI {

namespace {

// For calls that change the z-order alone: the zeros passed as place and size are ignored, and
// neither activation nor the owner's place in the order changes.
constexpr UINT kNoMoveSizeFlags =
    Platform::SWP_NOMOVE | Platform::SWP_NOSIZE | Platform::SWP_NOACTIVATE | Platform::SWP_NOOWNERZORDER;

// The window rectangle's size.
C2DSize OuterSize(HWND window) {
  Platform::RECT rect;
  // A handle without a rectangle counts as 0 by 0, so callers never compute with an unfilled
  // rectangle.
  if (!GetWindowRect(window, &rect))
    return C2DSize(0, 0);
  return C2DSize(rect.right - rect.left, rect.bottom - rect.top);
}

} // namespace

// CDefaultButtonManager

class CDefaultButtonManager::CButtonFocusCommand : public Core::ICommand {
public:
  CButtonFocusCommand(CDefaultButtonManager& manager, IButton& button) : m_manager(manager), m_button(button) {}
  // Goes through the whole of SetDefaultButton, so the former default button loses its mark in the
  // same step.
  void Execute() override { m_manager.SetDefaultButton(&m_button); }

private:
  CDefaultButtonManager& m_manager;
  IButton& m_button;
};

class CDefaultButtonManager::CButtonDeletedCommand : public Core::ICommand {
public:
  CButtonDeletedCommand(CDefaultButtonManager& manager, IButton& button) : m_manager(manager), m_button(button) {}
  void Execute() override { m_manager.OnButtonDeleted(&m_button); }

private:
  CDefaultButtonManager& m_manager;
  IButton& m_button;
};

// A null button marks an entry whose button has been deleted. Its event providers went with it, so
// listeners are taken off only while the button is set; the commands belong to the entry and are
// freed either way.
void CDefaultButtonManager::Release(SEntry& entry) {
  if (entry.button) {
    entry.button->GetFocusChangedEventProvider().RemoveListener(entry.focusCommand);
    if (entry.deletedEvent)
      entry.deletedEvent->RemoveListener(entry.deletedCommand);
  }
  delete entry.focusCommand;
  delete entry.deletedCommand;
}

CDefaultButtonManager::~CDefaultButtonManager() {
  for (SEntry& entry : m_buttons)
    Release(entry);
}

void CDefaultButtonManager::SetDefaultButton(IButton* button) {
  if (!button) {
    m_current = nullptr;
    return;
  }
  // Listeners are added once per button: making a known button the default again adds no second
  // entry. Entries of deleted buttons hold null and match nothing here.
  const bool known = std::any_of(m_buttons.begin(), m_buttons.end(),
                                 [button](const SEntry& entry) { return entry.button == button; });
  if (!known) {
    SEntry entry{button, new CButtonFocusCommand(*this, *button), nullptr, nullptr};
    button->GetFocusChangedEventProvider().AddListener(entry.focusCommand);
    // Only a button that is also a CWidgetRoot offers a deleted event. Any other button has to be
    // taken out with Unregister before it is deleted, since nothing reports its end here.
    if (auto* widget = dynamic_cast<CWidgetRoot*>(button)) {
      entry.deletedEvent = &widget->GetDeletedEventProvider();
      entry.deletedCommand = new CButtonDeletedCommand(*this, *button);
      entry.deletedEvent->AddListener(entry.deletedCommand);
    }
    m_buttons.push_back(entry);
  }
  // The old button is unmarked before the new one is marked, so two are not marked at once.
  // Choosing the current button again skips this and just repeats its mark.
  if (m_current && m_current != button)
    m_current->SetDefault(false);
  button->SetDefault(true);
  m_current = button;
}

void CDefaultButtonManager::OnButtonDeleted(IButton* button) {
  // The deletion command is running: it stays until the manager goes; the
  // dying button is not touched.
  for (SEntry& entry : m_buttons) {
    if (entry.button == button) {
      // The entry stays in the list with a null button, which tells Release that no listener is
      // left to remove.
      entry.button = nullptr;
      delete entry.focusCommand;
      entry.focusCommand = nullptr;
    }
  }
  if (m_current == button)
    m_current = nullptr;
}

void CDefaultButtonManager::Unregister(IButton& button) {
  for (auto it = m_buttons.begin(); it != m_buttons.end();) {
    if (it->button == &button) {
      // Release comes before the erase, because the entry holds the last pointers to its two
      // commands. The erase returns the next entry, so the iterator is not advanced as well.
      Release(*it);
      it = m_buttons.erase(it);
    } else {
      ++it;
    }
  }
  if (m_current == &button)
    m_current = nullptr;
}

// CWindowRoot

CWindowRoot::CWindowRoot() : m_width(Platform::CW_USEDEFAULT), m_height(Platform::CW_USEDEFAULT) {}

CWindowRoot::~CWindowRoot() {
  if (m_window && IsWindow(m_window))
    DestroyWindow(m_window);
  StopListeningToContent();
}

// Has to run while m_content still holds the old widget, since the size listener is removed
// through it. Afterwards a widget that outlives this window no longer points at m_fitCommand.
void CWindowRoot::StopListeningToContent() {
  if (IWidget* content = m_content.GetObject())
    content->GetSizeChangedEventProvider().RemoveListener(&m_fitCommand);
  if (m_contentDeletedEvent)
    m_contentDeletedEvent->RemoveListener(&m_contentDeletedCommand);
  m_contentDeletedEvent = nullptr;
}

void CWindowRoot::OnContentDeleted() {
  // The widget is being deleted elsewhere: nothing of it is touched.
  m_contentDeletedEvent = nullptr;
  // Ownership is given up before the pointer is cleared; otherwise replacing an owned widget could
  // delete it a second time.
  m_content.SetOwned(false);
  m_content.Set(nullptr, false);
}

// Returns true when the value really changed. The exchange is one atomic step, so if two threads
// both disable an enabled window, one gets true and one false, and the change is announced once.
bool CWindowRoot::StoreEnabled(bool enabled) { return m_enabled.exchange(enabled) != enabled; }

bool CWindowRoot::StoreVisible(bool visible) { return m_visible.exchange(visible) != visible; }

void CWindowRoot::SetEnabled(bool enabled) {
  if (StoreEnabled(enabled))
    m_enabledChanged.Notify();
}

// This is the outer size, frame included. Without a window it is the stored pair, which may still
// be CW_USEDEFAULT; CWindowBase turns that into 0.
Graphics::C2DSize CWindowRoot::GetSize() const {
  if (m_window)
    return OuterSize(m_window);
  return C2DSize(m_width, m_height);
}

void CWindowRoot::SetSize(const Graphics::C2DSize& size) {
  if (!m_window) {
    StoreSize(size.width, size.height);
    return;
  }
  // A size the window already has is not sent again, so FitToContent comes to rest once the window
  // fits.
  if (OuterSize(m_window) != size)
    SetWindowPos(m_window, nullptr, 0, 0, size.width, size.height,
                 Platform::SWP_NOMOVE | Platform::SWP_NOZORDER | Platform::SWP_NOACTIVATE);
  StoreSize(size.width, size.height);
}

HWND CWindowRoot::GetTopLevelWindowHandle() const {
  // The handle returned is that of the owner window, so a window without an owner gives null even
  // while it exists.
  return m_window ? GetWindow(m_window, Platform::GW_OWNER) : nullptr;
}

void CWindowRoot::SetVisible(bool visible) {
  // Here the wish is just recorded and announced; CWindowBase replaces this method to show or hide
  // the native window too.
  if (StoreVisible(visible))
    m_visibilityChanged.Notify();
}

// Asks the system, not the stored flag. The two can differ between a SetVisible call and the later
// run of ApplyVisible.
bool CWindowRoot::IsVisible() const { return m_window && IsWindowVisible(m_window); }

void CWindowRoot::SetPosition(const C2DPoint& position) {
  if (m_window && GetWindowScreenPosition(m_window) != position)
    SetWindowPositionKeepSize(m_window, position);
  StorePosition(position.x, position.y);
}

void CWindowRoot::Move(const C2DPoint& offset) {
  const C2DPoint position = GetPosition();
  SetPosition(C2DPoint(position.x + offset.x, position.y + offset.y));
}

// Reading the position also refreshes the stored one, so the last place read is still returned
// once the window is gone.
C2DPoint CWindowRoot::GetPosition() {
  if (m_window) {
    const C2DPoint position = GetWindowScreenPosition(m_window);
    StorePosition(position.x, position.y);
  }
  return C2DPoint(m_x, m_y);
}

void CWindowRoot::BringToFront() {
  if (m_window)
    SetWindowPos(m_window, Platform::HWND_TOP, 0, 0, 0, 0, kNoMoveSizeFlags);
}

bool CWindowRoot::IsTransparent() const {
  return m_window && (GetWindowLong(m_window, Platform::GWL_EXSTYLE) & Platform::WS_EX_LAYERED);
}

void CWindowRoot::SetFocus(bool focus) {
  if (!m_window)
    return;
  if (focus)
    Platform::SetFocus(m_window);
  else if (Platform::GetFocus() == m_window)
    Platform::SetFocus(nullptr);
}

bool CWindowRoot::HasFocus() const { return WindowHasFocus(m_window); }

void CWindowRoot::SetOpacity(float opacity) {
  // NaN has to be caught first: it compares false with everything, so it would pass through the
  // clamp and never equal the stored value. It counts as opaque. Otherwise 1.7 becomes 1.0 and
  // -0.2 becomes 0.0.
  const float clamped = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
  if (clamped == m_opacity)
    return;
  m_opacity = clamped;
  if (m_window)
    SetWindowOpacity(m_window, clamped);
  m_opacityChanged.Notify();
}

void CWindowRoot::Destroy() {
  if (m_window)
    DestroyWindow(m_window);
}

C2DSize CWindowRoot::GetClientSize() {
  if (!m_window)
    return GetSize();
  Platform::RECT client;
  GetClientRect(m_window, &client);
  return C2DSize(client.right - client.left, client.bottom - client.top);
}

C2DRectangle CWindowRoot::GetClientRectangle() {
  if (!m_window) {
    const C2DSize size = GetSize();
    return C2DRectangle(0, 0, size.width, size.height);
  }
  Platform::RECT client;
  GetClientRect(m_window, &client);
  return C2DRectangle(client.left, client.top, client.right - client.left, client.bottom - client.top);
}

void CWindowRoot::SetTopMost() {
  if (m_window)
    SetWindowPos(m_window, Platform::HWND_TOPMOST, 0, 0, 0, 0, kNoMoveSizeFlags);
}

void CWindowRoot::SetTitle(const char* title) {
  m_title = title ? title : "";
  if (m_window)
    SetWindowTextString(m_window, m_title.GetString());
}

const char* CWindowRoot::GetTitle() {
  // A live window's text replaces the stored title first. The pointer returned leads into m_title,
  // so a later GetTitle or SetTitle may make it stale.
  if (m_window)
    m_title = GetWindowTextString(m_window);
  return m_title.GetString() ? m_title.GetString() : "";
}

IWidget* CWindowRoot::GetContentWidget() {
  // Content set through SetContentWidget comes first; without it the adapter is asked for the
  // widget that belongs to this window's handle.
  if (IWidget* content = m_content.GetObject())
    return content;
  return m_window ? CWidgetAdapter::GetWidgetFromHandle(m_window) : nullptr;
}

void CWindowRoot::SetContentWidget(IWidget* widget, bool owned) {
  // The old widget's listeners go first, while it can still be reached; Set may let go of it. A
  // null widget just clears the content.
  StopListeningToContent();
  m_content.Set(widget, owned);
  if (!widget)
    return;
  if (auto* root = dynamic_cast<CWidgetRoot*>(widget)) {
    m_contentDeletedEvent = &root->GetDeletedEventProvider();
    m_contentDeletedEvent->AddListener(m_contentDeletedCommand);
  }
  // Needs both handles. If this window is not created yet, CreateTopLevelWindow does the same step
  // afterwards.
  if (m_window && widget->GetHandle() && GetChildWindowParent(widget->GetHandle()) != m_window)
    SetChildWindowParent(widget->GetHandle(), m_window);
  widget->GetSizeChangedEventProvider().AddListener(&m_fitCommand);
}

void CWindowRoot::FitToContent() {
  IWidget* content = m_content.GetObject();
  if (!content || !m_window)
    return;
  const C2DSize contentSize = content->GetSize();
  const C2DSize size = GetSize();
  Platform::RECT client;
  GetClientRect(m_window, &client);
  // Adding the difference between content and client area keeps the frame's share. With a window
  // of 316 by 239, a client area of 300 by 200 and content of 400 by 250, the new size is 416 by
  // 289.
  SetSize(C2DSize(size.width + contentSize.width - client.right, size.height + contentSize.height - client.bottom));
}

// CWindowBase

CWindowBase::~CWindowBase() {
  // RunModal may be on the stack below this destructor; the flag tells it not to touch the object
  // again.
  if (m_deletedInModalLoop)
    *m_deletedInModalLoop = true;
  const HWND window = GetHandle();
  if (window) {
    // Detached before it is destroyed: the messages sent during destruction then find no object
    // and cannot reach one whose derived parts are already gone.
    Detach();
    if (IsWindow(window))
      DestroyWindow(window);
  }
  // Detach returns early when there is no handle, so the invoker is released here for that case as
  // well.
  m_invoker.Detach();
}

CWindowBase* CWindowBase::GetWindowFromHandle(HWND window) {
  if (!window || !IsWindow(window))
    return nullptr;
  // The property has to hold exactly a CWindowBase pointer, as Attach stores it; a pointer to
  // another base could have a different address.
  return static_cast<CWindowBase*>(GetWindowPointerProperty(window, kWindowPropertyName));
}

LRESULT CWindowBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWindowBase* object = GetWindowFromHandle(window);
  // Messages that arrive before WM_CREATE find no object and get the default handling. WM_CREATE
  // carries the pointer given to CreateWindowEx, and attaching here lets this same message go
  // through the object.
  if (!object && message == Platform::WM_CREATE && lParam) {
    const auto* creation = reinterpret_cast<const Platform::CREATESTRUCT*>(lParam);
    object = static_cast<CWindowBase*>(creation->lpCreateParams);
    if (object)
      object->Attach(window);
  }
  if (!object)
    return DefWindowProc(window, message, wParam, lParam);
  CWin32NativeEvent event(window, message, wParam, lParam);
  object->ProcessMessage(event);
  return event.GetResult();
}

void CWindowBase::Attach(HWND window) {
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLong(window, Platform::GWL_WNDPROC));
  // If the window already uses this procedure, nothing is saved. Saving it would make
  // CallDefaultWindowProc call WindowProc again without end.
  if (previous != &CWindowBase::WindowProc) {
    m_savedProc = previous;
    SetWindowLong(window, Platform::GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindowBase::WindowProc));
  } else {
    m_savedProc = nullptr;
  }
  SetWindowPointerProperty(this, window, kWindowPropertyName);
  SetHandle(window);
  m_invoker.SetTargetWindow(window);
}

void CWindowBase::Detach() {
  const HWND window = GetHandle();
  if (!window)
    return;
  // A window that is already gone needs no restoring, but the object's own fields are cleared in
  // either case.
  if (IsWindow(window)) {
    if (m_savedProc)
      SetWindowLong(window, Platform::GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_savedProc));
    RemoveProp(window, kWindowPropertyName);
  }
  m_savedProc = nullptr;
  SetHandle(nullptr);
  m_invoker.Detach();
}

void CWindowBase::CallDefaultWindowProc(INativeEvent& event) {
  // The replaced procedure serves the attached window alone; a window whose class uses WindowProc
  // directly has none and goes to DefWindowProc.
  if (m_savedProc && event.GetHandle() == GetHandle())
    event.SetResult(CallWindowProc(m_savedProc, event.GetHandle(), event.GetMessage(), event.GetWParam(),
                                   event.GetLParam()));
  else
    event.SetResult(DefWindowProc(event.GetHandle(), event.GetMessage(), event.GetWParam(), event.GetLParam()));
}

void CWindowBase::ProcessMessage(INativeEvent& event) {
  Core::INotify* notify = nullptr;
  // A false result skips HandleMessage, yet PostProcessMessage still runs, so a consumed message
  // is broadcast too. The notification found beforehand is held back until the message has been
  // handled.
  if (PreProcessMessage(event, notify))
    HandleMessage(event);
  PostProcessMessage(event, notify);
}

bool CWindowBase::PreProcessMessage(INativeEvent& event, Core::INotify*& notify) {
  const HWND window = event.GetHandle();
  switch (event.GetMessage()) {
  case Platform::WM_MOVE:
  case Platform::WM_SIZE: {
    // The message carries the client area's size, while the stored size is the outer one, so it is
    // measured afresh.
    const C2DSize size = OuterSize(window);
    StoreSize(size.width, size.height);
    return true;
  }
  case Platform::WM_ENABLE:
    // After SetEnabled the value is already stored, so the WM_ENABLE it causes brings no second
    // notification; a change made from outside does.
    if (StoreEnabled(event.GetWParam() != 0))
      notify = &EnabledChanged();
    return true;
  case Platform::WM_KEYDOWN: {
    const EKeyCode key = TranslateVirtualKey(int(event.GetWParam()));
    // Return is consumed even without a default button, and Escape even when it does not close the
    // window. Neither key press gets to HandleMessage.
    if (key == kKeyReturn) {
      if (IButton* button = GetDefaultButtonManager().GetDefaultButton())
        button->Click();
      return false;
    }
    if (key == kKeyEscape) {
      if (GetCloseOnEscape())
        DestroyWindow(window);
      return false;
    }
    return true;
  }
  case Platform::WM_TIMER:
    m_timerProvider.ExecuteTimer(UINT_PTR(event.GetWParam()));
    return true;
  case Platform::WM_INVOKE:
    // The message is consumed only if it is marked as an invocation and its record could be run;
    // otherwise it continues like any other.
    if (CWin32ThreadInvokerBase::IsInvocationMessage(Platform::WM_INVOKE, event.GetLParam()) &&
        m_invoker.ExecuteRecord(event.GetWParam())) {
      event.SetResult(0);
      return false;
    }
    return true;
  default: return true;
  }
}

void CWindowBase::HandleMessage(INativeEvent& event) {
  if (event.GetMessage() == Platform::WM_NCDESTROY) {
    // Detach clears m_savedProc, so it is copied first. This is the window's last message, and the
    // original procedure must still see it to finish its own cleanup.
    const WNDPROC saved = m_savedProc;
    Detach();
    if (saved)
      event.SetResult(CallWindowProc(saved, event.GetHandle(), event.GetMessage(), event.GetWParam(),
                                     event.GetLParam()));
    else
      event.SetResult(DefWindowProc(event.GetHandle(), event.GetMessage(), event.GetWParam(), event.GetLParam()));
    return;
  }
  CallDefaultWindowProc(event);
}

void CWindowBase::PostProcessMessage(INativeEvent& event, Core::INotify* notify) {
  if (notify)
    notify->Notify();
  switch (event.GetMessage()) {
  case Platform::WM_CREATE:
    // A result of -1 refuses the window, so its timers are not started again.
    if (event.GetResult() != LRESULT(-1))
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
  default: break;
  }
  Private::CEvent broadcast(event);
  Events().Notify(broadcast);
}

void CWindowBase::ApplyVisible() {
  // The flag is read when the command runs, not when it was queued: hide and then show in quick
  // succession both end in the latest value.
  if (GetHandle())
    ShowWindow(GetHandle(), GetVisible() ? Platform::SW_SHOW : Platform::SW_HIDE);
}

void CWindowBase::ApplyEnabled() {
  if (GetHandle())
    EnableWindow(GetHandle(), IsEnabled());
}

void CWindowBase::SetVisible(bool visible) {
  if (!StoreVisible(visible))
    return;
  if (GetHandle())
    m_invoker.AsyncInvoke(Detail::MakeCallCommand([this] { ApplyVisible(); }), true);
  VisibilityChanged().Notify();
}

void CWindowBase::SetEnabled(bool enabled) {
  // The change is stored and announced at once, while the native window follows through the
  // invoker. An unchanged value does neither.
  if (!StoreEnabled(enabled))
    return;
  if (GetHandle())
    m_invoker.AsyncInvoke(Detail::MakeCallCommand([this] { ApplyEnabled(); }), true);
  EnabledChanged().Notify();
}

Graphics::C2DSize CWindowBase::GetSize() const {
  if (GetHandle())
    return CWindowRoot::GetSize();
  // CW_USEDEFAULT is a marker for the system, not a length, so before creation an unset side is
  // reported as 0. CreateTopLevelWindow passes the raw stored value instead.
  return C2DSize(GetStoredWidth() == Platform::CW_USEDEFAULT ? 0 : GetStoredWidth(),
                 GetStoredHeight() == Platform::CW_USEDEFAULT ? 0 : GetStoredHeight());
}

bool CWindowBase::CreateTopLevelWindow(HWND parent, const char* classSuffix, int backgroundColor,
                                       std::uint32_t exStyle) {
  // An object has one native window at a time, so an existing one is destroyed first.
  if (GetHandle())
    Destroy();
  const Core::CCharString className = MakeWindowClassName(classSuffix);
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = &CWindowBase::WindowProc;
  windowClass.hInstance = GetModuleInstance();
  windowClass.hbrBackground = Platform::GetSysColorBrush(backgroundColor);
  windowClass.lpszClassName = className.GetString();
  CWin32WindowClassManager::GetInstance().Register(windowClass);
  std::uint32_t style = Platform::WS_OVERLAPPEDWINDOW | Platform::WS_CLIPCHILDREN;
  if (!IsResizable())
    style &= ~std::uint32_t(Platform::WS_THICKFRAME | Platform::WS_MAXIMIZEBOX);
  if (GetVisible())
    style |= Platform::WS_VISIBLE;
  if (!IsEnabled())
    style |= Platform::WS_DISABLED;
  const C2DPoint position = GetStoredPosition();
  // WM_CREATE arrives inside this call, so the object is attached before it returns. The cast
  // fixes the pointer type that WindowProc reads back.
  const HWND window = CreateWindowEx(exStyle, className.GetString(), nullptr, style, position.x, position.y,
                                     GetStoredWidth(), GetStoredHeight(), parent, nullptr, GetModuleInstance(),
                                     static_cast<CWindowBase*>(this));
  if (!window)
    return false;
  // The stored title is used, not GetTitle, which would replace it with the empty text of the
  // window just created.
  SetWindowTextString(window, Title().GetString() ? Title().GetString() : "");
  if (GetOpacity() < 1.0f)
    SetWindowOpacity(window, GetOpacity());
  if (IWidget* content = GetContentWidget(); content && content->GetHandle() &&
                                             GetChildWindowParent(content->GetHandle()) != window)
    SetChildWindowParent(content->GetHandle(), window);
  return true;
}

bool CWindowBase::RunModal() {
  const HWND window = GetHandle();
  if (!window)
    return false;
  // The flag lives on the stack because the member cannot be read once the object is deleted.
  // Nested loops chain: the destructor sets the innermost flag and each loop passes it to the one
  // outside it. True means that the loop ran, not how it ended.
  bool deleted = false;
  bool* const outer = m_deletedInModalLoop;
  m_deletedInModalLoop = &deleted;
  RunModalLoop(window);
  if (deleted) {
    // The object is gone; so is an outer loop's object.
    if (outer)
      *outer = true;
    return true;
  }
  m_deletedInModalLoop = outer;
  return true;
}

// CWindow

HWND CWindow::GetTopLevelOf(IWidget& widget) { return GetTopLevelWindowOf(widget); }

bool CWindow::Create(ILightWidget&) {
  // A top-level window has no place inside a light widget.
  return false;
}

bool CWindow::CreateDialogWindow(HWND parent) {
  return CreateTopLevelWindow(parent, kDialogClassSuffix, Platform::kColorBtnFace, 0);
}

bool CFrameWindow::CreateFrameWindow(HWND parent, std::uint32_t exStyle) {
  return CreateTopLevelWindow(parent, kFrameClassSuffix, Platform::kColorWindow, exStyle);
}

void CWindow::MoveFocus(bool forward) {
  const HWND window = GetHandle();
  if (!window)
    return;
  const HWND focus = Platform::GetFocus();
  // The search starts at the focused control inside this window, or at the window itself if focus
  // is elsewhere. NextDialogTabStop takes a flag for going backwards, hence the negation.
  const HWND from = focus && IsChild(window, focus) ? focus : window;
  if (const HWND next = NextDialogTabStop(window, from, !forward))
    SetDialogFocus(next);
}

void CWindow::HandleMessage(INativeEvent& event) {
  switch (event.GetMessage()) {
  case Platform::WM_CREATE: {
    CWin32OpenEvent open(event);
    if (GetEventsHandler().OnCreate(open)) {
      event.SetResult(0);
      // Marks the default button chosen before creation once more, now that the window's content
      // has been set up; with none chosen it changes nothing.
      GetDefaultButtonManager().SetDefaultButton(GetDefaultButtonManager().GetDefaultButton());
    } else {
      // With -1 CreateWindowEx fails, and CreateTopLevelWindow returns false.
      event.SetResult(-1);
    }
    return;
  }
  case Platform::WM_DESTROY: {
    Private::CEvent destroy(event);
    GetEventsHandler().OnDestroy(destroy);
    return;
  }
  case Platform::WM_MOVE: {
    // Called for its side effect: it stores the new position before the handler runs.
    GetPosition();
    CWin32PositionEvent move(event);
    GetEventsHandler().OnMove(move);
    return;
  }
  case Platform::WM_SIZE: {
    CWin32SizeEvent size(event);
    GetEventsHandler().OnSize(size);
    return;
  }
  case Platform::WM_SETFOCUS: {
    Private::CEvent focus(event);
    GetKeyboardTarget().OnSetFocus(focus);
    return;
  }
  case Platform::WM_KILLFOCUS: {
    Private::CEvent focus(event);
    GetKeyboardTarget().OnKillFocus(focus);
    return;
  }
  case Platform::WM_ENABLE: {
    CWin32EnableEvent enable(event);
    GetEventsHandler().OnEnable(enable);
    return;
  }
  case Platform::WM_KEYDOWN:
  case Platform::WM_CHAR: {
    CWin32KeyEvent key(event);
    // A pressed Tab moves the focus and is not offered to the keyboard target. The high bit of
    // GetKeyState, 0x8000, means that the key is down.
    if (event.GetMessage() == Platform::WM_KEYDOWN && key.GetKey() == kKeyTab) {
      const bool shift = (Platform::GetKeyState(Platform::VK_LSHIFT) & 0x8000) ||
                         (Platform::GetKeyState(Platform::VK_RSHIFT) & 0x8000) ||
                         (Platform::GetKeyState(Platform::VK_SHIFT) & 0x8000);
      // Tab goes on in reading order, Shift+Tab back.
      MoveFocus(!shift);
      return;
    }
    // WM_CHAR also arrives as OnKeyDown. A key the target does not want gets the default handling.
    if (GetKeyboardTarget().WantsKey(key))
      GetKeyboardTarget().OnKeyDown(key);
    else
      CWindowBase::HandleMessage(event);
    return;
  }
  case Platform::WM_KEYUP: {
    CWin32KeyEvent key(event);
    if (GetKeyboardTarget().WantsKey(key))
      GetKeyboardTarget().OnKeyUp(key);
    else
      CWindowBase::HandleMessage(event);
    return;
  }
  case Platform::WM_HOTKEY: {
    CWin32HotKeyEvent key(event);
    GetKeyboardTarget().OnHotKey(key);
    return;
  }
  case Platform::WM_GETDLGCODE:
    // Once another keyboard target has replaced the window's own, every key is asked for, so that
    // dialog navigation does not take them first.
    if (&GetKeyboardTarget() != &m_keyboardTarget) {
      event.SetResult(Platform::DLGC_WANTALLKEYS);
      return;
    }
    CWindowBase::HandleMessage(event);
    return;
  default: CWindowBase::HandleMessage(event); return;
  }
}

// Utilities

void CenterWindowOnScreen(IWindow& window) {
  const C2DSize size = window.GetSize();
  C2DRectangle area;
  const HWND owner = window.GetHandle() ? GetWindow(window.GetHandle(), Platform::GW_OWNER) : nullptr;
  if (owner) {
    const C2DPoint position = GetWindowScreenPosition(owner);
    const C2DSize ownerSize = OuterSize(owner);
    area = C2DRectangle(position.x, position.y, ownerSize.width, ownerSize.height);
  } else {
    area = C2DRectangle(0, 0, Platform::GetSystemMetrics(Platform::SM_CXSCREEN),
                        Platform::GetSystemMetrics(Platform::SM_CYSCREEN));
  }
  // Half of the space left over goes before the window: an owner at x 200, 800 wide, and a window
  // 400 wide give 200 + 400 / 2 = 400. A window wider than a 1920 screen, say 2000, would start at
  // -40 and is put at 0.
  const int x = std::max(0, area.x + (area.width - size.width) / 2);
  const int y = std::max(0, area.y + (area.height - size.height) / 2);
  window.SetPosition(C2DPoint(x, y));
}

IWindow* GetWindowFromHandle(HWND window) {
  CWindowBase* object = CWindowBase::GetWindowFromHandle(window);
  return object ? static_cast<IWindow*>(object) : nullptr;
}

void SetParentWindow(HWND child, HWND parent) {
  IWidget* childWidget = CWidgetBase::GetWidgetBaseFromHandle(child);
  IWidget* parentWidget = CWidgetBase::GetWidgetBaseFromHandle(parent);
  // Two known widgets are joined through SetParent. Otherwise the native parent is changed
  // directly, and only if the handle is a child window.
  if (childWidget && parentWidget)
    childWidget->SetParent(*parentWidget);
  else if (IsChildWindow(child))
    SetChildWindowParent(child, parent);
}

HWND GetTopLevelWindowOf(IWidget& widget) { return GetTopLevelWindow(widget.GetHandle()); }

bool IsInActiveWindow(IWidget& widget) {
  const HWND top = GetTopLevelWindowOf(widget);
  // The first test keeps a missing top-level window from matching when no window is active, where
  // both handles would be null.
  return top && top == Platform::GetActiveWindow();
}

C2DPoint ClientToScreen(IWidget& widget, const C2DPoint& point) {
  Platform::POINT converted{point.x, point.y};
  Platform::ClientToScreen(widget.GetHandle(), &converted);
  return C2DPoint(converted.x, converted.y);
}

C2DPoint ScreenToClient(IWidget& widget, const C2DPoint& point) {
  Platform::POINT converted{point.x, point.y};
  Platform::ScreenToClient(widget.GetHandle(), &converted);
  return C2DPoint(converted.x, converted.y);
}

bool IsWindowOpaque(HWND window) {
  // A window object is asked first, then a widget, and a handle with neither is judged by its
  // alpha, where 255 is fully opaque.
  if (IWindow* object = GetWindowFromHandle(window))
    return object->GetOpacity() >= 1.0f;
  if (IWidget* widget = CWidgetBase::GetWidgetBaseFromHandle(window))
    return widget->GetOpacity() >= 1.0f;
  return GetWindowOpacityAlpha(window) == 255;
}

void SetOpacityOfWindow(HWND window, float opacity) {
  // Going through the object, where there is one, keeps its stored opacity in step with the native
  // window.
  if (IWindow* object = GetWindowFromHandle(window))
    object->SetOpacity(opacity);
  else if (IWidget* widget = CWidgetBase::GetWidgetBaseFromHandle(window))
    widget->SetOpacity(opacity);
  else
    SetWindowOpacity(window, opacity);
}

} // namespace Orrin::GUI
