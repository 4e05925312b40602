// A picture that cannot be encoded says why: a window's PNG made without the
// memory for a band of its rows or for its bytes fails with "not enough
// memory" (the tools' messages name it), and leaves no bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gui/WindowCapture.h"
#include "platform/gui/WindowSystem.h"
#include "support/alloc/AllocationCounter.h"

namespace Orrin::Platform {
namespace {

using OrrinTest::CFailAllocation;

TEST(CaptureAllocation, APictureWithoutTheMemoryToEncodeItSaysSo) {
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = &DefWindowProc;
  windowClass.lpszClassName = "OrrinCaptureAllocationTestClass";
  RegisterClass(&windowClass); // once; a second registration is refused
  const HWND top = CreateWindowEx(0, windowClass.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  PumpUntilIdle();
  std::vector<std::uint8_t> whole;
  ASSERT_TRUE(EncodeWindowPNG(top, whole));
  std::size_t failures = 0;
  for (std::size_t k = 1;; ++k) {
    std::vector<std::uint8_t> bytes;
    const char* why = "";
    bool encoded = false;
    {
      CFailAllocation failing(k);
      encoded = EncodeWindowPNG(top, bytes, false, &why);
      if (!failing.HasFailed())
        break;
    }
    ++failures;
    EXPECT_FALSE(encoded) << k;
    EXPECT_STREQ(why, kPngNoMemory) << k;
    EXPECT_TRUE(bytes.empty()) << k;
  }
  EXPECT_GE(failures, 3u) << "the band, a row and the bytes";
  std::vector<std::uint8_t> bytes;
  const char* why = "";
  ASSERT_TRUE(EncodeWindowPNG(top, bytes, false, &why));
  EXPECT_EQ(bytes, whole);
  DestroyWindow(top);
  EXPECT_FALSE(EncodeWindowPNG(top, bytes, false, &why));
  EXPECT_STREQ(why, kPngWindowChanged);
  EXPECT_FALSE(EncodePNG(SWindowImage{}, bytes, &why));
  EXPECT_STREQ(why, kPngNoPixels);
}

} // namespace
} // namespace Orrin::Platform
