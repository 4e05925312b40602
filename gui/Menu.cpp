/*
 * Builds native menus by appending items, and ties an item that has an action or a submenu to a
 * heap object whose address is the item's native data value. That object owns or borrows the
 * action or submenu and greys the item as the action's enabled state changes. A choice comes back
 * as a menu handle and a position, from which the object is found again, checked against a
 * registry and its action run. The objects are deleted only in Clear, which the destructor also
 * calls, so items have to be removed through it.
 */
#include "gui/Menu.h"

#include <mutex>
#include <unordered_set>

#include "core/Lock.h"
#include "gui/NativeEvents.h"

namespace Orrin::GUI {

namespace {

// The item data the menus of this toolkit attach, so that a menu command
// names one of them before anything behind an item's data value is read:
// item data of other menus is an arbitrary value.
class CItemDataRegistry {
public:
  void Add(const void* data) {
    Core::CAutoLock lock(m_lock);
    m_live.insert(data);
  }
  void Remove(const void* data) {
    Core::CAutoLock lock(m_lock);
    m_live.erase(data);
  }
  bool Contains(const void* data) const {
    Core::CAutoLock lock(m_lock);
    return m_live.count(data) != 0;
  }

private:
  std::unordered_set<const void*> m_live;
  mutable System::CCriticalSection m_lock;
};

// One registry serves the menus of the whole toolkit, since a command may name a menu other than
// the one that was shown. It is built on first use.
CItemDataRegistry& Registry() {
  static CItemDataRegistry registry;
  return registry;
}

// With this style a choice arrives as WM_MENUCOMMAND, carrying the position and the menu handle,
// instead of WM_COMMAND with an item ID. HandleMenuCommand and Track rely on that.
void SetMenuNotifyByPosition(HMENU menu) {
  Platform::MENUINFO info;
  info.fMask = Platform::MIM_STYLE;
  info.dwStyle = Platform::MNS_NOTIFYBYPOS;
  SetMenuInfo(menu, &info);
}

// Reads the state before writing it, so that other bits, such as the check mark, survive. A
// position without an item is ignored.
void EnableItem(HMENU menu, int position, bool enabled) {
  Platform::MENUITEMINFO info;
  info.fMask = Platform::MIIM_STATE;
  if (!GetMenuItemInfo(menu, UINT(position), true, &info))
    return;
  if (enabled)
    info.fState &= ~(Platform::MFS_DISABLED | Platform::MFS_GRAYED);
  else
    info.fState |= Platform::MFS_DISABLED | Platform::MFS_GRAYED;
  SetMenuItemInfo(menu, UINT(position), true, &info);
}

} // namespace

class CMenuBase::CItemData {
public:
  static constexpr std::uint32_t kMarker = 0x4D4E5549; // "MNUI"

  CItemData(CMenuBase& menu, int position, DataModel::Objects::IConstAction* action, bool ownsAction,
            IMenu* submenu, bool ownsSubmenu)
      : m_action(action, ownsAction), m_submenu(submenu, ownsSubmenu), m_position(position), m_menu(menu) {
    if (action)
      action->GetEnabledEventProvider().AddListener(m_update);
    Registry().Add(this);
  }
  ~CItemData() {
    // The value stops being recognised before anything is torn down. The listener is removed here
    // in the body because m_action, which may delete the action, is destroyed only afterwards.
    Registry().Remove(this);
    if (m_action.GetObject())
      m_action->GetEnabledEventProvider().RemoveListener(&m_update);
  }
  CItemData(const CItemData&) = delete;
  CItemData& operator=(const CItemData&) = delete;

  // The toolkit's item data behind a value, or null; the value is only
  // dereferenced once it is known to be one.
  static CItemData* FromValue(UINT_PTR value) {
    auto* data = reinterpret_cast<CItemData*>(value);
    if (!data || !Registry().Contains(data) || data->m_marker != kMarker)
      return nullptr;
    return data;
  }

  // Runs only through m_update, which is registered just when there is an action, so m_action
  // needs no null check.
  void OnActionChanged() { EnableItem(m_menu.GetHandle(), m_position, m_action->IsEnabled()); }

  DataModel::Objects::IConstAction* GetAction() const { return m_action.GetObject(); }
  IMenu* GetSubmenu() const { return m_submenu.GetObject(); }

private:
  const std::uint32_t m_marker = kMarker;
  Core::TOwnership<DataModel::Objects::IConstAction> m_action;
  Core::TOwnership<IMenu> m_submenu;
  Core::TCommand<CItemData> m_update{this, &CItemData::OnActionChanged};
  // Set once, when the item is appended. It stays right because items are added only at the end
  // and Clear removes them from the last.
  int m_position;
  CMenuBase& m_menu;
};

CMenuBase::CMenuBase(HMENU menu, const char* title) : m_menu(menu), m_title(title ? title : "") {
  SetMenuNotifyByPosition(m_menu);
}

// Clearing first detaches the submenus. DestroyMenu also destroys submenus that are still
// attached, which would take the handle from a submenu this menu does not own.
CMenuBase::~CMenuBase() {
  Clear(false);
  DestroyMenu(m_menu);
}

void CMenuBase::AppendItem(Platform::MENUITEMINFO& info) {
  const int count = GetMenuItemCount(m_menu);
  info.fMask |= Platform::MIIM_ID;
  // IDs start at 1: with two items present, the new one gets position 2 and ID 3. Commands are
  // resolved by position, not by this ID.
  info.wID = UINT(count + 1);
  InsertMenuItem(m_menu, UINT(count), true, &info);
}

void CMenuBase::AddItem(const char* text) {
  Platform::MENUITEMINFO info;
  info.fMask = Platform::MIIM_FTYPE | Platform::MIIM_STRING | Platform::MIIM_DATA;
  info.fType = Platform::MFT_STRING;
  info.dwTypeData = const_cast<char*>(text ? text : "");
  AppendItem(info);
}

void CMenuBase::AddAction(DataModel::Objects::IConstAction* action, bool owned) {
  if (!action)
    return;
  // The count before the append is the position the new item will get, so the data object can be
  // given it in advance.
  const int position = GetMenuItemCount(m_menu);
  auto* data = new CItemData(*this, position, action, owned, nullptr, false);
  const char* name = action->GetInfo().GetName();
  Platform::MENUITEMINFO info;
  info.fMask = Platform::MIIM_FTYPE | Platform::MIIM_STRING | Platform::MIIM_DATA;
  info.fType = Platform::MFT_STRING;
  info.dwTypeData = const_cast<char*>(name ? name : "");
  info.dwItemData = reinterpret_cast<UINT_PTR>(data);
  AppendItem(info);
  // The listener hears only of later changes, so the initial state is set here, once the item
  // exists.
  EnableItem(m_menu, position, action->IsEnabled());
}

void CMenuBase::AddSeparator() {
  Platform::MENUITEMINFO info;
  info.fMask = Platform::MIIM_FTYPE;
  info.fType = Platform::MFT_SEPARATOR;
  AppendItem(info);
}

void CMenuBase::AddSubMenu(IMenu* menu, bool owned) {
  if (!menu)
    return;
  const int position = GetMenuItemCount(m_menu);
  auto* data = new CItemData(*this, position, nullptr, false, menu, owned);
  Platform::MENUITEMINFO info;
  info.fMask = Platform::MIIM_FTYPE | Platform::MIIM_STRING | Platform::MIIM_DATA | Platform::MIIM_SUBMENU;
  info.fType = Platform::MFT_STRING;
  info.dwTypeData = const_cast<char*>(menu->GetTitle());
  info.hSubMenu = menu->GetHandle();
  info.dwItemData = reinterpret_cast<UINT_PTR>(data);
  AppendItem(info);
}

void CMenuBase::Clear(bool recursive) {
  // Going from the last item down keeps the positions still to be visited unchanged. RemoveMenu
  // detaches a submenu without destroying its handle, which is left to the submenu object's own
  // destructor.
  for (int position = GetMenuItemCount(m_menu) - 1; position >= 0; --position) {
    Platform::MENUITEMINFO info;
    info.fMask = Platform::MIIM_DATA;
    GetMenuItemInfo(m_menu, UINT(position), true, &info);
    if (CItemData* data = CItemData::FromValue(info.dwItemData)) {
      // The submenu has to be cleared before the data is deleted, since that deletes an owned
      // submenu.
      if (recursive && data->GetSubmenu())
        data->GetSubmenu()->Clear(true);
      // The item goes first, so that no menu holds a destroyed submenu.
      RemoveMenu(m_menu, UINT(position), Platform::MF_BYPOSITION);
      delete data;
      continue;
    }
    RemoveMenu(m_menu, UINT(position), Platform::MF_BYPOSITION);
  }
}

void CMenuBase::CheckItem(int position, bool check) {
  Platform::MENUITEMINFO info;
  info.fMask = Platform::MIIM_STATE;
  if (!GetMenuItemInfo(m_menu, UINT(position), true, &info))
    return;
  if (check)
    info.fState |= Platform::MFS_CHECKED;
  else
    info.fState &= ~Platform::MFS_CHECKED;
  SetMenuItemInfo(m_menu, UINT(position), true, &info);
}

int CMenuBase::HandleMenuCommand(const INativeEvent& event) {
  if (event.GetMessage() != Platform::WM_MENUCOMMAND)
    return -1;
  // The handle in lParam is the menu that holds the chosen item, possibly a submenu, and the
  // position counts within it: the second item of a submenu answers 1. Position 0 is a valid
  // answer, hence -1 for failure.
  const int position = int(event.GetWParam());
  Platform::MENUITEMINFO info;
  info.fMask = Platform::MIIM_DATA;
  if (!GetMenuItemInfo(reinterpret_cast<HMENU>(event.GetLParam()), UINT(position), true, &info))
    return -1;
  CItemData* data = CItemData::FromValue(info.dwItemData);
  if (!data)
    return -1;
  if (DataModel::Objects::IConstAction* action = data->GetAction())
    action->Execute();
  return position;
}

CPopupMenu::CPopupMenu() : CMenuBase(Platform::CreatePopupMenu(), "") {}

int CPopupMenu::Track(HWND owner, const C2DPoint& screenPosition) {
  // Returns once the menu has closed. The choice is not in the return value but posted to the
  // owner as WM_MENUCOMMAND, so it is taken from the queue right after.
  TrackPopupMenu(GetHandle(), Platform::TPM_RIGHTBUTTON, screenPosition.x, screenPosition.y, 0, owner,
                 nullptr);
  Platform::MSG message;
  if (!PeekMessage(&message, owner, Platform::WM_MENUCOMMAND, Platform::WM_MENUCOMMAND, Platform::PM_REMOVE))
    return -1;
  // A window filter in PeekMessage also lets through messages of the owner's child windows. Those,
  // and choices that gave -1, are dispatched to their window as usual, so the message taken from
  // the queue is not lost.
  if (message.hwnd == owner) {
    CWin32NativeEvent event(message.hwnd, message.message, message.wParam, message.lParam);
    const int result = HandleMenuCommand(event);
    if (result != -1)
      return result;
  }
  Platform::DispatchMessage(&message);
  return -1;
}

CMenu::CMenu() : CMenu("Factory Presets") {}

CMenu::CMenu(const char* title) : CMenuBase(Platform::CreateMenu(), title) {}

} // namespace Orrin::GUI
