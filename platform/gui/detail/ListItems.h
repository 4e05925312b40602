#pragma once
// What the list controls (list boxes and drop-down lists) share: their items,
// inserting one, finding the item a typed character goes to, and where a
// request of the list's own scroll bar takes its first shown item.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform::Detail {

// The room left and right of an item's text, and the items a turn of the
// wheel scrolls.
constexpr int kTextPadding = 3;
constexpr int kWheelItems = 3;

struct SListItem {
  std::string text;
  LPARAM data = 0;
};

// Inserts an item at index (-1: at the end) with the text (a null or
// small-integer pointer inserts ""): its index, or -1 for an index outside
// the list. The indexes given that point at the index or below move with
// their items.
int InsertListItem(std::vector<SListItem>& items, int index, const char* text, std::initializer_list<int*> moving);
// Deletes the item at index: false for an index outside the list. The
// selection stays with its item (none when that item went).
bool DeleteListItem(std::vector<SListItem>& items, int index, int& selection);
// The next item after start, around the end, whose text (UTF-8) begins with
// the character in either case (Unicode's simple case folding, whatever the
// locale); -1 when none does.
int NextItemStartingWith(const std::vector<SListItem>& items, int start, char32_t character);
// The first item a list of count items that shows `shown` at a time shows
// after a request of its vertical bar (SB_LINEUP ...); first when the request
// does not scroll. Not yet within the list's bounds.
int ScrolledFirstItem(HWND list, unsigned code, int first, int shown, int count);

} // namespace Orrin::Platform::Detail
