#pragma once
// Lists behind the container interfaces: views that combine or re-map other
// vectors without copying (muxes, mapper, adapters), value vectors, and
// iterators over standard containers.
//
// Views hold plain pointers to what they view and must not outlive it.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/CharString.h"
#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"
#include "core/Ownership.h"

namespace Orrin::Containers {

// --- Muxes: one vector seen as the concatenation of two others ---

template <class I>
class TConstVectorMux : public virtual IConstVector<I> {
public:
  TConstVectorMux(const IConstVector<I>& first, const IConstVector<I>& second)
      : m_first(&first), m_second(&second) {}

  int GetCount() const override { return m_first->GetCount() + m_second->GetCount(); }
  const I* GetAt(int index) const override {
    const int firstCount = m_first->GetCount();
    return index < firstCount ? m_first->GetAt(index) : m_second->GetAt(index - firstCount);
  }
  // Exchanges the two parts.
  virtual void Swap() { std::swap(m_first, m_second); }

private:
  const IConstVector<I>* m_first;
  const IConstVector<I>* m_second;
};

template <class I>
class TVectorMux : public TConstVectorMux<I>, public virtual IVector<I> {
public:
  TVectorMux(IVector<I>& first, IVector<I>& second)
      : TConstVectorMux<I>(first, second), m_first(&first), m_second(&second) {}

  using TConstVectorMux<I>::GetAt;
  I* GetAt(int index) override {
    const int firstCount = m_first->GetCount();
    return index < firstCount ? m_first->GetAt(index) : m_second->GetAt(index - firstCount);
  }
  void Swap() override {
    TConstVectorMux<I>::Swap();
    std::swap(m_first, m_second);
  }

private:
  IVector<I>* m_first;
  IVector<I>* m_second;
};

template <class V>
class TConstValueVectorMux : public virtual IConstValueVector<V> {
public:
  TConstValueVectorMux(const IConstValueVector<V>& first, const IConstValueVector<V>& second)
      : m_first(&first), m_second(&second) {}

  int GetCount() const override { return m_first->GetCount() + m_second->GetCount(); }
  V GetValue(int index) const override {
    const int firstCount = m_first->GetCount();
    return index < firstCount ? m_first->GetValue(index) : m_second->GetValue(index - firstCount);
  }

private:
  const IConstValueVector<V>* m_first;
  const IConstValueVector<V>* m_second;
};

// --- Mapper: a vector whose entries point into other vectors ---

template <class I>
class TVectorMapper : public virtual IVector<I> {
public:
  // Entry: element `index` of `source` (not owned).
  struct CDataMapItem {
    IVector<I>* source = nullptr;
    int index = 0;
  };
  using CItems = Core::TDynamicVector<CDataMapItem>;

  int GetCount() const override { return m_items.GetCount(); }
  const I* GetAt(int index) const override {
    const CDataMapItem& item = m_items[index];
    return std::as_const(*item.source).GetAt(item.index);
  }
  I* GetAt(int index) override {
    const CDataMapItem& item = m_items[index];
    return item.source->GetAt(item.index);
  }

  // Maps a new last entry to element `index` of `source`.
  void AddItem(IVector<I>& source, int index) { m_items.Add(CDataMapItem{&source, index}); }
  CItems& GetItems() { return m_items; }
  const CItems& GetItems() const { return m_items; }

private:
  CItems m_items;
};

// --- Adapters: a window of a vector of A seen as a vector of B ---

// Converts by the implicit pointer conversion (B a base of A).
template <class A, class B = A>
struct TIdentityConverter {
  const B* operator()(const A* element) const { return element; }
  B* operator()(A* element) const { return element; }
};

// Elements start .. start + count - 1 of the source. A count of -1 follows the
// source: the window then runs from start to the source's end.
template <class A, class B, class Converter = TIdentityConverter<A, B>>
class TConstVectorAdapter : public virtual IConstVector<B> {
public:
  explicit TConstVectorAdapter(const IConstVector<A>& source, int start = 0, int count = -1)
      : m_source(&source), m_start(start), m_count(count) {}

  void SetWindow(int start, int count) {
    m_start = start;
    m_count = count;
  }

  int GetCount() const override {
    return m_count != -1 ? m_count : std::max(m_source->GetCount() - m_start, 0);
  }
  const B* GetAt(int index) const override {
    const A* element = m_source->GetAt(m_start + index);
    return element ? m_converter(element) : nullptr;
  }

protected:
  int GetStart() const { return m_start; }
  const Converter& GetConverter() const { return m_converter; }

private:
  const IConstVector<A>* m_source;
  int m_start;
  int m_count;
  [[no_unique_address]] Converter m_converter;
};

template <class A, class B, class Converter = TIdentityConverter<A, B>>
class TVectorAdapter : public TConstVectorAdapter<A, B, Converter>, public virtual IVector<B> {
  using Base = TConstVectorAdapter<A, B, Converter>;

public:
  explicit TVectorAdapter(IVector<A>& source, int start = 0, int count = -1)
      : Base(source, start, count), m_source(&source) {}

  using Base::GetAt;
  B* GetAt(int index) override {
    A* element = m_source->GetAt(this->GetStart() + index);
    return element ? this->GetConverter()(element) : nullptr;
  }

private:
  IVector<A>* m_source;
};

// --- Value vectors ---

// A vector of cloneable objects (T::Clone() returns a new object that the
// caller owns). SetValue stores a clone of the value; the vector owns its
// clones and deletes them when they are replaced and on destruction. An entry
// must be set before it is read.
template <class T>
class TPointersValueVector : public virtual IValueVector<const T&> {
public:
  explicit TPointersValueVector(int count = 0) : m_elements(static_cast<size_t>(std::max(count, 0))) {}

  int GetCount() const override { return static_cast<int>(m_elements.size()); }
  const T& GetValue(int index) const override { return *m_elements[static_cast<size_t>(index)]; }
  void SetValue(int index, const T& value) override {
    // Cloned before the old entry goes: value may be that entry.
    std::unique_ptr<T> clone(value.Clone());
    m_elements[static_cast<size_t>(index)] = std::move(clone);
  }

private:
  std::vector<std::unique_ptr<T>> m_elements;
};

// A vector of values V stored as Storage objects.
template <class V, class Storage>
class TValueVector;

// NUL-terminated strings stored as CCharString: each value is copied in.
template <>
class TValueVector<const char*, Core::CCharString> : public virtual IValueVector<const char*> {
public:
  using CStrings = Core::TDynamicVector<Core::CCharString>;

  explicit TValueVector(int count = 0) : m_strings(count) {}

  int GetCount() const override { return m_strings.GetCount(); }
  // The text of string i ("" when empty).
  const char* GetValue(int index) const override { return m_strings[index].GetString(); }
  void SetValue(int index, const char* text) override { m_strings[index].Assign(text, true); }

  CStrings& GetStrings() { return m_strings; }
  const CStrings& GetStrings() const { return m_strings; }

private:
  CStrings m_strings;
};

// --- Iterators over standard containers ---
//
// They walk the container live, in its own order, and are valid until it next
// changes. A new iterator stands at the end: First() positions it. The
// converter turns the container's element into the current object or value.

// The walk shared by the iterators below.
template <class Interface, class Container, class Iterator>
class TStdWalk : public virtual Interface {
public:
  bool IsEnd() const override { return m_current == m_container->end(); }
  void SetEnd() override { m_current = m_container->end(); }
  void First() override { m_current = m_container->begin(); }
  void Next() override {
    if (!IsEnd())
      ++m_current;
  }

protected:
  explicit TStdWalk(Container& container) : m_container(&container), m_current(container.end()) {}

  Container* m_container;
  Iterator m_current;
};

template <class I, class Container, class Converter>
class TStdIterator : public TStdWalk<IIterator<I>, Container, typename Container::iterator> {
public:
  explicit TStdIterator(Container& container) : TStdIterator::TStdWalk(container) {}

  const I* GetCurrent() const override { return this->IsEnd() ? nullptr : m_converter(*this->m_current); }
  I* GetCurrent() override { return this->IsEnd() ? nullptr : m_converter(*this->m_current); }

private:
  [[no_unique_address]] Converter m_converter;
};

template <class I, class Container, class Converter>
class TStdConstIterator
    : public TStdWalk<IConstIterator<I>, const Container, typename Container::const_iterator> {
public:
  explicit TStdConstIterator(const Container& container) : TStdConstIterator::TStdWalk(container) {}

  const I* GetCurrent() const override { return this->IsEnd() ? nullptr : m_converter(*this->m_current); }

private:
  [[no_unique_address]] Converter m_converter;
};

// At the end, GetCurrent gives a value-initialised V.
template <class V, class Container, class Converter>
class TStdConstValueIterator
    : public TStdWalk<IConstValueIterator<V>, const Container, typename Container::const_iterator> {
public:
  explicit TStdConstValueIterator(const Container& container) : TStdConstValueIterator::TStdWalk(container) {}

  V GetCurrent() const override { return this->IsEnd() ? V() : m_converter(*this->m_current); }

private:
  [[no_unique_address]] Converter m_converter;
};

// Walks a standard list (or any container with bidirectional iterators) both
// ways; the converter turns an element into the current object (for a list
// of ownership holders, or of pointers to them, TOwnershipConverter).
template <class T, class Container, class Converter>
class TStd2WaysIterator : public virtual I2WaysIterator<T> {
public:
  explicit TStd2WaysIterator(Container& container) : m_container(&container), m_current(container.end()) {}

  bool IsEnd() const override { return m_current == m_container->end(); }
  void SetEnd() override { m_current = m_container->end(); }
  void MoveFirst() override { m_current = m_container->begin(); }
  void MoveNext() override {
    if (!IsEnd())
      ++m_current;
  }
  T* GetCurrent() const override { return IsEnd() ? nullptr : m_converter(*m_current); }
  void MoveLast() override {
    m_current = m_container->end();
    if (m_current != m_container->begin())
      --m_current;
  }
  void MovePrevious() override {
    if (IsEnd())
      return;
    if (m_current == m_container->begin())
      m_current = m_container->end();
    else
      --m_current;
  }

private:
  Container* m_container;
  typename Container::iterator m_current;
  [[no_unique_address]] Converter m_converter;
};

// Converters for the iterators.

// An ownership holder (or a pointer to one) to its object.
template <class T>
struct TOwnershipConverter {
  T* operator()(const Core::TOwnership<T>& holder) const { return holder.GetObject(); }
  T* operator()(const Core::TOwnership<T>* holder) const { return holder ? holder->GetObject() : nullptr; }
};

// A map entry's key, or its value, as text.
struct CKeyTextConverter {
  template <class Entry>
  const char* operator()(const Entry& entry) const {
    return Text(entry.first);
  }
  static const char* Text(const char* text) { return text; }
  static const char* Text(const Core::CCharString& text) { return text.GetString(); }
};

struct CValueTextConverter {
  template <class Entry>
  const char* operator()(const Entry& entry) const {
    return CKeyTextConverter::Text(entry.second);
  }
};

} // namespace Orrin::Containers
