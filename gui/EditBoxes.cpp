#include "gui/EditBoxes.h"

#include <cstring>

#include "gui/Cursor.h"
#include "platform/graphics/Gdi.h"
#include "platform/gui/Controls.h"

namespace Orrin::GUI::Widgets {

using namespace Platform;

namespace {

// The system text cursor.
constexpr int kTextCursor = 12;

bool SameText(const char* a, const char* b) {
  if (!a || !b)
    return a == b;
  return std::strcmp(a, b) == 0;
}

} // namespace

// CDropDownListWidgetBase

bool CDropDownListWidgetBase::DoCreate(IWidget& parent) {
  LoadCommonControls();
  const bool created = CreateAttachedWindow(WS_EX_CLIENTEDGE, WC_COMBOBOX, "",
                                            WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, &parent);
  SetDefaultGUIFont(GetHandle());
  return created;
}

void CDropDownListWidgetBase::SetFont(const Graphics::IFont& font) {
  m_font.reset(font.Clone());
  if (GetHandle())
    SendMessage(GetHandle(), WM_SETFONT, WPARAM(m_font->GetHandle()), 0);
}

int CDropDownListWidgetBase::GetCount() const {
  return GetHandle() ? int(SendMessage(GetHandle(), CB_GETCOUNT, 0, 0)) : 0;
}

int CDropDownListWidgetBase::GetSelection() const {
  return GetHandle() ? int(SendMessage(GetHandle(), CB_GETCURSEL, 0, 0)) : -1;
}

void CDropDownListWidgetBase::SetSelection(int index) {
  if (GetHandle())
    SendMessage(GetHandle(), CB_SETCURSEL, WPARAM(index), 0);
}

void CDropDownListWidgetBase::AddItem(const char* text) {
  if (GetHandle())
    SendMessage(GetHandle(), CB_ADDSTRING, 0, LPARAM(text ? text : ""));
}

void CDropDownListWidgetBase::ReserveItems(int bytes) {
  if (GetHandle())
    SendMessage(GetHandle(), CB_INITSTORAGE, 13, LPARAM(bytes));
}

void CDropDownListWidgetBase::HandleMessage(INativeEvent& event) {
  if (event.GetMessage() == ReflectedMessage(WM_COMMAND)) {
    switch (HIWORD(event.GetWParam())) {
    case CBN_SELCHANGE: GetEventsHandler().OnSelectionChanged(GetSelection()); break;
    case CBN_SELENDOK: GetEventsHandler().OnSelectionEndOk(); break;
    case CBN_SELENDCANCEL: GetEventsHandler().OnSelectionEndCancel(); break;
    default: break;
    }
    // A handler may have destroyed the list.
    if (!GetHandle())
      return;
  }
  CWidget::HandleMessage(event);
}

// CTextEditBoxBase

CTextEditBoxBase::CTextEditBoxBase(ITextModel& model)
    : m_model(model), m_textColor(GetSysColor(kColorWindowText)), m_backgroundColor(GetSysColor(kColorWindow)),
      m_editBackgroundColor(GetSysColor(kColorWindow)) {
  std::unique_ptr<ICursor> cursor(CCursor::Create(kTextCursor));
  SetCursor(cursor.get());
  CWidget::SetSize(C2DSize(75, 23));
  m_model.GetValueChangedEventProvider().AddListener(m_modelChanged);
}

CTextEditBoxBase::~CTextEditBoxBase() {
  m_model.GetValueChangedEventProvider().RemoveListener(&m_modelChanged);
  DeleteBrush();
}

bool CTextEditBoxBase::DoCreate(IWidget& parent) {
  LoadCommonControls();
  CreateAttachedWindow(m_clientEdge ? WS_EX_CLIENTEDGE : 0, WC_EDIT, "",
                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, &parent);
  if (!GetHandle())
    return false;
  if (m_font)
    SendMessage(GetHandle(), WM_SETFONT, WPARAM(m_font->GetHandle()), 0);
  else
    SetDefaultGUIFont(GetHandle());
  SetTabStop(true);
  m_updating = true;
  SendMessage(GetHandle(), WM_SETTEXT, 0, LPARAM(m_model.GetValue()));
  m_updating = false;
  return GetHandle() != nullptr;
}

const char* CTextEditBoxBase::GetText() {
  const int length = GetHandle() ? int(SendMessage(GetHandle(), WM_GETTEXTLENGTH, 0, 0)) : 0;
  if (!m_buffer || length != m_bufferLength) {
    m_buffer.reset(new char[std::size_t(length) + 1]);
    m_bufferLength = length;
  }
  m_buffer[0] = '\0';
  if (GetHandle())
    SendMessage(GetHandle(), WM_GETTEXT, WPARAM(length + 1), LPARAM(m_buffer.get()));
  m_buffer[length] = '\0';
  return m_buffer.get();
}

void CTextEditBoxBase::SetText(const char* text) {
  if (GetHandle())
    SendMessage(GetHandle(), WM_SETTEXT, 0, LPARAM(text));
}

void CTextEditBoxBase::SelectAll() {
  // The box's own text, which may differ from the model's (typed, not yet
  // entered, or kept as refused).
  if (GetHandle())
    SendMessage(GetHandle(), EM_SETSEL, 0, -1);
}

void CTextEditBoxBase::SetTextColor(COLORREF color) {
  if (color == m_textColor)
    return;
  m_textColor = color;
  InvalidateAll();
}

void CTextEditBoxBase::SetEditBackgroundColor(COLORREF color) {
  if (color == m_editBackgroundColor)
    return;
  m_editBackgroundColor = color;
  InvalidateAll();
}

void CTextEditBoxBase::SetBackgroundColor(COLORREF color) {
  if (color == m_backgroundColor)
    return;
  m_backgroundColor = color;
  DeleteBrush();
  InvalidateAll();
}

void CTextEditBoxBase::SetFont(const Graphics::IFont& font) {
  m_font.reset(font.Clone());
  if (GetHandle())
    SendMessage(GetHandle(), WM_SETFONT, WPARAM(m_font->GetHandle()), 0);
}

void CTextEditBoxBase::DeleteBrush() {
  if (m_brush)
    DeleteObject(m_brush);
  m_brush = nullptr;
}

void CTextEditBoxBase::Commit() { m_model.SetValue(GetText()); }

void CTextEditBoxBase::InvalidateAll() {
  CWidget::InvalidateAll();
  if (m_updating || !GetHandle())
    return;
  m_updating = true;
  const char* model = m_model.GetValue();
  if (!SameText(GetText(), model))
    SendMessage(GetHandle(), WM_SETTEXT, 0, LPARAM(model));
  m_updating = false;
}

void CTextEditBoxBase::HandleMessage(INativeEvent& event) {
  const UINT message = event.GetMessage();
  switch (message) {
  case WM_SETFOCUS:
    m_model.Capture();
    CWidget::HandleMessage(event);
    event.SetResult(0);
    return;
  case WM_KILLFOCUS:
    Commit();
    m_model.Release();
    break;
  case WM_CHAR:
    if (event.GetWParam() == '\r') {
      Commit();
      m_model.Release();
      m_model.Capture();
      event.SetResult(0);
      m_entered.Notify();
      return;
    }
    if (event.GetWParam() == '\t') {
      event.SetResult(0);
      return;
    }
    break;
  case ReflectedMessage(WM_COMMAND):
    if (HIWORD(event.GetWParam()) == EN_UPDATE && m_commitOnChange)
      Commit();
    break;
  case ReflectedMessage(WM_CTLCOLOREDIT):
  case ReflectedMessage(WM_CTLCOLORSTATIC): {
    if (reinterpret_cast<HWND>(event.GetLParam()) != GetHandle()) {
      event.SetResult(0);
      return;
    }
    const HDC dc = reinterpret_cast<HDC>(event.GetWParam());
    Platform::SetTextColor(dc, m_textColor);
    SetBkColor(dc, m_editBackgroundColor);
    if (!m_brush)
      m_brush = CreateSolidBrush(m_backgroundColor);
    event.SetResult(LRESULT(m_brush));
    return;
  }
  case WM_PAINT:
    CWidget::HandleMessage(event);
    DeleteBrush();
    return;
  default: break;
  }
  CWidget::HandleMessage(event);
}

} // namespace Orrin::GUI::Widgets
