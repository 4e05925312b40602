/*
 * Turns stat's result into a text key that callers can compare as a string.
 */
#include "platform/graphics/FileIdentity.h"

#include <sys/stat.h>

#include <cstdio>

namespace Orrin::Platform {

std::string GetFileIdentity(const char* path) {
  struct stat status {};
  if (!path || !*path || stat(path, &status) != 0)
    return std::string();
  char identity[128];
  // At most four 16-digit hex values, three colons, a dot and nine digits: 77 characters, which
  // fits the buffer.
  std::snprintf(identity, sizeof identity, "%llx:%llx:%llx:%llx.%09ld", static_cast<unsigned long long>(status.st_dev),
                static_cast<unsigned long long>(status.st_ino), static_cast<unsigned long long>(status.st_size),
                static_cast<unsigned long long>(status.st_mtim.tv_sec), static_cast<long>(status.st_mtim.tv_nsec));
  return identity;
}

} // namespace Orrin::Platform
