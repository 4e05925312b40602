#pragma once
// Scripted input for tests and demonstrations: pointer moves, button presses,
// clicks, double clicks, drags, wheel notches, keys and typed text, injected
// as a user's devices would (InputInjection.h). With automatic pumping (the
// default) each step is followed by PumpUntilIdle on the calling thread, so
// that a script run on the windows' thread sees every step's messages handled
// before the next step (a press has set its capture before the drag moves).

#include "platform/gui/InputInjection.h"
#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform {

class CScriptedInput {
public:
  CScriptedInput() = default;
  virtual ~CScriptedInput() = default;

  void SetAutoPump(bool pump) { m_autoPump = pump; }

  // Pointer positions are screen coordinates, or client coordinates of a window.
  void MoveTo(POINT screen);
  void MoveTo(HWND window, POINT client);
  void Press(EInputButton button = EInputButton::kLeft);
  void Release(EInputButton button = EInputButton::kLeft);
  void Click(POINT screen, EInputButton button = EInputButton::kLeft);
  void Click(HWND window, POINT client, EInputButton button = EInputButton::kLeft);
  // Two clicks at once on the window system's clock.
  void DoubleClick(POINT screen, EInputButton button = EInputButton::kLeft);
  void DoubleClick(HWND window, POINT client, EInputButton button = EInputButton::kLeft);
  // Press at from, steps moves in equal parts to to, release there.
  void Drag(POINT from, POINT to, int steps = 4, EInputButton button = EInputButton::kLeft);
  void Drag(HWND window, POINT from, POINT to, int steps = 4, EInputButton button = EInputButton::kLeft);
  // Notches of WHEEL_DELTA each, positive away from the user.
  void Wheel(int notches);
  void KeyDown(int virtualKey);
  void KeyUp(int virtualKey);
  // Down and up.
  void Key(int virtualKey);
  // ASCII characters are typed with their keys (Shift where needed, '\n' as
  // Return); other bytes arrive as characters alone.
  void Type(const char* text);

private:
  void Pump();
  static POINT ToScreen(HWND window, POINT client);

  bool m_autoPump = true;
};

} // namespace Orrin::Platform
