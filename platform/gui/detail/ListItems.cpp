/*
 * Edits the item vectors of list controls and works out search and scroll targets over them.
 * Inserting and deleting also adjust the positions the caller passes in, so a selection keeps
 * pointing at the same item. ScrolledFirstItem moves nothing: it returns the raw target, which the
 * caller still has to clamp.
 */
#include "platform/gui/detail/ListItems.h"

#include <cstdint>

#include "platform/TextCase.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform::Detail {

int InsertListItem(std::vector<SListItem>& items, int index, const char* text, std::initializer_list<int*> moving) {
  const int count = int(items.size());
  if (index == -1)
    index = count;
  if (index < 0 || index > count)
    return -1;
  SListItem item;
  item.text = text && reinterpret_cast<std::uintptr_t>(text) >= 0x10000 ? text : "";
  items.insert(items.begin() + index, std::move(item));
  // An insertion at 2 turns a position of 2 into 3 but leaves 1 alone; a position of -1 (none)
  // never moves, since index is at least 0 here.
  for (int* position : moving)
    if (*position >= index)
      ++*position;
  return index;
}

bool DeleteListItem(std::vector<SListItem>& items, int index, int& selection) {
  if (index < 0 || index >= int(items.size()))
    return false;
  items.erase(items.begin() + index);
  if (selection == index)
    selection = -1;
  else if (selection > index)
    --selection;
  return true;
}

int NextItemStartingWith(const std::vector<SListItem>& items, int start, char32_t character) {
  const int count = int(items.size());
  const char32_t folded = SimpleCaseFold(character);
  for (int step = 1; step <= count; ++step) {
    // With start 2 of 3 items the steps visit 0, 1 and then 2, so the start item is tried last.
    // Any negative start counts as -1, which makes item 0 the first candidate.
    const int index = ((start < 0 ? -1 : start) + step) % count;
    const std::string& text = items[std::size_t(index)].text;
    std::size_t length = 0;
    if (!text.empty() && SimpleCaseFold(Utf8CharacterAt(text, 0, length)) == folded)
      return index;
  }
  return -1;
}

int ScrolledFirstItem(HWND list, unsigned code, int first, int shown, int count) {
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  GetScrollInfo(list, SB_VERT, &info);
  switch (code) {
  case SB_LINEUP: return first - 1;
  case SB_LINEDOWN: return first + 1;
  case SB_PAGEUP: return first - shown;
  case SB_PAGEDOWN: return first + shown;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION: return info.nTrackPos;
  case SB_TOP: return 0;
  case SB_BOTTOM: return count;
  default: return first;
  }
}

} // namespace Orrin::Platform::Detail
