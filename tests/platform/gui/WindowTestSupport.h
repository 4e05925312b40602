/*
 * RecordingWindowProc logs each message in the one CMessageRecorder of the process, offers it to a
 * handler, and passes it to DefWindowProc when no handler answers. Tests derived from CWindowTest
 * make windows with Create and its two short forms, move time with Advance, and read the log
 * through Recorder(). A fixture that overrides SetUp or TearDown has to call the base versions,
 * since these install and remove the clock and reset the shared recorder between tests.
 */
#pragma once
// A window class for tests that records every message its windows receive and
// lets a test handle messages per window, and a fixture that runs the window
// system on a manual clock and leaves no window behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "platform/gui/InputInjection.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform {

// GoogleTest finds PrintTo by argument-dependent lookup, so these two stand in the platform
// namespace and not in Testing.
inline void PrintTo(const RECT& r, std::ostream* out) {
  *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
inline void PrintTo(const POINT& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }

} // namespace Orrin::Platform

namespace Orrin::Platform::Testing {

struct SLoggedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

using THandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// Messages of no interest to most tests.
inline bool IsNoise(UINT message) {
  // Noise is still logged. Only Messages leaves it out; Sequence and Find return these messages
  // when asked for them.
  return message == WM_NCHITTEST || message == WM_SETCURSOR || message == WM_NCPAINT ||
         message == WM_GETTEXT || message == WM_GETTEXTLENGTH || message == WM_STYLECHANGING ||
         message == WM_STYLECHANGED;
}

class CMessageRecorder {
public:
  static CMessageRecorder& Instance() {
    static CMessageRecorder recorder;
    return recorder;
  }

  void Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back(SLoggedMessage{hwnd, message, wParam, lParam});
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
  }
  // Returns a copy, so the filters below walk it without the lock while messages go on arriving.
  // They must not hold m_mutex themselves: it is not recursive and Log takes it.
  std::vector<SLoggedMessage> Log() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
  }
  // The messages of one window (all windows for null), noise left out.
  std::vector<UINT> Messages(HWND hwnd = nullptr, bool withNoise = false) {
    std::vector<UINT> result;
    for (const SLoggedMessage& entry : Log())
      if ((!hwnd || entry.hwnd == hwnd) && (withNoise || !IsNoise(entry.message)))
        result.push_back(entry.message);
    return result;
  }
  // (window, message) pairs of the given messages only.
  std::vector<std::pair<HWND, UINT>> Sequence(const std::set<UINT>& messages) {
    std::vector<std::pair<HWND, UINT>> result;
    for (const SLoggedMessage& entry : Log())
      if (messages.count(entry.message))
        result.emplace_back(entry.hwnd, entry.message);
    return result;
  }
  std::vector<SLoggedMessage> Find(UINT message, HWND hwnd = nullptr) {
    std::vector<SLoggedMessage> result;
    for (const SLoggedMessage& entry : Log())
      if (entry.message == message && (!hwnd || entry.hwnd == hwnd))
        result.push_back(entry);
    return result;
  }

  void SetHandler(HWND hwnd, THandler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[hwnd] = std::move(handler);
  }
  // Hands out a copy so that the handler runs with the mutex released. A handler may send messages
  // or set handlers, and either comes back to this lock.
  THandler Handler(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_handlers.find(hwnd);
    return found == m_handlers.end() ? THandler() : found->second;
  }
  void ClearHandlers() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.clear();
  }
  // A handler for the window being created (set before CreateWindowEx).
  void SetCreationHandler(THandler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_creationHandler = std::move(handler);
  }
  THandler CreationHandler() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_creationHandler;
  }

private:
  std::mutex m_mutex;
  std::vector<SLoggedMessage> m_log;
  std::map<HWND, THandler> m_handlers;
  THandler m_creationHandler;
};

inline LRESULT RecordingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CMessageRecorder& recorder = CMessageRecorder::Instance();
  // Recorded before any handler runs, so answered messages are in the log too, and messages sent
  // from within a handler come after the one that caused them.
  recorder.Record(hwnd, message, wParam, lParam);
  THandler handler = recorder.Handler(hwnd);
  // The creation handler serves every window without a handler of its own, not just during
  // creation, until it is replaced.
  if (!handler)
    handler = recorder.CreationHandler();
  // An empty optional lets the message go on to DefWindowProc; a returned 0 is an answer and ends
  // here.
  if (handler)
    if (std::optional<LRESULT> result = handler(hwnd, message, wParam, lParam))
      return *result;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A class registered for the lifetime of the object, with a unique name.
class CTestClass {
public:
  explicit CTestClass(UINT style = 0, HBRUSH background = nullptr, WNDPROC procedure = RecordingWindowProc) {
    static std::atomic<int> counter{0};
    // The shared counter keeps names distinct when several objects are alive: OrrinTestClass0,
    // then OrrinTestClass1.
    m_name = "OrrinTestClass" + std::to_string(counter++);
    WNDCLASS windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = m_name.c_str();
    m_atom = RegisterClass(&windowClass);
  }
  ~CTestClass() { UnregisterClass(m_name.c_str(), nullptr); }
  const char* Name() const { return m_name.c_str(); }
  ATOM Atom() const { return m_atom; }

private:
  std::string m_name;
  ATOM m_atom = 0;
};

// The fixture: a manual clock, a clean input state, a clean log; every
// window a test made is destroyed afterwards.
class CWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetWindowSystemClock(&m_clock);
    ResetInputState();
    InjectMouseMove(POINT{-1000, -1000});
    PumpUntilIdle();
    // Cleared after the pump, so messages from the reset and the mouse move do not show up in the
    // test's log.
    CMessageRecorder::Instance().Clear();
    CMessageRecorder::Instance().ClearHandlers();
    CMessageRecorder::Instance().SetCreationHandler(nullptr);
  }
  void TearDown() override {
    // Goes in creation order, so a parent is destroyed before its children; IsWindow then skips
    // those that went with it, and windows the test destroyed itself.
    for (HWND window : m_windows)
      if (IsWindow(window))
        DestroyWindow(window);
    PumpUntilIdle();
    ReleaseCapture();
    SetFocus(nullptr);
    SetActiveWindow(nullptr);
    PumpUntilIdle();
    // Handlers stay set while the windows are destroyed, so they must not refer to locals of the
    // test body, which are gone by then.
    CMessageRecorder::Instance().ClearHandlers();
    // The clock is a member of the fixture, so the window system has to let go of it before the
    // fixture dies.
    SetWindowSystemClock(nullptr);
  }

  HWND Create(const char* className, std::uint32_t style, RECT rect, HWND parent = nullptr,
              std::uint32_t exStyle = 0, const char* text = nullptr) {
    // Turns edges into position and size: {-30, -20, 70, 60} becomes a window at (-30, -20) of 100
    // x 80.
    HWND window = CreateWindowEx(exStyle, className, text, style, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    if (window)
      m_windows.push_back(window);
    return window;
  }
  HWND CreateTop(RECT rect, std::uint32_t style = WS_POPUP | WS_VISIBLE, std::uint32_t exStyle = 0) {
    return Create(m_class.Name(), style, rect, nullptr, exStyle);
  }
  HWND CreateChild(HWND parent, RECT rect, std::uint32_t style = WS_CHILD | WS_VISIBLE) {
    // WS_CHILD is added again so that a caller's own style, such as WS_VISIBLE alone, still makes
    // a child.
    return Create(m_class.Name(), style | WS_CHILD, rect, parent);
  }
  // Does not pump; a test that waits for messages has to do so itself.
  void Advance(int milliseconds) { m_clock.AdvanceMilliseconds(milliseconds); }
  CMessageRecorder& Recorder() { return CMessageRecorder::Instance(); }

  System::CManualClock m_clock{1000};
  CTestClass m_class;
  // Filled by Create only; a window made by calling CreateWindowEx directly is not destroyed by
  // TearDown.
  std::vector<HWND> m_windows;
};

} // namespace Orrin::Platform::Testing
