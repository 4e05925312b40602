#pragma once
// The font interfaces the drawing interface takes: a font description (nine
// properties) and a font, a description with a handle of the device-context
// layer. The font classes and the font manager implement them.

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Graphics {

// Quality codes of a font description.
inline constexpr int kFontQualityDefault = 0;
inline constexpr int kFontQualityAntialiased = 1;
inline constexpr int kFontQualityClearType = 2;
inline constexpr int kFontQualityNotAntialiased = 3;

class IFontDescription {
public:
  // The family name; "" lets the layer choose.
  virtual void SetFaceName(const char* name) = 0;
  virtual const char* GetFaceName() const = 0;
  // The average character width in pixels; 0 keeps the natural width.
  virtual void SetWidth(int width) = 0;
  virtual int GetWidth() const = 0;
  // Negative: the character height in pixels; positive: the cell height.
  virtual void SetHeight(int height) = 0;
  virtual int GetHeight() const = 0;
  // One of the kFontQuality codes.
  virtual void SetQuality(int quality) = 0;
  virtual int GetQuality() const = 0;
  // 400 normal, 700 bold.
  virtual void SetWeight(int weight) = 0;
  virtual int GetWeight() const = 0;
  virtual void SetItalic(bool italic) = 0;
  virtual bool GetItalic() const = 0;
  virtual void SetUnderline(bool underline) = 0;
  virtual bool GetUnderline() const = 0;
  virtual void SetStrikeOut(bool strikeOut) = 0;
  virtual bool GetStrikeOut() const = 0;
  // The base line's angle in degrees, counter-clockwise.
  virtual void SetAngle(float angle) = 0;
  virtual float GetAngle() const = 0;
  virtual ~IFontDescription() = default;
};

class IFont : public virtual IFontDescription {
public:
  // A new font of the same description, owned by the caller.
  virtual IFont* Clone() const = 0;
  // The font's handle, made from the description when needed; null when it
  // cannot be made.
  virtual Platform::HFONT GetHandle() = 0;
  virtual Platform::HFONT GetHandle() const = 0;
};

} // namespace Orrin::Graphics
