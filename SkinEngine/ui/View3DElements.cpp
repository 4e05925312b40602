#include "SkinEngine/ui/View3DElements.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ui/ElementSteps.h"
#include "core/NumberText.h"
#include "datamodel/ParamValueToText.h"
#include "gui/opengl/OpenGLWidget.h"
#include "widgets/opengl/3DGraphs.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/SceneWrappers.h"

namespace Orrin::SkinEngine {

namespace {

using Core::IMessageLog;
using DataModel::MakePropertyInfo;
using GUI::OpenGL::CGUI3DObjectViewer;
using GUI::OpenGL::COpenGLWidget;
using GUI::OpenGL::I3DObject;
namespace Widgets = DataModel::GUIWidgets;
namespace Objects = DataModel::Objects;

constexpr char kViewInView[] = "Cannot instantiate a 3D viewer within another";
constexpr char kObjectOutsideView[] = "Cannot create 3D Object outside of a 3D Viewer";
// The exposure flags of the published strings.
constexpr int kFixedStringFlags = 7;

float ReadFloat(const IConstNamedAttributes& attributes, const char* name, float value) {
  const char* text = attributes.GetValue(name);
  float read = value;
  return text && Core::ParseNumber(text, read) && std::isfinite(read) ? read : value;
}

int ReadInt(const IConstNamedAttributes& attributes, const char* name, int value) {
  const char* text = attributes.GetValue(name);
  int read = value;
  return text && Core::ParseNumber(text, read) ? read : value;
}

bool IsText(const IConstNamedAttributes& attributes, const char* name, const char* value) {
  const char* text = attributes.GetValue(name);
  return text && std::strcmp(text, value) == 0;
}

// -- VIEW_3D --

using FGet = float (COpenGLWidget::*)() const;
using FSet = void (COpenGLWidget::*)(float);
using FEvent = Core::IEventProvider& (COpenGLWidget::*)();

// One coordinate of the viewpoint as the view publishes it.
struct SViewpointCoordinate {
  const char* suffix;
  float min, max;
  FGet get;
  FSet set;
  FEvent changed;
};

// In the order of publication.
constexpr SViewpointCoordinate kViewpoint[] = {
    {"transform.rx", -180, 180, &COpenGLWidget::GetRotationX, &COpenGLWidget::SetRotationX,
     &COpenGLWidget::GetRotationXChangedEventProvider},
    {"transform.ry", -180, 180, &COpenGLWidget::GetRotationY, &COpenGLWidget::SetRotationY,
     &COpenGLWidget::GetRotationYChangedEventProvider},
    {"transform.rz", -180, 180, &COpenGLWidget::GetRotationZ, &COpenGLWidget::SetRotationZ,
     &COpenGLWidget::GetRotationZChangedEventProvider},
    {"transform.tx", -10, 10, &COpenGLWidget::GetTranslationX, &COpenGLWidget::SetTranslationX,
     &COpenGLWidget::GetTranslationXChangedEventProvider},
    {"transform.ty", -10, 10, &COpenGLWidget::GetTranslationY, &COpenGLWidget::SetTranslationY,
     &COpenGLWidget::GetTranslationYChangedEventProvider},
    {"transform.tz", -20, 0, &COpenGLWidget::GetTranslationZ, &COpenGLWidget::SetTranslationZ,
     &COpenGLWidget::GetTranslationZChangedEventProvider},
};

struct SRatio {
  const char* suffix;
  FGet get;
  FSet set;
};

constexpr SRatio kRatios[] = {
    {"x_ratio", &COpenGLWidget::GetScaleX, &COpenGLWidget::SetScaleX},
    {"y_ratio", &COpenGLWidget::GetScaleY, &COpenGLWidget::SetScaleY},
    {"z_ratio", &COpenGLWidget::GetScaleZ, &COpenGLWidget::SetScaleZ},
};

using FText = const Core::CCharString& (GUI::OpenGL::COpenGLWidgetBase::*)() const;

struct SDriverText {
  const char* suffix;
  FText get;
};

constexpr SDriverText kDriverTexts[] = {
    {"vendor", &GUI::OpenGL::COpenGLWidgetBase::GetVendor},
    {"renderer", &GUI::OpenGL::COpenGLWidgetBase::GetRenderer},
    {"version", &GUI::OpenGL::COpenGLWidgetBase::GetVersion},
};

using CViewParamWrapper = DataModel::TParamWrapper<COpenGLWidget, float, float>;
using CViewTextWrapper =
    DataModel::TConstCaptureValueWrapper<COpenGLWidget, Objects::IConstStringInfo, Objects::CStringInfo, const char*>;

bool PublishView(CSkinUIElementsHandler& handler, CGUI3DObjectViewer& view, const IConstNamedAttributes& attributes,
                 bool persistentViewpoint) {
  bool result = true;
  Core::CCharString name;
  for (const SRatio& ratio : kRatios)
    if (const int flags = ElementSteps::GetPublishedName(handler, attributes, ratio.suffix, name)) {
      const Objects::CParamInfo description =
          MakePropertyInfo(name.GetString(), Objects::kParamTypeContinuous, 0, 1, (view.*ratio.get)());
      result = ElementSteps::AddPublished(handler, name.GetString(),
                                          CViewParamWrapper::Create(&view, description, ratio.get, ratio.set),
                                          flags) &&
               result;
    }
  // The user's drags of a named view count as captures of the skin.
  const char* id = attributes.GetValue("id");
  if (id && *id)
    handler.GetSkinUI().AddCaptureSource(&view.GetInteractionCapture());
  Core::IConstCapture& drags = view.GetInteractionCapture();
  for (const SViewpointCoordinate& coordinate : kViewpoint)
    if (const int flags = ElementSteps::GetPublishedName(handler, attributes, coordinate.suffix, name)) {
      const Objects::CParamInfo description = MakePropertyInfo(name.GetString(), Objects::kParamTypeContinuous,
                                                               coordinate.min, coordinate.max, (view.*coordinate.get)());
      result = ElementSteps::AddPublished(
                   handler, name.GetString(),
                   CViewParamWrapper::Create(&view, description, coordinate.get, coordinate.set, nullptr, nullptr,
                                             &(view.*coordinate.changed)(), &drags.GetCaptureEventProvider(),
                                             &drags.GetReleaseEventProvider()),
                   flags) &&
               result;
      if (persistentViewpoint)
        handler.GetModelFactory().AddPersistentObject(name.GetString());
    }
  for (const SDriverText& text : kDriverTexts) {
    ElementSteps::GetPublishedName(handler, attributes, text.suffix, name);
    if (!id || !*id || !handler.GetSkinModel().GetExposure().IsExposedName(name.GetString()))
      continue;
    Objects::CStringInfo description;
    description.SetName(name.GetString());
    const FText get = text.get;
    auto* wrapper = CViewTextWrapper::Create(&view, description,
                                             [get](COpenGLWidget* owner) { return (owner->*get)().GetString(); });
    result = handler.GetSkinModel().AddObject(name.GetString(), wrapper, kFixedStringFlags, kOwnedByModel) && result;
  }
  return result;
}

bool OnView3D(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  if (handler.GetParent3DObject()) {
    handler.Log(IMessageLog::kError, kViewInView);
    // What the close pops; objects inside find no view.
    handler.PushCell(handler.GetParentCell());
    handler.PushWidgetPair(handler.GetParentWidget(), handler.GetParentLightWidget());
    handler.Push3DObject(nullptr);
    return false;
  }
  auto* root = new GUI::OpenGL::C3DCompositeObject();
  handler.Push3DObject(static_cast<I3DObject*>(root));
  auto* view = new CGUI3DObjectViewer(root);
  view->SetScaleX(ReadFloat(attributes, "x_ratio", 1));
  view->SetScaleY(ReadFloat(attributes, "y_ratio", 1));
  view->SetScaleZ(ReadFloat(attributes, "z_ratio", 1));
  view->SetDefaultTranslationX(ReadFloat(attributes, "transform.tx", 0));
  view->SetDefaultTranslationY(ReadFloat(attributes, "transform.ty", 0));
  view->SetDefaultTranslationZ(ReadFloat(attributes, "transform.tz", -2));
  view->SetDefaultRotationX(ReadFloat(attributes, "transform.rx", 0));
  view->SetDefaultRotationY(ReadFloat(attributes, "transform.ry", 0));
  view->SetDefaultRotationZ(ReadFloat(attributes, "transform.rz", 0));
  view->ResetView();
  // A size below 0 is no size.
  const ElementSteps::CFixedSize given = ElementSteps::ReadSize(attributes);
  const ElementSteps::CFixedSize size{std::max(given.width, 0), std::max(given.height, 0)};
  view->SetSize(Graphics::C2DSize(size.width, size.height));
  const bool persistent = IsText(attributes, "persistent_viewpoint", "true");
  bool result = PublishView(handler, *view, attributes, persistent);
  result = ElementSteps::AddNativeWidget(handler, view, attributes, size, !attributes.GetValue("width"),
                                         !attributes.GetValue("height")) &&
           result;
  return result;
}

// -- 3D objects --

bool Read3DObjectAttributes(CSkinUIElementsHandler& handler, I3DObject& object,
                            const IConstNamedAttributes& attributes) {
  // No clamping here: a skin may ask for an opacity above 1.
  object.SetOpacity(ReadFloat(attributes, "opacity", 1));
  object.SetVisible(!IsText(attributes, "visible", "false"));
  object.SetPosition({ReadFloat(attributes, "x_position", 0), ReadFloat(attributes, "y_position", 0),
                      ReadFloat(attributes, "z_position", 0)});
  bool result = true;
  Core::CCharString name;
  for (const DataModel::ESceneProperty property : {DataModel::ESceneProperty::Opacity, DataModel::ESceneProperty::Visible})
    if (const int flags =
            ElementSteps::GetPublishedName(handler, attributes, DataModel::ScenePropertyWord(property), name)) {
      const float current = property == DataModel::ESceneProperty::Opacity ? object.GetOpacity()
                                                                           : (object.IsVisible() ? 1.0f : 0.0f);
      const Objects::CParamInfo description = DataModel::MakeScenePropertyInfo(property, name.GetString(), current);
      result = ElementSteps::AddPublished(handler, name.GetString(),
                                          DataModel::CreateSceneWrapper(object, description, property), flags) &&
               result;
    }
  return result;
}

// Takes an object of a collection item out of the enclosing skin's scene
// when the item goes (after the item's model let go of it).
class CSceneNodeRelease : public IReleasedObject, public virtual Core::IDestroy {
public:
  CSceneNodeRelease(I3DObject& parent, I3DObject& node) : m_parent(&parent), m_node(&node) {}
  void ReleaseObject() override {
    if (m_parent)
      m_parent->RemoveChild(m_node);
    m_parent = nullptr;
  }

private:
  I3DObject* m_parent;
  I3DObject* m_node;
};

// The common open steps: the parent, the object added to it and made the
// parent of the objects inside it, its common attributes. Null (an error
// logged) outside a view.
template <class Object>
Object* Open3DObject(CSkinUIElementsHandler& handler, Object* object, const IConstNamedAttributes& attributes,
                     bool& result) {
  auto* parent = static_cast<I3DObject*>(handler.GetParent3DObject());
  if (!parent) {
    handler.Log(IMessageLog::kError, kObjectOutsideView);
    delete object;
    handler.Push3DObject(nullptr);
    result = false;
    return nullptr;
  }
  parent->AddChild(object);
  if (!handler.IsRoot()) {
    // An item's object in a scene the item does not own leaves it with the
    // item.
    CSkinUIElementsHandler::CHandlerState inherited;
    handler.GetState(inherited);
    if (inherited.parent3DObject == parent) {
      auto* release = new CSceneNodeRelease(*parent, *object);
      handler.GetSkinUI().AddOwnedObject(release);
      handler.GetSkinUI().AddReleasedObject(release);
    }
  }
  handler.Push3DObject(static_cast<I3DObject*>(object));
  result = Read3DObjectAttributes(handler, *object, attributes);
  return object;
}

bool OnGrid3D(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  Objects::IConstParamInfo& none = handler.GetSkinModel().GetMissingParam().GetInfo();
  bool result = true;
  Widgets::C3DGrid* grid = Open3DObject(handler, new Widgets::C3DGrid(none, none, none), attributes, result);
  if (!grid)
    return false;
  using Config = DataModel::Controls::CParamViewerConfig;
  ElementSteps::ConnectParamInfo(handler, dynamic_cast<Config&>(grid->GetXConfig()), attributes, "x_");
  ElementSteps::ConnectParamInfo(handler, dynamic_cast<Config&>(grid->GetYConfig()), attributes, "y_");
  ElementSteps::ConnectParamInfo(handler, dynamic_cast<Config&>(grid->GetZConfig()), attributes, "z_");
  return result;
}

Graphics::CRGBColor FromTextColor(std::uint32_t color) {
  return Graphics::CRGBColor(std::uint8_t(color & 0xFF), std::uint8_t((color >> 8) & 0xFF),
                             std::uint8_t((color >> 16) & 0xFF));
}

bool OnXYCurves3D(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  Objects::IConstCaptureCurve& none = handler.GetSkinModel().GetMissingCurve();
  bool result = true;
  Widgets::C3DXYZCurves* curves = Open3DObject(handler, new Widgets::C3DXYZCurves(none, none), attributes, result);
  if (!curves)
    return false;
  using Connect = Core::TIConnect<Objects::IConstCaptureCurve>;
  handler.ConnectConstCurve(dynamic_cast<Connect&>(curves->GetXViewer()), attributes, "x_");
  handler.ConnectConstCurve(dynamic_cast<Connect&>(curves->GetYViewer()), attributes, "y_");
  curves->SetColor(FromTextColor(ReadTextColor(attributes.GetValue("color"), handler.GetCurrentTextColor())));
  // Held to what the curves can draw: none below 0.
  curves->SetPositionsCount(std::max(ReadInt(attributes, "positions_count", 1024), 0));
  Core::CCharString name;
  if (const int flags = ElementSteps::GetPublishedName(handler, attributes, "positions_count", name)) {
    const Objects::CParamInfo description = MakePropertyInfo(
        name.GetString(), Objects::kParamTypeInteger, 0, 2147483648.0f, float(curves->GetPositionsCount()));
    using Wrapper = DataModel::TParamWrapper<Widgets::C3DXYZCurves, int, int>;
    result = ElementSteps::AddPublished(
                 handler, name.GetString(),
                 Wrapper::Create(curves, description, &Widgets::C3DXYZCurves::GetPositionsCount,
                                 [](Widgets::C3DXYZCurves* owner, int count) {
                                   owner->SetPositionsCount(std::max(count, 0));
                                 }),
                 flags) &&
             result;
  }
  return result;
}

bool OnColorSurface3D(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  Objects::IConstCaptureSurface& none = handler.GetSkinModel().GetMissingSurface();
  bool result = true;
  Widgets::C3DColorSurface* surface =
      Open3DObject(handler, new Widgets::C3DColorSurface(none), attributes, result);
  if (!surface)
    return false;
  handler.ConnectConstSurface(dynamic_cast<Core::TIConnect<Objects::IConstCaptureSurface>&>(surface->GetViewer()),
                              attributes);
  Graphics::CRGBColor low(0, 0, 0), high(255, 255, 255);
  surface->SetLowColor(ParseColor(attributes.GetValue("low_color"), low));
  surface->SetHighColor(ParseColor(attributes.GetValue("high_color"), high));
  const int style = ParseDrawStyle(attributes);
  if (style != surface->GetDrawStyle())
    surface->SetDrawStyle(style);
  Core::CCharString name;
  if (const int flags = ElementSteps::GetPublishedName(handler, attributes, "draw_style", name)) {
    Objects::CParamInfo description = MakePropertyInfo(name.GetString(), Objects::kParamTypeInteger, 1, 2,
                                                       float(surface->GetDrawStyle()));
    description.SetValueToText(new Objects::CEnumToText("wireframe;solid", 1), true);
    using Wrapper = DataModel::TParamWrapper<Widgets::C3DColorSurface, int, int>;
    result = ElementSteps::AddPublished(handler, name.GetString(),
                                        Wrapper::Create(surface, description, &Widgets::C3DColorSurface::GetDrawStyle,
                                                        &Widgets::C3DColorSurface::SetDrawStyle),
                                        flags) &&
             result;
  }
  return result;
}

} // namespace

void Register3DViewElements() {
  SetSkinElementBuilder("VIEW_3D", &OnView3D);
  SetSkinElementBuilder("GRID_3D", &OnGrid3D);
  SetSkinElementBuilder("XY_CURVES_3D", &OnXYCurves3D);
  SetSkinElementBuilder("COLOR_SURFACE_3D", &OnColorSurface3D);
}

} // namespace Orrin::SkinEngine
