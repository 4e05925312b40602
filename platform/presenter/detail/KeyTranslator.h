#pragma once
// Keys from the X server as the window system's key messages and characters,
// under the keyboard's mapping and its modifier and lock state; and, for an
// embedded window, which presses no window used, which go on to the host's
// window that embeds it (each press's release to where its press went).
//
// A press becomes, in the window system:
// - its virtual key (named after the key's Latin symbol, the active
//   group's, else that of the first of its groups that has one, as desktop
//   toolkits match shortcuts: Ctrl+Z in a Russian or Greek group too; the keypad's digits with Num Lock on as
//   VK_NUMPAD0 to 9, its decimal key as VK_DECIMAL, whose character is the
//   one the layout gives it, "." or ","), when what it types is what the
//   window system's translation makes of that key with the modifiers and
//   locks held (TranslateMessage then gives the character), or nothing, or a
//   control character, or it is a shortcut with Control or Alt;
// - VK_PACKET followed by its text as WM_CHAR bytes, when it types anything
//   else (other layouts, AltGr's level, and what the input method composes
//   in a text field from dead keys and Compose);
// - outside a text field, a letter of another script (Cyrillic, Greek, ...)
//   as its key's Latin symbol, so that the keys a view acts on (a knob's
//   "d" and "e") work in any group; a text field gets what the group types;
// - VK_UNMAPPED when it has neither a virtual key nor text (AltGr itself,
//   Compose and dead keys outside a text field);
// - nothing, for Super (or Hyper) and the keys pressed while it is held:
//   they belong to the desktop or the host, and an embedded window's go
//   straight on to the host's window (after the keys before them are
//   decided, so that the host gets all of them in the order they came).
// Shift, Control and Alt (the bits with Alt or Meta keys; AltGr's bit is not
// Alt) are held, and Caps Lock and Num Lock on, as each event's state says.
//
// Keys an embedded window does not use go on to the host's window: each
// press it gives such a window is noted under a number of its own that its
// key message and characters carry (their extra information), and when
// neither its key message nor any of its characters was used (each reached a
// default handling: TakeUnusedKey), that very press is sent to the host's
// window, as its release is when its own release message has had its turn.

#include <X11/Xlib.h>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/gui/WindowTypes.h"
#include "platform/presenter/detail/Keymap.h"

namespace Orrin::Platform::Detail {

class CKeyTranslator {
public:
  // Sends a key event of the server to a host's window (as if it came there).
  using TSendToHost = std::function<void(Window host, const XKeyEvent& event)>;

  explicit CKeyTranslator(TSendToHost send) : m_send(std::move(send)) {}

  // The keyboard's mapping, at the start and whenever it changes.
  void SetKeymap(SKeymap keymap);
  const SModifierRoles& Roles() const { return m_roles; }

  struct STranslation {
    bool toHost = false;         // Super's: to the host's window, never the editor's
    int virtualKey = 0;          // VK_PACKET: the text follows as characters
    std::string characters;      // VK_PACKET's text (UTF-8)
    bool typesCharacter = false; // TranslateMessage makes a character of it
    char decimalCharacter = 0;   // the keypad's decimal key: what it types, "." or ","
  };
  // What a press of the key in the state gives; typed: the input method's
  // text for it (none: the text of the key's symbol); textField: a text
  // field has the keys (elsewhere a letter of another script is its key's
  // Latin symbol).
  STranslation Translate(unsigned int keyCode, unsigned int state, const std::optional<std::string>& typed,
                         bool textField) const;

  // The modifiers and locks as the server's state says (a key event's, the
  // pointer query's when the focus comes back).
  void FollowState(unsigned int state);
  // A key event for one of the presenter's top-level windows; host: the
  // host's window that embeds it, 0 for none.
  void Press(HWND window, Window host, const XKeyEvent& event, const std::optional<std::string>& typed,
             bool textField);
  void Release(HWND window, Window host, const XKeyEvent& event);
  // A key or character message that reached a default handling (the window
  // system's unused-key handler).
  void TakeUnusedKey(HWND window, UINT message, WPARAM wParam);
  // The thread's messages are done: a key with one half used stays from the
  // host, the releases held go.
  void MessagesDone();
  // The keys the window system holds are let go (the focus went elsewhere).
  void ReleaseKeys();
  // Everything forgotten, the keys let go (the presenter closes).
  void Clear();

private:
  struct SPressed {
    int virtualKey = 0;   // what the window system got, 0: nothing
    Window host = 0;      // the host's window that got the press
    bool direct = false;  // sent to the host without the window system
    bool dropped = false; // given to nobody
  };
  struct SNotedKey {
    LPARAM number; // what its messages carry
    HWND window;
    Window host;
    int virtualKey;
    XKeyEvent event;
    bool released; // the release came before the press was decided
    XKeyEvent release;
    int characters;       // the character messages it gives
    bool keyUnused;       // its key message reached a default handling
    int charactersUnused; // of its characters, those that did
  };
  struct SHeldRelease {
    HWND window;
    int virtualKey;
    Window host;
    XKeyEvent event;
  };

  LPARAM Note(HWND window, Window host, const XKeyEvent& event, int virtualKey, int characters);
  void HoldRelease(HWND window, int virtualKey, Window host, const XKeyEvent& event);
  void SendHeldRelease(HWND window, int virtualKey);
  // Decides the keys given to the window system before one that goes
  // straight to a host, so that the host gets them in the order they came.
  void Settle();

  TSendToHost m_send;
  SKeymap m_keymap;
  SModifierRoles m_roles;
  std::array<SPressed, 256> m_pressed{}; // by key code
  std::deque<SNotedKey> m_noted;         // presses given to embedded windows, oldest first
  LPARAM m_lastNoted = 0;
  // Releases of forwarded presses, oldest first, held until their release
  // message has had its turn.
  std::deque<SHeldRelease> m_heldReleases;
  bool m_injected = false; // input given to the window system since its messages were last done
};

} // namespace Orrin::Platform::Detail
