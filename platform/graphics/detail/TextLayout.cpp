#include "platform/graphics/detail/TextLayout.h"

#include <fribidi.h>
#include <hb-ft.h>
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <climits>
#include <limits>
#include <list>
#include <new>

#include "platform/graphics/detail/FontEngine.h"

namespace Orrin::Platform::Detail {

namespace {

hb_position_t GetHorizontalAdvance(hb_font_t*, void* font, hb_codepoint_t glyph, void*) {
  return hb_position_t(static_cast<CShapingFont*>(font)->GetAdvance(glyph)) * 64;
}

// The functions of the fonts HarfBuzz shapes with: the advances of our own,
// everything else from the parent font (the face's tables).
hb_font_funcs_t* GetFontFunctions() {
  static hb_font_funcs_t* const functions = [] {
    hb_font_funcs_t* made = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advance_func(made, GetHorizontalAdvance, nullptr, nullptr);
    hb_font_funcs_make_immutable(made);
    return made;
  }();
  return functions;
}

// 26.6 positions to whole pixels, halves away from minus infinity.
std::int64_t ToPixels(hb_position_t position) { return (std::int64_t(position) + 32) >> 6; }

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// Characters that take the font of the character before them when it has
// them: marks, and the joiners and selectors that change how it is drawn.
bool FollowsItsBase(hb_unicode_funcs_t* unicode, char32_t c) {
  if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
    return true;
  const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// Characters that take no width of their cluster: marks, the characters
// that are never drawn (controls, joiners, bidirectional controls, the
// invisible operators, the soft hyphen) and the variation selectors.
bool TakesNoWidth(hb_unicode_funcs_t* unicode, char32_t c) {
  if (IsControl(c) || c == 0xAD || c == 0x34F || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
      (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) ||
      (c >= 0xE0000 && c <= 0xE0FFF))
    return true;
  const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// HarfBuzz is given runs of at most this many characters. Its buffer then
// holds at most 16,384 glyphs however a font multiplies them (the least it
// lets any buffer hold): within the 16-bit distances it keeps from a mark to
// the glyph it is attached to, and with a bound on how far each mark looks
// back for its base (100,000 marks on one letter would look back 5e9 times).
constexpr std::size_t kMaxShapedRun = 256;

// Where a run that goes on past end is cut, after begin and at end at the
// latest: after its last blank (nothing is shaped across one), else before
// its last character that is not drawn on the one before it, else at end.
std::size_t CutRun(std::u32string_view text, hb_unicode_funcs_t* unicode, std::size_t begin, std::size_t end) {
  for (std::size_t cut = end; cut > begin + 1; --cut)
    if (hb_unicode_general_category(unicode, text[cut - 1]) == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR)
      return cut;
  for (std::size_t cut = end; cut > begin; --cut)
    if (!FollowsItsBase(unicode, text[cut]))
      return cut;
  return end;
}

bool IsResolvedScript(hb_script_t script) {
  return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN &&
         script != HB_SCRIPT_INVALID;
}

// Scripts whose runs keep the per-character path's spacing (no kerning).
bool IsSimpleScript(hb_script_t script) {
  return !IsResolvedScript(script) || script == HB_SCRIPT_LATIN || script == HB_SCRIPT_GREEK ||
         script == HB_SCRIPT_CYRILLIC || script == HB_SCRIPT_ARMENIAN;
}

// A run of characters of one level, font and script.
struct SRun {
  std::size_t begin;
  std::size_t end;
  std::uint8_t level;
  ILayoutFont* font;
  hb_script_t script;
};

// A glyph of a run shaped, in visual order, with its whole-pixel advance and
// offsets.
struct SShapedGlyph {
  unsigned index;
  std::size_t cluster;
  std::int64_t advance;
  std::int64_t offsetX;
  std::int64_t offsetY;
};

void Shape(std::u32string_view text, const SRun& run, hb_buffer_t* buffer, std::vector<SShapedGlyph>& glyphs) {
  glyphs.clear();
  CShapingFont* shaping = run.font->GetShapingFont();
  if (!shaping)
    return;
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), int(text.size()),
                      unsigned(run.begin), int(run.end - run.begin));
  hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, run.script);
  // No language: the same glyphs whatever the process's locale.
  hb_buffer_set_language(buffer, HB_LANGUAGE_INVALID);
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  unsigned flags = HB_BUFFER_FLAG_DEFAULT;
  if (run.begin == 0)
    flags |= HB_BUFFER_FLAG_BOT;
  if (run.end == text.size())
    flags |= HB_BUFFER_FLAG_EOT;
  hb_buffer_set_flags(buffer, hb_buffer_flags_t(flags));
  // Latin, Greek and Cyrillic are drawn as the per-character path draws
  // them, wherever they are: a glyph for each character, no kerning.
  static const hb_feature_t kAsCharacters[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
  const bool simple = IsSimpleScript(run.script);
  hb_shape(shaping->Get(), buffer, simple ? kAsCharacters : nullptr, simple ? 3 : 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i)
    glyphs.push_back({infos[i].codepoint, std::clamp<std::size_t>(infos[i].cluster, run.begin, run.end - 1),
                          ToPixels(positions[i].x_advance), ToPixels(positions[i].x_offset),
                          -ToPixels(positions[i].y_offset)});
}

// The runs in visual order, left to right (rule L2: from the highest level
// to the lowest odd one, every sequence of runs at that level or higher is
// reversed).
std::vector<std::size_t> VisualOrder(const std::vector<SRun>& runs) {
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::uint8_t highest = 0, lowestOdd = UINT8_MAX;
  for (const SRun& run : runs) {
    highest = std::max(highest, run.level);
    if (run.level & 1)
      lowestOdd = std::min(lowestOdd, run.level);
  }
  for (int level = highest; level >= int(lowestOdd) && level > 0; --level) {
    for (std::size_t i = 0; i < order.size();) {
      if (runs[order[i]].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < order.size() && runs[order[j]].level >= level)
        ++j;
      std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
      i = j;
    }
  }
  return order;
}

// Spreads a cluster's width over its characters in its direction (those
// that take none sit at the end of the character before them).
void PlaceCluster(std::u32string_view text, hb_unicode_funcs_t* unicode, std::size_t begin, std::size_t end,
                  std::int64_t left, std::int64_t right, bool rightToLeft, std::vector<SLaidCharacter>& characters) {
  std::int64_t parts = 0;
  for (std::size_t i = begin; i < end; ++i)
    if (i == begin || !TakesNoWidth(unicode, text[i]))
      ++parts;
  const std::int64_t width = right - left;
  std::int64_t part = 0;
  std::int64_t edge = rightToLeft ? right : left;
  for (std::size_t i = begin; i < end; ++i) {
    SLaidCharacter& character = characters[i];
    if (i > begin && TakesNoWidth(unicode, text[i])) {
      character.left = character.right = edge;
      continue;
    }
    const std::int64_t from = width * part / parts, to = width * (part + 1) / parts;
    ++part;
    if (rightToLeft) {
      character.left = right - to;
      character.right = right - from;
      edge = character.left;
    } else {
      character.left = left + from;
      character.right = left + to;
      edge = character.right;
    }
  }
}

} // namespace

// A page of the advances a font measured (see CShapingFont), -1 where not
// measured, in the list of the pages of all fonts, most recently used first.
struct SAdvancePage {
  CShapingFont* font = nullptr;
  std::size_t index = 0;
  std::list<SAdvancePage>::iterator kept;
  std::int32_t advances[CShapingFont::kAdvancePageGlyphs];
};

namespace {

// Never destroyed: fonts that outlive the statics let go of theirs. Made in
// storage of the module's own (as the glyphs kept, FontEngine.cpp).
alignas(std::list<SAdvancePage>) unsigned char g_advancePagesStorage[sizeof(std::list<SAdvancePage>)];
std::list<SAdvancePage>& g_advancePages = *new (g_advancePagesStorage) std::list<SAdvancePage>;

void ForgetAdvancePage(SAdvancePage& page) { g_advancePages.erase(page.kept); }

} // namespace

CShapingFont::CShapingFont(FT_Face face, FT_Size size, FT_Int32 loadFlags, bool embolden, hb_face_t* shapingFace)
    : m_face(face), m_size(size), m_loadFlags(loadFlags), m_embolden(embolden) {
  hb_face_t* own = shapingFace ? hb_face_reference(shapingFace) : hb_ft_face_create_referenced(face);
  hb_font_t* parent = hb_font_create(own);
  hb_face_destroy(own);
  // The scale in 26.6 pixels, as FreeType's for the size.
  const auto scale = [&](FT_Fixed factor) {
    return int((std::uint64_t(factor) * std::uint64_t(face->units_per_EM) + (1u << 15)) >> 16);
  };
  hb_font_set_scale(parent, scale(size->metrics.x_scale), scale(size->metrics.y_scale));
  hb_font_set_ppem(parent, size->metrics.x_ppem, size->metrics.y_ppem);
  m_font = hb_font_create_sub_font(parent);
  hb_font_destroy(parent);
  hb_font_set_funcs(m_font, GetFontFunctions(), this, nullptr);
}

CShapingFont::~CShapingFont() {
  for (SAdvancePage* page : m_pages)
    if (page)
      ForgetAdvancePage(*page);
  hb_font_destroy(m_font);
}

std::size_t CShapingFont::GetKeptAdvancePages() { return g_advancePages.size(); }

int CShapingFont::GetAdvance(unsigned glyph) {
  if (glyph >= unsigned(std::max<FT_Long>(m_face->num_glyphs, 0)))
    return 0;
  if (m_pages.empty())
    m_pages.assign((std::size_t(m_face->num_glyphs) + kAdvancePageGlyphs - 1) / kAdvancePageGlyphs, nullptr);
  SAdvancePage*& page = m_pages[glyph / kAdvancePageGlyphs];
  if (page) {
    g_advancePages.splice(g_advancePages.begin(), g_advancePages, page->kept);
  } else {
    while (g_advancePages.size() >= kMaxAdvancePages) {
      SAdvancePage& last = g_advancePages.back();
      last.font->m_pages[last.index] = nullptr;
      g_advancePages.pop_back();
    }
    g_advancePages.emplace_front();
    page = &g_advancePages.front();
    page->font = this;
    page->index = glyph / kAdvancePageGlyphs;
    page->kept = g_advancePages.begin();
    std::fill(std::begin(page->advances), std::end(page->advances), -1);
  }
  std::int32_t& known = page->advances[glyph % kAdvancePageGlyphs];
  if (known >= 0)
    return known;
  int advance = 0;
  FT_Set_Transform(m_face, nullptr, nullptr);
  if (FT_Activate_Size(m_size) != 0) {
    // No advance.
  } else if (!MayLoadGlyph()) {
    // Past the text call's bound (see CGlyphLoadScope).
    advance = GetUnhintedAdvance(m_face, glyph, m_embolden);
  } else {
    const FT_Error error = FT_Load_Glyph(m_face, glyph, m_loadFlags);
    ChargeGlyphLoad(
        error == 0 && m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE ? m_face->glyph->outline.n_points : 0);
    if (error == 0) {
      if (m_embolden && m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_GlyphSlot_Embolden(m_face->glyph);
      advance = std::max(0, int((m_face->glyph->advance.x + 32) >> 6));
    }
  }
  known = advance;
  return advance;
}

bool IsSimpleCharacter(char32_t c) {
  if (c < 0x0590)
    return true;
  // Latin, Greek and Cyrillic beyond their first blocks, spaces, punctuation
  // (not the bidirectional controls, the joiners and the invisible
  // operators), symbols, and the replacement characters.
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x1D00, 0x1FFF}, {0x2000, 0x200A}, {0x2010, 0x2027}, {0x202F, 0x205F}, {0x2070, 0x2CFF},
      {0x2DE0, 0x2E7F}, {0xA640, 0xA69F}, {0xA700, 0xA7FF}, {0xAB30, 0xAB6F}, {0xFB00, 0xFB06},
      {0xFE20, 0xFE2F}, {0xFFFC, 0xFFFD}};
  for (const auto& [first, last] : kRanges)
    if (c >= first && c <= last)
      return true;
  return false;
}

bool NeedsLayout(std::u32string_view text, ILayoutFont& font) {
  char32_t last = 0;
  for (const char32_t c : text) {
    // One like the character before it needs nothing that one did not.
    if (c == last)
      continue;
    last = c;
    if (c < 0x80 && !IsControl(c)) {
      if (!font.HasCharacter(c) && font.GetFallback(c))
        return true;
    } else if (!IsControl(c) && (!IsSimpleCharacter(c) || (!font.HasCharacter(c) && font.GetFallback(c)))) {
      return true;
    }
  }
  return false;
}

ETextDirection GetParagraphDirection(std::u32string_view text) {
  // Characters between an isolate's start and its end do not count.
  std::size_t isolated = 0;
  for (const char32_t c : text) {
    if (c >= 0x2066 && c <= 0x2068) {
      ++isolated;
      continue;
    }
    if (c == 0x2069) {
      isolated -= isolated > 0 ? 1 : 0;
      continue;
    }
    const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(c));
    if (isolated == 0 && FRIBIDI_IS_LETTER(type))
      return FRIBIDI_IS_RTL(type) ? ETextDirection::kRightToLeft : ETextDirection::kLeftToRight;
  }
  return ETextDirection::kAuto;
}

void LayOutLine(std::u32string_view text, ILayoutFont& font, ETextDirection direction, SLineLayout& layout,
                const SLayoutParts& parts) {
  layout.glyphs.clear();
  layout.characters.clear();
  layout.width = 0;
  layout.rightToLeft = direction == ETextDirection::kRightToLeft;
  const std::size_t length = std::min<std::size_t>(text.size(), INT_MAX);
  text = text.substr(0, length);
  if (length == 0)
    return;

  // Levels.
  const auto* characters = reinterpret_cast<const FriBidiChar*>(text.data());
  std::vector<FriBidiCharType> types(length);
  std::vector<FriBidiBracketType> brackets(length);
  std::vector<FriBidiLevel> levels(length, 0);
  fribidi_get_bidi_types(characters, FriBidiStrIndex(length), types.data());
  fribidi_get_bracket_types(characters, FriBidiStrIndex(length), types.data(), brackets.data());
  FriBidiParType base = direction == ETextDirection::kRightToLeft  ? FRIBIDI_PAR_RTL
                        : direction == ETextDirection::kLeftToRight ? FRIBIDI_PAR_LTR
                                                                     : FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(length), &base,
                                          levels.data()) == 0)
    std::fill(levels.begin(), levels.end(), layout.rightToLeft ? 1 : 0);
  else
    layout.rightToLeft = FRIBIDI_IS_RTL(base);

  // Fonts and scripts; control characters are shaped as nothing, a tab as a
  // space.
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::u32string shaped(text);
  std::vector<ILayoutFont*> fonts(length, &font);
  std::vector<hb_script_t> scripts(length, HB_SCRIPT_COMMON);
  hb_script_t current = HB_SCRIPT_INVALID;
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t c = text[i];
    if (IsControl(c)) {
      shaped[i] = c == U'\t' ? U' ' : U'\u200B';
      fonts[i] = i > 0 ? fonts[i - 1] : &font;
    } else if (i > 0 && FollowsItsBase(unicode, c) && (c == 0x200C || c == 0x200D || fonts[i - 1]->HasCharacter(c))) {
      fonts[i] = fonts[i - 1];
    } else if (!font.HasCharacter(c)) {
      if (ILayoutFont* fallback = font.GetFallback(c))
        fonts[i] = fallback;
    }
    const hb_script_t script = hb_unicode_script(unicode, c);
    if (IsResolvedScript(script))
      current = script;
    scripts[i] = current;
  }
  // Characters before the first of a script take its script.
  const auto first = std::find_if(scripts.begin(), scripts.end(), [](hb_script_t s) { return s != HB_SCRIPT_INVALID; });
  std::fill(scripts.begin(), first, first == scripts.end() ? HB_SCRIPT_COMMON : *first);

  // Runs of one level, font and script, shaped; a long one in pieces.
  std::vector<SRun> runs;
  for (std::size_t begin = 0; begin < length;) {
    std::size_t end = begin + 1;
    while (end < length && end - begin < kMaxShapedRun && levels[end] == levels[begin] &&
           fonts[end] == fonts[begin] && scripts[end] == scripts[begin])
      ++end;
    if (end - begin == kMaxShapedRun && end < length)
      end = CutRun(shaped, unicode, begin, end);
    runs.push_back({begin, end, std::uint8_t(levels[begin]), fonts[begin], scripts[begin]});
    begin = end;
  }
  // Shaped in visual order, left to right: the glyphs asked for kept, the
  // characters' places from their clusters.
  if (parts.characters)
    layout.characters.assign(length, SLaidCharacter{});
  hb_buffer_t* buffer = hb_buffer_create();
  std::vector<SShapedGlyph> glyphs;
  std::int64_t pen = 0;
  std::vector<std::int64_t> lefts, rights;
  for (const std::size_t index : VisualOrder(runs)) {
    const SRun& run = runs[index];
    Shape(shaped, run, buffer, glyphs);
    const std::size_t size = run.end - run.begin;
    lefts.assign(size, std::numeric_limits<std::int64_t>::max());
    rights.assign(size, std::numeric_limits<std::int64_t>::min());
    const std::int64_t runLeft = pen;
    for (const SShapedGlyph& glyph : glyphs) {
      const SLaidGlyph laid{run.font, glyph.index, pen + glyph.offsetX, glyph.offsetY, glyph.advance, glyph.cluster};
      if (parts.glyphs && (!parts.keep || parts.keep(laid)))
        layout.glyphs.push_back(laid);
      const std::size_t at = glyph.cluster - run.begin;
      lefts[at] = std::min(lefts[at], pen);
      rights[at] = std::max(rights[at], pen + glyph.advance);
      pen += glyph.advance;
    }
    if (!parts.characters)
      continue;
    const bool rightToLeft = (run.level & 1) != 0;
    // A character that starts no cluster belongs to the one before it; one
    // without glyphs at all (shaped as nothing) shows at the run's start.
    std::size_t begin = 0;
    while (begin < size) {
      std::size_t end = begin + 1;
      while (end < size && lefts[end] == std::numeric_limits<std::int64_t>::max())
        ++end;
      std::int64_t left = lefts[begin], right = rights[begin];
      if (left > right)
        left = right = rightToLeft ? pen : runLeft;
      PlaceCluster(text, unicode, run.begin + begin, run.begin + end, left, right, rightToLeft, layout.characters);
      begin = end;
    }
    for (std::size_t i = run.begin; i < run.end; ++i)
      layout.characters[i].level = run.level;
  }
  hb_buffer_destroy(buffer);
  layout.width = pen;
}

} // namespace Orrin::Platform::Detail
