/*
 * Opens a shared library with dlopen, keeps the entry found in it, and calls that entry to make
 * initialised groups.
 */
#include "platform/host/PlugInLibrary.h"

#include <dlfcn.h>

namespace Orrin::Platform::Host {

CPlugInLibrary::~CPlugInLibrary() {
  if (m_handle)
    dlclose(m_handle);
}

bool CPlugInLibrary::Load(const std::string& path, std::string& error) {
  // RTLD_NOW makes unresolved symbols fail here, not at a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    error = reason ? reason : "cannot load " + path;
    return false;
  }
  void* entry = dlsym(handle, SDK::kNewPlugInEntryName);
  if (!entry) {
    error = path + " has no entry " + SDK::kNewPlugInEntryName;
    dlclose(handle);
    return false;
  }
  // The old library is closed only once the new entry is found, so a failed load leaves the
  // earlier one in use.
  if (m_handle)
    dlclose(m_handle);
  m_handle = handle;
  m_entry = reinterpret_cast<SDK::TNewPlugInProc>(entry);
  return true;
}

SDK::IPlugInGroup* CPlugInLibrary::NewGroup() const {
  if (!m_entry)
    return nullptr;
  SDK::IPlugInGroup* group = m_entry();
  // A group that fails to initialise is deleted here, as the caller gets only null.
  if (group && group->Initialize() != SDK::kNoErr) {
    delete group;
    return nullptr;
  }
  return group;
}

} // namespace Orrin::Platform::Host
