// Focus, activation, capture, mouse tracking, the key state and the input
// that devices inject.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

#include "platform/gui/InputInjection.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/Input.h"
#include "platform/gui/detail/Monitors.h"

namespace Orrin::Platform {

namespace {

// Turns injected pointer, button, wheel and key events into messages on the queue of the window
// that should get them, and decides which window has the focus, the activation and the capture. An
// injected event first updates the shared desktop state, then a target is found, and then a
// message is posted with a copy of the key state of that moment. The state sits behind the desktop
// lock, but hit tests and focus messages run window code that can change it or destroy windows.
// Windows are therefore passed around as handles and looked up again after such calls. On the
// receiving side, GetKeyState and TranslateMessage work from the key state held by the thread's
// queue, where there is one.
constexpr std::int64_t kDefaultHoverMilliseconds = 400;
// InjectMouseButton measures the time between two presses against this value, through
// GetDoubleClickTime.
constexpr UINT kDoubleClickMilliseconds = 500;

// Key-message lParam bits.
constexpr LPARAM kContextAlt = LPARAM(1) << 29;
// For a press this bit tells a repeat from a first press: a first press without Alt has lParam 1,
// and a repeat while the key is held has 0x40000001. InjectKey sets it on every release.
constexpr LPARAM kPreviouslyDown = LPARAM(1) << 30;
constexpr LPARAM kReleased = LPARAM(1) << 31;

// The high bit of a key's byte means held and the low bit means toggled, so 0x01 is a released key
// whose toggle is on.
bool IsDown(const Detail::TKeyState& keys, int key) { return (keys[std::size_t(key)] & 0x80) != 0; }

// Copies the live key state into an immutable shared object. A queued message keeps the state it
// was posted with, however many keys change before it is read.
std::shared_ptr<const Detail::TKeyState> Snapshot() {
  return std::make_shared<const Detail::TKeyState>(Detail::Desktop().keys);
}

// Stamps a message with the current time, the pointer position and a key snapshot, and marks it as
// input. It reads the shared desktop state without locking, so the caller must hold the desktop
// lock.
void PostInput(Detail::SThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
               LPARAM extraInfo = 0) {
  Detail::SQueuedMessage item;
  item.msg.hwnd = window;
  item.msg.message = message;
  item.msg.wParam = wParam;
  item.msg.lParam = lParam;
  item.msg.time = Detail::CountsToMilliseconds(Detail::Now());
  item.msg.pt = Detail::Desktop().cursorPos;
  item.input = true;
  item.keys = Snapshot();
  item.extraInfo = extraInfo;
  Post(queue, std::move(item));
}

// Finds the window's queue by handle, and returns false without posting when the window no longer
// exists. The caller must hold the desktop lock, since the record is used after the lookup.
bool PostInputTo(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, LPARAM extraInfo = 0) {
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  PostInput(*window->queue, handle, message, wParam, lParam, extraInfo);
  return true;
}

// --- Where mouse events go --------------------------------------------------

struct STarget {
  // Null when nothing takes the mouse at this point; the other members then mean nothing.
  HWND window = nullptr;
  // The answer to WM_NCHITTEST, or HTCLIENT without asking when the window has the capture.
  LRESULT hit = HTNOWHERE;
  bool captured = false;
};

// The deepest window under the point in this window's tree whose hit test is
// not transparent; children first, from the top of the Z order down.
STarget HitDown(HWND handle, POINT screen) {
  // Handles are collected under the lock and visited after it is released, because the hit tests
  // below run window code that may reorder or destroy the children.
  std::vector<HWND> children;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window || !window->IsVisibleFlag())
      return {};
    // Children count only where the parent's client area shows them. A child that reaches past
    // that area cannot be hit there, and a hidden or disabled child is passed over, so the mouse
    // falls to a sibling or the parent.
    const POINT origin = Detail::ClientOrigin(window);
    if (Contains(Detail::OffsetRect(Detail::ClientRect(window), origin.x, origin.y), screen))
      for (Detail::SWindowRecord* child : window->children)
        if (child->IsVisibleFlag() && child->IsEnabledFlag() && Contains(WindowScreenRect(child), screen))
          children.push_back(child->handle);
  }
  // A child that answers HTTRANSPARENT, with nothing under the point inside it, yields an empty
  // target, so the search goes on with the next sibling and in the end with this window itself.
  for (HWND child : children) {
    STarget found = HitDown(child, screen);
    if (found.window)
      return found;
  }
  // The position goes out in screen coordinates, as WM_NCHITTEST defines it. The lock is not held
  // here, so the window procedure is free to call back into the window system.
  const LRESULT hit = SendMessage(handle, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (hit == HTTRANSPARENT)
    return {};
  return STarget{handle, hit, false};
}

// A live capture window wins outright, wherever the pointer is and without a hit test. Otherwise
// the visible top-level windows under the point are tried from the top down until one of them, or
// a child of it, accepts the mouse. Call it without the lock, since HitDown sends messages.
STarget FindMouseTarget(POINT screen) {
  std::vector<HWND> tops;
  {
    Detail::CDesktop& desktop = Detail::Desktop();
    Detail::TLock lock(desktop.lock);
    if (Detail::FindWindow(desktop.capture))
      return STarget{desktop.capture, HTCLIENT, true};
    for (Detail::SWindowRecord* top : desktop.desktopWindow.children)
      if (top->IsVisibleFlag() && Contains(WindowScreenRect(top), screen)) {
        tops.push_back(top->handle);
        // A disabled window swallows the mouse: nothing below it gets it.
        if (!top->IsEnabledFlag())
          break;
      }
  }
  for (HWND top : tops) {
    // A disabled window was collected last, so reaching it ends the search with no target. Asking
    // again also catches a window that was disabled by an earlier hit test.
    if (!IsWindowEnabled(top))
      return {};
    STarget found = HitDown(top, screen);
    if (found.window)
      return found;
  }
  return {};
}

// Under the lock: leave and hover bookkeeping after the mouse went to target.
void TrackTarget(const STarget& target, bool moved) {
  Detail::CDesktop& desktop = Detail::Desktop();
  desktop.mouseWindow = target.window;
  desktop.mouseHit = target.hit;
  Detail::SMouseTracking& tracking = desktop.tracking;
  if (!tracking.window)
    return;
  // Only the client area counts as being over the window, so moving onto its caption or border
  // ends the tracking as well. With the capture held, the pointer counts as over the window at any
  // position.
  const bool over = target.window == tracking.window && (target.captured || target.hit == HTCLIENT);
  if (!over) {
    const HWND left = tracking.window;
    const bool leave = (tracking.flags & TME_LEAVE) != 0;
    // The request is cleared before the message is posted, so one request gives at most one
    // WM_MOUSELEAVE and the window has to ask again. The handle and flag are copied first because
    // this wipes them.
    tracking = Detail::SMouseTracking{};
    if (leave)
      PostInputTo(left, WM_MOUSELEAVE, 0, 0);
  } else if (moved && (tracking.flags & TME_HOVER)) {
    // Each real movement restarts the hover period. With 400 ms, a pointer that last moved at 1000
    // ms is due at 1400 ms.
    tracking.hoverDue = Detail::Now() + Detail::MillisecondsToCounts(tracking.hoverPeriod);
  }
}

// Subtracts the client area's screen origin: with the origin at (100, 50), screen (130, 70)
// becomes (30, 20). A point left of or above the client area comes out negative, which is normal
// during a capture. If the window is gone the point is returned unchanged.
POINT ToClient(HWND handle, POINT screen) {
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return screen;
  const POINT origin = Detail::ClientOrigin(window);
  return POINT{screen.x - origin.x, screen.y - origin.y};
}

// Chooses between the client and the non-client form of one event. The client form carries the
// held buttons and client coordinates, the non-client form the hit code and screen coordinates.
// The extra bits occupy the high word, where the X buttons put their number. The caller must hold
// the desktop lock.
void PostMouse(const STarget& target, UINT clientMessage, UINT nonClientMessage, WPARAM extra) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::SWindowRecord* window = Detail::FindWindow(target.window);
  if (!window)
    return;
  const POINT screen = desktop.cursorPos;
  Detail::SQueuedMessage item;
  item.msg.hwnd = target.window;
  item.msg.time = Detail::CountsToMilliseconds(Detail::Now());
  item.msg.pt = screen;
  item.input = true;
  item.keys = Snapshot();
  if (target.captured || target.hit == HTCLIENT) {
    const POINT client = ToClient(target.window, screen);
    item.msg.message = clientMessage;
    item.msg.wParam = Detail::MouseKeyFlags(desktop.keys) | extra;
    item.msg.lParam = MAKELPARAM(client.x, client.y);
  } else {
    // Zero means the button has no non-client message, so an X button pressed on a caption posts
    // nothing.
    if (nonClientMessage == 0)
      return;
    item.msg.message = nonClientMessage;
    item.msg.wParam = WPARAM(target.hit) | extra;
    item.msg.lParam = MAKELPARAM(screen.x, screen.y);
  }
  item.hitCode = target.hit;
  // While a window has the capture, the message does not ask for WM_SETCURSOR.
  item.sendSetCursor = !target.captured;
  Detail::Post(*window->queue, std::move(item));
}

int ButtonKey(EInputButton button) {
  switch (button) {
  case EInputButton::kLeft: return VK_LBUTTON;
  case EInputButton::kRight: return VK_RBUTTON;
  case EInputButton::kMiddle: return VK_MBUTTON;
  case EInputButton::kX1: return VK_XBUTTON1;
  case EInputButton::kX2: return VK_XBUTTON2;
  }
  return VK_LBUTTON;
}

// The client messages of a button: down, up, double click; and the
// non-client ones.
struct SButtonMessages {
  // A zero in a non-client member makes PostMouse drop the event outside the client area.
  UINT down, up, doubleClick, ncDown, ncUp, ncDoubleClick;
};

// Both X buttons share one set of messages; InjectMouseButton tells them apart by putting XBUTTON1
// or XBUTTON2 into the high word of wParam.
SButtonMessages MessagesOf(EInputButton button) {
  switch (button) {
  case EInputButton::kLeft:
    return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK};
  case EInputButton::kRight:
    return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK};
  case EInputButton::kMiddle:
    return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN, WM_NCMBUTTONUP, WM_NCMBUTTONDBLCLK};
  default: return {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, 0, 0, 0};
  }
}

// The toggle bit flips only on the step from up to down, so auto-repeat leaves it alone. From
// 0x00, a press gives 0x81, a release 0x01, the next press 0x80 and its release 0x00.
void SetKey(Detail::TKeyState& keys, int key, bool down) {
  std::uint8_t& state = keys[std::size_t(key)];
  if (down && !(state & 0x80))
    state ^= 0x01;
  state = std::uint8_t(down ? (state | 0x80) : (state & ~0x80));
}

// Keeps the generic and the left/right modifier keys in step.
void SetModifierKeys(Detail::TKeyState& keys, int key, bool down) {
  struct SPair {
    int generic, left, right;
  };
  static const SPair pairs[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                                {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                                {VK_MENU, VK_LMENU, VK_RMENU}};
  for (const SPair& pair : pairs) {
    // An event that names no side counts as the left key when pressed, but clears both sides when
    // released. Otherwise a right key still marked as held would contradict the released generic
    // key.
    if (key == pair.generic) {
      SetKey(keys, pair.generic, down);
      SetKey(keys, pair.left, down);
      if (!down)
        SetKey(keys, pair.right, false);
      return;
    }
    if (key == pair.left || key == pair.right) {
      SetKey(keys, key, down);
      // The generic key stays down while either side is held: with both Shift keys down, releasing
      // the left one leaves VK_SHIFT down until the right one goes up too.
      SetKey(keys, pair.generic, IsDown(keys, pair.left) || IsDown(keys, pair.right));
      return;
    }
  }
  SetKey(keys, key, down);
}

} // namespace

namespace Detail {

// Builds the wParam flags of mouse messages. Testing the generic Shift and Control keys is enough
// because SetModifierKeys keeps them in line with both sides. A left drag with Shift held gives
// MK_LBUTTON | MK_SHIFT, which is 5.
WPARAM MouseKeyFlags(const TKeyState& keys) {
  WPARAM flags = 0;
  if (IsDown(keys, VK_LBUTTON))
    flags |= MK_LBUTTON;
  if (IsDown(keys, VK_RBUTTON))
    flags |= MK_RBUTTON;
  if (IsDown(keys, VK_SHIFT))
    flags |= MK_SHIFT;
  if (IsDown(keys, VK_CONTROL))
    flags |= MK_CONTROL;
  if (IsDown(keys, VK_MBUTTON))
    flags |= MK_MBUTTON;
  if (IsDown(keys, VK_XBUTTON1))
    flags |= MK_XBUTTON1;
  if (IsDown(keys, VK_XBUTTON2))
    flags |= MK_XBUTTON2;
  return flags;
}

// Posts WM_MOUSEHOVER once the hover period has passed without movement, but only for the queue
// whose window asked. It reads and changes the tracking state without locking, so the caller must
// hold the desktop lock.
void PostDueHover(SThreadQueue& queue) {
  CDesktop& desktop = Desktop();
  SMouseTracking& tracking = desktop.tracking;
  if (!(tracking.flags & TME_HOVER) || Now() < tracking.hoverDue)
    return;
  SWindowRecord* window = FindWindow(tracking.window);
  if (!window || window->queue.get() != &queue)
    return;
  // A hover request is used up by one message. A leave request made with it stays in force, and
  // the record is cleared only when no flag is left.
  tracking.flags &= ~TME_HOVER;
  if (desktop.mouseWindow != tracking.window)
    return;
  const POINT client = ToClient(tracking.window, desktop.cursorPos);
  PostInput(queue, tracking.window, WM_MOUSEHOVER, MouseKeyFlags(desktop.keys), MAKELPARAM(client.x, client.y));
  if (!tracking.flags)
    tracking = SMouseTracking{};
}

// Counts changes of position, not injected moves: a move to the point where the pointer already is
// does not raise it.
std::uint64_t PointerMoveCount() {
  TLock lock(Desktop().lock);
  return Desktop().pointerMoves;
}

// Works out again which window is under a pointer that has not moved, for when the windows or the
// capture changed instead. The target is found between two separate locks because the hit test
// runs window code. Passing false for moved keeps a running hover period from restarting.
void UpdateMouseTracking() {
  POINT screen;
  {
    TLock lock(Desktop().lock);
    if (!Desktop().tracking.window)
      return;
    screen = Desktop().cursorPos;
  }
  const STarget target = FindMouseTarget(screen);
  TLock lock(Desktop().lock);
  TrackTarget(target, false);
}

// Takes capture, tracking, focus and activation away from a window and those below it, in that
// order. The messages sent on the way run window code, so the window is looked up again after each
// stage and the work stops if it has gone.
void ReleaseInputFrom(HWND handle, bool destroying) {
  CDesktop& desktop = Desktop();
  TLock lock(desktop.lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return;
  if (SWindowRecord* capture = FindWindow(desktop.capture); capture && IsDescendant(window, capture)) {
    // The capture is cleared before the message goes out, so a handler that calls GetCapture sees
    // that it is already lost.
    desktop.capture = nullptr;
    SendLocked(lock, capture->handle, WM_CAPTURECHANGED, 0, 0);
  }
  window = FindWindow(handle);
  if (!window)
    return;
  if (SWindowRecord* tracked = FindWindow(desktop.tracking.window); tracked && IsDescendant(window, tracked))
    desktop.tracking = SMouseTracking{};
  if (SWindowRecord* under = FindWindow(desktop.mouseWindow); under && IsDescendant(window, under))
    desktop.mouseWindow = nullptr;

  // The focus goes to the parent of a child window; a top-level window
  // passes the activation (and so the focus) to its owner.
  SWindowRecord* focus = FindWindow(desktop.focus);
  if (focus && IsDescendant(window, focus)) {
    SWindowRecord* parent = window->IsChild() ? window->parent : nullptr;
    // Only a parent that is itself alive can take the focus; when it is not, or the window is
    // top-level, the focus is cleared here.
    const bool parentTakes = parent && parent->state == EWindowState::kAlive;
    const HWND next = parentTakes ? parent->handle : nullptr;
    const HWND old = desktop.focus;
    desktop.focus = next;
    if (parentTakes)
      RememberFocus(parent);
    SendLocked(lock, old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
    // The handler of WM_KILLFOCUS may have moved the focus elsewhere. Telling the parent that it
    // has the focus would then be wrong.
    if (next && desktop.focus == next)
      SendLocked(lock, next, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  window = FindWindow(handle);
  if (!window || desktop.active != handle)
    return;
  SWindowRecord* owner = window->owner;
  // The owner must be alive, visible and enabled to become active. Without such an owner
  // SetActiveWindow gets null and no window is active afterwards.
  const HWND next = owner && owner->state == EWindowState::kAlive && owner->IsVisibleFlag() &&
                            owner->IsEnabledFlag()
                        ? owner->handle
                        : nullptr;
  (void)destroying;
  // SetActiveWindow takes the desktop lock itself and sends messages, so it is called with the
  // lock released.
  lock.unlock();
  SetActiveWindow(next);
}

// Gives a top-level window the focus window remembered for it, while a child window simply gets
// the focus itself. The target is read under the lock, but SetFocus is called after it, as it
// takes the lock and sends messages.
void RestoreFocus(HWND topLevel) {
  HWND target = nullptr;
  {
    TLock lock(Desktop().lock);
    SWindowRecord* window = FindWindow(topLevel);
    if (!window)
      return;
    target = TopLevelOf(window) == window ? RememberedFocus(window) : topLevel;
  }
  SetFocus(target);
}

} // namespace Detail

// ---------------------------------------------------------------------------
// Focus and activation

HWND SetFocus(HWND handle) {
  // Moves the focus and returns the window that had it. The new focus is stored before any message
  // is sent, so handlers already see it. Null clears the focus, and a window that is not alive is
  // refused with null.
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  if (!handle) {
    const HWND old = desktop.focus;
    if (!old)
      return nullptr;
    desktop.focus = nullptr;
    Detail::SendLocked(lock, old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return nullptr;
  if (!Detail::IsCurrentThread(*window)) {
    // Focus messages have to run on the window's own thread, so the call is queued there. The
    // value returned is the focus as it stands now, before the queued call has run.
    Detail::QueueCall(*window->queue, [handle] { SetFocus(handle); });
    return desktop.focus;
  }
  if (window->state != Detail::EWindowState::kAlive)
    return nullptr;
  if (desktop.focus == handle)
    return handle;
  Detail::SWindowRecord* top = Detail::TopLevelOf(window);
  // The focus window must lie in the active top-level window, so that one is activated first. Its
  // activation handlers may destroy this window or set the focus themselves, hence the new lookup
  // and the second comparison with the old focus below.
  if (desktop.active != top->handle) {
    const HWND topHandle = top->handle;
    lock.unlock();
    SetActiveWindow(topHandle);
    lock.lock();
    window = Detail::FindWindow(handle);
    if (!window || window->state != Detail::EWindowState::kAlive)
      return nullptr;
  }
  const HWND old = desktop.focus;
  if (old == handle)
    return old;
  desktop.focus = handle;
  Detail::RememberFocus(window);
  if (old)
    Detail::SendLocked(lock, old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
  // Skipped when the WM_KILLFOCUS handler gave the focus to another window, which has then had its
  // own WM_SETFOCUS.
  if (desktop.focus == handle)
    Detail::SendLocked(lock, handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::Desktop().focus;
}

// Activates the top-level window that holds the given one, and returns the window active before.
// Null leaves no window active. A window of another thread is activated by a call queued to that
// thread, and the current active window is returned meanwhile.
HWND SetActiveWindow(HWND handle) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  Detail::SWindowRecord* window = nullptr;
  if (handle) {
    window = Detail::FindWindow(handle);
    if (!window)
      return nullptr;
    window = Detail::TopLevelOf(window);
    handle = window->handle;
    if (!Detail::IsCurrentThread(*window)) {
      Detail::QueueCall(*window->queue, [handle] { SetActiveWindow(handle); });
      return desktop.active;
    }
    if (window->state != Detail::EWindowState::kAlive)
      return nullptr;
  }
  const HWND old = desktop.active;
  if (old == handle)
    return old;
  desktop.active = handle;
  if (Detail::SWindowRecord* previous = Detail::FindWindow(old)) {
    Detail::SendLocked(lock, old, WM_NCACTIVATE, 0, 0);
    Detail::SendLocked(lock, old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(handle));
    previous = Detail::FindWindow(old);
    Detail::SWindowRecord* focus = Detail::FindWindow(desktop.focus);
    // Only when nothing becomes active is the focus taken away here. On a switch to another window
    // it stays where it is until someone calls SetFocus.
    if (!handle && previous && focus && Detail::IsDescendant(previous, focus)) {
      desktop.focus = nullptr;
      Detail::SendLocked(lock, focus->handle, WM_KILLFOCUS, 0, 0);
    }
  }
  // The deactivation handlers may have activated another window or destroyed this one; in either
  // case the activation messages are left out.
  if (handle && desktop.active == handle && Detail::FindWindow(handle)) {
    Detail::SendLocked(lock, handle, WM_NCACTIVATE, 1, 0);
    Detail::SendLocked(lock, handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND GetActiveWindow() {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::Desktop().active;
}

// ---------------------------------------------------------------------------
// Capture and tracking

HWND SetCapture(HWND handle) {
  // Only a live window of the calling thread can take the capture. Null is returned both for a
  // refusal and when nobody had the capture before. Setting the same window again sends no
  // WM_CAPTURECHANGED.
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || !Detail::IsCurrentThread(*window) || window->state != Detail::EWindowState::kAlive)
    return nullptr;
  const HWND old = desktop.capture;
  desktop.capture = handle;
  if (old && old != handle)
    Detail::SendLocked(lock, old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
  return old;
}

// Succeeds even when nothing was captured. A captured pointer counts as over its window anywhere,
// so once the capture ends the tracking is checked again, which may post the WM_MOUSELEAVE due
// until now. That check hit-tests windows and therefore runs after the lock is released.
bool ReleaseCapture() {
  Detail::CDesktop& desktop = Detail::Desktop();
  {
    Detail::TLock lock(desktop.lock);
    const HWND old = desktop.capture;
    if (!old)
      return true;
    desktop.capture = nullptr;
    Detail::SendLocked(lock, old, WM_CAPTURECHANGED, 0, 0);
  }
  Detail::UpdateMouseTracking();
  return true;
}

HWND GetCapture() {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::Desktop().capture;
}

bool TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track)
    return false;
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  Detail::SMouseTracking& tracking = desktop.tracking;
  // A query fills in the caller's structure and changes nothing. If the tracked window has been
  // destroyed, it reports no tracking at all.
  if (track->dwFlags & TME_QUERY) {
    const bool valid = Detail::FindWindow(tracking.window) != nullptr;
    track->dwFlags = valid ? tracking.flags : 0;
    track->hwndTrack = valid ? tracking.window : nullptr;
    track->dwHoverTime = valid ? std::uint32_t(tracking.hoverPeriod) : 0;
    return true;
  }
  Detail::SWindowRecord* window = Detail::FindWindow(track->hwndTrack);
  if (!window || !Detail::IsCurrentThread(*window))
    return false;
  const std::uint32_t flags = track->dwFlags & (TME_HOVER | TME_LEAVE);
  if (track->dwFlags & TME_CANCEL) {
    if (tracking.window == track->hwndTrack) {
      // Cancelling removes only the named requests, so cancelling the hover leaves a leave request
      // in force. A request for a different window is not touched, and the call still succeeds.
      tracking.flags &= ~flags;
      if (!tracking.flags)
        tracking = Detail::SMouseTracking{};
    }
    return true;
  }
  const bool over = desktop.mouseWindow == track->hwndTrack &&
                    (desktop.mouseHit == HTCLIENT || desktop.capture == track->hwndTrack);
  if (!over) {
    // The pointer is already outside, so there will be no later moment of leaving. The message is
    // posted at once and nothing is recorded.
    if (flags & TME_LEAVE)
      PostInputTo(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return true;
  }
  // There is one tracking record for the whole desktop. A request for another window replaces it
  // without a leave message to the former window, while requests for the same window add up.
  if (tracking.window != track->hwndTrack)
    tracking = Detail::SMouseTracking{track->hwndTrack, 0, 0, 0};
  tracking.flags |= flags;
  if (flags & TME_HOVER) {
    const std::uint32_t time = track->dwHoverTime;
    // Both 0 and HOVER_DEFAULT select the default of 400 ms.
    tracking.hoverPeriod = (time == HOVER_DEFAULT || time == 0) ? kDefaultHoverMilliseconds : std::int64_t(time);
    tracking.hoverDue = Detail::Now() + Detail::MillisecondsToCounts(tracking.hoverPeriod);
    window->queue->Notify();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Key state, pointer and metrics

std::int16_t GetKeyState(int virtualKey) {
  // Reads the key state held by the thread's queue, and the live state only when the queue has
  // none. A held key gives a negative result, since 0x8000 is the sign bit: held and toggled is
  // 0x8001. Codes outside 0 to 255 read as released.
  if (virtualKey < 0 || virtualKey > 255)
    return 0;
  Detail::TLock lock(Detail::Desktop().lock);
  const std::shared_ptr<Detail::SThreadQueue>& queue = Detail::CurrentQueue();
  const Detail::TKeyState& keys = queue->keys ? *queue->keys : Detail::Desktop().keys;
  const std::uint8_t state = keys[std::size_t(virtualKey)];
  return std::int16_t(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

std::int16_t GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255)
    return 0;
  Detail::TLock lock(Detail::Desktop().lock);
  // Reads the live state past the queue's copy, so it can be ahead of the message being handled.
  const std::uint8_t state = Detail::Desktop().keys[std::size_t(virtualKey)];
  return std::int16_t(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

bool GetCursorPos(POINT* point) {
  if (!point)
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  *point = Detail::Desktop().cursorPos;
  return true;
}

bool SetCursorPos(int x, int y) {
  // Moving the pointer from code takes the same path as a device move, so it also posts the mouse
  // message, updates the tracking and clamps the position.
  InjectMouseMove(POINT{x, y});
  return true;
}

UINT GetDoubleClickTime() { return kDoubleClickMilliseconds; }

// Only the screen size is looked up; the other sizes are fixed pixel counts, and an index not
// listed gives 0. InjectMouseButton relies on the double-click distances here.
int GetSystemMetrics(int index) {
  switch (index) {
  case SM_CXSCREEN:
    return Detail::PrimaryMonitorSize().cx;
  case SM_CYSCREEN:
    return Detail::PrimaryMonitorSize().cy;
  case SM_CXVSCROLL:
  case SM_CYHSCROLL: return 16;
  case SM_CYCAPTION: return 20;
  case SM_CXBORDER:
  case SM_CYBORDER: return 1;
  case SM_CXDLGFRAME:
  case SM_CYDLGFRAME: return 3;
  case SM_CXCURSOR:
  case SM_CYCURSOR: return 32;
  case SM_CYMENU: return 20;
  case SM_CXFRAME:
  case SM_CYFRAME: return 4;
  case SM_CXDOUBLECLK:
  case SM_CYDOUBLECLK: return 4;
  case SM_CXEDGE:
  case SM_CYEDGE: return 2;
  default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Injection

void InjectMouseMove(POINT screen) {
  // A position beyond the limits is moved to the nearest edge instead of being refused, and the
  // clamped point is what gets stored and compared.
  screen.x = std::clamp(screen.x, -kMaxWindowPosition, kMaxWindowPosition);
  screen.y = std::clamp(screen.y, -kMaxWindowPosition, kMaxWindowPosition);
  bool moved = false;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    moved = screen.x != Detail::Desktop().cursorPos.x || screen.y != Detail::Desktop().cursorPos.y;
    Detail::Desktop().cursorPos = screen;
    if (moved)
      ++Detail::Desktop().pointerMoves;
  }
  // A target is sought and a message posted even when the position is unchanged; only the move
  // counter and the hover period depend on real movement. The lock is free here because the hit
  // test sends messages.
  const STarget target = FindMouseTarget(screen);
  Detail::TLock lock(Detail::Desktop().lock);
  TrackTarget(target, moved);
  if (target.window)
    PostMouse(target, WM_MOUSEMOVE, WM_NCMOUSEMOVE, 0);
}

void InjectMouseButton(EInputButton button, bool down) {
  Detail::CDesktop& desktop = Detail::Desktop();
  POINT screen;
  {
    Detail::TLock lock(desktop.lock);
    // The key state changes before anything is posted, so a left press carries MK_LBUTTON in its
    // flags and the matching release does not. It also changes when no window takes the event.
    SetKey(desktop.keys, ButtonKey(button), down);
    screen = desktop.cursorPos;
  }
  STarget target = FindMouseTarget(screen);
  if (target.window && down) {
    // A press activates the window's top-level window first.
    const HWND top = GetAncestor(target.window, GA_ROOT);
    Detail::TLock lock(desktop.lock);
    Detail::SWindowRecord* topWindow = Detail::FindWindow(top);
    // Windows with WS_EX_NOACTIVATE receive the press without becoming active, and a window that
    // is already active is not activated again.
    const bool activate = topWindow && desktop.active != top && !(topWindow->exStyle & WS_EX_NOACTIVATE);
    lock.unlock();
    if (activate)
      SetActiveWindow(top);
  }
  Detail::TLock lock(desktop.lock);
  TrackTarget(target, false);
  // The activation handlers may have destroyed the target. The lookup also fails for an empty
  // target, so a press over no window ends here.
  if (!Detail::FindWindow(target.window))
    return;
  const SButtonMessages messages = MessagesOf(button);
  const WPARAM extra = button == EInputButton::kX1   ? MAKEWPARAM(0, XBUTTON1)
                       : button == EInputButton::kX2 ? MAKEWPARAM(0, XBUTTON2)
                                                     : 0;
  if (!down) {
    PostMouse(target, messages.up, messages.ncUp, extra);
    return;
  }
  Detail::SWindowRecord* window = Detail::FindWindow(target.window);
  const std::int64_t now = Detail::Now();
  Detail::SClickState& last = desktop.lastClick;
  // A double click needs a class with CS_DBLCLKS and the same window and button, within 500 ms and
  // 4 pixels on each axis. After a press at (100, 100), one at (104, 97) 300 ms later qualifies,
  // while one at (105, 100) is a plain press.
  const bool doubleClick = (window->windowClass->record.style & CS_DBLCLKS) && last.window == target.window &&
                           last.button == int(button) &&
                           now - last.time <= Detail::MillisecondsToCounts(GetDoubleClickTime()) &&
                           std::abs(screen.x - last.point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                           std::abs(screen.y - last.point.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
  if (doubleClick) {
    // Forgetting the click makes a third quick press a plain one, so four quick presses give down,
    // double, down, double.
    last = Detail::SClickState{};
    PostMouse(target, messages.doubleClick, messages.ncDoubleClick, extra);
  } else {
    last = Detail::SClickState{target.window, int(button), screen, now};
    PostMouse(target, messages.down, messages.ncDown, extra);
  }
}

void InjectMouseWheel(int delta) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  // The wheel goes to the focus window, not to the one under the pointer, and is dropped when no
  // window has the focus.
  const HWND target = desktop.focus;
  if (!Detail::FindWindow(target))
    return;
  // The amount travels as a signed 16-bit value in the high word, so it is clamped to that range
  // first: -120 is sent as 0xFF88. The pointer position is in screen coordinates.
  delta = std::clamp(delta, -32768, 32767);
  const WPARAM wParam = MAKEWPARAM(unsigned(Detail::MouseKeyFlags(desktop.keys)), unsigned(delta & 0xFFFF));
  PostInputTo(target, WM_MOUSEWHEEL, wParam, MAKELPARAM(desktop.cursorPos.x, desktop.cursorPos.y));
}

void InjectKey(int virtualKey, bool down, LPARAM extraInfo) {
  if (virtualKey <= 0 || virtualKey > 255)
    return;
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  // Has to be read before the state is updated, or each first press would look like a repeat.
  const bool wasDown = IsDown(desktop.keys, virtualKey);
  SetModifierKeys(desktop.keys, virtualKey, down);
  // Without a focus window the key goes to the active window, and then as a system key message.
  // With neither, the key state has still been updated but nothing is posted.
  HWND target = Detail::FindWindow(desktop.focus) ? desktop.focus : nullptr;
  const bool focused = target != nullptr;
  if (!target && Detail::FindWindow(desktop.active))
    target = desktop.active;
  if (!target)
    return;
  // When Alt itself is released the state already shows it as up, so the key code is checked too.
  // Its release is thus still sent as WM_SYSKEYUP with the Alt bit, giving lParam 0xE0000001.
  const bool alt = IsDown(desktop.keys, VK_MENU) || (virtualKey == VK_MENU && !down);
  const bool system = alt || virtualKey == VK_F10 || !focused;
  const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lParam = 1;
  if (alt)
    lParam |= kContextAlt;
  if (!down)
    lParam |= kPreviouslyDown | kReleased;
  else if (wasDown)
    lParam |= kPreviouslyDown;
  PostInputTo(target, message, WPARAM(virtualKey), lParam, extraInfo);
}

// Brings the modifiers in line with what is really held, without posting messages. Keys that
// already agree are skipped, which keeps a held right-hand key from being marked as left. A
// missing press is recorded on the left side, and a release clears both sides.
void SetHeldModifiers(bool shift, bool control, bool alt) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  const std::pair<int, bool> held[] = {{VK_SHIFT, shift}, {VK_CONTROL, control}, {VK_MENU, alt}};
  for (const auto& [key, down] : held)
    if (IsDown(desktop.keys, key) != down)
      SetModifierKeys(desktop.keys, key, down);
}

// Sets only the toggle bit and keeps the held bit, so a Caps Lock key held down at this moment
// stays held.
void SetToggledKeys(bool capsLock, bool numLock) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  const std::pair<int, bool> toggled[] = {{VK_CAPITAL, capsLock}, {VK_NUMLOCK, numLock}};
  for (const auto& [key, on] : toggled) {
    std::uint8_t& state = desktop.keys[std::size_t(key)];
    state = std::uint8_t(on ? (state | 0x01) : (state & ~0x01));
  }
}

// Posts a character directly to the focus window without touching the key state or going through
// TranslateMessage. With no focus window it is dropped.
void InjectCharacter(unsigned char character, LPARAM extraInfo) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  if (Detail::FindWindow(desktop.focus))
    PostInputTo(desktop.focus, WM_CHAR, WPARAM(character), 1, extraInfo);
}

// Clears the keys, the last click and the tracking, and makes the decimal key type '.' again.
// Focus, activation, capture and pointer position keep their values.
void ResetInputState() {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  desktop.keys = Detail::TKeyState{};
  desktop.lastClick = Detail::SClickState{};
  desktop.tracking = Detail::SMouseTracking{};
  SetDecimalKeyCharacter('.');
}

// ---------------------------------------------------------------------------
// Characters of keys

namespace {

// What the keypad's decimal key types.
std::atomic<char> g_decimalKeyCharacter{'.'};

// The character a key gives on a US keyboard, 0 for none.
char CharacterOf(int key, bool shift, bool capsLock, bool control) {
  if (key >= 'A' && key <= 'Z') {
    // Control with a letter gives the control codes 1 to 26, whatever Shift and Caps Lock say:
    // Ctrl+C is 'C' - 'A' + 1 = 3.
    if (control)
      return char(key - 'A' + 1);
    // Shift and Caps Lock cancel each other out, so the letter is a capital when exactly one of
    // them is on.
    return (shift != capsLock) ? char(key) : char(key - 'A' + 'a');
  }
  if (control)
    return 0;
  if (key >= '0' && key <= '9')
    return shift ? ")!@#$%^&*("[key - '0'] : char(key);
  // The keypad digits depend on the key code alone; neither Shift nor Num Lock is consulted.
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
    return char('0' + key - VK_NUMPAD0);
  switch (key) {
  case VK_SPACE: return ' ';
  case VK_RETURN: return '\r';
  case VK_TAB: return '\t';
  case VK_BACK: return '\b';
  case VK_ESCAPE: return 0x1B;
  case VK_MULTIPLY: return '*';
  case VK_ADD: return '+';
  case VK_SUBTRACT: return '-';
  case VK_DECIMAL: return g_decimalKeyCharacter.load(std::memory_order_relaxed);
  case VK_DIVIDE: return '/';
  case VK_OEM_1: return shift ? ':' : ';';
  case VK_OEM_PLUS: return shift ? '+' : '=';
  case VK_OEM_COMMA: return shift ? '<' : ',';
  case VK_OEM_MINUS: return shift ? '_' : '-';
  case VK_OEM_PERIOD: return shift ? '>' : '.';
  case VK_OEM_2: return shift ? '?' : '/';
  case VK_OEM_3: return shift ? '~' : '`';
  case VK_OEM_4: return shift ? '{' : '[';
  case VK_OEM_5: return shift ? '|' : '\\';
  case VK_OEM_6: return shift ? '}' : ']';
  case VK_OEM_7: return shift ? '"' : '\'';
  default: return 0;
  }
}

} // namespace

void SetDecimalKeyCharacter(char character) {
  // The character is a single value with no other data depending on it, so atomicity is enough and
  // no memory ordering is needed.
  g_decimalKeyCharacter.store(character, std::memory_order_relaxed);
}

// Answers from the same table as TranslateMessage but posts nothing. Control is taken as given, so
// a caller that wants Ctrl+Alt to type a plain character has to pass false.
char KeyCharacter(int virtualKey, bool shift, bool capsLock, bool control) {
  if (virtualKey <= 0 || virtualKey > 255)
    return 0;
  return CharacterOf(virtualKey, shift, capsLock, control);
}

// Posts the character of a key press to the window of the key message, and returns true only when
// it did. Releases, other messages and keys without a character give false.
bool TranslateMessage(const MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
    return false;
  const int key = int(message->wParam);
  if (key <= 0 || key > 255)
    return false;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  const bool capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
  // Control counts only without Alt, so Ctrl+Alt with a letter types the letter and not a control
  // code.
  const char character = CharacterOf(key, shift, capsLock, control && !alt);
  if (character == 0)
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(message->hwnd);
  if (!window)
    return false;
  Detail::SQueuedMessage item;
  // Copying the whole key message keeps its lParam, time and position, so the character reports
  // the same repeat and Alt bits as its key.
  item.msg = *message;
  item.msg.message = message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The detour through unsigned char keeps a character above 127 from being sign-extended into a
  // huge wParam where char is signed.
  item.msg.wParam = WPARAM(static_cast<unsigned char>(character));
  // The character of a key passed on is passed on too: it shows that key's
  // state without becoming the input's.
  item.input = !Detail::CurrentQueue()->passedOn;
  // The character shares the key state its key was handled with, not the live one, so a handler of
  // WM_CHAR sees the same modifiers.
  item.keys = Detail::CurrentQueue()->keys;
  // The character of an input key tells which key it came from, as the key
  // message does (GetMessageExtraInfo).
  if (item.input)
    item.extraInfo = Detail::CurrentQueue()->lastExtraInfo;
  // Right behind the key message, ahead of input queued after it.
  auto& posted = window->queue->posted;
  // At the back of the queue, fast typing could deliver the next key press before this character
  // and mix up their order.
  posted.push_front(std::move(item));
  window->queue->Notify();
  return true;
}

} // namespace Orrin::Platform
