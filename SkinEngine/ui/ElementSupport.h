#pragma once
// Small pieces the SKIN element builders share: reading sizes, alignments and
// percentages from attributes, and holding an object of any type in the skin
// data.

#include <cstdint>
#include <memory>
#include <utility>

#include "SkinEngine/AttributeReaders.h"
#include "core/CharString.h"
#include "core/Ownership.h"

namespace Orrin::SkinEngine {

// An object the skin data deletes when the skin is unloaded.
template <class T>
class TOwnedObject : public virtual Core::IDestroy {
public:
  explicit TOwnedObject(T* object) : m_object(object) {}
  T* Get() const { return m_object.get(); }

private:
  std::unique_ptr<T> m_object;
};

template <class T>
Core::IDestroy* MakeOwnedObject(T* object) {
  return new TOwnedObject<T>(object);
}

// The mouse travel of a knob, a slider or a text control when the skin gives
// none.
constexpr int kDefaultPixelRange = 60;

// A text colour (0x00BBGGRR, red in the low byte) as a colour.
inline Graphics::CRGBColor FromTextColor(std::uint32_t color) {
  return Graphics::CRGBColor(static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
                             static_cast<std::uint8_t>((color >> 16) & 0xFF));
}

// A colour attribute ("#RRGGBB") over a default.
inline Graphics::CRGBColor ReadColor(const IConstNamedAttributes& attributes, const char* name,
                                     const Graphics::CRGBColor& defaultColor) {
  Graphics::CRGBColor color = defaultColor;
  return ParseColor(attributes.GetValue(name), color);
}

// A size attribute in pixels: -1 when absent or not a number; a negative
// size is held at 0 (sizes from skins reach widgets and bitmaps).
int ReadSizeAttribute(const IConstNamedAttributes& attributes, const char* name);

// A count attribute, clamped to 0..maxCount; the default when absent or not
// a number. Values beyond the int range saturate before the clamp.
int ReadCountAttribute(const IConstNamedAttributes& attributes, const char* name, int defaultValue, int maxCount);

// The attribute name prefix + attribute, written into name (prefix may be
// null, for none).
const char* Prefixed(Core::CCharString& name, const char* prefix, const char* attribute);

// A percentage written "<number>%": the number times 0.01 in fraction. False
// (fraction untouched) for any other text: the last '%' must end the text
// and the text must begin with a number.
bool ReadPercentage(const char* text, float& fraction);

// An opacity written as a fraction or as a percentage: a text with a '%' is
// read as a percentage (100 when unreadable), any other as a fraction (1
// when unreadable); clamped to 0..1.
float ReadOpacityText(const char* text);

} // namespace Orrin::SkinEngine
