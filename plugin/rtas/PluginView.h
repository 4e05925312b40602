#pragma once
// The editor in the host: the view object the host asks for, and the helper
// that opens the instance's GUI in the host's port, answers the host's size
// query and tells the host when the GUI's size changes.
//
// The host asks for the editor's size before it attaches a window, so the
// helper keeps a small hidden window of its own in which the GUI can be
// opened early: the skin, and with it the size, is then known. Attaching
// opens the GUI in the port's window; a port without a window closes the GUI
// (the GUI object and its state stay).
//
// GUI thread only.

#include <cstdint>

#include "core/Commands.h"
#include "platform/PluginSDK/EffectProcess.h"
#include "platform/PluginSDK/view/PortWindow.h"
#include "plugin/gui/PluginGUI.h"

namespace OrrinExt::RTASPlugin {

namespace SDK = Orrin::Platform::SDK;

// The host's view object of an instance: the view's rectangle, with the GUI
// it shows (not owned).
class CRTASPluginView : public SDK::CCustomView {
public:
  explicit CRTASPluginView(Orrin::Audio::Plugin::IPluginGUI* gui) : m_gui(gui) {}
  Orrin::Audio::Plugin::IPluginGUI* GetGUI() const { return m_gui; }

private:
  Orrin::Audio::Plugin::IPluginGUI* m_gui;
};

class CRTASPluginViewHelper {
public:
  // The class name suffix of the hidden window.
  static constexpr char kHiddenWindowClassSuffix[] = "::_DummyRTASPluginViewHelperWindowClass64_";

  // Makes the hidden window and follows the GUI's size changes.
  CRTASPluginViewHelper(Orrin::Audio::Plugin::IPluginGUI& gui, SDK::CEffectProcess& process);
  CRTASPluginViewHelper(const CRTASPluginViewHelper&) = delete;
  CRTASPluginViewHelper& operator=(const CRTASPluginViewHelper&) = delete;
  ~CRTASPluginViewHelper();

  // The size query: (0, 0, height, width) of the GUI, opened in the hidden
  // window first when it is not attached.
  void GetSize(SDK::SViewRect& rect);
  // Opens the GUI in the port's window, placed at the port's origin (a
  // scrolled view, with both origin values at most 0, moves it by their
  // negatives), sized and shown; a port without a window closes it.
  void Attach(const SDK::SViewPort& port);
  bool IsAttached() const { return m_attached; }
  // The GUI's size changed: while attached, the view's rectangle follows and
  // the host is told.
  void OnGUIResized();

  Orrin::Platform::HWND GetHiddenWindow() const { return m_hiddenWindow; }
  Orrin::Platform::HWND GetPortWindow() const { return m_port.GetHandle(); }

private:
  void FitPortWindow(std::int32_t width, std::int32_t height);

  Orrin::Core::TCommand<CRTASPluginViewHelper> m_command{this, &CRTASPluginViewHelper::OnGUIResized};
  Orrin::Audio::Plugin::IPluginGUI* m_gui;
  SDK::CEffectProcess* m_process;
  Orrin::Platform::HWND m_hiddenWindow = nullptr;
  bool m_attached = false;
  SDK::CPortWindow m_port;
  // Where the editor lies in the port's window.
  std::int32_t m_x = 0;
  std::int32_t m_y = 0;
};

} // namespace OrrinExt::RTASPlugin
