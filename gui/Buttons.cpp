#include "gui/Buttons.h"

#include "gui/WindowHelpers.h"
#include "platform/graphics/Gdi.h"
#include "platform/gui/Controls.h"

namespace Orrin::GUI::Widgets {

using namespace Platform;

void LoadCommonControls(bool extended) {
  if (extended) {
    INITCOMMONCONTROLSEX init;
    init.dwSize = 8;
    init.dwICC = 0xFF;
    InitCommonControlsEx(&init);
  } else {
    InitCommonControls();
  }
}

void SetDefaultGUIFont(HWND control) {
  if (control)
    SendMessage(control, WM_SETFONT, WPARAM(GetStockObject(Platform::kDefaultGuiFont)), 0);
}

namespace Detail {

void PaintOverParentBackground(CWidget& control, INativeEvent& event) {
  IWidget* parent = control.GetParent();
  if (parent)
    parent->SetEraseBackground(true);
  control.CWidget::HandleMessage(event);
  if (parent)
    parent->SetEraseBackground(false);
}

} // namespace Detail

// CButton

CButton::CButton() { CWidget::SetSize(C2DSize(75, 23)); }

bool CButton::DoCreate(IWidget& parent) {
  LoadCommonControls(true);
  CreateAttachedWindow(0, WC_BUTTON, GetText(), WS_CHILD | WS_TABSTOP, &parent);
  SetDefaultGUIFont(GetHandle());
  return GetHandle() != nullptr;
}

void CButton::SetText(const char* text) {
  m_text = text ? text : "";
  if (GetHandle())
    SetWindowTextString(GetHandle(), GetText());
}

void CButton::SetDefault(bool isDefault) {
  if (!GetHandle())
    return;
  SetWindowStyle(GetHandle(), BS_DEFPUSHBUTTON, isDefault);
  InvalidateAll();
}

void CButton::Click() {
  if (GetHandle())
    SendMessage(GetHandle(), BM_CLICK, 0, 0);
}

// The focus needs no handling here: the control is drawn as the default while
// it has the focus, and the window's default button stays the one SetDefault
// named.
void CButton::HandleMessage(INativeEvent& event) {
  switch (event.GetMessage()) {
  case WM_KEYDOWN:
    if (event.GetWParam() == VK_RETURN) {
      // The window may be gone once the click has run.
      Click();
      if (!GetHandle())
        return;
    }
    break;
  case WM_PAINT: Detail::PaintOverParentBackground(*this, event); return;
  case ReflectedMessage(WM_COMMAND):
    switch (HIWORD(event.GetWParam())) {
    case BN_CLICKED: m_clicked.Notify(); return;
    case BN_DOUBLECLICKED: return;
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
  const bool created = CreateAttachedWindow(0, WC_BUTTON, m_text.GetString() ? m_text.GetString() : "",
                                            WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, &parent);
  SetDefaultGUIFont(GetHandle());
  if (GetHandle())
    SetWindowStyle(GetHandle(), BS_PUSHLIKE, m_pushLike);
  InvalidateAll();
  return created;
}

bool CCheckBoxBase::IsChecked() const {
  return GetHandle() && SendMessage(GetHandle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CCheckBoxBase::SetChecked(bool checked) {
  if (GetHandle())
    SendMessage(GetHandle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CCheckBoxBase::Click() {
  if (GetHandle())
    SendMessage(GetHandle(), BM_CLICK, 0, 0);
}

void CCheckBoxBase::SetPushLike(bool pushLike) {
  m_pushLike = pushLike;
  if (GetHandle()) {
    SetWindowStyle(GetHandle(), BS_PUSHLIKE, pushLike);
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
  case WM_PAINT: Detail::PaintOverParentBackground(*this, event); return;
  case ReflectedMessage(WM_COMMAND):
    if (HIWORD(event.GetWParam()) == BN_CLICKED) {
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
