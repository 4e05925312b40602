/*
 * Gives the editor a parent window and, when the host names an X window, shows it there through a
 * presenter. Open first undoes the previous port through Close, then creates the window and tries
 * EmbedInto; a failed embedding still leaves the window open. The presenter is shared by all
 * CPortWindow objects and counted without a lock, so opening, closing and pumping have to stay on
 * one thread.
 */
#include "platform/PluginSDK/view/PortWindow.h"

#include <cstdio>
#include <memory>

#include "core/TextEncoding.h"
#include "platform/gui/ModalServices.h"
#include "platform/gui/WindowCapture.h"
#include "platform/gui/WindowSystem.h"
#include "platform/presenter/X11Presenter.h"

namespace Orrin::Platform::SDK {

namespace {

// The class of port windows, registered once per process (a repeated
// registration is refused and does no harm).
const char* PortWindowClass() {
  static const char kSuffix[] = "::_OrrinPlugInPortWindowClass_";
  static char name[64] = {};
  if (!name[0]) {
    // The buffer's address makes the name differ between plug-in libraries loaded into the same
    // process.
    std::snprintf(name, sizeof name, "%p%s", static_cast<const void*>(&name), kSuffix);
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = &DefWindowProc;
    windowClass.lpszClassName = name;
    RegisterClass(&windowClass);
  }
  return name;
}

// The presenter of the embedded port windows, open while any is embedded;
// its menus and dialogs are the plug-in's while it is open.
struct SEmbedding {
  std::unique_ptr<CX11Presenter> presenter;
  int embedded = 0;
};

SEmbedding& Embedding() {
  static SEmbedding embedding;
  return embedding;
}

void ReleaseEmbedding() {
  SEmbedding& embedding = Embedding();
  // With two windows embedded, the first release leaves the count at 1 and the presenter open; the
  // second reaches 0. The provider comes from the presenter, so it is unregistered before the
  // presenter goes.
  if (embedding.embedded > 0 && --embedding.embedded == 0 && embedding.presenter) {
    SetModalProvider(nullptr);
    embedding.presenter.reset();
  }
}

} // namespace

bool CPortWindow::EmbedInto(std::uint64_t hostWindow) {
  SEmbedding& embedding = Embedding();
  if (!embedding.presenter) {
    auto presenter = std::make_unique<CX11Presenter>();
    SPresenterOptions options;
    options.instanceName = "orrin-plugin";
    if (!presenter->Open(options)) {
      m_embedError = presenter->GetError();
      return false;
    }
    embedding.presenter = std::move(presenter);
    SetModalProvider(&embedding.presenter->ModalProvider());
  }
  if (!embedding.presenter->Embed(m_window, static_cast<unsigned long>(hostWindow))) {
    m_embedError = "the host's X window " + std::to_string(hostWindow) + " cannot be used";
    // A count of 0 means no other window needs the presenter, so it is closed again.
    if (embedding.embedded == 0) {
      SetModalProvider(nullptr);
      embedding.presenter.reset();
    }
    return false;
  }
  ++embedding.embedded;
  return true;
}

HWND CPortWindow::Open(std::uint64_t hostWindow) {
  if (hostWindow == 0) {
    Close();
    return nullptr;
  }
  // A port that is already open is not embedded again, even if the first attempt failed.
  if (m_window && IsWindow(m_window) && hostWindow == m_hostWindow)
    return m_window;
  Close();
  m_hostWindow = hostWindow;
  m_window = CreateWindowEx(0, PortWindowClass(), "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10,
                            nullptr, nullptr, nullptr, nullptr);
  m_embedError.clear();
  if (m_window && hostWindow != kOffscreenViewWindow) {
    m_embedded = EmbedInto(hostWindow);
    if (!m_embedded)
      std::fprintf(stderr, "plug-in editor: not shown: %s\n", Core::EscapeControlBytes(m_embedError).c_str());
  }
  return m_window;
}

void CPortWindow::Close() {
  if (m_window && IsWindow(m_window))
    DestroyWindow(m_window);
  m_window = nullptr;
  m_hostWindow = 0;
  if (m_embedded) {
    m_embedded = false;
    // The presenter lets the X window go with the window.
    if (Embedding().presenter)
      Embedding().presenter->PumpOnce(0);
    // Released only after the pump, since the last release destroys the presenter.
    ReleaseEmbedding();
  }
}

void CPortWindow::RunPendingWork() {
  PumpUntilIdle();
  if (CX11Presenter* presenter = Embedding().presenter.get())
    presenter->PumpOnce(0);
}

// The full qualification reaches the free function; the bare name would call this method itself.
void CPortWindow::CancelModalServices() { Orrin::Platform::CancelModalServices(); }

bool CPortWindow::CopyPixels(HWND window, std::uint32_t* pixels, std::int32_t width, std::int32_t height) {
  return CaptureWindow(window, pixels, width, height);
}

} // namespace Orrin::Platform::SDK
