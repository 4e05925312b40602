#pragma once
// Native menus whose items may run data-model actions. CPopupMenu is shown at
// a screen position and returns the chosen item's position; CMenu is a plain
// menu used as a submenu. Items are appended and addressed by position
// (separators count); an action item is greyed while its action is disabled.
// GUI thread only.

#include "core/CharString.h"
#include "core/Commands.h"
#include "core/Ownership.h"
#include "datamodel/Action.h"
#include "gui/Interfaces.h"
#include "platform/gui/Menus.h"

namespace Orrin::GUI {

class IWindow;
using Platform::HMENU;

class IMenu {
public:
  // "" when empty.
  virtual const char* GetTitle() const = 0;
  // A plain item: choosing it runs nothing.
  virtual void AddItem(const char* text) = 0;
  // An item titled with the action's name that runs the action; an owned
  // action dies with its item.
  virtual void AddAction(DataModel::Objects::IConstAction* action, bool owned) = 0;
  virtual void AddSeparator() = 0;
  // An item that opens the submenu, titled with its title; an owned submenu
  // dies with its item, a submenu not owned must outlive the menu.
  virtual void AddSubMenu(IMenu* menu, bool owned) = 0;
  // Removes every item (from the last); recursive clears the submenus first.
  virtual void Clear(bool recursive) = 0;
  virtual void CheckItem(int position, bool check) = 0;
  virtual HMENU GetHandle() const = 0;
  virtual ~IMenu() = default;
};

class CMenuBase : public virtual IMenu {
public:
  CMenuBase(const CMenuBase&) = delete;
  CMenuBase& operator=(const CMenuBase&) = delete;
  // Clears the items and destroys the menu.
  ~CMenuBase() override;

  const char* GetTitle() const override { return m_title.GetString() ? m_title.GetString() : ""; }
  void AddItem(const char* text) override;
  void AddAction(DataModel::Objects::IConstAction* action, bool owned) override;
  void AddSeparator() override;
  void AddSubMenu(IMenu* menu, bool owned) override;
  void Clear(bool recursive) override;
  void CheckItem(int position, bool check) override;
  HMENU GetHandle() const override { return m_menu; }

  // For WM_MENUCOMMAND (position in wParam, menu in lParam): runs the chosen
  // item's action and answers its position; -1 for another message, an item
  // without action data of this toolkit (a plain item, a foreign menu's
  // item data, which is never read) or a missing item.
  static int HandleMenuCommand(const INativeEvent& event);

protected:
  CMenuBase(HMENU menu, const char* title);

private:
  class CItemData;
  void AppendItem(Platform::MENUITEMINFO& info);

  HMENU m_menu;
  Core::CCharString m_title;
};

class CPopupMenu : public CMenuBase {
public:
  // An empty title.
  CPopupMenu();

  // Shows the menu at the screen position for the owner and returns when it
  // closes: the chosen action item's position, or -1 (dismissed, a plain
  // item, or a choice that was another window's).
  virtual int Track(HWND owner, const C2DPoint& screenPosition);
  int Track(IWidget& owner, const C2DPoint& screenPosition) { return Track(owner.GetHandle(), screenPosition); }
};

class CMenu : public CMenuBase {
public:
  // Titled "Factory Presets".
  CMenu();
  explicit CMenu(const char* title);
};

} // namespace Orrin::GUI
