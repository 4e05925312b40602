#include "graphics/ImageFiles.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "graphics/Bitmap.h"
#include "platform/FileCalls.h"
#include "platform/Shell.h"
#include "platform/graphics/DrawingFailures.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

namespace Gdi = Platform;

namespace {

// Everything a PNG decoding owns, as plain data in the loader's frame: a
// decoding error long-jumps back into DecodePng, whose frame holds no object
// with a destructor, and the loader frees what was made before the jump.
struct SPngDecoding {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  Gdi::HBITMAP bitmap = nullptr;
  png_bytep* rows = nullptr;
  SPictureLimit* limit = nullptr;
  bool headerRead = false;
  bool colorTypeHasAlpha = false;
  // The system's error that stopped reading the file, 0 for none.
  int readError = 0;
  char error[160] = {};
};

void RecordError(SPngDecoding& decoding, const char* message) {
  std::snprintf(decoding.error, sizeof(decoding.error), "%s", message ? message : "");
}

void OnPngError(png_structp png, png_const_charp message) {
  if (auto* decoding = static_cast<SPngDecoding*>(png_get_error_ptr(png)))
    RecordError(*decoding, message);
  png_longjmp(png, 1);
}

// Warnings (damaged ancillary chunks and the like) change nothing.
void OnPngWarning(png_structp, png_const_charp) {}

// Reads what the decoder asks for whole: a read the system interrupted is
// made again, one cut short goes on; the end of the file is a damaged file,
// an error of the system (readError) one that could not be read.
void ReadPngData(png_structp png, png_bytep data, std::size_t length) {
  auto* decoding = static_cast<SPngDecoding*>(png_get_io_ptr(png));
  if (Platform::ReadStream(decoding->file, data, length) == length)
    return;
  if (std::feof(decoding->file))
    png_error(png, "the file ends early");
  decoding->readError = errno != 0 ? errno : EIO;
  png_error(png, "cannot read the file");
}

// A picture file that is there but cannot be read for a reason of the
// system is a drawing failure (a file that is absent, or not a picture, is
// the skin's to report).
void NoteUnreadablePicture(const char* path, int error) {
  if (error == ENOENT || error == ENOTDIR || error == EISDIR || error == EINVAL || error == ENODEV)
    return;
  char what[320];
  std::snprintf(what, sizeof what, "the picture file '%.260s' cannot be read", path);
  for (char* c = what; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
      *c = '?';
  Platform::NoteDrawingFailure(what, std::strerror(error));
}

// Reads the file into a new section (decoding.bitmap); false after a
// decoding error or a refusal.
bool DecodePng(SPngDecoding& decoding) {
  png_structp png = decoding.png;
  png_infop info = decoding.info;
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_read_fn(png, &decoding, ReadPngData);
  png_set_user_limits(png, kMaxPngDimension, kMaxPngDimension);
  // Ancillary chunks: at most 8 MB each, at most 1000 of them.
  png_set_chunk_malloc_max(png, 8u << 20);
  png_set_chunk_cache_max(png, 1000);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int colorType = png_get_color_type(png, info);
  decoding.headerRead = true;
  decoding.colorTypeHasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  if (width == 0 || height == 0 || width > png_uint_32(kMaxPngDimension) ||
      height > png_uint_32(kMaxPngDimension) || std::size_t(width) * std::size_t(height) > kMaxPngBytes / 4)
    png_error(png, "image too large");
  if (SPictureLimit* limit = decoding.limit) {
    limit->bytes = std::size_t(width) * std::size_t(height) * 4;
    if (limit->bytes > limit->maxBytes) {
      limit->exceeded = true;
      png_error(png, "image larger than the memory left for it");
    }
  }

  if (colorType == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) && depth < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(png);
  if (depth == 16)
    png_set_strip_16(png);
  if (depth < 8)
    png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  // Four bytes a pixel: alpha, red, green, blue.
  if ((colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_swap_alpha(png);
  else
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const std::size_t rowBytes = std::size_t(width) * 4;
  if (png_get_rowbytes(png, info) != rowBytes)
    png_error(png, "unexpected row size");
  decoding.bitmap = CreateDIBSectionBitmap({int(width), int(height)}, 32);
  if (!decoding.bitmap)
    png_error(png, "no bitmap for the image");
  Gdi::SBitmap description;
  if (!Gdi::GetObject(decoding.bitmap, description) || !description.bits ||
      description.widthBytes != int(rowBytes) || description.width != int(width) ||
      description.height != int(height))
    png_error(png, "no pixel memory for the image");
  decoding.rows = static_cast<png_bytep*>(std::malloc(std::size_t(height) * sizeof(png_bytep)));
  if (!decoding.rows)
    png_error(png, "out of memory");
  auto* const bits = static_cast<png_bytep>(description.bits);
  // The file's first row is the section's last.
  for (png_uint_32 i = 0; i < height; ++i)
    decoding.rows[i] = bits + std::size_t(height - 1 - i) * rowBytes;
  png_read_image(png, decoding.rows);
  return true;
}

// Turns the bytes a, r, g, b of each pixel into the premultiplied word;
// true when some alpha is below 255.
bool Premultiply(Gdi::HBITMAP bitmap) {
  Gdi::SBitmap d;
  if (!Gdi::GetObject(bitmap, d) || !d.bits)
    return false;
  auto* bytes = static_cast<std::uint8_t*>(d.bits);
  const std::size_t count = std::size_t(d.width) * std::size_t(d.height);
  bool hasAlpha = false;
  for (std::size_t i = 0; i < count; ++i, bytes += 4) {
    const std::uint32_t a = bytes[0], r = bytes[1], g = bytes[2], b = bytes[3];
    hasAlpha |= a != 255;
    const std::uint32_t word = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
    std::memcpy(bytes, &word, 4);
  }
  return hasAlpha;
}

} // namespace

Gdi::HBITMAP LoadPngFileHandle(const char* path, bool* hasAlpha, Core::CCharString* error, SPictureLimit* limit) {
  SPngDecoding decoding;
  decoding.limit = limit;
  bool decoded = false;
  if (!path || !*path) {
    RecordError(decoding, "no file name");
  } else if (!(decoding.file = Platform::OpenRegularFileStream(path))) {
    const int error = errno;
    RecordError(decoding, ("cannot open the file: " + Platform::DescribeFileError(error)).c_str());
    NoteUnreadablePicture(path, error);
  } else if (!(decoding.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoding, OnPngError, OnPngWarning))) {
    RecordError(decoding, "cannot start the decoder");
  } else if (!(decoding.info = png_create_info_struct(decoding.png))) {
    RecordError(decoding, "cannot start the decoder");
  } else {
    decoded = DecodePng(decoding);
  }
  if (decoding.png)
    png_destroy_read_struct(&decoding.png, decoding.info ? &decoding.info : nullptr, nullptr);
  std::free(decoding.rows);
  if (decoding.file)
    Platform::CloseStream(decoding.file);
  if (decoding.readError != 0) {
    RecordError(decoding, ("cannot read the file: " + Platform::DescribeFileError(decoding.readError)).c_str());
    NoteUnreadablePicture(path, decoding.readError);
  }

  bool alpha = false;
  if (decoded) {
    alpha = Premultiply(decoding.bitmap);
  } else {
    if (decoding.bitmap)
      Gdi::DeleteObject(decoding.bitmap);
    decoding.bitmap = nullptr;
    alpha = decoding.headerRead && decoding.colorTypeHasAlpha;
    if (error)
      *error = decoding.error;
  }
  if (hasAlpha)
    *hasAlpha = alpha;
  return decoding.bitmap;
}

std::size_t GetPictureBytes(C2DSize size, int bitsPerPixel) {
  if (size.width <= 0 || size.height <= 0 || bitsPerPixel <= 0)
    return 0;
  const std::size_t rowBytes = (std::size_t(size.width) * std::size_t(bitsPerPixel) + 31) / 32 * 4;
  return rowBytes * std::size_t(size.height);
}

namespace {

bool IsPngPath(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot || std::strlen(dot) != 4)
    return false;
  char extension[5] = {};
  for (std::size_t i = 0; i < 4; ++i)
    extension[i] = dot[i] >= 'A' && dot[i] <= 'Z' ? char(dot[i] - 'A' + 'a') : dot[i];
  return std::strcmp(extension, ".png") == 0;
}

// The headers and palette of a bitmap file: what of its size its pixels may
// not take.
constexpr std::size_t kBitmapFileHeaders = 2048;

} // namespace

Gdi::HBITMAP LoadImageFileHandle(const char* path, bool* hasAlpha) {
  if (!path || !*path)
    return nullptr;
  return IsPngPath(path) ? LoadPngFileHandle(path, hasAlpha) : LoadBitmapFile(path, hasAlpha);
}

Gdi::HBITMAP LoadImageFileHandle(const char* path, bool* hasAlpha, SPictureLimit& limit) {
  limit.bytes = 0;
  limit.exceeded = false;
  if (!path || !*path)
    return nullptr;
  if (IsPngPath(path))
    return LoadPngFileHandle(path, hasAlpha, nullptr, &limit);
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
  if (!error && fileSize > kBitmapFileHeaders && fileSize - kBitmapFileHeaders > limit.maxBytes) {
    limit.bytes = std::size_t(std::min<std::uintmax_t>(fileSize, SIZE_MAX));
    limit.exceeded = true;
    if (hasAlpha)
      *hasAlpha = false;
    return nullptr;
  }
  const Gdi::HBITMAP bitmap = LoadBitmapFile(path, hasAlpha);
  if (!bitmap)
    return nullptr;
  limit.bytes = GetPictureBytes(GetBitmapSize(bitmap), GetBitmapBitsPerPixel(bitmap));
  if (limit.bytes <= limit.maxBytes)
    return bitmap;
  limit.exceeded = true;
  Gdi::DeleteObject(bitmap);
  if (hasAlpha)
    *hasAlpha = false;
  return nullptr;
}

} // namespace Orrin::Graphics
