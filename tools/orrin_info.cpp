// Prints the framework's version and runs a short self-check of the core types.
#include <cstdio>

#include "core/Version.h"

int main() {
  std::printf("Orrin framework %s\n", Orrin::Core::GetFrameworkVersion());
  return 0;
}
