/*
 * Keeps the drawing state of a device context and works out which pixels a drawing call may touch.
 * A memory context draws into its selected bitmap, while a window context asks its window for the
 * pixels on each call. GetTarget comes before the clip is computed, because it also refreshes the
 * cached visible region that GetClip intersects. Bitmap selections travel inside the state, so
 * saving it copies them too.
 */
#include "platform/graphics/detail/DeviceContext.h"

namespace Orrin::Platform::Detail {

// ---- Bitmap selections ----

CBitmapSelection::CBitmapSelection(CBitmapObject* bitmap, CDeviceContext* dc) : m_bitmap(bitmap), m_dc(dc) {
  if (bitmap)
    bitmap->AddSelection(dc);
}

CBitmapSelection::CBitmapSelection(const CBitmapSelection& other) : CBitmapSelection(other.Get(), other.m_dc) {}

CBitmapSelection& CBitmapSelection::operator=(const CBitmapSelection& other) {
  if (this != &other) {
    // The new selection is added before the old one is dropped, so a bitmap held by both sides is
    // not left unselected in between.
    if (other.m_bitmap)
      other.m_bitmap->AddSelection(other.m_dc);
    Reset();
    m_bitmap = other.m_bitmap;
    m_dc = other.m_dc;
  }
  return *this;
}

void CBitmapSelection::Reset() {
  if (m_bitmap)
    m_bitmap->RemoveSelection();
  m_bitmap = TRef<CBitmapObject>();
  m_dc = nullptr;
}

// ---- Device contexts ----

CDeviceContext::CDeviceContext(CGdiState& state, EKind kind, IWindowPixels* window)
    : CObject(kObjDC), m_gdi(state), m_kind(kind), m_window(window) {
  m_state.pen = TRef(static_cast<CPenObject*>(state.GetStock(kBlackPen)));
  m_state.brush = TRef(static_cast<CBrushObject*>(state.GetStock(kWhiteBrush)));
  m_state.font = TRef(static_cast<CFontObject*>(state.GetStock(kDefaultGuiFont)));
  if (kind == EKind::Memory)
    m_state.bitmap = CBitmapSelection(state.GetDefaultBitmap(), this);
  if (window) {
    m_hwnd = window->GetWindowHandle();
    ReadVisibleRegion();
  }
}

CDeviceContext::~CDeviceContext() = default;

void CDeviceContext::ReadVisibleRegion() {
  // False means the visible region is unknown, and GetClip then skips it; a known but empty region
  // clips everything away.
  m_hasVisible = false;
  m_visible.SetEmpty();
  if (!m_window)
    return;
  // The serial first: a change between the two calls makes the next drawing
  // call look again, never miss it.
  m_window->VisibleRegionChanged(m_layoutSerial);
  // The window system fills a region of ours through the public calls.
  auto* region = new CRegionObject;
  const HGDIOBJ handle = m_gdi.GetHandles().Insert(region);
  if (!handle)
    return;
  // This reference keeps the region alive while its handle is in use and until the Release below.
  region->AddRef();
  if (m_window->GetVisibleRegion(static_cast<HRGN>(handle))) {
    m_hasVisible = true;
    m_visible = region->GetRegion();
  }
  m_gdi.GetHandles().Remove(handle);
  region->Release();
}

int CDeviceContext::SaveState() {
  m_saved.push_back(m_state);
  return int(m_saved.size());
}

bool CDeviceContext::RestoreState(int level) {
  const int count = int(m_saved.size());
  // Negative levels count back from the newest: with 3 saved, -1 gives 3 and -3 gives 1, while -4
  // gives 0 and is refused.
  if (level < 0)
    level = count + 1 + level;
  if (level < 1 || level > count)
    return false;
  // Moved, not copied: restoring (a destructor's work) needs no memory.
  m_state = std::move(m_saved[std::size_t(level - 1)]);
  // The restored level goes too, along with those saved after it.
  m_saved.resize(std::size_t(level - 1));
  return true;
}

bool CDeviceContext::SelectBitmap(CBitmapObject* bitmap) {
  if (m_kind != EKind::Memory)
    return false;
  // A bitmap that is not stock can be in one context at a time, though selecting it again into the
  // same one is allowed.
  if (!bitmap->IsStock() && bitmap->GetSelector() && bitmap->GetSelector() != this)
    return false;
  m_state.bitmap = CBitmapSelection(bitmap, this);
  return true;
}

// The window's bits point at pixel (firstColumn, firstRow), so top is moved back from there: with
// firstRow 2, stride 400 and firstColumn 20, by 2 * 400 + 4 * 20 = 880 bytes. Unsigned arithmetic
// also handles a negative stride, by wrapping.
bool CDeviceContext::GetTarget(SPixelView& view) {
  if (m_kind == EKind::Memory) {
    CBitmapObject* bitmap = m_state.bitmap.Get();
    if (!bitmap)
      return false;
    view = bitmap->GetView();
    return view.IsValid();
  }
  if (m_kind == EKind::Screen || !m_window)
    return false;
  SPixelBuffer buffer;
  // A row need only hold the covered columns: width 100 with firstColumn 20 takes a stride of at
  // least 320 bytes, in either direction.
  if (!m_window->GetPixels(buffer) || !buffer.bits || buffer.width < 1 || buffer.height < 1 ||
      buffer.width > kMaxBitmapDimension || buffer.height > kMaxBitmapDimension || buffer.firstColumn < 0 ||
      buffer.firstRow < 0 || buffer.firstColumn >= buffer.width || buffer.firstRow >= buffer.height ||
      (buffer.stride >= 0 ? buffer.stride : -buffer.stride) < 4 * std::ptrdiff_t(buffer.width - buffer.firstColumn) ||
      buffer.stride % 4 != 0)
    return false;
  // Equal serials spare the window a second call.
  if (buffer.layoutSerial != m_layoutSerial && m_window->VisibleRegionChanged(m_layoutSerial))
    ReadVisibleRegion();
  // The address pixel (0, 0) would have; only the covered part is ever used.
  view.top = reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(buffer.bits) -
                                             std::uintptr_t(std::ptrdiff_t(buffer.firstRow) * buffer.stride) -
                                             std::uintptr_t(4 * std::ptrdiff_t(buffer.firstColumn)));
  view.stride = buffer.stride;
  view.width = buffer.width;
  view.height = buffer.height;
  view.firstColumn = buffer.firstColumn;
  view.firstRow = buffer.firstRow;
  view.format = EPixelFormat::Xrgb32;
  view.palette = nullptr;
  return true;
}

CRegion CDeviceContext::GetClip(const SPixelView& view) const {
  // Width and height count from pixel (0, 0), not from the first covered one, so they serve as
  // right and bottom edges.
  CRegion clip(view.firstColumn, view.firstRow, view.width, view.height);
  if (m_kind == EKind::Window && m_hasVisible)
    clip.Intersect(m_visible);
  if (m_state.hasClip)
    clip.Intersect(m_state.clip);
  return clip;
}

CRegion CDeviceContext::GetClip() {
  SPixelView view;
  // Without a target the clip is empty, so nothing gets drawn.
  if (!GetTarget(view))
    return CRegion();
  return GetClip(view);
}

} // namespace Orrin::Platform::Detail
