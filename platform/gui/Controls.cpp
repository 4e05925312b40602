// The common controls' shared machinery and their registration.

#include "platform/gui/Controls.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/gui/detail/Controls.h"

namespace Orrin::Platform {

namespace Detail {

namespace {

// Keeps the state of the controls in one table keyed by window and guarded by a mutex, and
// supplies the behaviour they share. FindControl hands out a shared_ptr, so a state in use
// outlives its removal by DetachControl. CControl::Handle answers the common messages and leads
// both painting messages through PaintInto to Paint. Notifications are sent synchronously and may
// destroy the control, which is why m_destroyed is checked around them. InitCommonControls
// registers the window classes, and the text helpers keep UTF-8 characters whole.
struct SControlTable {
  std::mutex lock;
  std::unordered_map<HWND, std::shared_ptr<CControl>> controls;
};

SControlTable& Controls() {
  // Never destroyed: windows of other threads may still go away at exit.
  static auto* table = new SControlTable;
  return *table;
}

// The module that registers the control classes.
HINSTANCE ControlsModule() {
  // Only the address matters: it is a value unique within the process that serves as the module
  // handle.
  static int marker = 0;
  return reinterpret_cast<HINSTANCE>(&marker);
}

} // namespace

LRESULT CControl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SETFONT:
    m_font = reinterpret_cast<HFONT>(wParam);
    // The low word of lParam says whether to redraw at once.
    if (LOWORD(WPARAM(lParam)))
      Redraw();
    return 0;
  case WM_GETFONT: return reinterpret_cast<LRESULT>(Font()); // the font in use
  case WM_PAINT: {
    PAINTSTRUCT paint;
    if (const HDC dc = BeginPaint(m_window, &paint))
      PaintInto(dc);
    EndPaint(m_window, &paint);
    return 0;
  }
  case WM_PRINTCLIENT:
    if (wParam)
      PaintInto(reinterpret_cast<HDC>(wParam));
    return 0;
  // Reports the background as erased, so nothing is wiped before painting; Paint has to cover the
  // background itself.
  case WM_ERASEBKGND: return 1;
  case WM_GETDLGCODE: return DialogCode(reinterpret_cast<const MSG*>(lParam));
  case WM_ENABLE:
    Redraw();
    return 0;
  case WM_SETTEXT: {
    // The default handling runs first so that the redraw finds the new text.
    const LRESULT result = Default(message, wParam, lParam);
    Redraw();
    return result;
  }
  default: return Default(message, wParam, lParam);
  }
}

void CControl::PaintInto(HDC dc) {
  // With WM_PRINTCLIENT the device context is the sender's, so the font, colour and mode set here
  // must be undone afterwards.
  const int saved = SaveDC(dc);
  SelectObject(dc, Font());
  SetBkMode(dc, kTransparent);
  SetTextColor(dc, GetSysColor(kColorBtnText));
  Paint(dc);
  RestoreDC(dc, saved);
}

HFONT CControl::Font() const {
  // A font handle deleted since WM_SETFONT is refused by the device-context
  // layer; the default GUI font stands in for it.
  if (m_font && GetObjectType(m_font) == kObjFont)
    return m_font;
  return static_cast<HFONT>(GetStockObject(kDefaultGuiFont));
}

bool CControl::TakeFocus() {
  if (!HasFocus())
    SetFocus(m_window);
  // SetFocus sends messages whose handlers may destroy this control or move the focus on. On false
  // the caller should not carry on as the focused control.
  return !m_destroyed && HasFocus();
}

RECT CControl::Client() const {
  RECT rect;
  GetClientRect(m_window, &rect);
  return rect;
}

// Null for a top-level control without an owner; the senders below then send nothing.
HWND CControl::NotifyTarget() const {
  if (GetWindowLong(m_window, GWL_STYLE) & WS_CHILD)
    return GetParent(m_window);
  return GetWindow(m_window, GW_OWNER);
}

// Returns whether the control still exists, not whether anyone received the command. The
// identifier goes in the low word and the code in the high one: identifier 5 with EN_CHANGE
// (0x0300) gives 0x03000005.
bool CControl::SendCommand(unsigned code) {
  if (m_destroyed)
    return false;
  if (const HWND target = NotifyTarget())
    SendMessage(target, WM_COMMAND, MAKEWPARAM(unsigned(Identifier()), code), reinterpret_cast<LPARAM>(m_window));
  return !m_destroyed;
}

// Returns the receiver's answer, or 0 when nothing was sent. It does not tell whether the control
// survived, so a caller that goes on must check that itself. The header lives on the stack and is
// valid only during the call.
LRESULT CControl::SendNotify(int code) {
  if (m_destroyed)
    return 0;
  const HWND target = NotifyTarget();
  if (!target)
    return 0;
  NMHDR header;
  header.hwndFrom = m_window;
  header.idFrom = Identifier();
  header.code = UINT(code);
  return SendMessage(target, WM_NOTIFY, WPARAM(header.idFrom), reinterpret_cast<LPARAM>(&header));
}

void AttachControl(HWND window, std::shared_ptr<CControl> control) {
  SControlTable& table = Controls();
  std::lock_guard<std::mutex> lock(table.lock);
  table.controls[window] = std::move(control);
}

std::shared_ptr<CControl> FindControl(HWND window) {
  SControlTable& table = Controls();
  std::lock_guard<std::mutex> lock(table.lock);
  auto found = table.controls.find(window);
  return found == table.controls.end() ? nullptr : found->second;
}

void DetachControl(HWND window) {
  // The state is dropped after the table's lock is released: its destructor
  // may call out.
  std::shared_ptr<CControl> dropped;
  SControlTable& table = Controls();
  {
    std::lock_guard<std::mutex> lock(table.lock);
    auto found = table.controls.find(window);
    if (found != table.controls.end()) {
      dropped = std::move(found->second);
      table.controls.erase(found);
    }
  }
}

bool RegisterControlClass(const char* name, WNDPROC procedure, UINT style, const char* cursor) {
  WNDCLASS existing;
  // A class that already exists counts as success and is left as it is.
  if (GetClassInfo(nullptr, name, &existing))
    return true;
  WNDCLASS windowClass;
  windowClass.style = style;
  windowClass.lpfnWndProc = procedure;
  windowClass.cbWndExtra = int(sizeof(void*));
  windowClass.hInstance = ControlsModule();
  windowClass.hCursor = LoadCursor(nullptr, cursor ? cursor : IDC_ARROW);
  windowClass.lpszClassName = name;
  // The second lookup covers a registration that failed because the class appeared after the first
  // check.
  return RegisterClass(&windowClass) != 0 || GetClassInfo(nullptr, name, &existing);
}

// Returns the bytes copied without the terminator. Text of one ASCII letter and a two-byte
// character in a buffer of 3 leaves room for 2 bytes; the cut would split the second character, so
// only the letter is copied and 1 returned.
int CopyTextTo(const std::string& text, char* buffer, long long size) {
  if (!buffer || size <= 0)
    return 0;
  std::size_t count = std::min<std::size_t>(text.size(), std::size_t(size - 1));
  // Never leave half a character at the end.
  if (count < text.size())
    count = CharacterStart(text, count);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = 0;
  return int(count);
}

// Returns size when no terminator is found within it, and never reads the byte at that position.
std::size_t BoundedLength(const char* text, std::size_t size) {
  if (!text)
    return 0;
  std::size_t length = 0;
  while (length < size && text[length] != 0)
    ++length;
  return length;
}

namespace {
// UTF-8 continuation bytes have the top bits 10.
bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
} // namespace

// Moves back to the first byte of the character containing index; the end of the text counts as a
// boundary.
std::size_t CharacterStart(const std::string& text, std::size_t index) {
  index = std::min(index, text.size());
  // A character has at most three continuation bytes.
  for (int i = 0; i < 3 && index > 0 && index < text.size() && IsContinuation(text[index]); ++i)
    --index;
  return index;
}

std::size_t NextCharacter(const std::string& text, std::size_t index) {
  if (index >= text.size())
    return text.size();
  // Advances at least one byte, so stepping through malformed text still reaches the end.
  ++index;
  for (int i = 0; i < 3 && index < text.size() && IsContinuation(text[index]); ++i)
    ++index;
  return index;
}

std::size_t PreviousCharacter(const std::string& text, std::size_t index) {
  if (index == 0)
    return 0;
  // Steps onto the last byte of the preceding character, then back to its first.
  return CharacterStart(text, std::min(index, text.size()) - 1);
}

} // namespace Detail

void InitCommonControls() {
  using namespace Detail;
  static std::once_flag once;
  // Threads arriving during the first call wait here until all classes are registered.
  std::call_once(once, [] {
    RegisterControlClass(WC_BUTTON, ButtonProcedure, CS_DBLCLKS | CS_PARENTDC);
    RegisterControlClass(WC_STATIC, StaticProcedure, CS_DBLCLKS | CS_PARENTDC);
    RegisterControlClass(WC_EDIT, EditProcedure, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM);
    RegisterControlClass(WC_COMBOBOX, ComboBoxProcedure, CS_DBLCLKS | CS_PARENTDC);
    RegisterControlClass(WC_COMBOLIST, ComboListProcedure, CS_DBLCLKS | CS_SAVEBITS);
    RegisterControlClass(WC_TABCONTROL, TabControlProcedure, CS_DBLCLKS | CS_PARENTDC);
    RegisterControlClass(TOOLTIPS_CLASS, TooltipProcedure, CS_SAVEBITS);
    RegisterControlClass(WC_SCROLLBAR, ScrollBarProcedure, CS_DBLCLKS | CS_PARENTDC);
    RegisterControlClass(WC_LISTBOX, ListBoxProcedure, CS_DBLCLKS | CS_PARENTDC);
  });
}

// The class selection in dwICC is not looked at; a null argument registers nothing.
bool InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init)
    return false;
  InitCommonControls();
  return true;
}

} // namespace Orrin::Platform
