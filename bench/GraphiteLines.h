#pragma once
// Lines in faces that HarfBuzz shapes with their Graphite tables (shaping
// reaches across blanks, so such a line is laid out whole), as an edit box
// holds them: words of the face's script and a blank, n characters in all,
// and the letter a key types at the line's end; a DejaVu Sans line of Latin
// with one Myanmar word (from Padauk, the fallback) in its middle. Installed
// fonts: fonts-sil-harmattan, fonts-sil-awami-nastaliq, fonts-sil-padauk.
// For bench_windowing's edit box and bench_pango_layout's Pango layouts.

#include <string>

namespace OrrinBench {

struct SGraphiteLine {
  const char* name;
  const char* face;
  const char* word;
  const char* typed;
};

inline constexpr SGraphiteLine kGraphiteLines[] = {
    {"Harmattan", "Harmattan", "\u0645\u0631\u062D\u0628\u0627", "\u0628"},
    {"Awami Nastaliq", "Awami Nastaliq", "\u0645\u0631\u062D\u0628\u0627", "\u0628"},
    {"Padauk", "Padauk", "\u1019\u103C\u1014\u103A\u1019\u102C", "\u1000"},
    {"DejaVu Latin, a Padauk word", "DejaVu Sans", "lorem", "x"},
};

inline std::string MakeGraphiteLine(int kind, int characters) {
  const SGraphiteLine& line = kGraphiteLines[kind];
  std::string text;
  for (int count = 0; count < characters; count += 6)
    text += std::string(line.word) + " ";
  if (kind == 3)
    text.insert(text.size() / 2, "\u1019\u103C\u1014\u103A\u1019\u102C ");
  return text;
}

} // namespace OrrinBench
