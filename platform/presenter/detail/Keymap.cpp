/*
 * Builds an SKeymap from the X server's keyboard data and works out from it which symbol a key
 * gives in a modifier state. ReadKeymap collects the modifier keys first, then hands XKB's types
 * and symbols to KeymapOfXkb, or the core table to CoreKeymap when XKB gives none. Both produce
 * the same structure, so the lookups need not know its source. A lookup picks the key's group
 * first, then a level within it through the group's key type, and keeps no state between calls.
 */
#include "platform/presenter/detail/Keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/presenter/detail/Keys.h"

namespace Orrin::Platform::Detail {

SModifierRoles ModifierRolesOf(const SKeymap& keymap) {
  SModifierRoles roles;
  for (unsigned int bit = 0; bit < 8; ++bit) {
    bool alt = false, altGr = false, super = false, numLock = false;
    // Symbols of every group and level count, so a key with Meta only on its shifted level still
    // makes its bit an Alt bit.
    for (const unsigned int code : keymap.modifierKeys[bit])
      for (const SKeyDefinition::SGroup& group : keymap.keys[code & 0xFF].groups)
        for (const unsigned long symbol : group.symbols) {
          alt = alt || symbol == XK_Alt_L || symbol == XK_Alt_R || symbol == XK_Meta_L || symbol == XK_Meta_R;
          altGr = altGr || symbol == XK_ISO_Level3_Shift || symbol == XK_Mode_switch;
          super = super || symbol == XK_Super_L || symbol == XK_Super_R || symbol == XK_Hyper_L ||
                  symbol == XK_Hyper_R;
          numLock = numLock || symbol == XK_Num_Lock;
        }
    // Shift, Lock and Control are what they are, whatever keys they hold.
    if (bit < 3)
      continue;
    // A bit that an Alt key is on stays Alt (the Alt shortcuts keep working
    // on a keymap that puts AltGr or Super there too).
    const unsigned int mask = 1u << bit;
    if (alt)
      roles.alt |= mask;
    else if (altGr)
      roles.altGr |= mask;
    else if (super)
      roles.super |= mask;
    // Tested apart from the chain above, so one bit can be Num Lock's and also AltGr's or Super's,
    // but not Alt's.
    if (numLock && !alt)
      roles.numLock |= mask;
  }
  // A keymap without Alt keys on any bit: Mod1, where X puts Alt.
  if (!roles.alt && !((roles.altGr | roles.super | roles.numLock) & Mod1Mask))
    roles.alt = Mod1Mask;
  return roles;
}

namespace {

// The symbol of a group of a key with the modifiers of the state.
unsigned long KeySymOfGroup(const SKeymap& keymap, const SKeyDefinition::SGroup& symbols, unsigned int state) {
  // Level 0 stands when the type index is out of range or no entry matches the held modifiers.
  int level = 0;
  unsigned int consumed = 0;
  if (symbols.type >= 0 && std::size_t(symbols.type) < keymap.types.size()) {
    const SKeyType& type = keymap.types[std::size_t(symbols.type)];
    // All the type's modifiers count as consumed even when no entry matches; only a matching
    // entry's preserve gives some back.
    consumed = type.modifiers;
    const unsigned int held = state & type.modifiers;
    // The match is exact over the type's own modifiers: for a type that looks at Shift alone,
    // Shift with Control held still compares as Shift.
    for (const SKeyType::SLevel& entry : type.levels)
      if (entry.modifiers == held) {
        level = entry.level;
        consumed &= ~entry.preserve;
        break;
      }
  }
  unsigned long symbol = level >= 0 && std::size_t(level) < symbols.symbols.size()
                             ? symbols.symbols[std::size_t(level)]
                             : NoSymbol;
  // With a type that ignores Lock, Caps Lock turns "a" into "A" here. When the type consumes Lock,
  // the level has already taken it into account and the symbol stays as it is.
  if ((state & LockMask) && !(consumed & LockMask))
    symbol = UpperCaseKeySym(symbol);
  return symbol;
}

// A group's first symbol (its first level, else the first it has).
unsigned long FirstKeySymOf(const SKeyDefinition::SGroup& group) {
  for (const unsigned long symbol : group.symbols)
    if (symbol != NoSymbol)
      return symbol;
  return NoSymbol;
}

} // namespace

std::size_t GroupOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state) {
  const SKeyDefinition& key = keymap.keys[keyCode & 0xFF];
  // The group is in bits 13 and 14: state 0x2000 is group 1, which a key with two groups uses and
  // a key with one wraps to 0. A key without groups also gives 0, so callers check for that before
  // indexing.
  return key.groups.empty() ? 0 : ((state >> 13) & 3) % key.groups.size();
}

unsigned long KeySymOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state) {
  const SKeyDefinition& key = keymap.keys[keyCode & 0xFF];
  if (key.groups.empty())
    return NoSymbol;
  return KeySymOfGroup(keymap, key.groups[GroupOf(keymap, keyCode, state)], state);
}

unsigned long BaseKeySymOf(const SKeymap& keymap, unsigned int keyCode) {
  const SKeyDefinition& key = keymap.keys[keyCode & 0xFF];
  return key.groups.empty() ? NoSymbol : FirstKeySymOf(key.groups.front());
}

int LatinGroupOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state) {
  const SKeyDefinition& key = keymap.keys[keyCode & 0xFF];
  const auto latin = [&](std::size_t group) {
    const unsigned long symbol = FirstKeySymOf(key.groups[group]);
    // Symbols without a character, such as F1 or Shift, pass too, so these keys stay in the active
    // group.
    return symbol != NoSymbol && !IsLetterOfAnotherScript(symbol);
  };
  if (key.groups.empty())
    return -1;
  const std::size_t active = GroupOf(keymap, keyCode, state);
  // The active group goes first, so with two Latin layouts a shortcut follows the one in use.
  if (latin(active))
    return int(active);
  for (std::size_t group = 0; group < key.groups.size(); ++group)
    if (latin(group))
      return int(group);
  return -1;
}

unsigned long ShortcutKeySymOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state) {
  const int group = LatinGroupOf(keymap, keyCode, state);
  // The held modifiers do not choose the level here: the Z key gives "z" with or without Shift,
  // where LatinKeySymOf gives "Z" with it.
  return group < 0 ? NoSymbol : FirstKeySymOf(keymap.keys[keyCode & 0xFF].groups[std::size_t(group)]);
}

unsigned long LatinKeySymOf(const SKeymap& keymap, unsigned int keyCode, unsigned int state) {
  const int group = LatinGroupOf(keymap, keyCode, state);
  return group < 0 ? NoSymbol
                   : KeySymOfGroup(keymap, keymap.keys[keyCode & 0xFF].groups[std::size_t(group)], state);
}

namespace {

bool IsKeypadKeySym(unsigned long symbol) { return symbol >= XK_KP_Space && symbol <= XK_KP_Equal; }

} // namespace

SKeymap CoreKeymap(const std::vector<unsigned long>& symbols, int perCode, unsigned int minCode,
                   const std::array<std::vector<unsigned int>, 8>& modifierKeys) {
  SKeymap keymap;
  keymap.modifierKeys = modifierKeys;
  if (perCode <= 0)
    return keymap;
  // Only whole rows are read; symbols left over at the end are dropped.
  for (std::size_t row = 0; (row + 1) * std::size_t(perCode) <= symbols.size(); ++row) {
    const unsigned int code = minCode + unsigned(row);
    if (code > 255)
      break;
    const unsigned long first = symbols[row * std::size_t(perCode)];
    unsigned long second = perCode > 1 ? symbols[row * std::size_t(perCode) + 1] : NoSymbol;
    if (first == NoSymbol && second == NoSymbol)
      continue;
    // A lone "a" becomes the pair "a", "A" and gets Shift's type; a lone Return has no capital, so
    // both are equal and it gets the one-level type.
    if (second == NoSymbol)
      second = UpperCaseKeySym(first);
    // The types below: one level, Shift's second, the keypad's.
    const int type = IsKeypadKeySym(second) ? 2 : first == second ? 0 : 1;
    keymap.keys[code].groups.push_back(SKeyDefinition::SGroup{type, {first, second}});
  }
  // Num Lock gives a keypad key's second level, Shift with it the first.
  const unsigned int numLock = ModifierRolesOf(keymap).numLock;
  // The order must match the indices given above. With Num Lock on 0x10, a keypad key takes level
  // 1 for 0x10 and level 0 for 0x11. No type lists Lock, so Caps Lock is left for KeySymOfGroup to
  // apply.
  keymap.types = {
      SKeyType{0, {}},
      SKeyType{ShiftMask, {{ShiftMask, 1, 0}}},
      SKeyType{ShiftMask | numLock, {{ShiftMask, 1, 0}, {numLock, 1, 0}, {ShiftMask | numLock, 0, 0}}},
  };
  return keymap;
}

SKeymap KeymapOfXkb(const XkbDescRec& description, int minCode, int maxCode,
                    const std::array<std::vector<unsigned int>, 8>& modifierKeys) {
  SKeymap keymap;
  keymap.modifierKeys = modifierKeys;
  // (XkbKeyNumGroups and the others take a pointer they do not write.)
  auto* xkb = const_cast<XkbDescRec*>(&description);
  if (!xkb->map || !xkb->map->types)
    return keymap;
  for (int i = 0; i < xkb->map->num_types; ++i) {
    const XkbKeyTypeRec& source = xkb->map->types[i];
    SKeyType type;
    type.modifiers = source.mods.mask;
    for (int j = 0; j < source.map_count; ++j) {
      const XkbKTMapEntryRec& entry = source.map[j];
      // An entry whose virtual modifiers are on no real modifier is not used.
      if (!entry.active)
        continue;
      // preserve runs parallel to the map, hence the same index j, and is null for a type that
      // preserves nothing.
      type.levels.push_back(
          SKeyType::SLevel{entry.mods.mask, entry.level, source.preserve ? source.preserve[j].mask : 0u});
    }
    // Every type is added, even one without levels, since the groups below refer to types by XKB's
    // own index.
    keymap.types.push_back(std::move(type));
  }
  for (int code = std::max(int(xkb->min_key_code), minCode);
       code <= std::min(int(xkb->max_key_code), maxCode); ++code) {
    SKeyDefinition& key = keymap.keys[std::size_t(code) & 0xFF];
    // A key with no groups keeps an empty list, for which the lookups give NoSymbol.
    const int groups = XkbKeyNumGroups(xkb, code);
    for (int group = 0; group < groups; ++group) {
      SKeyDefinition::SGroup symbols;
      symbols.type = XkbKeyKeyTypeIndex(xkb, code, group);
      const int width = XkbKeyGroupWidth(xkb, code, group);
      for (int level = 0; level < width; ++level)
        symbols.symbols.push_back(XkbKeySymEntry(xkb, code, level, group));
      key.groups.push_back(std::move(symbols));
    }
  }
  return keymap;
}

SKeymap ReadKeymap(Display* display) {
  SKeymap keymap;
  int minCode = 8, maxCode = 255;
  XDisplayKeycodes(display, &minCode, &maxCode);
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    // The map is eight rows of max_keypermod key codes; a zero is an unused slot.
    for (int bit = 0; bit < 8; ++bit)
      for (int i = 0; i < map->max_keypermod; ++i)
        if (const KeyCode code = map->modifiermap[bit * map->max_keypermod + i])
          keymap.modifierKeys[std::size_t(bit)].push_back(code);
    XFreeModifiermap(map);
  }
  XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (!xkb || !xkb->map || !xkb->map->types) {
    if (xkb)
      XkbFreeKeyboard(xkb, 0, True);
    // Without XKB: the core mapping.
    int perCode = 0;
    KeySym* core = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    std::vector<unsigned long> symbols;
    if (core) {
      // Copied so that Xlib's array can be freed at once. Key codes 8 to 255 make 248 rows of
      // perCode symbols.
      symbols.assign(core, core + std::size_t(maxCode - minCode + 1) * std::size_t(std::max(perCode, 0)));
      XFree(core);
    }
    return CoreKeymap(symbols, perCode, unsigned(minCode), keymap.modifierKeys);
  }
  // The result holds its own copies of the modifier keys, types and symbols, so the description
  // can be freed afterwards.
  keymap = KeymapOfXkb(*xkb, minCode, maxCode, keymap.modifierKeys);
  XkbFreeKeyboard(xkb, 0, True);
  return keymap;
}

} // namespace Orrin::Platform::Detail
