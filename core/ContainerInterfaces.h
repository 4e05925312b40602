#pragma once
// The small interfaces through which the framework's objects hand each other
// lists: a count, vectors of object references, vectors of values, and
// iterators. Every interface derives virtually from its base, so that a class
// implementing several of them holds one count.
//
// Indices run 0 .. count-1 and are never checked; a null pointer from GetAt
// means an empty slot where the implementation allows one.

namespace Orrin::Containers {

class IConstCount {
public:
  virtual int GetCount() const = 0;
  virtual ~IConstCount() = default;
};

class ICount : public virtual IConstCount {
public:
  virtual void SetCount(int count) = 0;
};

template <class I>
class IConstVector : public virtual IConstCount {
public:
  virtual const I* GetAt(int index) const = 0;
};

template <class I>
class IVector : public virtual IConstVector<I> {
public:
  using IConstVector<I>::GetAt;
  virtual I* GetAt(int index) = 0;
};

template <class V>
class IConstValueVector : public virtual IConstCount {
public:
  virtual V GetValue(int index) const = 0;
};

template <class V>
class IValueVector : public virtual IConstValueVector<V> {
public:
  virtual void SetValue(int index, V value) = 0;
};

// A walk over a sequence of objects:
//   for (it.First(); !it.IsEnd(); it.Next()) Use(it.GetCurrent());
template <class I>
class IConstIterator {
public:
  virtual bool IsEnd() const = 0;
  virtual void SetEnd() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual const I* GetCurrent() const = 0;
  virtual ~IConstIterator() = default;
};

template <class I>
class IIterator : public virtual IConstIterator<I> {
public:
  using IConstIterator<I>::GetCurrent;
  virtual I* GetCurrent() = 0;
};

// A walk over a sequence of objects in both directions. A new iterator
// stands at the end; MoveFirst or MoveLast positions it. Moving on from the
// last object, or back from the first, reaches the end; moving at the end
// stays there.
template <class T>
class I2WaysIterator {
public:
  virtual bool IsEnd() const = 0;
  virtual void SetEnd() = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveNext() = 0;
  // Null at the end.
  virtual T* GetCurrent() const = 0;
  virtual void MoveLast() = 0;
  virtual void MovePrevious() = 0;
  virtual ~I2WaysIterator() = default;
};

// A walk over a sequence of values.
template <class V>
class IConstValueIterator {
public:
  virtual bool IsEnd() const = 0;
  virtual void SetEnd() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual V GetCurrent() const = 0;
  virtual ~IConstValueIterator() = default;
};

} // namespace Orrin::Containers
