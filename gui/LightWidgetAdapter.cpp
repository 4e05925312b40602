/*
 * Binds a root light widget to the native window while both exist. Size and enabled state travel
 * both ways: listeners registered in the constructor pull the root's changes into the window, and
 * OnSize and OnEnable push the window's changes to the root. The root can end the bond first,
 * through CInputManager::ReleaseWidget and ForgetRoot; from then on m_root is null, which the
 * forwarding methods test before use.
 */
#include "gui/LightWidgetAdapter.h"

namespace Orrin::GUI {

CLightWidgetAdapter::CLightWidgetAdapter(ILightWidget* root, bool owned)
    : CWidgetEventsTarget(CWidget::GetEventsTarget()), m_root(root, owned), m_mouseTarget(root, m_inputManager) {
  SetOffscreenType(kDIBOffscreen);
  // Without a root nothing is registered, and the destructor returns early to match.
  if (!root)
    return;
  root->SetHost(this, &m_inputManager);
  root->GetEnabledEventProvider().AddListener(m_enableCommand);
  root->GetGraphics().GetSizeChangedEventProvider().AddListener(m_sizeCommand);
  TakeRootSize();
  SetEnabled(root->IsEnabled());
}

CLightWidgetAdapter::~CLightWidgetAdapter() {
  ILightWidget* root = m_root.GetObject();
  if (!root)
    return;
  root->GetEnabledEventProvider().RemoveListener(&m_enableCommand);
  root->GetGraphics().GetSizeChangedEventProvider().RemoveListener(&m_sizeCommand);
  // The window paints nothing from here on.
  const bool owned = m_root.IsOwned();
  // Ownership is dropped before the pointer is cleared, which leaves the deletion to the explicit
  // delete below. With m_root already null, a ReleaseWidget call for the root during that delete
  // no longer matches, so ForgetRoot does not run.
  m_root.SetOwned(false);
  m_root.Set(nullptr, false);
  m_mouseTarget.SetRoot(nullptr);
  if (owned)
    delete root;
  else
    root->SetHost(nullptr, nullptr);
}

void CLightWidgetAdapter::CInputManager::ReleaseWidget(ILightWidget& widget, bool leaving) {
  CLightInputManager::ReleaseWidget(widget, leaving);
  // A descendant being destroyed, or the root merely leaving, keeps the adapter bound. The base
  // call comes first, so capture, hover and focus within the subtree are already cleared.
  if (!leaving && &widget == m_adapter.m_root.GetObject())
    m_adapter.ForgetRoot();
}

void CLightWidgetAdapter::ForgetRoot() {
  ILightWidget* root = m_root.GetObject();
  // The graphics' size event went with the graphics; the widget's own
  // events are still there.
  root->GetEnabledEventProvider().RemoveListener(&m_enableCommand);
  m_root.SetOwned(false);
  m_root.Set(nullptr, false);
  m_mouseTarget.SetRoot(nullptr);
  InvalidateAll();
}

void CLightWidgetAdapter::TakeRootSize() {
  if (ILightWidget* root = m_root.GetObject())
    SetSize(root->GetGraphics().GetSize());
}

void CLightWidgetAdapter::TakeRootEnabled() {
  if (ILightWidget* root = m_root.GetObject())
    SetEnabled(root->IsEnabled());
}

Graphics::I2DGraphics* CLightWidgetAdapter::GetGraphics() {
  ILightWidget* root = m_root.GetObject();
  return root ? &root->GetRecursiveGraphics() : nullptr;
}

bool CLightWidgetAdapter::HitTestClient(const C2DPoint& clientPoint) {
  ILightWidget* root = m_root.GetObject();
  // A null result, when no widget accepts the point, becomes false.
  return IsMouseSensitive() && root && FindWidgetAt(*root, clientPoint);
}

void CLightWidgetAdapter::SetMouseSensitive(bool sensitive) {
  if (ILightWidget* root = m_root.GetObject())
    root->SetMouseSensitive(sensitive);
  CWidget::SetMouseSensitive(sensitive);
}

void CLightWidgetAdapter::SetCursor(const ICursor* cursor) {
  if (ILightWidget* root = m_root.GetObject())
    root->SetCursor(cursor);
}

ICursor* CLightWidgetAdapter::GetCursor() {
  ILightWidget* root = m_root.GetObject();
  return root ? root->GetCursor() : nullptr;
}

void CLightWidgetAdapter::OnSize(const ISizeEvent& event) {
  if (ILightWidget* root = m_root.GetObject())
    root->GetGraphics().SetSize(event.GetSize());
  CWidgetEventsTarget::OnSize(event);
}

void CLightWidgetAdapter::OnEnable(const IEnableEvent& event) {
  if (ILightWidget* root = m_root.GetObject())
    root->SetEnabled(event.IsEnabled());
  CWidgetEventsTarget::OnEnable(event);
}

bool CLightWidgetAdapter::DoCreate(IWidget& parent) { return CreateChildWindow(parent.GetHandle(), true, true, 0); }

} // namespace Orrin::GUI
