/*
 * Puts the widgets that the element builders make into the skin's layout and widget tree, and
 * links viewer configurations to parameter descriptions. A widget gets a layout cell under the
 * current parent cell, then joins a light parent directly or is queued to be opened as a native
 * widget. The handler's current cell and widget pair are the shared state: each add call pushes
 * one of both, even when it fails, so that the element's children find their parents and the depth
 * stays the same.
 */
#include "SkinEngine/ui/ElementSteps.h"

#include <cstring>

#include "SkinEngine/ConnectCommands.h"
#include "core/NumberText.h"
#include "datamodel/CallbackHelper.h"
#include "gui/LightWidget.h"
#include "gui/LightWidgetAdapter.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/layout/GroupLayout.h"
#include "widgets/controls/ParamViewerConfig.h"

namespace Orrin::SkinEngine::ElementSteps {

namespace {

bool IsText(const IConstNamedAttributes& attributes, const char* name, const char* value) {
  const char* text = attributes.GetValue(name);
  return text && std::strcmp(text, value) == 0;
}

// Sizes the cell, puts it into the current parent cell (the skin data records
// it, so an item's cells leave the enclosing skin's cells with the item) and
// makes it the current parent of the element's children.
void InsertCell(CSkinUIElementsHandler& handler, Layout::CGroupLayoutCell* cell, const CFixedSize& size,
                bool autoWidth, bool autoHeight, bool apply) {
  cell->SetAutoWidth(autoWidth);
  cell->SetAutoHeight(autoHeight);
  // With both sides automatic there is nothing to fix. Otherwise an unset side counts as 0: a
  // width of 120 without a height arrives as 120 and -1 and is set as 120 x 0.
  if ((!autoWidth || !autoHeight) && apply)
    cell->SetFixedSize(size.width < 0 ? 0 : size.width, size.height < 0 ? 0 : size.height);
  if (Layout::IGroupLayoutCell* parent = handler.GetParentCell())
    parent->AddChild(cell, Layout::CLayoutOptions(), false);
  handler.GetSkinUI().AddLayoutCell(cell);
  handler.PushCell(cell);
}

} // namespace

CFixedSize ReadSize(const IConstNamedAttributes& attributes) {
  CFixedSize size;
  const char* width = attributes.GetValue("width");
  const char* height = attributes.GetValue("height");
  // A side that is missing or is not a number becomes -1, which InsertCell later turns into 0.
  if (!width || !Core::ParseNumber(width, size.width))
    size.width = -1;
  if (!height || !Core::ParseNumber(height, size.height))
    size.height = -1;
  return size;
}

bool AddLightWidget(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                    GUI::ILightWidget* widget, bool mouseSensitive, const CFixedSize& size, bool autoWidth,
                    bool autoHeight, bool apply) {
  if (!widget) {
    // The current parents are pushed again, so the handler's stacks grow as they do on success and
    // the children go to the enclosing element.
    handler.PushCell(handler.GetParentCell());
    handler.PushWidgetPair(handler.GetParentWidget(), handler.GetParentLightWidget());
    return false;
  }
  // The attribute only overrides the caller's default when it says the exact opposite: a sensitive
  // widget is turned off by "false" alone, an insensitive one turned on by "true" alone.
  if (mouseSensitive ? IsText(attributes, "mouse_sensitive", "false") : !IsText(attributes, "mouse_sensitive", "true"))
    widget->SetMouseSensitive(false);
  else
    widget->SetMouseSensitive(true);
  GUI::ILightWidget* parent = handler.GetParentLightWidget();
  // Without a light parent, outside light mode, or on request, the widget needs a native host and
  // takes the adapter path below.
  if (parent && handler.IsLightMode() && !IsText(attributes, "system_widget", "true")) {
    auto* cell = new GUI::CLightWidgetLayoutCell(*widget, 0, 0, 0, Layout::kLayoutVertical);
    InsertCell(handler, cell, size, autoWidth, autoHeight, apply);
    parent->AddChild(*widget, false);
    handler.GetSkinUI().AddLightWidget(widget);
    handler.PushWidgetPair(nullptr, widget);
    return true;
  }
  auto* adapter = new GUI::CLightWidgetAdapter(widget, true);
  handler.GetSkinUI().AddOwnedObject(new CoreUtilities::TDestroyAdapter<GUI::CLightWidgetAdapter>(adapter));
  auto* cell = new GUI::CWidgetLayoutCell(*adapter, 0, 0, 0, Layout::kLayoutVertical);
  InsertCell(handler, cell, size, autoWidth, autoHeight, apply);
  handler.QueueOpenWidget(*adapter);
  // Both halves are set, so light children can join the widget and native ones the adapter.
  handler.PushWidgetPair(adapter, widget);
  return true;
}

bool AddNativeWidget(CSkinUIElementsHandler& handler, GUI::ICreatableWidget* widget,
                     const IConstNamedAttributes& attributes, const CFixedSize& size, bool autoWidth, bool autoHeight) {
  (void)attributes;
  if (!widget) {
    handler.PushCell(handler.GetParentCell());
    handler.PushWidgetPair(handler.GetParentWidget(), handler.GetParentLightWidget());
    return false;
  }
  auto* cell = new GUI::CWidgetLayoutCell(*widget, 0, 0, 0, Layout::kLayoutVertical);
  InsertCell(handler, cell, size, autoWidth, autoHeight, true);
  handler.QueueOpenWidget(*widget);
  // The skin becomes the owner of the widget, so the caller must not delete it after a successful
  // call.
  handler.GetSkinUI().AddOwnedObject(new CoreUtilities::TDestroyAdapter<GUI::ICreatableWidget>(widget));
  // The light half is null, so a light widget inside this one fails the parent test in
  // AddLightWidget and gets an adapter of its own.
  handler.PushWidgetPair(widget, nullptr);
  return true;
}

namespace {

// Puts a configuration back on a description.
class CResetParamInfoCommand : public Core::ICommand {
public:
  CResetParamInfoCommand(DataModel::Controls::CParamViewerConfig& config, DataModel::Objects::IConstParamInfo& info)
      : m_config(config), m_info(info) {}
  void Execute() override { m_config.SetParamInfo(m_info); }

private:
  // Both are references, so the configuration and the description must still exist when the
  // command runs.
  DataModel::Controls::CParamViewerConfig& m_config;
  DataModel::Objects::IConstParamInfo& m_info;
};

} // namespace

void ConnectParamInfo(CSkinUIElementsHandler& handler, DataModel::Controls::CParamViewerConfig& config,
                      const IConstNamedAttributes& attributes, const char* prefix) {
  // The prefix lets one element name several descriptions: "x_" reads "x_param_info_id", and null
  // or "" reads "param_info_id".
  Core::CCharString name(prefix ? prefix : "");
  name.Append("param_info_id");
  using Config = DataModel::Controls::CParamViewerConfig;
  using Info = DataModel::Objects::IConstParamInfo;
  CSkinModelFactory& factory = handler.GetModelFactory();
  factory.AddLinkCommand(new TConnectByRefCommand<Config, Info>(factory.GetDictionary(), &config,
                                                                &Config::SetParamInfo,
                                                                attributes.GetValue(name.GetString())));
  // On disconnecting, the configuration goes back to the missing parameter's description, so it
  // does not keep pointing at one from the model.
  handler.GetSkinUI().AddDisconnectCommand(
      new CResetParamInfoCommand(config, handler.GetSkinModel().GetMissingParam().GetInfo()));
}

} // namespace Orrin::SkinEngine::ElementSteps

