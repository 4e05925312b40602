#pragma once
// Objects whose interfaces are looked up at run time by type id, and the
// run-time description of a class.

#include "core/CharString.h"
#include "core/Ownership.h"

#include <memory>
#include <utility>
#include <vector>

namespace Orrin::Runtime {

// The name and the class id of a class.
class IRTTypeInfo {
public:
  virtual const char* GetName() const = 0;
  virtual const char* GetId() const = 0;
  virtual ~IRTTypeInfo() = default;
};

// The description of the class C, which declares its name and id as the
// static members TypeName and TypeId.
template <class C>
class TTypeInfo : public virtual IRTTypeInfo {
public:
  static const IRTTypeInfo& GetInstance() {
    static const TTypeInfo info;
    return info;
  }

  const char* GetName() const override { return C::TypeName; }
  const char* GetId() const override { return C::TypeId; }

private:
  TTypeInfo() = default;
};

class IDynamicObject {
public:
  virtual const IRTTypeInfo& GetTypeInfo() const = 0;
  // The interface registered under the type id, or null.
  virtual const void* QueryInterface(const char* typeId) const = 0;
  virtual void* QueryInterface(const char* typeId) = 0;
  virtual ~IDynamicObject() = default;
};

// An object that publishes interfaces under type ids. Each interface is kept
// in a holder that the object owns; an owning holder deletes its interface's
// object with it.
class CDynamicObject : public virtual IDynamicObject {
public:
  static constexpr char TypeName[] = "CDynamicObject";
  static constexpr char TypeId[] = "{333790A5-1B99-4191-9302-B44A3503D4E4}";

  CDynamicObject() = default;
  CDynamicObject(const CDynamicObject&) = delete;
  CDynamicObject& operator=(const CDynamicObject&) = delete;
  ~CDynamicObject() override = default;

  // Publishes the holder's object under the type id. When the id is taken,
  // the result is false and the new holder is destroyed at once; the first
  // interface stays.
  bool AddInterface(std::unique_ptr<Core::IVoid> holder, const char* typeId);
  // Publishes an interface of the object's owner (not owned) under I::TypeId.
  template <class I>
  bool AddInterface(I* object) {
    return AddInterface(std::make_unique<Core::TOwnership<I>>(object, false), I::TypeId);
  }

  const IRTTypeInfo& GetTypeInfo() const override { return TTypeInfo<CDynamicObject>::GetInstance(); }
  const void* QueryInterface(const char* typeId) const override;
  void* QueryInterface(const char* typeId) override;

private:
  // An object publishes a few interfaces: a short list searched in order,
  // whose type ids are kept once for the whole process (an object holds no
  // copy of them).
  struct CEntry {
    const char* typeId;
    std::unique_ptr<Core::IVoid> holder;
  };
  const CEntry* Find(const char* typeId) const;

  std::vector<CEntry> m_interfaces;
};

// The interface I of the object, as it was published under I::TypeId; null
// when the object has none.
template <class I>
I* QueryInterface(IDynamicObject& object) {
  return static_cast<I*>(object.QueryInterface(I::TypeId));
}
template <class I>
const I* QueryInterface(const IDynamicObject& object) {
  return static_cast<const I*>(object.QueryInterface(I::TypeId));
}

} // namespace Orrin::Runtime
