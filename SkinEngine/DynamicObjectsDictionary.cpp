#include "SkinEngine/DynamicObjectsDictionary.h"

#include "core/Containers.h"

namespace Orrin::SkinEngine {

using Runtime::IDynamicObject;

namespace {

// A table entry to its object.
struct CDicoConverter {
  template <class TEntry>
  IDynamicObject* operator()(const TEntry& entry) const {
    return entry.second.GetObject();
  }
};

} // namespace

CDynamicObjectsDictionary::CDynamicObjectsDictionary(Core::IMessageLog* log) : m_log(log) {}

CDynamicObjectsDictionary::~CDynamicObjectsDictionary() { Clear(); }

void CDynamicObjectsDictionary::Clear() {
  // Emptied before the objects go, so that a destructor that calls back finds
  // a consistent (empty) table.
  CTable entries;
  entries.swap(m_table);
  entries.clear();
}

bool CDynamicObjectsDictionary::Add(const char* id, IDynamicObject* object, bool owned) {
  // An object handed over goes with an entry that cannot be made. With room
  // for the entry made first, only the key or the entry's own allocation can
  // fail, before the object is in the table (a rehash failing after the
  // entry was made would destroy it there).
  const auto [entry, inserted] = [&] {
    try {
      // Doubled when the next entry would make the table rehash: room made
      // one entry at a time would rehash it at every size of its bucket
      // counts.
      const std::size_t count = m_table.size() + 1;
      if (double(count) >= double(m_table.max_load_factor()) * double(m_table.bucket_count()))
        m_table.reserve(2 * count);
      return m_table.try_emplace(Core::CCharString(id), object, owned);
    } catch (...) {
      const Core::TOwnership<IDynamicObject> lost(object, owned);
      throw;
    }
  }();
  if (!inserted) {
    if (m_log) {
      Core::CCharString message("'");
      message.Append(id);
      message.Append("' : this object identifier already exists, use another identifier.");
      m_log->Log(Core::IMessageLog::kError, message.GetString(), 0);
    }
    // The rejected object goes when it was handed over, unless it is the very
    // object stored under the identifier.
    if (entry->second.GetObject() != object) {
      const Core::TOwnership<IDynamicObject> rejected(object, owned);
    }
    return false;
  }
  Entry added{entry->first.GetString(), object};
  m_added.Notify(added);
  return true;
}

IDynamicObject* CDynamicObjectsDictionary::TakeOut(const char* id, bool destroy, bool& owned) {
  if (!id)
    return nullptr;
  auto found = m_table.find(id);
  if (found == m_table.end())
    return nullptr;
  IDynamicObject* object = found->second.GetObject();
  // A listener may change the table (and the caller's identifier may be the
  // stored key): the entry is looked up again by a copy of its key.
  const Core::CCharString key(found->first);
  Entry removed{id, object};
  m_removed.Notify(removed);
  found = m_table.find(key);
  if (found == m_table.end() || found->second.GetObject() != object)
    return nullptr;
  owned = found->second.IsOwned();
  // Out of the table before the object goes, so that its destructor finds the
  // table consistent.
  found->second.SetOwned(false);
  m_table.erase(found);
  if (destroy && owned)
    delete object;
  return object;
}

IDynamicObject* CDynamicObjectsDictionary::Detach(const char* id, bool* owned) {
  bool wasOwned = false;
  IDynamicObject* object = TakeOut(id, false, wasOwned);
  if (object && owned)
    *owned = wasOwned;
  return object;
}

void CDynamicObjectsDictionary::Remove(const char* id) {
  bool owned = false;
  TakeOut(id, true, owned);
}

IDynamicObject* CDynamicObjectsDictionary::Get(const char* id) {
  if (!id)
    return nullptr;
  const auto found = m_table.find(id);
  return found == m_table.end() ? nullptr : found->second.GetObject();
}

std::unique_ptr<Containers::IIterator<IDynamicObject>> CDynamicObjectsDictionary::GetObjects() {
  return std::make_unique<Containers::TStdIterator<IDynamicObject, CTable, CDicoConverter>>(m_table);
}

std::unique_ptr<Containers::IConstIterator<IDynamicObject>>
CDynamicObjectsDictionary::GetConstObjects() const {
  return std::make_unique<Containers::TStdConstIterator<IDynamicObject, CTable, CDicoConverter>>(m_table);
}

std::unique_ptr<Containers::IConstValueIterator<const char*>> CDynamicObjectsDictionary::GetIds() const {
  return std::make_unique<
      Containers::TStdConstValueIterator<const char*, CTable, Containers::CKeyTextConverter>>(m_table);
}

Core::IMessageLog* CDynamicObjectsDictionary::SetMessageLog(Core::IMessageLog* log) {
  Core::IMessageLog* previous = m_log;
  m_log = log;
  return previous;
}

} // namespace Orrin::SkinEngine
