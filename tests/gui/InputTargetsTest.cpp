// The targets a native widget starts with pass the system's events back to
// the window's previous procedure and ignore the ones the toolkit makes up;
// the keyboard target answers which keys a window takes from its dialog
// codes; forwarding targets pass everything on.

#include <gtest/gtest.h>

#include <vector>

#include "DispatchTestWidget.h"
#include "gui/InputTargets.h"
#include "gui/NativeEvents.h"

using namespace Orrin::GUI;
using namespace Orrin::Platform;
using OrrinTest::CRecordingTargets;

namespace {

// A previous procedure that records the messages passed to it and answers
// WM_GETDLGCODE with the codes a test gives.
class CPassedMessages : public IWindowProc {
public:
  void CallDefaultWindowProc(INativeEvent& event) override {
    messages.push_back(event.GetMessage());
    wParams.push_back(event.GetWParam());
    event.SetResult(event.GetMessage() == WM_GETDLGCODE ? dialogCodes : 0);
  }
  std::vector<UINT> messages;
  std::vector<WPARAM> wParams;
  LRESULT dialogCodes = 0;
};

struct SKeyCase {
  const char* control;
  LRESULT codes;
  // Return, Space, Tab, Escape, Shift, Alt, Up, Left, PageUp, Delete, Backspace, 'A', a character
  std::vector<bool> wants;
};

// The dialog-code table: which keys a window with given codes takes.
TEST(GuiInputTargets, TheKeysAWindowTakesFollowItsDialogCodes) {
  const std::vector<SKeyCase> table = {
      {"nothing", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"all keys", DLGC_WANTALLKEYS, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"edit box", DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS, {0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"edit box with tabs", DLGC_HASSETSEL | DLGC_WANTTAB, {0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"push button", DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"default button", DLGC_BUTTON | DLGC_DEFPUSHBUTTON, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"radio button", DLGC_RADIOBUTTON, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"arrows", DLGC_WANTARROWS, {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"characters", DLGC_WANTCHARS, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"tabs", DLGC_WANTTAB, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  const struct {
    UINT message;
    WPARAM wParam;
  } keys[] = {{WM_KEYDOWN, VK_RETURN}, {WM_KEYDOWN, VK_SPACE}, {WM_KEYDOWN, VK_TAB},    {WM_KEYDOWN, VK_ESCAPE},
              {WM_KEYDOWN, VK_SHIFT},  {WM_KEYDOWN, VK_MENU},  {WM_KEYDOWN, VK_UP},     {WM_KEYDOWN, VK_LEFT},
              {WM_KEYDOWN, VK_PRIOR},  {WM_KEYDOWN, VK_DELETE}, {WM_KEYDOWN, VK_BACK}, {WM_KEYDOWN, 'A'},
              {WM_CHAR, 'a'}};
  // Escape, Shift and Alt are never taken without DLGC_WANTALLKEYS; an edit
  // box takes every other key (Shift and Alt included) but Return, Escape
  // and Tab.
  for (const SKeyCase& row : table) {
    SCOPED_TRACE(row.control);
    CPassedMessages window;
    window.dialogCodes = row.codes;
    CNativeKeyboardTarget target(window);
    for (std::size_t k = 0; k < std::size(keys); ++k) {
      SCOPED_TRACE(k);
      CWin32NativeEvent native(nullptr, keys[k].message, keys[k].wParam, 1);
      const CWin32KeyEvent key(native);
      EXPECT_EQ(target.WantsKey(key), bool(row.wants[k]));
      EXPECT_EQ(CNativeKeyboardTarget::WantsKeyOfDialogCodes(row.codes, key.GetKey()), bool(row.wants[k]));
      // The window is asked with the key's wParam.
      EXPECT_EQ(window.messages.back(), WM_GETDLGCODE);
      EXPECT_EQ(window.wParams.back(), keys[k].wParam);
    }
  }
}

// The events the system sends go back to the previous procedure; clicks,
// drags and enter, which the toolkit makes up, do not.
TEST(GuiInputTargets, NativeTargetsPassOnlyTheSystemsEvents) {
  CPassedMessages window;
  CNativeMouseTarget mouse(window);
  CWin32NativeEvent native(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  const CWin32MouseEvent event(native);
  CWin32NativeEvent wheelNative(nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  const CWin32MouseWheelEvent wheel(wheelNative);
  mouse.OnLeftClick(event);
  mouse.OnRightClick(event);
  mouse.OnMouseEnter(event);
  mouse.OnMouseDrag(event);
  EXPECT_TRUE(window.messages.empty());
  mouse.OnLeftButtonDown(event);
  mouse.OnLeftButtonUp(event);
  mouse.OnLeftDoubleClick(event);
  mouse.OnRightButtonDown(event);
  mouse.OnRightButtonUp(event);
  mouse.OnRightDoubleClick(event);
  mouse.OnMouseMove(event);
  mouse.OnMouseHover(event);
  mouse.OnMouseLeave(event);
  mouse.OnMouseWheel(wheel);
  EXPECT_EQ(window.messages.size(), 10u);

  window.messages.clear();
  CNativeKeyboardTarget keyboard(window);
  CWin32NativeEvent keyNative(nullptr, WM_KEYDOWN, VK_DOWN, 1);
  const CWin32KeyEvent key(keyNative);
  CWin32NativeEvent hotNative(nullptr, WM_HOTKEY, 1, 0);
  keyboard.OnKeyDown(key);
  keyboard.OnKeyUp(key);
  keyboard.OnHotKey(CWin32HotKeyEvent(hotNative));
  keyboard.OnSetFocus(key);
  keyboard.OnKillFocus(key);
  EXPECT_EQ(window.messages.size(), 5u);

  window.messages.clear();
  CNativeWidgetEventsHandler events(window);
  CWin32NativeEvent sizeNative(nullptr, WM_SIZE, 0, MAKELPARAM(4, 5));
  CWin32NativeEvent createNative(nullptr, WM_CREATE, 0, 0);
  EXPECT_TRUE(events.OnCreate(CWin32OpenEvent(createNative)));
  events.OnNotify(key);
  EXPECT_TRUE(window.messages.empty());
  events.OnSize(CWin32SizeEvent(sizeNative));
  events.OnMove(CWin32PositionEvent(sizeNative));
  events.OnEnable(CWin32EnableEvent(sizeNative));
  events.OnEvent(key);
  events.OnDestroy(key);
  events.PassEvent(key);
  EXPECT_EQ(window.messages.size(), 6u);
}

TEST(GuiInputTargets, ForwardersPassEveryCallToTheirTarget) {
  CRecordingTargets recorded;
  CWin32NativeEvent native(nullptr, WM_LBUTTONUP, 0, MAKELPARAM(1, 2));
  const CWin32MouseEvent event(native);
  CWin32NativeEvent wheelNative(nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, unsigned(-240)), 0);
  const CWin32MouseWheelEvent wheel(wheelNative);

  // Without a target a mouse forwarder swallows everything.
  CMouseTarget mouse;
  mouse.OnLeftClick(event);
  mouse.OnMouseWheel(wheel);
  mouse.SetTarget(&recorded);
  EXPECT_EQ(mouse.GetTarget(), &recorded);
  mouse.OnLeftButtonDown(event);
  mouse.OnLeftButtonUp(event);
  mouse.OnLeftClick(event);
  mouse.OnLeftDoubleClick(event);
  mouse.OnRightButtonDown(event);
  mouse.OnRightButtonUp(event);
  mouse.OnRightClick(event);
  mouse.OnRightDoubleClick(event);
  mouse.OnMouseEnter(event);
  mouse.OnMouseMove(event);
  mouse.OnMouseHover(event);
  mouse.OnMouseLeave(event);
  mouse.OnMouseDrag(event);
  mouse.OnMouseWheel(wheel);
  EXPECT_EQ(recorded.log,
            (std::vector<std::string>{"LeftButtonDown 1,2", "LeftButtonUp 1,2", "LeftClick 1,2", "LeftDoubleClick 1,2",
                                      "RightButtonDown 1,2", "RightButtonUp 1,2", "RightClick 1,2",
                                      "RightDoubleClick 1,2", "MouseEnter 1,2", "MouseMove 1,2", "MouseHover 1,2",
                                      "MouseLeave", "MouseDrag 1,2", "MouseWheel -2"}));

  recorded.log.clear();
  CWin32NativeEvent keyNative(nullptr, WM_KEYUP, VK_TAB, 1);
  const CWin32KeyEvent key(keyNative);
  CKeyboardTarget keyboard;
  EXPECT_FALSE(keyboard.WantsKey(key));
  keyboard.OnKeyDown(key);
  keyboard.SetTarget(&recorded);
  EXPECT_TRUE(keyboard.WantsKey(key));
  recorded.wantsKeys = false;
  EXPECT_FALSE(keyboard.WantsKey(key));
  keyboard.OnKeyDown(key);
  keyboard.OnKeyUp(key);
  keyboard.OnSetFocus(key);
  keyboard.OnKillFocus(key);
  CWin32NativeEvent hotNative(nullptr, WM_HOTKEY, 1, 0);
  keyboard.OnHotKey(CWin32HotKeyEvent(hotNative));
  EXPECT_EQ(recorded.log, (std::vector<std::string>{"KeyDown 3", "KeyUp 3", "SetFocus", "KillFocus", "HotKey"}));

  recorded.log.clear();
  CWidgetEventsTarget events(recorded);
  CREATESTRUCT create;
  create.cx = 7;
  create.cy = 8;
  CWin32NativeEvent createNative(nullptr, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
  recorded.acceptsCreation = false;
  EXPECT_FALSE(events.OnCreate(CWin32OpenEvent(createNative)));
  CWin32NativeEvent sizeNative(nullptr, WM_SIZE, 0, MAKELPARAM(4, 5));
  events.OnSize(CWin32SizeEvent(sizeNative));
  events.OnMove(CWin32PositionEvent(sizeNative));
  events.OnEnable(CWin32EnableEvent(sizeNative));
  events.OnEvent(key);
  events.OnDestroy(key);
  events.OnNotify(key);
  EXPECT_EQ(recorded.log, (std::vector<std::string>{"Create 0,0 7x8", "Size 4x5", "Move 4,5", "Disable", "Event",
                                                    "Destroy", "Notify"}));
}

} // namespace
