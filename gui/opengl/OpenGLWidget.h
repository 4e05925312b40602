#pragma once
// The interactive 3D view: a 45-degree perspective, depth test, blending,
// smoothing and multisampling, and a view transform made of a translation,
// a rotation given as three angles (R = X * Y * Z, see Rotation.h) and a
// scale. The left button turns the scene (a virtual trackball about the
// scene's origin), Control or both buttons pan it in the plane of its origin,
// the wheel moves it nearer or farther (Shift for fine steps, between z = -10
// and 0), the right button restores the default viewpoint. The translation
// and the rotation raise change events; the mouse gestures are bracketed by
// the interaction capture. CGUI3DObjectViewer draws one owned tree of scene
// nodes and repaints when it changes. GUI thread only.

#include "core/Events.h"
#include "core/Values.h"
#include "gui/InputTargets.h"
#include "gui/opengl/3DObjects.h"
#include "gui/opengl/OpenGLWidgetBase.h"

namespace Orrin::GUI::OpenGL {

class COpenGLWidget : public COpenGLWidgetBase {
public:
  COpenGLWidget();
  ~COpenGLWidget() override;

  float GetTranslationX() const { return m_translation[0]; }
  float GetTranslationY() const { return m_translation[1]; }
  float GetTranslationZ() const { return m_translation[2]; }
  // A change is stored, repaints and raises that coordinate's event.
  void SetTranslationX(float x) { SetTranslation(0, x); }
  void SetTranslationY(float y) { SetTranslation(1, y); }
  void SetTranslationZ(float z) { SetTranslation(2, z); }
  void SetDefaultTranslationX(float x) { m_defaultTranslation[0] = x; }
  void SetDefaultTranslationY(float y) { m_defaultTranslation[1] = y; }
  void SetDefaultTranslationZ(float z) { m_defaultTranslation[2] = z; }

  // Degrees (kept in radians).
  float GetRotationX() const { return ToDegrees(m_rotation[0]); }
  float GetRotationY() const { return ToDegrees(m_rotation[1]); }
  float GetRotationZ() const { return ToDegrees(m_rotation[2]); }
  void SetRotationX(float degrees) { SetRotation(0, degrees); }
  void SetRotationY(float degrees) { SetRotation(1, degrees); }
  void SetRotationZ(float degrees) { SetRotation(2, degrees); }
  void SetDefaultRotationX(float degrees) { m_defaultRotation[0] = ToRadians(degrees); }
  void SetDefaultRotationY(float degrees) { m_defaultRotation[1] = ToRadians(degrees); }
  void SetDefaultRotationZ(float degrees) { m_defaultRotation[2] = ToRadians(degrees); }

  float GetScaleX() const { return m_scale[0]; }
  float GetScaleY() const { return m_scale[1]; }
  float GetScaleZ() const { return m_scale[2]; }
  // A change is stored and repaints; no event.
  void SetScaleX(float x) { SetScale(0, x); }
  void SetScaleY(float y) { SetScale(1, y); }
  void SetScaleZ(float z) { SetScale(2, z); }

  Core::IEventProvider& GetTranslationXChangedEventProvider() { return m_changed[0]; }
  Core::IEventProvider& GetTranslationYChangedEventProvider() { return m_changed[1]; }
  Core::IEventProvider& GetTranslationZChangedEventProvider() { return m_changed[2]; }
  Core::IEventProvider& GetRotationXChangedEventProvider() { return m_changed[3]; }
  Core::IEventProvider& GetRotationYChangedEventProvider() { return m_changed[4]; }
  Core::IEventProvider& GetRotationZChangedEventProvider() { return m_changed[5]; }
  Core::IConstCapture& GetInteractionCapture() { return m_capture; }

  // The default viewpoint back (the scale stays); repaints and raises the
  // three translation events, then the three rotation events.
  void ResetView();

  IMouseTarget& GetMouseTarget() override { return m_mouse; }

protected:
  void SetupView() override;
  void Render() override;
  // Draws the scene in model coordinates: here a test scene, a pyramid and a
  // cube.
  virtual void DrawScene();

private:
  class CViewMouseTarget : public GUI::CMouseTarget {
  public:
    explicit CViewMouseTarget(COpenGLWidget& owner) : m_owner(owner) {}
    void OnLeftButtonDown(const IMouseEvent& event) override;
    void OnLeftButtonUp(const IMouseEvent& event) override;
    void OnRightButtonDown(const IMouseEvent& event) override;
    void OnMouseDrag(const IMouseEvent& event) override;
    void OnMouseWheel(const IMouseWheelEvent& event) override;

  private:
    COpenGLWidget& m_owner;
    bool m_dragging = false;
    C2DPoint m_last;
  };

  static float ToDegrees(float radians);
  static float ToRadians(float degrees);
  void SetTranslation(int axis, float value);
  void SetRotation(int axis, float degrees);
  void SetScale(int axis, float value);
  void Pan(const C2DPoint& from, const C2DPoint& to, const GLint viewport[4], const GLdouble projection[16]);
  void Turn(const C2DPoint& from, const C2DPoint& to, const C2DSize& size, const GLint viewport[4],
            const GLdouble projection[16]);

  float m_translation[3] = {0, 0, 0};
  float m_defaultTranslation[3] = {0, 0, 0};
  float m_scale[3] = {1, 1, 1};
  float m_rotation[3] = {0, 0, 0};
  float m_defaultRotation[3] = {0, 0, 0};
  CViewMouseTarget m_mouse{*this};
  // Translation x, y, z, then rotation x, y, z.
  Core::CEventProvider m_changed[6];
  Core::CCapture m_capture;
};

class CGUI3DObjectViewer : public COpenGLWidget {
public:
  // Takes ownership of the root (null: an empty group).
  explicit CGUI3DObjectViewer(I3DObject* root);
  ~CGUI3DObjectViewer() override;

  I3DObject& GetRoot() { return *m_root; }

protected:
  void DrawScene() override;

private:
  void OnRootChanged() { InvalidateAll(); }

  I3DObject* m_root;
  Core::TCommand<CGUI3DObjectViewer> m_rootChanged{this, &CGUI3DObjectViewer::OnRootChanged};
};

} // namespace Orrin::GUI::OpenGL
