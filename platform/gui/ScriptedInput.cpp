/*
 * Turns scripted actions into injected device input and builds the larger gestures from the small
 * ones: a click is a move, a press and a release, a drag puts its moves between press and release,
 * and text becomes key strokes looked up by StrokeOf. The versions that take a window convert its
 * client points to screen points and hand over to the screen versions. Injected steps are followed
 * by Pump; with automatic pumping off, the messages wait until the caller pumps.
 */
#include "platform/gui/ScriptedInput.h"

#include <cstring>

#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform {

namespace {

// The key and Shift state that type an ASCII character on a US keyboard; key
// 0 for none.
struct SKeyStroke {
  int key = 0;
  bool shift = false;
};

SKeyStroke StrokeOf(char c) {
  // Letter keys have the codes of the capital letters: 'c' gives 2 + 65 = 67, which is 'C',
  // without Shift.
  if (c >= 'a' && c <= 'z')
    return {c - 'a' + 'A', false};
  if (c >= 'A' && c <= 'Z')
    return {c, true};
  if (c >= '0' && c <= '9')
    return {c, false};
  static const char* const kShiftedDigits = ")!@#$%^&*(";
  // The index in the string is the digit on the same key: '#' is at 3 and gives key '3' with
  // Shift. A zero c is kept out because strchr would find the string's terminator.
  if (const char* at = c ? std::strchr(kShiftedDigits, c) : nullptr)
    return {'0' + int(at - kShiftedDigits), true};
  struct SEntry {
    char plain, shifted;
    int key;
  };
  static const SEntry kKeys[] = {{';', ':', VK_OEM_1},  {'=', '+', VK_OEM_PLUS},   {',', '<', VK_OEM_COMMA},
                                 {'-', '_', VK_OEM_MINUS}, {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2},
                                 {'`', '~', VK_OEM_3},  {'[', '{', VK_OEM_4},      {'\\', '|', VK_OEM_5},
                                 {']', '}', VK_OEM_6},  {'\'', '"', VK_OEM_7}};
  for (const SEntry& entry : kKeys) {
    if (c == entry.plain)
      return {entry.key, false};
    if (c == entry.shifted)
      return {entry.key, true};
  }
  switch (c) {
  case ' ': return {VK_SPACE, false};
  case '\n':
  case '\r': return {VK_RETURN, false};
  case '\t': return {VK_TAB, false};
  case '\b': return {VK_BACK, false};
  case 0x1B: return {VK_ESCAPE, false};
  default: return {};
  }
}

} // namespace

void CScriptedInput::Pump() {
  if (m_autoPump)
    PumpUntilIdle();
}

POINT CScriptedInput::ToScreen(HWND window, POINT client) {
  ClientToScreen(window, &client);
  return client;
}

void CScriptedInput::MoveTo(POINT screen) {
  InjectMouseMove(screen);
  Pump();
}

void CScriptedInput::MoveTo(HWND window, POINT client) { MoveTo(ToScreen(window, client)); }

void CScriptedInput::Press(EInputButton button) {
  InjectMouseButton(button, true);
  Pump();
}

void CScriptedInput::Release(EInputButton button) {
  InjectMouseButton(button, false);
  Pump();
}

void CScriptedInput::Click(POINT screen, EInputButton button) {
  MoveTo(screen);
  Press(button);
  Release(button);
}

void CScriptedInput::Click(HWND window, POINT client, EInputButton button) {
  Click(ToScreen(window, client), button);
}

void CScriptedInput::DoubleClick(POINT screen, EInputButton button) {
  Click(screen, button);
  // No move comes between the two clicks, so the second press is at the same point.
  Press(button);
  Release(button);
}

void CScriptedInput::DoubleClick(HWND window, POINT client, EInputButton button) {
  DoubleClick(ToScreen(window, client), button);
}

void CScriptedInput::Drag(POINT from, POINT to, int steps, EInputButton button) {
  if (steps < 1)
    steps = 1;
  MoveTo(from);
  Press(button);
  // Points are computed from the start and not from the previous point, so rounding does not add
  // up and the last one is exactly to. From x 10 to 20 in 4 steps gives 12, 15, 17 and 20.
  for (int i = 1; i <= steps; ++i)
    MoveTo(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  Release(button);
}

void CScriptedInput::Drag(HWND window, POINT from, POINT to, int steps, EInputButton button) {
  Drag(ToScreen(window, from), ToScreen(window, to), steps, button);
}

void CScriptedInput::Wheel(int notches) {
  InjectMouseWheel(notches * WHEEL_DELTA);
  Pump();
}

void CScriptedInput::KeyDown(int virtualKey) {
  InjectKey(virtualKey, true);
  Pump();
}

void CScriptedInput::KeyUp(int virtualKey) {
  InjectKey(virtualKey, false);
  Pump();
}

void CScriptedInput::Key(int virtualKey) {
  KeyDown(virtualKey);
  KeyUp(virtualKey);
}

void CScriptedInput::Type(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    const SKeyStroke stroke = StrokeOf(*p);
    if (stroke.key == 0) {
      // The cast keeps bytes above 127 from turning negative where char is signed.
      InjectCharacter(static_cast<unsigned char>(*p));
      Pump();
      continue;
    }
    // A Shift that the script already holds is left alone; releasing it here would undo the
    // script's own KeyDown.
    const bool shiftHeld = GetAsyncKeyState(VK_SHIFT) < 0;
    if (stroke.shift && !shiftHeld)
      KeyDown(VK_SHIFT);
    Key(stroke.key);
    if (stroke.shift && !shiftHeld)
      KeyUp(VK_SHIFT);
  }
}

} // namespace Orrin::Platform
