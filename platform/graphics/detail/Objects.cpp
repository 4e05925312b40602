#include "platform/graphics/detail/Objects.h"

#include <algorithm>
#include <new>

#include "platform/graphics/detail/DeviceContext.h"
#include "platform/graphics/detail/SystemTables.h"

namespace Orrin::Platform::Detail {

namespace {

// Handles: generation << 32 | slot << 8 | kind. Generations start at 1, so no
// handle is null.
constexpr std::uint32_t kMaxSlots = 1u << 20;

// The stock objects by number run up to the default GUI font.
constexpr int kStockObjectCount = kDefaultGuiFont + 1;
static_assert(kWhiteBrush < kStockObjectCount && kNullBrush < kStockObjectCount && kNullPen < kStockObjectCount);

std::uintptr_t Encode(std::uint32_t slot, std::uint32_t generation, int kind) {
  return std::uintptr_t(generation) << 32 | std::uintptr_t(slot) << 8 | std::uintptr_t(kind);
}

} // namespace

// ---- Bitmaps ----

CBitmapObject::CBitmapObject(EPixelFormat format, int width, int height, int rowBytes, bool exposed,
                             TPixelArray<std::uint8_t> memory)
    : CObject(kObjBitmap), m_format(format), m_width(width), m_height(height), m_rowBytes(rowBytes),
      m_exposed(exposed), m_memory(std::move(memory)) {}

CBitmapObject* CBitmapObject::Create(EPixelFormat format, int width, int height, bool exposed, bool zeroed) {
  if (width < 1 || height < 1 || width > kMaxBitmapDimension || height > kMaxBitmapDimension)
    return nullptr;
  const std::int64_t rowBytes = Detail::GetRowBytes(width, GetBitsPerPixel(format));
  const std::int64_t size = rowBytes * height;
  TPixelArray<std::uint8_t> memory;
  if (!memory.Allocate(std::size_t(size), zeroed))
    return nullptr;
  std::unique_ptr<CBitmapObject> bitmap(
      new (std::nothrow) CBitmapObject(format, width, height, int(rowBytes), exposed, std::move(memory)));
  // (A palette that cannot be had leaves no bitmap behind.)
  if (bitmap && format == EPixelFormat::Indexed1) {
    const SRGBQuad blackAndWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    bitmap->m_palette.Assign(blackAndWhite, 2, 2);
  } else if (bitmap && format == EPixelFormat::Indexed8) {
    bitmap->m_palette.Assign(nullptr, 0, 256);
  }
  return bitmap.release();
}

SPixelView CBitmapObject::GetView() {
  SPixelView view;
  view.top = m_memory.data() + std::ptrdiff_t(m_height - 1) * m_rowBytes;
  view.stride = -std::ptrdiff_t(m_rowBytes);
  view.width = m_width;
  view.height = m_height;
  view.format = m_format;
  view.palette = &m_palette;
  return view;
}

// ---- Handles ----

HGDIOBJ CHandleTable::Insert(CObject* object) {
  if (!object)
    return nullptr;
  std::uint32_t slot;
  if (!m_free.empty()) {
    slot = m_free.back();
    m_free.pop_back();
  } else if (m_slots.size() < kMaxSlots) {
    // The free list gets room for the new slot now, so that Remove never
    // needs memory.
    try {
      if (m_free.capacity() < m_slots.size() + 1)
        m_free.reserve(std::max(m_slots.size() + 1, m_free.capacity() * 2));
      m_slots.emplace_back();
    } catch (...) {
      object->Release();
      throw;
    }
    slot = std::uint32_t(m_slots.size() - 1);
  } else {
    object->Release();
    return nullptr;
  }
  m_slots[slot].object = object;
  object->m_handle = reinterpret_cast<HGDIOBJ>(Encode(slot, m_slots[slot].generation, object->GetKind()));
  return object->m_handle;
}

CObject* CHandleTable::Find(HGDIOBJ handle, int kind) const {
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  const std::uint32_t slot = std::uint32_t(value >> 8 & 0xFFFFFF);
  const std::uint32_t generation = std::uint32_t(value >> 32);
  const int objectKind = int(value & 0xFF);
  if (!handle || slot >= m_slots.size() || m_slots[slot].generation != generation || !m_slots[slot].object)
    return nullptr;
  CObject* object = m_slots[slot].object;
  if (object->GetKind() != objectKind || (kind != 0 && objectKind != kind))
    return nullptr;
  return object;
}

bool CHandleTable::Remove(HGDIOBJ handle) {
  CObject* object = Find(handle);
  if (!object)
    return false;
  if (object->IsStock())
    return true;
  const std::uint32_t slot = std::uint32_t(reinterpret_cast<std::uintptr_t>(handle) >> 8 & 0xFFFFFF);
  m_slots[slot].object = nullptr;
  if (++m_slots[slot].generation == 0)
    m_slots[slot].generation = 1;
  m_free.push_back(slot);
  object->Release();
  return true;
}

// ---- State ----

CGdiState::CGdiState() {
  // Every object is made before it is stocked: one that cannot be made
  // leaves the state unmade (std::bad_alloc), never stocked as null, and
  // what was made is let go of without needing memory.
  try {
    m_stock.resize(std::size_t(kStockObjectCount), nullptr);
    m_sysColorBrushes.reserve(std::size_t(kSysColorCount));
    const auto pen = [](int style, COLORREF color) { return new CPenObject(SLogPen{style, 1, color}); };
    const auto brush = [](int style, COLORREF color) { return new CBrushObject(SLogBrush{style, color}); };
    AddStock(kWhiteBrush, brush(kBsSolid, RGB(255, 255, 255)));
    AddStock(kLtGrayBrush, brush(kBsSolid, RGB(192, 192, 192)));
    AddStock(kGrayBrush, brush(kBsSolid, RGB(128, 128, 128)));
    AddStock(kDkGrayBrush, brush(kBsSolid, RGB(64, 64, 64)));
    AddStock(kBlackBrush, brush(kBsSolid, RGB(0, 0, 0)));
    AddStock(kNullBrush, brush(kBsNull, 0));
    AddStock(kWhitePen, pen(kPsSolid, RGB(255, 255, 255)));
    AddStock(kBlackPen, pen(kPsSolid, RGB(0, 0, 0)));
    AddStock(kNullPen, pen(kPsNull, 0));
    AddStock(kDefaultGuiFont, new CFontObject(GetDefaultGuiLogFont()));
    CBitmapObject* bitmap = CBitmapObject::Create(EPixelFormat::Indexed1, 1, 1, false);
    if (!bitmap)
      throw std::bad_alloc();
    AddStock(-1, bitmap);
    m_defaultBitmap = bitmap;
    for (int i = 0; i < kSysColorCount; ++i) {
      CObject* object = brush(kBsSolid, GetSystemColor(i));
      AddStock(-1, object);
      m_sysColorBrushes.push_back(object);
    }
  } catch (...) {
    Clear();
    throw;
  }
}

CGdiState::~CGdiState() { Clear(); }

void CGdiState::Clear() {
  // Device contexts first: they hold references to the other objects.
  m_handles.ForEach([&](CObject* object) {
    if (object->GetKind() == kObjDC)
      m_handles.Remove(object->GetHandle());
  });
  m_handles.ForEach([&](CObject* object) {
    if (!object->IsStock())
      m_handles.Remove(object->GetHandle());
  });
  m_handles.ForEach([](CObject* object) { delete object; }); // the stock objects
}

// Stocks an object made (index -1: not one of the stock objects by number).
void CGdiState::AddStock(int index, CObject* object) {
  object->SetStock();
  try {
    m_handles.Insert(object);
  } catch (...) {
    delete object; // a stock object outlives its references
    throw;
  }
  if (index >= 0)
    m_stock[std::size_t(index)] = object;
}

CObject* CGdiState::GetStock(int index) const {
  return index >= 0 && std::size_t(index) < m_stock.size() ? m_stock[std::size_t(index)] : nullptr;
}

CObject* CGdiState::GetSysColorBrush(int index) const {
  return index >= 0 && index < int(m_sysColorBrushes.size()) ? m_sysColorBrushes[std::size_t(index)] : nullptr;
}

// ---- Lock and lifetime ----

namespace {

std::recursive_mutex& GetMutex() {
  static auto* mutex = new std::recursive_mutex; // outlives every static destructor
  return *mutex;
}

CGdiState* g_state = nullptr;
bool g_shutDown = false;

// Ends the layer when the process (or the library holding it) goes: frees
// every object, so nothing is left behind by a library that is unloaded.
class CShutdown {
public:
  ~CShutdown() {
    std::lock_guard lock(GetMutex());
    delete g_state;
    g_state = nullptr;
    g_shutDown = true;
    ShutDownFontEngine();
  }
};

CGdiState* GetState() {
  if (!g_state && !g_shutDown) {
    static CShutdown shutdown;
    g_state = new CGdiState;
  }
  return g_state;
}

} // namespace

CGdiGuard::CGdiGuard() : m_lock(GetMutex()), m_state(GetState()) {}

} // namespace Orrin::Platform::Detail
