/*
 * Wraps the system's combo box and edit control as widgets and keeps the edit box in step with its
 * text model. Typed text goes to the model through Commit; a model change returns through the
 * listener to InvalidateAll, which rewrites the control only when the texts differ. Notifications
 * from the controls arrive reflected in HandleMessage, where the list passes selection changes on
 * to its events handler. The m_updating flag keeps a text update from starting another one inside
 * itself.
 */
#include "gui/EditBoxes.h"

#include <cstring>

#include "gui/Cursor.h"
#include "platform/graphics/Gdi.h"
#include "platform/gui/Controls.h"

namespace Orrin::GUI::Widgets {

namespace {

// The system text cursor.
constexpr int kTextCursor = 12;

// Null equals only null, not "", and strcmp never receives a null pointer.
bool SameText(const char* a, const char* b) {
  if (!a || !b)
    return a == b;
  return std::strcmp(a, b) == 0;
}

} // namespace

// CDropDownListWidgetBase

bool CDropDownListWidgetBase::DoCreate(IWidget& parent) {
  LoadCommonControls();
  const bool created = CreateAttachedWindow(
      Platform::WS_EX_CLIENTEDGE, Platform::WC_COMBOBOX, "",
      Platform::WS_CHILD | Platform::WS_VSCROLL | Platform::WS_TABSTOP | Platform::CBS_DROPDOWNLIST, &parent);
  SetDefaultGUIFont(GetHandle());
  return created;
}

// WM_SETFONT passes a handle, not a copy of the font, so the clone has to stay in m_font while the
// control uses it.
void CDropDownListWidgetBase::SetFont(const Graphics::IFont& font) {
  m_font.reset(font.Clone());
  if (GetHandle())
    SendMessage(GetHandle(), Platform::WM_SETFONT, WPARAM(m_font->GetHandle()), 0);
}

int CDropDownListWidgetBase::GetCount() const {
  return GetHandle() ? int(SendMessage(GetHandle(), Platform::CB_GETCOUNT, 0, 0)) : 0;
}

int CDropDownListWidgetBase::GetSelection() const {
  return GetHandle() ? int(SendMessage(GetHandle(), Platform::CB_GETCURSEL, 0, 0)) : -1;
}

// An index of -1 clears the selection.
void CDropDownListWidgetBase::SetSelection(int index) {
  if (GetHandle())
    SendMessage(GetHandle(), Platform::CB_SETCURSEL, WPARAM(index), 0);
}

void CDropDownListWidgetBase::AddItem(const char* text) {
  if (GetHandle())
    SendMessage(GetHandle(), Platform::CB_ADDSTRING, 0, LPARAM(text ? text : ""));
}

// CB_INITSTORAGE takes an item count, fixed at 13 here, and the bytes to set aside for their
// texts. It adds no items and sets no limit.
void CDropDownListWidgetBase::ReserveItems(int bytes) {
  if (GetHandle())
    SendMessage(GetHandle(), Platform::CB_INITSTORAGE, 13, LPARAM(bytes));
}

void CDropDownListWidgetBase::HandleMessage(INativeEvent& event) {
  if (event.GetMessage() == Platform::ReflectedMessage(Platform::WM_COMMAND)) {
    // The high word of wParam carries the notification code.
    switch (Platform::HIWORD(event.GetWParam())) {
    case Platform::CBN_SELCHANGE:
      GetEventsHandler().OnSelectionChanged(GetSelection());
      break;
    case Platform::CBN_SELENDOK:
      GetEventsHandler().OnSelectionEndOk();
      break;
    case Platform::CBN_SELENDCANCEL:
      GetEventsHandler().OnSelectionEndCancel();
      break;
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
    : m_model(model), m_textColor(Platform::GetSysColor(Platform::kColorWindowText)),
      m_backgroundColor(Platform::GetSysColor(Platform::kColorWindow)),
      m_editBackgroundColor(Platform::GetSysColor(Platform::kColorWindow)) {
  std::unique_ptr<ICursor> cursor(CCursor::Create(kTextCursor));
  SetCursor(cursor.get());
  CWidget::SetSize(C2DSize(75, 23));
  m_model.GetValueChangedEventProvider().AddListener(m_modelChanged);
}

CTextEditBoxBase::~CTextEditBoxBase() {
  // The model outlives the box, so a listener left behind would be called on a destroyed object.
  m_model.GetValueChangedEventProvider().RemoveListener(&m_modelChanged);
  DeleteBrush();
}

bool CTextEditBoxBase::DoCreate(IWidget& parent) {
  LoadCommonControls();
  CreateAttachedWindow(
      m_clientEdge ? Platform::WS_EX_CLIENTEDGE : 0, Platform::WC_EDIT, "",
      Platform::WS_CHILD | Platform::WS_VISIBLE | Platform::WS_TABSTOP | Platform::ES_AUTOHSCROLL, &parent);
  if (!GetHandle())
    return false;
  if (m_font)
    SendMessage(GetHandle(), Platform::WM_SETFONT, WPARAM(m_font->GetHandle()), 0);
  else
    SetDefaultGUIFont(GetHandle());
  SetTabStop(true);
  // Setting the text can cause an update notification, a commit and then a model change that ends
  // in InvalidateAll; the flag makes that call return before it writes the text again.
  m_updating = true;
  SendMessage(GetHandle(), Platform::WM_SETTEXT, 0, LPARAM(m_model.GetValue()));
  m_updating = false;
  return GetHandle() != nullptr;
}

// Reuses the buffer while the length stays the same. For "abc" the length is 3, the buffer has 4
// bytes, and WM_GETTEXT is given 4 because its limit includes the terminator. Without a window the
// result is "".
const char* CTextEditBoxBase::GetText() {
  const int length = GetHandle() ? int(SendMessage(GetHandle(), Platform::WM_GETTEXTLENGTH, 0, 0)) : 0;
  if (!m_buffer || length != m_bufferLength) {
    m_buffer.reset(new char[std::size_t(length) + 1]);
    m_bufferLength = length;
  }
  m_buffer[0] = '\0';
  if (GetHandle())
    SendMessage(GetHandle(), Platform::WM_GETTEXT, WPARAM(length + 1), LPARAM(m_buffer.get()));
  m_buffer[length] = '\0';
  return m_buffer.get();
}

void CTextEditBoxBase::SetText(const char* text) {
  if (GetHandle())
    SendMessage(GetHandle(), Platform::WM_SETTEXT, 0, LPARAM(text));
}

void CTextEditBoxBase::SelectAll() {
  // The box's own text, which may differ from the model's (typed, not yet
  // entered, or kept as refused).
  if (GetHandle())
    SendMessage(GetHandle(), Platform::EM_SETSEL, 0, -1);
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

// The brush carries the old colour, so it is dropped here and made again at the next colour
// message. The other two colours are read afresh each time and need no such step.
void CTextEditBoxBase::SetBackgroundColor(COLORREF color) {
  if (color == m_backgroundColor)
    return;
  m_backgroundColor = color;
  DeleteBrush();
  InvalidateAll();
}

// Before the window exists the clone just waits in m_font, and DoCreate sends it.
void CTextEditBoxBase::SetFont(const Graphics::IFont& font) {
  m_font.reset(font.Clone());
  if (GetHandle())
    SendMessage(GetHandle(), Platform::WM_SETFONT, WPARAM(m_font->GetHandle()), 0);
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
  // Setting the text moves the caret to the start, so an equal text is left alone; otherwise each
  // committed keystroke would throw the caret back. With commit on change off, any call here, even
  // from a colour setter, replaces typed text not yet entered with the model's.
  if (!SameText(GetText(), model))
    SendMessage(GetHandle(), Platform::WM_SETTEXT, 0, LPARAM(model));
  m_updating = false;
}

void CTextEditBoxBase::HandleMessage(INativeEvent& event) {
  const UINT message = event.GetMessage();
  switch (message) {
  case Platform::WM_SETFOCUS:
    m_model.Capture();
    CWidget::HandleMessage(event);
    event.SetResult(0);
    return;
  case Platform::WM_KILLFOCUS:
    // Commits before releasing, so the typed text reaches the model while it is still captured.
    Commit();
    m_model.Release();
    break;
  case Platform::WM_CHAR:
    if (event.GetWParam() == '\r') {
      // Enter ends one capture and starts the next, as the focus stays in the box. Listeners are
      // told last, so they find the entered value in the model. The character is not passed on,
      // since a single-line edit control answers it with a beep.
      Commit();
      m_model.Release();
      m_model.Capture();
      event.SetResult(0);
      m_entered.Notify();
      return;
    }
    // Swallowed, so a typed tab never reaches the control.
    if (event.GetWParam() == '\t') {
      event.SetResult(0);
      return;
    }
    break;
  case Platform::ReflectedMessage(Platform::WM_COMMAND):
    if (Platform::HIWORD(event.GetWParam()) == Platform::EN_UPDATE && m_commitOnChange)
      Commit();
    break;
  case Platform::ReflectedMessage(Platform::WM_CTLCOLOREDIT):
  case Platform::ReflectedMessage(Platform::WM_CTLCOLORSTATIC): {
    // lParam names the control being coloured; a message about another one gets result 0 and no
    // brush.
    if (reinterpret_cast<HWND>(event.GetLParam()) != GetHandle()) {
      event.SetResult(0);
      return;
    }
    const Platform::HDC dc = reinterpret_cast<Platform::HDC>(event.GetWParam());
    Platform::SetTextColor(dc, m_textColor);
    // This colour lies directly behind the characters, while the returned brush fills the rest of
    // the control with m_backgroundColor.
    Platform::SetBkColor(dc, m_editBackgroundColor);
    if (!m_brush)
      m_brush = Platform::CreateSolidBrush(m_backgroundColor);
    // The box still owns the brush after returning it and must delete it itself.
    event.SetResult(LRESULT(m_brush));
    return;
  }
  case Platform::WM_PAINT:
    CWidget::HandleMessage(event);
    // The default painting can ask for the brush through the colour message, so it may be deleted
    // only afterwards.
    DeleteBrush();
    return;
  default: break;
  }
  CWidget::HandleMessage(event);
}

} // namespace Orrin::GUI::Widgets
