// The key translator without an X server: key events of the US, German and
// French layouts (the server's XKB tables), with Caps Lock and Num Lock on
// or off, as the window system's key messages and characters that a focused
// window gets; and, for an embedded window, which keys go on to the host's
// window, by what the window did with them. Each layout, lock or key is a
// row.

#include <map>
#include <set>
#include <sstream>

#include "platform/gui/Presentation.h"
#include "platform/presenter/detail/KeyTranslator.h"
#include "tests/platform/gui/ControlTestSupport.h"
#include "tests/platform/presenter/KeyTables.h"

namespace Orrin::Platform::Testing {
namespace {

constexpr Window kHost = 0x4A0001; // the host's window that embeds the editor

// The name of a virtual key in the rows below.
std::string KeyName(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    return std::string(1, char(key));
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
    return "NUMPAD" + std::to_string(key - VK_NUMPAD0);
  static const std::map<int, const char*> names{
      {VK_F10, "F10"},
      {VK_F1 + 4, "F5"},
      {VK_HOME, "HOME"},
      {VK_UP, "UP"},
      {VK_DELETE, "DELETE"},
      {VK_DECIMAL, "DECIMAL"},
      {VK_ADD, "ADD"},
      {VK_SUBTRACT, "SUBTRACT"},
      {VK_SHIFT, "SHIFT"},
      {VK_CONTROL, "CONTROL"},
      {VK_MENU, "MENU"},
      {VK_RMENU, "RMENU"},
      {VK_CAPITAL, "CAPITAL"},
      {VK_NUMLOCK, "NUMLOCK"},
      {VK_SCROLL, "SCROLL"},
      {VK_APPS, "APPS"},
      {VK_PAUSE, "PAUSE"},
      {VK_OEM_PLUS, "OEM_PLUS"},
      {VK_OEM_MINUS, "OEM_MINUS"},
      {VK_OEM_3, "OEM_3"},
      {VK_OEM_5, "OEM_5"},
      {VK_RETURN, "RETURN"},
      {VK_SPACE, "SPACE"},
  };
  auto found = names.find(key);
  if (found != names.end())
    return found->second;
  std::ostringstream hex;
  hex << "0x" << std::hex << key;
  return hex.str();
}

// ---------------------------------------------------------------------------
// What a focused window gets of a key.

struct STypingCase {
  const char* name;
  const char* layout;
  unsigned int locked;             // LockMask (Caps Lock), kNumLockBit, both, none
  std::vector<unsigned long> held; // pressed before the key, by their first symbol
  unsigned long key;               // the key, by its first symbol (in the first group that has it)
  const char* expected;
  unsigned int group = 0; // the group the keyboard types in
  bool textField = false; // the view is a text field
};

void PrintTo(const STypingCase& c, std::ostream* out) { *out << c.name; }

constexpr unsigned int kCaps = LockMask;
constexpr unsigned int kNum = kNumLockBit;
constexpr unsigned long kAltGr = XK_ISO_Level3_Shift;

// What the key's own down message was ("key", "syskey", "packet" for
// VK_PACKET, "unmapped" for VK_UNMAPPED, "nothing"), its virtual key, the
// modifiers the window saw with it, the text of its character messages, and
// "menu" when a context menu was asked for.
const STypingCase kTypingCases[] = {
    // The US layout, with the locks off and on.
    {"UsLetter", "us", 0, {}, XK_q, "key Q \"q\""},
    {"UsShiftedLetter", "us", 0, {XK_Shift_L}, XK_q, "key Q+shift \"Q\""},
    {"UsLetterCapsLock", "us", kCaps, {}, XK_q, "key Q \"Q\""},
    {"UsShiftedLetterCapsLock", "us", kCaps, {XK_Shift_L}, XK_q, "key Q+shift \"q\""},
    {"UsLetterNumLock", "us", kNum, {}, XK_q, "key Q \"q\""},
    {"UsLetterBothLocks", "us", kCaps | kNum, {}, XK_q, "key Q \"Q\""},
    {"UsDigitCapsLock", "us", kCaps, {}, XK_2, "key 2 \"2\""},
    {"UsShiftedDigit", "us", 0, {XK_Shift_L}, XK_2, "key 2+shift \"@\""},
    {"UsPlus", "us", 0, {XK_Shift_L}, XK_equal, "key OEM_PLUS+shift \"+\""},
    {"UsBackslash", "us", 0, {}, XK_backslash, "key OEM_5 \"\\\\\""},
    {"UsCtrlZ", "us", 0, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\""},
    {"UsCtrlZCapsLock", "us", kCaps, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\""},
    {"UsCtrlZBothLocks", "us", kCaps | kNum, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\""},
    {"UsAltD", "us", 0, {XK_Alt_L}, XK_d, "syskey D+alt"},
    {"UsRightAltD", "us", 0, {XK_Alt_R}, XK_d, "syskey D+alt"},
    {"UsShiftF10", "us", 0, {XK_Shift_L}, XK_F10, "syskey F10+shift menu"},
    {"UsShiftF10CapsLock", "us", kCaps, {XK_Shift_L}, XK_F10, "syskey F10+shift menu"},
    {"UsAltGrZ", "us", 0, {kAltGr}, XK_z, "key Z \"z\""},
    {"UsAltGrF10", "us", 0, {kAltGr}, XK_F10, "syskey F10"},
    {"UsSuperShiftF10", "us", 0, {XK_Super_L, XK_Shift_L}, XK_F10, "nothing"},
    {"UsSuperCtrlZ", "us", 0, {XK_Super_L, XK_Control_L}, XK_z, "nothing"},
    {"UsHyperZ", "us", 0, {XK_Hyper_L}, XK_z, "nothing"},
    {"UsKeypadSevenNumLockOff", "us", 0, {}, XK_KP_Home, "key HOME"},
    {"UsKeypadSevenNumLockOn", "us", kNum, {}, XK_KP_Home, "key NUMPAD7 \"7\""},
    {"UsKeypadSevenBothLocks", "us", kCaps | kNum, {}, XK_KP_Home, "key NUMPAD7 \"7\""},
    {"UsKeypadUpNumLockOff", "us", 0, {}, XK_KP_Up, "key UP"},
    {"UsKeypadPlusNumLockOff", "us", 0, {}, XK_KP_Add, "key ADD \"+\""},
    {"UsKeypadPlusNumLockOn", "us", kNum, {}, XK_KP_Add, "key ADD \"+\""},
    {"UsKeypadDecimalNumLockOn", "us", kNum, {}, XK_KP_Delete, "key DECIMAL \".\""},
    {"UsCapsLockKey", "us", 0, {}, XK_Caps_Lock, "key CAPITAL"},
    {"UsNumLockKey", "us", 0, {}, XK_Num_Lock, "key NUMLOCK"},
    {"UsScrollLockKey", "us", 0, {}, XK_Scroll_Lock, "key SCROLL"},
    {"UsPauseKey", "us", 0, {}, XK_Pause, "key PAUSE"},
    {"UsAltGrKey", "us", 0, {}, kAltGr, "unmapped"},
    {"UsComposeKey", "us", 0, {}, XK_Multi_key, "unmapped"},
    {"UsSuperKey", "us", 0, {}, XK_Super_L, "nothing"},
    {"UsMenuKey", "us", 0, {}, XK_Menu, "key APPS menu"},
    // The German layout: AltGr's level, keys of their own, the locks.
    {"GermanAltGrQ", "de", 0, {kAltGr}, XK_q, "packet \"@\""},
    {"GermanAltGr7", "de", 0, {kAltGr}, XK_7, "packet \"{\""},
    {"GermanAltGr8", "de", 0, {kAltGr}, XK_8, "packet \"[\""},
    {"GermanAltGr9", "de", 0, {kAltGr}, XK_9, "packet \"]\""},
    {"GermanAltGr0", "de", 0, {kAltGr}, XK_0, "packet \"}\""},
    {"GermanAltGrE", "de", 0, {kAltGr}, XK_e, "packet \"\u20AC\""},
    {"GermanAltGrM", "de", 0, {kAltGr}, XK_m, "packet \"\u00B5\""},
    {"GermanAltGr2", "de", 0, {kAltGr}, XK_2, "packet \"\u00B2\""},
    {"GermanAltGr3", "de", 0, {kAltGr}, XK_3, "packet \"\u00B3\""},
    {"GermanAltGrSharpS", "de", 0, {kAltGr}, XK_ssharp, "packet \"\\\\\""},
    {"GermanAltGrPlus", "de", 0, {kAltGr}, XK_plus, "packet \"~\""},
    {"GermanAltGrLess", "de", 0, {kAltGr}, XK_less, "packet \"|\""},
    {"GermanAltGrQCapsLock", "de", kCaps, {kAltGr}, XK_q, "packet \"@\""},
    {"GermanAltGrEBothLocks", "de", kCaps | kNum, {kAltGr}, XK_e, "packet \"\u20AC\""},
    {"GermanAltGrZ", "de", 0, {kAltGr}, XK_z, "packet \"\u2190\""},
    {"GermanAltGrF10", "de", 0, {kAltGr}, XK_F10, "syskey F10"},
    {"GermanLetter", "de", 0, {}, XK_z, "key Z \"z\""},
    {"GermanLetterCapsLock", "de", kCaps, {}, XK_d, "key D \"D\""},
    {"GermanAlphabeticCapsLock", "de", kCaps, {}, XK_a, "key A \"A\""},
    {"GermanCtrlZ", "de", 0, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\""},
    {"GermanAltD", "de", 0, {XK_Alt_L}, XK_d, "syskey D+alt"},
    {"GermanPlus", "de", 0, {}, XK_plus, "packet \"+\""},
    {"GermanShiftedPlus", "de", 0, {XK_Shift_L}, XK_plus, "packet+shift \"*\""},
    {"GermanSharpS", "de", 0, {}, XK_ssharp, "packet \"\u00DF\""},
    {"GermanUmlaut", "de", 0, {}, XK_odiaeresis, "packet \"\u00F6\""},
    {"GermanUmlautCapsLock", "de", kCaps, {}, XK_odiaeresis, "packet \"\u00D6\""},
    {"GermanKeypadSeparatorNumLockOn", "de", kNum, {}, XK_KP_Delete, "key DECIMAL \",\""},
    {"GermanDeadKey", "de", 0, {}, XK_dead_circumflex, "unmapped"},
    // The French layout.
    {"FrenchAltGr4", "fr", 0, {kAltGr}, XK_apostrophe, "packet \"{\""},
    {"FrenchAltGrE", "fr", 0, {kAltGr}, XK_e, "packet \"\u20AC\""},
    {"FrenchAltGr2", "fr", 0, {kAltGr}, XK_eacute, "packet \"~\""},
    {"FrenchAltGr0", "fr", 0, {kAltGr}, XK_agrave, "packet \"@\""},
    {"FrenchAltGr8", "fr", 0, {kAltGr}, XK_underscore, "packet \"\\\\\""},
    {"FrenchLetter", "fr", 0, {}, XK_a, "key A \"a\""},
    {"FrenchAccentedLetter", "fr", 0, {}, XK_eacute, "packet \"\u00E9\""},
    {"FrenchShiftedDigit", "fr", 0, {XK_Shift_L}, XK_eacute, "packet+shift \"2\""},
    {"FrenchCtrlZ", "fr", 0, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\""},
    {"FrenchKeypadDecimalNumLockOn", "fr", kNum, {}, XK_KP_Delete, "key DECIMAL \".\""},
    {"FrenchKeypadDecimalNumLockOnInAField", "fr", kNum, {}, XK_KP_Delete, "key DECIMAL \".\"", 0, true},
    // The keypad's decimal key is VK_DECIMAL whatever it types: "," on a
    // German keypad (a numeric field takes it for the decimal point).
    {"GermanKeypadSeparatorNumLockOnInAField", "de", kNum, {}, XK_KP_Delete, "key DECIMAL \",\"", 0, true},
    {"GermanKeypadSeparatorNumLockOff", "de", 0, {}, XK_KP_Delete, "key DELETE"},
    {"GermanKeypadSeparatorShifted", "de", kNum, {XK_Shift_L}, XK_KP_Delete, "key DELETE+shift"},
    // A Russian or Greek layout first: the shortcuts are the keys' Latin
    // symbols', in either group; the letters are typed into a text field.
    {"RussianFirstCtrlZ", "ru,us", 0, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\""},
    {"RussianFirstCtrlShiftZ", "ru,us", 0, {XK_Control_L, XK_Shift_L}, XK_z, "key Z+shift+ctrl \"\\x1A\""},
    {"RussianFirstCtrlY", "ru,us", 0, {XK_Control_L}, XK_y, "key Y+ctrl \"\\x19\""},
    {"RussianFirstCtrlZCapsLock", "ru,us", kCaps, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\""},
    {"RussianFirstCtrlZInTheUsGroup", "ru,us", 0, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\"", 1},
    {"RussianFirstCtrlYInTheUsGroup", "ru,us", 0, {XK_Control_L}, XK_y, "key Y+ctrl \"\\x19\"", 1},
    {"RussianFirstShiftF10", "ru,us", 0, {XK_Shift_L}, XK_F10, "syskey F10+shift menu"},
    {"RussianFirstAltD", "ru,us", 0, {XK_Alt_L}, XK_d, "syskey D+alt"},
    {"RussianFirstLetterInAField", "ru,us", 0, {}, XK_z, "packet \"\u044F\"", 0, true},
    {"RussianFirstCapitalInAField", "ru,us", kCaps, {}, XK_z, "packet \"\u042F\"", 0, true},
    {"RussianFirstUsLetterInAField", "ru,us", 0, {}, XK_z, "key Z \"z\"", 1, true},
    {"RussianFirstDigit", "ru,us", 0, {}, XK_2, "key 2 \"2\""},
    {"RussianFirstShiftedDigit", "ru,us", 0, {XK_Shift_L}, XK_2, "packet+shift \"\"\""},
    {"GreekFirstCtrlZ", "gr,us", 0, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\""},
    {"GreekFirstCtrlY", "gr,us", 0, {XK_Control_L}, XK_y, "key Y+ctrl \"\\x19\""},
    {"GreekFirstCtrlZInTheUsGroup", "gr,us", 0, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\"", 1},
    {"GreekFirstLetterInAField", "gr,us", 0, {}, XK_d, "packet \"\u03B4\"", 0, true},
    {"GreekFirstAltGrLetterInAField", "gr,us", 0, {kAltGr}, XK_e, "packet \"\u20AC\"", 0, true},
    // Russian or Greek second, its group active: the keys a view acts on
    // outside text fields are the Latin ones; a field types the group's.
    {"RussianSecondKnobKeyD", "us,ru", 0, {}, XK_d, "key D \"d\"", 1},
    {"RussianSecondKnobKeyE", "us,ru", 0, {}, XK_e, "key E \"e\"", 1},
    {"RussianSecondKnobKeyDCapsLock", "us,ru", kCaps, {}, XK_d, "key D \"D\"", 1},
    {"RussianSecondKnobKeyShiftedD", "us,ru", 0, {XK_Shift_L}, XK_d, "key D+shift \"D\"", 1},
    {"RussianSecondLetterInAField", "us,ru", 0, {}, XK_d, "packet \"\u0432\"", 1, true},
    {"RussianSecondCapitalInAField", "us,ru", 0, {XK_Shift_L}, XK_d, "packet+shift \"\u0412\"", 1, true},
    {"RussianSecondCtrlZ", "us,ru", 0, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\"", 1},
    {"RussianSecondFirstGroupLetter", "us,ru", 0, {}, XK_d, "key D \"d\"", 0, true},
    {"GreekSecondKnobKeyD", "us,gr", 0, {}, XK_d, "key D \"d\"", 1},
    {"GreekSecondKnobKeyE", "us,gr", 0, {}, XK_e, "key E \"e\"", 1},
    {"GreekSecondLetterInAField", "us,gr", 0, {}, XK_e, "packet \"\u03B5\"", 1, true},
    {"GreekSecondAltGrLevelOutsideAField", "us,gr", 0, {kAltGr}, XK_d, "packet \"\u2193\"", 1},
    {"GreekSecondSemicolonKey", "us,gr", 0, {}, XK_q, "key 0xba \";\"", 1},
    // Control with a letter beyond ASCII types nothing, in a text field as
    // outside, in every script (Latin-1's too); with a Latin group its key is
    // the shortcut of that group's letter.
    {"GermanCtrlUmlautInAField", "de", 0, {XK_Control_L}, XK_odiaeresis, "unmapped+ctrl", 0, true},
    {"GermanCtrlShiftUmlautInAField", "de", 0, {XK_Control_L, XK_Shift_L}, XK_odiaeresis, "unmapped+shift+ctrl", 0, true},
    {"GermanCtrlUmlautCapsLock", "de", kCaps, {XK_Control_L}, XK_odiaeresis, "unmapped+ctrl"},
    {"FrenchCtrlAccentedLetterInAField", "fr", 0, {XK_Control_L}, XK_eacute, "unmapped+ctrl", 0, true},
    {"RussianAloneCtrlLetterInAField", "ru", 0, {XK_Control_L}, XK_Cyrillic_ef, "unmapped+ctrl", 0, true},
    {"RussianAloneCtrlLetter", "ru", 0, {XK_Control_L}, XK_Cyrillic_ef, "unmapped+ctrl"},
    {"GreekAloneCtrlLetterInAField", "gr", 0, {XK_Control_L}, XK_Greek_alpha, "unmapped+ctrl", 0, true},
    {"RussianFirstCtrlLetterInAField", "ru,us", 0, {XK_Control_L}, XK_Cyrillic_ef, "key A+ctrl \"\\x01\"", 0, true},
    {"GreekSecondCtrlLetterInAField", "us,gr", 0, {XK_Control_L}, XK_a, "key A+ctrl \"\\x01\"", 1, true},
    {"GermanAltUmlautInAField", "de", 0, {XK_Alt_L}, XK_odiaeresis, "packet+alt \"\u00F6\"", 0, true},
    // A Latin layout first keeps its keys: no shortcut of another group's.
    {"GermanFirstUmlautWithUsSecond", "de,us", 0, {}, XK_odiaeresis, "packet \"\u00F6\""},
    {"GermanFirstCtrlZWithUsSecond", "de,us", 0, {XK_Control_L}, XK_z, "key Z+ctrl \"\\x1A\""},
    // A Latin group active is that layout's own: the key marked Z on a
    // German keyboard is Z in its group after a US one.
    {"GermanSecondCtrlZ", "us,de", 0, {XK_Control_L}, XK_y, "key Z+ctrl \"\\x1A\"", 1},
    {"GermanSecondLetter", "us,de", 0, {}, XK_y, "key Z \"z\"", 1},
};

// Writes control characters as \xNN, so that rows read.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof(buffer), "\\x%02X", byte);
      out += buffer;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

class CKeyTranslatorTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    // The editor's view, with the keys.
    m_view = CreateChild(m_parent, RECT{10, 10, 200, 150});
    SetActiveWindow(m_parent);
    SetFocus(m_view);
    SetThreadUnusedKeyHandler([this](HWND window, UINT message, WPARAM wParam, LPARAM) {
      m_keys.TakeUnusedKey(window, message, wParam);
    });
    PumpUntilIdle();
  }

  void TearDown() override {
    SetThreadUnusedKeyHandler(nullptr);
    m_keys.Clear();
    PumpUntilIdle();
    CControlTest::TearDown();
  }

  void UseLayout(const std::string& layout) {
    m_keymap = LayoutKeymap(layout);
    m_keys.SetKeymap(m_keymap);
    m_keyboard = std::make_unique<CTestKeyboard>(m_keymap);
  }

  unsigned int Code(unsigned long symbol) {
    const unsigned int code = KeyCodeOf(m_keymap, symbol);
    EXPECT_NE(code, 0u) << XKeysymToString(symbol) << " is on the layout";
    return code;
  }

  // The events reach the translator, and the window system handles their
  // messages, as a presenter's pump does.
  void Press(unsigned int code) {
    m_keys.Press(m_parent, m_host, m_keyboard->Press(code), std::nullopt, m_textField);
    Pump();
  }
  void Release(unsigned int code) {
    m_keys.Release(m_parent, m_host, m_keyboard->Release(code));
    Pump();
  }
  void Pump() {
    PumpUntilIdle();
    m_keys.MessagesDone();
  }

  // Presses the held keys, then the key, and lets them all go; says what the
  // view got of the key.
  std::string Type(const std::vector<unsigned long>& held, unsigned long key) {
    for (const unsigned long symbol : held)
      Press(Code(symbol));
    Recorder().Clear();
    std::string modifiers;
    Recorder().SetHandler(m_view, [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        modifiers = std::string(GetKeyState(VK_SHIFT) < 0 ? "+shift" : "") +
                    (GetKeyState(VK_CONTROL) < 0 ? "+ctrl" : "") + (GetKeyState(VK_MENU) < 0 ? "+alt" : "");
      return std::nullopt;
    });
    const unsigned int code = Code(key);
    Press(code);
    Release(code);
    Recorder().SetHandler(m_view, nullptr);
    std::string got = "nothing";
    std::string text;
    for (const SLoggedMessage& message : Recorder().Log()) {
      if (message.hwnd != m_view)
        continue;
      if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && got == "nothing") {
        const int virtualKey = int(message.wParam);
        got = virtualKey == VK_PACKET ? "packet"
              : virtualKey == VK_UNMAPPED
                  ? "unmapped"
                  : (message.message == WM_SYSKEYDOWN ? "syskey " : "key ") + KeyName(virtualKey);
        got += modifiers;
      }
      if (message.message == WM_CHAR)
        text += char(message.wParam);
    }
    if (!text.empty())
      got += " \"" + Escaped(text) + "\"";
    if (!Recorder().Find(WM_CONTEXTMENU, m_view).empty())
      got += " menu";
    for (auto it = held.rbegin(); it != held.rend(); ++it)
      Release(Code(*it));
    return got;
  }

  // What the host's window got: "+name" for a press, "-name" for a release,
  // by the key's first symbol.
  std::string HostKeys() const { return m_sent; }

  Detail::SKeymap m_keymap;
  std::unique_ptr<CTestKeyboard> m_keyboard;
  HWND m_view = nullptr;
  Window m_host = 0;
  bool m_textField = false; // the view is a text field
  std::string m_sent;
  Detail::CKeyTranslator m_keys{[this](Window host, const XKeyEvent& event) {
    EXPECT_EQ(host, kHost);
    if (!m_sent.empty())
      m_sent += ' ';
    m_sent += (event.type == KeyPress ? "+" : "-");
    m_sent += XKeysymToString(Detail::BaseKeySymOf(m_keymap, event.keycode));
  }};
};

class CKeyTypingTest : public CKeyTranslatorTest, public testing::WithParamInterface<STypingCase> {};

TEST_P(CKeyTypingTest, TheFocusedWindowGetsWhatTheLayoutTypes) {
  const STypingCase& c = GetParam();
  UseLayout(c.layout);
  m_keyboard->Lock(c.locked);
  m_keyboard->SetGroup(c.group);
  m_textField = c.textField;
  EXPECT_EQ(Type(c.held, c.key), c.expected);
  // Nothing stays held.
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CKeyTypingTest, testing::ValuesIn(kTypingCases),
                         [](const testing::TestParamInfo<STypingCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// What the host of an embedded editor gets.

// What the focused view uses: a knob's keys and characters, or everything
// (an edit box).
enum class EView { kKnob, kEdit };

struct SHostCase {
  const char* name;
  const char* layout;
  unsigned int locked;
  EView view;
  std::vector<unsigned long> held;
  unsigned long key;
  const char* expected;   // what the host's window got, in order
  unsigned int group = 0; // the group the keyboard types in
};

void PrintTo(const SHostCase& c, std::ostream* out) { *out << c.name; }

const SHostCase kHostCases[] = {
    // A knob steps on "+" and "-", resets on "d", opens its fine edit on
    // "e", in either case, and takes the arrows, the page keys and Shift.
    {"KnobUsesD", "us", 0, EView::kKnob, {}, XK_d, ""},
    {"KnobUsesDCapsLockOnBefore", "us", kCaps, EView::kKnob, {}, XK_d, ""},
    {"KnobUsesECapsLockOnBefore", "us", kCaps, EView::kKnob, {}, XK_e, ""},
    {"KnobUsesDBothLocksOnBefore", "us", kCaps | kNum, EView::kKnob, {}, XK_d, ""},
    {"KnobUsesShiftedD", "us", 0, EView::kKnob, {XK_Shift_L}, XK_d, ""},
    {"KnobUsesGermanPlus", "de", 0, EView::kKnob, {}, XK_plus, ""},
    {"KnobUsesGermanMinus", "de", 0, EView::kKnob, {}, XK_minus, ""},
    {"KnobUsesKeypadPlusNumLockOff", "us", 0, EView::kKnob, {}, XK_KP_Add, ""},
    {"KnobUsesKeypadPlusNumLockOn", "us", kNum, EView::kKnob, {}, XK_KP_Add, ""},
    {"KnobUsesKeypadUpNumLockOff", "us", 0, EView::kKnob, {}, XK_KP_Up, ""},
    {"KnobLeavesKeypadEightNumLockOn", "us", kNum, EView::kKnob, {}, XK_KP_Up, "+KP_Up -KP_Up"},
    {"KnobLeavesB", "us", 0, EView::kKnob, {}, XK_b, "+b -b"},
    {"KnobLeavesBCapsLock", "us", kCaps, EView::kKnob, {}, XK_b, "+b -b"},
    {"KnobLeavesGermanShiftedPlus", "de", 0, EView::kKnob, {XK_Shift_L}, XK_plus, "+plus -plus"},
    {"KnobLeavesGermanNumberSign", "de", 0, EView::kKnob, {}, XK_numbersign, "+numbersign -numbersign"},
    {"KnobLeavesFrenchAccentedLetter", "fr", 0, EView::kKnob, {}, XK_eacute, "+eacute -eacute"},
    {"KnobLeavesAltD", "us", 0, EView::kKnob, {XK_Alt_L}, XK_d, "+Alt_L +d -d -Alt_L"},
    {"KnobLeavesCtrlS", "us", 0, EView::kKnob, {XK_Control_L}, XK_s, "+Control_L +s -s -Control_L"},
    {"KnobLeavesGermanAltGrQ",
     "de",
     0,
     EView::kKnob,
     {kAltGr},
     XK_q,
     "+ISO_Level3_Shift +q -q -ISO_Level3_Shift"},
    // Super and its combinations belong to the host.
    {"SuperShiftF10",
     "us",
     0,
     EView::kKnob,
     {XK_Super_L, XK_Shift_L},
     XK_F10,
     "+Super_L +Shift_L +F10 -F10 -Shift_L -Super_L"},
    {"SuperCtrlZ",
     "us",
     0,
     EView::kEdit,
     {XK_Super_L, XK_Control_L},
     XK_z,
     "+Super_L +Control_L +z -z -Control_L -Super_L"},
    // Keys without a virtual key or a character, alone.
    {"NumLockAlone", "us", 0, EView::kKnob, {}, XK_Num_Lock, "+Num_Lock -Num_Lock"},
    {"ScrollLockAlone", "us", 0, EView::kKnob, {}, XK_Scroll_Lock, "+Scroll_Lock -Scroll_Lock"},
    {"SuperAlone", "us", 0, EView::kKnob, {}, XK_Super_L, "+Super_L -Super_L"},
    {"ComposeAlone", "us", 0, EView::kKnob, {}, XK_Multi_key, "+Multi_key -Multi_key"},
    {"AltGrAlone", "de", 0, EView::kKnob, {}, kAltGr, "+ISO_Level3_Shift -ISO_Level3_Shift"},
    {"CapsLockAlone", "us", 0, EView::kKnob, {}, XK_Caps_Lock, "+Caps_Lock -Caps_Lock"},
    {"PauseAlone", "us", 0, EView::kKnob, {}, XK_Pause, "+Pause -Pause"},
    // An edit box uses whatever it gets.
    {"EditUsesGermanAltGrQ", "de", 0, EView::kEdit, {kAltGr}, XK_q, ""},
    {"EditUsesComposeKey", "us", 0, EView::kEdit, {}, XK_Multi_key, ""},
    {"EditUsesLetterCapsLock", "us", kCaps, EView::kEdit, {}, XK_b, ""},
    // A Russian or Greek group: the knob's keys by their Latin symbols, the
    // shortcuts it does not use (Ctrl+S) go on whole, as do the letters it
    // does not act on.
    {"KnobUsesDInTheRussianGroup", "us,ru", 0, EView::kKnob, {}, XK_d, "", 1},
    {"KnobUsesEInTheRussianGroup", "us,ru", 0, EView::kKnob, {}, XK_e, "", 1},
    {"KnobUsesDInTheGreekGroup", "us,gr", 0, EView::kKnob, {}, XK_d, "", 1},
    {"KnobUsesEInTheGreekGroupCapsLock", "us,gr", kCaps, EView::kKnob, {}, XK_e, "", 1},
    {"KnobLeavesBInTheRussianGroup", "us,ru", 0, EView::kKnob, {}, XK_b, "+b -b", 1},
    {"KnobLeavesCtrlSRussianFirst",
     "ru,us",
     0,
     EView::kKnob,
     {XK_Control_L},
     XK_s,
     "+Control_L +Cyrillic_yeru -Cyrillic_yeru -Control_L"},
    {"KnobLeavesCtrlSGreekFirst",
     "gr,us",
     0,
     EView::kKnob,
     {XK_Control_L},
     XK_s,
     "+Control_L +Greek_sigma -Greek_sigma -Control_L"},
    {"KnobLeavesCyrillicLetterRussianFirst", "ru,us", 0, EView::kKnob, {}, XK_b, "+Cyrillic_i -Cyrillic_i"},
    {"EditUsesCyrillicLetter", "us,ru", 0, EView::kEdit, {}, XK_d, "", 1},
    {"EditUsesGreekLetterGreekFirst", "gr,us", 0, EView::kEdit, {}, XK_d, ""},
    // Control with a letter beyond ASCII, which types nothing: a knob does
    // not use it and it goes on whole, as before.
    {"KnobLeavesCtrlCyrillicLetterRussianAlone",
     "ru",
     0,
     EView::kKnob,
     {XK_Control_L},
     XK_Cyrillic_ef,
     "+Control_L +Cyrillic_ef -Cyrillic_ef -Control_L"},
    {"KnobLeavesCtrlUmlaut",
     "de",
     0,
     EView::kKnob,
     {XK_Control_L},
     XK_odiaeresis,
     "+Control_L +odiaeresis -odiaeresis -Control_L"},
};

class CKeyHostTest : public CKeyTranslatorTest, public testing::WithParamInterface<SHostCase> {};

TEST_P(CKeyHostTest, AKeyReachesTheHostWhenTheEditorDidNotUseIt) {
  const SHostCase& c = GetParam();
  UseLayout(c.layout);
  m_keyboard->Lock(c.locked);
  m_keyboard->SetGroup(c.group);
  m_textField = c.view == EView::kEdit;
  m_host = kHost;
  // The view passes what it does not use on to the editor's window, as the
  // toolkit's widgets do.
  std::string acted;
  Recorder().SetHandler(
      m_view, [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        const bool down = message == WM_KEYDOWN || message == WM_KEYUP;
        if (!down && message != WM_CHAR)
          return std::nullopt;
        const bool uses = c.view == EView::kEdit ||
                          (message == WM_CHAR ? std::string("+-dDeE").find(char(wParam)) != std::string::npos
                                              : wParam == VK_UP || wParam == VK_DOWN || wParam == VK_SHIFT);
        if (uses) {
          if (message == WM_CHAR)
            acted += char(wParam);
          return 0;
        }
        PostMessage(m_parent, message, wParam, lParam);
        return 0;
      });
  std::vector<unsigned long> keys = c.held;
  keys.push_back(c.key);
  for (const unsigned long symbol : keys)
    Press(Code(symbol));
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    Release(Code(*it));
  EXPECT_EQ(HostKeys(), c.expected) << "the view acted on \"" << acted << "\"";
  Recorder().SetHandler(m_view, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CKeyHostTest, testing::ValuesIn(kHostCases),
                         [](const testing::TestParamInfo<SHostCase>& info) {
                           return std::string(info.param.name);
                         });

// Keys that come all at once reach the host in the order they came: a key
// given to the window system before one of Super's, which goes straight to
// the host, is decided first.
TEST_F(CKeyTranslatorTest, KeysComingAllAtOnceReachTheHostInTheirOrder) {
  UseLayout("us");
  m_host = kHost;
  // The view uses no key: it passes them on to the editor's window.
  Recorder().SetHandler(m_view,
                        [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
                          if (message != WM_KEYDOWN && message != WM_KEYUP && message != WM_CHAR)
                            return std::nullopt;
                          PostMessage(m_parent, message, wParam, lParam);
                          return 0;
                        });
  const unsigned int b = Code(XK_b), super = Code(XK_Super_L), z = Code(XK_z), numLock = Code(XK_Num_Lock);
  for (const XKeyEvent& event : {m_keyboard->Press(b), m_keyboard->Release(b), m_keyboard->Press(super),
                                 m_keyboard->Press(z), m_keyboard->Release(z), m_keyboard->Release(super),
                                 m_keyboard->Press(numLock), m_keyboard->Release(numLock)}) {
    if (event.type == KeyPress)
      m_keys.Press(m_parent, m_host, event, std::nullopt, false);
    else
      m_keys.Release(m_parent, m_host, event);
  }
  Pump();
  EXPECT_EQ(HostKeys(), "+b -b +Super_L +z -z -Super_L +Num_Lock -Num_Lock");
  Recorder().SetHandler(m_view, nullptr);
}

// A key that types several characters (the input method's text) goes on only
// when its key message and every one of them went unused; the input method's
// text is what the key types.
TEST_F(CKeyTranslatorTest, AKeyOfSeveralCharactersIsUsedWhenAnyOfThemIs) {
  UseLayout("de");
  m_host = kHost;
  for (const bool usesSecond : {false, true}) {
    SCOPED_TRACE(usesSecond ? "the second character used" : "none used");
    m_sent.clear();
    int characters = 0;
    std::string got;
    Recorder().SetHandler(m_view,
                          [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
                            if (message == WM_CHAR) {
                              got += char(wParam);
                              if (++characters == 2 && usesSecond)
                                return 0;
                            }
                            if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)
                              PostMessage(m_parent, message, wParam, lParam);
                            return 0;
                          });
    const unsigned int e = Code(XK_e);
    m_keys.Press(m_parent, m_host, m_keyboard->Press(e), std::string("\u00EA"), true);
    Pump();
    m_keys.Release(m_parent, m_host, m_keyboard->Release(e));
    Pump();
    EXPECT_EQ(got, "\u00EA");
    EXPECT_EQ(HostKeys(), usesSecond ? "" : "+e -e");
  }
  Recorder().SetHandler(m_view, nullptr);
}

// What the modifier bits stand for: AltGr's is not Alt's; a bit that an Alt
// key shares stays Alt; a keymap without Alt keys has Alt on Mod1.
TEST(KeymapRoles, AltGrSuperAndNumLockHaveBitsOfTheirOwn) {
  const Detail::SModifierRoles us = Detail::ModifierRolesOf(LayoutKeymap("us"));
  EXPECT_EQ(us.alt, unsigned(Mod1Mask));
  EXPECT_EQ(us.altGr, unsigned(Mod5Mask));
  EXPECT_EQ(us.super, unsigned(Mod4Mask));
  EXPECT_EQ(us.numLock, unsigned(Mod2Mask));
  Detail::SKeymap shared = LayoutKeymap("de");
  shared.modifierKeys[3].push_back(92); // AltGr's key on Alt's bit too
  EXPECT_EQ(Detail::ModifierRolesOf(shared).alt, unsigned(Mod1Mask));
  EXPECT_EQ(Detail::ModifierRolesOf(shared).altGr, unsigned(Mod5Mask));
  Detail::SKeymap bare;
  EXPECT_EQ(Detail::ModifierRolesOf(bare).alt, unsigned(Mod1Mask));
}

// A server without XKB gives the core mapping: a key's first two symbols,
// Shift choosing the second (a letter alone has its capital there), Num
// Lock a keypad key's second and Shift with it the first, Caps Lock
// upper-casing letters.
TEST(KeymapOfTheCoreMapping, ShiftNumLockAndCapsLockChooseAsTheCoreRulesSay) {
  const std::vector<unsigned long> symbols{XK_q,       NoSymbol, XK_2,        XK_at,
                                           XK_KP_Home, XK_KP_7,  XK_Num_Lock, NoSymbol};
  std::array<std::vector<unsigned int>, 8> modifierKeys{};
  modifierKeys[4] = {27}; // Num Lock on Mod2
  const Detail::SKeymap keymap = Detail::CoreKeymap(symbols, 2, 24, modifierKeys);
  const struct {
    unsigned int code, state;
    unsigned long expected;
  } cases[] = {
      {24, 0, XK_q},
      {24, ShiftMask, XK_Q},
      {24, LockMask, XK_Q},
      {25, 0, XK_2},
      {25, ShiftMask, XK_at},
      {25, LockMask, XK_2},
      {26, 0, XK_KP_Home},
      {26, Mod2Mask, XK_KP_7},
      {26, Mod2Mask | ShiftMask, XK_KP_Home},
      {26, ShiftMask, XK_KP_7},
      {27, 0, XK_Num_Lock},
      {28, 0, NoSymbol},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Detail::KeySymOf(keymap, c.code, c.state), c.expected) << c.code << " in state " << c.state;
  EXPECT_EQ(Detail::ModifierRolesOf(keymap).numLock, unsigned(Mod2Mask));
}

} // namespace
} // namespace Orrin::Platform::Testing
