// Menus and popup menus.

#include "platform/gui/Menus.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/ModalServices.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/ModalCancel.h"

namespace Orrin::Platform {

namespace {

// Keeps menus in one table shared by the whole process, under a mutex, and finds them by handle.
// The calls lock the table through CMenuAccess, CItemAccess or TMenuLock and then work on raw
// pointers into it; helpers such as Find, ViewOf and DestroyTree rely on the lock being held
// already. That mutex is not recursive, so a public menu call must not be made while an access
// object lives. TrackPopupMenu copies the menu tree, lets go of the lock while the provider shows
// it, then checks the choice against the table again before it reports anything.
struct SItem {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  // A handle, not ownership: the submenu can be destroyed on its own and leave this value behind,
  // so it has to go through Find before it is used or given out.
  HMENU submenu = nullptr;
  UINT_PTR data = 0;
  std::string text;
};

struct SMenu {
  bool popup = true;
  // MNS_NOTIFYBYPOS counts only in the style of the menu given to TrackPopupMenu, not in that of a
  // submenu the choice was made in.
  std::uint32_t style = 0;
  UINT_PTR menuData = 0;
  std::vector<SItem> items;
};

struct SMenuTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::unique_ptr<SMenu>> menus;
  // Grows by 4 with each menu and is not wound back when one is destroyed, so an old handle does
  // not come to name a newer menu. It starts above zero, which keeps null out of the table.
  std::uintptr_t nextHandle = 0x40000;
};

SMenuTable& Menus() {
  // Allocated once and not deleted, so the table can still be used while other static objects are
  // destroyed at exit.
  static auto* table = new SMenuTable;
  return *table;
}

using TMenuLock = std::lock_guard<std::mutex>;

// The lock must be held by the caller, and the pointer is good only until the lock is released or
// the menu is erased.
SMenu* Find(HMENU handle) {
  auto& menus = Menus().menus;
  auto found = menus.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == menus.end() ? nullptr : found->second.get();
}

HMENU Create(bool popup) {
  SMenuTable& table = Menus();
  TMenuLock lock(table.lock);
  const HMENU handle = reinterpret_cast<HMENU>(table.nextHandle);
  table.nextHandle += 4;
  auto menu = std::make_unique<SMenu>();
  menu->popup = popup;
  table.menus.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(menu));
  return handle;
}

// An item by position, or by identifier anywhere in the menu and its
// submenus; the menu that holds it and its position there.
struct SFound {
  SMenu* menu = nullptr;
  HMENU handle = nullptr;
  int position = -1;
  SItem* item = nullptr;
};

// Goes depth first in item order, so a match inside a submenu wins over a later item of the outer
// menu. An item that opens a submenu is searched but does not match by its own id, and separators
// are passed over. The pointers found last until an items vector changes.
SFound FindItemById(HMENU handle, UINT id, int depth) {
  SMenu* menu = Find(handle);
  if (!menu || depth > kMenuMaxDepth)
    return {};
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    SItem& item = menu->items[i];
    if (!item.submenu && item.id == id && !(item.type & MFT_SEPARATOR))
      return SFound{menu, handle, int(i), &item};
    if (item.submenu)
      if (SFound found = FindItemById(item.submenu, id, depth + 1); found.item)
        return found;
  }
  return {};
}

SFound FindItem(HMENU handle, UINT item, bool byPosition) {
  if (!byPosition)
    return FindItemById(handle, item, 0);
  SMenu* menu = Find(handle);
  // A negative position cast to UINT by a caller becomes very large (-1 gives 4294967295) and is
  // refused here with the other positions past the end.
  if (!menu || item >= menu->items.size())
    return {};
  return SFound{menu, handle, int(item), &menu->items[item]};
}

// The menu table locked for a call, with the menu of a handle (null when the
// handle is refused).
class CMenuAccess {
public:
  explicit CMenuAccess(HMENU handle) : m_lock(Menus().lock), m_menu(Find(handle)) {}
  SMenu* Menu() const { return m_menu; }

private:
  // Must stay declared before m_menu: members are initialized in this order, so the lock is taken
  // before Find reads the table.
  TMenuLock m_lock;
  SMenu* m_menu;
};

// The same for an item by position or identifier (flags: MF_BYPOSITION).
class CItemAccess {
public:
  CItemAccess(HMENU handle, UINT item, bool byPosition) : m_lock(Menus().lock), m_found(FindItem(handle, item, byPosition)) {}
  const SFound& Found() const { return m_found; }
  SItem* Item() const { return m_found.item; }

private:
  // Declared before m_found for the same reason, and held as long as the object lives, which keeps
  // the item pointer usable.
  TMenuLock m_lock;
  SFound m_found;
};

// Whether target is the menu itself or among its submenus.
bool Reaches(HMENU from, HMENU target, int depth) {
  // Tested before the lookup, so a menu counts as reaching itself and cannot become its own
  // submenu.
  if (from == target)
    return true;
  SMenu* menu = Find(from);
  if (!menu || depth > kMenuMaxDepth)
    return false;
  for (const SItem& item : menu->items)
    if (item.submenu && Reaches(item.submenu, target, depth + 1))
      return true;
  return false;
}

std::string MenuItemText(const char* text) {
  // Values under 0x10000 are taken for numbers rather than addresses, as with MAKEINTRESOURCE, and
  // give an empty text instead of being read.
  if (!text || reinterpret_cast<std::uintptr_t>(text) < 0x10000)
    return std::string();
  return std::string(text, Detail::BoundedLength(text, kMenuMaxText));
}

// Applies the fields an info's mask names; false when its submenu is refused.
bool Apply(HMENU owner, SItem& item, const MENUITEMINFO& info) {
  // Comes first because it is the only step that can refuse: on false the item has not been
  // touched. A handle is refused when it is not in the table or when owner can be reached from it,
  // which would close a loop. A null handle is accepted and detaches the submenu without
  // destroying it.
  if (info.fMask & MIIM_SUBMENU) {
    if (info.hSubMenu && (!Find(info.hSubMenu) || Reaches(info.hSubMenu, owner, 0)))
      return false;
    item.submenu = info.hSubMenu;
  }
  if (info.fMask & MIIM_FTYPE)
    item.type = info.fType;
  if (info.fMask & MIIM_TYPE) {
    item.type = info.fType;
    // MIIM_TYPE sets type and text together, but a separator leaves dwTypeData unread and the
    // item's text as it was.
    if (!(info.fType & MFT_SEPARATOR))
      item.text = MenuItemText(info.dwTypeData);
  }
  if (info.fMask & MIIM_STRING)
    item.text = MenuItemText(info.dwTypeData);
  if (info.fMask & MIIM_STATE)
    item.state = info.fState;
  if (info.fMask & MIIM_ID)
    item.id = info.wID;
  if (info.fMask & MIIM_DATA)
    item.data = info.dwItemData;
  return true;
}

void DestroyTree(HMENU handle, std::set<HMENU>& done) {
  // Two items may share one submenu; the set makes sure it is visited once.
  if (!done.insert(handle).second)
    return;
  auto& menus = Menus().menus;
  auto found = menus.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == menus.end())
    return;
  // Taken out of the table before the recursion, so the items stay readable here while the
  // submenus are erased from the same map.
  std::unique_ptr<SMenu> menu = std::move(found->second);
  menus.erase(found);
  for (const SItem& item : menu->items)
    if (item.submenu)
      DestroyTree(item.submenu, done);
}

bool RemoveItem(HMENU handle, UINT item, UINT flags, bool destroySubmenu) {
  CItemAccess access(handle, item, (flags & MF_BYPOSITION) != 0);
  const SFound& found = access.Found();
  if (!found.item)
    return false;
  // Copied before the erase, after which found.item no longer points to this item.
  const HMENU submenu = found.item->submenu;
  found.menu->items.erase(found.menu->items.begin() + found.position);
  // Without destroySubmenu (RemoveMenu) the submenu stays in the table under its handle and can be
  // attached elsewhere.
  if (destroySubmenu && submenu) {
    std::set<HMENU> done;
    DestroyTree(submenu, done);
  }
  return true;
}

// Copies the tree by value, so the result can be used without the lock. A submenu that is gone or
// lies deeper than kMenuMaxDepth gives an empty list while hasSubmenu stays true.
std::vector<SMenuItemView> ViewOf(HMENU handle, int depth) {
  std::vector<SMenuItemView> views;
  SMenu* menu = Find(handle);
  if (!menu || depth > kMenuMaxDepth)
    return views;
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const SItem& item = menu->items[i];
    SMenuItemView view;
    view.menu = handle;
    view.position = int(i);
    view.id = item.id;
    view.type = item.type;
    view.state = item.state;
    view.data = item.data;
    view.text = item.text;
    view.hasSubmenu = item.submenu != nullptr;
    if (item.submenu)
      view.submenu = ViewOf(item.submenu, depth + 1);
    views.push_back(std::move(view));
  }
  return views;
}

// Per thread: a TrackPopupMenu called while this thread already shows a menu returns 0, and other
// threads are not held up.
thread_local bool t_tracking = false;

} // namespace

bool SMenuItemView::IsSeparator() const { return (type & MFT_SEPARATOR) != 0; }
bool SMenuItemView::IsChecked() const { return (state & MFS_CHECKED) != 0; }
bool SMenuItemView::IsGrayed() const { return (state & MFS_GRAYED) != 0; }

HMENU CreateMenu() { return Create(false); }
HMENU CreatePopupMenu() { return Create(true); }

bool DestroyMenu(HMENU handle) {
  CMenuAccess access(handle);
  if (!access.Menu())
    return false;
  std::set<HMENU> done;
  DestroyTree(handle, done);
  return true;
}

bool IsMenu(HMENU handle) { return CMenuAccess(handle).Menu() != nullptr; }

int GetMenuItemCount(HMENU handle) {
  CMenuAccess access(handle);
  return access.Menu() ? int(access.Menu()->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
  CItemAccess access(handle, UINT(position), true);
  if (position < 0 || !access.Item() || access.Item()->submenu)
    return UINT(-1);
  return access.Item()->id;
}

HMENU GetSubMenu(HMENU handle, int position) {
  CItemAccess access(handle, UINT(position), true);
  if (position < 0 || !access.Item())
    return nullptr;
  const HMENU submenu = access.Item()->submenu;
  return Find(submenu) ? submenu : nullptr;
}

bool AppendMenu(HMENU handle, UINT flags, UINT_PTR item, const char* text) {
  MENUITEMINFO info;
  info.fMask = MIIM_FTYPE | MIIM_STATE;
  info.fType = (flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
  // Grayed and disabled are one state here: either flag gives MFS_GRAYED.
  info.fState = (flags & (MF_GRAYED | MF_DISABLED)) ? MFS_GRAYED : 0;
  if (flags & MF_CHECKED)
    info.fState |= MFS_CHECKED;
  if (!(flags & MF_SEPARATOR)) {
    info.fMask |= MIIM_STRING;
    info.dwTypeData = const_cast<char*>(text);
    // The meaning of item depends on the flags: a submenu handle with MF_POPUP, an id otherwise. A
    // popup item keeps id 0.
    if (flags & MF_POPUP) {
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = reinterpret_cast<HMENU>(item);
    } else {
      info.fMask |= MIIM_ID;
      info.wID = UINT(item);
    }
  }
  // GetMenuItemCount has released the lock by the time InsertMenuItem takes it; holding it across
  // both would deadlock. Should the menu shrink in between, InsertMenuItem limits the position to
  // the end.
  const int count = GetMenuItemCount(handle);
  return count >= 0 && InsertMenuItem(handle, UINT(count), true, &info);
}

bool InsertMenuItem(HMENU handle, UINT item, bool byPosition, const MENUITEMINFO* info) {
  if (!info)
    return false;
  CMenuAccess access(handle);
  SMenu* menu = access.Menu();
  if (!menu)
    return false;
  SItem created;
  if (!Apply(handle, created, *info))
    return false;
  std::size_t position = menu->items.size();
  if (byPosition) {
    // Positions past the end append: 10 in a menu of 3 items becomes 3.
    position = std::min<std::size_t>(item, menu->items.size());
  } else {
    // By id, the new item goes in front of the one found, which may be in a submenu; when the id
    // is not found it is appended to the menu of the handle.
    SFound found = FindItemById(handle, item, 0);
    if (found.item) {
      found.menu->items.insert(found.menu->items.begin() + found.position, std::move(created));
      return true;
    }
  }
  menu->items.insert(menu->items.begin() + std::ptrdiff_t(position), std::move(created));
  return true;
}

bool GetMenuItemInfo(HMENU handle, UINT item, bool byPosition, MENUITEMINFO* info) {
  if (!info)
    return false;
  CItemAccess access(handle, item, byPosition);
  if (!access.Item())
    return false;
  const SItem& source = *access.Item();
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
    info->fType = source.type;
  if (info->fMask & MIIM_STATE)
    info->fState = source.state;
  if (info->fMask & MIIM_ID)
    info->wID = source.id;
  if (info->fMask & MIIM_SUBMENU)
    info->hSubMenu = Find(source.submenu) ? source.submenu : nullptr;
  if (info->fMask & MIIM_DATA)
    info->dwItemData = source.data;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // cch is the buffer's size going in and the result of CopyTextTo coming out. Without a buffer
    // it becomes the text's length, not counting a terminator, so a caller can ask for the size
    // first.
    if (info->dwTypeData && info->cch > 0)
      info->cch = UINT(Detail::CopyTextTo(source.text, info->dwTypeData, info->cch));
    else
      info->cch = UINT(source.text.size());
  }
  return true;
}

bool SetMenuItemInfo(HMENU handle, UINT item, bool byPosition, const MENUITEMINFO* info) {
  if (!info)
    return false;
  CItemAccess access(handle, item, byPosition);
  const SFound& found = access.Found();
  if (!found.item)
    return false;
  // Changed on a copy, so a refused submenu leaves the item whole. Apply gets found.handle rather
  // than handle, since an item found by id may sit in a submenu and the loop check has to start
  // from the menu that really holds it.
  SItem changed = *found.item;
  if (!Apply(found.handle, changed, *info))
    return false;
  *found.item = std::move(changed);
  return true;
}

bool RemoveMenu(HMENU handle, UINT item, UINT flags) { return RemoveItem(handle, item, flags, false); }
bool DeleteMenu(HMENU handle, UINT item, UINT flags) { return RemoveItem(handle, item, flags, true); }

namespace {

// Sets or clears state bits of an item; returns the bits it had, 0xFFFFFFFF
// when there is no such item.
std::uint32_t ChangeState(HMENU handle, UINT item, UINT flags, UINT bits, bool set) {
  CItemAccess access(handle, item, (flags & MF_BYPOSITION) != 0);
  SItem* found = access.Item();
  if (!found)
    return 0xFFFFFFFFu;
  const std::uint32_t previous = found->state & bits;
  found->state = set ? (found->state | bits) : (found->state & ~bits);
  return previous;
}

} // namespace

std::uint32_t CheckMenuItem(HMENU handle, UINT item, UINT flags) {
  const std::uint32_t previous = ChangeState(handle, item, flags, MFS_CHECKED, (flags & MF_CHECKED) != 0);
  // The value for a missing item is passed on as it is; otherwise the old MFS_CHECKED bit is
  // turned into MF_CHECKED or MF_UNCHECKED.
  return previous == 0xFFFFFFFFu ? previous : (previous ? MF_CHECKED : MF_UNCHECKED);
}

std::uint32_t EnableMenuItem(HMENU handle, UINT item, UINT flags) {
  return ChangeState(handle, item, flags, MFS_GRAYED, (flags & (MF_GRAYED | MF_DISABLED)) != 0);
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags) {
  CItemAccess access(handle, item, (flags & MF_BYPOSITION) != 0);
  const SItem* found = access.Item();
  if (!found)
    return 0xFFFFFFFFu;
  return found->state | found->type | (found->submenu ? MF_POPUP : 0u);
}

int GetMenuString(HMENU handle, UINT item, char* buffer, int bufferSize, UINT flags) {
  CItemAccess access(handle, item, (flags & MF_BYPOSITION) != 0);
  const SItem* found = access.Item();
  if (!found) {
    // A missing item empties the buffer too, so the caller does not read old contents as the
    // item's text.
    if (buffer && bufferSize > 0)
      buffer[0] = 0;
    return 0;
  }
  if (!buffer || bufferSize <= 0)
    return int(found->text.size());
  return Detail::CopyTextTo(found->text, buffer, bufferSize);
}

bool SetMenuInfo(HMENU handle, const MENUINFO* info) {
  if (!info)
    return false;
  CMenuAccess access(handle);
  SMenu* menu = access.Menu();
  if (!menu)
    return false;
  std::vector<SMenu*> targets{menu};
  if (info->fMask & MIM_APPLYTOSUBMENUS) {
    std::set<HMENU> seen{handle};
    // Goes by index because targets grows during the loop, which is how deeper submenus get their
    // turn. The seen set, started with the menu itself, lets a shared submenu in once.
    for (std::size_t i = 0; i < targets.size(); ++i)
      for (const SItem& item : targets[i]->items)
        if (SMenu* submenu = Find(item.submenu); submenu && seen.insert(item.submenu).second)
          targets.push_back(submenu);
  }
  for (SMenu* target : targets) {
    if (info->fMask & MIM_STYLE)
      target->style = info->dwStyle;
    if (info->fMask & MIM_MENUDATA)
      target->menuData = info->dwMenuData;
  }
  return true;
}

bool GetMenuInfo(HMENU handle, MENUINFO* info) {
  if (!info)
    return false;
  CMenuAccess access(handle);
  const SMenu* menu = access.Menu();
  if (!menu)
    return false;
  if (info->fMask & MIM_STYLE)
    info->dwStyle = menu->style;
  if (info->fMask & MIM_MENUDATA)
    info->dwMenuData = menu->menuData;
  return true;
}

int TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsWindow(owner) || GetWindowThreadId(owner) != GetCurrentThreadId() || t_tracking)
    return 0;
  SPopupMenuRequest request;
  request.owner = owner;
  request.position = POINT{x, y};
  request.flags = flags;
  request.menu = handle;
  {
    // The lock lasts for this block only. The provider runs afterwards, and a menu call made from
    // its loop on this thread would otherwise wait for itself.
    CMenuAccess access(handle);
    if (!access.Menu())
      return 0;
    request.items = ViewOf(handle, 0);
  }
  // The menu loop: the provider shows the menu until the user closes it.
  std::vector<int> chosen;
  bool answered = false;
  {
    // Cancelled: dismissed, also when the provider took a choice meanwhile.
    const Detail::CModalService service;
    t_tracking = true;
    answered = !service.Cancelled() && GetModalProvider().TrackPopupMenu(request, chosen) && !service.Cancelled();
    t_tracking = false;
  }
  // The owner may have been destroyed while the menu was shown.
  if (!IsWindow(owner))
    return 0;

  // The loop has ended. The choice is checked against the menu as it is now,
  // and only then reported, so that whatever the command does (even
  // destroying the owner or the menu) happens after the menu is gone.
  HMENU itemMenu = nullptr;
  int position = -1;
  UINT id = 0;
  bool notifyByPosition = false;
  if (answered && !chosen.empty()) {
    CMenuAccess access(handle);
    SMenu* top = access.Menu();
    notifyByPosition = top && (top->style & MNS_NOTIFYBYPOS);
    HMENU current = handle;
    // Each entry of chosen is a position one level further down: {2, 0} means item 2 of the
    // tracked menu, then item 0 of its submenu. A break on the way, for a vanished menu, a
    // position out of range, or a grayed item or separator, leaves itemMenu null, so nothing
    // counts as chosen.
    for (std::size_t level = 0; level < chosen.size(); ++level) {
      SMenu* menu = Find(current);
      const int index = chosen[level];
      if (!menu || index < 0 || std::size_t(index) >= menu->items.size())
        break;
      const SItem& item = menu->items[std::size_t(index)];
      if ((item.state & MFS_GRAYED) || (item.type & MFT_SEPARATOR))
        break;
      const bool last = level + 1 == chosen.size();
      if (!last) {
        if (!item.submenu)
          break;
        current = item.submenu;
        continue;
      }
      // A path that ends on an item with a submenu is no command and is dropped.
      if (!item.submenu) {
        itemMenu = current;
        position = index;
        id = item.id;
      }
    }
  }
  // Returns the id and posts nothing. An item with id 0 cannot be told from no choice.
  if (flags & TPM_RETURNCMD)
    return itemMenu ? int(id) : 0;
  if (itemMenu && !(flags & TPM_NONOTIFY)) {
    // WM_MENUCOMMAND carries the position and the menu that directly holds the item, WM_COMMAND
    // only the id. Both are posted, so the owner handles them after this call has queued them and
    // not from within it.
    if (notifyByPosition)
      PostMessage(owner, WM_MENUCOMMAND, WPARAM(position), reinterpret_cast<LPARAM>(itemMenu));
    else
      PostMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  }
  // Means that the menu was shown, not that something was chosen: a dismissed menu gives 1 as
  // well.
  return 1;
}

} // namespace Orrin::Platform
