#pragma once
// The operating system's answers about loaded modules, folders and files, and
// the launching of helper programs.

#include <string>

namespace Orrin::Platform {

// The loaded module (shared library or executable) that contains address: its
// base address and full path. False, leaving both unchanged, when the address
// lies in no module.
bool FindModule(const void* address, const void*& base, std::string& path);

// The full path of the running executable; empty when unknown.
std::string GetExecutablePath();

// Creates the folder and its missing parents; true when the folder exists
// afterwards.
bool CreateFolderTree(const char* path);

// True when a file or folder exists at path.
bool PathExists(const char* path);

// The absolute path of an existing file or folder with every symbolic link,
// "." and ".." resolved; empty when the path does not lead to one.
std::string GetCanonicalPath(const char* path);

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config. Only
// absolute values count; empty when neither gives one.
std::string GetUserConfigFolder();

// Starts program, searched in PATH, with one argument: no shell, no wait, no
// descriptors inherited beyond the standard ones. True when it started.
bool Spawn(const char* program, const char* argument);

} // namespace Orrin::Platform
