// Fonts, text measurement and text drawing.
//
// Text is UTF-8. Glyphs are blended into the pixels by their coverage in the
// text colour. On 32-bit bitmaps every pixel the text covers (and its whole
// cell when the background is opaque) takes alpha 0, which tells the
// graphics classes which pixels the text changed.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/DeviceContext.h"
#include "platform/graphics/detail/FontEngine.h"

namespace Orrin::Platform {

namespace {

constexpr std::uint8_t kTextAlpha = 0;

// ---- UTF-8 ----

// Invalid sequences become U+FFFD, one for each byte that starts none.
bool Decode(const char* text, int length, std::u32string& out) {
  out.clear();
  if (!text)
    return false;
  const std::size_t size = length < 0 ? std::strlen(text) : std::size_t(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  out.reserve(size);
  for (std::size_t i = 0; i < size;) {
    const unsigned char lead = bytes[i];
    int extra = 0;
    char32_t value = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      value = lead & 0x07;
    } else if (lead >= 0x80) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool valid = i + std::size_t(extra) < size;
    for (int k = 1; valid && k <= extra; ++k) {
      const unsigned char next = bytes[i + std::size_t(k)];
      valid = (next & 0xC0) == 0x80;
      value = value << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are refused.
    if (valid && ((extra == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
                  (extra == 3 && (value < 0x10000 || value > 0x10FFFF))))
      valid = false;
    if (!valid) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(value);
    i += std::size_t(extra) + 1;
  }
  return true;
}

// ---- Painting ----

// Boxes covering the pixels whose centres lie inside a convex quadrilateral,
// within a bounding box.
void RasterizeQuad(const double (&px)[4], const double (&py)[4], const SRect& within,
                   std::vector<pixman_box32_t>& boxes) {
  const double top = std::max<double>(*std::min_element(py, py + 4), within.top);
  const double bottom = std::min<double>(*std::max_element(py, py + 4), within.bottom);
  for (int y = int(std::floor(top)); y < int(std::ceil(bottom)); ++y) {
    const double centre = y + 0.5;
    double left = 1e300, right = -1e300;
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      const double y0 = py[i], y1 = py[j];
      if ((centre < y0) == (centre < y1))
        continue;
      const double x = px[i] + (centre - y0) * (px[j] - px[i]) / (y1 - y0);
      left = std::min(left, x);
      right = std::max(right, x);
    }
    if (left > right)
      continue;
    const double first = std::max<double>(std::ceil(left - 0.5), within.left);
    const double last = std::min<double>(std::ceil(right - 0.5), within.right);
    if (first < last)
      boxes.push_back({std::int32_t(first), y, std::int32_t(last), y + 1});
  }
}

// The glyphs drawn at the pen's present place. Characters that do not
// advance (combining marks, the glyphs of a font whose advances are 0) are
// drawn at one place, and a text of thousands of them cost thousands times
// their glyphs' pixels; what one place costs is bounded two ways:
// - A glyph that changed no pixel there is not drawn there again. Blending
//   moves each 8-bit channel towards the text colour and never past it, and
//   the values a coverage leaves as they are form a range about the colour:
//   so on 8-bit channels a glyph that changed nothing at a place changes
//   nothing there again, whatever the text draws in between (and a glyph
//   repeated stops changing pixels within 160 times). On other pixels (5-bit
//   channels, palettes) that holds only while nothing else changed a pixel.
// - At most 64 glyphs that do not advance are drawn at one place: text
//   stacks up to 30 combining marks on a base (the most a stream-safe text
//   has in a row), and only absurd text stacks more.
// The pen never goes back, so only its present place is minded.
class CGlyphPlace {
public:
  explicit CGlyphPlace(Detail::EPixelFormat format)
      : m_lasting(format == Detail::EPixelFormat::Argb32 || format == Detail::EPixelFormat::Xrgb32 ||
                  format == Detail::EPixelFormat::Rgb24) {}

  // True when a character is not to be drawn at the pen position (in whole
  // pixels upright, or the exact position of a turned glyph), advancing the
  // pen or not.
  bool Skips(char32_t character, bool advances, std::uint64_t x, std::uint64_t y) {
    if (x != m_x || y != m_y) {
      m_x = x;
      m_y = y;
      m_stacked = 0;
      Forget();
    }
    return (!advances && m_stacked >= kMaxStacked) || (m_unchanged > 0 && m_first == character) ||
           (m_unchanged > 1 && m_others.count(character) != 0);
  }
  // A character drawn at the pen position of the last Skips, advancing the
  // pen or not, and whether it changed a pixel.
  void Drawn(char32_t character, bool advances, bool changed) {
    m_stacked += advances ? 0 : 1;
    if (changed) {
      if (!m_lasting)
        Forget();
    } else if (m_unchanged++ == 0) {
      m_first = character;
    } else {
      m_others.insert(character);
    }
  }

private:
  static constexpr int kMaxStacked = 64;

  void Forget() {
    if (m_unchanged > 1)
      m_others.clear();
    m_unchanged = 0;
  }

  bool m_lasting;
  std::uint64_t m_x = 0, m_y = 0;
  // The glyphs drawn there that do not advance.
  int m_stacked = 0;
  // The characters that changed nothing at the pen position: the first, then
  // the others.
  std::size_t m_unchanged = 0;
  char32_t m_first = 0;
  std::unordered_set<char32_t> m_others;
};

class CTextPainter {
public:
  CTextPainter(const Detail::SPixelView& view, const Detail::CRegion& clip, const Detail::SDCState& state,
               Detail::CRealizedFont& font)
      : m_view(view), m_clip(clip), m_box(clip.GetBox()), m_textColor(state.textColor),
        m_background(state.bkColor), m_opaque(state.bkMode == kOpaque), m_font(font) {}

  // One line of text whose unrotated cell has its top-left corner at (x, y).
  void DrawLine(std::u32string_view text, std::int64_t x, std::int64_t y) {
    if (m_clip.IsEmpty())
      return;
    std::int64_t width = 0;
    for (char32_t c : text)
      width += m_font.GetAdvance(c);
    if (m_font.GetEscapement() == 0)
      DrawUpright(text, x, y, width);
    else
      DrawTurned(text, double(x), double(y), double(width));
  }

private:
  void Fill(const std::vector<pixman_box32_t>& boxes, COLORREF color) {
    if (boxes.empty())
      return;
    Detail::CRegion region;
    region.SetBoxes(boxes);
    region.Intersect(m_clip);
    Detail::FillBoxes(m_view, region.GetBoxes(), color, kTextAlpha);
  }

  void FillRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, COLORREF color) {
    Detail::CRegion region(left, top, right, bottom);
    region.Intersect(m_clip);
    Detail::FillBoxes(m_view, region.GetBoxes(), color, kTextAlpha);
  }

  // Blends a glyph with the top-left pixel of its box at (x, y); when
  // changed is given, sets it if a pixel changed.
  void BlitGlyph(const Detail::SGlyph& glyph, std::int64_t x, std::int64_t y, bool* changed = nullptr) {
    if (glyph.width <= 0 || glyph.height <= 0 || x >= m_box.right || y >= m_box.bottom ||
        x + glyph.width <= m_box.left || y + glyph.height <= m_box.top)
      return;
    const std::span<const pixman_box32_t> boxes = m_clip.GetBoxes();
    if (boxes.size() == 1 && x >= m_box.left && y >= m_box.top && x + glyph.width <= m_box.right &&
        y + glyph.height <= m_box.bottom) {
      Detail::BlendRuns(m_view, int(x), int(y), glyph.height, glyph.rowStarts.data(), glyph.runs.data(),
                        glyph.coverage.data(), m_textColor, kTextAlpha, changed);
      return;
    }
    for (const pixman_box32_t& box : boxes) {
      const std::int64_t top = std::max<std::int64_t>(box.y1, y);
      const std::int64_t bottom = std::min<std::int64_t>(box.y2, y + glyph.height);
      for (std::int64_t row = top; row < bottom; ++row) {
        const std::size_t index = std::size_t(row - y);
        for (std::uint32_t i = glyph.rowStarts[index]; i < glyph.rowStarts[index + 1]; ++i) {
          const Detail::SGlyphRun& run = glyph.runs[i];
          const std::int64_t start = x + run.x;
          if (start >= box.x2)
            break;
          const std::int64_t left = std::max<std::int64_t>(box.x1, start);
          const std::int64_t right = std::min<std::int64_t>(box.x2, start + run.length);
          if (left >= right)
            continue;
          if (run.offset == Detail::kSolidRun)
            Detail::SetCoverage(m_view, int(left), int(row), int(right - left), m_textColor, kTextAlpha, changed);
          else
            Detail::BlendCoverage(m_view, int(left), int(row), glyph.coverage.data() + run.offset + (left - start),
                                  int(right - left), m_textColor, kTextAlpha, changed);
        }
      }
    }
  }

  // Draws a glyph that the next character may be drawn over at the same
  // place (one that does not advance), minding which changed nothing.
  void BlitGlyph(const Detail::SGlyph& glyph, std::int64_t x, std::int64_t y, char32_t character, int advance,
                 CGlyphPlace& place) {
    if (advance != 0) {
      BlitGlyph(glyph, x, y);
      // As if it changed a pixel: the next character is drawn elsewhere.
      place.Drawn(character, true, true);
      return;
    }
    bool changed = false;
    BlitGlyph(glyph, x, y, &changed);
    place.Drawn(character, false, changed);
  }

  // The pixels the text may change, from a pixel (a glyph's pen position):
  // what of a glyph is rendered. Beyond the reach of any glyph it is cut
  // short.
  SRect SeenFrom(std::int64_t x, std::int64_t y) const {
    const auto from = [](std::int64_t edge, std::int64_t origin) {
      constexpr std::int64_t kFar = std::int64_t(1) << 20;
      return int(std::clamp(edge - origin, -kFar, kFar));
    };
    return {from(m_box.left, x), from(m_box.top, y), from(m_box.right, x), from(m_box.bottom, y)};
  }

  void DrawUpright(std::u32string_view text, std::int64_t x, std::int64_t y, std::int64_t width) {
    const STextMetric& metrics = m_font.GetMetrics();
    if (m_opaque)
      FillRect(x, y, x + width, y + metrics.height, m_background);
    const std::int64_t baseline = y + metrics.ascent;
    std::int64_t pen = x;
    CGlyphPlace place(m_view.format);
    for (char32_t c : text) {
      if (pen > m_box.right + metrics.maxCharWidth)
        break;
      const int advance = m_font.GetAdvance(c);
      if (pen + advance + metrics.maxCharWidth >= m_box.left && !place.Skips(c, advance != 0, std::uint64_t(pen), 0))
        if (const Detail::SGlyph* glyph = m_font.GetGlyph(c, SeenFrom(pen, baseline)))
          BlitGlyph(*glyph, pen + glyph->left, baseline + glyph->top, c, advance, place);
      pen += advance;
    }
    if (m_font.IsUnderlined()) {
      const std::int64_t top = baseline + m_font.GetUnderlinePosition();
      FillRect(x, top, x + width, top + m_font.GetUnderlineThickness(), m_textColor);
    }
    if (m_font.IsStruckOut()) {
      const std::int64_t top = baseline - m_font.GetStrikeOutPosition();
      FillRect(x, top, x + width, top + m_font.GetStrikeOutThickness(), m_textColor);
    }
  }

  // A band along the base line direction: from along0 to along1 in it, from
  // across0 to across1 below the cell's top, as boxes.
  void FillBand(double x, double y, double along0, double along1, double across0, double across1, COLORREF color) {
    const double px[4] = {x + m_dirX * along0 + m_downX * across0, x + m_dirX * along1 + m_downX * across0,
                          x + m_dirX * along1 + m_downX * across1, x + m_dirX * along0 + m_downX * across1};
    const double py[4] = {y + m_dirY * along0 + m_downY * across0, y + m_dirY * along1 + m_downY * across0,
                          y + m_dirY * along1 + m_downY * across1, y + m_dirY * along0 + m_downY * across1};
    std::vector<pixman_box32_t> boxes;
    RasterizeQuad(px, py, m_box, boxes);
    Fill(boxes, color);
  }

  void DrawTurned(std::u32string_view text, double x, double y, double width) {
    const double angle = m_font.GetEscapement() * 3.14159265358979323846 / 1800.0;
    // Along the base line and towards the bottom of the text, on the screen.
    m_dirX = std::cos(angle);
    m_dirY = -std::sin(angle);
    m_downX = std::sin(angle);
    m_downY = std::cos(angle);
    const STextMetric& metrics = m_font.GetMetrics();
    if (m_opaque)
      FillBand(x, y, 0, width, 0, metrics.height, m_background);
    const double reach = 2.0 * (metrics.height + metrics.maxCharWidth);
    double pen = 0;
    CGlyphPlace place(m_view.format);
    for (char32_t c : text) {
      const double gx = x + m_dirX * pen + m_downX * metrics.ascent;
      const double gy = y + m_dirY * pen + m_downY * metrics.ascent;
      const int advance = m_font.GetAdvance(c);
      pen += advance;
      if (gx < m_box.left - reach || gx > m_box.right + reach || gy < m_box.top - reach || gy > m_box.bottom + reach)
        continue;
      if (place.Skips(c, advance != 0, std::bit_cast<std::uint64_t>(gx), std::bit_cast<std::uint64_t>(gy)))
        continue;
      const double ix = std::floor(gx), iy = std::floor(gy);
      if (const Detail::SGlyph* glyph =
              m_font.GetTurnedGlyph(c, gx - ix, gy - iy, SeenFrom(std::int64_t(ix), std::int64_t(iy))))
        BlitGlyph(*glyph, std::int64_t(ix) + glyph->left, std::int64_t(iy) + glyph->top, c, advance, place);
    }
    if (m_font.IsUnderlined()) {
      const double top = metrics.ascent + m_font.GetUnderlinePosition();
      FillBand(x, y, 0, width, top, top + m_font.GetUnderlineThickness(), m_textColor);
    }
    if (m_font.IsStruckOut()) {
      const double top = metrics.ascent - m_font.GetStrikeOutPosition();
      FillBand(x, y, 0, width, top, top + m_font.GetStrikeOutThickness(), m_textColor);
    }
  }

  const Detail::SPixelView& m_view;
  const Detail::CRegion& m_clip;
  SRect m_box;
  COLORREF m_textColor;
  COLORREF m_background;
  bool m_opaque;
  Detail::CRealizedFont& m_font;
  double m_dirX = 1, m_dirY = 0, m_downX = 0, m_downY = 1;
};

// ---- Layout ----

struct SLine {
  std::size_t begin;
  std::size_t end;
  std::int64_t width;
};

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Breaks text into lines: at line feeds (a carriage return before one, or
// alone, counts as one) unless single line, and between words where a line
// would pass maxWidth when breaking words.
std::vector<SLine> Layout(const std::u32string& text, Detail::CRealizedFont& font, std::int64_t maxWidth,
                          unsigned format) {
  std::vector<std::int64_t> sums(text.size() + 1, 0);
  for (std::size_t i = 0; i < text.size(); ++i)
    sums[i + 1] = sums[i] + font.GetAdvance(text[i]);
  const auto width = [&](std::size_t a, std::size_t b) { return sums[b] - sums[a]; };

  std::vector<SLine> lines;
  const bool singleLine = (format & kDtSingleLine) != 0;
  const bool wordBreak = !singleLine && (format & kDtWordBreak) != 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    std::size_t next = text.size();
    if (singleLine) {
      end = text.size();
    } else {
      while (end < text.size() && text[end] != U'\n' && text[end] != U'\r')
        ++end;
      if (end < text.size())
        next = end + (text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n' ? 2 : 1);
    }
    if (!wordBreak) {
      lines.push_back({start, end, width(start, end)});
    } else {
      std::size_t lineStart = start, lineEnd = start, position = start;
      while (position < end) {
        std::size_t wordStart = position;
        while (wordStart < end && IsBlank(text[wordStart]))
          ++wordStart;
        std::size_t wordEnd = wordStart;
        while (wordEnd < end && !IsBlank(text[wordEnd]))
          ++wordEnd;
        if (wordStart == wordEnd)
          break; // only blanks are left
        if (lineEnd > lineStart && width(lineStart, wordEnd) > maxWidth) {
          lines.push_back({lineStart, lineEnd, width(lineStart, lineEnd)});
          lineStart = wordStart;
        }
        lineEnd = wordEnd;
        position = wordEnd;
      }
      lines.push_back({lineStart, lineEnd, width(lineStart, lineEnd)});
    }
    if (next >= text.size() && (singleLine || end >= text.size()))
      break;
    start = next;
  }
  return lines;
}

// A text call on a device context: the lock, the device context and its
// font; false without either.
class CTextCall {
public:
  explicit CTextCall(HDC dc) : m_call(dc), m_font(m_call ? m_call->GetState().font->Realize() : nullptr) {}

  explicit operator bool() const { return m_font != nullptr; }
  Detail::CDeviceContext* operator->() const { return &*m_call; }
  Detail::CDeviceContext& DC() const { return *m_call; }
  Detail::CRealizedFont& Font() const { return *m_font; }

private:
  Detail::CDCCall m_call;
  Detail::CRealizedFont* m_font;
};

} // namespace

HFONT CreateFontIndirect(const SLogFont* font) {
  Detail::CGdiGuard gdi;
  if (!gdi || !font)
    return nullptr;
  SLogFont description = *font;
  description.height = std::clamp(description.height, -kMaxBitmapDimension, kMaxBitmapDimension);
  description.width = std::clamp(description.width, -kMaxBitmapDimension, kMaxBitmapDimension);
  description.weight = std::clamp(description.weight, 0, 1000);
  return static_cast<HFONT>(gdi.Handles().Insert(new Detail::CFontObject(description)));
}

int AddFontResourceEx(const char* path, unsigned, void*) {
  Detail::CGdiGuard gdi;
  return gdi ? Detail::AddPrivateFontFile(path) : 0;
}

bool RemoveFontResourceEx(const char* path, unsigned, void*) {
  Detail::CGdiGuard gdi;
  return gdi && Detail::RemovePrivateFontFile(path);
}

int GetFontResourceFamily(const char* path, char* family, int size) {
  Detail::CGdiGuard gdi;
  if (!gdi || !family || size <= 0)
    return 0;
  const std::string name = Detail::GetPrivateFontFileFamily(path);
  const std::size_t length = std::min(name.size(), std::size_t(size - 1));
  name.copy(family, length);
  family[length] = 0;
  return int(length);
}

bool GetTextExtentPoint32(HDC dc, const char* text, int length, SSize* size) {
  const CTextCall call(dc);
  std::u32string decoded;
  if (!size || !call || !Decode(text, length, decoded))
    return false;
  std::int64_t width = 0;
  for (char32_t c : decoded)
    width += call.Font().GetAdvance(c);
  size->cx = int(std::min<std::int64_t>(width, 0x7FFFFFFF));
  size->cy = call.Font().GetMetrics().height;
  return true;
}

bool GetTextMetrics(HDC dc, STextMetric* metrics) {
  const CTextCall call(dc);
  if (!metrics || !call)
    return false;
  *metrics = call.Font().GetMetrics();
  return true;
}

int GetTextFace(HDC dc, int count, char* name) {
  const CTextCall call(dc);
  if (!call)
    return 0;
  const std::string& family = call.Font().GetFamily();
  if (name && count > 0) {
    const std::size_t copied = std::min(family.size(), std::size_t(count - 1));
    std::memcpy(name, family.data(), copied);
    name[copied] = 0;
  }
  return int(family.size());
}

bool TextOut(HDC dc, int x, int y, const char* text, int length) {
  const CTextCall call(dc);
  std::u32string decoded;
  if (!call || !Decode(text, length, decoded))
    return false;
  const std::int64_t deviceX = call->ToDeviceX(x), deviceY = call->ToDeviceY(y);
  if (!Detail::IsDrawable(deviceX) || !Detail::IsDrawable(deviceY))
    return false;
  Detail::SPixelView view;
  if (!call->GetTarget(view))
    return true;
  const Detail::CRegion clip = call->GetClip(view);
  CTextPainter(view, clip, call->GetState(), call.Font()).DrawLine(decoded, deviceX, deviceY);
  return true;
}

int DrawText(HDC dc, const char* text, int length, SRect* rect, unsigned format) {
  const CTextCall call(dc);
  std::u32string decoded;
  if (!rect || !call || !Decode(text, length, decoded))
    return 0;
  const std::int64_t rectWidth = std::int64_t(rect->right) - rect->left;
  const std::int64_t rectHeight = std::int64_t(rect->bottom) - rect->top;
  const std::vector<SLine> lines = Layout(decoded, call.Font(), rectWidth, format);
  const int lineHeight = call.Font().GetMetrics().height;
  const std::int64_t textHeight = std::int64_t(lines.size()) * lineHeight;
  const int result = int(std::min<std::int64_t>(textHeight, 0x7FFFFFFF));
  if (format & kDtCalcRect) {
    std::int64_t widest = 0;
    for (const SLine& line : lines)
      widest = std::max(widest, line.width);
    rect->right = int(std::min<std::int64_t>(rect->left + widest, 0x7FFFFFFF));
    rect->bottom = int(std::min<std::int64_t>(rect->top + textHeight, 0x7FFFFFFF));
    return result;
  }
  const Detail::CDeviceContext& context = call.DC();
  const std::int64_t left = context.ToDeviceX(rect->left), top = context.ToDeviceY(rect->top);
  if (!Detail::IsDrawable(left) || !Detail::IsDrawable(top) || !Detail::IsDrawable(left + rectWidth) ||
      !Detail::IsDrawable(top + rectHeight))
    return 0;
  Detail::SPixelView view;
  if (!call->GetTarget(view))
    return result;
  Detail::CRegion clip = call->GetClip(view);
  if (!(format & kDtNoClip))
    clip.Intersect(Detail::CRegion(left, top, left + rectWidth, top + rectHeight));
  CTextPainter painter(view, clip, call->GetState(), call.Font());
  std::int64_t y = top;
  if (format & kDtSingleLine) {
    if (format & kDtBottom)
      y = top + rectHeight - lineHeight;
    else if (format & kDtVCenter)
      y = top + (rectHeight - lineHeight) / 2;
  }
  const SRect box = clip.GetBox();
  for (const SLine& line : lines) {
    if (y >= box.bottom)
      break;
    if (y + lineHeight > box.top) {
      std::int64_t x = left;
      if (format & kDtRight)
        x = left + rectWidth - line.width;
      else if (format & kDtCenter)
        x = left + (rectWidth - line.width) / 2;
      painter.DrawLine(std::u32string_view(decoded).substr(line.begin, line.end - line.begin), x, y);
    }
    y += lineHeight;
  }
  return result;
}

} // namespace Orrin::Platform
