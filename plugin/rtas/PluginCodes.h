#pragma once
// The codes by which a host addresses the plug-in's state chunk and its
// extension, for hosts that need no more of the adapter.

#include "platform/PluginSDK/PlugInTypes.h"

namespace OrrinExt::RTASPlugin {

// The state chunk of an instance.
inline constexpr Orrin::Platform::SDK::TFourCC kStateChunkID = Orrin::Platform::SDK::MakeFourCC("halv");
inline constexpr char kStateChunkName[] = "Halvard Audio Plugin State";
// IPlugInProcess::GetExtension of this code gives the instance's editor
// connections record (const Orrin::Audio::Plugin::IPluginGUIConnections*),
// for hosts built from these sources that read the outputs as the editor does.
inline constexpr Orrin::Platform::SDK::TFourCC kConnectionsExtension =
    Orrin::Platform::SDK::MakeFourCC("conn");

} // namespace OrrinExt::RTASPlugin
