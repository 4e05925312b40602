#pragma once
// The objects behind the handles, the handle table that checks every handle,
// and the one lock and state of the layer.
//
// Objects are reference-counted: the handle holds one reference, and so does
// every device-context state (current or saved) that selects the object.
// DeleteObject drops the handle (which is refused from then on) and its
// reference; the object goes with its last reference.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/graphics/GdiTypes.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/graphics/detail/PixelView.h"
#include "platform/graphics/detail/Region.h"

namespace Orrin::Platform {
class IWindowPixelsProvider;
}

namespace Orrin::Platform::Detail {

class CDeviceContext;
class CRealizedFont;

class CObject {
public:
  explicit CObject(int kind) : m_kind(kind) {}
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  virtual ~CObject() = default;

  int GetKind() const { return m_kind; }
  bool IsStock() const { return m_stock; }
  void SetStock() { m_stock = true; }
  // The object's handle; refused by the table once the object was deleted.
  HGDIOBJ GetHandle() const { return m_handle; }

  void AddRef() { ++m_references; }
  void Release() {
    if (--m_references == 0 && !m_stock)
      delete this;
  }

private:
  friend class CHandleTable;

  int m_kind;
  int m_references = 1;
  bool m_stock = false;
  HGDIOBJ m_handle = nullptr;
};

// A counted reference to an object.
template <class T>
class TRef {
public:
  TRef() = default;
  explicit TRef(T* object) : m_object(object) {
    if (m_object)
      m_object->AddRef();
  }
  TRef(const TRef& other) : TRef(other.m_object) {}
  TRef(TRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  TRef& operator=(TRef other) {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~TRef() {
    if (m_object)
      m_object->Release();
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

private:
  T* m_object = nullptr;
};

class CPenObject final : public CObject {
public:
  explicit CPenObject(const SLogPen& pen) : CObject(kObjPen), m_pen(pen) {}
  const SLogPen& GetPen() const { return m_pen; }

private:
  SLogPen m_pen;
};

class CBrushObject final : public CObject {
public:
  explicit CBrushObject(const SLogBrush& brush) : CObject(kObjBrush), m_brush(brush) {}
  const SLogBrush& GetBrush() const { return m_brush; }

private:
  SLogBrush m_brush;
};

class CRegionObject final : public CObject {
public:
  CRegionObject() : CObject(kObjRegion) {}
  CRegion& GetRegion() { return m_region; }

private:
  CRegion m_region;
};

class CFontObject final : public CObject {
public:
  explicit CFontObject(const SLogFont& font);
  ~CFontObject() override;
  const SLogFont& GetLogFont() const { return m_font; }
  // The font matched and opened for this description; null when no font can
  // be opened at all. Matched again after private fonts change.
  CRealizedFont* Realize();

private:
  SLogFont m_font;
  std::shared_ptr<CRealizedFont> m_realized;
  unsigned m_generation = 0;
};

class CBitmapObject final : public CObject {
public:
  // A bitmap, zero-filled unless asked not to be (then its pixels are what
  // the pixel memory held before); null when the size is out of range or the
  // memory cannot be had. exposed: whether GetObject shows its pixels.
  static CBitmapObject* Create(EPixelFormat format, int width, int height, bool exposed, bool zeroed = true);

  EPixelFormat GetFormat() const { return m_format; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetRowBytes() const { return m_rowBytes; }
  bool IsExposed() const { return m_exposed; }
  std::uint8_t* GetMemory() { return m_memory.data(); }
  CPalette& GetPalette() { return m_palette; }
  SPixelView GetView();

  // The device context that selects the bitmap (in its current or a saved
  // state), and how many of its states do.
  CDeviceContext* GetSelector() const { return m_selector; }
  void AddSelection(CDeviceContext* dc) {
    m_selector = dc;
    ++m_selections;
  }
  void RemoveSelection() {
    if (--m_selections == 0)
      m_selector = nullptr;
  }

private:
  CBitmapObject(EPixelFormat format, int width, int height, int rowBytes, bool exposed,
                TPixelArray<std::uint8_t> memory);

  EPixelFormat m_format;
  int m_width;
  int m_height;
  int m_rowBytes;
  bool m_exposed;
  TPixelArray<std::uint8_t> m_memory;
  CPalette m_palette;
  CDeviceContext* m_selector = nullptr;
  int m_selections = 0;
};

// Issues and checks handles. A handle encodes the slot, the slot's generation
// and the object kind, so a handle of a deleted object (its slot reused or
// not), of another kind, or made up, finds nothing.
class CHandleTable {
public:
  // Takes over the object's first reference; null (and the object deleted)
  // when the table is full. When the table cannot grow, the reference is
  // dropped and std::bad_alloc thrown.
  HGDIOBJ Insert(CObject* object);
  // The object of the handle when it is of the kind (0: any kind).
  CObject* Find(HGDIOBJ handle, int kind = 0) const;
  template <class T>
  T* Find(HGDIOBJ handle, int kind) const {
    return static_cast<T*>(Find(handle, kind));
  }
  // Frees the handle and drops its reference; false for a bad handle.
  // Allocates nothing (the list of free slots has room for every slot), so
  // that it serves destructors.
  bool Remove(HGDIOBJ handle);
  // Calls f with every live object, in place: allocates nothing, and f may
  // remove objects or insert new ones (those are met too).
  template <class F>
  void ForEach(F f) const {
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot)
      if (CObject* object = m_slots[slot].object)
        f(object);
  }

private:
  struct SSlot {
    CObject* object = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<SSlot> m_slots;
  std::vector<std::uint32_t> m_free;
};

// What the layer keeps for the whole process.
class CGdiState {
public:
  CGdiState();
  ~CGdiState();

  CHandleTable& GetHandles() { return m_handles; }
  CObject* GetStock(int index) const;
  CBitmapObject* GetDefaultBitmap() const { return m_defaultBitmap; }
  CObject* GetSysColorBrush(int index) const;
  IWindowPixelsProvider*& GetWindowPixelsProvider() { return m_windowPixelsProvider; }

private:
  void AddStock(int index, CObject* object);
  // Lets go of every object; allocates nothing.
  void Clear();

  CHandleTable m_handles;
  std::vector<CObject*> m_stock;
  std::vector<CObject*> m_sysColorBrushes;
  CBitmapObject* m_defaultBitmap = nullptr;
  IWindowPixelsProvider* m_windowPixelsProvider = nullptr;
};

// Holds the layer's lock for a call and gives its state: null once the layer
// was shut down at the end of the process, when every call fails.
class CGdiGuard {
public:
  CGdiGuard();
  CGdiGuard(const CGdiGuard&) = delete;
  CGdiGuard& operator=(const CGdiGuard&) = delete;

  explicit operator bool() const { return m_state != nullptr; }
  CGdiState* operator->() const { return m_state; }
  CGdiState& State() const { return *m_state; }
  CHandleTable& Handles() const { return m_state->GetHandles(); }

private:
  std::lock_guard<std::recursive_mutex> m_lock;
  CGdiState* m_state;
};

} // namespace Orrin::Platform::Detail
