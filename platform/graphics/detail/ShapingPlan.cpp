#include "platform/graphics/detail/ShapingPlan.h"

#include <hb-aat.h>
#include <hb-ot.h>

#include <algorithm>
#include <climits>
#include <bit>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "platform/graphics/detail/TextLayout.h"

namespace Orrin::Platform::Detail {

const hb_feature_t kShapedAsCharacters[3] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};

bool IsPlainCharacter(char32_t c) {
  // Controls and the soft hyphen are never drawn (shaping hides them); the
  // fraction slash makes the digits about it a fraction (the features
  // 'frac', 'numr' and 'dnom', which apply nowhere else); the simple
  // characters have no marks.
  return c >= 0x20 && c != 0x7F && c != 0xAD && c != 0x2044 && IsSimpleCharacter(c);
}

// Reads a face's GSUB and GPOS tables for the lookups a plan applies: finds
// the glyphs of simple characters none of them can match at, and the most
// work they may do at one glyph.
class CShapingPlanReader {
public:
  CShapingPlanReader(hb_face_t* face, CShapingPlan& found) : m_face(face), m_found(found) {}

  void Read(hb_script_t script, bool rightToLeft, bool asCharacters) {
    const unsigned glyphs = hb_face_get_glyph_count(m_face);
    m_found.m_plain.assign(glyphs, false);
    // Shaped by tables this does not read.
    if (hb_aat_layout_has_substitution(m_face) || hb_aat_layout_has_positioning(m_face) ||
        hb_aat_layout_has_tracking(m_face))
      return;
    FindSimpleGlyphs(glyphs, rightToLeft);
    m_starts.assign(glyphs, false);
    // Kerning by the 'kern' table, where shaping kerns (with GPOS of no
    // kerning for the script).
    bool sound = asCharacters || ReadKerning();

    // The lookups of the plan the run is shaped with (for the work), and of
    // that plan but for the fractions' features, which apply about a
    // fraction slash alone (for the plain glyphs).
    hb_segment_properties_t properties = HB_SEGMENT_PROPERTIES_DEFAULT;
    properties.direction = rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    properties.script = script;
    properties.language = HB_LANGUAGE_INVALID;
    std::vector<hb_feature_t> features;
    if (asCharacters)
      features.assign(std::begin(kShapedAsCharacters), std::end(kShapedAsCharacters));
    hb_shape_plan_t* shaped =
        hb_shape_plan_create_cached(m_face, &properties, features.data(), unsigned(features.size()), nullptr);
    for (const hb_tag_t fraction : {HB_TAG('f', 'r', 'a', 'c'), HB_TAG('n', 'u', 'm', 'r'), HB_TAG('d', 'n', 'o', 'm')})
      features.push_back({fraction, 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    hb_shape_plan_t* plain =
        hb_shape_plan_create_cached(m_face, &properties, features.data(), unsigned(features.size()), nullptr);
    std::uint64_t work = 0;
    bool read = true;
    for (const hb_tag_t tag : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
      hb_set_t* all = hb_set_create();
      hb_set_t* some = hb_set_create();
      hb_ot_shape_plan_collect_lookups(shaped, tag, all);
      hb_ot_shape_plan_collect_lookups(plain, tag, some);
      read = read && ReadLookups(tag, some, all, work);
      hb_set_destroy(some);
      hb_set_destroy(all);
    }
    hb_shape_plan_destroy(plain);
    hb_shape_plan_destroy(shaped);
    sound = sound && read;
    if (read)
      m_found.m_work = work;
    if (!sound)
      return;
    for (const hb_codepoint_t glyph : m_simple)
      m_found.m_plain[glyph] =
          !m_starts[glyph] && hb_ot_layout_get_glyph_class(m_face, glyph) != HB_OT_LAYOUT_GLYPH_CLASS_MARK;
  }

  // The work of each lookup of a table, by its index: read within the bound
  // of work, the lookups past it (or in a table that cannot be read) weighed
  // as the most their subtables may take, each a ligature or context of
  // kMaxUnreadRuleSteps, at every glyph.
  void ReadEveryLookup(hb_tag_t tag, std::vector<CShapingPlan::SLookupWork>& works) {
    constexpr std::uint64_t kMaxUnreadRuleSteps = 256;
    CTable table(m_face, tag);
    m_work = 1000000 + 16 * std::int64_t(table.Size());
    m_everyLookup = true;
    m_lookupWork.clear();
    m_subtableWork.clear();
    m_setWork.clear();
    const bool positions = tag == HB_OT_TAG_GPOS;
    const std::size_t list = table.U16(8);
    const unsigned count = table.Size() ? table.U16(list) : 0;
    works.assign(count, {});
    const auto lookupAt = [&](unsigned index) { return list + table.U16(list + 2 + 2 * std::size_t(index)); };
    for (unsigned index = 0; index < count; ++index) {
      const std::size_t lookup = lookupAt(index);
      const std::uint64_t work = m_work >= 0 && !table.Bad() ? LookupWork(table, positions, lookup) : 0;
      const std::uint64_t unread = 1 + std::uint64_t(table.U16(lookup + 4)) * kMaxUnreadRuleSteps;
      works[index].most = std::uint32_t(std::min<std::uint64_t>(m_work >= 0 && !table.Bad() ? work : unread, UINT32_MAX));
      works[index].uncovered = works[index].most;
    }
    // The costly lookups' work by glyph, within a bound of its own (those
    // past it weigh their most at every glyph); none when their most was not
    // all read (a set of rules read in part weighs less than it may do).
    if (m_work < 0 || table.Bad())
      return;
    m_work = 1000000 + 16 * std::int64_t(table.Size());
    std::size_t glyphWorks = 0;
    for (unsigned index = 0; index < count && m_work >= 0 && !table.Bad(); ++index) {
      CShapingPlan::SLookupWork& found = works[index];
      if (found.most < CShapingPlan::kGlyphWorkFrom || glyphWorks >= CShapingPlan::kMostGlyphWorks)
        continue;
      if (!ReadGlyphWork(table, positions, lookupAt(index), found)) {
        found.byGlyph.clear();
        found.uncovered = found.most;
      }
      glyphWorks += found.byGlyph.size();
    }
  }

private:
  // A table's bytes, read big-endian; a read past its end marks it bad.
  class CTable {
  public:
    CTable(hb_face_t* face, hb_tag_t tag) : m_blob(hb_face_reference_table(face, tag)) {
      unsigned length = 0;
      m_data = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(m_blob, &length));
      m_size = length;
    }
    ~CTable() { hb_blob_destroy(m_blob); }
    CTable(const CTable&) = delete;
    CTable& operator=(const CTable&) = delete;

    std::size_t Size() const { return m_size; }
    bool Bad() const { return m_bad; }
    unsigned U16(std::size_t at) {
      if (at + 2 > m_size || at + 2 < at) {
        m_bad = true;
        return 0;
      }
      return unsigned(m_data[at]) << 8 | m_data[at + 1];
    }
    std::uint32_t U32(std::size_t at) { return std::uint32_t(U16(at)) << 16 | U16(at + 2); }

  private:
    hb_blob_t* m_blob;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_bad = false;
  };

  // The glyphs of the characters a run laid out plain may hold: the simple
  // characters the face has (and their mirrors, right to left), sorted.
  void FindSimpleGlyphs(unsigned glyphs, bool rightToLeft) {
    m_isSimple.assign(glyphs, false);
    hb_font_t* font = hb_font_create(m_face);
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    static constexpr std::pair<char32_t, char32_t> kBlocks[] = {
        {0x0020, 0x058F}, {0x1D00, 0x2CFF}, {0x2DE0, 0x2E7F}, {0xA640, 0xA7FF},
        {0xAB30, 0xAB6F}, {0xFB00, 0xFB06}, {0xFFFC, 0xFFFD}};
    const auto add = [&](hb_codepoint_t c) {
      hb_codepoint_t glyph = 0;
      if (hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0 && glyph < glyphs)
        m_isSimple[glyph] = true;
    };
    for (const auto& [first, last] : kBlocks)
      for (char32_t c = first; c <= last; ++c) {
        if (!IsPlainCharacter(c))
          continue;
        add(c);
        if (rightToLeft)
          add(hb_unicode_mirroring(unicode, c));
      }
    hb_font_destroy(font);
    for (unsigned glyph = 0; glyph < glyphs; ++glyph)
      if (m_isSimple[glyph])
        m_simple.push_back(glyph);
  }

  // Work: a step for each glyph, rule and record read.
  bool Spend(std::size_t steps) {
    m_work -= std::int64_t(steps);
    return m_work >= 0;
  }

  // The pairs of a 'kern' table (of the OpenType kind, pairs in format 0):
  // a glyph kerned before the glyph of a simple character is a start.
  bool ReadKerning() {
    CTable table(m_face, HB_TAG('k', 'e', 'r', 'n'));
    if (table.Size() == 0)
      return true;
    m_work = 1000000 + 16 * std::int64_t(table.Size());
    if (table.U16(0) != 0)
      return false;
    const unsigned subtables = table.U16(2);
    std::size_t at = 4;
    for (unsigned i = 0; i < subtables; ++i) {
      const unsigned length = table.U16(at + 2);
      const unsigned pairs = table.U16(at + 6);
      // Format 0 only; a table of more pairs than its length holds (which
      // HarfBuzz reads by the pairs) only last.
      if ((table.U16(at + 4) >> 8) != 0 || (i + 1 < subtables && length < 14 + 6 * std::size_t(pairs)))
        return false;
      for (unsigned k = 0; k < pairs && Spend(1); ++k) {
        const std::size_t pair = at + 14 + 6 * std::size_t(k);
        const unsigned left = table.U16(pair), right = table.U16(pair + 2);
        if (left < m_starts.size() && right < m_isSimple.size() && m_isSimple[right])
          m_starts[left] = true;
      }
      at += length;
    }
    return !table.Bad() && m_work >= 0;
  }

  // Reads the lookups of a table: for the plain glyphs those of one set, for
  // the work (added to work) those of another; false when the plain glyphs
  // cannot be known.
  bool ReadLookups(hb_tag_t tag, hb_set_t* plain, hb_set_t* all, std::uint64_t& work) {
    if (hb_set_is_empty(plain) && hb_set_is_empty(all))
      return true;
    CTable table(m_face, tag);
    m_work = 1000000 + 16 * std::int64_t(table.Size());
    m_seenSubtables.clear();
    m_classes.clear();
    m_lookupWork.clear();
    m_subtableWork.clear();
    m_setWork.clear();
    const bool positions = tag == HB_OT_TAG_GPOS;
    const std::size_t list = table.U16(8);
    const unsigned count = table.U16(list);
    const auto lookupAt = [&](hb_codepoint_t index) { return list + table.U16(list + 2 + 2 * std::size_t(index)); };
    for (hb_codepoint_t index = HB_SET_VALUE_INVALID; hb_set_next(plain, &index) && index < count && !m_failed;) {
      const std::size_t lookup = lookupAt(index);
      const unsigned type = table.U16(lookup);
      const unsigned subtables = table.U16(lookup + 4);
      for (unsigned i = 0; i < subtables && !m_failed && Spend(1); ++i)
        Subtable(table, positions, type, lookup + table.U16(lookup + 6 + 2 * std::size_t(i)), false);
    }
    // Each lookup of the plan is applied, however many name the same one.
    for (hb_codepoint_t index = HB_SET_VALUE_INVALID; hb_set_next(all, &index) && index < count && !m_failed;)
      work += LookupWork(table, positions, lookupAt(index));
    return !m_failed && !table.Bad() && m_work >= 0;
  }

  // The most steps a lookup takes at one glyph: one, and those of each of
  // its subtables.
  std::uint64_t LookupWork(CTable& table, bool positions, std::size_t lookup) {
    const auto [entry, made] = m_lookupWork.try_emplace(lookup, 1);
    if (made) {
      const unsigned type = table.U16(lookup);
      const unsigned subtables = table.U16(lookup + 4);
      for (unsigned i = 0; i < subtables && !m_failed && Spend(1); ++i)
        entry->second += SubtableWork(table, positions, type, lookup + table.U16(lookup + 6 + 2 * std::size_t(i)), false);
    }
    return entry->second;
  }

  // The glyphs of the three sequences of a chaining rule (backtrack, input
  // and look-ahead; the input of glyphs or classes leaves its first out) or
  // of coverages.
  static std::uint64_t SequenceSteps(CTable& table, std::size_t rule, bool firstLeftOut) {
    std::uint64_t steps = 0;
    for (int i = 0; i < 3; ++i) {
      const unsigned count = table.U16(rule);
      steps += count;
      rule += 2 + 2 * std::size_t(firstLeftOut && i == 1 ? std::max(count, 1u) - 1 : count);
    }
    return steps;
  }

  // The most steps a subtable takes at one glyph it covers: one for a
  // substitution or position of its own, and for a ligature or a context
  // the glyphs of the rules it tries there (all of those of a set of rules
  // for the glyph).
  std::uint64_t SubtableWork(CTable& table, bool positions, unsigned type, std::size_t at, bool extended) {
    const auto [entry, made] = m_subtableWork.try_emplace({type, at}, 1);
    if (!made || !Spend(1))
      return entry->second;
    const unsigned format = table.U16(at);
    const auto glyphs = [&](std::size_t rule) { return std::uint64_t(table.U16(rule)); };
    const auto components = [&](std::size_t ligature) { return std::uint64_t(table.U16(ligature + 2)); };
    const auto sequences = [&](std::size_t rule, bool firstLeftOut) { return SequenceSteps(table, rule, firstLeftOut); };
    const auto chain = [&](std::size_t rule) { return sequences(rule, true); };
    std::uint64_t work = 1;
    if ((!positions && type == 7) || (positions && type == 9)) {
      const unsigned inner = table.U16(at + 2);
      // (HarfBuzz skips an extension of another format, or of extensions:
      // the work of a step, when every lookup's work is asked for.)
      if (format != 1 || extended || inner == type)
        m_failed = m_failed || !m_everyLookup;
      else
        work = SubtableWork(table, positions, inner, at + table.U32(at + 4), true);
    } else if (!positions && type == 4 && format == 1) {
      work = MostOfSets(table, at, at + 6, components);
    } else if ((!positions && type == 5) || (positions && type == 7)) {
      work = format == 1 ? MostOfSets(table, at, at + 6, glyphs)
             : format == 2 ? MostOfSets(table, at, at + 8, glyphs)
                           : std::uint64_t(table.U16(at + 2));
    } else if ((!positions && type == 6) || (positions && type == 8)) {
      work = format == 1 ? MostOfSets(table, at, at + 6, chain)
             : format == 2 ? MostOfSets(table, at, at + 12, chain)
                           : sequences(at + 2, false);
    } else if (!positions && type == 8) {
      // Its backtrack and look-ahead coverages (and its substitutes).
      work = 1 + sequences(at + 4, false);
    }
    entry->second = std::max<std::uint64_t>(work, 1);
    return entry->second;
  }

  // The most, over the sets of rules of a subtable (at offsets from it, after
  // their count), of the steps of the rules of a set (a step for each rule and
  // those it gives).
  template <class TSteps>
  std::uint64_t MostOfSets(CTable& table, std::size_t base, std::size_t offsets, TSteps&& steps) {
    std::uint64_t most = 0;
    const unsigned count = table.U16(offsets - 2);
    for (unsigned k = 0; k < count && Spend(1) && !m_failed; ++k)
      most = std::max(most, SetWork(table, base, offsets, k, steps));
    return most;
  }

  // The steps of the rules of the set of rules at an offset from a subtable's
  // offset array (by index; none past its count or at a null offset).
  template <class TSteps>
  std::uint64_t SetWork(CTable& table, std::size_t base, std::size_t offsets, unsigned index, TSteps&& steps) {
    if (index >= table.U16(offsets - 2))
      return 0;
    const unsigned offset = table.U16(offsets + 2 * std::size_t(index));
    if (offset == 0)
      return 0;
    const std::size_t set = base + offset;
    const auto [entry, made] = m_setWork.try_emplace(set, 0);
    if (made) {
      const unsigned rules = table.U16(set);
      for (unsigned i = 0; i < rules && Spend(1); ++i)
        entry->second += 1 + steps(set + table.U16(set + 2 + 2 * std::size_t(i)));
    }
    return entry->second;
  }

  // The work of a lookup at each glyph (see CShapingPlan::SLookupWork): at
  // a glyph a step and one for each subtable, and at one a subtable covers
  // the steps of the rules it tries there; false when that cannot be read.
  bool ReadGlyphWork(CTable& table, bool positions, std::size_t lookup, CShapingPlan::SLookupWork& work) {
    const unsigned type = table.U16(lookup);
    const unsigned subtables = table.U16(lookup + 4);
    std::vector<std::uint32_t> covered;
    for (unsigned i = 0; i < subtables && Spend(1) && !table.Bad(); ++i)
      if (!SubtableGlyphWork(table, positions, type, lookup + table.U16(lookup + 6 + 2 * std::size_t(i)), false,
                             covered))
        return false;
    if (table.Bad() || m_work < 0)
      return false;
    work.uncovered = std::min(work.most, 1 + subtables);
    work.byGlyph.resize(covered.size());
    for (std::size_t glyph = 0; glyph < covered.size(); ++glyph) {
      const std::uint64_t steps = std::min<std::uint64_t>(work.uncovered + std::uint64_t(covered[glyph]), work.most);
      work.byGlyph[glyph] = std::uint16_t(std::min<std::uint64_t>(steps, UINT16_MAX));
    }
    return true;
  }

  // Adds to covered, by glyph, the steps of the rules a subtable tries at
  // each glyph it covers (the set of rules of its coverage index or its
  // class; all its rules for one of a single rule); false when that cannot
  // be read.
  bool SubtableGlyphWork(CTable& table, bool positions, unsigned type, std::size_t at, bool extended,
                         std::vector<std::uint32_t>& covered) {
    const unsigned format = table.U16(at);
    const auto add = [&](unsigned glyph, std::uint64_t steps) {
      if (glyph >= covered.size())
        covered.resize(std::size_t(glyph) + 1, 0);
      covered[glyph] = std::uint32_t(std::min<std::uint64_t>(covered[glyph] + steps, UINT32_MAX));
      return true;
    };
    const auto glyphs = [&](std::size_t rule) { return std::uint64_t(table.U16(rule)); };
    const auto components = [&](std::size_t ligature) { return std::uint64_t(table.U16(ligature + 2)); };
    const auto sequences = [&](std::size_t rule, bool firstLeftOut) { return SequenceSteps(table, rule, firstLeftOut); };
    const auto chain = [&](std::size_t rule) { return sequences(rule, true); };
    // Each glyph of a coverage, the steps of the set of its index.
    const auto bySets = [&](std::size_t offsets, auto&& steps) {
      return ForEachCovered(table, at + table.U16(at + 2),
                            [&](unsigned glyph, unsigned index) { return add(glyph, SetWork(table, at, offsets, index, steps)); });
    };
    // Each glyph of a coverage, the steps of the set of its class.
    const auto byClasses = [&](std::size_t definition, std::size_t offsets, auto&& steps) {
      std::vector<std::uint16_t> classes;
      if (!ReadClasses(table, definition == at ? 0 : definition, classes))
        return false;
      return ForEachCovered(table, at + table.U16(at + 2), [&](unsigned glyph, unsigned) {
        return add(glyph, SetWork(table, at, offsets, glyph < classes.size() ? classes[glyph] : 0u, steps));
      });
    };
    if ((!positions && type == 7) || (positions && type == 9)) {
      const unsigned inner = table.U16(at + 2);
      // (HarfBuzz skips an extension of another format, or of extensions.)
      if (format != 1 || extended || inner == type)
        return true;
      return SubtableGlyphWork(table, positions, inner, at + table.U32(at + 4), true, covered);
    }
    if (!positions && type == 4 && format == 1)
      return bySets(at + 6, components);
    if ((!positions && type == 5) || (positions && type == 7)) {
      if (format == 1)
        return bySets(at + 6, glyphs);
      if (format == 2)
        return byClasses(at + table.U16(at + 4), at + 8, glyphs);
      const std::uint64_t steps = table.U16(at + 2);
      return ForEachCovered(table, at + table.U16(at + 6), [&](unsigned glyph, unsigned) { return add(glyph, steps); });
    }
    if ((!positions && type == 6) || (positions && type == 8)) {
      if (format == 1)
        return bySets(at + 6, chain);
      if (format == 2)
        return byClasses(at + table.U16(at + 6), at + 12, chain);
      const std::uint64_t steps = sequences(at + 2, false);
      const std::size_t inputs = at + 4 + 2 * std::size_t(table.U16(at + 2));
      return ForEachCovered(table, at + table.U16(inputs + 2), [&](unsigned glyph, unsigned) { return add(glyph, steps); });
    }
    const std::uint64_t steps = !positions && type == 8 ? 1 + sequences(at + 4, false) : 1;
    return ForEachCovered(table, at + table.U16(at + 2), [&](unsigned glyph, unsigned) { return add(glyph, steps); });
  }

  // Calls visit(glyph, index) for every glyph a coverage table covers, with
  // its coverage index, while it returns true; false when it stopped or the
  // bound of work was reached. A coverage of another format covers nothing.
  template <class TVisit>
  bool ForEachCovered(CTable& table, std::size_t at, TVisit&& visit) {
    const unsigned format = table.U16(at);
    const unsigned count = table.U16(at + 2);
    if (format == 1) {
      for (unsigned i = 0; i < count; ++i)
        if (!Spend(1) || !visit(table.U16(at + 4 + 2 * std::size_t(i)), i))
          return false;
    } else if (format == 2) {
      for (unsigned i = 0; i < count && Spend(1); ++i) {
        const std::size_t range = at + 4 + 6 * std::size_t(i);
        const unsigned first = table.U16(range), last = table.U16(range + 2), index = table.U16(range + 4);
        for (unsigned glyph = first; glyph <= last; ++glyph)
          if (!Spend(1) || !visit(glyph, index + (glyph - first)))
            return false;
      }
    }
    return m_work >= 0 && !table.Bad();
  }

  // The class a class definition gives each glyph (0 past the end; at 0: a
  // null definition); false when its ranges are out of order (HarfBuzz may
  // give a glyph any of the classes of the ranges that hold it).
  bool ReadClasses(CTable& table, std::size_t at, std::vector<std::uint16_t>& classes) {
    if (at == 0)
      return true;
    const unsigned format = table.U16(at);
    if (format == 1) {
      const unsigned first = table.U16(at + 2), count = table.U16(at + 4);
      classes.resize(std::min<std::size_t>(std::size_t(first) + count, 65536), 0);
      for (unsigned glyph = first; glyph < classes.size() && Spend(1); ++glyph)
        classes[glyph] = std::uint16_t(table.U16(at + 6 + 2 * std::size_t(glyph - first)));
    } else if (format == 2) {
      const unsigned count = table.U16(at + 2);
      unsigned next = 0;
      for (unsigned i = 0; i < count && Spend(1); ++i) {
        const std::size_t range = at + 4 + 6 * std::size_t(i);
        const unsigned first = table.U16(range), last = table.U16(range + 2), value = table.U16(range + 4);
        if (first > last || first < next)
          return false;
        next = last + 1;
        classes.resize(std::size_t(last) + 1, 0);
        for (unsigned glyph = first; glyph <= last && Spend(1); ++glyph)
          classes[glyph] = std::uint16_t(value);
      }
    }
    return m_work >= 0 && !table.Bad();
  }

  // Calls visit(glyph, index) for the glyphs of simple characters that a
  // coverage table covers, with their coverage indexes, while it returns
  // true. A null coverage covers nothing.
  template <class TVisit>
  void ForCovered(CTable& table, std::size_t at, std::size_t base, TVisit&& visit) {
    if (at == base)
      return;
    const unsigned format = table.U16(at);
    const unsigned count = table.U16(at + 2);
    if (format == 1) {
      for (unsigned i = 0; i < count && Spend(1); ++i) {
        const unsigned glyph = table.U16(at + 4 + 2 * std::size_t(i));
        if (glyph < m_isSimple.size() && m_isSimple[glyph] && !visit(glyph, i))
          return;
      }
    } else if (format == 2) {
      for (unsigned i = 0; i < count && Spend(1); ++i) {
        const std::size_t range = at + 4 + 6 * std::size_t(i);
        const unsigned first = table.U16(range), last = table.U16(range + 2), index = table.U16(range + 4);
        for (auto glyph = std::lower_bound(m_simple.begin(), m_simple.end(), first);
             glyph != m_simple.end() && *glyph <= last && Spend(1); ++glyph)
          if (!visit(*glyph, index + (*glyph - first)))
            return;
      }
    } else {
      m_failed = true;
    }
  }

  bool Covers(CTable& table, std::size_t at, std::size_t base) {
    bool any = false;
    ForCovered(table, at, base, [&](unsigned, unsigned) { return !(any = true); });
    return any;
  }

  // The glyphs of a coverage are starts.
  void CoveredStart(CTable& table, std::size_t at, std::size_t base) {
    ForCovered(table, at, base, [&](unsigned glyph, unsigned) { return m_starts[glyph] = true; });
  }

  // What a class definition gives the glyphs of simple characters: which
  // classes it gives some, and whether its ranges are in order (HarfBuzz
  // searches them by halves; out of order, a glyph may be given any of the
  // classes of the ranges that hold it, or none).
  struct SClasses {
    std::vector<bool> present;
    bool ordered = true;
  };

  const SClasses& ClassesOfSimple(CTable& table, std::size_t at, std::size_t base) {
    auto [entry, made] = m_classes.try_emplace(at);
    SClasses& classes = entry->second;
    if (!made)
      return classes;
    classes.present.assign(65536, false);
    std::size_t held = 0;
    if (at == base) {
      // A null definition: every glyph in class 0.
    } else if (const unsigned format = table.U16(at); format == 1) {
      const unsigned first = table.U16(at + 2), count = table.U16(at + 4);
      for (auto glyph = std::lower_bound(m_simple.begin(), m_simple.end(), first);
           glyph != m_simple.end() && *glyph < first + count && Spend(1); ++glyph, ++held)
        classes.present[table.U16(at + 6 + 2 * std::size_t(*glyph - first))] = true;
    } else if (format == 2) {
      const unsigned count = table.U16(at + 2);
      unsigned previousLast = 0;
      for (unsigned i = 0; i < count && Spend(1); ++i) {
        const std::size_t range = at + 4 + 6 * std::size_t(i);
        const unsigned first = table.U16(range), last = table.U16(range + 2), value = table.U16(range + 4);
        if (first > last || (i > 0 && first <= previousLast))
          classes.ordered = false;
        previousLast = std::max(previousLast, last);
        for (auto glyph = std::lower_bound(m_simple.begin(), m_simple.end(), first);
             glyph != m_simple.end() && *glyph <= last && Spend(1); ++glyph, ++held)
          classes.present[value] = true;
      }
    } else {
      m_failed = true;
    }
    if (held < m_simple.size() || !classes.ordered)
      classes.present[0] = true;
    return classes;
  }

  // The classes a class definition may give one glyph.
  std::vector<unsigned> ClassesOfGlyph(CTable& table, std::size_t at, std::size_t base, unsigned glyph) {
    if (at == base)
      return {0};
    const unsigned format = table.U16(at);
    if (format == 1) {
      const unsigned first = table.U16(at + 2), count = table.U16(at + 4);
      return {glyph >= first && glyph < first + count ? table.U16(at + 6 + 2 * std::size_t(glyph - first)) : 0u};
    }
    if (format != 2) {
      m_failed = true;
      return {};
    }
    const bool ordered = ClassesOfSimple(table, at, base).ordered;
    std::vector<unsigned> found;
    const unsigned count = table.U16(at + 2);
    for (unsigned i = 0; i < count && Spend(1); ++i) {
      const std::size_t range = at + 4 + 6 * std::size_t(i);
      if (glyph >= table.U16(range) && glyph <= table.U16(range + 2))
        found.push_back(table.U16(range + 4));
    }
    if (found.empty() || !ordered)
      found.push_back(0);
    return found;
  }

  // Whether the count values from at (glyphs, or classes of a definition)
  // can all be met in a run of simple characters.
  bool AllGlyphsSimple(CTable& table, std::size_t at, unsigned count) {
    for (unsigned i = 0; i < count && Spend(1); ++i) {
      const unsigned glyph = table.U16(at + 2 * std::size_t(i));
      if (glyph >= m_isSimple.size() || !m_isSimple[glyph])
        return false;
    }
    return true;
  }
  bool AllClassesPresent(CTable& table, std::size_t at, unsigned count, const SClasses& classes) {
    for (unsigned i = 0; i < count && Spend(1); ++i)
      if (!classes.present[table.U16(at + 2 * std::size_t(i))])
        return false;
    return true;
  }
  bool AllCover(CTable& table, std::size_t at, unsigned count, std::size_t base) {
    for (unsigned i = 0; i < count && Spend(1); ++i)
      if (!Covers(table, base + table.U16(at + 2 * std::size_t(i)), base))
        return false;
    return true;
  }

  // For each rule of the set of rules at an offset from a subtable's offset
  // array (by index; none past its count or at a null offset), whether it
  // can be met.
  template <class TRule>
  bool AnyRule(CTable& table, std::size_t base, std::size_t offsets, unsigned index, TRule&& met) {
    if (index >= table.U16(offsets - 2))
      return false;
    const unsigned offset = table.U16(offsets + 2 * std::size_t(index));
    if (offset == 0)
      return false;
    const std::size_t set = base + offset;
    const unsigned rules = table.U16(set);
    for (unsigned i = 0; i < rules && Spend(1) && !m_failed; ++i)
      if (met(set + table.U16(set + 2 + 2 * std::size_t(i))))
        return true;
    return false;
  }

  // A sequence of a chaining rule (a count and its values) from at: whether
  // its values can be met, and where the next one starts. The input
  // sequence leaves its first glyph out.
  template <class TMet>
  bool Sequence(CTable& table, std::size_t& at, bool input, TMet&& met) {
    const unsigned count = table.U16(at);
    const unsigned values = input ? std::max(count, 1u) - 1 : count;
    const bool ok = met(at + 2, values);
    at += 2 + 2 * std::size_t(values);
    return ok;
  }

  void Context(CTable& table, std::size_t at) {
    const unsigned format = table.U16(at);
    if (format == 1) {
      ForCovered(table, at + table.U16(at + 2), at, [&](unsigned glyph, unsigned index) {
        m_starts[glyph] = m_starts[glyph] || AnyRule(table, at, at + 6, index, [&](std::size_t rule) {
                            return AllGlyphsSimple(table, rule + 4, std::max(table.U16(rule), 1u) - 1);
                          });
        return true;
      });
    } else if (format == 2) {
      const std::size_t definition = at + table.U16(at + 4);
      const SClasses& classes = ClassesOfSimple(table, definition, at);
      ForCovered(table, at + table.U16(at + 2), at, [&](unsigned glyph, unsigned) {
        for (const unsigned value : ClassesOfGlyph(table, definition, at, glyph))
          m_starts[glyph] = m_starts[glyph] || AnyRule(table, at, at + 8, value, [&](std::size_t rule) {
                              return AllClassesPresent(table, rule + 4, std::max(table.U16(rule), 1u) - 1, classes);
                            });
        return true;
      });
    } else if (format == 3) {
      const unsigned count = table.U16(at + 2);
      if (count == 0 || !AllCover(table, at + 6, count, at))
        return;
      CoveredStart(table, at + table.U16(at + 6), at);
    } else {
      m_failed = true;
    }
  }

  void ChainContext(CTable& table, std::size_t at) {
    const unsigned format = table.U16(at);
    if (format == 1) {
      const auto simple = [&](std::size_t values, unsigned count) { return AllGlyphsSimple(table, values, count); };
      ForCovered(table, at + table.U16(at + 2), at, [&](unsigned glyph, unsigned index) {
        m_starts[glyph] = m_starts[glyph] || AnyRule(table, at, at + 6, index, [&](std::size_t rule) {
                            std::size_t next = rule;
                            return Sequence(table, next, false, simple) && Sequence(table, next, true, simple) &&
                                   Sequence(table, next, false, simple);
                          });
        return true;
      });
    } else if (format == 2) {
      const std::size_t definitions[3] = {at + table.U16(at + 4), at + table.U16(at + 6), at + table.U16(at + 8)};
      const SClasses* classes[3];
      for (int i = 0; i < 3; ++i)
        classes[i] = &ClassesOfSimple(table, definitions[i], at);
      ForCovered(table, at + table.U16(at + 2), at, [&](unsigned glyph, unsigned) {
        for (const unsigned value : ClassesOfGlyph(table, definitions[1], at, glyph))
          m_starts[glyph] = m_starts[glyph] || AnyRule(table, at, at + 12, value, [&](std::size_t rule) {
                              std::size_t next = rule;
                              bool met = true;
                              for (int i = 0; i < 3 && met; ++i)
                                met = Sequence(table, next, i == 1, [&](std::size_t values, unsigned count) {
                                  return AllClassesPresent(table, values, count, *classes[i]);
                                });
                              return met;
                            });
        return true;
      });
    } else if (format == 3) {
      std::size_t next = at + 2;
      std::size_t firstInput = 0;
      bool met = true;
      for (int i = 0; i < 3 && met; ++i) {
        const unsigned count = table.U16(next);
        if (i == 1) {
          if (count == 0) {
            m_failed = true;
            return;
          }
          firstInput = at + table.U16(next + 2);
        }
        met = AllCover(table, next + 2, count, at);
        next += 2 + 2 * std::size_t(count);
      }
      if (met)
        CoveredStart(table, firstInput, at);
    } else {
      m_failed = true;
    }
  }

  // Finds the starts of a subtable of a lookup of a type.
  void Subtable(CTable& table, bool positions, unsigned type, std::size_t at, bool extended) {
    if (!m_seenSubtables.insert({type, at}).second || !Spend(1))
      return;
    const unsigned format = table.U16(at);
    const auto both = [&](std::size_t first, std::size_t second) {
      if (Covers(table, at + table.U16(at + second), at))
        CoveredStart(table, at + table.U16(at + first), at);
    };
    if (!positions && type == 4) {
      // Ligatures: a first glyph whose ligatures all need glyphs of simple
      // characters after it is not a start.
      if (format != 1) {
        m_failed = true;
        return;
      }
      ForCovered(table, at + table.U16(at + 2), at, [&](unsigned glyph, unsigned index) {
        m_starts[glyph] = m_starts[glyph] || AnyRule(table, at, at + 6, index, [&](std::size_t ligature) {
                            return AllGlyphsSimple(table, ligature + 4, std::max(table.U16(ligature + 2), 1u) - 1);
                          });
        return true;
      });
    } else if ((!positions && type == 5) || (positions && type == 7)) {
      Context(table, at);
    } else if ((!positions && type == 6) || (positions && type == 8)) {
      ChainContext(table, at);
    } else if ((!positions && type == 7) || (positions && type == 9)) {
      const unsigned inner = table.U16(at + 2);
      if (format != 1 || extended || inner == type) {
        m_failed = true;
        return;
      }
      Subtable(table, positions, inner, at + table.U32(at + 4), true);
    } else if (!positions && type == 8) {
      // Reverse chaining single substitution: its context's coverages.
      std::size_t next = at + 4;
      for (int i = 0; i < 2; ++i) {
        const unsigned count = table.U16(next);
        if (!AllCover(table, next + 2, count, at))
          return;
        next += 2 + 2 * std::size_t(count);
      }
      CoveredStart(table, at + table.U16(at + 2), at);
    } else if (positions && type == 2 && format == 1) {
      // Pairs: a first glyph none of whose second glyphs are those of simple
      // characters is not a start.
      const unsigned record = 2 + 2 * unsigned(std::popcount(table.U16(at + 4)) + std::popcount(table.U16(at + 6)));
      ForCovered(table, at + table.U16(at + 2), at, [&](unsigned glyph, unsigned index) {
        if (m_starts[glyph] || index >= table.U16(at + 8))
          return true;
        const std::size_t set = at + table.U16(at + 10 + 2 * std::size_t(index));
        const unsigned pairs = table.U16(set);
        for (unsigned i = 0; i < pairs && Spend(1); ++i) {
          const unsigned second = table.U16(set + 2 + record * std::size_t(i));
          if (second < m_isSimple.size() && m_isSimple[second]) {
            m_starts[glyph] = true;
            break;
          }
        }
        return true;
      });
    } else if (positions && (type == 4 || type == 5 || type == 6)) {
      // A mark attached to a base, ligature or mark before it: both need be
      // there.
      both(2, 4);
    } else if ((!positions && type >= 1 && type <= 3) || (positions && (type == 1 || type == 2 || type == 3))) {
      CoveredStart(table, at + table.U16(at + 2), at);
    } else {
      m_failed = true;
    }
  }

  hb_face_t* m_face;
  CShapingPlan& m_found;
  std::vector<bool> m_isSimple;
  std::vector<hb_codepoint_t> m_simple;
  std::vector<bool> m_starts;
  std::int64_t m_work = 0;
  bool m_failed = false;
  // Reading the work of every lookup (ReadEveryLookup).
  bool m_everyLookup = false;
  std::set<std::pair<unsigned, std::size_t>> m_seenSubtables;
  std::map<std::size_t, std::uint64_t> m_lookupWork;
  std::map<std::pair<unsigned, std::size_t>, std::uint64_t> m_subtableWork;
  std::map<std::size_t, std::uint64_t> m_setWork;
  std::map<std::size_t, SClasses> m_classes;
};

namespace {

// The plans read for a face, kept with it.
struct SFacePlans {
  std::map<std::tuple<hb_script_t, bool, bool>, std::unique_ptr<CShapingPlan>> plans;
  // The work of each lookup of GSUB and GPOS, once read.
  std::vector<CShapingPlan::SLookupWork> lookupWork[2];
  bool lookupWorkRead[2] = {false, false};
};

hb_user_data_key_t g_plansKey;

// What is kept with a face; null when it cannot be.
SFacePlans* KeptWith(hb_face_t* face) {
  auto* kept = static_cast<SFacePlans*>(hb_face_get_user_data(face, &g_plansKey));
  if (!kept) {
    kept = new SFacePlans;
    if (!hb_face_set_user_data(face, &g_plansKey, kept, [](void* data) { delete static_cast<SFacePlans*>(data); },
                               false)) {
      delete kept;
      return nullptr;
    }
  }
  return kept;
}

} // namespace

const std::vector<CShapingPlan::SLookupWork>& CShapingPlan::LookupWork(hb_face_t* face, hb_tag_t table) {
  static const std::vector<SLookupWork> kNone;
  SFacePlans* kept = KeptWith(face);
  if (!kept)
    return kNone;
  const int which = table == HB_OT_TAG_GPOS ? 1 : 0;
  if (!kept->lookupWorkRead[which]) {
    CShapingPlan unused;
    CShapingPlanReader(face, unused).ReadEveryLookup(table, kept->lookupWork[which]);
    kept->lookupWorkRead[which] = true;
  }
  return kept->lookupWork[which];
}

const CShapingPlan& CShapingPlan::Of(hb_face_t* face, hb_script_t script, bool rightToLeft, bool asCharacters) {
  SFacePlans* kept = KeptWith(face);
  if (!kept) {
    static const CShapingPlan kNone;
    return kNone;
  }
  std::unique_ptr<CShapingPlan>& plan = kept->plans[{script, rightToLeft, asCharacters}];
  if (!plan) {
    plan = std::make_unique<CShapingPlan>();
    CShapingPlanReader(face, *plan).Read(script, rightToLeft, asCharacters);
  }
  return *plan;
}

std::size_t CShapingPlan::CountPlain() const { return std::size_t(std::count(m_plain.begin(), m_plain.end(), true)); }

} // namespace Orrin::Platform::Detail
