#pragma once
// A keyboard's mapping as the X server has it (XKB): each key's symbols by
// group and level, the key types that choose the level from the modifiers,
// and the keys on each modifier bit; what a key gives in a modifier state,
// and what the modifier bits stand for. Read from the server, or written as
// a table (the tests' layouts).

#include <array>
#include <cstddef>
#include <vector>

struct _XDisplay;
struct _XkbDesc;

namespace Orrin::Platform::Detail {

// A key type: the modifiers it looks at and the level each combination of
// them chooses (combinations not listed choose the first level); a
// combination may leave some of its modifiers unconsumed (preserve), so that
// Caps Lock still makes a letter of the chosen level upper-case.
struct SKeyType {
  struct SLevel {
    unsigned int modifiers = 0;
    int level = 0;
    unsigned int preserve = 0;
  };
  unsigned int modifiers = 0;
  std::vector<SLevel> levels;
};

// A key's symbols: for each group its type (an index into the keymap's
// types) and its symbols by level.
struct SKeyDefinition {
  struct SGroup {
    int type = 0;
    std::vector<unsigned long> symbols;
  };
  std::vector<SGroup> groups;
};

struct SKeymap {
  std::vector<SKeyType> types;
  std::array<SKeyDefinition, 256> keys; // by key code
  // The key codes on each modifier bit: Shift, Lock, Control, Mod1 to Mod5.
  std::array<std::vector<unsigned int>, 8> modifierKeys;
};

// What the modifier bits stand for, from the symbols of the keys on them.
struct SModifierRoles {
  unsigned int alt = 0;     // Alt or Meta keys
  unsigned int altGr = 0;   // ISO_Level3_Shift or Mode_switch, no Alt key
  unsigned int super = 0;   // Super or Hyper keys, no Alt key
  unsigned int numLock = 0; // the Num_Lock key
};
SModifierRoles ModifierRolesOf(const SKeymap& keymap);

// The group a key is in under a state: the state's group bits, wrapped to
// the key's groups.
std::size_t GroupOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state);
// The symbol a key gives in a modifier state (its group from the state's
// group bits, wrapped; its level from its type; Caps Lock upper-casing a
// letter when the type leaves Lock unconsumed), NoSymbol for none.
unsigned long KeySymOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state);
// The key's first symbol: its first group's first level (else the first
// symbol of that group).
unsigned long BaseKeySymOf(const SKeymap& keymap, unsigned int keyCode);
// The key's Latin group in a state, as desktop toolkits match shortcuts: the
// state's group when its first symbol is no letter of another script
// (Cyrillic, Greek, ...: IsLetterOfAnotherScript), else the first of the
// key's groups whose first symbol is none; -1 when it has none (a Russian
// layout alone).
int LatinGroupOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state);
// The first symbol of the key's Latin group, what its virtual key is named
// after (Z for the key of Cyrillic_ya on a Russian and US keyboard, in
// either group); NoSymbol without one.
unsigned long ShortcutKeySymOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state);
// The symbol the key gives in its Latin group with the state's modifiers,
// NoSymbol without one.
unsigned long LatinKeySymOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state);

// The keymap of the core protocol's mapping, for a server without XKB: the
// rows of perCode symbols from minCode on, each key's first two symbols (its
// first group) by the core rules: Shift chooses the second (a letter alone
// has its capital there), Num Lock a keypad key's second and Shift with it
// the first, Caps Lock upper-cases a letter.
SKeymap CoreKeymap(const std::vector<unsigned long>& symbols, int perCode, unsigned int minCode,
                   const std::array<std::vector<unsigned int>, 8>& modifierKeys);

// The keymap of an XKB description (its types and symbols; the key codes
// from minCode to maxCode) and the modifier keys.
SKeymap KeymapOfXkb(const _XkbDesc& description, int minCode, int maxCode,
                    const std::array<std::vector<unsigned int>, 8>& modifierKeys);

// The server's keyboard mapping (XKB's types and symbols, the core modifier
// mapping); without XKB, the core mapping (CoreKeymap).
SKeymap ReadKeymap(_XDisplay* display);

} // namespace Orrin::Platform::Detail
