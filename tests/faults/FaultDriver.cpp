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
//
//   orrin-fault-driver --over FOLDER
//
// does the same twice, the second time over the files of the first (another
// preset, other settings): files saved over existing ones.
//
//   orrin-fault-driver --streaming FOLDER
//
// streams through an instance with its editor open while Precision changes
// and a preset of the bank is loaded, then writes the instance's state chunk
// to FOLDER/state.chunk.
//
//   orrin-fault-driver --two FOLDER
//
// runs two instances with their editors open; the first loads a preset of
// the bank and undoes it, the second loads another; both stream, and their
// state chunks go to FOLDER/first.chunk and FOLDER/second.chunk.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/HistoryManager.h"
#include "core/TextEncoding.h"
#include "platform/PluginSDK/PlugInTypes.h"
#include "platform/Shell.h"
#include "platform/graphics/DrawingFailures.h"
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

// The process group of the plug-in, made as the plug-in library's entry makes it.
std::unique_ptr<SDK::IPlugInGroup> MakeGroup() {
  OrrinExt::RTASPlugin::InitializePluginLibrary();
  std::unique_ptr<SDK::IPlugInGroup> group(OrrinExt::RTASPlugin::CreateProcessGroup());
  if (!group)
    throw CStepFailed{"the plug-in gives no process group"};
  Check(group->Initialize(), "initialising the process group");
  return group;
}

// A stereo instance that has streamed a moment, with its editor open.
struct SSession {
  std::unique_ptr<Orrin::Platform::Host::CHostedInstance> instance;
  const Orrin::Audio::Plugin::IPluginGUIConnections* connections = nullptr;
};

SSession Open(SDK::IPlugInGroup& group, P::CScriptedModalProvider& provider) {
  SSession session;
  SDK::TErr error = SDK::kNoErr;
  session.instance = Orrin::Platform::Host::CHostedInstance::Create(*group.GetEffectType(0), 44100, true, error);
  if (!session.instance)
    Check(error != SDK::kNoErr ? error : SDK::kErrCreateFailed, "creating an instance");
  Stream(*session.instance, 40);
  session.connections = static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
      session.instance->GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
  if (!session.connections)
    throw CStepFailed{"the instance offers no connections"};
  Check(session.instance->AttachOffscreenView(), "opening the editor");
  session.instance->IdleView();
  P::PumpUntilIdle();
  CheckNoMessage(provider, "opening the editor");
  return session;
}

void Close(SSession& session) {
  Check(session.instance->DetachView(), "closing the editor");
  session.instance.reset();
}

void SetControl(Orrin::Platform::Host::CHostedInstance& instance, const char* name, const char* text) {
  const std::int32_t control = instance.FindControl(name);
  if (control < 0)
    throw CStepFailed{std::string("the instance has no control ") + name};
  Check(instance.SetControlText(control, text), (std::string("setting ") + name).c_str());
}

void SaveChunk(Orrin::Platform::Host::CHostedInstance& instance, const std::string& path) {
  std::vector<std::uint8_t> chunk;
  Check(instance.SaveChunk(OrrinExt::RTASPlugin::kStateChunkID, chunk), "saving the state chunk");
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    throw CStepFailed{"cannot open " + path};
  const bool written = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
  if (std::fclose(file) != 0 || !written)
    throw CStepFailed{"cannot write " + path};
}

// Saves a preset file and loads it back, then saves the global settings with
// the refresh rate.
void SavePresetAndSettings(SSession& session, P::CScriptedModalProvider& provider, const std::string& preset,
                           double refreshRate) {
  provider.ChooseFile(preset);
  Orrin::Audio::Plugin::SavePresetFile(*session.connections, nullptr);
  CheckNoMessage(provider, "saving the preset");
  provider.ChooseFile(preset);
  Orrin::Audio::Plugin::LoadPresetFile(*session.connections, nullptr);
  CheckNoMessage(provider, "loading the preset");
  Orrin::Audio::Plugin::IAudioPluginDefaultSettings* settings = session.connections->GetDefaultSettings();
  if (!settings)
    throw CStepFailed{"the instance offers no global settings"};
  settings->SetOutputRefreshRate(refreshRate);
  if (!settings->Save())
    throw CStepFailed{"saving the global settings failed: " + Orrin::Platform::DescribeFileError(errno)};
}

int Run(const std::string& mode, const std::string& folder) {
  std::unique_ptr<SDK::IPlugInGroup> group = MakeGroup();
  P::CScriptedModalProvider provider;
  const P::CModalProviderScope scope(provider);
  SSession session = Open(*group, provider);
  if (mode == "presets" || mode == "--over") {
    const std::string preset = folder + "/saved.preset";
    if (mode == "--over") {
      SavePresetAndSettings(session, provider, preset, 30.0);
      SetControl(*session.instance, "Precision", "7");
      Stream(*session.instance, 5);
    }
    SavePresetAndSettings(session, provider, preset, 25.0);
    Stream(*session.instance, 10);
  } else if (mode == "--streaming") {
    SetControl(*session.instance, "Precision", "8");
    Stream(*session.instance, 20);
    session.instance->IdleView();
    P::PumpUntilIdle();
    Orrin::Audio::Plugin::LoadPresetFromBank(*session.connections, 1);
    Stream(*session.instance, 20);
    SetControl(*session.instance, "Precision", "3");
    Stream(*session.instance, 20);
    SaveChunk(*session.instance, folder + "/state.chunk");
  } else if (mode == "--two") {
    SSession second = Open(*group, provider);
    Orrin::Audio::Plugin::LoadPresetFromBank(*session.connections, 1);
    Orrin::Audio::Plugin::LoadPresetFromBank(*second.connections, 2);
    Stream(*session.instance, 10);
    Stream(*second.instance, 10);
    if (Orrin::Core::IHistoryManager* history = session.connections->GetHistoryManager()) {
      if (!history->CanUndo())
        throw CStepFailed{"the preset load left nothing to undo"};
      history->Undo();
    } else {
      throw CStepFailed{"the instance offers no history"};
    }
    P::PumpUntilIdle();
    Stream(*session.instance, 10);
    Stream(*second.instance, 10);
    SaveChunk(*session.instance, folder + "/first.chunk");
    SaveChunk(*second.instance, folder + "/second.chunk");
    Close(second);
  }
  Close(session);
  group.reset();
  std::printf("done\n");
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "presets";
  if (argc < 2 || argc > 3 || !*argv[argc - 1] ||
      (argc == 3 && mode != "--over" && mode != "--streaming" && mode != "--two")) {
    std::fprintf(stderr, "usage: orrin-fault-driver [--over|--streaming|--two] FOLDER\n");
    return 2;
  }
  const std::string folder = argv[argc - 1];
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  try {
    return Run(mode, folder);
  } catch (const CStepFailed& failed) {
    std::fprintf(stderr, "orrin-fault-driver: %s\n", Orrin::Core::EscapeControlBytes(failed.what).c_str());
  } catch (const std::exception&) {
    // Worded as the window system's dispatch words what reaches it from the
    // editor's commands ("not enough memory").
    std::fprintf(stderr, "orrin-fault-driver: %s\n",
                 Orrin::Core::EscapeControlBytes(Orrin::Platform::DescribeCurrentException()).c_str());
  }
  return 1;
}
