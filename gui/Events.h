#pragma once
// Events: native messages seen as typed events. An event is a thin view over
// the native message it was made from (INativeEvent), decoding wParam and
// lParam when asked, built on the stack for the duration of one target call.

#include <cstdint>

#include "core/Geometry.h"
#include "graphics/GraphicsTypes.h"
#include "gui/NativeTypes.h"

namespace Orrin::GUI {

using Core::C2DPoint;
using Core::C2DRectangle;
using Graphics::C2DSize;

// The framework's key codes.
enum EKeyCode : int {
  kKeyNone = 0, // a character message
  kKeyReturn = 1,
  kKeySpace = 2,
  kKeyTab = 3,
  kKeyEscape = 4,
  kKeyShift = 5,
  kKeyAlt = 6,
  kKeyUp = 7,
  kKeyDown = 8,
  kKeyLeft = 9,
  kKeyRight = 10,
  kKeyPageUp = 11,
  kKeyPageDown = 12,
  kKeyDelete = 13,
  kKeyBackspace = 14,
  kKeyOther = 15 // any other key, Control included
};

// Modifier keys; any other value stands for no key.
enum EModifierKey : int { kModifierAlt = 0, kModifierShift = 1, kModifierControl = 2 };

// Mouse buttons; any other value stands for no button.
enum EMouseButton : int { kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2, kMouseExtra = 3 };

// A native message as it reached a window procedure, with the result the
// procedure will return.
class INativeEvent {
public:
  virtual UINT GetMessage() const = 0;
  virtual WPARAM GetWParam() const = 0;
  virtual LPARAM GetLParam() const = 0;
  virtual HWND GetHandle() const = 0;
  virtual LRESULT GetResult() const = 0;
  virtual void SetResult(LRESULT result) = 0;
  virtual ~INativeEvent() = default;
};

class IEvent {
public:
  // The native message the event was made from; its result may be set
  // through it.
  virtual INativeEvent& GetNativeEvent() const = 0;
  virtual ~IEvent() = default;
};

// A position in the receiving window's client area (mouse messages, WM_MOVE).
class IPositionEvent : public virtual IEvent {
public:
  virtual C2DPoint GetPosition() const = 0;
};

// A new client size (WM_SIZE).
class ISizeEvent : public virtual IEvent {
public:
  virtual C2DSize GetSize() const = 0;
};

// WM_ENABLE.
class IEnableEvent : public virtual IEvent {
public:
  virtual bool IsEnabled() const = 0;
};

// Key messages and characters.
class IKeyEvent : public virtual IEvent {
public:
  // The key code of a key message; kKeyNone for a character message.
  virtual EKeyCode GetKey() const = 0;
  // The character (one byte) of a character message; 0xFF for a key message.
  virtual unsigned char GetCharacter() const = 0;
  // Whether the modifier key is down (as of the message).
  virtual bool IsModifierPressed(EModifierKey key) const = 0;
  virtual int GetRepeatCount() const = 0;
};

// WM_HOTKEY.
class IHotKeyEvent : public virtual IEvent {
public:
  virtual int GetVirtualKey() const = 0;
  virtual int GetModifiers() const = 0;
};

// WM_CREATE: the window's rectangle as created.
class IWindowCreateEvent : public virtual IEvent {
public:
  virtual C2DRectangle GetRectangle() const = 0;
};

// Mouse messages.
class IMouseEvent : public virtual IPositionEvent {
public:
  virtual bool IsModifierPressed(EModifierKey key) const = 0;
  // Whether the button was down when the message was made.
  virtual bool IsButtonPressed(EMouseButton button) const = 0;
  virtual bool IsAnyButtonPressed() const = 0;
};

// WM_MOUSEWHEEL.
class IMouseWheelEvent : public virtual IEvent {
public:
  // Whole notches, positive away from the user; part notches count as none.
  virtual int GetWheelSteps() const = 0;
  virtual bool IsModifierPressed(EModifierKey key) const = 0;
};

} // namespace Orrin::GUI
