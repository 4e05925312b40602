// Window classes, creation and destruction, window data, the window tree,
// visibility, enabled state, geometry and window text.

#include <algorithm>
#include <string_view>
#include <cstring>
#include <new>

#include "core/VectorRoom.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/Painting.h"
#include "platform/gui/detail/WindowSurfaces.h"

namespace Orrin::Platform {

namespace {

// Keeps the record of window classes and windows and carries out the calls that create, destroy,
// arrange, show and name them. A call takes the desktop lock, looks the handle up and works on the
// record it finds. Messages go out through SendLocked, and a window procedure may destroy any
// window meanwhile, so records are looked up again by handle before they are used after a send.
// Surface refreshes, activation and nested public calls come after the lock is released. Several
// changes asked for on another thread are queued to the window's own thread, which then repeats
// the call.
constexpr std::size_t kMaxClassNameLength = 256;
// Upper bound in bytes for the class data and for the per-window data; larger requests are cut to
// it and negative ones count as 0.
constexpr int kMaxExtraBytes = 1024;

// A pointer value below 0x10000 is taken as a number and not as text, so it must not be read
// through. Null passes this test too, which is why callers that treat null differently check for
// it first.
bool IsAtom(const char* name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

// The caller must hold the desktop lock. An atom is found by a walk over the classes, a name by a
// map lookup. The name is read for at most 257 bytes; a longer one gives a 257-byte key that
// matches nothing, since RegisterClass refuses names above 256. The shared pointer keeps the class
// record alive for as long as the caller holds it.
std::shared_ptr<Detail::SWindowClass> FindClass(const char* name) {
  Detail::CDesktop& desktop = Detail::Desktop();
  if (name == nullptr)
    return nullptr;
  if (IsAtom(name)) {
    const ATOM atom = ATOM(reinterpret_cast<std::uintptr_t>(name));
    for (auto& [key, windowClass] : desktop.classes)
      if (windowClass->atom == atom)
        return windowClass;
    return nullptr;
  }
  // Found by a view of the name: unregistering (at the end of the process)
  // needs no memory.
  auto found = desktop.classes.find(std::string_view(name, strnlen(name, kMaxClassNameLength + 1)));
  return found == desktop.classes.end() ? nullptr : found->second;
}

int ClampExtent(int value) { return std::clamp(value, 0, kMaxWindowExtent); }
// With at most 30000 either way, a position fits the signed 16-bit halves that WM_MOVE packs into
// its lParam, with 2767 left over for the frame's offset.
int ClampPosition(int value) { return std::clamp(value, -kMaxWindowPosition, kMaxWindowPosition); }

// The client origin as WM_MOVE reports it: in the parent's client coordinates
// for a child window, on the screen for a top-level window.
POINT MovePoint(const Detail::SWindowRecord* window) {
  return POINT{window->rect.left + window->frame.left, window->rect.top + window->frame.top};
}

// Rounds bytes up to whole pointer-sized slots after clamping. With 8-byte slots, 12 bytes give
// (12 + 7) / 8 = 2 slots and the limit of 1024 gives 128.
std::size_t ExtraSlots(int bytes) {
  bytes = std::clamp(bytes, 0, kMaxExtraBytes);
  return std::size_t(bytes + int(sizeof(LONG_PTR)) - 1) / sizeof(LONG_PTR);
}

// The index is a byte offset and must fall on a slot boundary: with 8-byte slots, 8 names the
// second slot, while 4 or an offset past the end gives null. The pointer holds only until the
// vector is resized.
LONG_PTR* ExtraSlot(std::vector<LONG_PTR>& extra, int index) {
  if (index < 0 || index % int(sizeof(LONG_PTR)) != 0)
    return nullptr;
  const std::size_t slot = std::size_t(index) / sizeof(LONG_PTR);
  return slot < extra.size() ? &extra[slot] : nullptr;
}

// Where a top-level window goes at the top of the Z order: above every other
// window of its group (topmost windows form the upper group).
std::size_t TopIndex(const Detail::SWindowRecord* parent, const Detail::SWindowRecord* window) {
  if (parent != &Detail::Desktop().desktopWindow || (window->exStyle & WS_EX_TOPMOST))
    return 0;
  std::size_t index = 0;
  while (index < parent->children.size() && (parent->children[index]->exStyle & WS_EX_TOPMOST))
    ++index;
  return index;
}

// An index beyond the end is cut to the end, so callers may compute it before or after removing
// the window from the list.
void InsertAt(std::vector<Detail::SWindowRecord*>& list, std::size_t index, Detail::SWindowRecord* window) {
  list.insert(list.begin() + std::ptrdiff_t(std::min(index, list.size())), window);
}

void RemoveFrom(std::vector<Detail::SWindowRecord*>& list, Detail::SWindowRecord* window) {
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

// Marks the whole tree before the first destruction message goes out. From then on CreateWindowEx
// and SetParent refuse these windows as parents, DestroyWindow returns false for them and
// ShowOwnWindow leaves their visible flag alone, so handlers cannot start a second destruction or
// add children to a dying tree.
void MarkDestroying(Detail::SWindowRecord* window) {
  window->state = Detail::EWindowState::kDestroying;
  for (Detail::SWindowRecord* child : window->children)
    MarkDestroying(child);
}

// Sends a destruction message: what the procedure lets out stops here and
// is said (the window goes whatever its procedure does: destruction serves
// destructors, which cannot take an exception, and a window left half
// destroyed would be sent messages for objects that are gone).
void SendDestruction(Detail::TLock& lock, HWND handle, UINT message) {
  const Detail::SWindowRecord* window = Detail::FindWindow(handle);
  const Detail::SThreadQueue* queue = window ? window->queue.get() : nullptr;
  try {
    Detail::SendLocked(lock, handle, message, 0, 0);
  } catch (...) {
    if (lock.owns_lock())
      lock.unlock();
    Detail::HandlingFailed(queue, nullptr, message);
    lock.lock();
  }
}

// The first child not yet sent the message (flag): the walks take the
// children one at a time, as they are after each message.
Detail::SWindowRecord* NextChild(HWND handle, bool Detail::SWindowRecord::*sent) {
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return nullptr;
  for (Detail::SWindowRecord* child : window->children)
    if (!(child->*sent))
      return child;
  return nullptr;
}

// Parents hear WM_DESTROY before their children. For a window P with the children A and C, where A
// holds B, the order is P, A, B, C. The handle is passed on and not the record, since the record
// may be gone after any message.
void SendDestroyDownwards(Detail::TLock& lock, HWND handle) {
  if (Detail::SWindowRecord* window = Detail::FindWindow(handle))
    window->destroySent = true;
  SendDestruction(lock, handle, WM_DESTROY);
  while (Detail::SWindowRecord* child = NextChild(handle, &Detail::SWindowRecord::destroySent))
    SendDestroyDownwards(lock, child->handle);
}

// Runs after SendDestroyDownwards and removes records from the leaves up. For P with the children
// A and C, where A holds B, the order is B, A, C, P. Each record is removed only after its own
// WM_NCDESTROY, so a handler can still reach its window data.
void SendNcDestroyUpwards(Detail::TLock& lock, HWND handle) {
  if (Detail::SWindowRecord* window = Detail::FindWindow(handle))
    window->ncDestroySent = true;
  while (Detail::SWindowRecord* child = NextChild(handle, &Detail::SWindowRecord::ncDestroySent))
    SendNcDestroyUpwards(lock, child->handle);
  SendDestruction(lock, handle, WM_NCDESTROY);
  if (Detail::SWindowRecord* window = Detail::FindWindow(handle))
    Detail::RemoveWindow(window);
}

// Invalidates an area of a child window's parent (parent client coordinates)
// and of the siblings there, the window itself excluded.
void ExposeInParent(Detail::SWindowRecord* window, const Detail::CPixelRegion& area) {
  Detail::SWindowRecord* parent = window->parent;
  if (!parent || parent == &Detail::Desktop().desktopWindow || !window->IsChild())
    return;
  const std::uint32_t style = window->style;
  window->style &= ~WS_VISIBLE;
  try {
    Detail::Invalidate(parent, area, true, 1);
  } catch (const std::bad_alloc&) {
    // More than the area, needing no memory.
    Detail::InvalidateWhole(parent);
  }
  window->style = style;
}

// Hiding and minimizing never activate, nor do the three commands that show a window without
// taking the activation.
bool ActivatesOnShow(int command) {
  return command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE &&
         command != SW_HIDE && command != SW_MINIMIZE;
}

} // namespace

// ---------------------------------------------------------------------------
// Classes

ATOM RegisterClass(const WNDCLASS* windowClass) {
  if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName || IsAtom(windowClass->lpszClassName))
    return 0;
  const std::size_t length = strnlen(windowClass->lpszClassName, kMaxClassNameLength + 1);
  if (length == 0 || length > kMaxClassNameLength)
    return 0;
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  std::string name(windowClass->lpszClassName, length);
  if (desktop.classes.count(name))
    return 0;
  ATOM atom = 0;
  // Atoms come from 0xC000 to 0xFFFF. The search starts at nextAtom and wraps: with nextAtom at
  // 0xFFFF and that atom taken, the second attempt gives 0xC000 + 0x4000 % 0x4000 = 0xC000. After
  // 0x4000 attempts the whole range has been tried and registration fails.
  for (int attempt = 0; attempt < 0x4000 && atom == 0; ++attempt) {
    const ATOM candidate = ATOM(0xC000 + (desktop.nextAtom - 0xC000 + attempt) % 0x4000);
    bool used = false;
    for (auto& [key, existing] : desktop.classes)
      used = used || existing->atom == candidate;
    if (!used)
      atom = candidate;
  }
  if (atom == 0)
    return 0;
  // After 0xFFFF the next search begins at 0xC000 again. Moving on from the atom just given delays
  // the reuse of atoms of unregistered classes.
  desktop.nextAtom = ATOM(atom + 1 < 0x10000 ? atom + 1 : 0xC000);
  auto entry = std::make_shared<Detail::SWindowClass>();
  entry->name = name;
  entry->record = *windowClass;
  // The menu name is not kept, so GetClassInfo gives null for it and no pointer to the caller's
  // text stays in the record.
  entry->record.lpszMenuName = nullptr;
  entry->record.cbClsExtra = std::clamp(windowClass->cbClsExtra, 0, kMaxExtraBytes);
  entry->record.cbWndExtra = std::clamp(windowClass->cbWndExtra, 0, kMaxExtraBytes);
  entry->atom = atom;
  entry->extra.resize(ExtraSlots(entry->record.cbClsExtra));
  desktop.classes.emplace(name, entry);
  // The record first held the caller's name pointer; it is pointed at the entry's own copy, which
  // lives as long as the entry.
  entry->record.lpszClassName = entry->name.c_str();
  return atom;
}

bool UnregisterClass(const char* className, HINSTANCE instance) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  std::shared_ptr<Detail::SWindowClass> entry = FindClass(className);
  // The window count guards the record: a class goes only when no window counts on it, and only
  // for the module that registered it.
  if (!entry || entry->windowCount > 0 || entry->record.hInstance != instance)
    return false;
  desktop.classes.erase(entry->name);
  return true;
}

bool GetClassInfo(HINSTANCE, const char* className, WNDCLASS* windowClass) {
  if (!windowClass)
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  std::shared_ptr<Detail::SWindowClass> entry = FindClass(className);
  if (!entry)
    return false;
  *windowClass = entry->record;
  // The caller gets its own pointer back, which may be an atom, and not the address of the stored
  // name, which would dangle once the class is unregistered.
  windowClass->lpszClassName = className;
  return true;
}

int GetClassName(HWND handle, char* buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0)
    return 0;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window) {
    buffer[0] = 0;
    return 0;
  }
  const std::string& name = window->windowClass->name;
  // A name that does not fit is cut to bufferSize - 1 bytes, and the returned length is that of
  // the cut copy. A buffer of 1 receives only the terminator and the result is 0.
  const std::size_t count = std::min(name.size(), std::size_t(bufferSize - 1));
  std::memcpy(buffer, name.data(), count);
  buffer[count] = 0;
  return int(count);
}

LONG_PTR GetClassLong(HWND handle, int index) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return 0;
  const WNDCLASS& record = window->windowClass->record;
  switch (index) {
  case GCL_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(record.hbrBackground);
  case GCL_HCURSOR: return reinterpret_cast<LONG_PTR>(record.hCursor);
  case GCL_HICON: return reinterpret_cast<LONG_PTR>(record.hIcon);
  case GCL_WNDPROC: return reinterpret_cast<LONG_PTR>(record.lpfnWndProc);
  case GCL_STYLE: return LONG_PTR(record.style);
  // An index that is none of the named ones is a byte offset into the class data, which all
  // windows of the class share; one outside it reads as 0.
  default: {
    LONG_PTR* slot = ExtraSlot(window->windowClass->extra, index);
    return slot ? *slot : 0;
  }
  }
}

// The change is made in the class record and so concerns the whole class, whichever window was
// named. A result of 0 can mean a failure or a previous value of 0.
LONG_PTR SetClassLong(HWND handle, int index, LONG_PTR value) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return 0;
  WNDCLASS& record = window->windowClass->record;
  LONG_PTR previous = 0;
  switch (index) {
  case GCL_HBRBACKGROUND:
    previous = reinterpret_cast<LONG_PTR>(record.hbrBackground);
    record.hbrBackground = reinterpret_cast<HBRUSH>(value);
    break;
  case GCL_HCURSOR:
    previous = reinterpret_cast<LONG_PTR>(record.hCursor);
    record.hCursor = reinterpret_cast<HCURSOR>(value);
    break;
  case GCL_HICON:
    previous = reinterpret_cast<LONG_PTR>(record.hIcon);
    record.hIcon = reinterpret_cast<HICON>(value);
    break;
  case GCL_WNDPROC:
    // A class must keep a procedure, so null is refused. A new one reaches only windows created
    // later: CreateWindowEx copies the procedure into each window, and existing windows keep
    // theirs.
    if (value == 0)
      return 0;
    previous = reinterpret_cast<LONG_PTR>(record.lpfnWndProc);
    record.lpfnWndProc = reinterpret_cast<WNDPROC>(value);
    break;
  case GCL_STYLE:
    previous = LONG_PTR(record.style);
    record.style = UINT(value);
    break;
  default: {
    LONG_PTR* slot = ExtraSlot(window->windowClass->extra, index);
    if (!slot)
      return 0;
    previous = *slot;
    *slot = value;
  }
  }
  return previous;
}

// ---------------------------------------------------------------------------
// Creation and destruction

HWND CreateWindowEx(std::uint32_t exStyle, const char* className, const char* windowName, std::uint32_t style,
                    int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* param) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  std::shared_ptr<Detail::SWindowClass> windowClass = FindClass(className);
  if (!windowClass)
    return nullptr;
  const std::shared_ptr<Detail::SThreadQueue>& self = Detail::CurrentQueue();
  Detail::SWindowRecord* parentWindow = nullptr;
  Detail::SWindowRecord* owner = nullptr;
  const bool child = (style & WS_CHILD) != 0;
  if (child) {
    parentWindow = Detail::FindWindow(parent);
    // A parent of another thread is refused, and so is one being destroyed: its destruction walk
    // might already have passed the point where a new child would be noticed.
    if (!parentWindow || parentWindow->queue != self || parentWindow->state != Detail::EWindowState::kAlive)
      return nullptr;
  } else {
    parentWindow = &desktop.desktopWindow;
    if (parent != nullptr && parent != desktop.desktopWindow.handle) {
      Detail::SWindowRecord* given = Detail::FindWindow(parent);
      if (!given || given->queue != self || given->state != Detail::EWindowState::kAlive)
        return nullptr;
      // The owner is always a top-level window: when a child window is given, the top-level window
      // that contains it becomes the owner.
      owner = Detail::TopLevelOf(given);
    }
  }

  auto window = std::make_unique<Detail::SWindowRecord>();
  window->handle = reinterpret_cast<HWND>(desktop.nextHandle);
  // The counter only moves forward, so a stale handle does not come to name a later window.
  desktop.nextHandle += 4;
  window->windowClass = windowClass;
  window->queue = self;
  window->procedure = windowClass->record.lpfnWndProc;
  // The window starts hidden even when WS_VISIBLE was asked for; ShowWindow sets the bit at the
  // end, so the change is seen and WM_SHOWWINDOW is sent. The CREATESTRUCT carries the style as
  // the caller gave it.
  window->style = style & ~WS_VISIBLE;
  window->exStyle = exStyle;
  window->instance = instance;
  // One parameter serves two purposes: for a child window it is the identifier that GWL_ID
  // returns, for a top-level window the menu, which also counts in the frame.
  window->identifier = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
  window->menu = child ? nullptr : menu;
  window->parent = parentWindow;
  Detail::SetOwner(window.get(), owner);
  window->frame = Detail::FrameOf(style, exStyle, window->menu != nullptr);
  // A window's own scroll bars start with the range 0 to 100, a control's empty.
  window->scrollBars[SB_HORZ].max = 100;
  window->scrollBars[SB_VERT].max = 100;
  // The default in x decides both coordinates, whatever y holds: x = CW_USEDEFAULT with y = 50
  // puts a top-level window at (32, 32) and a child at (0, 0). The default in width replaces the
  // height in the same way.
  if (x == CW_USEDEFAULT) {
    x = child ? 0 : 32;
    y = child ? 0 : 32;
  }
  if (width == CW_USEDEFAULT) {
    width = child ? 0 : 640;
    height = child ? 0 : 480;
  }
  x = ClampPosition(x);
  y = ClampPosition(y);
  Detail::SetWindowRect(window.get(), Detail::MakeRect(x, y, ClampExtent(width), ClampExtent(height)));
  // The record is linked in only once nothing on the way can fail: short of
  // memory, no list holds it as it goes (a parent's child that is not among
  // the windows would never be sent its destruction).
  Detail::SWindowRecord* const record = window.get();
  const HWND handle = window->handle;
  try {
    window->extra.resize(ExtraSlots(windowClass->record.cbWndExtra));
    // Room is reserved ahead, so that adding the record to the parent's list further down cannot
    // fail after the window is already in the map.
    Core::RoomForOne(parentWindow->children);
    desktop.windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));
  } catch (...) {
    // The record is still held here unless the map took it over. Its owner link is taken back
    // before the record is freed.
    if (window)
      Detail::SetOwner(window.get(), nullptr);
    throw;
  }
  try {
    Detail::FileChild(record);
  } catch (...) {
    // The record now belongs to the map, so the owner link is undone first and erasing the map
    // entry then frees it.
    Detail::SetOwner(record, nullptr);
    desktop.windows.erase(reinterpret_cast<std::uintptr_t>(handle));
    throw;
  }
  // Within the room reserved.
  if (child)
    parentWindow->children.push_back(record);
  else
    InsertAt(parentWindow->children, TopIndex(parentWindow, record), record);
  // Reset here wherever a child list changes its members or order: on creation, in SetParent, in
  // PlaceInZOrder and in RaiseOwned.
  parentWindow->clearTail = 0;
  ++windowClass->windowCount;

  CREATESTRUCT create;
  create.lpCreateParams = param;
  create.hInstance = instance;
  create.hMenu = menu;
  create.hwndParent = child ? parent : (owner ? owner->handle : nullptr);
  create.cx = ClampExtent(width);
  create.cy = ClampExtent(height);
  create.x = x;
  create.y = y;
  create.style = style;
  create.lpszName = windowName;
  create.lpszClass = className;
  create.dwExStyle = exStyle;

  // A window refused at this stage has not seen WM_CREATE, so it gets WM_NCDESTROY but no
  // WM_DESTROY. The handler may already have destroyed it, hence the lookup before the message and
  // the one after it.
  if (Detail::SendLocked(lock, handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0) {
    if (Detail::FindWindow(handle)) {
      Detail::SendLocked(lock, handle, WM_NCDESTROY, 0, 0);
      if (Detail::SWindowRecord* refused = Detail::FindWindow(handle))
        Detail::RemoveWindow(refused);
    }
    lock.unlock();
    Detail::ReleaseRetiredSurfaces();
    return nullptr;
  }
  if (!Detail::FindWindow(handle))
    return nullptr;
  if (Detail::SendLocked(lock, handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    // DestroyWindow takes the lock itself and sends the full sequence of destruction messages,
    // since WM_CREATE may have built things that need undoing.
    lock.unlock();
    DestroyWindow(handle);
    return nullptr;
  }
  Detail::SWindowRecord* created = Detail::FindWindow(handle);
  if (!created)
    return nullptr;
  // Size and origin are both read before either message is sent, because the WM_SIZE handler may
  // destroy the window and leave the record invalid.
  const LPARAM size = MAKELPARAM(created->ClientWidth(), created->ClientHeight());
  const POINT origin = MovePoint(created);
  Detail::SendLocked(lock, handle, WM_SIZE, SIZE_RESTORED, size);
  Detail::SendLocked(lock, handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!Detail::FindWindow(handle))
    return nullptr;
  lock.unlock();
  // A window with WS_EX_NOACTIVATE is shown without taking the activation. The lock has been
  // released because ShowWindow takes it itself.
  if (style & WS_VISIBLE)
    ShowWindow(handle, (exStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  return IsWindow(handle) ? handle : nullptr;
}

// Works in stages with the lock released between them: owned windows, marking the tree, exposing
// the parent, giving up input, then the two message walks. The order matters, since each stage
// relies on the records the next one changes or removes.
bool DestroyWindow(HWND handle) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || !Detail::IsCurrentThread(*window) || window->state != Detail::EWindowState::kAlive)
    return false;

  // The windows it owns go first (without memory for their list, they are
  // let go of as owned windows when it goes).
  std::vector<HWND> owned;
  // Handles are collected and not records, because destroying one owned window may take others
  // with it; DestroyWindow then simply returns false for a handle that is gone. The count spares
  // windows without owned ones the walk over all windows.
  try {
    if (window->ownedCount > 0)
      for (auto& [value, other] : desktop.windows)
        if (other->owner == window && other->state == Detail::EWindowState::kAlive)
          owned.push_back(other->handle);
  } catch (const std::bad_alloc&) {
    owned.clear();
  }
  lock.unlock();
  for (HWND other : owned)
    DestroyWindow(other);
  lock.lock();
  // Procedures of the owned windows have run since the first check and may have destroyed this
  // window, so both its existence and its state are tested again.
  window = Detail::FindWindow(handle);
  if (!window || window->state != Detail::EWindowState::kAlive)
    return false;

  MarkDestroying(window);
  // The parent's handle is saved now, because the record is gone by the time the parent's surfaces
  // are refreshed.
  const HWND parent = window->IsChild() ? window->parent->handle : nullptr;
  // Has to come before the visible bit is cleared: only a window that is still seen leaves an area
  // in its parent that must be painted again.
  if (Detail::IsVisibleChain(window) && window->IsChild())
    ExposeInParent(window, Detail::CPixelRegion(window->rect));
  window->style &= ~WS_VISIBLE;
  lock.unlock();
  // A failure while focus, capture or tracking is given up is reported and destruction goes on;
  // otherwise the tree would stay marked as being destroyed and never be removed.
  try {
    Detail::ReleaseInputFrom(handle, true);
  } catch (...) {
    Detail::HandlingFailed(nullptr, parent, WM_DESTROY);
  }
  lock.lock();
  SendDestroyDownwards(lock, handle);
  SendNcDestroyUpwards(lock, handle);
  lock.unlock();
  Detail::ReleaseRetiredSurfaces();
  if (parent)
    Detail::RefreshSurfaces(parent);
  return true;
}

bool IsWindow(HWND handle) {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::FindWindow(handle) != nullptr;
}

// ---------------------------------------------------------------------------
// Window data

LONG_PTR GetWindowLong(HWND handle, int index) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return 0;
  switch (index) {
  case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(window->procedure);
  case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
  // Gives the parent for a child window and the owner for any other, without the WS_POPUP
  // condition that GetParent puts on owners.
  case GWL_HWNDPARENT:
    if (window->IsChild())
      return reinterpret_cast<LONG_PTR>(window->parent->handle);
    return reinterpret_cast<LONG_PTR>(window->owner ? window->owner->handle : nullptr);
  case GWL_ID: return window->identifier;
  case GWL_STYLE: return LONG_PTR(window->style);
  case GWL_EXSTYLE: return LONG_PTR(window->exStyle);
  case GWL_USERDATA: return window->userData;
  default: {
    LONG_PTR* slot = ExtraSlot(window->extra, index);
    return slot ? *slot : 0;
  }
  }
}

namespace {

// Passed by address in lParam of WM_STYLECHANGING and WM_STYLECHANGED. During the first message
// the procedure may write styleNew to alter what will be stored.
struct STYLESTRUCT {
  std::uint32_t styleOld = 0;
  std::uint32_t styleNew = 0;
};

// The caller holds the lock and has found the window. On the window's thread both messages are
// sent around the change; from another thread the value is stored directly and no message goes
// out. Returns the style that was replaced, or 0 when the window was destroyed by the first
// message.
LONG_PTR ChangeStyle(Detail::TLock& lock, HWND handle, int index, std::uint32_t value) {
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  const bool extended = index == GWL_EXSTYLE;
  std::uint32_t old = extended ? window->exStyle : window->style;
  // The tree decides WS_CHILD and the Z order WS_EX_TOPMOST; neither changes here.
  const std::uint32_t fixed = extended ? WS_EX_TOPMOST : WS_CHILD;
  // The fixed bit is taken from the old value: clearing WS_CHILD in the new style of a child
  // window has no effect, and neither has setting it on a top-level window.
  value = (value & ~fixed) | (old & fixed);
  // A window shown here may need painting.
  auto shown = [&] {
    if (!extended && (value & ~old & WS_VISIBLE))
      Detail::NotePaintNeed(window, true);
  };
  if (!Detail::IsCurrentThread(*window)) {
    (extended ? window->exStyle : window->style) = value;
    shown();
    return LONG_PTR(old);
  }
  STYLESTRUCT change{old, value};
  Detail::SendLocked(lock, handle, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&change));
  window = Detail::FindWindow(handle);
  if (!window)
    return 0;
  // The procedure may have edited styleNew, so the fixed bits are put back once more. The old
  // value is also read again, since the handler may itself have changed the style.
  value = (change.styleNew & ~fixed) | (old & fixed);
  old = extended ? window->exStyle : window->style;
  (extended ? window->exStyle : window->style) = value;
  shown();
  // A window that stops being layered goes back to full opacity, so that a later return to layered
  // does not start with the former alpha.
  if (extended && !(value & WS_EX_LAYERED) && (old & WS_EX_LAYERED)) {
    window->alpha = 255;
    window->layeredFlags = 0;
  }
  change.styleOld = old;
  change.styleNew = value;
  Detail::SendLocked(lock, handle, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change));
  return LONG_PTR(old);
}

} // namespace

// Returns the previous value. A result of 0 may mean a refusal or a previous value of 0, so
// callers cannot tell the two apart from the result alone.
LONG_PTR SetWindowLong(HWND handle, int index, LONG_PTR value) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return 0;
  LONG_PTR previous = 0;
  switch (index) {
  case GWL_WNDPROC:
    if (!Detail::IsCurrentThread(*window))
      return 0;
    previous = reinterpret_cast<LONG_PTR>(window->procedure);
    window->procedure = reinterpret_cast<WNDPROC>(value);
    return previous;
  case GWL_HINSTANCE:
    previous = reinterpret_cast<LONG_PTR>(window->instance);
    window->instance = reinterpret_cast<HINSTANCE>(value);
    return previous;
  case GWL_HWNDPARENT: {
    if (window->IsChild() || !Detail::IsCurrentThread(*window))
      return 0;
    previous = reinterpret_cast<LONG_PTR>(window->owner ? window->owner->handle : nullptr);
    Detail::SWindowRecord* owner = Detail::FindWindow(reinterpret_cast<HWND>(value));
    owner = owner ? Detail::TopLevelOf(owner) : nullptr;
    // A window cannot own itself, and owner and owned must share a thread. A value that names no
    // window leaves the owner null and so removes the present one.
    if (owner && (owner == window || owner->queue != window->queue))
      return 0;
    Detail::SetOwner(window, owner);
    return previous;
  }
  case GWL_ID:
    previous = window->identifier;
    window->identifier = value;
    return previous;
  case GWL_STYLE: {
    previous = ChangeStyle(lock, handle, index, std::uint32_t(value));
    window = Detail::FindWindow(handle);
    if (!window)
      return previous;
    // The exclusive or leaves the bits that differ between the replaced style and the one now
    // stored, which includes whatever the procedure altered on the way.
    const std::uint32_t changed = std::uint32_t(previous) ^ window->style;
    // Scroll bars take their place in the frame at once.
    constexpr std::uint32_t kScrollBars = WS_HSCROLL | WS_VSCROLL;
    const bool frame = Detail::IsCurrentThread(*window) && (changed & kScrollBars);
    lock.unlock();
    // What covers what may have changed.
    if (changed & (WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN))
      Detail::RefreshSurfaces(handle);
    // Changes neither place nor size, but has the frame computed again. A scroll bar that appears
    // shrinks the client area, and SetWindowPos then sends WM_SIZE for it.
    if (frame)
      SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return previous;
  }
  case GWL_EXSTYLE: return ChangeStyle(lock, handle, index, std::uint32_t(value));
  case GWL_USERDATA:
    previous = window->userData;
    window->userData = value;
    return previous;
  default: {
    LONG_PTR* slot = ExtraSlot(window->extra, index);
    if (!slot)
      return 0;
    previous = *slot;
    *slot = value;
    return previous;
  }
  }
}

namespace {

// Compares lengths first, then byte by byte with A to Z folded to lower case, so "Icon" and "ICON"
// name the same property. Other bytes must match exactly.
bool SamePropertyName(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  if (a.size() != length)
    return false;
  for (std::size_t i = 0; i < length; ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

// The window's property of that name; the end of its list when there is none.
auto FindProperty(Detail::SWindowRecord& window, const char* name) {
  return std::find_if(window.properties.begin(), window.properties.end(),
                      [name](const auto& property) { return SamePropertyName(property.first, name); });
}

} // namespace

bool SetWindowShapingMeter(HWND handle, CShapingMeter* meter) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  window->shapingMeter = meter;
  return true;
}

// An existing property keeps its place and takes the new value. A stored null cannot be told from
// a missing property through GetProp.
bool SetProp(HWND handle, const char* name, HANDLE value) {
  if (!name || IsAtom(name))
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  const auto property = FindProperty(*window, name);
  if (property != window->properties.end())
    property->second = value;
  else
    window->properties.emplace_back(name, value);
  return true;
}

HANDLE GetProp(HWND handle, const char* name) {
  if (!name || IsAtom(name))
    return nullptr;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return nullptr;
  const auto property = FindProperty(*window, name);
  return property != window->properties.end() ? property->second : nullptr;
}

// The window system only forgets the value and hands it back; freeing whatever it refers to is
// left to the caller.
HANDLE RemoveProp(HWND handle, const char* name) {
  if (!name || IsAtom(name))
    return nullptr;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return nullptr;
  const auto property = FindProperty(*window, name);
  if (property == window->properties.end())
    return nullptr;
  HANDLE value = property->second;
  window->properties.erase(property);
  return value;
}

// ---------------------------------------------------------------------------
// The tree

HWND GetParent(HWND handle) {
  // A top-level window without WS_POPUP gives null even when it has an owner; GWL_HWNDPARENT and
  // GW_OWNER still answer that owner.
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return nullptr;
  if (window->IsChild())
    return window->parent->handle;
  if ((window->style & WS_POPUP) && window->owner)
    return window->owner->handle;
  return nullptr;
}

// The window is exposed at its old place, moved from one child list to the other, and invalidated
// at its new place. Its rectangle is not changed, so the same numbers now count from the new
// parent. It lands at the top of the Z order there, while CreateWindowEx puts a new child at the
// bottom.
HWND SetParent(HWND handle, HWND newParent) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || !Detail::IsCurrentThread(*window) || window->state != Detail::EWindowState::kAlive)
    return nullptr;
  Detail::SWindowRecord* target = newParent ? Detail::FindWindow(newParent, true) : &desktop.desktopWindow;
  // A target inside the window's own tree would close a loop that upward walks such as IsChild
  // could never leave, so it is refused, as are a target of another thread and one being
  // destroyed.
  if (!target || (target != &desktop.desktopWindow && target->queue != window->queue) ||
      target->state != Detail::EWindowState::kAlive || Detail::IsDescendant(window, target))
    return nullptr;
  Detail::SWindowRecord* old = window->parent;
  const HWND oldHandle = old->handle;
  if (target == old)
    return oldHandle;
  const bool visible = Detail::IsVisibleChain(window);
  // Must run before the window changes its parent, because ExposeInParent invalidates whichever
  // parent the record names at that moment.
  if (visible)
    ExposeInParent(window, Detail::CPixelRegion(window->rect));
  Detail::UnfileChild(window);
  RemoveFrom(old->children, window);
  old->clearTail = 0;
  window->parent = target;
  InsertAt(target->children, TopIndex(target, window), window);
  target->clearTail = 0;
  Detail::FileChild(window);
  // A window that becomes top-level starts without an owner; one that becomes a child gives up its
  // backing.
  if (target == &desktop.desktopWindow)
    Detail::SetOwner(window, nullptr);
  else
    window->backing.reset();
  Detail::NotePaintNeed(window, true);
  if (IsVisibleChain(window))
    Detail::InvalidateAll(window, true, 1);
  lock.unlock();
  // Both ends are refreshed, since the old parent uncovers an area and the window covers a new
  // one. The desktop as the old parent needs no refresh here.
  if (old != &desktop.desktopWindow)
    Detail::RefreshSurfaces(oldHandle);
  Detail::RefreshSurfaces(handle);
  return oldHandle;
}

HWND GetAncestor(HWND handle, UINT flags) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return nullptr;
  switch (flags) {
  // For a top-level window this is the desktop window's handle, whereas GetParent answers its
  // owner or null.
  case GA_PARENT: return window->parent ? window->parent->handle : nullptr;
  case GA_ROOT:
    return Detail::TopLevelOf(window)->handle;
  // Goes up to the top-level window first, then along the owners to one that has none. For a child
  // inside a dialog owned by a main window, the result is the main window.
  case GA_ROOTOWNER: {
    Detail::SWindowRecord* root = TopLevelOf(window);
    while (root->owner)
      root = root->owner;
    return root->handle;
  }
  default: return nullptr;
  }
}

HWND GetWindow(HWND handle, UINT relation) {
  Detail::TLock lock(Detail::Desktop().lock);
  // GW_CHILD passes a different flag to the lookup: GetTopWindow with a null handle arrives here
  // with the desktop window's handle and that relation.
  Detail::SWindowRecord* window = Detail::FindWindow(handle, relation == GW_CHILD);
  if (!window)
    return nullptr;
  if (relation == GW_CHILD)
    return window->children.empty() ? nullptr : window->children.front()->handle;
  if (relation == GW_OWNER)
    return window->owner ? window->owner->handle : nullptr;
  const std::vector<Detail::SWindowRecord*>& siblings = window->parent->children;
  switch (relation) {
  case GW_HWNDFIRST: return siblings.front()->handle;
  case GW_HWNDLAST: return siblings.back()->handle;
  case GW_HWNDNEXT: {
    const std::size_t index = Detail::SiblingIndex(window);
    return index + 1 >= siblings.size() ? nullptr : siblings[index + 1]->handle;
  }
  case GW_HWNDPREV: {
    const std::size_t index = Detail::SiblingIndex(window);
    return index == 0 || index >= siblings.size() ? nullptr : siblings[index - 1]->handle;
  }
  default: return nullptr;
  }
}

HWND GetTopWindow(HWND handle) {
  if (!handle)
    handle = GetDesktopWindow();
  return GetWindow(handle, GW_CHILD);
}

HWND GetDesktopWindow() { return Detail::Desktop().desktopWindow.handle; }

bool IsChild(HWND parentHandle, HWND handle) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* parent = Detail::FindWindow(parentHandle);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!parent || !window || parent == window)
    return false;
  // Climbs from the window and stops at the first that is not a child, so any depth counts but
  // ownership does not: a dialog is no child of the window that owns it.
  for (Detail::SWindowRecord* up = window; up->IsChild(); up = up->parent)
    if (up->parent == parent)
      return true;
  return false;
}

// ---------------------------------------------------------------------------
// Visibility and enabled state

bool IsWindowVisible(HWND handle) {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::IsVisibleChain(Detail::FindWindow(handle));
}

bool IsWindowEnabled(HWND handle) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  return window && window->IsEnabledFlag();
}

bool EnableWindow(HWND handle, bool enable) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  const bool wasDisabled = !window->IsEnabledFlag();
  if (!Detail::IsCurrentThread(*window)) {
    // The handle is captured and not the record, so the queued call looks the window up again and
    // simply fails if it has been destroyed by then. The result is the state before that call
    // runs.
    Detail::QueueCall(*window->queue, [handle, enable] { EnableWindow(handle, enable); });
    return wasDisabled;
  }
  // Goes on only when the state changes: enabling a disabled window (true, true) or disabling an
  // enabled one (false, false). Otherwise no message is sent.
  if (wasDisabled != enable)
    return wasDisabled;
  if (enable)
    window->style &= ~WS_DISABLED;
  else
    window->style |= WS_DISABLED;
  if (!enable) {
    Detail::SWindowRecord* focus = Detail::FindWindow(desktop.focus);
    if (focus && Detail::IsDescendant(window, focus)) {
      // Cleared before the message is sent, so that a handler which moves the focus elsewhere does
      // not have its choice overwritten. The capture below is treated the same way.
      desktop.focus = nullptr;
      Detail::SendLocked(lock, focus->handle, WM_KILLFOCUS, 0, 0);
    }
    Detail::SWindowRecord* capture = Detail::FindWindow(desktop.capture);
    if (capture && Detail::IsDescendant(Detail::FindWindow(handle), capture)) {
      desktop.capture = nullptr;
      Detail::SendLocked(lock, capture->handle, WM_CAPTURECHANGED, 0, 0);
    }
  }
  Detail::SendLocked(lock, handle, WM_ENABLE, enable ? 1 : 0, 0);
  if (!enable) {
    // A disabled window takes no mouse: the window under the pointer that
    // it holds (one that waits for a box or dialog) hears the pointer leave.
    lock.unlock();
    Detail::UpdateMouseTracking();
  }
  return wasDisabled;
}

namespace Detail {

// Shows or hides on the window's own thread.
bool ShowOwnWindow(HWND handle, bool show, bool sendMessage, bool activate) {
  CDesktop& desktop = Desktop();
  TLock lock(desktop.lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return false;
  const bool was = window->IsVisibleFlag();
  if (was != show && window->state == EWindowState::kAlive) {
    if (sendMessage) {
      SendLocked(lock, handle, WM_SHOWWINDOW, show ? 1 : 0, 0);
      window = FindWindow(handle);
      if (!window)
        return was;
    }
    // Input is given up while the window is still visible, with the lock released because handlers
    // run. The parent's area is exposed next, which needs the visible bit still set for its test,
    // and only then is the bit cleared.
    if (!show) {
      lock.unlock();
      ReleaseInputFrom(handle, false);
      lock.lock();
      window = FindWindow(handle);
      if (!window)
        return was;
      if (IsVisibleChain(window))
        ExposeInParent(window, CPixelRegion(window->rect));
      window->style &= ~WS_VISIBLE;
    } else {
      window->style |= WS_VISIBLE;
      NotePaintNeed(window, true);
      // When an ancestor is hidden there is nothing to paint yet, so only the flag and the paint
      // need are recorded.
      if (IsVisibleChain(window)) {
        InvalidateAll(window, true, 1);
        window->frameDirty = true;
      }
    }
  }
  const bool topLevel = window->parent == &desktop.desktopWindow;
  // Only top-level windows are activated, and not when already active or marked WS_EX_NOACTIVATE.
  // The decision is made under the lock and carried out after it is released.
  const bool activateIt = show && activate && topLevel && desktop.active != handle &&
                          !(window->exStyle & WS_EX_NOACTIVATE) && window->state == EWindowState::kAlive;
  lock.unlock();
  RefreshSurfaces(handle);
  if (activateIt)
    SetActiveWindow(handle);
  UpdateMouseTracking();
  return was;
}

} // namespace Detail

bool ShowWindow(HWND handle, int command) {
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window)
      return false;
    if (!Detail::IsCurrentThread(*window)) {
      const bool was = window->IsVisibleFlag();
      Detail::QueueCall(*window->queue, [handle, command] { ShowWindow(handle, command); });
      return was;
    }
  }
  return Detail::ShowOwnWindow(handle, command != SW_HIDE, true, ActivatesOnShow(command));
}

// ---------------------------------------------------------------------------
// Geometry

namespace {

// Moves the window within its parent's list and sets or clears WS_EX_TOPMOST on request. False
// when insertAfter is neither a special value nor a sibling; the list is then unchanged. For a
// child window the two topmost requests mean the plain top.
bool PlaceInZOrder(Detail::SWindowRecord* window, HWND insertAfter) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::SWindowRecord* parent = window->parent;
  std::vector<Detail::SWindowRecord*>& siblings = parent->children;
  const bool topLevel = parent == &desktop.desktopWindow;
  parent->clearTail = 0;
  if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    if (!topLevel)
      insertAfter = HWND_TOP;
    else if (insertAfter == HWND_TOPMOST)
      window->exStyle |= WS_EX_TOPMOST;
    else
      window->exStyle &= ~WS_EX_TOPMOST;
  }
  if (insertAfter == HWND_BOTTOM) {
    RemoveFrom(siblings, window);
    std::size_t index = siblings.size();
    // A topmost window sent to the bottom stays above the ordinary ones: with T1, T2, A and B left
    // in the list, where T1 and T2 are topmost, it goes to index 2.
    if (topLevel && (window->exStyle & WS_EX_TOPMOST)) {
      index = 0; // the bottom of the topmost group
      while (index < siblings.size() && (siblings[index]->exStyle & WS_EX_TOPMOST))
        ++index;
    }
    InsertAt(siblings, index, window);
    return true;
  }
  if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    // The topmost bit was settled above, so TopIndex already sees the new group. With T1, T2 and
    // A, where T1 and T2 are topmost, HWND_NOTOPMOST takes T1 out and puts it back at index 1,
    // between T2 and A.
    RemoveFrom(siblings, window);
    InsertAt(siblings, TopIndex(parent, window), window);
    return true;
  }
  Detail::SWindowRecord* above = Detail::FindWindow(insertAfter);
  if (!above || above->parent != parent)
    return false;
  if (above == window)
    return true;
  RemoveFrom(siblings, window);
  // Searched only after the removal, since erasing shifts the elements and would spoil an earlier
  // iterator. The window goes directly below the one named.
  auto position = std::find(siblings.begin(), siblings.end(), above);
  siblings.insert(position + 1, window);
  return true;
}

// Owned windows stay above their owner.
void RaiseOwned(Detail::SWindowRecord* owner) {
  std::vector<Detail::SWindowRecord*>& siblings = Detail::Desktop().desktopWindow.children;
  Detail::Desktop().desktopWindow.clearTail = 0;
  std::vector<Detail::SWindowRecord*> owned;
  for (Detail::SWindowRecord* window : siblings)
    if (window->owner == owner)
      owned.push_back(window);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    auto ownerAt = std::find(siblings.begin(), siblings.end(), owner);
    auto windowAt = std::find(siblings.begin(), siblings.end(), *it);
    if (windowAt > ownerAt) {
      siblings.erase(windowAt);
      siblings.insert(std::find(siblings.begin(), siblings.end(), owner), *it);
    }
  }
  for (Detail::SWindowRecord* window : owned)
    RaiseOwned(window);
}

} // namespace

// Records the old geometry, applies the new rectangle, frame and Z order, invalidates what the
// change uncovers or alters, then sends WM_MOVE and WM_SIZE and finally refreshes surfaces and
// shows, hides or activates. From another thread the call is queued and true only says that it
// was.
bool SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  if (!Detail::IsCurrentThread(*window)) {
    Detail::QueueCall(*window->queue, [=] { SetWindowPos(handle, insertAfter, x, y, width, height, flags); });
    return true;
  }
  const bool topLevel = window->parent == &desktop.desktopWindow;
  const bool visible = Detail::IsVisibleChain(window);
  const bool redraw = visible && !(flags & SWP_NOREDRAW);
  const RECT oldRect = window->rect;
  const RECT oldPlace = Detail::LayoutRect(window);
  const int oldClientWidth = window->ClientWidth();
  const int oldClientHeight = window->ClientHeight();
  const POINT oldMove = MovePoint(window);

  RECT newRect = oldRect;
  // Each flag keeps its half of the old rectangle: with SWP_NOMOVE the size changes around the old
  // left and top, with SWP_NOSIZE the old width and height move along.
  if (!(flags & SWP_NOMOVE))
    newRect = Detail::MakeRect(ClampPosition(x), ClampPosition(y), window->Width(), window->Height());
  if (!(flags & SWP_NOSIZE))
    newRect = Detail::MakeRect(newRect.left, newRect.top, ClampExtent(width), ClampExtent(height));
  Detail::SetWindowRect(window, newRect);
  if (flags & SWP_FRAMECHANGED) {
    window->frame = Detail::FrameOf(window->style, window->exStyle, window->menu != nullptr);
    window->frameDirty = true;
    Detail::NotePaintNeed(window);
  }
  const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  const bool resized = window->Width() != oldRect.right - oldRect.left || window->Height() != oldRect.bottom - oldRect.top;

  bool reordered = false;
  if (!(flags & SWP_NOZORDER)) {
    // A copy of the order from before, so that a request which leaves the window where it was
    // causes no repainting.
    const std::vector<Detail::SWindowRecord*> before = window->parent->children;
    if (!PlaceInZOrder(window, insertAfter)) {
      // A failed placement must not leave the window half changed in place and size, so the old
      // rectangle is put back before returning.
      Detail::SetWindowRect(window, oldRect);
      return false;
    }
    if (topLevel && !(flags & SWP_NOOWNERZORDER))
      RaiseOwned(window);
    reordered = before != window->parent->children;
  }

  if (topLevel && resized)
    Detail::ResizeBacking(window);
  if (redraw) {
    if (!topLevel && (moved || resized)) {
      // Old place minus new place: a child 100 wide at x = 0 that moves to x = 30 uncovers the
      // strip from 0 to 30 in its parent. Both rectangles are in the parent's client coordinates.
      Detail::CPixelRegion exposed(oldRect);
      exposed.Subtract(newRect);
      ExposeInParent(window, exposed);
    }
    if (!topLevel && moved) {
      Detail::InvalidateAll(window, true, 1);
      window->frameDirty = true;
      Detail::NotePaintNeed(window);
    } else if (resized || (flags & SWP_FRAMECHANGED)) {
      const UINT classStyle = window->windowClass->record.style;
      const bool widthChanged = window->ClientWidth() != oldClientWidth;
      const bool heightChanged = window->ClientHeight() != oldClientHeight;
      // The class styles ask for a full repaint when the client width or height changes. A new
      // frame always causes one.
      if ((flags & SWP_FRAMECHANGED) || (widthChanged && (classStyle & CS_HREDRAW)) ||
          (heightChanged && (classStyle & CS_VREDRAW))) {
        Detail::InvalidateAll(window, true, 1);
      } else {
        // Only the part that was added is painted: growing from 100 x 80 to 120 x 80 invalidates
        // the strip from x = 100 to 120, and shrinking leaves an empty region.
        Detail::CPixelRegion grown(ClientRect(window));
        grown.Subtract(RECT{0, 0, oldClientWidth, oldClientHeight});
        Detail::Invalidate(window, grown, true, 1);
      }
      window->frameDirty = true;
      Detail::NotePaintNeed(window);
    }
    if (reordered && !topLevel)
      Detail::Invalidate(window->parent, Detail::CPixelRegion(window->rect), true, 1);
  }

  // The client origin is compared and not the window rectangle, so a frame change that shifts the
  // origin also sends WM_MOVE. All values are read before the first message, and afterwards only
  // the handle is used, because a handler may destroy the window.
  const POINT newMove = MovePoint(window);
  const int clientWidth = window->ClientWidth();
  const int clientHeight = window->ClientHeight();
  if (newMove.x != oldMove.x || newMove.y != oldMove.y)
    Detail::SendLocked(lock, handle, WM_MOVE, 0, MAKELPARAM(newMove.x, newMove.y));
  if (clientWidth != oldClientWidth || clientHeight != oldClientHeight)
    Detail::SendLocked(lock, handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
  lock.unlock();
  Detail::RefreshSurfaces(handle, &oldPlace);
  if (flags & SWP_SHOWWINDOW)
    Detail::ShowOwnWindow(handle, true, false, !(flags & SWP_NOACTIVATE));
  else if (flags & SWP_HIDEWINDOW)
    Detail::ShowOwnWindow(handle, false, false, false);
  else if (topLevel && !(flags & SWP_NOACTIVATE) && IsWindowVisible(handle))
    SetActiveWindow(handle);
  return true;
}

bool MoveWindow(HWND handle, int x, int y, int width, int height, bool repaint) {
  return SetWindowPos(handle, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Without SWP_NOACTIVATE a visible top-level window is activated as well, unlike with MoveWindow,
// which passes that flag.
bool BringWindowToTop(HWND handle) { return SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

namespace {

// What the geometry calls with an out parameter share: under the desktop
// lock, use(window, *out) for the window (hidden ones too); false, out
// untouched, for no out or no such window.
template <class Out, class Use>
bool WithWindow(HWND handle, Out* out, Use use) {
  if (!out)
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle, true);
  if (!window)
    return false;
  use(window, *out);
  return true;
}

} // namespace

bool GetWindowRect(HWND handle, RECT* rect) {
  return WithWindow(handle, rect,
                    [](Detail::SWindowRecord* window, RECT& out) { out = Detail::WindowScreenRect(window); });
}

bool GetClientRect(HWND handle, RECT* rect) {
  return WithWindow(handle, rect,
                    [](Detail::SWindowRecord* window, RECT& out) { out = Detail::ClientRect(window); });
}

bool AdjustWindowRectEx(RECT* rect, std::uint32_t style, bool menu, std::uint32_t exStyle) {
  if (!rect)
    return false;
  const RECT frame = Detail::FrameOf(style, exStyle, menu);
  rect->left -= frame.left;
  rect->top -= frame.top;
  rect->right += frame.right;
  rect->bottom += frame.bottom;
  return true;
}

// Measures the title in a bold copy of the GUI font on a temporary device context and adds 24 +
// 112 pixels: a title 200 pixels wide needs 336. The former font is selected back before the
// context and the bold font are deleted. A null title counts as empty text and gives the fixed
// part.
int GetCaptionWidthForTitle(const char* title) {
  // Window managers draw the title in a bold face of about the GUI font's
  // size, an icon at its left and up to three buttons at its right, each some
  // 28 pixels wide with its gaps (openbox's default theme), and pad the title.
  constexpr int kIconAndButtons = 4 * 28;
  constexpr int kTitlePadding = 24;
  SLogFont logFont;
  GetObject(GetStockObject(kDefaultGuiFont), logFont);
  logFont.weight = kFwBold;
  const HFONT bold = CreateFontIndirect(&logFont);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, bold);
  SSize size{};
  const char* text = title ? title : "";
  GetTextExtentPoint32(dc, text, int(std::strlen(text)), &size);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(bold);
  return size.cx + kTitlePadding + kIconAndButtons;
}

namespace {

// Moves the point by the window's client origin, forward (client to screen)
// or back (screen to client).
bool MoveByClientOrigin(HWND handle, POINT* point, bool forward) {
  return WithWindow(handle, point, [forward](Detail::SWindowRecord* window, POINT& out) {
    const POINT origin = Detail::ClientOrigin(window);
    out.x += forward ? origin.x : -origin.x;
    out.y += forward ? origin.y : -origin.y;
  });
}

} // namespace

bool ClientToScreen(HWND handle, POINT* point) { return MoveByClientOrigin(handle, point, true); }

bool ScreenToClient(HWND handle, POINT* point) { return MoveByClientOrigin(handle, point, false); }

// A point plus the first origin is its screen position, and less the second origin its place in
// the target. With origins (100, 50) and (40, 20) the offset is (60, 30) and the point (5, 5)
// becomes (65, 35). Points may be null when only the offset is wanted. A result of 0 means a
// refused handle or no offset.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  Detail::TLock lock(Detail::Desktop().lock);
  POINT fromOrigin;
  POINT toOrigin;
  if (from) {
    Detail::SWindowRecord* window = Detail::FindWindow(from, true);
    if (!window)
      return 0;
    fromOrigin = Detail::ClientOrigin(window);
  }
  if (to) {
    Detail::SWindowRecord* window = Detail::FindWindow(to, true);
    if (!window)
      return 0;
    toOrigin = Detail::ClientOrigin(window);
  }
  const int dx = fromOrigin.x - toOrigin.x;
  const int dy = fromOrigin.y - toOrigin.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return int(MAKELPARAM(dx, dy));
}

namespace {

// The children are tried from the top down and the first hit is followed, so an overlapped sibling
// is not considered. A point in the window's frame belongs to the window itself. Disabled children
// are passed over, which lets the point fall to a sibling beneath or to the parent.
Detail::SWindowRecord* DeepestAt(Detail::SWindowRecord* window, POINT screen) {
  const RECT client = Detail::OffsetRect(ClientRect(window), ClientOrigin(window).x, ClientOrigin(window).y);
  if (!Contains(client, screen))
    return window;
  for (Detail::SWindowRecord* child : window->children)
    if (child->IsVisibleFlag() && child->IsEnabledFlag() && Contains(WindowScreenRect(child), screen))
      return DeepestAt(child, screen);
  return window;
}

} // namespace

HWND WindowFromPoint(POINT point) {
  Detail::CDesktop& desktop = Detail::Desktop();
  Detail::TLock lock(desktop.lock);
  // The enabled flag is not tested at this level: a disabled top-level window is still found and
  // hides what lies below it.
  for (Detail::SWindowRecord* top : desktop.desktopWindow.children)
    if (top->IsVisibleFlag() && Contains(WindowScreenRect(top), point))
      return DeepestAt(top, point)->handle;
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parentHandle, POINT point) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* parent = Detail::FindWindow(parentHandle, true);
  if (!parent || !Contains(Detail::ClientRect(parent), point))
    return nullptr;
  // Looks one level down only and, unlike WindowFromPoint, also finds disabled children. Point and
  // child rectangles are both in the parent's client coordinates, so nothing needs converting.
  for (Detail::SWindowRecord* child : parent->children)
    if (child->IsVisibleFlag() && Contains(child->rect, point))
      return child->handle;
  return parent->handle;
}

// ---------------------------------------------------------------------------
// Text

bool SetWindowText(HWND handle, const char* text) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  if (!Detail::IsCurrentThread(*window)) {
    // The caller's text may be gone by the time the queued call runs, so the call carries its own
    // copy. Null becomes an empty text on this path; on the window's own thread it is passed on to
    // the procedure as it is.
    std::string copy = text ? text : "";
    Detail::QueueCall(*window->queue, [handle, copy] { SetWindowText(handle, copy.c_str()); });
    return true;
  }
  return Detail::SendLocked(lock, handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowText(HWND handle, char* buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0)
    return 0;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window) {
    buffer[0] = 0;
    return 0;
  }
  // On its own thread the procedure answers and may supply a text of its own. Another thread reads
  // the stored text under the lock, so it does not wait for the window's thread, but it does not
  // get what a procedure would make up.
  if (Detail::IsCurrentThread(*window))
    return int(
        Detail::SendLocked(lock, handle, WM_GETTEXT, WPARAM(bufferSize), reinterpret_cast<LPARAM>(buffer)));
  return Detail::CopyTextTo(window->text, buffer, bufferSize);
}

int GetWindowTextLength(HWND handle) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return 0;
  // Follows the same split as GetWindowText, so that length and text come from the same source.
  if (Detail::IsCurrentThread(*window))
    return int(Detail::SendLocked(lock, handle, WM_GETTEXTLENGTH, 0, 0));
  return int(window->text.size());
}

std::uint32_t GetWindowThreadId(HWND handle) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  return window ? window->queue->threadId : 0;
}

std::uint32_t GetCurrentThreadId() {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::CurrentQueue()->threadId;
}

HMENU GetMenu(HWND handle) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  // A child window has an identifier in place of a menu, so the answer for it is null.
  return window && !window->IsChild() ? window->menu : nullptr;
}

bool SetMenu(HWND handle, HMENU menu) {
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window || window->IsChild() || !Detail::IsCurrentThread(*window))
      return false;
    window->menu = menu;
  }
  return SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // namespace Orrin::Platform
