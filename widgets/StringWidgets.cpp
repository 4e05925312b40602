/*
 * Shows a string parameter through a text drawer, either read only or with an editor behind it. In
 * the editable widget the drawer reads from the same control that the mouse handler and the dialog
 * change. m_openOnSingleClick selects which click opens the dialog, and a right press restores the
 * default text.
 */
#include "widgets/StringWidgets.h"

#include "gui/WindowHelpers.h"
#include "widgets/FineEditDialogs.h"

namespace Orrin::DataModel::GUIWidgets {

// ---- CGUIStringViewer ----

CGUIStringViewer::CGUIStringViewer(Objects::IConstCaptureString& string) : m_viewer(string), m_textDrawer(m_viewer) {
  m_textDrawer.SetTransparent(true);
  ConnectGraphicsEvents();
}

CGUIStringViewer::~CGUIStringViewer() { DisconnectGraphicsEvents(); }

// ---- CGUIStringEditableViewer ----

CGUIStringEditableViewer::CGUIStringEditableViewer(Objects::ICaptureString& string)
    : m_control(string), m_textDrawer(m_control), m_mouseEvents(&GetMouseForwarderMember(), *this) {
  m_textDrawer.SetTransparent(true);
  SetMouseSensitive(true);
  ConnectGraphicsEvents();
}

CGUIStringEditableViewer::~CGUIStringEditableViewer() { DisconnectGraphicsEvents(); }

CGUIStringEditableViewer::CMouseEvents::CMouseEvents(IMouseTarget* next, CGUIStringEditableViewer& owner)
    : CMouseTarget(next), m_owner(owner) {}

CGUIStringEditableViewer::CMouseEvents::~CMouseEvents() = default;

void CGUIStringEditableViewer::CMouseEvents::OnLeftClick(const GUI::IMouseEvent& event) {
  if (m_owner.m_openOnSingleClick)
    OpenEditor(event);
  CMouseTarget::OnLeftClick(event);
}

void CGUIStringEditableViewer::CMouseEvents::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
  if (!m_owner.m_openOnSingleClick)
    OpenEditor(event);
  CMouseTarget::OnLeftDoubleClick(event);
}

void CGUIStringEditableViewer::CMouseEvents::OnRightButtonDown(const GUI::IMouseEvent&) {
  Controls::CStringControl& control = m_owner.m_control;
  // Capture and release enclose the change within this one press, so no button-up handler is
  // needed.
  control.Capture();
  control.SetValue(control.GetInfo().GetDefaultText());
  control.Release();
}

void CGUIStringEditableViewer::CMouseEvents::OpenEditor(const GUI::IMouseEvent& event) {
  // Destroys the previous dialog before the next is built; assignment alone would construct the
  // new one while the old still existed.
  m_editor.reset();
  const GUI::HWND owner = m_owner.GetTopLevelWindowHandle();
  m_editor = std::make_unique<CGUISysStringFineEditDialog>(m_owner.m_control);
  // The focus target is set before the dialog is shown. The dialog lives on in m_editor after this
  // call returns.
  m_editor->SetFocusReturn(&m_owner);
  ShowFineEditDialog(*m_editor, owner, WidgetClientToScreen(event.GetPosition(), m_owner));
  CMouseTarget::OnLeftClick(event);
}

} // namespace Orrin::DataModel::GUIWidgets
