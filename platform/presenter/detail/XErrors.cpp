#include "platform/presenter/detail/XErrors.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

// Last: it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace Orrin::Platform::Detail {

namespace {

std::mutex g_errorLock;
int g_lastError = 0;
int g_trapDepth = 0;
std::vector<Display*> g_displays; // this copy's open displays
// The handlers found when the first display came (null: ours, installed
// again), and whether the error handler found was Xlib's default one, which
// ends the process.
XErrorHandler g_previousError = nullptr;
bool g_previousErrorIsDefault = true;
XIOErrorHandler g_previousIOError = nullptr;
// Handing an error on may come back here (two copies, each installed before
// the other once): then it stays here.
thread_local int t_handing = 0;

// Errors outside traps, until reported.
struct SKeptError {
  Display* display = nullptr;
  int code = 0;
  int request = 0;
  XID resource = 0;
};
constexpr std::size_t kMaxKeptErrors = 64;
std::vector<SKeptError> g_kept;
int g_errorsDropped = 0; // beyond kMaxKeptErrors

void LogError(Display* display, int code, int request) {
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof(text) - 1);
  std::fprintf(stderr, "presenter: X error %d (%s), request %d\n", code, text, request);
}

bool IsOurs(Display* display) {
  return std::find(g_displays.begin(), g_displays.end(), display) != g_displays.end();
}

int OnXIOError(Display* display) {
  XIOErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_errorLock);
    if (IsOurs(display) || t_handing > 0)
      return 0; // the display's exit handler notes the loss
    previous = g_previousIOError;
  }
  ++t_handing;
  const int result = previous ? previous(display) : 0;
  --t_handing;
  return result;
}

} // namespace

int OnXError(Display* display, XErrorEvent* error) {
  XErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_errorLock);
    // Errors of another part's displays go to its handler; those of displays
    // nobody handles are logged here, as before any handler of ours came.
    const bool ours = IsOurs(display);
    if (!ours && g_previousError && !g_previousErrorIsDefault && t_handing == 0) {
      previous = g_previousError;
    } else {
      g_lastError = error->error_code;
      if (g_trapDepth == 0 && !ours)
        LogError(display, int(error->error_code), int(error->request_code));
      else if (g_trapDepth == 0 && g_kept.size() < kMaxKeptErrors)
        g_kept.push_back(SKeptError{display, int(error->error_code), int(error->request_code), error->resourceid});
      else if (g_trapDepth == 0)
        ++g_errorsDropped;
      return 0;
    }
  }
  ++t_handing;
  const int result = previous(display, error);
  --t_handing;
  return result;
}

void ReportErrors(Display* display, bool (*isGone)(XID window, void* data), void* data) {
  std::vector<SKeptError> errors;
  int dropped = 0;
  {
    std::lock_guard<std::mutex> guard(g_errorLock);
    const auto mine = std::stable_partition(g_kept.begin(), g_kept.end(),
                                            [display](const SKeptError& kept) { return kept.display != display; });
    errors.assign(mine, g_kept.end());
    g_kept.erase(mine, g_kept.end());
    if (g_kept.empty())
      std::swap(dropped, g_errorsDropped);
  }
  for (const SKeptError& error : errors) {
    const bool aboutAWindow = error.code == BadWindow || error.code == BadDrawable;
    if (!(aboutAWindow && isGone && isGone(error.resource, data)))
      LogError(display, error.code, error.request);
  }
  if (dropped > 0)
    std::fprintf(stderr, "presenter: %d more X errors\n", dropped);
}

void AttachDisplay(Display* display) {
  std::lock_guard<std::mutex> guard(g_errorLock);
  if (g_displays.empty()) {
    // Setting null installs Xlib's default, which the next call returns.
    g_previousError = XSetErrorHandler(nullptr);
    g_previousErrorIsDefault = g_previousError == XSetErrorHandler(OnXError);
    g_previousIOError = XSetIOErrorHandler(OnXIOError);
    if (g_previousError == OnXError)
      g_previousError = nullptr;
    if (g_previousIOError == OnXIOError)
      g_previousIOError = nullptr;
  }
  g_displays.push_back(display);
}

void DetachDisplay(Display* display) {
  std::lock_guard<std::mutex> guard(g_errorLock);
  const auto found = std::find(g_displays.begin(), g_displays.end(), display);
  if (found == g_displays.end())
    return;
  g_displays.erase(found);
  g_kept.erase(std::remove_if(g_kept.begin(), g_kept.end(),
                              [display](const SKeptError& kept) { return kept.display == display; }),
               g_kept.end());
  if (!g_displays.empty())
    return;
  const XErrorHandler current = XSetErrorHandler(g_previousError);
  if (current != OnXError)
    XSetErrorHandler(current);
  const XIOErrorHandler currentIO = XSetIOErrorHandler(g_previousIOError);
  if (currentIO != OnXIOError)
    XSetIOErrorHandler(currentIO);
}

bool IsConnectionBroken(Display* display) { return (display->flags & XlibDisplayIOError) != 0; }

void DropRequests(Display* display) {
  if (IsConnectionBroken(display))
    display->bufptr = display->buffer;
}

CErrorTrap::CErrorTrap(Display* display) : m_display(display) {
  XSync(m_display, False);
  std::lock_guard<std::mutex> guard(g_errorLock);
  ++g_trapDepth;
  g_lastError = 0;
}

int CErrorTrap::End() {
  XSync(m_display, False);
  std::lock_guard<std::mutex> guard(g_errorLock);
  --g_trapDepth;
  m_ended = true;
  return g_lastError;
}

CErrorTrap::~CErrorTrap() {
  if (!m_ended)
    End();
}

} // namespace Orrin::Platform::Detail
