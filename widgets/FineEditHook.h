#pragma once
// Where a knob's double click (or its "E" key) opens the fine-edit dialog of
// its parameter. The dialogs live in a library of their own, which installs
// its factory here at start-up; without one the gesture does nothing.

#include <memory>

#include "core/Geometry.h"
#include "gui/LightWidget.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::DataModel::GUIWidgets {

// An open dialog; deleting it closes it.
class IFineEditDialog {
public:
  // When the user ends the dialog with Enter or Escape, the keyboard focus
  // goes back to the target (the widget that opened it; not owned, null:
  // nowhere in particular). Deleting the dialog gives nothing back.
  virtual void ReturnFocusTo(GUI::IObject* target) { (void)target; }
  virtual ~IFineEditDialog() = default;
};

class IFineEditDialogFactory {
public:
  // A dialog editing the control, owned by the top-level window, shown in
  // front with its top-left corner at the screen point; null when none could
  // be opened. Owned by the caller.
  virtual IFineEditDialog* OpenFineEditDialog(Controls::IParamControl& control, GUI::HWND owner,
                                              const Core::C2DPoint& screen) = 0;
  virtual ~IFineEditDialogFactory() = default;
};

// The factory the knobs use (null: none); not owned.
void SetFineEditDialogFactory(IFineEditDialogFactory* factory);
IFineEditDialogFactory* GetFineEditDialogFactory();

// The keys a parameter's keyboard control takes: the arrows and page keys
// step, '+' and '-' step, 'D' sets the default and 'E' opens the fine-edit
// dialog (either case).
bool IsParamStepOrEditKey(const GUI::IKeyEvent& event);
// The characters '+' and '-': a whole step each, whether or not Shift was
// needed to type them (Shift makes only the arrows, page keys, drags and the
// wheel fine).
bool IsStepCharacter(const GUI::IKeyEvent& event);
// Whether the event is a key's release (a control that took the press takes
// its release too).
bool IsKeyUp(const GUI::IKeyEvent& event);

// The dialog one input handler opened last: opening the next one closes it,
// and so does the holder's end.
class CFineEditDialogHolder {
public:
  // Closes the previous dialog and opens one for the control at a point of
  // the widget (its coordinates).
  void Open(Controls::IParamControl& control, GUI::ILightWidget& widget, const Core::C2DPoint& point);
  IFineEditDialog* Get() const { return m_dialog.get(); }

private:
  std::unique_ptr<IFineEditDialog> m_dialog;
};

} // namespace Orrin::DataModel::GUIWidgets
