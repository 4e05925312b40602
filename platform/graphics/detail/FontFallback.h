#pragma once
// The fonts a font falls back to for the characters it lacks: fontconfig's
// list of the fonts that match its description, best first (as desktop
// toolkits take it), each with the characters it has. A character is drawn
// in the first font of the list that has it.
// Used under the layer's lock only.

#include <fontconfig/fontconfig.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace Orrin::Platform::Detail {

// A face fontconfig chose for a description: its file, face index and
// family, and whether the description's bold and italic must be made up.
struct SMatchedFace {
  std::string file;
  int index = 0;
  std::string family;
  bool embolden = false;
  bool oblique = false;
};

// Reads a face fontconfig matched (or sorted and prepared) for a description
// of the weight (1 to 1000) and italic; false when it names no file.
bool ReadMatchedFace(FcPattern* match, int weight, bool italic, SMatchedFace& face);

class CFallbackFonts {
public:
  // The fonts of the sets (the earlier sets win equal matches) sorted by how
  // well they match the pattern (substituted already), without those that
  // add no character to the ones before them.
  CFallbackFonts(FcConfig* config, FcFontSet** sets, int count, FcPattern* pattern, int weight, bool italic);
  ~CFallbackFonts();
  CFallbackFonts(const CFallbackFonts&) = delete;
  CFallbackFonts& operator=(const CFallbackFonts&) = delete;

  // The place in the list of the first font from a place on that has the
  // character; -1 when none has it. Only the fonts with characters in the
  // character's page of 256 are asked (a list of thousands of fonts of a few
  // characters each was walked whole for each character).
  int Find(char32_t character, int from = 0) const;
  // The face of the font at a place of the list.
  bool GetFace(int place, SMatchedFace& face) const;
  int GetCount() const { return int(m_charsets.size()); }

private:
  FcConfig* m_config = nullptr;
  // The pattern, as fontconfig writes it as a name: parsed again for each
  // face asked for. A list lives as long as a font that falls back to it,
  // which may be the process (the stock fonts); fontconfig keeps a pattern's
  // values by their offset from the pattern, where the leak checkers see no
  // pointer, so a pattern kept would show as lost.
  std::string m_pattern;
  FcFontSet* m_sorted = nullptr;
  // The characters of each font of the list (owned by its pattern).
  std::vector<FcCharSet*> m_charsets;
  // The places of the fonts with characters in each page of 256 characters
  // (by the page's first character / 256), in the list's order; made when
  // first asked.
  mutable std::unordered_map<FcChar32, std::vector<int>> m_pages;
  mutable bool m_pagesMade = false;
  int m_weight;
  bool m_italic;
};

} // namespace Orrin::Platform::Detail
