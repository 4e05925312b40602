// A thread's message queue needs no destructor registered for the thread
// (registering one allocates, and the C library ends the process when it
// cannot), and its end, which takes the thread's windows along, needs no
// memory.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/Presentation.h"
#include "platform/gui/WindowSystem.h"
#include "support/alloc/AllocationCounter.h"

namespace Orrin::Platform {
namespace {

// Registers a class of windows that the default handling answers.
bool RegisterDefaultClass(const std::string& name) {
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = &DefWindowProc;
  windowClass.lpszClassName = name.c_str();
  return RegisterClass(&windowClass) != 0;
}

TEST(ThreadQueueAllocation, AThreadsQueueRegistersNoDestructor) {
  const std::size_t before = OrrinTest::CountThreadExitRegistrations();
  std::thread([] {
    MSG message;
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
  }).join();
  EXPECT_EQ(OrrinTest::CountThreadExitRegistrations(), before);
}

// The handler of keys and characters no window used, which a presenter sets
// for its thread, is kept by the thread's queue.
TEST(ThreadQueueAllocation, AThreadsUnusedKeyHandlerRegistersNoDestructor) {
  const std::string name = "OrrinThreadQueueUnusedKeyTestClass";
  ASSERT_TRUE(RegisterDefaultClass(name));
  const std::size_t before = OrrinTest::CountThreadExitRegistrations();
  std::vector<UINT> unused;
  std::thread([&] {
    const HWND window =
        CreateWindowEx(0, name.c_str(), nullptr, WS_POPUP, 0, 0, 50, 40, nullptr, nullptr, nullptr, nullptr);
    SendMessage(window, WM_KEYDOWN, 'A', 0);
    SetThreadUnusedKeyHandler([&](HWND, UINT message, WPARAM, LPARAM) { unused.push_back(message); });
    SendMessage(window, WM_KEYDOWN, 'A', 0);
    SendMessage(window, WM_CHAR, 'a', 0);
    SetThreadUnusedKeyHandler(nullptr);
    SendMessage(window, WM_CHAR, 'a', 0);
    DestroyWindow(window);
  }).join();
  EXPECT_EQ(OrrinTest::CountThreadExitRegistrations(), before);
  EXPECT_EQ(unused, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
  EXPECT_TRUE(UnregisterClass(name.c_str(), nullptr));
}

TEST(ThreadQueueAllocation, AThreadThatEndsWithoutMemoryTakesItsWindowsAlong) {
  const std::string name = "OrrinThreadQueueAllocationTestClass";
  ASSERT_TRUE(RegisterDefaultClass(name));
  std::mutex mutex;
  std::condition_variable changed;
  bool made = false, go = false;
  HWND windows[4] = {};
  std::thread thread([&] {
    for (HWND& window : windows) {
      window = CreateWindowEx(0, name.c_str(), nullptr, WS_POPUP, 0, 0, 50, 40, nullptr, nullptr, nullptr, nullptr);
      CreateWindowEx(0, name.c_str(), nullptr, WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr, nullptr);
    }
    std::unique_lock lock(mutex);
    made = true;
    changed.notify_all();
    changed.wait(lock, [&] { return go; });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return made; });
  }
  for (HWND window : windows)
    ASSERT_TRUE(IsWindow(window));
  {
    // The thread ends with every allocation failing.
    OrrinTest::CFailAllocation failing(1, true);
    {
      std::lock_guard lock(mutex);
      go = true;
    }
    changed.notify_all();
    thread.join();
  }
  for (HWND window : windows)
    EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(UnregisterClass(name.c_str(), nullptr));
}

} // namespace
} // namespace Orrin::Platform
