#include "platform/presenter/detail/KeyTranslator.h"

#include <X11/keysym.h>

#include <algorithm>

#include "platform/gui/InputInjection.h"
#include "platform/gui/WindowSystem.h"
#include "platform/presenter/detail/Keys.h"

namespace Orrin::Platform::Detail {

void CKeyTranslator::SetKeymap(SKeymap keymap) {
  m_keymap = std::move(keymap);
  m_roles = ModifierRolesOf(m_keymap);
}

CKeyTranslator::STranslation CKeyTranslator::Translate(unsigned int keyCode, unsigned int state,
                                                       const std::optional<std::string>& typed,
                                                       bool textField) const {
  STranslation translation;
  // Super (and Hyper) and what is pressed while they are held.
  const unsigned long base = BaseKeySymOf(m_keymap, keyCode);
  if ((state & m_roles.super) || base == XK_Super_L || base == XK_Super_R || base == XK_Hyper_L ||
      base == XK_Hyper_R) {
    translation.toHost = true;
    return translation;
  }
  unsigned long symbol = KeySymOf(m_keymap, keyCode, state);
  const bool shift = (state & ShiftMask) != 0;
  const bool control = (state & ControlMask) != 0;
  const bool alt = (state & m_roles.alt) != 0;
  const bool capsLock = (state & LockMask) != 0;
  // With Control a character beyond ASCII types nothing, as Xlib's lookup
  // has it under UTF-8 (its input method gives the key's letter all the
  // same); the key is itself, a shortcut or passed on, as any other.
  const bool typedBeyondAscii =
      typed && std::any_of(typed->begin(), typed->end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::string text = typed && !(control && typedBeyondAscii) ? *typed : TextOfKeySym(symbol, control);
  // Nor does the input method type anything of Shift+Tab (ISO_Left_Tab): it
  // is the Tab key, which moves the focus back.
  if (text.empty() && symbol == XK_ISO_Left_Tab)
    text = TextOfKeySym(symbol, control);
  // Outside a text field a letter of another script is its key's Latin
  // symbol, as shortcuts are (the knobs' keys in a Russian or Greek group).
  if (!textField && IsLetterOfAnotherScript(symbol)) {
    const unsigned long latin = LatinKeySymOf(m_keymap, keyCode, state);
    if (latin != NoSymbol) {
      symbol = latin;
      text = TextOfKeySym(symbol, control);
    }
  }
  // Named after the key's Latin symbol: the active group's, else the first
  // group's that has one.
  int key = VirtualKeyOfKeySym(ShortcutKeySymOf(m_keymap, keyCode, state));
  // The keypad types numbers with Num Lock on: the number keys of the
  // keypad, and its decimal key, which types what the layout gives it ("."
  // or ",": the decimal key's character).
  const bool decimalKey = symbol == XK_KP_Decimal || symbol == XK_KP_Separator;
  if ((symbol >= XK_KP_0 && symbol <= XK_KP_9) || decimalKey)
    key = VirtualKeyOfKeySym(symbol);
  const bool decimalText = decimalKey && text.size() == 1 && (text[0] == '.' || text[0] == ',');
  const char translated = decimalText && !control && !alt ? text[0]
                          : key                          ? KeyCharacter(key, shift, capsLock, control && !alt)
                                                         : 0;
  const auto first = text.empty() ? 0u : unsigned(static_cast<unsigned char>(text[0]));
  const bool controlText = text.size() == 1 && (first < 0x20 || first == 0x7F);
  // The key itself when it types what the window system makes of it (or
  // nothing where the window system makes nothing of it either, or a
  // shortcut); otherwise its text follows on its own, and a key that types
  // nothing where the window system would make a character of it (a level
  // without a symbol) is unmapped.
  const bool asKey = key && ((text.empty() && translated == 0) || control || alt ||
                             (text.size() == 1 && text[0] == translated) || (controlText && translated == 0));
  if (asKey) {
    translation.virtualKey = key;
    translation.typesCharacter = translated != 0;
    if (decimalText && translated == text[0])
      translation.decimalCharacter = translated;
  } else if (!text.empty()) {
    translation.virtualKey = VK_PACKET;
    translation.characters = text;
  } else {
    translation.virtualKey = VK_UNMAPPED;
  }
  return translation;
}

void CKeyTranslator::FollowState(unsigned int state) {
  const bool shift = (state & ShiftMask) != 0;
  const bool control = (state & ControlMask) != 0;
  const bool alt = (state & m_roles.alt) != 0;
  SetHeldModifiers(shift, control, alt);
  SetToggledKeys((state & LockMask) != 0, (state & m_roles.numLock) != 0);
  // A modifier let go elsewhere has no release of its own to come.
  for (SPressed& pressed : m_pressed) {
    const int key = pressed.virtualKey;
    if ((!shift && (key == VK_SHIFT || key == VK_LSHIFT || key == VK_RSHIFT)) ||
        (!control && (key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL)) ||
        (!alt && (key == VK_MENU || key == VK_LMENU || key == VK_RMENU)))
      pressed.virtualKey = 0;
  }
}

void CKeyTranslator::Press(HWND window, Window host, const XKeyEvent& event,
                           const std::optional<std::string>& typed, bool textField) {
  // The modifiers and locks as they were before this key, whoever had the
  // keys when they were pressed, let go or locked.
  FollowState(event.state);
  const unsigned int code = event.keycode & 0xFF;
  const STranslation translation = Translate(event.keycode, event.state, typed, textField);
  if (translation.toHost) {
    m_pressed[code] = SPressed{};
    if (!host) {
      m_pressed[code].dropped = true;
      return;
    }
    Settle();
    m_send(host, event);
    m_pressed[code] = SPressed{0, host, true, false};
    return;
  }
  // A repeated press keeps the host that got the first.
  SPressed& pressed = m_pressed[code];
  pressed.virtualKey = translation.virtualKey;
  pressed.direct = false;
  pressed.dropped = false;
  const int characters = translation.virtualKey == VK_PACKET ? int(translation.characters.size())
                         : translation.typesCharacter        ? 1
                                                             : 0;
  const LPARAM number = Note(window, host, event, translation.virtualKey, characters);
  if (translation.decimalCharacter)
    SetDecimalKeyCharacter(translation.decimalCharacter);
  InjectKey(translation.virtualKey, true, number);
  for (const char c : translation.characters)
    InjectCharacter(static_cast<unsigned char>(c), number);
  m_injected = true;
}

void CKeyTranslator::Release(HWND window, Window host, const XKeyEvent& event) {
  FollowState(event.state);
  const unsigned int code = event.keycode & 0xFF;
  const SPressed pressed = m_pressed[code];
  m_pressed[code] = SPressed{};
  // A release goes where its press went.
  if (pressed.dropped)
    return;
  if (pressed.direct) {
    Settle();
    m_send(pressed.host, event);
    return;
  }
  if (pressed.host) {
    HoldRelease(window, pressed.virtualKey, pressed.host, event);
  } else if (host) {
    // A press not yet decided goes on with its release, if at all.
    for (auto it = m_noted.rbegin(); it != m_noted.rend(); ++it)
      if (it->window == window && (it->event.keycode & 0xFF) == code) {
        if (!it->released) {
          it->released = true;
          it->release = event;
        }
        break;
      }
  }
  int key = pressed.virtualKey;
  // A release whose press went to another window.
  if (!key)
    key = VirtualKeyOfKeySym(ShortcutKeySymOf(m_keymap, code, event.state));
  if (key) {
    InjectKey(key, false);
    m_injected = true;
  }
}

LPARAM CKeyTranslator::Note(HWND window, Window host, const XKeyEvent& event, int virtualKey,
                            int characters) {
  if (!host)
    return 0;
  // Bounded: a press the window used is never asked about, and the oldest
  // goes (one not decided by then is not passed on).
  constexpr std::size_t kMaxNoted = 64;
  if (m_noted.size() >= kMaxNoted)
    m_noted.pop_front();
  m_noted.push_back(
      SNotedKey{++m_lastNoted, window, host, virtualKey, event, false, XKeyEvent{}, characters, false, 0});
  return m_lastNoted;
}

void CKeyTranslator::TakeUnusedKey(HWND window, UINT message, WPARAM wParam) {
  if (message == WM_KEYUP || message == WM_SYSKEYUP) {
    SendHeldRelease(window, int(wParam));
    return;
  }
  const bool character = message == WM_CHAR || message == WM_SYSCHAR;
  if (!character && message != WM_KEYDOWN && message != WM_SYSKEYDOWN)
    return;
  // A character reaches the default handling of the window it went to.
  if (character)
    window = GetAncestor(window, GA_ROOT);
  // The press the message being handled came from, and no other: an earlier
  // press of the same key (with Ctrl, say) was used.
  const LPARAM number = GetMessageExtraInfo();
  if (number == 0)
    return;
  for (auto it = m_noted.begin(); it != m_noted.end(); ++it) {
    if (it->number != number)
      continue;
    if (it->window != window || (!character && it->virtualKey != int(wParam)))
      return;
    // The key message and every character, in any order: whichever comes
    // last decides.
    if (character)
      ++it->charactersUnused;
    else
      it->keyUnused = true;
    if (!it->keyUnused || it->charactersUnused < it->characters)
      return;
    const SNotedKey noted = *it;
    m_noted.erase(it);
    m_send(noted.host, noted.event);
    if (noted.released)
      HoldRelease(window, noted.virtualKey, noted.host, noted.release);
    else
      m_pressed[noted.event.keycode & 0xFF].host = noted.host;
    return;
  }
}

void CKeyTranslator::HoldRelease(HWND window, int virtualKey, Window host, const XKeyEvent& event) {
  // Bounded: the thread's messages done send what is held.
  constexpr std::size_t kMaxHeld = 64;
  if (m_heldReleases.size() >= kMaxHeld) {
    m_send(m_heldReleases.front().host, m_heldReleases.front().event);
    m_heldReleases.pop_front();
  }
  m_heldReleases.push_back(SHeldRelease{window, virtualKey, host, event});
}

void CKeyTranslator::SendHeldRelease(HWND window, int virtualKey) {
  for (auto it = m_heldReleases.begin(); it != m_heldReleases.end(); ++it)
    if (it->window == window && it->virtualKey == virtualKey) {
      const SHeldRelease held = *it;
      m_heldReleases.erase(it);
      m_send(held.host, held.event);
      return;
    }
}

void CKeyTranslator::MessagesDone() {
  m_injected = false;
  // A key whose one half (or some of its characters) went unused while the
  // rest was used stays from the host.
  m_noted.erase(
      std::remove_if(m_noted.begin(), m_noted.end(),
                     [](const SNotedKey& noted) { return noted.keyUnused || noted.charactersUnused > 0; }),
      m_noted.end());
  // Those whose release message some window used: after every message that
  // came before them.
  while (!m_heldReleases.empty()) {
    const SHeldRelease held = m_heldReleases.front();
    m_heldReleases.pop_front();
    m_send(held.host, held.event);
  }
}

void CKeyTranslator::Settle() {
  if (!m_injected)
    return;
  PumpUntilIdle();
  MessagesDone();
}

void CKeyTranslator::ReleaseKeys() {
  for (SPressed& pressed : m_pressed)
    if (pressed.virtualKey) {
      InjectKey(pressed.virtualKey, false);
      pressed.virtualKey = 0;
    }
}

void CKeyTranslator::Clear() {
  m_noted.clear();
  m_heldReleases.clear();
  for (SPressed& pressed : m_pressed) {
    pressed.host = 0;
    pressed.direct = false;
    pressed.dropped = false;
  }
  ReleaseKeys();
  m_injected = false;
}

} // namespace Orrin::Platform::Detail
