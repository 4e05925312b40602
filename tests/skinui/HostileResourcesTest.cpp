// Hostile skins of pictures and fonts (tests/data/skins/hostile-resources,
// every skin there is a case): one huge picture under many spellings of its
// path, pictures past a skin's budget, one font file loaded under 1,900
// spellings, text turned by angles beyond the escapement's range. Each is
// checked and drawn by orrin-skin as the plug-in's editor reads it, and ends
// with its outcome; in plain builds in a child limited to 1 GB of address
// space and a 1 MB stack (the sanitizers reserve address space of their own).
// The wall-clock limit only catches a hang.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pictures/Pictures.h"
#include "support/BoundedRun.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

const std::string kResourceCorpus = OrrinTest::GetTestDataFolder() + "/skins/hostile-resources";

// Runs orrin-skin in the corpus folder as a host with little to spare would:
// in 1 GB of address space, on a stack of 1 MB; its output and errors
// together.
OrrinTest::SRunResult RunTool(const std::vector<std::string>& arguments) {
  const OrrinTest::SRunBounds bounds = OrrinTest::HostileFileBounds(kResourceCorpus);
  OrrinTest::SRunResult run = OrrinTest::RunBounded(ORRIN_SKIN_TOOL, arguments, bounds);
  run.out += run.err;
  return run;
}

// The pixels of the colour, or (other) of any other colour.
int CountPixels(const OrrinTest::SPicture& picture, std::uint32_t rgb, bool other) {
  int count = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      count += ((picture.At(x, y) & 0xFFFFFF) == rgb) != other;
  return count;
}

constexpr std::uint32_t kResourceBackground = 0x203040;

struct SResourceCase {
  const char* file;
  // What render --plugin ends with: 0 drawn, 1 refused.
  int renderExit;
  // Parts of its report, one per line.
  std::vector<const char*> messages;
  // A colour the drawing holds (or, with other, a colour it holds beside),
  // and how many pixels of it at least.
  std::uint32_t color;
  bool other;
  int pixels;
};

const SResourceCase kResourceCases[] = {
    // Sixteen spellings of one 8192 x 8192 picture: decoded once, drawn as
    // sixteen 8 x 8 orange squares.
    {"picture-spellings.xml", 0, {}, 0xFF8000, false, 16 * 64},
    // Three such pictures, and a mask: the first takes the whole budget.
    {"pictures-over-budget.xml",
     1,
     {"pictures-over-budget.xml: line 7: IMAGE: the picture 'pictures/huge-1.png' is not loaded: it takes 256 MiB "
      "decoded, more than the 0 bytes left of the 256 MiB that a skin's pictures may take.",
      "pictures-over-budget.xml: line 9: IMAGE: the picture 'pictures/huge-2.png' is not loaded",
      "pictures-over-budget.xml: line 10: IMAGE: the picture 'pictures/huge-0.png' with the mask "
      "'pictures/../pictures/huge-0.png' is not loaded: it takes 256 MiB decoded"},
     0,
     false,
     0},
    // The font's "O" is a filled square: three of them, white.
    {"font-spellings.xml", 0, {}, 0xFFFFFF, false, 3 * 60},
    // Every text drawn, turned or upright.
    {"font-angles-huge.xml", 0, {}, kResourceBackground, true, 6 * 40},
};

class HostileResources : public testing::TestWithParam<SResourceCase> {};

std::string ResourceCaseName(const testing::TestParamInfo<SResourceCase>& info) {
  return OrrinTest::GetCaseName(info.param.file);
}

} // namespace

TEST_P(HostileResources, CheckedAndDrawnWithinBoundsEndWithTheirOutcome) {
  const SResourceCase& c = GetParam();
  const OrrinTest::SRunResult check = RunTool({"check", "--plugin", c.file});
  EXPECT_FALSE(check.timedOut);
  EXPECT_EQ(0, check.exitCode) << check.out;
  const OrrinTest::CTempDir folder;
  const std::string png = folder.File("out.png");
  const OrrinTest::SRunResult render = RunTool({"render", "--plugin", "--size", "320x120", "--out", png, c.file});
  EXPECT_FALSE(render.timedOut);
  EXPECT_EQ(c.renderExit, render.exitCode) << render.out;
  for (const char* message : c.messages)
    EXPECT_NE(std::string::npos, render.out.find(message)) << render.out;
  if (c.renderExit != 0)
    return;
  OrrinTest::SPicture picture;
  ASSERT_TRUE(OrrinTest::LoadPng(png, picture));
  OrrinTest::SaveToLook("hostile_" + OrrinTest::GetCaseName(c.file), picture);
  EXPECT_GE(CountPixels(picture, c.color, c.other), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileResources, testing::ValuesIn(kResourceCases), ResourceCaseName);

TEST(HostileResourcesCorpus, EverySkinIsACase) {
  std::set<std::string> listed;
  for (const SResourceCase& c : kResourceCases)
    listed.insert(c.file);
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(kResourceCorpus))
    if (entry.is_regular_file() && entry.path().extension() == ".xml")
      present.insert(entry.path().filename().string());
  EXPECT_EQ(listed, present);
}
