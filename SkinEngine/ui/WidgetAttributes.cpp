// The attributes every widget element shares (cursor, visibility, focus,
// enabled state, opacity, buffering and their publication), the view
// configurations of data-bound widgets, and the common placement of a light
// widget in the widget and layout trees.

#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/SkinUIFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/ParamAttributes.h"
#include "gui/Cursor.h"
#include "gui/LightWidgetAdapter.h"
#include "gui/WidgetLayoutCells.h"
#include "widgets/WidgetStates.h"
#include "widgets/controls/FunctionViewers.h"
#include "widgets/controls/ParamViewer.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/WidgetWrappers.h"

namespace Orrin::SkinEngine {

using Core::IMessageLog;
using DataModel::EPropertyText;
using DataModel::MakePropertyInfo;
using DataModel::Controls::IParamViewerConfig;
namespace Objects = DataModel::Objects;

namespace {

// The largest positions count a skin may give a view configuration.
constexpr int kMaxPositionsCount = 1 << 16;

struct SSystemCursor {
  const char* name;
  int id;
};

constexpr SSystemCursor kSystemCursors[] = {
    {"normal", 0},        {"hand", 1},           {"cross", 2},  {"wait", 3},     {"up", 4},
    {"size", 5},          {"size_h", 6},         {"size_v", 7}, {"size_up_left", 8},
    {"size_up_right", 9}, {"no", 10},            {"working", 11}, {"Ibeam", 12}, {"open_hand", 13},
};

bool Is(const IConstNamedAttributes& attributes, const char* name, const char* value) {
  return AttributeEquals(attributes, name, value);
}

const char* Prefixed(Core::CCharString& name, const char* prefix, const char* attribute) {
  name.Assign(prefix ? prefix : "");
  name.Append(attribute);
  return name.GetString();
}

// Puts a view configuration back on a description.
class CParamInfoReconnect : public Core::ICommand {
public:
  CParamInfoReconnect(DataModel::Controls::CParamViewerConfig& config, Objects::IConstParamInfo& info)
      : m_config(config), m_info(info) {}
  void Execute() override { m_config.SetParamInfo(m_info); }

private:
  DataModel::Controls::CParamViewerConfig& m_config;
  Objects::IConstParamInfo& m_info;
};

} // namespace

// -- Cursors --

GUI::CCursor* CSkinUIElementsHandler::ReadCursor(const IConstNamedAttributes& attributes) {
  if (!attributes.GetValue("cursor") || !m_parser)
    return nullptr;
  const std::unique_ptr<char[]> resolved = m_parser->ResolveFileAttribute(attributes, "cursor");
  if (!resolved || !*resolved.get())
    return nullptr;
  const char* text = resolved.get();
  if (const char* system = std::strstr(text, "system::")) {
    const char* name = system + std::strlen("system::");
    for (const SSystemCursor& cursor : kSystemCursors)
      if (std::strcmp(cursor.name, name) == 0)
        return GUI::CCursor::Create(cursor.id);
    Core::CCharString message("'");
    message.Append(name);
    message.Append("': unknown system cursor. Using default cursor instead.");
    Log(IMessageLog::kWarning, message.GetString());
    return nullptr;
  }
  GUI::CCursor* cursor = GUI::CCursor::CreateFromFile(text);
  if (!cursor) {
    Core::CCharString message("'");
    message.Append(text);
    message.Append("': could not load cursor. Using default cursor instead.");
    Log(IMessageLog::kWarning, message.GetString());
  }
  return cursor;
}

// -- Common widget attributes --

namespace {

// Steps 1 to 3 of both readers: cursor, visibility, automatic focus.
void ReadBaseAttributes(CSkinUIElementsHandler& handler, GUI::IWidgetBase& widget,
                        const IConstNamedAttributes& attributes) {
  if (const std::unique_ptr<GUI::CCursor> cursor{handler.ReadCursor(attributes)})
    widget.SetCursor(cursor.get());
  if (attributes.GetValue("visible"))
    widget.SetVisible(!Is(attributes, "visible", "false"));
  if (attributes.GetValue("auto_focus"))
    widget.SetAutoFocus(!Is(attributes, "auto_focus", "false"));
}

void ReadOpacity(GUI::IObject& widget, const IConstNamedAttributes& attributes) {
  const char* text = attributes.GetValue("opacity");
  if (text && *text)
    widget.SetOpacity(ReadOpacityText(text));
}

// "mouse_over" (the first failure ends the publications), "focus", then
// "opacity" while everything succeeded.
bool PublishWidgetStates(CSkinUIElementsHandler& handler, GUI::IWidgetBase& widget,
                         const IConstNamedAttributes& attributes) {
  using DataModel::EWidgetProperty;
  const char* id = attributes.GetValue("id");
  if (!id || !*id)
    return true;
  Core::CCharString name;
  if (const int flags = handler.GetPublishedName(attributes, nullptr, "mouse_over", name)) {
    const Objects::CParamInfo info = DataModel::MakeWidgetPropertyInfo(EWidgetProperty::MouseOver, name.GetString());
    if (!handler.AddPublished(name.GetString(), DataModel::CreateMouseOverWrapper(widget, info), flags))
      return false;
  }
  bool result = true;
  if (const int flags = handler.GetPublishedName(attributes, nullptr, "focus", name)) {
    const Objects::CParamInfo info = DataModel::MakeWidgetPropertyInfo(EWidgetProperty::Focus, name.GetString());
    result = handler.AddPublished(name.GetString(), DataModel::CreateWidgetWrapper(widget, info, EWidgetProperty::Focus),
                                  flags);
  }
  if (!result)
    return false;
  if (const int flags = handler.GetPublishedName(attributes, nullptr, "opacity", name)) {
    const Objects::CParamInfo info =
        DataModel::MakeWidgetPropertyInfo(EWidgetProperty::Opacity, name.GetString(), widget.GetOpacity());
    result = handler.AddPublished(name.GetString(),
                                  DataModel::CreateWidgetWrapper(widget, info, EWidgetProperty::Opacity), flags);
  }
  return result;
}

} // namespace

bool CSkinUIElementsHandler::ReadLightWidgetAttributes(GUI::ILightWidget& widget,
                                                       const IConstNamedAttributes& attributes) {
  ReadBaseAttributes(*this, widget, attributes);
  bool result = m_modelFactory.ReadEnabledState(widget, attributes, "");
  ReadOpacity(widget, attributes);
  const char* buffered = attributes.GetValue("buffered");
  if (!buffered)
    buffered = attributes.GetValue("anti_flicker");
  if (buffered && std::strcmp(buffered, "true") == 0)
    widget.SetBuffered(true);
  return PublishWidgetStates(*this, widget, attributes) && result;
}

bool CSkinUIElementsHandler::ReadNativeWidgetAttributes(GUI::IWidget& widget, const IConstNamedAttributes& attributes) {
  ReadBaseAttributes(*this, widget, attributes);
  int offscreen = 2;
  if (Is(attributes, "offscreen_type", "card"))
    offscreen = 1;
  else if (Is(attributes, "offscreen_type", "none"))
    offscreen = 0;
  if (Is(attributes, "anti_flicker", "true") || Is(attributes, "buffered", "true"))
    offscreen = 0;
  widget.SetOffscreenType(offscreen);
  bool result = m_modelFactory.ReadEnabledState(widget, attributes, "");
  ReadOpacity(widget, attributes);
  return PublishWidgetStates(*this, widget, attributes) && result;
}

// -- View configurations --

bool CSkinUIElementsHandler::ReadViewConfig(IParamViewerConfig& config, const IConstNamedAttributes& attributes,
                                            const char* prefix) {
  Core::CCharString name;
  int count = 0;
  if (ReadInt(attributes.GetValue(Prefixed(name, prefix, "positions_count")), &count) > 0 && count != -1)
    config.SetPositionsCount(std::min(count, kMaxPositionsCount));
  config.SetResponseCurve(ParseResponseCurve(attributes.GetValue(Prefixed(name, prefix, "response_curve"))));
  bool result = m_modelFactory.ReadReverseState(config, attributes, prefix ? prefix : "");
  config.SetZoom(ParseFloat(attributes.GetValue(Prefixed(name, prefix, "zoom")), 1.0f));
  config.SetOffset(ParseFloat(attributes.GetValue(Prefixed(name, prefix, "offset")), 0.0f));
  config.SetZoomPositions(!Is(attributes, Prefixed(name, prefix, "zoom_positions"), "false"));
  config.SetLogScale(Is(attributes, Prefixed(name, prefix, "scale"), "log"));

  const char* id = attributes.GetValue("id");
  if (!id || !*id)
    return result;
  using Config = IParamViewerConfig;
  Core::CCharString published;
  if (const int flags = GetPublishedName(attributes, prefix, "positions_count", published)) {
    const Objects::CParamInfo info =
        MakePropertyInfo(published.GetString(), Objects::kParamTypeInteger, 0, 1,
                         static_cast<float>(config.GetPositionsCount()));
    result = AddPublished(published.GetString(),
                          DataModel::TParamWrapper<Config, int, int>::Create(
                              &config, info, &Config::GetPositionsCount,
                              [](Config* owner, int count) {
                                owner->SetPositionsCount(std::min(count, kMaxPositionsCount));
                              }),
                          flags) &&
             result;
  }
  // A degenerate upper bound (not above the lowest zoom) takes the default.
  float maxZoom = ParseFloat(attributes.GetValue(Prefixed(name, prefix, "max_zoom")), 10.0f);
  if (!(maxZoom > 1.0f))
    maxZoom = 10.0f;
  if (const int flags = GetPublishedName(attributes, prefix, "zoom", published)) {
    const Objects::CParamInfo info =
        MakePropertyInfo(published.GetString(), Objects::kParamTypeContinuous, 1, maxZoom, config.GetZoom());
    result = AddPublished(published.GetString(),
                          DataModel::TParamWrapper<Config, float, float>::Create(
                              &config, info, &Config::GetZoom, &Config::SetZoom, nullptr, nullptr,
                              &config.GetZoomChangedEventProvider()),
                          flags) &&
             result;
  }
  if (const int flags = GetPublishedName(attributes, prefix, "offset", published)) {
    const Objects::CParamInfo info =
        MakePropertyInfo(published.GetString(), Objects::kParamTypeContinuous, 0, 1, config.GetOffset());
    result = AddPublished(published.GetString(),
                          DataModel::TParamWrapper<Config, float, float>::Create(
                              &config, info, &Config::GetOffset, &Config::SetOffset, nullptr, nullptr,
                              &config.GetOffsetChangedEventProvider()),
                          flags) &&
             result;
  }
  return result;
}

bool CSkinUIElementsHandler::PublishControlValue(DataModel::Controls::CParamControl& control,
                                                 const IConstNamedAttributes& attributes, const char* prefix) {
  using Control = DataModel::Controls::CParamControl;
  Core::CCharString name;
  const int flags = GetPublishedName(attributes, prefix, "value", name);
  if (!flags)
    return true;
  const Objects::CParamInfo info =
      MakePropertyInfo(name.GetString(), Objects::kParamTypeInteger, 0, 1, control.GetPosition());
  return AddPublished(name.GetString(),
                      DataModel::TParamWrapper<Control, float, float>::Create(
                          &control, info, &Control::GetPosition, &Control::SetPosition,
                          [](Control* owner) { owner->Capture(); }, [](Control* owner) { owner->Release(); },
                          &control.GetPositionChangedEventProvider()),
                      flags);
}

bool CSkinUIElementsHandler::ReadControlConfig(DataModel::Controls::CParamControl& control,
                                               const IConstNamedAttributes& attributes, const char* prefix) {
  bool result = ReadViewConfig(control, attributes, prefix);
  Core::CCharString name;
  // A ratio below 1 would divide drags by nothing: it keeps the default.
  int ratio = GetIntAttribute(attributes, Prefixed(name, prefix, "fine_ratio"), 10);
  if (ratio < 1)
    ratio = 10;
  control.SetFineRatio(ratio);
  result = PublishControlValue(control, attributes, prefix) && result;
  m_skinUI.AddCaptureSource(&control);
  return result;
}

bool CSkinUIElementsHandler::ReadViewerConfig(DataModel::Controls::IParamViewer& viewer,
                                              const IConstNamedAttributes& attributes) {
  using Viewer = DataModel::Controls::IParamViewer;
  bool result = ReadViewConfig(viewer, attributes, "");
  Core::CCharString name;
  if (const int flags = GetPublishedName(attributes, nullptr, "value", name)) {
    const Objects::CParamInfo info =
        MakePropertyInfo(name.GetString(), Objects::kParamTypeContinuous, 0, 1, viewer.GetPosition());
    result = AddPublished(name.GetString(),
                          DataModel::TConstParamWrapper<Viewer, float>::Create(
                              &viewer, info, &Viewer::GetPosition, &viewer.GetPositionChangedEventProvider()),
                          flags) &&
             result;
  }
  return result;
}

bool CSkinUIElementsHandler::ReadCurveViewConfig(DataModel::Controls::ICurveViewer& view,
                                                 const IConstNamedAttributes& attributes, const char* prefix) {
  using View = DataModel::Controls::ICurveViewer;
  Core::CCharString axisPrefix;
  bool result = ReadViewConfig(view.GetXConfig(), attributes, Prefixed(axisPrefix, prefix, "x_"));
  result = ReadViewConfig(view.GetYConfig(), attributes, Prefixed(axisPrefix, prefix, "y_")) && result;
  view.SetVertical(Is(attributes, "orientation", "vertical"));
  Core::CCharString name;
  if (const int flags = GetPublishedName(attributes, prefix, "orientation", name)) {
    const Objects::CParamInfo info = MakePropertyInfo(name.GetString(), Objects::kParamTypeBoolean, 0, 1,
                                                      view.IsVertical() ? 1.0f : 0.0f, EPropertyText::Labels,
                                                      "horizontal;vertical");
    result = AddPublished(name.GetString(),
                          DataModel::TParamWrapper<View, bool, bool>::Create(&view, info, &View::IsVertical,
                                                                            &View::SetVertical),
                          flags) &&
             result;
  }
  return result;
}

bool CSkinUIElementsHandler::ReadSurfaceViewConfig(DataModel::Controls::ISurfaceViewer& view,
                                                   const IConstNamedAttributes& attributes) {
  bool result = ReadViewConfig(view.GetXConfig(), attributes, "x_");
  result = ReadViewConfig(view.GetYConfig(), attributes, "y_") && result;
  result = ReadViewConfig(view.GetZConfig(), attributes, "z_") && result;
  return result;
}

bool CSkinUIElementsHandler::PublishPushedState(DataModel::GUIWidgets::CPushableWidgetState& state,
                                                const IConstNamedAttributes& attributes) {
  using State = DataModel::GUIWidgets::CPushableWidgetState;
  Core::CCharString name;
  const int flags = GetPublishedName(attributes, nullptr, "pushed", name);
  if (!flags)
    return true;
  const Objects::CParamInfo info = MakePropertyInfo("Pushed", Objects::kParamTypeBoolean, 0, 2,
                                                    static_cast<float>(state.GetValue()), EPropertyText::Labels, "up;down");
  return AddPublished(name.GetString(),
                      DataModel::TConstParamWrapper<State, bool>::Create(&state, info, &State::IsPushed,
                                                                         &state.GetValueChangedEventProvider()),
                      flags);
}

// -- Placing a light widget --

bool CSkinUIElementsHandler::AddLightWidget(const IConstNamedAttributes& attributes, GUI::ILightWidget* widget,
                                            bool mouseSensitive, const CFixedSize& size, bool autoWidth,
                                            bool autoHeight, bool apply) {
  if (!widget)
    return false;
  bool result = false;
  GUI::ILightWidget* parent = GetParentLightWidget();
  if (parent && IsLightMode() && !Is(attributes, "system_widget", "true")) {
    const bool read = ReadLightWidgetAttributes(*widget, attributes);
    GUI::CLightWidgetLayoutCell* cell =
        CreateLightWidgetLayoutCell(attributes, *widget, size, autoWidth, autoHeight, apply);
    parent->AddChild(*widget, false);
    m_skinUI.AddLightWidget(widget);
    PushWidgetPair(nullptr, widget);
    result = read && cell != nullptr;
  } else {
    auto* adapter = new GUI::CLightWidgetAdapter(widget, false);
    m_skinUI.AddLightWidget(widget);
    m_skinUI.AddOwnedObject(MakeOwnedObject(adapter));
    const bool read = ReadNativeWidgetAttributes(*adapter, attributes);
    result = AddLightWidgetAdapter(*adapter, attributes, size, autoWidth, autoHeight, apply) && read;
  }
  if (mouseSensitive) {
    if (Is(attributes, "mouse_sensitive", "false"))
      widget->SetMouseSensitive(false);
  } else {
    widget->SetMouseSensitive(Is(attributes, "mouse_sensitive", "true"));
  }
  return result;
}

// -- Parameter descriptions --

void CSkinUIElementsHandler::ConnectParamInfo(DataModel::Controls::CParamViewerConfig& config,
                                              const IConstNamedAttributes& attributes, const char* prefix) {
  using Config = DataModel::Controls::CParamViewerConfig;
  Core::CCharString name;
  m_modelFactory.AddLinkCommand(new TConnectByRefCommand<Config, Objects::IConstParamInfo>(
      m_modelFactory.GetDictionary(), &config, &Config::SetParamInfo,
      attributes.GetValue(Prefixed(name, prefix, "param_info_id"))));
  m_skinUI.AddDisconnectCommand(new CParamInfoReconnect(config, GetSkinModel().GetMissingParam().GetInfo()));
}

} // namespace Orrin::SkinEngine
