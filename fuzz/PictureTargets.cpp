// Pictures and fonts, as skins bring them: png and bmp (a picture file loaded
// as skin images are, by its extension, then drawn scaled into a small
// bitmap) and font (a private font file installed as a skin's font is, then
// text drawn with it at several sizes, weights, qualities and angles).

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/Targets.h"
#include "graphics/ImageFiles.h"
#include "platform/graphics/Gdi.h"

namespace OrrinFuzz {

namespace {

namespace P = Orrin::Platform;

// A memory device context with a 32-bit section of the size selected.
class CCanvas {
public:
  CCanvas(int width, int height) : m_dc(P::CreateCompatibleDC(nullptr)) {
    P::SBitmapInfo info;
    info.header.width = width;
    info.header.height = height;
    info.header.bitCount = 32;
    m_bitmap = P::CreateDIBSection(nullptr, &info, P::kDibRgbColors, nullptr, nullptr, 0);
    Check(m_dc && m_bitmap, "a canvas could not be made");
    // The object selected before is kept, because the destructor has to put it back before it can
    // delete the bitmap.
    m_previous = P::SelectObject(m_dc, m_bitmap);
  }
  ~CCanvas() {
    P::SelectObject(m_dc, m_previous);
    P::DeleteObject(m_bitmap);
    P::DeleteDC(m_dc);
  }
  // A copy would hold the same handles, and both destructors would then delete them.
  CCanvas(const CCanvas&) = delete;
  CCanvas& operator=(const CCanvas&) = delete;

  P::HDC Get() const { return m_dc; }

private:
  P::HDC m_dc;
  P::HBITMAP m_bitmap = nullptr;
  P::HGDIOBJ m_previous = nullptr;
};

class CPictureTarget : public IFuzzTarget {
public:
  // Only the pointer is kept, so the name has to outlive the target; the callers here pass string
  // literals.
  explicit CPictureTarget(const char* file) : m_file(file) {}

  EOutcome Run(const std::uint8_t* data, std::size_t size) override {
    const std::string path = WriteInput(m_file, data, size);
    bool hasAlpha = false;
    const P::HBITMAP bitmap = Orrin::Graphics::LoadImageFileHandle(path.c_str(), &hasAlpha);
    if (!bitmap)
      return EOutcome::kRefused;
    P::SBitmap picture;
    // Both sizes must be positive here, since they become the source rectangle of the two scaled
    // draws below.
    Check(P::GetObject(bitmap, picture) && picture.width > 0 && picture.height > 0,
          "a loaded picture has a size");
    {
      const P::HDC source = P::CreateCompatibleDC(nullptr);
      const P::HGDIOBJ previous = P::SelectObject(source, bitmap);
      CCanvas canvas(kCanvasSize, kCanvasSize);
      P::StretchBlt(canvas.Get(), 0, 0, kCanvasSize, kCanvasSize, source, 0, 0, picture.width, picture.height,
                    P::kSrcCopy);
      // Blends over the top left 16 x 16 pixels of what StretchBlt drew. The constant alpha of 255
      // leaves the weighting to the picture's own alpha channel.
      P::AlphaBlend(canvas.Get(), 0, 0, kCanvasSize / 2, kCanvasSize / 2, source, 0, 0, picture.width,
                    picture.height, P::SBlendFunction{P::kAcSrcOver, 0, 255, P::kAcSrcAlpha});
      // The picture has to leave the source context before the context and then the bitmap are
      // deleted.
      P::SelectObject(source, previous);
      P::DeleteDC(source);
    }
    P::DeleteObject(bitmap);
    return EOutcome::kAccepted;
  }

protected:
  static constexpr int kCanvasSize = 32;
  const char* m_file;
};

// Bitmap files of every depth the reader takes, made here: the repository
// holds none.
class CBmpTarget : public CPictureTarget {
public:
  CBmpTarget() : CPictureTarget("picture.bmp") {}

  void WriteSeeds(const std::string& folder) override {
    int n = 0;
    // Five depths in two row orders give seed-1 to seed-10, the odd numbers bottom-up and the even
    // ones top-down.
    for (const int bits : {1, 4, 8, 24, 32})
      for (const bool topDown : {false, true})
        WriteFile(folder + "/seed-" + std::to_string(++n) + ".bmp", MakeBmp(bits, topDown));
  }

private:
  static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    OrrinFuzz::WriteFile(path, bytes.data(), bytes.size());
  }

  // A 5 x 3 picture of a gradient, with a palette below 16 bits.
  static std::vector<std::uint8_t> MakeBmp(int bits, bool topDown) {
    constexpr int kWidth = 5, kHeight = 3;
    const int colors = bits <= 8 ? 1 << bits : 0;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    const int rowBytes = ((kWidth * bits + 31) / 32) * 4;
    // The pixels follow a 14-byte file header, a 40-byte info header and 4 bytes for each palette
    // entry: 54 + 4 * 256 = 1078 at 8 bits.
    const int offset = 54 + 4 * colors;
    std::vector<std::uint8_t> file(std::size_t(offset + rowBytes * kHeight), 0);
    // Writes the low count bytes of value, lowest first, as the format stores its numbers.
    const auto put = [&file](std::size_t at, std::uint32_t value, int count) {
      for (int i = 0; i < count; ++i)
        file[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, std::uint32_t(file.size()), 4);
    put(10, std::uint32_t(offset), 4);
    put(14, 40, 4);
    put(18, kWidth, 4);
    // A negative height marks the rows as stored from the top down; -3 is written as 0xFFFFFFFD.
    put(22, std::uint32_t(topDown ? -kHeight : kHeight), 4);
    put(26, 1, 2);
    put(28, std::uint32_t(bits), 2);
    put(46, std::uint32_t(colors), 4);
    // A grey ramp from black to white: with 16 colors, entry 1 is 255 / 15 = 17, or 0x111111. The
    // divisor is never zero, as the loop runs only with 2 or more colors.
    for (int i = 0; i < colors; ++i)
      put(54 + 4 * std::size_t(i), std::uint32_t(i * 255 / (colors - 1)) * 0x010101u, 4);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t row = std::size_t(offset + y * rowBytes);
        // Runs from 0 to 4 * 40 + 2 * 70 = 300, so it can exceed a byte; the branches below cut it
        // down to what a pixel holds.
        const std::uint32_t value = std::uint32_t(x * 40 + y * 70);
        if (bits >= 24) {
          put(row + std::size_t(x * bits / 8), value * 0x010203u | (bits == 32 ? 0x80000000u : 0), bits / 8);
        } else {
          // The remainder keeps the index inside the palette: at 8 bits, 300 becomes 44.
          const std::uint32_t index = value % std::uint32_t(colors);
          const std::size_t bit = std::size_t(x * bits);
          // The leftmost pixel takes the highest bits of a byte. At 4 bits, pixel 0 shifts by 4
          // and pixel 1 by 0, sharing one byte, hence the OR into a buffer that starts zeroed.
          file[row + bit / 8] |= std::uint8_t(index << (8 - bits - int(bit % 8)));
        }
      }
    }
    return file;
  }
};

class CFontTarget : public IFuzzTarget {
public:
  EOutcome Run(const std::uint8_t* data, std::size_t size) override {
    const std::string path = WriteInput("font.ttf", data, size);
    // Gives the number of faces added; with none there is nothing to remove, so the refusal below
    // can return at once.
    const int faces = P::AddFontResourceEx(path.c_str(), P::kFrPrivate, nullptr);
    if (faces <= 0)
      return EOutcome::kRefused;
    char family[P::kLfFaceSize] = {};
    // The family name comes from the file itself, so that the fonts made below ask for the one
    // just installed.
    P::GetFontResourceFamily(path.c_str(), family, int(sizeof family));
    CCanvas canvas(160, 48);
    P::SetBkMode(canvas.Get(), P::kTransparent);
    // Latin, Greek, symbols, a combining accent, a character beyond the
    // basic plane, a tab and a control character.
    static const char kText[] = "Ag 09 \xC3\x89\xC3\xBC\xC3\x9F \xCE\xA9\xE2\x82\xAC\xE2\x86\x92 e\xCC\x81 "
                                "\xF0\x9F\x8E\xB5\tx\x01y";
    struct SVariant {
      int height, width, escapement, weight;
      std::uint8_t italic, underline, quality;
    };
    // Negative heights give the character height and positive ones the cell height; a width of 0
    // keeps the font's own proportions. Escapement is in tenths of a degree, so 450 slants the
    // line by 45 degrees.
    static constexpr SVariant kVariants[] = {
        {-12, 0, 0, 0, 0, 0, P::kAntialiasedQuality},     {-9, 0, 0, 0, 0, 1, P::kNonAntialiasedQuality},
        {40, 0, 0, P::kFwBold, 1, 0, P::kDefaultQuality}, {-20, 0, 450, 0, 0, 0, P::kAntialiasedQuality},
        {-30, 3, 0, 0, 0, 1, P::kAntialiasedQuality},
    };
    for (const SVariant& variant : kVariants) {
      P::SLogFont description;
      description.height = variant.height;
      description.width = variant.width;
      description.escapement = variant.escapement;
      description.weight = variant.weight;
      description.italic = variant.italic;
      description.underline = variant.underline;
      // Follows underline, so the two variants that set it draw both lines.
      description.strikeOut = variant.underline;
      description.quality = variant.quality;
      // The copy below takes the whole array, so both buffers must have the same size.
      static_assert(sizeof family == sizeof description.faceName);
      std::memcpy(description.faceName, family, sizeof family);
      const P::HFONT font = P::CreateFontIndirect(&description);
      const P::HGDIOBJ previous = P::SelectObject(canvas.Get(), font);
      P::SSize extent;
      // A length of -1 has the text measured up to its terminating null; the control character
      // inside it does not end it.
      P::GetTextExtentPoint32(canvas.Get(), kText, -1, &extent);
      P::STextMetric metrics;
      P::GetTextMetrics(canvas.Get(), &metrics);
      P::TextOut(canvas.Get(), 2, 30, kText, -1);
      P::SRect box{0, 0, 160, 48};
      P::DrawText(canvas.Get(), kText, -1, &box, P::kDtWordBreak);
      // Deselects the font before it is deleted, leaving the canvas ready for the next variant.
      P::SelectObject(canvas.Get(), previous);
      P::DeleteObject(font);
    }
    // Runs once the fonts made from the file are deleted. A file left installed would carry over
    // into the runs that follow.
    Check(P::RemoveFontResourceEx(path.c_str(), P::kFrPrivate, nullptr), "an added font file can be removed");
    return EOutcome::kAccepted;
  }
};

} // namespace

// Uses the base class as it is, so png writes no seeds, while bmp has its own class to make them.
std::unique_ptr<IFuzzTarget> MakePngTarget() { return std::make_unique<CPictureTarget>("picture.png"); }
std::unique_ptr<IFuzzTarget> MakeBmpTarget() { return std::make_unique<CBmpTarget>(); }
std::unique_ptr<IFuzzTarget> MakeFontTarget() { return std::make_unique<CFontTarget>(); }

} // namespace OrrinFuzz
