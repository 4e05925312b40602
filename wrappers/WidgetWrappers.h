#pragma once
// Capture-value wrappers over widgets: the focus, the opacity and whether the
// mouse is over the widget. Each follows the widget's own change event, so a
// write that changes nothing raises nothing, and every change made elsewhere
// is signalled. Each creator returns a new wrapper with a copy of the given
// description; the caller owns it.

#include "gui/Interfaces.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::DataModel {

// The properties that a widget publishes, in the order it publishes them.
enum class EWidgetProperty { MouseOver, Focus, Opacity };

inline const char* WidgetPropertyWord(EWidgetProperty property) {
  switch (property) {
  case EWidgetProperty::MouseOver: return "mouse_over";
  case EWidgetProperty::Focus: return "focus";
  case EWidgetProperty::Opacity: return "opacity";
  }
  return "";
}

// The description under the dotted name: focus and mouse-over are flags
// defaulting to 0, the opacity a fraction defaulting to the current one.
inline Objects::CParamInfo MakeWidgetPropertyInfo(EWidgetProperty property, const char* dottedName,
                                                  float currentOpacity = 1.0f) {
  if (property == EWidgetProperty::Opacity)
    return MakePropertyInfo(dottedName, Objects::kParamTypeContinuous, 0, 1, currentOpacity);
  return MakePropertyInfo(dottedName, Objects::kParamTypeBoolean, 0, 1, 0);
}

// Focus (set by anything but 0) or opacity (kept within 0..1), read and
// written; null for the mouse-over, which is read only.
inline IParamWrapper* CreateWidgetWrapper(GUI::IObject& widget, const Objects::IConstParamInfo& description,
                                          EWidgetProperty property) {
  using Object = GUI::IObject;
  switch (property) {
  case EWidgetProperty::Focus:
    return TParamWrapper<Object, bool, bool>::Create(&widget, description, &Object::HasFocus, &Object::SetFocus,
                                                     nullptr, nullptr, &widget.GetFocusChangedEventProvider());
  case EWidgetProperty::Opacity:
    return TParamWrapper<Object, float, float>::Create(
        &widget, description, &Object::GetOpacity,
        [](Object* owner, float opacity) { owner->SetOpacity(ClampedOpacity(opacity)); }, nullptr, nullptr,
        &widget.GetOpacityChangedEventProvider());
  default: return nullptr;
  }
}

// Whether the mouse is over the widget, read only.
inline IConstParamWrapper* CreateMouseOverWrapper(GUI::IWidgetBase& widget,
                                                  const Objects::IConstParamInfo& description) {
  return TConstParamWrapper<GUI::IWidgetBase, bool>::Create(&widget, description, &GUI::IWidgetBase::IsMouseOver,
                                                           &widget.GetMouseOverChangedEventProvider());
}

} // namespace Orrin::DataModel
