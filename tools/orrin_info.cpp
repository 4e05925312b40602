// Prints the framework's version and runs a short self-check of the core
// services: string hashing and paths, and a round trip through the XML data
// object. Exit status 0 when every check passes.
#include <cstdio>
#include <cstring>

#include "core/CharString.h"
#include "core/CoreLibrary.h"
#include "core/Version.h"
#include "core/XmlDataObject.h"

using namespace Orrin::Core;

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  std::printf("  %-44s %s\n", what, ok ? "ok" : "FAILED");
  if (!ok)
    ++g_failures;
}

bool XmlRoundTrip() {
  Orrin::Serialization::CXmlDataObject out("Preset");
  out.WriteInt("version", 2);
  out.WriteFloat("gain", 0.25f);
  out.WriteString("name", "Default");
  char* text = nullptr;
  if (!out.WriteToString(text))
    return false;
  Orrin::Serialization::CXmlDataObject in("Preset");
  bool ok = in.ReadFromBuffer(reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
  delete[] text;
  int version = 0;
  float gain = 0;
  char* name = nullptr;
  ok = ok && in.ReadInt("version", version) && in.ReadFloat("gain", gain) && in.ReadString("name", name);
  ok = ok && version == 2 && gain == 0.25f && std::strcmp(name, "Default") == 0;
  delete[] name;
  return ok;
}

} // namespace

int main() {
  InitializeCoreLibrary();
  std::printf("Orrin framework %s\n", GetFrameworkVersion());
  std::printf("self-check:\n");

  Check(Orrin::CoreUtilities::CCharStringHash()(CCharString("ab")) == 583u, "string hash of \"ab\" is 583");
  CCharString path("a\\b//c/");
  path.NormalizePath();
  Check(path == "a/b/c/", "path a\\b//c/ normalises to a/b/c/");
  Check(XmlRoundTrip(), "XML data object round trip");

  std::printf("%s\n", g_failures == 0 ? "all checks passed" : "some checks FAILED");
  return g_failures == 0 ? 0 : 1;
}
