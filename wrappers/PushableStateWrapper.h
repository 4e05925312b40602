#pragma once
// The capture-value wrapper over the visual state of a pushable image widget
// (knobs, buttons, toggles, menu buttons, joysticks): its pushed flag. The
// wrapper follows the state's value-changed event, which is raised when the
// widget's look changes (enabled, hover, focus, pushed), so its listeners
// hear of every change of the look even when the pushed flag keeps its value,
// and of none while the widget stays disabled. Skins get it read-only.

#include "widgets/WidgetStates.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::DataModel {

inline constexpr char kPushedPropertyWord[] = "pushed";

// "Pushed": a flag with the labels "up;down", whose range goes to 2 and whose
// default is the state's current look (0 to 4), not the flag.
inline Objects::CParamInfo MakePushedInfo(const GUIWidgets::CPushableWidgetState& state) {
  return MakePropertyInfo("Pushed", Objects::kParamTypeBoolean, 0, 2, static_cast<float>(state.GetValue()),
                          EPropertyText::Labels, "up;down");
}

// Reads the pushed flag (0 or 1); a write sets it for anything but 0.
inline IParamWrapper* CreatePushedWrapper(GUIWidgets::CPushableWidgetState& state,
                                          const Objects::IConstParamInfo& description) {
  using State = GUIWidgets::CPushableWidgetState;
  return TParamWrapper<State, bool, bool>::Create(&state, description, &State::IsPushed, &State::SetPushed, nullptr,
                                                  nullptr, &state.GetValueChangedEventProvider());
}

} // namespace Orrin::DataModel
