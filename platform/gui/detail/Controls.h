#pragma once
// The common controls' shared machinery: the state object each control window
// has, found by the window's handle, the procedure that creates and routes to
// it, and the notifications controls send to their parents.
//
// A control's state lives in a shared object that the procedure holds while a
// message is handled, so a handler that sends a notification whose answer
// destroys the control finds its state still there (marked destroyed) when the
// send returns.

#include <memory>
#include <string>

#include "platform/graphics/Gdi.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform::Detail {

class CControl {
public:
  explicit CControl(HWND window) : m_window(window) {}
  CControl(const CControl&) = delete;
  CControl& operator=(const CControl&) = delete;
  virtual ~CControl() = default;

  HWND Window() const { return m_window; }
  bool IsDestroyed() const { return m_destroyed; }
  void MarkDestroyed() { m_destroyed = true; }

  // Every message of the window. The base handles WM_SETFONT, WM_GETFONT (the
  // font in use: the one set, else the default GUI font),
  // WM_PAINT, WM_PRINTCLIENT, WM_ERASEBKGND (the paint covers everything),
  // WM_GETDLGCODE (DialogCode), and repaints after WM_ENABLE and WM_SETTEXT;
  // the rest goes to DefWindowProc.
  virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_NCDESTROY: the window is going; the state is dropped after this.
  virtual void OnNcDestroy() {}

protected:
  // Draws the whole client area; the device context has the control's font
  // selected, the background mode transparent, and is restored afterwards.
  virtual void Paint(HDC dc) = 0;
  virtual LRESULT DialogCode(const MSG* message) {
    (void)message;
    return 0;
  }

  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(m_window, message, wParam, lParam);
  }
  void PaintInto(HDC dc);
  // The font set with WM_SETFONT, else the default GUI font.
  HFONT Font() const;
  std::uint32_t Style() const { return std::uint32_t(GetWindowLong(m_window, GWL_STYLE)); }
  RECT Client() const;
  bool HasFocus() const { return GetFocus() == m_window; }
  // Gives the control the focus (as a press does); false when the control
  // does not have it afterwards or went away meanwhile.
  bool TakeFocus();
  bool IsEnabled() const { return IsWindowEnabled(m_window); }
  void Redraw() { InvalidateRect(m_window, nullptr, true); }
  // The control's identifier (GWL_ID) and the window its notifications go to:
  // the parent of a child window, else the owner.
  UINT_PTR Identifier() const { return UINT_PTR(GetWindowLong(m_window, GWL_ID)); }
  HWND NotifyTarget() const;
  // WM_COMMAND with the identifier and the code in wParam and the control in
  // lParam. False when the control was destroyed meanwhile.
  bool SendCommand(unsigned code);
  // WM_NOTIFY with an NMHDR naming the control and the code; returns the answer.
  LRESULT SendNotify(int code);

private:
  HWND m_window;
  HFONT m_font = nullptr;
  bool m_destroyed = false;
};

// Attaches a new state object to a window at WM_NCCREATE and routes every
// message to it; WM_NCDESTROY drops it.
void AttachControl(HWND window, std::shared_ptr<CControl> control);
std::shared_ptr<CControl> FindControl(HWND window);
void DetachControl(HWND window);

template <class TControl>
LRESULT ControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE && lParam) {
    auto control = std::make_shared<TControl>(window, *reinterpret_cast<const CREATESTRUCT*>(lParam));
    AttachControl(window, control);
    return control->Handle(message, wParam, lParam);
  }
  const std::shared_ptr<CControl> control = FindControl(window);
  if (!control)
    return DefWindowProc(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    control->MarkDestroyed();
    control->OnNcDestroy();
    DetachControl(window);
    return DefWindowProc(window, message, wParam, lParam);
  }
  return control->Handle(message, wParam, lParam);
}

// Registers the window class of a control with the platform's module (one
// pointer of extra bytes, the arrow cursor unless given); true when it is
// registered (also when it already was).
bool RegisterControlClass(const char* name, WNDPROC procedure, UINT style, const char* cursor = nullptr);

// The procedures of the control classes (InitCommonControls registers them).
LRESULT ButtonProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboListProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT TabControlProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT TooltipProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProcedure(HWND, UINT, WPARAM, LPARAM);

// Copies text into a caller's buffer of size bytes: at most size - 1 bytes and
// a terminating zero, never splitting a UTF-8 character. Returns the bytes
// copied (0, and nothing written, when the buffer is null or size is not
// positive).
int CopyTextTo(const std::string& text, char* buffer, long long size);
// The clipboard's text: another program's while it holds the display's
// clipboard (through the clipboard provider), else the window system's own.
std::string ClipboardText();
// The length of a caller's text of at most size bytes (up to its zero, or size
// when none comes first).
std::size_t BoundedLength(const char* text, std::size_t size);
// A byte index moved back (or forward) to the start of a UTF-8 character.
std::size_t CharacterStart(const std::string& text, std::size_t index);
std::size_t NextCharacter(const std::string& text, std::size_t index);
std::size_t PreviousCharacter(const std::string& text, std::size_t index);

} // namespace Orrin::Platform::Detail
