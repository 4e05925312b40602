/*
 * Computes a single look from a light widget's state and publishes it as an observable value. A
 * command registered with the widget's own state runs Update on changes there; SetPushed is a
 * second way in, for the pushable look. The destructors take the command off again, because the
 * widget outlives these objects.
 */
#include "widgets/WidgetStates.h"

namespace Orrin::DataModel::GUIWidgets {

using InactiveWidget::kInactiveDisabled;
using InactiveWidget::kInactiveEnabled;

// ---- CPushableWidgetState ----

CPushableWidgetState::CPushableWidgetState(GUI::ILightWidget& widget)
    : Core::TValue<PushableWidget::EStateValue>(PushableWidget::kPushableNormal), m_widget(widget) {
  m_widget.GetWidgetState().GetValueChangedEventProvider().AddListener(m_updateCommand);
  // The listener reports later changes only; without this call a widget already disabled would
  // start out with the normal look.
  Update();
}

CPushableWidgetState::~CPushableWidgetState() {
  m_widget.GetWidgetState().GetValueChangedEventProvider().RemoveListener(&m_updateCommand);
}

void CPushableWidgetState::SetPushed(bool pushed) {
  if (pushed == m_pushed)
    return;
  m_pushed = pushed;
  Update();
}

void CPushableWidgetState::Update() {
  PushableWidget::EStateValue value = PushableWidget::kPushableNormal;
  // The first match wins: a focused widget under the mouse gives 3, not 2, and a push still held
  // when a disabled widget is enabled shows then.
  if (!m_widget.IsEnabled())
    value = PushableWidget::kPushableDisabled;
  else if (m_pushed)
    value = PushableWidget::kPushablePushed;
  else if (m_widget.IsMouseOver())
    value = PushableWidget::kPushableMouseOver;
  else if (m_widget.HasFocus())
    value = PushableWidget::kPushableFocused;
  SetValue(value);
}

// ---- CInactiveWidgetState ----

CInactiveWidgetState::CInactiveWidgetState(GUI::ILightWidget& widget)
    : Core::TValue<InactiveWidget::EStateValue>(kInactiveEnabled), m_widget(widget) {
  m_widget.GetWidgetState().GetValueChangedEventProvider().AddListener(m_updateCommand);
  Update();
}

CInactiveWidgetState::~CInactiveWidgetState() {
  m_widget.GetWidgetState().GetValueChangedEventProvider().RemoveListener(&m_updateCommand);
}

void CInactiveWidgetState::Update() { SetValue(m_widget.IsEnabled() ? kInactiveEnabled : kInactiveDisabled); }

} // namespace Orrin::DataModel::GUIWidgets
