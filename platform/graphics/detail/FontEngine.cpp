#include "platform/graphics/detail/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fcfreetype.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <graphite2/Font.h>
#include <hb-ft.h>

#include "platform/FileCalls.h"
#include "platform/graphics/DrawingFailures.h"
#include "platform/graphics/FileIdentity.h"
#include "platform/graphics/detail/FontAdmission.h"
#include "platform/graphics/detail/FontFallback.h"
#include "platform/graphics/detail/Objects.h"
#include "platform/graphics/detail/SystemTables.h"

namespace Orrin::Platform::Detail {

namespace {

// A glyph FreeType could not load or render for want of memory fails the
// drawing or measure (std::bad_alloc) rather than be taken, and kept, for one
// the font lacks: its text would be drawn without it from then on.
FT_Error FailedForMemory(FT_Error error) {
  if (error == FT_Err_Out_Of_Memory)
    throw std::bad_alloc();
  return error;
}

// Character height of a description whose height is 0.
constexpr int kDefaultCharacterHeight = 12;
// The largest character and cell size, in pixels.
constexpr int kMaxFontPixels = 2048;
// Rendered glyphs kept, for all fonts together. A glyph larger than a quarter
// of it is not kept.
constexpr std::size_t kMaxGlyphBytes = 16 << 20;
// Advances kept per font before they are measured anew.
constexpr std::size_t kMaxKeptAdvances = 4096;
// FreeType renders no glyph whose box reaches further than this from its pen
// position, in pixels, on any side.
constexpr int kMaxGlyphReach = 0x8000;
// The faces of a private font file installed: a collection's first ones (the
// collections fonts come in hold a few dozen faces at most).
constexpr FT_Long kMaxFacesOfAFile = 1024;

void NoteUnreadable(const std::string& path, int error) {
  char what[320];
  std::snprintf(what, sizeof what, "the font file '%.260s' cannot be read", path.c_str());
  // A path's control bytes are not written.
  for (char* c = what; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
      *c = '?';
  NoteDrawingFailure(what, std::strerror(error));
}

// A font file's bytes, mapped once for every face opened from it (the faces
// of a collection, each opened by FreeType from its path, mapped the whole
// file each: 4,000 faces of a file of 1.5 MB took 3.2 GB), or read: a small
// file (reading costs less than mapping and unmapping it), or one that cannot
// be mapped.
class CFontData {
public:
  // Null when the file cannot be read. One that is there but cannot be read
  // for a reason of the system (an input/output error, no descriptor left;
  // not a file that is absent) is a drawing failure: the text it was to draw
  // is drawn in another font.
  static std::shared_ptr<CFontData> Read(const std::string& path) {
    constexpr off_t kMaxReadBytes = 256 << 10;
    const int file = OpenFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
      if (errno != ENOENT && errno != ENOTDIR)
        NoteUnreadable(path, errno);
      return nullptr;
    }
    struct stat info;
    std::shared_ptr<CFontData> data;
    int error = 0;
    if (fstat(file, &info) != 0) {
      error = errno;
    } else if (S_ISREG(info.st_mode) && info.st_size > 0) {
      data.reset(new CFontData);
      data->m_size = std::size_t(info.st_size);
      void* mapped = info.st_size > kMaxReadBytes
                         ? mmap(nullptr, data->m_size, PROT_READ, MAP_PRIVATE, file, 0)
                         : MAP_FAILED;
      if (mapped != MAP_FAILED) {
        data->m_mapped = static_cast<const unsigned char*>(mapped);
      } else {
        try {
          data->m_read.resize(data->m_size);
        } catch (...) {
          CloseFile(file);
          throw;
        }
        std::size_t done = 0;
        while (done < data->m_size) {
          const ssize_t got = ReadSome(file, data->m_read.data() + done, data->m_size - done);
          if (got < 0)
            error = errno;
          if (got <= 0)
            break;
          done += std::size_t(got);
        }
        if (done < data->m_size)
          data.reset();
      }
    }
    CloseFile(file);
    if (error != 0)
      NoteUnreadable(path, error);
    return data;
  }
  ~CFontData() {
    if (m_mapped)
      munmap(const_cast<unsigned char*>(m_mapped), m_size);
  }
  CFontData(const CFontData&) = delete;
  CFontData& operator=(const CFontData&) = delete;

  const unsigned char* Bytes() const { return m_mapped ? m_mapped : m_read.data(); }
  std::size_t Size() const { return m_size; }
  // Why the file may not be used (see FontAdmission.h); empty when it may.
  // Read once.
  const std::string& GetRefusal() {
    if (!m_checked) {
      m_refusal = CheckFontCost(Bytes(), m_size);
      m_checked = true;
    }
    return m_refusal;
  }

private:
  CFontData() = default;
  bool m_checked = false;
  std::string m_refusal;
  const unsigned char* m_mapped = nullptr;
  std::vector<unsigned char> m_read;
  std::size_t m_size = 0;
};

// A FreeType face of a font file, shared by the fonts made from it (each
// with a size of its own), over the file's bytes.
struct SFaceFile {
  std::shared_ptr<CFontData> data;
  FT_Face face = nullptr;
  // The face's index in its file.
  int index = 0;
  SFaceFile() = default;
  SFaceFile(const SFaceFile&) = delete;
  SFaceFile& operator=(const SFaceFile&) = delete;
  ~SFaceFile() {
    if (shaping)
      hb_face_destroy(shaping);
    if (face)
      FT_Done_Face(face);
  }
  // The face as HarfBuzz reads its tables, made when first shaped with: of
  // an OpenType or TrueType file (or collection), over the file's bytes, so
  // that the faces of a collection share its tables rather than each holding
  // a copy of those it shapes with; of another kind (made an OpenType font
  // by FreeType), through FreeType.
  hb_face_t* GetShapingFace() {
    if (!shaping) {
      const unsigned char* bytes = data->Bytes();
      const std::uint32_t tag = data->Size() >= 4
                                    ? std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                                          std::uint32_t(bytes[2]) << 8 | bytes[3]
                                    : 0;
      if (tag == 0x00010000 || tag == HB_TAG('O', 'T', 'T', 'O') || tag == HB_TAG('t', 'r', 'u', 'e') ||
          tag == HB_TAG('t', 't', 'c', 'f')) {
        hb_blob_t* blob = hb_blob_create(
            reinterpret_cast<const char*>(bytes), unsigned(std::min<std::size_t>(data->Size(), UINT_MAX)),
            HB_MEMORY_MODE_READONLY, new std::shared_ptr<CFontData>(data),
            [](void* held) { delete static_cast<std::shared_ptr<CFontData>*>(held); });
        // The low 16 bits of an index are the face's; the others a named
        // instance of a variable face, which FreeType takes.
        shaping = WithoutRefusedGraphite(hb_face_create(blob, unsigned(index) & 0xFFFF));
        hb_blob_destroy(blob);
        // (A bitmap face's em is its table's: FreeType gives none.)
        if (face->units_per_EM != 0)
          hb_face_set_upem(shaping, face->units_per_EM);
      } else {
        shaping = hb_ft_face_create_referenced(face);
      }
    }
    return shaping;
  }

private:
  // A face whose Graphite tables graphite2 refuses, as the face without
  // them (shaped by its OpenType tables, as HarfBuzz shapes it then): HarfBuzz
  // 6.0 asks graphite2 itself and, when it refuses, keeps the tables it read
  // for it (and with them the file's bytes) for ever.
  static hb_face_t* WithoutRefusedGraphite(hb_face_t* face) {
    hb_blob_t* silf = hb_face_reference_table(face, HB_TAG('S', 'i', 'l', 'f'));
    const bool graphite = hb_blob_get_length(silf) > 0;
    hb_blob_destroy(silf);
    if (!graphite || MakesGraphiteFace(face))
      return face;
    return hb_face_create_for_tables(
        [](hb_face_t*, hb_tag_t tag, void* inner) {
          return tag == HB_TAG('S', 'i', 'l', 'f') ? hb_blob_get_empty()
                                                   : hb_face_reference_table(static_cast<hb_face_t*>(inner), tag);
        },
        face, [](void* inner) { hb_face_destroy(static_cast<hb_face_t*>(inner)); });
  }
  // Whether graphite2 makes a face of a face's tables, read as HarfBuzz
  // hands them to it (all at once).
  static bool MakesGraphiteFace(hb_face_t* face) {
    struct STables {
      hb_face_t* face;
      std::vector<hb_blob_t*> read;
    } tables{face, {}};
    gr_face_ops operations{};
    operations.size = sizeof operations;
    operations.get_table = [](const void* handle, unsigned int tag, std::size_t* length) -> const void* {
      auto& held = *static_cast<STables*>(const_cast<void*>(handle));
      hb_blob_t* blob = hb_face_reference_table(held.face, tag);
      try {
        held.read.push_back(blob);
      } catch (...) {
        hb_blob_destroy(blob);
        *length = 0;
        return nullptr;
      }
      unsigned size = 0;
      const char* data = hb_blob_get_data(blob, &size);
      *length = size;
      return size ? data : nullptr;
    };
    gr_face* made = gr_make_face_with_ops(&tables, &operations, gr_face_preloadAll);
    if (made)
      gr_face_destroy(made);
    for (hb_blob_t* blob : tables.read)
      hb_blob_destroy(blob);
    return made != nullptr;
  }

  hb_face_t* shaping = nullptr;
};

// A table of what is kept while something else holds it: found by a key,
// the entries of what is gone let go of whenever the table has doubled since
// (not at each entry made: with thousands alive, that cost a pass over them
// each).
template <class T>
class CWeakTable {
public:
  std::shared_ptr<T> Find(const std::string& key) const {
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second.lock();
  }
  void Keep(const std::string& key, const std::shared_ptr<T>& kept) {
    if (m_entries.size() >= 2 * m_swept) {
      std::erase_if(m_entries, [](const auto& entry) { return entry.second.expired(); });
      m_swept = std::max<std::size_t>(m_entries.size(), 16);
    }
    m_entries[key] = kept;
  }
  void Clear() { m_entries.clear(); }

private:
  std::unordered_map<std::string, std::weak_ptr<T>> m_entries;
  std::size_t m_swept = 16;
};

// Lets go of the parts of glyphs kept for a font.
void ForgetParts(const CRealizedFont* font);

// The glyphs kept for all fonts, most recently used first, and their bytes.
// Never destroyed: fonts that outlive the statics let go of theirs. Made in
// storage of the module's own, so that a module unloaded (the plug-in
// library) leaves no block behind.
alignas(CKeptGlyphs) unsigned char g_keptStorage[sizeof(CKeptGlyphs)];
CKeptGlyphs& g_kept = *new (g_keptStorage) CKeptGlyphs;
std::size_t g_keptBytes = 0;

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
  bool Match(const SLogFont& font, const char* family, SMatchedFace& face);
  // The fonts a description falls back to, best first; shared by the fonts
  // of the families, weight and slant that fontconfig resolves alike (see
  // Resolve) while any lives.
  std::shared_ptr<CFallbackFonts> GetFallbackFonts(const SLogFont& font, const char* family);

  int AddFile(const char* path);
  bool RemoveFile(const char* path);
  std::string FileFamily(const char* path) const;
  // Why the file at a path was refused when last opened or added; empty
  // when it was not.
  std::string Refusal(const std::string& path) const {
    const auto found = m_refused.find(path);
    return found == m_refused.end() ? std::string() : found->second;
  }

  // The fonts made of descriptions (by MakeKey), and the fonts fonts fall
  // back to (by face and sizes, CRealizedFont::MakeFallback): one of each
  // while any holds it.
  CWeakTable<CRealizedFont>& Realized() { return m_realized; }
  CWeakTable<CRealizedFont>& Fallbacks() { return m_fallbacks; }

  // The face of a file, opened once for all the fonts that use it; null when
  // it cannot be opened. The faces of one file share its bytes.
  std::shared_ptr<SFaceFile> OpenFace(const std::string& file, int index) {
    const std::string key = std::to_string(index) + ':' + file;
    if (auto open = m_faces.Find(key))
      return open;
    const std::string identity = GetFileIdentity(file.c_str());
    std::shared_ptr<CFontData> data = identity.empty() ? nullptr : m_data.Find(identity);
    if (!data && !identity.empty()) {
      data = CFontData::Read(file);
      if (data)
        m_data.Keep(identity, data);
    }
    if (!data || !Admit(file, *data))
      return nullptr;
    auto face = std::make_shared<SFaceFile>();
    face->data = data;
    face->index = index;
    if (FT_New_Memory_Face(m_library, data->Bytes(), FT_Long(data->Size()), index, &face->face) != 0) {
      face->face = nullptr;
      return nullptr;
    }
    m_faces.Keep(key, face);
    return face;
  }

private:
  // Whether a font file passes the door (see FontAdmission.h); a file refused
  // is said once on the standard error (a skin's own files also in its log).
  bool Admit(const std::string& path, CFontData& data) {
    const std::string& why = data.GetRefusal();
    if (why.empty())
      return true;
    if (m_refused.size() < kMaxRefusalsKept && m_refused.emplace(path, why).second) {
      std::string said(path.substr(0, 260));
      // A path's control bytes are not written.
      for (char& c : said)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          c = '?';
      std::fprintf(stderr, "graphics: the font file '%s' is not used: %s\n", said.c_str(), why.c_str());
    }
    return false;
  }

  CFontEngine() {
    if (FT_Init_FreeType(&m_library) != 0)
      m_library = nullptr;
    m_config = FcInitLoadConfigAndFonts();
    m_private = FcFontSetCreate();
  }
  ~CFontEngine() {
    m_realized.Clear();
    m_fallbacks.Clear();
    m_fallbackFonts.Clear();
    m_resolvedFallbackFonts.Clear();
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
  // A pattern of a description (substituted), null without fontconfig.
  FcPattern* MakePattern(const SLogFont& font, const char* family);
  // Takes the families no font of the sets has out of a substituted pattern
  // and returns it as fontconfig writes it as a name: the key of what
  // matching and sorting make of it. Fontconfig ranks every font alike
  // against a family that none has (its place in the list only shifts the
  // places of the others, keeping their order), so patterns that differ in
  // such families alone (a skin's labels each in a family of its own, not
  // installed) match the same face and sort the same list: each is made
  // once, at a cost that does not grow with the families asked for.
  std::string Resolve(FcPattern* pattern);
  bool IsKnownFamily(const FcChar8* family);
  // The font sets to match in, private first; returns how many.
  int GetSets(FcFontSet* (&sets)[2]);
  static int WeightOf(const SLogFont& font) { return font.weight <= 0 ? kFwNormal : std::min(font.weight, 1000); }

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
  // The files refused, by path, with why (the first few).
  static constexpr std::size_t kMaxRefusalsKept = 256;
  std::unordered_map<std::string, std::string> m_refused;
  CWeakTable<CRealizedFont> m_realized;
  CWeakTable<CRealizedFont> m_fallbacks;
  CWeakTable<SFaceFile> m_faces;
  CWeakTable<CFontData> m_data;
  CWeakTable<CFallbackFonts> m_fallbackFonts;
  // The same lists by their patterns resolved (see Resolve).
  CWeakTable<CFallbackFonts> m_resolvedFallbackFonts;
  // The faces matched for families, weights and slants, and for the
  // patterns resolved.
  static constexpr std::size_t kMaxKeptMatches = 4096;
  std::unordered_map<std::string, SMatchedFace> m_matches;
  std::unordered_map<std::string, SMatchedFace> m_resolvedMatches;
  // The families of the fonts of the sets, folded as fontconfig compares
  // them, for the generation of the private fonts they were read for.
  std::unordered_set<std::string> m_families;
  unsigned m_familiesGeneration = 0;
};

bool g_shareResolvedFonts = true;
std::size_t g_fallbackListsSorted = 0;

// A family name as fontconfig compares it: in lower case, without blanks.
std::string FoldFamily(const FcChar8* family) {
  std::string folded;
  if (FcChar8* lower = FcStrDowncase(family)) {
    for (const FcChar8* c = lower; *c; ++c)
      if (*c != ' ')
        folded += char(*c);
    FcStrFree(lower);
  }
  return folded;
}

FcPattern* CFontEngine::MakePattern(const SLogFont& font, const char* family) {
  if (!m_config)
    return nullptr;
  if (m_privateStale)
    RebuildPrivateSet();
  // Fontconfig says a lack of memory by a null or false result: it is ours to
  // turn into a failure, never a pattern missing a part (another font).
  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    throw std::bad_alloc();
  if (!FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family)) ||
      !FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(WeightOf(font))) ||
      !FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) ||
      !FcPatternAddBool(pattern, FC_SCALABLE, FcTrue) || !FcConfigSubstitute(m_config, pattern, FcMatchPattern)) {
    FcPatternDestroy(pattern);
    throw std::bad_alloc();
  }
  FcDefaultSubstitute(pattern);
  return pattern;
}

int CFontEngine::GetSets(FcFontSet* (&sets)[2]) {
  // Private fonts come first: on an equal match they win.
  int count = 0;
  if (m_private && m_private->nfont > 0)
    sets[count++] = m_private;
  if (FcFontSet* system = FcConfigGetFonts(m_config, FcSetSystem))
    sets[count++] = system;
  return count;
}

bool CFontEngine::IsKnownFamily(const FcChar8* family) {
  if (m_familiesGeneration != m_generation) {
    m_families.clear();
    FcFontSet* sets[2];
    const int count = GetSets(sets);
    for (int set = 0; set < count; ++set)
      for (int i = 0; i < sets[set]->nfont; ++i) {
        FcChar8* name = nullptr;
        for (int value = 0; FcPatternGetString(sets[set]->fonts[i], FC_FAMILY, value, &name) == FcResultMatch;
             ++value)
          if (name)
            m_families.insert(FoldFamily(name));
      }
    m_familiesGeneration = m_generation;
  }
  return m_families.count(FoldFamily(family)) != 0;
}

std::string CFontEngine::Resolve(FcPattern* pattern) {
  std::vector<int> unknown;
  FcChar8* family = nullptr;
  for (int value = 0; FcPatternGetString(pattern, FC_FAMILY, value, &family) == FcResultMatch; ++value)
    if (g_shareResolvedFonts && family && !IsKnownFamily(family))
      unknown.push_back(value);
  for (auto value = unknown.rbegin(); value != unknown.rend(); ++value)
    FcPatternRemove(pattern, FC_FAMILY, *value);
  std::string key = std::to_string(m_generation) + ',';
  FcChar8* name = FcNameUnparse(pattern);
  if (!name)
    throw std::bad_alloc(); // else patterns unlike would share a key
  try {
    key += reinterpret_cast<const char*>(name);
  } catch (...) {
    FcStrFree(name);
    throw;
  }
  FcStrFree(name);
  return key;
}

bool CFontEngine::Match(const SLogFont& font, const char* family, SMatchedFace& face) {
  // What fontconfig matches depends on the family, weight and slant alone
  // (labels of thousands of sizes matched each anew).
  const std::string key = std::to_string(m_generation) + ',' + std::to_string(WeightOf(font)) + ',' +
                          std::to_string(font.italic != 0) + ',' + family;
  if (const auto known = m_matches.find(key); known != m_matches.end()) {
    face = known->second;
    return true;
  }
  if (m_matches.size() >= kMaxKeptMatches)
    m_matches.clear();
  if (m_resolvedMatches.size() >= kMaxKeptMatches)
    m_resolvedMatches.clear();
  FcPattern* pattern = MakePattern(font, family);
  if (!pattern)
    return false;
  bool found = false;
  try {
    const std::string resolved = Resolve(pattern);
    if (const auto known = m_resolvedMatches.find(resolved); known != m_resolvedMatches.end()) {
      face = known->second;
      found = true;
    } else {
      FcFontSet* sets[2];
      const int count = GetSets(sets);
      FcResult result = FcResultNoMatch;
      if (FcPattern* match = count > 0 ? FcFontSetMatch(m_config, sets, count, pattern, &result) : nullptr) {
        try {
          found = ReadMatchedFace(match, WeightOf(font), font.italic != 0, face);
        } catch (...) {
          FcPatternDestroy(match);
          throw;
        }
        FcPatternDestroy(match);
      } else if (result == FcResultOutOfMemory) {
        throw std::bad_alloc();
      }
      if (found)
        m_resolvedMatches.emplace(resolved, face);
    }
  } catch (...) {
    FcPatternDestroy(pattern);
    throw;
  }
  FcPatternDestroy(pattern);
  if (found && face.family.empty())
    face.family = family;
  if (found)
    m_matches.emplace(key, face);
  return found;
}

std::shared_ptr<CFallbackFonts> CFontEngine::GetFallbackFonts(const SLogFont& font, const char* family) {
  const std::string key = std::to_string(m_generation) + ',' + std::to_string(WeightOf(font)) + ',' +
                          std::to_string(font.italic != 0) + ',' + family;
  if (auto known = m_fallbackFonts.Find(key))
    return known;
  FcPattern* pattern = MakePattern(font, family);
  if (!pattern)
    return nullptr;
  std::shared_ptr<CFallbackFonts> fonts;
  try {
    const std::string resolved = Resolve(pattern);
    fonts = m_resolvedFallbackFonts.Find(resolved);
    if (!fonts) {
      FcFontSet* sets[2];
      const int count = GetSets(sets);
      fonts = std::make_shared<CFallbackFonts>(m_config, sets, count, pattern, WeightOf(font), font.italic != 0);
      ++g_fallbackListsSorted;
      m_resolvedFallbackFonts.Keep(resolved, fonts);
    }
  } catch (...) {
    FcPatternDestroy(pattern);
    throw;
  }
  FcPatternDestroy(pattern);
  m_fallbackFonts.Keep(key, fonts);
  return fonts;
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
      throw std::bad_alloc();
    // A file of one face (not variable) is described from its bytes as
    // read here, as fontconfig describes it (it maps the file again); of a
    // collection, the first kMaxFacesOfAFile faces (each face opened reads the
    // offsets of all a collection has: the faces of one of 10,000, all opened,
    // took 400 MB and 43 s).
    try {
      const std::shared_ptr<CFontData> data = CFontData::Read(path);
      if (data && !Admit(path, *data)) {
        FcFontSetDestroy(fonts);
        return 0;
      }
      FT_Face first = nullptr;
      if (!data || FT_New_Memory_Face(m_library, data->Bytes(), FT_Long(data->Size()), 0, &first) != 0)
        first = nullptr;
      int count = 0;
      const auto* name = reinterpret_cast<const FcChar8*>(path);
      if (first && first->num_faces == 1 && !FT_HAS_MULTIPLE_MASTERS(first)) {
        if (FcPattern* font = FcFreeTypeQueryFace(first, name, 0, nullptr); font && !FcFontSetAdd(fonts, font))
          FcPatternDestroy(font);
      } else if (!first || first->num_faces <= kMaxFacesOfAFile) {
        FcFreeTypeQueryAll(name, unsigned(-1), nullptr, &count, fonts);
      } else {
        for (unsigned face = 0; face < unsigned(kMaxFacesOfAFile); ++face)
          FcFreeTypeQueryAll(name, face, nullptr, &count, fonts);
      }
      if (first)
        FT_Done_Face(first);
      if (fonts->nfont == 0) {
        FcFontSetDestroy(fonts);
        return 0;
      }
      file = m_files.emplace(identity, SFile{0, m_nextOrder, fonts}).first;
    } catch (...) {
      FcFontSetDestroy(fonts);
      throw;
    }
    ++m_nextOrder;
    ++m_generation;
    if (!m_privateStale) {
      try {
        AddToPrivateSet(*fonts);
      } catch (const std::bad_alloc&) {
        // The set is stale: made again whole at the next match.
      }
    }
  }
  m_paths[path].push_back(identity);
  ++file->second.count;
  return file->second.fonts->nfont;
}

bool CFontEngine::RemoveFile(const char* path) {
  // Found without building a key: removing needs no memory.
  const auto spelled = path ? std::find_if(m_paths.begin(), m_paths.end(),
                                           [path](const auto& entry) { return entry.first == path; })
                            : m_paths.end();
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
    // The last one gone (a skin's fonts removed with it): the set is emptied
    // at once, not kept until the next match with the faces of the files
    // gone (their patterns and characters). Without memory for the empty
    // set, it stays stale (made at the next match): removing needs none.
    if (m_files.empty()) {
      if (m_private)
        FcFontSetDestroy(m_private);
      m_private = FcFontSetCreate();
      m_privateStale = m_private == nullptr;
    }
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
  // A face missing from the set would be matched as another font: without
  // memory, the set is made again whole at the next match.
  for (int i = 0; m_private && i < fonts.nfont; ++i) {
    FcPattern* copy = FcPatternDuplicate(fonts.fonts[i]);
    if (!copy || !FcFontSetAdd(m_private, copy)) {
      if (copy)
        FcPatternDestroy(copy);
      m_privateStale = true;
      throw std::bad_alloc();
    }
  }
}

void CFontEngine::RebuildPrivateSet() {
  if (m_private)
    FcFontSetDestroy(m_private);
  m_private = nullptr;
  m_privateStale = true;
  m_private = FcFontSetCreate();
  if (!m_private)
    throw std::bad_alloc();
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
  std::shared_ptr<SFaceFile> file;
  FT_Face face = nullptr;
  // This font's size of the face, made current before each glyph.
  FT_Size size = nullptr;
  FT_Int32 loadFlags = 0;
  FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
};

std::shared_ptr<CRealizedFont> CRealizedFont::Create(const SLogFont& description) {
  CFontEngine* engine = CFontEngine::Get();
  if (!engine)
    return nullptr;
  const std::string key = MakeKey(description, engine->GetGeneration());
  if (auto known = engine->Realized().Find(key))
    return known;
  char family[kLfFaceSize + 1] = {};
  std::memcpy(family, description.faceName, kLfFaceSize);
  if (!family[0])
    std::strcpy(family, kDefaultFontFamily);
  // The named family, else the default one.
  for (const char* name : {static_cast<const char*>(family), kDefaultFontFamily}) {
    std::shared_ptr<CRealizedFont> font(new CRealizedFont);
    SMatchedFace face;
    if (engine->Match(description, name, face) &&
        font->Open(description, face.file, face.index, face.embolden, face.oblique)) {
      font->m_family = face.family;
      font->m_matchedName = name;
      font->m_key = key;
      engine->Realized().Keep(key, font);
      return font;
    }
  }
  return nullptr;
}

CRealizedFont::~CRealizedFont() {
  ForgetParts(this);
  for (const auto& [character, kept] : m_glyphs) {
    g_keptBytes -= kept->bytes;
    g_kept.erase(kept);
  }
  m_shaping.reset();
  if (m_face) {
    if (m_face->size)
      FT_Done_Size(m_face->size);
    delete m_face;
  }
}

bool CRealizedFont::Open(const SLogFont& font, const std::string& file, int index, bool embolden, bool oblique,
                         int forcedXppem, int forcedPpem) {
  static std::uint32_t lastId = 0;
  m_id = ++lastId == 0 ? ++lastId : lastId;
  m_face = new SFace;
  m_face->file = CFontEngine::Get()->OpenFace(file, index);
  if (!m_face->file)
    return false;
  FT_Face face = m_face->face = m_face->file->face;
  // Of the faces without outlines, colour bitmap fonts (their glyphs
  // pictures at fixed sizes, scaled to the font's).
  const bool color = !FT_IS_SCALABLE(face) && FT_HAS_COLOR(face) && FT_HAS_FIXED_SIZES(face);
  // FreeType gives the em, the box and the lines of scalable faces; a colour
  // bitmap font has them in its tables.
  const TT_Header* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const TT_Postscript* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const bool tables = color && head && hhea;
  const FT_UShort emUnits = tables ? head->Units_Per_EM : face->units_per_EM;
  const FT_Short faceAscender = tables ? hhea->Ascender : face->ascender;
  const FT_Short faceDescender = tables ? hhea->Descender : face->descender;
  const FT_UShort maxAdvance = tables ? hhea->advance_Width_Max : face->max_advance_width;
  const FT_Short underlinePosition = tables ? (post ? post->underlinePosition : 0) : face->underline_position;
  const FT_Short underlineThickness = tables ? (post ? post->underlineThickness : 0) : face->underline_thickness;
  const FT_BBox faceBox = tables ? FT_BBox{head->xMin, head->yMin, head->xMax, head->yMax} : face->bbox;
  if ((!FT_IS_SCALABLE(face) && !tables) || emUnits == 0)
    return false;
  if (FT_New_Size(face, &m_face->size) != 0) {
    m_face->size = nullptr;
    return false;
  }
  if (FT_Activate_Size(m_face->size) != 0)
    return false;
  const double unitsPerEm = emUnits;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const bool hasOS2 = os2 && os2->version != 0xFFFF;
  double cellAscent = hasOS2 && os2->usWinAscent ? os2->usWinAscent : faceAscender;
  double cellDescent = hasOS2 && os2->usWinAscent ? os2->usWinDescent : -faceDescender;
  if (cellAscent + cellDescent <= 0) {
    cellAscent = unitsPerEm * 0.8;
    cellDescent = unitsPerEm * 0.2;
  }

  // Negative heights give the em size, positive ones the cell height.
  const int height = std::clamp(font.height == 0 ? -kDefaultCharacterHeight : font.height, -kMaxFontPixels,
                                kMaxFontPixels);
  int ppem, ascent, descent;
  if (forcedPpem > 0) {
    ppem = forcedPpem;
    ascent = Round(cellAscent * ppem / unitsPerEm);
    descent = Round(cellDescent * ppem / unitsPerEm);
  } else if (height < 0) {
    ppem = -height;
    ascent = Round(cellAscent * ppem / unitsPerEm);
    descent = Round(cellDescent * ppem / unitsPerEm);
  } else {
    // At most the largest character size, as for negative heights: a font
    // whose cells are far smaller than its em would have no bound.
    ppem = std::clamp(Round(height * unitsPerEm / (cellAscent + cellDescent)), 1, kMaxFontPixels);
    ascent = Round(height * cellAscent / (cellAscent + cellDescent));
    descent = height - ascent;
  }
  const double averageUnits = hasOS2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : unitsPerEm / 2;
  const int width = std::min(std::abs(font.width), kMaxFontPixels);
  const int xppem = forcedXppem > 0 ? forcedXppem
                    : width == 0   ? ppem
                                   : std::clamp(Round(width * unitsPerEm / averageUnits), 1, kMaxFontPixels);
  if (color) {
    // The smallest size at least as large as the font's, else the largest.
    int strike = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      const FT_Pos size = face->available_sizes[i].y_ppem;
      const FT_Pos best = strike < 0 ? 0 : face->available_sizes[strike].y_ppem;
      if (size <= 0)
        continue;
      if (strike < 0 || (best < ppem * 64 ? size > best : size >= ppem * 64 && size < best))
        strike = i;
    }
    if (strike < 0 || FT_Select_Size(face, strike) != 0)
      return false;
    m_bitmapScale = ppem * 64.0 / double(face->available_sizes[strike].y_ppem);
  } else if (FT_Set_Pixel_Sizes(face, FT_UInt(xppem), FT_UInt(ppem)) != 0) {
    return false;
  }

  m_file = file;
  m_description = font;
  m_xppem = xppem;
  m_ppem = ppem;
  m_mono = font.quality == kNonAntialiasedQuality;
  m_face->loadFlags = color ? FT_LOAD_COLOR : m_mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT;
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
  m_metrics.maxCharWidth = std::max(1, Round(maxAdvance * double(xppem) / unitsPerEm));
  m_metrics.weight = font.weight <= 0 ? kFwNormal : std::min(font.weight, 1000);
  m_metrics.italic = font.italic ? 1 : 0;
  m_metrics.underlined = m_underline ? 1 : 0;
  m_metrics.struckOut = m_strikeOut ? 1 : 0;

  m_underlineThickness = std::max(1, Round(underlineThickness * yScale));
  m_underlinePosition = std::max(1, Round(-underlinePosition * yScale - m_underlineThickness / 2.0));
  m_strikeOutThickness =
      hasOS2 && os2->yStrikeoutSize > 0 ? std::max(1, Round(os2->yStrikeoutSize * yScale)) : m_underlineThickness;
  m_strikeOutPosition =
      hasOS2 && os2->yStrikeoutPosition > 0 ? Round(os2->yStrikeoutPosition * yScale) : Round(ascent / 3.0);
  // The box's farthest side, a quarter more (made-up slant shears by a
  // fifth, made-up bold widens by a 24th of the em) and a pixel each way for
  // hinting.
  const double farthest = std::max({std::abs(double(faceBox.xMin)), std::abs(double(faceBox.xMax)),
                                    std::abs(double(faceBox.yMin)), std::abs(double(faceBox.yMax))});
  const double boxReach = std::ceil(farthest * std::max(xppem, ppem) / unitsPerEm * 1.25) + 2;
  m_reach =
      std::max(m_metrics.maxCharWidth + m_metrics.height, int(std::min(boxReach, double(kMaxGlyphReach))));
  std::fill(std::begin(m_asciiAdvances), std::end(m_asciiAdvances), -1);
  std::fill(std::begin(m_firstPresent), std::end(m_firstPresent), 2);
  m_printableAscii = 2;
  return true;
}

bool CRealizedFont::Load(char32_t character, bool turned) {
  FT_Face face = m_face->face;
  if (!MayLoadGlyph() || FT_Activate_Size(m_face->size) != 0)
    return false;
  const FT_UInt glyph =
      (character & kGlyphIndexFlag) ? FT_UInt(character & ~kGlyphIndexFlag) : FT_Get_Char_Index(face, character);
  FT_Int32 flags = m_face->loadFlags;
  if (turned)
    flags |= FT_LOAD_NO_HINTING;
  const FT_Error error = FailedForMemory(FT_Load_Glyph(face, glyph, flags));
  ChargeGlyphLoad(error == 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE ? face->glyph->outline.n_points
                                                                               : 0);
  if (error != 0)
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
  if (!MayLoadGlyph()) {
    if (FT_Activate_Size(m_face->size) == 0)
      advance = GetUnhintedAdvance(m_face->face, FT_Get_Char_Index(m_face->face, character), m_embolden,
                                   m_bitmapScale);
  } else if (Load(character, false)) {
    const FT_Pos x = m_face->face->glyph->advance.x;
    advance = std::max(0, m_bitmapScale ? int(std::lround(x * m_bitmapScale / 64.0)) : int((x + 32) >> 6));
  }
  if (character < 128) {
    m_asciiAdvances[character] = advance;
  } else {
    if (m_advances.size() >= kMaxKeptAdvances)
      m_advances.clear();
    m_advances[character] = advance;
  }
  return advance;
}

namespace {

// The box of pixels FreeType renders an outline into, from the pen position
// (x to the right, y upwards), as it computes it: the control box rounded
// out for grey levels; for one bit, rounded to the pixel centres it covers,
// and at least one pixel wide and tall.
struct SPixelBox {
  FT_Pos xMin, yMin, xMax, yMax;
};

SPixelBox PixelBoxOf(const FT_BBox& box, bool mono) {
  if (!mono)
    return {box.xMin >> 6, box.yMin >> 6, (box.xMax + 63) >> 6, (box.yMax + 63) >> 6};
  const auto round = [](FT_Pos low, FT_Pos high, FT_Pos& first, FT_Pos& last) {
    first = (low + 31) >> 6;
    last = (high + 32) >> 6;
    if (first == last) {
      if (((low + 31) & 63) - 31 + ((high + 32) & 63) - 32 < 0)
        --first;
      else
        ++last;
    }
  };
  SPixelBox pixels;
  round(box.xMin, box.xMax, pixels.xMin, pixels.xMax);
  round(box.yMin, box.yMax, pixels.yMin, pixels.yMax);
  return pixels;
}

// Full coverage this long or longer is kept as a run without coverage bytes.
constexpr int kSolidLength = 16;

// Builds a glyph's runs, row after row from the top, each from left to right.
class CRunBuilder {
public:
  explicit CRunBuilder(SGlyph& glyph) : m_glyph(glyph) {
    glyph.runs.clear();
    glyph.coverage.clear();
    glyph.rowStarts.assign(glyph.height > 0 ? std::size_t(glyph.height) + 1 : 0, 0);
  }
  ~CRunBuilder() { FinishRows(m_glyph.height); }

  // Pixels of one coverage from column x of a row (no earlier row than the
  // last one given, right of what it was given).
  void AddSpan(int row, int x, int length, std::uint8_t coverage) {
    if (coverage == 0 || length <= 0)
      return;
    FinishRows(row);
    if (coverage == 255 && length >= kSolidLength) {
      m_glyph.runs.push_back({x, length, kSolidRun});
      return;
    }
    ExtendDense(x, length);
    m_glyph.coverage.insert(m_glyph.coverage.end(), std::size_t(length), coverage);
  }

  // Pixels of a row from column x, their coverage given one by one.
  void AddPixels(int row, int x, const std::uint8_t* coverage, int count) {
    for (int i = 0; i < count;) {
      int end = i + 1;
      while (end < count && coverage[end] == coverage[i] && (coverage[i] == 0 || coverage[i] == 255))
        ++end;
      if (coverage[i] == 0 || coverage[i] == 255) {
        AddSpan(row, x + i, end - i, coverage[i]);
      } else {
        FinishRows(row);
        ExtendDense(x + i, 1);
        m_glyph.coverage.push_back(coverage[i]);
      }
      i = end;
    }
  }

private:
  // Ends the rows before a row.
  void FinishRows(int row) {
    for (; m_row < row; ++m_row)
      m_glyph.rowStarts[std::size_t(m_row) + 1] = std::uint32_t(m_glyph.runs.size());
    m_row = std::max(m_row, row);
  }

  // Makes room for coverage bytes of pixels from x on: the last run of the
  // row extended when they follow it, or follow it closely (the pixels
  // between without coverage: a run a row blends faster than many short
  // ones), else a new run.
  void ExtendDense(int x, int length) {
    if (m_glyph.runs.size() > m_glyph.rowStarts[std::size_t(m_row)]) {
      SGlyphRun& last = m_glyph.runs.back();
      const int gap = x - (last.x + last.length);
      if (last.offset != kSolidRun && gap < kSolidLength) {
        m_glyph.coverage.insert(m_glyph.coverage.end(), std::size_t(gap), 0);
        last.length += gap + length;
        return;
      }
    }
    m_glyph.runs.push_back({x, length, std::uint32_t(m_glyph.coverage.size())});
  }

  SGlyph& m_glyph;
  int m_row = 0;
};

// Adds the glyph's pixels from a one-bit or grey bitmap, from a column and
// row of it on; false for other bitmaps.
bool AddBitmapRuns(const FT_Bitmap& bitmap, int column, int firstRow, SGlyph& glyph) {
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
    return false;
  CRunBuilder builder(glyph);
  for (int y = 0; y < glyph.height; ++y) {
    const unsigned char* row = bitmap.buffer + std::ptrdiff_t(firstRow + y) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      builder.AddPixels(y, 0, row + column, glyph.width);
      continue;
    }
    const auto bit = [&](int x) { return (row[(column + x) >> 3] >> (7 - ((column + x) & 7)) & 1) != 0; };
    for (int x = 0; x < glyph.width;) {
      // Whole bytes without ink are passed over.
      if (((column + x) & 7) == 0 && x + 8 <= glyph.width && row[(column + x) >> 3] == 0) {
        x += 8;
        continue;
      }
      if (!bit(x)) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < glyph.width && bit(end))
        ++end;
      builder.AddSpan(y, x, end - x, 255);
      x = end;
    }
  }
  return true;
}

// FreeType's spans of grey levels, gathered.
struct SSpan {
  int y;
  int x;
  int length;
  std::uint8_t coverage;
};

void GatherSpans(int y, int count, const FT_Span* spans, void* user) {
  auto& gathered = *static_cast<std::vector<SSpan>*>(user);
  for (; count-- > 0; ++spans)
    gathered.push_back({y, spans->x, spans->len, spans->coverage});
}

// Outlines whose contours overlap are rendered in grey levels as FreeType
// renders them: four times as large each way, the sixteen coverages of a
// pixel added up.
constexpr int kOverlapScale = 4;

// The contours of an outline that come near a box of pixels. Each row of
// pixels a closed contour crosses it enters and leaves, so one wholly above,
// below or beside the box adds nothing to the coverage of the box's pixels;
// FreeType walks every row each contour spans for every band of rows it
// renders, so a part of a large glyph of many contours is rendered without
// the contours that keep clear of it (the same pixels, exactly: the coverage
// FreeType adds up along a row loses only sums that are zero).
class CContoursNear {
public:
  // False when every contour comes near the box (render the outline itself).
  bool Take(const FT_Outline& outline, const FT_BBox& box) {
    m_points.clear();
    m_tags.clear();
    m_ends.clear();
    const auto beyond = [&](int first, int last) {
      FT_BBox reach{outline.points[first].x, outline.points[first].y, outline.points[first].x,
                    outline.points[first].y};
      for (int i = first + 1; i <= last; ++i) {
        reach.xMin = std::min(reach.xMin, outline.points[i].x);
        reach.yMin = std::min(reach.yMin, outline.points[i].y);
        reach.xMax = std::max(reach.xMax, outline.points[i].x);
        reach.yMax = std::max(reach.yMax, outline.points[i].y);
      }
      if (reach.xMax < box.xMin || reach.xMin > box.xMax || reach.yMax < box.yMin || reach.yMin > box.yMax)
        return true;
      // A turned contour of a few points (a stroke of a turned glyph) may
      // keep clear of the box along a line through one of its edges.
      if (last - first >= kMaxEdgesTried)
        return false;
      const FT_Vector corners[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMin, box.yMax}, {box.xMax, box.yMax}};
      for (int i = first; i <= last; ++i) {
        const FT_Vector& from = outline.points[i];
        const FT_Vector& to = outline.points[i == last ? first : i + 1];
        const std::int64_t nx = from.y - to.y, ny = to.x - from.x;
        if (nx == 0 && ny == 0)
          continue;
        const auto along = [&](const FT_Vector& point) { return nx * point.x + ny * point.y; };
        const std::int64_t line = along(from);
        std::int64_t low = line, high = line;
        for (int k = first; k <= last; ++k) {
          low = std::min(low, along(outline.points[k]));
          high = std::max(high, along(outline.points[k]));
        }
        std::int64_t boxLow = along(corners[0]), boxHigh = boxLow;
        for (const FT_Vector& corner : corners) {
          boxLow = std::min(boxLow, along(corner));
          boxHigh = std::max(boxHigh, along(corner));
        }
        if ((high == line && boxLow > line) || (low == line && boxHigh < line))
          return true;
      }
      return false;
    };
    bool dropped = false;
    for (int contour = 0, first = 0; contour < outline.n_contours; ++contour) {
      const int last = outline.contours[contour];
      if (last < first || last >= outline.n_points)
        return false;
      if (beyond(first, last)) {
        dropped = true;
      } else {
        m_points.insert(m_points.end(), outline.points + first, outline.points + last + 1);
        m_tags.insert(m_tags.end(), outline.tags + first, outline.tags + last + 1);
        m_ends.push_back(Index(m_points.size() - 1));
      }
      first = last + 1;
    }
    if (!dropped)
      return false;
    m_outline = outline;
    m_outline.n_points = Count(m_points.size());
    m_outline.n_contours = Count(m_ends.size());
    m_outline.points = m_points.data();
    m_outline.tags = m_tags.data();
    m_outline.contours = m_ends.data();
    return true;
  }
  FT_Outline& Outline() { return m_outline; }

private:
  static constexpr int kMaxEdgesTried = 16;
  using Count = decltype(FT_Outline::n_points);
  using Index = std::remove_pointer_t<decltype(FT_Outline::contours)>;
  std::vector<FT_Vector> m_points;
  std::vector<char> m_tags;
  std::vector<Index> m_ends;
  FT_Outline m_outline{};
};

// Renders the part of a glyph's outline within its box of pixels in grey
// levels as FreeType renders the whole glyph, pixel for pixel: the outline
// is placed on the whole glyph's bitmap as FreeType places it, and only the
// part's spans are asked for (FreeType clips its cells exactly; moving the
// outline instead changes the rounding of its curves).
bool RenderGrey(FT_Outline& outline, const SPixelBox& pixels, const SPixelBox& part, SGlyph& glyph) {
  const bool overlap = (outline.flags & FT_OUTLINE_OVERLAP) != 0;
  // As FreeType does for the whole glyph, which it refuses past this width.
  if (overlap && (pixels.xMax - pixels.xMin) * kOverlapScale > 0x7FFF)
    return false;
  // Spans address columns up to 32,767: a wider glyph is moved left to the
  // part's first column.
  const FT_Pos originX = pixels.xMax - pixels.xMin > 0x7FFF ? part.xMin : pixels.xMin;
  const FT_Pos originY = pixels.yMin;
  const int scale = overlap ? kOverlapScale : 1;
  std::vector<SSpan> spans;
  FT_Raster_Params params{};
  params.source = &outline;
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = GatherSpans;
  params.user = &spans;
  params.clip_box = {(part.xMin - originX) * scale, (part.yMin - originY) * scale, (part.xMax - originX) * scale,
                     (part.yMax - originY) * scale};
  FT_Outline_Translate(&outline, -originX * 64, -originY * 64);
  if (overlap)
    for (int i = 0; i < outline.n_points; ++i) {
      outline.points[i].x *= kOverlapScale;
      outline.points[i].y *= kOverlapScale;
    }
  // A pixel about the box to spare.
  const FT_BBox near{(params.clip_box.xMin - 1) * 64, (params.clip_box.yMin - 1) * 64,
                     (params.clip_box.xMax + 1) * 64, (params.clip_box.yMax + 1) * 64};
  CContoursNear contours;
  const bool fewer = contours.Take(outline, near);
  const FT_Error error =
      FT_Outline_Render(CFontEngine::Get()->GetLibrary(), fewer ? &contours.Outline() : &outline, &params);
  if (overlap)
    for (int i = 0; i < outline.n_points; ++i) {
      outline.points[i].x /= kOverlapScale;
      outline.points[i].y /= kOverlapScale;
    }
  FT_Outline_Translate(&outline, originX * 64, originY * 64);
  if (FailedForMemory(error) != 0)
    return false;

  // From the top row down, each row from the left.
  std::sort(spans.begin(), spans.end(),
            [](const SSpan& a, const SSpan& b) { return a.y != b.y ? a.y > b.y : a.x < b.x; });
  // The part's top row and first column, in the spans' axes.
  const int topRow = int(part.yMax - originY) - 1, firstColumn = int(part.xMin - originX);
  CRunBuilder builder(glyph);
  const auto within = [&](const SSpan& span) {
    return topRow - span.y / scale >= 0 && topRow - span.y / scale < glyph.height &&
           span.x / scale - firstColumn >= 0 && (span.x + span.length - 1) / scale - firstColumn < glyph.width;
  };
  if (!overlap) {
    for (const SSpan& span : spans)
      if (within(span))
        builder.AddSpan(topRow - span.y, span.x - firstColumn, span.length, span.coverage);
    return true;
  }
  // The coverages of a row's sixteenths added up as FreeType adds them.
  std::vector<std::uint8_t> row(std::size_t(glyph.width), 0);
  for (std::size_t i = 0; i < spans.size();) {
    const int y = spans[i].y / kOverlapScale;
    int first = glyph.width, last = 0;
    for (; i < spans.size() && spans[i].y / kOverlapScale == y; ++i) {
      const SSpan& span = spans[i];
      if (!within(span))
        continue;
      const unsigned cover =
          (span.coverage + kOverlapScale * kOverlapScale / 2) / (kOverlapScale * kOverlapScale);
      for (int x = span.x; x < span.x + span.length; ++x) {
        const int column = x / kOverlapScale - firstColumn;
        const unsigned sum = row[std::size_t(column)] + cover;
        row[std::size_t(column)] = std::uint8_t(sum - (sum >> 8));
        first = std::min(first, column);
        last = std::max(last, column + 1);
      }
    }
    if (first < last) {
      builder.AddPixels(topRow - y, first, row.data() + first, last - first);
      std::fill(row.begin() + first, row.begin() + last, 0);
    }
  }
  return true;
}

// One-bit rendering of a glyph whose whole bitmap takes no more than this is
// done whole and its part taken from it: FreeType's one-bit rasterizer fills
// pixels for contours too thin for any pixel centre by the contours about
// them, cut where its bitmap ends, so a bitmap of a part is not the whole
// glyph's over that part. 16 MiB holds a glyph 11,585 pixels square, and the
// widest ligature of the installed fonts (11.5 ems) at 2,048 pixels.
constexpr std::size_t kMaxWholeMonoBytes = 16 << 20;

// Renders the part of a glyph's outline within its box of pixels, one bit a
// pixel, onto a bitmap of that part and a margin (within the glyph's box),
// the outline moved by whole pixels: for glyphs too large to render whole.
// The rasterizer's fills for thin contours beside the edge of a bitmap stay
// in the margin; elsewhere a pixel may differ from the whole glyph's where
// the rounding of a contour cut by the bitmap reaches it.
bool RenderMonoPart(FT_Outline& outline, const SPixelBox& pixels, const SPixelBox& part, SGlyph& glyph) {
  constexpr FT_Pos margin = 32;
  const FT_Pos x0 = std::max(pixels.xMin, part.xMin - margin), x1 = std::min(pixels.xMax, part.xMax + margin);
  const FT_Pos y0 = std::max(pixels.yMin, part.yMin - margin), y1 = std::min(pixels.yMax, part.yMax + margin);
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.width = unsigned(x1 - x0);
  bitmap.rows = unsigned(y1 - y0);
  bitmap.pitch = int((bitmap.width + 15) >> 4 << 1);
  bitmap.num_grays = 2;
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  std::vector<std::uint8_t> buffer(std::size_t(bitmap.pitch) * bitmap.rows, 0);
  bitmap.buffer = buffer.data();
  FT_Outline_Translate(&outline, -x0 * 64, -y0 * 64);
  const FT_Error error = FT_Outline_Get_Bitmap(CFontEngine::Get()->GetLibrary(), &outline, &bitmap);
  FT_Outline_Translate(&outline, x0 * 64, y0 * 64);
  return FailedForMemory(error) == 0 && AddBitmapRuns(bitmap, int(part.xMin - x0), int(y1 - part.yMax), glyph);
}

// The last glyph rendered that was not kept.
SGlyph g_part;

// A colour glyph's picture (premultiplied BGRA, FreeType's from a colour
// bitmap font) scaled by a factor, placed as the bitmap is from the pen
// position scaled: each pixel the bitmap's pixels under it averaged by the
// area they cover there; only its part within seen (whole tells whether that
// is all of it). False past the reach FreeType renders glyphs within.
bool ScaleColorBitmap(const FT_GlyphSlotRec& slot, double scale, const SRect& seen, SGlyph& glyph, bool& whole) {
  const FT_Bitmap& bitmap = slot.bitmap;
  const int width = int(bitmap.width), height = int(bitmap.rows);
  whole = true;
  if (width <= 0 || height <= 0 || scale <= 0)
    return true;
  const double left = slot.bitmap_left * scale, top = -slot.bitmap_top * scale;
  const double x0 = std::floor(left), y0 = std::floor(top);
  const double x1 = std::ceil(left + width * scale), y1 = std::ceil(top + height * scale);
  if (x0 < -kMaxGlyphReach || y0 < -kMaxGlyphReach || x1 > kMaxGlyphReach || y1 > kMaxGlyphReach)
    return false;
  const int partLeft = std::max(int(x0), seen.left), partTop = std::max(int(y0), seen.top);
  const int partRight = std::min(int(x1), seen.right), partBottom = std::min(int(y1), seen.bottom);
  whole = partLeft == int(x0) && partTop == int(y0) && partRight == int(x1) && partBottom == int(y1);
  if (partLeft >= partRight || partTop >= partBottom)
    return true;
  glyph.left = partLeft;
  glyph.top = partTop;
  glyph.width = partRight - partLeft;
  glyph.height = partBottom - partTop;
  // The bitmap's columns (rows) under each pixel of the part, with the part
  // of the pixel each covers.
  struct SCover {
    int first;
    std::vector<double> weights;
  };
  const auto covers = [scale](int from, int to, double origin, int count) {
    std::vector<SCover> result;
    for (int pixel = from; pixel < to; ++pixel) {
      const double start = (pixel - origin) / scale, end = (pixel + 1 - origin) / scale;
      SCover cover{std::max(0, int(std::floor(start))), {}};
      for (int i = cover.first; i < count && i < end; ++i)
        cover.weights.push_back((std::min(end, i + 1.0) - std::max(start, double(i))) * scale);
      result.push_back(std::move(cover));
    }
    return result;
  };
  const std::vector<SCover> columns = covers(partLeft, partRight, left, width);
  const std::vector<SCover> rows = covers(partTop, partBottom, top, height);
  glyph.colors.assign(std::size_t(glyph.width) * std::size_t(glyph.height), 0);
  for (int y = 0; y < glyph.height; ++y) {
    const SCover& row = rows[std::size_t(y)];
    for (int x = 0; x < glyph.width; ++x) {
      const SCover& column = columns[std::size_t(x)];
      double sum[4] = {0, 0, 0, 0};
      for (std::size_t j = 0; j < row.weights.size(); ++j) {
        const unsigned char* line = bitmap.buffer + std::ptrdiff_t(row.first + int(j)) * bitmap.pitch;
        for (std::size_t i = 0; i < column.weights.size(); ++i) {
          const unsigned char* pixel = line + 4 * (column.first + int(i));
          const double weight = row.weights[j] * column.weights[i];
          for (int channel = 0; channel < 4; ++channel)
            sum[channel] += pixel[channel] * weight;
        }
      }
      // BGRA bytes to 0xAARRGGBB.
      const auto byte = [](double value) { return std::uint32_t(std::clamp(std::lround(value), 0L, 255L)); };
      const std::uint32_t alpha = byte(sum[3]);
      glyph.colors[std::size_t(y) * std::size_t(glyph.width) + std::size_t(x)] =
          alpha << 24 | std::min(byte(sum[2]), alpha) << 16 | std::min(byte(sum[1]), alpha) << 8 |
          std::min(byte(sum[0]), alpha);
    }
  }
  return true;
}

// A part of a glyph, or a turned glyph, rendered lately: a character that
// does not advance is drawn at one place again and again, and a label
// painted again asks for the same parts.
struct SKeptPart {
  const CRealizedFont* font;
  char32_t character;
  bool turned;
  FT_Vector delta;
  SPixelBox part;
  SGlyph glyph;
  std::size_t bytes;
};
using CKeptParts = std::list<SKeptPart>;

// The parts kept for all fonts, most recently used first, at most 64 and
// 16 MiB together (a part larger than a quarter of that is not kept), and
// their bytes. Never destroyed, in storage of the module's own (as the
// glyphs kept).
constexpr std::size_t kMaxKeptParts = 64;
constexpr std::size_t kMaxPartBytes = 16 << 20;
alignas(CKeptParts) unsigned char g_partsStorage[sizeof(CKeptParts)];
CKeptParts& g_parts = *new (g_partsStorage) CKeptParts;
std::size_t g_partBytes = 0;

const SGlyph* FindPart(const CRealizedFont* font, char32_t character, bool turned, const FT_Vector& delta,
                       const SPixelBox& part) {
  for (auto kept = g_parts.begin(); kept != g_parts.end(); ++kept)
    if (kept->font == font && kept->character == character && kept->turned == turned &&
        kept->delta.x == delta.x && kept->delta.y == delta.y && kept->part.xMin == part.xMin &&
        kept->part.yMin == part.yMin && kept->part.xMax == part.xMax && kept->part.yMax == part.yMax) {
      g_parts.splice(g_parts.begin(), g_parts, kept);
      return &kept->glyph;
    }
  return nullptr;
}

const SGlyph* KeepPart(SKeptPart&& part) {
  part.bytes = part.glyph.GetBytes() + sizeof(SKeptPart) + 2 * sizeof(void*);
  if (part.bytes > kMaxPartBytes / 4) {
    g_part = std::move(part.glyph);
    return &g_part;
  }
  while (!g_parts.empty() && (g_parts.size() >= kMaxKeptParts || g_partBytes + part.bytes > kMaxPartBytes)) {
    g_partBytes -= g_parts.back().bytes;
    g_parts.pop_back();
  }
  g_partBytes += part.bytes;
  g_parts.push_front(std::move(part));
  return &g_parts.front().glyph;
}

void ForgetParts(const CRealizedFont* font) {
  for (auto kept = g_parts.begin(); kept != g_parts.end();)
    if (kept->font == font) {
      g_partBytes -= kept->bytes;
      kept = g_parts.erase(kept);
    } else {
      ++kept;
    }
}

} // namespace

std::uint8_t SGlyph::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height)
    return 0;
  for (std::uint32_t i = rowStarts[std::size_t(y)]; i < rowStarts[std::size_t(y) + 1]; ++i) {
    const SGlyphRun& run = runs[i];
    if (x >= run.x && x < run.x + run.length)
      return run.offset == kSolidRun ? 255 : coverage[run.offset + std::size_t(x - run.x)];
  }
  return 0;
}

std::size_t SGlyph::GetBytes() const {
  return rowStarts.size() * sizeof(std::uint32_t) + runs.size() * sizeof(SGlyphRun) + coverage.size() +
         colors.size() * sizeof(std::uint32_t);
}

const SGlyph* CRealizedFont::Draw(char32_t character, bool turned, const FT_Vector& delta, const SRect& seen,
                                  bool& whole) {
  FT_GlyphSlot slot = m_face->face->glyph;
  whole = true;
  SGlyph glyph;
  if (slot->format == FT_GLYPH_FORMAT_BITMAP && slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
    if (!ScaleColorBitmap(*slot, m_bitmapScale ? m_bitmapScale : 1.0, seen, glyph, whole))
      return nullptr;
    if (!whole) {
      const SPixelBox part{glyph.left, -glyph.top - glyph.height, glyph.left + glyph.width, -glyph.top};
      if (const SGlyph* kept = FindPart(this, character, turned, delta, part))
        return kept;
      return KeepPart(SKeptPart{this, character, turned, delta, part, std::move(glyph), 0});
    }
    g_part = std::move(glyph);
    return &g_part;
  }
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
    if (FailedForMemory(FT_Render_Glyph(slot, m_face->renderMode)) != 0)
      return nullptr;
    glyph.left = slot->bitmap_left;
    glyph.top = -slot->bitmap_top;
    glyph.width = int(slot->bitmap.width);
    glyph.height = int(slot->bitmap.rows);
    if (!AddBitmapRuns(slot->bitmap, 0, 0, glyph))
      return nullptr;
    g_part = std::move(glyph);
    return &g_part;
  }
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  const SPixelBox pixels = PixelBoxOf(box, m_mono);
  // FreeType renders none beyond its bound (their bitmaps would not be
  // addressed by its positions).
  if (pixels.xMin < -kMaxGlyphReach || pixels.yMin < -kMaxGlyphReach || pixels.xMax >= kMaxGlyphReach ||
      pixels.yMax >= kMaxGlyphReach)
    return nullptr;
  // The part that can be seen, in the same axes.
  const SPixelBox part{std::max<FT_Pos>(pixels.xMin, seen.left), std::max<FT_Pos>(pixels.yMin, -FT_Pos(seen.bottom)),
                       std::min<FT_Pos>(pixels.xMax, seen.right), std::min<FT_Pos>(pixels.yMax, -FT_Pos(seen.top))};
  whole = part.xMin == pixels.xMin && part.xMax == pixels.xMax && part.yMin == pixels.yMin && part.yMax == pixels.yMax;
  // An upright glyph rendered whole is kept by its character, the others
  // among the parts.
  const bool byPart = turned || !whole;
  if (byPart)
    if (const SGlyph* kept = FindPart(this, character, turned, delta, part))
      return kept;
  if (part.xMin < part.xMax && part.yMin < part.yMax) {
    glyph.left = int(part.xMin);
    glyph.top = -int(part.yMax);
    glyph.width = int(part.xMax - part.xMin);
    glyph.height = int(part.yMax - part.yMin);
    bool rendered = false;
    if (!m_mono) {
      rendered = RenderGrey(slot->outline, pixels, part, glyph);
    } else if (std::size_t((pixels.xMax - pixels.xMin + 15) >> 4 << 1) * std::size_t(pixels.yMax - pixels.yMin) >
               kMaxWholeMonoBytes) {
      rendered = RenderMonoPart(slot->outline, pixels, part, glyph);
    } else if (FailedForMemory(FT_Render_Glyph(slot, m_face->renderMode)) == 0) {
      const int column = int(part.xMin) - slot->bitmap_left, firstRow = slot->bitmap_top - int(part.yMax);
      rendered = column >= 0 && firstRow >= 0 && column + glyph.width <= int(slot->bitmap.width) &&
                 firstRow + glyph.height <= int(slot->bitmap.rows) &&
                 AddBitmapRuns(slot->bitmap, column, firstRow, glyph);
    }
    if (!rendered)
      return nullptr;
  }
  // Else nothing of it can be seen (or it covers no pixel): no pixels.
  if (byPart)
    return KeepPart(SKeptPart{this, character, turned, delta, part, std::move(glyph), 0});
  g_part = std::move(glyph);
  return &g_part;
}

const SKeptGlyph& CRealizedFont::Keep(char32_t character, bool drawn, SGlyph&& glyph) {
  const std::size_t bytes = glyph.GetBytes() + sizeof(SKeptGlyph) + 4 * sizeof(void*);
  while (!g_kept.empty() && g_keptBytes + bytes > kMaxGlyphBytes) {
    const SKeptGlyph& last = g_kept.back();
    last.font->m_glyphs.erase(last.character);
    g_keptBytes -= last.bytes;
    g_kept.pop_back();
  }
  g_kept.push_front(SKeptGlyph{this, character, drawn, std::move(glyph), bytes});
  g_keptBytes += bytes;
  m_glyphs[character] = g_kept.begin();
  return g_kept.front();
}

const SGlyph* CRealizedFont::GetGlyph(char32_t character, const SRect& seen) {
  if (character < 0x20 || character == 0x7F || character == U' ')
    return nullptr;
  if ((character & kGlyphIndexFlag) && (character & ~kGlyphIndexFlag) >= FT_UInt(m_face->face->num_glyphs))
    return nullptr;
  if (const auto known = m_glyphs.find(character); known != m_glyphs.end()) {
    g_kept.splice(g_kept.begin(), g_kept, known->second);
    return known->second->drawn ? &known->second->glyph : nullptr;
  }
  // Past the call's bound it is not drawn (nor kept as one without pixels).
  if (!MayLoadGlyph())
    return nullptr;
  FT_Set_Transform(m_face->face, nullptr, nullptr);
  bool whole = true;
  const SGlyph* glyph = Load(character, false) ? Draw(character, false, FT_Vector{0, 0}, seen, whole) : nullptr;
  if (glyph && (!whole || glyph->GetBytes() > kMaxGlyphBytes / 4))
    return glyph;
  const SKeptGlyph& kept = Keep(character, glyph != nullptr, glyph ? std::move(g_part) : SGlyph{});
  return kept.drawn ? &kept.glyph : nullptr;
}

const SGlyph* CRealizedFont::GetTurnedGlyph(char32_t character, double fractionX, double fractionY,
                                            const SRect& seen) {
  if (character < 0x20 || character == 0x7F || character == U' ')
    return nullptr;
  const double angle = m_escapement * 3.14159265358979323846 / 1800.0;
  FT_Matrix matrix;
  matrix.xx = FT_Fixed(std::lround(std::cos(angle) * 65536.0));
  matrix.xy = FT_Fixed(std::lround(-std::sin(angle) * 65536.0));
  matrix.yx = FT_Fixed(std::lround(std::sin(angle) * 65536.0));
  matrix.yy = matrix.xx;
  // FreeType's y axis points up.
  FT_Vector delta{FT_Pos(std::lround(fractionX * 64.0)), FT_Pos(std::lround(-fractionY * 64.0))};
  FT_Set_Transform(m_face->face, &matrix, &delta);
  bool whole = true;
  const SGlyph* glyph = Load(character, true) ? Draw(character, true, delta, seen, whole) : nullptr;
  FT_Set_Transform(m_face->face, nullptr, nullptr);
  return glyph;
}

bool CRealizedFont::HasCharacter(char32_t character) {
  const bool first = character < std::size(m_firstPresent);
  if (first && m_firstPresent[character] != 2)
    return m_firstPresent[character] != 0;
  if (!first)
    if (const auto known = m_present.find(character); known != m_present.end())
      return known->second;
  const bool present = FT_Get_Char_Index(m_face->face, character) != 0;
  if (first) {
    m_firstPresent[character] = present ? 1 : 0;
  } else {
    if (m_present.size() >= kMaxKeptAdvances)
      m_present.clear();
    m_present[character] = present;
  }
  return present;
}

bool CRealizedFont::HasPrintableAscii() {
  if (m_printableAscii == 2) {
    m_printableAscii = 1;
    for (char32_t c = 0x20; c < 0x7F && m_printableAscii; ++c)
      m_printableAscii = HasCharacter(c) ? 1 : 0;
  }
  return m_printableAscii != 0;
}

ILayoutFont* CRealizedFont::GetFallback(char32_t character) { return FindFallback(character, false); }

ILayoutFont* CRealizedFont::GetColorFallback(char32_t character) { return FindFallback(character, true); }

ILayoutFont* CRealizedFont::FindFallback(char32_t character, bool color) {
  // The list is sorted when a character is first missing (for most fonts
  // never).
  if (!m_fallbackFontsMade && !m_matchedName.empty()) {
    m_fallbackFontsMade = true;
    if (CFontEngine* engine = CFontEngine::Get())
      m_fallbackFonts = engine->GetFallbackFonts(m_description, m_matchedName.c_str());
  }
  if (!m_fallbackFonts)
    return nullptr;
  std::unordered_map<char32_t, ILayoutFont*>& known = color ? m_colorFallbackOf : m_fallbackOf;
  if (const auto found = known.find(character); found != known.end())
    return found->second;
  ILayoutFont* found = nullptr;
  // The first font of the list whose face has the character (fontconfig's
  // list and a face's own table can disagree).
  for (int place = m_fallbackFonts->Find(character); place >= 0 && !found;
       place = m_fallbackFonts->Find(character, place + 1)) {
    if (m_fallbacks.size() <= std::size_t(place))
      m_fallbacks.resize(std::size_t(place) + 1);
    std::shared_ptr<CRealizedFont>& font = m_fallbacks[std::size_t(place)];
    SMatchedFace face;
    if (!font && m_fallbackFonts->GetFace(place, face) && face.file != m_file)
      font = MakeFallback(face);
    if (font && (!color || font->IsColor()) && font->HasCharacter(character))
      found = font.get();
  }
  if (known.size() >= kMaxKeptAdvances)
    known.clear();
  known[character] = found;
  return found;
}

std::shared_ptr<CRealizedFont> CRealizedFont::MakeFallback(const SMatchedFace& face) const {
  CFontEngine* engine = CFontEngine::Get();
  if (!engine)
    return nullptr;
  // Fonts of other descriptions at the same sizes (labels of many families,
  // sizes of one label) fall back to one font: all that its face and sizes
  // leave of a description is its angle, weight, slant, lines and quality.
  std::string key = face.file + '\n' + std::to_string(face.index);
  for (const int value :
       {int(face.embolden), int(face.oblique), m_xppem, m_ppem, m_description.escapement,
        m_description.weight, int(m_description.italic), int(m_description.underline),
        int(m_description.strikeOut), int(m_description.quality), int(engine->GetGeneration())}) {
    key += ',';
    key += std::to_string(value);
  }
  if (auto known = engine->Fallbacks().Find(key))
    return known;
  std::shared_ptr<CRealizedFont> made(new CRealizedFont);
  if (!made->Open(m_description, face.file, face.index, face.embolden, face.oblique, m_xppem, m_ppem))
    return nullptr;
  made->m_family = face.family;
  engine->Fallbacks().Keep(key, made);
  return made;
}

CShapingFont* CRealizedFont::GetShapingFont() {
  if (!m_shaping)
    m_shaping = std::make_unique<CShapingFont>(m_face->face, m_face->size, m_face->loadFlags, m_embolden, m_bitmapScale,
                                               m_face->file->GetShapingFace());
  return m_shaping.get();
}

std::size_t GetKeptGlyphBytes() { return g_keptBytes; }

namespace {
// The scopes of text calls open, the outline points the call may still load,
// and those loaded within calls.
int g_callDepth = 0;
long g_callPointsLeft = 0;
long g_callPoints = 0;
} // namespace

CGlyphLoadScope::CGlyphLoadScope() {
  if (g_callDepth++ == 0)
    g_callPointsLeft = kMaxCallOutlinePoints;
}

CGlyphLoadScope::~CGlyphLoadScope() { --g_callDepth; }

bool MayLoadGlyph() { return g_callDepth == 0 || g_callPointsLeft > 0; }

void ChargeGlyphLoad(long points) {
  if (g_callDepth == 0)
    return;
  // A load counts as a point at least (a glyph without an outline).
  g_callPointsLeft -= points + 1;
  g_callPoints += points + 1;
}

long GetCallOutlinePoints() { return g_callPoints; }

int GetUnhintedAdvance(FT_Face face, unsigned glyph, bool embolden, double bitmapScale) {
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, bitmapScale ? FT_LOAD_COLOR : FT_LOAD_NO_HINTING, &advance) != 0)
    return 0;
  if (bitmapScale)
    return std::max(0, int(std::lround(double(advance) * bitmapScale / 65536.0)));
  // 16.16 pixels to 26.6, widened as FT_GlyphSlot_Embolden widens.
  FT_Pos scaled = FT_Pos((advance + 512) >> 10);
  if (embolden && scaled != 0)
    scaled += FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
  return std::max(0, int((scaled + 32) >> 6));
}

std::size_t GetKeptPartBytes() { return g_partBytes; }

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

std::string GetFontFileRefusal(const char* path) {
  CFontEngine* engine = CFontEngine::Get();
  return engine && path ? engine->Refusal(path) : std::string();
}

void ShutDownFontEngine() { CFontEngine::ShutDown(); }

void SetShareResolvedFonts(bool share) { g_shareResolvedFonts = share; }

std::size_t CountFallbackListsSorted() { return g_fallbackListsSorted; }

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
