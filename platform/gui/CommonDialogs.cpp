// File dialogs, message boxes, modal dialog loops and the modal provider
// they ask.

#include "platform/gui/CommonDialogs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/gui/DialogKeys.h"
#include "platform/gui/FileDialogSupport.h"
#include "platform/gui/ModalServices.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/ModalCancel.h"

namespace Orrin::Platform {

namespace {

// ---------------------------------------------------------------------------
// The provider

// Without a display nobody answers: menus are dismissed, file dialogs
// cancelled, message boxes take their default button and a modal dialog with
// nothing left to do is closed.
class CHeadlessModalProvider final : public IModalProvider {
public:
  bool TrackPopupMenu(const SPopupMenuRequest&, std::vector<int>&) override { return false; }
  bool ShowFileDialog(const SFileDialogRequest&, SFileDialogAnswer&) override { return false; }
  int ShowMessageBox(const SMessageBoxRequest& request) override { return request.defaultButton; }
  void BeginModalLoop(const SModalLoopRequest&) override {}
  void EndModalLoop(HWND) override {}
  bool WaitInModalLoop(HWND) override { return false; }
};

struct SProviderSlot {
  std::mutex lock;
  IModalProvider* provider = nullptr;
};

SProviderSlot& ProviderSlot() {
  static auto* slot = new SProviderSlot;
  return *slot;
}

// The modal services running in the process, by thread, and whether they
// were cancelled.
struct SRunningServices {
  std::mutex lock;
  int running = 0;
  std::map<std::uint32_t, int> threads; // thread id: services running there
  std::atomic<bool> cancelled{false};
};

SRunningServices& RunningServices() {
  static auto* services = new SRunningServices;
  return *services;
}

// Disables an owner window for the time of a modal service. Enabled again,
// an owner that was active (or, with focusAfter, any owner that was enabled)
// gets the focus back where it was: the control or view that had it before.
class COwnerDisabled {
public:
  explicit COwnerDisabled(HWND owner, bool focusAfter = false)
      : m_owner(IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr) {
    if (m_owner) {
      m_wasEnabled = IsWindowEnabled(m_owner);
      m_focusAfter = m_wasEnabled && (focusAfter || GetActiveWindow() == m_owner);
      EnableWindow(m_owner, false);
    }
  }
  ~COwnerDisabled() {
    if (!m_owner || !m_wasEnabled || !IsWindow(m_owner))
      return;
    EnableWindow(m_owner, true);
    if (m_focusAfter)
      Detail::RestoreFocus(m_owner);
  }
  COwnerDisabled(const COwnerDisabled&) = delete;
  COwnerDisabled& operator=(const COwnerDisabled&) = delete;

private:
  HWND m_owner = nullptr;
  bool m_wasEnabled = false;
  bool m_focusAfter = false;
};

// A dialog shows where the focus is as it opens: when no window inside it
// has the focus, its first tab stop takes it (an edit box with its text
// selected, as Tab leaves it).
void FocusOnOpening(HWND dialog) {
  const HWND focus = GetFocus();
  if (focus && IsChild(dialog, focus))
    return;
  if (const HWND first = NextDialogTabStop(dialog, dialog, false))
    SetDialogFocus(first);
}

// The window a box or file dialog belongs to. One given without an owner (or
// with one that is gone) while a window of the calling thread is active, or
// holds the focus, belongs to that window: the thread waits for the answer,
// so that window takes no input meanwhile and the box stays above it.
HWND OwnerOrActiveWindow(HWND owner) {
  if (IsWindow(owner))
    return owner;
  const HWND focus = GetFocus();
  for (const HWND candidate : {GetActiveWindow(), focus ? GetAncestor(focus, GA_ROOT) : nullptr})
    if (candidate && IsWindowVisible(candidate) && IsWindowEnabled(candidate))
      return candidate;
  return nullptr;
}

std::string CopyString(const char* text, std::size_t limit) {
  if (!text || reinterpret_cast<std::uintptr_t>(text) < 0x10000)
    return std::string();
  return std::string(text, Detail::BoundedLength(text, limit));
}

// ---------------------------------------------------------------------------
// File dialogs

thread_local std::uint32_t t_dialogError = 0;

constexpr std::size_t kMaxPathBytes = 65536;
constexpr int kMaxAttempts = 64;

std::vector<SFileFilter> ReadFilters(const char* list) {
  std::vector<SFileFilter> filters;
  if (!list)
    return filters;
  // Strings up to the empty one that ends the list, read within the bound
  // even when that end is missing.
  const std::size_t limit = std::size_t(kMaxFilterBytes);
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (at < limit) {
    const std::size_t length = Detail::BoundedLength(list + at, limit - at);
    if (length == 0 || at + length >= limit)
      break;
    texts.emplace_back(list + at, length);
    at += length + 1;
  }
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
    filters.push_back(SFileFilter{texts[i], texts[i + 1]});
  return filters;
}

bool RunFileDialog(OPENFILENAME* dialog, EFileDialog kind) {
  t_dialogError = 0;
  if (!dialog || !dialog->lpstrFile || dialog->nMaxFile == 0) {
    t_dialogError = CDERR_INITIALIZATION;
    return false;
  }
  SFileDialogRequest request;
  request.kind = kind;
  request.owner = OwnerOrActiveWindow(dialog->hwndOwner);
  request.title = CopyString(dialog->lpstrTitle, kMaxPathBytes);
  request.filters = ReadFilters(dialog->lpstrFilter);
  request.filterIndex = dialog->nFilterIndex > 0 ? int(dialog->nFilterIndex) - 1 : 0;
  if (request.filterIndex >= int(request.filters.size()))
    request.filterIndex = 0;
  request.initialFolder = CopyString(dialog->lpstrInitialDir, kMaxPathBytes);
  // The buffer holds at most nMaxFile - 1 characters and a zero: a buffer
  // filled to its end without a zero gives the characters before its last.
  const std::size_t size = dialog->nMaxFile;
  std::size_t length = Detail::BoundedLength(dialog->lpstrFile, size);
  if (length >= size)
    length = size - 1;
  request.initialFile.assign(dialog->lpstrFile, length);
  request.defaultExtension = CopyString(dialog->lpstrDefExt, kMaxPathBytes);
  request.flags = dialog->Flags;

  std::string path;
  int filterIndex = request.filterIndex;
  {
    const Detail::CModalService service;
    COwnerDisabled owner(request.owner);
    for (;; ++request.attempt) {
      SFileDialogAnswer answer;
      if (service.Cancelled() || !GetModalProvider().ShowFileDialog(request, answer) || service.Cancelled())
        return false;
      path = answer.path.substr(0, kMaxPathBytes);
      request.refusedPath = path;
      request.refusal = CompleteFileDialogAnswer(request, path);
      if (request.refusal.empty()) {
        if (answer.filterIndex >= 0 && answer.filterIndex < int(request.filters.size()))
          filterIndex = answer.filterIndex;
        break;
      }
      if (request.attempt >= kMaxAttempts)
        return false;
    }
  }
  if (path.size() + 1 > size) {
    // Not truncated: a shortened path would name another file.
    t_dialogError = FNERR_BUFFERTOOSMALL;
    if (size >= 2) {
      const std::size_t needed = std::min<std::size_t>(path.size() + 1, 0xFFFF);
      dialog->lpstrFile[0] = char(needed & 0xFF);
      dialog->lpstrFile[1] = char((needed >> 8) & 0xFF);
    }
    return false;
  }
  std::memcpy(dialog->lpstrFile, path.data(), path.size());
  dialog->lpstrFile[path.size()] = 0;
  RememberFileDialogFolder(path);
  const std::size_t name = FileNameStart(path);
  const std::size_t dot = path.find_last_of('.');
  dialog->nFileOffset = std::uint16_t(std::min<std::size_t>(name, 0xFFFF));
  dialog->nFileExtension =
      std::uint16_t(dot != std::string::npos && dot >= name ? std::min<std::size_t>(dot + 1, 0xFFFF) : 0);
  dialog->nFilterIndex = std::uint32_t(filterIndex + 1);
  if (dialog->lpstrFileTitle && dialog->nMaxFileTitle > 0)
    Detail::CopyTextTo(path.substr(name), dialog->lpstrFileTitle, dialog->nMaxFileTitle);
  return true;
}

// ---------------------------------------------------------------------------
// Message boxes

std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
  case MB_OKCANCEL: return {IDOK, IDCANCEL};
  case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
  case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
  case MB_YESNO: return {IDYES, IDNO};
  case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
  default: return {IDOK};
  }
}

} // namespace

void SetModalProvider(IModalProvider* provider) {
  SProviderSlot& slot = ProviderSlot();
  std::lock_guard<std::mutex> lock(slot.lock);
  slot.provider = provider;
}

IModalProvider& GetModalProvider() {
  static CHeadlessModalProvider headless;
  SProviderSlot& slot = ProviderSlot();
  std::lock_guard<std::mutex> lock(slot.lock);
  return slot.provider ? *slot.provider : headless;
}

namespace Detail {

CModalService::CModalService() {
  SRunningServices& services = RunningServices();
  std::lock_guard<std::mutex> guard(services.lock);
  ++services.running;
  ++services.threads[GetCurrentThreadId()];
}

CModalService::~CModalService() {
  SRunningServices& services = RunningServices();
  std::lock_guard<std::mutex> guard(services.lock);
  const auto thread = services.threads.find(GetCurrentThreadId());
  if (thread != services.threads.end() && --thread->second == 0)
    services.threads.erase(thread);
  if (--services.running == 0)
    services.cancelled = false;
}

bool CModalService::Cancelled() const { return RunningServices().cancelled; }

} // namespace Detail

void CancelModalServices() {
  SRunningServices& services = RunningServices();
  std::vector<std::uint32_t> waiting;
  {
    std::lock_guard<std::mutex> guard(services.lock);
    if (services.running == 0)
      return;
    services.cancelled = true;
    for (const auto& [thread, count] : services.threads)
      waiting.push_back(thread);
  }
  // Outside the lock: posting takes the window system's.
  for (const std::uint32_t thread : waiting)
    PostThreadMessage(thread, WM_NULL, 0, 0);
}

bool ModalServicesCancelled() { return RunningServices().cancelled; }

bool GetOpenFileName(OPENFILENAME* dialog) { return RunFileDialog(dialog, EFileDialog::kOpen); }
bool GetSaveFileName(OPENFILENAME* dialog) { return RunFileDialog(dialog, EFileDialog::kSave); }
std::uint32_t CommDlgExtendedError() { return t_dialogError; }

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  SMessageBoxRequest request;
  request.owner = OwnerOrActiveWindow(owner);
  request.text = CopyString(text, kMaxPathBytes);
  request.caption = caption ? CopyString(caption, kMaxPathBytes) : std::string("Error");
  request.type = type;
  request.buttons = ButtonsOf(type);
  const std::size_t defaultIndex = std::min<std::size_t>((type & MB_DEFMASK) >> 8, request.buttons.size() - 1);
  request.defaultButton = request.buttons[defaultIndex];
  int answer = 0;
  {
    const Detail::CModalService service;
    COwnerDisabled disabled(request.owner);
    if (!service.Cancelled())
      answer = GetModalProvider().ShowMessageBox(request);
    // Cancelled (before or while shown): as if the box was closed unanswered.
    if (service.Cancelled()) {
      const bool offersCancel =
          std::find(request.buttons.begin(), request.buttons.end(), IDCANCEL) != request.buttons.end();
      answer = offersCancel ? IDCANCEL : request.defaultButton;
    }
  }
  if (std::find(request.buttons.begin(), request.buttons.end(), answer) == request.buttons.end())
    answer = request.defaultButton;
  return answer;
}

bool RunModalLoop(HWND dialog) {
  if (!IsWindow(dialog) || GetWindowThreadId(dialog) != GetCurrentThreadId())
    return false;
  SModalLoopRequest request;
  request.dialog = dialog;
  request.owner = GetWindow(dialog, GW_OWNER);
  request.title = Detail::WindowText(dialog);
  IModalProvider& provider = GetModalProvider();
  bool quit = false;
  int quitCode = 0;
  {
    const Detail::CModalService service;
    // The owner, enabled again, takes the focus back.
    COwnerDisabled owner(request.owner, true);
    provider.BeginModalLoop(request);
    bool shown = false;
    while (IsWindow(dialog)) {
      MSG message;
      while (IsWindow(dialog) && !service.Cancelled() && PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          quit = true;
          quitCode = int(message.wParam);
          break;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
      }
      if (quit || !IsWindow(dialog))
        break;
      // Once shown (its showing may come posted), the dialog shows where its
      // focus is.
      if (!shown && IsWindowVisible(dialog)) {
        shown = true;
        FocusOnOpening(dialog);
      }
      if (service.Cancelled() || !provider.WaitInModalLoop(dialog) || service.Cancelled()) {
        // Nobody will answer (or the loop was cancelled): the dialog closes as
        // if its close box was used.
        SendMessage(dialog, WM_CLOSE, 0, 0);
        if (IsWindow(dialog))
          DestroyWindow(dialog);
      }
    }
    provider.EndModalLoop(dialog);
  }
  if (quit)
    PostQuitMessage(quitCode);
  return true;
}

} // namespace Orrin::Platform
