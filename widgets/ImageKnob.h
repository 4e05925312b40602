#pragma once
// The image knob: a light widget bound to one parameter that shows one frame
// of a film strip chosen from the parameter's normalized position (one strip
// per look: disabled, normal, focused, mouse over, pushed) and edits it with
// the mouse and the keyboard:
// - a left-button drag (up or right raises; pixel range pixels for the whole
//   range), the wheel (one notch one position, or 1 / pixel range), arrows
//   and page keys, "+" and "-" (which raise and lower the value whatever the
//   mapping's direction);
// - Shift makes every movement finer by the control's fine ratio without a
//   jump when it is pressed or let go during a drag;
// - Alt-click, a right click and "D" reset to the default; a double click
//   and "E" open the fine-edit dialog (FineEditHook.h).
// Each gesture is bracketed by one capture and one release of the parameter.
//
// The mouse and keyboard handlers are reused by the linear slider and the
// parameter text control. GUI thread only.

#include "core/MessageLog.h"
#include "graphics/Drawers.h"
#include "graphics/ImageDrawers.h"
#include "gui/LightWidget.h"
#include "widgets/FilmStripGraphics.h"
#include "widgets/FineEditHook.h"
#include "widgets/WidgetStates.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::DataModel::GUIWidgets {

// The knob's mouse: drags, the wheel, resets and the fine-edit dialog. Every
// event is passed on to the next target afterwards (a drag as a move).
class CParamKnobMouseControl : public GUI::CMouseTarget {
public:
  // The state may be null (no pushed look).
  CParamKnobMouseControl(GUI::IMouseTarget* next, GUI::ILightWidget& widget, Controls::IParamControl& control,
                         CPushableWidgetState* state);

  void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
  void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
  void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
  void OnRightButtonDown(const GUI::IMouseEvent& event) override;
  void OnRightButtonUp(const GUI::IMouseEvent& event) override;
  void OnMouseDrag(const GUI::IMouseEvent& event) override;
  void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

  // Pixels of travel (and wheel notches of a continuous mapping) for the
  // whole range; 0 turns dragging off, a negative range reverses it.
  void SetPixelRange(float range) { m_pixelRange = range; }
  float GetPixelRange() const { return m_pixelRange; }
  void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
  bool IsHorizontal() const { return m_horizontal; }
  bool IsDragging() const { return m_dragging; }
  IFineEditDialog* GetFineEditDialog() const { return m_dialog.Get(); }

protected:
  // The knob's press: Alt resets, anything else starts a drag.
  void StartPress(const GUI::IMouseEvent& event);
  Controls::IParamControl& GetControl() { return m_control; }
  GUI::ILightWidget& GetWidget() { return m_widget; }

private:
  // Fine mode follows Shift; returns the sensitivity scale (1, or 1 / fine
  // ratio in fine mode).
  float UpdateFineMode(bool shift);

  GUI::ILightWidget& m_widget;
  Controls::IParamControl& m_control;
  CPushableWidgetState* m_state;
  bool m_dragging = false;
  bool m_fineAtLastMove = false;
  C2DPoint m_start;
  C2DPoint m_last;
  float m_startPosition = 0.0f;
  float m_pixelRange = 60.0f;
  bool m_horizontal = false;
  CFineEditDialogHolder m_dialog;
};

// The knob's keys: arrows, page keys, "+", "-", "D" and "E". A key step
// captures the parameter; the next key-up, of any key, releases it.
class CParamKnobKeyboardControl : public GUI::CKeyboardTarget {
public:
  CParamKnobKeyboardControl(GUI::IKeyboardTarget* next, GUI::ILightWidget& widget, Controls::IParamControl& control);

  void OnKeyDown(const GUI::IKeyEvent& event) override;
  void OnKeyUp(const GUI::IKeyEvent& event) override;
  // The keys above and Shift; while a key step holds the parameter, every
  // key-up too.
  bool WantsKey(const GUI::IKeyEvent& event) override;
  // A key step still holding the parameter ends here (its key-up goes to
  // another widget).
  void OnKillFocus(const GUI::IEvent& event) override;

  // Steps for the whole range of a continuous mapping; 0 turns the keys off.
  void SetStepsPerRange(float steps) { m_stepsPerRange = steps; }
  float GetStepsPerRange() const { return m_stepsPerRange; }
  IFineEditDialog* GetFineEditDialog() const { return m_dialog.Get(); }

private:
  float StepSize() const;
  void Step(float steps);
  bool IsOwnKey(const GUI::IKeyEvent& event) const;
  void EndKeyGesture();

  Controls::IParamControl& m_control;
  float m_stepsPerRange = 60.0f;
  CFineEditDialogHolder m_dialog;
  GUI::ILightWidget& m_widget;
  bool m_keyCaptured = false;
};

// The knob widget.
class CGUIImageParamKnob : public GUI::CLightWidget {
public:
  explicit CGUIImageParamKnob(Objects::ICaptureParam& param);
  ~CGUIImageParamKnob() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  GUI::IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_keyboardControl; }
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_mouseControl; }

  // Both the drag's pixel range and the keys' steps per range.
  void SetPixelRange(int range);
  void SetHorizontal(bool horizontal) { m_mouseControl.SetHorizontal(horizontal); }

  Controls::CParamControl& GetControl() { return m_control; }
  CPushableWidgetState& GetPushState() { return m_pushState; }
  CParamKnobGraphics& GetKnobGraphics() { return m_graphics; }
  CParamKnobMouseControl& GetMouseControl() { return m_mouseControl; }
  CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
  Controls::CParamControl m_control;
  CPushableWidgetState m_pushState;
  CParamKnobGraphics m_graphics;
  CParamKnobMouseControl m_mouseControl;
  CParamKnobKeyboardControl m_keyboardControl;
};

} // namespace Orrin::DataModel::GUIWidgets
