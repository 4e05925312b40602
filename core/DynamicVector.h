#pragma once
// Dynamic arrays of the framework: a non-copying vector, a copying vector, their
// growth strategies and copiers, and a fixed-size heap array.

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace Orrin::Core {

namespace Detail {
// 0 for 0, else the next multiple of 4 at or above v.
constexpr long long RoundUp4(long long v) { return v == 0 ? 0 : ((v - 1) / 4) * 4 + 4; }
// A capacity worked out in 64 bits, cut to what an int counts.
constexpr int ClampToInt(long long v) {
  return static_cast<int>(std::min<long long>(v, std::numeric_limits<int>::max()));
}
} // namespace Detail

// Capacity rule of the string buffers: grow by at least half, in steps of 4;
// keep while the need stays above two thirds; shrink to the need rounded to 4.
// Worked out without wrapping: near the top of the int range a capacity is
// cut to the largest int (which still holds the need).
class CExpGrowthStrategy {
public:
  static int ComputeCapacity(int needed, int capacity) {
    const long long wide = capacity;
    if (needed > capacity)
      return Detail::ClampToInt(Detail::RoundUp4(std::max<long long>((wide * 3) / 2, needed)));
    if (needed >= (wide * 2) / 3)
      return capacity;
    return Detail::ClampToInt(Detail::RoundUp4(needed));
  }
};

// Capacity rule of the element vectors: grow to the need (at least one step),
// keep while within one step, shrink to the exact need. A step beyond the top
// of the int range stops there.
class CStepGrowthStrategy {
public:
  explicit CStepGrowthStrategy(int step = 1) : m_step(step) {}
  int ComputeCapacity(int needed, int capacity) const {
    const long long wide = capacity;
    if (needed > capacity)
      return Detail::ClampToInt(std::max<long long>(needed, wide + m_step));
    if (needed >= wide - m_step)
      return capacity;
    return needed;
  }
  int GetStep() const { return m_step; }
  void SetStep(int step) { m_step = step; }

private:
  int m_step;
};

// Copies elements bytewise (plain element types only).
template <class T>
struct TMemoryCopier {
  static_assert(std::is_trivially_copyable_v<T>, "TMemoryCopier needs a trivially copyable type");
  static void Copy(T* destination, const T* source, int count) {
    if (count > 0)
      std::memcpy(static_cast<void*>(destination), source, sizeof(T) * static_cast<size_t>(count));
  }
};

// Copies elements one by one with their own assignment.
template <class T>
struct TEqualOperatorCopier {
  static void Copy(T* destination, const T* source, int count) {
    for (int i = 0; i < count; ++i)
      destination[i] = source[i];
  }
};

// A count worked out in 64 bits, as an int; a count beyond the int range
// cannot be held and fails as an allocation would (std::bad_alloc).
inline int CheckedCount(long long count) {
  if (count > std::numeric_limits<int>::max())
    throw std::bad_alloc();
  return static_cast<int>(count);
}

// A vector whose content is not kept when its buffer moves. Every slot of the
// buffer holds a live element; plain element types are never initialised.
// Access is unchecked.
template <class T, class Growth = CStepGrowthStrategy>
class TNCDynamicVector {
public:
  TNCDynamicVector() = default;
  explicit TNCDynamicVector(int count) {
    if (count > 0) {
      m_data = new T[count];
      m_count = m_capacity = count;
    }
  }
  TNCDynamicVector(const TNCDynamicVector&) = delete;
  TNCDynamicVector& operator=(const TNCDynamicVector&) = delete;

  virtual ~TNCDynamicVector() { Release(); }

  // Sets the count and adjusts the buffer to the growth strategy. A buffer that
  // would shrink is kept unless freeExtra is set. The content is not kept when
  // the buffer moves. A negative count counts as 0.
  virtual void SetCount(int count, bool freeExtra) {
    count = std::max(count, 0);
    int newCapacity = m_growth.ComputeCapacity(count, m_capacity);
    if (newCapacity == m_capacity || (newCapacity < m_capacity && !freeExtra)) {
      m_count = count;
      return;
    }
    T* newData = Allocate(newCapacity);
    delete[] m_data;
    m_data = newData;
    m_capacity = newCapacity;
    m_count = count;
  }

  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  T* GetData() { return m_data; }
  const T* GetData() const { return m_data; }
  T& operator[](int index) { return m_data[index]; }
  const T& operator[](int index) const { return m_data[index]; }

  Growth& GetGrowthStrategy() { return m_growth; }
  const Growth& GetGrowthStrategy() const { return m_growth; }

  // Takes ownership of a buffer of `capacity` elements allocated with array new
  // (null for capacity 0), of which the first `count` are in use; the old buffer
  // is released.
  void Attach(T* data, int count, int capacity) {
    if (data != m_data)
      delete[] m_data;
    m_data = data;
    m_count = count;
    m_capacity = capacity;
  }
  // Exchanges the buffers (and growth strategies) of two vectors.
  void Swap(TNCDynamicVector& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_growth, other.m_growth);
  }
  // Hands the buffer (null when there is none) to the caller, who releases it
  // with array delete; the vector is left empty.
  T* Detach() {
    T* data = m_data;
    m_data = nullptr;
    m_count = m_capacity = 0;
    return data;
  }

protected:
  static T* Allocate(int capacity) { return capacity > 0 ? new T[capacity] : nullptr; }

  void Release() {
    delete[] m_data;
    m_data = nullptr;
    m_count = m_capacity = 0;
  }

  T* m_data = nullptr;
  int m_count = 0;
  int m_capacity = 0;
  [[no_unique_address]] Growth m_growth;
};

// A vector that keeps its leading elements when its buffer moves, and that can
// be copied through its copier.
template <class T, class Growth = CStepGrowthStrategy, class Copier = TEqualOperatorCopier<T>>
class TDynamicVector : public TNCDynamicVector<T, Growth> {
  using Base = TNCDynamicVector<T, Growth>;

public:
  TDynamicVector() = default;
  explicit TDynamicVector(int count) : Base(count) {}
  TDynamicVector(int count, const T* init) : Base(count) {
    if (init)
      Copier::Copy(this->m_data, init, this->m_count);
  }
  TDynamicVector(const TDynamicVector& source) : Base(source.m_count) {
    Copier::Copy(this->m_data, source.m_data, source.m_count);
  }
  TDynamicVector& operator=(const TDynamicVector& source) {
    if (this != &source) {
      SetCount(source.m_count, true);
      Copier::Copy(this->m_data, source.m_data, source.m_count);
    }
    return *this;
  }

  // As the base, but a moved buffer keeps min(old count, new capacity)
  // elements. On allocation failure the vector is left as it was.
  void SetCount(int count, bool freeExtra) override {
    count = std::max(count, 0);
    int newCapacity = this->m_growth.ComputeCapacity(count, this->m_capacity);
    if (newCapacity == this->m_capacity || (newCapacity < this->m_capacity && !freeExtra)) {
      this->m_count = count;
      return;
    }
    T* newData = Base::Allocate(newCapacity);
    if (newData && this->m_data) {
      try {
        Copier::Copy(newData, this->m_data, std::min(this->m_count, newCapacity));
      } catch (...) {
        delete[] newData;
        throw;
      }
    }
    delete[] this->m_data;
    this->m_data = newData;
    this->m_capacity = newCapacity;
    this->m_count = count;
  }

  // Appends one element (grows the count by one). The value may be an element
  // of this vector: it is copied before the buffer can move.
  void Add(const T& value) {
    T copy(value);
    SetCount(CheckedCount(static_cast<long long>(this->m_count) + 1), false);
    this->m_data[this->m_count - 1] = std::move(copy);
  }
};

// A heap array of fixed length, without virtual operations.
template <class T>
class TFixedArray {
public:
  TFixedArray() = default;
  explicit TFixedArray(int count) {
    if (count > 0) {
      m_elements = new T[count]();
      m_capacity = m_count = count;
    }
  }
  TFixedArray(const TFixedArray& source) {
    if (source.m_count > 0) {
      m_elements = new T[source.m_count];
      for (int i = 0; i < source.m_count; ++i)
        m_elements[i] = source.m_elements[i];
      m_capacity = m_count = source.m_count;
    }
  }
  TFixedArray& operator=(const TFixedArray& source) {
    if (this != &source) {
      TFixedArray copy(source);
      std::swap(m_capacity, copy.m_capacity);
      std::swap(m_count, copy.m_count);
      std::swap(m_elements, copy.m_elements);
    }
    return *this;
  }
  ~TFixedArray() {
    delete[] m_elements;
    m_elements = nullptr;
  }

  int GetCount() const { return m_count; }
  T* GetData() { return m_elements; }
  const T* GetData() const { return m_elements; }
  T& operator[](int index) { return m_elements[index]; }
  const T& operator[](int index) const { return m_elements[index]; }

private:
  int m_capacity = 0;
  int m_count = 0;
  T* m_elements = nullptr;
};

} // namespace Orrin::Core
