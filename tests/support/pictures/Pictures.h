#pragma once
// Pictures for the drawing tests: captured from device contexts and bitmaps,
// compared with golden pictures kept in the test tree (text pictures for exact
// comparisons, PNG files for comparisons with a tolerance), and written as
// PNG files to look at.
//
// Environment:
//   ORRIN_TEST_PICTURES=folder   tests save what they draw there (SaveToLook);
//   ORRIN_UPDATE_GOLDENS=1       golden comparisons write the golden files
//                                from what was drawn instead of comparing.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/GdiTypes.h"

namespace OrrinTest {

// 0xAARRGGBB pixels, top row first.
struct SPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  SPicture() = default;
  SPicture(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
  std::uint32_t& At(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

bool SavePng(const std::string& path, const SPicture& picture, std::string* error = nullptr);
bool LoadPng(const std::string& path, SPicture& picture, std::string* error = nullptr);

// The pixels of a bitmap (any depth, exposed or not; not selected into a
// device context) as 32-bit pixels: alpha as stored for 32-bit sections, 255
// for the others. Empty when it cannot be read.
SPicture CaptureBitmap(Orrin::Platform::HBITMAP bitmap);
// The pixels (0, 0) to (width, height) of a device context, read with BitBlt.
SPicture CaptureDC(Orrin::Platform::HDC dc, int width, int height);

// Saves the picture as <name>.png in the ORRIN_TEST_PICTURES folder, if set;
// opaque shows the colour channels alone (alpha 255).
void SaveToLook(const std::string& name, const SPicture& picture, bool opaque = true);

// Text pictures: one character a pixel, rows top first; the legend maps
// characters to 0xAARRGGBB colours. Colours not in the legend read as '?'.
using TLegend = std::map<char, std::uint32_t>;
SPicture FromText(const std::vector<std::string>& rows, const TLegend& legend);
std::string ToText(const SPicture& picture, const TLegend& legend);

// Golden pictures are found under the test data folder (support/TestData.h).

// Compares the picture with the text golden tests/data/<name>.txt exactly
// (lines starting with '#' are comments); returns an empty string when equal,
// else a report with both pictures as text.
std::string CompareWithTextGolden(const std::string& name, const SPicture& picture, const TLegend& legend);

// Compares with the PNG golden tests/data/<name>.png: no channel may differ by
// more than tolerance, and at most maxDiffering pixels may differ at all.
// Returns an empty string when within both bounds, else a report.
std::string CompareWithPngGolden(const std::string& name, const SPicture& picture, int tolerance,
                                 int maxDiffering);

} // namespace OrrinTest
