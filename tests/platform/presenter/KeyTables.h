#pragma once
// Keyboards as tables, for the key translator's tests without an X server:
// the US, German, French, Russian and Greek layouts (alone or as groups of
// one keyboard) as the X server's XKB has them (their
// key types, the keys the tests type, the modifier keys on their bits), by
// the key codes of the evdev rules, and a keyboard that keeps the modifier
// and lock state as the server does and makes the key events it sends.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/presenter/detail/Keymap.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace Orrin::Platform::Testing {

// The modifier bits of these keyboards: Alt on Mod1, Num Lock on Mod2,
// Super and Hyper on Mod4, AltGr (ISO_Level3_Shift, Mode_switch) on Mod5.
inline constexpr unsigned int kNumLockBit = Mod2Mask;
inline constexpr unsigned int kLevelThreeBit = Mod5Mask;

// Symbols of keysymdef.h's technical and publishing sets, which keysym.h
// leaves out.
inline constexpr unsigned long kLeftArrow = 0x08FB;
inline constexpr unsigned long kUpArrow = 0x08FC;
inline constexpr unsigned long kDownArrow = 0x08FE;
inline constexpr unsigned long kEmDash = 0x0AA9;
inline constexpr unsigned long kEnDash = 0x0AAA;
inline constexpr unsigned long kOneEighth = 0x0AC3;
inline constexpr unsigned long kSevenEighths = 0x0AC6;
inline constexpr unsigned long kTradeMark = 0x0AC9;
inline constexpr unsigned long kRightSingleQuote = 0x0AD1;
inline constexpr unsigned long kRightDoubleQuote = 0x0AD3;

// The key types the layouts use, by index.
enum EKeyType {
  kOneLevel,
  kTwoLevel,
  kAlphabetic,
  kKeypad,
  kFourLevel,
  kFourLevelAlphabetic,
  kFourLevelSemialphabetic,
  kFourLevelPlusLock,
};

inline std::vector<Detail::SKeyType> StandardKeyTypes() {
  constexpr unsigned int S = ShiftMask, L = LockMask, N = kNumLockBit, T = kLevelThreeBit;
  return {
      {0, {}},
      {S, {{S, 1, 0}}},
      {S | L, {{S, 1, 0}, {L, 1, 0}}},
      {S | N, {{N, 1, 0}}},
      {S | T, {{S, 1, 0}, {T, 2, 0}, {S | T, 3, 0}}},
      {S | L | T, {{S, 1, 0}, {L, 1, 0}, {T, 2, 0}, {S | T, 3, 0}, {L | T, 3, 0}, {S | L | T, 2, 0}}},
      {S | L | T, {{S, 1, 0}, {L, 1, 0}, {T, 2, 0}, {S | T, 3, 0}, {L | T, 2, L}, {S | L | T, 3, L}}},
      {S | L | T,
       {{S, 1, 0}, {T, 2, 0}, {S | T, 3, 0}, {L, 4, 0}, {S | L, 1, 0}, {L | T, 2, 0}, {S | L | T, 3, 0}}},
  };
}

struct SKeyRow {
  unsigned int code;
  EKeyType type;
  std::vector<unsigned long> symbols;
};

// The keys all three layouts share: the modifiers and locks, a Compose key
// (as an option puts it on a spare key), function keys, the keypad.
inline std::vector<SKeyRow> CommonKeys() {
  return {
      {9, kOneLevel, {XK_Escape}},
      {22, kOneLevel, {XK_BackSpace}},
      {23, kTwoLevel, {XK_Tab, XK_ISO_Left_Tab}},
      {36, kOneLevel, {XK_Return}},
      {37, kOneLevel, {XK_Control_L}},
      {50, kOneLevel, {XK_Shift_L}},
      {62, kOneLevel, {XK_Shift_R}},
      {64, kTwoLevel, {XK_Alt_L, XK_Meta_L}},
      {65, kOneLevel, {XK_space}},
      {66, kOneLevel, {XK_Caps_Lock}},
      {71, kOneLevel, {XK_F5}},
      {76, kOneLevel, {XK_F10}},
      {77, kOneLevel, {XK_Num_Lock}},
      {78, kOneLevel, {XK_Scroll_Lock}},
      {79, kKeypad, {XK_KP_Home, XK_KP_7}},
      {80, kKeypad, {XK_KP_Up, XK_KP_8}},
      {82, kOneLevel, {XK_KP_Subtract}},
      {86, kOneLevel, {XK_KP_Add}},
      {92, kOneLevel, {XK_ISO_Level3_Shift}},
      {105, kOneLevel, {XK_Control_R}},
      {111, kOneLevel, {XK_Up}},
      {116, kOneLevel, {XK_Down}},
      {127, kOneLevel, {XK_Pause}},
      {133, kOneLevel, {XK_Super_L}},
      {134, kOneLevel, {XK_Super_R}},
      {135, kOneLevel, {XK_Menu}},
      {147, kOneLevel, {XK_Multi_key}},
      {203, kOneLevel, {XK_Mode_switch}},
      {205, kTwoLevel, {NoSymbol, XK_Meta_L}},
      {206, kTwoLevel, {NoSymbol, XK_Super_L}},
      {207, kTwoLevel, {NoSymbol, XK_Hyper_L}},
  };
}

inline std::vector<SKeyRow> UsKeys() {
  return {
      {10, kTwoLevel, {XK_1, XK_exclam}},
      {11, kTwoLevel, {XK_2, XK_at}},
      {16, kTwoLevel, {XK_7, XK_ampersand}},
      {20, kTwoLevel, {XK_minus, XK_underscore}},
      {21, kTwoLevel, {XK_equal, XK_plus}},
      {24, kAlphabetic, {XK_q, XK_Q}},
      {26, kAlphabetic, {XK_e, XK_E}},
      {29, kAlphabetic, {XK_y, XK_Y}},
      {38, kAlphabetic, {XK_a, XK_A}},
      {39, kAlphabetic, {XK_s, XK_S}},
      {40, kAlphabetic, {XK_d, XK_D}},
      {49, kTwoLevel, {XK_grave, XK_asciitilde}},
      {51, kTwoLevel, {XK_backslash, XK_bar}},
      {52, kAlphabetic, {XK_z, XK_Z}},
      {53, kAlphabetic, {XK_x, XK_X}},
      {56, kAlphabetic, {XK_b, XK_B}},
      {58, kAlphabetic, {XK_m, XK_M}},
      {91, kKeypad, {XK_KP_Delete, XK_KP_Decimal}},
      {108, kOneLevel, {XK_Alt_R}},
  };
}

inline std::vector<SKeyRow> GermanKeys() {
  return {
      {10, kFourLevel, {XK_1, XK_exclam, XK_onesuperior, XK_exclamdown}},
      {11, kFourLevel, {XK_2, XK_quotedbl, XK_twosuperior, kOneEighth}},
      {12, kFourLevel, {XK_3, XK_section, XK_threesuperior, XK_sterling}},
      {16, kFourLevel, {XK_7, XK_slash, XK_braceleft, kSevenEighths}},
      {17, kFourLevel, {XK_8, XK_parenleft, XK_bracketleft, kTradeMark}},
      {18, kFourLevel, {XK_9, XK_parenright, XK_bracketright, XK_plusminus}},
      {19, kFourLevel, {XK_0, XK_equal, XK_braceright, XK_degree}},
      {20, kFourLevelPlusLock, {XK_ssharp, XK_question, XK_backslash, XK_questiondown, 0x1001E9E}},
      {24, kFourLevelSemialphabetic, {XK_q, XK_Q, XK_at, XK_Greek_OMEGA}},
      {26, kFourLevelSemialphabetic, {XK_e, XK_E, XK_EuroSign, XK_EuroSign}},
      {29, kFourLevelSemialphabetic, {XK_z, XK_Z, kLeftArrow, XK_yen}},
      {35, kFourLevel, {XK_plus, XK_asterisk, XK_asciitilde, XK_macron}},
      {38, kFourLevelAlphabetic, {XK_a, XK_A, XK_ae, XK_AE}},
      {40, kFourLevelAlphabetic, {XK_d, XK_D, XK_eth, XK_ETH}},
      {47, kFourLevelSemialphabetic, {XK_odiaeresis, XK_Odiaeresis, XK_dead_doubleacute, XK_dead_belowdot}},
      {49, kFourLevel, {XK_dead_circumflex, XK_degree, 0x1002032, 0x1002033}},
      {51, kFourLevel, {XK_numbersign, XK_apostrophe, kRightSingleQuote, XK_dead_breve}},
      {52, kFourLevelSemialphabetic, {XK_y, XK_Y, XK_guillemotright, 0x100203A}},
      {53, kFourLevelSemialphabetic, {XK_x, XK_X, XK_guillemotleft, 0x1002039}},
      {56, kFourLevelSemialphabetic, {XK_b, XK_B, kRightDoubleQuote, kRightSingleQuote}},
      {58, kFourLevelSemialphabetic, {XK_m, XK_M, XK_mu, XK_masculine}},
      {61, kFourLevel, {XK_minus, XK_underscore, kEnDash, kEmDash}},
      {91, kKeypad, {XK_KP_Delete, XK_KP_Separator}},
      {94, kFourLevel, {XK_less, XK_greater, XK_bar, XK_dead_belowmacron}},
      {108, kOneLevel, {XK_ISO_Level3_Shift}},
  };
}

inline std::vector<SKeyRow> FrenchKeys() {
  return {
      {10, kFourLevel, {XK_ampersand, XK_1, XK_onesuperior, XK_exclamdown}},
      {11, kFourLevel, {XK_eacute, XK_2, XK_asciitilde, kOneEighth}},
      {13, kFourLevel, {XK_apostrophe, XK_4, XK_braceleft, XK_dollar}},
      {17, kFourLevel, {XK_underscore, XK_8, XK_backslash, kTradeMark}},
      {19, kFourLevel, {XK_agrave, XK_0, XK_at, XK_degree}},
      {21, kFourLevel, {XK_equal, XK_plus, XK_braceright, XK_dead_ogonek}},
      {24, kFourLevelAlphabetic, {XK_a, XK_A, XK_ae, XK_AE}},
      {25, kFourLevelSemialphabetic, {XK_z, XK_Z, XK_guillemotleft, XK_less}},
      {26, kFourLevelSemialphabetic, {XK_e, XK_E, XK_EuroSign, XK_cent}},
      {34, kFourLevel, {XK_dead_circumflex, XK_dead_diaeresis, XK_dead_diaeresis, XK_dead_abovering}},
      {38, kFourLevelSemialphabetic, {XK_q, XK_Q, XK_at, XK_Greek_OMEGA}},
      {40, kFourLevelAlphabetic, {XK_d, XK_D, XK_eth, XK_ETH}},
      {47, kFourLevelSemialphabetic, {XK_m, XK_M, XK_mu, XK_masculine}},
      {53, kFourLevelAlphabetic, {XK_x, XK_X, XK_guillemotright, 0x100201D}},
      {56, kFourLevelSemialphabetic, {XK_b, XK_B, kRightDoubleQuote, kRightSingleQuote}},
      {91, kKeypad, {XK_KP_Delete, XK_KP_Decimal}},
      {108, kOneLevel, {XK_ISO_Level3_Shift}},
  };
}

// The Russian and Greek layouts' letters and keys of their own (the keys of
// the US layout's table).
inline std::vector<SKeyRow> RussianKeys() {
  return {
      {10, kTwoLevel, {XK_1, XK_exclam}},
      {11, kTwoLevel, {XK_2, XK_quotedbl}},
      {16, kTwoLevel, {XK_7, XK_question}},
      {20, kTwoLevel, {XK_minus, XK_underscore}},
      {21, kTwoLevel, {XK_equal, XK_plus}},
      {24, kAlphabetic, {XK_Cyrillic_shorti, XK_Cyrillic_SHORTI}},
      {26, kAlphabetic, {XK_Cyrillic_u, XK_Cyrillic_U}},
      {29, kAlphabetic, {XK_Cyrillic_en, XK_Cyrillic_EN}},
      {38, kAlphabetic, {XK_Cyrillic_ef, XK_Cyrillic_EF}},
      {39, kAlphabetic, {XK_Cyrillic_yeru, XK_Cyrillic_YERU}},
      {40, kAlphabetic, {XK_Cyrillic_ve, XK_Cyrillic_VE}},
      {49, kAlphabetic, {XK_Cyrillic_io, XK_Cyrillic_IO}},
      {51, kTwoLevel, {XK_backslash, XK_slash}},
      {52, kAlphabetic, {XK_Cyrillic_ya, XK_Cyrillic_YA}},
      {53, kAlphabetic, {XK_Cyrillic_che, XK_Cyrillic_CHE}},
      {56, kAlphabetic, {XK_Cyrillic_i, XK_Cyrillic_I}},
      {58, kAlphabetic, {XK_Cyrillic_softsign, XK_Cyrillic_SOFTSIGN}},
      {91, kKeypad, {XK_KP_Delete, XK_KP_Separator}},
      {108, kOneLevel, {XK_ISO_Level3_Shift}},
  };
}

inline std::vector<SKeyRow> GreekKeys() {
  return {
      {10, kTwoLevel, {XK_1, XK_exclam}},
      {11, kFourLevel, {XK_2, XK_at, XK_onehalf, XK_twosuperior}},
      {16, kTwoLevel, {XK_7, XK_ampersand}},
      {20, kTwoLevel, {XK_minus, XK_underscore}},
      {21, kTwoLevel, {XK_equal, XK_plus}},
      {24, kFourLevel, {XK_semicolon, XK_colon, XK_periodcentered, NoSymbol}},
      {26, kFourLevelSemialphabetic, {XK_Greek_epsilon, XK_Greek_EPSILON, XK_EuroSign, NoSymbol}},
      {29, kFourLevelSemialphabetic, {XK_Greek_upsilon, XK_Greek_UPSILON, 0x10003D2, 0x10003D2}},
      {38, kAlphabetic, {XK_Greek_alpha, XK_Greek_ALPHA}},
      {39, kAlphabetic, {XK_Greek_sigma, XK_Greek_SIGMA}},
      {40, kFourLevelSemialphabetic, {XK_Greek_delta, XK_Greek_DELTA, kDownArrow, kUpArrow}},
      {49, kTwoLevel, {XK_grave, XK_asciitilde}},
      {51, kTwoLevel, {XK_backslash, XK_bar}},
      {52, kFourLevelAlphabetic, {XK_Greek_zeta, XK_Greek_ZETA, 0x100037D, 0x10003FF}},
      {53, kAlphabetic, {XK_Greek_chi, XK_Greek_CHI}},
      {56, kFourLevelSemialphabetic, {XK_Greek_beta, XK_Greek_BETA, 0x10003D0, NoSymbol}},
      {58, kAlphabetic, {XK_Greek_mu, XK_Greek_MU}},
      {91, kKeypad, {XK_KP_Delete, XK_KP_Decimal}},
      {108, kOneLevel, {XK_ISO_Level3_Shift}},
  };
}

inline std::vector<SKeyRow> LayoutKeys(const std::string& layout) {
  std::vector<SKeyRow> rows = CommonKeys();
  const std::vector<SKeyRow> own = layout == "de"   ? GermanKeys()
                                   : layout == "fr" ? FrenchKeys()
                                   : layout == "ru" ? RussianKeys()
                                   : layout == "gr" ? GreekKeys()
                                                    : UsKeys();
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}

// A layout, "us", "de", "fr", "ru" or "gr", or several, one a group
// ("ru,us"); a key that a later layout's table lacks keeps the first's
// symbols in that group.
inline Detail::SKeymap LayoutKeymap(const std::string& layouts) {
  Detail::SKeymap keymap;
  keymap.types = StandardKeyTypes();
  std::vector<std::string> names;
  for (std::size_t start = 0; start <= layouts.size();) {
    const std::size_t comma = std::min(layouts.find(',', start), layouts.size());
    names.push_back(layouts.substr(start, comma - start));
    start = comma + 1;
  }
  const std::string layout = names.front();
  for (const std::string& name : names) {
    std::vector<Detail::SKeyDefinition::SGroup> seen(256);
    std::vector<bool> has(256, false);
    for (const SKeyRow& row : LayoutKeys(name)) {
      seen[row.code] = Detail::SKeyDefinition::SGroup{int(row.type), row.symbols};
      has[row.code] = true;
    }
    for (unsigned int code = 0; code < 256; ++code) {
      auto& groups = keymap.keys[code].groups;
      if (has[code])
        groups.push_back(seen[code]);
      else if (!groups.empty())
        groups.push_back(groups.front());
    }
  }
  // Shift, Lock, Control, Mod1 (Alt; the US layout's right Alt too), Mod2
  // (Num Lock), Mod3, Mod4 (Super, Hyper), Mod5 (AltGr).
  keymap.modifierKeys = {
      {{50, 62},
       {66},
       {37, 105},
       layout == "us" ? std::vector<unsigned int>{64, 108, 205} : std::vector<unsigned int>{64, 205},
       {77},
       {},
       {133, 134, 206, 207},
       {92, 203}}};
  return keymap;
}

// The first symbol of a key in a group (its first level that has one).
inline unsigned long FirstSymbolOf(const Detail::SKeymap& keymap, unsigned int code, std::size_t group = 0) {
  const Detail::SKeyDefinition& key = keymap.keys[code & 0xFF];
  if (group < key.groups.size())
    for (const unsigned long symbol : key.groups[group].symbols)
      if (symbol != NoSymbol)
        return symbol;
  return NoSymbol;
}

// The key code whose first symbol is the symbol, in the first group that has
// such a key ("z" on a Russian and US keyboard is the key of Cyrillic_ya), 0
// for none.
inline unsigned int KeyCodeOf(const Detail::SKeymap& keymap, unsigned long symbol) {
  for (std::size_t group = 0; group < 4; ++group)
    for (unsigned int code = 8; code < 256; ++code)
      if (FirstSymbolOf(keymap, code, group) == symbol)
        return code;
  return 0;
}

// A keyboard as the server keeps its state: the modifier bits of the keys
// held, and Caps Lock and Num Lock locked by their presses. Each event
// carries the state before it, as the server's do.
class CTestKeyboard {
public:
  explicit CTestKeyboard(const Detail::SKeymap& keymap) : m_keymap(keymap) {}

  void Lock(unsigned int bits) { m_locked |= bits; }
  // The group the keys type in (the server's group, as a group switch
  // chooses it).
  void SetGroup(unsigned int group) { m_group = group; }

  unsigned int State() const {
    unsigned int state = m_locked | (m_group << 13);
    for (const unsigned int code : m_held)
      state |= BitOf(code);
    return state;
  }

  XKeyEvent Press(unsigned int code) {
    const XKeyEvent event = Event(KeyPress, code);
    m_held.push_back(code);
    const unsigned long symbol = FirstSymbolOf(m_keymap, code);
    if (symbol == XK_Caps_Lock)
      m_locked ^= LockMask;
    else if (symbol == XK_Num_Lock)
      m_locked ^= kNumLockBit;
    return event;
  }

  XKeyEvent Release(unsigned int code) {
    const XKeyEvent event = Event(KeyRelease, code);
    m_held.erase(std::remove(m_held.begin(), m_held.end(), code), m_held.end());
    return event;
  }

private:
  unsigned int BitOf(unsigned int code) const {
    unsigned int bits = 0;
    for (unsigned int bit = 0; bit < 8; ++bit) {
      const std::vector<unsigned int>& keys = m_keymap.modifierKeys[bit];
      // Locks lock; they are not held.
      if (bit != 1 && std::find(keys.begin(), keys.end(), code) != keys.end() && (1u << bit) != kNumLockBit)
        bits |= 1u << bit;
    }
    // A key on no modifier bit that shifts a level (the right AltGr key).
    if (FirstSymbolOf(m_keymap, code) == XK_ISO_Level3_Shift)
      bits |= kLevelThreeBit;
    return bits;
  }

  XKeyEvent Event(int type, unsigned int code) {
    XKeyEvent event{};
    event.type = type;
    event.keycode = code;
    event.state = State();
    event.time = ++m_time;
    event.same_screen = True;
    return event;
  }

  const Detail::SKeymap& m_keymap;
  std::vector<unsigned int> m_held;
  unsigned int m_locked = 0;
  unsigned int m_group = 0;
  Time m_time = 0;
};

} // namespace Orrin::Platform::Testing
