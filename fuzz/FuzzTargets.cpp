/*
 * Holds the table of targets and looks one up in it by name. An entry pairs a name and a
 * description with a function that makes the target, so listing or searching the table creates
 * none; that waits until a caller invokes create. Both functions hand out the same static table,
 * so a pointer to an entry stays good while the process runs.
 */
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "fuzz/Targets.h"

namespace OrrinFuzz {

const std::vector<SFuzzTargetInfo>& GetFuzzTargets() {
  static const std::vector<SFuzzTargetInfo> targets = {
      {"skin_check", "a skin's two passes over the plug-in's objects, without a window", &MakeSkinCheckTarget, true},
      {"skin_render", "a skin opened in a window over the plug-in's objects, laid out and drawn",
       &MakeSkinRenderTarget, true},
      {"model", "a model file loaded as an instance loads its own, its state saved and restored", &MakeModelTarget,
       true},
      {"png", "a PNG picture loaded as skin images are, and drawn", &MakePngTarget},
      {"bmp", "a bitmap file loaded as skin images are, and drawn", &MakeBmpTarget},
      {"font", "a private font file installed as skins install theirs, and text drawn with it", &MakeFontTarget},
      {"preset", "a preset file loaded into an instance", &MakePresetTarget},
      {"bank", "a factory preset bank: every preset's name, the first ones loaded", &MakeBankTarget},
      {"global_settings", "the user's global settings file read, saved and read again", &MakeGlobalSettingsTarget},
      {"chunk", "a state chunk handed to an instance by its host", &MakeChunkTarget},
  };
  return targets;
}

const SFuzzTargetInfo* FindFuzzTarget(const char* name) {
  // The test of name before strcmp lets a null name match no entry instead of being read.
  for (const SFuzzTargetInfo& target : GetFuzzTargets())
    if (name && std::strcmp(target.name, name) == 0)
      return &target;
  return nullptr;
}

} // namespace OrrinFuzz
