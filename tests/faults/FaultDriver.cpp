// A host's session with one instance of the plug-in, for the fault-injection
// runs of the preset files and the global settings (scripts/fault-sweep):
//
//   orrin-fault-driver FOLDER
//
// makes the process group and a stereo instance as the plug-in library's
// entry does, streams a moment of a tone, opens the editor offscreen, saves a
// preset file FOLDER/saved.preset through the editor's command (the file
// dialog answered by a script), loads it back, changes the output refresh rate
// of the global settings and saves them (under FOLDER/config, the user's
// configuration folder), closes the editor and deletes the instance and the
// group. Status 0 when each step succeeded; 1, with a line saying which step
// failed and why (the message the editor showed, or the host error code),
// otherwise.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/TextEncoding.h"
#include "platform/PluginSDK/PlugInTypes.h"
#include "platform/Shell.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "platform/gui/WindowSystem.h"
#include "platform/host/HostedInstance.h"
#include "plugin/DefaultSettings.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/gui/PluginGUICommands.h"
#include "plugin/rtas/PluginCodes.h"
#include "plugin/rtas/PluginEntry.h"

namespace {

namespace SDK = Orrin::Platform::SDK;
namespace P = Orrin::Platform;

struct CStepFailed {
  std::string what;
};

void Check(SDK::TErr error, const char* step) {
  if (error != SDK::kNoErr)
    throw CStepFailed{std::string(step) + ": error " + std::to_string(error) + " (" + SDK::GetErrorText(error) + ")"};
}

// A step of the editor fails by showing a message box.
void CheckNoMessage(P::CScriptedModalProvider& provider, const char* step) {
  const std::vector<P::SMessageBoxRequest> boxes = provider.MessageBoxes();
  if (!boxes.empty())
    throw CStepFailed{std::string(step) + ": " + boxes.back().text};
  provider.Clear();
}

void Stream(Orrin::Platform::Host::CHostedInstance& instance, int blocks) {
  constexpr int kBlock = 512;
  std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
  float* inputs[] = {left.data(), right.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < kBlock; ++i)
      left[std::size_t(i)] = right[std::size_t(i)] = (((b * kBlock + i) / 22) % 2) ? 0.25f : -0.25f;
    instance.Render(inputs, outputs, kBlock);
  }
}

int Run(const std::string& folder) {
  OrrinExt::RTASPlugin::InitializePluginLibrary();
  std::unique_ptr<SDK::IPlugInGroup> group(OrrinExt::RTASPlugin::CreateProcessGroup());
  if (!group)
    throw CStepFailed{"the plug-in gives no process group"};
  Check(group->Initialize(), "initialising the process group");
  SDK::TErr error = SDK::kNoErr;
  auto instance = Orrin::Platform::Host::CHostedInstance::Create(*group->GetEffectType(0), 44100, true, error);
  if (!instance)
    Check(error != SDK::kNoErr ? error : SDK::kErrCreateFailed, "creating an instance");
  Stream(*instance, 40);
  const auto* connections = static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
      instance->GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
  if (!connections)
    throw CStepFailed{"the instance offers no connections"};

  P::CScriptedModalProvider provider;
  const P::CModalProviderScope scope(provider);
  Check(instance->AttachOffscreenView(), "opening the editor");
  instance->IdleView();
  P::PumpUntilIdle();
  CheckNoMessage(provider, "opening the editor");

  const std::string preset = folder + "/saved.preset";
  provider.ChooseFile(preset);
  Orrin::Audio::Plugin::SavePresetFile(*connections, nullptr);
  CheckNoMessage(provider, "saving the preset");
  provider.ChooseFile(preset);
  Orrin::Audio::Plugin::LoadPresetFile(*connections, nullptr);
  CheckNoMessage(provider, "loading the preset");

  Orrin::Audio::Plugin::IAudioPluginDefaultSettings* settings = connections->GetDefaultSettings();
  if (!settings)
    throw CStepFailed{"the instance offers no global settings"};
  settings->SetOutputRefreshRate(25.0);
  if (!settings->Save())
    throw CStepFailed{"saving the global settings failed: " + Orrin::Platform::DescribeFileError(errno)};

  Stream(*instance, 10);
  Check(instance->DetachView(), "closing the editor");
  instance.reset();
  group.reset();
  std::printf("done\n");
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !*argv[1]) {
    std::fprintf(stderr, "usage: orrin-fault-driver FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  try {
    return Run(folder);
  } catch (const CStepFailed& failed) {
    std::fprintf(stderr, "orrin-fault-driver: %s\n", Orrin::Core::EscapeControlBytes(failed.what).c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "orrin-fault-driver: %s\n", Orrin::Core::EscapeControlBytes(failure.what()).c_str());
  }
  return 1;
}
