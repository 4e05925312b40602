#pragma once
// The editor's popup menu: factory presets, the skin choice, undo and redo,
// preset files, the settings windows, the manual, web pages, legal
// information and the about box. It is built for one showing and destroyed
// after it; the chosen item runs when the menu has closed, so an item may
// reload the skin and destroy the window that owned the menu.

#include "core/Geometry.h"
#include "datamodel/Action.h"
#include "gui/NativeTypes.h"
#include "plugin/gui/GUIConnections.h"

namespace Orrin::Audio::Plugin {

// What the menu's own items run on the editor.
class IPluginMenuHandlers {
public:
  virtual void SetPresetSkin() = 0;
  virtual void UseGlobalSkin() = 0;
  virtual void OpenPresetSettings() = 0;
  virtual void OpenGlobalSettings() = 0;
  // "Get More Skins": the maker's skins page.
  virtual void OpenMoreSkinsPage() = 0;
  // Applies preset `index` of the factory preset bank.
  virtual void LoadPresetFromBank(int index) = 0;
  virtual ~IPluginMenuHandlers() = default;
};

// The editor's actions that the menu shows, not owned; a null action leaves
// its item out.
struct SPluginMenuActions {
  DataModel::Objects::IConstAction* undo = nullptr;
  DataModel::Objects::IConstAction* redo = nullptr;
  DataModel::Objects::IConstAction* loadPreset = nullptr;
  DataModel::Objects::IConstAction* savePreset = nullptr;
  DataModel::Objects::IConstAction* manual = nullptr;
  DataModel::Objects::IConstAction* website = nullptr;
  DataModel::Objects::IConstAction* legal = nullptr;
  DataModel::Objects::IConstAction* about = nullptr;
};

// Builds the menu, shows it at the screen position for the owner window and
// runs the chosen item; returns when the item has run (or the menu was
// dismissed). Items, in order: "Factory Presets" (a submenu of the bank's
// preset names, when the record holds a bank with presets) and a separator;
// "Set Preset Skin...", "Use Global Skin", separator; "Undo", "Redo" (when
// their actions exist), separator; "Load Preset...", "Save Preset..." (when
// the record holds a state serializer); "Preset Settings...", "Global
// Settings...", separator; "User Manual" (when the manual file exists),
// "Check for Updates", "Get More Skins", separator; "Legal Information" (when
// the legal documents exist), "About". While the preset shows the global
// skin (useGlobalSkin), "Use Global Skin" is checked and greyed.
void ShowPluginMenu(IPluginMenuHandlers& handlers, const IPluginGUIConnections& connections,
                    const SPluginMenuActions& actions, bool useGlobalSkin, GUI::HWND owner,
                    const Core::C2DPoint& screenPosition);

} // namespace Orrin::Audio::Plugin
