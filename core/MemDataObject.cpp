/*
 * Keeps named values as separately allocated cells in a hash map, and turns the whole map into
 * numbered stream entries and back. The typed writers differ only in the setter they hand to
 * Write, which fills a fresh cell and puts it into the map. Serialize and DeSerialize share one
 * key scheme, so a change to one needs the same change in the other.
 */
#include "core/MemDataObject.h"

#include "core/Serialization.h"

namespace Orrin::Serialization {

bool CMemDataObject::HasValue(const char* name) const { return FindCell(name) != nullptr; }

bool CMemDataObject::RemoveValue(const char* name) {
  m_items.erase(Core::CCharString(name));
  return true;
}

void CMemDataObject::Clear() { m_items.clear(); }

// The map keeps ownership: the pointer dangles once the item is overwritten or removed.
const CDataBuffer* CMemDataObject::FindCell(const char* name) const {
  const auto found = m_items.find(Core::CCharString(name));
  return found == m_items.end() ? nullptr : found->second.get();
}

template <class F>
bool CMemDataObject::Write(const char* name, F&& set) {
  // The cell is filled before the old item goes, so an object may write
  // itself from values it reads out of this data object.
  auto cell = std::make_unique<CDataBuffer>();
  const bool result = set(*cell);
  // Runs even when the setter failed: the new cell replaces the old item, and only the returned
  // false tells of it.
  m_items.insert_or_assign(Core::CCharString(name), std::move(cell));
  return result;
}

bool CMemDataObject::WriteObject(const char* name, const ISerialize& object) {
  return Write(name, [&](CDataBuffer& cell) { return cell.SetObject(object); });
}

bool CMemDataObject::WriteData(const char* name, const unsigned char* data, int size) {
  return Write(name, [&](CDataBuffer& cell) { return cell.SetData(data, size); });
}

bool CMemDataObject::WriteString(const char* name, const char* value) {
  return Write(name, [&](CDataBuffer& cell) { return cell.SetString(value); });
}

bool CMemDataObject::WriteDouble(const char* name, const double& value) {
  return Write(name, [&](CDataBuffer& cell) { return cell.SetDouble(value); });
}

bool CMemDataObject::WriteFloat(const char* name, const float& value) {
  return Write(name, [&](CDataBuffer& cell) { return cell.SetFloat(value); });
}

bool CMemDataObject::WriteInt(const char* name, const int& value) {
  return Write(name, [&](CDataBuffer& cell) { return cell.SetInt(value); });
}

bool CMemDataObject::WriteBool(const char* name, const bool& value) {
  return Write(name, [&](CDataBuffer& cell) { return cell.SetBool(value); });
}

bool CMemDataObject::Serialize(IWriteDataStream& stream) const {
  bool result = stream.WriteInt("ItemsCount", GetCount());
  int index = 0;
  // The map has no defined order, so the index merely ties a name to its cell.
  for (const auto& [name, cell] : m_items) {
    // The call stands before the &&, so a failed write does not keep later entries from being
    // written.
    result = stream.WriteString(IndexedKey("ItemName", index).GetString(), name.GetString()) && result;
    result = stream.WriteObject(IndexedKey("Item", index).GetString(), *cell) && result;
    ++index;
  }
  return result;
}

bool CMemDataObject::DeSerialize(const IReadDataStream& stream) {
  // Comes before the count is read, so a missing or refused count leaves the object empty.
  Clear();
  int count = 0;
  if (!stream.ReadInt("ItemsCount", count) || !IsAcceptableCount(count))
    return false;
  bool result = true;
  for (int index = 0; index < count; ++index) {
    auto cell = std::make_unique<CDataBuffer>();
    const bool cellRead = stream.ReadObject(IndexedKey("Item", index).GetString(), *cell);
    char* name = nullptr;
    const bool nameRead = stream.ReadString(IndexedKey("ItemName", index).GetString(), name);
    const std::unique_ptr<char[]> nameText(name);
    // With a count of 3 and item 1 unreadable, items 0 and 2 are still read and the result is
    // false; a repeated name alone does not make it false.
    result = cellRead && nameRead && result;
    // An unreadable item, and the second of two items of one name, are
    // dropped (and freed with the unique pointer).
    if (cellRead && nameRead)
      m_items.try_emplace(Core::CCharString(nameText.get()), std::move(cell));
  }
  return result;
}

} // namespace Orrin::Serialization
