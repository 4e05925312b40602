// Controls and menus on several GUI threads at once (for the thread
// sanitizer): each thread has its window tree, edits its text, chooses in its
// drop-down list and builds and shows menus, while the control and menu
// tables are shared.

#include <atomic>
#include <thread>

#include "platform/gui/Controls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class ControlThreadsTest : public CWindowTest {};

TEST_F(ControlThreadsTest, EveryThreadWorksItsOwnControlsAndMenus) {
  InitCommonControls();
  CScriptedModalProvider provider; // answers nothing: every menu is dismissed
  CModalProviderScope scope(provider);
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  std::atomic<int> failures{0};
  auto work = [&](int index) {
    const HWND top = CreateWindowEx(0, m_class.Name(), "thread", WS_POPUP | WS_VISIBLE, 10 + 200 * index, 10, 180,
                                    120, nullptr, nullptr, nullptr, nullptr);
    const HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5,
                                     150, 23, top, nullptr, nullptr, nullptr);
    const HWND combo = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 5, 40, 100, 22,
                                      top, nullptr, nullptr, nullptr);
    for (const char* item : {"a", "b", "c"})
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    for (int round = 0; round < kRounds; ++round) {
      SendMessage(edit, WM_CHAR, 'x', 0);
      SendMessage(combo, CB_SETCURSEL, WPARAM(round % 3), 0);
      const HMENU menu = CreatePopupMenu();
      AppendMenu(menu, MF_STRING, 1, "One");
      AppendMenu(menu, MF_STRING, 2, "Two");
      if (TrackPopupMenu(menu, 0, 0, 0, 0, top, nullptr) == 0)
        ++failures;
      DestroyMenu(menu);
      PumpUntilIdle();
    }
    if (GetWindowTextLength(edit) != kRounds || SendMessage(combo, CB_GETCURSEL, 0, 0) != (kRounds - 1) % 3)
      ++failures;
    DestroyWindow(top);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back(work, i);
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(provider.Menus().size(), std::size_t(kThreads * kRounds));
}

} // namespace
} // namespace Orrin::Platform::Testing
