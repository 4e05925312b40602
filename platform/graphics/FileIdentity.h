#pragma once
// The identity of a file, for the caches of what is read from files
// (pictures, private fonts): every spelling of a path that names one file
// ("a.png", "./a.png", "x/../a.png", a link to it) has one identity, so such
// a cache reads the file once however a skin spells it.

#include <string>

namespace Orrin::Platform {

// The identity of the file a path names (links followed): its device and
// inode, with its size and modification time, so that a file written anew
// in place is another file. Empty when the path names nothing.
std::string GetFileIdentity(const char* path);

} // namespace Orrin::Platform
