#include "widgets/CurveGraphics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "graphics/Region.h"
#include "widgets/GraphSupport.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::C2DFloatPoint;
using Graphics::C2DPoint;
using Graphics::C2DRectangle;
using Graphics::IDrawSurface;

CCurveGraphics::CCurveGraphics(Controls::ICurveViewer& binding) : m_binding(binding) {
  m_binding.GetZoomChangedEventProvider().AddListener(&m_extraPixelsCommand);
  GetSizeChangedEventProvider().AddListener(&m_extraPixelsCommand);
  m_binding.GetChangedEventProvider().AddListener(&m_redrawCommand);
  m_binding.GetAxesChangedEventProvider().AddListener(&m_axesCommand);
}

CCurveGraphics::~CCurveGraphics() {
  m_binding.GetZoomChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  GetSizeChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  m_binding.GetChangedEventProvider().RemoveListener(&m_redrawCommand);
  m_binding.GetAxesChangedEventProvider().RemoveListener(&m_axesCommand);
}

void CCurveGraphics::SetColor(const Graphics::CRGBColor& color) {
  if (color == m_color)
    return;
  m_color = color;
  Invalidate();
}

void CCurveGraphics::SetPenStyle(int style) {
  if (style == m_penStyle)
    return;
  m_penStyle = style;
  Invalidate();
}

void CCurveGraphics::SetGraphStyle(int style) {
  if (style == m_graphStyle)
    return;
  m_graphStyle = style;
  Forget();
  Invalidate();
}

void CCurveGraphics::SetSampleRate(float rate) {
  if (!std::isfinite(rate) || rate == m_sampleRate)
    return;
  m_sampleRate = rate;
  Forget();
  Invalidate();
}

void CCurveGraphics::SetAntiAlias(bool antiAlias) {
  if (antiAlias == m_antiAlias)
    return;
  m_antiAlias = antiAlias;
  Forget();
  Invalidate();
}

bool CCurveGraphics::Sampling(int& count, float& step) const {
  const Graphics::C2DSize size = GetSize();
  const int length = m_binding.IsVertical() ? size.height : size.width;
  // A position is pixel / (length - 1): a line of one pixel has none.
  if (size.width < 1 || size.height < 1 || length < 2)
    return false;
  const float rate = m_sampleRate < kMaxSamplesPerPixel ? m_sampleRate : kMaxSamplesPerPixel;
  const float positions = m_binding.GetXConfig().GetVisiblePositionsCount();
  if (positions == -1.0f) {
    if (!(rate > 0))
      return false;
    // No sample beyond the last pixel: (count - 1) / rate <= length - 1.
    const float inside = std::floor(static_cast<float>(length - 1) * rate) + 1.0f;
    const float wanted = static_cast<float>(length) * rate + 0.5f;
    count = BoundedSampleCount(wanted < inside ? wanted : inside, length);
    step = 1.0f / rate;
  } else {
    count = BoundedSampleCount(positions, length);
    if (count < 2)
      return false;
    step = static_cast<float>(length - 1) / static_cast<float>(count - 1);
  }
  return count > 1 && step > 0;
}

bool CCurveGraphics::Plan() {
  int count = 0;
  float step = 0;
  const Graphics::C2DSize size = GetSize();
  // Planned once the plan is whole: one that ran out of memory is made again
  // at the next drawing, rather than drawn with a part.
  m_planned = false;
  m_planSize = size;
  m_points.clear();
  m_floatPoints.clear();
  m_runEnds.clear();
  m_dots.clear();
  m_runStart = 0;
  m_planCover.Reset(size, m_binding.IsVertical());
  if (!Sampling(count, step)) {
    m_planned = true;
    return false;
  }
  if (m_graphStyle == 0)
    PlanLine(count, step);
  else
    PlanBars(count, step);
  m_planned = true;
  return true;
}

void CCurveGraphics::Draw(IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  int count = 0;
  float step = 0;
  if (!Sampling(count, step))
    return;
  const Graphics::C2DSize size = GetSize();
  if (!m_planned || !(m_planSize == size)) {
    Plan();
    // Drawn from a plan that was not compared with the picture.
    m_shownKnown = false;
  }
  const C2DRectangle area = region ? region->GetBoundingBox() : C2DRectangle(0, 0, size.width, size.height);
  // Through a layer: cleared and blended only where the curve lies.
  m_planCover.GetRectangles(m_parts);
  if (!m_layer || !(m_layerSize == size)) {
    m_layer = SharedGraphLayer(size);
    m_layerSize = size;
  }
  CGraphTarget target(surface, *m_layer, size, area, false, &m_parts);
  IDrawSurface& s = target.Surface();
  s.SetTransparentBackground(true);
  s.SetColor(m_color);
  s.SetPenStyle(m_penStyle);
  Render(s);
  target.Present();
  if (!(m_shown.GetSize() == size))
    m_shown.Reset(size, m_binding.IsVertical());
  m_shown.Add(m_planCover);
}

void CCurveGraphics::OnBindingChanged() {
  m_planned = false;
  const Graphics::C2DSize size = GetSize();
  const auto all = [&] {
    // Nothing known of where the curve was: all of it (a cover of no size
    // holds no memory).
    m_planned = false;
    m_shown.Reset({0, 0}, false);
    m_shownKnown = false;
    Invalidate();
  };
  if (!m_redrawsInParts || !(m_shown.GetSize() == size)) {
    all();
    return;
  }
  // Without the memory to find the parts that changed (as when a binding
  // changes while its view is taken apart): all of it.
  try {
    RedrawChangedParts(size);
  } catch (const std::bad_alloc&) {
    all();
  }
}

void CCurveGraphics::RedrawChangedParts(const Graphics::C2DSize& size) {
  Plan();
  // Where its segments changed, or else where the curve was and where it
  // goes.
  m_dirty.Reset(size, m_binding.IsVertical());
  if (!(m_shownKnown && AddChangedSegments(m_dirty))) {
    m_dirty = m_shown;
    m_dirty.Add(m_planCover);
  }
  m_dirty.GetRectangles(m_parts);
  m_shown = m_planCover;
  KeepShownPlan();
  if (!m_parts.empty())
    Invalidate(std::span<const C2DRectangle>(m_parts));
}

namespace {

// Calls span(from, to) with the extent along the position axis of each span
// of consecutive changed segments (or changed dot) of the runs, as they were
// and as they are; false, calling nothing, when the point counts differ.
template <class Point, class Span>
bool ForChangedSpans(const std::vector<Point>& was, const std::vector<Point>& is,
                     const std::vector<std::size_t>& runEnds, bool vertical, const Span& span) {
  if (was.size() != is.size())
    return false;
  const auto same = [&](std::size_t i) { return was[i] == is[i]; };
  const auto major = [&](const Point& point) { return static_cast<float>(vertical ? point.y : point.x); };
  // Points first .. last, both plans.
  const auto extent = [&](std::size_t first, std::size_t last) {
    float from = major(was[first]), to = from;
    for (std::size_t i = first; i <= last; ++i)
      for (const float a : {major(was[i]), major(is[i])}) {
        from = std::min(from, a);
        to = std::max(to, a);
      }
    span(from, to);
  };
  std::size_t start = 0;
  for (const std::size_t end : runEnds) {
    if (end - start == 1 && !same(start))
      extent(start, start);
    for (std::size_t i = start; i + 1 < end;) {
      if (same(i) && same(i + 1)) {
        ++i;
        continue;
      }
      // Segments i .. last changed (a segment changed when an end did).
      std::size_t last = i;
      while (last + 2 < end && !(same(last + 1) && same(last + 2)))
        ++last;
      extent(i, last + 1);
      i = last + 1;
    }
    start = end;
  }
  return true;
}

} // namespace

bool CCurveGraphics::AddChangedSegments(CGraphCover& cover) const {
  if (m_graphStyle != 0 || m_runEnds != m_shownRunEnds)
    return false;
  // Where a segment changed, the curve's band as it was and as it is holds
  // it as it was and as it is.
  const auto span = [&](float from, float to) {
    cover.AddAlong(m_shown, from, to);
    cover.AddAlong(m_planCover, from, to);
  };
  const bool vertical = m_binding.IsVertical();
  return m_antiAlias ? ForChangedSpans(m_shownFloatPoints, m_floatPoints, m_runEnds, vertical, span)
                     : ForChangedSpans(m_shownPoints, m_points, m_runEnds, vertical, span);
}

void CCurveGraphics::KeepShownPlan() {
  m_shownKnown = m_graphStyle == 0;
  if (!m_shownKnown)
    return;
  m_shownRunEnds = m_runEnds;
  if (m_antiAlias)
    m_shownFloatPoints = m_floatPoints;
  else
    m_shownPoints = m_points;
}

// Points are (position pixel, value pixel) turned for the orientation: the
// value pixel counts up from the bottom for a horizontal view and right from
// the left edge for a vertical one.
void CCurveGraphics::PlanLine(int count, float step) {
  const Graphics::C2DSize size = GetSize();
  const bool vertical = m_binding.IsVertical();
  const int length = vertical ? size.height : size.width;
  const int valueLength = vertical ? size.width : size.height;
  const float valueScale = static_cast<float>(valueLength - 1);
  const float positionScale = static_cast<float>(length - 1);
  // The value position of the run's last point (NaN before its first).
  float previous = std::numeric_limits<float>::quiet_NaN();
  const auto add = [&](float p, float v) {
    previous = v;
    if (std::isnan(v)) {
      EndRun();
      return;
    }
    if (m_antiAlias) {
      const float value = ClampToBand(v * valueScale);
      m_floatPoints.push_back(vertical ? C2DFloatPoint(value, p) : C2DFloatPoint(p, valueScale - value));
    } else {
      const int position = TruncatePixel(p + 0.5f);
      const int value = PositionPixel(v, valueScale);
      m_points.push_back(vertical ? C2DPoint(value, position) : C2DPoint(position, valueLength - value - 1));
    }
  };
  // The sample positions and their x values, kept while the axes and the
  // sampling stay as they are (the x axis maps every position through its
  // scale, a logarithm here, and is the same for every new curve).
  if (m_samplesAxes != m_axesChanges || m_samplesCount != count || m_samplesStep != step ||
      m_samplesScale != positionScale) {
    // Kept once whole: samples cut short by a failure are made again.
    m_samplesCount = -1;
    m_samplePositions.clear();
    m_sampleValues.clear();
    m_spanEnds.clear();
    const Controls::IParamViewerConfig& xConfig = m_binding.GetXConfig();
    const auto sample = [&](float at) {
      m_samplePositions.push_back(at);
      m_sampleValues.push_back(xConfig.PositionToValue(at / positionScale));
      const auto end = [&](float pixel) {
        return xConfig.PositionToValue(std::clamp(pixel, 0.0f, positionScale) / positionScale);
      };
      m_spanEnds.push_back(end(at - 0.5f * step));
      m_spanEnds.push_back(end(at + 0.5f * step));
    };
    float p = 0;
    for (int i = 0; i < count; ++i, p += step)
      sample(p);
    // A continuous curve reaches the far edge.
    if (positionScale > p - step)
      sample(positionScale);
    m_samplesAxes = m_axesChanges;
    m_samplesCount = count;
    m_samplesStep = step;
    m_samplesScale = positionScale;
  }
  // The curve at every sample, then the y positions of its values mapped
  // together; an undefined value stays NaN (a gap), as CurvePosition keeps it.
  // On a continuous axis a sample stands for the arguments of its span.
  const Math::IFunction& curve = m_binding.GetCurve().GetValue();
  const Math::SArgumentGrid* grid = PointGrid(curve);
  const std::size_t samples = m_samplePositions.size();
  m_curveValues.resize(samples);
  m_curvePositions.resize(samples);
  if (grid && grid->fallsWithAPart) {
    PlanLineRanges(curve, *grid, add, previous, step, valueScale);
    return;
  }
  for (std::size_t i = 0; i < samples; ++i)
    m_curveValues[i] = m_curvePositions[i] =
        SpanValue(curve, grid, m_sampleValues[i], m_spanEnds[2 * i], m_spanEnds[2 * i + 1]);
  m_binding.GetYConfig().ValuesToPositions(m_curvePositions, false);
  for (std::size_t i = 0; i < samples; ++i)
    add(m_samplePositions[i], std::isnan(m_curveValues[i]) ? m_curveValues[i] : m_curvePositions[i]);
  EndRun();
}

// A curve that may fall where a part rises (a difference of spectra): each
// sample is the range of its span's values (SpanRange), drawn as waveform
// views draw a column, from one end to the other, entered at the end nearer
// the line's last point; a range within one point is one point, as a curve
// sampled alone. Where the range lies within the line that sampling draws
// through the span (as along a smooth stretch of the curve), the sample is
// drawn as sampling draws it, at the curve's value there: a range shorter
// than the line is wide, drawn over the line's own pixels, would add its
// weight to theirs and leave a full-intensity pixel on it.
template <class Add>
void CCurveGraphics::PlanLineRanges(const Math::IFunction& curve, const Math::SArgumentGrid& grid,
                                    const Add& add, const float& previous, float step, float valueScale) {
  const std::size_t samples = m_samplePositions.size();
  m_leastValues.resize(samples);
  m_leastPositions.resize(samples);
  m_sampledValues.resize(samples);
  m_sampledPositions.resize(samples);
  m_ranges.resize(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const SValueRange range = m_ranges[i] =
        SpanRange(curve, &grid, m_sampleValues[i], m_spanEnds[2 * i], m_spanEnds[2 * i + 1]);
    m_curveValues[i] = m_curvePositions[i] = range.greatest;
    m_leastValues[i] = m_leastPositions[i] = range.least;
    m_sampledValues[i] = m_sampledPositions[i] = range.sampled;
  }
  const Controls::IParamViewerConfig& yConfig = m_binding.GetYConfig();
  yConfig.ValuesToPositions(m_curvePositions, false);
  yConfig.ValuesToPositions(m_leastPositions, false);
  yConfig.ValuesToPositions(m_sampledPositions, false);
  // The pixels across that the sampled line covers over sample i's span:
  // each of its segments from the sample's value towards a defined
  // neighbour's, halfway (all the way to a neighbour nearer than half a step,
  // as the last sample at the far edge may be), widened by half the line's
  // width across: half a pixel, or for a segment steeper than a pixel a pixel
  // half its slope (an anti-aliased line is a pixel wide along its minor
  // axis). Whether the sample's range lies within them.
  const auto withinSampledLine = [&](std::size_t i) {
    if (std::isnan(m_sampledValues[i]))
      return false;
    const float at = m_sampledPositions[i] * valueScale;
    float low = at - 0.5f, high = at + 0.5f;
    const auto reach = [&](std::size_t j) {
      if (std::isnan(m_sampledValues[j]))
        return;
      const float distance = std::fabs(m_samplePositions[j] - m_samplePositions[i]);
      const float rise = m_sampledPositions[j] * valueScale - at;
      const float part = distance > 0.5f * step ? 0.5f * step / distance : 1.0f;
      const float halfWidth = 0.5f * std::max(1.0f, std::fabs(rise) / distance);
      low = std::min(low, std::min(at, at + rise * part) - halfWidth);
      high = std::max(high, std::max(at, at + rise * part) + halfWidth);
    };
    if (i > 0)
      reach(i - 1);
    if (i + 1 < samples)
      reach(i + 1);
    return m_leastPositions[i] * valueScale >= low && m_curvePositions[i] * valueScale <= high;
  };
  // Whether each sample is drawn at its sampled value (else as its range).
  m_drawnSampled.resize(samples);
  // The lowest and the highest pixel across of the line's centre from .. to
  // along (its segments cut there, its gaps left out), as drawn where
  // drawnRanges tells which samples are drawn as ranges, else as sampled: a
  // range is drawn whole at its sample, and the segments towards it are
  // taken to end at its end nearer towards (the least the line may cover).
  const auto lineExtent = [&](float from, float to, float towards, bool drawnRanges, float& low, float& high) {
    low = std::numeric_limits<float>::infinity();
    high = -low;
    const auto take = [&](float y) {
      low = std::min(low, y);
      high = std::max(high, y);
    };
    const auto y = [&](std::size_t j) {
      const float sampled = m_sampledPositions[j] * valueScale;
      if (!drawnRanges || m_drawnSampled[j])
        return sampled;
      const float least = m_leastPositions[j] * valueScale, greatest = m_curvePositions[j] * valueScale;
      return std::fabs(least - towards) < std::fabs(greatest - towards) ? least : greatest;
    };
    std::size_t j = std::min(samples - 1, static_cast<std::size_t>(std::max(0.0f, from / step)));
    while (j > 0 && m_samplePositions[j] > from)
      --j;
    for (; j < samples && m_samplePositions[j] <= to; ++j) {
      if (std::isnan(m_sampledValues[j]))
        continue;
      const float p = m_samplePositions[j];
      if (p >= from) {
        take(y(j));
        if (drawnRanges && !m_drawnSampled[j]) {
          take(m_leastPositions[j] * valueScale);
          take(m_curvePositions[j] * valueScale);
        }
      }
      if (j + 1 == samples || std::isnan(m_sampledValues[j + 1]))
        continue;
      const float next = m_samplePositions[j + 1], rise = y(j + 1) - y(j);
      for (const float cut : {from, to})
        if (cut > p && cut < next)
          take(y(j) + rise * (cut - p) / (next - p));
    }
  };
  // Whether point k of the grid, where sample i's greatest (or least) value
  // lies, is a peak (a dip) of the curve's points: no other point of the span
  // passes it, and the neighbours outside the span do not either (read from
  // the neighbouring spans where they hold them).
  const auto isExtreme = [&](std::size_t i, int k, bool greatest) {
    const SValueRange& range = m_ranges[i];
    const float value = greatest ? range.greatest : range.least;
    const auto passes = [&](int n) {
      if (n < 0 || n >= grid.count)
        return false;
      float neighbour = 0;
      if (i > 0 && m_ranges[i - 1].lastPoint == n && m_ranges[i - 1].firstPoint <= n)
        neighbour = m_ranges[i - 1].lastValue;
      else if (i + 1 < samples && m_ranges[i + 1].firstPoint == n && m_ranges[i + 1].lastPoint >= n)
        neighbour = m_ranges[i + 1].firstValue;
      else
        neighbour = curve.GetValue(grid.At(n));
      return greatest ? neighbour > value : neighbour < value;
    };
    return (k > range.firstPoint || !passes(k - 1)) && (k < range.lastPoint || !passes(k + 1));
  };
  // Whether the sampled line reaches sample i's greatest and least values
  // near where they lie: half a pixel across from the sample's value, or its
  // centre passes them over the span and half a pixel beyond, no further than
  // a pixel and a half from the point that holds each (its place along taken
  // straight across the span); or they are no peak or dip of the curve's
  // points but part of a slope that the line follows.
  const auto reachesExtremes = [&](std::size_t i, bool drawnRanges) {
    const SValueRange& range = m_ranges[i];
    const float p = m_samplePositions[i], at = m_sampledPositions[i] * valueScale;
    const auto reaches = [&](int k, float position, bool greatest) {
      if (k < 0 || std::fabs(position - at) <= 0.5f)
        return true;
      const float from = std::clamp(p - 0.5f * step, 0.0f, m_samplesScale);
      const float to = std::clamp(p + 0.5f * step, 0.0f, m_samplesScale);
      const float first = m_spanEnds[2 * i], last = m_spanEnds[2 * i + 1];
      const float along = last != first ? from + (to - from) * (grid.At(k) - first) / (last - first) : p;
      if (!isExtreme(i, k, greatest))
        return true;
      float low = 0, high = 0;
      lineExtent(std::max(from - 0.5f, along - 1.5f), std::min(to + 0.5f, along + 1.5f), at, drawnRanges, low,
                 high);
      return position > at ? position <= high : position >= low;
    };
    return reaches(range.greatestPoint, m_curvePositions[i] * valueScale, true) &&
           reaches(range.leastPoint, m_leastPositions[i] * valueScale, false);
  };
  const auto pointCount = [&] { return m_antiAlias ? m_floatPoints.size() : m_points.size(); };
  const auto lastTwoEqual = [&] {
    const std::size_t n = pointCount();
    return m_antiAlias ? m_floatPoints[n - 1] == m_floatPoints[n - 2] : m_points[n - 1] == m_points[n - 2];
  };
  // Decided against the sampled line, then, beside a sample drawn as its
  // range, against the line as drawn.
  for (std::size_t i = 0; i < samples; ++i)
    m_drawnSampled[i] = !std::isnan(m_curveValues[i]) && withinSampledLine(i) && reachesExtremes(i, false);
  for (std::size_t i = 0; i < samples; ++i)
    if (m_drawnSampled[i] && ((i > 0 && !m_drawnSampled[i - 1]) || (i + 1 < samples && !m_drawnSampled[i + 1])))
      m_drawnSampled[i] = reachesExtremes(i, true);
  for (std::size_t i = 0; i < samples; ++i) {
    const float p = m_samplePositions[i];
    if (std::isnan(m_curveValues[i])) {
      add(p, m_curveValues[i]);
      continue;
    }
    if (m_drawnSampled[i]) {
      add(p, m_sampledPositions[i]);
      continue;
    }
    float first = m_leastPositions[i], second = m_curvePositions[i];
    if (std::fabs(second - previous) < std::fabs(first - previous))
      std::swap(first, second);
    const std::size_t before = pointCount();
    add(p, first);
    add(p, second);
    if (pointCount() == before + 2 && lastTwoEqual()) {
      if (m_antiAlias)
        m_floatPoints.pop_back();
      else
        m_points.pop_back();
    }
  }
  EndRun();
}

const Math::SArgumentGrid* CCurveGraphics::PointGrid(const Math::IFunction& curve) {
  // Points of a discrete axis are drawn each at its own argument.
  if (m_binding.GetXConfig().GetVisiblePositionsCount() != -1.0f || !curve.GetPointGrid(m_grid) || !m_grid.IsUsable())
    return nullptr;
  return &m_grid;
}

void CCurveGraphics::EndRun() {
  const std::size_t end = m_antiAlias ? m_floatPoints.size() : m_points.size();
  if (end == m_runStart)
    return;
  // A run of one point is a dot; a longer one, the segments between its
  // points.
  if (m_antiAlias)
    m_planCover.AddPolyline(&m_floatPoints[m_runStart], end - m_runStart);
  else
    m_planCover.AddPolyline(&m_points[m_runStart], end - m_runStart);
  m_runEnds.push_back(end);
  m_runStart = end;
}

void CCurveGraphics::PlanBars(int count, float step) {
  const Graphics::C2DSize size = GetSize();
  const bool vertical = m_binding.IsVertical();
  const int length = vertical ? size.height : size.width;
  const int valueLength = vertical ? size.width : size.height;
  const float valueScale = static_cast<float>(valueLength - 1);
  const float positionScale = static_cast<float>(length - 1);
  const float base = m_binding.GetYConfig().GetDefaultPosition(false);
  const Math::IFunction& curve = m_binding.GetCurve().GetValue();
  const Math::SArgumentGrid* grid = PointGrid(curve);
  const Controls::IParamViewerConfig& xConfig = m_binding.GetXConfig();
  // The y positions of bar i, sampled at p as a line's sample i is, standing
  // on a continuous axis for the arguments of its span: half a step either
  // side of p, so that the spans of one bar after another follow without gaps
  // whatever pixel each bar is drawn on, the last one reaching the far edge.
  // Its greatest value, or, for a curve that may fall where a part rises, the
  // range of its values (both NaN where the curve is undefined).
  const bool ranges = grid && grid->fallsWithAPart;
  const auto barPositions = [&](int i, float p) {
    const auto at = [&](float pixel) {
      return xConfig.PositionToValue(std::clamp(pixel, 0.0f, positionScale) / positionScale);
    };
    const float to = i + 1 < count ? p + 0.5f * step : positionScale;
    const Controls::IParamViewerConfig& yConfig = m_binding.GetYConfig();
    if (!ranges) {
      const float y = SpanValue(curve, grid, at(p), at(p - 0.5f * step), at(to));
      const float position = std::isnan(y) ? y : yConfig.ValueToPosition(y, false);
      return SValueRange{position, position};
    }
    const SValueRange range = SpanRange(curve, grid, at(p), at(p - 0.5f * step), at(to));
    if (std::isnan(range.greatest))
      return range;
    return SValueRange{yConfig.ValueToPosition(range.least, false),
                       yConfig.ValueToPosition(range.greatest, false)};
  };
  // A bar stands on the baseline and reaches its value; a range reaches both
  // its ends, from the baseline when it lies beyond it.
  const auto ends = [](auto base, auto a, auto b, auto& from, auto& to) {
    if (b < a)
      std::swap(a, b);
    from = base;
    if (base <= a) {
      to = b;
    } else if (base >= b) {
      to = a;
    } else {
      from = a;
      to = b;
    }
  };
  if (m_antiAlias) {
    const float baseValue = ClampToBand(base * valueScale);
    float p = 0;
    for (int i = 0; i < count; ++i, p += step) {
      const SValueRange v = barPositions(i, p);
      if (std::isnan(v.least) || std::isnan(v.greatest))
        continue;
      float start = 0, end = 0;
      ends(baseValue, ClampToBand(v.least * valueScale), ClampToBand(v.greatest * valueScale), start, end);
      const C2DFloatPoint to = vertical ? C2DFloatPoint(end, p) : C2DFloatPoint(p, valueScale - end);
      const C2DFloatPoint from = vertical ? C2DFloatPoint(start, p) : C2DFloatPoint(p, valueScale - start);
      m_dots.push_back(start == end);
      m_floatPoints.push_back(from);
      m_floatPoints.push_back(to);
      m_planCover.AddSegment(from.x, from.y, to.x, to.y);
    }
    return;
  }
  const int baseValue = PositionPixel(base, valueScale);
  float p = 0;
  for (int i = 0; i < count; ++i, p += step) {
    const int position = TruncatePixel(p + 0.5f);
    const SValueRange v = barPositions(i, p);
    if (std::isnan(v.least) || std::isnan(v.greatest))
      continue;
    int start = 0, end = 0;
    ends(baseValue, PositionPixel(v.least, valueScale), PositionPixel(v.greatest, valueScale), start, end);
    const C2DPoint to = vertical ? C2DPoint(end, position) : C2DPoint(position, valueLength - end - 1);
    const C2DPoint from = vertical ? C2DPoint(start, position) : C2DPoint(position, valueLength - start - 1);
    m_dots.push_back(start == end);
    m_points.push_back(from);
    m_points.push_back(to);
    m_planCover.AddSegment(float(from.x), float(from.y), float(to.x), float(to.y));
  }
}

void CCurveGraphics::Render(IDrawSurface& surface) {
  if (m_graphStyle != 0) {
    // Bars: a line from the baseline, or a dot on it.
    for (std::size_t bar = 0; bar < m_dots.size(); ++bar) {
      const std::size_t i = 2 * bar;
      if (m_antiAlias && m_dots[bar])
        surface.DrawPoint(m_floatPoints[i + 1]);
      else if (m_antiAlias)
        surface.DrawLine(m_floatPoints[i], m_floatPoints[i + 1]);
      else if (m_dots[bar])
        surface.DrawPoint(m_points[i + 1]);
      else
        surface.DrawLine(m_points[i], m_points[i + 1]);
    }
    return;
  }
  std::size_t start = 0;
  for (const std::size_t end : m_runEnds) {
    const int n = static_cast<int>(end - start);
    if (m_antiAlias) {
      if (n == 1)
        surface.DrawPoint(m_floatPoints[start]);
      else if (n > 1)
        surface.DrawPolyline(&m_floatPoints[start], n);
    } else {
      if (n == 1)
        surface.DrawPoint(m_points[start]);
      else if (n > 1)
        surface.DrawPolyline(&m_points[start], n);
    }
    start = end;
  }
}

bool CCurveGraphics::HitTest(const C2DPoint& point) {
  const Graphics::C2DSize size = GetSize();
  if (size.width < 2 || size.height < 2)
    return false;
  const float height = static_cast<float>(size.height - 1);
  const float v = CurvePosition(m_binding, static_cast<float>(point.x) / static_cast<float>(size.width - 1));
  if (std::isnan(v))
    return false;
  const int line = PositionPixel(1.0f - v, height);
  if (m_graphStyle == 0)
    return line - 2 <= point.y && point.y < line + 2;
  const int base = PositionPixel(1.0f - m_binding.GetYConfig().GetDefaultPosition(false), height);
  return point.y < base ? point.y >= line : point.y <= line;
}

CGUICurveViewer::CGUICurveViewer(Objects::IConstCaptureCurve& curve) : m_binding(curve), m_graphics(m_binding) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
  GetVisibilityChangedEventProvider().AddListener(&m_visibilityCommand);
  OnVisibilityChanged();
}

CGUICurveViewer::~CGUICurveViewer() {
  GetVisibilityChangedEventProvider().RemoveListener(&m_visibilityCommand);
  DisconnectGraphicsEvents();
}

} // namespace Orrin::DataModel::GUIWidgets
