// Native messages decoded into typed events: positions and sizes from signed
// words, wheel notches truncated toward zero, key codes and characters,
// buttons and modifiers.

#include <gtest/gtest.h>

#include "gui/NativeEvents.h"
#include "gui/WindowHelpers.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/WindowTestSupport.h"

using namespace Orrin::GUI;
using namespace Orrin::Platform;

namespace {

// Builds an event without a window, which is enough for the decoding tests, as they read only the
// message and its two parameters.
CWin32NativeEvent Message(UINT message, WPARAM wParam, LPARAM lParam) {
  return CWin32NativeEvent(nullptr, message, wParam, lParam);
}

TEST(GuiEvents, TheNativeEventKeepsTheMessageAndItsResult) {
  const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x1234));
  // The negative lParam shows that the sign is kept, and the made-up handle is only compared,
  // never used as a window.
  CWin32NativeEvent event(window, WM_USER + 5, 7, -9);
  EXPECT_EQ(event.GetMessage(), WM_USER + 5);
  EXPECT_EQ(event.GetWParam(), 7u);
  EXPECT_EQ(event.GetLParam(), -9);
  EXPECT_EQ(event.GetHandle(), window);
  EXPECT_EQ(event.GetResult(), 0);
  EXPECT_EQ(&event.GetNativeEvent(), &event);
  // Set before the copy is made, so that a copied result would show up as 42 instead of 0.
  event.SetResult(42);
  // A copy takes the message, not the result.
  const CWin32NativeEvent copy(static_cast<const INativeEvent&>(event));
  EXPECT_EQ(copy.GetMessage(), event.GetMessage());
  EXPECT_EQ(copy.GetHandle(), window);
  EXPECT_EQ(copy.GetResult(), 0);
  // Views write their results into the native event.
  Private::CEvent view(event);
  // The view refers to the original event rather than to a copy, so a result set through it must
  // show in event.
  view.GetNativeEvent().SetResult(3);
  EXPECT_EQ(event.GetResult(), 3);
}

TEST(GuiEvents, WheelStepsAreWholeNotchesTruncatedTowardZero) {
  const struct {
    int delta;
    int steps;
  } table[] = {{-120, -1}, {60, 0}, {120, 1}, {240, 2}, {-60, 0}, {-119, 0}, {-250, -2}, {0, 0}, {32767, 273}, {-32768, -273}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.delta);
    // The delta travels in the high word, where -120 becomes 0xFF88 and has to be read back as a
    // signed value. Division then drops the fraction: -250 / 120 gives -2, and -60 gives 0 where
    // rounding down would give -1. MK_SHIFT in the low word must not affect the steps.
    CWin32NativeEvent native = Message(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, unsigned(row.delta)), 0);
    EXPECT_EQ(CWin32MouseWheelEvent(native).GetWheelSteps(), row.steps);
  }
}

TEST(GuiEvents, PositionsAndSizesAreSignedWords) {
  CWin32NativeEvent native = Message(WM_MOUSEMOVE, 0, MAKELPARAM(-5, 70));
  CWin32PositionEvent position(native);
  EXPECT_EQ(position.GetPosition(), C2DPoint(-5, 70));
  // The offset is added when the position is read: -5 + 10 gives 5, and 70 - 20 gives 50. It
  // belongs to this view alone, so the mouse event made from the same message below still reports
  // -5,70.
  position.SetOffset(C2DPoint(10, -20));
  EXPECT_EQ(position.GetPosition(), C2DPoint(5, 50));
  CWin32MouseEvent mouse(native);
  EXPECT_EQ(mouse.GetPosition(), C2DPoint(-5, 70));

  // 0xFFFF in the high word reads as -1, since sizes are decoded as signed words just like
  // positions.
  CWin32NativeEvent size = Message(WM_SIZE, 0, MAKELPARAM(640, 0xFFFF));
  EXPECT_EQ(CWin32SizeEvent(size).GetSize(), C2DSize(640, -1));
}

TEST(GuiEvents, EnabledMeansWParamOne) {
  // The value 2 is there to show that being nonzero is not enough to count as enabled.
  for (WPARAM w : {0u, 1u, 2u}) {
    CWin32NativeEvent native = Message(WM_ENABLE, w, 0);
    EXPECT_EQ(CWin32EnableEvent(native).IsEnabled(), w == 1);
  }
}

TEST(GuiEvents, KeyCodesOfVirtualKeys) {
  const struct {
    int virtualKey;
    EKeyCode key;
  } table[] = {{VK_RETURN, kKeyReturn}, {VK_SPACE, kKeySpace},   {VK_TAB, kKeyTab},         {VK_ESCAPE, kKeyEscape},
               {VK_SHIFT, kKeyShift},   {VK_MENU, kKeyAlt},      {VK_UP, kKeyUp},           {VK_DOWN, kKeyDown},
               {VK_LEFT, kKeyLeft},     {VK_RIGHT, kKeyRight},   {VK_PRIOR, kKeyPageUp},    {VK_NEXT, kKeyPageDown},
               {VK_DELETE, kKeyDelete}, {VK_BACK, kKeyBackspace}, {VK_CONTROL, kKeyOther},  {'A', kKeyOther},
               {VK_F1, kKeyOther},      {VK_HOME, kKeyOther},    {0, kKeyOther},            {VK_LSHIFT, kKeyOther}};
  // Keys without a code of their own become kKeyOther. That includes VK_LSHIFT, although the
  // modifier test below counts the left Shift as Shift.
  for (const auto& row : table) {
    SCOPED_TRACE(row.virtualKey);
    EXPECT_EQ(TranslateVirtualKey(row.virtualKey), row.key);
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
      CWin32NativeEvent native = Message(message, WPARAM(row.virtualKey), 0x00000001);
      const CWin32KeyEvent key(native);
      EXPECT_EQ(key.GetKey(), row.key);
      // Key messages carry no character, and 0xFF is what the event reports in that case.
      EXPECT_EQ(key.GetCharacter(), 0xFF);
    }
  }
}

TEST(GuiEvents, CharacterMessagesHaveNoKeyCode) {
  // The low word of lParam is the repeat count, here 1; the 3 above it belongs to the scan code
  // and must not leak into the count.
  CWin32NativeEvent native = Message(WM_CHAR, 'e', 0x00030001);
  const CWin32KeyEvent key(native);
  EXPECT_EQ(key.GetKey(), kKeyNone);
  EXPECT_EQ(key.GetCharacter(), 'e');
  EXPECT_EQ(key.GetRepeatCount(), 1);
  // Bit 30, the previous key state, is set as it is for a key held down, and the count must still
  // come out as 5.
  CWin32NativeEvent repeated = Message(WM_KEYDOWN, VK_DOWN, 0x40000005);
  EXPECT_EQ(CWin32KeyEvent(repeated).GetRepeatCount(), 5);
  CWin32NativeEvent high = Message(WM_CHAR, 0x1E9, 0);
  EXPECT_EQ(CWin32KeyEvent(high).GetCharacter(), 0xE9); // one byte
}

TEST(GuiEvents, HotKeysAndCreationRectangles) {
  constexpr int kModControl = 2;
  // The modifiers are in the low word and the virtual key in the high word; the 3 in wParam is the
  // hot key's identifier and appears in neither.
  CWin32NativeEvent hotKey = Message(WM_HOTKEY, 3, MAKELPARAM(kModControl, 'K'));
  EXPECT_EQ(CWin32HotKeyEvent(hotKey).GetVirtualKey(), 'K');
  EXPECT_EQ(CWin32HotKeyEvent(hotKey).GetModifiers(), kModControl);

  CREATESTRUCT create;
  create.x = 10;
  create.y = -4;
  create.cx = 300;
  create.cy = 200;
  CWin32NativeEvent open = Message(WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
  EXPECT_EQ(CWin32OpenEvent(open).GetRectangle(), C2DRectangle(10, -4, 300, 200));
  // A creation message without a structure must give an empty rectangle instead of reading through
  // a null pointer.
  CWin32NativeEvent none = Message(WM_CREATE, 0, 0);
  EXPECT_EQ(CWin32OpenEvent(none).GetRectangle(), C2DRectangle());
}

TEST(GuiEvents, MouseButtonsFromTheMessageFlags) {
  // Both X buttons are reported as the one extra button. Shift and Control share the same flag
  // word but must not count as pressed buttons.
  const struct {
    WPARAM flags;
    bool left, right, middle, extra, any;
  } table[] = {{0, false, false, false, false, false},
               {MK_LBUTTON, true, false, false, false, true},
               {MK_RBUTTON | MK_SHIFT, false, true, false, false, true},
               {MK_MBUTTON, false, false, true, false, true},
               {MK_XBUTTON1, false, false, false, true, true},
               {MK_XBUTTON2 | MK_CONTROL, false, false, false, true, true},
               {MK_SHIFT | MK_CONTROL, false, false, false, false, false}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.flags);
    CWin32NativeEvent native = Message(WM_MOUSEMOVE, row.flags, 0);
    const CWin32MouseEvent mouse(native);
    EXPECT_EQ(mouse.IsButtonPressed(kMouseLeft), row.left);
    EXPECT_EQ(mouse.IsButtonPressed(kMouseRight), row.right);
    EXPECT_EQ(mouse.IsButtonPressed(kMouseMiddle), row.middle);
    EXPECT_EQ(mouse.IsButtonPressed(kMouseExtra), row.extra);
    // Values outside the known buttons, above and below, must answer false.
    EXPECT_FALSE(mouse.IsButtonPressed(EMouseButton(4)));
    EXPECT_FALSE(mouse.IsButtonPressed(EMouseButton(-1)));
    EXPECT_EQ(mouse.IsAnyButtonPressed(), row.any);
  }
}

// Modifiers are read from the key state as of the message the thread
// handles.
class GuiEventModifiers : public Testing::CWindowTest {};

TEST_F(GuiEventModifiers, ModifiersAreTheKeyStateOfTheMessage) {
  EXPECT_EQ(GetKeyModifierVirtualKey(kModifierAlt), VK_MENU);
  EXPECT_EQ(GetKeyModifierVirtualKey(kModifierShift), VK_SHIFT);
  EXPECT_EQ(GetKeyModifierVirtualKey(kModifierControl), VK_CONTROL);
  // A value that is no known modifier maps to virtual key 0.
  EXPECT_EQ(GetKeyModifierVirtualKey(EModifierKey(3)), 0);

  const HWND window = CreateTop(RECT{0, 0, 50, 50});
  // Scripted keys go to the window with the focus, so without this the handler would see none of
  // them.
  SetFocus(window);
  std::vector<std::vector<bool>> seen; // shift, control, alt, other for each key message
  Recorder().SetHandler(window, [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    // While Alt is held, keys arrive as WM_SYSKEYDOWN, so both messages are needed to catch 'D'.
    // Key releases are not recorded.
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
      CWin32NativeEvent native(window, message, wParam, lParam);
      const CWin32KeyEvent key(native);
      seen.push_back({key.IsModifierPressed(kModifierShift), key.IsModifierPressed(kModifierControl),
                      key.IsModifierPressed(kModifierAlt), key.IsModifierPressed(EModifierKey(7))});
    }
    return std::nullopt;
  });
  CScriptedInput input;
  input.Key('A');
  // Pressing a modifier adds an entry as well. The entries are therefore A, left Shift, B,
  // Control, C, Alt and D, which puts 'B' at index 2 and 'C' at index 4.
  input.KeyDown(VK_LSHIFT);
  input.Key('B');
  input.KeyDown(VK_CONTROL);
  input.Key('C');
  // Shift and Control are released before Alt goes down, so the last entry, for 'D', must show Alt
  // alone.
  input.KeyUp(VK_LSHIFT);
  input.KeyUp(VK_CONTROL);
  input.KeyDown(VK_MENU);
  input.Key('D');
  input.KeyUp(VK_MENU);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), (std::vector<bool>{false, false, false, false}));
  // The left Shift counts as Shift.
  EXPECT_EQ(seen[2], (std::vector<bool>{true, false, false, false})); // 'B' after LShift down
  EXPECT_EQ(seen[4], (std::vector<bool>{true, true, false, false}));  // 'C'
  EXPECT_EQ(seen.back(), (std::vector<bool>{false, false, true, false}));
}

} // namespace
