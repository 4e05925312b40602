#pragma once
// The device-context layer: software device contexts over bitmaps and window
// pixels, drawing objects, clipping, lines and fills, blits, text.
//
// Every call checks its handles (see GdiTypes.h) and fails quietly on a bad
// one: a null handle, false, 0, kClrInvalid or kRegionError, as each call
// states. The layer is safe to call from any thread (one lock guards it), but
// a device context is meant to be used by one thread at a time.
//
// Coordinates: drawing calls take logical coordinates; a device context's
// viewport origin is added to give device coordinates, which are the pixels of
// the selected bitmap (or of the window's client area). Calls whose device
// coordinates lie beyond +-kMaxCoordinate draw nothing. Everything a call draws
// is clipped to the device context's clip region, which never extends beyond
// the bitmap (or the window's visible area).
//
// Pixels: 32-bit bitmaps are 0xAARRGGBB with premultiplied colour; every call
// that writes into them writes alpha 255, except text (TextOut, DrawText),
// which writes alpha 0 into every pixel it covers, and AlphaBlend, which
// blends the alpha too. 1- and 8-bit bitmaps take the palette colour nearest
// to each colour drawn (squared RGB distance; ties go to the brighter colour).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Platform {

inline constexpr int kMaxCoordinate = 1 << 27;

// ---- Device contexts ----

// A memory device context holding a 1 x 1 monochrome bitmap until another is
// selected. The given device context only sets what CreateCompatibleBitmap
// makes for the new one; null means the screen.
HDC CreateCompatibleDC(HDC dc);
// Deletes a memory device context (ReleaseDC for window and screen ones).
bool DeleteDC(HDC dc);
// The screen's device context for a null window (no pixels, 32 bits per pixel),
// else a device context over the window's pixels from the window system (see
// WindowPixels.h); null when the window is unknown.
HDC GetDC(HWND window);
// Releases a device context from GetDC; 1 when released, else 0.
int ReleaseDC(HWND window, HDC dc);
// The window of a window device context; null for others.
HWND WindowFromDC(HDC dc);

// Selects a pen, brush, font or bitmap into a device context and returns the
// object of that kind selected before, or null when it fails. A bitmap can be
// selected into one memory device context at a time (counting saved states),
// and into no other kind of device context. Regions are selected with
// SelectClipRgn.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The object of kind kObjPen, kObjBrush, kObjFont or kObjBitmap selected in
// the device context; null for none or a bad argument.
HGDIOBJ GetCurrentObject(HDC dc, int kind);
// One of the stock objects; they cannot be deleted (DeleteObject ignores them).
HGDIOBJ GetStockObject(int index);
// Deletes a pen, brush, font, bitmap or region. The handle is invalid at once;
// an object still selected into a device context (or kept by a saved state)
// lives on until it is no longer used there, and is then freed.
bool DeleteObject(HGDIOBJ object);
// kObjPen, kObjBrush, kObjDC, kObjFont, kObjBitmap or kObjRegion; 0 for a bad
// handle.
int GetObjectType(HGDIOBJ object);
// How many objects of the kind (0: every kind, device contexts included) have
// a live handle, stock objects included; for leak checks.
int GetObjectsCount(int kind);
// The description of an object; false when the handle is bad or of another
// kind.
bool GetObject(HGDIOBJ object, SBitmap& bitmap);
bool GetObject(HGDIOBJ object, SLogPen& pen);
bool GetObject(HGDIOBJ object, SLogBrush& brush);
bool GetObject(HGDIOBJ object, SLogFont& font);

// ---- Device-context state ----

// Saves the state (origin, clip, selected objects, colours, modes, current
// position) and returns its level, 1 for the first; 0 on failure.
int SaveDC(HDC dc);
// Restores the state saved at level (a positive level from SaveDC, or -n for
// the n-th last) and drops it and every state saved after it.
bool RestoreDC(HDC dc, int level);

bool SetViewportOrgEx(HDC dc, int x, int y, SPoint* previous);
bool OffsetViewportOrgEx(HDC dc, int dx, int dy, SPoint* previous);
bool GetViewportOrgEx(HDC dc, SPoint* origin);

// The bounding box of the drawable area in logical coordinates; returns the
// region kind (kNullRegion with an empty box when nothing can be drawn).
int GetClipBox(HDC dc, SRect* box);
// Narrows the clip to a rectangle in logical coordinates.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// Sets the clip region to a copy of region (device coordinates); null removes
// the clip region, leaving the whole bitmap drawable.
int SelectClipRgn(HDC dc, HRGN region);
// Combines the clip region with region (device coordinates) by mode (kRgnAnd,
// ...; kRgnCopy as SelectClipRgn).
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
// Copies the clip region (device coordinates, within the bitmap) into region:
// 1 when the device context has one, 0 when it has none, -1 on failure.
int GetClipRgn(HDC dc, HRGN region);

// Colours and modes; each setter returns the previous value (kClrInvalid or 0
// on failure).
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
// kTransparent or kOpaque: whether text backgrounds and the gaps of styled
// lines are filled with the background colour.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
// kTextShaped or kTextUnshaped: whether the text calls shape text with the
// fonts' tables (ligatures, joining, marks placed on their letters), or draw
// and measure a glyph for each character (the font's own, else a fallback
// font's), at its advance, in the order of the bidirectional algorithm: for
// text whose shaping would cost more than it may (see ShapingMeter.h).
int SetTextShaping(HDC dc, int mode);
int GetTextShaping(HDC dc);
// kGlyphsInColor or kGlyphsAsCoverage: whether the glyphs of colour fonts
// (emoji) are drawn in their colours, or in the text colour by their alpha
// (for a pass that reads what text covers).
int SetTextGlyphColors(HDC dc, int mode);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

// ---- Drawing ----

bool MoveToEx(HDC dc, int x, int y, SPoint* previous);
// A line from the current position up to, but not including, (x, y), which
// becomes the current position. The pen's style pattern carries on from the
// previous line unless MoveToEx came in between.
bool LineTo(HDC dc, int x, int y);
// Lines through the points; the last point is not drawn. The current position
// is neither used nor changed.
bool Polyline(HDC dc, const SPoint* points, int count);
// Outlines the rectangle (left .. right - 1, top .. bottom - 1) with the pen
// and fills its inside with the brush; with the null pen the brush fills it
// all. A rectangle without width or height draws nothing.
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
// Fills the rectangle (right and bottom excluded) with the brush.
int FillRect(HDC dc, const SRect* rect, HBRUSH brush);
// The colour of one pixel; kClrInvalid outside the clip region or without
// pixels.
COLORREF GetPixel(HDC dc, int x, int y);
// Sets one pixel and returns the colour it got (the nearest the bitmap can
// hold); kClrInvalid when nothing was set.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// ---- Drawing objects ----

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const SLogPen* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const SLogBrush* brush);

// ---- Bitmaps ----

// A zero-filled device-independent section (see SBitmapInfoHeader); *bits
// receives its pixel memory when bits is not null. Null when the description
// is not supported, or the size is below 1 or above kMaxBitmapDimension. dc,
// section and offset are not used.
HBITMAP CreateDIBSection(HDC dc, const SBitmapInfo* info, unsigned usage, void** bits, void* section,
                         unsigned offset);
// The same section with its pixels left as the memory comes (what an earlier
// bitmap left there), for a caller that writes every pixel before it reads
// it: no time goes into zero-filling.
HBITMAP CreateUninitializedDIBSection(HDC dc, const SBitmapInfo* info, unsigned usage, void** bits);
// A bitmap in the format of the device context (32 bits for the screen and for
// windows, the selected bitmap's for a memory device context) without exposed
// pixels; black.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// The palette of the 1- or 8-bit bitmap selected in a memory device context.
// Return the number of entries read or written.
unsigned GetDIBColorTable(HDC dc, unsigned start, unsigned count, SRGBQuad* colors);
unsigned SetDIBColorTable(HDC dc, unsigned start, unsigned count, const SRGBQuad* colors);
// Loads a bitmap file (type kImageBitmap with kLrLoadFromFile; the other
// arguments and flags are not used) into a new section: 1-, 8-, 24- and 32-bit
// files keep their depth, 4-bit files become 8-bit with their palette; 32-bit
// pixels are kept as stored. Null for anything else or a damaged file.
HBITMAP LoadImage(void* instance, const char* name, unsigned type, int cx, int cy, unsigned flags);

// ---- Blits ----

// Copies w x h pixels from (sx, sy) of source to (x, y) of dc, converting
// between formats; only kSrcCopy. Pixels outside the source bitmap are not
// copied. 32-bit sources copy their alpha into 32-bit targets; all other
// copies into 32-bit targets write alpha 255.
bool BitBlt(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, std::uint32_t rop);
// Copies the source rectangle into the destination rectangle, scaled: smoothed
// in kHalftone mode, else the nearest pixel. Sizes must be positive.
bool StretchBlt(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                std::uint32_t rop);
// Blends the source rectangle over the destination rectangle (scaled when the
// sizes differ): the source scaled by sourceConstantAlpha / 255, with its own
// premultiplied alpha when alphaFormat is kAcSrcAlpha, else as opaque; the
// destination keeps (1 - source alpha) of itself, alpha included. False when
// the source rectangle leaves the source bitmap.
bool AlphaBlend(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                SBlendFunction blend);

// ---- Regions ----

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const SRect* rect);
bool SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// Makes the region the union of count rectangles, which may overlap (those
// without area add nothing), in one step rather than one union each. False
// when region is not a region, or rects is null with count > 0.
bool SetRectListRgn(HRGN region, const SRect* rects, int count);
// destination = a (mode) b; b is not used for kRgnCopy. Returns the kind of
// the result.
int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
// The bounding box ({0, 0, 0, 0} when empty) and the kind of the region.
int GetRgnBox(HRGN region, SRect* box);
bool PtInRegion(HRGN region, int x, int y);
bool RectInRegion(HRGN region, const SRect* rect);
bool EqualRgn(HRGN a, HRGN b);
// The rectangles of the region (sorted by rows, then columns) into rects, at
// most capacity of them; returns how many the region has.
int GetRegionRects(HRGN region, SRect* rects, int capacity);

// ---- Fonts and text ----

HFONT CreateFontIndirect(const SLogFont* font);
// Adds the fonts of a file (TrueType, OpenType and the other formats FreeType
// reads) to this process (flags kFrPrivate) and returns how many it added, 0 on
// failure. Adds are counted: a file added twice stays until removed twice. A
// file is read once, by its identity: adding it again, under the same path or
// another spelling of it ("./a.ttf", "x/../a.ttf", a link), only counts. Fonts
// of these files are preferred to installed fonts of the same family (among
// themselves, the file added first wins).
int AddFontResourceEx(const char* path, unsigned flags, void* reserved);
// Undoes one AddFontResourceEx of the path (as spelled then); false when it
// was not added.
bool RemoveFontResourceEx(const char* path, unsigned flags, void* reserved);
// Copies the family name of the first face of a file added with
// AddFontResourceEx (the name a font description gives to use it) into
// family (size bytes, always terminated) and returns its length; 0 when the
// file was not added.
int GetFontResourceFamily(const char* path, char* family, int size);
// Why a font file was not added or not used (its drawing may cost more than
// any real font's: platform/graphics/detail/FontAdmission.h), copied as
// GetFontResourceFamily copies; 0 when it was not refused.
int GetFontResourceRefusal(const char* path, char* why, int size);

// The extent of a line of UTF-8 text (length in bytes; -1: up to the
// terminating zero) in the selected font, unrotated: the sum of the advances
// and the cell height. An empty text has the width 0.
bool GetTextExtentPoint32(HDC dc, const char* text, int length, SSize* size);
bool GetTextMetrics(HDC dc, STextMetric* metrics);
// The family name of the font the selected font was matched to; returns its
// length (the name is cut to count - 1 bytes and terminated).
int GetTextFace(HDC dc, int count, char* name);
// Draws a line of text whose unrotated cell has its top-left corner at (x, y),
// turned about that point by the font's escapement; in kOpaque mode its cell
// is first filled with the background colour.
bool TextOut(HDC dc, int x, int y, const char* text, int length);
// Where a character of a line shows: where it starts in the text (bytes),
// its pixels from left to right from the line's left end (none for a mark
// drawn on the character before it), its direction and its embedding level
// (that of the bidirectional algorithm: the paragraph's, or higher for
// text set inside it, such as digits after right-to-left letters in a
// left-to-right line, at 2).
struct SCharacterPlace {
  int byte = 0;
  int left = 0;
  int right = 0;
  bool rightToLeft = false;
  std::uint8_t level = 0;
};
struct STextPlacement {
  // The line's width: its extent's.
  int width = 0;
  // The paragraph's direction: that of its first strong character.
  bool rightToLeft = false;
  // Whether the line is drawn a character at a time, each glyph at the left
  // of its character (so any part of it drawn alone there shows the same
  // pixels): text that needs neither another order nor shaping nor other
  // fonts. Otherwise the line is drawn whole.
  bool byCharacters = true;
  // Whether some of it is in a face that HarfBuzz shapes with its Graphite
  // tables, which shape across blanks and say no break is safe: a part of
  // the line laid out alone may show otherwise than in the whole line.
  bool shapedWhole = false;
  // In the text's order.
  std::vector<SCharacterPlace> characters;
};
// Where each character of a line of UTF-8 text shows as TextOut draws it
// (unrotated): for carets and selections.
bool GetTextPlacement(HDC dc, const char* text, int length, STextPlacement* placement);
// Draws text formatted in the rectangle (kDt flags): lines broken at line
// feeds (and with kDtWordBreak between words that would pass the right edge;
// a word wider than the rectangle keeps its line), aligned left, centred or
// right; kDtVCenter and kDtBottom place a kDtSingleLine text vertically. The
// text is clipped to the rectangle unless kDtNoClip. With kDtCalcRect nothing
// is drawn: the rectangle's right and bottom are set to fit the text. Returns
// the height of the text, 0 on failure.
int DrawText(HDC dc, const char* text, int length, SRect* rect, unsigned format);

// ---- System tables ----

COLORREF GetSysColor(int index);
// A stock brush of the system colour; null for an unknown index.
HBRUSH GetSysColorBrush(int index);

} // namespace Orrin::Platform
