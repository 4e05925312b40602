// Hostile fonts for shaping, in skins that load them and show a long label
// in them, beside their legitimate neighbours: a font whose 'ccmp' doubles a
// glyph six times (64 glyphs a character, none advancing: 500,000 characters
// took 31 s and 1.6 GB, every glyph kept), one of 3,000 ligature lookups that
// never match (25,600 characters took 66 s). The fonts are made at test time
// (tests/support/ShapingFonts.h). Each skin is checked and drawn by orrin-skin
// as the plug-in's editor reads it, in plain builds in a child limited to
// 1 GB of address space and a 1 MB stack, and killed at 20 s (about 0.2 s
// each now; stretched in the sanitizers' builds).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pictures/Pictures.h"
#include "support/BoundedRun.h"
#include "support/TempDir.h"
#include "support/TestData.h"
#include "support/ShapingFonts.h"

namespace {

struct SShapingCase {
  const char* name;
  // The font's family and its file's bytes.
  const char* family;
  std::vector<std::uint8_t> (*font)(const std::string&, int);
  int parameter;
  // The label: its first characters, then ALEF to this many.
  const char* start;
  std::size_t characters;
  // What the render says of the font ("": nothing).
  const char* told;
};

const SShapingCase kShapingCases[] = {
    // (The skin's shaping meter runs out first.)
    {"doubling_six_times", "Orrin Doubling Six", OrrinTest::MakeDoublingFont, 6, "", 500000,
     "warning: The skin's texts took all the shaping work they may (400000000 steps of the fonts' lookups): the "
     "rest of its text is drawn unshaped."},
    {"doubling_three_times", "Orrin Doubling Three", OrrinTest::MakeDoublingFont, 3, "", 100000, ""},
    {"lookups_3000", "Orrin Lookups Many", OrrinTest::MakeLookupsFont, 3000, "\xD7\x90\xD7\x91", 25600,
     "graphics: the font 'Orrin Lookups Many' has 3000 lookups in its GSUB table, more than the 2048 a font is "
     "shaped with: its text is drawn unshaped"},
    {"lookups_30", "Orrin Lookups Few", OrrinTest::MakeLookupsFont, 30, "\xD7\x90\xD7\x91", 25600, ""},
};

class HostileShaping : public testing::TestWithParam<SShapingCase> {};

std::string ShapingCaseName(const testing::TestParamInfo<SShapingCase>& info) { return info.param.name; }

} // namespace

TEST_P(HostileShaping, ALongLabelInTheFontIsCheckedAndDrawnWithinBounds) {
  const SShapingCase& c = GetParam();
  const OrrinTest::CTempDir folder;
  {
    const std::vector<std::uint8_t> bytes = c.font(c.family, c.parameter);
    std::ofstream(folder.File("font.ttf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string label = c.start;
    while (label.size() < 2 * c.characters)
      label += "\xD7\x90";
    std::ofstream(folder.File("skin.xml"))
        << "<SKIN width=\"2000\" height=\"400\" background_color=\"#203040\" text_color=\"#ffffff\">"
        << "<LOAD_FONT file=\"font.ttf\"/><TEXT value=\"" << label << "\" font_face=\"" << c.family
        << "\" font_size=\"20\" width=\"2000\" height=\"40\"/></SKIN>";
  }
  const OrrinTest::SRunBounds bounds = OrrinTest::HostileFileBounds(folder.Path(), 20.0);
  const auto run = [&](const std::vector<std::string>& arguments) {
    OrrinTest::SRunResult result = OrrinTest::RunBounded(ORRIN_SKIN_TOOL, arguments, bounds);
    result.out += result.err;
    return result;
  };
  const OrrinTest::SRunResult check = run({"check", "--plugin", "skin.xml"});
  EXPECT_FALSE(check.timedOut);
  EXPECT_EQ(0, check.exitCode) << check.out;
  const OrrinTest::SRunResult render = run({"render", "--plugin", "--size", "2000x400", "--out", "out.png", "skin.xml"});
  EXPECT_FALSE(render.timedOut);
  ASSERT_EQ(0, render.exitCode) << render.out;
  if (*c.told)
    EXPECT_NE(std::string::npos, render.out.find(c.told)) << render.out;
  else
    EXPECT_EQ(std::string::npos, render.out.find("graphics:")) << render.out;
  // The label shows: white text on the background.
  OrrinTest::SPicture picture;
  ASSERT_TRUE(OrrinTest::LoadPng(folder.File("out.png"), picture));
  OrrinTest::SaveToLook(std::string("hostile_shaping_") + c.name, picture);
  int white = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      white += (picture.At(x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
  EXPECT_GT(white, 20);
}

INSTANTIATE_TEST_SUITE_P(Fonts, HostileShaping, testing::ValuesIn(kShapingCases), ShapingCaseName);
