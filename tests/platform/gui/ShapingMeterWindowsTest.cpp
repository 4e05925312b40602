// A window's shaping meter is charged by the text its procedure draws while
// it handles a message, and by the windows inside it without a meter of
// their own; the text of other windows charges nothing to it.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ShapingFonts.h"
#include "TempDir.h"
#include "WindowTestSupport.h"
#include "platform/graphics/ShapingMeter.h"
#include "platform/graphics/detail/TextLayout.h"
#include "platform/gui/Controls.h"

namespace Orrin::Platform::Testing {
namespace {

using ShapingMeterWindows = CWindowTest;

TEST_F(ShapingMeterWindows, AWindowsMeterCountsTheTextItAndTheWindowsInsideItDraw) {
  InitCommonControls();
  const OrrinTest::CTempDir temp;
  const std::string file = temp.File("lookups.ttf");
  const std::vector<std::uint8_t> bytes = OrrinTest::MakeLookupsFont("Orrin Window Lookups", 30);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_EQ(AddFontResourceEx(file.c_str(), kFrPrivate, nullptr), 1);
  SLogFont description;
  description.height = -12;
  std::strcpy(description.faceName, "Orrin Window Lookups");
  const HFONT font = CreateFontIndirect(&description);
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += "\xD7\x90\xD7\x91";

  CShapingMeter meter, inner;
  const HWND metered = CreateTop(RECT{0, 0, 300, 100});
  const HWND plain = CreateTop(RECT{0, 200, 300, 300});
  const HWND own = CreateChild(metered, RECT{0, 50, 300, 100});
  ASSERT_TRUE(SetWindowShapingMeter(metered, &meter));
  ASSERT_TRUE(SetWindowShapingMeter(own, &inner));
  // A label inside each: the first two count on the window's meter (the
  // second through a window of its own between), the third on the child's
  // own, the last on none.
  const HWND middle = CreateChild(metered, RECT{0, 0, 300, 50});
  std::vector<HWND> labels;
  for (const HWND parent : {metered, middle, own, plain}) {
    labels.push_back(Create(WC_STATIC, WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 20}, parent, 0, text.c_str()));
    ASSERT_NE(labels.back(), nullptr);
    SendMessage(labels.back(), WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  Detail::ForgetKeptLines();
  std::vector<std::uint64_t> used;
  for (const HWND label : labels) {
    const std::uint64_t before = meter.GetUsed() + inner.GetUsed();
    InvalidateRect(label, nullptr, true);
    PumpUntilIdle();
    Detail::ForgetKeptLines();
    used.push_back(meter.GetUsed() + inner.GetUsed() - before);
  }
  EXPECT_GT(used[0], 0u);
  EXPECT_EQ(used[1], used[0]);
  EXPECT_EQ(used[2], used[0]);
  EXPECT_EQ(used[3], 0u);
  EXPECT_EQ(meter.GetUsed(), 2 * used[0]);
  EXPECT_EQ(inner.GetUsed(), used[0]);
  for (const HWND window : {metered, own})
    SetWindowShapingMeter(window, nullptr);
  for (const HWND window : {metered, plain})
    DestroyWindow(window);
  DeleteObject(font);
  RemoveFontResourceEx(file.c_str(), kFrPrivate, nullptr);
}

} // namespace
} // namespace Orrin::Platform::Testing
