#include "platform/graphics/detail/TextLayout.h"

#include <fribidi.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <cstdio>
#include <limits>
#include <list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ThreadEnd.h"
#include "platform/graphics/ShapingMeter.h"
#include "platform/graphics/detail/FontEngine.h"
#include "platform/graphics/detail/ShapingPlan.h"

namespace Orrin::Platform::Detail {

namespace {

// Set when an advance HarfBuzz asked for could not be measured for want of
// memory: nothing may be thrown through HarfBuzz, so the shaping that asked
// throws it when HarfBuzz returns (plain data, as every thread's state).
thread_local bool t_advanceOutOfMemory = false;

hb_position_t GetHorizontalAdvance(hb_font_t*, void* font, hb_codepoint_t glyph, void*) {
  try {
    return hb_position_t(static_cast<CShapingFont*>(font)->GetAdvance(glyph)) * 64;
  } catch (const std::bad_alloc&) {
    t_advanceOutOfMemory = true;
    return 0;
  }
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

// The text HarfBuzz is given: control characters as nothing (a zero-width
// space), a tab as a space.
class CShapedText {
public:
  explicit CShapedText(std::u32string_view text) : m_text(text) {}
  char32_t operator[](std::size_t i) const {
    const char32_t c = m_text[i];
    return IsControl(c) ? (c == U'\t' ? U' ' : U'\u200B') : c;
  }
  std::size_t size() const { return m_text.size(); }

private:
  std::u32string_view m_text;
};

bool IsMark(hb_unicode_funcs_t* unicode, char32_t c) {
  const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

bool IsVariationSelector(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

// Characters that take the font of the character before them when it has
// them: marks, and the joiners and selectors that change how it is drawn.
bool FollowsItsBase(hb_unicode_funcs_t* unicode, char32_t c) {
  if (c == 0x200C || c == 0x200D || IsVariationSelector(c))
    return true;
  return IsMark(unicode, c);
}

// The characters that are never drawn: controls, joiners, bidirectional
// controls, the invisible operators, the soft hyphen, the variation
// selectors and the tags.
bool IsInvisible(char32_t c) {
  return IsControl(c) || c == 0xAD || c == 0x34F || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

// Characters that take no width of their cluster: marks and the characters
// that are never drawn.
bool TakesNoWidth(hb_unicode_funcs_t* unicode, char32_t c) { return IsInvisible(c) || IsMark(unicode, c); }

// HarfBuzz is given pieces of at most this many characters. Its buffer then
// holds at most 16,384 glyphs however a font multiplies them (the least it
// lets any buffer hold): within the 16-bit distances it keeps from a mark to
// the glyph it is attached to, and with a bound on how far each mark looks
// back for its base (100,000 marks on one letter would look back 5e9 times).
constexpr std::size_t kMaxShapedRun = 256;

// A run longer than a piece is cut where HarfBuzz says a break is safe: the
// glyphs on either side are those of the whole run (see CLineShaper). The
// glyphs near a piece's end that is not its run's were shaped without the
// text beyond it (lookups that look ahead past it did not match), so a cut
// keeps this many characters from that end (real fonts look 18 glyphs ahead
// at the most: Noto Nastaliq Urdu; Amiri 12).
constexpr std::size_t kCutMargin = 32;
// And a piece is cut no shorter than this: what follows the cut is shaped
// again, so each character at most four times.
constexpr std::size_t kMinPiece = 64;

// A font with more lookups than this in its GSUB or GPOS table is not shaped
// with: its text is drawn a glyph for each character. Each lookup passes
// over every glyph of a piece, and HarfBuzz bounds no work of a lookup that
// does not nest (3,000 ligature lookups of 64 glyphs that never match cost a
// quarter of a second for 256 characters); real fonts have far fewer (Amiri
// 297 in both, Noto Naskh Arabic 28, Lohit Devanagari 40, the most of all
// Noto fonts 1,164, in Noto Serif Tibetan).
constexpr unsigned kMaxLookups = 2048;

// HarfBuzz makes a text at most this many glyphs a character (and a piece's
// worth, however short the text); what is left of it then is drawn a glyph
// for each character. Real fonts make about one (a decomposed character
// four at most, a font's own splits two or three); a font that doubles a
// glyph over and over makes 64, each of which costs HarfBuzz its passes.
constexpr std::size_t kGlyphsPerCharacter = 8;

// A run in a face with Graphite tables is shaped whole up to this many
// characters (graphite2 holds a slot of some hundred bytes for each).
constexpr std::size_t kMaxGraphiteRun = std::size_t(1) << 16;

// Whether HarfBuzz shapes with a face's Graphite tables: it has a Silf
// table (asked once for each face, kept with it).
bool IsGraphiteFace(hb_face_t* face) {
  static hb_user_data_key_t key;
  static char yes, no;
  if (const void* known = hb_face_get_user_data(face, &key))
    return known == &yes;
  hb_blob_t* silf = hb_face_reference_table(face, HB_TAG('S', 'i', 'l', 'f'));
  const bool graphite = hb_blob_get_length(silf) > 0;
  hb_blob_destroy(silf);
  hb_face_set_user_data(face, &key, graphite ? &yes : &no, nullptr, false);
  return graphite;
}

// The passes of a face's Graphite tables: the most of its Silf table's
// subtables; 255 (the most a subtable has) for a table compressed or not
// read (asked once for each face, kept with it).
unsigned CountGraphitePasses(hb_face_t* face) {
  static hb_user_data_key_t key;
  if (const void* known = hb_face_get_user_data(face, &key))
    return unsigned(reinterpret_cast<std::uintptr_t>(known) - 1);
  constexpr unsigned kMostPasses = 255;
  hb_blob_t* silf = hb_face_reference_table(face, HB_TAG('S', 'i', 'l', 'f'));
  unsigned size = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(silf, &size));
  const auto u16 = [&](std::size_t at) { return at + 2 <= size ? unsigned(bytes[at]) << 8 | bytes[at + 1] : 0u; };
  const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) << 16 | u16(at + 2); };
  const std::uint32_t version = u32(0);
  // From version 3 a compiler's version (version 5: the upper 5 bits a
  // compression scheme) and two more offsets in each subtable.
  const bool compressed = version >= 0x00050000 && (u32(4) >> 27) != 0;
  const std::size_t header = version >= 0x00030000 ? 8 : 4;
  const unsigned subtables = std::min(u16(header), 16u);
  unsigned passes = compressed || subtables == 0 ? kMostPasses : 0;
  for (unsigned i = 0; i < subtables && !compressed; ++i) {
    const std::size_t at = u32(header + 4 + 4 * std::size_t(i)) + (version >= 0x00030000 ? 8 : 0);
    passes = std::max(passes, at + 7 <= size ? unsigned(bytes[at + 6]) : kMostPasses);
  }
  hb_blob_destroy(silf);
  hb_face_set_user_data(face, &key, reinterpret_cast<void*>(std::uintptr_t(passes) + 1), nullptr, false);
  return passes;
}

// Counts the work HarfBuzz does shaping a buffer on a meter (see
// ShapingMeter.h): at each lookup it applies, the buffer's glyphs times the
// most work the lookup may do at one (a step for one it skips at once);
// when the meter runs out, the lookup is not applied, and the buffer is
// stopped.
class CShapingCount {
public:
  explicit CShapingCount(CShapingMeter& meter) : m_meter(meter) {}
  CShapingMeter& Meter() const { return m_meter; }
  void Begin(hb_face_t* face) {
    m_face = face;
    m_works = nullptr;
    m_charged = 0;
    m_stopped = false;
  }
  bool Stopped() const { return m_stopped; }
  static hb_bool_t OnMessage(hb_buffer_t* buffer, hb_font_t*, const char* message, void* count) {
    return static_cast<CShapingCount*>(count)->On(buffer, message);
  }

private:
  // HarfBuzz's messages (in release builds too): "start table GSUB", "start
  // lookup N feature ...", "skipped lookup N ...", and of AAT tables "start
  // chainsubtable N" and "start subtable N".
  bool On(hb_buffer_t* buffer, const char* message) {
    constexpr std::string_view kTable = "start table ", kLookup = "start lookup ", kSkipped = "skipped lookup ",
                               kChain = "start chainsubtable ", kSubtable = "start subtable ";
    // An AAT subtable: a state machine's step at each glyph.
    constexpr std::uint64_t kAatSubtableSteps = 16;
    // Each message, which HarfBuzz writes out before it calls, and for which
    // it brings the buffer up to date (one for each glyph substituted: a
    // buffer of glyphs multiplied to 64 a character took 7 times the time
    // without them): some 240 ns, and a step for every 8 glyphs.
    constexpr std::uint64_t kMessageSteps = 32;
    const std::string_view said(message);
    const std::uint64_t glyphs = std::max(hb_buffer_get_length(buffer), 1u);
    std::uint64_t steps = kMessageSteps + glyphs / 8;
    if (said.starts_with(kTable)) {
      m_works = &CShapingPlan::LookupWork(m_face, said.substr(kTable.size()) == "GPOS" ? HB_OT_TAG_GPOS
                                                                                       : HB_OT_TAG_GSUB);
    } else if (said.starts_with(kLookup)) {
      const unsigned long lookup = std::strtoul(message + kLookup.size(), nullptr, 10);
      steps += m_works && lookup < m_works->size() ? Work((*m_works)[lookup], buffer) : glyphs;
    } else if (said.starts_with(kSkipped)) {
      m_meter.Refund(m_charged > 1 ? m_charged - 1 : 0);
    } else if (said.starts_with(kChain) || said.starts_with(kSubtable)) {
      steps += glyphs * kAatSubtableSteps;
    }
    m_charged = steps;
    if (m_meter.Charge(steps))
      return true;
    m_stopped = true;
    return false;
  }

  // The steps of a lookup applied to a buffer: at each of its glyphs what
  // the lookup may do there.
  static std::uint64_t Work(const CShapingPlan::SLookupWork& work, hb_buffer_t* buffer) {
    unsigned length = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &length);
    if (work.byGlyph.empty())
      return std::uint64_t(std::max(length, 1u)) * work.most;
    std::uint64_t steps = 0;
    for (unsigned i = 0; i < length; ++i)
      steps += work.At(glyphs[i].codepoint);
    return steps;
  }

  CShapingMeter& m_meter;
  hb_face_t* m_face = nullptr;
  const std::vector<CShapingPlan::SLookupWork>* m_works = nullptr;
  std::uint64_t m_charged = 0;
  bool m_stopped = false;
};

bool g_layOutPlainRuns = true;
std::size_t g_linesLaidOut = 0;
std::size_t g_runsLaidOutPlain = 0;

bool IsBlank(hb_unicode_funcs_t* unicode, char32_t c) {
  return hb_unicode_general_category(unicode, c) == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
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

// Scripts whose runs of simple characters may be laid out plain: those of
// the simple characters, and Hebrew (digits and punctuation after Hebrew
// letters), whose shaping does nothing to a character but through the
// font's lookups. (Arabic's, in a font without Arabic lookups of its own,
// makes up lookups of its presentation forms.)
bool IsPlainScript(hb_script_t script) { return IsSimpleScript(script) || script == HB_SCRIPT_HEBREW; }

// A run of characters of one level, font and script.
struct SRun {
  std::size_t begin;
  std::size_t end;
  std::uint8_t level;
  ILayoutFont* font;
  hb_script_t script;
};

// A glyph of a piece of a run, in visual order, with its whole-pixel advance
// and offsets, and whether HarfBuzz says a break before its cluster changes
// the glyphs on either side.
struct SShapedGlyph {
  unsigned index;
  std::size_t cluster;
  std::int64_t advance;
  std::int64_t offsetX;
  std::int64_t offsetY;
  bool unsafeToBreak;
};

// Shapes the characters [begin, end) of a run with HarfBuzz, the whole text
// around them as their context.
void Shape(const CShapedText& text, const SRun& run, std::size_t begin, std::size_t end, hb_font_t* font,
           hb_buffer_t* buffer, std::vector<SShapedGlyph>& glyphs, std::u32string& window) {
  // The characters with the context HarfBuzz reads about them (five on
  // either side).
  constexpr std::size_t kContext = 8;
  const std::size_t from = begin - std::min(begin, kContext), to = std::min(text.size(), end + kContext);
  window.resize(to - from);
  for (std::size_t i = from; i < to; ++i)
    window[i - from] = text[i];
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(window.data()), int(window.size()),
                      unsigned(begin - from), int(end - begin));
  hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, run.script);
  // No language: the same glyphs whatever the process's locale.
  hb_buffer_set_language(buffer, HB_LANGUAGE_INVALID);
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  unsigned flags = HB_BUFFER_FLAG_DEFAULT;
  if (begin == 0)
    flags |= HB_BUFFER_FLAG_BOT;
  if (end == text.size())
    flags |= HB_BUFFER_FLAG_EOT;
  hb_buffer_set_flags(buffer, hb_buffer_flags_t(flags));
  // Latin, Greek and Cyrillic are drawn as the per-character path draws
  // them, wherever they are: a glyph for each character, no kerning.
  const bool simple = IsSimpleScript(run.script);
  // HarfBuzz says a lack of memory by a buffer in error (or an empty object
  // for one it could not make): a text missing its glyphs is a failure.
  if (!hb_buffer_allocation_successful(buffer))
    throw std::bad_alloc();
  t_advanceOutOfMemory = false;
  hb_shape(font, buffer, simple ? kShapedAsCharacters : nullptr, simple ? 3 : 0);
  if (!hb_buffer_allocation_successful(buffer) || std::exchange(t_advanceOutOfMemory, false))
    throw std::bad_alloc();
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i)
    glyphs.push_back({infos[i].codepoint, std::clamp<std::size_t>(infos[i].cluster + from, begin, end - 1),
                      ToPixels(positions[i].x_advance), ToPixels(positions[i].x_offset),
                      -ToPixels(positions[i].y_offset),
                      (hb_glyph_info_get_glyph_flags(&infos[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0});
}

// The characters [begin, end) of a run unshaped: the glyph the font's
// character map gives each (none for those never drawn) at its advance, the
// brackets of right-to-left text mirrored.
void ShapeByCharacters(const CShapedText& text, const SRun& run, std::size_t begin, std::size_t end,
                       hb_font_t* font, hb_unicode_funcs_t* unicode, std::vector<SShapedGlyph>& glyphs) {
  const bool rightToLeft = (run.level & 1) != 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char32_t c = text[i];
    if (IsInvisible(c))
      continue;
    const hb_codepoint_t mirrored = rightToLeft ? hb_unicode_mirroring(unicode, c) : c;
    hb_codepoint_t glyph = 0;
    if ((mirrored == c || !hb_font_get_nominal_glyph(font, mirrored, &glyph)) &&
        !hb_font_get_nominal_glyph(font, c, &glyph))
      glyph = 0;
    glyphs.push_back({glyph, i, ToPixels(hb_font_get_glyph_h_advance(font, glyph)), 0, 0, false});
  }
  if (rightToLeft)
    std::reverse(glyphs.begin(), glyphs.end());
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
                  std::int64_t left, std::int64_t right, bool rightToLeft, std::span<SLaidCharacter> characters,
                  std::size_t base) {
  std::int64_t parts = 0;
  for (std::size_t i = begin; i < end; ++i)
    if (i == begin || !TakesNoWidth(unicode, text[i]))
      ++parts;
  const std::int64_t width = right - left;
  std::int64_t part = 0;
  std::int64_t edge = rightToLeft ? right : left;
  for (std::size_t i = begin; i < end; ++i) {
    SLaidCharacter& character = characters[i - base];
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

// Tells once for each font (of the first few) why text in it is drawn a
// glyph for each character. Under the layer's lock.
void TellUnshaped(hb_font_t* font, const std::string& why) {
  static std::vector<std::string> told;
  char name[96] = {};
  unsigned size = sizeof name;
  hb_ot_name_get_utf8(hb_font_get_face(font), HB_OT_NAME_ID_FONT_FAMILY, HB_LANGUAGE_INVALID, &size, name);
  std::string family(name);
  // A family name is the font file's text: its control bytes are not written.
  for (char& c : family)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '?';
  constexpr std::size_t kMaxTold = 16;
  if (told.size() >= kMaxTold || std::find(told.begin(), told.end(), family) != told.end())
    return;
  told.push_back(family);
  std::fprintf(stderr, "graphics: the font '%s' %s\n", family.c_str(), why.c_str());
}

// Whether a face has more lookups than shaping allows (see kMaxLookups).
bool IsPastLookups(hb_face_t* face) {
  return hb_ot_layout_table_get_lookup_count(face, HB_OT_TAG_GSUB) > kMaxLookups ||
         hb_ot_layout_table_get_lookup_count(face, HB_OT_TAG_GPOS) > kMaxLookups;
}

// The same, said once for the font when it has.
bool HasTooManyLookups(hb_font_t* font) {
  hb_face_t* face = hb_font_get_face(font);
  if (!IsPastLookups(face))
    return false;
  const unsigned substitutions = hb_ot_layout_table_get_lookup_count(face, HB_OT_TAG_GSUB);
  const unsigned positions = hb_ot_layout_table_get_lookup_count(face, HB_OT_TAG_GPOS);
  TellUnshaped(font, "has " + std::to_string(std::max(substitutions, positions)) + " lookups in its " +
                         (substitutions > kMaxLookups ? "GSUB" : "GPOS") + " table, more than the " +
                         std::to_string(kMaxLookups) + " a font is shaped with: its text is drawn unshaped");
  return true;
}

// A font whose lookups may do more work at one glyph than this, for a run's
// script and direction (see ShapingPlan.h), is not shaped with for it: its
// text is drawn a glyph for each character. HarfBuzz bounds no work inside
// a lookup, and a text costs it about that work at each glyph: real fonts'
// lookups do at most 22,411 steps (Noto Sans Grantha, of every face of
// Debian's Noto, Amiri, Lohit, Thai, FreeFont, URW and DejaVu fonts: about
// 30 microseconds a character), 2,000 ligature lookups of 64 glyphs that
// never match 131,938 (317 microseconds a character: 256 characters took
// 1.2 s, 25,600 59 s).
constexpr std::uint64_t kMaxLookupWork = 65536;

// Whether a font's lookups may do more work at a glyph of a run than shaping
// allows (see kMaxLookupWork).
bool HasCostlyLookups(hb_font_t* font, const SRun& run) {
  const std::uint64_t work = CShapingPlan::Of(hb_font_get_face(font), run.script, (run.level & 1) != 0,
                                              IsSimpleScript(run.script))
                                 .GetWorkAtAGlyph();
  if (work <= kMaxLookupWork)
    return false;
  std::string why("may do ");
  why.append(std::to_string(work)).append(" steps of work at one glyph in its lookups, more than the ");
  why.append(std::to_string(kMaxLookupWork)).append(" a font is shaped with: its text is drawn unshaped");
  TellUnshaped(font, why);
  return true;
}

// The glyphs and advances of the plain characters of a font for runs of
// a script in a direction, as they are asked for (a line asks few).
class CPlainCharacters {
public:
  CPlainCharacters(CShapingFont& shaping, const CShapingPlan& plan, bool rightToLeft)
      : m_shaping(shaping), m_plan(plan), m_rightToLeft(rightToLeft) {}
  bool Get(char32_t c, unsigned& glyph, int& advance) {
    SEntry& entry = m_entries[c & (m_entries.size() - 1)];
    if (entry.character != c) {
      // Kept once measured: an advance that ran out of memory keeps nothing.
      SEntry made = entry;
      made.character = c;
      made.plain = false;
      if (IsPlainCharacter(c)) {
        // As HarfBuzz mirrors a character right to left: when the font has
        // its mirror.
        hb_font_t* font = m_shaping.Get();
        const hb_codepoint_t mirrored = m_rightToLeft ? hb_unicode_mirroring(hb_unicode_funcs_get_default(), c) : c;
        hb_codepoint_t found = 0;
        if ((mirrored != c && hb_font_get_nominal_glyph(font, mirrored, &found)) ||
            hb_font_get_nominal_glyph(font, c, &found)) {
          made.plain = found != 0 && m_plan.IsPlain(found);
          made.glyph = found;
          made.advance = made.plain ? m_shaping.GetAdvance(found) : 0;
        }
      }
      entry = made;
    }
    glyph = entry.glyph;
    advance = entry.advance;
    return entry.plain;
  }

private:
  struct SEntry {
    char32_t character = 0xFFFFFFFF;
    unsigned glyph = 0;
    int advance = 0;
    bool plain = false;
  };
  CShapingFont& m_shaping;
  const CShapingPlan& m_plan;
  bool m_rightToLeft;
  std::array<SEntry, 256> m_entries;
};

// HarfBuzz's buffer, kept by each thread for the lines it lays out one after
// another: graphite2's shaping of a long run in a buffer made for it cost
// three or four times its shaping in one grown before (10,000 characters of
// Harmattan, 26 ms against 7). It holds what its longest run took (a
// Graphite run is shaped whole, up to kMaxGraphiteRun characters: some MB).
// The thread's buffer is plain data; a key of the threads library destroys
// it when the thread ends (a thread_local object with a destructor would
// register one at its first use, which allocates).
thread_local hb_buffer_t* t_keptBuffer = nullptr;
thread_local bool t_keptBufferInUse = false;

void EndKeptBuffer(void* buffer) {
  t_keptBuffer = nullptr;
  hb_buffer_destroy(static_cast<hb_buffer_t*>(buffer));
}

const CThreadEndKey g_keptBufferKey(&EndKeptBuffer);

class CKeptBuffer {
public:
  // The thread's buffer, or a buffer of its own for a layout made while the
  // thread's is in use (or when none can be kept).
  static hb_buffer_t* Take() {
    if (t_keptBufferInUse)
      return hb_buffer_create();
    if (!t_keptBuffer) {
      hb_buffer_t* made = hb_buffer_create();
      // One made without memory is HarfBuzz's empty buffer: not kept.
      if (!hb_buffer_allocation_successful(made))
        return made;
      try {
        g_keptBufferKey.Set(made);
      } catch (...) {
        return made;
      }
      t_keptBuffer = made;
    }
    t_keptBufferInUse = true;
    return t_keptBuffer;
  }
  static void Give(hb_buffer_t* buffer) {
    if (buffer == t_keptBuffer && t_keptBufferInUse) {
      // Kept as a new one is made: empty, telling no one of its work.
      hb_buffer_clear_contents(buffer);
      hb_buffer_set_message_func(buffer, nullptr, nullptr, nullptr);
      t_keptBufferInUse = false;
    } else {
      hb_buffer_destroy(buffer);
    }
  }
};

// Shapes the runs of a line and places their glyphs and characters, from its
// left end on. A run longer than a piece (kMaxShapedRun) is shaped a piece at
// a time in its visual order (from its end when it is right to left), each
// piece cut where HarfBuzz says the glyphs before and after the cut are
// those of the whole run (see Cut); what follows the cut is shaped again, as
// the next piece.
class CLineShaper {
public:
  CLineShaper(std::u32string_view text, SLineLayout& layout, const SLayoutParts& parts, bool shape)
      : m_shape(shape), m_text(text), m_shaped(text), m_unicode(hb_unicode_funcs_get_default()), m_layout(layout), m_parts(parts),
        m_buffer(CKeptBuffer::Take()),
        m_glyphsLeft(std::int64_t(kGlyphsPerCharacter * text.size() + kMaxShapedRun * 64)), m_filter(parts.keep) {
    if (CShapingMeter* meter = GetThreadShapingMeter()) {
      m_count.emplace(*meter);
      hb_buffer_set_message_func(m_buffer, CShapingCount::OnMessage, &*m_count, nullptr);
    }
  }
  // The kept buffer goes back without the message function, before the
  // count it reports to goes.
  ~CLineShaper() { CKeptBuffer::Give(m_buffer); }
  CLineShaper(const CLineShaper&) = delete;
  CLineShaper& operator=(const CLineShaper&) = delete;

  void Lay(const SRun& run) {
    if (LayPlain(run))
      return;
    CShapingFont* shaping = run.font->GetShapingFont();
    const bool whole = m_shape && shaping && IsGraphiteFace(hb_font_get_face(shaping->Get()));
    m_layout.shapedWhole = m_layout.shapedWhole || whole;
    const std::size_t piece = whole ? kMaxGraphiteRun : kMaxShapedRun;
    if (!(run.level & 1)) {
      for (std::size_t begin = run.begin; begin < run.end;) {
        const std::size_t end = std::min(run.end, begin + piece);
        const bool shaped = ShapePiece(run, begin, end);
        const std::size_t cut = shaped && end < run.end ? Cut(begin, end, true) : end;
        std::size_t count = 0;
        while (count < m_glyphs.size() && m_glyphs[count].cluster < cut)
          ++count;
        m_glyphsLeft -= shaped ? std::int64_t(count) : 0;
        Place(run, begin, cut, count);
        begin = cut;
      }
      return;
    }
    // Right to left: the run's end shows first.
    for (std::size_t end = run.end; end > run.begin;) {
      const std::size_t begin = end - std::min(end - run.begin, piece);
      const bool shaped = ShapePiece(run, begin, end);
      const std::size_t cut = shaped && begin > run.begin ? Cut(begin, end, false) : begin;
      std::size_t count = 0;
      while (count < m_glyphs.size() && m_glyphs[count].cluster >= cut)
        ++count;
      m_glyphsLeft -= shaped ? std::int64_t(count) : 0;
      Place(run, cut, end, count);
      end = cut;
    }
  }

  std::int64_t GetWidth() const { return m_pen; }

private:
  // The glyphs of [begin, end) of a run in m_glyphs, in visual order; false
  // when HarfBuzz did not shape them.
  bool ShapePiece(const SRun& run, std::size_t begin, std::size_t end) {
    m_glyphs.clear();
    CShapingFont* shaping = run.font->GetShapingFont();
    if (!shaping)
      return false;
    hb_font_t* font = shaping->Get();
    if (!m_shape) {
      ShapeByCharacters(m_shaped, run, begin, end, font, m_unicode, m_glyphs);
      return false;
    }
    if (m_glyphsLeft <= 0) {
      std::string why("made more than ");
      why.append(std::to_string(kGlyphsPerCharacter)).append(" glyphs a character of a text of ");
      why.append(std::to_string(m_text.size())).append(" characters: the rest of it is drawn unshaped");
      TellUnshaped(font, why);
    }
    if (m_glyphsLeft <= 0 || HasTooManyLookups(font) || HasCostlyLookups(font, run) || !Meter(font, end - begin)) {
      ShapeByCharacters(m_shaped, run, begin, end, font, m_unicode, m_glyphs);
      return false;
    }
    Shape(m_shaped, run, begin, end, font, m_buffer, m_glyphs, m_window);
    if (m_count && m_count->Stopped()) {
      // The meter ran out inside: the piece, as what follows, unshaped.
      m_layout.meterRanOut = true;
      m_glyphs.clear();
      ShapeByCharacters(m_shaped, run, begin, end, font, m_unicode, m_glyphs);
      return false;
    }
    return true;
  }

  // Whether the thread's meter (if any) has work left for a piece of
  // characters in a font: it counts HarfBuzz's lookups as they are applied;
  // a Graphite face's passes (of which graphite2 says nothing) are counted
  // here, for all characters.
  bool Meter(hb_font_t* font, std::size_t characters) {
    if (!m_count)
      return true;
    hb_face_t* face = hb_font_get_face(font);
    bool left = !m_count->Meter().IsSpent();
    if (left && IsGraphiteFace(face))
      left = m_count->Meter().Charge(std::uint64_t(characters) * (CountGraphitePasses(face) + 1) *
                                     CShapingMeter::kGraphitePassSteps);
    m_count->Begin(face);
    m_layout.meterRanOut = m_layout.meterRanOut || !left;
    return left;
  }

  // Lays out a run whose characters are all plain in its font (see
  // ShapingPlan.h) without HarfBuzz: a glyph for each character at its
  // advance, as HarfBuzz would shape it; false when one is not (nothing is
  // laid then).
  bool LayPlain(const SRun& run) {
    if (!m_shape || !g_layOutPlainRuns || m_glyphsLeft <= 0 || !IsPlainScript(run.script))
      return false;
    // (A font not shaped with draws such a run alike, and says why.)
    CShapingFont* shaping = run.font->GetShapingFont();
    if (!shaping || IsGraphiteFace(hb_font_get_face(shaping->Get())) || HasTooManyLookups(shaping->Get()) ||
        HasCostlyLookups(shaping->Get(), run))
      return false;
    const bool rightToLeft = (run.level & 1) != 0;
    CPlainCharacters& plain = PlainCharacters(run, *shaping);
    unsigned glyph = 0;
    int advance = 0;
    for (std::size_t i = run.begin; i < run.end; ++i)
      if (!plain.Get(m_shaped[i], glyph, advance))
        return false;
    m_glyphsLeft -= std::int64_t(run.end - run.begin);
    ++g_runsLaidOutPlain;
    Reach(*run.font, 0);
    for (std::size_t k = run.begin; k < run.end; ++k) {
      const std::size_t i = rightToLeft ? run.end - 1 - (k - run.begin) : k;
      plain.Get(m_shaped[i], glyph, advance);
      if (m_parts.glyphs) {
        const SLaidGlyph laid{run.font, glyph, m_pen, 0, advance, i};
        if (Keeps(laid))
          m_layout.glyphs.push_back(laid);
      }
      if (m_parts.places)
        m_parts.places->Place(i, {m_pen, m_pen + advance, run.level});
      else if (m_parts.characters)
        m_layout.characters[i] = {m_pen, m_pen + advance, run.level};
      m_pen += advance;
    }
    return true;
  }

  CPlainCharacters& PlainCharacters(const SRun& run, CShapingFont& shaping) {
    const bool rightToLeft = (run.level & 1) != 0;
    for (SPlainOf& known : m_plain)
      if (known.font == &shaping && known.script == run.script && known.rightToLeft == rightToLeft)
        return *known.characters;
    const CShapingPlan& plan = CShapingPlan::Of(hb_font_get_face(shaping.Get()), run.script, rightToLeft,
                                                IsSimpleScript(run.script));
    m_plain.push_back({&shaping, run.script, rightToLeft, std::make_unique<CPlainCharacters>(shaping, plan, rightToLeft)});
    return *m_plain.back().characters;
  }

  // Where each cluster of the piece [begin, end) starts, and those that a
  // glyph is unsafe to break before.
  void FindClusters(std::size_t begin, std::size_t end) {
    m_starts.assign(end - begin, false);
    m_unsafe.assign(end - begin, false);
    for (const SShapedGlyph& glyph : m_glyphs) {
      m_starts[glyph.cluster - begin] = true;
      if (glyph.unsafeToBreak)
        m_unsafe[glyph.cluster - begin] = true;
    }
  }

  // Where the piece [begin, end) of a run is cut: forward (the run goes on
  // after it) after begin and at end at the latest, else (the run goes on
  // before it, and is shown from its end) at begin at the earliest and
  // before end. Of the places of the best kind the one that keeps the most
  // of the piece is taken; the kinds, best first:
  // - safe to break, kCutMargin or more from the piece's unseen end and
  //   kMinPiece from the other;
  // - after a blank (nothing is shaped across one);
  // - the start of a cluster as far within (the glyphs before the cut were
  //   shaped seeing the text after it);
  // - the start of a cluster;
  // - the piece's end (forward) or start.
  // None is before a character that is drawn on the one before it (a mark,
  // a joiner), nor inside a cluster.
  std::size_t Cut(std::size_t begin, std::size_t end, bool forward) {
    FindClusters(begin, end);
    const auto starts = [&](std::size_t at) {
      return at > begin && at < end && m_starts[at - begin] && !FollowsItsBase(m_unicode, m_shaped[at]);
    };
    const auto safe = [&](std::size_t at) { return starts(at) && !m_unsafe[at - begin]; };
    const auto afterBlank = [&](std::size_t at) {
      return IsBlank(m_unicode, m_shaped[at - 1]) &&
             ((at == (forward ? end : begin) && !FollowsItsBase(m_unicode, m_shaped[at])) || starts(at));
    };
    // The place in [from, to] that a kind accepts, the last forward, else the
    // first.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    const auto find = [&](std::size_t from, std::size_t to, const auto& accepts) {
      for (std::size_t i = 0; i + from <= to; ++i) {
        const std::size_t at = forward ? to - i : from + i;
        if (accepts(at))
          return at;
      }
      return kNone;
    };
    // Far enough from the unseen end, and no piece too short.
    const std::size_t from = forward ? begin + kMinPiece : begin + kCutMargin;
    const std::size_t to = forward ? end - kCutMargin : end - kMinPiece;
    for (const std::size_t at : {find(from, to, safe),
                                 forward ? find(begin + 1, end, afterBlank) : find(begin, end - 1, afterBlank),
                                 find(from, to, starts), find(begin + 1, end - 1, starts)})
      if (at != kNone)
        return at;
    return forward ? end : begin;
  }

  // Places the first count glyphs shaped, those of the characters [begin,
  // end) of a run, from the pen on: the glyphs asked for kept, the
  // characters' places from their clusters.
  void Place(const SRun& run, std::size_t begin, std::size_t end, std::size_t count) {
    const std::size_t size = end - begin;
    m_lefts.assign(size, std::numeric_limits<std::int64_t>::max());
    m_rights.assign(size, std::numeric_limits<std::int64_t>::min());
    const std::int64_t runLeft = m_pen;
    for (std::size_t i = 0; i < count; ++i) {
      const SShapedGlyph& glyph = m_glyphs[i];
      Reach(*run.font, glyph.offsetY);
      const SLaidGlyph laid{run.font, glyph.index, m_pen + glyph.offsetX, glyph.offsetY, glyph.advance, glyph.cluster};
      if (m_parts.glyphs && Keeps(laid))
        m_layout.glyphs.push_back(laid);
      const std::size_t at = glyph.cluster - begin;
      m_lefts[at] = std::min(m_lefts[at], m_pen);
      m_rights[at] = std::max(m_rights[at], m_pen + glyph.advance);
      m_pen += glyph.advance;
    }
    if (!m_parts.characters)
      return;
    const bool rightToLeft = (run.level & 1) != 0;
    // Into the layout, or the piece's own places for the caller.
    std::span<SLaidCharacter> characters(m_layout.characters);
    std::size_t base = 0;
    if (m_parts.places) {
      m_pieceCharacters.resize(size);
      characters = m_pieceCharacters;
      base = begin;
    }
    // A character that starts no cluster belongs to the one before it; one
    // without glyphs at all (shaped as nothing) shows at the piece's start.
    for (std::size_t first = 0; first < size;) {
      std::size_t last = first + 1;
      while (last < size && m_lefts[last] == std::numeric_limits<std::int64_t>::max())
        ++last;
      std::int64_t left = m_lefts[first], right = m_rights[first];
      if (left > right)
        left = right = rightToLeft ? m_pen : runLeft;
      PlaceCluster(m_text, m_unicode, begin + first, begin + last, left, right, rightToLeft, characters, base);
      first = last;
    }
    for (std::size_t i = begin; i < end; ++i) {
      characters[i - base].level = run.level;
      if (m_parts.places)
        m_parts.places->Place(i, characters[i - base]);
    }
  }

  bool Keeps(const SLaidGlyph& glyph) { return !m_parts.keep || m_filter.Keeps(glyph); }

  // A glyph of a font drawn offset below the base line.
  void Reach(const ILayoutFont& font, std::int64_t offset) {
    const int reach = font.GetReach();
    m_layout.inkTop = std::min(m_layout.inkTop, offset - reach);
    m_layout.inkBottom = std::max(m_layout.inkBottom, offset + reach);
  }

  // False: every run a glyph for each character, without HarfBuzz.
  bool m_shape;
  std::u32string_view m_text;
  CShapedText m_shaped;
  // The characters of a piece handed to HarfBuzz, with their context.
  std::u32string m_window;
  // The plain characters of the fonts, scripts and directions of the line's
  // runs laid out so far.
  struct SPlainOf {
    CShapingFont* font;
    hb_script_t script;
    bool rightToLeft;
    std::unique_ptr<CPlainCharacters> characters;
  };
  std::vector<SPlainOf> m_plain;
  hb_unicode_funcs_t* m_unicode;
  SLineLayout& m_layout;
  const SLayoutParts& m_parts;
  hb_buffer_t* m_buffer;
  // The glyphs HarfBuzz may still make of the text, counted as they are
  // placed (see kGlyphsPerCharacter).
  std::int64_t m_glyphsLeft;
  // What shaping the line does, counted on the thread's meter (none
  // without one).
  std::optional<CShapingCount> m_count;
  std::int64_t m_pen = 0;
  std::vector<SShapedGlyph> m_glyphs;
  std::vector<bool> m_starts, m_unsafe;
  std::vector<std::int64_t> m_lefts, m_rights;
  CGlyphFilter m_filter;
  // The places of the characters of a piece, when they go to the caller.
  std::vector<SLaidCharacter> m_pieceCharacters;
};

// Runs of one level, font and script, in the text's order: a character
// takes the font it is drawn in (a control character, or a mark that the
// font of the character before it has, that font), and the script of the
// last character of a script up to it (those before the first, the first
// one's).
std::vector<SRun> SplitIntoRuns(std::u32string_view text, ILayoutFont& font, const std::vector<std::uint8_t>& levels) {
  const std::size_t length = text.size();
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  const auto scriptOf = [&](char32_t c) {
    if (c < 0x80)
      return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON;
    return hb_unicode_script(unicode, c);
  };
  hb_script_t current = HB_SCRIPT_COMMON;
  for (const char32_t c : text) {
    const hb_script_t script = scriptOf(c);
    if (IsResolvedScript(script)) {
      current = script;
      break;
    }
  }
  std::vector<SRun> runs;
  ILayoutFont* previous = &font;
  // The fonts of the ASCII characters, as they are asked for.
  std::array<ILayoutFont*, 0x80> asciiFonts{};
  const auto fontOf = [&](char32_t c) {
    ILayoutFont* found = font.HasCharacter(c) ? nullptr : font.GetFallback(c);
    return found ? found : &font;
  };
  // A colour font for a character drawn as an emoji, null for another one.
  const auto emojiFontOf = [&](std::size_t i) -> ILayoutFont* {
    const char32_t c = text[i], next = i + 1 < length ? text[i + 1] : 0;
    if (next == 0xFE0E || (next != 0xFE0F && !IsEmojiPresentation(c)))
      return nullptr;
    return font.IsColor() && font.HasCharacter(c) ? &font : font.GetColorFallback(c);
  };
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t c = text[i];
    // Printable ASCII in the font, level and script of the run before it
    // goes on with it (its letters are Latin, the rest of no script).
    if (!runs.empty() && c >= 0x20 && c < 0x7F) {
      SRun& run = runs.back();
      std::size_t end = i;
      for (char32_t next = c; next >= 0x20 && next < 0x7F && asciiFonts[next] == run.font &&
                              levels[end] == run.level &&
                              (run.script == HB_SCRIPT_LATIN || scriptOf(next) == HB_SCRIPT_COMMON) &&
                              !(end + 1 < length && text[end + 1] == 0xFE0F);) {
        if (++end == length)
          break;
        next = text[end];
      }
      if (end > i) {
        run.end = end;
        previous = run.font;
        i = end - 1;
        continue;
      }
    }
    ILayoutFont* drawn = &font;
    if (IsControl(c)) {
      drawn = previous;
    } else if (c < 0x80 && !(i + 1 < length && text[i + 1] == 0xFE0F)) {
      ILayoutFont*& known = asciiFonts[c];
      drawn = known ? known : (known = fontOf(c));
    } else if (i > 0 && FollowsItsBase(unicode, c) &&
               (c == 0x200C || c == 0x200D || IsVariationSelector(c) || previous->HasCharacter(c))) {
      // Joiners and variation selectors stay with their base whatever its
      // font has (HarfBuzz passes over those it lacks): U+FE0F from another
      // font broke the rainbow flag in two.
      drawn = previous;
    } else if (ILayoutFont* emoji = emojiFontOf(i)) {
      drawn = emoji;
    } else {
      drawn = fontOf(c);
    }
    previous = drawn;
    const hb_script_t script = scriptOf(c);
    if (IsResolvedScript(script))
      current = script;
    if (runs.empty() || runs.back().level != levels[i] || runs.back().font != drawn || runs.back().script != current)
      runs.push_back({i, i + 1, levels[i], drawn, current});
    else
      runs.back().end = i + 1;
  }
  return runs;
}

} // namespace

bool CGlyphFilter::Keeps(const SLaidGlyph& glyph) {
  if (!m_keep(glyph))
    return false;
  if (glyph.x != m_placeX || glyph.y != m_placeY) {
    m_placeX = glyph.x;
    m_placeY = glyph.y;
    m_stacked.clear();
  }
  if (glyph.advance != 0)
    return true;
  constexpr int kMaxStacked = 64;
  const auto same = [&](const SStacked& stacked) { return stacked.font == glyph.font && stacked.index == glyph.index; };
  const auto found = std::find_if(m_stacked.begin(), m_stacked.end(), same);
  if (found == m_stacked.end()) {
    if (m_stacked.size() >= std::size_t(kMaxStacked))
      return false;
    m_stacked.push_back({glyph.font, glyph.index, 1});
    return true;
  }
  if (found->count >= kMaxStacked)
    return false;
  ++found->count;
  return true;
}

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

CShapingFont::CShapingFont(FT_Face face, FT_Size size, FT_Int32 loadFlags, bool embolden, double bitmapScale,
                           hb_face_t* shapingFace)
    : m_face(face), m_size(size), m_loadFlags(loadFlags), m_embolden(embolden), m_bitmapScale(bitmapScale) {
  hb_face_t* own = shapingFace ? hb_face_reference(shapingFace) : hb_ft_face_create_referenced(face);
  hb_font_t* parent = hb_font_create(own);
  hb_face_destroy(own);
  // The scale in 26.6 pixels, as FreeType's for the size.
  const auto scale = [&](FT_Fixed factor) {
    return int((std::uint64_t(factor) * std::uint64_t(face->units_per_EM) + (1u << 15)) >> 16);
  };
  if (bitmapScale) {
    // The bitmaps' size scaled to the font's, in 26.6 pixels to the em.
    hb_font_set_scale(parent, int(std::lround(size->metrics.x_ppem * 64 * bitmapScale)),
                      int(std::lround(size->metrics.y_ppem * 64 * bitmapScale)));
    hb_font_set_ppem(parent, unsigned(std::lround(size->metrics.x_ppem * bitmapScale)),
                     unsigned(std::lround(size->metrics.y_ppem * bitmapScale)));
  } else {
    hb_font_set_scale(parent, scale(size->metrics.x_scale), scale(size->metrics.y_scale));
    hb_font_set_ppem(parent, size->metrics.x_ppem, size->metrics.y_ppem);
  }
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
    advance = GetUnhintedAdvance(m_face, glyph, m_embolden, m_bitmapScale);
  } else {
    const FT_Error error = FT_Load_Glyph(m_face, glyph, m_loadFlags);
    // Not kept as an advance of nothing.
    if (error == FT_Err_Out_Of_Memory)
      throw std::bad_alloc();
    ChargeGlyphLoad(
        error == 0 && m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE ? m_face->glyph->outline.n_points : 0);
    if (error == 0) {
      if (m_embolden && m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_GlyphSlot_Embolden(m_face->glyph);
      const FT_Pos x = m_face->glyph->advance.x;
      advance = std::max(0, m_bitmapScale ? int(std::lround(x * m_bitmapScale / 64.0)) : int((x + 32) >> 6));
    }
  }
  known = advance;
  return advance;
}

bool IsSimpleCharacter(char32_t c) {
  if (c < 0x0300)
    return true;
  // Combining marks are placed by shaping (the font's anchors, or the
  // composed letter the font has): drawn at the pen, an accent overlaps a
  // capital. In ascending order.
  static constexpr std::pair<char32_t, char32_t> kMarks[] = {
      {0x0300, 0x036F}, {0x0483, 0x0489}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20F0}, {0x2CEF, 0x2CF1},
      {0x2DE0, 0x2DFF}, {0xA66F, 0xA672}, {0xA674, 0xA67D}, {0xA69E, 0xA69F}, {0xFE20, 0xFE2F}};
  for (const auto& [first, last] : kMarks) {
    if (c < first)
      break;
    if (c <= last)
      return false;
  }
  if (c < 0x0590)
    return true;
  // Latin, Greek and Cyrillic beyond their first blocks, spaces, punctuation
  // (not the bidirectional controls, the joiners and the invisible
  // operators), symbols, and the replacement characters.
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x1D00, 0x1FFF}, {0x2000, 0x200A}, {0x2010, 0x2027}, {0x202F, 0x205F}, {0x2070, 0x2CFF},
      {0x2DE0, 0x2E7F}, {0xA640, 0xA69F}, {0xA700, 0xA7FF}, {0xAB30, 0xAB6F}, {0xFB00, 0xFB06},
      {0xFFFC, 0xFFFD}};
  for (const auto& [first, last] : kRanges)
    if (c >= first && c <= last)
      return true;
  return false;
}

bool IsEmojiPresentation(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
#include "platform/graphics/detail/EmojiPresentation.inc"
  };
  if (c < kRanges[0].first)
    return false;
  const auto after = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                                      [](char32_t value, const auto& range) { return value < range.first; });
  return c <= std::prev(after)->second;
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
    } else if (!IsControl(c) && (!IsSimpleCharacter(c) || (!font.HasCharacter(c) && font.GetFallback(c)) ||
                                 (IsEmojiPresentation(c) && font.GetColorFallback(c)))) {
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

void SetLayOutPlainRuns(bool plain) { g_layOutPlainRuns = plain; }

std::size_t CountLinesLaidOut() { return g_linesLaidOut; }

std::size_t CountRunsLaidOutPlain() { return g_runsLaidOutPlain; }

void LayOutLine(std::u32string_view text, ILayoutFont& font, ETextDirection direction, SLineLayout& layout,
                const SLayoutParts& parts, std::span<const std::uint8_t> paragraphLevels, bool shape) {
  ++g_linesLaidOut;
  layout.glyphs.clear();
  layout.characters.clear();
  layout.width = 0;
  layout.inkTop = layout.inkBottom = 0;
  layout.shapedWhole = false;
  layout.meterRanOut = false;
  layout.rightToLeft = direction == ETextDirection::kRightToLeft;
  const std::size_t length = std::min<std::size_t>(text.size(), INT_MAX);
  text = text.substr(0, length);
  if (length == 0)
    return;

  // Levels: the paragraph's (the line's own when it is one), those at the
  // line's end reset to the paragraph's level.
  std::vector<std::uint8_t> levels;
  if (paragraphLevels.size() >= length && direction != ETextDirection::kAuto)
    levels.assign(paragraphLevels.begin(), paragraphLevels.begin() + std::ptrdiff_t(length));
  else
    layout.rightToLeft = ResolveLevels(text, direction, levels) == ETextDirection::kRightToLeft;
  ResetLineEndLevels(text, layout.rightToLeft ? 1 : 0, levels);

  const std::vector<SRun> runs = SplitIntoRuns(text, font, levels);
  if (parts.characters && !parts.places)
    layout.characters.assign(length, SLaidCharacter{});
  CLineShaper shaper(text, layout, parts, shape);
  for (const std::size_t index : VisualOrder(runs))
    shaper.Lay(runs[index]);
  layout.width = shaper.GetWidth();
}

} // namespace Orrin::Platform::Detail
