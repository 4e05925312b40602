#include "platform/presenter/detail/Keys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/TextCase.h"
#include "platform/gui/WindowConstants.h"

namespace Orrin::Platform::Detail {

int VirtualKeyOfKeySym(unsigned long keySym) {
  if (keySym >= XK_a && keySym <= XK_z)
    return int('A' + (keySym - XK_a));
  if (keySym >= XK_A && keySym <= XK_Z)
    return int('A' + (keySym - XK_A));
  if (keySym >= XK_0 && keySym <= XK_9)
    return int('0' + (keySym - XK_0));
  if (keySym >= XK_F1 && keySym <= XK_F12)
    return VK_F1 + int(keySym - XK_F1);
  if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
    return VK_NUMPAD0 + int(keySym - XK_KP_0);
  struct SPair {
    unsigned long keySym;
    int key;
  };
  // AltGr (ISO_Level3_Shift, Mode_switch) is not Alt: it has no virtual key.
  static constexpr SPair table[] = {
      {XK_space, VK_SPACE},         {XK_Return, VK_RETURN},      {XK_KP_Enter, VK_RETURN},
      {XK_Tab, VK_TAB},             {XK_ISO_Left_Tab, VK_TAB},   {XK_BackSpace, VK_BACK},
      {XK_Escape, VK_ESCAPE},       {XK_Delete, VK_DELETE},      {XK_KP_Delete, VK_DELETE},
      {XK_Insert, VK_INSERT},       {XK_KP_Insert, VK_INSERT},   {XK_Home, VK_HOME},
      {XK_KP_Home, VK_HOME},        {XK_End, VK_END},            {XK_KP_End, VK_END},
      {XK_Prior, VK_PRIOR},         {XK_KP_Prior, VK_PRIOR},     {XK_Next, VK_NEXT},
      {XK_KP_Next, VK_NEXT},        {XK_Left, VK_LEFT},          {XK_KP_Left, VK_LEFT},
      {XK_Up, VK_UP},               {XK_KP_Up, VK_UP},           {XK_Right, VK_RIGHT},
      {XK_KP_Right, VK_RIGHT},      {XK_Down, VK_DOWN},          {XK_KP_Down, VK_DOWN},
      {XK_Shift_L, VK_SHIFT},       {XK_Shift_R, VK_RSHIFT},     {XK_Control_L, VK_CONTROL},
      {XK_Control_R, VK_RCONTROL},  {XK_Alt_L, VK_MENU},         {XK_Alt_R, VK_RMENU},
      {XK_Meta_L, VK_MENU},         {XK_Meta_R, VK_RMENU},       {XK_Menu, VK_APPS},
      {XK_Super_L, VK_LWIN},        {XK_Super_R, VK_RWIN},       {XK_Caps_Lock, VK_CAPITAL},
      {XK_Num_Lock, VK_NUMLOCK},    {XK_Scroll_Lock, VK_SCROLL}, {XK_Pause, VK_PAUSE},
      {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},        {XK_KP_Subtract, VK_SUBTRACT},
      {XK_KP_Decimal, VK_DECIMAL},  {XK_KP_Separator, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},   {XK_semicolon, VK_OEM_1},
      {XK_equal, VK_OEM_PLUS},      {XK_comma, VK_OEM_COMMA},    {XK_minus, VK_OEM_MINUS},
      {XK_period, VK_OEM_PERIOD},   {XK_slash, VK_OEM_2},        {XK_grave, VK_OEM_3},
      {XK_bracketleft, VK_OEM_4},   {XK_backslash, VK_OEM_5},    {XK_bracketright, VK_OEM_6},
      {XK_apostrophe, VK_OEM_7},
  };
  for (const SPair& pair : table)
    if (pair.keySym == keySym)
      return pair.key;
  return 0;
}

std::uint32_t CharacterOfKeySym(unsigned long keySym) {
  if ((keySym >= 0x20 && keySym <= 0x7E) || (keySym >= 0xA0 && keySym <= 0xFF))
    return std::uint32_t(keySym);
  // Unicode symbols (0x01000000 + the character), those of Latin-1's
  // characters too, as Xlib converts them; no control characters.
  if (keySym >= 0x01000020 && keySym <= 0x0110FFFF) {
    const auto code = std::uint32_t(keySym - 0x01000000);
    return (code >= 0xD800 && code <= 0xDFFF) || (code >= 0x7F && code < 0xA0) ? 0 : code;
  }
  if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
    return std::uint32_t('0' + (keySym - XK_KP_0));
  struct SPair {
    unsigned long keySym;
    std::uint32_t character;
  };
  static constexpr SPair table[] = {
      // The control keys and the keypad; Shift+Tab's symbol (ISO_Left_Tab) is
      // the Tab key's, which Xlib's lookup types nothing of: the window
      // system's Shift+Tab is Tab with Shift held.
      {XK_BackSpace, 0x08}, {XK_Tab, 0x09}, {XK_Linefeed, 0x0A}, {XK_Clear, 0x0B}, {XK_Return, 0x0D},
      {XK_Escape, 0x1B}, {XK_Delete, 0x7F}, {XK_KP_Space, ' '}, {XK_KP_Tab, 0x09}, {XK_KP_Enter, 0x0D},
      {XK_KP_Equal, '='}, {XK_KP_Multiply, '*'}, {XK_KP_Add, '+'}, {XK_KP_Separator, ','},
      {XK_KP_Subtract, '-'}, {XK_KP_Decimal, '.'}, {XK_KP_Divide, '/'}, {XK_ISO_Left_Tab, 0x09},
  };
  for (const SPair& pair : table)
    if (pair.keySym == keySym)
      return pair.character;
  // The legacy sets beyond Latin-1 (Latin 2 to 9, Cyrillic, Greek, Arabic,
  // Hebrew, Thai, Korean, Armenian, technical, publishing, ...), as
  // keysymdef.h names their characters.
  static constexpr SPair legacy[] = {
#include "platform/presenter/detail/KeySymCharacters.inc"
  };
  const auto found = std::lower_bound(std::begin(legacy), std::end(legacy), keySym,
                                      [](const SPair& pair, unsigned long symbol) { return pair.keySym < symbol; });
  if (found != std::end(legacy) && found->keySym == keySym)
    return found->character;
  return 0;
}

bool IsLetterOfAnotherScript(unsigned long keySym) {
  const std::uint32_t c = CharacterOfKeySym(keySym);
  // Latin, its extensions, and the punctuation, symbols and forms every
  // script shares, are not.
  const struct {
    std::uint32_t first, last;
  } shared[] = {
      {0x0000, 0x036F}, {0x1D00, 0x1DBF}, {0x1E00, 0x1EFF}, {0x2000, 0x2BFF}, {0x2C60, 0x2C7F},
      {0x2E00, 0x2E7F}, {0xA720, 0xA7FF}, {0xAB30, 0xAB6F}, {0xFB00, 0xFB06}, {0xFE00, 0xFE0F},
      {0xFF00, 0xFF5E},
  };
  if (c == 0)
    return false;
  for (const auto& range : shared)
    if (c >= range.first && c <= range.last)
      return false;
  return true;
}

std::string TextOfKeySym(unsigned long keySym, bool control) {
  std::uint32_t character = CharacterOfKeySym(keySym);
  if (character == 0)
    return {};
  if (control) {
    // As Xlib's lookup makes them (Ctrl+2 NUL, Ctrl+3 to Ctrl+7 Escape to
    // Unit Separator, Ctrl+8 Delete, Ctrl+/ Unit Separator); a character
    // beyond ASCII (a letter of any script, Latin-1's too) types nothing.
    if (character >= 0x80)
      return {};
    if ((character >= '@' && character < 0x7F) || character == ' ')
      character &= 0x1F;
    else if (character == '2')
      character = 0;
    else if (character >= '3' && character <= '7')
      character = character - '3' + 0x1B;
    else if (character == '8')
      character = 0x7F;
    else if (character == '/')
      character = '_' & 0x1F;
  }
  std::string text;
  AppendUtf8(text, char32_t(character));
  return text;
}

unsigned long UpperCaseKeySym(unsigned long keySym) {
  // Xlib's case pairs (Latin, Cyrillic, Greek, Armenian, Georgian, ...).
  KeySym lower = NoSymbol, upper = NoSymbol;
  XConvertCase(KeySym(keySym), &lower, &upper);
  return upper;
}

} // namespace Orrin::Platform::Detail
