#pragma once
// The host side of the plug-in interface: loading a plug-in library and
// calling its entry.

#include <string>

#include "platform/PluginSDK/PlugInInterfaces.h"

namespace Orrin::Platform::Host {

class CPlugInLibrary {
public:
  CPlugInLibrary() = default;
  CPlugInLibrary(const CPlugInLibrary&) = delete;
  CPlugInLibrary& operator=(const CPlugInLibrary&) = delete;
  // Unloads the library: every group and process made from it must be gone.
  ~CPlugInLibrary();

  // Loads the shared library at path and finds its entry; false, with a
  // one-line reason in error, when either fails.
  bool Load(const std::string& path, std::string& error);
  // Uses an entry of this program instead of a library (a plug-in linked in).
  void UseEntry(SDK::TNewPlugInProc entry) { m_entry = entry; }
  bool IsLoaded() const { return m_entry != nullptr; }

  // A new process group from the entry, initialised; null when the entry is
  // missing, returns nothing or the group cannot build its effect types.
  // The caller owns the group.
  SDK::IPlugInGroup* NewGroup() const;

private:
  void* m_handle = nullptr;
  SDK::TNewPlugInProc m_entry = nullptr;
};

} // namespace Orrin::Platform::Host
