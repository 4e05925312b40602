#pragma once
// Where the framework lives and where the user keeps settings: the module that
// contains the framework code, folder and file helpers, the user's
// application-data folder, and opening a document or web address with the
// user's default application.

#include "core/CharString.h"

namespace Orrin::System {

// A loaded module (the executable or a shared library) and its file path.
class CModuleInfo {
public:
  // The module whose base address is handle; null means the executable.
  // Throws std::bad_alloc when there is no memory for its path: a module
  // without a path would place its data and settings nowhere.
  explicit CModuleInfo(const void* handle);

  // The module that contains the framework code: the plug-in's shared library
  // when the framework is linked into one, not the host executable.
  static CModuleInfo GetCurrentModule();

  // The module's base address.
  const void* GetHandle() const { return m_handle; }
  // The full path; empty when unknown.
  const char* GetPath() const { return m_path.GetString(); }
  // The part of the path after its last '/' (the whole path when there is
  // none); empty when the path ends with '/' or is unknown.
  const char* GetFileName() const;

private:
  const void* m_handle;
  Core::CCharString m_path;
};

// Creates the folder and any missing parent folders; true when it was created
// or exists already.
bool CreateFolder(const char* path);

// True when a file or folder exists at path.
bool FileExists(const char* path);

// The user's application-data folder ($XDG_CONFIG_HOME, else $HOME/.config),
// created when it does not exist. False, leaving folder empty, when it is
// unknown or cannot be created; the working folder is never used instead.
bool GetUserAppDataFolder(Core::CCharString& folder);

// True when the text begins with "http://", "https://" or "mailto:", in any
// case: the web addresses that OpenWithDefaultApplication opens.
bool IsWebAddress(const char* text);

// Why a target cannot be opened with the default application; null when it
// can: a web address (http, https or mailto), or an existing local file or
// folder whose path does not start with '-' (it would read as an option).
const char* WhyNotOpenable(const char* target);

// Opens a web address (http, https or mailto) or an existing local file with
// the user's default application, without waiting for it. False for anything
// else, or when the opener could not be started.
bool OpenWithDefaultApplication(const char* target);

} // namespace Orrin::System
