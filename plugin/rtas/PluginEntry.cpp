#include "plugin/rtas/PluginEntry.h"

#include <memory>
#include <mutex>
#include <cstdio>
#include <new>
#include <string>

#include "core/CoreLibrary.h"
#include "core/TextEncoding.h"
#include "core/ObjectFactory.h"
#include "datamodel/PluginProductInfo.h"
#include "dsp/ResponseRegistration.h"
#include "dsp/analyser/SpectrelMulti.h"
#include "math/StartupRegistration.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/SkinElements.h"
#include "widgets/FineEditDialogs.h"
#include "plugin/gui/AudioPluginSkinGUI.h"
#include "platform/graphics/DrawingFailures.h"
#include "plugin/gui/MIDISettings.h"
#include "plugin/rtas/EffectProcess.h"

namespace OrrinExt::RTASPlugin {

void InitializePluginLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    Orrin::Core::InitializeCoreLibrary();
    Orrin::Runtime::CObjectsFactory& registry = Orrin::Runtime::GetFactoryRegistry();
    Orrin::Runtime::RegisterFrameworkClasses(registry);
    Orrin::Audio::DSP::RegisterFilterResponseClasses(registry);
    Orrin::Audio::Plugin::RegisterPluginSettingsClasses(registry);
    // The skin elements the editor's skins are built from.
    Orrin::SkinEngine::RegisterLayoutElementBuilders();
    Orrin::SkinEngine::RegisterGraphElementBuilders();
    Orrin::SkinEngine::RegisterImageElementBuilders();
    Orrin::SkinEngine::Register3DViewElementBuilders();
    Orrin::SkinEngine::RegisterParamWidgetElements();
    // Knobs, text controls and pads open their fine-edit dialog on a double click or "E".
    Orrin::DataModel::GUIWidgets::RegisterFineEditDialogs();
  });
}

SDK::IPlugInGroup* PlugInEntry() {
  try {
    InitializePluginLibrary();
    return CreateProcessGroup();
  } catch (...) {
    // The host hears only that there is no group: the reason goes to the
    // standard error, as for an instance that cannot be created.
    std::fprintf(stderr, "plug-in: cannot make the process group: %s\n",
                 Orrin::Platform::DescribeCurrentException());
    return nullptr;
  }
}

const Orrin::Audio::DSP::IProcessInfo& GetPluginProcessInfo() {
  static const Orrin::Audio::DSP::CProcessInfo processInfo = [] {
    const std::unique_ptr<Orrin::Audio::DSP::IFilter> probe(PluginsFilters::CreateSpectrelMulti());
    bool resetParams = true;
    probe->Setup(kSetupSampleRate, resetParams);
    return Orrin::Audio::DSP::CProcessInfo(probe->GetProcessInfo());
  }();
  return processInfo;
}

SDK::IPlugInGroup* CreateProcessGroup() {
  GetPluginProcessInfo();
  return NewRTASProcessGroup(kPlugInID, Orrin::DataModel::Objects::GetPluginProductInfo(), true);
}

CRTASProcessGroup* NewRTASProcessGroup(SDK::TFourCC plugInID,
                                       const Orrin::DataModel::Objects::IConstProductInfo& productInfo,
                                       bool monoVariant) {
  auto* group = new CRTASProcessGroup(&CreateEffectProcess, plugInID, productInfo, GetPluginProcessInfo());
  group->SetMonoVariant(monoVariant);
  return group;
}

Orrin::Audio::Plugin::IPluginGUI* NewPluginGUI() { return new Orrin::Audio::Plugin::CAudioPluginSkinGUI; }

SDK::CEffectProcess* CreateEffectProcess() {
  std::unique_ptr<Orrin::Audio::Plugin::IPluginGUI> gui(NewPluginGUI());
  std::unique_ptr<Orrin::Audio::DSP::IFilter> analyser(PluginsFilters::CreateSpectrelMulti());
  return NewRTASEffectProcess(gui.release(), Orrin::DataModel::Objects::GetPluginProductInfo(),
                              kDefaultOutputRefreshRate, analyser.release());
}

SDK::CEffectProcess* NewRTASEffectProcess(Orrin::Audio::Plugin::IPluginGUI* gui,
                                          const Orrin::DataModel::Objects::IConstProductInfo& productInfo,
                                          double defaultOutputRefreshRate,
                                          Orrin::Audio::DSP::IFilter* analyser) {
  std::unique_ptr<Orrin::Audio::Plugin::IPluginGUI> ownedGUI(gui);
  std::unique_ptr<Orrin::Audio::DSP::IFilter> ownedAnalyser(analyser);
  if (!ownedAnalyser)
    return nullptr;
  bool resetParams = true;
  ownedAnalyser->Setup(kSetupSampleRate, resetParams);
  // The memory is allocated before the arguments are evaluated: the instance
  // takes both objects over only once it is being constructed.
  std::unique_ptr<CRTASEffectProcess> process(
      new CRTASEffectProcess(ownedGUI.release(), &productInfo, defaultOutputRefreshRate, ownedAnalyser.release()));
  // An instance without a part that the plug-in ships would run, and save its
  // state, without it: the host hears that the instance could not be made,
  // and where its plug-ins' diagnostics go, why.
  if (const std::string missing = process->GetInternals().DescribeMissingPart(); !missing.empty()) {
    std::fprintf(stderr, "plug-in: cannot create an instance: %s\n",
                 Orrin::Core::EscapeControlBytes(missing).c_str());
    return nullptr;
  }
  return process.release();
}

} // namespace OrrinExt::RTASPlugin
