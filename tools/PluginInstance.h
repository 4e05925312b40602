#pragma once
// The plug-in library loaded as a host loads it, its process group and one
// instance of its stereo or mono type: what the command-line tools that drive
// the plug-in (spectrel-host, orrin-skin --plugin) start from.

#include <memory>
#include <string>

#include "platform/Shell.h"
#include "platform/host/HostedInstance.h"
#include "platform/host/PlugInLibrary.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/rtas/PluginCodes.h"

namespace OrrinTools {

// The plug-in library beside the running program.
inline std::string PluginBesideProgram() {
  const std::string path = Orrin::Platform::GetExecutablePath();
  const std::size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libspectrel.so";
}

class CPluginInstance {
public:
  // What went wrong when Open fails: the library could not be loaded or has
  // no type of the channels asked for (the caller's file or arguments), or
  // the plug-in itself failed (no process group, no instance).
  enum class EFailure { kNone, kFile, kPlugin };

  // Loads the library at path and creates an instance of the stereo (or mono)
  // type at the sample rate, with MIDI routing; false with a one-line reason.
  bool Open(const std::string& path, bool mono, int rate, std::string& error) {
    namespace SDK = Orrin::Platform::SDK;
    if (!m_library.Load(path, error)) {
      error = "cannot load the plug-in: " + error;
      m_failure = EFailure::kFile;
      return false;
    }
    m_group.reset(m_library.NewGroup());
    if (!m_group) {
      error = "the plug-in " + path + " gives no process group";
      m_failure = EFailure::kPlugin;
      return false;
    }
    for (std::int32_t i = 0; i < m_group->GetEffectTypeCount(); ++i)
      if (m_group->GetEffectType(i)->GetInputChannels() == (mono ? 1 : 2))
        m_type = m_group->GetEffectType(i);
    if (!m_type) {
      error = std::string("the plug-in has no ") + (mono ? "mono" : "stereo") + " type";
      m_failure = EFailure::kFile;
      return false;
    }
    SDK::TErr result = SDK::kNoErr;
    m_instance = Orrin::Platform::Host::CHostedInstance::Create(*m_type, rate, true, result);
    if (!m_instance) {
      error = "the plug-in cannot create an instance (error " + std::to_string(result) + ": " +
              SDK::GetErrorText(result) + ")";
      m_failure = EFailure::kPlugin;
      return false;
    }
    return true;
  }

  EFailure GetFailure() const { return m_failure; }
  Orrin::Platform::Host::CHostedInstance& GetInstance() { return *m_instance; }
  Orrin::Platform::SDK::IPlugInEffectType& GetType() { return *m_type; }
  // The record the instance gives its editor; null when it offers none.
  const Orrin::Audio::Plugin::IPluginGUIConnections* GetConnections() {
    return static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
        m_instance->GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
  }

private:
  // Destroyed in reverse order: the instance, then its group, then the library.
  Orrin::Platform::Host::CPlugInLibrary m_library;
  std::unique_ptr<Orrin::Platform::SDK::IPlugInGroup> m_group;
  Orrin::Platform::SDK::IPlugInEffectType* m_type = nullptr;
  std::unique_ptr<Orrin::Platform::Host::CHostedInstance> m_instance;
  EFailure m_failure = EFailure::kNone;
};

} // namespace OrrinTools
