// The presenter's modal provider: popup menus, message boxes and file dialogs
// as windows of the window system, each run in a loop of its own that the
// presenter feeds with the display's input.

#include "platform/presenter/detail/PresenterModal.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/TextEncoding.h"
#include "platform/TextCase.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DesktopChooser.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/FileBrowser.h"
#include "platform/gui/FileDialogSupport.h"
#include "platform/gui/InputInjection.h"
#include "platform/gui/Menus.h"
#include "platform/gui/WindowSystem.h"
#include "platform/presenter/X11Presenter.h"

namespace Orrin::Platform::Detail {

namespace {

constexpr const char* kPanelClass = "OrrinPresenterPanel";
// How long a modal loop waits for the display before it looks again.
constexpr int kLoopWaitMilliseconds = 50;

// A window of the provider: its messages go to a panel object.
class CPanel {
public:
  virtual ~CPanel() = default;
  virtual std::optional<LRESULT> Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

LRESULT PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    SetWindowLong(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  if (auto* panel = reinterpret_cast<CPanel*>(GetWindowLong(window, GWL_USERDATA)))
    if (const std::optional<LRESULT> result = panel->Handle(window, message, wParam, lParam))
      return *result;
  return DefWindowProc(window, message, wParam, lParam);
}

void RegisterPanelClass() {
  // The dialogs are made of the common controls, which a program that has
  // not used them yet has not registered.
  InitCommonControls();
  WNDCLASS windowClass;
  if (GetClassInfo(nullptr, kPanelClass, &windowClass))
    return;
  windowClass = WNDCLASS{};
  windowClass.lpfnWndProc = PanelProcedure;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(kColorBtnFace + 1));
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kPanelClass;
  RegisterClass(&windowClass);
}

SIZE MeasureText(const std::string& text, int maxWidth) {
  const HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, GetStockObject(kDefaultGuiFont));
  SRect rect{0, 0, maxWidth, 0};
  DrawText(dc, text.c_str(), -1, &rect, kDtWordBreak | kDtCalcRect);
  DeleteDC(dc);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Whether nobody can answer a modal window any more: it, the window that owns
// it or one that owns that in turn (a menu of a dialog of an editor) lost its
// X window with the foreign window it was shown in (a host's window that
// another program destroyed, or that went with the host's end).
bool IsOwnerLost(const CX11Presenter& presenter, HWND window) {
  constexpr int kMaxOwners = 64; // owners form no cycles; a bound all the same
  for (int i = 0; window && i < kMaxOwners; ++i) {
    const HWND top = GetAncestor(window, GA_ROOT);
    if (!top)
      return false;
    if (presenter.IsXWindowLost(top))
      return true;
    window = GetWindow(top, GW_OWNER);
  }
  return false;
}

// Runs the presenter until done is set, the window or the display goes, the
// window's owner is lost, or the modal services are cancelled (the cancel
// wakes the wait).
void RunLoop(CX11Presenter& presenter, HWND window, const bool& done) {
  while (!done && IsWindow(window) && presenter.IsOpen() && !ModalServicesCancelled() &&
         !IsOwnerLost(presenter, window))
    presenter.PumpOnce(kLoopWaitMilliseconds);
}

// Gives the focus back to the window that had it before a menu or a dialog
// took it (a box's owner, disabled meanwhile, gets it back where it was when
// it is enabled again).
void GiveBackFocus(HWND previousFocus) {
  if (IsWindow(previousFocus))
    SetFocus(previousFocus);
}

// --- Dialogs: a message box or a path entry ---------------------------------

class CDialogPanel final : public CPanel {
public:
  int defaultAnswer = IDOK;
  int cancelAnswer = 0; // 0: the dialog cannot be cancelled (Escape does nothing)
  int answer = 0;
  bool done = false;

  std::optional<LRESULT> Handle(HWND, UINT message, WPARAM wParam, LPARAM) override {
    switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != 0)
        Finish(int(LOWORD(wParam)));
      return 0;
    case WM_KEYDOWN:
      if (wParam == WPARAM(VK_RETURN))
        Finish(defaultAnswer);
      else if (wParam == WPARAM(VK_ESCAPE) && cancelAnswer)
        Finish(cancelAnswer);
      return 0;
    case WM_CLOSE:
      Finish(cancelAnswer ? cancelAnswer : defaultAnswer);
      return 0; // destroyed by whoever made it
    default:
      return std::nullopt;
    }
  }

private:
  void Finish(int id) {
    if (!done) {
      answer = id;
      done = true;
    }
  }
};

struct SButton {
  int id;
  const char* label;
};

const char* ButtonLabel(int id) {
  switch (id) {
  case IDOK: return "OK";
  case IDCANCEL: return "Cancel";
  case IDABORT: return "Abort";
  case IDRETRY: return "Retry";
  case IDIGNORE: return "Ignore";
  case IDYES: return "Yes";
  case IDNO: return "No";
  default: return "?";
  }
}

constexpr int kMargin = 12;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kGap = 8;
constexpr std::uint32_t kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// A dialog window of the client size, centred over the owner's window.
HWND CreateDialogWindow(CDialogPanel& panel, HWND owner, const std::string& title, int width, int height) {
  RegisterPanelClass();
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, kDialogStyle, false, 0);
  const int outerWidth = frame.right - frame.left;
  const int outerHeight = frame.bottom - frame.top;
  RECT around{100, 100, 100 + outerWidth, 100 + outerHeight};
  if (owner)
    GetWindowRect(GetAncestor(owner, GA_ROOT), &around);
  const int x = (around.left + around.right - outerWidth) / 2;
  const int y = (around.top + around.bottom - outerHeight) / 2;
  return CreateWindowEx(0, kPanelClass, title.c_str(), kDialogStyle, x, y, outerWidth, outerHeight,
                        owner ? GetAncestor(owner, GA_ROOT) : nullptr, nullptr, nullptr, &panel);
}

HWND AddControl(HWND dialog, const char* className, const char* text, std::uint32_t style, RECT rect, int id,
                std::uint32_t exStyle = 0) {
  const HWND control = CreateWindowEx(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                      rect.right - rect.left, rect.bottom - rect.top, dialog,
                                      reinterpret_cast<HMENU>(std::intptr_t(id)), nullptr, nullptr);
  if (control)
    SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(kDefaultGuiFont)), 0);
  return control;
}

// Buttons right-aligned along the bottom; returns the default one.
HWND AddButtons(HWND dialog, const std::vector<int>& ids, int defaultId, int width, int bottom) {
  HWND defaultButton = nullptr;
  int x = width - kMargin - int(ids.size()) * (kButtonWidth + kGap) + kGap;
  for (int id : ids) {
    const bool isDefault = id == defaultId;
    const HWND button = AddControl(dialog, WC_BUTTON, ButtonLabel(id),
                                   WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                   RECT{x, bottom - kButtonHeight, x + kButtonWidth, bottom}, id);
    RouteDialogKeys(button);
    if (isDefault)
      defaultButton = button;
    x += kButtonWidth + kGap;
  }
  return defaultButton;
}

// Shows the dialog, runs it and destroys it; returns its answer.
int RunDialog(CX11Presenter& presenter, HWND dialog, CDialogPanel& panel, HWND focus,
              const std::function<void()>& beforeDestroy = {}) {
  const HWND previousFocus = GetFocus();
  ShowWindow(dialog, SW_SHOW);
  SetFocus(focus ? focus : dialog);
  RunLoop(presenter, dialog, panel.done);
  if (beforeDestroy && IsWindow(dialog))
    beforeDestroy();
  if (IsWindow(dialog))
    DestroyWindow(dialog);
  GiveBackFocus(previousFocus);
  return panel.done ? panel.answer : (panel.cancelAnswer ? panel.cancelAnswer : panel.defaultAnswer);
}

// --- Menus -------------------------------------------------------------------

constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kCheckWidth = 22;
constexpr int kArrowWidth = 22;

class CMenuSession;

class CMenuLevel final : public CPanel {
public:
  CMenuLevel(CMenuSession& session, const std::vector<SMenuItemView>& items, int depth)
      : items(items), depth(depth), m_session(session) {}

  std::optional<LRESULT> Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The item at a client point, -1 for none.
  int ItemAt(POINT client) const {
    int top = 1;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int height = items[i].IsSeparator() ? kSeparatorHeight : kItemHeight;
      if (client.y >= top && client.y < top + height)
        return int(i);
      top += height;
    }
    return -1;
  }

  int ItemTop(int index) const {
    int top = 1;
    for (int i = 0; i < index; ++i)
      top += items[std::size_t(i)].IsSeparator() ? kSeparatorHeight : kItemHeight;
    return top;
  }

  SIZE Size() const {
    int textWidth = 40;
    int height = 2;
    for (const SMenuItemView& item : items) {
      height += item.IsSeparator() ? kSeparatorHeight : kItemHeight;
      if (!item.IsSeparator())
        textWidth = std::max(textWidth, int(MeasureText(item.text, 10000).cx));
    }
    // The border and the item's inset take 2 pixels each side.
    return SIZE{kCheckWidth + textWidth + kArrowWidth + 4 + 4, height + 2};
  }

  bool Selectable(int index) const {
    return index >= 0 && std::size_t(index) < items.size() && !items[std::size_t(index)].IsSeparator() &&
           !items[std::size_t(index)].IsGrayed();
  }

  void Highlight(int index) {
    if (index == highlighted)
      return;
    highlighted = index;
    InvalidateRect(window, nullptr, true);
  }

  HWND window = nullptr;
  const std::vector<SMenuItemView>& items;
  int depth;
  int highlighted = -1;

private:
  void Paint(HWND window);

  CMenuSession& m_session;
};

class CMenuSession {
public:
  CMenuSession(CX11Presenter& presenter, const SPopupMenuRequest& request) : m_presenter(presenter), m_request(request) {}

  bool Run(std::vector<int>& chosen) {
    RegisterPanelClass();
    const HWND previousFocus = GetFocus();
    if (!Open(m_request.items, m_request.position, m_request.position.x))
      return false;
    const HWND top = m_levels.front()->window;
    SetFocus(top);
    SetCapture(top);
    RunLoop(m_presenter, top, m_done);
    if (GetCapture() == top)
      ReleaseCapture();
    while (!m_levels.empty())
      CloseDeepest();
    GiveBackFocus(previousFocus);
    if (!m_chosen)
      return false;
    chosen = m_path;
    return true;
  }

  // Messages reach the first level (it holds the capture and the focus).
  std::optional<LRESULT> Input(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
      Hover(ScreenPoint(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (!LevelAt(ScreenPoint(lParam)))
        Dismiss();
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (message == WM_RBUTTONUP && !(m_request.flags & TPM_RIGHTBUTTON))
        return 0;
      if (CMenuLevel* level = LevelAt(ScreenPoint(lParam))) {
        POINT point = ScreenPoint(lParam);
        ScreenToClient(level->window, &point);
        Activate(*level, level->ItemAt(point));
      }
      return 0;
    case WM_KEYDOWN:
      Key(int(wParam));
      return 0;
    case WM_CAPTURECHANGED:
      Dismiss();
      return 0;
    default:
      return std::nullopt;
    }
  }

  void Dismiss() { m_done = true; }

private:
  POINT ScreenPoint(LPARAM lParam) const {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(m_levels.front()->window, &point);
    return point;
  }

  CMenuLevel* LevelAt(POINT screen) {
    for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it) {
      RECT rect;
      GetWindowRect((*it)->window, &rect);
      if (screen.x >= rect.left && screen.x < rect.right && screen.y >= rect.top && screen.y < rect.bottom)
        return it->get();
    }
    return nullptr;
  }

  // Opens a level at a point; where the point's monitor has no room for it
  // there, a level opens to the left of leftOf (the point itself, a submenu's
  // parent level) and above the point (a top level) or higher up (a submenu).
  bool Open(const std::vector<SMenuItemView>& items, POINT at, int leftOf) {
    auto level = std::make_unique<CMenuLevel>(*this, items, int(m_levels.size()));
    const SIZE size = level->Size();
    const RECT work = GetWorkAreaAt(at);
    if (at.x + size.cx > work.right)
      at.x = std::max(work.left, leftOf - size.cx);
    if (at.y + size.cy > work.bottom)
      at.y = std::max(work.top, m_levels.empty() ? at.y - size.cy : work.bottom - size.cy);
    const HWND owner = m_levels.empty() ? m_request.owner : m_levels.back()->window;
    level->window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPanelClass, "", WS_POPUP | WS_BORDER, at.x,
                                   at.y, size.cx, size.cy, owner ? GetAncestor(owner, GA_ROOT) : nullptr, nullptr,
                                   nullptr, level.get());
    if (!level->window)
      return false;
    ShowWindow(level->window, SW_SHOWNOACTIVATE);
    m_levels.push_back(std::move(level));
    return true;
  }

  void CloseDeepest() {
    const HWND window = m_levels.back()->window;
    if (GetCapture() == window)
      ReleaseCapture();
    SetWindowLong(window, GWL_USERDATA, 0);
    DestroyWindow(window);
    m_levels.pop_back();
  }

  void CloseBelow(int depth) {
    while (int(m_levels.size()) > depth + 1)
      CloseDeepest();
  }

  void OpenSubmenu(CMenuLevel& level, int index) {
    const SMenuItemView& item = level.items[std::size_t(index)];
    if (!item.hasSubmenu || item.IsGrayed())
      return;
    CloseBelow(level.depth);
    RECT rect;
    GetWindowRect(level.window, &rect);
    Open(item.submenu, POINT{rect.right - 2, rect.top + level.ItemTop(index) - 1}, rect.left + 2);
  }

  void Hover(POINT screen) {
    CMenuLevel* level = LevelAt(screen);
    if (!level)
      return;
    POINT client = screen;
    ScreenToClient(level->window, &client);
    const int index = level->ItemAt(client);
    const bool submenuOpen = int(m_levels.size()) > level->depth + 1 && index == level->highlighted;
    level->Highlight(level->Selectable(index) ? index : -1);
    if (!submenuOpen) {
      CloseBelow(level->depth);
      if (level->Selectable(index))
        OpenSubmenu(*level, index);
    }
  }

  void Activate(CMenuLevel& level, int index) {
    if (!level.Selectable(index))
      return;
    if (level.items[std::size_t(index)].hasSubmenu) {
      OpenSubmenu(level, index);
      return;
    }
    m_path.clear();
    for (const auto& open : m_levels) {
      if (open.get() == &level)
        break;
      m_path.push_back(open->highlighted);
    }
    m_path.push_back(index);
    m_chosen = true;
    m_done = true;
  }

  void Key(int key) {
    CMenuLevel& level = *m_levels.back();
    const int count = int(level.items.size());
    auto step = [&](int direction) {
      // Nothing highlighted: Down starts at the first item, Up at the last.
      int index = level.highlighted >= 0 ? level.highlighted : (direction > 0 ? -1 : count);
      for (int i = 0; i < count; ++i) {
        index = (index + direction + count) % count;
        if (level.Selectable(index)) {
          level.Highlight(index);
          return;
        }
      }
    };
    switch (key) {
    case VK_DOWN: step(1); break;
    case VK_UP: step(-1); break;
    case VK_RIGHT:
      if (level.Selectable(level.highlighted) && level.items[std::size_t(level.highlighted)].hasSubmenu) {
        OpenSubmenu(level, level.highlighted);
        m_levels.back()->Highlight(-1);
        Key(VK_DOWN);
      }
      break;
    case VK_RETURN:
      if (level.Selectable(level.highlighted)) {
        const bool submenu = level.items[std::size_t(level.highlighted)].hasSubmenu;
        Activate(level, level.highlighted);
        if (submenu)
          Key(VK_DOWN);
      }
      break;
    case VK_LEFT:
    case VK_ESCAPE:
      if (m_levels.size() > 1)
        CloseDeepest();
      else if (key == VK_ESCAPE)
        Dismiss();
      break;
    default: break;
    }
  }

  CX11Presenter& m_presenter;
  const SPopupMenuRequest& m_request;
  std::vector<std::unique_ptr<CMenuLevel>> m_levels;
  std::vector<int> m_path;
  bool m_chosen = false;
  bool m_done = false;
};

std::optional<LRESULT> CMenuLevel::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    Paint(window);
    return 0;
  }
  if (depth == 0)
    return m_session.Input(message, wParam, lParam);
  return std::nullopt;
}

void CMenuLevel::Paint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(kColorMenu));
  SelectObject(dc, GetStockObject(kDefaultGuiFont));
  SetBkMode(dc, kTransparent);
  int top = 1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SMenuItemView& item = items[i];
    if (item.IsSeparator()) {
      RECT line{4, top + kSeparatorHeight / 2, client.right - 4, top + kSeparatorHeight / 2 + 1};
      FillRect(dc, &line, GetSysColorBrush(kColorBtnShadow));
      top += kSeparatorHeight;
      continue;
    }
    RECT row{1, top, client.right - 1, top + kItemHeight};
    const bool lit = int(i) == highlighted;
    if (lit)
      FillRect(dc, &row, GetSysColorBrush(kColorHighlight));
    SetTextColor(dc, GetSysColor(item.IsGrayed() ? kColorGrayText : lit ? kColorHighlightText : kColorMenuText));
    if (item.IsChecked()) {
      SRect mark{row.left, row.top, row.left + kCheckWidth, row.bottom};
      DrawText(dc, "\xE2\x9C\x93", -1, &mark, kDtSingleLine | kDtVCenter | kDtCenter);
    }
    SRect text{row.left + kCheckWidth, row.top, row.right - kArrowWidth, row.bottom};
    DrawText(dc, item.text.c_str(), -1, &text, kDtSingleLine | kDtVCenter);
    if (item.hasSubmenu) {
      SRect arrow{row.right - kArrowWidth, row.top, row.right, row.bottom};
      DrawText(dc, "\xE2\x96\xB8", -1, &arrow, kDtSingleLine | kDtVCenter | kDtCenter);
    }
    top += kItemHeight;
  }
  EndPaint(window, &paint);
}

} // namespace

// ---------------------------------------------------------------------------

bool CPresenterModalProvider::TrackPopupMenu(const SPopupMenuRequest& request, std::vector<int>& chosen) {
  if (!m_presenter.IsOpen() || request.items.empty())
    return false;
  const CPointerNews news(*this);
  CMenuSession session(m_presenter, request);
  return session.Run(chosen);
}

void CPresenterModalProvider::TellPointerIfDue() {
  if (!m_pointerNewsDue)
    return;
  // Where the pointer is now: it may have left while another program's
  // window (a desktop chooser) had it, which nothing here saw; the last
  // position seen would be taken for where it still is.
  POINT pointer;
  if (!m_presenter.QueryPointer(pointer) && !GetCursorPos(&pointer)) {
    m_pointerNewsDue = false;
    return;
  }
  // Not while the window there waits for a box or dialog (a disabled window
  // takes no mouse): the news waits until it is enabled again.
  const HWND under = WindowFromPoint(pointer);
  if (under && !IsWindowEnabled(GetAncestor(under, GA_ROOT)))
    return;
  m_pointerNewsDue = false;
  InjectMouseMove(pointer);
}

bool CPresenterModalProvider::ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) {
  if (!m_presenter.IsOpen())
    return false;
  const CPointerNews news(*this);
  if (m_presenter.GetOptions().desktopFileChooser) {
    const EDesktopChooser chooser = FindDesktopChooser();
    if (chooser != EDesktopChooser::kNone) {
      std::string failure;
      const std::optional<bool> chosen = RunChooser(chooser, request, answer, failure);
      if (chosen)
        return *chosen;
      std::fprintf(stderr, "file dialog: %s; showing the built-in dialog\n",
                   Core::EscapeControlBytes(failure).c_str());
    }
  }
  return RunFileBrowser(request, answer);
}

bool CPresenterModalProvider::ChooserMayGoOn(HWND owner) {
  // Ended with the display, with the window it belongs to (also when that
  // window lost its X window), by a cancel of the modal services, or with the
  // thread's message loop (WM_QUIT, which stays posted).
  if (!m_presenter.IsOpen() || (owner && (!IsWindow(owner) || IsOwnerLost(m_presenter, owner))) ||
      ModalServicesCancelled())
    return false;
  MSG message;
  if (PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && message.message == WM_QUIT) {
    PostQuitMessage(int(message.wParam));
    return false;
  }
  return true;
}

std::optional<bool> CPresenterModalProvider::RunChooser(EDesktopChooser chooser, SFileDialogRequest request,
                                                        SFileDialogAnswer& answer, std::string& failure) {
  const HWND owner = IsWindow(request.owner) ? GetAncestor(request.owner, GA_ROOT) : nullptr;
  if (request.attempt > 1 && !request.refusal.empty()) {
    // The chooser cannot say what was wrong with the last answer: a box does.
    const std::string text = WithAsciiCapital(request.refusal) + ": " + IsolatedName(request.refusedPath);
    MessageBox(owner, text.c_str(), request.title.empty() ? nullptr : request.title.c_str(), MB_OK | MB_ICONWARNING);
  }
  SDesktopChooserRun run;
  run.chooser = chooser;
  run.display = m_presenter.GetDisplayName();
  run.parentWindow = owner ? m_presenter.GetTopLevelXWindow(owner) : 0;
  bool attached = false;
  run.whileRunning = [&](CChildProcess& child) {
    // The editor paints on while the chooser is open; its window is the
    // chooser's owner once the chooser shows.
    if (!ChooserMayGoOn(owner) || !m_presenter.PumpOnce(kLoopWaitMilliseconds))
      return false;
    if (!attached)
      attached = m_presenter.SetTransientForProcess(long(child.Id()), owner);
    return true;
  };
  for (;;) {
    // Each chooser started (again, after a question) is another program's
    // window, to be made the owner's dialog anew.
    attached = owner == nullptr;
    std::string path;
    switch (RunDesktopChooser(run, request, path, failure)) {
    case EChooserEnd::kCancelled: return false;
    case EChooserEnd::kFailed: return std::nullopt;
    case EChooserEnd::kChosen: break;
    }
    // The chooser asked before replacing the file it was given; the default
    // extension may name another one.
    std::string completed = path;
    CompleteFileDialogAnswer(request, completed);
    std::error_code error;
    if (request.kind == EFileDialog::kSave && (request.flags & OFN_OVERWRITEPROMPT) && completed != path &&
        std::filesystem::exists(completed, error) && !ConfirmFileReplace(owner, completed)) {
      request.refusedPath = completed;
      continue;
    }
    answer.path = path;
    return true;
  }
}

int CPresenterModalProvider::ShowMessageBox(const SMessageBoxRequest& request) {
  if (!m_presenter.IsOpen() || request.buttons.empty())
    return request.defaultButton;
  const CPointerNews news(*this);
  const int buttonsWidth = int(request.buttons.size()) * (kButtonWidth + kGap) - kGap;
  const SIZE textSize = MeasureText(request.text, 400);
  // Wide enough for the window manager to show the title whole.
  const int width = std::max({200, int(textSize.cx) + 2 * kMargin, buttonsWidth + 2 * kMargin,
                              GetCaptionWidthForTitle(request.caption.c_str())});
  const int height = kMargin + int(textSize.cy) + kMargin + kButtonHeight + kMargin;
  CDialogPanel panel;
  panel.defaultAnswer = request.defaultButton;
  // Escape and the close button answer Cancel, else No (a question such as
  // "Confirm Save As" is declined), else the one button a box may offer;
  // Abort, Retry, Ignore takes neither.
  const auto offers = [&](int id) {
    return std::find(request.buttons.begin(), request.buttons.end(), id) != request.buttons.end();
  };
  if (offers(IDCANCEL))
    panel.cancelAnswer = IDCANCEL;
  else if (offers(IDNO))
    panel.cancelAnswer = IDNO;
  else if (request.buttons.size() == 1)
    panel.cancelAnswer = request.buttons.front();
  const HWND dialog = CreateDialogWindow(panel, request.owner, request.caption, width, height);
  if (!dialog)
    return request.defaultButton;
  AddControl(dialog, WC_STATIC, request.text.c_str(), SS_LEFT,
             RECT{kMargin, kMargin, kMargin + int(textSize.cx), kMargin + int(textSize.cy)}, 0);
  const HWND focus = AddButtons(dialog, request.buttons, request.defaultButton, width, height - kMargin);
  return RunDialog(m_presenter, dialog, panel, focus);
}

void CPresenterModalProvider::BeginModalLoop(const SModalLoopRequest&) { m_pointerNewsDue = false; }

void CPresenterModalProvider::EndModalLoop(HWND) { m_pointerNewsDue = true; }

bool CPresenterModalProvider::WaitInModalLoop(HWND dialog) {
  // Puts what the loop drew, then waits for the user's next input (none comes
  // for a dialog whose owner is lost).
  return m_presenter.IsOpen() && IsWindow(dialog) && m_presenter.PumpOnce(kLoopWaitMilliseconds) &&
         IsWindow(dialog) && !IsOwnerLost(m_presenter, dialog);
}

} // namespace Orrin::Platform::Detail
