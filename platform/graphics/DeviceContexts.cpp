// Device contexts, drawing objects and the device-context state.

#include <algorithm>
#include <utility>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/WindowPixels.h"
#include "platform/graphics/detail/DeviceContext.h"

namespace Orrin::Platform {

using namespace Detail;

namespace {

CDeviceContext* FindDC(const CGdiGuard& gdi, HDC dc) { return gdi.Handles().Find<CDeviceContext>(dc, kObjDC); }

HDC AddDC(const CGdiGuard& gdi, CDeviceContext::EKind kind, IWindowPixels* window) {
  return static_cast<HDC>(gdi.Handles().Insert(new CDeviceContext(gdi.State(), kind, window)));
}

// A region covering every coordinate a device context can draw at.
CRegion Everything() { return CRegion(-kRegionLimit, -kRegionLimit, kRegionLimit, kRegionLimit); }

int ClampOrigin(std::int64_t value) { return int(std::clamp<std::int64_t>(value, -(1 << 30), 1 << 30)); }

int ClipKind(CDeviceContext& dc) { return dc.GetClip().GetKind(); }

COLORREF Masked(COLORREF color) { return color & 0x00FFFFFF; }

} // namespace

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC dc) {
  CGdiGuard gdi;
  if (!gdi || (dc && !FindDC(gdi, dc)))
    return nullptr;
  return AddDC(gdi, CDeviceContext::EKind::Memory, nullptr);
}

bool DeleteDC(HDC dc) {
  CDCCall context(dc);
  return context && context.Gdi().Handles().Remove(dc);
}

HDC GetDC(HWND window) {
  CGdiGuard gdi;
  if (!gdi)
    return nullptr;
  if (!window)
    return AddDC(gdi, CDeviceContext::EKind::Screen, nullptr);
  IWindowPixelsProvider* provider = gdi->GetWindowPixelsProvider();
  IWindowPixels* pixels = provider ? provider->FindWindowPixels(window) : nullptr;
  return pixels ? AddDC(gdi, CDeviceContext::EKind::Window, pixels) : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
  CDCCall context(dc);
  if (!context || context->GetDCKind() == CDeviceContext::EKind::Memory)
    return 0;
  return context.Gdi().Handles().Remove(dc) ? 1 : 0;
}

HWND WindowFromDC(HDC dc) {
  CDCCall context(dc);
  return context ? context->GetWindow() : nullptr;
}

IWindowPixelsProvider* SetWindowPixelsProvider(IWindowPixelsProvider* provider) {
  CGdiGuard gdi;
  return gdi ? std::exchange(gdi->GetWindowPixelsProvider(), provider) : nullptr;
}

HDC CreateWindowDC(IWindowPixels& pixels) {
  CGdiGuard gdi;
  return gdi ? AddDC(gdi, CDeviceContext::EKind::Window, &pixels) : nullptr;
}

namespace {

template <class F>
void ForWindowDCs(const CGdiGuard& gdi, IWindowPixels& pixels, F f) {
  for (CObject* object : gdi.Handles().GetObjects())
    if (object->GetKind() == kObjDC && static_cast<CDeviceContext*>(object)->GetWindowPixels() == &pixels)
      f(*static_cast<CDeviceContext*>(object));
}

} // namespace

void UpdateWindowDCs(IWindowPixels& pixels) {
  CGdiGuard gdi;
  if (gdi)
    ForWindowDCs(gdi, pixels, [](CDeviceContext& dc) { dc.ReadVisibleRegion(); });
}

void DetachWindowDCs(IWindowPixels& pixels) {
  CGdiGuard gdi;
  if (gdi)
    ForWindowDCs(gdi, pixels, [](CDeviceContext& dc) { dc.DetachWindow(); });
}

// ---- Objects ----

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  CDCCall context(dc);
  CObject* selected = context ? context.Gdi().Handles().Find(object) : nullptr;
  if (!selected)
    return nullptr;
  SDCState& state = context->GetState();
  HGDIOBJ previous = nullptr;
  switch (selected->GetKind()) {
  case kObjPen:
    previous = state.pen->GetHandle();
    state.pen = TRef(static_cast<CPenObject*>(selected));
    return previous;
  case kObjBrush:
    previous = state.brush->GetHandle();
    state.brush = TRef(static_cast<CBrushObject*>(selected));
    return previous;
  case kObjFont:
    previous = state.font->GetHandle();
    state.font = TRef(static_cast<CFontObject*>(selected));
    return previous;
  case kObjBitmap:
    previous = context->GetBitmap() ? context->GetBitmap()->GetHandle() : nullptr;
    return context->SelectBitmap(static_cast<CBitmapObject*>(selected)) ? previous : nullptr;
  default:
    return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC dc, int kind) {
  CDCCall context(dc);
  if (!context)
    return nullptr;
  const SDCState& state = context->GetState();
  switch (kind) {
  case kObjPen:
    return state.pen->GetHandle();
  case kObjBrush:
    return state.brush->GetHandle();
  case kObjFont:
    return state.font->GetHandle();
  case kObjBitmap:
    return context->GetBitmap() ? context->GetBitmap()->GetHandle() : nullptr;
  default:
    return nullptr;
  }
}

HGDIOBJ GetStockObject(int index) {
  CGdiGuard gdi;
  CObject* object = gdi ? gdi->GetStock(index) : nullptr;
  return object ? object->GetHandle() : nullptr;
}

bool DeleteObject(HGDIOBJ object) {
  CGdiGuard gdi;
  CObject* found = gdi ? gdi.Handles().Find(object) : nullptr;
  return found && found->GetKind() != kObjDC && gdi.Handles().Remove(object);
}

int GetObjectType(HGDIOBJ object) {
  CGdiGuard gdi;
  CObject* found = gdi ? gdi.Handles().Find(object) : nullptr;
  return found ? found->GetKind() : 0;
}

int GetObjectsCount(int kind) {
  CGdiGuard gdi;
  if (!gdi)
    return 0;
  int count = 0;
  for (const CObject* object : gdi.Handles().GetObjects())
    count += kind == 0 || object->GetKind() == kind;
  return count;
}

namespace {

// Copies the description of an object of the kind; false for a bad handle.
template <class TObject, class TDescription, class TGet>
bool Describe(HGDIOBJ object, int kind, TDescription& description, TGet get) {
  CGdiGuard gdi;
  auto* found = gdi ? gdi.Handles().Find<TObject>(object, kind) : nullptr;
  if (found)
    description = get(*found);
  return found != nullptr;
}

} // namespace

bool GetObject(HGDIOBJ object, SLogPen& description) {
  return Describe<CPenObject>(object, kObjPen, description, [](CPenObject& pen) { return pen.GetPen(); });
}

bool GetObject(HGDIOBJ object, SLogBrush& description) {
  return Describe<CBrushObject>(object, kObjBrush, description, [](CBrushObject& brush) { return brush.GetBrush(); });
}

bool GetObject(HGDIOBJ object, SLogFont& description) {
  return Describe<CFontObject>(object, kObjFont, description, [](CFontObject& font) { return font.GetLogFont(); });
}

bool GetObject(HGDIOBJ object, SBitmap& description) {
  return Describe<CBitmapObject>(object, kObjBitmap, description, [](CBitmapObject& bitmap) {
    return SBitmap{bitmap.GetWidth(),
                   bitmap.GetHeight(),
                   bitmap.GetRowBytes(),
                   1,
                   GetBitsPerPixel(bitmap.GetFormat()),
                   bitmap.IsExposed() ? bitmap.GetMemory() : nullptr};
  });
}

HPEN CreatePen(int style, int width, COLORREF color) {
  const SLogPen pen{style, width, color};
  return CreatePenIndirect(&pen);
}

HPEN CreatePenIndirect(const SLogPen* pen) {
  CGdiGuard gdi;
  if (!gdi || !pen || pen->style < kPsSolid || pen->style > kPsNull)
    return nullptr;
  SLogPen description = *pen;
  description.width = std::clamp(description.width, 0, kMaxBitmapDimension);
  description.color = Masked(description.color);
  return static_cast<HPEN>(gdi.Handles().Insert(new CPenObject(description)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  const SLogBrush brush{kBsSolid, color};
  return CreateBrushIndirect(&brush);
}

HBRUSH CreateBrushIndirect(const SLogBrush* brush) {
  CGdiGuard gdi;
  if (!gdi || !brush || (brush->style != kBsSolid && brush->style != kBsNull))
    return nullptr;
  return static_cast<HBRUSH>(gdi.Handles().Insert(new CBrushObject({brush->style, Masked(brush->color)})));
}

// ---- State ----

int SaveDC(HDC dc) {
  CDCCall context(dc);
  return context ? context->SaveState() : 0;
}

bool RestoreDC(HDC dc, int level) {
  CDCCall context(dc);
  return context && context->RestoreState(level);
}

bool SetViewportOrgEx(HDC dc, int x, int y, SPoint* previous) {
  CDCCall context(dc);
  if (!context)
    return false;
  SPoint& origin = context->GetState().origin;
  if (previous)
    *previous = origin;
  origin = {ClampOrigin(x), ClampOrigin(y)};
  return true;
}

bool OffsetViewportOrgEx(HDC dc, int dx, int dy, SPoint* previous) {
  CDCCall context(dc);
  if (!context)
    return false;
  SPoint& origin = context->GetState().origin;
  if (previous)
    *previous = origin;
  origin = {ClampOrigin(std::int64_t(origin.x) + dx), ClampOrigin(std::int64_t(origin.y) + dy)};
  return true;
}

bool GetViewportOrgEx(HDC dc, SPoint* origin) {
  CDCCall context(dc);
  if (!context || !origin)
    return false;
  *origin = context->GetState().origin;
  return true;
}

int GetClipBox(HDC dc, SRect* box) {
  CDCCall context(dc);
  if (!context || !box)
    return kRegionError;
  const CRegion clip = context->GetClip();
  if (clip.IsEmpty()) {
    *box = {};
    return kNullRegion;
  }
  const SRect device = clip.GetBox();
  const SPoint origin = context->GetState().origin;
  *box = {device.left - origin.x, device.top - origin.y, device.right - origin.x, device.bottom - origin.y};
  return clip.GetKind();
}

namespace {

// Combines the clip region with a region in device coordinates.
int CombineClip(CDeviceContext& dc, const CRegion* region, int mode) {
  SDCState& state = dc.GetState();
  if (mode == kRgnCopy) {
    state.hasClip = region != nullptr;
    state.clip = region ? *region : CRegion();
    return ClipKind(dc);
  }
  if (!region || mode < kRgnAnd || mode > kRgnDiff)
    return kRegionError;
  CRegion clip = state.hasClip ? state.clip : Everything();
  switch (mode) {
  case kRgnAnd:
    clip.Intersect(*region);
    break;
  case kRgnOr:
    clip.Union(*region);
    break;
  case kRgnXor:
    clip.Xor(*region);
    break;
  case kRgnDiff:
    clip.Subtract(*region);
    break;
  }
  state.hasClip = true;
  state.clip = clip;
  return ClipKind(dc);
}

CRegion LogicalRect(const CDeviceContext& dc, int left, int top, int right, int bottom) {
  return CRegion(dc.ToDeviceX(left), dc.ToDeviceY(top), dc.ToDeviceX(right), dc.ToDeviceY(bottom));
}

} // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  CDCCall context(dc);
  if (!context)
    return kRegionError;
  const CRegion rect = LogicalRect(*context, left, top, right, bottom);
  return CombineClip(*context, &rect, kRgnAnd);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  CDCCall context(dc);
  if (!context)
    return kRegionError;
  const CRegion rect = LogicalRect(*context, left, top, right, bottom);
  return CombineClip(*context, &rect, kRgnDiff);
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, kRgnCopy); }

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  CDCCall context(dc);
  if (!context)
    return kRegionError;
  CRegionObject* object = region ? context.Gdi().Handles().Find<CRegionObject>(region, kObjRegion) : nullptr;
  if (region && !object)
    return kRegionError;
  return CombineClip(*context, object ? &object->GetRegion() : nullptr, mode);
}

int GetClipRgn(HDC dc, HRGN region) {
  CDCCall context(dc);
  CRegionObject* object = context ? context.Gdi().Handles().Find<CRegionObject>(region, kObjRegion) : nullptr;
  if (!object)
    return -1;
  const SDCState& state = context->GetState();
  if (!state.hasClip)
    return 0;
  CRegion clip = state.clip;
  SPixelView view;
  if (context->GetTarget(view))
    clip.Intersect(CRegion(view.firstColumn, view.firstRow, view.width, view.height));
  else
    clip.SetEmpty();
  object->GetRegion() = clip;
  return 1;
}

// ---- Colours and modes ----

namespace {

template <class T, class Get>
T Exchange(HDC dc, T value, T failure, Get get) {
  CDCCall context(dc);
  if (!context)
    return failure;
  return std::exchange(get(context->GetState()), value);
}

template <class T, class Get>
T Read(HDC dc, T failure, Get get) {
  CDCCall context(dc);
  return context ? get(context->GetState()) : failure;
}

} // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
  return Exchange(dc, Masked(color), kClrInvalid, [](SDCState& s) -> COLORREF& { return s.textColor; });
}

COLORREF GetTextColor(HDC dc) {
  return Read(dc, kClrInvalid, [](SDCState& s) { return s.textColor; });
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  return Exchange(dc, Masked(color), kClrInvalid, [](SDCState& s) -> COLORREF& { return s.bkColor; });
}

COLORREF GetBkColor(HDC dc) {
  return Read(dc, kClrInvalid, [](SDCState& s) { return s.bkColor; });
}

int SetBkMode(HDC dc, int mode) {
  if (mode != kTransparent && mode != kOpaque)
    return 0;
  return Exchange(dc, mode, 0, [](SDCState& s) -> int& { return s.bkMode; });
}

int GetBkMode(HDC dc) {
  return Read(dc, 0, [](SDCState& s) { return s.bkMode; });
}

int SetStretchBltMode(HDC dc, int mode) {
  if (mode < kBlackOnWhite || mode > kHalftone)
    return 0;
  return Exchange(dc, mode, 0, [](SDCState& s) -> int& { return s.stretchMode; });
}

int GetStretchBltMode(HDC dc) {
  return Read(dc, 0, [](SDCState& s) { return s.stretchMode; });
}

} // namespace Orrin::Platform
