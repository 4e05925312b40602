#pragma once
// Sets of named text attributes (name -> value, both NUL-terminated strings):
// the attributes of a skin element, parse variables, definitions.

#include <memory>
#include <unordered_map>

#include "core/CharString.h"
#include "core/ContainerInterfaces.h"

namespace Orrin::Containers {

// The read side of an attribute set.
class IConstNamedAttributes {
public:
  // The value, or null when there is no attribute of that name.
  virtual const char* GetValue(const char* name) const = 0;
  // New iterators over the names and over the values; two iterators taken from
  // one set walk the entries in the same order. A walk stays valid while values
  // are replaced, not when entries are added or removed.
  virtual std::unique_ptr<IConstValueIterator<const char*>> GetNames() const = 0;
  virtual std::unique_ptr<IConstValueIterator<const char*>> GetValues() const = 0;
  virtual ~IConstNamedAttributes() = default;
};

class INamedAttributes : public virtual IConstNamedAttributes {
public:
  // Sets (or replaces) the value of a name; the set keeps copies of both.
  virtual void SetValue(const char* name, const char* value) = 0;
  virtual void RemoveValue(const char* name) = 0;
  virtual void Clear() = 0;
};

// An attribute set over a hash map. Names compare byte for byte
// (case-sensitive); the walk order is the hash table's, not the order of
// insertion.
class CNamedAttributes : public virtual INamedAttributes {
public:
  CNamedAttributes() = default;
  // Copies every (name, value) pair of the source; null gives an empty set.
  explicit CNamedAttributes(const IConstNamedAttributes* source);
  explicit CNamedAttributes(const IConstNamedAttributes& source) : CNamedAttributes(&source) {}
  CNamedAttributes(const CNamedAttributes& source) = default;
  CNamedAttributes& operator=(const CNamedAttributes& source) = default;

  // Null for a null or unknown name, "" for an empty value; otherwise the
  // stored text, valid until that entry changes or goes.
  const char* GetValue(const char* name) const override;
  std::unique_ptr<IConstValueIterator<const char*>> GetNames() const override;
  std::unique_ptr<IConstValueIterator<const char*>> GetValues() const override;

  // Nothing for a null name; a null value is stored as "".
  void SetValue(const char* name, const char* value) override;
  // Nothing for a null or unknown name.
  void RemoveValue(const char* name) override;
  void Clear() override;

  int GetCount() const { return static_cast<int>(m_attributes.size()); }

private:
  using CMap = std::unordered_map<Core::CCharString, Core::CCharString, CoreUtilities::CCharStringHash,
                                  CoreUtilities::CCharStringEquals>;

  CMap m_attributes;
};

} // namespace Orrin::Containers
