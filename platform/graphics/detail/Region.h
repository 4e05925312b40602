#pragma once
// A rectangle-list region (pixman_region32) as a value: copyable, movable,
// and limited to coordinates within +-kRegionLimit so that no operation on it
// can overflow.

#include <pixman.h>

#include <cstdint>
#include <new>
#include <span>

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Platform::Detail {

inline constexpr std::int64_t kRegionLimit = std::int64_t(1) << 29;

class CRegion {
public:
  CRegion() { pixman_region32_init(&m_region); }
  // The rectangle, clamped to the region limit; empty when it has no area.
  CRegion(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
  // pixman says a lack of memory by a false result (and a region broken):
  // the operations throw std::bad_alloc then, the region left empty, never a
  // part of what it was to hold.
  CRegion(const CRegion& other) {
    pixman_region32_init(&m_region);
    Check(pixman_region32_copy(&m_region, &other.m_region));
  }
  CRegion& operator=(const CRegion& other) {
    if (this != &other)
      Check(pixman_region32_copy(&m_region, &other.m_region));
    return *this;
  }
  // Moves need no memory (a device context's saved state is restored so).
  CRegion(CRegion&& other) noexcept : m_region(other.m_region) { pixman_region32_init(&other.m_region); }
  CRegion& operator=(CRegion&& other) noexcept {
    if (this != &other) {
      pixman_region32_fini(&m_region);
      m_region = other.m_region;
      pixman_region32_init(&other.m_region);
    }
    return *this;
  }
  ~CRegion() { pixman_region32_fini(&m_region); }

  void SetRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
  void SetEmpty() { pixman_region32_clear(&m_region); }
  void Intersect(const CRegion& other) { Check(pixman_region32_intersect(&m_region, &m_region, &other.m_region)); }
  void Union(const CRegion& other) { Check(pixman_region32_union(&m_region, &m_region, &other.m_region)); }
  void Subtract(const CRegion& other) { Check(pixman_region32_subtract(&m_region, &m_region, &other.m_region)); }
  void Xor(const CRegion& other);
  // Moves the region; parts pushed beyond the limit are cut off.
  void Offset(std::int64_t dx, std::int64_t dy);
  // Builds the region as the union of boxes (which may overlap).
  void SetBoxes(std::span<const pixman_box32_t> boxes);
  // The same for rectangles, each clamped to the region limit; one given
  // with its edges swapped counts as the rectangle between them.
  void SetRectangles(std::span<const SRect> rectangles);

  bool IsEmpty() const { return !pixman_region32_not_empty(&m_region); }
  bool Contains(int x, int y) const {
    return pixman_region32_contains_point(&m_region, x, y, nullptr) != 0;
  }
  bool Overlaps(const SRect& rect) const;
  bool Equals(const CRegion& other) const {
    return pixman_region32_equal(&m_region, &other.m_region) != 0;
  }
  // {0, 0, 0, 0} when empty.
  SRect GetBox() const;
  // kNullRegion, kSimpleRegion or kComplexRegion.
  int GetKind() const;
  std::span<const pixman_box32_t> GetBoxes() const {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&m_region, &count);
    return {boxes, std::size_t(count)};
  }

  pixman_region32_t* Get() { return &m_region; }
  const pixman_region32_t* Get() const { return &m_region; }

private:
  void Check(pixman_bool_t done) {
    if (!done) {
      pixman_region32_clear(&m_region);
      throw std::bad_alloc();
    }
  }

  pixman_region32_t m_region;
};

} // namespace Orrin::Platform::Detail
