/*
 * Wraps the native button control as a push button and a check box. Texts and the push-like flag
 * are kept in the object, so they can be set before the window exists and are applied by DoCreate.
 * A click, by the user or through Click, comes back as a reflected WM_COMMAND, and HandleMessage
 * then notifies the subscribers of m_clicked. Painting goes through a shared helper that switches
 * the parent's background erasing on meanwhile.
 */
#include "gui/Buttons.h"

#include "gui/WindowHelpers.h"
#include "platform/graphics/Gdi.h"
#include "platform/gui/Controls.h"

namespace Orrin::GUI::Widgets {

void LoadCommonControls(bool extended) {
  if (extended) {
    Platform::INITCOMMONCONTROLSEX init;
    init.dwSize = 8;
    init.dwICC = 0xFF;
    Platform::InitCommonControlsEx(&init);
  } else {
    Platform::InitCommonControls();
  }
}

void SetDefaultGUIFont(HWND control) {
  // The stock font belongs to the system and needs no deletion; the final 0 asks for no immediate
  // redraw.
  if (control)
    SendMessage(control, Platform::WM_SETFONT, WPARAM(Platform::GetStockObject(Platform::kDefaultGuiFont)),
                0);
}

namespace Detail {

void PaintOverParentBackground(CWidget& control, INativeEvent& event) {
  IWidget* parent = control.GetParent();
  if (parent)
    parent->SetEraseBackground(true);
  // The qualified call skips the control's own HandleMessage, which would send WM_PAINT back here
  // without end.
  control.CWidget::HandleMessage(event);
  if (parent)
    parent->SetEraseBackground(false);
}

} // namespace Detail

// CButton

CButton::CButton() { CWidget::SetSize(C2DSize(75, 23)); }

bool CButton::DoCreate(IWidget& parent) {
  LoadCommonControls(true);
  CreateAttachedWindow(0, Platform::WC_BUTTON, GetText(), Platform::WS_CHILD | Platform::WS_TABSTOP, &parent);
  SetDefaultGUIFont(GetHandle());
  return GetHandle() != nullptr;
}

void CButton::SetText(const char* text) {
  m_text = text ? text : "";
  if (GetHandle())
    SetWindowTextString(GetHandle(), GetText());
}

void CButton::SetDefault(bool isDefault) {
  // Without a window the request is not remembered, so call this after DoCreate.
  if (!GetHandle())
    return;
  SetWindowStyle(GetHandle(), Platform::BS_DEFPUSHBUTTON, isDefault);
  InvalidateAll();
}

void CButton::Click() {
  // SendMessage returns only after the click is handled, so the subscribers of m_clicked have
  // already run by then.
  if (GetHandle())
    SendMessage(GetHandle(), Platform::BM_CLICK, 0, 0);
}

// The focus needs no handling here: the control is drawn as the default while
// it has the focus, and the window's default button stays the one SetDefault
// named.
void CButton::HandleMessage(INativeEvent& event) {
  switch (event.GetMessage()) {
  case Platform::WM_KEYDOWN:
    if (event.GetWParam() == Platform::VK_RETURN) {
      // The window may be gone once the click has run.
      Click();
      if (!GetHandle())
        return;
    }
    break;
  case Platform::WM_PAINT:
    Detail::PaintOverParentBackground(*this, event);
    return;
  case Platform::ReflectedMessage(Platform::WM_COMMAND):
    // The high word of wParam is the notification code, the low word the control's identifier.
    switch (Platform::HIWORD(event.GetWParam())) {
    case Platform::BN_CLICKED:
      m_clicked.Notify();
      return;
    case Platform::BN_DOUBLECLICKED:
      return;
    default: break;
    }
    break;
  default: break;
  }
  CWidget::HandleMessage(event);
}

// CCheckBoxBase

CCheckBoxBase::CCheckBoxBase() { CWidget::SetSize(C2DSize(13, 13)); }

bool CCheckBoxBase::DoCreate(IWidget& parent) {
  LoadCommonControls();
  // BS_AUTOCHECKBOX lets the control switch its own mark, so IsChecked already gives the new state
  // when BN_CLICKED arrives.
  const bool created =
      CreateAttachedWindow(0, Platform::WC_BUTTON, m_text.GetString() ? m_text.GetString() : "",
                           Platform::WS_CHILD | Platform::WS_TABSTOP | Platform::BS_AUTOCHECKBOX, &parent);
  SetDefaultGUIFont(GetHandle());
  if (GetHandle())
    SetWindowStyle(GetHandle(), Platform::BS_PUSHLIKE, m_pushLike);
  InvalidateAll();
  return created;
}

bool CCheckBoxBase::IsChecked() const {
  return GetHandle() && SendMessage(GetHandle(), Platform::BM_GETCHECK, 0, 0) == Platform::BST_CHECKED;
}

void CCheckBoxBase::SetChecked(bool checked) {
  // BM_SETCHECK sends no BN_CLICKED, so setting the state from code does not notify m_clicked.
  if (GetHandle())
    SendMessage(GetHandle(), Platform::BM_SETCHECK, checked ? Platform::BST_CHECKED : Platform::BST_UNCHECKED,
                0);
}

void CCheckBoxBase::Click() {
  if (GetHandle())
    SendMessage(GetHandle(), Platform::BM_CLICK, 0, 0);
}

void CCheckBoxBase::SetPushLike(bool pushLike) {
  m_pushLike = pushLike;
  if (GetHandle()) {
    SetWindowStyle(GetHandle(), Platform::BS_PUSHLIKE, pushLike);
    InvalidateAll();
  }
}

void CCheckBoxBase::SetText(const char* text) {
  m_text = text ? text : "";
  if (GetHandle())
    SetWindowTextString(GetHandle(), m_text.GetString());
}

void CCheckBoxBase::HandleMessage(INativeEvent& event) {
  switch (event.GetMessage()) {
  case Platform::WM_PAINT:
    Detail::PaintOverParentBackground(*this, event);
    return;
  case Platform::ReflectedMessage(Platform::WM_COMMAND):
    if (Platform::HIWORD(event.GetWParam()) == Platform::BN_CLICKED) {
      // The order is the base handling, then OnClicked, then the subscribers of m_clicked; the
      // return keeps the base from handling the message twice.
      CWidget::HandleMessage(event);
      GetEventsHandler().OnClicked();
      m_clicked.Notify();
      return;
    }
    break;
  default: break;
  }
  CWidget::HandleMessage(event);
}

} // namespace Orrin::GUI::Widgets
