#pragma once
// Collections: vectors of objects that own their elements and show them
// through IVector of one of the elements' interfaces.

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"

namespace Orrin::CoreUtilities {

// A fixed number of heap objects of class C, each seen as its I sub-object.
template <class C, class I>
class TCollection : public virtual Containers::IVector<I> {
public:
  // count new elements, copied from init[0 .. count-1] when init is given,
  // default-constructed otherwise.
  explicit TCollection(int count, const C* init = nullptr) {
    m_elements.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
      m_elements.push_back(init ? std::make_unique<C>(init[i]) : std::make_unique<C>());
  }

  int GetCount() const override { return static_cast<int>(m_elements.size()); }
  const I* GetAt(int index) const override { return m_elements[static_cast<size_t>(index)].get(); }
  I* GetAt(int index) override { return m_elements[static_cast<size_t>(index)].get(); }

  // Puts another element (null: an empty slot) at index; the old one is deleted.
  void Reset(int index, std::unique_ptr<C> element) {
    m_elements[static_cast<size_t>(index)] = std::move(element);
  }

private:
  std::vector<std::unique_ptr<C>> m_elements;
};

// Elements of class C stored by value in a dynamic vector, each seen as its I
// sub-object (never null). Callers that change the size use the vector itself.
template <class C, class I, class Vector = Core::TDynamicVector<C>>
class TDynamicCollection : public virtual Containers::IVector<I> {
public:
  TDynamicCollection() = default;
  explicit TDynamicCollection(int count) : m_elements(count) {}

  int GetCount() const override { return m_elements.GetCount(); }
  const I* GetAt(int index) const override { return &m_elements[index]; }
  I* GetAt(int index) override { return &m_elements[index]; }

  // Takes the source's count and copies each of its elements with the element's
  // own copy operation: Copy(const I&) where C has one, else its assignment. An
  // empty source slot gives a default element.
  void CopyFrom(const Containers::IConstVector<I>& source) {
    const int count = source.GetCount();
    m_elements.SetCount(count, true);
    for (int i = 0; i < count; ++i)
      CopyElement(m_elements[i], source.GetAt(i));
  }

  Vector& GetVector() { return m_elements; }
  const Vector& GetVector() const { return m_elements; }

private:
  static void CopyElement(C& target, const I* source) {
    if (!source)
      target = C();
    else if constexpr (requires { target.Copy(*source); })
      target.Copy(*source);
    else if constexpr (std::is_assignable_v<C&, const I&>)
      target = *source;
    else
      target = dynamic_cast<const C&>(*source);
  }

  Vector m_elements;
};

} // namespace Orrin::CoreUtilities
