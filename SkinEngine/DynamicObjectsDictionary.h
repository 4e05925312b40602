#pragma once
// The table of named objects of the skin engine: identifier to dynamic
// object, owned or referred to, with events for every addition and removal.

#include <memory>
#include <unordered_map>

#include "core/CharString.h"
#include "core/ContainerInterfaces.h"
#include "core/DynamicObject.h"
#include "core/Events.h"
#include "core/MessageLog.h"
#include "core/Ownership.h"

namespace Orrin::Runtime {

// A dictionary of dynamic objects by identifier.
class IDynamicObjectsDictionary {
public:
  // Destroys every owned object and drops every entry.
  virtual void Clear() = 0;
  // Stores the object under the identifier, owned when owned is set. False
  // when the identifier is already in use; an object handed over as owned is
  // then destroyed, as it is when the entry cannot be made (the exception
  // passed on).
  virtual bool Add(const char* id, IDynamicObject* object, bool owned) = 0;
  // Takes the entry out without destroying its object: the owned flag is
  // written through owned (when not null) and the object returned; its
  // ownership passes to the caller when the flag is set. Null, with the flag
  // untouched, when the identifier is null or unknown.
  virtual IDynamicObject* Detach(const char* id, bool* owned) = 0;
  // Takes the entry out and destroys its object when owned; nothing for a
  // null or unknown identifier.
  virtual void Remove(const char* id) = 0;
  // The object under the identifier; null for a null or unknown identifier.
  virtual IDynamicObject* Get(const char* id) = 0;
  // New iterators over the live table, in its own order (not the order of
  // insertion), valid until the dictionary next changes. A new iterator has no
  // current element: First() positions it.
  virtual std::unique_ptr<Containers::IIterator<IDynamicObject>> GetObjects() = 0;
  virtual std::unique_ptr<Containers::IConstIterator<IDynamicObject>> GetConstObjects() const = 0;
  virtual std::unique_ptr<Containers::IConstValueIterator<const char*>> GetIds() const = 0;
  virtual ~IDynamicObjectsDictionary() = default;
};

} // namespace Orrin::Runtime

namespace Orrin::SkinEngine {

// The dictionary as the skin engine uses it: with a message log for refused
// identifiers and events for additions and removals.
class ISkinDynamicObjectsDictionary : public virtual Runtime::IDynamicObjectsDictionary {
public:
  // The argument of both events.
  struct Entry {
    const char* id;
    Runtime::IDynamicObject* object;
  };
  using IEntryEventProvider = Core::TIArgEventProvider<Entry&>;

  // Installs a log (null for none; not owned) and returns the previous one.
  virtual Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) = 0;
  virtual Core::IMessageLog* GetMessageLog() const = 0;
  // Raised after an object was added, with its stored identifier.
  virtual IEntryEventProvider& GetObjectAddedEventProvider() = 0;
  // Raised before an object is removed or detached, while it is still in the
  // table and alive, with the identifier the caller gave.
  virtual IEntryEventProvider& GetObjectRemovedEventProvider() = 0;
};

// Identifiers compare byte for byte (case-sensitive); the dictionary keeps its
// own copy of each, the empty identifier included (a null identifier is added
// as the empty one). Clearing and destroying the dictionary raise no events.
// Used by one thread at a time.
class CDynamicObjectsDictionary : public virtual ISkinDynamicObjectsDictionary {
public:
  // The log may be null; it is not owned.
  explicit CDynamicObjectsDictionary(Core::IMessageLog* log = nullptr);
  CDynamicObjectsDictionary(const CDynamicObjectsDictionary&) = delete;
  CDynamicObjectsDictionary& operator=(const CDynamicObjectsDictionary&) = delete;
  ~CDynamicObjectsDictionary() override;

  void Clear() override;
  // A refused identifier is logged as an error when a log is set.
  bool Add(const char* id, Runtime::IDynamicObject* object, bool owned) override;
  Runtime::IDynamicObject* Detach(const char* id, bool* owned) override;
  void Remove(const char* id) override;
  Runtime::IDynamicObject* Get(const char* id) override;
  std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> GetObjects() override;
  std::unique_ptr<Containers::IConstIterator<Runtime::IDynamicObject>> GetConstObjects() const override;
  std::unique_ptr<Containers::IConstValueIterator<const char*>> GetIds() const override;

  Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) override;
  Core::IMessageLog* GetMessageLog() const override { return m_log; }
  IEntryEventProvider& GetObjectAddedEventProvider() override { return m_added; }
  IEntryEventProvider& GetObjectRemovedEventProvider() override { return m_removed; }

  int GetCount() const { return static_cast<int>(m_table.size()); }

  // Calls visit with each object in place, allocating nothing (for paths of
  // destruction); the visit may not add or remove objects.
  template <class Visit>
  void ForEachObject(Visit&& visit) {
    for (auto& entry : m_table) {
      if (Runtime::IDynamicObject* object = entry.second.GetObject())
        visit(*object);
    }
  }

  // Calls visit with each identifier in place, allocating nothing; the visit
  // may not add or remove objects of this dictionary.
  template <class Visit>
  void ForEachId(Visit&& visit) const {
    for (const auto& entry : m_table)
      visit(entry.first.GetString());
  }

private:
  using CTable = std::unordered_map<Core::CCharString, Core::TOwnership<Runtime::IDynamicObject>,
                                    CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals>;

  // Raises the removed event for the entry of id and takes it out of the
  // table; answers its holder's object and owned flag. Null when id is null or
  // unknown.
  Runtime::IDynamicObject* TakeOut(const char* id, bool destroy, bool& owned);

  CTable m_table;
  Core::IMessageLog* m_log;
  Core::TArgEventProvider<Entry&> m_added;
  Core::TArgEventProvider<Entry&> m_removed;
};

} // namespace Orrin::SkinEngine
