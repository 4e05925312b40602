#pragma once
// Windows for the toolkit's tests: a window that receives invoker messages
// the way the toolkit's widgets do (through its own embedded invoker), and a
// GUI thread of its own that owns such a window and runs its message loop.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "core/ThreadTestSupport.h"
#include "gui/ThreadInvokers.h"
#include "platform/gui/WindowTestSupport.h"

namespace OrrinTest {

// Spins until the condition holds; false when it does not within the wait
// limit (a failing test ends instead of hanging).
template <class Condition>
bool SpinUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::yield();
  }
  return true;
}

// A top-level window (hidden) whose procedure hands invoker messages to its
// embedded window invoker, as a widget's message pre-processing does: the
// invoker targets the window from creation until WM_NCDESTROY, when it is
// detached. The window belongs to the thread that makes the object.
class CInvokerWindow {
public:
  CInvokerWindow() {
    Orrin::Platform::WNDCLASS windowClass;
    windowClass.lpfnWndProc = &CInvokerWindow::WindowProc;
    windowClass.lpszClassName = ClassName();
    Orrin::Platform::RegisterClass(&windowClass); // once per process; later calls are refused
    m_window = Orrin::Platform::CreateWindowEx(0, ClassName(), "", Orrin::Platform::WS_POPUP, 0, 0, 10, 10,
                                               nullptr, nullptr, nullptr, this);
  }
  CInvokerWindow(const CInvokerWindow&) = delete;
  CInvokerWindow& operator=(const CInvokerWindow&) = delete;
  ~CInvokerWindow() {
    if (Orrin::Platform::IsWindow(m_window))
      Orrin::Platform::DestroyWindow(m_window);
  }

  Orrin::Platform::HWND GetHandle() const { return m_window; }
  Orrin::GUI::CWin32WindowThreadInvoker& GetInvoker() { return m_invoker; }
  // While false the window leaves invoker messages to the default handling,
  // as a widget whose current invoker is not its own does.
  void SetHandlesInvocations(bool handles) { m_handlesInvocations = handles; }
  // Invoker messages that reached the window, handled or not.
  int GetInvocationMessages() const { return m_invocationMessages; }

private:
  static const char* ClassName() { return "OrrinTestInvokerWindow"; }

  static Orrin::Platform::LRESULT WindowProc(Orrin::Platform::HWND window, Orrin::Platform::UINT message,
                                             Orrin::Platform::WPARAM wParam, Orrin::Platform::LPARAM lParam) {
    using namespace Orrin::Platform;
    if (message == WM_NCCREATE) {
      auto* self = static_cast<CInvokerWindow*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
      SetWindowLong(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->m_invoker.SetTargetWindow(window);
    }
    auto* self = reinterpret_cast<CInvokerWindow*>(GetWindowLong(window, GWL_USERDATA));
    if (self && message == WM_INVOKE) {
      ++self->m_invocationMessages;
      if (self->m_handlesInvocations && Orrin::GUI::CWin32ThreadInvokerBase::IsInvocationMessage(message, lParam) &&
          self->m_invoker.ExecuteRecord(wParam))
        return 0;
    }
    if (self && message == WM_NCDESTROY) {
      self->m_invoker.Detach();
      SetWindowLong(window, GWL_USERDATA, 0);
    }
    return DefWindowProc(window, message, wParam, lParam);
  }

  Orrin::Platform::HWND m_window = nullptr;
  Orrin::GUI::CWin32WindowThreadInvoker m_invoker;
  bool m_handlesInvocations = true;
  std::atomic<int> m_invocationMessages{0};
};

// A thread that owns a CInvokerWindow and runs its message loop until the
// object is destroyed (which ends the loop and the window).
class CGuiThread {
public:
  CGuiThread() {
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    m_thread = std::thread([this, &ready] {
      CInvokerWindow window;
      m_window = &window;
      m_threadId = Orrin::Platform::GetCurrentThreadId();
      ready.set_value();
      Orrin::Platform::RunMessageLoop();
      m_window = nullptr;
    });
    started.wait();
  }
  CGuiThread(const CGuiThread&) = delete;
  CGuiThread& operator=(const CGuiThread&) = delete;
  ~CGuiThread() { Stop(); }

  // Ends the loop; the window goes with its thread.
  void Stop() {
    if (!m_thread.joinable())
      return;
    Orrin::Platform::PostThreadMessage(m_threadId, Orrin::Platform::WM_QUIT, 0, 0);
    m_thread.join();
  }
  // Runs an action on the GUI thread and waits for it.
  void Run(std::function<void()> action) {
    CCountingCommand command(std::move(action));
    ASSERT_TRUE(GetInvoker().Invoke(&command, false));
  }

  CInvokerWindow& GetWindow() { return *m_window; }
  Orrin::GUI::CWin32WindowThreadInvoker& GetInvoker() { return m_window->GetInvoker(); }
  std::thread::id GetThreadId() const { return m_thread.get_id(); }

private:
  std::thread m_thread;
  CInvokerWindow* m_window = nullptr;
  std::uint32_t m_threadId = 0;
};

} // namespace OrrinTest
