/*
 * Samples viewers and axis mappings at evenly spaced positions on each draw and sends the
 * resulting vertices through OpenGL immediate mode. Constructors hook the child-changed command to
 * the viewers or mappings a node owns, and destructors ask for its removal. Setters ignore an
 * equal value and otherwise notify, so a redraw picks up the new state. Surface and grid take
 * count and step from DrawnPositions, while the curves divide each mapping's range by their own
 * count.
 */
#include "widgets/opengl/3DGraphs.h"

#include <algorithm>
#include <cmath>

#include "platform/opengl/OpenGL.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

// Close to 1/255: a byte of 255 becomes about 1 and 225 about 0.88.
constexpr float kByteToUnit = 0.003921569f;

// The positions drawn along an axis: the mapping's own count (the given
// default for a continuous one, never more than the bound), and the step
// between them, 1 / (n - 1), or over the visible count when the view is zoomed
// in, which makes the n positions span the whole range in view positions. A
// bounded count keeps that span with a larger step.
struct SAxisPositions {
  int count = 0;
  double step = 0;
};

SAxisPositions DrawnPositions(const Controls::IParamViewerConfig& config, int continuous, int bound) {
  // A count of -1 marks a continuous mapping.
  const int own = config.GetPositionsCount() == -1 ? continuous : config.GetPositionsCount();
  SAxisPositions positions;
  positions.count = std::min(own, bound);
  // Here step stays 0 and a division by count - 1 = 0 is avoided, so callers must test count
  // before using step.
  if (positions.count < 2) return positions;
  double visible = config.GetVisiblePositionsCount();
  // The visible count shrinks by the same ratio as the total. With own 1024, bound 512 and 256
  // visible, visible becomes 128 and the step 1/127 instead of 1/255.
  if (own > bound) visible = visible * bound / own;
  // One visible position or fewer would give a zero or negative divisor, so the step then comes
  // from the drawn count: 11 positions give 0.1.
  positions.step = visible > 1 ? 1.0 / (visible - 1.0) : 1.0 / (positions.count - 1);
  return positions;
}

void SetPolygonMode(int style) {
  // Any style other than points or wireframe fills the polygons, so an unknown number draws solid.
  glPolygonMode(GL_FRONT_AND_BACK, style == k3DDrawPoints      ? GL_POINT
                                   : style == k3DDrawWireframe ? GL_LINE
                                                               : GL_FILL);
}

} // namespace

// ---------------------------------------------------------------------------
// Coloured surface

C3DColorSurface::C3DColorSurface(Objects::IConstCaptureSurface& surface) : m_viewer(surface) {
  m_viewer.GetChangedEventProvider().AddListener(GetChildChangedCommand());
}

C3DColorSurface::~C3DColorSurface() {
  m_viewer.GetChangedEventProvider().RemoveListener(&GetChildChangedCommand());
}

void C3DColorSurface::SetLowColor(const Graphics::CRGBColor& color) {
  if (color == m_lowColor) return;
  m_lowColor = color;
  // ColorOf reads m_colors and not m_lowColor, so both must be updated together.
  m_colors.SetLowColor(color);
  NotifyChangedIfVisible();
}

void C3DColorSurface::SetHighColor(const Graphics::CRGBColor& color) {
  if (color == m_highColor) return;
  m_highColor = color;
  m_colors.SetHighColor(color);
  NotifyChangedIfVisible();
}

void C3DColorSurface::SetDrawStyle(int style) {
  if (style == m_drawStyle) return;
  m_drawStyle = style;
  NotifyChangedIfVisible();
}

// A position of 1.4 gets the colour of 1 but is still drawn at height 1.4. Not a number fails both
// comparisons and so ends at 0.
C3DColorSurface::SColor C3DColorSurface::ColorOf(float valuePosition) const {
  // Only the colour is limited to the two end colours (not a number: the low one).
  const float t = valuePosition > 1 ? 1.0f : valuePosition > 0 ? valuePosition : 0.0f;
  SColor color;
  m_colors.GetUnitColor(t, color.r, color.g, color.b);
  return color;
}

// The colour goes first because glVertex3f takes whatever colour is current at that moment.
void C3DColorSurface::Vertex(float x, float y, float height, const SColor& color) const {
  glColor4f(color.r, color.g, color.b, GetOpacity());
  glVertex3f(x, y, height);
}

// Sweeps the surface column by column, keeping the previous column's heights and colours in
// m_heights and m_rowColors. Each grid point is therefore evaluated once: 128 by 128 positions
// cost 16384 reads, where four per quad would cost 64516.
void C3DColorSurface::DrawContent() {
  const Controls::IParamViewerConfig& xConfig = m_viewer.GetXConfig();
  const Controls::IParamViewerConfig& yConfig = m_viewer.GetYConfig();
  const SAxisPositions columns = DrawnPositions(xConfig, 128, kMax3DSurfacePositions);
  const SAxisPositions rows = DrawnPositions(yConfig, 128, kMax3DSurfacePositions);
  const int nx = columns.count;
  const int ny = rows.count;
  if (nx < 2 || ny < 2) return;
  const double dx = columns.step;
  const double dy = rows.step;

  // Must come before glBegin, since OpenGL does not accept a polygon mode change between glBegin
  // and glEnd.
  SetPolygonMode(m_drawStyle);
  glBegin(GL_QUADS);
  m_heights.SetCount(ny, false);
  m_rowColors.SetCount(ny, false);
  // Positions add up in double and are narrowed to float only at use, which keeps rounding drift
  // small over hundreds of steps.
  double x = xConfig.GetMinPosition(false);
  const double y0 = yConfig.GetMinPosition(false);
  double y = y0;
  // Fills the buffers with the first column, which the sweep below uses as its left edge.
  for (int j = 0; j < ny; ++j, y += dy) {
    const float h = m_viewer.GetValuePosition(float(x), float(y), false);
    m_heights[j] = h;
    m_rowColors[j] = ColorOf(h);
  }
  for (int column = 1; column < nx; ++column) {
    const double nextX = x + dx;
    float oldHeight = m_heights[0];
    SColor oldColor = m_rowColors[0];
    float newHeight = m_viewer.GetValuePosition(float(nextX), float(y0), false);
    SColor newColor = ColorOf(newHeight);
    // Entry 0 may be overwritten only now that its old content is held in oldHeight and oldColor.
    m_heights[0] = newHeight;
    m_rowColors[0] = newColor;
    y = y0;
    for (int j = 0; j + 1 < ny; ++j) {
      const double nextY = y + dy;
      // The four corners go round the quad's edge: left, right, then right and left at the next y.
      // Another order would make the quad cross itself.
      Vertex(float(x), float(y), oldHeight, oldColor);
      Vertex(float(nextX), float(y), newHeight, newColor);
      const float oldNextHeight = m_heights[j + 1];
      const SColor oldNextColor = m_rowColors[j + 1];
      const float newNextHeight = m_viewer.GetValuePosition(float(nextX), float(nextY), false);
      const SColor newNextColor = ColorOf(newNextHeight);
      Vertex(float(nextX), float(nextY), newNextHeight, newNextColor);
      Vertex(float(x), float(nextY), oldNextHeight, oldNextColor);
      // The old entry was read above, so this slot can now hold the new column's value for the
      // next pass.
      m_heights[j + 1] = newNextHeight;
      m_rowColors[j + 1] = newNextColor;
      // This quad's far edge becomes the near edge of the next one.
      oldHeight = oldNextHeight;
      oldColor = oldNextColor;
      newHeight = newNextHeight;
      newColor = newNextColor;
      y = nextY;
    }
    x = nextX;
  }
  glEnd();
}

// ---------------------------------------------------------------------------
// Curves against each other

C3DXYZCurves::C3DXYZCurves(Objects::IConstCaptureCurve& xCurve, Objects::IConstCaptureCurve& yCurve)
    : m_xViewer(xCurve), m_yViewer(yCurve) {
  m_xViewer.GetChangedEventProvider().AddListener(GetChildChangedCommand());
  m_yViewer.GetChangedEventProvider().AddListener(GetChildChangedCommand());
}

C3DXYZCurves::~C3DXYZCurves() {
  m_xViewer.GetChangedEventProvider().RemoveListener(&GetChildChangedCommand());
  m_yViewer.GetChangedEventProvider().RemoveListener(&GetChildChangedCommand());
}

void C3DXYZCurves::SetColor(const Graphics::CRGBColor& color) {
  if (color == m_color) return;
  m_color = color;
  NotifyChangedIfVisible();
}

void C3DXYZCurves::SetPositionsCount(int count) {
  // Limiting before the comparison means that a request for 100000 while 65536 is set notifies
  // nobody. Counts of 1 or less are stored as given and draw nothing.
  count = std::min(count, kMax3DCurvePositions);
  if (count == m_positionsCount) return;
  m_positionsCount = count;
  NotifyChangedIfVisible();
}

void C3DXYZCurves::DrawContent() {
  const int n = m_positionsCount;
  // Also keeps n - 1 from being zero in the steps below.
  if (n <= 1) return;
  const float startX = m_xViewer.GetXConfig().GetMinPosition(false);
  // Each curve is sampled over its own range, but both advance together, so sample i of one is
  // paired with sample i of the other.
  const float stepX = (m_xViewer.GetXConfig().GetMaxPosition(false) - startX) / float(n - 1);
  const float startY = m_yViewer.GetXConfig().GetMinPosition(false);
  const float stepY = (m_yViewer.GetXConfig().GetMaxPosition(false) - startY) / float(n - 1);
  const float r = m_color.r * kByteToUnit;
  const float g = m_color.g * kByteToUnit;
  const float b = m_color.b * kByteToUnit;

  // The path: pairs of vertices that join into one line of n - 1 segments.
  glBegin(GL_LINES);
  glColor4f(r, g, b, GetOpacity());
  float ax = startX;
  float ay = startY;
  for (int i = 0; i < n; ++i, ax += stepX, ay += stepY) {
    const float px = m_xViewer.GetYPosition(ax, false);
    const float py = m_yViewer.GetYPosition(ay, false);
    // Depth is the mean of the two sample positions: 0.2 and 0.4 give 0.3.
    const float z = (ax + ay) * 0.5f;
    glVertex3f(px, py, z);
    // Inner points end one segment and start the next, so they are sent twice. With n = 4 that
    // makes 1 + 2 + 2 + 1 = 6 vertices, or three segments.
    if (i != 0 && i != n - 1) glVertex3f(px, py, z);
  }
  glEnd();

  // The curtain down to the line through the curves' default values.
  const float bx = m_xViewer.GetYConfig().GetDefaultPosition(false);
  const float by = m_yViewer.GetYConfig().GetDefaultPosition(false);
  glBegin(GL_QUADS);
  glColor4f(r, g, b, GetOpacity() * 0.5f);
  // Restarting from the same values and adding the same steps repeats the path's positions, so the
  // curtain's edge meets the line.
  ax = startX;
  ay = startY;
  float lastX = m_xViewer.GetYPosition(ax, false);
  float lastY = m_yViewer.GetYPosition(ay, false);
  float lastZ = (ax + ay) * 0.5f;
  for (int k = 0; k + 1 < n; ++k) {
    ax += stepX;
    ay += stepY;
    const float px = m_xViewer.GetYPosition(ax, false);
    const float py = m_yViewer.GetYPosition(ay, false);
    const float z = (ax + ay) * 0.5f;
    // bx and by stay fixed, so the base runs parallel to the z axis while the other edge follows
    // the curve.
    glVertex3f(bx, by, lastZ);
    glVertex3f(lastX, lastY, lastZ);
    glVertex3f(px, py, z);
    glVertex3f(bx, by, z);
    lastX = px;
    lastY = py;
    lastZ = z;
  }
  glEnd();
}

// ---------------------------------------------------------------------------
// Grid planes

C3DGrid::C3DGrid(Objects::IConstParamInfo& x, Objects::IConstParamInfo& y, Objects::IConstParamInfo& z)
    : m_x(x), m_y(y), m_z(z) {
  for (Controls::CParamViewerConfig* config : {&m_x, &m_y, &m_z})
    config->GetChangedEventProvider().AddListener(GetChildChangedCommand());
}

C3DGrid::~C3DGrid() {
  for (Controls::CParamViewerConfig* config : {&m_x, &m_y, &m_z})
    config->GetChangedEventProvider().RemoveListener(&GetChildChangedCommand());
}

namespace {

// One axis of the grid. Walk relies on the checks in Read, so it may be called only after Read has
// returned true.
struct SGridAxis {
  double step = 0;
  float min = 0;
  float max = 0;
  float def = 0;

  bool Read(const Controls::IParamViewerConfig& config) {
    const SAxisPositions positions = DrawnPositions(config, 11, kMax3DGridPositions);
    if (positions.count <= 1) return false;
    step = positions.step;
    min = config.GetMinPosition(false);
    max = config.GetMaxPosition(false);
    def = config.GetDefaultPosition(false);
    // A positive, finite step makes Walk advance, and finite limits keep its comparisons
    // meaningful.
    return std::isfinite(step) && step > 0 && std::isfinite(min) && std::isfinite(max) && std::isfinite(def);
  }

  // Calls line(position) from the default position up to the maximum, then
  // below the default down to the minimum, a quarter step of tolerance at
  // each end; bounded whatever the range and the step.
  template <class Line>
  void Walk(Line line) const {
    constexpr int kBound = 4 * kMax3DGridPositions;
    int drawn = 0;
    // With range 0 to 1, default 0.5 and step 0.1, this draws 0.5 to 1.0. The limit of 1.025 still
    // admits the last line if rounding puts it slightly above 1.
    for (double p = def; p < max + step / 4 && drawn < kBound; p += step, ++drawn) line(float(p));
    drawn = 0;
    // Starts one step below the default so that its line is not drawn twice; in the same example
    // it adds 0.4 down to 0.
    for (double p = def - step; p > min - step / 4 && drawn < kBound; p -= step, ++drawn) line(float(p));
  }
};

} // namespace

void C3DGrid::DrawContent() {
  SGridAxis x, y, z;
  // One unusable axis suppresses the whole grid, because every line needs limits or defaults from
  // the other axes.
  if (!x.Read(m_x) || !y.Read(m_y) || !z.Read(m_z)) return;
  const Graphics::CRGBColor color = GetColor();
  glColor4f(color.r * kByteToUnit, color.g * kByteToUnit, color.b * kByteToUnit, GetOpacity());
  glBegin(GL_LINES);
  // Each x position yields a line along y in the plane z = default and one along z in the plane y
  // = default. Every plane gets its crossing lines from two of the three walks.
  x.Walk([&](float p) {
    glVertex3f(p, y.min, z.def);
    glVertex3f(p, y.max, z.def);
    glVertex3f(p, y.def, z.min);
    glVertex3f(p, y.def, z.max);
  });
  y.Walk([&](float p) {
    glVertex3f(x.min, p, z.def);
    glVertex3f(x.max, p, z.def);
    glVertex3f(x.def, p, z.min);
    glVertex3f(x.def, p, z.max);
  });
  // Completes the planes x = default and y = default. With 11 positions on each axis the three
  // walks draw 66 lines.
  z.Walk([&](float p) {
    glVertex3f(x.def, y.min, p);
    glVertex3f(x.def, y.max, p);
    glVertex3f(x.min, y.def, p);
    glVertex3f(x.max, y.def, p);
  });
  glEnd();
}

} // namespace Orrin::DataModel::GUIWidgets
