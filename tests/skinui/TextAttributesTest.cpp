// Text attributes of skin elements: font arithmetic, colours, styles, and
// private font files shared by skins.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/TextAttributes.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "platform/graphics/Gdi.h"
#include "support/AttributeSets.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "support/TestData.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
using Orrin::CoreUtilities::CMemMessageLog;

namespace {

// Checks how skin attributes become font descriptions, colours and line styles, and how fonts
// behave across whole skins. The first tests call the reading functions directly, on a font from
// this helper or on plain strings, and need no skin. The later ones write a skin file into a
// temporary folder, parse it through a CSkin and then look at the log, the font file count or the
// face that GDI hands out. The last drives the elements handler by hand, where pushes and pops
// must pair up.
Graphics::CFontDescription Font(int height, int width) {
  Graphics::CFontDescription font;
  font.SetHeight(height);
  font.SetWidth(width);
  font.SetWeight(400);
  return font;
}

} // namespace

TEST(TextAttributes, FontSizeArithmetic) {
  const struct {
    OrrinTest::Attributes attributes;
    int height, width;
  } cases[] = {
      {{{"font_size", "12"}}, 12, 0},
      {{{"font_size", "50%"}}, 10, 4},
      {{{"font_size", "+3"}}, 23, 0},
      {{{"font_size", "-30"}}, 0, 0},     // an offset never goes below 0
      {{{"font_size", "-50%"}}, 0, 0},    // the offset rule wins over the per-cent sign
      {{{"font_size", "big"}}, 20, 8},    // no number: ignored
      {{{"font_height", "-30"}}, -10, 8}, // negative heights stay allowed
      {{{"font_height", "150%"}}, 30, 8},
      {{{"font_height", "+5"}}, 25, 8},
      {{{"font_width", "-2"}}, 20, 6},
      {{{"font_size", "10"}, {"font_height", "200%"}}, 20, 0}, // height applied last, relative to the new size
      // Sizes multiply in 64 bits and are clamped to a sane range.
      {{{"font_size", "2000000000%"}}, kMaxSkinFontSize, kMaxSkinFontSize},
      {{{"font_height", "99999999999"}}, kMaxSkinFontSize, 8},
      {{{"font_height", "-99999999999"}}, -kMaxSkinFontSize, 8},
      {{{"font_size", "+2147483647"}}, kMaxSkinFontSize, 0},
  };
  for (const auto& c : cases) {
    // A fresh 20 by 8 font for each row keeps results from adding up. A per-cent size scales both
    // sides, so 50% gives 10 by 4, while a plain or offset size sets the width to 0, so +3 gives
    // 23 by 0.
    Graphics::CFontDescription font = Font(20, 8);
    ApplyFontAttributes(font, OrrinTest::MakeAttributes(c.attributes));
    EXPECT_EQ(font.GetHeight(), c.height) << testing::PrintToString(c.attributes);
    EXPECT_EQ(font.GetWidth(), c.width) << testing::PrintToString(c.attributes);
  }
}

TEST(TextAttributes, FontKeywords) {
  Graphics::CFontDescription font = Font(20, 8);
  ApplyFontAttributes(font, OrrinTest::MakeAttributes({{"font_face", "Mono"}, {"font_weight", "bold"},
                                                       {"text_decoration", "underline"}, {"font_style", "italic"},
                                                       {"font_quality", "no_anti_alias"}, {"font_escapement", "90"}}));
  EXPECT_STREQ(font.GetFaceName(), "Mono");
  EXPECT_EQ(font.GetWeight(), 700);
  EXPECT_TRUE(font.GetUnderline());
  EXPECT_TRUE(font.GetItalic());
  EXPECT_EQ(font.GetQuality(), 3);
  EXPECT_FLOAT_EQ(font.GetAngle(), 90.0f);
  // This runs on the font that the first call left, so the old values show what a bad keyword
  // does. Weight 900 and decoration "blink" change nothing, but the escapement "up" sets the angle
  // back to 0 instead of keeping 90.
  ApplyFontAttributes(font, OrrinTest::MakeAttributes({{"font_weight", "900"}, {"text_decoration", "blink"},
                                                       {"font_quality", "cleartype"}, {"font_escapement", "up"}}));
  EXPECT_EQ(font.GetWeight(), 700);
  EXPECT_TRUE(font.GetUnderline());
  EXPECT_EQ(font.GetQuality(), 2);
  EXPECT_FLOAT_EQ(font.GetAngle(), 0.0f);
}

TEST(TextAttributes, ColoursAndStyles) {
  // The result holds red in its lowest byte: FF, 80, 00 in the text becomes 0x000080FF. Text
  // without the leading # or without digits gives back the second argument.
  EXPECT_EQ(ReadTextColor("#FF8000", 7), 0x000080FFu);
  EXPECT_EQ(ReadTextColor("FF8000", 7), 7u);
  EXPECT_EQ(ReadTextColor("#", 7), 7u);
  EXPECT_EQ(ReadTextColor(nullptr, 7), 7u);
  // Short text is read as one number, not as a first component: 12 is 0x000012, which is blue, and
  // blue lands in the third byte.
  EXPECT_EQ(ReadTextColor("#12", 0), 0x00120000u);
  const struct {
    const char* text;
    // Names match by case, so "DASH" falls back to 0, the same value as "solid" and as a null
    // text.
    int style;
  } pens[] = {{"dash", 1}, {"dot", 2}, {"dash_dot", 3}, {"dash_dot_dot", 4}, {"solid", 0}, {"DASH", 0}, {nullptr, 0}};
  for (const auto& p : pens)
    EXPECT_EQ(ParsePenStyle(p.text), p.style) << (p.text ? p.text : "(null)");
  EXPECT_EQ(ParseDrawStyle(OrrinTest::MakeAttributes({{"draw_style", "points"}})), 0);
  EXPECT_EQ(ParseDrawStyle(OrrinTest::MakeAttributes({{"draw_style", "wireframe"}})), 1);
  EXPECT_EQ(ParseDrawStyle(OrrinTest::MakeAttributes({})), 2);
}

TEST(TextAttributes, TheDefaultSkinFontIsNormalWeightWithoutUnderline) {
  // The face is compared with the GUI default instead of a fixed name, so the test holds whatever
  // that default is.
  const Graphics::IFontDescription& font = GetDefaultSkinFontDescription();
  EXPECT_EQ(font.GetWeight(), 400);
  EXPECT_FALSE(font.GetUnderline());
  EXPECT_STREQ(font.GetFaceName(), Graphics::GetDefaultGUIFontDescription().GetFaceName());
}

namespace {

// Members are built in this order and destroyed in reverse. The log comes first because the other
// three take its address, and the factory comes last because it refers to the parser and the
// window.
struct CSkin {
  CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  CSkinUIFactory factory{&log, &parser, window, nullptr};
};

// A copy of the test font with its own family name, so that only the
// private file can provide it.
std::string WriteProbeFont(const OrrinTest::CTempDir& dir) {
  // Needs DejaVu Sans installed at this path; without it the data stays empty and the written file
  // provides no family.
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Replaces each occurrence in place and goes on searching behind the new text, so it ends even
  // if the replacement contained the search text.
  const auto replace = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + to.size()))
      data.replace(at, from.size(), to);
  };
  // Both names have 11 characters, so the file keeps its length and the offsets stored in its
  // tables still point to the right places.
  replace("DejaVu Sans", "Orrin Skinf");
  // The same name in two-byte characters. The length 21 (11 letters and 10 zero bytes between
  // them) must be given, since a string made from the bare literal would stop at the first zero.
  replace(std::string("D\0e\0j\0a\0V\0u\0 \0S\0a\0n\0s", 21), std::string("O\0r\0r\0i\0n\0 \0S\0k\0i\0n\0f", 21));
  const std::string path = dir.File("probe.ttf");
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // path is returned.
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

// The face a font request for the family gets.
std::string FaceOf(const char* family) {
  using namespace Orrin::Platform;
  SLogFont request;
  // A negative height asks for a character height of 16 rather than a cell height.
  request.height = -16;
  std::strncpy(request.faceName, family, kLfFaceSize - 1);
  const HFONT font = CreateFontIndirect(&request);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  char name[64] = {};
  // GDI picks a substitute for an unknown family instead of failing, so the selected face has to
  // be read back to see whether the family was found.
  GetTextFace(dc, sizeof name, name);
  // The font must leave the device context before it is deleted, so the old object goes back
  // first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return name;
}

} // namespace

TEST(TextAttributes, TwoSkinsShareAPrivateFontFile) {
  OrrinTest::CTempDir dir;
  WriteProbeFont(dir);
  const std::string skin = dir.File("skin.xml");
  // Each skin names the file twice, so unloading has to balance repeated loads within one skin as
  // well as loads by two skins.
  std::ofstream(skin) << R"(<SKIN><LOAD_FONT file="probe.ttf"/><LOAD_FONT file="probe.ttf"/></SKIN>)";
  // If the family were already known, the later checks would prove nothing about the private file.
  ASSERT_NE(FaceOf("Orrin Skinf"), "Orrin Skinf");
  auto first = std::make_unique<CSkin>();
  auto second = std::make_unique<CSkin>();
  ASSERT_TRUE(first->factory.Parse(skin.c_str())) << testing::PrintToString(OrrinTest::Messages(first->log));
  ASSERT_TRUE(second->factory.Parse(skin.c_str()));
  EXPECT_EQ(FaceOf("Orrin Skinf"), "Orrin Skinf");
  // Unloading either skin leaves the font the other still uses.
  first.reset();
  EXPECT_EQ(FaceOf("Orrin Skinf"), "Orrin Skinf");
  // The first skin let go of the font by being destroyed; this one does so by unloading its data
  // while its window lives on.
  second->window.GetSkinData().Unload();
  EXPECT_NE(FaceOf("Orrin Skinf"), "Orrin Skinf");
}

TEST(TextAttributes, LoadFontFailures) {
  OrrinTest::CTempDir dir;
  std::ofstream(dir.File("notafont.ttf")) << "plain text";
  std::filesystem::create_directory(dir.File("folder.ttf"));
  ASSERT_EQ(mkfifo(dir.File("pipe.ttf").c_str(), 0600), 0);
  // A font whose drawing may cost more than any real font's.
  std::filesystem::copy_file(OrrinTest::GetTestDataFolder() + "/fuzz/font/refused-cblc-of-257-strikes.ttf",
                             dir.File("strikes.ttf"));
  const struct {
    const char* element;
    const char* message;
  } cases[] = {
      {R"(<LOAD_FONT/>)", "Cannot load font. \"file\" attribute missing."},
      {R"(<LOAD_FONT file="missing.ttf"/>)", "Could not load font "},
      {R"(<LOAD_FONT file="notafont.ttf"/>)", "Could not load font "},
      {R"(<LOAD_FONT file="folder.ttf"/>)", "Could not load font "},
      // A pipe would block a reader forever: it is never opened.
      {R"(<LOAD_FONT file="pipe.ttf"/>)", "Could not load font "},
      {R"(<LOAD_FONT file="strikes.ttf"/>)",
       "strikes.ttf: its CBLC table has 257 strikes, more than the 256 a font may have; its text is drawn in other "
       "fonts"},
  };
  for (const auto& c : cases) {
    // A new skin for each row starts with an empty log, so the count of 1 belongs to this element
    // alone.
    CSkin skin;
    const std::string path = dir.File("skin.xml");
    std::ofstream(path) << "<SKIN>" << c.element << "</SKIN>";
    EXPECT_FALSE(skin.factory.Parse(path.c_str())) << c.element;
    EXPECT_EQ(OrrinTest::CountMessages(skin.log, 0, c.message), 1) << c.element;
    // A refused file must not stay in the skin's list, not even the strikes font, which is refused
    // for its content.
    EXPECT_EQ(skin.window.GetSkinData().GetFontFileCount(), 0) << c.element;
  }
}

TEST(TextAttributes, ElementsInheritTheirParentsFont) {
  CSkin skin;
  CSkinUIElementsHandler& handler = skin.factory.GetHandler();
  handler.PushTextAttributes(OrrinTest::MakeAttributes({{"font_size", "20"}, {"text_color", "#0000FF"}}));
  // The per cent applies to the parent's 20 and gives 10. No colour is given here, so the parent's
  // blue stays, stored as 0x00FF0000.
  handler.PushTextAttributes(OrrinTest::MakeAttributes({{"font_size", "50%"}}));
  EXPECT_EQ(handler.GetCurrentFont().GetHeight(), 10);
  EXPECT_EQ(handler.GetCurrentTextColor(), 0x00FF0000u);
  handler.PopElement();
  EXPECT_EQ(handler.GetCurrentFont().GetHeight(), 20);
  CSkinUIElementsHandler::CHandlerState state;
  // Captured after one pop, the state holds the outer element's font, 20, and not the popped 10.
  handler.CaptureState(state);
  EXPECT_EQ(state.font.GetHeight(), 20);
  handler.PopElement();
  EXPECT_EQ(handler.GetCurrentFont().GetWeight(), 400);
}
