#include "plugin/rtas/PluginView.h"

#include <algorithm>

#include "gui/WindowClassManager.h"
#include "platform/gui/WindowSystem.h"

namespace OrrinExt::RTASPlugin {

namespace P = Orrin::Platform;

namespace {

// The module's handle ("%p") followed by the suffix, built once per process.
const char* HiddenWindowClassName() {
  static const Orrin::Core::CCharString name =
      Orrin::GUI::MakeWindowClassName(CRTASPluginViewHelper::kHiddenWindowClassSuffix);
  return name.GetString();
}

// Registered each time a hidden window is made (a repeated registration is
// refused and does no harm), through the toolkit's class registry, which
// unregisters the class when the library unloads.
P::HWND MakeHiddenWindow() {
  P::WNDCLASS windowClass;
  windowClass.lpfnWndProc = &P::DefWindowProc;
  windowClass.hInstance = Orrin::GUI::GetModuleInstance();
  windowClass.lpszClassName = HiddenWindowClassName();
  Orrin::GUI::CWin32WindowClassManager::GetInstance().Register(windowClass);
  return P::CreateWindowEx(0, HiddenWindowClassName(), "Dummy", 0, 0, 0, 10, 10, nullptr, nullptr,
                           Orrin::GUI::GetModuleInstance(), nullptr);
}

std::int16_t To16(std::int32_t value) { return std::int16_t(std::clamp<std::int32_t>(value, -32768, 32767)); }

} // namespace

CRTASPluginViewHelper::CRTASPluginViewHelper(Orrin::Audio::Plugin::IPluginGUI& gui,
                                             SDK::CEffectProcess& process)
    : m_gui(&gui), m_process(&process), m_hiddenWindow(MakeHiddenWindow()) {
  m_gui->GetSizeChangedEventProvider().AddListener(m_command);
}

CRTASPluginViewHelper::~CRTASPluginViewHelper() {
  if (m_hiddenWindow && P::IsWindow(m_hiddenWindow))
    P::DestroyWindow(m_hiddenWindow);
  m_gui->GetSizeChangedEventProvider().RemoveListener(&m_command);
}

void CRTASPluginViewHelper::GetSize(SDK::SViewRect& rect) {
  if (!m_attached && m_hiddenWindow)
    m_gui->Open(m_hiddenWindow);
  std::int32_t width = 0, height = 0;
  m_gui->GetSize(width, height);
  rect = SDK::SViewRect{0, 0, To16(height), To16(width)};
}

void CRTASPluginViewHelper::Attach(const SDK::SViewPort& port) {
  const P::HWND window = m_port.Open(port.window);
  if (!window) {
    m_gui->Close();
    m_attached = false;
    return;
  }
  m_gui->Open(window);
  m_attached = true;
  m_x = m_y = 0;
  if (port.originV <= 0 && port.originH <= 0) {
    m_x = -std::int32_t(port.originH);
    m_y = -std::int32_t(port.originV);
  }
  std::int32_t width = 0, height = 0;
  m_gui->GetSize(width, height);
  FitPortWindow(width, height);
  m_gui->SetWindowRect(m_x, m_y, m_x + width, m_y + height);
  m_gui->Show(true);
}

void CRTASPluginViewHelper::OnGUIResized() {
  SDK::CPlugInView* view = m_attached ? m_process->GetView() : nullptr;
  if (!view)
    return;
  std::int32_t width = 0, height = 0;
  m_gui->GetSize(width, height);
  view->SetRect(SDK::SViewRect{0, 0, To16(height), To16(width)});
  FitPortWindow(width, height);
  m_process->NotifyViewResized();
}

void CRTASPluginViewHelper::FitPortWindow(std::int32_t width, std::int32_t height) {
  // The port's window stands for the host's view: it takes the editor's size,
  // and only that (a box the editor waits for stays the active window).
  if (const P::HWND window = m_port.GetHandle())
    P::SetWindowPos(window, nullptr, 0, 0, std::max(m_x + width, 1), std::max(m_y + height, 1),
                    P::SWP_NOMOVE | P::SWP_NOZORDER | P::SWP_NOACTIVATE);
}

} // namespace OrrinExt::RTASPlugin
