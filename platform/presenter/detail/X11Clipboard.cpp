// The CLIPBOARD selection: offering the window system's text to other X
// clients and fetching theirs.

#include "platform/presenter/detail/X11Clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "core/TextEncoding.h"
#include "platform/FileCalls.h"
#include "platform/presenter/detail/XErrors.h"

namespace Orrin::Platform::Detail {

namespace {

// What ServerTime waits for, handed to IsPropertyNotifyOf through Xlib's untyped argument pointer.
// It only has to live as long as that one XCheckIfEvent call.
struct SPropertyNotifyOf {
  Window window;
  Atom atom;
};

// Xlib runs this on queued events while it holds the display, so it may only compare and must make
// no Xlib call. The atom is compared as well as the window, because the fetch property on the same
// window changes too.
Bool IsPropertyNotifyOf(Display*, XEvent* event, XPointer argument) {
  const auto* of = reinterpret_cast<const SPropertyNotifyOf*>(argument);
  return event->type == PropertyNotify && event->xproperty.window == of->window && event->xproperty.atom == of->atom;
}

} // namespace

// The constructing thread becomes the one allowed to use the connection; ClipboardTextSet and
// FetchClipboardText compare against it. A negative wait counts as 0.
CX11Clipboard::CX11Clipboard(Display* display, int wakeFd, int waitMilliseconds)
    : m_display(display), m_wakeFd(wakeFd), m_waitMilliseconds(std::max(0, waitMilliseconds)),
      m_thread(std::this_thread::get_id()) {
  XSetWindowAttributes attributes{};
  // Without this mask the server sends no PropertyNotify for the window, and ServerTime would find
  // nothing but CurrentTime.
  attributes.event_mask = PropertyChangeMask;
  m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                           CWEventMask, &attributes);
  m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
  m_targets = XInternAtom(m_display, "TARGETS", False);
  m_timestamp = XInternAtom(m_display, "TIMESTAMP", False);
  m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
  m_text = XInternAtom(m_display, "TEXT", False);
  m_incr = XInternAtom(m_display, "INCR", False);
  m_property = XInternAtom(m_display, "ORRIN_CLIPBOARD", False);
  m_timeProperty = XInternAtom(m_display, "ORRIN_TIMESTAMP", False);
  // Comes last: once installed, the provider can be called, and its methods use the window and the
  // atoms.
  SetClipboardProvider(this);
}

CX11Clipboard::~CX11Clipboard() {
  RemoveClipboardProvider(this);
  if (IsConnectionBroken(m_display))
    return;
  // The selection goes with the window.
  XDestroyWindow(m_display, m_window);
  XFlush(m_display);
}

// --- Offering the window system's text ---------------------------------------

void CX11Clipboard::ClipboardTextSet(const std::string& text) {
  {
    // Held only for the copy. TakeOwnership makes round trips to the server, and another thread
    // setting text should not wait for those.
    std::lock_guard<std::mutex> guard(m_lock);
    m_offered = text;
  }
  if (std::this_thread::get_id() == m_thread) {
    TakeOwnership();
    return;
  }
  // Set before the wake-up is written, so that the woken thread finds it. Several texts set before
  // one pump end in one TakeOwnership, which offers the last of them.
  m_pending = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = WriteSome(m_wakeFd, &one, sizeof(one));
}

void CX11Clipboard::Pump() {
  // The flag is cleared before the work: text set while TakeOwnership runs raises it again and is
  // served by the next pump.
  if (m_pending.exchange(false))
    TakeOwnership();
}

Time CX11Clipboard::ServerTime() {
  // A zero-length append changes nothing but brings a PropertyNotify with the
  // server's time, which the selection's owner must give (not CurrentTime).
  // The notice comes before the answer to the round trip that follows (a
  // connection that breaks meanwhile gives none).
  XChangeProperty(m_display, m_window, m_timeProperty, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  XSync(m_display, False);
  SPropertyNotifyOf of{m_window, m_timeProperty};
  XEvent event;
  // Takes only the matching notice out of the queue; the other events keep their order for the
  // presenter's own loop.
  if (!XCheckIfEvent(m_display, &event, IsPropertyNotifyOf, reinterpret_cast<XPointer>(&of)))
    return CurrentTime;
  return event.xproperty.time;
}

void CX11Clipboard::TakeOwnership() {
  if (IsConnectionBroken(m_display))
    return;
  const Time time = ServerTime();
  // Asked again because the connection may have broken during ServerTime's round trip.
  if (IsConnectionBroken(m_display))
    return;
  XSetSelectionOwner(m_display, m_clipboard, m_window, time);
  // XSetSelectionOwner returns no result, and the server ignores a time older than the selection's
  // last change, so only asking for the owner shows whether it worked.
  m_owned = XGetSelectionOwner(m_display, m_clipboard) == m_window;
  m_ownedSince = time;
  if (!m_owned)
    std::fprintf(stderr, "presenter: could not take the X clipboard\n");
}

bool CX11Clipboard::HandleEvent(const XEvent& event) {
  switch (event.type) {
  case KeyPress:
  // Input times are only noted here, for XConvertSelection in FetchClipboardText. False leaves the
  // event to the presenter.
  case KeyRelease: m_lastTime = event.xkey.time; return false;
  case ButtonPress:
  case ButtonRelease: m_lastTime = event.xbutton.time; return false;
  case SelectionRequest:
    if (event.xselectionrequest.owner != m_window)
      return false;
    Answer(event.xselectionrequest);
    return true;
  case SelectionClear:
    if (event.xselectionclear.window != m_window)
      return false;
    // Another client took the clipboard: its text is fetched from now on. (A
    // late notice, from before the clipboard was taken again, changes nothing.)
    if (event.xselectionclear.selection == m_clipboard)
      m_owned = XGetSelectionOwner(m_display, m_clipboard) == m_window;
    return true;
  default:
    // Our window's property changes and late answers.
    return event.xany.window == m_window;
  }
}

void CX11Clipboard::Answer(const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = m_display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // None tells the requestor it was refused. It is replaced only once WriteTarget has stored the
  // data, so a reply goes out in either case.
  reply.xselection.property = None;
  // Clients of old give no property: the target names it.
  const Atom property = request.property == None ? request.target : request.property;
  // A request dated before the text was offered is refused: owned since 5000, a request of 4000
  // fails and one of 5000 passes. CurrentTime on either side gives nothing to compare and passes.
  const bool current = request.time == CurrentTime || m_ownedSince == CurrentTime || request.time >= m_ownedSince;
  if (m_owned && request.selection == m_clipboard && current && WriteTarget(request.requestor, property, request.target))
    reply.xselection.property = property;
  CErrorTrap trap(m_display); // the requestor may be gone
  XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
  trap.End();
}

bool CX11Clipboard::WriteTarget(Window requestor, Atom property, Atom target) {
  if (target == m_targets) {
    // Format 32 means an array of long to Xlib, even where long has 64 bits. Atom is an unsigned
    // long and fits; the timestamp below is made a long for the same reason.
    const Atom targets[] = {m_targets, m_timestamp, m_utf8, XA_STRING, m_text};
    CErrorTrap trap(m_display);
    XChangeProperty(m_display, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets), int(std::size(targets)));
    return trap.End() == 0;
  }
  if (target == m_timestamp) {
    const long time = long(m_ownedSince);
    CErrorTrap trap(m_display);
    XChangeProperty(m_display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return trap.End() == 0;
  }
  if (target != m_utf8 && target != XA_STRING && target != m_text)
    return false; // MULTIPLE and anything else: refused
  std::string offered;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    offered = m_offered;
  }
  Atom type = m_utf8;
  std::string data = Core::ReplaceInvalidUtf8(offered);
  // With "a€" offered, STRING gets "a?" as Latin-1, while TEXT keeps the UTF-8 data and type. With
  // "é" both get the single Latin-1 byte.
  if (target != m_utf8) {
    // The window system's text has no zero byte: a zero marks a character
    // Latin-1 cannot show.
    std::string latin = Core::Utf8ToLatin1(data, '\0');
    const bool whole = latin.find('\0') == std::string::npos;
    if (target == XA_STRING || whole) {
      std::replace(latin.begin(), latin.end(), '\0', '?');
      type = XA_STRING;
      data = std::move(latin);
    }
  }
  // Whole in one request: no INCR transfers.
  const long maxRequest = std::max(XExtendedMaxRequestSize(m_display), XMaxRequestSize(m_display));
  // Request sizes count 4-byte units, and 1024 bytes are kept back for the request itself. A
  // maximum of 65535 units gives 65535 * 4 - 1024 = 261116 bytes, below kClipboardMaxBytes, so
  // that is the limit. The extended size is 0 on a server without big requests, hence the larger
  // of the two.
  const std::size_t limit = std::min(kClipboardMaxBytes, std::size_t(std::max(0L, maxRequest * 4 - 1024)));
  if (data.size() > limit) {
    std::fprintf(stderr, "presenter: clipboard text of %zu bytes is over the %zu bytes given to other programs\n",
                 data.size(), limit);
    return false;
  }
  CErrorTrap trap(m_display);
  XChangeProperty(m_display, requestor, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  return trap.End() == 0;
}

// --- Fetching another program's text ----------------------------------------

bool CX11Clipboard::FetchClipboardText(std::string& text) {
  // False means there is no foreign text to fetch; true means another client owns the clipboard,
  // even if text stays empty because it refused or did not answer.
  if (std::this_thread::get_id() != m_thread || IsConnectionBroken(m_display))
    return false;
  const Window owner = XGetSelectionOwner(m_display, m_clipboard);
  if (owner == None || owner == m_window)
    return false;
  text.clear();
  // An answer that came after an earlier wait gave up must not pass for this
  // one's.
  XEvent stale;
  while (XCheckTypedWindowEvent(m_display, m_window, SelectionNotify, &stale)) {
  }
  for (const Atom target : {m_utf8, Atom(XA_STRING)}) {
    // Removes what an earlier answer may have left, so that ReadAnswer cannot take it for this
    // one.
    XDeleteProperty(m_display, m_window, m_property);
    XConvertSelection(m_display, m_clipboard, target, m_property, m_window, m_lastTime);
    XSelectionEvent answer{};
    if (!WaitForAnswer(answer)) {
      if (IsConnectionBroken(m_display))
        return true;
      std::fprintf(stderr, "presenter: the X clipboard's owner did not answer within %d ms\n", m_waitMilliseconds);
      return true;
    }
    // None is the owner's refusal of this target, and the loop goes on to STRING. A timeout above
    // ends the fetch instead, so the wait is not spent twice.
    if (answer.property != None) {
      ReadAnswer(text);
      return true;
    }
  }
  return true; // refused both
}

bool CX11Clipboard::WaitForAnswer(XSelectionEvent& answer) {
  using TClock = std::chrono::steady_clock;
  const auto end = TClock::now() + std::chrono::milliseconds(m_waitMilliseconds);
  for (;;) {
    if (IsConnectionBroken(m_display))
      return false;
    XEvent event;
    // Looks at the queue before the deadline, so a wait of 0 still checks once. When nothing
    // matches, Xlib also flushes its output, which sends the conversion request before the poll.
    if (XCheckTypedWindowEvent(m_display, m_window, SelectionNotify, &event)) {
      if (event.xselection.selection != m_clipboard)
        continue;
      answer = event.xselection;
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()).count();
    if (left <= 0)
      return false;
    pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
    // The result is not needed, since the loop checks everything again. A wait of 2500 ms polls
    // for at most 1000, 1000 and 500 ms; other events arriving only end a poll early.
    poll(&connection, 1, int(std::min<long long>(left, 1000)));
  }
}

void CX11Clipboard::ReadAnswer(std::string& text) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 4-byte units: 262144 of them make 1 MiB. The server deletes the property
  // only when it was read to its end, so the oversized case below deletes it itself.
  if (XGetWindowProperty(m_display, m_window, m_property, 0, long(kClipboardMaxBytes / 4), True, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success)
    return;
  std::string raw;
  if (data) {
    if (format == 8)
      raw.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  if (type == m_incr || after > 0) {
    XDeleteProperty(m_display, m_window, m_property);
    std::fprintf(stderr, "presenter: the X clipboard's text is over %zu bytes: not pasted\n", kClipboardMaxBytes);
    return;
  }
  if (format != 8 || (type != m_utf8 && type != XA_STRING)) {
    std::fprintf(stderr, "presenter: the X clipboard's owner answered with text of an unknown type\n");
    return;
  }
  raw.erase(std::remove(raw.begin(), raw.end(), '\0'), raw.end());
  // Latin-1 is appended, not assigned, and relies on FetchClipboardText having emptied text first.
  if (type == XA_STRING)
    Core::AppendAsUtf8(raw, Core::ESingleByteEncoding::kLatin1, text);
  else
    text = Core::ReplaceInvalidUtf8(raw);
}

} // namespace Orrin::Platform::Detail
