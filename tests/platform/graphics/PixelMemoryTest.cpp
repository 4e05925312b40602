// The pool of pixel memory: a block freed is handed out again for a request
// it fits closely, zero-filled when asked, the pool holds at most its limit,
// and sections made without zero-filling take what a freed one left.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/graphics/PixelMemory.h"

namespace {

using namespace Orrin::Platform;

constexpr std::size_t kBlock = std::size_t(960) * 560 * 4;

TEST(PixelMemory, AFreedBlockIsHandedOutAgainZeroFilledWhenAsked) {
  EmptyPixelPool();
  const SPixelPoolStatistics before = GetPixelPoolStatistics();
  std::size_t capacity = 0;
  auto* first = static_cast<std::uint8_t*>(AllocatePixelMemory(kBlock, true, capacity));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(capacity, kBlock);
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[kBlock - 1], 0);
  std::memset(first, 0xAB, kBlock);
  FreePixelMemory(first, capacity);
  EXPECT_EQ(GetPixelPoolStatistics().pooledBlocks, 1u);
  EXPECT_EQ(GetPixelPoolStatistics().pooledBytes, kBlock);

  // The same size again: the same memory, cleared.
  auto* again = static_cast<std::uint8_t*>(AllocatePixelMemory(kBlock, true, capacity));
  EXPECT_EQ(again, first);
  EXPECT_EQ(GetPixelPoolStatistics().reused, before.reused + 1);
  std::vector<std::uint8_t> zeros(kBlock, 0);
  EXPECT_EQ(std::memcmp(again, zeros.data(), kBlock), 0);
  std::memset(again, 0xCD, kBlock);
  FreePixelMemory(again, capacity);

  // A little smaller and not zero-filled: the same memory as it was left.
  auto* smaller = static_cast<std::uint8_t*>(AllocatePixelMemory(kBlock - 4096, false, capacity));
  EXPECT_EQ(smaller, first);
  EXPECT_EQ(capacity, kBlock);
  EXPECT_EQ(smaller[100], 0xCD);
  FreePixelMemory(smaller, capacity);

  // Much smaller: a block of its own (the pooled one stays).
  auto* small = static_cast<std::uint8_t*>(AllocatePixelMemory(kBlock / 2, false, capacity));
  EXPECT_NE(small, first);
  EXPECT_EQ(capacity, kBlock / 2);
  FreePixelMemory(small, capacity);
  EmptyPixelPool();
  EXPECT_EQ(GetPixelPoolStatistics().pooledBlocks, 0u);
}

TEST(PixelMemory, ThePoolKeepsNoMoreThanItsLimitAndSmallBlocksPassBy) {
  EmptyPixelPool();
  std::vector<std::pair<void*, std::size_t>> blocks;
  const std::size_t size = kPixelPoolBytes / 5;
  for (int i = 0; i < 8; ++i) {
    std::size_t capacity = 0;
    void* block = AllocatePixelMemory(size + std::size_t(i) * 4096 * 64, false, capacity);
    ASSERT_NE(block, nullptr);
    blocks.emplace_back(block, capacity);
  }
  for (const auto& [block, capacity] : blocks)
    FreePixelMemory(block, capacity);
  const SPixelPoolStatistics kept = GetPixelPoolStatistics();
  EXPECT_LE(kept.pooledBytes, kPixelPoolBytes);
  EXPECT_GE(kept.pooledBlocks, 1u);
  EXPECT_LT(kept.pooledBlocks, 8u);

  std::size_t capacity = 0;
  void* tiny = AllocatePixelMemory(100, true, capacity);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(capacity, 100u);
  FreePixelMemory(tiny, capacity);
  EXPECT_EQ(GetPixelPoolStatistics().pooledBlocks, kept.pooledBlocks);
  EXPECT_EQ(AllocatePixelMemory(0, true, capacity), nullptr);
  EmptyPixelPool();
}

TEST(PixelMemory, AnArrayCopiesMovesAndFillsItsElements) {
  TPixelArray<std::uint32_t> pixels(std::size_t(300) * 200, true);
  ASSERT_EQ(pixels.size(), 60000u);
  EXPECT_EQ(pixels[59999], 0u);
  pixels.assign(60000, 0x01020304u);
  EXPECT_EQ(pixels[12345], 0x01020304u);
  TPixelArray<std::uint32_t> copy(pixels);
  EXPECT_NE(copy.data(), pixels.data());
  EXPECT_EQ(copy[59999], 0x01020304u);
  TPixelArray<std::uint32_t> moved(std::move(copy));
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(moved.size(), 60000u);
  moved.assign(10, 0);
  EXPECT_EQ(moved.size(), 10u);
  EXPECT_EQ(moved[9], 0u);
}

// Sections: zero-filled ones are zero whatever memory they get; one made
// without zero-filling takes the memory a freed section of its size left.
TEST(PixelMemory, SectionsAreZeroFilledUnlessAskedNotToBe) {
  EmptyPixelPool();
  SBitmapInfo info;
  info.header.width = 400;
  info.header.height = 300;
  info.header.bitCount = 32;
  void* bits = nullptr;
  const HBITMAP first = CreateDIBSection(nullptr, &info, kDibRgbColors, &bits, nullptr, 0);
  ASSERT_NE(first, nullptr);
  std::memset(bits, 0x5A, std::size_t(400) * 300 * 4);
  DeleteObject(first);
  const HBITMAP cleared = CreateDIBSection(nullptr, &info, kDibRgbColors, &bits, nullptr, 0);
  ASSERT_NE(cleared, nullptr);
  EXPECT_EQ(static_cast<const std::uint32_t*>(bits)[777], 0u);
  std::memset(bits, 0x5A, std::size_t(400) * 300 * 4);
  DeleteObject(cleared);
  const HBITMAP kept = CreateUninitializedDIBSection(nullptr, &info, kDibRgbColors, &bits);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(static_cast<const std::uint32_t*>(bits)[777], 0x5A5A5A5Au);
  SBitmap description;
  ASSERT_TRUE(GetObject(kept, description));
  EXPECT_EQ(description.width, 400);
  EXPECT_EQ(description.bitsPixel, 32);
  DeleteObject(kept);
  // Refused as the zero-filled call refuses.
  info.header.bitCount = 7;
  EXPECT_EQ(CreateUninitializedDIBSection(nullptr, &info, kDibRgbColors, &bits), nullptr);
  EXPECT_EQ(bits, nullptr);
  EmptyPixelPool();
}

} // namespace
