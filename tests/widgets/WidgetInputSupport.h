#pragma once
// Input for the data-bound widget tests without a window: mouse, wheel and
// key events with the modifiers a test chooses, a tree of one widget under an
// input manager (so that it can take the focus), a log of the captures and
// releases of a parameter, and film strips and images drawn by the tests.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WidgetsTestSupport.h"
#include "graphics/ImageSupport.h"
#include "gui/LightWidgetInput.h"
#include "gui/NativeEvents.h"
#include "widgets/FineEditHook.h"

namespace OrrinTest {

namespace GUI = Orrin::GUI;
namespace G = Orrin::Graphics;
using Orrin::Core::C2DPoint;
using Orrin::Graphics::C2DSize;

struct SModifiers {
  bool shift = false;
  bool alt = false;
};

class CTestMouseEvent : public virtual GUI::IMouseEvent, public virtual GUI::IMouseWheelEvent {
public:
  CTestMouseEvent(int x, int y, SModifiers modifiers = {}, int wheel = 0)
      : m_position(x, y), m_modifiers(modifiers), m_wheel(wheel) {}
  GUI::INativeEvent& GetNativeEvent() const override { return m_native; }
  C2DPoint GetPosition() const override { return m_position; }
  bool IsModifierPressed(GUI::EModifierKey key) const override {
    return key == GUI::kModifierShift ? m_modifiers.shift : key == GUI::kModifierAlt && m_modifiers.alt;
  }
  bool IsButtonPressed(GUI::EMouseButton) const override { return false; }
  bool IsAnyButtonPressed() const override { return false; }
  int GetWheelSteps() const override { return m_wheel; }

private:
  C2DPoint m_position;
  SModifiers m_modifiers;
  int m_wheel;
  mutable GUI::CWin32NativeEvent m_native{nullptr, 0, 0, 0};
};

// A key-down, key-up or character message.
class CTestKeyEvent : public virtual GUI::IKeyEvent {
public:
  CTestKeyEvent(Orrin::Platform::UINT message, GUI::EKeyCode key, unsigned char character, bool shift, int repeat)
      : m_native(nullptr, message, 0, 0), m_key(key), m_character(character), m_shift(shift), m_repeat(repeat) {}
  GUI::INativeEvent& GetNativeEvent() const override { return m_native; }
  GUI::EKeyCode GetKey() const override { return m_key; }
  unsigned char GetCharacter() const override { return m_character; }
  bool IsModifierPressed(GUI::EModifierKey key) const override { return key == GUI::kModifierShift && m_shift; }
  int GetRepeatCount() const override { return m_repeat; }

private:
  mutable GUI::CWin32NativeEvent m_native;
  GUI::EKeyCode m_key;
  unsigned char m_character;
  bool m_shift;
  int m_repeat;
};

// Drives one widget, the root of a tree without a host window, through its
// light targets as the adapter would (the widget keeps its mouse-over and
// focus state).
class CWidgetDriver {
public:
  explicit CWidgetDriver(GUI::ILightWidget& widget) : m_widget(widget) { widget.SetHost(nullptr, &m_manager); }
  ~CWidgetDriver() { m_widget.SetHost(nullptr, nullptr); }

  GUI::IMouseTarget& Mouse() { return m_widget.GetMouseTarget(); }
  GUI::IKeyboardTarget& Keys() { return m_widget.GetKeyboardTarget(); }

  void Enter(int x, int y) { Mouse().OnMouseEnter(CTestMouseEvent(x, y)); }
  void Leave() { Mouse().OnMouseLeave(GUI::Private::CDummyEvent()); }
  void Press(int x, int y, SModifiers m = {}) { Mouse().OnLeftButtonDown(CTestMouseEvent(x, y, m)); }
  void Drag(int x, int y, SModifiers m = {}) {
    const CTestMouseEvent e(x, y, m);
    Mouse().OnMouseMove(e);
    Mouse().OnMouseDrag(e);
  }
  void Release(int x, int y, SModifiers m = {}) { Mouse().OnLeftButtonUp(CTestMouseEvent(x, y, m)); }
  void DoubleClick(int x, int y) { Mouse().OnLeftDoubleClick(CTestMouseEvent(x, y)); }
  void RightPress(int x, int y) { Mouse().OnRightButtonDown(CTestMouseEvent(x, y)); }
  void RightRelease(int x, int y) { Mouse().OnRightButtonUp(CTestMouseEvent(x, y)); }
  void Wheel(int notches, SModifiers m = {}) { Mouse().OnMouseWheel(CTestMouseEvent(0, 0, m, notches)); }

  // As the dispatcher does: only wanted keys reach the target; returns
  // whether it was wanted.
  bool Key(Orrin::Platform::UINT message, GUI::EKeyCode key, unsigned char character, bool shift, int repeat) {
    const CTestKeyEvent e(message, key, character, shift, repeat);
    if (!Keys().WantsKey(e))
      return false;
    if (message == Orrin::Platform::WM_KEYUP)
      Keys().OnKeyUp(e);
    else
      Keys().OnKeyDown(e);
    return true;
  }
  bool KeyDown(GUI::EKeyCode key, bool shift = false, int repeat = 1) {
    return Key(Orrin::Platform::WM_KEYDOWN, key, 0xFF, shift, repeat);
  }
  bool KeyUp(GUI::EKeyCode key, bool shift = false) { return Key(Orrin::Platform::WM_KEYUP, key, 0xFF, shift, 1); }
  bool Char(char c, bool shift = false) {
    return Key(Orrin::Platform::WM_CHAR, GUI::kKeyNone, static_cast<unsigned char>(c), shift, 1);
  }
  // A typed character: its key goes down (a key of no meaning of its own),
  // the character arrives, its key goes up.
  void Type(char c, bool shift = false) {
    KeyDown(GUI::kKeyOther, shift);
    Char(c, shift);
    KeyUp(GUI::kKeyOther, shift);
  }
  void Focus() { m_widget.SetFocus(true); }
  void Unfocus() { m_manager.SetFocus(nullptr); }

private:
  GUI::ILightWidget& m_widget;
  GUI::CLightInputManager m_manager{nullptr};
};

// Counts a parameter's captures and releases and checks that they pair up.
class CCaptureLog {
public:
  explicit CCaptureLog(Orrin::Core::IConstCapture& param) : m_events(m_log) { m_events.WatchCapture(param, "p"); }
  std::string Text() const {
    std::string text;
    for (const std::string& entry : m_log)
      text += (text.empty() ? "" : ", ") + entry.substr(2);
    return text;
  }
  void Clear() { m_log.clear(); }

private:
  CEventLog::Log m_log;
  CEventLog m_events;
};

// A film strip of frames of size x size stacked from top to bottom: on the
// look's ground colour a ring, and a dot on it turned by 270 degrees over the
// frames (frame 0 at the lower left, the last at the lower right).
inline G::ISharedImage* MakeKnobStrip(int frames, int size, std::uint32_t ground, std::uint32_t mark) {
  std::vector<std::uint32_t> pixels;
  const double c = (size - 1) / 2.0;
  for (int f = 0; f < frames; ++f) {
    const double turn = frames > 1 ? double(f) / double(frames - 1) : 0.0;
    const double angle = (225.0 - 270.0 * turn) * 3.14159265358979 / 180.0;
    const double dotX = c + std::cos(angle) * (c - 3), dotY = c - std::sin(angle) * (c - 3);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const double r = std::hypot(x - c, y - c);
        std::uint32_t p = ground;
        if (r > c - 1.5 && r <= c + 0.2)
          p = 0xFF303030;
        if (std::hypot(x - dotX, y - dotY) < 1.6)
          p = mark;
        pixels.push_back(p);
      }
  }
  return MakeImage(size, size * frames, pixels);
}

// A fine-edit dialog factory that records what it was asked to open and
// opens a dialog that does nothing.
class CRecordingFactory : public Orrin::DataModel::GUIWidgets::IFineEditDialogFactory {
public:
  class CDialog : public Orrin::DataModel::GUIWidgets::IFineEditDialog {};
  Orrin::DataModel::GUIWidgets::IFineEditDialog* OpenFineEditDialog(
      Orrin::DataModel::Controls::IParamControl& control, GUI::HWND owner, const C2DPoint& screen) override {
    controls.push_back(&control);
    owners.push_back(owner);
    points.push_back(screen);
    return new CDialog;
  }
  std::vector<Orrin::DataModel::Controls::IParamControl*> controls;
  std::vector<GUI::HWND> owners;
  std::vector<C2DPoint> points;
};

} // namespace OrrinTest
