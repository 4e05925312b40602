#pragma once
// The operating system's answers about loaded modules, folders and files, and
// the launching of helper programs.

#include <sys/types.h>

#include <cstddef>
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

// Replaces the content of the regular file at path (or creates it) with the
// bytes, never leaving a part of them: they are written to a new file in the
// same folder, flushed to the disk and checked, and that file is renamed over
// path. An existing file keeps its permission bits (a new one gets those the
// process's file mask allows), and a symbolic link keeps pointing where it
// did: its target is replaced. False, with the old file untouched and no new
// file left behind, when any step fails or path names something other than a
// regular file.
bool ReplaceFileContent(const char* path, const void* data, std::size_t size);

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config. Only
// absolute values count; empty when neither gives one.
std::string GetUserConfigFolder();

// Starts program, searched in PATH, with one argument: no shell, no wait, no
// descriptors inherited beyond the standard ones. True when it started.
bool Spawn(const char* program, const char* argument);

// Leaves a child that runs on to the process, which reaps it once it has
// ended (at the next start of a helper program).
void ReapWhenEnded(pid_t child);

} // namespace Orrin::Platform
