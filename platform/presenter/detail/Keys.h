#pragma once
// X key symbols as the window system's virtual keys, and the text they type.

#include <cstdint>
#include <string>

namespace Orrin::Platform::Detail {

// The virtual key of a key symbol (a key's unshifted symbol), 0 for none.
int VirtualKeyOfKeySym(unsigned long keySym);

// The UTF-8 text a key symbol types, as Xlib's lookup gives it without an
// input method: Latin-1 and Unicode symbols, the keypad's, the control keys'
// (Return "\r", Tab, BackSpace, Escape, Delete), and the other symbols of the
// common layouts (EuroSign "€", the arrows, typographic marks); with Control
// held, the control character of a character from "@" to "~" (Ctrl+A 1) and
// of a few digits, and nothing for a character beyond ASCII (Ctrl+ü, Ctrl+ф,
// as Xlib's lookup has it under UTF-8). Empty for symbols that type nothing
// (modifiers, function and dead keys). Unlike Xlib's lookup, Shift+Tab's
// symbol (ISO_Left_Tab) types a Tab, as the window system's Shift+Tab does.
std::string TextOfKeySym(unsigned long keySym, bool control);

// The character a key symbol stands for (Latin-1, Unicode symbols, the legacy
// sets as keysymdef.h names them, the keypad's and the control keys'), 0 for
// none.
std::uint32_t CharacterOfKeySym(unsigned long keySym);

// Whether the symbol is a character of a script other than Latin (Cyrillic,
// Greek, Arabic, Hebrew, ...): not Latin, its extensions, nor the
// punctuation and symbols all scripts share. Such a key's shortcuts are its
// Latin symbol's.
bool IsLetterOfAnotherScript(unsigned long keySym);

// The upper-case symbol of a letter (of any script Xlib pairs cases of), the
// symbol itself for any other: what Caps Lock makes of a key whose type
// leaves Lock alone.
unsigned long UpperCaseKeySym(unsigned long keySym);

} // namespace Orrin::Platform::Detail
