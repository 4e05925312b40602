#pragma once
// The process-wide registry of the toolkit's window classes: each class is
// registered once, recorded with its module, and unregistered when the
// process ends (or the module unloads).

#include <string>
#include <unordered_map>

#include "core/CharString.h"
#include "core/Lock.h"
#include "gui/NativeTypes.h"

namespace Orrin::GUI {

class CWin32WindowClassManager {
public:
  // Made on first use; unregisters every recorded class when destroyed at
  // exit.
  static CWin32WindowClassManager& GetInstance();

  CWin32WindowClassManager() = default;
  CWin32WindowClassManager(const CWin32WindowClassManager&) = delete;
  CWin32WindowClassManager& operator=(const CWin32WindowClassManager&) = delete;
  virtual ~CWin32WindowClassManager() { UnregisterAll(); }

  // Registers the class; false (recording nothing) when the window system
  // refuses it, as for a name already registered. Callers register before
  // every window they create and ignore the result.
  bool Register(const WNDCLASS& windowClass);
  // Unregisters every recorded class (a class whose windows still exist
  // stays registered) and forgets them all.
  void UnregisterAll();
  // Whether the class name is recorded.
  bool IsRegistered(const char* className) const;

private:
  std::unordered_map<std::string, HINSTANCE> m_classes;
  mutable System::CCriticalSection m_lock;
};

// The name of one of the toolkit's window classes: the module handle
// formatted with "%p", followed by the class's suffix.
Core::CCharString MakeWindowClassName(const char* suffix);

} // namespace Orrin::GUI
