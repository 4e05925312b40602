#pragma once
// The looks of data-bound light widgets, computed from the widget's own
// visual state: five for the pushable widgets (knobs, sliders, buttons,
// switches), which add a pushed flag that only their input controls know
// about, and two (inactive, active) for the read-only meters. Each look is an
// observable value that the widget's graphics follow; it is recomputed when
// the widget's visual state changes (and, for the pushable look, when the
// pushed flag changes), never on a timer. GUI thread only.

#include "core/Commands.h"
#include "core/Values.h"
#include "gui/LightWidget.h"

namespace Orrin::DataModel::GUIWidgets {

using Core::C2DPoint;
using Core::C2DRectangle;
using Graphics::C2DSize;

namespace PushableWidget {
// Also the indices of the images, colours and texts kept per look.
enum EStateValue : int {
  kPushableDisabled = 0,
  kPushableNormal = 1,
  kPushableFocused = 2,
  kPushableMouseOver = 3,
  kPushablePushed = 4
};
// The number of looks.
constexpr int kStatesCount = 5;
} // namespace PushableWidget

namespace InactiveWidget {
enum EStateValue : int { kInactiveDisabled = 0, kInactiveEnabled = 1 };
} // namespace InactiveWidget

// Disabled, else pushed, else mouse over, else focused, else normal.
class CPushableWidgetState : public Core::TValue<PushableWidget::EStateValue>, public virtual Core::IUpdate {
public:
  // The widget must outlive the state.
  explicit CPushableWidgetState(GUI::ILightWidget& widget);
  CPushableWidgetState(const CPushableWidgetState&) = delete;
  CPushableWidgetState& operator=(const CPushableWidgetState&) = delete;
  ~CPushableWidgetState() override;

  // Stores a changed flag and recomputes the look.
  void SetPushed(bool pushed);
  bool IsPushed() const { return m_pushed; }
  void Update() override;

private:
  Core::TCommand<CPushableWidgetState> m_updateCommand{this, &CPushableWidgetState::Update};
  GUI::ILightWidget& m_widget;
  bool m_pushed = false;
};

// Inactive while the widget is disabled, else active.
class CInactiveWidgetState : public Core::TValue<InactiveWidget::EStateValue>, public virtual Core::IUpdate {
public:
  // The widget must outlive the state.
  explicit CInactiveWidgetState(GUI::ILightWidget& widget);
  CInactiveWidgetState(const CInactiveWidgetState&) = delete;
  CInactiveWidgetState& operator=(const CInactiveWidgetState&) = delete;
  ~CInactiveWidgetState() override;

  void Update() override;

private:
  Core::TCommand<CInactiveWidgetState> m_updateCommand{this, &CInactiveWidgetState::Update};
  GUI::ILightWidget& m_widget;
};

} // namespace Orrin::DataModel::GUIWidgets
