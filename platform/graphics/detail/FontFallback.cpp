/*
 * Turns fontconfig's matches into the faces that text is drawn with. The constructor asks
 * fontconfig for a sorted list and keeps each font's character set beside it, so that one place
 * number serves both. Find builds an index by page of 256 characters on its first call and answers
 * from it with a place; GetFace takes that place and prepares the font's pattern anew, which
 * ReadMatchedFace then reads.
 */
#include "platform/graphics/detail/FontFallback.h"

#include <algorithm>
#include <new>

namespace Orrin::Platform::Detail {

bool ReadMatchedFace(FcPattern* match, int weight, bool italic, SMatchedFace& face) {
  // The strings fontconfig hands out belong to the pattern, so they are copied into face, which
  // stays untouched when there is no file.
  FcChar8* path = nullptr;
  if (!match || FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch || !path)
    return false;
  FcChar8* family = nullptr;
  int index = 0, matchedWeight = FC_WEIGHT_REGULAR, matchedSlant = FC_SLANT_ROMAN;
  FcBool bolden = FcFalse;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
  FcPatternGetInteger(match, FC_SLANT, 0, &matchedSlant);
  FcPatternGetBool(match, FC_EMBOLDEN, 0, &bolden);
  face.file = reinterpret_cast<const char*>(path);
  face.index = index;
  face.family = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family
                    ? reinterpret_cast<const char*>(family)
                    : std::string();
  // A request of 700 matched by a regular face (80, below demibold's 180) is thickened; one
  // matched by a bold face is not, unless fontconfig itself asks for it.
  face.embolden = bolden == FcTrue || (weight >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD);
  face.oblique = italic && matchedSlant == FC_SLANT_ROMAN;
  return true;
}

CFallbackFonts::CFallbackFonts(FcConfig* config, FcFontSet** sets, int count, FcPattern* pattern, int weight,
                               bool italic)
    : m_weight(weight), m_italic(italic) {
  if (!config || !pattern || count <= 0)
    return;
  // Without memory, fontconfig gives null: that is a failure, never a list
  // without fonts to fall back to.
  FcResult result = FcResultNoMatch;
  m_sorted = FcFontSetSort(config, sets, count, pattern, FcTrue, nullptr, &result);
  if (!m_sorted && result == FcResultOutOfMemory)
    throw std::bad_alloc();
  if (!m_sorted)
    return;
  FcChar8* name = FcNameUnparse(pattern);
  if (!name) {
    // The destructor does not run for a constructor that throws, so the list is freed by hand here
    // and below.
    FcFontSetDestroy(m_sorted);
    m_sorted = nullptr;
    throw std::bad_alloc();
  }
  try {
    m_pattern = reinterpret_cast<const char*>(name);
    // With room reserved, the push_back calls below cannot throw once the configuration is
    // referenced.
    m_charsets.reserve(std::size_t(m_sorted->nfont));
  } catch (...) {
    FcStrFree(name);
    FcFontSetDestroy(m_sorted);
    m_sorted = nullptr;
    throw;
  }
  FcStrFree(name);
  m_config = FcConfigReference(config);
  for (int i = 0; i < m_sorted->nfont; ++i) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(m_sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch)
      charset = nullptr;
    // A font without a character set keeps a null entry, so that places still match
    // m_sorted->fonts.
    m_charsets.push_back(charset);
  }
}

CFallbackFonts::~CFallbackFonts() {
  if (m_sorted)
    FcFontSetDestroy(m_sorted);
  if (m_config)
    FcConfigDestroy(m_config);
}

int CFallbackFonts::Find(char32_t character, int from) const {
  if (!m_pagesMade) {
    // Made whole or not at all (memory running out): a part would hide fonts.
    try {
      for (std::size_t place = 0; place < m_charsets.size(); ++place) {
        if (!m_charsets[place])
          continue;
        FcChar32 map[FC_CHARSET_MAP_SIZE], next = 0;
        // Places are added in rising order, so the first hit in a page is the best font. U+0416 is
        // looked up in page 4.
        for (FcChar32 page = FcCharSetFirstPage(m_charsets[place], map, &next); page != FC_CHARSET_DONE;
             page = FcCharSetNextPage(m_charsets[place], map, &next))
          m_pages[page >> 8].push_back(int(place));
      }
    } catch (...) {
      m_pages.clear();
      throw;
    }
    m_pagesMade = true;
  }
  const auto page = m_pages.find(FcChar32(character) >> 8);
  if (page == m_pages.end())
    return -1;
  for (const int place : page->second)
    if (place >= from && FcCharSetHasChar(m_charsets[std::size_t(place)], FcChar32(character)))
      return place;
  return -1;
}

bool CFallbackFonts::GetFace(int place, SMatchedFace& face) const {
  // An empty list has a count of 0, so past this check m_sorted and m_config are set.
  if (place < 0 || place >= GetCount())
    return false;
  // The pattern is one fontconfig wrote: parsing and preparing it fail for
  // want of memory alone.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(m_pattern.c_str()));
  FcPattern* prepared = pattern ? FcFontRenderPrepare(m_config, pattern, m_sorted->fonts[place]) : nullptr;
  if (pattern)
    FcPatternDestroy(pattern);
  if (!prepared)
    throw std::bad_alloc();
  bool read = false;
  try {
    read = ReadMatchedFace(prepared, m_weight, m_italic, face);
  } catch (...) {
    FcPatternDestroy(prepared);
    throw;
  }
  FcPatternDestroy(prepared);
  return read;
}

} // namespace Orrin::Platform::Detail
