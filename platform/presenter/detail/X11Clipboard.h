#pragma once
// The window system's clipboard joined to the X server's CLIPBOARD selection
// while a presenter runs.
//
// Text set in the window system is offered as the CLIPBOARD selection
// (TARGETS, TIMESTAMP, UTF8_STRING, STRING as Latin-1 with '?' for what it
// cannot show, TEXT as STRING when Latin-1 shows all of it, else as
// UTF8_STRING); other targets are refused. While another X client owns
// CLIPBOARD, reading the clipboard asks it for UTF8_STRING (then STRING) and
// waits a bounded time for the answer. Text is exchanged whole, up to
// kClipboardMaxBytes each way (no INCR transfers): larger text is refused.
// Text from other programs has its invalid UTF-8 replaced by U+FFFD and its
// zero bytes dropped.
//
// The X connection belongs to the presenter's thread: text set on another
// thread is offered at the presenter's next pump (the thread is woken), and
// reading the clipboard on another thread gives the window system's own text.

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/gui/ClipboardProvider.h"

namespace Orrin::Platform::Detail {

inline constexpr std::size_t kClipboardMaxBytes = std::size_t(1) << 20;

class CX11Clipboard final : public IClipboardProvider {
public:
  // Installs itself as the window system's clipboard provider; wakeFd wakes
  // the presenter's thread.
  CX11Clipboard(Display* display, int wakeFd, int waitMilliseconds);
  // Removes itself; call it on the presenter's thread before the connection
  // closes.
  ~CX11Clipboard() override;
  CX11Clipboard(const CX11Clipboard&) = delete;
  CX11Clipboard& operator=(const CX11Clipboard&) = delete;

  // On the presenter's thread: handles the selection events (true: the event
  // was one) and notes the time of user input.
  bool HandleEvent(const XEvent& event);
  // On the presenter's thread: offers text set on other threads.
  void Pump();

  void ClipboardTextSet(const std::string& text) override;
  bool FetchClipboardText(std::string& text) override;

private:
  Time ServerTime();
  void TakeOwnership();
  void Answer(const XSelectionRequestEvent& request);
  bool WriteTarget(Window requestor, Atom property, Atom target);
  bool WaitForAnswer(XSelectionEvent& answer);
  void ReadAnswer(std::string& text);

  Display* m_display;
  int m_wakeFd;
  int m_waitMilliseconds;
  std::thread::id m_thread;
  Window m_window = 0; // unmapped, owns the selection and receives answers
  Atom m_clipboard, m_targets, m_timestamp, m_utf8, m_text, m_incr, m_property, m_timeProperty;
  Time m_lastTime = CurrentTime; // of the last user input
  bool m_owned = false;
  Time m_ownedSince = CurrentTime;
  std::mutex m_lock; // guards m_offered
  std::string m_offered;
  std::atomic<bool> m_pending{false};
};

} // namespace Orrin::Platform::Detail
