#pragma once
// Capture-value wrappers over the skin window: its opacity (read and written)
// and its loaded state (read only), as the SKIN element publishes them as
// "window.opacity" and "window.loaded". Each creator returns a new wrapper
// with a copy of the given description; the caller owns it.

#include "SkinEngine/SkinWindow.h"
#include "datamodel/ParamInfo.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::DataModel {

using CSkinWindowOpacityWrapper = TParamWrapper<SkinEngine::ISkinWindow, float, float>;
using CSkinWindowLoadedWrapper = TConstParamWrapper<SkinEngine::ISkinWindow, bool>;

// Follows no event of the window: a change of the opacity made by the window
// itself is seen by readers that read again, while every write through the
// wrapper raises its value-changed event. Nothing is clamped.
inline IParamWrapper* CreateSkinWindowOpacityWrapper(SkinEngine::ISkinWindow& window,
                                                     const Objects::IConstParamInfo& description) {
  using Window = SkinEngine::ISkinWindow;
  return CSkinWindowOpacityWrapper::Create(&window, description, &Window::GetOpacity, &Window::SetOpacity);
}

// Reads 0 or 1 and relays the window's loaded event.
inline IConstParamWrapper* CreateSkinWindowLoadedWrapper(SkinEngine::ISkinWindow& window,
                                                         const Objects::IConstParamInfo& description) {
  return CSkinWindowLoadedWrapper::Create(&window, description, &SkinEngine::ISkinWindow::IsLoaded,
                                          &window.GetLoadedEventProvider());
}

} // namespace Orrin::DataModel
