#pragma once
// Capture-value wrappers over a 3D view: the scale ratio of each axis, the
// rotation about each axis in degrees and the translation along each axis,
// read and written, and the renderer's vendor, renderer and version texts,
// read only. The rotations and translations follow the view's change event of
// their component and its interaction capture, so they read as captured while
// the user turns, pans, zooms or resets the view with the mouse; the ratios
// follow nothing (every write raises the wrapper's event). A value that is not
// finite is not written: the view would draw nothing sensible with it. Each
// creator returns a new wrapper with a copy of the given description; the
// caller owns it.

#include <cmath>

#include "datamodel/ObjectInfo.h"
#include "gui/opengl/OpenGLWidget.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::DataModel {

// The view's numeric properties, in the order a view publishes them.
enum class EViewProperty {
  XRatio,
  YRatio,
  ZRatio,
  XRotation,
  YRotation,
  ZRotation,
  XTranslation,
  YTranslation,
  ZTranslation,
};
inline constexpr EViewProperty kViewProperties[] = {
    EViewProperty::XRatio,       EViewProperty::YRatio,       EViewProperty::ZRatio,
    EViewProperty::XRotation,    EViewProperty::YRotation,    EViewProperty::ZRotation,
    EViewProperty::XTranslation, EViewProperty::YTranslation, EViewProperty::ZTranslation};

// The view's texts, in publication order.
enum class EViewText { Vendor, Renderer, Version };
inline constexpr EViewText kViewTexts[] = {EViewText::Vendor, EViewText::Renderer, EViewText::Version};

using IConstTextWrapper = TIConstCaptureObjectWrapper<const char*, Objects::IConstStringInfo>;

// The word after the view's id and ".".
inline const char* ViewPropertyWord(EViewProperty property) {
  switch (property) {
  case EViewProperty::XRatio: return "x_ratio";
  case EViewProperty::YRatio: return "y_ratio";
  case EViewProperty::ZRatio: return "z_ratio";
  case EViewProperty::XRotation: return "transform.rx";
  case EViewProperty::YRotation: return "transform.ry";
  case EViewProperty::ZRotation: return "transform.rz";
  case EViewProperty::XTranslation: return "transform.tx";
  case EViewProperty::YTranslation: return "transform.ty";
  case EViewProperty::ZTranslation: return "transform.tz";
  }
  return "";
}
inline const char* ViewTextWord(EViewText text) {
  return text == EViewText::Vendor ? "vendor" : text == EViewText::Renderer ? "renderer" : "version";
}

// Whether the property is part of the viewpoint (a rotation or a
// translation), which a view can keep with the skin's state.
inline bool IsViewpointProperty(EViewProperty property) {
  return property != EViewProperty::XRatio && property != EViewProperty::YRatio &&
         property != EViewProperty::ZRatio;
}

namespace Detail {
struct SViewMembers {
  float (GUI::OpenGL::COpenGLWidget::*get)() const;
  void (GUI::OpenGL::COpenGLWidget::*set)(float);
  Core::IEventProvider& (GUI::OpenGL::COpenGLWidget::*changed)();
};
inline SViewMembers ViewMembers(EViewProperty property) {
  using View = GUI::OpenGL::COpenGLWidget;
  switch (property) {
  case EViewProperty::XRatio: return {&View::GetScaleX, &View::SetScaleX, nullptr};
  case EViewProperty::YRatio: return {&View::GetScaleY, &View::SetScaleY, nullptr};
  case EViewProperty::ZRatio: return {&View::GetScaleZ, &View::SetScaleZ, nullptr};
  case EViewProperty::XRotation:
    return {&View::GetRotationX, &View::SetRotationX, &View::GetRotationXChangedEventProvider};
  case EViewProperty::YRotation:
    return {&View::GetRotationY, &View::SetRotationY, &View::GetRotationYChangedEventProvider};
  case EViewProperty::ZRotation:
    return {&View::GetRotationZ, &View::SetRotationZ, &View::GetRotationZChangedEventProvider};
  case EViewProperty::XTranslation:
    return {&View::GetTranslationX, &View::SetTranslationX, &View::GetTranslationXChangedEventProvider};
  case EViewProperty::YTranslation:
    return {&View::GetTranslationY, &View::SetTranslationY, &View::GetTranslationYChangedEventProvider};
  case EViewProperty::ZTranslation:
    return {&View::GetTranslationZ, &View::SetTranslationZ, &View::GetTranslationZChangedEventProvider};
  }
  return {&View::GetScaleX, &View::SetScaleX, nullptr};
}
} // namespace Detail

// The description under the dotted name: ratios 0..1, rotations -180..180
// degrees, x and y translations -10..10, the z translation -20..0, each
// defaulting to the view's current value.
inline Objects::CParamInfo MakeViewPropertyInfo(EViewProperty property, const char* dottedName,
                                                const GUI::OpenGL::COpenGLWidget& view) {
  float min = 0.0f;
  float max = 1.0f;
  switch (property) {
  case EViewProperty::XRotation:
  case EViewProperty::YRotation:
  case EViewProperty::ZRotation: min = -180.0f; max = 180.0f; break;
  case EViewProperty::XTranslation:
  case EViewProperty::YTranslation: min = -10.0f; max = 10.0f; break;
  case EViewProperty::ZTranslation: min = -20.0f; max = 0.0f; break;
  default: break;
  }
  return MakePropertyInfo(dottedName, Objects::kParamTypeContinuous, min, max,
                          (view.*Detail::ViewMembers(property).get)());
}

inline IParamWrapper* CreateViewWrapper(GUI::OpenGL::COpenGLWidget& view, const Objects::IConstParamInfo& description,
                                        EViewProperty property) {
  using View = GUI::OpenGL::COpenGLWidget;
  const Detail::SViewMembers members = Detail::ViewMembers(property);
  auto set = [set = members.set](View* owner, float value) {
    if (std::isfinite(value))
      (owner->*set)(value);
  };
  if (!members.changed)
    return TParamWrapper<View, float, float>::Create(&view, description, members.get, set);
  Core::IConstCapture& capture = view.GetInteractionCapture();
  return TParamWrapper<View, float, float>::Create(&view, description, members.get, set, nullptr, nullptr,
                                                   &(view.*members.changed)(), &capture.GetCaptureEventProvider(),
                                                   &capture.GetReleaseEventProvider());
}

// A text description carrying only the name.
inline Objects::CStringInfo MakeViewTextInfo(const char* dottedName) {
  Objects::CStringInfo info;
  info.SetName(dottedName);
  return info;
}

// The renderer's text read when the view created its context; "" before.
inline IConstTextWrapper* CreateViewTextWrapper(GUI::OpenGL::COpenGLWidgetBase& view,
                                                const Objects::IConstStringInfo& description, EViewText text) {
  using View = GUI::OpenGL::COpenGLWidgetBase;
  const Core::CCharString& (View::*get)() const = text == EViewText::Vendor     ? &View::GetVendor
                                                  : text == EViewText::Renderer ? &View::GetRenderer
                                                                                : &View::GetVersion;
  return TConstCaptureValueWrapper<View, Objects::IConstStringInfo, Objects::CStringInfo, const char*>::Create(
      &view, description, [get](View* owner) { return (owner->*get)().GetString(); });
}

} // namespace Orrin::DataModel
