// The GUI-thread invokers: a command queued and run on the window's thread
// (every refresh tick of a skin window takes this path), a synchronous call
// on the window's own thread, and one from another thread.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "core/Events.h"
#include "gui/ThreadInvokers.h"

namespace {

using namespace Orrin::Platform;
using Orrin::GUI::CWin32ThreadInvoker;

class CNoOp : public Orrin::Core::ICommand {
public:
  void Execute() override { ++runs; }
  int runs = 0;
};

HWND MakeOwner() {
  static const char* name = [] {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.lpszClassName = "OrrinGuiBenchOwner";
    RegisterClass(&windowClass);
    return "OrrinGuiBenchOwner";
  }();
  return CreateWindowEx(0, name, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Queued from the window's thread and run by its message pump, in batches.
void BM_AsyncInvokeAndRun(benchmark::State& state) {
  const HWND owner = MakeOwner();
  {
    CWin32ThreadInvoker invoker(owner);
    CNoOp command;
    const int batch = int(state.range(0));
    for (auto _ : state) {
      for (int i = 0; i < batch; ++i)
        invoker.AsyncInvoke(&command, false);
      benchmark::DoNotOptimize(PumpUntilIdle());
    }
    state.SetItemsProcessed(state.iterations() * batch);
  }
  DestroyWindow(owner);
}
BENCHMARK(BM_AsyncInvokeAndRun)->Arg(1)->Arg(100);

// Owned commands, as the threaded timer posts its ticks.
void BM_AsyncInvokeOwnedCommand(benchmark::State& state) {
  const HWND owner = MakeOwner();
  {
    CWin32ThreadInvoker invoker(owner);
    for (auto _ : state) {
      invoker.AsyncInvoke(new CNoOp, true);
      benchmark::DoNotOptimize(PumpUntilIdle());
    }
    state.SetItemsProcessed(state.iterations());
  }
  DestroyWindow(owner);
}
BENCHMARK(BM_AsyncInvokeOwnedCommand);

void BM_InvokeOnTheWindowsThread(benchmark::State& state) {
  const HWND owner = MakeOwner();
  {
    CWin32ThreadInvoker invoker(owner);
    CNoOp command;
    for (auto _ : state)
      benchmark::DoNotOptimize(invoker.Invoke(&command, false));
    state.SetItemsProcessed(state.iterations());
  }
  DestroyWindow(owner);
}
BENCHMARK(BM_InvokeOnTheWindowsThread);

// From a worker thread to a window whose thread waits in its message loop.
void BM_InvokeFromAnotherThread(benchmark::State& state) {
  std::atomic<CWin32ThreadInvoker*> shared{nullptr};
  std::atomic<std::uint32_t> threadId{0};
  std::thread gui([&] {
    const HWND owner = MakeOwner();
    CWin32ThreadInvoker invoker(owner);
    threadId = GetCurrentThreadId();
    shared = &invoker;
    RunMessageLoop();
    shared = nullptr;
    DestroyWindow(owner);
  });
  while (!shared.load())
    std::this_thread::yield();
  CNoOp command;
  for (auto _ : state)
    benchmark::DoNotOptimize(shared.load()->Invoke(&command, false));
  state.SetItemsProcessed(state.iterations());
  PostThreadMessage(threadId, WM_QUIT, 0, 0);
  gui.join();
}
BENCHMARK(BM_InvokeFromAnotherThread)->UseRealTime();

} // namespace
