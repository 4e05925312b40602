// The openers a thread watches need no destructor registered for the thread
// (registering one allocates, and the C library ends the process when it
// cannot): their timers find them through a list of plain data.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "plugin/gui/PluginGUICommands.h"
#include "platform/gui/WindowSystem.h"
#include "support/FakeOpener.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using namespace Orrin::Audio::Plugin;
namespace P = Orrin::Platform;

// Runs the thread's messages (the openers' timers) until done, 10 s at most.
void RunMessagesUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    P::MSG message;
    while (P::PeekMessage(&message, nullptr, 0, 0, P::PM_REMOVE))
      P::DispatchMessage(&message);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(OpenerThreadAllocation, TheOpenersOfAThreadAreWatchedByTheirTimersWithoutADestructorForTheThread) {
  OrrinTest::CFakeOpener opener;
  opener.EndWith(3);
  const std::size_t before = OrrinTest::CountThreadExitRegistrations();
  std::vector<std::string> reports;
  int leftWatched = -1;
  std::thread([&] {
    const auto report = [&](const char* text) { reports.push_back(text); };
    // Three openers watched at once; the middle one goes before its timer
    // reports, the others are each found by their own timer.
    CDocumentOpener first(report), last(report);
    ASSERT_TRUE(OpenWebsite(first));
    {
      CDocumentOpener middle(report);
      ASSERT_TRUE(OpenMoreSkinsPage(middle));
    }
    ASSERT_TRUE(OpenMoreSkinsPage(last));
    RunMessagesUntil([&] { return first.GetWatchedCount() == 0 && last.GetWatchedCount() == 0; });
    leftWatched = first.GetWatchedCount() + last.GetWatchedCount();
  }).join();
  EXPECT_EQ(OrrinTest::CountThreadExitRegistrations(), before);
  EXPECT_EQ(leftWatched, 0);
  std::sort(reports.begin(), reports.end());
  const std::string why = "\n\nNo program to open it is installed or set up (xdg-open found none).";
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "Could not open the maker's skins page:\nhttps://www.halvard-audio.example/Skins/?plugin" +
                             why,
                         "Could not open the maker's web site:\nhttps://www.halvard-audio.example/?plugin" + why}));
}

} // namespace
