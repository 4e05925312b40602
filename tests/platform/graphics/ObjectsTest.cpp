// Handles, drawing objects, selection and deletion, bitmaps and their sizes.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "GdiTestSupport.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

// Indexed sections get black and white as their first two colours.
HBITMAP MakeSection(int bits, int width, int height, void** pixels = nullptr) {
  SBitmapInfo info;
  info.header.width = width;
  info.header.height = height;
  info.header.bitCount = bits;
  // Only entry 1 is written, so entry 0 keeps the value SBitmapInfo starts with. Sizes and depths
  // go through unchecked, which lets the tests of refused sections use this helper and compare its
  // result with null.
  info.colors[1] = {255, 255, 255, 0};
  return CreateDIBSection(nullptr, &info, kDibRgbColors, pixels, nullptr, 0);
}

TEST(Objects, HandlesAreCheckedByKindAndLife) {
  const HPEN pen = CreatePen(kPsDash, 1, RGB(1, 2, 3));
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(GetObjectType(pen), kObjPen);
  SLogPen description;
  ASSERT_TRUE(GetObject(pen, description));
  EXPECT_EQ(description.style, kPsDash);
  EXPECT_EQ(description.color, RGB(1, 2, 3));
  SLogBrush brush;
  // The description read must match the handle's kind: a live pen is still refused when a brush
  // description is asked for.
  EXPECT_FALSE(GetObject(pen, brush)); // another kind
  EXPECT_TRUE(DeleteObject(pen));
  // The deleted handle is refused everywhere, also once its slot is reused.
  EXPECT_EQ(GetObjectType(pen), 0);
  EXPECT_FALSE(GetObject(pen, description));
  EXPECT_FALSE(DeleteObject(pen));
  // Made right after the deletion, this pen may take the freed slot. Its handle value must differ
  // all the same, or the old handle would silently name the new pen.
  const HPEN other = CreatePen(kPsSolid, 1, 0);
  EXPECT_NE(other, pen);
  EXPECT_FALSE(GetObject(pen, description));
  DeleteObject(other);
  // Made-up handles and a device context passed as an object.
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(std::uintptr_t(0x12345678))), 0);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(~std::uintptr_t(0))), 0);
  const HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetObjectType(dc), kObjDC);
  // A device context ends through DeleteDC alone. The refused DeleteObject leaves it alive, which
  // is why the first DeleteDC below still succeeds and only the second fails.
  EXPECT_FALSE(DeleteObject(dc));
  EXPECT_EQ(SelectObject(dc, dc), nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  // Calls on the dead device context report it through their own failure values, kClrInvalid here
  // and false below.
  EXPECT_EQ(SetTextColor(dc, 0), kClrInvalid);
  EXPECT_FALSE(MoveToEx(dc, 0, 0, nullptr));
}

TEST(Objects, LiveObjectsAreCounted) {
  // Stock objects are live before the test makes any, so each later count is compared with these
  // starting ones and not with fixed numbers.
  const int all = GetObjectsCount(0);
  const int bitmaps = GetObjectsCount(kObjBitmap);
  const int pens = GetObjectsCount(kObjPen);
  EXPECT_GT(pens, 0); // the stock pens
  const HBITMAP bitmap = MakeSection(32, 2, 2);
  const HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(bitmaps + 1, GetObjectsCount(kObjBitmap));
  EXPECT_EQ(pens, GetObjectsCount(kObjPen));
  // Kind 0 counts all kinds together, device contexts included: one bitmap and one device context
  // make two more.
  EXPECT_EQ(all + 2, GetObjectsCount(0));
  // A selected bitmap's handle ends with DeleteObject: it is no longer
  // counted, though the device context keeps the object.
  SelectObject(dc, bitmap);
  DeleteObject(bitmap);
  EXPECT_EQ(bitmaps, GetObjectsCount(kObjBitmap));
  DeleteDC(dc);
  // The bitmap left the count at DeleteObject and the device context at DeleteDC, so the total is
  // back where it began.
  EXPECT_EQ(all, GetObjectsCount(0));
  EXPECT_EQ(0, GetObjectsCount(12345));
}

TEST(Objects, BadDescriptionsAreRefused) {
  EXPECT_EQ(CreatePen(7, 1, 0), nullptr);
  const SLogBrush hatched{5, 0};
  EXPECT_EQ(CreateBrushIndirect(&hatched), nullptr);
  EXPECT_EQ(CreatePenIndirect(nullptr), nullptr);
  EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
  // Font fields are kept as given, face names terminated.
  SLogFont font;
  // The whole array is filled, leaving no terminator. The length read back, one less than the
  // array, shows that the last character gave way to a terminator.
  std::memset(font.faceName, 'x', sizeof font.faceName);
  const HFONT handle = CreateFontIndirect(&font);
  SLogFont read;
  ASSERT_TRUE(GetObject(handle, read));
  EXPECT_EQ(std::strlen(read.faceName), std::size_t(kLfFaceSize - 1));
  DeleteObject(handle);
}

TEST(Objects, SelectReturnsThePreviousObjectOfItsKind) {
  const HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetCurrentObject(dc, kObjPen), GetStockObject(kBlackPen));
  EXPECT_EQ(GetCurrentObject(dc, kObjBrush), GetStockObject(kWhiteBrush));
  EXPECT_EQ(GetCurrentObject(dc, kObjFont), GetStockObject(kDefaultGuiFont));
  SBitmap defaultBitmap;
  ASSERT_TRUE(GetObject(GetCurrentObject(dc, kObjBitmap), defaultBitmap));
  EXPECT_EQ(defaultBitmap.width, 1);
  EXPECT_EQ(defaultBitmap.bitsPixel, 1);
  // Only a section shows its pixel memory to callers; the default bitmap has a size and depth but
  // a null pointer.
  EXPECT_EQ(defaultBitmap.bits, nullptr);
  const HPEN pen = CreatePen(kPsSolid, 1, 0);
  const HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(SelectObject(dc, pen), GetStockObject(kBlackPen));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(kWhiteBrush));
  EXPECT_EQ(GetCurrentObject(dc, kObjPen), pen);
  // Each selection returns what it displaced, so the test's own pen comes back here and is out of
  // the device context before it is deleted.
  EXPECT_EQ(SelectObject(dc, GetStockObject(kNullPen)), pen);
  EXPECT_EQ(GetCurrentObject(dc, 99), nullptr);
  const HRGN region = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(SelectObject(dc, region), nullptr); // regions go through SelectClipRgn
  DeleteObject(region);
  DeleteObject(pen);
  // The brush is still selected at this point: its handle ends now, and DeleteDC then lets go of
  // the object.
  DeleteObject(brush);
  DeleteDC(dc);
}

TEST(Objects, StockObjectsCannotBeDeleted) {
  const HGDIOBJ white = GetStockObject(kWhiteBrush);
  // Deleting a stock object answers true but does nothing, so a true result does not prove that
  // the handle is gone.
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), kObjBrush);
  EXPECT_EQ(GetStockObject(kNullBrush), GetStockObject(kNullBrush));
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GetStockObject(9), nullptr);
  SLogFont font;
  ASSERT_TRUE(GetObject(GetStockObject(kDefaultGuiFont), font));
  EXPECT_STREQ(font.faceName, "DejaVu Sans");
  // By the GDI convention a negative height gives the size of the characters themselves, without
  // the internal leading, here 11 pixels.
  EXPECT_EQ(font.height, -11);
  EXPECT_EQ(font.weight, kFwNormal);
}

TEST(Objects, ASelectedObjectOutlivesItsHandle) {
  CSectionDC section(32, 4, 1);
  const HPEN red = CreatePen(kPsSolid, 1, RGB(255, 0, 0));
  SelectObject(section.DC(), red);
  EXPECT_TRUE(DeleteObject(red)); // the handle goes; the pen stays selected
  EXPECT_EQ(GetObjectType(red), 0);
  MoveToEx(section.DC(), 0, 0, nullptr);
  // LineTo leaves out its end point, so a line from 0 to 4 colours pixels 0 to 3 and just fills
  // the section's width.
  LineTo(section.DC(), 4, 0);
  // RGB keeps red in its lowest byte, while a 32-bit pixel has it in bits 16 to 23; drawing also
  // sets the top byte to 0xFF.
  EXPECT_EQ(section.Pixel32(3, 0), 0xFFFF0000u);
  EXPECT_EQ(SelectObject(section.DC(), red), nullptr); // cannot be selected again
  // Selecting another pen gives back the old handle, which stays refused.
  EXPECT_EQ(SelectObject(section.DC(), GetStockObject(kBlackPen)), red);
  EXPECT_EQ(GetObjectType(red), 0);
}

TEST(Objects, SavedStatesKeepTheirObjects) {
  CSectionDC section(32, 4, 2);
  const HPEN red = CreatePen(kPsSolid, 1, RGB(255, 0, 0));
  SelectObject(section.DC(), red);
  const int level = SaveDC(section.DC());
  SelectObject(section.DC(), GetStockObject(kBlackPen));
  DeleteObject(red); // only the saved state holds it now
  // The pen's handle is already dead, so the saved state must hold the object itself; looking the
  // handle up again would fail.
  RestoreDC(section.DC(), level);
  MoveToEx(section.DC(), 0, 1, nullptr);
  LineTo(section.DC(), 4, 1);
  EXPECT_EQ(section.Pixel32(2, 1), 0xFFFF0000u);
  SelectObject(section.DC(), GetStockObject(kBlackPen)); // the pen is freed here
}

TEST(Objects, ABitmapIsSelectedIntoOneDeviceContextAtATime) {
  const HBITMAP bitmap = MakeSection(32, 4, 4);
  const HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(nullptr);
  // The default bitmap is kept because selecting it again is how the test takes its own bitmap out
  // of the device context.
  const HGDIOBJ previous = SelectObject(first, bitmap);
  EXPECT_NE(previous, nullptr);
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  EXPECT_EQ(SelectObject(first, bitmap), bitmap); // again into the same one
  // A saved state of the first still holds it.
  const int level = SaveDC(first);
  SelectObject(first, previous);
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  RestoreDC(first, level);
  // Restoring used up the saved level and selected the bitmap again, so this deselection ends the
  // first device context's last hold and the second may take it.
  SelectObject(first, previous);
  EXPECT_NE(SelectObject(second, bitmap), nullptr);
  // The stock bitmap may be selected anywhere, and no bitmap into the screen.
  EXPECT_NE(SelectObject(first, previous), nullptr);
  const HDC screen = GetDC(nullptr);
  EXPECT_EQ(SelectObject(screen, bitmap), nullptr);
  ReleaseDC(nullptr, screen);
  // Deleting a selected bitmap keeps its pixels until it is deselected.
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_NE(SetPixel(second, 1, 1, RGB(1, 1, 1)), kClrInvalid);
  DeleteDC(first);
  DeleteDC(second);
}

TEST(Objects, SectionsOfEveryDepthAreZeroFilledAndBottomUp) {
  for (const int bits : {1, 8, 16, 24, 32}) {
    void* pixels = nullptr;
    const HBITMAP bitmap = MakeSection(bits, 5, 3, &pixels);
    ASSERT_NE(bitmap, nullptr) << bits;
    SBitmap description;
    ASSERT_TRUE(GetObject(bitmap, description));
    EXPECT_EQ(description.width, 5);
    EXPECT_EQ(description.height, 3);
    EXPECT_EQ(description.bitsPixel, bits);
    // Rows are padded to whole 32-bit words. Five pixels of 24 bits are 120 bits, and (120 + 31) /
    // 32 * 4 gives 16 bytes; at 1 bit a row takes 4.
    EXPECT_EQ(description.widthBytes, (5 * bits + 31) / 32 * 4);
    EXPECT_EQ(description.bits, pixels);
    const auto* bytes = static_cast<const std::uint8_t*>(pixels);
    // The padding at the end of each row is checked too.
    for (int i = 0; i < description.widthBytes * 3; ++i)
      EXPECT_EQ(bytes[i], 0);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    // White makes the row's first byte non-zero at each depth: in the indexed sections it is
    // palette entry 1, and at 1 bit the leftmost pixel is the byte's highest bit.
    SetPixel(dc, 0, 0, RGB(255, 255, 255));
    // Row 0 of the picture is the last row in memory.
    EXPECT_NE(bytes[description.widthBytes * 2], 0) << bits;
    EXPECT_EQ(bytes[0], 0) << bits;
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

TEST(Objects, UnsupportedOrOversizedSectionsAreRefused) {
  EXPECT_EQ(MakeSection(4, 8, 8), nullptr);
  EXPECT_EQ(MakeSection(32, 0, 8), nullptr);
  EXPECT_EQ(MakeSection(32, 8, -8), nullptr); // top-down sections do not exist
  EXPECT_EQ(MakeSection(32, kMaxBitmapDimension + 1, 1), nullptr);
  // The byte size of such a section does not fit in an int, so it must be refused and not wrap
  // round to a small allocation.
  EXPECT_EQ(MakeSection(32, INT_MAX, INT_MAX), nullptr);
  // The limit itself is still allowed; only one pixel more is refused.
  EXPECT_NE(MakeSection(1, kMaxBitmapDimension, 1), nullptr);
  SBitmapInfo palette;
  // An 8-bit pixel can index 256 colours, so a palette of 257 is one too many.
  palette.header = {4, 4, 1, 8, kBiRgb, 257};
  EXPECT_EQ(CreateDIBSection(nullptr, &palette, kDibRgbColors, nullptr, nullptr, 0), nullptr);
  palette.header.compression = 1;
  // The colour count is made valid again, so that the compression alone causes the next refusal.
  palette.header.clrUsed = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, &palette, kDibRgbColors, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, kDibRgbColors, nullptr, nullptr, 0), nullptr);
  const HDC screen = GetDC(nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 10), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(screen, 100000, 100000), nullptr);
  ReleaseDC(nullptr, screen);
}

TEST(Objects, CompatibleBitmapsFollowTheirDeviceContext) {
  const HBITMAP grey = MakeSection(8, 2, 2);
  const HDC dc = CreateCompatibleDC(nullptr);
  SBitmap description;
  // The 1 x 1 monochrome default gives a monochrome bitmap.
  const HBITMAP mono = CreateCompatibleBitmap(dc, 3, 3);
  ASSERT_TRUE(GetObject(mono, description));
  EXPECT_EQ(description.bitsPixel, 1);
  // A compatible bitmap takes the depth of the bitmap selected when it is created: 1 bit before
  // this line, 8 bits after it.
  const HGDIOBJ previous = SelectObject(dc, grey);
  const HBITMAP compatible = CreateCompatibleBitmap(dc, 3, 3);
  ASSERT_TRUE(GetObject(compatible, description));
  EXPECT_EQ(description.bitsPixel, 8);
  EXPECT_EQ(description.bits, nullptr);
  // The grey bitmap is deselected first, so that deleting it below frees it at once.
  SelectObject(dc, previous);
  DeleteObject(compatible);
  DeleteObject(mono);
  DeleteObject(grey);
  DeleteDC(dc);
}

TEST(Objects, TheScreenHasNoPixels) {
  const HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(WindowFromDC(screen), nullptr);
  EXPECT_EQ(GetPixel(screen, 0, 0), kClrInvalid);
  SRect box;
  // With no pixels the clip region is empty, yet drawing still counts as a success, as the text
  // call below shows.
  EXPECT_EQ(GetClipBox(screen, &box), kNullRegion);
  EXPECT_TRUE(TextOut(screen, 0, 0, "x", 1)); // nothing to draw into
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  // The first release ended the handle, so a second one finds nothing to release and answers 0.
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
  const HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, memory), 0); // memory device contexts are deleted
  EXPECT_TRUE(DeleteDC(memory));
}

TEST(Objects, SystemTables) {
  EXPECT_EQ(GetSysColor(kColorWindow), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(kColorWindowText), RGB(0, 0, 0));
  // An unknown index answers black, the same value as a real black entry, so the result cannot
  // tell the two apart.
  EXPECT_EQ(GetSysColor(-1), RGB(0, 0, 0));
  const HBRUSH face = GetSysColorBrush(kColorBtnFace);
  SLogBrush brush;
  ASSERT_TRUE(GetObject(face, brush));
  EXPECT_EQ(brush.color, GetSysColor(kColorBtnFace));
  EXPECT_TRUE(DeleteObject(face)); // stock: ignored
  EXPECT_EQ(GetObjectType(face), kObjBrush);
  // The count is one past the last index. Unlike the colour call, the brush call answers null for
  // an index out of range.
  EXPECT_EQ(GetSysColorBrush(kSysColorCount), nullptr);
}

} // namespace
