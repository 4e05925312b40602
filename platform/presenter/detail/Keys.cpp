#include "platform/presenter/detail/Keys.h"

#include <X11/keysym.h>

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
      {XK_Meta_L, VK_MENU},         {XK_ISO_Level3_Shift, VK_RMENU}, {XK_Menu, VK_APPS},
      {XK_Caps_Lock, VK_CAPITAL},   {XK_Pause, VK_PAUSE},        {XK_KP_Multiply, VK_MULTIPLY},
      {XK_KP_Add, VK_ADD},          {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL},
      {XK_KP_Divide, VK_DIVIDE},    {XK_semicolon, VK_OEM_1},    {XK_equal, VK_OEM_PLUS},
      {XK_comma, VK_OEM_COMMA},     {XK_minus, VK_OEM_MINUS},    {XK_period, VK_OEM_PERIOD},
      {XK_slash, VK_OEM_2},         {XK_grave, VK_OEM_3},        {XK_bracketleft, VK_OEM_4},
      {XK_backslash, VK_OEM_5},     {XK_bracketright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7},
  };
  for (const SPair& pair : table)
    if (pair.keySym == keySym)
      return pair.key;
  return 0;
}

} // namespace Orrin::Platform::Detail
