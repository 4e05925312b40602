/*
 * Builds the editor's popup menu afresh for one showing and tracks it, keeping no state between
 * showings. Its entries come from two sources: the editor's lasting actions, added without
 * ownership and left out when null, and actions made here over the handler interface, which the
 * menu owns. The preset submenu is built first, because its presence shifts the position at which
 * the global-skin item is checked. Tracking comes last, once the entries and their states are
 * settled.
 */
#include "plugin/gui/PluginMenu.h"

#include <memory>

#include "core/ModuleFolders.h"
#include "gui/Menu.h"
#include "plugin/Presets.h"
#include "plugin/gui/PluginGUICommands.h"

namespace Orrin::Audio::Plugin {

namespace {

using DataModel::Objects::CAction;
using DataModel::Objects::IConstAction;
using CHandlerAction = DataModel::Objects::TActionWrapper<IPluginMenuHandlers>;
using CBankPresetCommand = Core::TArgCommandWrapper<Core::TArgCommand<IPluginMenuHandlers, int>>;

// An action of this showing of the menu, over a handler of the editor.
CHandlerAction* MakeHandlerAction(IPluginMenuHandlers& handlers, CHandlerAction::RunMember run, const char* label) {
  auto* action = new CHandlerAction(&handlers, run, nullptr, nullptr, nullptr);
  action->GetInfo().SetName(label);
  return action;
}

void AddIfPresent(GUI::IMenu& menu, IConstAction* action) {
  if (action)
    menu.AddAction(action, false);
}

// The bank's presets by name, each applying its preset; null without presets.
GUI::CMenu* MakeFactoryPresetsMenu(IPluginMenuHandlers& handlers, const IPresets* presets) {
  // An empty bank counts as no bank, so the caller adds neither the submenu nor its separator.
  if (!presets || presets->GetCount() <= 0)
    return nullptr;
  auto menu = std::make_unique<GUI::CMenu>("Factory Presets");
  for (int i = 0; i < presets->GetCount(); ++i) {
    // The index is bound into the command here, so choosing the third name calls
    // LoadPresetFromBank(2).
    auto* action = new CAction(new CBankPresetCommand(&handlers, &IPluginMenuHandlers::LoadPresetFromBank, i), true);
    action->GetInfo().SetName(presets->GetAt(i)->GetName());
    menu->AddAction(action, true);
  }
  return menu.release();
}

} // namespace

void ShowPluginMenu(IPluginMenuHandlers& handlers, const IPluginGUIConnections& connections,
                    const SPluginMenuActions& actions, bool useGlobalSkin, GUI::HWND owner,
                    const Core::C2DPoint& screenPosition) {
  // The items this showing makes are owned by the menu and go with it.
  GUI::CPopupMenu menu;
  // Positions count from 0 and include separators. Without presets the two skin items stand at 0
  // and 1; with them the submenu takes 0 and its separator 1, so "Use Global Skin" moves to 3.
  // Inserting an item above it means changing both numbers.
  int useGlobalSkinPosition = 1;
  if (GUI::CMenu* presets = MakeFactoryPresetsMenu(handlers, connections.GetPresets())) {
    menu.AddSubMenu(presets, true);
    menu.AddSeparator();
    useGlobalSkinPosition = 3;
  }
  menu.AddAction(MakeHandlerAction(handlers, &IPluginMenuHandlers::SetPresetSkin, "Set Preset Skin..."), true);
  CHandlerAction* useGlobal = MakeHandlerAction(handlers, &IPluginMenuHandlers::UseGlobalSkin, "Use Global Skin");
  useGlobal->SetEnabled(!useGlobalSkin);
  menu.AddAction(useGlobal, true);
  menu.AddSeparator();

  AddIfPresent(menu, actions.undo);
  AddIfPresent(menu, actions.redo);
  menu.AddSeparator();

  if (connections.GetStateSerializer()) {
    AddIfPresent(menu, actions.loadPreset);
    AddIfPresent(menu, actions.savePreset);
  }
  menu.AddAction(MakeHandlerAction(handlers, &IPluginMenuHandlers::OpenPresetSettings, "Preset Settings..."), true);
  menu.AddAction(MakeHandlerAction(handlers, &IPluginMenuHandlers::OpenGlobalSettings, "Global Settings..."), true);
  menu.AddSeparator();

  // Tested at each showing, so the item follows the file's presence on disk.
  if (System::FileExists(GetManualFile(connections)))
    AddIfPresent(menu, actions.manual);
  AddIfPresent(menu, actions.website);
  menu.AddAction(MakeHandlerAction(handlers, &IPluginMenuHandlers::OpenMoreSkinsPage, "Get More Skins"), true);
  menu.AddSeparator();

  if (System::FileExists(GetLegalFolder(connections)))
    AddIfPresent(menu, actions.legal);
  AddIfPresent(menu, actions.about);

  menu.CheckItem(useGlobalSkinPosition, useGlobalSkin);
  menu.Track(owner, screenPosition);
}

} // namespace Orrin::Audio::Plugin
