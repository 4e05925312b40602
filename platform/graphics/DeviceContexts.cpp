// Device contexts, drawing objects and the device-context state.

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/WindowPixels.h"
#include "platform/graphics/detail/DeviceContext.h"

namespace Orrin::Platform {

namespace {

// The kind goes along with the type, so that a handle of some other object is not taken for a
// device context.
Detail::CDeviceContext* FindDC(const Detail::CGdiGuard& gdi, HDC dc) {
  return gdi.Handles().Find<Detail::CDeviceContext>(dc, kObjDC);
}

// The new context is handed to the handle table and nothing here deletes it; it leaves the table
// through DeleteDC or ReleaseDC.
HDC AddDC(const Detail::CGdiGuard& gdi, Detail::CDeviceContext::EKind kind, IWindowPixels* window) {
  return static_cast<HDC>(gdi.Handles().Insert(new Detail::CDeviceContext(gdi.State(), kind, window)));
}

// A region covering every coordinate a device context can draw at.
Detail::CRegion Everything() {
  // Stands in for the clip of a context that has none, so that the combining modes have something
  // to work on.
  return Detail::CRegion(-Detail::kRegionLimit, -Detail::kRegionLimit, Detail::kRegionLimit,
                         Detail::kRegionLimit);
}

// Keeps an origin within 1073741824 either side of zero. The parameter is 64 bits wide so that
// callers can add two ints without overflow before the clamp.
int ClampOrigin(std::int64_t value) { return int(std::clamp<std::int64_t>(value, -(1 << 30), 1 << 30)); }

int ClipKind(Detail::CDeviceContext& dc) { return dc.GetClip().GetKind(); }

// Drops the top byte and keeps the three colour bytes: 0xFF123456 becomes 0x00123456.
COLORREF Masked(COLORREF color) { return color & 0x00FFFFFF; }

} // namespace

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC dc) {
  Detail::CGdiGuard gdi;
  // A null dc is accepted, but any other value must name an existing context. It is used for this
  // test alone; no state is copied from it to the new context.
  if (!gdi || (dc && !FindDC(gdi, dc)))
    return nullptr;
  return AddDC(gdi, Detail::CDeviceContext::EKind::Memory, nullptr);
}

bool DeleteDC(HDC dc) {
  // Requires a device context, so a pen or bitmap handle is not removed by this call. Unlike
  // ReleaseDC it takes contexts of every kind.
  Detail::CDCCall context(dc);
  return context && context.Gdi().Handles().Remove(dc);
}

HDC GetDC(HWND window) {
  Detail::CGdiGuard gdi;
  if (!gdi)
    return nullptr;
  // No window means the screen. Any other window needs a provider that knows it, otherwise the
  // result is null. Every successful call adds a new context, which has to be released on its own.
  if (!window)
    return AddDC(gdi, Detail::CDeviceContext::EKind::Screen, nullptr);
  IWindowPixelsProvider* provider = gdi->GetWindowPixelsProvider();
  IWindowPixels* pixels = provider ? provider->FindWindowPixels(window) : nullptr;
  return pixels ? AddDC(gdi, Detail::CDeviceContext::EKind::Window, pixels) : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
  Detail::CDCCall context(dc);
  // Memory contexts are refused with 0 and have to go through DeleteDC. The window argument is
  // ignored, since the handle alone identifies the context.
  if (!context || context->GetDCKind() == Detail::CDeviceContext::EKind::Memory)
    return 0;
  return context.Gdi().Handles().Remove(dc) ? 1 : 0;
}

HWND WindowFromDC(HDC dc) {
  Detail::CDCCall context(dc);
  return context ? context->GetWindow() : nullptr;
}

IWindowPixelsProvider* SetWindowPixelsProvider(IWindowPixelsProvider* provider) {
  Detail::CGdiGuard gdi;
  // Swaps the provider in place and returns the former one, so a caller can put it back later.
  // After a null provider is set, GetDC fails for every window but the null one.
  return gdi ? std::exchange(gdi->GetWindowPixelsProvider(), provider) : nullptr;
}

HDC CreateWindowDC(IWindowPixels& pixels) {
  Detail::CGdiGuard gdi;
  // Skips the provider lookup that GetDC makes. The context is tied to the address of pixels, by
  // which UpdateWindowDCs and DetachWindowDCs find it again.
  return gdi ? AddDC(gdi, Detail::CDeviceContext::EKind::Window, &pixels) : nullptr;
}

namespace {

template <class F>
void ForWindowDCs(const Detail::CGdiGuard& gdi, IWindowPixels& pixels, F f) {
  gdi.Handles().ForEach([&](Detail::CObject* object) {
    // The kind has to be tested before the cast, because the table holds pens, bitmaps and other
    // objects too. Windows are matched by address, so several contexts of one window are all
    // visited.
    if (object->GetKind() == kObjDC &&
        static_cast<Detail::CDeviceContext*>(object)->GetWindowPixels() == &pixels)
      f(*static_cast<Detail::CDeviceContext*>(object));
  });
}

} // namespace

// Makes the existing contexts of a window read its visible region again; contexts of other windows
// are left alone.
void UpdateWindowDCs(IWindowPixels& pixels) {
  Detail::CGdiGuard gdi;
  if (gdi)
    ForWindowDCs(gdi, pixels, [](Detail::CDeviceContext& dc) { dc.ReadVisibleRegion(); });
}

// Cuts the existing contexts loose from the window's pixels but leaves them in the handle table,
// so their handles still have to be released.
void DetachWindowDCs(IWindowPixels& pixels) {
  Detail::CGdiGuard gdi;
  if (gdi)
    ForWindowDCs(gdi, pixels, [](Detail::CDeviceContext& dc) { dc.DetachWindow(); });
}

// ---- Objects ----

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  Detail::CDCCall context(dc);
  // The object is looked up without a kind, as the kind found decides which slot of the state it
  // replaces.
  Detail::CObject* selected = context ? context.Gdi().Handles().Find(object) : nullptr;
  if (!selected)
    return nullptr;
  Detail::SDCState& state = context->GetState();
  HGDIOBJ previous = nullptr;
  switch (selected->GetKind()) {
  case kObjPen:
    // The old handle is read before the assignment, because afterwards the state refers to the new
    // pen. The other cases keep the same order.
    previous = state.pen->GetHandle();
    state.pen = Detail::TRef(static_cast<Detail::CPenObject*>(selected));
    return previous;
  case kObjBrush:
    previous = state.brush->GetHandle();
    state.brush = Detail::TRef(static_cast<Detail::CBrushObject*>(selected));
    return previous;
  case kObjFont:
    previous = state.font->GetHandle();
    state.font = Detail::TRef(static_cast<Detail::CFontObject*>(selected));
    return previous;
  case kObjBitmap:
    // A context may have no bitmap, hence the null test. SelectBitmap can refuse the new one, and
    // then the result is null and not the previous handle.
    previous = context->GetBitmap() ? context->GetBitmap()->GetHandle() : nullptr;
    return context->SelectBitmap(static_cast<Detail::CBitmapObject*>(selected)) ? previous : nullptr;
  default:
    return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC dc, int kind) {
  Detail::CDCCall context(dc);
  if (!context)
    return nullptr;
  // Pen, brush and font are used without a null test, so the state must hold one of each at all
  // times. The bitmap is the one that may be missing.
  const Detail::SDCState& state = context->GetState();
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
  Detail::CGdiGuard gdi;
  Detail::CObject* object = gdi ? gdi->GetStock(index) : nullptr;
  return object ? object->GetHandle() : nullptr;
}

bool DeleteObject(HGDIOBJ object) {
  Detail::CGdiGuard gdi;
  Detail::CObject* found = gdi ? gdi.Handles().Find(object) : nullptr;
  // Device contexts are refused here; they are removed by DeleteDC or ReleaseDC.
  return found && found->GetKind() != kObjDC && gdi.Handles().Remove(object);
}

int GetObjectType(HGDIOBJ object) {
  Detail::CGdiGuard gdi;
  Detail::CObject* found = gdi ? gdi.Handles().Find(object) : nullptr;
  // Zero stands for a handle that was not found, which is also why GetObjectsCount can use kind 0
  // for "all kinds".
  return found ? found->GetKind() : 0;
}

int GetObjectsCount(int kind) {
  Detail::CGdiGuard gdi;
  if (!gdi)
    return 0;
  int count = 0;
  // The condition is a bool and adds 1 or 0 per object; kind 0 matches every object.
  gdi.Handles().ForEach([&](const Detail::CObject* object) { count += kind == 0 || object->GetKind() == kind; });
  return count;
}

namespace {

// Copies the description of an object of the kind; false for a bad handle.
template <class TObject, class TDescription, class TGet>
bool Describe(HGDIOBJ object, int kind, TDescription& description, TGet get) {
  // The guard lives until the return, so the description is copied while it is held. On a bad
  // handle the caller's description stays unchanged.
  Detail::CGdiGuard gdi;
  auto* found = gdi ? gdi.Handles().Find<TObject>(object, kind) : nullptr;
  if (found)
    description = get(*found);
  return found != nullptr;
}

} // namespace

bool GetObject(HGDIOBJ object, SLogPen& description) {
  return Describe<Detail::CPenObject>(object, kObjPen, description,
                                      [](Detail::CPenObject& pen) { return pen.GetPen(); });
}

bool GetObject(HGDIOBJ object, SLogBrush& description) {
  return Describe<Detail::CBrushObject>(object, kObjBrush, description,
                                        [](Detail::CBrushObject& brush) { return brush.GetBrush(); });
}

bool GetObject(HGDIOBJ object, SLogFont& description) {
  return Describe<Detail::CFontObject>(object, kObjFont, description,
                                       [](Detail::CFontObject& font) { return font.GetLogFont(); });
}

bool GetObject(HGDIOBJ object, SBitmap& description) {
  return Describe<Detail::CBitmapObject>(object, kObjBitmap, description, [](Detail::CBitmapObject& bitmap) {
    // The address of the pixels is given out just for exposed bitmaps; for others the last field
    // is null.
    return SBitmap{bitmap.GetWidth(),
                   bitmap.GetHeight(),
                   bitmap.GetRowBytes(),
                   1,
                   Detail::GetBitsPerPixel(bitmap.GetFormat()),
                   bitmap.IsExposed() ? bitmap.GetMemory() : nullptr};
  });
}

HPEN CreatePen(int style, int width, COLORREF color) {
  const SLogPen pen{style, width, color};
  // Goes through CreatePenIndirect so that the style check, width clamp and colour mask are in one
  // place.
  return CreatePenIndirect(&pen);
}

HPEN CreatePenIndirect(const SLogPen* pen) {
  Detail::CGdiGuard gdi;
  if (!gdi || !pen || pen->style < kPsSolid || pen->style > kPsNull)
    return nullptr;
  SLogPen description = *pen;
  // A width out of range is corrected, not refused: -5 becomes 0. An unknown style, in contrast,
  // makes the call fail above.
  description.width = std::clamp(description.width, 0, kMaxBitmapDimension);
  description.color = Masked(description.color);
  return static_cast<HPEN>(gdi.Handles().Insert(new Detail::CPenObject(description)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  const SLogBrush brush{kBsSolid, color};
  return CreateBrushIndirect(&brush);
}

HBRUSH CreateBrushIndirect(const SLogBrush* brush) {
  Detail::CGdiGuard gdi;
  // Solid and null are the two styles accepted; anything else gives a null handle.
  if (!gdi || !brush || (brush->style != kBsSolid && brush->style != kBsNull))
    return nullptr;
  return static_cast<HBRUSH>(
      gdi.Handles().Insert(new Detail::CBrushObject({brush->style, Masked(brush->color)})));
}

// ---- State ----

int SaveDC(HDC dc) {
  Detail::CDCCall context(dc);
  // Zero reports a bad handle, so a saved level has to be told apart from it by being non-zero.
  return context ? context->SaveState() : 0;
}

bool RestoreDC(HDC dc, int level) {
  Detail::CDCCall context(dc);
  return context && context->RestoreState(level);
}

bool SetViewportOrgEx(HDC dc, int x, int y, SPoint* previous) {
  Detail::CDCCall context(dc);
  if (!context)
    return false;
  // A reference into the state: the assignment below changes the context itself, so the old value
  // must be copied out first.
  SPoint& origin = context->GetState().origin;
  if (previous)
    *previous = origin;
  origin = {ClampOrigin(x), ClampOrigin(y)};
  return true;
}

bool OffsetViewportOrgEx(HDC dc, int dx, int dy, SPoint* previous) {
  Detail::CDCCall context(dc);
  if (!context)
    return false;
  SPoint& origin = context->GetState().origin;
  if (previous)
    *previous = origin;
  // Adds in 64 bits because the sum may not fit an int: an origin of 1073741824 plus 2147483647 is
  // 3221225471, which is then clamped back to 1073741824.
  origin = {ClampOrigin(std::int64_t(origin.x) + dx), ClampOrigin(std::int64_t(origin.y) + dy)};
  return true;
}

bool GetViewportOrgEx(HDC dc, SPoint* origin) {
  Detail::CDCCall context(dc);
  if (!context || !origin)
    return false;
  *origin = context->GetState().origin;
  return true;
}

int GetClipBox(HDC dc, SRect* box) {
  Detail::CDCCall context(dc);
  if (!context || !box)
    return kRegionError;
  const Detail::CRegion clip = context->GetClip();
  // An empty clip is a success with a zeroed box, while kRegionError leaves the box unwritten.
  if (clip.IsEmpty()) {
    *box = {};
    return kNullRegion;
  }
  // The clip is in device coordinates and the caller wants logical ones, so the origin is taken
  // off: a device left of 30 with origin 10 gives 20.
  const SRect device = clip.GetBox();
  const SPoint origin = context->GetState().origin;
  *box = {device.left - origin.x, device.top - origin.y, device.right - origin.x, device.bottom - origin.y};
  return clip.GetKind();
}

namespace {

// Combines the clip region with a region in device coordinates.
int CombineClip(Detail::CDeviceContext& dc, const Detail::CRegion* region, int mode) {
  Detail::SDCState& state = dc.GetState();
  // Copy replaces the clip whatever it was, and a null region removes it. This must come before
  // the check below, which refuses null for the other modes.
  if (mode == kRgnCopy) {
    state.hasClip = region != nullptr;
    state.clip = region ? *region : Detail::CRegion();
    return ClipKind(dc);
  }
  if (!region || mode < kRgnAnd || mode > kRgnDiff)
    return kRegionError;
  // Combines in a local copy. Without a clip the start is the whole coordinate range, so excluding
  // a rectangle leaves everything around it instead of nothing.
  Detail::CRegion clip = state.hasClip ? state.clip : Everything();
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

Detail::CRegion LogicalRect(const Detail::CDeviceContext& dc, int left, int top, int right, int bottom) {
  // Converts the corners with the origin in force now. The clip is stored in device coordinates,
  // so a later change of origin does not move it.
  return Detail::CRegion(dc.ToDeviceX(left), dc.ToDeviceY(top), dc.ToDeviceX(right), dc.ToDeviceY(bottom));
}

} // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  Detail::CDCCall context(dc);
  if (!context)
    return kRegionError;
  const Detail::CRegion rect = LogicalRect(*context, left, top, right, bottom);
  // The result is the kind of the clip after the change, as with the other functions that go
  // through CombineClip.
  return CombineClip(*context, &rect, kRgnAnd);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  Detail::CDCCall context(dc);
  if (!context)
    return kRegionError;
  const Detail::CRegion rect = LogicalRect(*context, left, top, right, bottom);
  return CombineClip(*context, &rect, kRgnDiff);
}

// A null region removes the clip, since the copy mode accepts null.
int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, kRgnCopy); }

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  Detail::CDCCall context(dc);
  if (!context)
    return kRegionError;
  Detail::CRegionObject* object =
      region ? context.Gdi().Handles().Find<Detail::CRegionObject>(region, kObjRegion) : nullptr;
  // A handle that is given but not found must fail here; passed on as null, it would remove the
  // clip in copy mode.
  if (region && !object)
    return kRegionError;
  // CombineClip copies or combines the region's value, so later changes to the region object do
  // not reach the context's clip.
  return CombineClip(*context, object ? &object->GetRegion() : nullptr, mode);
}

int GetClipRgn(HDC dc, HRGN region) {
  Detail::CDCCall context(dc);
  Detail::CRegionObject* object =
      context ? context.Gdi().Handles().Find<Detail::CRegionObject>(region, kObjRegion) : nullptr;
  // The results are -1 for a bad context or region handle, 0 when no clip is set, and 1 when the
  // region was filled. The region is left unchanged in the first two cases.
  if (!object)
    return -1;
  const Detail::SDCState& state = context->GetState();
  if (!state.hasClip)
    return 0;
  // Works on a copy, so limiting the clip to the target's area does not alter the stored one. A
  // context without a target gives an empty region but still returns 1.
  Detail::CRegion clip = state.clip;
  Detail::SPixelView view;
  if (context->GetTarget(view))
    clip.Intersect(Detail::CRegion(view.firstColumn, view.firstRow, view.width, view.height));
  else
    clip.SetEmpty();
  object->GetRegion() = clip;
  return 1;
}

// ---- Colours and modes ----

namespace {

// Stores a value in the state and returns the one it replaces. The getter must return a reference
// to the field, which is why the lambdas below spell out their return type.
template <class T, class Get>
T Exchange(HDC dc, T value, T failure, Get get) {
  Detail::CDCCall context(dc);
  if (!context)
    return failure;
  return std::exchange(get(context->GetState()), value);
}

// The reading counterpart of Exchange: a copy of the field will do, and failure is returned for a
// bad context.
template <class T, class Get>
T Read(HDC dc, T failure, Get get) {
  Detail::CDCCall context(dc);
  return context ? get(context->GetState()) : failure;
}

} // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
  // The colour is masked before it is stored, so the top byte of a colour set here reads back as
  // zero.
  return Exchange(dc, Masked(color), kClrInvalid,
                  [](Detail::SDCState& s) -> COLORREF& { return s.textColor; });
}

COLORREF GetTextColor(HDC dc) {
  return Read(dc, kClrInvalid, [](Detail::SDCState& s) { return s.textColor; });
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  return Exchange(dc, Masked(color), kClrInvalid, [](Detail::SDCState& s) -> COLORREF& { return s.bkColor; });
}

COLORREF GetBkColor(HDC dc) {
  return Read(dc, kClrInvalid, [](Detail::SDCState& s) { return s.bkColor; });
}

int SetBkMode(HDC dc, int mode) {
  // An unknown mode is refused before the context is looked up, and leaves the current mode in
  // place. Zero means failure for a bad mode and a bad handle alike.
  if (mode != kTransparent && mode != kOpaque)
    return 0;
  return Exchange(dc, mode, 0, [](Detail::SDCState& s) -> int& { return s.bkMode; });
}

int GetBkMode(HDC dc) {
  return Read(dc, 0, [](Detail::SDCState& s) { return s.bkMode; });
}

int SetTextShaping(HDC dc, int mode) {
  if (mode != kTextShaped && mode != kTextUnshaped)
    return 0;
  return Exchange(dc, mode, 0, [](Detail::SDCState& s) -> int& { return s.textShaping; });
}

int GetTextShaping(HDC dc) {
  return Read(dc, 0, [](Detail::SDCState& s) { return s.textShaping; });
}

int SetTextGlyphColors(HDC dc, int mode) {
  if (mode != kGlyphsInColor && mode != kGlyphsAsCoverage)
    return 0;
  return Exchange(dc, mode, 0, [](Detail::SDCState& s) -> int& { return s.glyphColors; });
}

int SetStretchBltMode(HDC dc, int mode) {
  // Accepts the whole range between the two named modes, both ends included, where the other
  // setters compare against two single values.
  if (mode < kBlackOnWhite || mode > kHalftone)
    return 0;
  return Exchange(dc, mode, 0, [](Detail::SDCState& s) -> int& { return s.stretchMode; });
}

int GetStretchBltMode(HDC dc) {
  return Read(dc, 0, [](Detail::SDCState& s) { return s.stretchMode; });
}

} // namespace Orrin::Platform
