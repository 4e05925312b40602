// Shaping is counted on the thread's meter from the work HarfBuzz does: the
// lookups it applies to each buffer, weighed by what each may do at a glyph.
// The count is the same every time and grows as the text; text laid out
// without HarfBuzz counts nothing. When the meter runs out inside a line,
// the rest of the line is drawn unshaped, and that line is not drawn again
// from what was kept of it.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "ShapingFonts.h"
#include "TempDir.h"
#include "platform/graphics/ShapingMeter.h"
#include "platform/graphics/detail/TextLayout.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

class ShapingMeter : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_temp = new CTempDir;
    s_font = s_temp->File("lookups.ttf");
    const std::vector<std::uint8_t> bytes = MakeLookupsFont("Orrin Meter Lookups", 30);
    std::ofstream(s_font, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(AddFontResourceEx(s_font.c_str(), kFrPrivate, nullptr), 1);
  }
  static void TearDownTestSuite() {
    RemoveFontResourceEx(s_font.c_str(), kFrPrivate, nullptr);
    delete s_temp;
  }

  // A line of text in a family (12 pixels), white on black, drawn on a
  // meter (null: none).
  class CLabel {
  public:
    explicit CLabel(const char* family) : m_target(32, 4000, 20) {
      SLogFont description;
      description.height = -12;
      std::strcpy(description.faceName, family);
      m_font = CreateFontIndirect(&description);
      m_previous = SelectObject(m_target.DC(), m_font);
      SetBkMode(m_target.DC(), kTransparent);
      SetTextColor(m_target.DC(), RGB(255, 255, 255));
    }
    ~CLabel() {
      SelectObject(m_target.DC(), m_previous);
      DeleteObject(m_font);
    }
    SPicture Draw(const std::string& text, CShapingMeter* meter) {
      m_target.Fill32(0xFF000000);
      const CShapingMeterScope scope(meter);
      TextOut(m_target.DC(), 0, 2, text.c_str(), int(text.size()));
      return m_target.Capture();
    }

  private:
    CSectionDC m_target;
    HFONT m_font;
    HGDIOBJ m_previous;
  };

  // The text drawn in the family on the meter, nothing kept from lines laid
  // out before.
  static SPicture Draw(const std::string& text, const char* family, CShapingMeter* meter) {
    Detail::ForgetKeptLines();
    return CLabel(family).Draw(text, meter);
  }
  // What drawing the text takes of an unbounded meter.
  static std::uint64_t Count(const std::string& text, const char* family) {
    CShapingMeter meter;
    Draw(text, family, &meter);
    return meter.GetUsed();
  }

  static inline CTempDir* s_temp = nullptr;
  static inline std::string s_font;
};

// ALEF and BET n times, ALEF and BET joined into one glyph by the font's
// first lookup.
std::string Pairs(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "\xD7\x90\xD7\x91";
  return text;
}

TEST_F(ShapingMeter, CountsTheWorkHarfBuzzDoesAsTheTextGrows) {
  const char* lookups = "Orrin Meter Lookups";
  std::string arabic;
  for (int i = 0; i < 20; ++i)
    arabic += "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 ";
  const struct {
    const char* what;
    std::string text;
    const char* family;
    bool counted;
  } cases[] = {
      {"Hebrew in a font of 30 costly lookups", Pairs(60), lookups, true},
      {"Arabic in DejaVu Sans", arabic, "DejaVu Sans", true},
      {"Latin, laid out without HarfBuzz", "Peak hold level", "DejaVu Sans", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t once = Count(c.text, c.family);
    EXPECT_EQ(once > 0, c.counted) << once;
    EXPECT_EQ(Count(c.text, c.family), once);
    // Twice the text, about twice the work (the messages of a buffer's
    // lookups, counted once, less; those of its glyphs, which bring the
    // whole buffer up to date, more).
    const std::uint64_t twice = Count(c.text + " " + c.text, c.family);
    EXPECT_GE(twice, once + once / 2);
    EXPECT_LE(twice, 2 * once + once / 2);
  }
  // The costly font: each of its 29 lookups of ligatures of 64 glyphs that
  // never match weighs 66 steps at each ALEF (a step, one for its subtable
  // and those of the ligature tried there); the first one, which joins ALEF
  // and BET, less at each; and the messages, some 50 steps each (for each
  // lookup and each ligature). At the glyphs ALEF and BET were joined into,
  // which no ligature starts at, each lookup weighs two steps.
  std::string text = "\xD7\x90\xD7\x91";
  for (int i = 0; i < 60; ++i)
    text += "\xD7\x90";
  EXPECT_GE(Count(text, lookups), 29u * 66 * 60);
  EXPECT_LE(Count(text, lookups), 29u * 66 * 61 + 61 * 66 + 200 * 50);
  EXPECT_LE(Count(Pairs(60), lookups), 29u * 2 * 60 + 120 * 66 + 200 * 50);
}

// A table of fonts and texts on a meter of a hundredth of a skin's, each
// text 4,000 characters (400,000 in a skin's): real text is shaped whole,
// also in a font whose costly rules start at a few of the text's glyphs (as
// a Nastaliq font's contexts: counted at their most at every glyph of a
// text that has one of those, it ran out); text that makes a font do its
// costliest work at every glyph runs out.
TEST_F(ShapingMeter, RealTextIsShapedWholeWhereCostlyWorkRunsOut) {
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> made = {
      {"Orrin Meter Rare Rules", MakeRareRulesFont("Orrin Meter Rare Rules", 100)},
      {"Orrin Meter Skipped", MakeSkippedExtensionFont("Orrin Meter Skipped", 30)}};
  std::vector<std::string> files;
  for (const auto& [family, bytes] : made) {
    files.push_back(s_temp->File(family + ".ttf"));
    std::ofstream(files.back(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(AddFontResourceEx(files.back().c_str(), kFrPrivate, nullptr), 1);
  }
  const auto repeated = [](const std::string& unit) {
    std::string text;
    for (std::size_t characters = 0; characters < 4000;) {
      text += unit;
      for (const char c : unit)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return text;
  };
  const std::string arabic = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 ";
  const std::string hebrew = "\xD7\xA9\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D ";
  const std::string alefs = "\xD7\x90\xD7\x90\xD7\x90\xD7\x90\xD7\x90\xD7\x90\xD7\x90 ";
  const struct {
    const char* what;
    const char* family;
    std::string text;
    bool runsOut;
  } cases[] = {
      {"Arabic in DejaVu Sans", "DejaVu Sans", repeated(arabic), false},
      {"pointed Hebrew in DejaVu Sans", "DejaVu Sans", repeated(hebrew), false},
      {"Arabic in a face with Graphite tables", "Harmattan", repeated(arabic), false},
      {"Hebrew where costly rules start at one character in 20", "Orrin Meter Rare Rules",
       repeated("\xD7\x90\xD7\x91\xD7\x90\xD7\x91 \xD7\x90\xD7\x91\xD7\x90\xD7\x91 \xD7\x90\xD7\x91\xD7\x90"
                "\xD7\x91 \xD7\x90\xD7\x91\xD7\x90\xD7\x92 "),
       false},
      {"ALEFs in a font of 30 costly lookups", "Orrin Meter Lookups", repeated(alefs), true},
      {"the same, its first lookup skipped", "Orrin Meter Skipped", repeated(alefs), true},
      {"GIMELs where the costly rules start", "Orrin Meter Rare Rules", repeated("\xD7\x92\xD7\x92 "), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CShapingMeter meter(CShapingMeter::kDefaultLimit / 100);
    Draw(c.text, c.family, &meter);
    EXPECT_EQ(meter.IsSpent(), c.runsOut) << meter.GetUsed();
  }
  for (const std::string& file : files)
    RemoveFontResourceEx(file.c_str(), kFrPrivate, nullptr);
}

// A line the meter runs out in: of a long one (HarfBuzz shapes a few
// hundred characters at a time) the first pieces shaped, the rest unshaped;
// a short one unshaped whole. On a meter with work left again each is shaped
// whole, not drawn from what the text calls kept of it.
TEST_F(ShapingMeter, ALineTheMeterRanOutInIsDrawnUnshapedFromThereAndNotKept) {
  const char* lookups = "Orrin Meter Lookups";
  for (const int pairs : {600, 60}) {
    SCOPED_TRACE(pairs);
    const std::string text = Pairs(pairs);
    CShapingMeter whole;
    const SPicture shaped = Draw(text, lookups, &whole);
    CShapingMeter none(0);
    const SPicture unshaped = Draw(text, lookups, &none);
    EXPECT_TRUE(none.IsSpent());
    EXPECT_EQ(none.GetUsed(), 0u);
    ASSERT_NE(shaped.pixels, unshaped.pixels);

    CShapingMeter half(whole.GetUsed() / 2);
    Detail::ForgetKeptLines();
    // On the meter that runs out, then on one with work left (what the text
    // calls keep not forgotten between).
    CShapingMeter fresh;
    CLabel label(lookups);
    const SPicture drawn[] = {label.Draw(text, &half), label.Draw(text, &fresh)};
    EXPECT_TRUE(half.IsSpent());
    EXPECT_LE(half.GetUsed(), half.GetLimit());
    EXPECT_NE(drawn[0].pixels, shaped.pixels);
    EXPECT_EQ(drawn[0].pixels == unshaped.pixels, pairs == 60);
    EXPECT_EQ(drawn[1].pixels, shaped.pixels);
  }
}

// The meter's owner is told once that it ran out, when the scope that set
// it ends; a meter emptied tells again.
TEST_F(ShapingMeter, TellsItsOwnerOnceWhenItRanOut) {
  CShapingMeter meter(10);
  int told = 0;
  meter.SetSpentCall([&] { ++told; });
  Draw(Pairs(20), "Orrin Meter Lookups", &meter);
  EXPECT_EQ(told, 1);
  Draw(Pairs(20), "Orrin Meter Lookups", &meter);
  EXPECT_EQ(told, 1);
  meter.Reset();
  EXPECT_FALSE(meter.IsSpent());
  Draw(Pairs(20), "Orrin Meter Lookups", &meter);
  EXPECT_EQ(told, 2);
}

} // namespace
