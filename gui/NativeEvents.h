#pragma once
// The events of native messages. CWin32NativeEvent holds a message and its
// result; the typed events are views over a native event (not owned) that
// decode the message's parameters when asked.

#include "gui/Events.h"

namespace Orrin::GUI {

// A message and the result its procedure returns (0 until set).
class CWin32NativeEvent : public virtual IEvent, public virtual INativeEvent {
public:
  CWin32NativeEvent(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
      : m_message(message), m_wParam(wParam), m_lParam(lParam), m_handle(handle) {}
  // A copy of another event's message, with result 0.
  explicit CWin32NativeEvent(const INativeEvent& other)
      : CWin32NativeEvent(other.GetHandle(), other.GetMessage(), other.GetWParam(), other.GetLParam()) {}
  CWin32NativeEvent(const CWin32NativeEvent& other)
      : CWin32NativeEvent(static_cast<const INativeEvent&>(other)) {}
  CWin32NativeEvent& operator=(const CWin32NativeEvent&) = delete;

  INativeEvent& GetNativeEvent() const override { return const_cast<CWin32NativeEvent&>(*this); }
  UINT GetMessage() const override { return m_message; }
  WPARAM GetWParam() const override { return m_wParam; }
  LPARAM GetLParam() const override { return m_lParam; }
  HWND GetHandle() const override { return m_handle; }
  LRESULT GetResult() const override { return m_result; }
  void SetResult(LRESULT result) override { m_result = result; }

private:
  UINT m_message;
  WPARAM m_wParam;
  LPARAM m_lParam;
  HWND m_handle;
  LRESULT m_result = 0;
};

namespace Detail {

// What every view holds: the native event it decodes.
class CNativeEventView : public virtual IEvent {
public:
  explicit CNativeEventView(INativeEvent& native) : m_native(native) {}
  CNativeEventView(const CNativeEventView&) = delete;
  CNativeEventView& operator=(const CNativeEventView&) = delete;
  INativeEvent& GetNativeEvent() const override { return m_native; }

protected:
  // Whether the modifier key is down, as of the message.
  static bool IsKeyDown(EModifierKey key);

private:
  INativeEvent& m_native;
};

} // namespace Detail

namespace Private {

// An event without decoding: the message alone.
class CEvent : public Detail::CNativeEventView {
public:
  explicit CEvent(INativeEvent& native) : CNativeEventView(native) {}
};

} // namespace Private

// The signed coordinates of lParam plus an offset (0, 0 at construction).
class CWin32PositionEvent : public Detail::CNativeEventView, public virtual IPositionEvent {
public:
  explicit CWin32PositionEvent(INativeEvent& native) : CNativeEventView(native) {}
  C2DPoint GetPosition() const override;
  // Moves the positions the event gives (into another widget's coordinates).
  void SetOffset(const C2DPoint& offset) { m_offset = offset; }
  const C2DPoint& GetOffset() const { return m_offset; }

private:
  C2DPoint m_offset;
};

// Mouse messages: the position, the MK_* flags of wParam and the key state.
class CWin32MouseEvent : public CWin32PositionEvent, public virtual IMouseEvent {
public:
  explicit CWin32MouseEvent(INativeEvent& native) : CWin32PositionEvent(native) {}
  bool IsModifierPressed(EModifierKey key) const override { return IsKeyDown(key); }
  bool IsButtonPressed(EMouseButton button) const override;
  bool IsAnyButtonPressed() const override;
};

// The signed width and height of lParam.
class CWin32SizeEvent : public Detail::CNativeEventView, public virtual ISizeEvent {
public:
  explicit CWin32SizeEvent(INativeEvent& native) : CNativeEventView(native) {}
  C2DSize GetSize() const override;
};

// Enabled when wParam is 1.
class CWin32EnableEvent : public Detail::CNativeEventView, public virtual IEnableEvent {
public:
  explicit CWin32EnableEvent(INativeEvent& native) : CNativeEventView(native) {}
  bool IsEnabled() const override { return GetNativeEvent().GetWParam() == 1; }
};

// Key messages (the key code of wParam) and WM_CHAR (the character byte of
// wParam).
class CWin32KeyEvent : public Detail::CNativeEventView, public virtual IKeyEvent {
public:
  explicit CWin32KeyEvent(INativeEvent& native) : CNativeEventView(native) {}
  EKeyCode GetKey() const override;
  unsigned char GetCharacter() const override;
  bool IsModifierPressed(EModifierKey key) const override { return IsKeyDown(key); }
  int GetRepeatCount() const override { return int(GetNativeEvent().GetLParam() & 0xFFFF); }
};

// The virtual key in lParam's high word, the modifiers in its low word.
class CWin32HotKeyEvent : public Detail::CNativeEventView, public virtual IHotKeyEvent {
public:
  explicit CWin32HotKeyEvent(INativeEvent& native) : CNativeEventView(native) {}
  int GetVirtualKey() const override { return int(Platform::HIWORD(WPARAM(GetNativeEvent().GetLParam()))); }
  int GetModifiers() const override { return int(Platform::LOWORD(WPARAM(GetNativeEvent().GetLParam()))); }
};

// WM_CREATE: the rectangle of the CREATESTRUCT lParam points to (empty
// without one).
class CWin32OpenEvent : public Detail::CNativeEventView, public virtual IWindowCreateEvent {
public:
  explicit CWin32OpenEvent(INativeEvent& native) : CNativeEventView(native) {}
  C2DRectangle GetRectangle() const override;
};

// WM_MOUSEWHEEL: the signed delta of wParam's high word in whole notches
// (truncated toward zero), and the key state.
class CWin32MouseWheelEvent : public Detail::CNativeEventView, public virtual IMouseWheelEvent {
public:
  explicit CWin32MouseWheelEvent(INativeEvent& native) : CNativeEventView(native) {}
  int GetWheelSteps() const override;
  bool IsModifierPressed(EModifierKey key) const override { return IsKeyDown(key); }
};

} // namespace Orrin::GUI
