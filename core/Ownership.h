#pragma once
// Object lifetime across interface pointers: holders that own (or merely
// reference) one object, and a holder that gives a plain value a virtual
// destructor.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace Orrin::Core {

// An object that can be deleted through this interface.
class IDestroy {
public:
  virtual ~IDestroy() = default;
};

// A holder that hands out its object untyped; the reader knows the type.
class IVoid : public virtual IDestroy {
public:
  virtual const void* GetVoidObject() const = 0;
  virtual void* GetVoidObject() = 0;
};

// Holds a pointer to one object and whether the holder owns it. An owned
// object is deleted through its virtual destructor when the holder is
// destroyed or given another object; a non-owned one belongs elsewhere.
template <class T>
class TOwnership : public virtual IVoid {
public:
  TOwnership() = default;
  explicit TOwnership(T* object) : m_object(object) {}
  TOwnership(T* object, bool owned) : m_object(object), m_owned(owned ? 1 : 0) {}
  TOwnership(const TOwnership&) = delete;
  TOwnership& operator=(const TOwnership&) = delete;
  ~TOwnership() override { Reset(); }

  T* GetObject() const { return m_object; }
  T* operator->() const { return m_object; }
  bool IsOwned() const { return m_owned == 1; }
  // Changes only the flag: clearing it lets the object outlive the holder.
  void SetOwned(bool owned) { m_owned = owned ? 1 : 0; }

  // Holds another object; the previous one is deleted when it was owned. Giving
  // the holder the object it already holds only changes the flag.
  void Set(T* object, bool owned = true) {
    if (object != m_object)
      Reset();
    m_object = object;
    SetOwned(owned);
  }

  const void* GetVoidObject() const override { return m_object; }
  // The untyped pointer drops a const of T; the reader restores the type.
  void* GetVoidObject() override { return const_cast<std::remove_const_t<T>*>(m_object); }

private:
  // Deletes an owned object and leaves the holder empty and owning.
  void Reset() {
    if (m_owned == 1 && m_object)
      delete m_object;
    m_object = nullptr;
    m_owned = 1;
  }

  T* m_object = nullptr;
  std::int32_t m_owned = 1;
};

// A TOwnership of a cloneable object (T::Clone() returns a new object owned by
// the caller) that can be copied: the copy owns a clone of the source's
// object, and a copy of an empty holder is empty.
template <class T>
class TOwnershipWithClone : public TOwnership<T> {
public:
  using TOwnership<T>::TOwnership;
  TOwnershipWithClone(const TOwnershipWithClone& other) : TOwnership<T>(CloneOf(other), true) {}
  TOwnershipWithClone& operator=(const TOwnershipWithClone& other) {
    if (this != &other)
      this->Set(CloneOf(other), true);
    return *this;
  }

private:
  static T* CloneOf(const TOwnershipWithClone& other) {
    T* object = other.GetObject();
    return object ? object->Clone() : nullptr;
  }
};

// Embeds one T by value behind a virtual destructor, so that a plain value can
// be kept behind a pointer and deleted as an object, or be a base that is
// built before the other bases of a class. The tag tells several holders of
// one type apart.
template <class T, int Tag = 0>
class THolder {
public:
  template <class... Args>
  requires std::is_constructible_v<T, Args&&...>
  explicit THolder(Args&&... arguments) : m_held(std::forward<Args>(arguments)...) {}
  virtual ~THolder() = default;

  T& GetHeld() { return m_held; }
  const T& GetHeld() const { return m_held; }

private:
  T m_held;
};

// The holder a class derives from to keep an object it refers to (a widget's
// binding) alive exactly as long as itself: built first, destroyed last.
template <class T, int Tag = 0>
using TRefHolder = THolder<T, Tag>;

} // namespace Orrin::Core
