/*
 * Every drawing call recorded here goes two ways: its text joins a public list, and the base class
 * then draws it for real. A test can therefore compare the sequence of calls and also read the
 * resulting pixels from the same object. The static text builders are public, so expected entries
 * can be built with the same code that writes the recorded ones. The surface has to stay alive
 * while its picture is read, since the pixels live in a bitmap it owns.
 */
#pragma once
// A device-context surface over a 32-bit bitmap that also writes down the
// calls the drawing objects make, in order, as short texts.

#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"
#include "platform/graphics/Gdi.h"

namespace OrrinTest {

class CRecordingSurface : public Orrin::Graphics::CDrawSurface {
public:
  using C2DPoint = Orrin::Graphics::C2DPoint;
  using C2DRectangle = Orrin::Graphics::C2DRectangle;
  using C2DSize = Orrin::Graphics::C2DSize;
  using CRGBColor = Orrin::Graphics::CRGBColor;

  // The base is built first with a new memory device context, then the bitmap; only in the body do
  // both exist, so the bitmap is selected there.
  CRecordingSurface(int width, int height)
      : CDrawSurface(Orrin::Platform::CreateCompatibleDC(nullptr)), m_bitmap(32, {width, height}) {
    m_previous = Orrin::Platform::SelectObject(GetDC(), m_bitmap.GetHandle());
  }
  // The destructor body runs before the bitmap member and the base are destroyed. Putting the old
  // object back here means the bitmap is no longer selected in the context when its handle goes
  // away; GDI does not delete a bitmap that is still selected.
  ~CRecordingSurface() override { Orrin::Platform::SelectObject(GetDC(), m_previous); }

  std::vector<std::string> calls;

  static std::string Text(const C2DRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  }
  static std::string Text(const C2DPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  static std::string Text(const C2DSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }
  static std::string Text(const CRGBColor& c) {
    return std::to_string(c.r) + "/" + std::to_string(c.g) + "/" + std::to_string(c.b);
  }

  // "Copy 1,2 to 3,4 5x6", with " at 255" for blends.
  static std::string Transfer(const char* kind, const C2DPoint& source, const C2DPoint& destination,
                              const C2DSize& size, int opacity = -1) {
    std::string text = std::string(kind) + " " + Text(source) + " to " + Text(destination) + " " + Text(size);
    // The default -1 means a copy without opacity. A blend at opacity 0 still gets " at 0", so it
    // stays distinct from a copy.
    return opacity < 0 ? text : text + " at " + std::to_string(opacity);
  }

  void SaveState() override {
    // The entry is added before the base runs, here and in the other overrides, so a virtual call
    // made from inside the base would be listed after the call that caused it.
    calls.push_back("SaveState");
    CDrawSurface::SaveState();
  }
  void RestoreState() override {
    calls.push_back("RestoreState");
    CDrawSurface::RestoreState();
  }
  void SetColor(const CRGBColor& color) override {
    calls.push_back("SetColor " + Text(color));
    CDrawSurface::SetColor(color);
  }
  void SetBackgroundColor(const CRGBColor& color) override {
    calls.push_back("SetBackgroundColor " + Text(color));
    CDrawSurface::SetBackgroundColor(color);
  }
  void SetTransparentBackground(bool transparent) override {
    calls.push_back(std::string("SetTransparentBackground ") + (transparent ? "true" : "false"));
    CDrawSurface::SetTransparentBackground(transparent);
  }
  void SetFont(const Orrin::Graphics::IFont& font) override {
    // Only the height is noted: two fonts of the same height but another face or angle leave the
    // same entry.
    calls.push_back("SetFont " + std::to_string(font.GetHeight()));
    CDrawSurface::SetFont(font);
  }
  void SetPenStyle(int style) override {
    calls.push_back("SetPenStyle " + std::to_string(style));
    CDrawSurface::SetPenStyle(style);
  }
  void FillRectangle(const C2DRectangle& r) override {
    calls.push_back("FillRectangle " + Text(r));
    CDrawSurface::FillRectangle(r);
  }
  void DrawRectangle(const C2DRectangle& r) override {
    calls.push_back("DrawRectangle " + Text(r));
    CDrawSurface::DrawRectangle(r);
  }
  void DrawText(const char* text, const C2DRectangle& r, const Orrin::Graphics::CTextFormat& format) override {
    // A null text is replaced here because a std::string cannot be made from a null pointer; the
    // base still receives the null. The three format numbers follow without separators: flags 1,
    // vertical 2 and horizontal 2 end the entry with "122".
    calls.push_back(std::string("DrawText ") + (text ? text : "(null)") + " " + Text(r) + " " +
                    std::to_string(format.flags) + std::to_string(format.verticalAlignment) +
                    std::to_string(format.horizontalAlignment));
    CDrawSurface::DrawText(text, r, format);
  }
  void DrawImage(const Orrin::Graphics::IImage& image, const C2DPoint& source, const C2DPoint& destination,
                 const C2DSize& size) override {
    calls.push_back(Transfer("Copy", source, destination, size));
    CDrawSurface::DrawImage(image, source, destination, size);
  }
  void DrawImage(const Orrin::Graphics::IImage& image, const C2DPoint& source, const C2DPoint& destination,
                 const C2DSize& size, std::uint8_t opacity) override {
    calls.push_back(Transfer("Blend", source, destination, size, opacity));
    CDrawSurface::DrawImage(image, source, destination, size, opacity);
  }
  void DrawImage(const Orrin::Graphics::IBitmap& bitmap, const C2DPoint& source, const C2DPoint& destination,
                 const C2DSize& size) override {
    // The word "bitmap" tells this overload from the one taking an IImage, which writes just
    // "Copy".
    calls.push_back(Transfer("Copy bitmap", source, destination, size));
    CDrawSurface::DrawImage(bitmap, source, destination, size);
  }
  void DrawImage(const Orrin::Graphics::IBitmap& bitmap, const C2DPoint& source, const C2DPoint& destination,
                 const C2DSize& size, std::uint8_t opacity) override {
    // The 8-bit opacity widens to an int from 0 to 255, so it can never be mistaken for the -1
    // default.
    calls.push_back(Transfer("Blend bitmap", source, destination, size, opacity));
    CDrawSurface::DrawImage(bitmap, source, destination, size, opacity);
  }
  using CDrawSurface::DrawImage;
  using CDrawSurface::DrawText;

  // The 32-bit pixels drawn, top row first.
  SPicture Picture() {
    SPicture picture(m_bitmap.GetSize().width, m_bitmap.GetSize().height);
    const auto* words = static_cast<const std::uint32_t*>(m_bitmap.GetBits());
    // The bitmap's rows are stored bottom up, so the row index is flipped: with a height of 10,
    // picture row 0 reads stored row 9. Pixels of 32 bits need no padding at the row ends, which
    // makes the width the full step between rows.
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        picture.At(x, y) = words[std::size_t(picture.height - 1 - y) * std::size_t(picture.width) + std::size_t(x)];
    return picture;
  }

private:
  Orrin::Graphics::CDIBBitmap m_bitmap;
  Orrin::Platform::HGDIOBJ m_previous = nullptr;
};

} // namespace OrrinTest
