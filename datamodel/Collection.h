#pragma once
// Collections of the data model: objects whose content is a number of items
// that changes at run time (a skin's repeated groups of model objects or
// widgets). A collection tells its listeners twice about a change of its
// count: once with the new count before any item changes, once after all
// items exist or are gone.

#include <algorithm>

#include "core/ContainerInterfaces.h"
#include "core/Events.h"
#include "core/Values.h"

namespace Orrin::DataModel {

// A collection whose count is read only.
class IConstCollection : public virtual Containers::IConstCount, public virtual Core::IDisconnect {
public:
  static constexpr char TypeId[] = "{678763D0-382C-4946-A1B9-5F13ACD72127}";

  // Raised with the new count before the items change.
  virtual Core::TIArgEventProvider<int>& GetCountChangeEventProvider() = 0;
  // Raised after the items changed.
  virtual Core::IEventProvider& GetChangedEventProvider() = 0;
};

// A collection whose count can be set.
class ICollection : public virtual IConstCollection, public virtual Containers::ICount {
public:
  static constexpr char TypeId[] = "{933F7F5A-E9E7-41f1-BD26-D139A3175F33}";
};

// The range of counts that a collection was declared with. A collection that
// offers it alongside ICollection has its restored counts kept in that range.
class IConstCollectionCountRange {
public:
  virtual int GetMinCount() const = 0;
  virtual int GetMaxCount() const = 0;
  virtual ~IConstCollectionCountRange() = default;
};

// The most items a collection holds: each item is a whole piece of a model or
// a skin, built by replaying part of a file.
inline constexpr int kMaxCollectionCount = 4096;

// The count brought into [max(minCount, 0), min(maxCount, kMaxCollectionCount)]:
// raised to the lower bound first, then lowered to the upper one, so that a
// minimum above the maximum gives the maximum; never below 0.
constexpr int ClampCollectionCount(int count, int minCount, int maxCount) {
  const int low = std::max(minCount, 0);
  const int high = std::max(std::min(maxCount, kMaxCollectionCount), 0);
  return std::min(std::max(count, low), high);
}

} // namespace Orrin::DataModel
