#pragma once
// Capture-value wrappers over 3D scene nodes: their opacity and visibility.
// No event of the node is followed: every write through a wrapper raises its
// value-changed event, and a change made elsewhere is seen by readers that
// read again. Each creator returns a new wrapper with a copy of the given
// description; the caller owns it.

#include "gui/opengl/3DObjects.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::DataModel {

// The properties that a scene node publishes, in the order it publishes them.
enum class ESceneProperty { Opacity, Visible };

inline const char* ScenePropertyWord(ESceneProperty property) {
  return property == ESceneProperty::Opacity ? "opacity" : "visible";
}

// The description under the dotted name, defaulting to the node's current
// value.
inline Objects::CParamInfo MakeScenePropertyInfo(ESceneProperty property, const char* dottedName, float current) {
  if (property == ESceneProperty::Opacity)
    return MakePropertyInfo(dottedName, Objects::kParamTypeContinuous, 0, 1, current);
  return MakePropertyInfo(dottedName, Objects::kParamTypeBoolean, 0, 1, current, EPropertyText::Labels, "false;true");
}

// The opacity (kept within 0..1) or the visibility (set by anything but 0).
inline IParamWrapper* CreateSceneWrapper(GUI::OpenGL::I3DObject& node, const Objects::IConstParamInfo& description,
                                         ESceneProperty property) {
  using Node = GUI::OpenGL::I3DObject;
  if (property == ESceneProperty::Opacity)
    return TParamWrapper<Node, float, float>::Create(&node, description, &Node::GetOpacity,
                                                     [](Node* owner, float opacity) {
                                                       owner->SetOpacity(ClampedOpacity(opacity));
                                                     });
  return TParamWrapper<Node, bool, bool>::Create(&node, description, &Node::IsVisible, &Node::SetVisible);
}

} // namespace Orrin::DataModel
