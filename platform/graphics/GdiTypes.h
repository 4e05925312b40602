#pragma once
// Types and constants of the device-context layer: object handles, colour
// values, the plain records that describe pens, brushes, fonts and bitmaps,
// and the codes of modes, styles and flags.
//
// Handles are opaque values that the layer checks on every call: a handle of a
// deleted object, of another kind, or one that was never issued is refused
// (the call fails), never dereferenced. Each object kind has its own handle
// type; every one converts to HGDIOBJ, and an HGDIOBJ converts back with
// static_cast.

#include <cstdint>

namespace Orrin::Platform {

struct SDeviceContext;
struct SGdiBitmap;
struct SGdiPen;
struct SGdiBrush;
struct SGdiFont;
struct SGdiRegion;
struct SWindow;

using HGDIOBJ = void*;
using HDC = SDeviceContext*;
using HBITMAP = SGdiBitmap*;
using HPEN = SGdiPen*;
using HBRUSH = SGdiBrush*;
using HFONT = SGdiFont*;
using HRGN = SGdiRegion*;
// A window of the window system; the device-context layer only carries it.
using HWND = SWindow*;

// A colour as red | green << 8 | blue << 16; the top byte is 0.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
}
constexpr std::uint8_t GetRValue(COLORREF color) { return std::uint8_t(color); }
constexpr std::uint8_t GetGValue(COLORREF color) { return std::uint8_t(color >> 8); }
constexpr std::uint8_t GetBValue(COLORREF color) { return std::uint8_t(color >> 16); }

// The answer of the colour queries when they fail.
inline constexpr COLORREF kClrInvalid = 0xFFFFFFFF;

struct SPoint {
  int x = 0;
  int y = 0;
};

struct SSize {
  int cx = 0;
  int cy = 0;
};

// Covers the columns left .. right - 1 and the rows top .. bottom - 1.
struct SRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

inline bool Contains(const SRect& rect, SPoint point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// ---- Object kinds (GetObjectType, GetCurrentObject) ----
inline constexpr int kObjPen = 1;
inline constexpr int kObjBrush = 2;
inline constexpr int kObjDC = 3;
inline constexpr int kObjFont = 6;
inline constexpr int kObjBitmap = 7;
inline constexpr int kObjRegion = 8;

// ---- Stock objects (GetStockObject) ----
inline constexpr int kWhiteBrush = 0;
inline constexpr int kLtGrayBrush = 1;
inline constexpr int kGrayBrush = 2;
inline constexpr int kDkGrayBrush = 3;
inline constexpr int kBlackBrush = 4;
inline constexpr int kNullBrush = 5;
inline constexpr int kWhitePen = 6;
inline constexpr int kBlackPen = 7;
inline constexpr int kNullPen = 8;
inline constexpr int kDefaultGuiFont = 17;

// ---- Pens ----
inline constexpr int kPsSolid = 0;
inline constexpr int kPsDash = 1;       // 18 pixels on, 6 off
inline constexpr int kPsDot = 2;        // 3 on, 3 off
inline constexpr int kPsDashDot = 3;    // 9 on, 6 off, 3 on, 6 off
inline constexpr int kPsDashDotDot = 4; // 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
inline constexpr int kPsNull = 5;

struct SLogPen {
  int style = kPsSolid;
  int width = 1; // in pixels; 0 draws as 1
  COLORREF color = 0;
};

// ---- Brushes ----
inline constexpr int kBsSolid = 0;
inline constexpr int kBsNull = 1;

struct SLogBrush {
  int style = kBsSolid;
  COLORREF color = 0;
};

// ---- Fonts ----
// A face name's bytes with its terminator: wide enough for the family names
// fonts carry whole (desktop families run past 31 bytes: "Noto Sans Tifinagh
// Agraw Imazighen" cut to 31 matched another family).
inline constexpr int kLfFaceSize = 256;

// Font qualities: grey-scale anti-aliased except kNonAntialiasedQuality.
inline constexpr std::uint8_t kDefaultQuality = 0;
inline constexpr std::uint8_t kNonAntialiasedQuality = 3;
inline constexpr std::uint8_t kAntialiasedQuality = 4;
inline constexpr std::uint8_t kClearTypeQuality = 5;

inline constexpr std::uint8_t kOutStringPrecis = 1;
inline constexpr std::uint8_t kClipStrokePrecis = 2;

inline constexpr int kFwNormal = 400;
inline constexpr int kFwBold = 700;

// A font description.
// - height: negative, the character height (em size) in pixels; positive, the
//   cell height (ascent + descent) in pixels; 0, the default height.
// - width: the average character width in pixels; 0 keeps the natural width.
// - escapement: the angle of the text's base line in tenths of a degree,
//   counter-clockwise; orientation is kept but not used.
// - weight: 1 to 1000 (400 normal, 700 bold; 0 normal).
// - italic, underline, strikeOut: 1 for on.
// - faceName: a family name, terminated (up to kLfFaceSize - 1 bytes); empty
//   picks the default family.
// The precision, character-set and pitch fields are kept, not used.
struct SLogFont {
  int height = 0;
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strikeOut = 0;
  std::uint8_t charSet = 0;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = kDefaultQuality;
  std::uint8_t pitchAndFamily = 0;
  char faceName[kLfFaceSize] = {};
};

// The metrics of the font selected in a device context, in pixels.
struct STextMetric {
  int height = 0;           // ascent + descent: the cell height
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;  // height - em size
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t underlined = 0;
  std::uint8_t struckOut = 0;
};

// Private font files (AddFontResourceEx).
inline constexpr unsigned kFrPrivate = 0x10;

// ---- Bitmaps ----
struct SRGBQuad {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
};

// What GetObject reports of a bitmap. bits is null for a bitmap without
// exposed pixels (a compatible bitmap); rows are widthBytes long and stored
// bottom-up.
struct SBitmap {
  int width = 0;
  int height = 0;
  int widthBytes = 0;
  int planes = 1;
  int bitsPixel = 0;
  void* bits = nullptr;
};

inline constexpr unsigned kBiRgb = 0;
inline constexpr unsigned kDibRgbColors = 0;

// The description of a device-independent section: width and height (height
// positive: the rows are stored bottom-up, the only order sections have), one
// plane, 1, 8, 16, 24 or 32 bits per pixel, kBiRgb. 1- and 8-bit sections take
// their palette from colors: clrUsed entries, or all 2^bits when clrUsed is 0.
struct SBitmapInfoHeader {
  int width = 0;
  int height = 0;
  int planes = 1;
  int bitCount = 0;
  unsigned compression = kBiRgb;
  unsigned clrUsed = 0;
};

struct SBitmapInfo {
  SBitmapInfoHeader header;
  SRGBQuad colors[256] = {};
};

// The largest width and height of a bitmap, in pixels.
inline constexpr int kMaxBitmapDimension = 16384;

// LoadImage.
inline constexpr unsigned kImageBitmap = 0;
inline constexpr unsigned kLrLoadFromFile = 0x0010;
inline constexpr unsigned kLrDefaultSize = 0x0040;
inline constexpr unsigned kLrCreateDibSection = 0x2000;

// ---- Raster operations, blending, stretching ----
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;

inline constexpr std::uint8_t kAcSrcOver = 0;
inline constexpr std::uint8_t kAcSrcAlpha = 1;

// sourceConstantAlpha scales the whole source; with alphaFormat kAcSrcAlpha
// the source's pixels carry premultiplied alpha.
struct SBlendFunction {
  std::uint8_t blendOp = kAcSrcOver;
  std::uint8_t blendFlags = 0;
  std::uint8_t sourceConstantAlpha = 255;
  std::uint8_t alphaFormat = 0;
};

inline constexpr int kBlackOnWhite = 1;
inline constexpr int kWhiteOnBlack = 2;
inline constexpr int kColorOnColor = 3;
inline constexpr int kHalftone = 4; // smoothed stretching; the others pick the nearest pixel

// ---- Background modes ----
inline constexpr int kTransparent = 1;
inline constexpr int kOpaque = 2;
// Text modes (SetTextShaping): shaped as the fonts' tables say, or a glyph
// for each character.
inline constexpr int kTextShaped = 1;
inline constexpr int kTextUnshaped = 2;
// How the glyphs of colour fonts are drawn (SetTextGlyphColors): in their
// colours, or in the text colour by their alpha, as other glyphs by their
// coverage.
inline constexpr int kGlyphsInColor = 1;
inline constexpr int kGlyphsAsCoverage = 2;

// ---- Regions and clipping ----
inline constexpr int kRgnAnd = 1;
inline constexpr int kRgnOr = 2;
inline constexpr int kRgnXor = 3;
inline constexpr int kRgnDiff = 4;
inline constexpr int kRgnCopy = 5;

// Results of the region and clip calls.
inline constexpr int kRegionError = 0;
inline constexpr int kNullRegion = 1;
inline constexpr int kSimpleRegion = 2;
inline constexpr int kComplexRegion = 3;

// ---- Formatted text (DrawText) ----
inline constexpr unsigned kDtTop = 0x0;
inline constexpr unsigned kDtLeft = 0x0;
inline constexpr unsigned kDtCenter = 0x1;
inline constexpr unsigned kDtRight = 0x2;
inline constexpr unsigned kDtVCenter = 0x4;
inline constexpr unsigned kDtBottom = 0x8;
inline constexpr unsigned kDtWordBreak = 0x10;
inline constexpr unsigned kDtSingleLine = 0x20;
inline constexpr unsigned kDtNoClip = 0x100;
inline constexpr unsigned kDtCalcRect = 0x400;

// ---- System colours (GetSysColor, GetSysColorBrush) ----
inline constexpr int kColorScrollBar = 0;
inline constexpr int kColorBackground = 1;
inline constexpr int kColorActiveCaption = 2;
inline constexpr int kColorInactiveCaption = 3;
inline constexpr int kColorMenu = 4;
inline constexpr int kColorWindow = 5;
inline constexpr int kColorWindowFrame = 6;
inline constexpr int kColorMenuText = 7;
inline constexpr int kColorWindowText = 8;
inline constexpr int kColorCaptionText = 9;
inline constexpr int kColorActiveBorder = 10;
inline constexpr int kColorInactiveBorder = 11;
inline constexpr int kColorAppWorkspace = 12;
inline constexpr int kColorHighlight = 13;
inline constexpr int kColorHighlightText = 14;
inline constexpr int kColorBtnFace = 15;
inline constexpr int kColorBtnShadow = 16;
inline constexpr int kColorGrayText = 17;
inline constexpr int kColorBtnText = 18;
inline constexpr int kColorInactiveCaptionText = 19;
inline constexpr int kColorBtnHighlight = 20;
inline constexpr int kColor3DDkShadow = 21;
inline constexpr int kColor3DLight = 22;
inline constexpr int kColorInfoText = 23;
inline constexpr int kColorInfoBk = 24;
inline constexpr int kSysColorCount = 25;

} // namespace Orrin::Platform
