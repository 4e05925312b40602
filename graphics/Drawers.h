#pragma once
// The simple drawing objects: nothing, a colour, a text, a rectangle's
// outline. Each setter that changes the look raises one redraw of the whole
// area (and the text drawer at most one size change after it).

#include <memory>

#include "core/Commands.h"
#include "core/Values.h"
#include "graphics/DrawSurface.h"
#include "graphics/Font.h"
#include "graphics/Graphics2D.h"

namespace Orrin::Graphics {

// Draws nothing; hit-testable over its area and transparent unless told
// otherwise.
class C2DEmptyGraphics : public C2DGraphicsBase {
public:
  void Draw(IDrawSurface& surface, const ISimple2DRegion* region) override;
  // 0 <= x < width and 0 <= y < height, while hit-testable.
  bool HitTest(const C2DPoint& point) override;
  bool IsTransparent() const override { return m_transparent; }

  void SetTransparent(bool transparent) { m_transparent = transparent; }
  void SetHitTestable(bool hitTestable) { m_hitTestable = hitTestable; }
  bool IsHitTestable() const { return m_hitTestable; }

private:
  bool m_transparent = true;
  bool m_hitTestable = true;
};

// Fills its area, or the box of the region being repainted (also where it
// lies outside the area), with one colour.
class CColorDrawer : public C2DGraphicsBase {
public:
  CColorDrawer(const CRGBColor& color, bool hitTestable) : m_color(color), m_hitTestable(hitTestable) {}

  void Draw(IDrawSurface& surface, const ISimple2DRegion* region) override;
  // The hit-testable flag, wherever the point is.
  bool HitTest(const C2DPoint& point) override;
  bool IsTransparent() const override { return false; }

  void SetColor(const CRGBColor& color);
  const CRGBColor& GetColor() const { return m_color; }

private:
  CRGBColor m_color;
  bool m_hitTestable;
};

// A text value drawn in its own font, colours and format. With auto width or
// auto height its size follows the text (measured at its present width when
// only the height follows).
class CTextDrawer : public C2DGraphicsBase {
public:
  // The text value must outlive the drawer. The font is a clone of the
  // default GUI font; the format single line, centred both ways; both colours
  // black; opaque; auto width and height on.
  explicit CTextDrawer(Core::TIConstValue<const char*>& text);
  CTextDrawer(const CTextDrawer&) = delete;
  CTextDrawer& operator=(const CTextDrawer&) = delete;
  ~CTextDrawer() override;

  void Draw(IDrawSurface& surface, const ISimple2DRegion* region) override;
  bool HitTest(const C2DPoint& point) override;
  bool IsTransparent() const override { return m_transparent; }

  // Each invalidates when the value differs; the size stays.
  void SetTextColor(const CRGBColor& color);
  void SetBackgroundColor(const CRGBColor& color);
  void SetTransparent(bool transparent);
  // Invalidate and measure again, always.
  void SetTextFormat(const CTextFormat& format);
  // Keeps a clone of the font.
  void SetFont(const IFont& font);
  // Both on (measures unless both were on), or each as given (measures unless
  // both are as they were).
  void SetAutoSize();
  void SetAutoSize(bool autoWidth, bool autoHeight);

  const CRGBColor& GetTextColor() const { return m_textColor; }
  const CRGBColor& GetBackgroundColor() const { return m_backgroundColor; }
  const CTextFormat& GetTextFormat() const { return m_format; }
  // The drawer's own clone.
  const IFont& GetFont() const { return *m_font; }
  bool IsAutoWidth() const { return m_autoWidth; }
  bool IsAutoHeight() const { return m_autoHeight; }

  // Measures the text again when a dimension follows it.
  void UpdateSize();

private:
  void OnTextChanged();

  Core::TIConstValue<const char*>& m_text;
  std::unique_ptr<IFont> m_font;
  CTextFormat m_format{CTextFormat::kSingleLine, CTextFormat::kVCenter, CTextFormat::kCenter};
  CRGBColor m_textColor;
  CRGBColor m_backgroundColor;
  bool m_transparent = false;
  bool m_autoWidth = true;
  bool m_autoHeight = true;
  Core::TCommand<CTextDrawer> m_textChanged{this, &CTextDrawer::OnTextChanged};
};

// The outline of its area in a colour and a pen style; transparent, never
// hit.
class C2DRectangleGraphics : public C2DGraphicsBase {
public:
  void Draw(IDrawSurface& surface, const ISimple2DRegion* region) override;
  bool HitTest(const C2DPoint& point) override;
  bool IsTransparent() const override { return true; }

  void SetColor(const CRGBColor& color);
  const CRGBColor& GetColor() const { return m_color; }
  // One of the kPen styles; the owner invalidates.
  void SetPenStyle(int style) { m_penStyle = style; }
  int GetPenStyle() const { return m_penStyle; }

private:
  CRGBColor m_color{255, 255, 255};
  int m_penStyle = kPenSolid;
};

} // namespace Orrin::Graphics
