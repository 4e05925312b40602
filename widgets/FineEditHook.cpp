/*
 * Holds the one factory pointer through which dialog holders open their dialogs, and sorts key
 * events into those that step or edit a parameter. Until a factory is set, opening shows nothing.
 */
#include "widgets/FineEditHook.h"

#include "gui/WindowHelpers.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {
IFineEditDialogFactory* g_factory = nullptr;
} // namespace

void SetFineEditDialogFactory(IFineEditDialogFactory* factory) { g_factory = factory; }

IFineEditDialogFactory* GetFineEditDialogFactory() { return g_factory; }

bool IsParamStepOrEditKey(const GUI::IKeyEvent& event) {
  switch (event.GetKey()) {
  case GUI::kKeyUp:
  case GUI::kKeyDown:
  case GUI::kKeyLeft:
  case GUI::kKeyRight:
  case GUI::kKeyPageUp:
  case GUI::kKeyPageDown: return true;
  // Typed characters come with no key code, so they are told apart by character.
  case GUI::kKeyNone:
    switch (event.GetCharacter()) {
    case '+':
    case '-':
    case 'D':
    case 'd':
    case 'E':
    case 'e': return true;
    default: return false;
    }
  default: return false;
  }
}

bool IsStepCharacter(const GUI::IKeyEvent& event) {
  return event.GetKey() == GUI::kKeyNone && (event.GetCharacter() == '+' || event.GetCharacter() == '-');
}

bool IsKeyUp(const GUI::IKeyEvent& event) {
  return event.GetNativeEvent().GetMessage() == Platform::WM_KEYUP;
}

void CFineEditDialogHolder::Open(Controls::IParamControl& control, GUI::ILightWidget& widget,
                                 const Core::C2DPoint& point) {
  // The old dialog goes first: resetting straight to the new one would create it while the old
  // still held its capture.
  m_dialog.reset();
  if (!g_factory)
    return;
  const Core::C2DPoint screen = GUI::WidgetClientToScreen(point, widget);
  m_dialog.reset(g_factory->OpenFineEditDialog(control, widget.GetTopLevelWindowHandle(), screen));
  // A failed opening leaves the holder empty.
  if (m_dialog)
    m_dialog->ReturnFocusTo(&widget);
}

} // namespace Orrin::DataModel::GUIWidgets
