#include "platform/graphics/detail/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/FileIdentity.h"
#include "platform/graphics/detail/Objects.h"
#include "platform/graphics/detail/SystemTables.h"

namespace Orrin::Platform::Detail {

namespace {

// Character height of a description whose height is 0.
constexpr int kDefaultCharacterHeight = 12;
// The largest character and cell size, in pixels.
constexpr int kMaxFontPixels = 2048;
// Rendered glyphs kept per font before the cache starts over.
constexpr std::size_t kMaxGlyphBytes = 8 << 20;
// How far from its pen position a glyph may reach, in ems, on every side: four
// times what the glyphs of the installed fonts reach (up to 2 ems, made bold
// and slanted). A glyph that reaches further, as those of a damaged or hostile
// file whose points lie far outside the em do, draws nothing: rendering it
// took a bitmap the size of its box, cleared and copied (with boxes of
// thousands of ems, a second a glyph).
constexpr int kGlyphReachEms = 8;

// FreeType, fontconfig and the private font files of the process.
class CFontEngine {
public:
  static CFontEngine* Get() {
    if (!s_engine && !s_shutDown)
      s_engine = new CFontEngine;
    return s_engine && s_engine->m_library ? s_engine : nullptr;
  }
  static void ShutDown() {
    delete s_engine;
    s_engine = nullptr;
    s_shutDown = true;
  }

  FT_Library GetLibrary() const { return m_library; }
  unsigned GetGeneration() const { return m_generation; }

  // The best font file for a description: path, face index, family, and
  // whether bold and italic must be made up.
  bool Match(const SLogFont& font, const char* family, std::string& file, int& index, std::string& name,
             bool& embolden, bool& oblique);

  int AddFile(const char* path);
  bool RemoveFile(const char* path);
  std::string FileFamily(const char* path) const;

  std::shared_ptr<CRealizedFont> FindRealized(const std::string& key) {
    auto found = m_realized.find(key);
    return found == m_realized.end() ? nullptr : found->second.lock();
  }
  void KeepRealized(const std::string& key, const std::shared_ptr<CRealizedFont>& font) {
    std::erase_if(m_realized, [](const auto& entry) { return entry.second.expired(); });
    m_realized[key] = font;
  }

private:
  CFontEngine() {
    if (FT_Init_FreeType(&m_library) != 0)
      m_library = nullptr;
    m_config = FcInitLoadConfigAndFonts();
    m_private = FcFontSetCreate();
  }
  ~CFontEngine() {
    m_realized.clear();
    for (auto& [identity, file] : m_files)
      FcFontSetDestroy(file.fonts);
    if (m_private)
      FcFontSetDestroy(m_private);
    if (m_config)
      FcConfigDestroy(m_config);
    if (m_library)
      FT_Done_FreeType(m_library);
  }
  void AddToPrivateSet(const FcFontSet& fonts);
  void RebuildPrivateSet();

  // A font file, by its identity: installed once, however often and under
  // whichever spellings of its path it is added.
  struct SFile {
    // The adds not yet undone, under all spellings.
    int count = 0;
    // When it was installed: the private set holds the files in this order.
    unsigned order = 0;
    FcFontSet* fonts = nullptr;
  };

  static inline CFontEngine* s_engine = nullptr;
  static inline bool s_shutDown = false;

  FT_Library m_library = nullptr;
  FcConfig* m_config = nullptr;
  // The faces of every file, for matching; stale after a file went, and made
  // again by the next match (so removing all fonts of a skin rebuilds it once).
  FcFontSet* m_private = nullptr;
  bool m_privateStale = false;
  std::unordered_map<std::string, SFile> m_files;
  unsigned m_nextOrder = 0;
  // The identities each path was added as, one per add (the last is undone
  // first).
  std::unordered_map<std::string, std::vector<std::string>> m_paths;
  unsigned m_generation = 1;
  std::map<std::string, std::weak_ptr<CRealizedFont>> m_realized;
};

bool CFontEngine::Match(const SLogFont& font, const char* family, std::string& file, int& index,
                        std::string& name, bool& embolden, bool& oblique) {
  if (!m_config)
    return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    return false;
  const int weight = font.weight <= 0 ? kFwNormal : std::min(font.weight, 1000);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(m_config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  if (m_privateStale)
    RebuildPrivateSet();
  // Private fonts come first: on an equal match they win.
  FcFontSet* sets[2];
  int count = 0;
  if (m_private && m_private->nfont > 0)
    sets[count++] = m_private;
  if (FcFontSet* system = FcConfigGetFonts(m_config, FcSetSystem))
    sets[count++] = system;
  FcResult result = FcResultNoMatch;
  FcPattern* match = count > 0 ? FcFontSetMatch(m_config, sets, count, pattern, &result) : nullptr;
  FcPatternDestroy(pattern);
  if (!match)
    return false;
  FcChar8* path = nullptr;
  FcChar8* matchedFamily = nullptr;
  int matchedIndex = 0, matchedWeight = FC_WEIGHT_REGULAR, matchedSlant = FC_SLANT_ROMAN;
  FcBool bolden = FcFalse;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    file = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &matchedIndex);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
    FcPatternGetInteger(match, FC_SLANT, 0, &matchedSlant);
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &bolden);
    name = FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch && matchedFamily
               ? reinterpret_cast<const char*>(matchedFamily)
               : family;
    index = matchedIndex;
    embolden = bolden == FcTrue || (weight >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD);
    oblique = font.italic && matchedSlant == FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return found;
}

int CFontEngine::AddFile(const char* path) {
  if (!path || !*path || !m_config)
    return 0;
  const std::string identity = GetFileIdentity(path);
  if (identity.empty())
    return 0;
  auto file = m_files.find(identity);
  if (file == m_files.end()) {
    FcFontSet* fonts = FcFontSetCreate();
    if (!fonts)
      return 0;
    int faces = 0;
    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path), unsigned(-1), nullptr, &faces, fonts);
    if (fonts->nfont == 0) {
      FcFontSetDestroy(fonts);
      return 0;
    }
    file = m_files.emplace(identity, SFile{0, m_nextOrder++, fonts}).first;
    if (!m_privateStale)
      AddToPrivateSet(*fonts);
    ++m_generation;
  }
  ++file->second.count;
  m_paths[path].push_back(identity);
  return file->second.fonts->nfont;
}

bool CFontEngine::RemoveFile(const char* path) {
  const auto spelled = path ? m_paths.find(path) : m_paths.end();
  if (spelled == m_paths.end())
    return false;
  const std::string identity = std::move(spelled->second.back());
  spelled->second.pop_back();
  if (spelled->second.empty())
    m_paths.erase(spelled);
  const auto file = m_files.find(identity);
  if (file != m_files.end() && --file->second.count == 0) {
    FcFontSetDestroy(file->second.fonts);
    m_files.erase(file);
    m_privateStale = true;
    ++m_generation;
  }
  return true;
}

std::string CFontEngine::FileFamily(const char* path) const {
  const auto spelled = path ? m_paths.find(path) : m_paths.end();
  const auto file = spelled == m_paths.end() ? m_files.end() : m_files.find(spelled->second.back());
  FcChar8* family = nullptr;
  if (file == m_files.end() || file->second.fonts->nfont == 0 ||
      FcPatternGetString(file->second.fonts->fonts[0], FC_FAMILY, 0, &family) != FcResultMatch || !family)
    return std::string();
  return reinterpret_cast<const char*>(family);
}

void CFontEngine::AddToPrivateSet(const FcFontSet& fonts) {
  for (int i = 0; m_private && i < fonts.nfont; ++i)
    if (FcPattern* copy = FcPatternDuplicate(fonts.fonts[i]); copy && !FcFontSetAdd(m_private, copy))
      FcPatternDestroy(copy);
}

void CFontEngine::RebuildPrivateSet() {
  if (m_private)
    FcFontSetDestroy(m_private);
  m_private = FcFontSetCreate();
  std::vector<const SFile*> files;
  files.reserve(m_files.size());
  for (const auto& [identity, file] : m_files)
    files.push_back(&file);
  std::sort(files.begin(), files.end(), [](const SFile* a, const SFile* b) { return a->order < b->order; });
  for (const SFile* file : files)
    AddToPrivateSet(*file->fonts);
  m_privateStale = false;
}

std::string MakeKey(const SLogFont& font, unsigned generation) {
  std::string key;
  for (int value : {font.height, font.width, font.escapement, font.weight, int(font.italic), int(font.underline),
                    int(font.strikeOut), int(font.quality), int(generation)}) {
    key += std::to_string(value);
    key += ',';
  }
  key.append(font.faceName, strnlen(font.faceName, kLfFaceSize));
  return key;
}

int Round(double value) { return int(std::lround(value)); }

} // namespace

struct CRealizedFont::SFace {
  FT_Face face = nullptr;
  FT_Int32 loadFlags = 0;
  FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
};

std::shared_ptr<CRealizedFont> CRealizedFont::Create(const SLogFont& description) {
  CFontEngine* engine = CFontEngine::Get();
  if (!engine)
    return nullptr;
  const std::string key = MakeKey(description, engine->GetGeneration());
  if (auto known = engine->FindRealized(key))
    return known;
  char family[kLfFaceSize + 1] = {};
  std::memcpy(family, description.faceName, kLfFaceSize);
  if (!family[0])
    std::strcpy(family, kDefaultFontFamily);
  // The named family, else the default one.
  for (const char* name : {static_cast<const char*>(family), kDefaultFontFamily}) {
    std::shared_ptr<CRealizedFont> font(new CRealizedFont);
    std::string file, matched;
    int index = 0;
    bool embolden = false, oblique = false;
    if (engine->Match(description, name, file, index, matched, embolden, oblique) &&
        font->Open(description, file, index, embolden, oblique)) {
      font->m_family = matched;
      engine->KeepRealized(key, font);
      return font;
    }
  }
  return nullptr;
}

CRealizedFont::~CRealizedFont() {
  if (m_face) {
    if (m_face->face)
      FT_Done_Face(m_face->face);
    delete m_face;
  }
}

bool CRealizedFont::Open(const SLogFont& font, const std::string& file, int index, bool embolden, bool oblique) {
  FT_Face face = nullptr;
  if (FT_New_Face(CFontEngine::Get()->GetLibrary(), file.c_str(), index, &face) != 0)
    return false;
  m_face = new SFace{face};
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
    return false;
  const double unitsPerEm = face->units_per_EM;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const bool hasOS2 = os2 && os2->version != 0xFFFF;
  double cellAscent = hasOS2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
  double cellDescent = hasOS2 && os2->usWinAscent ? os2->usWinDescent : -face->descender;
  if (cellAscent + cellDescent <= 0) {
    cellAscent = unitsPerEm * 0.8;
    cellDescent = unitsPerEm * 0.2;
  }

  // Negative heights give the em size, positive ones the cell height.
  const int height = std::clamp(font.height == 0 ? -kDefaultCharacterHeight : font.height, -kMaxFontPixels,
                                kMaxFontPixels);
  int ppem, ascent, descent;
  if (height < 0) {
    ppem = -height;
    ascent = Round(cellAscent * ppem / unitsPerEm);
    descent = Round(cellDescent * ppem / unitsPerEm);
  } else {
    ppem = std::max(1, Round(height * unitsPerEm / (cellAscent + cellDescent)));
    ascent = Round(height * cellAscent / (cellAscent + cellDescent));
    descent = height - ascent;
  }
  const double averageUnits = hasOS2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : unitsPerEm / 2;
  const int width = std::min(std::abs(font.width), kMaxFontPixels);
  const int xppem = width == 0 ? ppem : std::clamp(Round(width * unitsPerEm / averageUnits), 1, kMaxFontPixels);
  if (FT_Set_Pixel_Sizes(face, FT_UInt(xppem), FT_UInt(ppem)) != 0)
    return false;
  m_glyphReach = kGlyphReachEms * std::max(ppem, xppem);

  m_file = file;
  m_mono = font.quality == kNonAntialiasedQuality;
  m_face->loadFlags = m_mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT;
  m_face->renderMode = m_mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
  m_embolden = embolden;
  m_oblique = oblique;
  m_underline = font.underline != 0;
  m_strikeOut = font.strikeOut != 0;
  m_escapement = font.escapement % 3600;

  const double yScale = ppem / unitsPerEm;
  m_metrics.ascent = ascent;
  m_metrics.descent = descent;
  m_metrics.height = ascent + descent;
  m_metrics.internalLeading = std::max(0, m_metrics.height - ppem);
  m_metrics.externalLeading = 0;
  m_metrics.aveCharWidth = std::max(1, Round(averageUnits * xppem / unitsPerEm));
  m_metrics.maxCharWidth = std::max(1, Round(face->max_advance_width * double(xppem) / unitsPerEm));
  m_metrics.weight = font.weight <= 0 ? kFwNormal : std::min(font.weight, 1000);
  m_metrics.italic = font.italic ? 1 : 0;
  m_metrics.underlined = m_underline ? 1 : 0;
  m_metrics.struckOut = m_strikeOut ? 1 : 0;

  m_underlineThickness = std::max(1, Round(face->underline_thickness * yScale));
  m_underlinePosition = std::max(1, Round(-face->underline_position * yScale - m_underlineThickness / 2.0));
  m_strikeOutThickness =
      hasOS2 && os2->yStrikeoutSize > 0 ? std::max(1, Round(os2->yStrikeoutSize * yScale)) : m_underlineThickness;
  m_strikeOutPosition =
      hasOS2 && os2->yStrikeoutPosition > 0 ? Round(os2->yStrikeoutPosition * yScale) : Round(ascent / 3.0);
  std::fill(std::begin(m_asciiAdvances), std::end(m_asciiAdvances), -1);
  return true;
}

bool CRealizedFont::Load(char32_t character, bool turned) {
  FT_Face face = m_face->face;
  const FT_UInt glyph = FT_Get_Char_Index(face, character);
  FT_Int32 flags = m_face->loadFlags;
  if (turned)
    flags |= FT_LOAD_NO_HINTING;
  if (FT_Load_Glyph(face, glyph, flags) != 0)
    return false;
  if (m_embolden && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
    FT_GlyphSlot_Embolden(face->glyph);
  if (m_oblique && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
    FT_GlyphSlot_Oblique(face->glyph);
  return true;
}

int CRealizedFont::GetAdvance(char32_t character) {
  if (character == U'\t')
    character = U' ';
  if (character < 0x20 || character == 0x7F)
    return 0;
  if (character < 128 && m_asciiAdvances[character] >= 0)
    return m_asciiAdvances[character];
  if (character >= 128) {
    auto known = m_advances.find(character);
    if (known != m_advances.end())
      return known->second;
  }
  int advance = 0;
  FT_Set_Transform(m_face->face, nullptr, nullptr);
  if (Load(character, false))
    advance = std::max(0, int((m_face->face->glyph->advance.x + 32) >> 6));
  if (character < 128)
    m_asciiAdvances[character] = advance;
  else
    m_advances[character] = advance;
  return advance;
}

bool CRealizedFont::Render(SGlyph& glyph) {
  FT_GlyphSlot slot = m_face->face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The box its bitmap would have, from the pen position, in 1/64 pixels.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const FT_Pos reach = FT_Pos(m_glyphReach) * 64;
    if (box.xMin < -reach || box.yMin < -reach || box.xMax > reach || box.yMax > reach) {
      glyph = SGlyph();
      return true;
    }
  }
  if (FT_Render_Glyph(slot, m_face->renderMode) != 0)
    return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = -slot->bitmap_top;
  glyph.width = int(bitmap.width);
  glyph.height = int(bitmap.rows);
  glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.height), 0);
  // A glyph that covers no pixel (an outline without width or height) has
  // no rows to copy: its bitmap has no buffer at all.
  if (glyph.coverage.empty())
    return bitmap.pixel_mode == FT_PIXEL_MODE_MONO || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
  for (int y = 0; y < glyph.height; ++y) {
    const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
    std::uint8_t* target = glyph.coverage.data() + std::size_t(y) * std::size_t(glyph.width);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int x = 0; x < glyph.width; ++x)
        target[x] = (row[x >> 3] >> (7 - (x & 7)) & 1) ? 255 : 0;
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(target, row, std::size_t(glyph.width));
    } else {
      return false;
    }
  }
  return true;
}

const SGlyph* CRealizedFont::GetGlyph(char32_t character) {
  if (character < 0x20 || character == 0x7F || character == U' ')
    return nullptr;
  auto known = m_glyphs.find(character);
  if (known != m_glyphs.end())
    return known->second.get();
  auto glyph = std::make_unique<SGlyph>();
  FT_Set_Transform(m_face->face, nullptr, nullptr);
  if (!Load(character, false) || !Render(*glyph))
    glyph.reset();
  if (m_glyphBytes > kMaxGlyphBytes) {
    m_glyphs.clear();
    m_glyphBytes = 0;
  }
  if (glyph)
    m_glyphBytes += glyph->coverage.size() + sizeof(SGlyph);
  return (m_glyphs[character] = std::move(glyph)).get();
}

bool CRealizedFont::RenderTurned(char32_t character, double fractionX, double fractionY, SGlyph& glyph) {
  if (character < 0x20 || character == 0x7F || character == U' ')
    return false;
  const double angle = m_escapement * 3.14159265358979323846 / 1800.0;
  FT_Matrix matrix;
  matrix.xx = FT_Fixed(std::lround(std::cos(angle) * 65536.0));
  matrix.xy = FT_Fixed(std::lround(-std::sin(angle) * 65536.0));
  matrix.yx = FT_Fixed(std::lround(std::sin(angle) * 65536.0));
  matrix.yy = matrix.xx;
  // FreeType's y axis points up.
  FT_Vector delta{FT_Pos(std::lround(fractionX * 64.0)), FT_Pos(std::lround(-fractionY * 64.0))};
  FT_Set_Transform(m_face->face, &matrix, &delta);
  const bool rendered = Load(character, true) && Render(glyph);
  FT_Set_Transform(m_face->face, nullptr, nullptr);
  return rendered;
}

unsigned GetFontGeneration() {
  CFontEngine* engine = CFontEngine::Get();
  return engine ? engine->GetGeneration() : 0;
}

int AddPrivateFontFile(const char* path) {
  CFontEngine* engine = CFontEngine::Get();
  return engine ? engine->AddFile(path) : 0;
}

bool RemovePrivateFontFile(const char* path) {
  CFontEngine* engine = CFontEngine::Get();
  return engine && engine->RemoveFile(path);
}

std::string GetPrivateFontFileFamily(const char* path) {
  CFontEngine* engine = CFontEngine::Get();
  return engine ? engine->FileFamily(path) : std::string();
}

void ShutDownFontEngine() { CFontEngine::ShutDown(); }

// ---- Font objects ----

CFontObject::CFontObject(const SLogFont& font) : CObject(kObjFont), m_font(font) {
  m_font.faceName[kLfFaceSize - 1] = 0;
}

CFontObject::~CFontObject() = default;

CRealizedFont* CFontObject::Realize() {
  const unsigned generation = GetFontGeneration();
  if (!m_realized || m_generation != generation) {
    m_realized = CRealizedFont::Create(m_font);
    m_generation = generation;
  }
  return m_realized.get();
}

} // namespace Orrin::Platform::Detail
