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
#include "SkinEngine/ui/PropertyPublisher.h"
#include "gui/Cursor.h"
#include "gui/LightWidgetAdapter.h"
#include "gui/WidgetLayoutCells.h"
#include "widgets/WidgetStates.h"
#include "widgets/controls/FunctionViewers.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::SkinEngine {

using Core::IMessageLog;
using DataModel::Controls::IParamViewerConfig;
namespace Objects = DataModel::Objects;

namespace {

// The largest positions count a skin may give a view configuration.
constexpr int kMaxPositionsCount = 1 << 16;

// A cursor name as a skin writes it after "system::", paired with the id that CCursor::Create
// takes.
struct SSystemCursor {
  const char* name;
  int id;
};

// ReadCursor compares names exactly and with case, so "Ibeam" is found and "ibeam" is not. The id
// is stored with each name, so the order of the entries carries no meaning.
constexpr SSystemCursor kSystemCursors[] = {
    {"normal", 0},        {"hand", 1},           {"cross", 2},  {"wait", 3},     {"up", 4},
    {"size", 5},          {"size_h", 6},         {"size_v", 7}, {"size_up_left", 8},
    {"size_up_right", 9}, {"no", 10},            {"working", 11}, {"Ibeam", 12}, {"open_hand", 13},
};

// Puts a view configuration back on a description.
class CParamInfoReconnect : public Core::ICommand {
public:
  // Only references are stored, so the configuration and the description must both still exist
  // when the command is executed.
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
  // A null result means "leave the widget's cursor alone", and ReadBaseAttributes relies on that.
  // It covers a missing attribute, a missing parser, an empty resolved path, an unknown system
  // name and a file that does not load; the last two also log a warning.
  if (!attributes.GetValue("cursor") || !m_parser)
    return nullptr;
  const std::unique_ptr<char[]> resolved = m_parser->ResolveFileAttribute(attributes, "cursor");
  if (!resolved || !*resolved.get())
    return nullptr;
  const char* text = resolved.get();
  // The marker is looked for anywhere in the resolved text, not just at its start, so whatever
  // precedes it is ignored: "skins/system::hand" still gives the name "hand" and id 1.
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
  // Without the marker the text is taken as a file path. The caller owns the returned cursor, as
  // it does one made from a system id.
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
  // The cursor is destroyed at the end of this if statement, so SetCursor has to take what it
  // needs during the call.
  if (const std::unique_ptr<GUI::CCursor> cursor{handler.ReadCursor(attributes)})
    widget.SetCursor(cursor.get());
  // An absent attribute keeps the state the widget was built with. When present, any value other
  // than "false" makes the widget visible, and "auto_focus" below follows the same rule.
  if (attributes.GetValue("visible"))
    widget.SetVisible(!AttributeEquals(attributes, "visible", "false"));
  if (attributes.GetValue("auto_focus"))
    widget.SetAutoFocus(!AttributeEquals(attributes, "auto_focus", "false"));
}

// An absent or empty "opacity" keeps the widget's current opacity, so the text reader is not run
// on it.
void ReadOpacity(GUI::IObject& widget, const IConstNamedAttributes& attributes) {
  const char* text = attributes.GetValue("opacity");
  if (text && *text)
    widget.SetOpacity(ReadOpacityText(text));
}

} // namespace

bool CSkinUIElementsHandler::ReadLightWidgetAttributes(GUI::ILightWidget& widget,
                                                       const IConstNamedAttributes& attributes) {
  ReadBaseAttributes(*this, widget, attributes);
  bool result = m_modelFactory.ReadEnabledState(widget, attributes, "");
  ReadOpacity(widget, attributes);
  // "anti_flicker" is consulted only when "buffered" is absent: buffered="false" with
  // anti_flicker="true" leaves buffering untouched. Native widgets differ, as either attribute
  // counts there.
  const char* buffered = attributes.GetValue("buffered");
  if (!buffered)
    buffered = attributes.GetValue("anti_flicker");
  if (buffered && std::strcmp(buffered, "true") == 0)
    widget.SetBuffered(true);
  CPropertyPublisher publisher(*this, attributes);
  // The publication stands left of the && so that it still runs when reading the enabled state
  // failed; the failure only shows in the result.
  return publisher.PublishWidget(widget) && result;
}

bool CSkinUIElementsHandler::ReadNativeWidgetAttributes(GUI::IWidget& widget, const IConstNamedAttributes& attributes) {
  ReadBaseAttributes(*this, widget, attributes);
  // An absent or unrecognised "offscreen_type" keeps 2.
  int offscreen = 2;
  if (AttributeEquals(attributes, "offscreen_type", "card"))
    offscreen = 1;
  else if (AttributeEquals(attributes, "offscreen_type", "none"))
    offscreen = 0;
  // Tested after "offscreen_type" so that it wins over it: offscreen_type="card" with
  // buffered="true" first gives 1, then ends at 0.
  if (AttributeEquals(attributes, "anti_flicker", "true") || AttributeEquals(attributes, "buffered", "true"))
    offscreen = 0;
  widget.SetOffscreenType(offscreen);
  // A skin whose enclosing skins pass it an inherited value above 1 has its
  // native widgets update themselves after each invalidation.
  if (m_skinUI.GetInheritedValue() > 1)
    widget.SetAutoUpdate(true);
  bool result = m_modelFactory.ReadEnabledState(widget, attributes, "");
  ReadOpacity(widget, attributes);
  CPropertyPublisher publisher(*this, attributes);
  return publisher.PublishWidget(widget) && result;
}

// -- View configurations --

bool CSkinUIElementsHandler::ApplyViewConfig(IParamViewerConfig& config, const IConstNamedAttributes& attributes,
                                             const char* prefix) {
  // One scratch string serves all the prefixed names below, so each name is used up before the
  // next one is built.
  Core::CCharString name;
  int count = 0;
  // An unreadable count or -1 keeps the configuration's own. Larger counts are cut to the limit:
  // 100000 becomes 65536.
  if (ReadInt(attributes.GetValue(Prefixed(name, prefix, "positions_count")), &count) > 0 && count != -1)
    config.SetPositionsCount(std::min(count, kMaxPositionsCount));
  // Unlike the count, the settings from here on are written even when their attribute is absent,
  // so applying a configuration again puts back zoom 1, offset 0, zoomed positions and a scale
  // that is not logarithmic.
  config.SetResponseCurve(ParseResponseCurve(attributes.GetValue(Prefixed(name, prefix, "response_curve"))));
  const bool result = m_modelFactory.ReadReverseState(config, attributes, prefix ? prefix : "");
  config.SetZoom(ParseFloat(attributes.GetValue(Prefixed(name, prefix, "zoom")), 1.0f));
  config.SetOffset(ParseFloat(attributes.GetValue(Prefixed(name, prefix, "offset")), 0.0f));
  config.SetZoomPositions(!AttributeEquals(attributes, Prefixed(name, prefix, "zoom_positions"), "false"));
  config.SetLogScale(AttributeEquals(attributes, Prefixed(name, prefix, "scale"), "log"));
  return result;
}

// Prefixes add up: with "x_curve." the X axis is read under "x_curve.x_", so its zoom comes from
// "x_curve.x_zoom". "orientation" takes no prefix, so two curve views configured from one element
// share it.
bool CSkinUIElementsHandler::ApplyCurveViewConfig(DataModel::Controls::ICurveViewer& view,
                                                  const IConstNamedAttributes& attributes, const char* prefix) {
  Core::CCharString axisPrefix;
  bool result = ApplyViewConfig(view.GetXConfig(), attributes, Prefixed(axisPrefix, prefix, "x_"));
  // Each later axis is applied before the && looks at the earlier result, so a failure on X does
  // not leave Y unconfigured.
  result = ApplyViewConfig(view.GetYConfig(), attributes, Prefixed(axisPrefix, prefix, "y_")) && result;
  view.SetVertical(AttributeEquals(attributes, "orientation", "vertical"));
  return result;
}

bool CSkinUIElementsHandler::ApplySurfaceViewConfig(DataModel::Controls::ISurfaceViewer& view,
                                                    const IConstNamedAttributes& attributes) {
  bool result = ApplyViewConfig(view.GetXConfig(), attributes, "x_");
  result = ApplyViewConfig(view.GetYConfig(), attributes, "y_") && result;
  result = ApplyViewConfig(view.GetZConfig(), attributes, "z_") && result;
  return result;
}

// The Apply methods only set values, while the Read methods also publish them. Elements with a
// publication of their own, such as the 3D objects, call Apply directly to avoid publishing the
// configuration here as well.
bool CSkinUIElementsHandler::ReadViewConfig(IParamViewerConfig& config, const IConstNamedAttributes& attributes,
                                            const char* prefix) {
  const bool result = ApplyViewConfig(config, attributes, prefix);
  CPropertyPublisher publisher(*this, attributes);
  return publisher.PublishViewerConfig(config, prefix ? prefix : "") && result;
}

bool CSkinUIElementsHandler::ReadCurveViewConfig(DataModel::Controls::ICurveViewer& view,
                                                 const IConstNamedAttributes& attributes, const char* prefix) {
  const bool result = ApplyCurveViewConfig(view, attributes, prefix);
  CPropertyPublisher publisher(*this, attributes);
  return publisher.PublishCurveViewer(view, prefix ? prefix : "") && result;
}

bool CSkinUIElementsHandler::ReadSurfaceViewConfig(DataModel::Controls::ISurfaceViewer& view,
                                                   const IConstNamedAttributes& attributes) {
  const bool result = ApplySurfaceViewConfig(view, attributes);
  CPropertyPublisher publisher(*this, attributes);
  return publisher.PublishSurfaceViewer(view) && result;
}

bool CSkinUIElementsHandler::ReadControlConfig(DataModel::Controls::CParamControl& control,
                                               const IConstNamedAttributes& attributes, const char* prefix) {
  const bool result = ApplyViewConfig(control, attributes, prefix);
  Core::CCharString name;
  // A ratio below 1 would divide drags by nothing: it keeps the default.
  int ratio = GetIntAttribute(attributes, Prefixed(name, prefix, "fine_ratio"), 10);
  if (ratio < 1)
    ratio = 10;
  control.SetFineRatio(ratio);
  CPropertyPublisher publisher(*this, attributes);
  // Kept in a variable of its own so that publication and the capture registration below both
  // happen even if the configuration failed.
  const bool published = publisher.PublishControl(control, prefix ? prefix : "");
  m_skinUI.AddCaptureSource(&control);
  return result && published;
}

bool CSkinUIElementsHandler::ReadViewerConfig(DataModel::Controls::IParamViewer& viewer,
                                              const IConstNamedAttributes& attributes) {
  // The viewer is itself the configuration, and its attributes carry no prefix.
  const bool result = ApplyViewConfig(viewer, attributes, "");
  CPropertyPublisher publisher(*this, attributes);
  return publisher.PublishMeter(viewer) && result;
}

bool CSkinUIElementsHandler::PublishPushedState(DataModel::GUIWidgets::CPushableWidgetState& state,
                                                const IConstNamedAttributes& attributes) {
  CPropertyPublisher publisher(*this, attributes);
  return publisher.PublishPushed(state);
}

// -- Placing a light widget --

bool CSkinUIElementsHandler::AddLightWidget(const IConstNamedAttributes& attributes, GUI::ILightWidget* widget,
                                            bool mouseSensitive, const CFixedSize& size, bool autoWidth,
                                            bool autoHeight, bool apply) {
  // Nothing is pushed or registered for a null widget.
  if (!widget)
    return false;
  bool result = false;
  GUI::ILightWidget* parent = GetParentLightWidget();
  // The widget joins its parent directly only if there is a light parent, the handler is in light
  // mode and the skin does not ask for a system widget. Otherwise it is wrapped in an adapter that
  // acts as a native widget.
  if (parent && IsLightMode() && !AttributeEquals(attributes, "system_widget", "true")) {
    const bool read = ReadLightWidgetAttributes(*widget, attributes);
    GUI::CLightWidgetLayoutCell* cell =
        CreateLightWidgetLayoutCell(attributes, *widget, size, autoWidth, autoHeight, apply);
    parent->AddChild(*widget, false);
    m_skinUI.AddLightWidget(widget);
    // The widget becomes the light parent of the elements inside it, with no native parent beside
    // it. This happens even when the layout cell is null, which only turns the result false.
    PushWidgetPair(nullptr, widget);
    result = read && cell != nullptr;
  } else {
    auto* adapter = new GUI::CLightWidgetAdapter(widget, false);
    m_skinUI.AddLightWidget(widget);
    // The adapter is registered with the skin apart from the light widget it wraps, since this
    // function keeps neither.
    m_skinUI.AddOwnedObject(MakeOwnedObject(adapter));
    // In this branch the shared attributes, such as opacity and visibility, go to the adapter and
    // not to the wrapped widget.
    const bool read = ReadNativeWidgetAttributes(*adapter, attributes);
    result = AddLightWidgetAdapter(*adapter, attributes, size, autoWidth, autoHeight, apply) && read;
  }
  // Set on the light widget itself in both branches. A widget sensitive by default changes only on
  // "false"; one that is not becomes sensitive only on "true", so an absent attribute keeps either
  // default.
  if (mouseSensitive) {
    if (AttributeEquals(attributes, "mouse_sensitive", "false"))
      widget->SetMouseSensitive(false);
  } else {
    widget->SetMouseSensitive(AttributeEquals(attributes, "mouse_sensitive", "true"));
  }
  return result;
}

// -- Parameter descriptions --

void CSkinUIElementsHandler::ConnectParamInfo(DataModel::Controls::CParamViewerConfig& config,
                                              const IConstNamedAttributes& attributes, const char* prefix) {
  using Config = DataModel::Controls::CParamViewerConfig;
  Core::CCharString name;
  // The description is not set here: the command is queued with the model factory and calls
  // SetParamInfo when it is executed, with what the id names in the dictionary.
  m_modelFactory.AddLinkCommand(new TConnectByRefCommand<Config, Objects::IConstParamInfo>(
      m_modelFactory.GetDictionary(), &config, &Config::SetParamInfo,
      attributes.GetValue(Prefixed(name, prefix, "param_info_id"))));
  // The counterpart of the link: on disconnection the configuration goes back to the skin model's
  // placeholder description, so it no longer refers to the one it was linked to.
  m_skinUI.AddDisconnectCommand(new CParamInfoReconnect(config, GetSkinModel().GetMissingParam().GetInfo()));
}

} // namespace Orrin::SkinEngine
