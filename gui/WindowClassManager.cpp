/*
 * Registers window classes with the window system and records the successful ones under a lock, so
 * that they can all be unregistered together; it also builds class names that carry the module
 * handle.
 */
#include "gui/WindowClassManager.h"

#include <cstdio>

#include "core/ModuleFolders.h"

namespace Orrin::GUI {

HINSTANCE GetModuleInstance() {
  // The window system only records and compares module handles.
  static const HINSTANCE instance =
      static_cast<HINSTANCE>(const_cast<void*>(System::CModuleInfo::GetCurrentModule().GetHandle()));
  return instance;
}

CWin32WindowClassManager& CWin32WindowClassManager::GetInstance() {
  static CWin32WindowClassManager manager;
  return manager;
}

bool CWin32WindowClassManager::Register(const WNDCLASS& windowClass) {
  if (Platform::RegisterClass(&windowClass) == 0)
    return false;
  Core::CAutoLock lock(m_lock);
  // The map copies the name, so the caller's buffer may go away afterwards. A name already
  // recorded keeps its first module, because emplace does not overwrite.
  m_classes.emplace(windowClass.lpszClassName, windowClass.hInstance);
  return true;
}

void CWin32WindowClassManager::UnregisterAll() {
  Core::CAutoLock lock(m_lock);
  for (const auto& [name, instance] : m_classes)
    Platform::UnregisterClass(name.c_str(), instance);
  m_classes.clear();
}

bool CWin32WindowClassManager::IsRegistered(const char* className) const {
  if (!className)
    return false;
  Core::CAutoLock lock(m_lock);
  return m_classes.count(className) != 0;
}

Core::CCharString MakeWindowClassName(const char* suffix) {
  // A longer handle text would be cut off and still terminated, not written past the array.
  char handle[32];
  std::snprintf(handle, sizeof handle, "%p", static_cast<const void*>(GetModuleInstance()));
  Core::CCharString name;
  name.Assign(handle);
  name.Append(suffix);
  return name;
}

} // namespace Orrin::GUI
