// Scaled blits read their source in place or a few rows at a time, and sum
// the rows of an area filter; they give exactly the pixels of the whole-area
// scratch they replace (every depth a section has: 1, 8, 16, 24 and 32 bits;
// mirroring is refused), and their scratch follows the rows they draw, not
// the size of the source.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/graphics/detail/Blits.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

// The blit a case makes. The first two real ones go through StretchBlt and differ only in the
// stretch mode, the two blends go through AlphaBlend and differ only in the blend function. None
// makes no call; Draw falls back to it to get the untouched target.
enum class ECall { None, Nearest, Smooth, BlendPerPixel, BlendConstant };

// A corner with a width and height, not a right and bottom edge, in the order StretchBlt and
// AlphaBlend take them.
struct SBox {
  int x, y, w, h;
};

// One row of the table below. It is an aggregate filled by position, so a new member belongs at
// the end with a default; put in the middle, it would shift the values of the existing rows.
struct SStagingCase {
  // Also becomes part of the test's name, so it has to be unique and made of characters GoogleTest
  // allows there.
  const char* name;
  int sourceBits; // 0: a compatible bitmap (32 bits without alpha); -1: the target itself
  int targetBits; // 0: a compatible bitmap
  ECall call;
  int sourceWidth, sourceHeight;
  SBox from, to; // the source and destination rectangles
  int targetWidth, targetHeight;
  bool clipped = false; // a clip region with a hole in it
  // The target's viewport origin: with (2, -3), a destination corner of (3, 4) lands on pixel (5,
  // 1).
  int originX = 0, originY = 0;
};

// GoogleTest finds this overload by the argument's type and uses it in failure messages; without
// it the case would be shown as raw bytes.
void PrintTo(const SStagingCase& c, std::ostream* out) { *out << c.name; }

// The size of a section's pixels, each row padded to whole 32-bit words. A row of 17 pixels at 24
// bits has 408 bits: (408 + 31) / 32 = 13 words, so 52 bytes of which 51 are used.
std::size_t BitsBytes(int bits, int width, int height) {
  return std::size_t((width * bits + 31) / 32 * 4) * std::size_t(height);
}

// Random pixels; 32-bit ones premultiplied (no channel above the alpha).
void Scramble(const CSectionDC& section, int bits, std::mt19937& random) {
  auto* bytes = static_cast<std::uint8_t*>(section.Bits());
  const std::size_t size = BitsBytes(bits, section.Width(), section.Height());
  // Fills the row padding too. That is harmless for the comparison, since the targets are filled
  // from the same seed before each draw.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = std::uint8_t(random());
  // Byte 3 of a pixel is its alpha, and the other three are scaled by it. A channel of 200 at
  // alpha 128 becomes 200 * 128 / 255 = 100; even 255 ends at the alpha itself, so the rule for
  // premultiplied pixels holds.
  if (bits == 32)
    for (std::size_t i = 0; i < size; i += 4)
      for (int c = 0; c < 3; ++c)
        bytes[i + std::size_t(c)] = std::uint8_t(bytes[i + std::size_t(c)] * bytes[i + 3] / 255);
}

// Takes its values from the caller's generator, so the same seed gives the same palette and then
// the same pixels.
std::vector<SRGBQuad> RandomPalette(std::mt19937& random) {
  std::vector<SRGBQuad> colors(256);
  for (SRGBQuad& c : colors)
    c = {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), 0};
  return colors;
}

// A section with random pixels (and for indexed depths a random palette).
struct SRandomSection {
  SRandomSection(int bits, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    // Drawn for direct-colour depths as well, where it goes unused, so the pixel bytes start at
    // the same point of the random sequence whatever the depth.
    const std::vector<SRGBQuad> colors = RandomPalette(random);
    if (bits == 1)
      section = std::make_unique<CSectionDC>(bits, width, height,
                                             std::initializer_list<SRGBQuad>{colors[0], colors[1]});
    else
      section = std::make_unique<CSectionDC>(bits, width, height);
    // The 1-bit section got its two colours on construction; the 256 of an 8-bit one are set
    // afterwards through its device context.
    if (bits == 8)
      SetDIBColorTable(section->DC(), 0, 256, colors.data());
    Scramble(*section, bits, random);
  }
  std::unique_ptr<CSectionDC> section;
};

// A compatible bitmap (no pixel memory of its own, no alpha) of random
// pixels, selected in a memory device context.
class CCompatibleBitmap {
public:
  // The bitmap has no memory to write to, so the pixels are made in a temporary 32-bit section and
  // copied in with BitBlt. The bitmap must be selected into m_dc before that copy.
  CCompatibleBitmap(int width, int height, unsigned seed) : m_dc(CreateCompatibleDC(nullptr)) {
    const HDC screen = GetDC(nullptr);
    m_bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    m_previous = SelectObject(m_dc, m_bitmap);
    const SRandomSection pixels(32, width, height, seed);
    BitBlt(m_dc, 0, 0, width, height, pixels.section->DC(), 0, 0, kSrcCopy);
  }
  // The earlier bitmap goes back first, because a bitmap should not be deleted while a device
  // context still has it selected.
  ~CCompatibleBitmap() {
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  // The handles have one owner; a copy would delete them a second time.
  CCompatibleBitmap(const CCompatibleBitmap&) = delete;
  CCompatibleBitmap& operator=(const CCompatibleBitmap&) = delete;
  HDC DC() const { return m_dc; }

private:
  HDC m_dc;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
};

// Selects how Draw runs a case: no blit at all, the normal path, or the whole-area scratch that
// serves as the reference.
enum class EDraw { Nothing, ByRows, Whole };

// The destination's bytes after the case's blit (read whole or by rows), or
// before it.
std::vector<std::uint8_t> Draw(const SStagingCase& c, HDC source, EDraw draw) {
  // Both kinds of target are built each time from the fixed seed 7, so the results of separate
  // calls can be compared byte by byte. A target depth of 0 is raised to 1 only to give the unused
  // section a valid depth.
  const SRandomSection target(std::max(c.targetBits, 1), c.targetWidth, c.targetHeight, 7);
  const CCompatibleBitmap compatible(c.targetWidth, c.targetHeight, 7);
  const HDC dc = c.targetBits == 0 ? compatible.DC() : target.section->DC();
  // The bitmap is copied within itself, so the source passed by the caller is ignored.
  if (c.sourceBits < 0)
    source = dc;
  if (c.clipped) {
    // The whole target minus a box in it. For a target of 60 x 40 the hole spans columns 20 to 29
    // and rows 10 to 19. Both regions are deleted before the blit, so the device context has to
    // keep its own copy, as in GDI.
    const HRGN clip = CreateRectRgn(0, 0, c.targetWidth, c.targetHeight);
    const HRGN hole =
        CreateRectRgn(c.targetWidth / 3, c.targetHeight / 4, c.targetWidth / 2, c.targetHeight / 2);
    CombineRgn(clip, clip, hole, kRgnDiff);
    SelectClipRgn(dc, clip);
    DeleteObject(hole);
    DeleteObject(clip);
  }
  SetViewportOrgEx(dc, c.originX, c.originY, nullptr);
  // This setting outlives the call, so it is switched back right after the blit; otherwise later
  // blits in the process would use the whole-area scratch as well.
  Detail::SetWholeSourceStaging(draw == EDraw::Whole);
  // Without a blit there is nothing that can fail, so the check after the switch passes.
  bool done = draw == EDraw::Nothing;
  switch (draw == EDraw::Nothing ? ECall::None : c.call) {
  case ECall::None:
    break;
  case ECall::Nearest:
  case ECall::Smooth:
    // The mode is read from the destination's device context, not the source's.
    SetStretchBltMode(dc, c.call == ECall::Smooth ? kHalftone : kColorOnColor);
    done = StretchBlt(dc, c.to.x, c.to.y, c.to.w, c.to.h, source, c.from.x, c.from.y, c.from.w, c.from.h,
                      kSrcCopy);
    break;
  case ECall::BlendPerPixel:
  case ECall::BlendConstant:
    // The per-pixel form has full constant opacity and uses the source's alpha; the constant form
    // ignores that alpha and weighs the source by 140 / 255, about 0.55.
    done = AlphaBlend(dc, c.to.x, c.to.y, c.to.w, c.to.h, source, c.from.x, c.from.y, c.from.w, c.from.h,
                      c.call == ECall::BlendPerPixel ? SBlendFunction{kAcSrcOver, 0, 255, kAcSrcAlpha}
                                                     : SBlendFunction{kAcSrcOver, 0, 140, 0});
    break;
  }
  Detail::SetWholeSourceStaging(false);
  EXPECT_TRUE(done);
  if (c.targetBits == 0) { // read through a copy into a section
    // The origin goes back to zero, or reading from (0, 0) would start at a shifted pixel.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    const CSectionDC copy(32, c.targetWidth, c.targetHeight);
    BitBlt(copy.DC(), 0, 0, c.targetWidth, c.targetHeight, dc, 0, 0, kSrcCopy);
    const auto* bytes = static_cast<const std::uint8_t*>(copy.Bits());
    // Sized for the 32-bit copy, not for c.targetBits, which is 0 here. The bytes are copied into
    // the vector before the section goes away.
    return {bytes, bytes + BitsBytes(32, c.targetWidth, c.targetHeight)};
  }
  const auto* bytes = static_cast<const std::uint8_t*>(target.section->Bits());
  return {bytes, bytes + BitsBytes(c.targetBits, c.targetWidth, c.targetHeight)};
}

class BlitStaging : public testing::TestWithParam<SStagingCase> {};

// Draws the case twice from equal targets and the same source, once per staging method, and
// compares all bytes. A third draw without a blit guards against two results that agree because
// neither changed anything.
TEST_P(BlitStaging, GivesThePixelsOfTheWholeAreaScratch) {
  const SStagingCase& c = GetParam();
  const SRandomSection section(std::max(c.sourceBits, 1), c.sourceWidth, c.sourceHeight, 3);
  const CCompatibleBitmap compatible(c.sourceWidth, c.sourceHeight, 5);
  const HDC source = c.sourceBits == 0 ? compatible.DC() : section.section->DC();
  const std::vector<std::uint8_t> byRows = Draw(c, source, EDraw::ByRows);
  const std::vector<std::uint8_t> whole = Draw(c, source, EDraw::Whole);
  // Has to stop the test on a mismatch, since the loop indexes both vectors with one size.
  ASSERT_EQ(byRows.size(), whole.size());
  // Counts the differences and keeps the lowest offset, which leads to the pixel: in a 32-bit
  // target, byte 57 is the green of pixel 14 in the first stored row.
  std::size_t differences = 0, first = byRows.size();
  for (std::size_t i = 0; i < byRows.size(); ++i)
    if (byRows[i] != whole[i]) {
      ++differences;
      first = std::min(first, i);
    }
  EXPECT_EQ(differences, 0u) << "first at byte " << first;
  // The blit drew something: the destination is not what it was.
  EXPECT_NE(whole, Draw(c, source, EDraw::Nothing));
}

// Columns follow SStagingCase: source and target depth, call, source size, the two rectangles,
// target size, then clip and origin where needed. Rows with source depth -1 give a source size of
// 0, as the target is the source. PartlyOutsideTheTarget runs from column -9 to 40 on a target 30
// wide, so it is cut on both sides.
const SStagingCase kStagingCases[] = {
    {"GrowNearest32", 32, 32, ECall::Nearest, 13, 9, {0, 0, 13, 9}, {0, 0, 50, 31}, 50, 31},
    {"GrowSmooth32", 32, 32, ECall::Smooth, 13, 9, {0, 0, 13, 9}, {0, 0, 50, 31}, 50, 31},
    {"ShrinkByLessThanTwoSmooth", 32, 32, ECall::Smooth, 70, 50, {0, 0, 70, 50}, {0, 0, 41, 29}, 41, 29},
    {"ShrinkNearest32", 32, 32, ECall::Nearest, 300, 260, {0, 0, 300, 260}, {0, 0, 17, 11}, 17, 11},
    {"ShrinkSmooth32", 32, 32, ECall::Smooth, 300, 260, {0, 0, 300, 260}, {0, 0, 17, 11}, 17, 11},
    {"ShrinkFarSmooth32", 32, 32, ECall::Smooth, 700, 650, {0, 0, 700, 650}, {0, 0, 6, 5}, 6, 5},
    {"ShrinkSmoothOneBit", 1, 32, ECall::Smooth, 300, 260, {0, 0, 300, 260}, {0, 0, 17, 11}, 17, 11},
    {"ShrinkNearestOneBit", 1, 32, ECall::Nearest, 300, 260, {0, 0, 300, 260}, {0, 0, 17, 11}, 17, 11},
    {"ShrinkSmoothEightBit", 8, 24, ECall::Smooth, 210, 190, {0, 0, 210, 190}, {0, 0, 23, 19}, 23, 19},
    {"GrowSmoothEightBit", 8, 32, ECall::Smooth, 9, 7, {0, 0, 9, 7}, {0, 0, 40, 33}, 40, 33},
    {"ShrinkSmoothSixteenBit", 16, 32, ECall::Smooth, 150, 140, {0, 0, 150, 140}, {0, 0, 30, 21}, 30, 21},
    {"ShrinkSmoothTwentyFourBit", 24, 16, ECall::Smooth, 150, 140, {0, 0, 150, 140}, {0, 0, 30, 21}, 30, 21},
    {"ShrinkSmoothIntoEightBit", 32, 8, ECall::Smooth, 150, 140, {0, 0, 150, 140}, {0, 0, 30, 21}, 30, 21},
    {"ShrinkSmoothIntoOneBit", 24, 1, ECall::Smooth, 150, 140, {0, 0, 150, 140}, {0, 0, 30, 21}, 30, 21},
    {"ShrinkByLessThanTwoSmoothSixteenBit",
     16,
     32,
     ECall::Smooth,
     70,
     50,
     {0, 0, 70, 50},
     {0, 0, 41, 29},
     41,
     29},
    {"ShrinkSmoothWithoutAlpha", 0, 32, ECall::Smooth, 300, 260, {0, 0, 300, 260}, {0, 0, 17, 11}, 17, 11},
    {"GrowSmoothWithoutAlpha", 0, 32, ECall::Smooth, 13, 9, {0, 0, 13, 9}, {0, 0, 50, 31}, 50, 31},
    {"BlendWithoutAlphaShrink",
     0,
     32,
     ECall::BlendPerPixel,
     300,
     260,
     {0, 0, 300, 260},
     {0, 0, 17, 11},
     17,
     11},
    {"WithinOneBitmapShrink", -1, 32, ECall::Smooth, 0, 0, {0, 0, 200, 150}, {40, 30, 30, 20}, 200, 150},
    {"WithinOneBitmapGrow", -1, 8, ECall::Nearest, 0, 0, {10, 10, 30, 20}, {20, 15, 90, 70}, 200, 150},
    {"ShrinkSmoothIntoOpaquePixels",
     32,
     0,
     ECall::Smooth,
     300,
     260,
     {0, 0, 300, 260},
     {0, 0, 17, 11},
     17,
     11},
    {"GrowSmoothIntoOpaquePixels", 32, 0, ECall::Smooth, 13, 9, {0, 0, 13, 9}, {0, 0, 50, 31}, 50, 31},
    {"BlendPerPixelIntoOpaquePixels",
     32,
     0,
     ECall::BlendPerPixel,
     300,
     260,
     {0, 0, 300, 260},
     {0, 0, 17, 11},
     17,
     11},
    {"GrowInXShrinkInY", 32, 32, ECall::Smooth, 10, 200, {0, 0, 10, 200}, {0, 0, 45, 12}, 45, 12},
    {"ShrinkInXGrowInYNearest", 24, 32, ECall::Nearest, 200, 10, {0, 0, 200, 10}, {0, 0, 12, 45}, 12, 45},
    {"SubRectangleSmooth", 32, 32, ECall::Smooth, 300, 260, {37, 51, 200, 150}, {0, 0, 19, 13}, 19, 13},
    {"SubRectangleNearestOneBit",
     1,
     24,
     ECall::Nearest,
     300,
     260,
     {37, 51, 200, 150},
     {0, 0, 19, 13},
     19,
     13},
    {"SubRectangleGrowSmooth", 32, 32, ECall::Smooth, 40, 40, {11, 13, 7, 9}, {0, 0, 33, 35}, 33, 35},
    {"ClippedSmoothShrink", 32, 32, ECall::Smooth, 400, 300, {0, 0, 400, 300}, {0, 0, 60, 40}, 60, 40, true},
    {"ClippedNearestGrow", 8, 32, ECall::Nearest, 20, 20, {0, 0, 20, 20}, {0, 0, 60, 40}, 60, 40, true},
    {"PartlyOutsideTheTarget", 32, 32, ECall::Smooth, 400, 300, {0, 0, 400, 300}, {-9, -7, 50, 40}, 30, 25},
    {"MovedOriginAndOffset",
     32,
     24,
     ECall::Smooth,
     400,
     300,
     {5, 6, 390, 280},
     {3, 4, 40, 30},
     50,
     40,
     false,
     2,
     -3},
    {"ManyBandsGrow", 32, 32, ECall::Smooth, 30, 80, {0, 0, 30, 80}, {0, 0, 40, 300}, 40, 300},
    {"ManyBandsShrink", 1, 32, ECall::Smooth, 200, 2000, {0, 0, 200, 2000}, {0, 0, 20, 290}, 20, 290},
    {"ManyBandsNearest", 8, 32, ECall::Nearest, 200, 2000, {0, 0, 200, 2000}, {0, 0, 20, 290}, 20, 290},
    {"BlendPerPixelShrink", 32, 32, ECall::BlendPerPixel, 300, 260, {0, 0, 300, 260}, {0, 0, 17, 11}, 17, 11},
    {"BlendPerPixelGrow", 32, 24, ECall::BlendPerPixel, 13, 9, {0, 0, 13, 9}, {0, 0, 50, 31}, 50, 31},
    {"BlendConstantShrink", 24, 32, ECall::BlendConstant, 300, 260, {0, 0, 300, 260}, {0, 0, 17, 11}, 17, 11},
    {"BlendConstantShrinkIntoEightBit",
     1,
     8,
     ECall::BlendConstant,
     300,
     260,
     {0, 0, 300, 260},
     {0, 0, 17, 11},
     17,
     11},
};

INSTANTIATE_TEST_SUITE_P(Cases, BlitStaging, testing::ValuesIn(kStagingCases),
                         [](const testing::TestParamInfo<SStagingCase>& info) {
                           // Gives names such as
                           // Cases/BlitStaging.GivesThePixelsOfTheWholeAreaScratch/GrowSmooth32,
                           // which can be picked with a filter.
                           return std::string(info.param.name);
                         });

// A 32 x 32 stretch of a 4096 x 4096 picture (64 MiB at 32 bits) holds a
// small part of that however it filters, while the whole-area scratch holds
// all of it.
TEST(BlitScratch, FollowsTheRowsDrawnNotTheSizeOfTheSource) {
  // Four bytes per pixel whatever the source's depth, as the scratch holds 32-bit pixels: the
  // 1-bit source itself takes just 2 MiB, yet its whole-area scratch is expected to reach 64 MiB
  // too.
  constexpr std::size_t kWholeArea = std::size_t(4096) * 4096 * 4;
  for (const int bits : {1, 8, 32}) {
    const CSectionDC source(bits, 4096, 4096);
    for (const ECall call : {ECall::Nearest, ECall::Smooth, ECall::BlendPerPixel}) {
      for (const bool whole : {false, true}) {
        const CSectionDC target(32, 32, 32);
        SetStretchBltMode(target.DC(), call == ECall::Smooth ? kHalftone : kColorOnColor);
        Detail::SetWholeSourceStaging(whole);
        // Reset directly before the blit, so that the peak read afterwards belongs to this call
        // alone.
        Detail::ResetBlitScratchPeak();
        if (call == ECall::BlendPerPixel)
          EXPECT_TRUE(AlphaBlend(target.DC(), 0, 0, 32, 32, source.DC(), 0, 0, 4096, 4096,
                                 {kAcSrcOver, 0, 255, kAcSrcAlpha}));
        else
          EXPECT_TRUE(StretchBlt(target.DC(), 0, 0, 32, 32, source.DC(), 0, 0, 4096, 4096, kSrcCopy));
        Detail::SetWholeSourceStaging(false);
        // The limit for the row-wise path is 64 MiB / 64 = 1 MiB, which is 64 source rows of 16
        // KiB. One target row covers 4096 / 32 = 128 source rows, so keeping all of those at 32
        // bits would already fail.
        const std::size_t peak = Detail::GetBlitScratchPeak();
        SCOPED_TRACE(testing::Message() << bits << " bits, call " << int(call) << (whole ? ", whole" : ""));
        if (whole)
          EXPECT_GE(peak, kWholeArea);
        else
          EXPECT_LE(peak, kWholeArea / 64);
      }
    }
  }
}

} // namespace
