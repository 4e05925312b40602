#include "widgets/ColorMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>

#include "math/SweptCurvesFunction.h"
#include "widgets/GraphSupport.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::C2DRectangle;
using Graphics::C2DSize;
using Graphics::CRGBColor;
using Graphics::IDrawSurface;

namespace {

// Makes the bitmap at least the size (it never shrinks); false when it has
// no pixels to write.
// Pixels that cannot be had fail the drawing: an area left undrawn would be
// a picture with a part missing.
void Grow(Graphics::CDIBBitmap& bitmap, const C2DSize& needed) {
  const C2DSize size = bitmap.GetSize();
  if (size.width < needed.width || size.height < needed.height)
    bitmap.Resize(C2DSize(std::max(size.width, needed.width), std::max(size.height, needed.height)));
  if (!bitmap.GetBits())
    throw std::bad_alloc();
}

// Writes an opaque pixel (0xAARRGGBB, alpha 255) at (x, y), y counted from
// the top of the section, whose rows are stored bottom-up.
void PutPixel(Graphics::CDIBBitmap& bitmap, int x, int y, const CRGBColor& color) {
  const C2DSize size = bitmap.GetSize();
  const std::uint32_t pixel =
      0xFF000000u | std::uint32_t(color.r) << 16 | std::uint32_t(color.g) << 8 | std::uint32_t(color.b);
  auto* row = static_cast<std::uint8_t*>(bitmap.GetBits()) + std::size_t(size.height - 1 - y) * std::size_t(size.width) * 4;
  std::memcpy(row + std::size_t(x) * 4, &pixel, 4);
}

float UnitFraction(float f) { return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f); }

// A sample count along an axis: the visible positions rounded, or the length
// times the rate for a continuous axis, bounded for the length.
int SampleCount(const Controls::IParamViewerConfig& config, int length, float rate) {
  const float visible = config.GetVisiblePositionsCount();
  const float count = visible == -1.0f ? std::floor(static_cast<float>(length) * rate) : visible + 0.5f;
  return BoundedSampleCount(count, length);
}

} // namespace

CColorScaleGraphics::CColorScaleGraphics(Controls::IParamViewerConfig& config) : m_config(config) {
  m_config.GetChangedEventProvider().AddListener(&m_redrawCommand);
}

CColorScaleGraphics::~CColorScaleGraphics() { m_config.GetChangedEventProvider().RemoveListener(&m_redrawCommand); }

void CColorScaleGraphics::SetLowColor(const CRGBColor& color) {
  m_colors.SetLowColor(color);
  Invalidate();
}

void CColorScaleGraphics::SetHighColor(const CRGBColor& color) {
  m_colors.SetHighColor(color);
  Invalidate();
}

void CColorScaleGraphics::SetVertical(bool vertical) {
  if (vertical == m_vertical)
    return;
  m_vertical = vertical;
  Invalidate();
}

CRGBColor CColorScaleGraphics::ValueColor(float value) const {
  const Objects::IConstParamInfo& info = m_config.GetParamInfo();
  const float min = info.GetMin();
  const float max = info.GetMax();
  const float fraction = max == min ? value - min : (value - min) / (max - min);
  return m_colors.GetColor(UnitFraction(fraction));
}

void CColorScaleGraphics::Draw(IDrawSurface& surface, const Graphics::ISimple2DRegion*) {
  const C2DSize size = GetSize();
  if (size.width < 1 || size.height < 1)
    return;
  surface.IntersectClip(C2DRectangle(0, 0, size.width, size.height));
  const int length = m_vertical ? size.height : size.width;
  const int count = SampleCount(m_config, length, 1.0f);
  if (count < 2)
    return;
  Grow(m_strip, m_vertical ? C2DSize(1, std::max(count, length)) : C2DSize(std::max(count, length), 1));
  const float last = static_cast<float>(count - 1);
  for (int i = 0; i < count; ++i) {
    if (m_vertical)
      PutPixel(m_strip, 0, i, ValueColor(m_config.PositionToValue(1.0f - static_cast<float>(i) / last)));
    else
      PutPixel(m_strip, i, 0, ValueColor(m_config.PositionToValue(static_cast<float>(i) / last)));
  }
  const C2DRectangle source = m_vertical ? C2DRectangle(0, 0, 1, count) : C2DRectangle(0, 0, count, 1);
  surface.DrawImage(m_strip, source, C2DRectangle(0, 0, size.width, size.height));
}

CGUIColorScaleViewer::CGUIColorScaleViewer(Objects::IConstParamInfo& info) : m_config(info), m_graphics(m_config) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUIColorScaleViewer::~CGUIColorScaleViewer() { DisconnectGraphicsEvents(); }

// A surface recorded over time (a curve's history) changes by a curve or two
// between drawings: each recorded curve is evaluated at the rows once, when it
// first shows, and kept under its serial; a cell is then what the surface's
// GetValue gives there, worked out from the kept values with the same mix of
// the slots (CSweptPosition::Mix), so the same value.
struct CGUISurfaceColorMapDrawer::SSweptCells {
  static constexpr std::uint64_t kNotEvaluated = ~std::uint64_t(0);

  std::vector<float> rows;              // the rows' y values the kept values are for
  std::vector<std::uint64_t> serials;   // per slot: the serial of the curve kept
  std::vector<float> values;            // row j, slot s at j * slots + s
  std::vector<float> defaults;          // the default curve at the rows
  std::vector<Math::CSweptPosition> columns;
  int slots = 0;

  // Evaluates what is new since the last drawing; a row stands for the y
  // values of its span (rowEnds: two a row, none for a discrete axis).
  void Update(const Math::CSweptCurvesFunction& function, const std::vector<float>& xValues,
              const std::vector<float>& yValues, const std::vector<float>& rowEnds) {
    const Math::CSweptTimeline& timeline = function.GetTimeline();
    const int capacity = timeline.GetCapacity();
    const std::size_t ny = yValues.size();
    if (capacity != slots || rows != yValues) {
      slots = capacity;
      rows = yValues;
      serials.assign(std::size_t(capacity), kNotEvaluated);
      values.assign(std::size_t(capacity) * ny, 0.0f);
    }
    for (int slot = 0; slot < capacity; ++slot) {
      const std::uint64_t serial = function.GetCurveSerial(slot);
      if (serials[std::size_t(slot)] == serial)
        continue;
      serials[std::size_t(slot)] = serial;
      const Math::IFunction* curve = function.GetCurve(slot);
      // A cell shows one colour: the greatest level of its row, where that
      // is what the curve's points say (not of one that may fall where a
      // part rises, such as a difference, whose greatest is the top of its
      // noise: that one is sampled).
      Math::SArgumentGrid grid;
      const bool points =
          curve && rowEnds.size() == 2 * ny && curve->GetPointGrid(grid) && !grid.fallsWithAPart;
      for (std::size_t j = 0; j < ny; ++j)
        values[j * std::size_t(capacity) + std::size_t(slot)] =
            !curve ? 0.0f
                   : SpanValue(*curve, points ? &grid : nullptr, yValues[j], points ? rowEnds[2 * j] : 0.0f,
                               points ? rowEnds[2 * j + 1] : 0.0f);
    }
    const Math::IFunction& defaultCurve = function.GetDefaultCurve();
    defaults.resize(ny);
    for (std::size_t j = 0; j < ny; ++j)
      defaults[j] = defaultCurve.GetValue(yValues[j]);
    columns.resize(xValues.size());
    for (std::size_t i = 0; i < xValues.size(); ++i)
      columns[i] = timeline.Locate(xValues[i]);
  }

  // The surface at column i, row j.
  float Value(std::size_t i, std::size_t j) const {
    const float* row = values.data() + j * std::size_t(slots);
    return columns[i].Mix([row](int slot) { return row[slot]; }, [this, j] { return defaults[j]; });
  }
};

CGUISurfaceColorMapDrawer::CGUISurfaceColorMapDrawer(Controls::ISurfaceViewer& binding) : m_binding(binding) {
  GetSizeChangedEventProvider().AddListener(&m_extraPixelsCommand);
  m_binding.GetZoomChangedEventProvider().AddListener(&m_extraPixelsCommand);
  m_binding.GetChangedEventProvider().AddListener(&m_redrawCommand);
  m_changed.AddListener(&m_redrawCommand);
}

CGUISurfaceColorMapDrawer::~CGUISurfaceColorMapDrawer() {
  GetSizeChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  m_binding.GetZoomChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  m_binding.GetChangedEventProvider().RemoveListener(&m_redrawCommand);
  m_changed.RemoveListener(&m_redrawCommand);
}

void CGUISurfaceColorMapDrawer::Changed() { m_changed.Notify(); }

void CGUISurfaceColorMapDrawer::SetLowColor(const CRGBColor& color) {
  if (color == m_lowColor)
    return;
  m_lowColor = color;
  m_colors.SetLowColor(color);
  Changed();
}

void CGUISurfaceColorMapDrawer::SetHighColor(const CRGBColor& color) {
  if (color == m_highColor)
    return;
  m_highColor = color;
  m_colors.SetHighColor(color);
  Changed();
}

void CGUISurfaceColorMapDrawer::SetSampleRate(float rate) {
  if (!std::isfinite(rate) || rate == m_sampleRate)
    return;
  m_sampleRate = rate;
  Changed();
}

void CGUISurfaceColorMapDrawer::SetAntiAlias(bool antiAlias) {
  if (antiAlias == m_antiAlias)
    return;
  m_antiAlias = antiAlias;
  Changed();
}

void CGUISurfaceColorMapDrawer::Draw(IDrawSurface& surface, const Graphics::ISimple2DRegion*) {
  const C2DSize size = GetSize();
  if (size.width < 1 || size.height < 1)
    return;
  const int nx = SampleCount(m_binding.GetXConfig(), size.width, m_sampleRate);
  const int ny = SampleCount(m_binding.GetYConfig(), size.height, m_sampleRate);
  Grow(m_cells, C2DSize(std::max(nx, size.width), std::max(ny, size.height)));
  if (nx > 1 && ny > 1) {
    // As the binding's GetValuePosition, with each column's x value and each
    // row's y value worked out once; the cells' rows written directly.
    const Controls::IParamViewerConfig& xConfig = m_binding.GetXConfig();
    const Controls::IParamViewerConfig& yConfig = m_binding.GetYConfig();
    const Controls::IParamViewerConfig& zConfig = m_binding.GetZConfig();
    const Math::IBinaryFunction& surfaceValue = m_binding.GetSurface().GetValue();
    const float lastX = static_cast<float>(nx - 1);
    const float lastY = static_cast<float>(ny - 1);
    m_xValues.resize(std::size_t(nx));
    for (int i = 0; i < nx; ++i)
      m_xValues[std::size_t(i)] = xConfig.PositionToValue(static_cast<float>(i) / lastX);
    m_yValues.resize(std::size_t(ny));
    for (int j = 0; j < ny; ++j)
      m_yValues[std::size_t(j)] = yConfig.PositionToValue(static_cast<float>(j) / lastY);
    // On a continuous y axis each row of cells stands for the values of the
    // pixel rows it colours (held to the view): half a row either side of its
    // own, or a whole row where fewer cells are stretched over the pixels
    // (a stretched cell reaches halfway into its neighbours), so that no
    // pixel row shows less than the greatest level of its own values.
    m_rowEnds.clear();
    const float reach = ny < size.height ? 1.0f : 0.5f;
    if (yConfig.GetVisiblePositionsCount() == -1.0f)
      for (int j = 0; j < ny; ++j)
        for (const float end : {static_cast<float>(j) - reach, static_cast<float>(j) + reach})
          m_rowEnds.push_back(yConfig.PositionToValue(std::clamp(end / lastY, 0.0f, 1.0f)));
    const auto* swept = dynamic_cast<const Math::CSweptCurvesFunction*>(&surfaceValue);
    if (swept) {
      if (!m_swept)
        m_swept = std::make_unique<SSweptCells>();
      m_swept->Update(*swept, m_xValues, m_yValues, m_rowEnds);
    } else {
      m_swept.reset();
    }
    const C2DSize cells = m_cells.GetSize();
    auto* bits = static_cast<std::uint8_t*>(m_cells.GetBits());
    // A row at a time: its values, their positions on the z axis (mapped
    // together), then their colours.
    m_rowPositions.resize(std::size_t(nx));
    const std::span<float> positions(m_rowPositions);
    for (int j = 0; j < ny; ++j) {
      const float y = m_yValues[std::size_t(j)];
      for (int i = 0; i < nx; ++i)
        positions[std::size_t(i)] =
            swept ? m_swept->Value(std::size_t(i), std::size_t(j)) : surfaceValue.GetValue(m_xValues[std::size_t(i)], y);
      zConfig.ValuesToPositions(positions, true);
      // Row ny - 1 - j from the top; the section's rows are stored bottom-up.
      auto* row = reinterpret_cast<std::uint32_t*>(bits + std::size_t(cells.height - ny + j) * std::size_t(cells.width) * 4);
      for (int i = 0; i < nx; ++i) {
        const CRGBColor color = m_colors.GetColor(UnitFraction(positions[std::size_t(i)]));
        const std::uint32_t pixel =
            0xFF000000u | std::uint32_t(color.r) << 16 | std::uint32_t(color.g) << 8 | std::uint32_t(color.b);
        std::memcpy(row + i, &pixel, 4);
      }
    }
  }
  if (nx > 0 && ny > 0)
    surface.DrawImage(m_cells, C2DRectangle(0, 0, nx, ny), C2DRectangle(0, 0, size.width, size.height));
}

CGUISurfaceColorMap::CGUISurfaceColorMap(Objects::IConstCaptureSurface& surface)
    : m_binding(surface), m_drawer(m_binding) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUISurfaceColorMap::~CGUISurfaceColorMap() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
