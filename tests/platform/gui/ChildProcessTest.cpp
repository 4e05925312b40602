// Helper programs run as children: arguments reach them whole (no shell),
// what they write is read without blocking and kept up to its bound, their
// status and signal are told, a missing program is said to be missing, and a
// child that is ended goes away.

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ChildProcess.h"
#include "support/FakeOpener.h"
#include "support/TempDir.h"

namespace Orrin::Platform {
namespace {

// Runs the child to its end (at most 10 s).
void RunToEnd(CChildProcess& child) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (child.Wait(50) && std::chrono::steady_clock::now() < end) {
  }
}

bool ProcessExists(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

TEST(ChildProcess, ArgumentsReachTheProgramWholeWithoutAShell) {
  CChildProcess child;
  SChildStart start;
  const std::string tricky = "a b; echo injected $(id) `id` > /tmp/x \"quoted\" 'single' \\";
  start.arguments = {"printf", "[%s]\\n", tricky, "", "-n"};
  start.readOutput = true;
  std::string error;
  ASSERT_TRUE(child.Start(start, error)) << error;
  RunToEnd(child);
  EXPECT_TRUE(child.HasEnded());
  EXPECT_EQ(child.ExitStatus(), 0);
  EXPECT_EQ(child.Output(), "[" + tricky + "]\n[]\n[-n]\n");
}

TEST(ChildProcess, TellsTheStatusTheErrorsAndTheEnvironmentItWasGiven) {
  CChildProcess child;
  SChildStart start;
  start.arguments = {"sh", "-c", "printf '%s' \"$ORRIN_CHILD_TEST\"; echo oops >&2; read line; exit 7"};
  start.environment = {{"ORRIN_CHILD_TEST", "set for the child"}};
  start.readOutput = true;
  start.readErrors = true;
  std::string error;
  ASSERT_TRUE(child.Start(start, error)) << error;
  RunToEnd(child);
  EXPECT_EQ(child.ExitStatus(), 7);
  EXPECT_EQ(child.Output(), "set for the child");
  EXPECT_EQ(child.Errors(), "oops\n");
  // The variable was the child's alone.
  EXPECT_EQ(std::getenv("ORRIN_CHILD_TEST"), nullptr);
}

TEST(ChildProcess, KeepsTheOutputWithinItsBoundAndReadsOnToTheEnd) {
  CChildProcess child;
  SChildStart start;
  // 300 KB: more than a pipe holds, so the child ends only if it is read.
  start.arguments = {"sh", "-c", "i=0; while [ $i -lt 3000 ]; do printf '%0100d' $i; i=$((i+1)); done"};
  start.readOutput = true;
  start.keepBytes = 1000;
  std::string error;
  ASSERT_TRUE(child.Start(start, error)) << error;
  RunToEnd(child);
  EXPECT_TRUE(child.HasEnded());
  EXPECT_EQ(child.ExitStatus(), 0);
  EXPECT_EQ(child.Output().size(), 1000u);
  EXPECT_TRUE(child.OutputTruncated());
}

TEST(ChildProcess, AMissingProgramIsSaidToBeMissing) {
  OrrinTest::CTempDir empty;
  OrrinTest::CScopedEnvironment path("PATH", empty.Path().c_str());
  CChildProcess child;
  SChildStart start;
  start.arguments = {"xdg-open", "https://example.com/"};
  std::string error;
  EXPECT_FALSE(child.Start(start, error));
  EXPECT_EQ(error, "xdg-open is not installed (not found in PATH)");
  EXPECT_FALSE(child.IsRunning());
  EXPECT_EQ(FindProgram("xdg-open"), "");

  // A file that is not executable does not count.
  std::ofstream(empty.File("xdg-open")) << "#!/bin/sh\n";
  EXPECT_EQ(FindProgram("xdg-open"), "");
  chmod(empty.File("xdg-open").c_str(), 0755);
  EXPECT_EQ(FindProgram("xdg-open"), empty.File("xdg-open"));
}

TEST(ChildProcess, AnEndedChildGoesAwayAndASignalIsTold) {
  CChildProcess child;
  SChildStart start;
  // A child that ignores SIGTERM is killed after the grace time.
  start.arguments = {"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"};
  start.readOutput = true;
  std::string error;
  ASSERT_TRUE(child.Start(start, error)) << error;
  const pid_t pid = child.Id();
  while (child.Output().empty() && child.Wait(50)) {
  }
  EXPECT_TRUE(child.IsRunning());
  const auto before = std::chrono::steady_clock::now();
  child.Terminate(200);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  EXPECT_TRUE(child.HasEnded());
  EXPECT_EQ(child.ExitStatus(), -1);
  EXPECT_EQ(child.TermSignal(), SIGKILL);
  EXPECT_FALSE(ProcessExists(pid));

  // A child left running by its object is ended with it.
  pid_t second = 0;
  {
    CChildProcess scoped;
    start.arguments = {"sleep", "30"};
    start.readOutput = false;
    ASSERT_TRUE(scoped.Start(start, error)) << error;
    second = scoped.Id();
  }
  EXPECT_FALSE(ProcessExists(second));
}

TEST(ChildProcess, AReleasedChildRunsOn) {
  pid_t pid = 0;
  {
    CChildProcess child;
    SChildStart start;
    start.arguments = {"sleep", "2"};
    start.newSession = true;
    std::string error;
    ASSERT_TRUE(child.Start(start, error)) << error;
    pid = child.Id();
    child.Release();
    EXPECT_FALSE(child.IsRunning());
  }
  EXPECT_TRUE(ProcessExists(pid));
  // In a session of its own: no terminal can reach it.
  EXPECT_EQ(getsid(pid), pid);
  kill(pid, SIGKILL);
}

} // namespace
} // namespace Orrin::Platform
