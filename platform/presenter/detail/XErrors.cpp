#include "platform/presenter/detail/XErrors.h"

#include <cstdio>
#include <mutex>

namespace Orrin::Platform::Detail {

namespace {

std::mutex g_errorLock;
int g_lastError = 0;
int g_trapDepth = 0;

} // namespace

int OnXError(Display* display, XErrorEvent* error) {
  std::lock_guard<std::mutex> guard(g_errorLock);
  g_lastError = error->error_code;
  if (g_trapDepth == 0) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text) - 1);
    std::fprintf(stderr, "presenter: X error %d (%s), request %d\n", int(error->error_code), text,
                 int(error->request_code));
  }
  return 0;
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
