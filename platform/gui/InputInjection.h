#pragma once
// Where input enters the window system: scripts (CScriptedInput) and a
// presenter turn device events into these calls. Each call updates the
// pointer position and the key state table at once and queues the messages a
// user's action gives to the thread of the window they go to; they may be
// called from any thread.
//
// Mouse events go to the window holding the capture, else to the deepest
// visible window under the pointer whose WM_NCHITTEST answer is not
// HTTRANSPARENT (disabled child windows pass the mouse to their parent; a
// disabled top-level window swallows it). Client hits give the client
// messages (WM_MOUSEMOVE, WM_LBUTTONDOWN, ...), other hit codes the
// non-client ones (WM_NCMOUSEMOVE, ...). A press within 500 ms and 4 pixels
// of the previous press of the same button on the same window becomes a
// double click when the window's class has CS_DBLCLKS. The wheel goes to the
// focus window. Keys go to the focus window (else the active window).

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform {

enum class EInputButton { kLeft, kRight, kMiddle, kX1, kX2 };

void InjectMouseMove(POINT screen);
void InjectMouseButton(EInputButton button, bool down);
// delta: WHEEL_DELTA (120) per notch, positive away from the user.
void InjectMouseWheel(int delta);
// extraInfo goes with the key's message: GetMessageExtraInfo gives it back
// while the message (or a key message passed on from it) is handled, so that
// a presenter can tell which of its keys a message came from.
void InjectKey(int virtualKey, bool down, LPARAM extraInfo = 0);
// Shift, Ctrl and Alt as the device says they are held (each key event's own
// state, the keyboard's when the focus comes back), set in the key state
// table without messages: a release that went to another window (one that
// closed on the key, another program's) no longer leaves the modifier held,
// nor does a press made there go unseen.
void SetHeldModifiers(bool shift, bool control, bool alt);
// Caps Lock and Num Lock on or off as the device says they are (the toggled
// bit of VK_CAPITAL and VK_NUMLOCK, which TranslateMessage reads), without
// messages: locks turned on while another program had the keys count.
void SetToggledKeys(bool capsLock, bool numLock);
// A WM_CHAR for a byte that no key gives (text of other layouts); extraInfo
// as InjectKey's, that of the key that typed it.
void InjectCharacter(unsigned char character, LPARAM extraInfo = 0);
// The character TranslateMessage makes of a key-down message (US layout, the
// keypad's decimal key as SetDecimalKeyCharacter says), 0 for none; a
// presenter compares it with what the display's keyboard typed.
char KeyCharacter(int virtualKey, bool shift, bool capsLock, bool control);
// The character of the keypad's decimal key (VK_DECIMAL) from now on: the
// one the keyboard's layout gives it, "." (at first) or "," (a German
// keypad). A numeric field takes the key for the decimal point whatever it
// types.
void SetDecimalKeyCharacter(char character);
// Releases every key and button without messages, forgets the click and
// mouse tracking history; the pointer stays where it is.
void ResetInputState();

} // namespace Orrin::Platform
