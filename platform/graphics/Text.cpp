// Fonts, text measurement and text drawing.
//
// Text is UTF-8. Glyphs are blended into the pixels by their coverage in the
// text colour. On 32-bit bitmaps every pixel the text covers (and its whole
// cell when the background is opaque) takes alpha 0, which tells the
// graphics classes which pixels the text changed.

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/DeviceContext.h"
#include "platform/graphics/detail/FontEngine.h"
#include "platform/graphics/detail/TextLayout.h"

namespace Orrin::Platform {

namespace Detail {

namespace {
bool g_layOutEveryLine = false;
} // namespace

void SetLayOutEveryLine(bool every) { g_layOutEveryLine = every; }

} // namespace Detail

namespace {

constexpr std::uint8_t kTextAlpha = 0;

// Whether text is all ASCII: its characters' bits or-ed together (a pass
// the compiler makes a few instructions a character).
bool IsAscii(std::u32string_view text) {
  char32_t bits = 0;
  for (const char32_t c : text)
    bits |= c;
  return bits < 0x80;
}

// Whether a line is laid out (ordered, shaped, with fallback fonts) rather
// than drawn a character at a time. ASCII in a font that has all of it needs
// nothing.
bool NeedsLayout(std::u32string_view text, Detail::CRealizedFont& font) {
  if (Detail::g_layOutEveryLine)
    return true;
  if (IsAscii(text) && font.HasPrintableAscii())
    return false;
  return Detail::NeedsLayout(text, font);
}

// Whether the text call under way shapes its text (its device context's
// text mode, kTextShaped): what it lays out, and the lines kept for it, are
// laid out so.
bool g_shape = true;

// The key of a font as the text call lays text out in it.
std::string LayoutKey(const Detail::CRealizedFont& font) { return g_shape ? font.GetKey() : font.GetKey() + "\n-"; }

// ---- UTF-8 ----

// Invalid sequences become U+FFFD, one for each byte that starts none.
// start(byte) is called with where each character starts, in order.
struct SNoStarts {
  void operator()(std::size_t) const {}
};
template <class TStarts = SNoStarts>
bool Decode(const char* text, int length, std::u32string& out, TStarts&& start = {}) {
  constexpr bool kStarts = !std::is_same_v<std::decay_t<TStarts>, SNoStarts>;
  out.clear();
  if (!text)
    return false;
  const std::size_t size = length < 0 ? std::strlen(text) : std::size_t(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  out.reserve(size);
  for (std::size_t i = 0; i < size;) {
    // A run of ASCII, found eight bytes at a time, is copied as it is.
    if (bytes[i] < 0x80) {
      std::size_t end = i + 1;
      std::uint64_t eight = 0;
      while (end + 8 <= size && (std::memcpy(&eight, bytes + end, 8), (eight & 0x8080808080808080u) == 0))
        end += 8;
      while (end < size && bytes[end] < 0x80)
        ++end;
      const std::size_t at = out.size();
      out.resize(at + (end - i));
      for (std::size_t k = i; k < end; ++k)
        out[at + (k - i)] = bytes[k];
      if constexpr (kStarts)
        for (std::size_t k = i; k < end; ++k)
          start(k);
      i = end;
      continue;
    }
    start(i);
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

void LayOutToDraw(std::u32string_view text, Detail::CRealizedFont& font, Detail::ETextDirection direction,
                  const Detail::SLayoutParts& parts, std::span<const std::uint8_t> paragraphLevels,
                  Detail::SLineLayout& layout);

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
// A place is where a glyph is drawn: the pen position of a character, or a
// shaped glyph's with its offset. Only the present place is minded (a line
// laid out in both directions goes back to earlier places, and is drawn as
// it would be were they remembered, only at more cost).
class CGlyphPlace {
public:
  explicit CGlyphPlace(Detail::EPixelFormat format)
      : m_lasting(format == Detail::EPixelFormat::Argb32 || format == Detail::EPixelFormat::Xrgb32 ||
                  format == Detail::EPixelFormat::Rgb24) {}

  // True when a glyph (a key of its font and character or glyph index) is
  // not to be drawn at a place (in whole pixels upright, or the exact
  // position of a turned glyph), advancing the pen or not.
  bool Skips(std::uint64_t glyph, bool advances, std::uint64_t x, std::uint64_t y) {
    if (x != m_x || y != m_y) {
      m_x = x;
      m_y = y;
      m_stacked = 0;
      Forget();
    }
    return (!advances && m_stacked >= kMaxStacked) || (m_unchanged > 0 && m_first == glyph) ||
           (m_unchanged > 1 && m_others.count(glyph) != 0);
  }
  // A glyph drawn at the place of the last Skips, advancing the pen or not,
  // and whether it changed a pixel.
  void Drawn(std::uint64_t glyph, bool advances, bool changed) {
    m_stacked += advances ? 0 : 1;
    if (changed) {
      if (!m_lasting)
        Forget();
    } else if (m_unchanged++ == 0) {
      m_first = glyph;
    } else {
      m_others.insert(glyph);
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
  // The glyphs that changed nothing at the place: the first, then the others.
  std::size_t m_unchanged = 0;
  std::uint64_t m_first = 0;
  std::unordered_set<std::uint64_t> m_others;
};

// A glyph to draw: its font, its character (or glyph index, with the flag),
// where it is drawn along the base line from the line's start and below the
// base line, and its advance.
struct SGlyphAt {
  Detail::CRealizedFont* font;
  char32_t key;
  std::int64_t x;
  std::int64_t y;
  int advance;
};

// The glyphs of a line drawn a character at a time in its font: each at the
// sum of the advances before it.
class CCharacterGlyphs {
public:
  CCharacterGlyphs(std::u32string_view text, Detail::CRealizedFont& font) : m_text(text), m_font(font) {}
  bool Next(SGlyphAt& glyph) {
    if (m_index >= m_text.size())
      return false;
    const char32_t c = m_text[m_index++];
    glyph = {&m_font, c, m_pen, 0, m_font.GetAdvance(c)};
    m_pen += glyph.advance;
    return true;
  }

private:
  std::u32string_view m_text;
  Detail::CRealizedFont& m_font;
  std::size_t m_index = 0;
  std::int64_t m_pen = 0;
};

// The glyphs of a laid-out line, left to right.
class CLaidGlyphs {
public:
  explicit CLaidGlyphs(const std::vector<Detail::SLaidGlyph>& glyphs) : m_glyphs(glyphs) {}
  bool Next(SGlyphAt& glyph) {
    if (m_index >= m_glyphs.size())
      return false;
    glyph = At(m_glyphs[m_index++]);
    return true;
  }
  static SGlyphAt At(const Detail::SLaidGlyph& laid) {
    return {static_cast<Detail::CRealizedFont*>(laid.font), Detail::kGlyphIndexFlag | char32_t(laid.index), laid.x,
            laid.y, int(std::clamp<std::int64_t>(laid.advance, INT_MIN, INT_MAX))};
  }

private:
  const std::vector<Detail::SLaidGlyph>& m_glyphs;
  std::size_t m_index = 0;
};

class CTextPainter {
public:
  CTextPainter(const Detail::SPixelView& view, const Detail::CRegion& clip, const Detail::SDCState& state,
               Detail::CRealizedFont& font)
      : m_view(view), m_clip(clip), m_box(clip.GetBox()), m_textColor(state.textColor),
        m_colorsAsCoverage(state.glyphColors == kGlyphsAsCoverage),
        m_background(state.bkColor), m_opaque(state.bkMode == kOpaque), m_font(font),
        m_pixelsLeft(kTimesShown * (std::int64_t(m_box.right) - m_box.left) * (std::int64_t(m_box.bottom) - m_box.top) +
                     kPixelsAlways) {
    const double angle = m_font.GetEscapement() * 3.14159265358979323846 / 1800.0;
    // Along the base line and towards the bottom of the text, on the screen.
    m_dirX = std::cos(angle);
    m_dirY = -std::sin(angle);
    m_downX = std::sin(angle);
    m_downY = std::cos(angle);
  }

  // One line of text whose unrotated cell has its top-left corner at (x, y);
  // a line that needs the layout is laid out in the direction given (kAuto:
  // its own), ordered by its paragraph's levels when they are given.
  void DrawLine(std::u32string_view text, std::int64_t x, std::int64_t y,
                Detail::ETextDirection direction = Detail::ETextDirection::kAuto,
                std::span<const std::uint8_t> paragraphLevels = {}) {
    if (m_clip.IsEmpty())
      return;
    if (direction == Detail::ETextDirection::kRightToLeft || NeedsLayout(text, m_font) ||
        std::any_of(paragraphLevels.begin(), paragraphLevels.end(), [](std::uint8_t level) { return level != 0; })) {
      // Only the glyphs that may show are kept (of a line of a megabyte, a
      // label shows a few).
      Detail::SLayoutParts parts;
      parts.characters = false;
      parts.keep = [&](const Detail::SLaidGlyph& laid) { return MayShow(CLaidGlyphs::At(laid), x, y); };
      LayOutToDraw(text, m_font, direction, parts, paragraphLevels, m_layout);
      DrawGlyphs(CLaidGlyphs{m_layout.glyphs}, x, y, m_layout.width);
      return;
    }
    std::int64_t width = 0;
    for (char32_t c : text)
      width += m_font.GetAdvance(c);
    DrawGlyphs(CCharacterGlyphs{text, m_font}, x, y, width);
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
    if (!glyph.colors.empty()) {
      // A colour glyph, in its colours.
      for (const pixman_box32_t& box : boxes) {
        const std::int64_t left = std::max<std::int64_t>(box.x1, x), right = std::min<std::int64_t>(box.x2, x + glyph.width);
        const std::int64_t top = std::max<std::int64_t>(box.y1, y), bottom = std::min<std::int64_t>(box.y2, y + glyph.height);
        for (std::int64_t row = top; left < right && row < bottom; ++row) {
          const std::uint32_t* colors =
              glyph.colors.data() + std::size_t(row - y) * std::size_t(glyph.width) + std::size_t(left - x);
          if (!m_colorsAsCoverage) {
            Detail::BlendColors(m_view, int(left), int(row), colors, int(right - left), kTextAlpha);
            continue;
          }
          m_alphas.resize(std::size_t(right - left));
          for (std::size_t i = 0; i < m_alphas.size(); ++i)
            m_alphas[i] = std::uint8_t(colors[i] >> 24);
          Detail::BlendCoverage(m_view, int(left), int(row), m_alphas.data(), int(right - left), m_textColor,
                                kTextAlpha);
        }
      }
      if (changed)
        *changed = true;
      return;
    }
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

  // Draws a glyph that the next one may be drawn over at the same place (one
  // that does not advance), minding which changed nothing.
  void BlitGlyph(const Detail::SGlyph& glyph, std::int64_t x, std::int64_t y, std::uint64_t key, int advance,
                 CGlyphPlace& place) {
    // Charged what it blends: its box within the clip's (a glyph kept whole
    // from an earlier paint may reach far beyond a small clip).
    const std::int64_t width =
        std::min<std::int64_t>(x + glyph.width, m_box.right) - std::max<std::int64_t>(x, m_box.left);
    const std::int64_t height =
        std::min<std::int64_t>(y + glyph.height, m_box.bottom) - std::max<std::int64_t>(y, m_box.top);
    if (width > 0 && height > 0)
      m_pixelsLeft -= width * height;
    if (advance != 0) {
      BlitGlyph(glyph, x, y);
      // As if it changed a pixel: the next glyph is drawn elsewhere.
      place.Drawn(key, true, true);
      return;
    }
    bool changed = false;
    BlitGlyph(glyph, x, y, &changed);
    place.Drawn(key, false, changed);
  }

  // The key a glyph is minded by at its place: its font's and its own.
  static std::uint64_t KeyOf(const SGlyphAt& glyph) {
    return std::uint64_t(glyph.font->GetId()) << 32 | glyph.key;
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

  // Whether a laid-out glyph of a line whose cell has its top-left corner at
  // (x, y) may show: it is within the reach of its font (or of the line's,
  // turned) from the clip's box (see CRealizedFont::GetReach). Laid-out
  // glyphs may be offset, be of other fonts, and are not in the order of
  // their places.
  bool MayShow(const SGlyphAt& at, std::int64_t x, std::int64_t y) const {
    const STextMetric& metrics = m_font.GetMetrics();
    if (m_font.GetEscapement() == 0) {
      const std::int64_t reach = at.font->GetReach();
      const std::int64_t pen = x + at.x, line = y + metrics.ascent + at.y;
      return pen <= m_box.right + reach && pen + std::max(at.advance, 0) + reach >= m_box.left &&
             line <= m_box.bottom + reach && line + reach >= m_box.top;
    }
    const double reach = 2.0 * std::max(m_font.GetReach(), at.font->GetReach());
    double gx, gy;
    TurnedPlace(at, double(x), double(y), gx, gy);
    return gx >= m_box.left - reach && gx <= m_box.right + reach && gy >= m_box.top - reach &&
           gy <= m_box.bottom + reach;
  }

  // Where a glyph of a turned line whose cell has its top-left corner at
  // (x, y) is drawn.
  void TurnedPlace(const SGlyphAt& at, double x, double y, double& gx, double& gy) const {
    const double along = double(at.x), across = double(m_font.GetMetrics().ascent + at.y);
    gx = x + m_dirX * along + m_downX * across;
    gy = y + m_dirY * along + m_downY * across;
  }

  template <class TGlyphs>
  void DrawGlyphs(TGlyphs glyphs, std::int64_t x, std::int64_t y, std::int64_t width) {
    if (m_font.GetEscapement() == 0)
      DrawUpright(glyphs, x, y, width);
    else
      DrawTurned(glyphs, double(x), double(y), double(width));
  }

  template <class TGlyphs>
  void DrawUpright(TGlyphs& glyphs, std::int64_t x, std::int64_t y, std::int64_t width) {
    const STextMetric& metrics = m_font.GetMetrics();
    if (m_opaque)
      FillRect(x, y, x + width, y + metrics.height, m_background);
    const std::int64_t baseline = y + metrics.ascent;
    const std::int64_t reach = m_font.GetReach();
    CGlyphPlace place(m_view.format);
    SGlyphAt at;
    while (glyphs.Next(at)) {
      const std::int64_t pen = x + at.x, line = baseline + at.y;
      if constexpr (std::is_same_v<TGlyphs, CCharacterGlyphs>) {
        // In the order of their pen positions, on the base line.
        if (pen > m_box.right + reach)
          break;
        if (pen + at.advance + reach < m_box.left)
          continue;
      } else if (!MayShow(at, x, y)) {
        continue;
      }
      if (m_pixelsLeft <= 0)
        break;
      const std::uint64_t key = KeyOf(at);
      if (place.Skips(key, at.advance != 0, std::uint64_t(pen), std::uint64_t(line)))
        continue;
      if (const Detail::SGlyph* glyph = at.font->GetGlyph(at.key, SeenFrom(pen, line)))
        BlitGlyph(*glyph, pen + glyph->left, line + glyph->top, key, at.advance, place);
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

  template <class TGlyphs>
  void DrawTurned(TGlyphs& glyphs, double x, double y, double width) {
    const STextMetric& metrics = m_font.GetMetrics();
    if (m_opaque)
      FillBand(x, y, 0, width, 0, metrics.height, m_background);
    const double reach = 2.0 * m_font.GetReach();
    CGlyphPlace place(m_view.format);
    SGlyphAt at;
    while (glyphs.Next(at)) {
      double gx, gy;
      TurnedPlace(at, x, y, gx, gy);
      if constexpr (std::is_same_v<TGlyphs, CCharacterGlyphs>) {
        if (gx < m_box.left - reach || gx > m_box.right + reach || gy < m_box.top - reach || gy > m_box.bottom + reach)
          continue;
      } else if (!MayShow(at, std::int64_t(x), std::int64_t(y))) {
        continue;
      }
      if (m_pixelsLeft <= 0)
        break;
      const std::uint64_t key = KeyOf(at);
      if (place.Skips(key, at.advance != 0, std::bit_cast<std::uint64_t>(gx), std::bit_cast<std::uint64_t>(gy)))
        continue;
      const double ix = std::floor(gx), iy = std::floor(gy);
      if (const Detail::SGlyph* glyph =
              at.font->GetTurnedGlyph(at.key, gx - ix, gy - iy, SeenFrom(std::int64_t(ix), std::int64_t(iy))))
        BlitGlyph(*glyph, std::int64_t(ix) + glyph->left, std::int64_t(iy) + glyph->top, key, at.advance, place);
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
  // Colour glyphs drawn in the text colour by their alpha.
  bool m_colorsAsCoverage;
  COLORREF m_background;
  bool m_opaque;
  Detail::CRealizedFont& m_font;
  // Along the base line and towards the bottom of the text, on the screen.
  double m_dirX, m_dirY, m_downX, m_downY;
  Detail::SLineLayout m_layout;
  // A row of a colour glyph's alpha.
  std::vector<std::uint8_t> m_alphas;
  // What one call draws is bounded by what it can show: the pixels of the
  // glyphs it blends (each counted by the part of its box within the clip's
  // box, however much of it was rendered) add up to at most 16 times that box
  // and a megapixel, and the glyphs after them are not drawn. Text overlaps
  // itself a few times (lines set close, marks stacked on their bases, at
  // most 64 at a place): only glyphs far larger than their advances, in a
  // font made so, go past it.
  static constexpr std::int64_t kTimesShown = 16;
  static constexpr std::int64_t kPixelsAlways = std::int64_t(1) << 20;
  std::int64_t m_pixelsLeft;
};

// ---- Layout ----

// Lines laid out are kept between the calls that ask for them again: the
// graphics classes and the skins measure a label's text (to size the label,
// to place it, at its width and at none) and draw it, each call laying the
// same line out again.
//
// A short line (fewer than kLongLine characters) is kept whole, its glyphs
// and its characters' places, by its font (the font object itself: the
// glyphs name its fallback fonts), direction, text and the levels of its
// paragraph when they are given; the layouts used longest ago are let go
// first, within kMaxKeptLines lines and kMaxKeptBytes bytes. The last long
// line of up to kMaxKeptLongLine characters is kept whole too (see
// KeptLongLayout). A longer line keeps the levels of its paragraph (for its
// direction and text: the levels do not depend on the font) and its width in
// the font it was last measured in; its glyphs are laid out again for each
// drawing, only those that may show kept.
constexpr std::size_t kLongLine = 1024;
constexpr std::size_t kMaxKeptLines = 512;
constexpr std::size_t kMaxKeptBytes = std::size_t(4) << 20;

// The direction a line is laid out in: that asked for, else its paragraph's
// (as FriBidi finds it; left to right without a strong character), so that
// one layout serves both ways of asking.
Detail::ETextDirection LayoutDirection(std::u32string_view text, Detail::ETextDirection direction) {
  if (direction == Detail::ETextDirection::kAuto)
    direction = Detail::GetParagraphDirection(text);
  return direction == Detail::ETextDirection::kAuto ? Detail::ETextDirection::kLeftToRight : direction;
}

class CKeptLayouts {
public:
  std::size_t GetBytes() const { return m_bytes; }
  void Forget() {
    m_lines.clear();
    m_index.clear();
    m_bytes = 0;
  }

  // The whole layout of a short line in a direction (not kAuto), ordered by
  // the levels of its paragraph when they are given; laid out when it is not
  // kept. It lasts until the next line is laid out.
  const Detail::SLineLayout& Get(std::u32string_view text, Detail::CRealizedFont& font,
                                 Detail::ETextDirection direction, std::span<const std::uint8_t> levels) {
    const std::string_view levelBytes(reinterpret_cast<const char*>(levels.data()), levels.size());
    const std::size_t hash =
        std::hash<std::u32string_view>()(text) ^ (std::hash<std::string_view>()(levelBytes) * 31 + font.GetId() * 7 +
                                                  std::size_t(direction) * 2 + std::size_t(g_shape));
    const auto [first, last] = m_index.equal_range(hash);
    for (auto found = first; found != last; ++found) {
      SKept& kept = *found->second;
      if (kept.font == &font && kept.fontId == font.GetId() && kept.direction == direction && kept.shape == g_shape &&
          kept.text == text && kept.levels == levelBytes) {
        m_lines.splice(m_lines.begin(), m_lines, found->second);
        return kept.layout;
      }
    }
    SKept& kept = m_lines.emplace_front();
    kept.hash = hash;
    kept.font = &font;
    kept.fontId = font.GetId();
    kept.direction = direction;
    kept.shape = g_shape;
    kept.text = text;
    kept.levels = levelBytes;
    Detail::LayOutLine(text, font, direction, kept.layout, {}, levels, g_shape);
    // A line the shaping meter cut short is asked for by no later call (a
    // font's id is never 0).
    if (kept.layout.meterRanOut)
      kept.fontId = 0;
    kept.bytes = sizeof(SKept) + kept.text.size() * sizeof(char32_t) + kept.levels.size() +
                 kept.layout.glyphs.capacity() * sizeof(Detail::SLaidGlyph) +
                 kept.layout.characters.capacity() * sizeof(Detail::SLaidCharacter);
    m_bytes += kept.bytes;
    m_index.emplace(hash, m_lines.begin());
    // The newest is always kept.
    while (m_lines.size() > 1 && (m_lines.size() > kMaxKeptLines || m_bytes > kMaxKeptBytes)) {
      const auto oldest = std::prev(m_lines.end());
      const auto [from, to] = m_index.equal_range(oldest->hash);
      for (auto entry = from; entry != to; ++entry)
        if (entry->second == oldest) {
          m_index.erase(entry);
          break;
        }
      m_bytes -= oldest->bytes;
      m_lines.erase(oldest);
    }
    return m_lines.front().layout;
  }

private:
  struct SKept {
    std::size_t hash = 0;
    const Detail::CRealizedFont* font = nullptr;
    std::uint32_t fontId = 0;
    Detail::ETextDirection direction = Detail::ETextDirection::kAuto;
    bool shape = true;
    std::u32string text;
    std::string levels;
    Detail::SLineLayout layout;
    std::size_t bytes = 0;
  };
  std::list<SKept> m_lines;
  std::unordered_multimap<std::size_t, std::list<SKept>::iterator> m_index;
  std::size_t m_bytes = 0;
};
CKeptLayouts g_keptLayouts;

// The last long line laid out: its direction, text and levels, and its width
// in a font.
struct SLongLine {
  Detail::ETextDirection direction = Detail::ETextDirection::kAuto;
  std::u32string text;
  std::vector<std::uint8_t> levels;
  std::string font;
  std::int64_t width = 0;
  std::int64_t inkTop = 0;
  std::int64_t inkBottom = 0;
};
SLongLine g_longLine;

// The bytes of the last long text measured by GetTextExtentPoint32, and its
// width in a font.
struct SMeasuredText {
  bool everyLine = false;
  std::string font;
  std::string bytes;
  std::int64_t width = 0;
};
SMeasuredText g_measured;

// The long line's levels in a direction (not kAuto), resolved when it is not
// the one kept.
const std::vector<std::uint8_t>& LongLineLevels(std::u32string_view text, Detail::ETextDirection direction) {
  if (g_longLine.direction != direction || g_longLine.text != text) {
    g_longLine = {};
    Detail::ResolveLevels(text, direction, g_longLine.levels);
    g_longLine.direction = direction;
    g_longLine.text = text;
  }
  return g_longLine.levels;
}

// The last long line of at most kMaxKeptLongLine characters laid out whole,
// kept by its font (the font object itself: the glyphs name its fallback
// fonts), direction and text: an edit box measures its line, places its
// caret and draws it, each call asking for the same line, and a line in a
// face that HarfBuzz shapes with its Graphite tables is shaped whole (10,000
// characters of Harmattan were shaped again at each caret move and paint,
// 20 ms each). Its layout takes some 72 bytes a character (4.7 MB at most).
constexpr std::size_t kMaxKeptLongLine = std::size_t(1) << 16;
struct SLongLayout {
  const Detail::CRealizedFont* font = nullptr;
  std::uint32_t fontId = 0;
  bool shape = true;
  Detail::ETextDirection direction = Detail::ETextDirection::kAuto;
  std::u32string text;
  Detail::SLineLayout layout;
};
SLongLayout g_longLayout;

// The whole layout of a long line (kLongLine to kMaxKeptLongLine characters)
// in a direction (not kAuto), laid out when it is not the one kept. It lasts
// until the next long line is laid out.
const Detail::SLineLayout& KeptLongLayout(std::u32string_view text, Detail::CRealizedFont& font,
                                          Detail::ETextDirection direction) {
  SLongLayout& kept = g_longLayout;
  if (kept.font == &font && kept.fontId == font.GetId() && kept.shape == g_shape && kept.direction == direction &&
      kept.text == text)
    return kept.layout;
  kept = {};
  Detail::LayOutLine(text, font, direction, kept.layout, {}, LongLineLevels(text, direction), g_shape);
  kept.text = text;
  kept.font = &font;
  // As a short line: one the shaping meter cut short is asked for by no
  // later call.
  kept.fontId = kept.layout.meterRanOut ? 0 : font.GetId();
  kept.shape = g_shape;
  kept.direction = direction;
  return kept.layout;
}

// Lays out a line that needs the layout for drawing: the glyphs the parts'
// filter keeps (see Detail::SLayoutParts), ordered by the levels of its
// paragraph when they are given.
void LayOutToDraw(std::u32string_view text, Detail::CRealizedFont& font, Detail::ETextDirection direction,
                  const Detail::SLayoutParts& parts, std::span<const std::uint8_t> paragraphLevels,
                  Detail::SLineLayout& layout) {
  if (!paragraphLevels.empty() && text.size() >= kLongLine) {
    Detail::LayOutLine(text, font, direction, layout, parts, paragraphLevels, g_shape);
    return;
  }
  direction = LayoutDirection(text, direction);
  if (text.size() > kMaxKeptLongLine) {
    Detail::LayOutLine(text, font, direction, layout, parts, LongLineLevels(text, direction), g_shape);
    return;
  }
  const Detail::SLineLayout& kept = text.size() >= kLongLine ? KeptLongLayout(text, font, direction)
                                                              : g_keptLayouts.Get(text, font, direction, paragraphLevels);
  layout.rightToLeft = kept.rightToLeft;
  layout.width = kept.width;
  layout.characters.clear();
  layout.glyphs.clear();
  Detail::CGlyphFilter filter(parts.keep);
  for (const Detail::SLaidGlyph& glyph : kept.glyphs)
    if (!parts.keep || filter.Keeps(glyph))
      layout.glyphs.push_back(glyph);
}

// The width of a line as it is drawn in a direction (kAuto: its own).
// How far above (negative) and below their base lines the pixels of some
// lines' glyphs may reach.
struct SInk {
  std::int64_t top = 0;
  std::int64_t bottom = 0;
  void Add(std::int64_t inkTop, std::int64_t inkBottom) {
    top = std::min(top, inkTop);
    bottom = std::max(bottom, inkBottom);
  }
  void Add(const Detail::SLineLayout& layout) { Add(layout.inkTop, layout.inkBottom); }
  // A line drawn a character at a time in the font.
  void Add(const Detail::CRealizedFont& font) { Add(-font.GetReach(), font.GetReach()); }
};

std::int64_t LineWidth(std::u32string_view text, Detail::CRealizedFont& font, Detail::ETextDirection direction,
                       SInk& ink) {
  if (direction != Detail::ETextDirection::kRightToLeft && !NeedsLayout(text, font)) {
    std::int64_t width = 0;
    for (char32_t c : text)
      width += font.GetAdvance(c);
    ink.Add(font);
    return width;
  }
  direction = LayoutDirection(text, direction);
  if (text.size() < kLongLine) {
    const Detail::SLineLayout& layout = g_keptLayouts.Get(text, font, direction, {});
    ink.Add(layout);
    return layout.width;
  }
  if (text.size() <= kMaxKeptLongLine) {
    const Detail::SLineLayout& layout = KeptLongLayout(text, font, direction);
    ink.Add(layout);
    return layout.width;
  }
  const std::vector<std::uint8_t>& levels = LongLineLevels(text, direction);
  if (g_longLine.font != LayoutKey(font)) {
    Detail::SLineLayout layout;
    Detail::LayOutLine(text, font, direction, layout, {false, nullptr, false}, levels, g_shape);
    g_longLine.font = LayoutKey(font);
    g_longLine.width = layout.width;
    g_longLine.inkTop = layout.inkTop;
    g_longLine.inkBottom = layout.inkBottom;
  }
  ink.Add(g_longLine.inkTop, g_longLine.inkBottom);
  return g_longLine.width;
}

std::int64_t LineWidth(std::u32string_view text, Detail::CRealizedFont& font, Detail::ETextDirection direction) {
  SInk ink;
  return LineWidth(text, font, direction, ink);
}

struct SLine {
  std::size_t begin;
  std::size_t end;
  std::int64_t width;
  // The direction of its paragraph; kAuto for one drawn a character at a
  // time.
  Detail::ETextDirection direction;
  // Whether it is one of the lines its paragraph was broken into, ordered by
  // the paragraph's levels (kept with the text's); else it is its paragraph.
  bool ofBrokenParagraph = false;
};

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// The controls of the bidirectional algorithm (marks, embeddings, overrides,
// isolates): drawn as nothing.
bool IsDirectionalControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The characters of a text's paragraphs broken at words as they show in
// their paragraphs laid out: widths and levels at the characters' places
// (none for paragraphs drawn a character at a time), and what they were
// laid out for.
struct SLaidOutParagraphs {
  std::string font;
  bool everyLine = false;
  std::u32string text;
  std::vector<std::int64_t> widths;
  std::vector<std::uint8_t> levels;
  // How far the glyphs of its paragraphs laid out whole reach.
  SInk ink;
};

// Breaks text into lines: at line feeds (a carriage return before one, or
// alone, counts as one) unless single line, and between words where a line
// would pass maxWidth when breaking words. A paragraph that needs the layout
// and is broken at words has its levels resolved once and is laid out whole
// with them (into laidOut, unless it holds them already); its characters are
// as wide as they show in it, and a line is as wide as its characters (the
// line is drawn ordered by the paragraph's levels). One that keeps a line of
// its own is measured as it is drawn: laid out alone in its direction.
std::vector<SLine> BreakIntoLines(const std::u32string& text, Detail::CRealizedFont& font, std::int64_t maxWidth,
                                  unsigned format, SLaidOutParagraphs& laidOut, bool known, SInk& ink) {
  // ASCII in a font that has it all lays out no paragraph.
  const bool byCharacters = !Detail::g_layOutEveryLine && IsAscii(text) && font.HasPrintableAscii();
  const std::u32string_view all(text);
  auto direction = Detail::ETextDirection::kAuto;
  // The sums of the widths of the paragraph's characters from its start, as
  // drawn a character at a time or as they show in it laid out (made only
  // where they are needed: a paragraph laid out is broken by them alone).
  std::vector<std::int64_t> sums;
  std::size_t sumsStart = 0;
  const auto width = [&](std::size_t a, std::size_t b) { return sums[b - sumsStart] - sums[a - sumsStart]; };
  const auto lineWidth = [&](std::size_t a, std::size_t b) {
    return direction == Detail::ETextDirection::kAuto ? width(a, b)
                                                        : LineWidth(all.substr(a, b - a), font, direction, ink);
  };

  std::vector<SLine> lines;
  const bool singleLine = (format & kDtSingleLine) != 0;
  const bool wordBreak = !singleLine && (format & kDtWordBreak) != 0;
  Detail::SLineLayout paragraphLayout;
  std::vector<std::uint8_t> paragraphLevels;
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
    const std::u32string_view paragraph = all.substr(start, end - start);
    direction = Detail::ETextDirection::kAuto;
    if (!byCharacters && NeedsLayout(paragraph, font)) {
      direction = Detail::GetParagraphDirection(paragraph);
      if (direction == Detail::ETextDirection::kAuto)
        direction = Detail::ETextDirection::kLeftToRight;
    }
    sumsStart = start;
    if (!wordBreak) {
      std::int64_t paragraphWidth = 0;
      if (direction == Detail::ETextDirection::kAuto) {
        for (const char32_t c : paragraph)
          paragraphWidth += font.GetAdvance(c);
        ink.Add(font);
      } else {
        paragraphWidth = LineWidth(paragraph, font, direction, ink);
      }
      lines.push_back({start, end, paragraphWidth, direction});
    } else if (direction == Detail::ETextDirection::kAuto) {
      ink.Add(font);
      sums.assign(paragraph.size() + 1, 0);
      for (std::size_t i = 0; i < paragraph.size(); ++i)
        sums[i + 1] = sums[i] + font.GetAdvance(paragraph[i]);
    } else {
      if (!known) {
        laidOut.levels.resize(text.size());
        laidOut.widths.resize(text.size());
        Detail::ResolveLevels(paragraph, direction, paragraphLevels);
        std::copy(paragraphLevels.begin(), paragraphLevels.end(), laidOut.levels.begin() + std::ptrdiff_t(start));
        const Detail::SLineLayout* layout = &paragraphLayout;
        if (paragraph.size() < kLongLine)
          layout = &g_keptLayouts.Get(paragraph, font, direction, paragraphLevels);
        else
          Detail::LayOutLine(paragraph, font, direction, paragraphLayout, {false, nullptr, true}, paragraphLevels,
                             g_shape);
        for (std::size_t i = 0; i < paragraph.size(); ++i)
          laidOut.widths[start + i] = layout->characters[i].right - layout->characters[i].left;
        laidOut.ink.Add(*layout);
      }
      ink.Add(laidOut.ink.top, laidOut.ink.bottom);
      sums.assign(paragraph.size() + 1, 0);
      for (std::size_t i = 0; i < paragraph.size(); ++i)
        sums[i + 1] = sums[i] + laidOut.widths[start + i];
    }
    if (wordBreak) {
      const std::size_t firstLine = lines.size();
      const bool laidOut = direction != Detail::ETextDirection::kAuto;
      std::size_t lineStart = start, lineEnd = start, position = start;
      while (position < end) {
        // Directional controls alone between blanks (an isolate's end after
        // a name that ends with a blank, a start before one that begins with
        // one) are no word: they break and measure as the blanks about them,
        // dropped at a line's end.
        std::size_t wordStart = position, wordEnd = position;
        do {
          wordStart = wordEnd;
          while (wordStart < end && IsBlank(text[wordStart]))
            ++wordStart;
          wordEnd = wordStart;
          while (wordEnd < end && !IsBlank(text[wordEnd]))
            ++wordEnd;
        } while (wordEnd < end &&
                 std::all_of(all.begin() + std::ptrdiff_t(wordStart), all.begin() + std::ptrdiff_t(wordEnd),
                             IsDirectionalControl));
        if (wordStart == wordEnd ||
            std::all_of(all.begin() + std::ptrdiff_t(wordStart), all.begin() + std::ptrdiff_t(wordEnd),
                        IsDirectionalControl))
          break; // only blanks (and controls) are left
        if (lineEnd > lineStart && width(lineStart, wordEnd) > maxWidth) {
          lines.push_back({lineStart, lineEnd, width(lineStart, lineEnd), direction, laidOut});
          lineStart = wordStart;
        }
        lineEnd = wordEnd;
        position = wordEnd;
      }
      if (lines.size() == firstLine)
        lines.push_back({lineStart, lineEnd, lineWidth(lineStart, lineEnd), direction});
      else
        lines.push_back({lineStart, lineEnd, width(lineStart, lineEnd), direction, laidOut});
    }
    if (next >= text.size() && (singleLine || end >= text.size()))
      break;
    start = next;
  }
  return lines;
}

// The last long text broken at words, laid out: the graphics classes and
// the skins measure a label's text (to size it, at its width or none, to
// place it) and draw it, breaking it into lines each time, and a long
// paragraph is laid out in a few hundred milliseconds a megabyte.
SLaidOutParagraphs g_laidOut;

} // namespace

std::size_t Detail::GetKeptLineBytes() {
  return g_keptLayouts.GetBytes() + g_longLine.text.capacity() * sizeof(char32_t) + g_longLine.levels.capacity() +
         g_longLayout.text.capacity() * sizeof(char32_t) +
         g_longLayout.layout.glyphs.capacity() * sizeof(Detail::SLaidGlyph) +
         g_longLayout.layout.characters.capacity() * sizeof(Detail::SLaidCharacter) +
         g_measured.bytes.capacity() + g_laidOut.text.capacity() * sizeof(char32_t) +
         g_laidOut.widths.capacity() * sizeof(std::int64_t) + g_laidOut.levels.capacity();
}

void Detail::ForgetKeptLines() {
  g_keptLayouts.Forget();
  g_longLine = {};
  g_longLayout = {};
  g_measured = {};
  g_laidOut = {};
}

namespace {

// BreakIntoLines; levels: those of the lines' paragraphs (for the lines of
// paragraphs broken at words, at the characters' places).
std::vector<SLine> Layout(const std::u32string& text, Detail::CRealizedFont& font, std::int64_t maxWidth,
                          unsigned format, std::vector<std::uint8_t>& levels, SInk& ink) {
  if ((format & kDtSingleLine) != 0 || (format & kDtWordBreak) == 0 || text.size() < kLongLine) {
    SLaidOutParagraphs laidOut;
    std::vector<SLine> lines = BreakIntoLines(text, font, maxWidth, format, laidOut, false, ink);
    levels = std::move(laidOut.levels);
    return lines;
  }
  const bool known = g_laidOut.font == LayoutKey(font) && g_laidOut.everyLine == Detail::g_layOutEveryLine &&
                     g_laidOut.text == text;
  if (!known)
    g_laidOut = {LayoutKey(font), Detail::g_layOutEveryLine, text, {}, {}, {}};
  std::vector<SLine> lines = BreakIntoLines(text, font, maxWidth, format, g_laidOut, known, ink);
  levels = g_laidOut.levels;
  return lines;
}

// A text call on a device context: the lock, the device context and its
// font; false without either. What it may spend loading glyphs is bounded
// (Detail::CGlyphLoadScope); it shapes its text as the device context's text
// mode says (g_shape).
class CTextCall {
public:
  explicit CTextCall(HDC dc) : m_call(dc), m_font(m_call ? m_call->GetState().font->Realize() : nullptr) {
    if (m_call)
      g_shape = m_call->GetState().textShaping != kTextUnshaped;
  }
  ~CTextCall() { g_shape = true; }
  CTextCall(const CTextCall&) = delete;
  CTextCall& operator=(const CTextCall&) = delete;

  explicit operator bool() const { return m_font != nullptr; }
  Detail::CDeviceContext* operator->() const { return &*m_call; }
  Detail::CDeviceContext& DC() const { return *m_call; }
  Detail::CRealizedFont& Font() const { return *m_font; }

private:
  Detail::CDCCall m_call;
  Detail::CGlyphLoadScope m_glyphLoads;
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

namespace {

// What the layer says of a font file (read under its lock), copied into
// size bytes, always terminated; its length.
int CopyOfFontFile(const char* path, char* out, int size, std::string (*read)(const char*)) {
  Detail::CGdiGuard gdi;
  if (!gdi || !out || size <= 0)
    return 0;
  const std::string text = read(path);
  const std::size_t length = std::min(text.size(), std::size_t(size - 1));
  text.copy(out, length);
  out[length] = 0;
  return int(length);
}

} // namespace

int GetFontResourceFamily(const char* path, char* family, int size) {
  return CopyOfFontFile(path, family, size, Detail::GetPrivateFontFileFamily);
}

int GetFontResourceRefusal(const char* path, char* why, int size) {
  return CopyOfFontFile(path, why, size, Detail::GetFontFileRefusal);
}

bool GetTextExtentPoint32(HDC dc, const char* text, int length, SSize* size) {
  const CTextCall call(dc);
  if (!size || !call || !text)
    return false;
  // The last long text measured is known by its bytes, not decoded again.
  const std::string_view bytes(text, length < 0 ? std::strlen(text) : std::size_t(length));
  const bool known = bytes.size() >= kLongLine && g_measured.everyLine == Detail::g_layOutEveryLine &&
                     g_measured.font == LayoutKey(call.Font()) && g_measured.bytes == bytes;
  std::int64_t width = g_measured.width;
  if (!known) {
    std::u32string decoded;
    Decode(text, length, decoded);
    width = LineWidth(decoded, call.Font(), Detail::ETextDirection::kAuto);
    if (bytes.size() >= kLongLine)
      g_measured = {Detail::g_layOutEveryLine, LayoutKey(call.Font()), std::string(bytes), width};
  }
  size->cx = int(std::min<std::int64_t>(width, 0x7FFFFFFF));
  size->cy = call.Font().GetMetrics().height;
  return true;
}

bool GetTextPlacement(HDC dc, const char* text, int length, STextPlacement* placement) {
  const CTextCall call(dc);
  if (!placement || !call || !text)
    return false;
  // Each character's place starts with its first byte.
  std::vector<SCharacterPlace>& places = placement->characters;
  places.clear();
  const std::size_t size = length < 0 ? std::strlen(text) : std::size_t(length);
  places.reserve(size - std::size_t(std::count_if(text, text + size, [](char c) { return (c & 0xC0) == 0x80; })));
  std::u32string decoded;
  Decode(text, length, decoded, [&](std::size_t byte) { places.push_back({int(byte), 0, 0, false, 0}); });
  const auto toInt = [](std::int64_t value) { return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); };
  if (!NeedsLayout(decoded, call.Font())) {
    placement->byCharacters = true;
    placement->rightToLeft = false;
    std::int64_t pen = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      const std::int64_t left = pen;
      pen += call.Font().GetAdvance(decoded[i]);
      places[i] = {places[i].byte, toInt(left), toInt(pen), false};
    }
    placement->width = toInt(pen);
    return true;
  }
  placement->byCharacters = false;
  const auto toPlace = [&](std::size_t i, const Detail::SLaidCharacter& laid) {
    return SCharacterPlace{places[i].byte, toInt(laid.left), toInt(laid.right), (laid.level & 1) != 0, laid.level};
  };
  const Detail::ETextDirection direction = LayoutDirection(decoded, Detail::ETextDirection::kAuto);
  if (decoded.size() <= kMaxKeptLongLine) {
    const Detail::SLineLayout& layout = decoded.size() < kLongLine
                                            ? g_keptLayouts.Get(decoded, call.Font(), direction, {})
                                            : KeptLongLayout(decoded, call.Font(), direction);
    placement->rightToLeft = layout.rightToLeft;
    placement->shapedWhole = layout.shapedWhole;
    for (std::size_t i = 0; i < decoded.size(); ++i)
      placement->characters[i] = toPlace(i, layout.characters[i]);
    placement->width = toInt(layout.width);
    return true;
  }
  // The places of a long line go straight into the placement.
  class CPlaces final : public Detail::ICharacterPlaces {
  public:
    CPlaces(std::vector<SCharacterPlace>& places, const decltype(toPlace)& convert)
        : m_places(places), m_convert(convert) {}
    void Place(std::size_t character, const Detail::SLaidCharacter& place) override {
      m_places[character] = m_convert(character, place);
    }

  private:
    std::vector<SCharacterPlace>& m_places;
    const decltype(toPlace)& m_convert;
  } sink(places, toPlace);
  Detail::SLineLayout layout;
  Detail::LayOutLine(decoded, call.Font(), direction, layout, {false, nullptr, true, &sink},
                     LongLineLevels(decoded, direction), g_shape);
  placement->rightToLeft = layout.rightToLeft;
  placement->shapedWhole = layout.shapedWhole;
  placement->width = toInt(layout.width);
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
  std::vector<std::uint8_t> levels;
  SInk ink;
  const std::vector<SLine> lines = Layout(decoded, call.Font(), rectWidth, format, levels, ink);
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
  // A line is passed over only when nothing it draws reaches the clip: its
  // glyphs (marks placed below a descender or above the cell among them)
  // may reach beyond its cell, as far as the text's ink does (the lines
  // of a paragraph broken at words are the paragraph's glyphs).
  const SRect box = clip.GetBox();
  const int ascent = call.Font().GetMetrics().ascent;
  for (const SLine& line : lines) {
    if (y + ascent + ink.top >= box.bottom)
      break;
    if (y + ascent + ink.bottom > box.top) {
      std::int64_t x = left;
      if (format & kDtRight)
        x = left + rectWidth - line.width;
      else if (format & kDtCenter)
        x = left + (rectWidth - line.width) / 2;
      const std::size_t length = line.end - line.begin;
      painter.DrawLine(std::u32string_view(decoded).substr(line.begin, length), x, y, line.direction,
                       line.ofBrokenParagraph ? std::span<const std::uint8_t>(levels).subspan(line.begin, length)
                                              : std::span<const std::uint8_t>());
    }
    y += lineHeight;
  }
  return result;
}

} // namespace Orrin::Platform
