#pragma once
// The scratch pad: an invisible area that edits up to three parameters at
// once. Dragging moves x with the horizontal and y with the vertical mouse
// movement (up raises y), the wheel moves z, the arrows and page keys move x
// and y, "+" and "-" move z; Alt-click and a right click reset all three, so
// does "d"; a double click and "e" open z's fine-edit dialog. Shift makes
// every movement finer by the controls' fine ratio. A drag captures x and y
// from press to release, z is captured around each wheel notch and from a key
// press to its release; every capture is released (the focus leaving ends a
// key gesture whose key-up goes elsewhere). An axis of one position does not
// move.
//
// The input handlers also drive the image joystick (ImageJoystick.h). GUI
// thread only.

#include "datamodel/CaptureObjects.h"
#include "graphics/Drawers.h"
#include "gui/LightWidget.h"
#include "widgets/FineEditHook.h"
#include "widgets/WidgetStates.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::DataModel::GUIWidgets {

class CScratchPadMouseControl : public GUI::CMouseTarget {
public:
  // The state may be null (no pushed look).
  CScratchPadMouseControl(GUI::IMouseTarget* next, GUI::ILightWidget& widget, Controls::IParamControl& x,
                          Controls::IParamControl& y, Controls::IParamControl& z, CPushableWidgetState* state = nullptr);

  void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
  void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
  void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
  void OnRightButtonDown(const GUI::IMouseEvent& event) override;
  void OnRightButtonUp(const GUI::IMouseEvent& event) override;
  // Passed on as a move.
  void OnMouseDrag(const GUI::IMouseEvent& event) override;
  void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

  // Pixels for the whole range of x and y; wheel notches for the whole range
  // of a continuous z. 0 turns the axis off. 40 each at first.
  void SetPixelRangeX(float range) { m_pixelRangeX = range; }
  void SetPixelRangeY(float range) { m_pixelRangeY = range; }
  void SetPixelRangeZ(float range) { m_pixelRangeZ = range; }
  int GetPixelRangeX() const { return int(m_pixelRangeX + 0.5f); }
  int GetPixelRangeY() const { return int(m_pixelRangeY + 0.5f); }
  int GetPixelRangeZ() const { return int(m_pixelRangeZ + 0.5f); }
  void DisableEditDialog() { m_editDialogEnabled = false; }
  bool IsEditDialogEnabled() const { return m_editDialogEnabled; }
  bool IsDragging() const { return m_dragging; }
  IFineEditDialog* GetFineEditDialog() const { return m_dialog.Get(); }

private:
  void UpdateFineMode(const GUI::IMouseEvent& event);

  GUI::ILightWidget& m_widget;
  Controls::IParamControl& m_x;
  Controls::IParamControl& m_y;
  Controls::IParamControl& m_z;
  CPushableWidgetState* m_state;
  bool m_dragging = false;
  bool m_fineAtLastMove = false;
  C2DPoint m_start;
  C2DPoint m_last;
  float m_startPositionX = 0.0f;
  float m_startPositionY = 0.0f;
  float m_pixelRangeX = 40.0f;
  float m_pixelRangeY = 40.0f;
  float m_pixelRangeZ = 40.0f;
  bool m_editDialogEnabled = true;
  CFineEditDialogHolder m_dialog;
};

class CScratchPadKeyboardControl : public GUI::CKeyboardTarget {
public:
  CScratchPadKeyboardControl(GUI::IKeyboardTarget* next, GUI::ILightWidget& widget, Controls::IParamControl& x,
                             Controls::IParamControl& y, Controls::IParamControl& z);

  void OnKeyDown(const GUI::IKeyEvent& event) override;
  // A wanted key's release ends the key gesture.
  void OnKeyUp(const GUI::IKeyEvent& event) override;
  // The keys above; while a key step holds a parameter, every key-up too (a
  // character's key-up carries no character).
  bool WantsKey(const GUI::IKeyEvent& event) override;
  // A key gesture still holding a parameter ends here.
  void OnKillFocus(const GUI::IEvent& event) override;

  // Steps for the whole range of a continuous axis; 0 turns its keys off. 40
  // each at first.
  void SetStepsPerRangeX(float steps) { m_stepsPerRangeX = steps; }
  void SetStepsPerRangeY(float steps) { m_stepsPerRangeY = steps; }
  void SetStepsPerRangeZ(float steps) { m_stepsPerRangeZ = steps; }
  int GetStepsPerRangeX() const { return int(m_stepsPerRangeX + 0.5f); }
  int GetStepsPerRangeY() const { return int(m_stepsPerRangeY + 0.5f); }
  int GetStepsPerRangeZ() const { return int(m_stepsPerRangeZ + 0.5f); }
  void DisableEditDialog() { m_editDialogEnabled = false; }
  bool IsEditDialogEnabled() const { return m_editDialogEnabled; }
  IFineEditDialog* GetFineEditDialog() const { return m_dialog.Get(); }

  // One position of the control: 1 / (n - 1) for n positions (0 for a single
  // one), else 1 / steps (finer in fine mode), 0 for 0 steps.
  static float GetStepSize(const Controls::IParamControl& control, float stepsPerRange);
  // Captures the control and moves it count steps (page steps).
  void Step(Controls::IParamControl& control, float count, float stepsPerRange);
  void PageStep(Controls::IParamControl& control, float count, float stepsPerRange);

private:
  void UpdateFineMode(const GUI::IKeyEvent& event);
  bool IsOwnKey(const GUI::IKeyEvent& event) const;
  void EndKeyGesture();

  GUI::ILightWidget& m_widget;
  Controls::IParamControl& m_x;
  Controls::IParamControl& m_y;
  Controls::IParamControl& m_z;
  float m_stepsPerRangeX = 40.0f;
  float m_stepsPerRangeY = 40.0f;
  float m_stepsPerRangeZ = 40.0f;
  bool m_editDialogEnabled = true;
  CFineEditDialogHolder m_dialog;
  // The controls a key step captured.
  bool m_keyCaptured[3] = {false, false, false};
};

// The three controls of a pad or joystick; an axis given no parameter is
// bound to a parameter of its own and disabled.
class CThreeAxisControls {
public:
  CThreeAxisControls(Objects::ICaptureParam* x, Objects::ICaptureParam* y, Objects::ICaptureParam* z);
  CThreeAxisControls(const CThreeAxisControls&) = delete;
  CThreeAxisControls& operator=(const CThreeAxisControls&) = delete;
  // Releases what a gesture cut short still holds.
  ~CThreeAxisControls();

  Controls::CParamControl& GetControlX() { return m_controlX; }
  Controls::CParamControl& GetControlY() { return m_controlY; }
  Controls::CParamControl& GetControlZ() { return m_controlZ; }

private:
  Objects::CCaptureParam m_unconnected;

protected:
  Controls::CParamControl m_controlX;
  Controls::CParamControl m_controlY;
  Controls::CParamControl m_controlZ;
};

class CParamScratchPad : public GUI::CLightWidget, public CThreeAxisControls {
public:
  // Null leaves an axis unconnected; the parameters must outlive the pad.
  CParamScratchPad(Objects::ICaptureParam* x, Objects::ICaptureParam* y, Objects::ICaptureParam* z);
  ~CParamScratchPad() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  GUI::IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_keyboardControl; }
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_mouseControl; }

  // All three pixel ranges and steps per range.
  void SetPixelRange(int range);
  CScratchPadMouseControl& GetMouseControl() { return m_mouseControl; }
  CScratchPadKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
  Graphics::C2DEmptyGraphics m_graphics;
  CScratchPadMouseControl m_mouseControl;
  CScratchPadKeyboardControl m_keyboardControl;
};

} // namespace Orrin::DataModel::GUIWidgets
