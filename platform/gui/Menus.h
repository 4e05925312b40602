#pragma once
// Menus: popup menus and submenus of string items and separators, with
// identifiers, check marks, greyed items and item data, shown with
// TrackPopupMenu through the modal provider (ModalServices.h).
//
// Menu handles are checked like window handles: a destroyed menu's handle is
// refused everywhere. Menus may be used from any thread. Item texts are UTF-8
// and copied in; copies out always end with a zero within the buffer.

#include <cstdint>

#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform {

// AppendMenu, CheckMenuItem, EnableMenuItem, RemoveMenu, DeleteMenu,
// GetMenuState and GetMenuString flags
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// Item types (MENUITEMINFO::fType)
inline constexpr UINT MFT_STRING = 0x0000;
inline constexpr UINT MFT_RADIOCHECK = 0x0200;
inline constexpr UINT MFT_SEPARATOR = 0x0800;
// Item states (MENUITEMINFO::fState)
inline constexpr UINT MFS_ENABLED = 0x0000;
inline constexpr UINT MFS_UNCHECKED = 0x0000;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = 0x0003;
inline constexpr UINT MFS_CHECKED = 0x0008;
inline constexpr UINT MFS_HILITE = 0x0080;
inline constexpr UINT MFS_DEFAULT = 0x1000;

// MENUITEMINFO::fMask
inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_TYPE = 0x0010;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_BITMAP = 0x0080;
inline constexpr UINT MIIM_FTYPE = 0x0100;

struct MENUITEMINFO {
  UINT cbSize = sizeof(MENUITEMINFO);
  UINT fMask = 0;
  UINT fType = 0;
  UINT fState = 0;
  UINT wID = 0;
  HMENU hSubMenu = nullptr;
  HBITMAP hbmpChecked = nullptr;
  HBITMAP hbmpUnchecked = nullptr;
  UINT_PTR dwItemData = 0;
  char* dwTypeData = nullptr; // in: the text; out: a buffer of cch bytes
  UINT cch = 0;               // out: the text's length
  HBITMAP hbmpItem = nullptr;
};

// MENUINFO::fMask and dwStyle
inline constexpr std::uint32_t MIM_STYLE = 0x00000010;
inline constexpr std::uint32_t MIM_MENUDATA = 0x00000008;
inline constexpr std::uint32_t MIM_APPLYTOSUBMENUS = 0x80000000;
// A chosen item arrives as WM_MENUCOMMAND (its position in wParam, its menu
// in lParam) instead of WM_COMMAND (its identifier in wParam).
inline constexpr std::uint32_t MNS_NOTIFYBYPOS = 0x08000000;

struct MENUINFO {
  std::uint32_t cbSize = sizeof(MENUINFO);
  std::uint32_t fMask = 0;
  std::uint32_t dwStyle = 0;
  UINT cyMax = 0;
  HBRUSH hbrBack = nullptr;
  std::uint32_t dwContextHelpID = 0;
  UINT_PTR dwMenuData = 0;
};

// TrackPopupMenu flags
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// The longest item text kept, in bytes, and how deep submenus are shown.
inline constexpr int kMenuMaxText = 4096;
inline constexpr int kMenuMaxDepth = 16;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the submenus its items hold.
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);
// -1 for a refused handle.
int GetMenuItemCount(HMENU menu);
// The identifier of the item at a position; -1 (as UINT) for a submenu item or none.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);

// flags: MF_STRING, MF_SEPARATOR or MF_POPUP (item is then the submenu), with
// MF_GRAYED, MF_DISABLED, MF_CHECKED.
bool AppendMenu(HMENU menu, UINT flags, UINT_PTR item, const char* text);
// item: a position (byPosition) or an identifier; the new item goes before
// it, at the end for a position past the last. A submenu that holds the menu
// itself is refused.
bool InsertMenuItem(HMENU menu, UINT item, bool byPosition, const MENUITEMINFO* info);
bool GetMenuItemInfo(HMENU menu, UINT item, bool byPosition, MENUITEMINFO* info);
bool SetMenuItemInfo(HMENU menu, UINT item, bool byPosition, const MENUITEMINFO* info);
// Removes an item, leaving its submenu alive; DeleteMenu destroys the submenu.
bool RemoveMenu(HMENU menu, UINT item, UINT flags);
bool DeleteMenu(HMENU menu, UINT item, UINT flags);
// Return the previous check or enable state, 0xFFFFFFFF when there is no such item.
std::uint32_t CheckMenuItem(HMENU menu, UINT item, UINT flags);
std::uint32_t EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item's state and type flags; 0xFFFFFFFF when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the item's text; returns its length (the bytes copied with a buffer).
int GetMenuString(HMENU menu, UINT item, char* buffer, int bufferSize, UINT flags);
bool SetMenuInfo(HMENU menu, const MENUINFO* info);
bool GetMenuInfo(HMENU menu, MENUINFO* info);

// Shows a popup menu for an owner window of the calling thread at a screen
// point and returns when the menu has closed. The choice is checked against
// the menu as it is then (an item that is greyed, a separator or a submenu
// cannot be chosen). With TPM_RETURNCMD the chosen item's identifier is
// returned (0 for none) and nothing is posted; otherwise the chosen item is
// posted to the owner, as WM_MENUCOMMAND when the menu has MNS_NOTIFYBYPOS,
// else as WM_COMMAND, so that it runs after the menu has closed (unless
// TPM_NONOTIFY), and the result is non-zero. 0 when the menu or the owner is
// refused, the owner went away meanwhile, or a menu is already being shown on
// this thread.
int TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

} // namespace Orrin::Platform
