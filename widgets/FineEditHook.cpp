#include "widgets/FineEditHook.h"

#include "gui/WindowHelpers.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {
IFineEditDialogFactory* g_factory = nullptr;
} // namespace

void SetFineEditDialogFactory(IFineEditDialogFactory* factory) { g_factory = factory; }

IFineEditDialogFactory* GetFineEditDialogFactory() { return g_factory; }

void CFineEditDialogHolder::Open(Controls::IParamControl& control, GUI::ILightWidget& widget,
                                 const Core::C2DPoint& point) {
  m_dialog.reset();
  if (!g_factory)
    return;
  const Core::C2DPoint screen = GUI::WidgetClientToScreen(point, widget);
  m_dialog.reset(g_factory->OpenFineEditDialog(control, widget.GetTopLevelWindowHandle(), screen));
}

} // namespace Orrin::DataModel::GUIWidgets
