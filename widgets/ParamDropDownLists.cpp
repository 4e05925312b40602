/*
 * Shows a parameter's positions as a popup menu and applies the chosen one, and adds mouse and key
 * gestures that reset the parameter. Execute does the whole edit in one call: it fills the menu,
 * captures, waits for the choice, sets the position and releases.
 */
#include "widgets/ParamDropDownLists.h"

#include "gui/Menu.h"
#include "gui/WindowHelpers.h"

namespace Orrin::DataModel::GUIWidgets {

// ---- CDropDownListButtonAction ----

CDropDownListButtonAction::CDropDownListButtonAction(GUI::ILightWidget& widget, Objects::ICaptureParam& param)
    : m_widget(widget), m_control(param) {}

CDropDownListButtonAction::~CDropDownListButtonAction() { m_control.Release(); }

void CDropDownListButtonAction::Execute() {
  GUI::IWidget* host = m_widget.GetHostWidget();
  if (!host)
    return;
  const int count = ListItemsCount(m_control.GetPositionsCount());
  if (count <= 0)
    return;
  GUI::CPopupMenu menu;
  m_texts.SetParamInfo(m_control.GetParamInfo());
  for (int item = 0; item < count; ++item) {
    auto* action = new Objects::CAction(nullptr, false);
    // The item's index becomes a position and then a value, whose text is the title: item 3 of 5
    // stands for 3 / 4 = 0.75.
    action->GetInfo().SetName(m_texts.GetText(m_control.PositionToValue(ListItemPosition(item, count))));
    menu.AddAction(action, true);
  }
  menu.CheckItem(ListItemOfPosition(m_control.GetPosition(), count), true);
  m_control.Capture();
  // The widget's top-right corner.
  C2DPoint corner = m_widget.GetPositionInWindow();
  corner.x += m_widget.GetSize().width;
  const int chosen = menu.Track(host->GetHandle(), GUI::WindowClientToScreen(host->GetHandle(), corner));
  // A result outside the list sets nothing, but the release below still ends the capture.
  if (chosen >= 0 && chosen < count)
    m_control.SetPosition(ListItemPosition(chosen, count));
  m_control.Release();
}

// ---- CSkinParamDropDownUserControl ----

namespace {

bool IsResetKey(const GUI::IKeyEvent& event) {
  return event.GetCharacter() == 'd' || event.GetCharacter() == 'D';
}

} // namespace

CSkinParamDropDownUserControl::CSkinParamDropDownUserControl(IMouseTarget* nextMouse, IKeyboardTarget* nextKeys,
                                                             Controls::IParamControl& control)
    : CMouseTarget(nextMouse), CKeyboardTarget(nextKeys), m_control(control) {}

void CSkinParamDropDownUserControl::OnRightClick(const GUI::IMouseEvent& event) {
  CMouseTarget::OnRightClick(event);
  Controls::ResetToDefaultAsOneEdit({&m_control});
}

void CSkinParamDropDownUserControl::OnKeyDown(const GUI::IKeyEvent& event) {
  if (IsResetKey(event))
    Controls::ResetToDefaultAsOneEdit({&m_control});
  CKeyboardTarget::OnKeyDown(event);
}

// Must accept the same keys as OnKeyDown, which is why both ask IsResetKey.
bool CSkinParamDropDownUserControl::WantsKey(const GUI::IKeyEvent& event) {
  return IsResetKey(event) || CKeyboardTarget::WantsKey(event);
}

} // namespace Orrin::DataModel::GUIWidgets
