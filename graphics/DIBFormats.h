#pragma once
// The pixel formats of device-independent bitmaps, one class each: how a
// colour is stored, where pixel (x, y) lies, and how a colour is blended into
// a pixel. Rows are stored bottom-up (image row y is memory row
// height - 1 - y) and padded to 4 bytes.
//
//   CDIB32BGRIterator  32 bits  0xAARRGGBB (bytes b, g, r, alpha)
//   CDIB24BGRIterator  24 bits  bytes b, g, r
//   CDIB16BGRIterator  16 bits  0RRRRRGGGGGBBBBB
//   CDIB8MonoIterator   8 bits  one grey byte, (r + 2 g + b) / 4
//
// An object of a format class addresses one bitmap's pixels (bits, width,
// height); it does not check coordinates: callers keep 0 <= x < width and
// 0 <= y < height.
//
// Blending the colour value s into the pixel value d with weight w (0..255)
// gives each channel d + floor((s - d) x w / 256), so the result lies between
// d and s (weight 255 takes 0 to 254 towards 255). On 32 bits the alpha byte
// of a blended pixel becomes w.

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "graphics/GraphicsTypes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orrin::Graphics {

namespace Detail {

inline int BlendChannel(int d, int s, int weight) { return d + (((s - d) * weight) >> 8); }

// Rows of bits-per-pixel x width bits, padded to 4 bytes.
inline std::size_t PaddedRowBytes(int width, int bitsPerPixel) {
  return ((std::size_t(width) * std::size_t(bitsPerPixel) + 31) >> 3) & ~std::size_t(3);
}

// The common part: the first byte of a row in units of Unit.
template <class Unit>
class TDIBRows {
public:
  TDIBRows() = default;
  TDIBRows(void* bits, int width, int height, int rowLength)
      : m_bits(static_cast<Unit*>(bits)), m_width(width), m_height(height), m_rowLength(rowLength) {}

  bool IsValid() const { return m_bits != nullptr; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetRowLength() const { return m_rowLength; }

protected:
  Unit* Row(int y) const {
    assert(y >= 0 && y < m_height);
    return m_bits + std::ptrdiff_t(m_height - 1 - y) * m_rowLength;
  }

  Unit* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
  int m_rowLength = 0; // in units
};

// Formats whose pixel is one unit.
template <class Unit>
class TDIBUnitPixels : public TDIBRows<Unit> {
public:
  using Value = Unit;
  using TDIBRows<Unit>::TDIBRows;

  Unit* At(int x, int y) const {
    assert(x >= 0 && x < this->m_width);
    return this->Row(y) + x;
  }
  void Set(int x, int y, Value value) const { *At(x, y) = value; }
};

} // namespace Detail

// The formats that blend two neighbouring pixels in one go, as the two
// Blends would: BlendPair<Down>(x, y, value, weight, nextWeight) blends at
// (x, y) with weight and at (x + 1, y), or (x, y + 1) when Down, with
// nextWeight.
template <class Format>
concept CPairBlendingFormat = requires(const Format& pixels, typename Format::Value value) {
  pixels.template BlendPair<false>(0, 0, value, 0, 0);
  pixels.template BlendPair<true>(0, 0, value, 0, 0);
};

class CDIB32BGRIterator : public Detail::TDIBUnitPixels<std::uint32_t> {
public:
  static constexpr int kBitsPerPixel = 32;

  // Row length in pixels.
  static int RowLength(int width) { return width; }
  static Value ValueOf(const CRGBColor& c) {
    return 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
  }

  CDIB32BGRIterator() = default;
  CDIB32BGRIterator(void* bits, int width, int height) : TDIBUnitPixels(bits, width, height, RowLength(width)) {}
  CRGBColor Get(int x, int y) const {
    const Value v = *At(x, y);
    return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
  }
  // BlendChannel on the three channels at once: d + floor((s - d) w / 256)
  // is (d (256 - w) + s w) >> 8, never negative and below 2^16, so red and
  // blue share one product in their own 16-bit lanes.
  void Blend(int x, int y, Value value, int weight) const {
    Value* p = At(x, y);
    const Value d = *p;
    const Value w = Value(weight), rest = 256 - w;
    const Value rb = (((d & 0xFF00FFu) * rest + (value & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const Value g = (((d & 0xFF00u) * rest + (value & 0xFF00u) * w) >> 8) & 0xFF00u;
    *p = w << 24 | rb | g;
  }
  // Blend at (x, y) with weight and at the next pixel, (x + 1, y) or, when
  // Down, (x, y + 1), with nextWeight: the two Blends, both pixels in one go.
  template <bool Down>
  void BlendPair(int x, int y, Value value, int weight, int nextWeight) const {
#if defined(__SSE2__)
    Value* first = At(x, y);
    if constexpr (Down) {
      Value* second = At(x, y + 1);
      const __m128i both =
          BlendTwo(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(*first)), _mm_cvtsi32_si128(int(*second))), value,
                   weight, nextWeight);
      *first = Value(_mm_cvtsi128_si32(both));
      *second = Value(_mm_cvtsi128_si32(_mm_srli_epi64(both, 32)));
    } else {
      // Side by side in memory.
      assert(x + 1 < m_width);
      _mm_storel_epi64(
          reinterpret_cast<__m128i*>(first),
          BlendTwo(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)), value, weight, nextWeight));
    }
#else
    Blend(x, y, value, weight);
    Blend(Down ? x : x + 1, Down ? y + 1 : y, value, nextWeight);
#endif
  }

private:
#if defined(__SSE2__)
  // Blend on the two pixels in the low half, the first with weight, the
  // second with nextWeight. Each channel's d (256 - w) + s w (at most
  // 255 x 256) takes a 16-bit lane of its own; the alpha lane blends 0
  // towards 256, which gives w.
  static __m128i BlendTwo(__m128i pixels, Value value, int weight, int nextWeight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_unpacklo_epi8(_mm_and_si128(pixels, _mm_set1_epi32(0x00FFFFFF)), zero);
    const __m128i colour = _mm_or_si128(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(value & 0xFFFFFFu)), zero),
                                        _mm_set_epi16(0, 0, 0, 0, 256, 0, 0, 0));
    const __m128i s = _mm_unpacklo_epi64(colour, colour);
    const __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(short(weight)), _mm_set1_epi16(short(nextWeight)));
    const __m128i sum =
        _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), w)), _mm_mullo_epi16(s, w));
    return _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero);
  }
#endif
};

class CDIB24BGRIterator : public Detail::TDIBRows<std::uint8_t> {
public:
  static constexpr int kBitsPerPixel = 24;
  // r << 16 | g << 8 | b, stored as the bytes b, g, r.
  using Value = std::uint32_t;

  // Row length in bytes.
  static int RowLength(int width) { return int(Detail::PaddedRowBytes(width, 24)); }
  static Value ValueOf(const CRGBColor& c) { return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b; }

  CDIB24BGRIterator() = default;
  CDIB24BGRIterator(void* bits, int width, int height) : TDIBRows(bits, width, height, RowLength(width)) {}

  std::uint8_t* At(int x, int y) const {
    assert(x >= 0 && x < m_width);
    return Row(y) + std::ptrdiff_t(x) * 3;
  }
  void Set(int x, int y, Value value) const {
    std::uint8_t* p = At(x, y);
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
    p[2] = std::uint8_t(value >> 16);
  }
  CRGBColor Get(int x, int y) const {
    const std::uint8_t* p = At(x, y);
    return {p[2], p[1], p[0]};
  }
  void Blend(int x, int y, Value value, int weight) const {
    std::uint8_t* p = At(x, y);
    p[0] = std::uint8_t(Detail::BlendChannel(p[0], int(value & 0xFF), weight));
    p[1] = std::uint8_t(Detail::BlendChannel(p[1], int(value >> 8 & 0xFF), weight));
    p[2] = std::uint8_t(Detail::BlendChannel(p[2], int(value >> 16 & 0xFF), weight));
  }
};

class CDIB16BGRIterator : public Detail::TDIBUnitPixels<std::uint16_t> {
public:
  static constexpr int kBitsPerPixel = 16;

  // Row length in 16-bit words.
  static int RowLength(int width) { return width + (width & 1); }
  static Value ValueOf(const CRGBColor& c) { return Value((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)); }

  CDIB16BGRIterator() = default;
  CDIB16BGRIterator(void* bits, int width, int height) : TDIBUnitPixels(bits, width, height, RowLength(width)) {}
  // The five stored bits of a channel, widened to eight by repeating their top
  // bits ((v << 3) | (v >> 2)): 31 reads 255, 0 reads 0.
  CRGBColor Get(int x, int y) const {
    const Value v = *At(x, y);
    return {Widen(v >> 10 & 31), Widen(v >> 5 & 31), Widen(v & 31)};
  }
  void Blend(int x, int y, Value value, int weight) const {
    Value* p = At(x, y);
    const Value d = *p;
    const int r = Detail::BlendChannel(d >> 10 & 31, value >> 10 & 31, weight);
    const int g = Detail::BlendChannel(d >> 5 & 31, value >> 5 & 31, weight);
    const int b = Detail::BlendChannel(d & 31, value & 31, weight);
    *p = Value(r << 10 | g << 5 | b);
  }

private:
  static std::uint8_t Widen(int v) { return std::uint8_t(v << 3 | v >> 2); }
};

class CDIB8MonoIterator : public Detail::TDIBUnitPixels<std::uint8_t> {
public:
  static constexpr int kBitsPerPixel = 8;

  // Row length in bytes.
  static int RowLength(int width) { return int(Detail::PaddedRowBytes(width, 8)); }
  static Value ValueOf(const CRGBColor& c) { return Value((c.r + 2 * c.g + c.b) >> 2); }

  CDIB8MonoIterator() = default;
  CDIB8MonoIterator(void* bits, int width, int height) : TDIBUnitPixels(bits, width, height, RowLength(width)) {}
  CRGBColor Get(int x, int y) const {
    const Value v = *At(x, y);
    return {v, v, v};
  }
  void Blend(int x, int y, Value value, int weight) const {
    Value* p = At(x, y);
    *p = Value(Detail::BlendChannel(*p, value, weight));
  }
};

} // namespace Orrin::Graphics
