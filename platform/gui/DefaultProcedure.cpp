// The default handling of messages.

#include <algorithm>
#include <cstring>

#include "platform/gui/Presentation.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/Painting.h"
#include "platform/gui/detail/ScrollBars.h"

namespace Orrin::Platform {

namespace {

bool IsResourceName(const char* name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

LRESULT SetText(HWND handle, const char* text) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return 0;
  window->text = (text && !IsResourceName(text)) ? text : "";
  if ((window->style & WS_CAPTION) == WS_CAPTION) {
    window->frameDirty = true;
    Detail::NotePaintNeed(window);
  }
  return 1;
}

LRESULT CopyText(HWND handle, WPARAM size, char* buffer) {
  if (!buffer || size == 0)
    return 0;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window) {
    buffer[0] = 0;
    return 0;
  }
  return LRESULT(Detail::CopyTextTo(window->text, buffer, static_cast<long long>(size)));
}

LRESULT HitTest(HWND handle, POINT screen) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return HTNOWHERE;
  const RECT whole = Detail::WindowScreenRect(window);
  auto inside = [](const RECT& rect, POINT p) {
    return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
  };
  if (!inside(whole, screen))
    return HTNOWHERE;
  const POINT client = Detail::ClientOrigin(window);
  if (inside(Detail::OffsetRect(Detail::ClientRect(window), client.x, client.y), screen))
    return HTCLIENT;
  const int x = screen.x - whole.left;
  const int y = screen.y - whole.top;
  const int width = window->Width();
  const int height = window->Height();
  if (window->style & WS_THICKFRAME) {
    const int edge = GetSystemMetrics(SM_CXFRAME);
    const bool left = x < edge, right = x >= width - edge, top = y < edge, bottom = y >= height - edge;
    if (top && left)
      return HTTOPLEFT;
    if (top && right)
      return HTTOPRIGHT;
    if (bottom && left)
      return HTBOTTOMLEFT;
    if (bottom && right)
      return HTBOTTOMRIGHT;
    if (left)
      return HTLEFT;
    if (right)
      return HTRIGHT;
    if (top)
      return HTTOP;
    if (bottom)
      return HTBOTTOM;
  }
  const RECT& frame = window->frame;
  const int clientRight = width - frame.right;
  const int clientBottom = height - frame.bottom;
  if ((window->style & WS_VSCROLL) && x >= clientRight && x < clientRight + GetSystemMetrics(SM_CXVSCROLL) &&
      y >= frame.top && y < clientBottom)
    return HTVSCROLL;
  if ((window->style & WS_HSCROLL) && y >= clientBottom && y < clientBottom + GetSystemMetrics(SM_CYHSCROLL) &&
      x >= frame.left && x < clientRight)
    return HTHSCROLL;
  if ((window->style & WS_CAPTION) == WS_CAPTION && y < frame.top)
    return HTCAPTION;
  return HTBORDER;
}

LRESULT SetDefaultCursor(HWND handle, WPARAM wParam, LPARAM lParam) {
  HWND parent = nullptr;
  HCURSOR classCursor = nullptr;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window)
      return 0;
    if (window->IsChild())
      parent = window->parent->handle;
    classCursor = window->windowClass->record.hCursor;
  }
  // The parent may choose the cursor for its children.
  if (parent && SendMessage(parent, WM_SETCURSOR, wParam, lParam))
    return 1;
  // Only the window under the pointer sets its own cursor.
  if (reinterpret_cast<HWND>(wParam) != handle)
    return 0;
  const LRESULT hit = LRESULT(std::int16_t(LOWORD(WPARAM(lParam))));
  if (hit == HTCLIENT) {
    if (classCursor)
      SetCursor(classCursor);
  } else if (hit > HTCLIENT) {
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
  return 0;
}

LRESULT Print(HWND handle, HDC dc, LPARAM flags) {
  if (!dc)
    return 0;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(handle))
    return 0;
  RECT client;
  std::vector<std::pair<HWND, RECT>> children;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window)
      return 0;
    client = Detail::MakeRect(window->frame.left, window->frame.top, window->ClientWidth(),
                              window->ClientHeight());
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it)
      if ((*it)->IsVisibleFlag())
        children.emplace_back((*it)->handle, Detail::OffsetRect((*it)->rect, client.left, client.top));
  }
  if (flags & PRF_NONCLIENT)
    Detail::DrawFrameInto(dc, handle);
  // The client part is printed with its origin at the client area, clipped to it.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  OffsetViewportOrgEx(dc, client.left, client.top, nullptr);
  if (flags & PRF_ERASEBKGND)
    SendMessage(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (flags & PRF_CLIENT)
    SendMessage(handle, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
  RestoreDC(dc, saved);
  if (flags & PRF_CHILDREN)
    for (auto& [child, rect] : children) {
      const int childSaved = SaveDC(dc);
      IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
      IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
      OffsetViewportOrgEx(dc, rect.left, rect.top, nullptr);
      SendMessage(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags);
      RestoreDC(dc, childSaved);
    }
  return 0;
}

// The class brush fills the area being erased; a brush value up to the number
// of system colours names the system colour of that value minus one.
bool FillWithBrush(HDC dc, const RECT& rect, HBRUSH brush) {
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(brush);
  if (value != 0 && value <= std::uintptr_t(kSysColorCount))
    brush = GetSysColorBrush(int(value) - 1);
  return FillRect(dc, &rect, brush) != 0;
}

} // namespace

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!procedure)
    return DefWindowProc(window, message, wParam, lParam);
  // A font or picture file that cannot be read while the window handles the
  // message leaves its top-level window's picture without it.
  const Detail::CLastingFailureWatch watch(nullptr, window);
  return procedure(window, message, wParam, lParam);
}

namespace {

// Hands a key or character that no window used to the thread's handler (a
// presenter's), kept by the thread's queue: a thread_local handler would
// register its destructor at the thread's first key, which allocates.
void PassUnusedKey(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  const Detail::SThreadQueue* queue = Detail::CurrentQueueIfMade();
  if (!queue || !queue->unusedKeyHandler)
    return;
  const TUnusedKeyHandler handler = queue->unusedKeyHandler; // it may remove itself
  handler(handle, message, wParam, lParam);
}

// The keys that ask for a context menu, as on every desktop: the Menu key
// and Shift+F10 (not with Ctrl or Alt, which make other shortcuts of them).
bool IsContextMenuKey(int key) {
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
    return false;
  return key == VK_APPS || (key == VK_F10 && GetKeyState(VK_SHIFT) < 0);
}

// Asks the window with the keyboard focus (when it is this window or inside
// it, else this window) for its context menu, from the keyboard.
void AskForContextMenu(HWND handle) {
  const HWND focus = GetFocus();
  const HWND target = focus && (focus == handle || IsChild(handle, focus)) ? focus : handle;
  SendMessage(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(-1, -1));
}

// A key that no window used before this one.
LRESULT HandleKey(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool child = (GetWindowLong(handle, GWL_STYLE) & WS_CHILD) != 0;
  if (IsContextMenuKey(int(wParam))) {
    // The Menu key when it is released, Shift+F10 when it is pressed; the
    // other half of each stays here too, so that no window (nor the host of
    // an embedded one) gets half of a key.
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (down == (int(wParam) == VK_F10))
      AskForContextMenu(handle);
    return 0;
  }
  if (child && (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)) {
    // System keys (with Alt, and F10) belong to the top-level window: a
    // child that does not use one passes it on to its parent, as the wheel.
    if (const HWND parent = GetParent(handle))
      return SendMessage(parent, message, wParam, lParam);
    return 0;
  }
  // At a top-level window no window has used the key.
  if (!child)
    PassUnusedKey(handle, message, wParam, lParam);
  return 0;
}

} // namespace

void SetThreadUnusedKeyHandler(TUnusedKeyHandler handler) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::CurrentQueue()->unusedKeyHandler = std::move(handler);
}

LRESULT DefWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_NCCREATE: {
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    if (create && create->lpszName)
      SetText(handle, create->lpszName);
    return 1;
  }
  case WM_CLOSE: DestroyWindow(handle); return 0;
  case WM_SYSCOMMAND:
    if ((wParam & 0xFFF0) == SC_CLOSE)
      SendMessage(handle, WM_CLOSE, 0, 0);
    return 0;
  case WM_SETTEXT: return SetText(handle, reinterpret_cast<const char*>(lParam));
  case WM_GETTEXT: return CopyText(handle, wParam, reinterpret_cast<char*>(lParam));
  case WM_GETTEXTLENGTH: {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    return window ? LRESULT(window->text.size()) : 0;
  }
  case WM_PAINT: {
    PAINTSTRUCT paint;
    BeginPaint(handle, &paint);
    EndPaint(handle, &paint);
    return 0;
  }
  case WM_NCPAINT:
    Detail::PaintFrame(handle);
    return 0;
  case WM_ERASEBKGND: {
    HBRUSH brush = nullptr;
    RECT client;
    {
      Detail::TLock lock(Detail::Desktop().lock);
      Detail::SWindowRecord* window = Detail::FindWindow(handle);
      if (!window)
        return 0;
      brush = window->windowClass->record.hbrBackground;
      client = Detail::ClientRect(window);
    }
    if (!brush || !wParam)
      return 0;
    return FillWithBrush(reinterpret_cast<HDC>(wParam), client, brush) ? 1 : 0;
  }
  case WM_NCHITTEST: return HitTest(handle, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  case WM_SETCURSOR: return SetDefaultCursor(handle, wParam, lParam);
  case WM_MOUSEWHEEL:
  case WM_CONTEXTMENU:
    // A child that does not use the wheel, or shows no context menu of its
    // own, leaves it to its parent.
    if (const HWND parent = GetParent(handle); parent && (GetWindowLong(handle, GWL_STYLE) & WS_CHILD))
      return SendMessage(parent, message, wParam, lParam);
    return 0;
  case WM_SYSKEYDOWN:
  case WM_SYSKEYUP:
  case WM_KEYDOWN:
  case WM_KEYUP: return HandleKey(handle, message, wParam, lParam);
  case WM_CHAR:
  case WM_SYSCHAR:
    // No window used the character (a character is passed on by the windows
    // themselves, never by this handling).
    PassUnusedKey(handle, message, wParam, lParam);
    return 0;
  case WM_ACTIVATE:
    // A disabled window (one that waits for a box or dialog) takes no focus:
    // where it had it stays remembered for when it is enabled again.
    if (LOWORD(wParam) != WA_INACTIVE && IsWindowEnabled(handle)) {
      // The focus goes back to where it was when the window was last active
      // (a dialog's control, an editor's view), else to the window.
      const HWND focus = GetFocus();
      if (focus != handle && !IsChild(handle, focus))
        Detail::RestoreFocus(handle);
    }
    return 0;
  case WM_NCACTIVATE: {
    Detail::TLock lock(Detail::Desktop().lock);
    if (Detail::SWindowRecord* window = Detail::FindWindow(handle);
        window && (window->style & WS_CAPTION) == WS_CAPTION) {
      window->frameDirty = true;
      Detail::NotePaintNeed(window);
    }
    return 1;
  }
  case WM_PRINT: return Print(handle, reinterpret_cast<HDC>(wParam), lParam);
  case WM_NCLBUTTONDOWN:
  case WM_NCLBUTTONDBLCLK:
    // Pressing a scroll bar operates it until the button is released.
    if (wParam == WPARAM(HTVSCROLL) || wParam == WPARAM(HTHSCROLL)) {
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(handle, &point);
      Detail::BeginScrollTracking(handle, wParam == WPARAM(HTVSCROLL) ? SB_VERT : SB_HORZ, point);
    }
    return 0;
  default: return 0;
  }
}

} // namespace Orrin::Platform
