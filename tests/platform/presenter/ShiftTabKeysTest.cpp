// Shift+Tab without an X server: the key events of the US, German and French
// layouts, and of Russian and US groups with the second one active, with
// Caps Lock and Num Lock on or off, through the key translator into a dialog
// whose controls pass Tab on: Shift+Tab (the server's ISO_Left_Tab, which
// Xlib's lookup and the input method type nothing of) is the Tab key with
// Shift held, and moves the focus back through the order Tab goes forward
// in, from a text field as from a button or a list.

#include "platform/gui/DialogKeys.h"
#include "platform/gui/InputInjection.h"
#include "platform/presenter/detail/KeyTranslator.h"
#include "tests/platform/gui/ControlTestSupport.h"
#include "tests/platform/presenter/KeyTables.h"

namespace Orrin::Platform::Testing {
namespace {

struct SShiftTabCase {
  const char* name;
  const char* layout;
  unsigned int group;
  unsigned int locked; // LockMask (Caps Lock), kNumLockBit, both, none
  bool inputMethod;    // the text comes from the input method (as Xutf8LookupString gives it)
};

void PrintTo(const SShiftTabCase& c, std::ostream* out) { *out << c.name; }

const SShiftTabCase kShiftTabCases[] = {
    {"Us", "us", 0, 0, false},
    {"UsInputMethod", "us", 0, 0, true},
    {"UsCapsLock", "us", 0, LockMask, true},
    {"UsNumLock", "us", 0, kNumLockBit, true},
    {"UsBothLocks", "us", 0, LockMask | kNumLockBit, false},
    {"German", "de", 0, 0, true},
    {"GermanCapsLock", "de", 0, LockMask, false},
    {"French", "fr", 0, 0, true},
    {"FrenchBothLocks", "fr", 0, LockMask | kNumLockBit, true},
    {"RussianFirst", "ru,us", 0, 0, true},
    {"RussianFirstUsGroupActive", "ru,us", 1, 0, true},
    {"RussianFirstUsGroupActiveCapsLock", "ru,us", 1, LockMask, false},
    {"UsFirstGermanGroupActive", "us,de", 1, kNumLockBit, true},
};

class CShiftTabKeysTest : public CControlTest, public testing::WithParamInterface<SShiftTabCase> {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    const SShiftTabCase& c = GetParam();
    m_keymap = LayoutKeymap(c.layout);
    m_keys.SetKeymap(m_keymap);
    m_keyboard = std::make_unique<CTestKeyboard>(m_keymap);
    m_keyboard->Lock(c.locked);
    m_keyboard->SetGroup(c.group);
    SetActiveWindow(m_parent);
  }

  void TearDown() override {
    m_keys.Clear();
    PumpUntilIdle();
    CControlTest::TearDown();
  }

  unsigned int Code(unsigned long symbol) {
    const unsigned int code = KeyCodeOf(m_keymap, symbol);
    EXPECT_NE(code, 0u) << XKeysymToString(symbol) << " is on the layout";
    return code;
  }

  // A key event as the presenter hands it on: with the input method's text
  // when asked for (Tab's is a tab, Shift+Tab's and Shift's nothing), into a
  // text field when the focus is in one.
  void Send(unsigned int code, bool down) {
    const XKeyEvent event = down ? m_keyboard->Press(code) : m_keyboard->Release(code);
    if (!down) {
      m_keys.Release(m_parent, 0, event);
    } else {
      const unsigned long symbol = Detail::KeySymOf(m_keymap, event.keycode, event.state);
      std::optional<std::string> typed;
      if (GetParam().inputMethod)
        typed = symbol == XK_Tab ? "\t" : "";
      const HWND focus = GetFocus();
      const bool textField = focus && (SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0;
      m_keys.Press(m_parent, 0, event, typed, textField);
    }
    PumpUntilIdle();
    m_keys.MessagesDone();
  }

  // Tab, with Shift held when asked; where the focus went.
  HWND Tab(bool shift) {
    if (shift)
      Send(Code(XK_Shift_L), true);
    Send(Code(XK_Tab), true);
    Send(Code(XK_Tab), false);
    if (shift)
      Send(Code(XK_Shift_L), false);
    return GetFocus();
  }

  Detail::SKeymap m_keymap;
  std::unique_ptr<CTestKeyboard> m_keyboard;
  Detail::CKeyTranslator m_keys{[](Window, const XKeyEvent&) {}};
};

// A dialog as the file dialogs and the settings have them: a list, a text
// field, a drop-down list, a check box and two buttons. From each control,
// Shift+Tab goes to the one before it (round from the first to the last),
// and Tab back again; the text field reached either way has its text
// selected and keeps it (the tab typed with the key goes into no control);
// no key stays held.
TEST_P(CShiftTabKeysTest, ShiftTabMovesTheFocusBackThroughTheDialogsOrder) {
  const auto add = [&](const char* className, RECT rect, std::uint32_t style, const char* text) {
    const HWND control = CreateControl(className, text, style | WS_TABSTOP, rect, 0);
    RouteDialogKeys(control);
    return control;
  };
  const std::vector<HWND> order{
      add(WC_LISTBOX, RECT{10, 10, 200, 90}, LBS_NOTIFY, ""),
      add(WC_EDIT, RECT{10, 100, 200, 120}, ES_AUTOHSCROLL, "take 1"),
      add(WC_COMBOBOX, RECT{10, 130, 200, 150}, CBS_DROPDOWNLIST, ""),
      add(WC_BUTTON, RECT{10, 160, 100, 180}, BS_AUTOCHECKBOX, "Learn"),
      add(WC_BUTTON, RECT{110, 190, 190, 214}, BS_DEFPUSHBUTTON, "Save"),
      add(WC_BUTTON, RECT{200, 190, 280, 214}, BS_PUSHBUTTON, "Cancel"),
  };
  const HWND field = order[1];
  PumpUntilIdle();
  Recorder().Clear();
  const std::size_t count = order.size();
  for (std::size_t from = 0; from < count; ++from) {
    SCOPED_TRACE("from control " + std::to_string(from));
    SetFocus(order[from]);
    EXPECT_EQ(Tab(true), order[(from + count - 1) % count]);
    if (GetFocus() == field) {
      EXPECT_EQ(SendMessage(field, EM_GETSEL, 0, 0), MAKELPARAM(0, GetWindowTextLength(field)));
    }
    EXPECT_EQ(Tab(false), order[from]);
  }
  // All the way round backwards.
  SetFocus(order[0]);
  std::vector<HWND> visited;
  for (std::size_t i = 0; i < count; ++i)
    visited.push_back(Tab(true));
  EXPECT_EQ(visited, (std::vector<HWND>{order[5], order[4], order[3], order[2], order[1], order[0]}));
  char text[32] = {};
  GetWindowText(field, text, int(sizeof(text)));
  EXPECT_STREQ(text, "take 1");
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetAsyncKeyState(VK_TAB), 0);
}

// What the translator makes of the key: the Tab key with Shift (a tab its
// character, as the window system's Shift+Tab gives), in a text field and
// outside one; Tab alone is as before.
TEST_P(CShiftTabKeysTest, ShiftTabIsTheTabKeyWithShift) {
  for (const bool textField : {true, false}) {
    SCOPED_TRACE(textField ? "in a text field" : "outside a text field");
    const XKeyEvent shift = m_keyboard->Press(Code(XK_Shift_L));
    const XKeyEvent tab = m_keyboard->Press(Code(XK_Tab));
    ASSERT_EQ(Detail::KeySymOf(m_keymap, tab.keycode, tab.state),
              static_cast<unsigned long>(XK_ISO_Left_Tab));
    const auto typed = GetParam().inputMethod ? std::optional<std::string>("") : std::nullopt;
    const auto shifted = m_keys.Translate(tab.keycode, tab.state, typed, textField);
    EXPECT_EQ(shifted.virtualKey, VK_TAB);
    EXPECT_TRUE(shifted.typesCharacter);
    m_keyboard->Release(tab.keycode);
    m_keyboard->Release(shift.keycode);
    const XKeyEvent alone = m_keyboard->Press(Code(XK_Tab));
    const auto plain =
        m_keys.Translate(alone.keycode, alone.state,
                         GetParam().inputMethod ? std::optional<std::string>("\t") : std::nullopt, textField);
    EXPECT_EQ(plain.virtualKey, VK_TAB);
    EXPECT_TRUE(plain.typesCharacter);
    m_keyboard->Release(alone.keycode);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CShiftTabKeysTest, testing::ValuesIn(kShiftTabCases),
                         [](const testing::TestParamInfo<SShiftTabCase>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace Orrin::Platform::Testing
