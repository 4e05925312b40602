// A thread's message queue needs no destructor registered for the thread
// (registering one allocates, and the C library ends the process when it
// cannot), and its end, which takes the thread's windows along, needs no
// memory.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/gui/WindowSystem.h"
#include "support/alloc/AllocationCounter.h"

namespace Orrin::Platform {
namespace {

TEST(ThreadQueueAllocation, AThreadsQueueRegistersNoDestructor) {
  const std::size_t before = OrrinTest::CountThreadExitRegistrations();
  std::thread([] {
    MSG message;
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
  }).join();
  EXPECT_EQ(OrrinTest::CountThreadExitRegistrations(), before);
}

TEST(ThreadQueueAllocation, AThreadThatEndsWithoutMemoryTakesItsWindowsAlong) {
  const std::string name = "OrrinThreadQueueAllocationTestClass";
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = &DefWindowProc;
  windowClass.lpszClassName = name.c_str();
  ASSERT_NE(RegisterClass(&windowClass), 0);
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
