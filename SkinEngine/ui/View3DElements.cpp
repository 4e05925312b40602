// The skin elements of 3D views:
//   VIEW_3D           an OpenGL view of a scene with a trackball: axis scale
//                     ratios, a default viewpoint ("transform.tx" ... in
//                     degrees for the turns), a size; each has an OpenGL
//                     context of its own, up to the number one window may
//                     hold (Platform::kMaxGLContextsPerWindow): a view past
//                     it stays blank, with a warning naming its element;
//   GRID_3D           three grid planes over parameter descriptions;
//   XY_CURVES_3D      two curves drawn against each other;
//   COLOR_SURFACE_3D  a surface as a coloured height field.
// The objects go inside a VIEW_3D (or inside one another, moving and hiding
// with their parent); each reads "opacity", "visible" and "x_position",
// "y_position", "z_position". Publication goes through the property
// publisher. Objects that a collection item adds to an enclosing skin's
// scene leave it with the item.

#include <algorithm>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/PropertyPublisher.h"
#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "gui/opengl/OpenGLWidget.h"
#include "platform/gui/WindowSystem.h"
#include "widgets/opengl/3DGraphs.h"

namespace Orrin::SkinEngine {

namespace {

using Core::IMessageLog;
using GUI::OpenGL::CGUI3DObjectViewer;
using GUI::OpenGL::COpenGLWidget;
using GUI::OpenGL::I3DObject;
namespace Widgets = DataModel::GUIWidgets;
namespace Objects = DataModel::Objects;

constexpr char kViewInView[] = "Cannot instantiate a 3D viewer within another";
constexpr char kObjectOutsideView[] = "Cannot create 3D Object outside of a 3D Viewer";
constexpr char kViewTooLarge[] = "A 3D view is at most 8192 pixels each way: its size is limited to that";
static_assert(Platform::kMaxWindowExtent == 8192);
// The curves' positions when a skin gives none.
constexpr int kDefaultCurvePositions = 1024;

float ReadFloat(const IConstNamedAttributes& attributes, const char* name, float value) {
  return ParseFloat(attributes.GetValue(name), value);
}

bool IsText(const IConstNamedAttributes& attributes, const char* name, const char* value) {
  return AttributeEquals(attributes, name, value);
}

// -- VIEW_3D --

// The views of one VIEW_3D element (all that a REPEAT makes of it) refused a
// context: one warning says how many, once the build's widgets are open (and
// at once for views opened after that).
class CViewRefusals : public GUI::OpenGL::IGLContextRefusals, public CSkinUIElementsHandler::IOpenReport {
public:
  explicit CViewRefusals(std::unique_ptr<IMessageLog> log) : m_log(std::move(log)) {}

  void ContextRefused(int held) override {
    ++m_count;
    m_held = held;
    if (m_given)
      Give();
  }
  void Give() override {
    m_given = true;
    if (m_count > 0 && m_log)
      m_log->Log(IMessageLog::kWarning, COpenGLWidget::RefusalMessage(m_count, m_held).GetString(), 0);
    m_count = 0;
  }

private:
  std::unique_ptr<IMessageLog> m_log;
  int m_count = 0;
  int m_held = 0;
  bool m_given = false;
};

// The refusals report of the element being read, shared by its views.
std::shared_ptr<GUI::OpenGL::IGLContextRefusals> RefusalReport(CSkinUIElementsHandler& handler) {
  CSkinParser* parser = handler.GetParser();
  if (!parser)
    return nullptr;
  Core::CCharString key;
  key.Format("%s\n%d", parser->GetCurrentFile(), parser->GetLineNumber());
  std::shared_ptr<CSkinUIElementsHandler::IOpenReport>& slot = handler.GetOpenReport(key);
  if (!slot)
    slot = std::make_shared<CViewRefusals>(handler.GetModelFactory().MakeElementLog());
  return std::static_pointer_cast<CViewRefusals>(slot);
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
  // A view past the number of views a window may hold gets no context: the
  // element's views say so in one warning naming the element.
  view->SetRefusalReport(RefusalReport(handler));
  // A size below 0 is no size; one beyond what a window may be is bounded
  // as the view's window is.
  int width = std::max(ReadSizeAttribute(attributes, "width"), 0);
  int height = std::max(ReadSizeAttribute(attributes, "height"), 0);
  if (width > Platform::kMaxWindowExtent || height > Platform::kMaxWindowExtent) {
    handler.Log(IMessageLog::kWarning, kViewTooLarge);
    width = std::min(width, Platform::kMaxWindowExtent);
    height = std::min(height, Platform::kMaxWindowExtent);
  }
  const CSkinUIElementsHandler::CFixedSize size{width, height};
  view->SetSize(Graphics::C2DSize(size.width, size.height));
  // The user's drags of a named view count as captures of the skin.
  const char* id = attributes.GetValue("id");
  if (id && *id)
    handler.GetSkinUI().AddCaptureSource(&view->GetInteractionCapture());
  CPropertyPublisher publisher(handler, attributes);
  bool result = publisher.PublishView3D(*view);
  result = handler.ReadNativeWidgetAttributes(*view, attributes) && result;
  result = handler.AddNativeWidget(view, attributes, size, !attributes.GetValue("width"),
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
  return CPropertyPublisher(handler, attributes).Publish3DNode(object);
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
  const struct {
    DataModel::Controls::IParamViewerConfig& config;
    const char* prefix;
  } axes[] = {{grid->GetXConfig(), "x_"}, {grid->GetYConfig(), "y_"}, {grid->GetZConfig(), "z_"}};
  for (const auto& axis : axes) {
    result = handler.ApplyViewConfig(axis.config, attributes, axis.prefix) && result;
    handler.ConnectParamInfo(dynamic_cast<Config&>(axis.config), attributes, axis.prefix);
  }
  return CPropertyPublisher(handler, attributes).PublishGrid3D(*grid) && result;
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
  result = handler.ApplyCurveViewConfig(curves->GetXViewer(), attributes, "x_curve.") && result;
  result = handler.ApplyCurveViewConfig(curves->GetYViewer(), attributes, "y_curve.") && result;
  curves->SetColor(ReadColor(attributes, "color", FromTextColor(handler.GetCurrentTextColor())));
  // Held to what the curves can draw.
  curves->SetPositionsCount(
      ReadCountAttribute(attributes, "positions_count", kDefaultCurvePositions, Widgets::kMax3DCurvePositions));
  return CPropertyPublisher(handler, attributes).PublishXYCurves3D(*curves) && result;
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
  result = handler.ApplySurfaceViewConfig(surface->GetViewer(), attributes) && result;
  surface->SetLowColor(ReadColor(attributes, "low_color", Graphics::CRGBColor(0, 0, 0)));
  surface->SetHighColor(ReadColor(attributes, "high_color", Graphics::CRGBColor(255, 255, 255)));
  const int style = ParseDrawStyle(attributes);
  if (style != surface->GetDrawStyle())
    surface->SetDrawStyle(style);
  return CPropertyPublisher(handler, attributes).PublishColorSurface3D(*surface) && result;
}

} // namespace

void Register3DViewElementBuilders() {
  SetSkinElementBuilder("VIEW_3D", &OnView3D);
  SetSkinElementBuilder("GRID_3D", &OnGrid3D);
  SetSkinElementBuilder("XY_CURVES_3D", &OnXYCurves3D);
  SetSkinElementBuilder("COLOR_SURFACE_3D", &OnColorSurface3D);
}

} // namespace Orrin::SkinEngine
