// Cursors: the built-in shapes, cursors loaded from files and the current
// cursor.

#include <string>
#include <vector>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "platform/Shell.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/CursorFile.h"
#include "platform/gui/detail/Desktop.h"

namespace Orrin::Platform {

namespace {

// A builtinId of 0 marks a cursor loaded from a file; built-in entries carry their id and a size
// but no pixels.
struct SCursorEntry {
  int builtinId = 0;
  Detail::SCursorImage image;
};

// Cursor handles: built-in ones are made once and live for the process;
// loaded ones until DestroyCursor. Guarded by the desktop lock.
struct SCursorTable {
  // Keyed by the handle's numeric value. The table owns the entries, so erasing one frees its
  // pixels.
  std::unordered_map<std::uintptr_t, std::unique_ptr<SCursorEntry>> entries;
  std::unordered_map<int, HCURSOR> builtins;
  // Handles are numbers from this counter, not addresses, and rise by 4 without reuse, so a
  // destroyed cursor's handle does not come to mean a later one.
  std::uintptr_t next = 0x40000;
};

SCursorTable& Cursors() {
  // Allocated once and not deleted, so the table stays usable while other static objects are
  // destroyed at exit.
  static SCursorTable* table = new SCursorTable;
  return *table;
}

const int kBuiltinIds[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                           32644, 32645, 32646, 32648, 32649, 32650};

// Looks the handle up without dereferencing it, so a null or stale one simply gives nullptr. The
// caller holds the desktop lock, and keeps it while using the entry.
SCursorEntry* FindCursor(HCURSOR cursor) {
  auto found = Cursors().entries.find(reinterpret_cast<std::uintptr_t>(cursor));
  return found == Cursors().entries.end() ? nullptr : found->second.get();
}

HCURSOR AddCursor(std::unique_ptr<SCursorEntry> entry) {
  SCursorTable& table = Cursors();
  const HCURSOR handle = reinterpret_cast<HCURSOR>(table.next);
  table.next += 4;
  table.entries.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(entry));
  return handle;
}

} // namespace

// Here name is a small integer id cast to a pointer, not text. The first request for an id creates
// its entry; later ones return the same handle.
HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
  const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(name);
  if (instance != nullptr || id >= 0x10000)
    return nullptr; // no cursor resources in this system
  bool known = false;
  for (int builtin : kBuiltinIds)
    known = known || std::uintptr_t(builtin) == id;
  if (!known)
    return nullptr;
  Detail::TLock lock(Detail::Desktop().lock);
  SCursorTable& table = Cursors();
  // Lookup and insertion happen under one lock, so two threads asking at once cannot create two
  // handles for one id.
  auto found = table.builtins.find(int(id));
  if (found != table.builtins.end())
    return found->second;
  auto entry = std::make_unique<SCursorEntry>();
  entry->builtinId = int(id);
  entry->image.width = GetSystemMetrics(SM_CXCURSOR);
  entry->image.height = GetSystemMetrics(SM_CYCURSOR);
  const HCURSOR handle = AddCursor(std::move(entry));
  table.builtins.emplace(int(id), handle);
  return handle;
}

// Reads and decodes before taking the lock, so slow file access does not hold up other users of
// the desktop. Every failure gives nullptr, and the decoder's error text is dropped.
HCURSOR LoadCursorFromFile(const char* path) {
  if (!path || !*path)
    return nullptr;
  // Only a regular file is read: a FIFO or a device would never end.
  std::string bytes;
  if (!ReadRegularFile(path, std::size_t(Detail::kMaxCursorFileBytes), bytes) || bytes.empty())
    return nullptr;
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  auto entry = std::make_unique<SCursorEntry>();
  std::string error;
  if (!Detail::ReadCursorFile(data.data(), data.size(), GetSystemMetrics(SM_CXCURSOR), entry->image, error))
    return nullptr;
  Detail::TLock lock(Detail::Desktop().lock);
  return AddCursor(std::move(entry));
}

// Refuses built-in cursors, since LoadCursor keeps handing out their cached handles.
bool DestroyCursor(HCURSOR cursor) {
  Detail::TLock lock(Detail::Desktop().lock);
  SCursorEntry* entry = FindCursor(cursor);
  if (!entry || entry->builtinId != 0)
    return false;
  // Cleared before the entry goes, so that the current cursor does not name an erased one.
  if (Detail::Desktop().cursor == cursor)
    Detail::Desktop().cursor = nullptr;
  Cursors().entries.erase(reinterpret_cast<std::uintptr_t>(cursor));
  return true;
}

// Null is accepted and leaves no current cursor. An unknown handle changes nothing and returns
// nullptr, the same result as when there was no previous cursor.
HCURSOR SetCursor(HCURSOR cursor) {
  Detail::TLock lock(Detail::Desktop().lock);
  if (cursor && !FindCursor(cursor))
    return nullptr;
  const HCURSOR previous = Detail::Desktop().cursor;
  Detail::Desktop().cursor = cursor;
  return previous;
}

HCURSOR GetCursor() {
  Detail::TLock lock(Detail::Desktop().lock);
  return Detail::Desktop().cursor;
}

bool GetCursorShape(HCURSOR cursor, SCursorShape* shape) {
  if (!shape)
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  const SCursorEntry* entry = FindCursor(cursor);
  if (!entry)
    return false;
  shape->builtinId = entry->builtinId;
  shape->width = entry->image.width;
  shape->height = entry->image.height;
  shape->hotSpot = POINT{entry->image.hotSpotX, entry->image.hotSpotY};
  // Points into the table's entry rather than at a copy, so it is valid only until DestroyCursor
  // erases that cursor. Built-in shapes give null here and are told apart by builtinId.
  shape->pixels = entry->image.pixels.empty() ? nullptr : entry->image.pixels.data();
  return true;
}

} // namespace Orrin::Platform
