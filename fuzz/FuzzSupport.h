#pragma once
// What the fuzz targets share: the process's work folder that inputs are
// written to (the plug-in reads files by path), a message log that only
// counts, a plug-in instance as a host makes it, and the checks of the
// targets' invariants.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "SkinEngine/SkinModel.h"
#include "core/MessageLog.h"
#include "core/NamedAttributes.h"
#include "platform/PluginSDK/PlugInInterfaces.h"
#include "platform/host/HostedInstance.h"
#include "plugin/gui/AudioPluginSkinGUI.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/rtas/EffectProcess.h"
#include "plugin/rtas/PluginCodes.h"

namespace OrrinFuzz {

// The folder of this process's inputs (made by InitializeFuzzProcess,
// removed at exit; one left by a process that was killed is removed by the
// next process that makes its own). It holds "images", a link to the
// factory skin's images, so that skins that name them find them.
const std::string& GetWorkFolder();
// Writes the bytes as the file name of the work folder, replacing what was
// there; its path. Aborts when the file cannot be written.
std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size);
void WriteFile(const std::string& path, const void* data, std::size_t size);
std::string ReadFile(const std::string& path);

// Frees what the formula parser keeps from an input's parses. The parser
// keeps its runtime objects from parse to parse, and what a set of them holds
// (token texts, trees, the lexer's predictions) grows with every parse until
// the set has lexed 1,024 tokens and is dropped. libFuzzer suspects a leak in
// an input after which more blocks are allocated than freed: it runs the
// input again and then the leak checker over the whole heap (half a
// gigabyte), which made most model inputs and many skins cost 3 to 7 times
// what they cost themselves. Lexing a formula of more tokens than that wears
// out the set a thread's parses left idle, so that it is dropped before the
// input ends. orrin-fuzz calls it under libFuzzer after an input that left
// more blocks allocated than it freed.
void DropKeptFormulaParsers();

// Aborts the process with the message when the condition does not hold: a
// target's invariant (libFuzzer keeps the input as a crash).
void Check(bool condition, const char* what);

// The model's state as the plug-in saves it (an XML record "model"; empty
// when it does not save).
std::string SaveModelState(const Orrin::SkinEngine::CSkinModel& model);

// Counts the messages by type and forgets their texts (which are never
// formatted: a skin's text is data).
class CCountingLog : public Orrin::Core::IMessageLog {
public:
  void Log(int type, const char* text, unsigned verbosity) override;
  int GetCount(int type) const { return type >= 0 && type < 3 ? m_counts[type] : 0; }

private:
  int m_counts[3] = {0, 0, 0};
};

// The plug-in as a host holds it: its process group and one stereo instance
// at 44100 Hz with MIDI, linked into this program (its data folder is
// "orrin-fuzz data" beside the program), and an editor object of the
// instance's connections record, which gives skins the plug-in's defines and
// objects as the plug-in's editor does (as orrin-skin --plugin).
class CPluginSession {
public:
  CPluginSession();
  ~CPluginSession();
  CPluginSession(const CPluginSession&) = delete;
  CPluginSession& operator=(const CPluginSession&) = delete;

  Orrin::Platform::Host::CHostedInstance& GetInstance() { return *m_instance; }
  OrrinExt::RTASPlugin::CRTASEffectProcess& GetProcess() { return *m_process; }
  const Orrin::Audio::Plugin::IPluginGUIConnections& GetConnections() const { return *m_connections; }
  // The plug-in's data folder ("" when it has none).
  std::string GetDataFolder() const;

  // What the editor does before a skin's main pass: the plug-in's defines,
  // then its objects under the names the pre-pass found in use.
  void SetDefines(Orrin::Containers::INamedAttributes& variables) const;
  void Publish(Orrin::SkinEngine::ISkinModel& model, const Orrin::SkinEngine::ISkinModelExposure& exposure);

private:
  std::unique_ptr<Orrin::Platform::SDK::IPlugInGroup> m_group;
  std::unique_ptr<Orrin::Platform::Host::CHostedInstance> m_instance;
  OrrinExt::RTASPlugin::CRTASEffectProcess* m_process = nullptr;
  const Orrin::Audio::Plugin::IPluginGUIConnections* m_connections = nullptr;
  std::unique_ptr<Orrin::Audio::Plugin::CAudioPluginSkinGUI> m_editor;
};

} // namespace OrrinFuzz
