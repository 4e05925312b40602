// Menus with action items, submenus, separators and checks, chosen through
// the scripted modal provider; and the file dialogs.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gui/FileDialogs.h"
#include "gui/Menu.h"
#include "gui/NativeEvents.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "WidgetTestSupport.h"

namespace OrrinTest {
namespace {

namespace DM = Orrin::DataModel::Objects;
using Orrin::GUI::Dialogs::CFileDialog;
using Orrin::GUI::Dialogs::CFileOpenDialog;
using Orrin::GUI::Dialogs::CFileSaveDialog;

// An action that counts its runs and its deletion.
class CCountedAction : public DM::CAction {
public:
  // Both counters are borrowed and must outlive the action. Deletions may be null when a test does
  // not count them.
  CCountedAction(const char* name, int* runs, int* deletions = nullptr)
      : CAction(nullptr, false), m_runs(runs), m_deletions(deletions) {
    GetInfo().SetName(name);
  }
  ~CCountedAction() override {
    if (m_deletions)
      ++*m_deletions;
  }
  void Execute() override {
    // A disabled action can be executed without counting a run.
    if (IsEnabled())
      ++*m_runs;
  }

private:
  int* m_runs;
  int* m_deletions;
};

using CMenusTest = CModalWidgetTest;

// Each answer is handed to the provider before Track is called, because Track returns only once
// the menu has been answered.
TEST_F(CMenusTest, ChoosingAnActionRunsItOnceAndAnswersItsPosition) {
  // The counters come before the menu, which owns the actions pointing to them and so must be
  // destroyed first.
  int first = 0, second = 0;
  CPopupMenu menu;
  menu.AddAction(new CCountedAction("Load", &first), true);
  menu.AddSeparator();
  menu.AddAction(new CCountedAction("Save", &second), true);
  menu.AddItem("Plain");
  EXPECT_STREQ(menu.GetTitle(), "");

  m_provider.ChooseMenuItem({"Load"});
  EXPECT_EQ(menu.Track(m_host, C2DPoint(120, 130)), 0);
  EXPECT_EQ(first, 1);
  // The separator counts as a position.
  m_provider.ChooseMenuItem({"Save"});
  // Load is at 0, the separator at 1 and Save at 2.
  EXPECT_EQ(menu.Track(m_host, C2DPoint(120, 130)), 2);
  EXPECT_EQ(second, 1);
  // A plain item and a dismissed menu give -1.
  m_provider.ChooseMenuItem({"Plain"});
  // The plain item was chosen but has no action to run, so its answer cannot be told from that of
  // a dismissed menu.
  EXPECT_EQ(menu.Track(m_host, C2DPoint(120, 130)), -1);
  m_provider.DismissMenu();
  EXPECT_EQ(menu.Track(m_host, C2DPoint(120, 130)), -1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  const auto shown = m_provider.Menus();
  // One entry for each Track call, the dismissed one included.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].position.x, 120);
  EXPECT_EQ(shown[0].owner, m_host);
  ASSERT_EQ(shown[0].items.size(), 4u);
  EXPECT_EQ(shown[0].items[0].text, "Load");
  EXPECT_TRUE(shown[0].items[1].IsSeparator());
  EXPECT_EQ(shown[0].items[3].text, "Plain");
  // The id is one more than the item's position, 3, with the separator counted.
  EXPECT_EQ(shown[0].items[3].id, 4u);
}

TEST_F(CMenusTest, AnActionDisabledWhileTheMenuExistsGreysItsItem) {
  int runs = 0;
  CCountedAction action("Randomise", &runs);
  CPopupMenu menu;
  // False leaves the action with the test. It lives on the stack and is added to two menus, so
  // neither may delete it.
  menu.AddAction(&action, false);
  EXPECT_FALSE(P::GetMenuState(menu.GetHandle(), 0, P::MF_BYPOSITION) & P::MF_GRAYED);
  action.SetEnabled(false);
  // MFS_GRAYED is more than one bit in Win32, so the masked state is compared with the whole
  // value; a test for non-zero would pass with only one of the bits set.
  EXPECT_EQ(P::GetMenuState(menu.GetHandle(), 0, P::MF_BYPOSITION) & P::MFS_GRAYED, P::MFS_GRAYED);
  action.SetEnabled(true);
  EXPECT_FALSE(P::GetMenuState(menu.GetHandle(), 0, P::MF_BYPOSITION) & P::MF_GRAYED);
  action.SetEnabled(false);
  // The action is already disabled when this menu takes it. The item must start from the action's
  // current state, not only follow later changes.
  CPopupMenu second;
  second.AddAction(&action, false);
  EXPECT_EQ(P::GetMenuState(second.GetHandle(), 0, P::MF_BYPOSITION) & P::MFS_GRAYED, P::MFS_GRAYED);
}

TEST_F(CMenusTest, SubmenusAndChecks) {
  // Both presets count into the same variable: one run in total shows that only one of them was
  // executed, and the position answered by Track shows which.
  int warm = 0, deletions = 0;
  CPopupMenu menu;
  // The title is the default one, as none is set. It becomes the text of the item in the parent
  // menu and so the first step of the path chosen below.
  auto* presets = new CMenu;
  EXPECT_STREQ(presets->GetTitle(), "Factory Presets");
  presets->AddAction(new CCountedAction("Cold", &warm, &deletions), true);
  presets->AddAction(new CCountedAction("Warm", &warm, &deletions), true);
  menu.AddItem("Top");
  menu.AddSubMenu(presets, true);
  menu.CheckItem(0, true);
  presets->CheckItem(1, true);
  // Unchecking an item that was never checked leaves it unchecked.
  presets->CheckItem(0, false);
  m_provider.ChooseMenuItem({"Factory Presets", "Warm"});
  // The submenu's item arrives by its position in its own menu.
  EXPECT_EQ(menu.Track(m_host, C2DPoint(0, 0)), 1);
  EXPECT_EQ(warm, 1);
  const auto shown = m_provider.Menus();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].items.size(), 2u);
  EXPECT_TRUE(shown[0].items[0].IsChecked());
  EXPECT_EQ(shown[0].items[1].text, "Factory Presets");
  ASSERT_EQ(shown[0].items[1].submenu.size(), 2u);
  EXPECT_FALSE(shown[0].items[1].submenu[0].IsChecked());
  EXPECT_TRUE(shown[0].items[1].submenu[1].IsChecked());

  // Clearing recursively deletes the owned submenu and its owned actions.
  menu.Clear(true);
  // Each action is deleted exactly once. The submenu went with them, so presets must not be used
  // from here on.
  EXPECT_EQ(deletions, 2);
  EXPECT_EQ(P::GetMenuItemCount(menu.GetHandle()), 0);
}

TEST_F(CMenusTest, TheItemDataOfForeignMenusIsNeverRead) {
  // Values that would crash or mislead if read as the toolkit's item data:
  // a small number, and a block that starts as the toolkit's would.
  std::uint32_t lookalike[16] = {0x4D4E5549, 0x4D4E5549, 0x4D4E5549, 0x4D4E5549};
  const P::UINT_PTR values[] = {1, 0x10, reinterpret_cast<P::UINT_PTR>(lookalike)};
  P::HMENU foreign = P::CreatePopupMenu();
  for (P::UINT_PTR value : values) {
    P::MENUITEMINFO info;
    info.fMask = P::MIIM_STRING | P::MIIM_DATA | P::MIIM_ID;
    info.dwTypeData = const_cast<char*>("Foreign");
    info.dwItemData = value;
    info.wID = 7;
    // Inserting at the current count appends, so the three values land at positions 0, 1 and 2,
    // which the next loop visits.
    P::InsertMenuItem(foreign, P::UINT(P::GetMenuItemCount(foreign)), true, &info);
  }
  for (int position = 0; position < 3; ++position) {
    // WM_MENUCOMMAND carries the item's position in wParam and the menu's handle in lParam. The
    // handler therefore has to recognise a foreign menu before it makes use of the item data.
    CWin32NativeEvent command(m_host, P::WM_MENUCOMMAND, P::WPARAM(position), P::LPARAM(foreign));
    EXPECT_EQ(CMenuBase::HandleMenuCommand(command), -1) << position;
  }
  // Another message, a missing item and a null menu.
  CWin32NativeEvent other(m_host, P::WM_COMMAND, 0, P::LPARAM(foreign));
  EXPECT_EQ(CMenuBase::HandleMenuCommand(other), -1);
  // The menu has three items, so position 9 is past its end.
  CWin32NativeEvent missing(m_host, P::WM_MENUCOMMAND, 9, P::LPARAM(foreign));
  EXPECT_EQ(CMenuBase::HandleMenuCommand(missing), -1);
  CWin32NativeEvent none(m_host, P::WM_MENUCOMMAND, 0, 0);
  EXPECT_EQ(CMenuBase::HandleMenuCommand(none), -1);
  // The menu was created here and is attached to no window, so the test must destroy it.
  P::DestroyMenu(foreign);
  // A toolkit item still works through the same call.
  int runs = 0;
  CPopupMenu menu;
  menu.AddAction(new CCountedAction("Mine", &runs), true);
  // The message is built by hand, so the action runs without the menu being shown.
  CWin32NativeEvent mine(m_host, P::WM_MENUCOMMAND, 0, P::LPARAM(menu.GetHandle()));
  EXPECT_EQ(CMenuBase::HandleMenuCommand(mine), 0);
  EXPECT_EQ(runs, 1);
}

// File dialogs

std::string Joined(const std::vector<char>& buffer) { return std::string(buffer.begin(), buffer.end()); }

TEST_F(CMenusTest, FiltersMakeOneZeroTerminatedListClosedByTwoZeros) {
  CFileOpenDialog dialog;
  // Without filters the buffer is empty, not a pair of zeros.
  EXPECT_TRUE(dialog.MakeFilterBuffer().empty());
  dialog.AddFilter("Presets", "preset");
  dialog.AddFilter("All files", "*");
  // The length is given because a string made from the bare literal would stop at its first zero.
  // The four texts with their terminators take 8 + 9 + 10 + 4 = 31 characters, and the two closing
  // zeros make 33. The extension "*" becomes the pattern "*.*".
  EXPECT_EQ(Joined(dialog.MakeFilterBuffer()), std::string("Presets\0*.preset\0All files\0*.*\0\0\0", 33));
}

TEST_F(CMenusTest, TheOpenDialogAsksWithItsSettingsAndReturnsTheChosenPath) {
  CFileOpenDialog dialog;
  dialog.SetTitle("Load preset");
  dialog.SetDefaultExtension("preset");
  dialog.SetInitialFolder("/presets");
  // One single and one doubled backslash: both must arrive as one forward slash.
  dialog.SetInitialFile("C:\\presets\\\\warm.preset");
  dialog.AddFilter("Presets", "preset");
  dialog.AddFilter("All files", "*");
  dialog.SetFilterIndex(1);
  dialog.SetFileMustExist(false);
  m_provider.ChooseFile("/presets/cold.preset");
  // Neither null nor a real address, so the checks below show that Show itself wrote the pointer.
  char* path = reinterpret_cast<char*>(1);
  ASSERT_TRUE(dialog.Show(m_host, path));
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "/presets/cold.preset");
  // The path is an array the caller owns and must release with delete[].
  delete[] path;
  const auto asked = m_provider.FileDialogs();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, P::EFileDialog::kOpen);
  EXPECT_EQ(asked[0].owner, m_host);
  EXPECT_EQ(asked[0].title, "Load preset");
  EXPECT_EQ(asked[0].defaultExtension, "preset");
  EXPECT_EQ(asked[0].initialFolder, "/presets");
  EXPECT_EQ(asked[0].initialFile, "C:/presets/warm.preset");
  EXPECT_EQ(asked[0].filterIndex, 1);
  ASSERT_EQ(asked[0].filters.size(), 2u);
  EXPECT_EQ(asked[0].filters[1].description, "All files");
  EXPECT_EQ(asked[0].filters[1].pattern, "*.*");
  EXPECT_EQ(asked[0].flags & P::OFN_FILEMUSTEXIST, 0u);
  EXPECT_NE(asked[0].flags & P::OFN_HIDEREADONLY, 0u);
  // An open dialog replaces nothing: it does not ask about it.
  EXPECT_EQ(asked[0].flags & P::OFN_OVERWRITEPROMPT, 0u);
}

TEST_F(CMenusTest, DefaultsHideTheReadOnlyBoxAndNeedAnExistingFileAndCancelGivesNull) {
  CFileSaveDialog dialog;
  m_provider.CancelFileDialog();
  char* path = reinterpret_cast<char*>(1);
  // Show also takes a window handle, as in the test above; the cast picks the widget form for a
  // null owner.
  EXPECT_FALSE(dialog.Show(static_cast<IWidget*>(nullptr), path));
  EXPECT_EQ(path, nullptr);
  const auto asked = m_provider.FileDialogs();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, P::EFileDialog::kSave);
  EXPECT_EQ(asked[0].title, "");
  // The mask names three flags and the expected value two, so this also checks that
  // OFN_DONTADDTORECENT is not set.
  EXPECT_EQ(asked[0].flags & (P::OFN_HIDEREADONLY | P::OFN_FILEMUSTEXIST | P::OFN_DONTADDTORECENT),
            P::OFN_HIDEREADONLY | P::OFN_FILEMUSTEXIST);
  EXPECT_TRUE(asked[0].filters.empty());
}

TEST_F(CMenusTest, ASaveDialogAsksBeforeItReplacesAFileUnlessToldNotTo) {
  for (const bool prompt : {true, false}) {
    CFileSaveDialog dialog;
    // The first pass leaves the setting alone and so checks that the prompt is on by default.
    if (!prompt)
      dialog.SetOverwritePrompt(false);
    m_provider.CancelFileDialog();
    char* path = nullptr;
    dialog.Show(static_cast<IWidget*>(nullptr), path);
    EXPECT_EQ((m_provider.FileDialogs().back().flags & P::OFN_OVERWRITEPROMPT) != 0, prompt);
  }
}

// The system call sees the file buffer as filled.
class CRecordingDialog : public CFileDialog {
public:
  std::string initialFile;
  std::uint32_t size = 0;

protected:
  // Stands in for the system call and notes what it would have received. Answering false makes
  // Show fail, so there is no path to release.
  bool RunDialog(P::OPENFILENAME& dialog) override {
    size = dialog.lStructSize;
    // Within the buffer: a terminator must be there.
    const void* end = std::memchr(dialog.lpstrFile, 0, dialog.nMaxFile);
    EXPECT_NE(end, nullptr);
    const char* begin = dialog.lpstrFile;
    // Without a terminator the whole buffer is taken, so the test fails on its checks instead of
    // reading past the end.
    initialFile.assign(begin, end ? static_cast<const char*>(end) : begin + dialog.nMaxFile);
    return false;
  }
};

TEST_F(CMenusTest, AnInitialFileLongerThanTheBufferKeepsItsTerminator) {
  for (const int length : {518, 519, 520, 700}) {
    CRecordingDialog dialog;
    // The slash counts towards the length: for 518 it is followed by 517 letters.
    const std::string path = "/" + std::string(std::size_t(length - 1), 'a');
    dialog.SetInitialFile(path.c_str());
    char* chosen = nullptr;
    EXPECT_FALSE(dialog.Show(static_cast<IWidget*>(nullptr), chosen));
    EXPECT_EQ(dialog.size, 76u);
    // One place of the buffer belongs to the terminator. A path that fits arrives whole, a longer
    // one is cut to kFileBufferSize - 1 characters.
    EXPECT_EQ(int(dialog.initialFile.size()), std::min(length, CFileDialog::kFileBufferSize - 1)) << length;
    // The cut takes characters from the end, so what arrives must be the start of the path.
    EXPECT_EQ(dialog.initialFile, path.substr(0, dialog.initialFile.size()));
  }
}

} // namespace
} // namespace OrrinTest
