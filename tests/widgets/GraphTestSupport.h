#pragma once
// Helpers of the graph widget tests: curves and surfaces from lambdas, a
// drawing surface over a bitmap that records the lines, points and texts it
// is asked to draw (with the origin and colour in force), and a bitmap to
// draw graphs into for pictures.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"
#include "graphics/Graphics2D.h"
#include "core/DataStream.h"
#include "math/Function.h"
#include "pictures/Pictures.h"
#include "platform/graphics/Gdi.h"

namespace OrrinTest {

// A curve y = f(x).
class CLambdaCurve : public Orrin::Math::IFunction {
public:
  explicit CLambdaCurve(std::function<float(float)> f) : m_f(std::move(f)) {}
  float GetValue(float x) const override { return m_f(x); }
  IFunction* Clone() const override { return new CLambdaCurve(m_f); }
  const char* GetTypeId() const override { return "test curve"; }
  bool Serialize(Orrin::Serialization::IWriteDataStream&) const override { return false; }
  bool DeSerialize(const Orrin::Serialization::IReadDataStream&) override { return false; }

private:
  std::function<float(float)> m_f;
};

// A surface z = f(x, y).
class CLambdaSurface : public Orrin::Math::IBinaryFunction {
public:
  explicit CLambdaSurface(std::function<float(float, float)> f) : m_f(std::move(f)) {}
  float GetValue(float x, float y) const override { return m_f(x, y); }
  IBinaryFunction* Clone() const override { return new CLambdaSurface(m_f); }
  const char* GetTypeId() const override { return "test surface"; }
  bool Serialize(Orrin::Serialization::IWriteDataStream&) const override { return false; }
  bool DeSerialize(const Orrin::Serialization::IReadDataStream&) override { return false; }

private:
  std::function<float(float, float)> m_f;
};

// A device-context surface over a 32-bit section that draws as usual and
// records its drawing calls as text: "line 0,5 9,5", "poly 3: 0,1 1,2 2,3",
// "point 4,4", "text 10,0 Hz" (the origin in force for texts), "image 0,0 3x1
// to 0,0 30x10" (stretches). Integer coordinates print as integers, float
// ones with one decimal. It answers its bitmap when asked (so graphs draw on
// it directly) unless made to hide it.
class CRecordingGraphSurface : public Orrin::Graphics::CDrawSurface {
public:
  using C2DPoint = Orrin::Graphics::C2DPoint;
  using C2DFloatPoint = Orrin::Graphics::C2DFloatPoint;
  using C2DRectangle = Orrin::Graphics::C2DRectangle;

  CRecordingGraphSurface(int width, int height, bool exposeBitmap = true)
      : CDrawSurface(Orrin::Platform::CreateCompatibleDC(nullptr)), m_bitmap(32, {width, height}),
        m_expose(exposeBitmap) {
    m_previous = Orrin::Platform::SelectObject(GetDC(), m_bitmap.GetHandle());
  }
  ~CRecordingGraphSurface() override { Orrin::Platform::SelectObject(GetDC(), m_previous); }

  std::vector<std::string> calls;

  static std::string P(const C2DPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  static std::string P(const C2DFloatPoint& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f,%.1f", p.x, p.y);
    return text;
  }

  void SetColor(const Orrin::Graphics::CRGBColor& color) override {
    color_ = color;
    CDrawSurface::SetColor(color);
  }
  void DrawLine(const C2DPoint& a, const C2DPoint& b) override {
    calls.push_back("line " + P(a) + " " + P(b));
    CDrawSurface::DrawLine(a, b);
  }
  void DrawLine(const C2DFloatPoint& a, const C2DFloatPoint& b) override {
    calls.push_back("line " + P(a) + " " + P(b));
    CDrawSurface::DrawLine(a, b);
  }
  void DrawPolyline(const C2DPoint* points, int count) override {
    Poly(points, count);
    CDrawSurface::DrawPolyline(points, count);
  }
  void DrawPolyline(const C2DFloatPoint* points, int count) override {
    Poly(points, count);
    CDrawSurface::DrawPolyline(points, count);
  }
  void DrawPoint(const C2DPoint& p) override {
    calls.push_back("point " + P(p));
    CDrawSurface::DrawPoint(p);
  }
  void DrawPoint(const C2DFloatPoint& p) override {
    calls.push_back("point " + P(p));
    CDrawSurface::DrawPoint(p);
  }
  void DrawPoints(const C2DPoint* points, int count) override {
    Poly(points, count, "points ");
    CDrawSurface::DrawPoints(points, count);
  }
  void DrawPoints(const C2DFloatPoint* points, int count) override {
    Poly(points, count, "points ");
    CDrawSurface::DrawPoints(points, count);
  }
  void DrawText(const char* text, const C2DRectangle& rectangle, const Orrin::Graphics::CTextFormat& format) override {
    const C2DPoint o = GetOrigin();
    calls.push_back("text " + P(C2DPoint(o.x + rectangle.x, o.y + rectangle.y)) + " " + (text ? text : ""));
    CDrawSurface::DrawText(text, rectangle, format);
  }
  void DrawImage(const Orrin::Graphics::IBitmap& bitmap, const C2DRectangle& s, const C2DRectangle& d) override {
    calls.push_back("image " + P(C2DPoint(s.x, s.y)) + " " + std::to_string(s.width) + "x" +
                    std::to_string(s.height) + " to " + P(C2DPoint(d.x, d.y)) + " " + std::to_string(d.width) +
                    "x" + std::to_string(d.height));
    CDrawSurface::DrawImage(bitmap, s, d);
  }
  using CDrawSurface::DrawImage;
  using CDrawSurface::DrawText;
  Orrin::Graphics::IBitmap* GetBitmap() override { return m_expose ? &m_bitmap : nullptr; }
  const Orrin::Graphics::IBitmap* GetBitmap() const override { return m_expose ? &m_bitmap : nullptr; }

  Orrin::Graphics::CRGBColor color_;

  // The calls that start with a prefix.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0)
        out.push_back(c);
    return out;
  }

private:
  template <class Point>
  void Poly(const Point* points, int count, const char* kind = "poly ") {
    std::string text = kind + std::to_string(count) + ":";
    for (int i = 0; i < count; ++i)
      text += " " + P(points[i]);
    calls.push_back(text);
  }

  Orrin::Graphics::CDIBBitmap m_bitmap;
  bool m_expose;
  Orrin::Platform::HGDIOBJ m_previous;
};

// A 32-bit picture bitmap with its own surface, filled with a colour.
class CPictureBitmap {
public:
  CPictureBitmap(int width, int height, std::uint32_t fill)
      : m_bitmap(32, {width, height}), m_surface(m_bitmap.CreateDrawSurface(nullptr)) {
    auto* words = static_cast<std::uint32_t*>(m_bitmap.GetBits());
    std::fill(words, words + std::size_t(width) * std::size_t(height), fill);
  }
  Orrin::Graphics::IDrawSurface& Surface() { return *m_surface; }

  // Draws a graph of a size at a place.
  void Draw(Orrin::Graphics::I2DGraphics& graph, int x, int y, int width, int height) {
    graph.SetSize({width, height});
    m_surface->SaveState();
    m_surface->OffsetOrigin({x, y});
    m_surface->IntersectClip(Orrin::Graphics::C2DRectangle(0, 0, width, height));
    graph.Draw(*m_surface, nullptr);
    m_surface->RestoreState();
  }

  SPicture Picture() const {
    const Orrin::Graphics::C2DSize size = m_bitmap.GetSize();
    SPicture picture(size.width, size.height);
    const auto* words = static_cast<const std::uint32_t*>(m_bitmap.GetBits());
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x)
        picture.At(x, y) = words[std::size_t(size.height - 1 - y) * std::size_t(size.width) + std::size_t(x)];
    return picture;
  }
  std::uint32_t Pixel(int x, int y) const { return Picture().At(x, y) & 0xFFFFFFu; }

private:
  Orrin::Graphics::CDIBBitmap m_bitmap;
  std::unique_ptr<Orrin::Graphics::IDrawSurface> m_surface;
};

} // namespace OrrinTest
