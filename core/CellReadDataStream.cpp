/*
 * Implements the typed reads of a data object once for two kinds of storage. Each public read
 * passes a small lambda with the matching cell getter to the private Read, which finds the cell by
 * name and runs the lambda on it. The data object supplies FindCell and the cell decides whether
 * it can give the requested type.
 */
#include "core/CellReadDataStream.h"

#include "core/IncrementalDataObject.h"
#include "core/MemDataObject.h"

namespace Orrin::Serialization {

template <class TObject, class TCell>
template <class Get>
bool TCellReadDataStream<TObject, TCell>::Read(const char* name, Get&& get) const {
  // The object is reached through a static_cast without a run-time check, so TObject must be the
  // class that derives from this very instantiation.
  const TCell* cell = static_cast<const TObject&>(*this).FindCell(name);
  // An unknown name stops here before the getter runs; otherwise the getter's own result is
  // returned.
  return cell && get(*cell);
}

template <class TObject, class TCell>
bool TCellReadDataStream<TObject, TCell>::ReadObject(const char* name, IDeSerialize& object) const {
  return Read(name, [&](const TCell& cell) { return cell.GetObject(object); });
}

template <class TObject, class TCell>
bool TCellReadDataStream<TObject, TCell>::ReadData(const char* name, unsigned char*& data, int& size) const {
  return Read(name, [&](const TCell& cell) { return cell.GetData(data, size); });
}

template <class TObject, class TCell>
bool TCellReadDataStream<TObject, TCell>::ReadString(const char* name, char*& value) const {
  return Read(name, [&](const TCell& cell) { return cell.GetString(value); });
}

template <class TObject, class TCell>
bool TCellReadDataStream<TObject, TCell>::ReadDouble(const char* name, double& value) const {
  return Read(name, [&](const TCell& cell) { return cell.GetDouble(value); });
}

template <class TObject, class TCell>
bool TCellReadDataStream<TObject, TCell>::ReadFloat(const char* name, float& value) const {
  return Read(name, [&](const TCell& cell) { return cell.GetFloat(value); });
}

template <class TObject, class TCell>
bool TCellReadDataStream<TObject, TCell>::ReadInt(const char* name, int& value) const {
  return Read(name, [&](const TCell& cell) { return cell.GetInt(value); });
}

template <class TObject, class TCell>
bool TCellReadDataStream<TObject, TCell>::ReadBool(const char* name, bool& value) const {
  return Read(name, [&](const TCell& cell) { return cell.GetBool(value); });
}

// The member bodies are visible only in this source file, so a new pair of object and cell types
// needs its own line here to link.
template class TCellReadDataStream<CMemDataObject, CDataBuffer>;
template class TCellReadDataStream<CIncrementalMemDataObject, CIncrementalDataBuffer>;

} // namespace Orrin::Serialization
