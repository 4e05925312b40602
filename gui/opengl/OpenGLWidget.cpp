/*
 * Shows a scene in perspective and lets the mouse move, turn and zoom it. SetupView sets the
 * projection, and Render builds the model-view matrix from the stored translation, rotation and
 * scale before calling DrawScene. A drag reads that projection back and goes to Pan or Turn, which
 * change the stored values, invalidate the widget and raise change events. Rotations are stored in
 * radians and converted only at the degree interface. The viewer class at the end replaces the
 * built-in scene with a tree of nodes that it owns.
 */
#include "gui/opengl/OpenGLWidget.h"

#include <algorithm>
#include <cmath>

#include "gui/opengl/Rotation.h"

namespace Orrin::GUI::OpenGL {

namespace {

// Used as the model-view matrix in the projection calls, so that they work in eye space, without
// the scene's own translation and rotation.
constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Below this length a trackball vector or a turning axis counts as none.
constexpr double kShortest = 4.37114e-5;
constexpr double kPi = 3.14159265358979323846;

struct SVector {
  double x = 0, y = 0, z = 0;
};

double Length(const SVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The point of the window position in the plane z = depth of eye space: the
// ray between the near and the far plane cut with that plane.
SVector PointInPlane(const C2DPoint& point, double depth, const GLint viewport[4], const GLdouble projection[16]) {
  SVector n, f;
  gluUnProject(point.x, point.y, 0, kIdentity, projection, viewport, &n.x, &n.y, &n.z);
  gluUnProject(point.x, point.y, 1, kIdentity, projection, viewport, &f.x, &f.y, &f.z);
  // Also the result when both unprojections fail and leave zeros; it avoids a division by zero.
  if (n.z == f.z) return SVector();
  // With the near point at z = -0.1, the far point at -100 and depth -5, t is 4.9 / 99.9, about
  // 0.049 of the way along the ray.
  const double t = (n.z - depth) / (n.z - f.z);
  return SVector{n.x + (f.x - n.x) * t, n.y + (f.y - n.y) * t, depth};
}

// The point on the virtual trackball under a window position.
SVector TrackballVector(const C2DPoint& point, double centreX, double centreY, const C2DSize& size) {
  // Scales the offset from the centre by half the window size and turns y upwards; both sides must
  // be greater than 1, which OnMouseDrag checks. In a 201 by 201 window centred at (100, 100), the
  // point (150, 100) gives x = 0.5, y = 0, z = 0.866. Points outside the ball get z = 0 and are
  // pulled onto its rim.
  SVector v;
  v.x = (point.x - centreX) * 2 / (size.width - 1);
  v.y = (point.y - centreY) * -2 / (size.height - 1);
  const double zz = 1 - v.x * v.x - v.y * v.y;
  v.z = zz > 0 ? std::sqrt(zz) : 0;
  const double length = Length(v);
  if (length <= kShortest) return SVector();
  return SVector{v.x / length, v.y / length, v.z / length};
}

void DrawPyramid() {
  const GLfloat apex[3] = {0, 1, 0};
  const GLfloat corners[4][3] = {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}};
  glBegin(GL_TRIANGLES);
  for (int side = 0; side < 4; ++side) {
    const int a = side;
    const int b = (side + 1) % 4;
    glColor3f(1, 0, 0);
    glVertex3fv(apex);
    // Base corners alternate green and blue.
    glColor3f(0, a % 2 == 0 ? 1.0f : 0.0f, a % 2 == 0 ? 0.0f : 1.0f);
    glVertex3fv(corners[a]);
    glColor3f(0, b % 2 == 0 ? 1.0f : 0.0f, b % 2 == 0 ? 0.0f : 1.0f);
    glVertex3fv(corners[b]);
  }
  glEnd();
}

void DrawCube() {
  struct SFace {
    GLfloat color[3];
    GLfloat corners[4][3];
  };
  static const SFace faces[6] = {
      {{0, 1, 0}, {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}},         // top
      {{1, 0.5f, 0}, {{1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}}}, // bottom
      {{1, 0, 0}, {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}},         // front
      {{1, 1, 0}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}},     // back
      {{0, 0, 1}, {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}},     // left
      {{1, 0, 1}, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}}},         // right
  };
  glBegin(GL_QUADS);
  for (const SFace& face : faces) {
    glColor3fv(face.color);
    for (const auto& corner : face.corners) glVertex3fv(corner);
  }
  glEnd();
}

} // namespace

COpenGLWidget::COpenGLWidget() { m_mouse.SetTarget(&COpenGLWidgetBase::GetMouseTarget()); }

COpenGLWidget::~COpenGLWidget() = default;

float COpenGLWidget::ToDegrees(float radians) { return float(radians * 180 / kPi); }
// The factor is pi / 180, so 90 degrees becomes about 1.5708.
float COpenGLWidget::ToRadians(float degrees) { return degrees * 0.017453292519943295f; }

// An unchanged value causes neither a repaint nor an event. Entries 0 to 2 of m_changed belong to
// the translation axes and 3 to 5 to the rotation axes; a scale change raises no event.
void COpenGLWidget::SetTranslation(int axis, float value) {
  if (value == m_translation[axis]) return;
  m_translation[axis] = value;
  InvalidateAll();
  m_changed[axis].Notify();
}

void COpenGLWidget::SetRotation(int axis, float degrees) {
  const float radians = ToRadians(degrees);
  if (radians == m_rotation[axis]) return;
  m_rotation[axis] = radians;
  InvalidateAll();
  m_changed[3 + axis].Notify();
}

void COpenGLWidget::SetScale(int axis, float value) {
  if (value == m_scale[axis]) return;
  m_scale[axis] = value;
  InvalidateAll();
}

// Scale is left as it is. The events fire only after all values are stored, and they fire even
// when nothing differed.
void COpenGLWidget::ResetView() {
  for (int axis = 0; axis < 3; ++axis) {
    m_translation[axis] = m_defaultTranslation[axis];
    m_rotation[axis] = m_defaultRotation[axis];
  }
  InvalidateAll();
  for (Core::CEventProvider& event : m_changed) event.Notify();
}

void COpenGLWidget::SetupView() {
  const C2DSize size = GetClientSize();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The view angle is 45 degrees vertically, so at a distance of 5 about 4.14 units of height are
  // visible. Depths outside 0.1 to 100 are clipped.
  gluPerspective(45, float(size.width) / float(size.height), 0.1, 100);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearDepth(1);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearColor(0, 0, 0, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_POLYGON_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_MULTISAMPLE_ARB);
}

void COpenGLWidget::Render() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // OpenGL applies the last call first: the scene is scaled, then rotated, then translated. The
  // translation therefore stays in eye space, which lets Pan use its z as the depth of the scene's
  // centre.
  glTranslatef(m_translation[0], m_translation[1], m_translation[2]);
  double rotation[16];
  BuildRotationMatrix(m_rotation[0], m_rotation[1], m_rotation[2], rotation);
  glMultMatrixd(rotation);
  glScalef(m_scale[0], m_scale[1], m_scale[2]);
  DrawScene();
  glPopMatrix();
}

void COpenGLWidget::DrawScene() {
  glPushMatrix();
  // Both shapes span -1 to 1, so the pyramid covers x from -2.5 to -0.5 and the cube from 0.5 to
  // 2.5.
  glTranslatef(-1.5f, 0, 0);
  DrawPyramid();
  glTranslatef(3, 0, 0);
  DrawCube();
  glPopMatrix();
}

void COpenGLWidget::Pan(const C2DPoint& from, const C2DPoint& to, const GLint viewport[4],
                        const GLdouble projection[16]) {
  // Window coordinates go in as delivered (y down), hence the turned sign of y.
  const SVector last = PointInPlane(from, m_translation[2], viewport, projection);
  // Both points lie in the plane through the scene's centre, so their difference is the shift that
  // keeps the scene under the pointer.
  const SVector current = PointInPlane(to, m_translation[2], viewport, projection);
  SetTranslationX(float(m_translation[0] + current.x - last.x));
  SetTranslationY(float(m_translation[1] - (current.y - last.y)));
}

void COpenGLWidget::Turn(const C2DPoint& from, const C2DPoint& to, const C2DSize& size, const GLint viewport[4],
                         const GLdouble projection[16]) {
  // Turns the scene about the axis perpendicular to both trackball vectors. From (0, 0, 1) to
  // (0.5, 0, 0.866) the cross product is (0, 0.5, 0), which means 30 degrees about y.
  double wx = 0, wy = 0, wz = 0;
  gluProject(m_translation[0], m_translation[1], m_translation[2], kIdentity, projection, viewport, &wx, &wy, &wz);
  const double centreX = wx;
  const double centreY = size.height - wy;
  const SVector u1 = TrackballVector(from, centreX, centreY, size);
  const SVector u2 = TrackballVector(to, centreX, centreY, size);
  // Rounding can push the product slightly past 1, where acos would return NaN.
  const double dot = std::clamp(u1.x * u2.x + u1.y * u2.y + u1.z * u2.z, -1.0, 1.0);
  const double angle = std::acos(dot) * 180 / kPi;
  SVector axis{u1.y * u2.z - u1.z * u2.y, u1.z * u2.x - u1.x * u2.z, u1.x * u2.y - u1.y * u2.x};
  const double length = Length(axis);
  // Parallel vectors give no axis to turn about. The context is made current only after that test,
  // so this return has no DoneCurrent to pair.
  if (length <= kShortest || !MakeCurrent()) return;
  axis = SVector{axis.x / length, axis.y / length, axis.z / length};
  double rotation[16];
  BuildRotationMatrix(m_rotation[0], m_rotation[1], m_rotation[2], rotation);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The new turn is multiplied in front of the old rotation, so it acts about the viewer's axes,
  // not the scene's. The OpenGL matrix stack does the multiplication, hence the need for a current
  // context.
  glRotated(angle, axis.x, axis.y, axis.z);
  glMultMatrixd(rotation);
  GLdouble turned[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, turned);
  glPopMatrix();
  DoneCurrent();
  double ax = 0, ay = 0, az = 0;
  MatrixToAngles(turned, ax, ay, az);
  // Stored directly instead of through SetRotation, so that listeners find all three angles
  // updated when the first event fires.
  m_rotation[0] = float(ax);
  m_rotation[1] = float(ay);
  m_rotation[2] = float(az);
  InvalidateAll();
  m_changed[3].Notify();
  m_changed[4].Notify();
  m_changed[5].Notify();
}

// ---------------------------------------------------------------------------
// Mouse

void COpenGLWidget::CViewMouseTarget::OnLeftButtonDown(const IMouseEvent& event) {
  m_owner.m_capture.Capture();
  m_last = event.GetPosition();
  m_dragging = true;
}

void COpenGLWidget::CViewMouseTarget::OnLeftButtonUp(const IMouseEvent&) {
  m_dragging = false;
  m_owner.m_capture.Release();
}

void COpenGLWidget::CViewMouseTarget::OnRightButtonDown(const IMouseEvent&) {
  m_owner.m_capture.Capture();
  m_owner.ResetView();
  m_owner.m_capture.Release();
}

void COpenGLWidget::CViewMouseTarget::OnMouseWheel(const IMouseWheelEvent& event) {
  m_owner.m_capture.Capture();
  const float step = event.IsModifierPressed(kModifierShift) ? 0.03f : 0.3f;
  // Two steps from z = -5 give -5.6, or -5.06 with Shift; the result is held between -10 and 0.
  float z = m_owner.m_translation[2] - float(event.GetWheelSteps()) * step;
  z = std::max(z, -10.0f);
  z = std::min(z, 0.0f);
  m_owner.SetTranslationZ(z);
  m_owner.m_capture.Release();
}

void COpenGLWidget::CViewMouseTarget::OnMouseDrag(const IMouseEvent& event) {
  if (!m_dragging) return;
  const C2DPoint point = event.GetPosition();
  const C2DSize size = m_owner.GetClientSize();
  if (size.width > 1 && size.height > 1 && m_owner.MakeCurrent()) {
    // Mouse positions are client coordinates: the viewport of the client
    // area, whatever part of it the frame covers.
    const GLint viewport[4] = {0, 0, size.width, size.height};
    GLdouble projection[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // Released before the dispatch, because Turn makes the context current itself.
    m_owner.DoneCurrent();
    if (event.IsModifierPressed(kModifierControl) ||
        (event.IsButtonPressed(kMouseLeft) && event.IsButtonPressed(kMouseRight)))
      m_owner.Pan(m_last, point, viewport, projection);
    else
      m_owner.Turn(m_last, point, size, viewport, projection);
  }
  // Updated even when the move was skipped, so the next drag covers only its own distance.
  m_last = point;
}

// ---------------------------------------------------------------------------
// Viewer of a tree of scene nodes

CGUI3DObjectViewer::CGUI3DObjectViewer(I3DObject* root)
    : m_root(root != nullptr ? root : new C3DCompositeObject) {
  m_root->GetChangedEventProvider().AddListener(m_rootChanged);
}

CGUI3DObjectViewer::~CGUI3DObjectViewer() {
  // The root is deleted next, so the listener has to be removed while its event provider still
  // exists.
  m_root->GetChangedEventProvider().RemoveListener(&m_rootChanged);
  delete m_root;
}

void CGUI3DObjectViewer::DrawScene() {
  // Draw does not test the node's own visibility, only that of its children, so the root is tested
  // here.
  if (m_root->IsVisible()) m_root->Draw();
}

} // namespace Orrin::GUI::OpenGL
