#pragma once
// Memory for pixels: bitmaps' sections and windows' pixels. Large blocks come
// from a process-wide pool of blocks freed earlier, so that a buffer made
// again (a window or an editor closed and opened again, a buffer remade at
// another size and back) finds memory that is already mapped in rather than
// fresh pages, each of which costs a fault and the kernel's zeroing on first
// touch. The pool keeps at most kPixelPoolBytes; what does not fit goes back
// to the system at once. Small blocks are plain heap blocks; blocks of some
// megabytes are mapped on their own, with huge pages where the system offers
// them, so that their first touch costs few faults. Any thread may allocate
// and free.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Orrin::Platform {

// Blocks from this size on pass through the pool.
inline constexpr std::size_t kPooledPixelBytes = std::size_t(64) * 1024;
// The most memory the pool keeps while nobody uses it.
inline constexpr std::size_t kPixelPoolBytes = std::size_t(96) * 1024 * 1024;

// A block of at least bytes (its capacity, which may be larger, in
// capacity): zero-filled when asked, else with whatever an earlier user left
// there. Null when the memory cannot be had (also for 0 bytes).
void* AllocatePixelMemory(std::size_t bytes, bool zeroed, std::size_t& capacity);
// Gives back a block of AllocatePixelMemory with its capacity.
void FreePixelMemory(void* memory, std::size_t capacity);

struct SPixelPoolStatistics {
  std::size_t pooledBlocks = 0; // blocks waiting in the pool
  std::size_t pooledBytes = 0;
  std::uint64_t reused = 0;    // blocks handed out again from the pool
  std::uint64_t allocated = 0; // large blocks taken from the system
};
SPixelPoolStatistics GetPixelPoolStatistics();
// Gives every pooled block back to the system.
void EmptyPixelPool();

// An owned array of count elements of a trivial type in pixel memory.
template <class T>
class TPixelArray {
public:
  TPixelArray() = default;
  // count elements, zero-filled when asked.
  TPixelArray(std::size_t count, bool zeroed) { Allocate(count, zeroed); }
  TPixelArray(const TPixelArray& other) { *this = other; }
  TPixelArray(TPixelArray&& other) noexcept { Swap(other); }
  ~TPixelArray() { Free(); }
  TPixelArray& operator=(const TPixelArray& other) {
    if (this != &other && Allocate(other.m_count, false) && m_count > 0)
      std::memcpy(m_data, other.m_data, m_count * sizeof(T));
    return *this;
  }
  TPixelArray& operator=(TPixelArray&& other) noexcept {
    TPixelArray moved(std::move(other));
    Swap(moved);
    return *this;
  }

  // count elements; zero-filled when asked (else left as they come). False
  // (and empty) when the memory cannot be had.
  bool Allocate(std::size_t count, bool zeroed) {
    Free();
    if (count == 0 || count > ~std::size_t(0) / sizeof(T))
      return count == 0;
    m_data = static_cast<T*>(AllocatePixelMemory(count * sizeof(T), zeroed, m_capacity));
    m_count = m_data ? count : 0;
    return m_data != nullptr;
  }
  // count elements, each value.
  void assign(std::size_t count, const T& value) {
    const bool zero = IsZero(value);
    if (!Allocate(count, zero) || zero)
      return;
    for (std::size_t i = 0; i < count; ++i)
      m_data[i] = value;
  }
  void Free() {
    if (m_data)
      FreePixelMemory(m_data, m_capacity);
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
  }
  void Swap(TPixelArray& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
  }

  T* data() { return m_data; }
  const T* data() const { return m_data; }
  std::size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  T& operator[](std::size_t i) { return m_data[i]; }
  const T& operator[](std::size_t i) const { return m_data[i]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_count; }

private:
  static bool IsZero(const T& value) {
    static const T zero{};
    return std::memcmp(&value, &zero, sizeof(T)) == 0;
  }

  T* m_data = nullptr;
  std::size_t m_count = 0;
  std::size_t m_capacity = 0;
};

} // namespace Orrin::Platform
