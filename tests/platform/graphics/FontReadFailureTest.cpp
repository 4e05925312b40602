// A font file that is there but cannot be read for a reason of the system is
// a drawing failure (the text is drawn in the default font, and a program
// writing a picture refuses it); one that is gone is drawn in the default
// font as before, and is none.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "GdiTestSupport.h"
#include "TempDir.h"
#include "TinyFont.h"
#include "platform/graphics/DrawingFailures.h"
#include "platform/graphics/detail/SystemTables.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

// No file can be opened while it lives (every open fails with EMFILE).
class CNoDescriptorsLeft {
public:
  CNoDescriptorsLeft() {
    getrlimit(RLIMIT_NOFILE, &m_saved);
    rlimit none = m_saved;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_NOFILE, &none);
  }
  ~CNoDescriptorsLeft() { setrlimit(RLIMIT_NOFILE, &m_saved); }
  CNoDescriptorsLeft(const CNoDescriptorsLeft&) = delete;
  CNoDescriptorsLeft& operator=(const CNoDescriptorsLeft&) = delete;

private:
  rlimit m_saved{};
};

int MeasureA(HDC dc, HFONT font) {
  const HGDIOBJ old = SelectObject(dc, font);
  SSize size{};
  EXPECT_TRUE(GetTextExtentPoint32(dc, "A", 1, &size));
  SelectObject(dc, old);
  return size.cx;
}

HFONT MakeFontOf(const char* family) {
  SLogFont description;
  description.height = -40;
  std::snprintf(description.faceName, sizeof description.faceName, "%s", family);
  return CreateFontIndirect(&description);
}

TEST(FontReadFailure, OneThatCannotBeReadIsADrawingFailureOneGoneIsNot) {
  struct SCase {
    const char* name;
    bool gone; // else no descriptor is left to read it with
    std::uint64_t failures;
  };
  const SCase cases[] = {{"a file gone", true, 0}, {"no descriptor left", false, 1}};
  int index = 0;
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.name);
    const CTempDir temp;
    const std::string family = "Orrin Unreadable " + std::to_string(index++);
    const std::vector<std::uint8_t> bytes =
        MakeTinyFont(family, {{U'A', {{{100, 0}, {100, 300}, {900, 300}, {900, 0}}}}});
    const std::string path = temp.File("unreadable.ttf");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);

    // The default font, opened (and held) before: the text falls back to it.
    CSectionDC dc(32, 8, 8);
    const HFONT fallback = MakeFontOf(Detail::kDefaultFontFamily);
    const HGDIOBJ held = SelectObject(dc.DC(), fallback);
    SSize size{};
    ASSERT_TRUE(GetTextExtentPoint32(dc.DC(), "A", 1, &size));
    const int expected = size.cx;

    const HFONT font = MakeFontOf(family.c_str());
    const std::uint64_t before = GetDrawingFailureCount();
    int width = 0;
    if (test.gone) {
      ASSERT_EQ(std::remove(path.c_str()), 0);
      width = MeasureA(dc.DC(), font);
    } else {
      const CNoDescriptorsLeft none;
      width = MeasureA(dc.DC(), font);
    }
    EXPECT_EQ(GetDrawingFailureCount() - before, test.failures);
    EXPECT_EQ(width, expected);

    SelectObject(dc.DC(), held);
    DeleteObject(font);
    DeleteObject(fallback);
    RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
  }
}

TEST(FontReadFailure, EachFailureIsCountedAndSaidOnce) {
  const std::uint64_t before = GetDrawingFailureCount();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i)
    NoteDrawingFailure("the test's own failure", "a reason");
  NoteDrawingFailure("the test's other failure", nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(GetDrawingFailureCount() - before, 4u);
  EXPECT_EQ(said, "graphics: the test's own failure: a reason\ngraphics: the test's other failure\n");
}

} // namespace
