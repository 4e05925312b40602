/*
 * Records a state as named cells and shares those that match an earlier recording. Plain writes go
 * through WriteValue, which compares first and makes a cell only on a difference; WriteObject has
 * to record the nested object before it can tell. Both drop the name's old entry, look the name up
 * in the base and store one counted reference through Enter. The base is a bare pointer used while
 * recording, so it must outlive the recording or be detached, whereas shared cells live on through
 * their counts.
 */
#include "core/IncrementalDataObject.h"

namespace Orrin::Serialization {

// ---- CIncrementalDataBuffer ----

CIncrementalDataBuffer::CIncrementalDataBuffer() = default;

CIncrementalDataBuffer::~CIncrementalDataBuffer() = default;

// Null for a cell of another kind. When a name that held an int is now written as an object, the
// nested recording therefore has no base and counts as changed.
const CIncrementalMemDataObject* CIncrementalDataBuffer::GetNested() const {
  return m_cell.GetKind() == EDataKind::Object ? m_cell.GetNested() : nullptr;
}

bool CIncrementalDataBuffer::SetObject(const ISerialize& object, const CIncrementalDataBuffer* previous,
                                       bool& unchanged) {
  auto nested = std::make_unique<CIncrementalMemDataObject>(previous ? previous->GetNested() : nullptr);
  object.Serialize(*nested);
  // Read before DetachBase, which sets the flag to false.
  unchanged = nested->IsUnchanged();
  // The base was needed only while recording; the previous snapshot may go
  // before this one.
  nested->DetachBase();
  m_cell.SetNested(std::move(nested));
  return true;
}

bool CIncrementalDataBuffer::SetData(const unsigned char* data, int size) {
  m_cell.SetData(data, size);
  return true;
}

bool CIncrementalDataBuffer::SetString(const char* value) {
  m_cell.SetString(value);
  return true;
}

bool CIncrementalDataBuffer::SetDouble(const double& value) {
  m_cell.SetDouble(value);
  return true;
}

bool CIncrementalDataBuffer::SetFloat(const float& value) {
  m_cell.SetFloat(value);
  return true;
}

bool CIncrementalDataBuffer::SetInt(const int& value) {
  m_cell.SetInt(value);
  return true;
}

bool CIncrementalDataBuffer::SetBool(const bool& value) {
  m_cell.SetBool(value);
  return true;
}

// ---- CIncrementalMemDataObject ----

CIncrementalMemDataObject::CIncrementalMemDataObject(const CIncrementalMemDataObject* base)
    : m_base(base), m_unchanged(base != nullptr) {}

CIncrementalMemDataObject::~CIncrementalMemDataObject() = default;

// Gives a non-const holder from a const snapshot, because a snapshot recording against this one
// adds its own reference to it.
CIncrementalCellHandle* CIncrementalMemDataObject::Find(const char* name) const {
  const auto found = m_items.find(Core::CCharString(name));
  return found == m_items.end() ? nullptr : found->second.get();
}

const CIncrementalDataBuffer* CIncrementalMemDataObject::FindCell(const char* name) const {
  const CIncrementalCellHandle* handle = Find(name);
  return handle ? handle->GetPayload() : nullptr;
}

const CIncrementalCellHandle* CIncrementalMemDataObject::FindHandle(const char* name) const {
  return Find(name);
}

bool CIncrementalMemDataObject::HasValue(const char* name) const { return Find(name) != nullptr; }

void CIncrementalMemDataObject::Clear() {
  m_items.clear();
  m_unchanged = false;
}

// Leaves m_unchanged alone; IsUnchanged notices the gap by count. If the base has a and b, both
// are written equal and b is removed, 1 against 2 means changed. The base keeps its own reference
// to the cell.
bool CIncrementalMemDataObject::RemoveValue(const char* name) {
  m_items.erase(Core::CCharString(name));
  return true;
}

void CIncrementalMemDataObject::DetachBase() {
  m_base = nullptr;
  m_unchanged = false;
}

void CIncrementalMemDataObject::Restart() {
  Clear();
  // Must follow Clear, which sets the flag to false. After construction this is the one place that
  // can make it true again.
  m_unchanged = m_base != nullptr;
}

bool CIncrementalMemDataObject::IsUnchanged() const {
  // Every name written matched one of the base's; equal counts then mean that
  // no name of the base was left out.
  return m_unchanged && m_base && m_items.size() == m_base->m_items.size();
}

void CIncrementalMemDataObject::Enter(const char* name, CHandleReference handle) {
  m_items.insert_or_assign(Core::CCharString(name), std::move(handle));
}

// The old entry goes first, so a name written twice keeps just its last value. The base has its
// own map, so the lookup there is unaffected by the removal.
template <class IsEqual, class Set>
bool CIncrementalMemDataObject::WriteValue(const char* name, IsEqual&& isEqual, Set&& set) {
  RemoveValue(name);
  CIncrementalCellHandle* previous = m_base ? m_base->Find(name) : nullptr;
  if (previous && isEqual(*previous->GetPayload())) {
    // The added reference is the one CHandleReference gives up with Release; without it the base's
    // cell would be released once too often.
    previous->AddRef();
    Enter(name, CHandleReference(previous));
    return true;
  }
  // Stays false for the rest of the recording. With a base value of 1, writing 2 and then 1 ends
  // up sharing the base's cell, yet the snapshot counts as changed.
  m_unchanged = false;
  CHandleReference handle(new CIncrementalCellHandle(new CIncrementalDataBuffer));
  // On failure the name stays absent: its old entry is already gone, and handle releases the new
  // cell.
  if (!set(*handle->GetPayload()))
    return false;
  Enter(name, std::move(handle));
  return true;
}

bool CIncrementalMemDataObject::WriteObject(const char* name, const ISerialize& object) {
  RemoveValue(name);
  CIncrementalCellHandle* previous = m_base ? m_base->Find(name) : nullptr;
  // Made up front, since equality is known only once the object has serialized itself into it.
  CHandleReference handle(new CIncrementalCellHandle(new CIncrementalDataBuffer));
  bool unchanged = false;
  const bool result =
      handle->GetPayload()->SetObject(object, previous ? previous->GetPayload() : nullptr, unchanged);
  // A changed nested object marks its parent too, so a difference at any depth reaches the
  // outermost snapshot.
  if (!unchanged)
    m_unchanged = false;
  if (!result)
    return false;
  if (unchanged) {
    // An unchanged nested object implies a previous cell to share.
    previous->AddRef();
    // Releases the cell just recorded and takes over the reference added above.
    handle.reset(previous);
  }
  Enter(name, std::move(handle));
  return true;
}

bool CIncrementalMemDataObject::WriteData(const char* name, const unsigned char* data, int size) {
  // Capturing by reference is enough here, as WriteValue runs both lambdas before it returns.
  return WriteValue(
      name, [&](const CIncrementalDataBuffer& cell) { return cell.IsEqualData(data, size); },
      [&](CIncrementalDataBuffer& cell) { return cell.SetData(data, size); });
}

bool CIncrementalMemDataObject::WriteString(const char* name, const char* value) {
  return WriteValue(
      name, [&](const CIncrementalDataBuffer& cell) { return cell.IsEqualString(value); },
      [&](CIncrementalDataBuffer& cell) { return cell.SetString(value); });
}

bool CIncrementalMemDataObject::WriteDouble(const char* name, const double& value) {
  return WriteValue(
      name, [&](const CIncrementalDataBuffer& cell) { return cell.IsEqualDouble(value); },
      [&](CIncrementalDataBuffer& cell) { return cell.SetDouble(value); });
}

bool CIncrementalMemDataObject::WriteFloat(const char* name, const float& value) {
  return WriteValue(
      name, [&](const CIncrementalDataBuffer& cell) { return cell.IsEqualFloat(value); },
      [&](CIncrementalDataBuffer& cell) { return cell.SetFloat(value); });
}

// If the base holds 5 under this name, writing 5 shares its holder, while writing 6 makes a new
// cell and leaves the base's 5 untouched.
bool CIncrementalMemDataObject::WriteInt(const char* name, const int& value) {
  return WriteValue(
      name, [&](const CIncrementalDataBuffer& cell) { return cell.IsEqualInt(value); },
      [&](CIncrementalDataBuffer& cell) { return cell.SetInt(value); });
}

bool CIncrementalMemDataObject::WriteBool(const char* name, const bool& value) {
  return WriteValue(
      name, [&](const CIncrementalDataBuffer& cell) { return cell.IsEqualBool(value); },
      [&](CIncrementalDataBuffer& cell) { return cell.SetBool(value); });
}

} // namespace Orrin::Serialization
