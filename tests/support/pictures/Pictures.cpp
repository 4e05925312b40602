/*
 * Moves pictures between device contexts, bitmaps, PNG files and rows of text, all through
 * SPicture, and checks them against golden files. A test captures with CaptureBitmap, which
 * selects the bitmap into a temporary device context and hands over to CaptureDC, or with
 * CaptureDC directly. The result then goes to one of the two Compare functions, which build on
 * ToText or LoadPng and return their verdict as a string, empty for success. With
 * ORRIN_UPDATE_GOLDENS on, they write the golden first and return without comparing.
 */
#include "pictures/Pictures.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/graphics/Gdi.h"
#include "support/TestData.h"

namespace OrrinTest {

using namespace Orrin::Platform;

namespace {

bool UpdatingGoldens() {
  const char* value = std::getenv("ORRIN_UPDATE_GOLDENS");
  // Unset, empty and exactly "0" mean off; other values, even "false", turn updating on.
  return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace

bool SavePng(const std::string& path, const SPicture& picture, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width);
  image.height = png_uint_32(picture.height);
  image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB in memory on little-endian machines
  // The zero row stride tells libpng that rows are packed without padding, as SPicture keeps them.
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr)) {
    if (error)
      *error = image.message;
    return false;
  }
  return true;
}

bool LoadPng(const std::string& path, SPicture& picture, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (error)
      *error = image.message;
    return false;
  }
  // Set only after the header is read, since that call fills in the file's own format; libpng then
  // converts to this one.
  image.format = PNG_FORMAT_BGRA;
  // Sized from the header, because the read below writes straight into these pixels. From here on
  // the caller's old picture is gone, even if decoding fails.
  picture = SPicture(int(image.width), int(image.height));
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    if (error)
      *error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

SPicture CaptureDC(HDC dc, int width, int height) {
  SBitmapInfo info;
  info.header.width = width;
  // A positive height makes the section bottom-up, which the copy loop below relies on.
  info.header.height = height;
  info.header.bitCount = 32;
  void* bits = nullptr;
  const HBITMAP target = CreateDIBSection(nullptr, &info, kDibRgbColors, &bits, nullptr, 0);
  // Made before the check, so a failed section yields a zero-filled picture of the requested size,
  // not an empty one.
  SPicture picture(width, height);
  if (!target)
    return picture;
  const HDC targetDC = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(targetDC, target);
  // From the device's pixel (0, 0), whatever the origin.
  const int saved = SaveDC(dc);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  BitBlt(targetDC, 0, 0, width, height, dc, 0, 0, kSrcCopy);
  RestoreDC(dc, saved);
  // The bitmap owns this memory, so the rows are copied out before it is deleted.
  const auto* rows = static_cast<const std::uint32_t*>(bits);
  // Turns the rows over: with height 3, picture row 0 comes from section row 2.
  for (int y = 0; y < height; ++y)
    std::copy_n(rows + std::size_t(height - 1 - y) * std::size_t(width), width,
                picture.pixels.begin() + std::ptrdiff_t(y) * width);
  // The bitmap must be out of the device context before it can be deleted.
  SelectObject(targetDC, previous);
  DeleteDC(targetDC);
  DeleteObject(target);
  return picture;
}

SPicture CaptureBitmap(HBITMAP bitmap) {
  SBitmap description;
  if (!GetObject(bitmap, description))
    return {};
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, bitmap);
  SPicture picture = previous ? CaptureDC(dc, description.width, description.height) : SPicture();
  SelectObject(dc, previous);
  DeleteDC(dc);
  return picture;
}

void SaveToLook(const std::string& name, const SPicture& picture, bool opaque) {
  const char* folder = std::getenv("ORRIN_TEST_PICTURES");
  if (!folder || !*folder)
    return;
  // Small pictures are enlarged (each pixel a square) so they can be seen.
  const int scale = std::clamp(256 / std::max({picture.width, picture.height, 1}), 1, 16);
  // A 20x10 picture gets scale 256 / 20 = 12 and becomes 240x120; one 300 wide gets 0, clamped to
  // 1.
  SPicture copy(picture.width * scale, picture.height * scale);
  for (int y = 0; y < copy.height; ++y)
    for (int x = 0; x < copy.width; ++x)
      copy.At(x, y) = picture.At(x / scale, y / scale) | (opaque ? 0xFF000000u : 0);
  SavePng(std::string(folder) + "/" + name + ".png", copy);
}

SPicture FromText(const std::vector<std::string>& rows, const TLegend& legend) {
  // The first row sets the width: longer rows are cut, and shorter ones leave their remaining
  // pixels 0.
  SPicture picture(rows.empty() ? 0 : int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width && x < int(rows[std::size_t(y)].size()); ++x) {
      auto found = legend.find(rows[std::size_t(y)][std::size_t(x)]);
      picture.At(x, y) = found == legend.end() ? 0xDEADBEEF : found->second;
    }
  return picture;
}

std::string ToText(const SPicture& picture, const TLegend& legend) {
  std::string text;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      char c = '?';
      // When characters share a colour, the lowest one in map order is written.
      for (const auto& [key, color] : legend)
        if (color == picture.At(x, y)) {
          c = key;
          break;
        }
      text += c;
    }
    text += '\n';
  }
  return text;
}

std::string CompareWithTextGolden(const std::string& name, const SPicture& picture, const TLegend& legend) {
  const std::string path = GetTestDataFolder() + "/" + name + ".txt";
  const std::string drawn = ToText(picture, legend);
  if (UpdatingGoldens()) {
    // Replaces the whole file, so '#' comment lines in the old golden are lost.
    std::ofstream file(path);
    file << drawn;
    return file ? std::string() : "cannot write " + path;
  }
  std::ifstream file(path);
  if (!file)
    return "no golden picture " + path + "; drawn:\n" + drawn;
  std::string golden, line;
  // A row whose first pixel is drawn as '#' would be skipped too, so legends should not use that
  // character there.
  while (std::getline(file, line))
    if (line.empty() || line[0] != '#')
      golden += line + '\n';
  if (golden == drawn)
    return {};
  return "picture differs from " + path + "\nexpected:\n" + golden + "drawn:\n" + drawn;
}

std::string CompareWithPngGolden(const std::string& name, const SPicture& picture, int tolerance,
                                 int maxDiffering) {
  const std::string path = GetTestDataFolder() + "/" + name + ".png";
  if (UpdatingGoldens()) {
    std::string error;
    return SavePng(path, picture, &error) ? std::string() : "cannot write " + path + ": " + error;
  }
  SPicture golden;
  std::string error;
  if (!LoadPng(path, golden, &error))
    return "cannot read the golden picture " + path + ": " + error;
  // The loop below indexes both pixel arrays with one counter, so the sizes must match first.
  if (golden.width != picture.width || golden.height != picture.height)
    return "size differs from " + path;
  int differing = 0, worst = 0;
  for (std::size_t i = 0; i < golden.pixels.size(); ++i) {
    // The largest gap over the four channels, alpha included: 0xFF102030 against 0xFF122133 gives
    // 3.
    int difference = 0;
    for (int shift = 0; shift < 32; shift += 8)
      difference = std::max(difference, std::abs(int(golden.pixels[i] >> shift & 0xFF) -
                                                  int(picture.pixels[i] >> shift & 0xFF)));
    if (difference > 0)
      ++differing;
    worst = std::max(worst, difference);
  }
  // With tolerance 2 and maxDiffering 10, eleven pixels off by 1 fail, and so does a single pixel
  // off by 3.
  if (worst <= tolerance && differing <= maxDiffering)
    return {};
  std::ostringstream report;
  report << "picture differs from " << path << ": " << differing << " pixels differ, by up to " << worst;
  return report.str();
}

} // namespace OrrinTest
