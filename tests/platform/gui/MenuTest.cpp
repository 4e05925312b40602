// Menus: building and reading items (texts copied with their terminator,
// check marks, greyed items, item data), refused handles and cycles, and
// popup menus answered by script: nested choices reported after the menu has
// closed, dismissal, items that cannot be chosen, an owner destroyed by the
// command it chose.

#include <cstring>

#include "platform/gui/Menus.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

constexpr UINT_PTR kMarker = 0x4D454E55;

class MenuTest : public CWindowTest {
protected:
  void SetUp() override {
    CWindowTest::SetUp();
    m_owner = CreateTop(RECT{100, 100, 300, 300});
    PumpUntilIdle();
    Recorder().Clear();
  }
  void TearDown() override {
    for (HMENU menu : m_menus)
      DestroyMenu(menu);
    CWindowTest::TearDown();
  }
  HMENU Popup() {
    const HMENU menu = CreatePopupMenu();
    m_menus.push_back(menu);
    return menu;
  }
  // An item as the toolkit adds its own: a string, an identifier, item data.
  void AddItem(HMENU menu, const char* text, UINT_PTR data = kMarker) {
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_DATA | MIIM_ID;
    info.fType = MFT_STRING;
    info.wID = UINT(GetMenuItemCount(menu) + 1);
    info.dwItemData = data;
    info.dwTypeData = const_cast<char*>(text);
    ASSERT_TRUE(InsertMenuItem(menu, UINT(GetMenuItemCount(menu)), true, &info));
  }
  void NotifyByPosition(HMENU menu) {
    MENUINFO info;
    info.fMask = MIM_STYLE;
    info.dwStyle = MNS_NOTIFYBYPOS;
    SetMenuInfo(menu, &info);
  }
  // The skin's context menu, in short: a submenu of presets, a separator,
  // a checked and greyed item, and plain items.
  HMENU ContextMenu() {
    const HMENU presets = CreateMenu();
    NotifyByPosition(presets);
    AddItem(presets, "Bright");
    AddItem(presets, "Warm");
    const HMENU menu = Popup();
    NotifyByPosition(menu);
    MENUITEMINFO sub;
    sub.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_DATA | MIIM_ID | MIIM_SUBMENU;
    sub.wID = 1;
    sub.hSubMenu = presets;
    sub.dwItemData = kMarker;
    sub.dwTypeData = const_cast<char*>("Factory Presets");
    InsertMenuItem(menu, 0, true, &sub);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AddItem(menu, "Set Preset Skin...");
    AddItem(menu, "Use Global Skin");
    CheckMenuItem(menu, 3, MF_BYPOSITION | MF_CHECKED);
    EnableMenuItem(menu, 3, MF_BYPOSITION | MF_GRAYED);
    AddItem(menu, "About");
    return menu;
  }
  // Takes the menu message for the owner out of the queue, as the toolkit
  // does after TrackPopupMenu returns.
  std::optional<MSG> TakeMenuMessage(UINT message = WM_MENUCOMMAND) {
    MSG taken;
    if (PeekMessage(&taken, m_owner, message, message, PM_REMOVE))
      return taken;
    return std::nullopt;
  }

  HWND m_owner = nullptr;
  std::vector<HMENU> m_menus;
  CScriptedModalProvider m_provider;
  CModalProviderScope m_scope{m_provider};
};

TEST_F(MenuTest, ItemsKeepTheirTextsStatesAndData) {
  const HMENU menu = ContextMenu();
  EXPECT_EQ(GetMenuItemCount(menu), 5);
  EXPECT_NE(GetSubMenu(menu, 0), nullptr);
  EXPECT_EQ(GetMenuItemID(menu, 0), UINT(-1));
  EXPECT_EQ(GetMenuItemID(menu, 2), 3u);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED), MF_CHECKED | MF_GRAYED);
  MENUITEMINFO info;
  info.fMask = MIIM_DATA | MIIM_STATE | MIIM_STRING;
  char text[8];
  std::memset(text, '#', sizeof(text));
  info.dwTypeData = text;
  info.cch = 4;
  ASSERT_TRUE(GetMenuItemInfo(menu, 2, true, &info));
  EXPECT_EQ(info.dwItemData, kMarker);
  EXPECT_STREQ(text, "Set");
  EXPECT_EQ(text[4], '#');
  info.dwTypeData = nullptr;
  GetMenuItemInfo(menu, 2, true, &info);
  EXPECT_EQ(info.cch, std::strlen("Set Preset Skin..."));
  // By identifier, also inside a submenu.
  char buffer[32];
  EXPECT_EQ(GetMenuString(menu, 2, buffer, int(sizeof(buffer)), MF_BYCOMMAND), 4);
  EXPECT_STREQ(buffer, "Warm");
  // Greying and checking keep the other state bits.
  info.fMask = MIIM_STATE;
  GetMenuItemInfo(menu, 3, true, &info);
  info.fState &= ~MFS_GRAYED;
  SetMenuItemInfo(menu, 3, true, &info);
  EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED), MF_CHECKED);
}

TEST_F(MenuTest, HandlesAreCheckedAndAMenuCannotHoldItself) {
  const HMENU menu = Popup();
  const HMENU child = CreateMenu();
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(child), "Child");
  EXPECT_FALSE(AppendMenu(child, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Loop"));
  EXPECT_FALSE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Self"));
  // Removing keeps the submenu; destroying the menu takes its submenus.
  const HMENU kept = CreateMenu();
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(kept), "Kept");
  EXPECT_TRUE(RemoveMenu(menu, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(kept));
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(child));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_FALSE(AppendMenu(menu, MF_STRING, 1, "x"));
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_TRUE(DestroyMenu(kept));
  EXPECT_EQ(TrackPopupMenu(menu, 0, 0, 0, 0, m_owner, nullptr), 0);
}

TEST_F(MenuTest, ANestedChoiceArrivesByPositionAfterTheMenuClosed) {
  const HMENU menu = ContextMenu();
  m_provider.ChooseMenuItem({"Factory Presets", "Warm"});
  // Nothing reaches the owner while the menu is open.
  m_provider.SetShownHook([&](const CScriptedModalProvider::SShown&) { EXPECT_TRUE(Recorder().Log().empty()); });
  EXPECT_NE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 150, 160, 0, m_owner, nullptr), 0);
  EXPECT_TRUE(Recorder().Find(WM_MENUCOMMAND).empty());
  const std::optional<MSG> taken = TakeMenuMessage();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->wParam, 1u);
  EXPECT_EQ(reinterpret_cast<HMENU>(taken->lParam), GetSubMenu(menu, 0));
  // What was shown: the whole menu with its states, data and submenu.
  const auto menus = m_provider.Menus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].owner, m_owner);
  EXPECT_EQ(menus[0].position, (POINT{150, 160}));
  ASSERT_EQ(menus[0].items.size(), 5u);
  EXPECT_EQ(menus[0].items[0].text, "Factory Presets");
  ASSERT_EQ(menus[0].items[0].submenu.size(), 2u);
  EXPECT_EQ(menus[0].items[0].submenu[1].text, "Warm");
  EXPECT_EQ(menus[0].items[0].submenu[1].data, kMarker);
  EXPECT_TRUE(menus[0].items[1].IsSeparator());
  EXPECT_TRUE(menus[0].items[3].IsChecked());
  EXPECT_TRUE(menus[0].items[3].IsGrayed());
  EXPECT_FALSE(menus[0].items[2].IsGrayed());
  EXPECT_EQ(m_provider.UnscriptedCount(), 0);
}

TEST_F(MenuTest, WithoutNotificationByPositionTheIdentifierComesAsACommand) {
  const HMENU menu = Popup();
  AppendMenu(menu, MF_STRING, 41, "First");
  AppendMenu(menu, MF_STRING, 42, "Second");
  m_provider.ChooseMenuPosition({1});
  EXPECT_NE(TrackPopupMenu(menu, 0, 0, 0, 0, m_owner, nullptr), 0);
  const std::optional<MSG> command = TakeMenuMessage(WM_COMMAND);
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(LOWORD(command->wParam), 42u);
  // Returning the identifier posts nothing.
  m_provider.ChooseMenuItem({"First"});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, m_owner, nullptr), 41);
  EXPECT_FALSE(TakeMenuMessage(WM_COMMAND).has_value());
}

TEST_F(MenuTest, DismissedMenusAndItemsThatCannotBeChosenPostNothing) {
  const HMENU menu = ContextMenu();
  m_provider.DismissMenu();
  m_provider.ChooseMenuItem({"Use Global Skin"}); // greyed
  m_provider.ChooseMenuPosition({1});             // the separator
  m_provider.ChooseMenuPosition({0});             // the submenu itself
  m_provider.ChooseMenuItem({"No such item"});
  m_provider.ChooseMenuPosition({0, 9});
  for (int i = 0; i < 7; ++i)
    EXPECT_NE(TrackPopupMenu(menu, 0, 0, 0, 0, m_owner, nullptr), 0);
  EXPECT_FALSE(TakeMenuMessage().has_value());
  EXPECT_EQ(m_provider.UnscriptedCount(), 1); // the seventh found no answer
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, m_owner, nullptr), 0);
}

TEST_F(MenuTest, AnOwnerGoneWhileTheMenuIsOpenGetsNothing) {
  const HMENU menu = ContextMenu();
  m_provider.ChooseMenuItem({"About"});
  m_provider.SetShownHook([&](const CScriptedModalProvider::SShown&) { DestroyWindow(m_owner); });
  EXPECT_EQ(TrackPopupMenu(menu, 0, 0, 0, 0, m_owner, nullptr), 0);
  PumpUntilIdle();
  EXPECT_TRUE(Recorder().Find(WM_MENUCOMMAND).empty());
}

TEST_F(MenuTest, OnlyOneMenuIsShownAtATime) {
  const HMENU menu = ContextMenu();
  int nested = -1;
  m_provider.SetShownHook([&](const CScriptedModalProvider::SShown&) {
    if (nested == -1)
      nested = TrackPopupMenu(menu, 0, 0, 0, 0, m_owner, nullptr);
  });
  TrackPopupMenu(menu, 0, 0, 0, 0, m_owner, nullptr);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(m_provider.Menus().size(), 1u);
}

// The command chosen from the menu may destroy the menu and its owner (as
// reloading a skin does); it runs after the menu loop has ended.
TEST_F(MenuTest, ACommandThatDestroysTheOwnerAndTheMenuRunsAfterTheMenuLoop) {
  const HMENU menu = ContextMenu();
  bool ran = false;
  Recorder().SetHandler(m_owner, [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_MENUCOMMAND)
      return std::nullopt;
    ran = true;
    DestroyMenu(menu);
    DestroyWindow(window);
    return 0;
  });
  m_provider.ChooseMenuItem({"About"});
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, 0, 0, 0, m_owner, nullptr);
  EXPECT_FALSE(ran);
  const std::optional<MSG> taken = TakeMenuMessage();
  ASSERT_TRUE(taken.has_value());
  DispatchMessage(&*taken);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(IsWindow(m_owner));
  EXPECT_FALSE(IsMenu(menu));
}

} // namespace
} // namespace Orrin::Platform::Testing
