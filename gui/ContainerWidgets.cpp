/*
 * Makes the native child windows of two container widgets, which differ here just in the flags
 * passed to CreateChildWindow.
 */
#include "gui/ContainerWidgets.h"

namespace Orrin::GUI {

bool CIsolationWidget::DoCreate(IWidget& parent) { return CreateChildWindow(parent.GetHandle(), false, false, 0); }

bool CCustomWidget::DoCreate(IWidget& parent) {
  return CreateChildWindow(parent.GetHandle(), true, m_doubleClick, 0);
}

} // namespace Orrin::GUI
