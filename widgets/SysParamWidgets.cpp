/*
 * Keeps native controls in step with a parameter or string, in both directions. For the check box
 * and the list, a position change from elsewhere fires a command that ends in InvalidateAll, which
 * reads the position afresh and sets the control to match; a user's choice captures, sets a
 * position and releases. The edit boxes leave that traffic to their text controls and steer here
 * when typed text is written and which text is held back.
 */
#include "widgets/SysParamWidgets.h"

#include <cstring>

#include "datamodel/ParamTextToValue.h"
#include "platform/gui/Controls.h"
#include "platform/gui/WindowSystem.h"
#include "widgets/ListPositions.h"

namespace Orrin::DataModel::GUIWidgets {

// ---- CGUISysParamCheckBox ----

CGUISysParamCheckBox::CGUISysParamCheckBox(Objects::ICaptureParam& param) : m_control(param) {
  m_control.GetPositionChangedEventProvider().AddListener(m_updateCommand);
}

CGUISysParamCheckBox::~CGUISysParamCheckBox() {
  // The command is a member of the box, so the provider must let go of its address before the box
  // is gone.
  m_control.GetPositionChangedEventProvider().RemoveListener(&m_updateCommand);
  m_control.Release();
}

void CGUISysParamCheckBox::InvalidateAll() {
  const bool checked = m_control.GetPosition() > 0.5f;
  if (checked != IsChecked())
    SetChecked(checked);
  CCheckBoxBase::InvalidateAll();
}

void CGUISysParamCheckBox::OnClicked() {
  m_control.Capture();
  // Snaps a parameter with a grid of positions to it first.
  m_control.SetPosition(m_control.GetPosition());
  m_control.SetPosition(IsChecked() ? 1.0f : 0.0f);
  m_control.Release();
}

// ---- CGUISysParamTextEditBox ----

CGUISysParamTextEditBox::CGUISysParamTextEditBox(Objects::ICaptureParam& param)
    : THolder(param), CTextEditBoxBase(GetHeld()) {
  // Written on Enter and when the focus leaves, never while typing.
  SetCommitOnChange(false);
}

CGUISysParamTextEditBox::~CGUISysParamTextEditBox() = default;

bool CGUISysParamTextEditBox::HoldsRefusedText() {
  if (!m_keepsRefusedText || !GetHandle())
    return false;
  const char* text = GetText();
  double value = 0.0;
  // Text equal to the control's own value is exempt before any reading, so a box still showing it
  // holds nothing refused. The number read is dropped; only the yes or no counts.
  return std::strcmp(text, GetTextControl().GetValue()) != 0 &&
         !Objects::ReadTakenParamText(GetTextControl().GetParam().GetInfo(), text, value);
}

void CGUISysParamTextEditBox::HandleMessage(GUI::INativeEvent& event) {
  // The keypad's decimal key enters the decimal point, whatever the layout
  // has it type ("," on a German keypad): its character follows its key.
  if (event.GetMessage() == Platform::WM_KEYDOWN)
    m_decimalKey = event.GetWParam() == Platform::WPARAM(Platform::VK_DECIMAL);
  if (event.GetMessage() == Platform::WM_CHAR && m_decimalKey) {
    // Cleared before the resend, because SendMessage comes back into this method: for a typed ','
    // the inner call gets '.' with the flag down and hands it to the base class, then the ',' is
    // dropped.
    m_decimalKey = false;
    if (event.GetWParam() != Platform::WPARAM('.')) {
      event.SetResult(Platform::SendMessage(event.GetHandle(), Platform::WM_CHAR, Platform::WPARAM('.'), event.GetLParam()));
      return;
    }
  }
  const bool enter = event.GetMessage() == Platform::WM_CHAR && event.GetWParam() == '\r';
  // Returning before the base class sees Enter is what keeps the text unwritten.
  if (enter && ((m_keepsUnreadableText && !GetTextControl().CanRead(GetText())) || HoldsRefusedText())) {
    SelectAll();
    event.SetResult(0);
    return;
  }
  if (event.GetMessage() == Platform::WM_KILLFOCUS && HoldsRefusedText()) {
    // The capture of the focus ends; the text stays unwritten.
    GetTextControl().Release();
    // Goes past CTextEditBoxBase, whose handling of a lost focus would write the text.
    GUI::CWidget::HandleMessage(event);
    return;
  }
  CTextEditBoxBase::HandleMessage(event);
}

// ---- CGUISysParamDropDownList ----

CGUISysParamDropDownList::CGUISysParamDropDownList(Objects::ICaptureParam& param)
    : m_control(param), m_updateCommand(new Core::TCommand<CGUISysParamDropDownList>(this, &CGUISysParamDropDownList::Update)) {
  m_control.GetPositionChangedEventProvider().AddListener(m_updateCommand);
}

CGUISysParamDropDownList::~CGUISysParamDropDownList() {
  Core::ICommand* command = m_updateCommand;
  m_control.GetPositionChangedEventProvider().RemoveListener(command, true);
  m_control.Release();
}

void CGUISysParamDropDownList::AddPositionItems() {
  const int count = ListItemsCount(m_control.GetPositionsCount());
  CParamValueTexts texts;
  texts.SetParamInfo(m_control.GetParamInfo());
  // With 5 items the positions are 0, 0.25, 0.5, 0.75 and 1. Items are appended, so start from an
  // empty list: the other methods work positions out from GetCount, which leftovers would shift.
  for (int item = 0; item < count; ++item)
    AddItem(texts.GetText(m_control.PositionToValue(ListItemPosition(item, count))));
  InvalidateAll();
}

void CGUISysParamDropDownList::InvalidateAll() {
  const int count = GetCount();
  if (count > 0)
    SetSelection(ListItemOfPosition(m_control.GetPosition(), count));
  CDropDownListWidgetBase::InvalidateAll();
}

void CGUISysParamDropDownList::CEventsHandler::OnSelectionEndOk() { m_owner.m_control.Capture(); }

void CGUISysParamDropDownList::CEventsHandler::OnSelectionChanged(int index) {
  const int count = m_owner.GetCount();
  // No item chosen (-1) changes nothing. A change from the keyboard comes
  // without the end of a drop-down: it is a gesture of its own.
  if (count > 0 && index >= 0 && index < count) {
    m_owner.m_control.Capture();
    m_owner.m_control.SetPosition(ListItemPosition(index, count));
  }
  // Runs for a refused index too, so a capture begun in OnSelectionEndOk ends here even when no
  // position was set.
  m_owner.m_control.Release();
}

void CGUISysParamDropDownList::CEventsHandler::OnSelectionEndCancel() { m_owner.m_control.Release(); }

// ---- CGUISysStringEditBox ----

CGUISysStringEditBox::CGUISysStringEditBox(Objects::ICaptureString& string)
    : THolder(string), CTextEditBoxBase(GetHeld()) {
  SetCommitOnChange(true);
}

CGUISysStringEditBox::~CGUISysStringEditBox() = default;

} // namespace Orrin::DataModel::GUIWidgets
