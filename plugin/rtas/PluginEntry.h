#pragma once
// The plug-in's entry: start-up of the framework, the process group that the
// exported entry NewPlugIn returns, and the creation of instances.
//
// Everything here runs on the host's GUI thread.

#include "dsp/Filter.h"
#include "dsp/ProcessInfo.h"
#include "platform/PluginSDK/EffectGroup.h"
#include "plugin/gui/PluginGUI.h"
#include "plugin/rtas/ProcessGroup.h"

namespace OrrinExt::RTASPlugin {

// The plug-in's id, handed to the group and to every effect type.
inline constexpr SDK::TFourCC kPlugInID = SDK::MakeFourCC("2fo5");
// The sample rate of the description probe and of every new analyser.
inline constexpr double kSetupSampleRate = 44100.0;
inline constexpr double kDefaultOutputRefreshRate = 50.0;

// Sets up the framework once per process: the core library's settings and the
// registration of the creatable classes with the object factory.
void InitializePluginLibrary();

// What NewPlugIn returns: the framework started, then a new process group;
// null when either fails. The caller owns the group.
SDK::IPlugInGroup* PlugInEntry();

// A new process group with the stereo and the mono type. The first call in
// the process runs the description probe.
SDK::IPlugInGroup* CreateProcessGroup();
// The analyser's process description, taken once per process from a
// throw-away analyser set up at 44100 Hz.
const Orrin::Audio::DSP::IProcessInfo& GetPluginProcessInfo();
CRTASProcessGroup* NewRTASProcessGroup(SDK::TFourCC plugInID,
                                       const Orrin::DataModel::Objects::IConstProductInfo& productInfo,
                                       bool monoVariant);
// The instance's editor: a new skinned GUI (std::bad_alloc without memory).
Orrin::Audio::Plugin::IPluginGUI* NewPluginGUI();
// The creation procedure of every effect type: a new analyser and a new GUI
// in a new instance.
SDK::CEffectProcess* CreateEffectProcess();
// Sets the analyser up at 44100 Hz and makes the instance, which owns the
// analyser and the editor; null without an analyser, and null, with a line on
// the standard error saying why, when the instance lacks a part the plug-in
// ships (a model file there that does not load). Without memory,
// std::bad_alloc (the host's entry answers it).
SDK::CEffectProcess* NewRTASEffectProcess(Orrin::Audio::Plugin::IPluginGUI* gui,
                                          const Orrin::DataModel::Objects::IConstProductInfo& productInfo,
                                          double defaultOutputRefreshRate,
                                          Orrin::Audio::DSP::IFilter* analyser);

} // namespace OrrinExt::RTASPlugin
